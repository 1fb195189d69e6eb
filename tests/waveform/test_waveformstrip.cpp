#include "waveform/peakstore.h"
#include "waveform/waveformstrip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

using namespace velmora;

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 72;

// Sends a mouse event straight to the strip, at a point given in pixels.
void mouse(QWidget& w, QEvent::Type type, double x, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const QPointF at(x, kHeight / 2.0);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void wheel(QWidget& w, int notches)
{
    const QPointF at(kWidth / 2.0, kHeight / 2.0);
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
}

// A strip of 1,000 x 72 pixels on the (offscreen) screen.
struct Strip {
    WaveformStrip strip;
    Strip(double duration, double position, double span)
    {
        strip.resize(kWidth, kHeight);
        strip.setDuration(duration);
        strip.setSpan(span);
        strip.setPosition(position);
        strip.show();
    }
    QImage image() { return strip.grab().toImage(); }
};

QString colorName(QRgb c) { return QColor(c).name(); }

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(QVector<velmora::WaveformStrip::Span>)

class TestWaveformStrip : public QObject {
    Q_OBJECT

private slots:
    // A click asks for the time under the pointer, wherever the view stands
    // (following the position, held at either end of the media, zoomed).
    void clickSeeksToTimeUnderPointer_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("near the start: the view holds at 0") << 200.0 << 1.0 << 10.0 << 250 << 2.5;
        QTest::newRow("in the middle: the position is centred") << 200.0 << 100.0 << 10.0 << 250 << 97.5;
        QTest::newRow("near the end: the view holds at the end") << 200.0 << 199.0 << 10.0 << 999 << 199.99;
        QTest::newRow("the whole media") << 200.0 << 50.0 << 200.0 << 500 << 100.0;
        QTest::newRow("one second wide") << 200.0 << 50.0 << 1.0 << 100 << 49.6;
        QTest::newRow("media shorter than the default span") << 4.0 << 1.0 << 10.0 << 500 << 2.0;
        QTest::newRow("leftmost pixel") << 200.0 << 100.0 << 10.0 << 0 << 95.0;
    }
    void clickSeeksToTimeUnderPointer()
    {
        QFETCH(double, duration);
        QFETCH(double, position);
        QFETCH(double, span);
        QFETCH(int, x);
        QFETCH(double, expected);
        Strip s(duration, position, span);
        QSignalSpy seeks(&s.strip, &WaveformStrip::seekRequested);
        QSignalSpy edges(&s.strip, &WaveformStrip::edgeDragged);
        mouse(s.strip, QEvent::MouseButtonPress, x);
        mouse(s.strip, QEvent::MouseButtonRelease, x, Qt::NoButton);
        QCOMPARE(seeks.size(), 1);
        QCOMPARE(seeks.at(0).at(0).toDouble(), expected);
        QCOMPARE(edges.size(), 0);
    }

    // The wheel zooms by steps, from one second up to the whole media.
    void wheelZoomsWithinLimits_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("notches");
        QTest::addColumn<double>("expected");
        QTest::newRow("one notch in") << 200.0 << 1 << 10.0 / WaveformStrip::kZoomStep;
        QTest::newRow("one notch out") << 200.0 << -1 << 10.0 * WaveformStrip::kZoomStep;
        QTest::newRow("far in stops at one second") << 200.0 << 40 << 1.0;
        QTest::newRow("far out stops at the whole media") << 200.0 << -40 << 200.0;
        QTest::newRow("media under a second") << 0.5 << -40 << 1.0;
        QTest::newRow("length unknown: no wider than the default") << 0.0 << -5 << 10.0;
        QTest::newRow("length unknown: in still works") << 0.0 << 1 << 10.0 / WaveformStrip::kZoomStep;
    }
    void wheelZoomsWithinLimits()
    {
        QFETCH(double, duration);
        QFETCH(int, notches);
        QFETCH(double, expected);
        Strip s(duration, 0.0, WaveformStrip::kDefaultSpan);
        for (int i = 0; i < std::abs(notches); ++i)
            wheel(s.strip, notches > 0 ? 1 : -1);
        QCOMPARE(s.strip.span(), expected);
    }

    // Dragging an edge of the looped stretch by a whole number of pixels
    // worth 0.1 s (or 1 s) gives what the nudge buttons give: the mark plus
    // the step in double precision, the same after rounding to single.
    // The view holds still while the position moves during the drag.
    void edgeDragEqualsNudge_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("span");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        QTest::addColumn<bool>("dragEnd");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("step");
        QTest::newRow("start +0.1 s at 100 px/s") << 5.0 << 10.0 << 2.3f << 4.0f << false << 10 << 0.1;
        QTest::newRow("start -0.1 s at 100 px/s") << 5.0 << 10.0 << 2.3f << 4.0f << false << -10 << -0.1;
        QTest::newRow("end +0.1 s at 100 px/s") << 5.0 << 10.0 << 2.3f << 4.7f << true << 10 << 0.1;
        QTest::newRow("end -0.1 s at 200 px/s") << 2.5 << 5.0 << 1.3f << 3.9f << true << -20 << -0.1;
        QTest::newRow("start +0.1 s deep in the media") << 123.4 << 10.0 << 123.45f << 125.0f << false << 10 << 0.1;
        QTest::newRow("end +1 s") << 5.0 << 10.0 << 2.3f << 4.7f << true << 100 << 1.0;
        QTest::newRow("start +0.1 s, one second wide") << 50.0 << 1.0 << 49.8f << 50.3f << false << 100 << 0.1;
    }
    void edgeDragEqualsNudge()
    {
        QFETCH(double, position);
        QFETCH(double, span);
        QFETCH(float, start);
        QFETCH(float, end);
        QFETCH(bool, dragEnd);
        QFETCH(int, pixels);
        QFETCH(double, step);
        Strip s(200.0, position, span);
        s.strip.setLoop(start, end);
        QSignalSpy seeks(&s.strip, &WaveformStrip::seekRequested);
        QSignalSpy edges(&s.strip, &WaveformStrip::edgeDragged);

        const float mark = dragEnd ? end : start;
        const double at = std::round(s.strip.xAt(mark));
        const double viewStart = s.strip.viewStart();
        mouse(s.strip, QEvent::MouseButtonPress, at);
        mouse(s.strip, QEvent::MouseMove, at + pixels);
        s.strip.setPosition(position + 3);
        QCOMPARE(s.strip.viewStart(), viewStart);
        mouse(s.strip, QEvent::MouseMove, at + pixels);
        mouse(s.strip, QEvent::MouseButtonRelease, at + pixels, Qt::NoButton);
        QVERIFY(s.strip.viewStart() != viewStart);

        QCOMPARE(seeks.size(), 0);
        QCOMPARE(edges.size(), 2);
        const double nudged = double(mark) + step;
        for (const auto& call : edges) {
            QCOMPARE(call.at(0).value<WaveformStrip::Edge>(),
                     dragEnd ? WaveformStrip::Edge::End : WaveformStrip::Edge::Start);
            const double dragged = call.at(1).toDouble();
            QVERIFY2(dragged == nudged, qPrintable(QString::number(dragged - nudged, 'g', 17)));
            QCOMPARE(float(dragged), float(nudged));
        }
    }

    // A press beside the looped stretch's edges (beyond the grab distance)
    // is a click, and the nearer edge is taken when both are in reach.
    void edgeGrabDistance_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("drags");
        QTest::addColumn<int>("seeks");
        QTest::newRow("on the edge") << 0 << 1 << 0;
        QTest::newRow("at the grab distance") << WaveformStrip::kGrabPixels << 1 << 0;
        QTest::newRow("one pixel beyond") << WaveformStrip::kGrabPixels + 1 << 0 << 1;
    }
    void edgeGrabDistance()
    {
        QFETCH(int, offset);
        QFETCH(int, drags);
        QFETCH(int, seeks);
        Strip s(200.0, 5.0, 10.0);
        s.strip.setLoop(2.0, 4.0);
        QSignalSpy seekSpy(&s.strip, &WaveformStrip::seekRequested);
        QSignalSpy edgeSpy(&s.strip, &WaveformStrip::edgeDragged);
        mouse(s.strip, QEvent::MouseButtonPress, 200 - offset);
        mouse(s.strip, QEvent::MouseMove, 230);
        mouse(s.strip, QEvent::MouseButtonRelease, 230, Qt::NoButton);
        QCOMPARE(edgeSpy.size(), drags);
        QCOMPARE(seekSpy.size(), seeks);
        if (drags)
            QCOMPARE(edgeSpy.at(0).at(1).toDouble(), 2.0 + (30 + offset) * 0.01);

        // Edges 3 px apart: the one nearer the press.
        s.strip.setLoop(2.0, 2.03);
        edgeSpy.clear();
        mouse(s.strip, QEvent::MouseButtonPress, 202);
        mouse(s.strip, QEvent::MouseMove, 210);
        mouse(s.strip, QEvent::MouseButtonRelease, 210, Qt::NoButton);
        QCOMPARE(edgeSpy.size(), 1);
        QCOMPARE(edgeSpy.at(0).at(0).value<WaveformStrip::Edge>(), WaveformStrip::Edge::End);
    }

    // Timed lines, the running line (from its start to the position) and
    // the looped stretch are shaded where their times lie; the position
    // line sits at the position.
    void shadingWhereExpected_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<QColor>("expected");
        // Lines 1.0-2.0 and 2.5-4.0, running from 4.2, position 5.0, loop
        // 6.0-8.0, at 100 px/s from 0 s.
        QTest::newRow("before the first line") << 50 << WaveformStrip::backgroundColor();
        QTest::newRow("first line") << 150 << WaveformStrip::lineColor(1);
        QTest::newRow("first line, last pixel") << 199 << WaveformStrip::lineColor(1);
        QTest::newRow("between the lines") << 220 << WaveformStrip::backgroundColor();
        QTest::newRow("second line") << 300 << WaveformStrip::lineColor(2);
        QTest::newRow("before the running line") << 410 << WaveformStrip::backgroundColor();
        QTest::newRow("running line") << 460 << WaveformStrip::runningColor();
        QTest::newRow("position") << 500 << WaveformStrip::positionColor();
        QTest::newRow("after the position") << 550 << WaveformStrip::backgroundColor();
        QTest::newRow("loop start edge") << 600 << WaveformStrip::loopEdgeColor();
        QTest::newRow("loop") << 700 << WaveformStrip::loopColor();
        QTest::newRow("loop end edge") << 800 << WaveformStrip::loopEdgeColor();
        QTest::newRow("after the loop") << 900 << WaveformStrip::backgroundColor();
    }
    void shadingWhereExpected()
    {
        QFETCH(int, x);
        QFETCH(QColor, expected);
        Strip s(200.0, 5.0, 10.0);
        s.strip.setTimedLines({{1.0, 2.0, 1}, {2.5, 4.0, 2}});
        s.strip.setRunningLine(4.2, 3);
        s.strip.setLoop(6.0, 8.0);
        const QImage image = s.image();
        QCOMPARE(image.width(), kWidth);
        QCOMPARE(colorName(image.pixel(x, kHeight - 20)), expected.name());
    }

    // Lines put one at a time end as the same list, and the same picture,
    // as the whole list handed over at once.
    void linesPutOneByOneEqualTheWholeList_data()
    {
        using Spans = QVector<WaveformStrip::Span>;
        QTest::addColumn<Spans>("put");
        QTest::addColumn<Spans>("whole");
        QTest::newRow("in order") << Spans{{1.0, 2.0, 1}, {2.5, 4.0, 2}, {4.5, 6.0, 3}}
                                  << Spans{{1.0, 2.0, 1}, {2.5, 4.0, 2}, {4.5, 6.0, 3}};
        QTest::newRow("the last one put again with new marks")
            << Spans{{1.0, 2.0, 1}, {2.5, 4.0, 2}, {2.6, 3.0, 2}} << Spans{{1.0, 2.0, 1}, {2.6, 3.0, 2}};
        QTest::newRow("one starting before the last")
            << Spans{{1.0, 2.0, 1}, {4.5, 6.0, 3}, {2.5, 4.0, 2}} << Spans{{1.0, 2.0, 1}, {2.5, 4.0, 2}, {4.5, 6.0, 3}};
        QTest::newRow("a line put again that is not the last by start")
            << Spans{{1.0, 2.0, 1}, {0.0, 0.0, 2}, {2.5, 3.0, 2}} << Spans{{1.0, 2.0, 1}, {2.5, 3.0, 2}};
        QTest::newRow("a long line, then a short one inside it")
            << Spans{{1.0, 8.0, 1}, {2.0, 3.0, 2}} << Spans{{1.0, 8.0, 1}, {2.0, 3.0, 2}};
    }
    void linesPutOneByOneEqualTheWholeList()
    {
        using Spans = QVector<WaveformStrip::Span>;
        QFETCH(Spans, put);
        QFETCH(Spans, whole);
        Strip one(200.0, 9.5, 10.0);
        for (const WaveformStrip::Span& line : put)
            one.strip.putTimedLine(line);
        Strip all(200.0, 9.5, 10.0);
        all.strip.setTimedLines(whole);
        QCOMPARE(one.strip.timedLines().size(), size_t(whole.size()));
        for (size_t i = 0; i < size_t(whole.size()); ++i) {
            QCOMPARE(one.strip.timedLines()[i].start, all.strip.timedLines()[i].start);
            QCOMPARE(one.strip.timedLines()[i].end, all.strip.timedLines()[i].end);
            QCOMPARE(one.strip.timedLines()[i].number, all.strip.timedLines()[i].number);
        }
        QCOMPARE(one.image(), all.image());
    }

    // Each shaded line carries its number; one too narrow for it does not.
    void lineNumbersShown()
    {
        Strip s(200.0, 5.0, 10.0);
        s.strip.setTimedLines({{1.0, 2.0, 1}, {3.0, 3.08, 2}});
        const QImage image = s.image();
        // Under the time ruler.
        const int top = s.strip.rulerHeight() + 1;
        auto marked = [&image, top](int x0, int x1, QColor fill) {
            int n = 0;
            for (int y = top; y < top + 14; ++y)
                for (int x = x0; x < x1; ++x)
                    n += image.pixel(x, y) != fill.rgb();
            return n;
        };
        QVERIFY(marked(100, 200, WaveformStrip::lineColor(1)) > 0);
        QCOMPARE(marked(300, 308, WaveformStrip::lineColor(2)), 0);
    }

    // The ruler's tick spacing suits the zoom: the smallest round step
    // whose ticks lie far enough apart for their labels.
    void rulerStepSuitsTheZoom_data()
    {
        QTest::addColumn<double>("secondsPerPixel");
        QTest::addColumn<int>("minPixels");
        QTest::addColumn<double>("step");
        QTest::newRow("1 s over 1000 px") << 0.001 << 40 << 0.1;
        QTest::newRow("10 s over 1000 px") << 0.01 << 40 << 0.5;
        QTest::newRow("exactly the room") << 0.01 << 50 << 0.5;
        QTest::newRow("a pixel short") << 0.01 << 51 << 1.0;
        QTest::newRow("2 min over 1000 px") << 0.12 << 40 << 5.0;
        QTest::newRow("2 h over 1000 px") << 7.2 << 40 << 300.0;
        QTest::newRow("2 days over 100 px") << 1728.0 << 40 << 72000.0;
    }
    void rulerStepSuitsTheZoom()
    {
        QFETCH(double, secondsPerPixel);
        QFETCH(int, minPixels);
        QFETCH(double, step);
        QCOMPARE(WaveformStrip::rulerStep(secondsPerPixel, minPixels), step);
    }

    void rulerLabels_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("label");
        QTest::newRow("start") << 0.0 << 1.0 << "0:00";
        QTest::newRow("tenths when the step is below a second") << 12.3 << 0.1 << "0:12.3";
        QTest::newRow("0.1 + 0.2 is not 0.30000000000000004") << 0.1 + 0.2 << 0.1 << "0:00.3";
        QTest::newRow("minutes") << 75.0 << 5.0 << "1:15";
        QTest::newRow("an hour and more") << 3725.0 << 300.0 << "1:02:05";
    }
    void rulerLabels()
    {
        QFETCH(double, seconds);
        QFETCH(double, step);
        QFETCH(QString, label);
        QCOMPARE(WaveformStrip::rulerLabel(seconds, step), label);
    }

    // Drawn, the ticks stand along the top edge, evenly at a round step of
    // the view's time, over the whole width, and zooming out widens the step.
    void rulerTicksAlongTheTop()
    {
        QList<double> steps;
        for (const double span : {10.0, 100.0}) {
            Strip s(200.0, 50.0, span);
            const QImage image = s.image();
            // The band between the labels and the base line holds the ticks alone.
            const int y = s.strip.rulerHeight() - 3;
            const QRgb ink = WaveformStrip::rulerColor().rgb();
            QList<int> ticks;
            for (int x = 0; x < kWidth; ++x) {
                if (image.pixel(x, y) == ink && image.pixel(x, y + 1) == ink)
                    ticks << x;
            }
            QVERIFY2(ticks.size() >= 4, qPrintable(QString::number(ticks.size())));
            const double spp = span / kWidth;
            const double step = (ticks[1] - ticks[0]) * spp;
            const int position = int(std::floor(s.strip.xAt(50.0)));
            for (int i = 1; i < ticks.size(); ++i) {
                const double gap = (ticks[i] - ticks[i - 1]) * spp;
                // The position's red line lies over the tick it meets.
                const bool covered = ticks[i - 1] < position && position < ticks[i];
                QVERIFY2(qAbs(gap - (covered ? 2 : 1) * step) <= spp * 1.01, qPrintable(QString::number(i)));
            }
            // Each tick on a whole multiple of the step, in the media's time.
            const double t = s.strip.timeAt(ticks[0] + 0.5);
            QVERIFY2(qAbs(t / step - std::round(t / step)) * step <= spp, qPrintable(QString::number(t)));
            QVERIFY(ticks.last() > kWidth - (ticks[1] - ticks[0]) - 2);
            steps << step;
        }
        QVERIFY(steps[1] >= steps[0] * 5);
    }

    // With 100,000 lines, those in view are found wherever the view stands,
    // a long line reaching in from far before included.
    void manyLinesShadedInView_data()
    {
        QTest::addColumn<bool>("longLine");
        QTest::newRow("every 3 s a line of 2 s") << false;
        QTest::newRow("a long line from far before") << true;
    }
    void manyLinesShadedInView()
    {
        QFETCH(bool, longLine);
        const int count = 100000;
        QVector<WaveformStrip::Span> lines;
        for (int i = 0; i < count; ++i)
            lines.append({3.0 * i, 3.0 * i + 2, i + 1});
        if (longLine) {
            lines.clear();
            lines.append({100.0, 150003.0, 7});
        }
        Strip s(3.0 * count, 150000.5, 10.0);
        s.strip.setTimedLines(lines);
        QCOMPARE(s.strip.viewStart(), 149995.5);
        const QImage image = s.image();
        for (int x = 3; x < kWidth; x += 7) {
            const double t = 149995.5 + x * 0.01;
            QColor expected = WaveformStrip::backgroundColor();
            if (longLine) {
                if (std::abs(t - 150003.0) <= 0.02)
                    continue;
                if (t < 150003.0)
                    expected = WaveformStrip::lineColor(7);
            } else {
                // Pixels at a line's edge may go either way.
                const double inLine = std::fmod(t, 3.0);
                if (inLine <= 0.02 || inLine >= 2.98 || std::abs(inLine - 2.0) <= 0.02)
                    continue;
                if (inLine < 2.0)
                    expected = WaveformStrip::lineColor(int(t / 3.0) + 1);
            }
            if (x == 500) // the position line
                continue;
            QCOMPARE(colorName(image.pixel(x, kHeight - 20)), expected.name());
        }
    }

    // Zoomed out, where many lines share a pixel, a line that runs on from
    // among them is still shaded all along.
    void denseLinesZoomedOut()
    {
        QVector<WaveformStrip::Span> lines;
        for (int i = 0; i < 1000; ++i) {
            lines.append({0.1 * i, 0.1 * i + 0.08, i + 1});
            if (i == 500)
                lines.append({50.05, 300.0, 7777});
            if (i == 999)
                lines.append({99.95, 500.0, 5000});
        }
        lines.append({700.0, 710.0, 9});
        // 1,000 s across 1,000 pixels.
        Strip s(1000.0, 500.0, 1000.0);
        s.strip.setTimedLines(lines);
        const QImage image = s.image();
        auto at = [&image](int x) { return colorName(image.pixel(x, kHeight - 20)); };
        for (int x : {1, 20, 49})
            QVERIFY(at(x) == WaveformStrip::lineColor(1).name() || at(x) == WaveformStrip::lineColor(2).name());
        for (int x : {51, 150, 299})
            QCOMPARE(at(x), WaveformStrip::lineColor(7777).name());
        for (int x : {301, 400, 498})
            QCOMPARE(at(x), WaveformStrip::lineColor(5000).name());
        for (int x : {502, 650, 699, 711, 990})
            QCOMPARE(at(x), WaveformStrip::backgroundColor().name());
        QCOMPARE(at(705), WaveformStrip::lineColor(9).name());
    }

    // Peaks where decoded, a grey band where not yet, and how far decoding
    // has got along the bottom; nothing of it for media without sound.
    void peaksPendingAndNoAudio_data()
    {
        QTest::addColumn<bool>("noAudio");
        QTest::newRow("with sound") << false;
        QTest::newRow("without sound") << true;
    }
    void peaksPendingAndNoAudio()
    {
        QFETCH(bool, noAudio);
        PeakStore store;
        store.setDuration(20.0);
        store.addBins(0, QVector<LevelBin>(500, LevelBin{-0.8f, 0.8f, 0.5f}));
        Strip s(20.0, 5.0, 10.0);
        s.strip.setStore(&store);
        s.strip.setDecoding(!noAudio);
        s.strip.setNoAudio(noAudio);
        const QImage image = s.image();
        const int mid = kHeight / 2;
        int peakPixels = 0;
        for (int x = 0; x < kWidth; ++x)
            peakPixels += QColor(image.pixel(x, mid + 10)) == WaveformStrip::peakColor();
        if (noAudio) {
            QCOMPARE(peakPixels, 0);
            return;
        }
        // Decoded 0-5 s: pixels 0-499 (the position line at 500).
        QCOMPARE(peakPixels, 500);
        QCOMPARE(colorName(image.pixel(300, mid - 20)), WaveformStrip::peakColor().name());
        QCOMPARE(colorName(image.pixel(700, mid)), WaveformStrip::pendingColor().name());
        QCOMPARE(colorName(image.pixel(700, 5)), WaveformStrip::backgroundColor().name());
        // A quarter decoded.
        QCOMPARE(colorName(image.pixel(240, kHeight - 2)), WaveformStrip::peakColor().name());
        QCOMPARE(colorName(image.pixel(260, kHeight - 2)), WaveformStrip::pendingColor().name());
        // Decoding over: no progress shown any more.
        s.strip.setDecoding(false);
        QCOMPARE(colorName(s.image().pixel(260, kHeight - 2)), WaveformStrip::backgroundColor().name());
    }

    // The strip takes no keyboard focus, neither by Tab nor by a click, and
    // is named for assistive tools.
    void takesNoFocus()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* before = new QLineEdit;
        auto* strip = new WaveformStrip;
        auto* after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(strip);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(strip->focusPolicy(), Qt::NoFocus);
        QCOMPARE(strip->accessibleName(), QStringLiteral("波形"));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(QApplication::focusWidget(), after);
    }

    // Idle costs nothing: no timer of its own unless playing with a clock
    // while shown, and no repaint when the position stays on its pixel.
    void idleWithoutTimerOrRepaint()
    {
        Strip s(200.0, 5.0, 10.0);
        QVERIFY(QTest::qWaitForWindowExposed(&s.strip));
        PaintCounter counter;
        s.strip.installEventFilter(&counter);
        QCoreApplication::processEvents();
        counter.paints = 0;

        QVERIFY(!s.strip.isFrameTimerActive());
        s.strip.setPosition(5.0);
        s.strip.setPosition(5.004);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        s.strip.setPosition(5.5);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 1);

        double clock = 5.5;
        s.strip.setPlaying(true);
        QVERIFY(!s.strip.isFrameTimerActive());
        s.strip.setClock([&clock] { return clock; });
        QVERIFY(s.strip.isFrameTimerActive());
        QCoreApplication::processEvents();
        counter.paints = 0;
        clock = 6.0;
        QTRY_COMPARE(counter.paints, 1);
        QCOMPARE(s.strip.position(), 6.0);
        s.strip.hide();
        QVERIFY(!s.strip.isFrameTimerActive());
        s.strip.show();
        QVERIFY(s.strip.isFrameTimerActive());
        s.strip.setPlaying(false);
        QVERIFY(!s.strip.isFrameTimerActive());
    }
};

QTEST_MAIN(TestWaveformStrip)
#include "test_waveformstrip.moc"
