/*
 * Tests the SRT writers of both workflows. timingSrt builds a whole file from numbered slots of
 * texts and times. dictationEntry builds one entry of the dictation work file, and copySrtTmp or
 * dictationSrt turn that work file into an SRT file in GBK or UTF-8. WorkFileStream appends
 * entries to the work file as dictation goes on; the tests check that each append is on disk at
 * once and that a failed append leaves only whole entries. Failure cases use folders in place of
 * files, missing folders and, on Unix, a file size limit, and check that the destination keeps its
 * old content.
 */
#include "formats/srt.h"
#include "formats/textfile.h"
#include "tests/support/srtcheck.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::formats_test;
using namespace velmora::test;

namespace {

// Matches the slot layout slotLines takes: slot 0 starts as an empty text with default times, so
// the first added line lands in slot 1. The count passed to timingSrt is then the number of added
// lines to write.
struct TimingList {
    std::vector<QString> texts{QString()};
    std::vector<LineTime> times{LineTime{}};
    // Keeps texts and times the same length. Start and end are hours, minutes, seconds and
    // milliseconds.
    void add(const QString& text, TimeParts start, TimeParts end)
    {
        texts.push_back(text);
        times.push_back({start, end});
    }
};

} // namespace

class TestSrt : public QObject {
    Q_OBJECT
private slots:
    void timingExample();
    void timingEdges();
    void timingNumbersAndTexts();
    void dictationEntryBytes_data();
    void dictationEntryBytes();
    void dictationExampleAndCopy();
    void copyKeepsLines_data();
    void copyKeepsLines();
    void copyFailures();
    void timingSrtInUtf8_data();
    void timingSrtInUtf8();
    void dictationCopyInEachEncoding_data();
    void dictationCopyInEachEncoding();
    void dictationCopyMendsEntries_data();
    void dictationCopyMendsEntries();
    void srtTmpPaths_data();
    void srtTmpPaths();
    void streamOpensAndAppends();
    void streamFailures();
};

void TestSrt::timingExample()
{
    TimingList list;
    list.add(QStringLiteral("早上好"), {0, 0, 1, 500}, {0, 0, 3, 250});
    // {0,1,1,250} to {0,1,4,0} appear in the second entry as 00:01:01,250 --> 00:01:04,000, each
    // field zero-padded, with a comma before the milliseconds.
    list.add(QStringLiteral("Good morning, everyone"), {0, 1, 1, 250}, {0, 1, 4, 0});
    list.add(QStringLiteral("(结束)"), {}, {}); // the end entry is never written

    // The first entry is given as raw bytes so that its encoded text is compared exactly; the
    // second is plain ASCII and written as a string.
    const QByteArray firstEntry =
        bytesOf({0x31, 0x0D, 0x0A}) +
        bytesOf({0x30, 0x30, 0x3A, 0x30, 0x30, 0x3A, 0x30, 0x31, 0x2C, 0x35, 0x30, 0x30, 0x20, 0x2D, 0x2D, 0x3E,
                 0x20, 0x30, 0x30, 0x3A, 0x30, 0x30, 0x3A, 0x30, 0x33, 0x2C, 0x32, 0x35, 0x30, 0x0D, 0x0A}) +
        bytesOf({0xD4, 0xE7, 0xC9, 0xCF, 0xBA, 0xC3, 0x0D, 0x0A}) + bytesOf({0x0D, 0x0A});
    const QByteArray secondEntry = "2\r\n00:01:01,250 --> 00:01:04,000\r\nGood morning, everyone\r\n\r\n";
    // A count of 2 writes slots 1 and 2 only, so the third added line is not output.
    QCOMPARE(timingSrt(slotLines(list.texts, list.times), 2), firstEntry + secondEntry);
}

