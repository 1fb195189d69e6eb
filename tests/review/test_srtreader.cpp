// The SRT reader on files as people have them, written by hand byte by byte
// from the format's rules, and the writer that puts them back.
#include "formats/srtreader.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace velmora;

using Entries = QList<velmora::SrtEntry>;
// These declarations let QTest columns and QFETCH carry these types.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(velmora::ImportEncoding)
Q_DECLARE_METATYPE(velmora::SrtLineEnd)
Q_DECLARE_METATYPE(velmora::SrtReadStatus)

namespace {

// timeTail is the text after the end time on the time line, which the reader keeps as it stands,
// blanks included.
SrtEntry entry(qint64 start, qint64 end, const QString& text, const QString& tail = {})
{
    SrtEntry e;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    e.timeTail = tail;
    return e;
}

// An unreadable entry keeps its block's lines joined by "\n" and carries no times, since none
// could be read.
SrtEntry unreadable(const QString& rawLines)
{
    SrtEntry e;
    e.text = rawLines;
    e.unreadable = true;
    return e;
}

// Each value is cut to a char, so bytes above 0x7F can be written as numbers rather than escapes
// in string literals.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// UTF-16 code units of `text`, low byte first, after the mark FF FE.
QByteArray utf16LeWithMark(const QString& text)
{
    // Each QChar is one UTF-16 code unit, written low byte first. Example: '1' (0x0031) becomes 31
    // 00.
    QByteArray out = bytesOf({0xFF, 0xFE});
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

const QByteArray kNiHao = bytesOf({0xC4, 0xE3, 0xBA, 0xC3}); // 你好 in GBK
const QByteArray kZaiJian = bytesOf({0xD4, 0xD9, 0xBC, 0xFB}); // 再见
const QByteArray kXieXie = bytesOf({0xD0, 0xBB, 0xD0, 0xBB}); // 谢谢

// A failed check returns only from this helper, but the calling test is still marked failed. The
// sizes are compared first so that the loop never indexes past actual.
void compareEntries(const std::vector<SrtEntry>& actual, const Entries& expected)
{
    QCOMPARE(qsizetype(actual.size()), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const SrtEntry& a = actual[size_t(i)];
        const SrtEntry& e = expected[i];
        const QByteArray where = "entry " + QByteArray::number(i);
        QVERIFY2(a.unreadable == e.unreadable, where.constData());
        QVERIFY2(a.startMs == e.startMs, (where + " start " + QByteArray::number(a.startMs)).constData());
        QVERIFY2(a.endMs == e.endMs, (where + " end " + QByteArray::number(a.endMs)).constData());
        QCOMPARE(a.text, e.text);
        QCOMPARE(a.timeTail, e.timeTail);
    }
}

} // namespace

class TestSrtReader : public QObject {
    Q_OBJECT
private slots:
    void readsShapes_data();
    void readsShapes();
    void refusesWhatIsNoSrt_data();
    void refusesWhatIsNoSrt();
    void fileChecksBeforeReading();
    void timeCodes_data();
    void timeCodes();
    void canonicalFilesComeBackByteForByte_data();
    void canonicalFilesComeBackByteForByte();
    void untidyEntriesAreWrittenTidyOnceChanged_data();
    void untidyEntriesAreWrittenTidyOnceChanged();
    void gbkKeepsWhatGbkCannotHold();
};

void TestSrtReader::readsShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ImportEncoding>("encoding");
    QTest::addColumn<SrtLineEnd>("lineEnd");
    QTest::addColumn<Entries>("entries");

