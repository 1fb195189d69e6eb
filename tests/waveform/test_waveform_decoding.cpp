// The waveform's decoder on real files made at test time: where the sound
// lies in the bins, in which order they come, how a decode ends and how it is
// cancelled.
#include "tests/support/media.h"
#include "tests/waveform/decodeutil.h"
#include "waveform/waveformdecoding.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Tones of 440 Hz at 1.0-2.5 s and 3.0-4.2 s in 5 s; the second channel,
// when there is one, at a third of the first's level.
const QString kTones = QStringLiteral("%1*sin(2*PI*440*t)*(between(t\\,1\\,2.5)+between(t\\,3\\,4.2))");
const std::vector<double> kToneEdges{1.0, 2.5, 3.0, 4.2};
constexpr double kAacFrame = 1024.0 / 44100;

QStringList tones(int channels, int rate, double seconds = 5)
{
    QString expr = kTones.arg(0.6);
    if (channels == 2)
        expr += QLatin1Char('|') + kTones.arg(0.2);
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(expr).arg(rate).arg(seconds)};
}

// The offset of the first box of `type` among the boxes in [from, to) of
// an ISO media file, or -1.
qsizetype findBox(const QByteArray& file, qsizetype from, qsizetype to, const char* type)
{
    while (from + 8 <= to) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + from);
        if (size < 8 || from + qsizetype(size) > to)
            return -1;
        if (file.mid(from + 4, 4) == type)
            return from;
        from += size;
    }
    return -1;
}

QString describe(const std::vector<double>& v)
{
    QStringList parts;
    for (double x : v)
        parts << QString::number(x, 'f', 3);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestWaveformDecoding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(waveformDecoderAvailable(&why), qPrintable(why));
    }

    void soundLiesAtItsTime_data();
    void soundLiesAtItsTime();
    void startInTheMiddleSendsThatPartFirst_data();
    void startInTheMiddleSendsThatPartFirst();
    void visibleTenSecondsArriveBeforeTheRest_data();
    void visibleTenSecondsArriveBeforeTheRest();
    void editListThatCutsTheMediaKeepsItsTimeline_data();
    void editListThatCutsTheMediaKeepsItsTimeline();
    void endsAsTheFileIs_data();
    void endsAsTheFileIs();
    void cancelStopsEveryLaterSignal_data();
    void cancelStopsEveryLaterSignal();
};

void TestWaveformDecoding::soundLiesAtItsTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    // Empty: the edges of the generated signal within one bin. Otherwise the
    // WAV this file was encoded from, within one AAC frame.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("peak"); // of the mono mix

    QTest::newRow("wav mono 44.1 kHz") << "a.wav"
                                       << (tones(1, 44100) << "-c:a"
                                                           << "pcm_s16le")
                                       << QString() << 0.6;
    QTest::newRow("flac stereo 48 kHz: mean of the channels") << "a.flac"
                                                              << (tones(2, 48000) << "-c:a"
                                                                                  << "flac")
                                                              << QString() << 0.4;
    QTest::newRow("aac in mp4 (edit list trims the priming)")
        << "a.m4a" << QStringList{"-c:a", "aac", "-b:a", "128k"} << "ref.wav" << 0.6;
    QTest::newRow("aac in mpeg-ts (start offset, priming kept)")
        << "a.ts" << QStringList{"-c:a", "aac", "-b:a", "128k", "-f", "mpegts"} << "ref.wav" << 0.6;
}