void TestSrt::timingEdges()
{
    TimingList list;
    // With only the placeholder slot and a count of 0, nothing is written, not even a line end.
    QCOMPARE(timingSrt(slotLines(list.texts, list.times), 0), QByteArray()); // 0 bytes
    list.add(QString(), {}, {});
    list.add(QStringLiteral("b"), {1, 2, 3, 4}, {1, 2, 3, 5});
    // A line whose marks stayed zero and whose text is empty.
    QCOMPARE(timingSrt(slotLines(list.texts, list.times), 1),
             QByteArray("1\r\n00:00:00,000 --> 00:00:00,000\r\n\r\n\r\n"));
    // {1,2,3,4} prints as 01:02:03,004: hours are padded to two digits and milliseconds to three.
    QCOMPARE(timingSrt(slotLines(list.texts, list.times), 2),
             QByteArray("1\r\n00:00:00,000 --> 00:00:00,000\r\n\r\n\r\n"
                        "2\r\n01:02:03,004 --> 01:02:03,005\r\nb\r\n\r\n"));
    // More than there are slots: what there is.
    QCOMPARE(timingSrt(slotLines(list.texts, list.times), 7), timingSrt(slotLines(list.texts, list.times), 2));
}

void TestSrt::timingNumbersAndTexts()
{
    TimingList list;
    // Ten entries of four lines each split into 40 lines, so the tenth entry starts at index 36.
    for (int i = 1; i <= 10; ++i)
        list.add(i == 10 ? QStringLiteral("  \"x\", y  😀 €") : QStringLiteral("t"), {}, {0, 0, 0, 5});
    // The tenth text, with its emoji, euro sign, quotes and outer blanks, is expected back whole
    // after decodeGbk.
    const QStringList lines = splitLines(decodeGbk(timingSrt(slotLines(list.texts, list.times), 10)));
    QCOMPARE(lines.size(), 40);
    QCOMPARE(lines[36], QStringLiteral("10")); // no leading zero
    QCOMPARE(lines[37], QStringLiteral("00:00:00,000 --> 00:00:00,005"));
    QCOMPARE(lines[38], QStringLiteral("  \"x\", y  😀 €"));
    QCOMPARE(lines[39], QString());
}

void TestSrt::dictationEntryBytes_data()
{
    // Rows give the entry number, start and end in seconds as floats, the text, and the exact
    // bytes expected.
    QTest::addColumn<qint64>("number");
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // 1.5 s and 3.25 s become 00:00:01.500 and 00:00:03.250: unlike timingSrt, the work file puts
    // a dot before the milliseconds.
    QTest::newRow("first") << qint64(1) << 1.5f << 3.25f << QStringLiteral("早上好")
                           << "1\r\n00:00:01.500 --> 00:00:03.250\r\n" + kZaoShangHao + "\r\n\r\n";
    QTest::newRow("empty text") << qint64(3) << 0.0f << 0.5f << QString()
                                << QByteArray("3\r\n00:00:00.000 --> 00:00:00.500\r\n\r\n\r\n");
    // Any line break typed in the text, whether LF, CR LF or a lone CR, is written as CR LF.
    QTest::newRow("LF typed") << qint64(4) << 1.0f << 2.0f << QStringLiteral("a\nb")
                              << QByteArray("4\r\n00:00:01.000 --> 00:00:02.000\r\na\r\nb\r\n\r\n");
    QTest::newRow("CR LF typed") << qint64(4) << 1.0f << 2.0f << QStringLiteral("a\r\nb")
                                 << QByteArray("4\r\n00:00:01.000 --> 00:00:02.000\r\na\r\nb\r\n\r\n");
    QTest::newRow("CR typed") << qint64(4) << 1.0f << 2.0f << QStringLiteral("a\rb")
                              << QByteArray("4\r\n00:00:01.000 --> 00:00:02.000\r\na\r\nb\r\n\r\n");
    // An empty line would end the entry for every SRT reader.
    QTest::newRow("empty line inside dropped") << qint64(5) << 1.0f << 2.0f << QStringLiteral("a\n\nb")
                                               << QByteArray("5\r\n00:00:01.000 --> 00:00:02.000\r\na\r\nb\r\n\r\n");
    // A line of only blanks, here a space, an ideographic space and a tab, counts as empty and is
    // dropped too.
    QTest::newRow("line of blanks dropped") << qint64(5) << 1.0f << 2.0f << QStringLiteral("a\r\n \u3000\t\r\nb")
                                            << QByteArray("5\r\n00:00:01.000 --> 00:00:02.000\r\na\r\nb\r\n\r\n");
    // Breaks at the start or end of a text add no lines, so the entry still ends with exactly one
    // empty line.
    QTest::newRow("ends with breaks") << qint64(6) << 1.0f << 2.0f << QStringLiteral("A\n\n")
                                      << QByteArray("6\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n\r\n");
    QTest::newRow("starts with a break") << qint64(6) << 1.0f << 2.0f << QStringLiteral("\nA")
                                         << QByteArray("6\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\n\r\n");
    // A start just below zero is written as 00:00:00.000, never as a negative time.
    QTest::newRow("mark nudged below zero") << qint64(7) << -0.1f << 0.75f << QStringLiteral("x")
                                            << QByteArray("7\r\n00:00:00.000 --> 00:00:00.750\r\nx\r\n\r\n");
    // Blanks and commas inside a text are kept. 61.25 s gives 00:01:01.250, and number 12 is
    // written without padding.
    QTest::newRow("commas and blanks kept") << qint64(12) << 61.25f << 64.0f << QStringLiteral("  A, B")
                                            << QByteArray("12\r\n00:01:01.250 --> 00:01:04.000\r\n  A, B\r\n\r\n");
}

