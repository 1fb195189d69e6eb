/*
 * Checks the work-file helpers: building work-file paths, writing and reading CRLF line lists,
 * folding runs of empty lines, writing timed-line groups, deleting files, and recognising whether
 * a destination path is one of the work files. TimedLines and slotLines build the 1-based slot
 * vectors the timed writers take, and the group helper spells out the expected bytes of one timed
 * line. Failure tests require that a failed write leaves no stray file and no partly replaced
 * content, including a Unix write cut off by a file-size limit. TimedLinesFile, which rewrites the
 * same file many times, must always match a fresh writeTimedLines.
 */
#include "formats/textfile.h"
#include "formats/workfiles.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace velmora;
using namespace velmora::formats_test;

namespace {

// 1-based slots as the timing step keeps them; slot 0 stays unused.
struct TimedLines {
    // Both vectors start with a placeholder in slot 0, so the first add lands at index 1, and
    // slotLines later drops that placeholder.
    std::vector<QString> texts{QString()};
    std::vector<LineTime> times{LineTime{}};
    // Appending the text and its time together keeps both vectors the same length, slot for slot.
    void add(const QString& text, TimeParts start, TimeParts end)
    {
        texts.push_back(text);
        times.push_back({start, end});
    }
};

// Nine lines of one timed line, written by hand from the format rules.
QByteArray group(const char* numbers, const QByteArray& textBytes) { return QByteArray(numbers) + textBytes + "\r\n"; }

} // namespace

class TestWorkFiles : public QObject {
    Q_OBJECT
private slots:
    void paths_data();
    void paths();
    void lineListBytes();
    void lineListRoundTrip_data();
    void lineListRoundTrip();
    void lineListLineEnds();
    void lineListFailures();
    void foldsEmptyRuns_data();
    void foldsEmptyRuns();
    void timedLinesExample();
    void timedLinesCounts();
    void timedLinesReplace();
    void timedLinesFailures();
    void timedLinesKeptFileFollowsEdits();
    void deletes();
    void recognisesWorkFiles_data();
    void recognisesWorkFiles();
};

void TestWorkFiles::paths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain folder") << "/opt/velmora"
                                  << "/opt/velmora/makesrt.sav";
    // A trailing separator on the folder must not produce a doubled slash.
    QTest::newRow("trailing slash") << "/opt/velmora/"
                                    << "/opt/velmora/makesrt.sav";
    QTest::newRow("root") << "/"
                          << "/makesrt.sav";
    // A Windows drive root keeps its backslash and gets no extra separator.
    QTest::newRow("drive root") << "C:\\"
                                << "C:\\makesrt.sav";
}

void TestWorkFiles::paths()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(workFilePath(folder, kMakeSrtSav), path);
}

void TestWorkFiles::lineListBytes()
{
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrtSav);
    QVERIFY(writeLineList(path, {"a", "", "b"}));
    // Every entry, the last one included, ends with CRLF, and an empty entry becomes a bare CRLF.
    QCOMPARE(readAll(path), QByteArray("a\r\n\r\nb\r\n"));
    QCOMPARE(readLineList(path), std::optional<QStringList>(QStringList{"a", "", "b"}));

    QVERIFY(writeLineList(path, {"你好", "€"}));
    // Non-ASCII entries are written as these encoded bytes rather than as UTF-8, each still
    // followed by CRLF.
    QCOMPARE(readAll(path), bytesOf({0xC4, 0xE3, 0xBA, 0xC3, '\r', '\n', 0x80, '\r', '\n'}));

    // An empty list writes an empty file, which reads back as an empty list rather than as a
    // failure.
    QVERIFY(writeLineList(path, {}));
    QCOMPARE(readAll(path), QByteArray());
    QCOMPARE(readLineList(path), std::optional<QStringList>(QStringList{}));
}

void TestWorkFiles::lineListRoundTrip_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("commas and quotes") << QStringList{"Good morning, everyone", "\"quoted\"", "a,\"b\",c,"};
    QTest::newRow("blanks kept") << QStringList{"  leading", "trailing  ", "   ", ""};
    QTest::newRow("wide and rare") << QStringList{"你好，世界", "5 €", "😀 𠀀", "\u00B7"};
    QTest::newRow("empty entries") << QStringList{"", "", "x", "", ""};
    // A lone LF inside an entry must survive the round trip, because the reader breaks lines only
    // at CR or CRLF.
    QTest::newRow("lone LF inside") << QStringList{"one\ntwo", "\n"};
}

