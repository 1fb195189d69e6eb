// Every format written, read by FFmpeg as a player or converter would read
// it, and by our own reader: the same entries and times, to the precision of
// the format (hundredths of a second for LRC and ASS).
#include "formats/subtitleformat.h"
#include "subtitletest.h"
#include "testutil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

        QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                         QStringLiteral("error")};
        if (encoding == ImportEncoding::Gbk)
            args << QStringLiteral("-sub_charenc") << QStringLiteral("GBK");
        args << QStringLiteral("-i") << path << QStringLiteral("-f") << QStringLiteral("srt") << QStringLiteral("-");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        QVERIFY2(ffmpeg.waitForFinished(30000), "ffmpeg ends");
        const QByteArray errors = ffmpeg.readAllStandardError();
        QCOMPARE(ffmpeg.exitStatus(), QProcess::NormalExit);
        QVERIFY2(ffmpeg.exitCode() == 0, errors.constData());
        QVERIFY2(errors.isEmpty(), errors.constData());
        const SrtReadResult read = parseSrt(ffmpeg.readAllStandardOutput());
        QCOMPARE(read.status, SrtReadStatus::Ok);
        const QStringList expected = expectedEntries(format);
        QCOMPARE(withText(read.document.entries), expected);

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
};

QTEST_GUILESS_MAIN(TestSubtitleFfmpeg)
#include "test_subtitle_ffmpeg.moc"