void TestSrt::dictationEntryBytes()
{
    QFETCH(qint64, number);
    QFETCH(float, start);
    QFETCH(float, end);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(dictationEntry(number, start, end, text), bytes);
}

void TestSrt::dictationExampleAndCopy()
{
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    WorkFileStream stream;
    // Opening with true empties the work file first, so the test starts from nothing.
    QVERIFY(stream.open(tmp, true));
    QVERIFY(stream.append(dictationEntry(1, 1.5f, 3.25f, QStringLiteral("早上好"))));
    QVERIFY(stream.append(dictationEntry(2, 61.25f, 64.0f, QStringLiteral("Good morning, everyone"))));
    stream.close();
    // dictationSrtTmp and dictationSrtFile hold the expected bytes of this two-entry example,
    // before and after the copy.
    QCOMPARE(readAll(tmp), dictationSrtTmp());

    // The copy keeps every line, "Good morning, everyone" included; only the
    // times take the SRT form.
    const QString dest = dir.filePath("out.srt");
    // The destination starts with a longer file, so the check shows that the copy replaces it
    // wholly and does not just overwrite its start.
    QVERIFY(writeAll(dest, "an older, longer file\r\n\r\n\r\n"));
    QVERIFY(copySrtTmp(tmp, dest));
    QCOMPARE(readAll(dest), dictationSrtFile());
    // The copy must also pass srtProblems, with no order of entries required.
    QCOMPARE(srtProblems(readAll(dest), SrtOrder::Any), QStringList());
    QCOMPARE(readAll(tmp), dictationSrtTmp()); // the caller deletes it

    // No sentence completed: an empty destination.
    QVERIFY(stream.open(tmp, true));
    stream.close();
    QVERIFY(copySrtTmp(tmp, dest));
    QCOMPARE(readAll(dest), QByteArray());
}

