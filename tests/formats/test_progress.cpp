/*
 * Checks the progress file format, which is a seven-line header followed by the raw subtitle entry
 * bytes. The header holds the kind, the media path, a third line, the entry count, the position, a
 * sixth line and the exact "# Subtitle Info" marker. progressFileBytes and saveProgress write it,
 * and parseProgress, readProgressFile and readProgress read it back into ProgressData.
 * rebuildSrtTmp turns the parsed entry bytes back into srt.tmp. Save tests check that a failed
 * save leaves the earlier file whole and no stray files behind. Reader tests bound how much of a
 * huge or endless input is read, using sparse files, FIFOs and the Linux /proc/self/io counter.
 */
#include "formats/progress.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "tests/support/testtexts.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::formats_test;

namespace {

// Two entries, each as number, time range, text and a blank line. exampleBytes expects these
// lines, once written out, to equal dictationSrtTmp().
const QStringList kExampleLines{
    "1", "00:00:01.500 --> 00:00:03.250", "早上好", "", "2", "00:01:01.250 --> 00:01:04.000", "Good morning, everyone",
    ""};

// Header of a saved lesson (75.5 s, two entries), byte by byte.
QByteArray exampleHeader()
{
    return bytesOf({0x20, 0x32, 0x0D, 0x0A}) + "D:\\video\\lesson.avi\r\n" + bytesOf({0x20, 0x30, 0x20, 0x0D, 0x0A}) +
           bytesOf({0x20, 0x32, 0x20, 0x0D, 0x0A}) + bytesOf({0x20, 0x37, 0x35, 0x2E, 0x35, 0x20, 0x0D, 0x0A}) +
           bytesOf({0x0D, 0x0A}) +
           bytesOf(
               {0x23, 0x20, 0x53, 0x75, 0x62, 0x74, 0x69, 0x74, 0x6C, 0x65, 0x20, 0x49, 0x6E, 0x66, 0x6F, 0x0D, 0x0A});
}

} // namespace

// Registers Kind as a metatype so that addColumn<ProgressData::Kind> and QFETCH can carry it in
// data-driven rows.
Q_DECLARE_METATYPE(velmora::ProgressData::Kind)

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void exampleBytes();
    void savesFromSrtTmp();
    void loadsExample();
    void savedBeforeAnySentence();
    void lastLine_data();
    void lastLine();
    void headerLinesWhole_data();
    void headerLinesWhole();
    void kinds_data();
    void kinds();
    void unreadableFile();
    void rebuildsSrtTmp();
    void saveFailures();
    void roundTripThroughSaveAndLoad();
    void headerLineLimits_data();
    void headerLineLimits();
    void entryCountBounded_data();
    void entryCountBounded();
    void stopsReadingAtTheFirstBadLine_data();
    void stopsReadingAtTheFirstBadLine();
    void stopsReadingAPipeThatNeverEndsItsLine();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void rebuildKeepsEntryBytes();
    void mediaPathProblems_data();
    void mediaPathProblems();
};

void TestProgress::exampleBytes()
{
    QCOMPARE(progressFileBytes("D:\\video\\lesson.avi", 2, 75.5, kExampleLines), exampleHeader() + dictationSrtTmp());
    // Shows how numbers are written: the kind as " 2" with only a leading blank, count 0 as " 0 ",
    // and position 0.5 as " .5 " with no leading zero. An empty line list ends the file at the
    // marker line.
    QCOMPARE(progressFileBytes("m.mp3", 0, 0.5, {}),
             QByteArray(" 2\r\nm.mp3\r\n 0 \r\n 0 \r\n .5 \r\n\r\n# Subtitle Info\r\n"));
}

void TestProgress::savesFromSrtTmp()
{
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    QVERIFY(writeAll(tmp, dictationSrtTmp()));
    const QString path = dir.filePath("lesson.wz");
    // The old content is 10000 bytes, longer than the new file, so any leftover tail would make
    // the next comparison fail.
    QVERIFY(writeAll(path, QByteArray(10000, 'o'))); // saving again replaces it
    // saveProgress takes the entry bytes from the srt.tmp file at tmp rather than from lines in
    // memory.
    QVERIFY(saveProgress(path, "D:\\video\\lesson.avi", 2, 75.5, tmp));
    QCOMPARE(readAll(path), exampleHeader() + dictationSrtTmp());
    QCOMPARE(readAll(tmp), dictationSrtTmp());
    // Only the two expected names remain, so the save leaves no side file in the directory.
    QCOMPARE(filesIn(dir.path()), (QStringList{"lesson.wz", kSrtTmp}));
}