    // The third entry at 61000 ms needs the minutes field, since its time reads 00:01:01.
    const Entries threeChinese{entry(1000, 2500, QStringLiteral("你好")), entry(3000, 4000, QStringLiteral("再见")),
                               entry(61000, 62500, QStringLiteral("谢谢"))};
    // No mark and bytes that are not valid UTF-8: the reader reports GBK and decodes the texts
    // with it.
    QTest::newRow("CR LF, GBK") << "1\r\n00:00:01,000 --> 00:00:02,500\r\n" + kNiHao +
                                       "\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n" + kZaiJian +
                                       "\r\n\r\n3\r\n00:01:01,000 --> 00:01:02,500\r\n" + kXieXie + "\r\n\r\n"
                                << ImportEncoding::Gbk << SrtLineEnd::CrLf << threeChinese;
    // With the UTF-8 mark, the encoding is reported as UTF-8 with BOM, and the mark is not part of
    // the first entry's number line.
    QTest::newRow("UTF-8 with BOM, LF") << bytesOf({0xEF, 0xBB, 0xBF}) +
                                               QByteArray(
                                                   "1\n00:00:01,000 --> 00:00:02,500\n\xE4\xBD\xA0\xE5\xA5\xBD\n\n"
                                                   "2\n00:00:03,000 --> 00:00:04,000\n\xE5\x86\x8D\xE8\xA7\x81\n\n"
                                                   "3\n00:01:01,000 --> 00:01:02,500\n\xE8\xB0\xA2\xE8\xB0\xA2\n\n")
                                        << ImportEncoding::Utf8Bom << SrtLineEnd::Lf << threeChinese;
    QTest::newRow("UTF-16 LE") << utf16LeWithMark(QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n你好\r\n\r\n"
                                                                 "2\r\n00:00:03,000 --> 00:00:04,000\r\n再见\r\n\r\n"
                                                                 "3\r\n00:01:01,000 --> 00:01:02,500\r\n谢谢\r\n\r\n"))
                               << ImportEncoding::Utf16LeBom << SrtLineEnd::CrLf << threeChinese;
    // No mark, but valid multi-byte UTF-8 content gives plain UTF-8. Lone CRs end every line, and
    // the last entry has no empty line after it.
    QTest::newRow("UTF-8 by content, CR only")
        << QByteArray("1\r00:00:01,000 --> 00:00:02,500\r\xE4\xBD\xA0\xE5\xA5\xBD\r\r"
                      "2\r00:00:03,000 --> 00:00:04,000\r\xE5\x86\x8D\xE8\xA7\x81\r\r"
                      "3\r00:01:01,000 --> 00:01:02,500\r\xE8\xB0\xA2\xE8\xB0\xA2\r")
        << ImportEncoding::Utf8 << SrtLineEnd::Cr << threeChinese;

    // With no mark and only ASCII bytes, these rows expect the encoding to be reported as GBK.
    const Entries three{entry(1000, 2000, "one"), entry(3000, 4000, "two"), entry(5000, 6000, "three")};
    QTest::newRow("numbers missing") << QByteArray("00:00:01,000 --> 00:00:02,000\none\n\n"
                                                   "00:00:03,000 --> 00:00:04,000\ntwo\n\n"
                                                   "00:00:05,000 --> 00:00:06,000\nthree\n")
                                     << ImportEncoding::Gbk << SrtLineEnd::Lf << three;
    // Entry numbers are not checked: 7, 3, 3 still read as three entries in file order.
    QTest::newRow("numbers wrong and out of order") << QByteArray("7\n00:00:01,000 --> 00:00:02,000\none\n\n"
                                                                  "3\n00:00:03,000 --> 00:00:04,000\ntwo\n\n"
                                                                  "3\n00:00:05,000 --> 00:00:06,000\nthree\n")
                                                    << ImportEncoding::Gbk << SrtLineEnd::Lf << three;
    // Either ',' or '.' may come before the milliseconds, even mixed within one time line.
    QTest::newRow("'.' milliseconds") << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\none\r\n\r\n"
                                                    "2\r\n00:00:03,000 --> 00:00:04.000\r\ntwo\r\n\r\n"
                                                    "3\r\n00:00:05.000 --> 00:00:06,000\r\nthree\r\n\r\n")
                                      << ImportEncoding::Gbk << SrtLineEnd::CrLf << three;
    QTest::newRow("no final line end") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\none\r\n\r\n"
                                                     "2\r\n00:00:03,000 --> 00:00:04,000\r\ntwo\r\n\r\n"
                                                     "3\r\n00:00:05,000 --> 00:00:06,000\r\nthree")
                                       << ImportEncoding::Gbk << SrtLineEnd::CrLf << three;
    // Leading empty lines, blanks after numbers and time lines, lines of only blanks or tabs, and
    // double blanks around the arrow are all read past.
    QTest::newRow("extra empty lines and trailing blanks")
        << QByteArray("\r\n\r\n1  \r\n00:00:01,000 --> 00:00:02,000   \r\none\r\n\r\n  \r\n\t\r\n"
                      "2\r\n 00:00:03,000  -->  00:00:04,000\t\r\ntwo\r\n\r\n\r\n\r\n"
                      "3\r\n00:00:05,000 --> 00:00:06,000\r\nthree\r\n\r\n\r\n")
        << ImportEncoding::Gbk << SrtLineEnd::CrLf << three;
    // A number line directly followed by a time line starts a new entry, with no empty line needed
    // before it.
    QTest::newRow("next entry without the empty line") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\none\n"
                                                                     "2\n00:00:03,000 --> 00:00:04,000\ntwo\n"
                                                                     "3\n00:00:05,000 --> 00:00:06,000\nthree\n")
                                                       << ImportEncoding::Gbk << SrtLineEnd::Lf << three;
    // A time line right after text starts a new entry on its own, with no number and no empty
    // line.
    QTest::newRow("time line right after a text, no number, no empty line")
        << QByteArray("00:00:01,000 --> 00:00:02,000\none\n00:00:03,000 --> 00:00:04,000\ntwo\n\n"
                      "3\n00:00:05,000 --> 00:00:06,000\nthree\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf << three;

    // Whatever follows the end time is kept in timeTail exactly, including its leading and
    // trailing blanks.
    QTest::newRow("position coordinates kept")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000 X1:40 X2:600 Y1:20 Y2:50\none\n\n"
                      "2\n00:00:03,000 --> 00:00:04,000  X1:1 X2:2 Y1:3 Y2:4 \ntwo\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf
        << Entries{entry(1000, 2000, "one", " X1:40 X2:600 Y1:20 Y2:50"),
                   entry(3000, 4000, "two", "  X1:1 X2:2 Y1:3 Y2:4 ")};
    // Markup and leading blanks stay in the text verbatim. A lone number like 42 stays text when
    // no time line follows it.
    QTest::newRow("tags verbatim, several lines, a number as text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>one</i>\n<font color=\"red\">red</font>\n42\n\n"
                      "2\n00:00:03,000 --> 00:00:04,000\n  indented  \nline two\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf
        << Entries{entry(1000, 2000, "{\\an8}<i>one</i>\n<font color=\"red\">red</font>\n42"),
                   entry(3000, 4000, "  indented  \nline two")};
    // "1984" is not followed by a time line, so it stays text. "2" is, so it starts the next
    // entry.
    QTest::newRow("a number line starts the next entry only before a time line")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nthe year\n1984\n2\n00:00:03,000 --> 00:00:04,000\ntwo\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf
        << Entries{entry(1000, 2000, "the year\n1984"), entry(3000, 4000, "two")};
    QTest::newRow("empty text") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n\r\n"
                                              "2\r\n00:00:03,000 --> 00:00:04,000\r\n\r\n")
                                << ImportEncoding::Gbk << SrtLineEnd::CrLf
                                << Entries{entry(1000, 2000, ""), entry(3000, 4000, "")};
    // One millisecond digit counts as tenths and two as hundredths: ",5" is 500 and ",25" is 250.
    // 100 hours is 360000000 ms.
    QTest::newRow("short milliseconds and long hours")
        << QByteArray("1\n0:00:01,5 --> 0:00:02,25\none\n\n2\n100:00:00,000 --> 100:00:00,001\ntwo\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf
        << Entries{entry(1500, 2250, "one"), entry(360000000, 360000001, "two")};

    // "->" is not an arrow the reader accepts, so the whole block, up to its empty line, becomes
    // one unreadable entry. Its lines are joined by "\n" even though the file uses CR LF, and the
    // entries on either side still read.
    QTest::newRow("broken time line kept as a flagged entry")
        << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\none\r\n\r\n"
                      "2\r\n00:00:03,000 -> 00:00:04,000\r\ntwo\r\nmore\r\n\r\n"
                      "3\r\n00:00:05,000 --> 00:00:06,000\r\nthree\r\n\r\n")
        << ImportEncoding::Gbk << SrtLineEnd::CrLf
        << Entries{entry(1000, 2000, "one"), unreadable("2\n00:00:03,000 -> 00:00:04,000\ntwo\nmore"),
                   entry(5000, 6000, "three")};
    // Seconds of 61 make the first block unreadable. "stray" before a time line becomes an
    // unreadable entry of its own instead of joining the entry after it.
    QTest::newRow("time out of range, stray text before a time line")
        << QByteArray("1\n00:00:61,000 --> 00:00:62,000\none\n\nstray\n00:00:03,000 --> 00:00:04,000\ntwo\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf
        << Entries{unreadable("1\n00:00:61,000 --> 00:00:62,000\none"), unreadable("stray"), entry(3000, 4000, "two")};
    // The second UTF-8 mark, where two files were joined, is dropped rather than read into the
    // number line, and the repeated number 1 is accepted.
    QTest::newRow("files joined end to end: a mark in the middle")
        << QByteArray("\xEF\xBB\xBF"
                      "1\r\n00:00:01,000 --> 00:00:02,000\r\none\r\n\r\n"
                      "\xEF\xBB\xBF"
                      "1\r\n00:00:03,000 --> 00:00:04,000\r\ntwo\r\n\r\n")
        << ImportEncoding::Utf8Bom << SrtLineEnd::CrLf << Entries{entry(1000, 2000, "one"), entry(3000, 4000, "two")};
    // The first line end, LF, is the one reported. The CR LF and lone CR that follow still end
    // lines.
    QTest::newRow("line ends mixed: the first decides")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\r\none\r\n\r2\r\n00:00:03,000 --> 00:00:04,000\ntwo\n")
        << ImportEncoding::Gbk << SrtLineEnd::Lf << Entries{entry(1000, 2000, "one"), entry(3000, 4000, "two")};
}

void TestSrtReader::readsShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ImportEncoding, encoding);
    QFETCH(SrtLineEnd, lineEnd);
    QFETCH(Entries, entries);

    // The parsed document records the encoding and line end, which is what lets the writer
    // reproduce the file.
    const SrtReadResult result = parseSrt(bytes);
    QCOMPARE(result.status, SrtReadStatus::Ok);
    QCOMPARE(result.document.encoding, encoding);
    QCOMPARE(result.document.lineEnd, lineEnd);
    compareEntries(result.document.entries, entries);
    // The reader's count of unreadable entries must match the expected entries that are flagged.
    qsizetype flagged = 0;
    for (const SrtEntry& e : entries)
        flagged += e.unreadable ? 1 : 0;
    QCOMPARE(result.unreadableCount, flagged);

    // The same bytes from a file.
    QTemporaryDir dir;
    const QString path = dir.filePath("in.srt");
    QVERIFY(test::writeAll(path, bytes));
    const SrtReadResult fromFile = readSrtFile(path);
    QCOMPARE(fromFile.status, SrtReadStatus::Ok);
    // Reading from disk must give a document equal to parsing the same bytes directly.
    QVERIFY(fromFile.document == result.document);
}

