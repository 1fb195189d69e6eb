#pragma once
#include "platform/mediaplayer.h"

#include <QStringList>

namespace velmora {

// Creates libmpv-backed players. `extraOptions` ("name=value") are applied
// to every player, after the program's own (tests use ao=null, vo=...).
class MpvPlayerFactory final : public PlayerFactory {
public:
    explicit MpvPlayerFactory(QStringList extraOptions = {});
    MediaPlayer* create(QWidget* parent) override;

private:
    QStringList extraOptions_;
};

} // namespace velmora