void TestProgress::loadsExample()
{
    const ProgressData data = parseProgress(exampleHeader() + dictationSrtTmp());
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    QCOMPARE(data.mediaPath, QStringLiteral("D:\\video\\lesson.avi"));
    // countText keeps the count line exactly as written, blanks included, and leadingWholeNumber
    // turns " 2 " into 2.
    QCOMPARE(data.countText, QStringLiteral(" 2 "));
    QCOMPARE(leadingWholeNumber(data.countText), qint64(2));
    QCOMPARE(data.position, 75.5);
    QCOMPARE(data.entryBytes, dictationSrtTmp());
    QCOMPARE(data.lastLine, QStringLiteral("Good morning, everyone"));
}

void TestProgress::savedBeforeAnySentence()
{
    // A header that ends at the marker line, with no entries yet, still parses as Dictation with
    // empty entry bytes and an empty lastLine.
    const ProgressData data = parseProgress(exampleHeader());
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    QCOMPARE(data.entryBytes, QByteArray());
    QCOMPARE(data.lastLine, QString());
}

void TestProgress::lastLine_data()
{
    // lastLine is the last line of the entry bytes once trailing empty lines are skipped. A line
    // holding only a blank is not empty, and a final line without CRLF still counts.
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("last");
    QTest::newRow("empty text: the time line")
        << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\n\r\n\r\n") << "00:00:01.000 --> 00:00:02.000";
    QTest::newRow("several text lines") << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\nA\r\nB\r\n\r\n") << "B";
    QTest::newRow("blank is not empty") << QByteArray("x\r\n \r\n\r\n") << " ";
    QTest::newRow("no line end at the close") << QByteArray("x\r\ny") << "y";
}

void TestProgress::lastLine()
{
    QFETCH(QByteArray, entries);
    QFETCH(QString, last);
    QCOMPARE(parseProgress(exampleHeader() + entries).lastLine, last);
}

void TestProgress::headerLinesWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("count");
    QTest::addColumn<double>("position");
    QTest::newRow("no blanks") << QByteArray("2\r\nm.avi\r\n0\r\n12\r\n75.5\r\n\r\n# Subtitle Info\r\n") << "m.avi"
                               << "12" << 75.5;
    QTest::newRow("comma in the path resumes")
        << QByteArray(" 2\r\nD:\\a, b\\c,d.avi\r\n 0 \r\n 12 \r\n 1.25 \r\n\r\n# Subtitle Info\r\n")
        << "D:\\a, b\\c,d.avi"
        << " 12 " << 1.25;
    QTest::newRow("quotes and blanks in the path")
        << QByteArray(" 2\r\n  \"x\" .mp4 \r\n 0 \r\n 1 \r\n 0 \r\n\r\n# Subtitle Info\r\n") << "  \"x\" .mp4 "
        << " 1 " << 0.0;
    QTest::newRow("words for numbers") << QByteArray(" 2\r\nm\r\nx\r\nmany\r\nlate\r\n\r\n# Subtitle Info\r\n") << "m"
                                       << "many" << 0.0;
    QTest::newRow("exponent position") << QByteArray(" 2\r\nm\r\n 0 \r\n 3 \r\n 5E-05 \r\n\r\n# Subtitle Info\r\n")
                                       << "m"
                                       << " 3 " << 0.00005;
    QTest::newRow("line 6 not empty") << QByteArray(" 2\r\nm\r\n 0 \r\n 3 \r\n 4 \r\nignored\r\n# Subtitle Info\r\n")
                                      << "m"
                                      << " 3 " << 4.0;
    // The path bytes are decoded as GBK, as the expected string in this row shows.
    QTest::newRow("GBK path") << bytesOf(
                                     {' ', '2', '\r', '\n', 0xC4, 0xE3, 0xBA, 0xC3, '.', 'm', 'p', '3', '\r', '\n'}) +
                                     QByteArray(" 0 \r\n 0 \r\n 0 \r\n\r\n# Subtitle Info\r\n")
                              << "你好.mp3"
                              << " 0 " << 0.0;
    // Accepts a kind line with a trailing blank, and a marker that ends the file without CRLF.
    QTest::newRow("kind line with a tail") << QByteArray(" 2 \r\nm\r\n 0 \r\n 3 \r\n 4 \r\n\r\n# Subtitle Info") << "m"
                                           << " 3 " << 4.0;
}