void TestSrtReader::refusesWhatIsNoSrt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only empty lines") << QByteArray("\r\n\r\n  \n");
    // Numbers and text with no time line at all are refused as not SRT.
    QTest::newRow("a plain text") << QByteArray("1\nhello\n\n2\nworld\n");
    // Unreadable blocks are kept in a file that has readable entries, but a file made only of them
    // is refused.
    QTest::newRow("only broken time lines") << QByteArray("1\n00:00:01,000 -> 00:00:02,000\none\n");
    // The literal is split so that \x7F ends there. Otherwise the hex escape would run on into E
    // and F, which are hex digits.
    QTest::newRow("binary with a time line") << QByteArray("\x7F"
                                                           "ELF") +
                                                    QByteArray(3, '\0') +
                                                    QByteArray("\n00:00:01,000 --> 00:00:02,000\n");
    // A UTF-16 mark with nothing after it is still refused.
    QTest::newRow("UTF-16 mark only") << bytesOf({0xFF, 0xFE});
}

void TestSrtReader::refusesWhatIsNoSrt()
{
    QFETCH(QByteArray, bytes);
    const SrtReadResult result = parseSrt(bytes);
    // A refused read carries no entries and no unreadable count.
    QCOMPARE(result.status, SrtReadStatus::NotSrt);
    QVERIFY(result.document.entries.empty());
    QCOMPARE(result.unreadableCount, 0);
}