void TestWaveformDecoding::soundLiesAtItsTime()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    QFETCH(QString, reference);
    QFETCH(double, peak);
    MediaFolder media;

    std::vector<double> expected = kToneEdges;
    double tolerance = kBinMs / 1000.0;
    if (!reference.isEmpty()) {
        const QString wav = media.ffmpeg(reference, tones(1, 44100) << "-c:a"
                                                                    << "pcm_s16le");
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        args = QStringList{"-i", wav} + args;
        const Decoded ref = decodeFile(wav);
        QCOMPARE(ref.end, DecodeEnd::Completed);
        expected = ref.edges(0.05f);
        tolerance = kAacFrame + kBinMs / 1000.0; // a frame, seen through 10 ms bins
    }
    const QString file = media.ffmpeg(name, args);
    QVERIFY2(!file.isEmpty(), qPrintable(media.lastError()));

    const Decoded d = decodeFile(file);
    QCOMPARE(d.end, DecodeEnd::Completed);
    // MPEG-TS gives no duration of its own: estimated from the timestamps.
    QVERIFY2(std::abs(d.duration - 5) < 0.15, qPrintable(QString::number(d.duration)));
    // Up to a codec frame more where the encoder's priming stays in.
    const double extraBins = std::ceil(tolerance * 100) + 1;
    QVERIFY2(std::abs(static_cast<double>(d.bins.size()) - 500) <= extraBins,
             qPrintable(QString::number(d.bins.size())));
    QVERIFY(d.allFilled());
    QVERIFY(!d.progress.empty());
    QCOMPARE(d.progress.back(), 1.0);

    const std::vector<double> edges = d.edges(0.05f);
    const QString seen = describe(edges) + QStringLiteral(" against ") + describe(expected);
    qInfo("edges %s", qPrintable(seen));
    QVERIFY2(edges.size() == expected.size(), qPrintable(seen));
    for (size_t i = 0; i < edges.size(); ++i)
        QVERIFY2(std::abs(edges[i] - expected[i]) <= tolerance + 1e-9, qPrintable(seen));

    float loudest = 0;
    for (const LevelBin& b : d.bins) {
        loudest = std::max(loudest, Decoded::peak(b));
        QVERIFY(b.min <= b.max && b.rms >= 0 && b.rms <= std::max(std::fabs(b.min), std::fabs(b.max)) + 1e-6f);
    }
    QVERIFY2(std::abs(loudest - peak) < 0.03, qPrintable(QString::number(loudest)));
    // A sine's RMS is its peak over the square root of two.
    const LevelBin& inTone = d.bins[180];
    QVERIFY2(std::abs(inTone.rms - peak / std::sqrt(2.0)) < 0.03, qPrintable(QString::number(inTone.rms)));
}

void TestWaveformDecoding::startInTheMiddleSendsThatPartFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<double>("tolerance"); // between the two decodes' bins

    QTest::newRow("wav") << "long.wav" << QStringList{"-c:a", "pcm_s16le"} << 1e-6;
    QTest::newRow("aac in mp4") << "long.m4a" << QStringList{"-c:a", "aac", "-b:a", "96k"} << 1e-3;
}

void TestWaveformDecoding::startInTheMiddleSendsThatPartFirst()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    QFETCH(double, tolerance);
    MediaFolder media;
    const QString file =
        media.ffmpeg(name, QStringList{"-f", "lavfi", "-i",
                                       "aevalsrc=0.5*sin(2*PI*(300+t*20)*t)*gt(mod(t\\,3)\\,1.5):s=44100:d=20"} +
                               codec);
    QVERIFY2(!file.isEmpty(), qPrintable(media.lastError()));

    const Decoded whole = decodeFile(file, 0);
    const Decoded middle = decodeFile(file, 12.0);
    QCOMPARE(whole.end, DecodeEnd::Completed);
    QCOMPARE(middle.end, DecodeEnd::Completed);

    // The first delivery holds the start position; what lies before it comes
    // after what lies behind it.
    QVERIFY(!middle.arrivals.empty());
    const qint64 first = middle.arrivals.front();
    QVERIFY2(first >= 1100 && first <= 1200, qPrintable(QString::number(first)));
    const auto zero = std::find(middle.arrivals.begin(), middle.arrivals.end(), 0);
    QVERIFY2(zero != middle.arrivals.end() && zero != middle.arrivals.begin(), "bin 0 comes, after others");
    for (auto it = middle.arrivals.begin(); it != middle.arrivals.end(); ++it)
        QVERIFY2(it < zero ? *it >= first : *it < first, qPrintable(QString::number(*it)));

    // In the end the same bins as a decode from the start.
    QVERIFY(middle.allFilled());
    QCOMPARE(middle.bins.size(), whole.bins.size());
    for (size_t i = 0; i < whole.bins.size(); ++i) {
        const LevelBin& a = whole.bins[i];
        const LevelBin& b = middle.bins[i];
        const double diff = std::max({std::abs(a.min - b.min), std::abs(a.max - b.max), std::abs(a.rms - b.rms)});
        QVERIFY2(diff <= tolerance, qPrintable(QStringLiteral("bin %1 differs by %2").arg(i).arg(diff)));
    }
    for (size_t i = 1; i < middle.progress.size(); ++i)
        QVERIFY(middle.progress[i] >= middle.progress[i - 1]);
    QCOMPARE(middle.progress.back(), 1.0);
}