void TestWorkFiles::lineListRoundTrip()
{
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrtTmp);
    QVERIFY(writeLineList(path, entries));
    QCOMPARE(readLineList(path), std::optional<QStringList>(entries));
}

void TestWorkFiles::lineListLineEnds()
{
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrtTmp);
    // Lone CR ends a line, lone LF does not, the last line needs no end.
    QVERIFY(writeAll(path, "a\rb\nc\r\n\r\nd"));
    QCOMPARE(readLineList(path), std::optional<QStringList>(QStringList{"a", "b\nc", "", "d"}));
    // A single empty line is not a run, so folding leaves this list unchanged.
    QCOMPARE(foldEmptyRuns(*readLineList(path)), (QStringList{"a", "b\nc", "", "d"}));
}

void TestWorkFiles::lineListFailures()
{
    QTemporaryDir dir;
    // A missing file reads as nullopt, which is different from an empty list.
    QCOMPARE(readLineList(dir.filePath("missing")), std::nullopt);
    QVERIFY(QDir(dir.path()).mkdir(kMakeSrtSav));
    // A folder sitting at the target name makes the write fail, and the folder must be left in
    // place.
    QVERIFY(!writeLineList(workFilePath(dir.path(), kMakeSrtSav), {"a"}));
    QVERIFY(QFileInfo(dir.filePath(kMakeSrtSav)).isDir());
    QVERIFY(!writeLineList(dir.filePath("gone/makesrt.tmp"), {"a"}));
    // Neither failed write may leave any file behind, hidden ones included, in the folder.
    QCOMPARE(filesIn(dir.path()), QStringList{});
}

void TestWorkFiles::foldsEmptyRuns_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("run of two") << QStringList{"a", "", "", "b"} << QStringList{"a", "", "b"};
    QTest::newRow("single empty kept") << QStringList{"a", "", "b"} << QStringList{"a", "", "b"};
    // Empty lines before the first text are dropped entirely instead of being folded to one.
    QTest::newRow("leading empties dropped") << QStringList{"", "", "a"} << QStringList{"a"};
    QTest::newRow("only empties") << QStringList{"", ""} << QStringList{};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    // Each run of empties shrinks to one empty line, and a trailing run keeps one empty line at
    // the end.
    QTest::newRow("long runs and tail") << QStringList{"a", "", "", "", "", "b", "", ""}
                                        << QStringList{"a", "", "b", ""};
    // A line holding spaces is not empty, so it is never folded away.
    QTest::newRow("blank is not empty") << QStringList{" ", "", " ", ""} << QStringList{" ", "", " ", ""};
}

void TestWorkFiles::foldsEmptyRuns()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    QCOMPARE(foldEmptyRuns(lines), kept);
}

void TestWorkFiles::timedLinesExample()
{
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrt2Tmp);
    TimedLines t;
    t.add(QStringLiteral("你好"), {0, 0, 1, 250}, {0, 0, 3, 500});
    // One group per line: start hours, minutes, seconds and milliseconds, then the same four for
    // the end, each number padded with one space on either side and ended with CRLF, and finally
    // the encoded text.
    QVERIFY(writeTimedLines(path, slotLines(t.texts, t.times), 1));
    QCOMPARE(readAll(path),
             group(" 0 \r\n 0 \r\n 1 \r\n 250 \r\n 0 \r\n 0 \r\n 3 \r\n 500 \r\n", bytesOf({0xC4, 0xE3, 0xBA, 0xC3})));
    // The written file must be readable by other users.
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    // Only the target file may remain, with no temporary beside it.
    QCOMPARE(filesIn(dir.path()), QStringList{kMakeSrt2Tmp});
}

