/*
 * Draws a window of time around the play position and turns mouse input into seek and edge-drag
 * signals. Time maps to whole pixel columns counted from 0 s. computeView picks the first column,
 * centred on the position and clamped to the media. paintEvent caches that view and its scale, so
 * paintX and every paint helper share one mapping. Repaints are requested only when the computed
 * view differs from the last painted one, either from setters or from a frame timer that runs only
 * while playing with a clock and visible. Timed lines are kept sorted by start with a running
 * maximum of their ends, so the visible ones are found by binary search.
 */
#include "waveform/waveformstrip.h"

#include "waveform/peakstore.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Multiplying a time by this gives a bin index in the store, as in binsArrived and in the pending
// test of paintEvent.
constexpr double kBinsPerSecond = 1000.0 / kBinMs;
// Room for a line's number: narrower shaded stretches go without.
constexpr int kMinLabelWidth = 14;
// 49.5 s at 1 ms a pixel is column 49500, not 49499 after rounding.
constexpr double kPixelSlack = 1e-6;

} // namespace

WaveformStrip::WaveformStrip(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("波形"));
    // paintEvent always fills the whole rectangle first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumHeight(32);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(kFrameMs);
    connect(&frameTimer_, &QTimer::timeout, this, &WaveformStrip::frame);
    QFont f = font();
    f.setPixelSize(10);
    setFont(f);
}

WaveformStrip::~WaveformStrip() = default;

double WaveformStrip::rulerStep(double secondsPerPixel, int minPixels)
{
    // Takes the first step whose ticks lie minPixels apart. For example, at 0.01 s a pixel and 50
    // pixels, 0.1 gives 10 px and 0.2 gives 20 px, so the step is 0.5 at 50 px.
    static constexpr double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    for (double step : kSteps) {
        if (step / secondsPerPixel >= minPixels)
            return step;
    }
    // Beyond an hour a tick: whole hours.
    return 3600 * std::ceil(minPixels * secondsPerPixel / 3600);
}

