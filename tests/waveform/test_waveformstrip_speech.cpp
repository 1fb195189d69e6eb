// The speech found in the media, drawn by the strip as a band along its
// bottom edge under each stretch and nowhere else.
#include "waveform/peakstore.h"
#include "waveform/waveformstrip.h"

#include <QImage>
#include <QTest>

using namespace velmora;

class TestWaveformStripSpeech : public QObject {
    Q_OBJECT

    // Whether the band's colour lies under x on the bottom row.
    static bool banded(const QImage& image, int x)
    {
        return image.pixelColor(x, image.height() - 1) == WaveformStrip::speechColor();
    }

private slots:
    void bandUnderEachStretch()
    {
        PeakStore store;
        store.setDuration(20);
        WaveformStrip strip;
        strip.setStore(&store);
        strip.resize(1000, WaveformStrip::kDefaultHeight);
        strip.setSpan(10); // 100 pixels a second from 0 s
        strip.setPosition(0);
        strip.setSpeech({{1.0, 2.5}, {6.0, 7.5}, {12.0, 13.0}});
        QCOMPARE(strip.speech().size(), size_t(3));

        QImage image(strip.size(), QImage::Format_RGB32);
        strip.render(&image);
        const double start = strip.viewStart();
        auto xOf = [&](double t) { return int((t - start) * 100); };
        for (const double t : {1.2, 2.3, 6.1, 7.4})
            QVERIFY2(banded(image, xOf(t)), qPrintable(QString::number(t)));
        for (const double t : {0.5, 3.0, 5.5, 8.0})
            QVERIFY2(!banded(image, xOf(t)), qPrintable(QString::number(t)));
        // Only along the bottom edge.
        QVERIFY(image.pixelColor(xOf(1.5), image.height() - 1 - WaveformStrip::kSpeechBandHeight) !=
                WaveformStrip::speechColor());

        // Taken away: no band.
        strip.setSpeech({});
        strip.render(&image);
        QVERIFY(!banded(image, xOf(1.5)));
    }
};

QTEST_MAIN(TestWaveformStripSpeech)
#include "test_waveformstrip_speech.moc"
