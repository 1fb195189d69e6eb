// Placeholder until the libmpv player lands.
#include "platform/mpvplayer.h"

#include <QWidget>

namespace velmora {

namespace {
class NullPlayer final : public QWidget, public MediaPlayer {
public:
    explicit NullPlayer(QWidget* parent) : QWidget(parent) {}
    QWidget* widget() override { return this; }
    bool setUrl(const QString& path) override { url_ = path; return false; }
    QString url() const override { return url_; }
    bool play() override { return false; }
    bool pause() override { return false; }
    bool stop() override { return false; }
    double currentPosition() override { return pos_; }
    bool setCurrentPosition(double s) override { pos_ = s; return true; }
private:
    QString url_;
    double pos_ = 0;
};
} // namespace

MpvPlayerFactory::MpvPlayerFactory(QStringList extraOptions) : extraOptions_(std::move(extraOptions)) {}

MediaPlayer* MpvPlayerFactory::create(QWidget* parent) { return new NullPlayer(parent); }

} // namespace velmora