void TestWaveformDecoding::visibleTenSecondsArriveBeforeTheRest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<double>("start");

    QTest::newRow("aac in mp4, from the middle") << "long.m4a" << QStringList{"-c:a", "copy"} << 60.0;
    QTest::newRow("aac in mp4, from the start") << "long.m4a" << QStringList{"-c:a", "copy"} << 0.0;
    QTest::newRow("wav, from the middle") << "long.wav" << QStringList{"-c:a", "pcm_s16le"} << 60.0;
}

// The strip shows 10 s from where the player stands: those bins reach the
// receiver while the decoder is still near them, not in one batch with a
// minute that follows.
void TestWaveformDecoding::visibleTenSecondsArriveBeforeTheRest()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    QFETCH(double, start);
    MediaFolder media;
    const QString piece = media.ffmpeg(QStringLiteral("piece.m4a"), tones(2, 44100, 20) << "-c:a"
                                                                                        << "aac");
    QVERIFY2(!piece.isEmpty(), qPrintable(media.lastError()));
    const QString file = media.ffmpeg(name, QStringList{"-stream_loop", "8", "-i", piece} + codec); // 3 minutes
    QVERIFY2(!file.isEmpty(), qPrintable(media.lastError()));

    Decoded d;
    QObject receiver;
    WaveformDecoding decoding;
    record(decoding, d, &receiver);
    const qint64 from = qint64(start * 100);
    const qint64 to = from + 1000;
    qint64 reachedWhenVisible = -1; // the furthest bin delivered when the 10 s were complete
    qint64 furthest = -1;
    QObject::connect(&decoding, &WaveformDecoding::binsReady, &receiver,
                     [&](qint64 first, const QVector<LevelBin>& bins) {
                         furthest = std::max(furthest, first + bins.size() - 1);
                         if (reachedWhenVisible < 0 && qint64(d.filled.size()) >= to &&
                             std::all_of(d.filled.begin() + from, d.filled.begin() + to, [](bool b) { return b; }))
                             reachedWhenVisible = furthest;
                     });
    decoding.start(file, start);
    QVERIFY(spinUntil([&] { return d.end.has_value(); }, 60000));
    QCOMPARE(*d.end, DecodeEnd::Completed);
    QVERIFY2(reachedWhenVisible >= 0, "the 10 s arrived");
    // A few seconds past them at most: the decoder hands bins over in runs.
    QVERIFY2(reachedWhenVisible <= to + 500,
             qPrintable(QStringLiteral("complete only with bin %1 in").arg(reachedWhenVisible)));
    QVERIFY(d.allFilled());
}

void TestWaveformDecoding::editListThatCutsTheMediaKeepsItsTimeline_data()
{
    QTest::addColumn<double>("start");
    QTest::newRow("from the start") << 0.0;
    QTest::newRow("from inside the second edit") << 2.5;
}

