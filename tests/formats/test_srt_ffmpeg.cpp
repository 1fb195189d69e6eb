// Both workflows' SRT files, in both encodings, read by FFmpeg as a player
// or converter would read them.
#include "formats/srt.h"
#include "tests/support/srtcheck.h"
#include "tests/support/testtexts.h"
#include "testutil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::formats_test;

// Lets SrtEncoding serve as a column type in the test data.
Q_DECLARE_METATYPE(velmora::SrtEncoding)

namespace {

// Subtitle texts: plain, long, full-width punctuation, rare GBK characters
// whose bytes happen to be valid UTF-8 (鏂囦欢), and a two-line sentence.
const QStringList kTexts{QStringLiteral("早上好"), test::chineseLine(38), QStringLiteral("他说：“明天见”，然后走了。"),
                         QStringLiteral("鏂囦欢"), QStringLiteral("第一行\n第二行")};

// What FFmpeg made of the file: its output without numbers, time lines and
// the empty lines between entries.
QStringList textLinesOf(const QByteArray& srt)
{
    // The pattern matches only the comma time form, so a dotted time line would stay among the
    // text lines and fail the comparison.
    static const QRegularExpression timeLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d,\\d\\d\\d --> "));
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    QStringList out;
    // FFmpeg's output is read as UTF-8 whatever the input encoding, and the CR left by a CR LF end
    // is removed before matching.
    for (QString line : QString::fromUtf8(srt).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty lines are skipped along with numbers and time lines, leaving only the text lines.
        if (!line.isEmpty() && !timeLine.match(line).hasMatch() && !number.match(line).hasMatch())
            out << line;
    }
    return out;
}

} // namespace

class TestSrtFfmpeg : public QObject {
    Q_OBJECT
private slots:
    void ffmpegReadsEveryLine_data()
    {
        QTest::addColumn<bool>("dictation");
        QTest::addColumn<SrtEncoding>("encoding");
        QTest::newRow("timing, GBK") << false << SrtEncoding::Gbk;
        QTest::newRow("timing, UTF-8") << false << SrtEncoding::Utf8;
        QTest::newRow("dictation, GBK") << true << SrtEncoding::Gbk;
        QTest::newRow("dictation, UTF-8") << true << SrtEncoding::Utf8;
    }

    void ffmpegReadsEveryLine()
    {
        QFETCH(bool, dictation);
        QFETCH(SrtEncoding, encoding);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.srt"));
        if (dictation) {
            QByteArray work;
            for (int i = 0; i < kTexts.size(); ++i)
                work += dictationEntry(i + 1, 2.0f * i + 0.5f, 2.0f * i + 1.75f, kTexts[i]);
            const QString tmp = srtTmpPath(dir.path());
            QVERIFY(writeAll(tmp, work));
            QVERIFY(copySrtTmp(tmp, out, encoding));
        } else {
            std::vector<QString> texts{QString()};
            std::vector<LineTime> times{LineTime{}};
            for (int i = 0; i < kTexts.size(); ++i) {
                // A timing line is one line: its text has no line break.
                texts.push_back(QString(kTexts[i]).replace(QLatin1Char('\n'), QLatin1Char(' ')));
                // With i = 0 the first entry spans 0.5 s to 1.75 s, the same times as in the
                // dictation path.
                times.push_back({{0, 0, 2.0 * i, 500}, {0, 0, 2.0 * i + 1, 750}});
            }
            // The count equals the number of texts, so every slot after the placeholder is
            // written.
            QVERIFY(writeAll(out, timingSrt(slotLines(texts, times), kTexts.size(), encoding)));
        }

        // Only errors are logged, so any output on stderr counts as a failure below.
        QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                         QStringLiteral("error")};
        // An input option: it goes before -i.
        if (encoding == SrtEncoding::Gbk)
            args << QStringLiteral("-sub_charenc") << QStringLiteral("GBK");
        // FFmpeg writes the input back out as SRT on stdout, and the text lines are read from
        // there.
        args << QStringLiteral("-i") << out << QStringLiteral("-f") << QStringLiteral("srt") << QStringLiteral("-");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        // The wait is capped at thirty seconds, so a hang fails here instead of blocking the run.
        QVERIFY2(ffmpeg.waitForFinished(30000), "ffmpeg ends");
        const QByteArray errors = ffmpeg.readAllStandardError();
        QCOMPARE(ffmpeg.exitStatus(), QProcess::NormalExit);
        QVERIFY2(ffmpeg.exitCode() == 0, errors.constData());
        QVERIFY2(errors.isEmpty(), errors.constData());

        // Dictation keeps the two-line sentence as two lines, while timing writes it as one line
        // with a space.
        QStringList expected;
        for (const QString& text : kTexts)
            expected << (dictation ? text.split(QLatin1Char('\n'))
                                   : QStringList{QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))});
        const QByteArray read = ffmpeg.readAllStandardOutput();
        QCOMPARE(textLinesOf(read), expected);
        // The times came through as written (strict readers refuse "00:00:00.500").
        QStringList times;
        // Any line holding the arrow counts as a time line, in FFmpeg's output and in the written
        // file alike.
        for (const QString& line : QString::fromUtf8(read).split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(" --> ")))
                times << line.trimmed();
        const std::optional<QStringList> written = readTextLines(out);
        QVERIFY(written);
        QStringList writtenTimes;
        for (const QString& line : *written)
            if (line.contains(QLatin1String(" --> ")))
                writtenTimes << line;
        QCOMPARE(times, writtenTimes);
        // Timing files must also have their entries in time order; dictation files need not.
        QCOMPARE(test::srtProblems(readAll(out), dictation ? test::SrtOrder::Any : test::SrtOrder::InOrder),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSrtFfmpeg)
#include "test_srt_ffmpeg.moc"
