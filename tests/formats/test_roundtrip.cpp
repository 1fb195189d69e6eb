/*
 * Each row's text is written through three paths and read back: the line-list work file, the
 * timed-lines file with its timing SRT, and the dictation work file with its SRT copy and progress
 * file. Every slot takes its rows from texts_data, so each case runs in all three paths. The
 * dictation path expects a text of only blanks to come back empty.
 */
#include "formats/progress.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "formats/workfiles.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::formats_test;

// One text through every file it can travel in: it must come back as it went.
class TestRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void lineList();
    void lineList_data() { texts_data(); }
    void timedLinesAndSrt();
    void timedLinesAndSrt_data() { texts_data(); }
    void dictationCopyAndProgress();
    void dictationCopyAndProgress_data() { texts_data(); }
};

// The rows hold what a writer or reader could alter: commas and quotes, leading and trailing
// blanks that trimming would lose, characters the row name places outside GBK, a tab, and texts
// shaped like a header marker or a time line that a reader could take for structure.
void TestRoundTrip::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii commas") << QStringLiteral("Good morning, everyone, again");
    QTest::newRow("double quotes") << QStringLiteral("\"quoted\" and \"half");
    QTest::newRow("leading blanks") << QStringLiteral("   lead");
    QTest::newRow("trailing blanks") << QStringLiteral("trail   ");
    QTest::newRow("only blanks") << QStringLiteral("    ");
    QTest::newRow("full-width commas") << QStringLiteral("早上好，大家，");
    QTest::newRow("euro") << QStringLiteral("€5,00 €");
    QTest::newRow("outside GBK") << QStringLiteral("😀 𠀀 \u0E01 \u00B5");
    QTest::newRow("marker text") << QStringLiteral("# Subtitle Info");
    QTest::newRow("time-line look") << QStringLiteral("00:00:01.000 --> 00:00:02.000");
    QTest::newRow("tab inside") << QStringLiteral("a\tb");
}

void TestRoundTrip::lineList()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrtSav);
    // The empty middle entry checks that an empty line keeps its place between two copies of the
    // text, and is neither dropped nor merged into them.
    const QStringList entries{text, QString(), text};
    QVERIFY(writeLineList(path, entries));
    QCOMPARE(readLineList(path), std::optional<QStringList>(entries));
}

void TestRoundTrip::timedLinesAndSrt()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    // Slot 0 is an empty placeholder, and the text under test sits in slot 1 from 0:0:1.000 to
    // 0:0:2.000. The count of 1 writes just that slot.
    const std::vector<QString> texts{QString(), text};
    const std::vector<LineTime> times{LineTime{}, LineTime{{0, 0, 1, 0}, {0, 0, 2, 0}}};
    const QString path = workFilePath(dir.path(), kMakeSrt2Tmp);
    QVERIFY(writeTimedLines(path, slotLines(texts, times), 1));
    // The text is expected at index 8 of the timed-lines file, and at index 2 of the decoded
    // timing SRT, after the entry number and the time line.
    QCOMPARE(readTextLines(path)->value(8), text);
    QCOMPARE(splitLines(decodeGbk(timingSrt(slotLines(texts, times), 1))).value(2), text);
}

void TestRoundTrip::dictationCopyAndProgress()
{
    QFETCH(QString, text);
    // A line of blanks would end the entry in an SRT reader: it is left out.
    const QString kept = text.trimmed().isEmpty() ? QString() : text;
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    WorkFileStream stream;
    QVERIFY(stream.open(tmp, true));
    // The entry is number 1 from 1.0 s to 2.0 s, so its third line (index 2) holds the text, or
    // nothing when the text is all blanks.
    QVERIFY(stream.append(dictationEntry(1, 1.0f, 2.0f, text)));
    stream.close();
    QCOMPARE(readTextLines(tmp)->value(2), kept);

    const QString srt = dir.filePath("out.srt");
    QVERIFY(copySrtTmp(tmp, srt));
    QCOMPARE(readTextLines(srt)->value(2), kept);

    const QString wz = dir.filePath("p.wz");
    // The same text is passed as the media path, so the progress file must keep it unchanged even
    // where the entry drops it.
    QVERIFY(saveProgress(wz, text, 1, 1.5, tmp));
    const ProgressData data = readProgressFile(wz);
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    QCOMPARE(data.mediaPath, text);
    QCOMPARE(decodedLines(data.entryBytes).value(2), kept);
    // With no text in the entry, the last line read back is the entry's time line, in the work
    // file's dotted form.
    QCOMPARE(data.lastLine, kept.isEmpty() ? QStringLiteral("00:00:01.000 --> 00:00:02.000") : kept);
}

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "test_roundtrip.moc"