void TestSrtReader::fileChecksBeforeReading()
{
    QTemporaryDir dir;
    // A missing path, a directory and a pipe all give NotAFile.
    QCOMPARE(readSrtFile(dir.filePath("missing.srt")).status, SrtReadStatus::NotAFile);
    QVERIFY(QDir(dir.path()).mkdir("folder.srt"));
    QCOMPARE(readSrtFile(dir.filePath("folder.srt")).status, SrtReadStatus::NotAFile);
    // A pipe would wait for a writer if it were opened.
    const QString fifo = dir.filePath("pipe.srt");
    // mkfifo is POSIX, so this test needs a system that has it.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(readSrtFile(fifo).status, SrtReadStatus::NotAFile);

    // One byte over the limit, sparse: nothing is read.
    const QString big = dir.filePath("big.srt");
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file starts with a valid entry, so only its size can make the read fail.
        QVERIFY(f.write("1\n00:00:01,000 --> 00:00:02,000\nx\n") > 0);
        QVERIFY(f.resize(kSrtMaxBytes + 1));
    }
    QCOMPARE(readSrtFile(big).status, SrtReadStatus::TooLarge);

    // A link to a plain file is read.
    const QString real = dir.filePath("real.srt");
    // A symbolic link to a regular file is followed. The optional second argument receives the raw
    // bytes that were read.
    QVERIFY(test::writeAll(real, "1\n00:00:01,000 --> 00:00:02,000\nx\n"));
    QVERIFY(QFile::link(real, dir.filePath("link.srt")));
    QByteArray bytes;
    const SrtReadResult linked = readSrtFile(dir.filePath("link.srt"), &bytes);
    QCOMPARE(linked.status, SrtReadStatus::Ok);
    QCOMPARE(bytes, QByteArray("1\n00:00:01,000 --> 00:00:02,000\nx\n"));
}