// An MP4 whose edit list plays 0-2 s of its media, then 3-5 s: the player
// shows the tone of 1.0-2.5 s and the one of 3.0-4.2 s as one stretch from
// 1.0 s to 3.2 s, and so must the peaks, wherever the decode starts.
void TestWaveformDecoding::editListThatCutsTheMediaKeepsItsTimeline()
{
    QFETCH(double, start);
    MediaFolder media;
    const QString plain = media.ffmpeg(QStringLiteral("plain.m4a"), tones(1, 44100) << "-c:a"
                                                                                    << "aac");
    QVERIFY2(!plain.isEmpty(), qPrintable(media.lastError()));
    QFile in(plain);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray file = in.readAll();

    // The one edit (the priming trimmed) becomes two; the index lies after
    // the sound, so no chunk offset moves when it grows.
    const qsizetype moov = findBox(file, 0, file.size(), "moov");
    const qsizetype mdat = findBox(file, 0, file.size(), "mdat");
    QVERIFY2(moov > mdat && mdat >= 0, "index after the sound");
    const auto end = [&](qsizetype box) { return box + qsizetype(qFromBigEndian<quint32>(file.constData() + box)); };
    const qsizetype trak = findBox(file, moov + 8, end(moov), "trak");
    QVERIFY(trak > 0);
    const qsizetype edts = findBox(file, trak + 8, end(trak), "edts");
    QVERIFY(edts > 0);
    const qsizetype elst = findBox(file, edts + 8, end(edts), "elst");
    QVERIFY(elst > 0);
    QCOMPARE(qFromBigEndian<quint32>(file.constData() + elst), quint32(28)); // version 0, one entry
    const quint32 priming = qFromBigEndian<quint32>(file.constData() + elst + 20);
    QVERIFY2(priming > 0 && priming < 4096, qPrintable(QString::number(priming)));

    const auto be32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const quint32 rate = 0x00010000;
    // Durations in the movie's time scale (ffmpeg writes 1000), media times in samples.
    const QByteArray edits = be32(40) + QByteArray("elst") + be32(0) + be32(2) + be32(2000) + be32(priming) +
                             be32(rate) + be32(2000) + be32(priming + 3 * 44100) + be32(rate);
    file.replace(elst, 28, edits);
    for (qsizetype box : {moov, trak, edts})
        qToBigEndian(qFromBigEndian<quint32>(file.constData() + box) + 12, file.data() + box);
    const QString cut = media.file(QStringLiteral("cut.m4a"), file);

    // What FFmpeg's own decode makes of the edits.
    const QString reference = media.ffmpeg(QStringLiteral("ref.wav"), {"-i", cut, "-c:a", "pcm_s16le"});
    QVERIFY2(!reference.isEmpty(), qPrintable(media.lastError()));
    const Decoded ref = decodeFile(reference);
    QCOMPARE(ref.end, DecodeEnd::Completed);
    const std::vector<double> expected = ref.edges(0.05f);
    QVERIFY2(expected.size() == 2 && std::abs(expected[0] - 1.0) < 0.05 && std::abs(expected[1] - 3.2) < 0.05,
             qPrintable(describe(expected)));

    const Decoded d = decodeFile(cut, start);
    QCOMPARE(d.end, DecodeEnd::Completed);
    const std::vector<double> edges = d.edges(0.05f);
    const QString seen = describe(edges) + QStringLiteral(" against ") + describe(expected);
    QVERIFY2(edges.size() == expected.size(), qPrintable(seen));
    for (size_t i = 0; i < edges.size(); ++i)
        QVERIFY2(std::abs(edges[i] - expected[i]) <= kAacFrame + kBinMs / 1000.0 + 1e-9, qPrintable(seen));
}

void TestWaveformDecoding::endsAsTheFileIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DecodeEnd>("end");

    QTest::newRow("video without sound") << "video" << DecodeEnd::NoAudio;
    QTest::newRow("text under a media name") << "text" << DecodeEnd::Failed;
    QTest::newRow("empty file") << "empty" << DecodeEnd::Failed;
    QTest::newRow("missing file") << "missing" << DecodeEnd::Failed;
    QTest::newRow("relative path") << "relative" << DecodeEnd::Failed;
    QTest::newRow("folder") << "folder" << DecodeEnd::Failed;
    QTest::newRow("sound cut off half way") << "truncated" << DecodeEnd::Completed;
}

void TestWaveformDecoding::endsAsTheFileIs()
{
    QFETCH(QString, kind);
    QFETCH(DecodeEnd, end);
    MediaFolder media;
    QString path;
    if (kind == QLatin1String("video")) {
        path = media.ffmpeg(QStringLiteral("silent.mkv"),
                            {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4"});
    } else if (kind == QLatin1String("text")) {
        path = media.file(QStringLiteral("notes.mp3"), "just some text\n");
    } else if (kind == QLatin1String("empty")) {
        path = media.file(QStringLiteral("empty.m4a"), QByteArray());
    } else if (kind == QLatin1String("missing")) {
        path = media.filePath(QStringLiteral("gone.wav"));
    } else if (kind == QLatin1String("relative")) {
        path = QStringLiteral("tone.wav");
    } else if (kind == QLatin1String("folder")) {
        path = media.path();
    } else {
        // An AAC stream cut in the middle of a frame: a broken download.
        const QString whole = media.ffmpeg(QStringLiteral("whole.aac"), tones(1, 44100) << "-c:a"
                                                                                        << "aac");
        QFile f(whole);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(media.lastError()));
        path = media.file(QStringLiteral("cut.aac"), f.read(f.size() / 2 + 77));
    }
    QVERIFY2(!path.isEmpty(), qPrintable(media.lastError()));

    const Decoded d = decodeFile(path, 0, 20000);
    QVERIFY2(d.end.has_value(), "the decode ends");
    QCOMPARE(*d.end, end);
    if (end != DecodeEnd::Completed)
        QVERIFY(d.arrivals.empty());
    else
        QVERIFY2(d.bins.size() > 150 && d.bins.size() < 350, qPrintable(QString::number(d.bins.size())));
}

void TestWaveformDecoding::cancelStopsEveryLaterSignal_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("decoding object deleted") << "delete decoding";
    QTest::newRow("receiver deleted") << "delete receiver";
    QTest::newRow("another file started") << "restart";
}