void TestWorkFiles::timedLinesCounts()
{
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrt2Tmp);
    TimedLines t;
    // A default start is written as four zeros.
    t.add(QStringLiteral("a, \"b\""), {}, {1, 2, 3, 4}); // start before the clock's first tick
    // An empty text still writes its group, whose ninth line is just CRLF.
    t.add(QString(), {10, 0, 59, 5}, {10, 1, 0, 50});
    t.add(QStringLiteral("not done"), {0, 0, 0, 0}, {0, 0, 0, 0});

    // The count limits output to the first two lines, so "not done" is left out.
    QVERIFY(writeTimedLines(path, slotLines(t.texts, t.times), 2));
    QCOMPARE(readAll(path), group(" 0 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n", "a, \"b\"") +
                                group(" 10 \r\n 0 \r\n 59 \r\n 5 \r\n 10 \r\n 1 \r\n 0 \r\n 50 \r\n", ""));

    // A count of zero replaces the file with an empty one.
    QVERIFY(writeTimedLines(path, slotLines(t.texts, t.times), 0));
    QCOMPARE(readAll(path), QByteArray());

    // A count past the slots writes what there is.
    QVERIFY(writeTimedLines(path, slotLines(t.texts, t.times), 99));
    // Three groups of nine CRLF-ended lines give 3 × 9 = 27 line ends.
    QCOMPARE(readAll(path).count('\n'), 27);
}

void TestWorkFiles::timedLinesReplace()
{
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrt2Tmp);
    // The old 5000 bytes are longer than the new content, so an in-place overwrite would leave a
    // tail of them.
    QVERIFY(writeAll(path, QByteArray(5000, 'o')));
    TimedLines t;
    t.add(QStringLiteral("x"), {}, {});
    QVERIFY(writeTimedLines(path, slotLines(t.texts, t.times), 1));
    QCOMPARE(readAll(path), group(" 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n", "x"));
    // Replacing leaves no temporary file beside the target.
    QCOMPARE(filesIn(dir.path()), QStringList{kMakeSrt2Tmp});
}

void TestWorkFiles::timedLinesFailures()
{
    QTemporaryDir dir;
    TimedLines t;
    t.add(QStringLiteral("x"), {}, {});
    const QString path = workFilePath(dir.path(), kMakeSrt2Tmp);
    QVERIFY(QDir(dir.path()).mkdir(kMakeSrt2Tmp));
    QVERIFY(!writeTimedLines(path, slotLines(t.texts, t.times), 1));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(!writeTimedLines(dir.filePath("none/makesrt2.tmp"), slotLines(t.texts, t.times), 1));
    QCOMPARE(filesIn(dir.path()), QStringList{});

#ifdef Q_OS_UNIX
    // A separate folder holds the old file, so the earlier failures cannot affect the file listing
    // checked here.
    QTemporaryDir other;
    const QString old = workFilePath(other.path(), kMakeSrt2Tmp);
    QVERIFY(writeAll(old, "old\r\n"));
    TimedLines big;
    // 200 texts of 500 characters make more than 100,000 bytes, well past the 16 KiB limit.
    for (int i = 0; i < 200; ++i)
        big.add(QString(500, QLatin1Char('x')), {}, {});
    {
        // The inner scope lifts the limit and restores the SIGXFSZ handler before the old file is
        // read back.
        FileSizeLimit limit(16 * 1024);
        // The write breaks off partway, yet the old content must stay whole and no partial file
        // may remain.
        QVERIFY(!writeTimedLines(old, slotLines(big.texts, big.times), 200));
    }
    QCOMPARE(readAll(old), QByteArray("old\r\n"));
    QCOMPARE(filesIn(other.path()), QStringList{kMakeSrt2Tmp});
#endif
}

// The file a timing form keeps rewriting reuses the groups it wrote before;
// after every kind of edit it must hold what a fresh write would.
void TestWorkFiles::timedLinesKeptFileFollowsEdits()
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("makesrt2.tmp");
    const QString fresh = dir.filePath("fresh.tmp");
    std::vector<QString> texts{QString(), "一", "two, 2", "three", "四", "(结束)"};
    // The times vector gets one entry per text, with slot 0 as the unused placeholder.
    std::vector<LineTime> times(texts.size());
    for (size_t i = 1; i < times.size(); ++i)
        times[i] = LineTime{TimeParts{0, 0, double(i), 250}, TimeParts{0, 0, double(i + 1), 5}};

    TimedLinesFile file;
    // Each step writes the kept file through the reused TimedLinesFile and a fresh file through
    // writeTimedLines; a failed QVERIFY returns only from this lambda but still marks the test
    // failed.
    auto check = [&](qint64 done, const char* step) {
        QVERIFY2(file.write(kept, slotLines(texts, times), done), step);
        QVERIFY(writeTimedLines(fresh, slotLines(texts, times), done));
        QVERIFY2(readAll(kept) == readAll(fresh), step);
    };
    check(2, "first lines timed");
    check(4, "more lines timed");
    // The texts after the insertion point move down one slot while their times stay put, and the
    // extra default time keeps both vectors the same length.
    texts.insert(texts.begin() + 3, "inserted"); // the texts shift, the marks stay
    times.push_back(LineTime{});
    check(4, "a line inserted");
    times[2].end.milliseconds = 999;
    check(4, "a mark changed");
    // Fewer lines are counted as done than before, so the kept file must shrink to match.
    check(1, "marks taken back");
    texts.erase(texts.begin() + 2);
    check(3, "a line deleted");
}