void TestSrtReader::timeCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("formatted"); // of ms; empty when ms is -1
    // 1 h 2 min 3 s 4 ms is 3600000 + 120000 + 3000 + 4 = 3723004.
    QTest::newRow("plain") << "01:02:03,004" << qint64(3723004) << "01:02:03,004";
    QTest::newRow("dot") << "00:00:00.999" << qint64(999) << "00:00:00,999";
    QTest::newRow("blanks around") << "  00:00:01,000 " << qint64(1000) << "00:00:01,000";
    // Single-digit fields are accepted. Formatting pads them back, giving 00:00:01,500.
    QTest::newRow("one ms digit is tenths") << "0:0:1,5" << qint64(1500) << "00:00:01,500";
    // 123 h is 442800000 ms, and the formatter writes all three hour digits.
    QTest::newRow("hours past 99") << "123:00:00,000" << qint64(442800000) << "123:00:00,000";
    // Minutes of 60 are out of range and give -1, as does each malformed time below.
    QTest::newRow("minutes 60") << "00:60:00,000" << qint64(-1) << "";
    QTest::newRow("no milliseconds") << "00:00:01" << qint64(-1) << "";
    QTest::newRow("four ms digits") << "00:00:01,0001" << qint64(-1) << "";
    QTest::newRow("colon for milliseconds") << "00:00:01:000" << qint64(-1) << "";
    QTest::newRow("text after") << "00:00:01,000x" << qint64(-1) << "";
    QTest::newRow("empty") << "" << qint64(-1) << "";
}

