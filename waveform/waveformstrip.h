// A strip that shows the sound around the play position: the peaks, a line
// at the position, and shaded stretches (timed lines, the running line, a
// looped stretch). It only says what the user wants (seek there, move that
// edge) and is told everything else; it never holds the player.
#pragma once
#include <QColor>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace velmora {

class PeakStore;
struct PeakColumn;

class WaveformStrip : public QWidget {
    Q_OBJECT

public:
    enum class Edge { Start, End };
    Q_ENUM(Edge)

    // A timed line shown from its start to its end with its number.
    struct Span {
        double start = 0;
        double end = 0;
        int number = 0;
    };

    static constexpr double kDefaultSpan = 10.0;
    static constexpr double kMinSpan = 1.0;
    // One wheel notch shows this much less (or more) time.
    static constexpr double kZoomStep = 1.25;
    // A press this close to an edge of the looped stretch takes the edge.
    static constexpr int kGrabPixels = 4;
    static constexpr int kDefaultHeight = 72;
    // Repaint pace while playing with a clock: about one screen frame.
    static constexpr int kFrameMs = 16;

    explicit WaveformStrip(QWidget* parent = nullptr);
    ~WaveformStrip() override;

    // The peaks to draw (not owned; it must outlive the strip or be
    // replaced first). Nothing is drawn without one.
    void setStore(const PeakStore* store);
    // Bins [firstBin, firstBin + count) have arrived in the store.
    void binsArrived(qint64 firstBin, qint64 count);
    // The media has no sound: "无音频" instead of peaks.
    void setNoAudio(bool noAudio);
    // The decoder module is missing: "缺少波形组件，无法显示波形" instead of peaks.
    void setModuleMissing(bool missing);
    // What the strip says instead of peaks; empty while it shows peaks.
    QString notice() const;
    // While decoding runs, the strip shows how far it has got.
    void setDecoding(bool decoding);
    // The media's length, when it is known before the store knows it.
    void setDuration(double seconds);

    // The play position: either set at each tick of the caller, or read
    // from a clock at each paint. While playing with a clock the strip
    // repaints at the screen's pace; otherwise it repaints only when told.
    void setPosition(double seconds);
    void setClock(std::function<double()> clock);
    void setPlaying(bool playing);
    double position() const;

    void setTimedLines(QVector<Span> lines);
    // One line more, or the last one again (same number) with new marks:
    // a line marked after the others costs no rebuild of the whole list.
    void putTimedLine(const Span& line);
    const std::vector<Span>& timedLines() const { return lines_; }
    void setRunningLine(double start, int number);
    void clearRunningLine();
    std::optional<Span> runningLine() const { return running_; }
    void setLoop(double start, double end);
    void clearLoop();
    // The stretches of speech found in the media, (start, end) in seconds and
    // in order: a band along the bottom edge under each.
    void setSpeech(std::vector<std::pair<double, double>> stretches);
    const std::vector<std::pair<double, double>>& speech() const { return speech_; }

    // Seconds shown across the strip (1 s up to the whole media).
    double span() const { return span_; }
    void setSpan(double seconds);
    double maxSpan() const;
    // Time at the left edge, and the time under a point of the strip.
    double viewStart() const;
    double timeAt(double x) const;
    double xAt(double seconds) const;

    bool isFrameTimerActive() const { return frameTimer_.isActive(); }

    QSize sizeHint() const override { return {640, kDefaultHeight}; }
    QSize minimumSizeHint() const override { return {64, 32}; }

    static QColor backgroundColor() { return {255, 255, 255}; }
    static QColor peakColor() { return {40, 80, 160}; }
    static QColor lineColor(int number) { return number % 2 ? QColor(255, 226, 150) : QColor(255, 240, 200); }
    static QColor runningColor() { return {200, 232, 200}; }
    static QColor loopColor() { return {190, 220, 250}; }
    static QColor loopEdgeColor() { return {30, 100, 200}; }
    static QColor positionColor() { return {220, 0, 0}; }
    static QColor pendingColor() { return {225, 225, 225}; }
    static QColor rulerColor() { return {70, 70, 70}; }
    static QColor speechColor() { return {40, 160, 70}; }
    static constexpr int kSpeechBandHeight = 4;

    // The time ruler along the top edge: a tick every rulerStep seconds, the
    // smallest of 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30
    // min and 1 h whose ticks lie at least `minPixels` apart, so that each
    // tick's label fits; labels read m:ss (h:mm:ss from an hour on), with
    // tenths when the step is below a second.
    static double rulerStep(double secondsPerPixel, int minPixels);
    static QString rulerLabel(double seconds, double step);
    // The height the ruler takes at the top of the strip.
    int rulerHeight() const;

signals:
    void seekRequested(double seconds);
    void edgeDragged(velmora::WaveformStrip::Edge edge, double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where the view stands: its first column (whole columns from 0 s, so
    // the peaks of a column stay the same while the view scrolls) and the
    // position's pixel.
    struct View {
        qint64 firstColumn = 0;
        int positionX = 0;
        bool operator==(const View&) const = default;
    };
    View computeView() const;
    double secondsPerPixel() const;
    double mediaDuration() const;
    std::optional<Edge> edgeAt(double x) const;
    void updateFrameTimer();
    void frame();
    void requestRepaintIfMoved();
    // The pixel of a time in the view being painted.
    double paintX(double seconds) const { return seconds * paintPixelsPerSecond_ - paintFirstColumn_; }
    void paintLines(QPainter& p, double left, double right);
    void paintSpan(QPainter& p, double start, double end, const QColor& color, int number, int& coveredTo);
    void paintRuler(QPainter& p, double left, double right);
    void paintSpeech(QPainter& p, double left, double right);

    const PeakStore* store_ = nullptr;
    bool noAudio_ = false;
    bool moduleMissing_ = false;
    bool decoding_ = false;
    double duration_ = 0;

    double position_ = 0;
    std::function<double()> clock_;
    bool playing_ = false;
    QTimer frameTimer_;
    std::optional<View> painted_;

    // Timed lines by start, with the largest end up to each, so that the
    // visible ones are found by binary search.
    std::vector<Span> lines_;
    std::vector<double> maxEndUpTo_;
    int maxNumber_ = std::numeric_limits<int>::min();
    std::optional<Span> running_;
    std::optional<std::pair<double, double>> loop_;
    std::vector<std::pair<double, double>> speech_;

    double span_ = kDefaultSpan;

    std::optional<Edge> dragEdge_;
    double dragFrom_ = 0;
    double pressX_ = 0;
    std::optional<qint64> pinnedColumn_;

    std::vector<PeakColumn> columns_;
    double paintFirstColumn_ = 0;
    double paintPixelsPerSecond_ = 1;
};

} // namespace velmora