void TestWaveformDecoding::cancelStopsEveryLaterSignal()
{
    QFETCH(QString, action);
    MediaFolder media;
    // Half an hour of AAC, quick to make: a 20 s piece repeated without re-encoding.
    const QString piece = media.ffmpeg(QStringLiteral("piece.m4a"), tones(2, 44100, 20) << "-c:a"
                                                                                        << "aac");
    QVERIFY2(!piece.isEmpty(), qPrintable(media.lastError()));
    const QString longFile =
        media.ffmpeg(QStringLiteral("long.m4a"), {"-stream_loop", "90", "-i", piece, "-c:a", "copy"});
    QVERIFY2(!longFile.isEmpty(), qPrintable(media.lastError()));
    const QString shortFile = media.ffmpeg(QStringLiteral("short.wav"), tones(1, 44100) << "-c:a"
                                                                                        << "pcm_s16le");
    QVERIFY2(!shortFile.isEmpty(), qPrintable(media.lastError()));

    // The receiver and what it writes into die together: a signal after the
    // receiver's end would touch freed memory (the sanitizer run sees it).
    struct Receiver : QObject {
        Decoded got;
    };
    auto receiver = std::make_unique<Receiver>();
    auto decoding = std::make_unique<WaveformDecoding>();
    record(*decoding, receiver->got, receiver.get());
    Decoded watcher; // outlives everything: sees whether the decode went on
    QObject watcherContext;
    record(*decoding, watcher, &watcherContext);

    decoding->start(longFile, 600);
    QVERIFY(spinUntil([&] { return !receiver->got.arrivals.empty(); }, 20000));
    QVERIFY2(decoding->isRunning(), "still decoding when the cancel comes");

    if (action == QLatin1String("cancel")) {
        decoding->cancel();
        QVERIFY(!decoding->isRunning());
        QCOMPARE(receiver->got.end, DecodeEnd::Cancelled);
        const size_t arrived = receiver->got.arrivals.size();
        const size_t progressed = receiver->got.progress.size();
        QTest::qWait(300);
        QCOMPARE(receiver->got.arrivals.size(), arrived);
        QCOMPARE(receiver->got.progress.size(), progressed);
    } else if (action == QLatin1String("delete decoding")) {
        decoding.reset();
        const size_t arrived = receiver->got.arrivals.size();
        QTest::qWait(300);
        QCOMPARE(receiver->got.arrivals.size(), arrived);
        QVERIFY2(!receiver->got.end.has_value(), "no signal from a deleted decoding");
    } else if (action == QLatin1String("delete receiver")) {
        receiver.reset();
        // The decode itself goes on to its end, delivering to the others.
        QVERIFY(spinUntil([&] { return watcher.end.has_value(); }, 60000));
        QCOMPARE(*watcher.end, DecodeEnd::Completed);
        QVERIFY(watcher.allFilled());
    } else {
        receiver->got = Decoded{};
        decoding->start(shortFile, 0);
        QCOMPARE(receiver->got.end, DecodeEnd::Cancelled); // the old one's end
        receiver->got = Decoded{};
        QVERIFY(spinUntil([&] { return receiver->got.end.has_value(); }, 20000));
        QCOMPARE(*receiver->got.end, DecodeEnd::Completed);
        QTest::qWait(200);
        // Only the new file's bins: 5 s of them, not half an hour.
        QVERIFY2(std::abs(receiver->got.duration - 5) < 0.1, qPrintable(QString::number(receiver->got.duration)));
        QVERIFY2(receiver->got.bins.size() <= 503, qPrintable(QString::number(receiver->got.bins.size())));
        QCOMPARE(receiver->got.edges(0.05f).size(), kToneEdges.size());
    }
}

QTEST_MAIN(TestWaveformDecoding)
#include "test_waveform_decoding.moc"