void TestSrtReader::timeCodes()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    QFETCH(QString, formatted);
    QCOMPARE(parseSrtTime(text), ms);
    // Each readable time must format back to the expected text, and that text must parse to the
    // same milliseconds.
    if (ms >= 0) {
        QCOMPARE(formatSrtTime(ms), formatted);
        QCOMPARE(parseSrtTime(formatted), ms);
    }
}

void TestSrtReader::canonicalFilesComeBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The same entries in each encoding, line end and ending; every form is
    // what the writer itself produces, so none may change by a single byte.
    const QString text = QStringLiteral("1|00:00:01,000 --> 00:00:02,500|你好，world|<i>第二行</i>||"
                                        "2|00:00:03,000 --> 00:00:04,000 X1:10 X2:20 Y1:30 Y2:40|再见||"
                                        "3|01:00:00,000 --> 01:00:00,001|end||");
    // The mark is the bytes put before the encoded text. The codec name is what QStringEncoder
    // encodes with.
    struct Encoding {
        const char* name;
        QByteArray mark;
        const char* codec;
    };
    const Encoding encodings[] = {{"GBK", {}, "GBK"},
                                  {"UTF-8", {}, "UTF-8"},
                                  {"UTF-8 BOM", bytesOf({0xEF, 0xBB, 0xBF}), "UTF-8"},
                                  {"UTF-16 LE", bytesOf({0xFF, 0xFE}), "UTF-16LE"},
                                  {"UTF-16 BE", bytesOf({0xFE, 0xFF}), "UTF-16BE"}};
    const std::pair<const char*, QString> ends[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
    for (const Encoding& enc : encodings) {
        for (const auto& [endName, eol] : ends) {
            // With emptyLast false, one '|' is chopped, so the file ends with the last text's line
            // end and no empty line after it. Five encodings, three line ends and two endings make
            // 30 rows.
            for (const bool emptyLast : {true, false}) {
                QString t = text;
                if (!emptyLast)
                    t.chop(1);
                t.replace(QLatin1Char('|'), eol);
                QStringEncoder encoder(enc.codec);
                const QByteArray bytes = enc.mark + encoder.encode(t);
                QTest::addRow("%s, %s, %s", enc.name, endName, emptyLast ? "empty line last" : "text last") << bytes;
            }
        }
    }
    // Entries with empty texts as the marking forms write them.
    QTest::newRow("empty texts, GBK") << QByteArray("1\r\n00:00:00,000 --> 00:00:00,000\r\n\r\n\r\n"
                                                    "2\r\n01:02:03,004 --> 01:02:03,005\r\nb\r\n\r\n");
    // The unreadable block sits between entries numbered 1 and 2, so it is expected to come back
    // exactly as it was, taking no number of its own.
    QTest::newRow("an unreadable block between") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\n"
                                                               "x\n00:00:02 --> 00:00:03\nb\n\n"
                                                               "2\n00:00:04,000 --> 00:00:05,000\nc\n\n");
}