void TestProgress::headerLinesWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, media);
    QFETCH(QString, count);
    QFETCH(double, position);
    const ProgressData data = parseProgress(bytes);
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    QCOMPARE(data.mediaPath, media);
    QCOMPARE(data.countText, count);
    QCOMPARE(data.position, position);
}

// Kind 1 (Timing) is settled by the first line alone, and nothing after it is checked. Kind 2
// needs the whole header up to an exact marker, where case and blanks both matter. Any other first
// line gives FormatError, and the kind is rounded, so 2.4 counts as 2.
void TestProgress::kinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ProgressData::Kind>("kind");
    const auto error = ProgressData::Kind::FormatError;
    const auto timing = ProgressData::Kind::Timing;
    const QByteArray rest = "m\r\n 0 \r\n 1 \r\n 2 \r\n\r\n# Subtitle Info\r\n1\r\n";
    QTest::newRow("timing, one line") << QByteArray("1") << timing;
    QTest::newRow("timing, blanks") << QByteArray(" 1 \r\n") << timing;
    QTest::newRow("timing, anything after") << QByteArray("1\r\n\xFF\r\nno marker\r\n") << timing;
    QTest::newRow("first line 3") << " 3\r\n" + rest << error;
    QTest::newRow("first line 0") << " 0\r\n" + rest << error;
    QTest::newRow("first line empty") << "\r\n" + rest << error;
    QTest::newRow("first line a word") << "two\r\n" + rest << error;
    QTest::newRow("empty file") << QByteArray() << error;
    QTest::newRow("ends before line 7") << QByteArray(" 2\r\nm\r\n 0 \r\n 1 \r\n 2 \r\n\r\n") << error;
    QTest::newRow("only the kind") << QByteArray(" 2\r\n") << error;
    QTest::newRow("line 6 missing")
        << QByteArray(" 2\r\nm\r\n 0 \r\n 1 \r\n 2 \r\n# Subtitle Info\r\n1\r\n00:00:01.000 --> 00:00:02.000\r\n")
        << error;
    QTest::newRow("marker in other case")
        << QByteArray(" 2\r\nm\r\n 0 \r\n 1 \r\n 2 \r\n\r\n# subtitle info\r\n") << error;
    QTest::newRow("marker with a trailing blank")
        << QByteArray(" 2\r\nm\r\n 0 \r\n 1 \r\n 2 \r\n\r\n# Subtitle Info \r\n") << error;
    QTest::newRow("marker with a leading blank")
        << QByteArray(" 2\r\nm\r\n 0 \r\n 1 \r\n 2 \r\n\r\n # Subtitle Info\r\n") << error;
    // 1e999 overflows a double, so the position line is rejected and the whole file is a
    // FormatError.
    QTest::newRow("position overflows") << QByteArray(" 2\r\nm\r\n 0 \r\n 1 \r\n 1e999 \r\n\r\n# Subtitle Info\r\n")
                                        << error;
    QTest::newRow("dictation") << " 2\r\n" + rest << ProgressData::Kind::Dictation;
    QTest::newRow("kind 2 by rounding") << "2.4\r\n" + rest << ProgressData::Kind::Dictation;
}

void TestProgress::kinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ProgressData::Kind, kind);
    const ProgressData data = parseProgress(bytes);
    QCOMPARE(data.kind, kind);
    // For Timing and FormatError results, no media path or entry bytes from a partial parse are
    // left in the data.
    if (kind != ProgressData::Kind::Dictation) {
        QCOMPARE(data.mediaPath, QString());
        QCOMPARE(data.entryBytes, QByteArray());
    }
}

