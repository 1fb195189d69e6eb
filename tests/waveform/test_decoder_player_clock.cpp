// The waveform and the player agree on where a sound is: the decoder's bins
// against the sound the real libmpv player puts out, sample for sample, from
// its time 0 (the player writes what it plays to a raw PCM file).
#include "platform/mpvplayer.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/waveform/decodeutil.h"

#include <QFile>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kRate = 44100;

// Seconds from the start of the player's output to its first sample above `level`.
double firstLoudSecond(const QByteArray& pcm, double level)
{
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    for (qsizetype i = 0; i < n; ++i)
        if (std::abs(s[i]) > level * 32768)
            return static_cast<double>(i) / kRate;
    return -1;
}

} // namespace

class TestDecoderPlayerClock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCNumericLocale(); }
    void toneStartsWhereThePlayerPlaysIt_data();
    void toneStartsWhereThePlayerPlaysIt();
};

void TestDecoderPlayerClock::toneStartsWhereThePlayerPlaysIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args"); // after "-i tones.wav"

    QTest::newRow("wav") << "a.wav" << QStringList{"-c:a", "pcm_s16le"};
    QTest::newRow("aac in mp4") << "a.m4a" << QStringList{"-c:a", "aac"};
    QTest::newRow("aac in mpeg-ts") << "a.ts" << QStringList{"-c:a", "aac", "-f", "mpegts"};
    QTest::newRow("video with an aac sound track")
        << "a.mkv" << QStringList{"-f",   "lavfi", "-i",   "testsrc=size=160x120:rate=25:duration=4",
                                  "-map", "1:v",   "-map", "0:a",
                                  "-c:v", "mpeg4", "-c:a", "aac"};
}

void TestDecoderPlayerClock::toneStartsWhereThePlayerPlaysIt()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    MediaFolder media;
    const QString wav = media.ffmpeg(
        QStringLiteral("tones.wav"),
        {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)*between(t\\,1.3\\,3):s=44100:d=4", "-c:a", "pcm_s16le"});
    QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
    const QString file = media.ffmpeg(name, QStringList{"-i", wav} + args);
    QVERIFY2(!file.isEmpty(), qPrintable(media.lastError()));

    const Decoded d = decodeFile(file);
    QCOMPARE(d.end, DecodeEnd::Completed);
    const std::vector<double> edges = d.edges(0.05f);
    QVERIFY(!edges.empty());

    const QString pcmPath = media.filePath(QStringLiteral("played.raw"));
    {
        QStringList options = realPlayerOptions();
        options << QStringLiteral("ao=pcm") << QStringLiteral("ao-pcm-file=") + pcmPath
                << QStringLiteral("ao-pcm-waveheader=no") << QStringLiteral("audio-format=s16")
                << QStringLiteral("audio-channels=mono") << QStringLiteral("audio-samplerate=44100");
        MpvPlayerFactory factory(options);
        QWidget host;
        host.resize(320, 240);
        MediaPlayer* player = factory.create(&host);
        player->widget()->resize(320, 240);
        host.show();
        QVERIFY(player->setUrl(file));
        QVERIFY(player->play());
        QVERIFY2(spinUntil([&] { return player->currentPosition() >= 3.2; }, 20000),
                 qPrintable(QString::number(player->currentPosition())));
    } // the player ends here; libmpv closes its output on a thread of its own
    QVERIFY(waitForPlayerTeardowns(10000));
    QFile pcm(pcmPath);
    QVERIFY(pcm.open(QIODevice::ReadOnly));
    const double played = firstLoudSecond(pcm.readAll(), 0.05);
    QVERIFY(played > 0);

    qInfo("tone starts: player %.4f s, bins %.3f s", played, edges.front());
    // The bins' edge is the start of the 10 ms bin holding the first loud sample.
    QVERIFY2(edges.front() <= played + 0.001 && played < edges.front() + kBinMs / 1000.0 + 0.001,
             qPrintable(QStringLiteral("player %1, bins %2").arg(played).arg(edges.front())));
}

QTEST_MAIN(TestDecoderPlayerClock)
#include "test_decoder_player_clock.moc"
