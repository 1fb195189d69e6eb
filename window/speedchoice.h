#pragma once
#include <QStringList>
#include <array>

namespace velmora {

// The playback speeds a form offers (pitch kept), slowest first; a form
// starts at normal speed whatever was chosen last time.
inline constexpr std::array<double, 4> kSpeeds{0.5, 0.75, 1.0, 1.25};
inline constexpr int kNormalSpeedIndex = 2;
inline const QString kSpeedCaption = QStringLiteral("速度");

inline QStringList speedItems()
{
    return {QStringLiteral("0.5×"), QStringLiteral("0.75×"), QStringLiteral("1.0×"), QStringLiteral("1.25×")};
}

// The speed of a choice's index; normal speed for anything else.
inline double speedAt(int index)
{
    return index >= 0 && index < int(kSpeeds.size()) ? kSpeeds[std::size_t(index)] : 1.0;
}

} // namespace velmora