void TestProgress::unreadableFile()
{
    QTemporaryDir dir;
    QCOMPARE(readProgressFile(dir.filePath("missing.wz")).kind, ProgressData::Kind::FormatError);
    // A missing file and a directory both come back as FormatError instead of failing the test
    // run.
    QCOMPARE(readProgressFile(dir.path()).kind, ProgressData::Kind::FormatError);
    QVERIFY(writeAll(dir.filePath("a.wz"), exampleHeader() + dictationSrtTmp()));
    const ProgressData data = readProgressFile(dir.filePath("a.wz"));
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    QCOMPARE(data.entryBytes, dictationSrtTmp());
}

void TestProgress::rebuildsSrtTmp()
{
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    QVERIFY(writeAll(tmp, "older entries\r\n"));
    // rebuildSrtTmp replaces the whole content, so the older entries are gone. With empty entry
    // bytes it leaves an empty file rather than removing it.
    QVERIFY(rebuildSrtTmp(tmp, dictationSrtTmp()));
    QCOMPARE(readAll(tmp), dictationSrtTmp());
    QVERIFY(rebuildSrtTmp(tmp, {}));
    QCOMPARE(readAll(tmp), QByteArray());

    QVERIFY(QDir(dir.path()).mkdir("taken"));
    // It returns false when the target is a directory or when its parent directory does not exist.
    QVERIFY(!rebuildSrtTmp(dir.filePath("taken"), dictationSrtTmp()));
    QVERIFY(!rebuildSrtTmp(dir.filePath("none/srt.tmp"), dictationSrtTmp()));
}

void TestProgress::saveFailures()
{
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    const QString path = dir.filePath("old.wz");
    QVERIFY(writeAll(path, "old\r\n"));

    // srt.tmp missing: nothing written, the earlier file stays whole.
    QVERIFY(!saveProgress(path, "m", 1, 2.0, tmp));
    QCOMPARE(readAll(path), QByteArray("old\r\n"));

    QVERIFY(writeAll(tmp, dictationSrtTmp()));
    QVERIFY(QDir(dir.path()).mkdir("taken.wz"));
    // A directory in the way of the target, and a missing parent directory, both make the save
    // fail. The filesIn check that follows shows that neither attempt leaves a file behind.
    QVERIFY(!saveProgress(dir.filePath("taken.wz"), "m", 1, 2.0, tmp));
    QVERIFY(!saveProgress(dir.filePath("none/x.wz"), "m", 1, 2.0, tmp));
    QCOMPARE(filesIn(dir.path()), (QStringList{"old.wz", kSrtTmp}));

#ifdef Q_OS_UNIX
    const QByteArray big = manySrtEntries(4000);
    QVERIFY(writeAll(tmp, big));
    {
        // With the process file size limit set to half the entry bytes, the write fails partway.
        // old.wz must still hold its old bytes, and no partial file may remain.
        FileSizeLimit limit(big.size() / 2);
        QVERIFY(!saveProgress(path, "m", 1, 2.0, tmp));
    }
    QCOMPARE(readAll(path), QByteArray("old\r\n"));
    QCOMPARE(filesIn(dir.path()), (QStringList{"old.wz", kSrtTmp}));
#endif
}

void TestProgress::roundTripThroughSaveAndLoad()
{
    // Texts the old reader would have cut or trimmed come back unchanged.
    QTemporaryDir dir;
    const QString tmp = srtTmpPath(dir.path());
    // The texts cover commas, leading blanks, quotes, CJK text, characters outside the BMP and a
    // lone comma.
    const QStringList texts{"Good morning, everyone", "  \"quoted\", lead", "你好，世界", "5 €", "😀 and 𠀀", ","};
    WorkFileStream stream;
    QVERIFY(stream.open(tmp, true));
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY(stream.append(dictationEntry(i + 1, float(i), float(i) + 0.5f, texts[i])));
    stream.close();
    const QByteArray before = readAll(tmp);

    const QString path = dir.filePath("p.wz");
    QVERIFY(saveProgress(path, "/media/a, b.mkv", texts.size(), 6.25, tmp));
    // srt.tmp is removed so that everything checked below must come from p.wz.
    QVERIFY(QFile::remove(tmp));
    const ProgressData data = readProgressFile(path);
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    QCOMPARE(data.mediaPath, QStringLiteral("/media/a, b.mkv"));
    QCOMPARE(leadingWholeNumber(data.countText), qint64(texts.size()));
    QCOMPARE(data.position, 6.25);
    QCOMPARE(data.lastLine, QStringLiteral(","));
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(decodedLines(data.entryBytes)[i * 4 + 2], texts[i]);
    QVERIFY(rebuildSrtTmp(tmp, data.entryBytes));
    // Rebuilding from the parsed entry bytes gives back srt.tmp byte for byte.
    QCOMPARE(readAll(tmp), before);
}