void TestSrt::copyKeepsLines_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("copy");
    // Each row gives work-file bytes and the copy expected from them. Text bytes pass through
    // unchanged, and only line ends are mended.
    QTest::newRow("blanks, quotes, commas")
        << QByteArray("  lead\r\n\"q\", x,\r\n   \r\n") << QByteArray("  lead\r\n\"q\", x,\r\n   \r\n");
    QTest::newRow("wide, euro, emoji") << bytesOf({0xA3, 0xAC, 0x80, 0x94, 0x39, 0xFC, 0x36, '\r', '\n'})
                                       << bytesOf({0xA3, 0xAC, 0x80, 0x94, 0x39, 0xFC, 0x36, '\r', '\n'});
    // A lone CR becomes CR LF and a missing last line end is added, but a lone LF is left as it
    // is.
    QTest::newRow("lone CR becomes CR LF") << QByteArray("a\rb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("open last line closed") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone LF stays") << QByteArray("a\nb\r\n") << QByteArray("a\nb\r\n");
    // Bytes that do not decode are copied as they are and not replaced.
    QTest::newRow("broken bytes kept") << bytesOf({0xFF, 0x81, '\r', '\n'}) << bytesOf({0xFF, 0x81, '\r', '\n'});
}

void TestSrt::copyKeepsLines()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, copy);
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    QVERIFY(writeAll(tmp, source));
    QVERIFY(copySrtTmp(tmp, dir.filePath("x.srt")));
    QCOMPARE(readAll(dir.filePath("x.srt")), copy);
}

void TestSrt::copyFailures()
{
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    const QString dest = dir.filePath("keep.srt");
    // The destination holds old content, so each failing copy can be shown to leave it untouched.
    QVERIFY(writeAll(dest, "old\r\n"));

    // No srt.tmp: nothing written, the old file stays.
    QVERIFY(!copySrtTmp(tmp, dest));
    QCOMPARE(readAll(dest), QByteArray("old\r\n"));
    QVERIFY(!copySrtTmp(tmp, dir.filePath("new.srt")));
    QVERIFY(!QFileInfo::exists(dir.filePath("new.srt")));
    // srt.tmp a folder: unreadable.
    QVERIFY(QDir(dir.path()).mkdir(kSrtTmp));
    QVERIFY(!copySrtTmp(tmp, dest));
    QCOMPARE(readAll(dest), QByteArray("old\r\n"));
    // The folder is removed so that the checks below start from a readable work file.
    QVERIFY(QDir(dir.path()).rmdir(kSrtTmp));

    QVERIFY(writeAll(tmp, dictationSrtTmp()));
    // Both a folder with the destination's name and a destination inside a missing folder must
    // make the copy fail.
    QVERIFY(QDir(dir.path()).mkdir("taken.srt"));
    QVERIFY(!copySrtTmp(tmp, dir.filePath("taken.srt")));
    QVERIFY(!copySrtTmp(tmp, dir.filePath("nowhere/x.srt")));
    // After every failure only keep.srt and the work file remain; no partial or side file is left.
    QCOMPARE(filesIn(dir.path()), (QStringList{"keep.srt", kSrtTmp}));

#ifdef Q_OS_UNIX
    // 4000 entries make the work file large enough that a limit of half its size stops the copy
    // midway.
    const QByteArray big = manySrtEntries(4000);
    QVERIFY(writeAll(tmp, big));
    {
        // The copy runs under a size limit of half the source, so it must fail. keep.srt must keep
        // its old content and no other file may remain.
        FileSizeLimit limit(big.size() / 2);
        QVERIFY(!copySrtTmp(tmp, dest));
    }
    QCOMPARE(readAll(dest), QByteArray("old\r\n"));
    QCOMPARE(filesIn(dir.path()), (QStringList{"keep.srt", kSrtTmp}));
#endif
}

