#include "window/controlledplayer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace velmora {

namespace {

// Below this height the player shows its controls only.
constexpr int kMinVideoHeight = 60;
// The time text follows playback this often while shown.
constexpr int kRefreshMs = 200;
// What a screen reader calls the time text.
const QString kTimeName = QStringLiteral("播放时间");

// A click on the groove jumps there, as in most players.
class SeekBar final : public QSlider {
public:
    explicit SeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider opt;
            initStyleOption(&opt);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                const int span = std::max(1, width() - handle.width());
                const int x = static_cast<int>(event->position().x()) - handle.width() / 2;
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(x, 0, span), span));
                event->accept();
                return;
            }
        }
        QSlider::mousePressEvent(event);
    }
};

} // namespace

QString playerTimeText(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    const qint64 s = static_cast<qint64>(seconds);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

ControlledPlayer::ControlledPlayer(QWidget* parent, PlayerFactory& bare) : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaPlayer1"));
    // First, so the controls lie above the video area.
    player_ = bare.create(this);
    video_ = player_->widget();

    // Made before the buttons: Tab meets it first, as it lies above them.
    seekBar_ = new SeekBar(this);
    seekBar_->setObjectName(QStringLiteral("seekBar"));
    seekBar_->setAccessibleName(QStringLiteral("播放位置"));
    // Reached with Tab, where the arrow keys move it; a click leaves the focus where it was.
    seekBar_->setFocusPolicy(Qt::TabFocus);

    auto makeButton = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(text);
        b->setAccessibleName(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(false);
        // Reached with Tab; a mouse click leaves the focus where the user types.
        b->setFocusPolicy(Qt::TabFocus);
        return b;
    };
    playButton_ = makeButton("playButton", QStringLiteral("播放"), QStyle::SP_MediaPlay);
    pauseButton_ = makeButton("pauseButton", QStringLiteral("暂停"), QStyle::SP_MediaPause);
    stopButton_ = makeButton("stopButton", QStringLiteral("停止"), QStyle::SP_MediaStop);
    connect(playButton_, &QToolButton::clicked, this, [this] { player_->play(); });
    connect(pauseButton_, &QToolButton::clicked, this, [this] { player_->pause(); });
    connect(stopButton_, &QToolButton::clicked, this, [this] { player_->stop(); });

    seekBar_->setRange(0, 0);
    seekBar_->setSingleStep(1000);
    seekBar_->setPageStep(10000);
    connect(seekBar_, &QSlider::valueChanged, this, [this](int ms) {
        if (!updatingSeekBar_ && !seekBar_->isSliderDown())
            player_->setCurrentPosition(ms / 1000.0);
    });
    connect(seekBar_, &QSlider::sliderReleased, this,
            [this] { player_->setCurrentPosition(seekBar_->value() / 1000.0); });

    timeText_ = new QLabel(this);
    timeText_->setObjectName(QStringLiteral("positionText"));
    timeText_->setAccessibleName(kTimeName);
    timeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
    connect(&player_->notifier(), &PlayerNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void ControlledPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void ControlledPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshTimer_->start();
    refresh();
}

void ControlledPlayer::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    refreshTimer_->stop();
}

// Video on top, then the seek bar, then the buttons and the time. When the
// player is small the video goes first, then the time text.
void ControlledPlayer::layoutControls()
{
    const int w = width();
    const int h = height();
    const int buttonSide = std::clamp(h >= 2 * 24 + kMinVideoHeight ? 24 : h / 2, 12, 24);
    const int barHeight = std::clamp(h - buttonSide, 8, 18);
    const int controlsHeight = buttonSide + barHeight;
    const bool showVideo = h - controlsHeight >= kMinVideoHeight;
    const int top = showVideo ? h - controlsHeight : std::max(0, (h - controlsHeight) / 2);

    video_->setVisible(showVideo);
    if (showVideo)
        video_->setGeometry(0, 0, w, top);
    seekBar_->setGeometry(0, top, w, barHeight);
    const int buttonTop = top + barHeight;
    const int side = std::min(buttonSide, std::max(8, w / 3));
    playButton_->setGeometry(0, buttonTop, side, buttonSide);
    pauseButton_->setGeometry(side, buttonTop, side, buttonSide);
    stopButton_->setGeometry(2 * side, buttonTop, side, buttonSide);
    const int iconSide = std::max(8, std::min(side, buttonSide) - 8);
    for (QToolButton* b : {playButton_, pauseButton_, stopButton_})
        b->setIconSize(QSize(iconSide, iconSide));
    const int textLeft = 3 * side + 4;
    const int textWidth = w - textLeft - 2;
    const int needed = timeText_->fontMetrics().horizontalAdvance(QStringLiteral("00:00 / 00:00"));
    timeText_->setVisible(textWidth >= needed);
    timeText_->setGeometry(textLeft, buttonTop, std::max(0, textWidth), buttonSide);
}

void ControlledPlayer::refresh()
{
    const bool open = player_->state() != PlaybackState::NoMedia;
    const double duration = player_->duration();
    playButton_->setEnabled(open);
    pauseButton_->setEnabled(open);
    stopButton_->setEnabled(open);
    seekBar_->setEnabled(open && duration > 0);
    if (!isVisible())
        return;
    const double pos = open ? player_->currentPosition() : 0;
    if (!seekBar_->isSliderDown()) {
        updatingSeekBar_ = true;
        seekBar_->setRange(0, static_cast<int>(std::min(duration, 2e6) * 1000));
        seekBar_->setValue(static_cast<int>(std::clamp(pos, 0.0, 2e6) * 1000));
        updatingSeekBar_ = false;
    }
    const QString time = open ? playerTimeText(pos) + QStringLiteral(" / ") + playerTimeText(duration) : QString();
    timeText_->setText(time);
    // A screen reader gets a label's text only as its name, and the name
    // set here would hide it: the name carries the time too. Set only when
    // the text changes, so that screen readers hear of no change that is none.
    const QString spoken = time.isEmpty() ? kTimeName : kTimeName + QLatin1Char(' ') + time;
    if (timeText_->accessibleName() != spoken)
        timeText_->setAccessibleName(spoken);
}

} // namespace velmora