void TestSrtReader::canonicalFilesComeBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    const SrtReadResult result = parseSrt(bytes);
    QCOMPARE(result.status, SrtReadStatus::Ok);
    // Writing the parsed document must give back every byte, so a file already in the writer's own
    // form never changes just by being saved.
    QCOMPARE(writeSrt(result.document), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath("same.srt");
    QVERIFY(test::writeAll(path, "old"));
    // The file already holds "old". Saving replaces it, and afterwards exactly the written bytes
    // are on disk.
    QVERIFY(saveSrtFile(path, result.document));
    QCOMPARE(test::readAll(path), bytes);
}

void TestSrtReader::untidyEntriesAreWrittenTidyOnceChanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");
    // Written tidy, the entries are renumbered 1 to 3, the leading empty line and trailing blanks
    // go, 0:00:01.5 becomes 00:00:01,500, an empty line separates every entry, and a final line
    // end is added.
    QTest::newRow("numbers, '.', blanks, missing empty line, no final line end")
        << QByteArray("\r\n5\r\n0:00:01.5 --> 00:00:02.000  \r\none\r\n\r\n\r\n"
                      "00:00:03,000 --> 00:00:04,000\r\ntwo\r\n9\r\n00:00:05,000 --> 00:00:06,000\r\nthree")
        << QByteArray("1\r\n00:00:01,500 --> 00:00:02,000\r\none\r\n\r\n"
                      "2\r\n00:00:03,000 --> 00:00:04,000\r\ntwo\r\n\r\n"
                      "3\r\n00:00:05,000 --> 00:00:06,000\r\nthree\r\n");
    // The first line end is CR, so every line, including those that ended in CR LF or LF, is
    // written with CR.
    QTest::newRow("mixed line ends take the first") << QByteArray("1\r00:00:01,000 --> 00:00:02,000\r\none\ntwo\r\r\n")
                                                    << QByteArray("1\r00:00:01,000 --> 00:00:02,000\rone\rtwo\r\r");
}

void TestSrtReader::untidyEntriesAreWrittenTidyOnceChanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    const SrtReadResult result = parseSrt(bytes);
    QCOMPARE(result.status, SrtReadStatus::Ok);
    // Unchanged, the file is left as its author wrote it.
    QCOMPARE(writeSrt(result.document), bytes);
    // Entries written from their content (every one changed) come out tidy.
    SrtDocument changed = result.document;
    // Clearing each entry's source and setting sourceCount to -1 makes every entry count as
    // changed. Without this, writeSrt returns the untidy bytes, as checked just above.
    changed.sourceCount = -1;
    for (SrtEntry& e : changed.entries)
        e.source.reset();
    QCOMPARE(writeSrt(changed), written);
    // Written once, it stays.
    QCOMPARE(writeSrt(parseSrt(written).document), written);
}

void TestSrtReader::gbkKeepsWhatGbkCannotHold()
{
    // No mark and GBK bytes, so the document is read and will be written as GBK.
    SrtDocument doc = parseSrt("1\r\n00:00:01,000 --> 00:00:02,000\r\n" + kNiHao + "\r\n\r\n").document;
    QCOMPARE(doc.encoding, ImportEncoding::Gbk);
    // The emoji is outside GBK, so the writer has to find another form for it.
    doc.entries[0].text = QStringLiteral("你好😀");
    const QByteArray bytes = writeSrt(doc);
    // The emoji in its four-byte GB18030 form, the rest as GBK.
    QCOMPARE(bytes, "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + kNiHao + bytesOf({0x94, 0x39, 0xFC, 0x36}) + "\r\n\r\n");
    // Reading those bytes back gives the emoji again, so nothing was lost in the save.
    QCOMPARE(parseSrt(bytes).document.entries[0].text, QStringLiteral("你好😀"));
}

QTEST_GUILESS_MAIN(TestSrtReader)
#include "test_srtreader.moc"