// UTF-8 without a mark; a text that is no valid Unicode still keeps its
// place, as U+FFFD.
void TestSrt::timingSrtInUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("hanzi") << QStringLiteral("早上好")
                           << bytesOf({0xE6, 0x97, 0xA9, 0xE4, 0xB8, 0x8A, 0xE5, 0xA5, 0xBD});
    QTest::newRow("full-width comma, euro, emoji")
        << QStringLiteral("，€😀") << bytesOf({0xEF, 0xBC, 0x8C, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    QTest::newRow("commas and quotes unchanged") << QStringLiteral(" \"a\", b,") << QByteArray(" \"a\", b,");
    // A lone surrogate has no UTF-8 form, so it becomes the replacement character.
    QTest::newRow("lone surrogate") << QString(QChar(0xDC00)) << bytesOf({0xEF, 0xBF, 0xBD});
    // An empty text still leaves its empty text line, so the entry keeps four lines.
    QTest::newRow("empty text") << QString() << QByteArray();
}

void TestSrt::timingSrtInUtf8()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    TimingList list;
    list.add(text, {0, 0, 1, 500}, {0, 0, 3, 250});
    list.add(QStringLiteral("第二行"), {1, 2, 3, 4}, {1, 2, 5, 0});
    // Both entries use the comma time form, as in GBK; only the text bytes depend on the encoding.
    const QByteArray expected = "1\r\n00:00:01,500 --> 00:00:03,250\r\n" + line + "\r\n\r\n" +
                                "2\r\n01:02:03,004 --> 01:02:05,000\r\n" +
                                bytesOf({0xE7, 0xAC, 0xAC, 0xE4, 0xBA, 0x8C, 0xE8, 0xA1, 0x8C}) + "\r\n\r\n";
    // The third argument picks the encoding. The other tests leave it out and read the output as
    // GBK.
    QCOMPARE(timingSrt(slotLines(list.texts, list.times), 2, SrtEncoding::Utf8), expected);
}

// GBK: srt.tmp line by line, byte for byte. UTF-8: each line read as the
// GBK reader reads it, written in UTF-8; the line ends as in the GBK copy.
void TestSrt::dictationCopyInEachEncoding_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("utf8");
    const QByteArray zao = bytesOf({0xE6, 0x97, 0xA9, 0xE4, 0xB8, 0x8A, 0xE5, 0xA5, 0xBD}); // 早上好
    // The example's UTF-8 copy differs from the GBK copy only in its first text; the time lines
    // take commas in both.
    QTest::newRow("example") << dictationSrtTmp() << dictationSrtFile()
                             << "1\r\n00:00:01,500 --> 00:00:03,250\r\n" + zao + "\r\n\r\n" +
                                    "2\r\n00:01:01,250 --> 00:01:04,000\r\nGood morning, everyone\r\n\r\n";
    // The GBK copy keeps these bytes unchanged, while the UTF-8 copy re-encodes each character the
    // GBK reader found.
    QTest::newRow("wide comma, lone 0x80, four-byte")
        << bytesOf({0xA3, 0xAC, 0x80, 0x94, 0x39, 0xFC, 0x36, '\r', '\n'})
        << bytesOf({0xA3, 0xAC, 0x80, 0x94, 0x39, 0xFC, 0x36, '\r', '\n'})
        << bytesOf({0xEF, 0xBC, 0x8C, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, '\r', '\n'});
    // The two undecodable bytes become two replacement characters in UTF-8 but stay raw in GBK.
    QTest::newRow("undecodable bytes") << bytesOf({'a', 0xFF, 0x81, '\r', '\n'})
                                       << bytesOf({'a', 0xFF, 0x81, '\r', '\n'})
                                       << bytesOf({'a', 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, '\r', '\n'});
    // A lead byte cut off by the line end spoils no character of the next line.
    QTest::newRow("lead byte before line end")
        << bytesOf({0xD4, '\r', '\n', 0xC9, 0xCF, '\r', '\n'}) << bytesOf({0xD4, '\r', '\n', 0xC9, 0xCF, '\r', '\n'})
        << bytesOf({0xEF, 0xBF, 0xBD, '\r', '\n', 0xE4, 0xB8, 0x8A, '\r', '\n'});
    QTest::newRow("lone LF stays") << QByteArray("a\nb\r\n") << QByteArray("a\nb\r\n") << QByteArray("a\nb\r\n");
    // The lone CR ends the first line, and the open last line is closed, in both encodings.
    QTest::newRow("lone CR, open last line")
        << bytesOf({'a', '\r', 0xD4, 0xE7}) << bytesOf({'a', '\r', '\n', 0xD4, 0xE7, '\r', '\n'})
        << bytesOf({'a', '\r', '\n', 0xE6, 0x97, 0xA9, '\r', '\n'});
    // An empty work file gives an empty file in both encodings.
    QTest::newRow("no sentence") << QByteArray() << QByteArray() << QByteArray();
}