// The media path may be up to 4096 bytes as stored in the file, so 2048 two-byte GBK pairs pass.
// Every other header line, Timing's kind line included, may be up to 64 bytes before CRLF. Entry
// lines have no such limit.
void TestProgress::headerLineLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ProgressData::Kind>("kind");
    const auto ok = ProgressData::Kind::Dictation;
    const auto error = ProgressData::Kind::FormatError;
    const QByteArray tail = "\r\n 0 \r\n 1 \r\n 2 \r\n\r\n# Subtitle Info\r\n";
    // 63 blanks plus "2" make a 64-byte line, and 63 blanks plus " 2" make a 65-byte one.
    const QByteArray pad64 = QByteArray(63, ' ');
    QTest::newRow("media path of 4096 bytes") << " 2\r\n" + QByteArray(4096, 'm') + tail << ok;
    QTest::newRow("media path of 4097 bytes") << " 2\r\n" + QByteArray(4097, 'm') + tail << error;
    QTest::newRow("GBK media path of 4096 bytes") << " 2\r\n" + QByteArray("\xC4\xE3").repeated(2048) + tail << ok;
    QTest::newRow("kind line of 64 bytes") << pad64 + "2\r\nm" + tail << ok;
    QTest::newRow("kind line of 65 bytes") << pad64 + " 2\r\nm" + tail << error;
    QTest::newRow("timing kind line of 65 bytes") << pad64 + " 1\r\n" << error;
    QTest::newRow("count line of 64 bytes") << " 2\r\nm\r\n 0 \r\n" + pad64 + "1\r\n 2 \r\n\r\n# Subtitle Info\r\n"
                                            << ok;
    QTest::newRow("count line of 65 bytes") << " 2\r\nm\r\n 0 \r\n" + pad64 + " 1\r\n 2 \r\n\r\n# Subtitle Info\r\n"
                                            << error;
    QTest::newRow("position line of 65 bytes") << " 2\r\nm\r\n 0 \r\n 1 \r\n" + pad64 + " 2\r\n\r\n# Subtitle Info\r\n"
                                               << error;
    QTest::newRow("line 6 of 65 bytes") << " 2\r\nm\r\n 0 \r\n 1 \r\n 2 \r\n" + pad64 + "xy\r\n# Subtitle Info\r\n"
                                        << error;
    QTest::newRow("entry line of 1 MB") << " 2\r\nm" + tail + QByteArray(1 << 20, 'e') << ok;
}

void TestProgress::headerLineLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ProgressData::Kind, kind);
    QCOMPARE(parseProgress(bytes).kind, kind);
}

// The count is read as a number, rounded, and must lie between 0 and 10^9 inclusive. -0.4 rounds
// to 0 and a word reads as 0, so both pass, while -1 and anything above 10^9 fail.
void TestProgress::entryCountBounded_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << QByteArray(" 0 ") << true;
    QTest::newRow("10^9") << QByteArray(" 1000000000 ") << true;
    QTest::newRow("10^9 in exponent form") << QByteArray(" 1E+09 ") << true;
    QTest::newRow("10^9 + 1") << QByteArray(" 1000000001 ") << false;
    QTest::newRow("1E+30") << QByteArray(" 1E+30 ") << false;
    QTest::newRow("overflowing") << QByteArray(" 1e999 ") << false;
    QTest::newRow("-1") << QByteArray("-1 ") << false;
    QTest::newRow("-0.4 rounds to 0") << QByteArray("-0.4") << true;
    QTest::newRow("a word reads as 0") << QByteArray("many") << true;
}

