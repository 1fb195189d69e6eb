// Every format written, read by FFmpeg as a player or converter would read
// it, and by our own reader: the same entries and times, to the precision of
// the format (hundredths of a second for LRC and ASS).
#include "formats/subtitleformat.h"
#include "subtitletest.h"
#include "testutil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace velmora;
using namespace velmora::formats_test;

Q_DECLARE_METATYPE(velmora::SubtitleFormat)

namespace {

// Ends equal to the next start or far from it, so LRC's rule for ends keeps
// every one; times with milliseconds that round.
std::vector<SrtEntry> sourceEntries()
{
    return {subtitleEntry(1234, 3456, QStringLiteral("早上好")),
            subtitleEntry(3456, 5000, QStringLiteral("第一行\n第二行")),
            subtitleEntry(61250, 64000, QStringLiteral("Good morning, everyone")),
            subtitleEntry(64000, 3666789, QStringLiteral("他说：“明天见”，然后走了。"))};
}

// A WebVTT file with what FFmpeg 5.1 reads of the format's extras: a cue
// identifier, cue settings and NOTE blocks. (It stops at a STYLE block and
// reads nothing, so STYLE is checked by the unit tests with our reader only.)
const QByteArray kVttSource("WEBVTT\n\nNOTE 开头\n\nintro\n00:00:01.234 --> 00:00:03.456 align:start line:0\n"
                            "早上好\n\n00:00:03.456 --> 00:00:05.000\n第一行\n第二行\n\nNOTE 中间\n两行\n\n"
                            "00:01:01.250 --> 00:01:04.000 position:20%\nGood morning, everyone\n\n"
                            "00:01:04.000 --> 01:01:06.789\n他说：“明天见”，然后走了。\n");

qint64 centiseconds(qint64 ms) { return (ms + 5) / 10 * 10; }

// What a format holds of the source: times to its precision, and for LRC
// one line per entry.
QStringList expectedEntries(SubtitleFormat format)
{
    std::vector<SrtEntry> out = sourceEntries();
    for (SrtEntry& e : out) {
        if (format == SubtitleFormat::Lrc || format == SubtitleFormat::Ass) {
            e.startMs = centiseconds(e.startMs);
            e.endMs = centiseconds(e.endMs);
        }
        if (format == SubtitleFormat::Lrc)
            e.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // FFmpeg shows the ASS style's font and size (the options' below) as a tag.
        if (format == SubtitleFormat::Ass)
            e.text = QStringLiteral("<font face=\"宋体\" size=\"24\">") + e.text + QStringLiteral("</font>");
    }
    return describeEntries(out);
}

// LRC's empty time tags reach FFmpeg as entries without text.
QStringList withText(const std::vector<SrtEntry>& entries)
{
    std::vector<SrtEntry> kept;
    for (const SrtEntry& e : entries)
        if (!e.text.isEmpty())
            kept.push_back(e);
    return describeEntries(kept);
}

// The entries FFmpeg reads from `path`, as it converts them to SRT; the
// errors it printed in `errors`.
std::optional<std::vector<SrtEntry>> ffmpegEntries(const QString& path, bool gbk, QByteArray& errors)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error")};
    if (gbk)
        args << QStringLiteral("-sub_charenc") << QStringLiteral("GBK");
    args << QStringLiteral("-i") << path << QStringLiteral("-f") << QStringLiteral("srt") << QStringLiteral("-");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(30000))
        return std::nullopt;
    errors = ffmpeg.readAllStandardError();
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0 || !errors.isEmpty())
        return std::nullopt;
    const SrtReadResult read = parseSrt(ffmpeg.readAllStandardOutput());
    if (read.status != SrtReadStatus::Ok)
        return std::nullopt;
    return read.document.entries;
}

} // namespace

class TestSubtitleFfmpeg : public QObject {
    Q_OBJECT
private slots:
    void ffmpegAndOurReaderReadEveryFormat_data()
    {
        QTest::addColumn<bool>("fromVtt");
        QTest::addColumn<SubtitleFormat>("format");
        QTest::addColumn<ImportEncoding>("encoding");
        QTest::addColumn<QString>("name");
        QTest::newRow("SRT, GBK") << false << SubtitleFormat::Srt << ImportEncoding::Gbk << QStringLiteral("a.srt");
        QTest::newRow("SRT, UTF-8") << false << SubtitleFormat::Srt << ImportEncoding::Utf8 << QStringLiteral("a.srt");
        QTest::newRow("WebVTT") << false << SubtitleFormat::WebVtt << ImportEncoding::Utf8 << QStringLiteral("a.vtt");
        QTest::newRow("WebVTT with identifier, settings and NOTE")
            << true << SubtitleFormat::WebVtt << ImportEncoding::Utf8 << QStringLiteral("a.vtt");
        QTest::newRow("SRT from WebVTT with settings")
            << true << SubtitleFormat::Srt << ImportEncoding::Utf8 << QStringLiteral("a.srt");
        QTest::newRow("LRC, UTF-8") << false << SubtitleFormat::Lrc << ImportEncoding::Utf8 << QStringLiteral("a.lrc");
        QTest::newRow("LRC, GBK") << false << SubtitleFormat::Lrc << ImportEncoding::Gbk << QStringLiteral("a.lrc");
        QTest::newRow("ASS") << false << SubtitleFormat::Ass << ImportEncoding::Utf8Bom << QStringLiteral("a.ass");
    }