void TestSrt::dictationCopyInEachEncoding()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, utf8);
    QCOMPARE(dictationSrt(source, SrtEncoding::Gbk), gbk);
    QCOMPARE(dictationSrt(source, SrtEncoding::Utf8), utf8);

    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    QVERIFY(writeAll(tmp, source));
    QVERIFY(copySrtTmp(tmp, dir.filePath("gbk.srt"), SrtEncoding::Gbk));
    QVERIFY(copySrtTmp(tmp, dir.filePath("utf8.srt"), SrtEncoding::Utf8));
    QCOMPARE(readAll(dir.filePath("gbk.srt")), gbk);
    QCOMPARE(readAll(dir.filePath("utf8.srt")), utf8);
    // Neither copy changes the work file it reads.
    QCOMPARE(readAll(tmp), source); // the work file stays GBK
}

// srt.tmp files written before the mends (and progress files that rebuild
// them) still have empty lines in their texts: the SRT file gets none, and
// only a time line in an entry's place takes the comma.
void TestSrt::dictationCopyMendsEntries_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("srt");
    QTest::newRow("empty line inside a text") << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\na\r\n\r\nb\r\n\r\n"
                                                            "2\r\n00:00:03.000 --> 00:00:04.000\r\nc\r\n\r\n")
                                              << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\nb\r\n\r\n"
                                                            "2\r\n00:00:03,000 --> 00:00:04,000\r\nc\r\n\r\n");
    QTest::newRow("blank lines at a text's end")
        << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\na\r\n   \r\n\r\n\r\n")
        << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n");
    // The second time line sits where the text belongs, so it keeps its dot; only the time line
    // right after the number takes the comma.
    QTest::newRow("a text that reads like a time line")
        << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\n12\r\n00:00:09.000 --> 00:00:10.000\r\n\r\n")
        << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n12\r\n00:00:09.000 --> 00:00:10.000\r\n\r\n");
    // Hours past 99 keep their three digits; only the dot turns into a comma.
    QTest::newRow("hours past 99") << QByteArray("1\r\n100:00:01.500 --> 100:00:02.250\r\nx\r\n\r\n")
                                   << QByteArray("1\r\n100:00:01,500 --> 100:00:02,250\r\nx\r\n\r\n");
    // A work file cut off after its text gets the line end and the closing empty line added.
    QTest::newRow("no final empty line") << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\na")
                                         << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n");
}

void TestSrt::dictationCopyMendsEntries()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, srt);
    QCOMPARE(dictationSrt(source, SrtEncoding::Gbk), srt);
    QCOMPARE(dictationSrt(source, SrtEncoding::Utf8), srt);
    // The mended output must pass srtProblems, with entries in any order.
    QCOMPARE(srtProblems(srt, SrtOrder::Any), QStringList());
}

void TestSrt::srtTmpPaths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    // The work file's name is joined to the folder with one separator, whether or not the folder
    // already ends in one. A backslash drive root keeps its backslash.
    QTest::newRow("folder") << "/home/u/velmora"
                            << "/home/u/velmora/srt.tmp";
    QTest::newRow("trailing slash") << "/home/u/velmora/"
                                    << "/home/u/velmora/srt.tmp";
    QTest::newRow("root") << "/"
                          << "/srt.tmp";
    QTest::newRow("drive root") << "D:\\"
                                << "D:\\srt.tmp";
}

void TestSrt::srtTmpPaths()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(srtTmpPath(folder), path);
}