void TestProgress::entryCountBounded()
{
    QFETCH(QByteArray, count);
    QFETCH(bool, accepted);
    const ProgressData data = parseProgress(" 2\r\nm\r\n 0 \r\n" + count + "\r\n 1 \r\n\r\n# Subtitle Info\r\n");
    QCOMPARE(data.kind, accepted ? ProgressData::Kind::Dictation : ProgressData::Kind::FormatError);
    // namesDictation stays true even when the count is rejected, because the first line has
    // already named kind 2.
    QVERIFY(data.namesDictation);
}

namespace {

// Bytes this process has read through read() so far.
qint64 bytesReadSoFar()
{
    // Returns the rchar counter of Linux /proc/self/io, or -1 when the file cannot be opened or
    // has no such line.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// 16 KiB, which is 16384 bytes. This is the most a reader may consume before it gives up on a 2
// GiB input.
constexpr qint64 kFewKb = 16 * 1024;

} // namespace

void TestProgress::stopsReadingAtTheFirstBadLine_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("namesDictation");
    // Row one never ends its first line, so no kind is named. Row two names kind 2, then the media
    // path line never ends. Row three never ends the count line.
    QTest::newRow("2 GB of zeros") << QByteArray() << false;
    QTest::newRow("\" 2\" then a 2 GB line without CR") << QByteArray(" 2\r\n") << true;
    QTest::newRow("\" 2\" then a 2 GB count line") << QByteArray(" 2\r\nm\r\n 0 \r\n") << true;
}

// Sparse files: 2 GB on paper, nothing on the disk.
void TestProgress::stopsReadingAtTheFirstBadLine()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, namesDictation);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.wz");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(head), head.size());
        // 2 << 30 = 2147483648 bytes. resize extends the file past head without writing those
        // bytes out.
        QVERIFY(f.resize(qint64(2) << 30));
    }
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    const ProgressData data = readProgressFile(path);
    const qint64 read = bytesReadSoFar() - before;
    QCOMPARE(data.kind, ProgressData::Kind::FormatError);
    QCOMPARE(data.namesDictation, namesDictation);
    // The reader must stop once a line outgrows its limit instead of reading the 2 GiB through.
    QVERIFY2(read < kFewKb, qPrintable(QStringLiteral("read %1 bytes").arg(read)));
}

void TestProgress::stopsReadingAPipeThatNeverEndsItsLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("endless.wz");
    // The writer below sends " 2\r\n" once and then 1024-byte runs of 'x' with no line end, so the
    // media path line never ends.
    QVERIFY(makeFifo(path));
    // Opened for reading and writing, the FIFO has a writer at once, and
    // never a broken pipe; the writer waits while the pipe is full.
    const int writeEnd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(writeEnd >= 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        QByteArray piece(" 2\r\n");
        while (!stop) {
            // Only a complete write moves on to the 'x' pieces. A failed non-blocking write on a
            // full pipe sleeps 1 ms and tries again.
            if (::write(writeEnd, piece.constData(), size_t(piece.size())) == piece.size())
                piece = QByteArray(1024, 'x');
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QFile in;
    // Unbuffered means QFile keeps no read-ahead buffer of its own. readProgress is handed an
    // already open device, not a path.
    QVERIFY(in.open(::open(QFile::encodeName(path).constData(), O_RDONLY), QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle));
    const qint64 before = bytesReadSoFar();
    const ProgressData data = readProgress(in);
    const qint64 read = bytesReadSoFar() - before;
    in.close();
    // The writer thread loops until stop, so it must be told to stop and then joined before its
    // descriptor is closed.
    stop = true;
    writer.join();
    ::close(writeEnd);
    QCOMPARE(data.kind, ProgressData::Kind::FormatError);
    QVERIFY(data.namesDictation);
    QVERIFY2(read < kFewKb, qPrintable(QStringLiteral("read %1 bytes").arg(read)));
}

void TestProgress::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    // readProgressFile must refuse a device and a FIFO without reading them. It gives FormatError
    // and never names a kind.
    QTest::newRow("device without end") << "/dev/zero";
    QTest::newRow("FIFO nobody writes to") << "fifo";
}