void TestWorkFiles::deletes()
{
    QTemporaryDir dir;
    const QString path = workFilePath(dir.path(), kMakeSrt2Tmp);
    QVERIFY(writeAll(path, "x"));
    // Removing an existing file succeeds and leaves the folder empty.
    QVERIFY(removeFile(path));
    QCOMPARE(filesIn(dir.path()), QStringList{});
    // Removing a file that no longer exists also counts as success.
    QVERIFY(removeFile(path));
}

void TestWorkFiles::recognisesWorkFiles_data()
{
    // Paths under a scratch root holding app/ (the work-file folder, where
    // only makesrt.sav exists), link/ (a symbolic link to app/) and other/.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("workFile");
    // Work-file names count even before the file exists, as long as the folder is the work folder.
    QTest::newRow("srt.tmp, not yet written") << "app/srt.tmp" << true;
    QTest::newRow("makesrt.tmp, not yet written") << "app/makesrt.tmp" << true;
    QTest::newRow("makesrt2.tmp, not yet written") << "app/makesrt2.tmp" << true;
    QTest::newRow("makesrt.sav, existing") << "app/makesrt.sav" << true;
    QTest::newRow("through a symlinked folder") << "link/srt.tmp" << true;
    QTest::newRow("through a symlinked folder, existing") << "link/makesrt.sav" << true;
    // Dot segments are resolved before the path is compared.
    QTest::newRow("with dot segments") << "other/../app/./makesrt2.tmp" << true;
    // A hard link elsewhere to makesrt.sav is the same file, so it is recognised even under
    // another name and folder.
    QTest::newRow("hard link to makesrt.sav") << "other/hard.srt" << true;
    // A symbolic link is followed to its target even when that target does not exist yet.
    QTest::newRow("symbolic link to srt.tmp not yet written") << "other/soft.srt" << true;
    QTest::newRow("same name in another folder") << "other/srt.tmp" << false;
    QTest::newRow("similar name beside them") << "app/srt.tmp.srt" << false;
    // The names are compared with their case kept, so the upper-case name is not a work file.
    QTest::newRow("other case") << "app/SRT.TMP" << false;
    QTest::newRow("ordinary file beside them") << "app/out.srt" << false;
    QTest::newRow("folder that does not exist") << "none/srt.tmp" << false;
    // The folder itself is not one of the work files.
    QTest::newRow("the work folder itself") << "app" << false;
}

void TestWorkFiles::recognisesWorkFiles()
{
    QFETCH(QString, destination);
    QFETCH(bool, workFile);
    QTemporaryDir root;
    QDir dir(root.path());
    QVERIFY(dir.mkdir("app") && dir.mkdir("other"));
    QVERIFY(QFile::link(root.filePath("app"), root.filePath("link")));
    QVERIFY(writeAll(root.filePath("app/makesrt.sav"), "kept\r\n"));
    // The hard link is made through the POSIX call, with the paths converted by QFile::encodeName.
    QVERIFY(::link(QFile::encodeName(root.filePath("app/makesrt.sav")).constData(),
                   QFile::encodeName(root.filePath("other/hard.srt")).constData()) == 0);
    QVERIFY(QFile::link(root.filePath("app/srt.tmp"), root.filePath("other/soft.srt")));

    QCOMPARE(isWorkFile(root.filePath(destination), root.filePath("app")), workFile);
    // The folder given through its link is the same folder.
    QCOMPARE(isWorkFile(root.filePath(destination), root.filePath("link")), workFile);
    // Checking the dangling link must not create the file it points to.
    QVERIFY(!QFile::exists(root.filePath("app/srt.tmp")));
}

QTEST_GUILESS_MAIN(TestWorkFiles)
#include "test_workfiles.moc"
