#pragma once
#include <QFont>
#include <QString>

namespace velmora {

// Maps the face names the forms ask for ("宋体", "黑体", "楷体_GB2312",
// "Arial") to installed fonts with Simplified Chinese glyphs. Call once after
// the QApplication exists.
void installFontSubstitutions();

// A font by its form name and point size.
QFont formFont(const QString& family, double pointSize, bool bold = false);

inline const QString kSong = QStringLiteral("宋体");
inline const QString kHei = QStringLiteral("黑体");
inline const QString kKai = QStringLiteral("楷体_GB2312");
inline const QString kArial = QStringLiteral("Arial");

} // namespace velmora