    void ffmpegAndOurReaderReadEveryFormat()
    {
        QFETCH(bool, fromVtt);
        QFETCH(SubtitleFormat, format);
        QFETCH(ImportEncoding, encoding);
        QFETCH(QString, name);
        SubtitleFile file;
        if (fromVtt) {
            const SubtitleReadResult source = readSubtitle(SubtitleFormat::WebVtt, kVttSource);
            QCOMPARE(source.status, SrtReadStatus::Ok);
            file = source.file;
        } else {
            file = subtitleFileOf(sourceEntries());
        }
        SubtitleWriteOptions options;
        options.encoding = encoding;
        options.assFontName = QStringLiteral("宋体");
        options.assFontSize = 24;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(saveSubtitleFile(path, format, file, options));

        QByteArray errors;
        const auto read = ffmpegEntries(path, encoding == ImportEncoding::Gbk, errors);
        QVERIFY2(read, errors.constData());
        const QStringList expected = expectedEntries(format);
        QCOMPARE(withText(*read), expected);

        if (!subtitleFormatInfo(format).canRead)
            return;
        const SubtitleReadResult ours = readSubtitleFile(path);
        QCOMPARE(ours.status, SrtReadStatus::Ok);
        QCOMPARE(ours.file.kept.format, format);
        std::vector<SrtEntry> entries = ours.file.document.entries;
        if (format == SubtitleFormat::WebVtt && fromVtt) {
            // Our reader keeps the settings FFmpeg leaves out.
            QCOMPARE(entries[0].timeTail, QStringLiteral(" align:start line:0"));
            QCOMPARE(ours.file.kept.cueIds.front(), QStringLiteral("intro"));
            QCOMPARE(ours.file.kept.vttBlocks.size(), size_t(2));
            for (SrtEntry& e : entries)
                e.timeTail.clear();
        }
        QCOMPARE(describeEntries(entries), expected);
        QCOMPARE(ours.file.document.encoding, encoding);
    }

    // A file saved in one format, opened and saved in the next: each file
    // on the way read by FFmpeg and by our reader alike.
    void chainsReadByFfmpegAndUs_data()
    {
        QTest::addColumn<bool>("fromVtt");
        QTest::addColumn<QList<SubtitleFormat>>("chain");
        QTest::addColumn<QStringList>("expected"); // the last file's entries with text
        const QStringList exact = describeEntries(sourceEntries());
        QTest::newRow("SRT to WebVTT to SRT") << false << QList{SubtitleFormat::WebVtt, SubtitleFormat::Srt} << exact;
        QTest::newRow("SRT to LRC") << false << QList{SubtitleFormat::Lrc} << expectedEntries(SubtitleFormat::Lrc);
        QTest::newRow("SRT to LRC to SRT")
            << false << QList{SubtitleFormat::Lrc, SubtitleFormat::Srt} << expectedEntries(SubtitleFormat::Lrc);
        QTest::newRow("WebVTT with settings and NOTE to SRT to WebVTT")
            << true << QList{SubtitleFormat::Srt, SubtitleFormat::WebVtt} << exact;
        QTest::newRow("WebVTT with settings and NOTE to LRC")
            << true << QList{SubtitleFormat::Lrc} << expectedEntries(SubtitleFormat::Lrc);
    }

    void chainsReadByFfmpegAndUs()
    {
        QFETCH(bool, fromVtt);
        QFETCH(QList<SubtitleFormat>, chain);
        QFETCH(QStringList, expected);
        SubtitleFile file =
            fromVtt ? readSubtitle(SubtitleFormat::WebVtt, kVttSource).file : subtitleFileOf(sourceEntries());
        QTemporaryDir dir;
        int step = 0;
        for (const SubtitleFormat format : chain) {
            const QString path =
                dir.filePath(QStringLiteral("step%1.").arg(++step) + subtitleFormatInfo(format).extensions.front());
            QVERIFY(saveSubtitleFile(path, format, file));
            QByteArray errors;
            const auto theirs = ffmpegEntries(path, false, errors);
            QVERIFY2(theirs, errors.constData());
            const SubtitleReadResult ours = readSubtitleFile(path);
            QCOMPARE(ours.status, SrtReadStatus::Ok);
            std::vector<SrtEntry> plain = ours.file.document.entries;
            for (SrtEntry& e : plain)
                e.timeTail.clear();
            // FFmpeg leaves out LRC's empty tags, as it leaves out settings.
            QCOMPARE(withText(*theirs), withText(plain));
            file = ours.file;
        }
        QCOMPARE(withText(file.document.entries), expected);
        // WebVTT's cue settings do not outlive a step through SRT.
        if (fromVtt && chain.contains(SubtitleFormat::Srt))
            QVERIFY(file.document.entries.front().timeTail.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSubtitleFfmpeg)
#include "test_subtitle_ffmpeg.moc"