void TestProgress::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = kind;
    if (kind == QLatin1String("fifo")) {
        path = dir.filePath("pipe.wz");
        QVERIFY(makeFifo(path));
    }
    // The path is captured by value because the reader runs on its own thread and may outlive a
    // blocked attempt.
    auto result = std::async(std::launch::async, [path] { return readProgressFile(path); });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO with no writer blocks. Opening one here lets that open finish and
            // meet end of file, so the future's destructor does not wait forever on the async
            // thread.
            QFile writer(path); // lets the blocked open go on and meet the end
            writer.open(QIODevice::WriteOnly);
        }
        QFAIL("the reader did not come back");
    }
    const ProgressData data = result.get();
    QCOMPARE(data.kind, ProgressData::Kind::FormatError);
    QVERIFY(!data.namesDictation);
}

void TestProgress::rebuildKeepsEntryBytes()
{
    // Stray bytes no decoder keeps: a lone lead byte, 0x80, 0xFF, a broken
    // four-byte form, a lone LF; and lines ended by a lone CR.
    const QByteArray entries = "1\r\n00:00:01.000 --> 00:00:02.000\r\n" +
                               bytesOf({0xC4, 'a', 0x80, 0xFF, 0x81, 0x30, 0x81}) + "\r\nx\ny\r" +
                               bytesOf({0xD4, 0xE7}) + "\r\n\r\n";
    const QByteArray expected = "1\r\n00:00:01.000 --> 00:00:02.000\r\n" +
                                bytesOf({0xC4, 'a', 0x80, 0xFF, 0x81, 0x30, 0x81}) + "\r\nx\ny\r\n" +
                                bytesOf({0xD4, 0xE7}) + "\r\n\r\n";
    QTemporaryDir dir;
    const QString wz = dir.filePath("p.wz");
    QVERIFY(writeAll(wz, exampleHeader() + entries));
    const ProgressData data = readProgressFile(wz);
    QCOMPARE(data.kind, ProgressData::Kind::Dictation);
    // The lone CR counts as a line end, so lastLine is decoded from the final two-byte line alone.
    QCOMPARE(data.lastLine, QStringLiteral("早"));
    const QString tmp = srtTmpPath(dir.path());
    QVERIFY(rebuildSrtTmp(tmp, data.entryBytes));
    QCOMPARE(readAll(tmp), expected);
}

void TestProgress::mediaPathProblems_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("problem");
    // progressMediaPathProblem allows LF but reports CR, whether alone or in CRLF, as LineBreak.
    // Length is counted in GBK bytes: 2048 two-byte characters make 4096 and pass, while 2049 make
    // 4098 and are TooLong.
    const int none = int(MediaPathProblem::None);
    QTest::newRow("ordinary") << QStringLiteral("/media/课程 1.mp4") << none;
    QTest::newRow("LF stays inside a line") << QStringLiteral("/media/a\nb.mp4") << none;
    QTest::newRow("CR") << QStringLiteral("/media/a\rb.mp4") << int(MediaPathProblem::LineBreak);
    QTest::newRow("CR LF") << QStringLiteral("/media/a\r\nb.mp4") << int(MediaPathProblem::LineBreak);
    QTest::newRow("4096 bytes") << QString(4096, QLatin1Char('m')) << none;
    QTest::newRow("4097 bytes") << QString(4097, QLatin1Char('m')) << int(MediaPathProblem::TooLong);
    QTest::newRow("2049 GBK characters") << QString(2049, QChar(0x4F60)) << int(MediaPathProblem::TooLong);
    QTest::newRow("2048 GBK characters") << QString(2048, QChar(0x4F60)) << none;
}

void TestProgress::mediaPathProblems()
{
    QFETCH(QString, path);
    QFETCH(int, problem);
    QCOMPARE(int(progressMediaPathProblem(path)), problem);
    // Whatever is accepted comes back whole.
    if (problem == int(MediaPathProblem::None))
        QCOMPARE(parseProgress(progressFileBytes(path, 0, 0, {})).mediaPath, path);
}

// Runs the slots without creating a GUI application. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestProgress)
#include "test_progress.moc"