QString WaveformStrip::rulerLabel(double seconds, double step)
{
    const bool tenths = step < 1;
    // In tenths, so that 12.3 s is not shown as 12.2 after rounding.
    const qint64 t = std::llround(std::max(0.0, seconds) * 10);
    // Negative times read as 0, and carries come from the rounding. For example, 59.96 s becomes
    // 600 tenths and reads 1:00.0.
    const qint64 whole = t / 10;
    // For example, 3725 s reads 1:02:05 and 125 s reads 2:05.
    QString text = whole >= 3600 ? QStringLiteral("%1:%2:%3")
                                       .arg(whole / 3600)
                                       .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                                       .arg(whole % 60, 2, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (tenths)
        text += QLatin1Char('.') + QString::number(t % 10);
    return text;
}

// The labels, then a band the ticks alone reach into, then the base line.
int WaveformStrip::rulerHeight() const { return fontMetrics().height() + 3; }

void WaveformStrip::paintRuler(QPainter& p, double left, double right)
{
    const QFontMetrics fm = p.fontMetrics();
    // Room for the widest label of the view and a gap.
    const double probe = std::max(right, 1.0);
    // The label of the right edge, in the tenths format, has the most characters of any label in
    // the view. The probe is at least 1 s.
    const int labelWidth = fm.horizontalAdvance(rulerLabel(probe, 0.1)) + 8;
    const double step = rulerStep(secondsPerPixel(), labelWidth);
    const int h = rulerHeight();
    p.setPen(rulerColor());
    // The half-pixel offset centres the 1-pixel line on row h − 1.
    p.drawLine(QPointF(0, h - 0.5), QPointF(width(), h - 0.5));
    // The 1e-9 margins keep ticks at exact multiples. For example, with left = 1.0 and step = 0.2,
    // a quotient of 5.000…01 would otherwise ceil to 6 and lose the tick at 1.0.
    for (double n = std::ceil(left / step - 1e-9); n * step <= right + 1e-9; n += 1) {
        const double t = n * step;
        const double x = std::floor(paintX(t)) + 0.5;
        p.drawLine(QPointF(x, h - 6), QPointF(x, h));
        p.drawText(QRectF(x + 2, 0, labelWidth, h - 3), Qt::AlignLeft | Qt::AlignVCenter, rulerLabel(t, step));
    }
}

void WaveformStrip::setStore(const PeakStore* store)
{
    store_ = store;
    update();
}

void WaveformStrip::binsArrived(qint64 firstBin, qint64 count)
{
    // While decoding, every batch moves the progress bar along the bottom, and before the first
    // paint there is no view to test, so both cases repaint at once.
    if (decoding_ || !painted_) {
        update();
        return;
    }
    const double left = viewStart();
    const double right = left + span_;
    // Otherwise it repaints only when the new bins overlap the visible time [left, right].
    if (double(firstBin + count) / kBinsPerSecond >= left && double(firstBin) / kBinsPerSecond <= right)
        update();
}

void WaveformStrip::setNoAudio(bool noAudio)
{
    if (noAudio_ != noAudio) {
        noAudio_ = noAudio;
        update();
    }
}

void WaveformStrip::setModuleMissing(bool missing)
{
    if (missing != moduleMissing_) {
        moduleMissing_ = missing;
        update();
    }
}

QString WaveformStrip::notice() const
{
    if (moduleMissing_)
        return QStringLiteral("缺少波形组件，无法显示波形");
    if (noAudio_)
        return QStringLiteral("无音频");
    return QString();
}

void WaveformStrip::setDecoding(bool decoding)
{
    if (decoding_ != decoding) {
        decoding_ = decoding;
        update();
    }
}

void WaveformStrip::setDuration(double seconds)
{
    // A negative length becomes 0. setSpan then clamps the current span to the new maxSpan.
    duration_ = std::max(0.0, seconds);
    setSpan(span_);
    update();
}

double WaveformStrip::mediaDuration() const { return std::max(duration_, store_ ? store_->duration() : 0.0); }

void WaveformStrip::setPosition(double seconds)
{
    // An exact compare: any change is passed on, and requestRepaintIfMoved decides whether it
    // shows.
    if (position_ == seconds)
        return;
    position_ = seconds;
    requestRepaintIfMoved();
}

void WaveformStrip::setClock(std::function<double()> clock)
{
    clock_ = std::move(clock);
    updateFrameTimer();
    update();
}

void WaveformStrip::setPlaying(bool playing)
{
    playing_ = playing;
    updateFrameTimer();
    requestRepaintIfMoved();
}

// A clock, when set, takes precedence over the last set position.
double WaveformStrip::position() const { return clock_ ? clock_() : position_; }

void WaveformStrip::updateFrameTimer()
{
    // The timer runs only while playing, with a clock, and visible. showEvent and hideEvent call
    // this again when visibility changes.
    const bool run = playing_ && clock_ && isVisible();
    if (run && !frameTimer_.isActive())
        frameTimer_.start();
    else if (!run)
        frameTimer_.stop();
}

void WaveformStrip::frame() { requestRepaintIfMoved(); }

void WaveformStrip::requestRepaintIfMoved()
{
    // The views are compared at pixel resolution, so a position that moved less than a column
    // causes no repaint.
    if (!painted_ || computeView() != *painted_)
        update();
}

void WaveformStrip::setTimedLines(QVector<Span> lines)
{
    lines_.assign(lines.begin(), lines.end());
    // The list is sorted only when needed. The stable sort keeps lines with equal starts in their
    // given order.
    if (!std::is_sorted(lines_.begin(), lines_.end(), [](const Span& a, const Span& b) { return a.start < b.start; }))
        std::stable_sort(lines_.begin(), lines_.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    maxEndUpTo_.resize(lines_.size());
    // This builds a prefix maximum of ends. For example, lines (0,5), (1,2), (3,4) give 5, 5, 5.
    // It never decreases, which paintLines relies on for upper_bound.
    double m = -std::numeric_limits<double>::infinity();
    maxNumber_ = std::numeric_limits<int>::min();
    for (size_t i = 0; i < lines_.size(); ++i) {
        m = std::max(m, lines_[i].end);
        maxEndUpTo_[i] = m;
        maxNumber_ = std::max(maxNumber_, lines_[i].number);
    }
    update();
}

void WaveformStrip::putTimedLine(const Span& line)
{
    // The same number as the last line means that line is being replaced.
    const bool again = !lines_.empty() && lines_.back().number == line.number;
    const size_t kept = lines_.size() - (again ? 1 : 0);
    // Quick only for a new last line, or the last one again; anything else
    // takes the whole list, without the line's old span.
    if ((again || line.number > maxNumber_) && (kept == 0 || line.start >= lines_[kept - 1].start)) {
        if (again) {
            lines_.pop_back();
            maxEndUpTo_.pop_back();
        }
        // The new prefix maximum builds on the previous entry, or on −∞ for the first line.
        const double before = maxEndUpTo_.empty() ? -std::numeric_limits<double>::infinity() : maxEndUpTo_.back();
        lines_.push_back(line);
        maxEndUpTo_.push_back(std::max(before, line.end));
        maxNumber_ = std::max(maxNumber_, line.number);
        update();
        return;
    }
    // The rebuild drops every span carrying the line's number before adding the new one.
    QVector<Span> all;
    all.reserve(qsizetype(lines_.size() + 1));
    for (const Span& s : lines_)
        if (s.number != line.number)
            all.append(s);
    all.append(line);
    setTimedLines(std::move(all));
}

void WaveformStrip::setRunningLine(double start, int number)
{
    // The end equals the start here; paintEvent stretches the span up to the current position.
    running_ = Span{start, start, number};
    update();
}

void WaveformStrip::clearRunningLine()
{
    running_.reset();
    update();
}

void WaveformStrip::setLoop(double start, double end)
{
    loop_ = std::make_pair(start, end);
    update();
}

void WaveformStrip::clearLoop()
{
    loop_.reset();
    dragEdge_.reset();
    // Clearing the loop also ends any edge drag and unpins the view.
    pinnedColumn_.reset();
    update();
}

double WaveformStrip::maxSpan() const
{
    const double d = mediaDuration();
    // With the length unknown, the maximum is never below the current span, so an unknown length
    // never shrinks the view. A 0.5 s media still allows 1 s.
    return d > 0 ? std::max(d, kMinSpan) : std::max(kDefaultSpan, span_);
}

void WaveformStrip::setSpan(double seconds)
{
    // This rejects zero, negative and NaN values, since !(NaN > 0) is true.
    if (!(seconds > 0))
        return;
    // For example, with a 300 s media, 400 becomes 300 and 0.5 becomes 1.
    const double s = std::clamp(seconds, kMinSpan, maxSpan());
    if (s != span_) {
        span_ = s;
        update();
    }
}

// A width of at least 1 keeps an unsized widget from dividing by zero.
double WaveformStrip::secondsPerPixel() const { return span_ / std::max(1, width()); }

WaveformStrip::View WaveformStrip::computeView() const
{
    View v;
    const double spp = secondsPerPixel();
    const double pos = position();
    if (pinnedColumn_) {
        v.firstColumn = *pinnedColumn_;
    } else {
        // With span 10 and width 1000, spp is 0.01, so position 49.5 gives column floor(4450) =
        // 4450, centring it.
        v.firstColumn = qint64(std::floor((pos - span_ / 2) / spp + kPixelSlack));
        const double d = mediaDuration();
        if (d > 0)
            v.firstColumn = std::min(v.firstColumn, qint64(std::ceil(d / spp - 1e-9)) - width());
        v.firstColumn = std::max<qint64>(v.firstColumn, 0);
    }
    // While the view is pinned, positionX may lie outside [0, width). paintEvent draws the line
    // only inside.
    v.positionX = int(std::floor(pos / spp - double(v.firstColumn) + kPixelSlack));
    return v;
}

double WaveformStrip::viewStart() const { return double(computeView().firstColumn) * secondsPerPixel(); }

double WaveformStrip::timeAt(double x) const
{
    // timeAt and xAt are inverses over the current view.
    return (double(computeView().firstColumn) + x) * span_ / std::max(1, width());
}

double WaveformStrip::xAt(double seconds) const
{
    return seconds * std::max(1, width()) / span_ - double(computeView().firstColumn);
}

std::optional<WaveformStrip::Edge> WaveformStrip::edgeAt(double x) const
{
    if (!loop_)
        return std::nullopt;
    const double ds = std::abs(xAt(loop_->first) - x);
    const double de = std::abs(xAt(loop_->second) - x);
    if (std::min(ds, de) > kGrabPixels)
        return std::nullopt;
    // A press equally close to both edges takes the start edge.
    return de < ds ? Edge::End : Edge::Start;
}

void WaveformStrip::paintSpan(QPainter& p, double start, double end, const QColor& color, int number, int& coveredTo)
{
    const double w = width();
    // Clipping to −1 and w+1 keeps far-off times from overflowing int.
    double x0 = std::max(-1.0, paintX(start));
    double x1 = std::min(w + 1, paintX(end));
    if (x1 <= x0)
        return;
    int ix0 = int(std::floor(x0));
    // Each span is at least one pixel wide.
    const int ix1 = std::max(ix0 + 1, int(std::ceil(x1)));
    // Zoomed out, many lines share a pixel: one rectangle each is enough.
    if (ix1 <= coveredTo)
        return;
    ix0 = std::max(ix0, coveredTo);
    coveredTo = ix1;
    p.fillRect(QRect(ix0, 0, ix1 - ix0, height()), color);
    // A label is drawn only on a stretch of at least kMinLabelWidth pixels whose text fits with 4
    // px to spare. Number 0, used for the loop, never gets a label.
    if (number > 0 && ix1 - ix0 >= kMinLabelWidth) {
        const QString label = QString::number(number);
        if (p.fontMetrics().horizontalAdvance(label) + 4 <= ix1 - ix0) {
            p.setPen(QColor(120, 90, 20));
            // Under the ruler.
            const int top = rulerHeight() + 1;
            p.drawText(QRect(ix0 + 2, top, ix1 - ix0 - 4, height() - top - 1), Qt::AlignLeft | Qt::AlignTop, label);
        }
    }
}

void WaveformStrip::paintLines(QPainter& p, double left, double right)
{
    if (lines_.empty())
        return;
    const auto byStart = [](const Span& s, double t) { return s.start < t; };
    // The first line that reaches into the view, the first that starts after it.
    const auto first = std::upper_bound(maxEndUpTo_.begin(), maxEndUpTo_.end(), left) - maxEndUpTo_.begin();
    const auto last = std::lower_bound(lines_.begin(), lines_.end(), right, byStart) - lines_.begin();
    int coveredTo = std::numeric_limits<int>::min();
    for (auto i = first; i < last; ++i) {
        const Span& s = lines_[size_t(i)];
        // Lines between first and last may still end before left, since their prefix maximum can
        // come from an earlier line.
        if (s.end > left)
            paintSpan(p, s.start, s.end, lineColor(s.number), s.number, coveredTo);
        // Zoomed out, dozens of lines fall into pixels already shaded: jump
        // over those that end there, keeping the last, which may run on.
        if (coveredTo == std::numeric_limits<int>::min() || i + 2 >= last)
            continue;
        const double coveredTime = (paintFirstColumn_ + coveredTo) / paintPixelsPerSecond_;
        if (lines_[size_t(i + 2)].start >= coveredTime)
            continue;
        const auto j =
            std::lower_bound(lines_.begin() + i + 2, lines_.begin() + last, coveredTime, byStart) - lines_.begin();
        // j is the first line starting at or after the shaded edge. When every line up to j−2 ends
        // inside the shaded pixels, those lines are skipped, and the loop resumes at j−1, which
        // starts in them but may run beyond.
        if (maxEndUpTo_[size_t(j - 2)] <= coveredTime)
            i = j - 2;
    }
}

void WaveformStrip::setSpeech(std::vector<std::pair<double, double>> stretches)
{
    speech_ = std::move(stretches);
    update();
}

void WaveformStrip::paintSpeech(QPainter& p, double left, double right)
{
    // The first stretch that ends inside the view, then on while they start in it.
    auto it = std::lower_bound(speech_.begin(), speech_.end(), left,
                               [](const std::pair<double, double>& s, double t) { return s.second < t; });
    const int y = height() - kSpeechBandHeight;
    for (; it != speech_.end() && it->first <= right; ++it) {
        const int x0 = int(std::floor(paintX(it->first)));
        const int x1 = int(std::ceil(paintX(it->second)));
        // Each speech band is at least one pixel wide, so short stretches still show when zoomed
        // out.
        p.fillRect(QRect(x0, y, std::max(1, x1 - x0), kSpeechBandHeight), speechColor());
    }
}

void WaveformStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const View view = computeView();
    // The view and scale are saved here, so paintX, the skip in paintLines and
    // requestRepaintIfMoved all use the view of this paint.
    painted_ = view;
    paintFirstColumn_ = double(view.firstColumn);
    paintPixelsPerSecond_ = std::max(1, width()) / span_;
    const int w = width();
    const int h = height();
    const double spp = secondsPerPixel();
    const double left = double(view.firstColumn) * spp;
    const double right = left + span_;
    const double pos = position();

    p.fillRect(rect(), backgroundColor());
    paintLines(p, left, right);
    // The running span shows only once the position has passed its start.
    if (running_ && pos > running_->start) {
        int coveredTo = std::numeric_limits<int>::min();
        paintSpan(p, running_->start, pos, runningColor(), running_->number, coveredTo);
    }
    // The loop is painted after the timed lines, so it shows over them.
    if (loop_) {
        int coveredTo = std::numeric_limits<int>::min();
        paintSpan(p, loop_->first, loop_->second, loopColor(), 0, coveredTo);
    }

    // A notice replaces the peaks. The pending bands and peaks are then not drawn.
    if (const QString text = notice(); !text.isEmpty()) {
        p.setPen(QColor(90, 90, 90));
        p.drawText(rect(), Qt::AlignCenter, text);
    } else if (store_) {
        columns_.resize(size_t(w));
        // The store is asked for w columns from firstColumn, each spp × kBinsPerSecond bins wide.
        store_->columns(view.firstColumn, spp * kBinsPerSecond, columns_.data(), w);
        const double mid = h / 2.0;
        // PeakStore::kPeakScale maps to half the height, less 2 px of margin.
        const double scale = (h / 2.0 - 2) / PeakStore::kPeakScale;
        // One-pixel-wide rectangles: the raster engine fills them as spans,
        // faster than it draws the same vertical lines.
        QVector<QRect> peaks;
        peaks.reserve(w);
        int pendingFrom = -1;
        const qint64 bins = store_->binCount();
        // x runs up to w inclusive, so a grey run reaching the right edge is still flushed.
        for (int x = 0; x <= w; ++x) {
            // Columns with nothing decoded yet (within the media) get a grey band.
            bool pending = false;
            if (x < w) {
                const PeakColumn& c = columns_[size_t(x)];
                const double t = double(view.firstColumn + x) * spp;
                if (c.empty()) {
                    // An empty column counts as pending only while decoding, and only when nothing
                    // has been decoded yet or its bin index lies below binCount.
                    pending = decoding_ && (bins == 0 || t * kBinsPerSecond < double(bins));
                } else {
                    const int top = int(std::lround(mid - c.max * scale));
                    // The rectangle runs from the max row down to the min row, both inclusive.
                    peaks.append(QRect(x, top, 1, int(std::lround(mid - c.min * scale)) - top + 1));
                }
            }
            if (pending && pendingFrom < 0)
                pendingFrom = x;
            if (!pending && pendingFrom >= 0) {
                // The grey band fills the middle third of the height.
                p.fillRect(QRect(pendingFrom, h / 3, x - pendingFrom, h - 2 * (h / 3)), pendingColor());
                pendingFrom = -1;
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(peakColor());
        p.drawRects(peaks);
    }

    if (loop_) {
        p.setPen(QPen(loopEdgeColor(), 2));
        for (double t : {loop_->first, loop_->second}) {
            const double x = paintX(t);
            if (x >= -2 && x <= w + 2)
                p.drawLine(QPointF(x, 0), QPointF(x, h));
        }
    }

    // The speech bands come after the peaks, so they lie over them.
    paintSpeech(p, left, right);

    // The progress bar along the bottom shows while decoding until the store is full.
    if (decoding_ && store_ && store_->filledFraction() < 1.0) {
        p.fillRect(QRect(0, h - 3, w, 3), pendingColor());
        p.fillRect(QRect(0, h - 3, int(std::lround(w * store_->filledFraction())), 3), peakColor());
    }

    // The ruler and the position line are painted last, so nothing covers them.
    paintRuler(p, left, right);

    if (view.positionX >= 0 && view.positionX < w)
        p.fillRect(QRect(view.positionX, 0, 1, h), positionColor());
}

void WaveformStrip::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 units. For example, one notch up turns a 10 s span into 10 / 1.25 = 8 s.
    const double notches = event->angleDelta().y() / 120.0;
    // During a drag the wheel is ignored, so the pinned view and the drag's pixel-to-time ratio
    // stay unchanged.
    if (notches == 0 || dragEdge_) {
        event->ignore();
        return;
    }
    setSpan(span_ * std::pow(kZoomStep, -notches));
    event->accept();
}

void WaveformStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    if (const auto edge = edgeAt(x)) {
        // The view holds still under the pointer while an edge is dragged.
        pinnedColumn_ = computeView().firstColumn;
        dragEdge_ = edge;
        dragFrom_ = *edge == Edge::Start ? loop_->first : loop_->second;
        pressX_ = x;
        return;
    }
    // The seek time is clamped to 0 and, when known, to the media's length.
    double t = std::max(0.0, timeAt(x));
    const double d = mediaDuration();
    if (d > 0)
        t = std::min(t, d);
    emit seekRequested(t);
}

void WaveformStrip::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (!dragEdge_) {
        setCursor(edgeAt(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // The edge keeps its distance to the pointer from the press: a drag of n
    // pixels moves it by exactly n pixels' worth of time.
    emit edgeDragged(*dragEdge_, dragFrom_ + (x - pressX_) * span_ / std::max(1, width()));
}

void WaveformStrip::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release ends a drag; other releases change nothing.
    if (event->button() == Qt::LeftButton && dragEdge_) {
        dragEdge_.reset();
        pinnedColumn_.reset();
        update();
    }
}

void WaveformStrip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateFrameTimer();
}

void WaveformStrip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateFrameTimer();
}

} // namespace velmora