void TestSrt::streamOpensAndAppends()
{
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    // The leftover content shows whether opening for a new dictation truncates the file.
    QVERIFY(writeAll(tmp, "left over\r\n"));

    WorkFileStream stream;
    QVERIFY(!stream.isOpen());
    QVERIFY(stream.open(tmp, true)); // a new dictation empties it
    QVERIFY(stream.isOpen());
    QCOMPARE(readAll(tmp), QByteArray());
    QVERIFY(stream.append("1\r\n"));
    // On disk at once, while the stream stays open.
    QCOMPARE(readAll(tmp), QByteArray("1\r\n"));
    stream.close();
    QVERIFY(!stream.isOpen());

    // Opening with false appends after what is already there.
    QVERIFY(stream.open(tmp, false)); // reopened after a progress save
    QVERIFY(stream.append("2\r\n"));
    QVERIFY(stream.open(tmp, false)); // a second open replaces the first
    QVERIFY(stream.append("3\r\n"));
    stream.close();
    // The three entries from the three opens come out in order, so reopening neither truncates nor
    // duplicates.
    QCOMPARE(readAll(tmp), QByteArray("1\r\n2\r\n3\r\n"));

    // Appending creates a missing file.
    QVERIFY(QFile::remove(tmp));
    QVERIFY(stream.open(tmp, false));
    QVERIFY(stream.append("4\r\n"));
    stream.close();
    QCOMPARE(readAll(tmp), QByteArray("4\r\n"));
}

void TestSrt::streamFailures()
{
    QTemporaryDir dir;
    WorkFileStream stream;
    QVERIFY(!stream.append("x")); // never opened
    // A folder in the work file's place makes both kinds of open fail, as does a missing parent
    // folder. After these failures the stream stays closed and refuses appends.
    QVERIFY(QDir(dir.path()).mkdir(kSrtTmp));
    QVERIFY(!stream.open(srtTmpPath(dir.path()), true));
    QVERIFY(!stream.open(srtTmpPath(dir.path()), false));
    QVERIFY(!stream.open(dir.filePath("none/srt.tmp"), false));
    QVERIFY(!stream.isOpen());
    QVERIFY(!stream.append("x"));

    QVERIFY(stream.open(dir.filePath("ok.tmp"), true));
    stream.close();
    QVERIFY(!stream.append("x")); // closed

#ifdef Q_OS_LINUX
    // A disk that fills up in the middle of an entry: the part written is
    // taken back, so the file holds only whole entries.
    {
        const QString tmp = dir.filePath("full.tmp");
        QVERIFY(stream.open(tmp, true));
        const QByteArray first = dictationEntry(1, 1.0f, 2.0f, QStringLiteral("first"));
        QVERIFY(stream.append(first));
        {
            // The limit leaves ten bytes after the first entry, fewer than the second entry needs,
            // so the append fails partway.
            FileSizeLimit limit(rlim_t(first.size() + 10));
            QVERIFY(!stream.append(dictationEntry(2, 2.0f, 3.0f, QStringLiteral("a sentence longer than ten bytes"))));
        }
        // Once the limit is gone, the next entry must follow the first directly, which shows the
        // partial write was removed.
        QVERIFY(stream.append(dictationEntry(2, 2.0f, 3.0f, QStringLiteral("second"))));
        stream.close();
        QCOMPARE(readAll(tmp), first + dictationEntry(2, 2.0f, 3.0f, QStringLiteral("second")));
    }
    // A device that takes nothing: the write fails and says so.
    if (QFileInfo::exists("/dev/full")) {
        // Opening this device succeeds, so the check rests on append alone reporting the failure.
        QVERIFY(stream.open("/dev/full", true));
        QVERIFY(!stream.append(dictationEntry(1, 1.0f, 2.0f, QStringLiteral("x"))));
        stream.close();
    }
#endif
}

QTEST_GUILESS_MAIN(TestSrt)
#include "test_srt.moc"
