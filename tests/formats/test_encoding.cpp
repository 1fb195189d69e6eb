// Files made elsewhere: each read in its own encoding, and written back
// without damage to what was not changed. The fixtures were made with iconv
// from the hand-written UTF-8 texts beside them.
#include "formats/encoding.h"
#include "formats/srtreader.h"
#include "formats/textfile.h"

#include <QFile>
#include <QtTest>

using namespace velmora;

// Registered so these enums can be used as QTest data columns.
Q_DECLARE_METATYPE(velmora::ImportEncoding)
Q_DECLARE_METATYPE(velmora::EncodingChoice)

namespace {

QByteArray fixture(const QString& name)
{
    // The fixture folder is fixed at build time; a missing file stops the whole run with qFatal
    // instead of failing a single row.
    QFile f(QStringLiteral(VELMORA_ENCODING_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The truth texts are stored as UTF-8.
QString fixtureText(const QString& name) { return QString::fromUtf8(fixture(name)); }

// The bytes of one entry's block inside a file: from its number line to the
// next one.
QByteArray blockOf(const QByteArray& file, const QByteArray& numberLine, const QByteArray& nextNumberLine)
{
    const qsizetype from = file.indexOf(numberLine);
    // The search for the next number line starts at this block's own start, so earlier text is
    // skipped; with an empty next line the block runs to the end of the file.
    const qsizetype to = nextNumberLine.isEmpty() ? file.size() : file.indexOf(nextNumberLine, from);
    return file.mid(from, to - from);
}

} // namespace

class TestEncoding : public QObject {
    Q_OBJECT
private slots:
    void filesFromElsewhereAreReadInTheirOwnEncoding_data();
    void filesFromElsewhereAreReadInTheirOwnEncoding();
    void anUnchangedFileIsWrittenAsItsOwnBytes_data();
    void anUnchangedFileIsWrittenAsItsOwnBytes();
    void anEditTouchesOnlyItsOwnEntry();
    void bytesTheDecodeCouldNotReadSurviveASave();
    void aChosenEncodingReadsTheFileThatWay_data();
    void aChosenEncodingReadsTheFileThatWay();
    void shortAndPlainTextsStayGbk_data();
    void shortAndPlainTextsStayGbk();
    void textAnEncodingCannotHoldIsNamed();
    void numbersStayTheFilesUntilTheOrderChanges_data();
    void numbersStayTheFilesUntilTheOrderChanges();
    void aRepairedEntryTakesWhatItsBlockHad_data();
    void aRepairedEntryTakesWhatItsBlockHad();
};

void TestEncoding::filesFromElsewhereAreReadInTheirOwnEncoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("truth");
    QTest::addColumn<ImportEncoding>("encoding");
    QTest::newRow("Windows-1252 French") << "french-windows-1252.srt"
                                         << "french.utf8.txt" << ImportEncoding::Windows1252;
    QTest::newRow("Big5 traditional") << "traditional-big5.srt"
                                      << "traditional.utf8.txt" << ImportEncoding::Big5;
    QTest::newRow("GBK simplified") << "simplified-gbk.srt"
                                    << "simplified.utf8.txt" << ImportEncoding::Gbk;
    QTest::newRow("UTF-8 with mark") << "simplified-utf8-bom.srt"
                                     << "simplified.utf8.txt" << ImportEncoding::Utf8Bom;
    QTest::newRow("UTF-16 with mark") << "traditional-utf16.srt"
                                      << "traditional.utf8.txt" << ImportEncoding::Utf16LeBom;
}

void TestEncoding::filesFromElsewhereAreReadInTheirOwnEncoding()
{
    QFETCH(QString, file);
    QFETCH(QString, truth);
    QFETCH(ImportEncoding, encoding);
    // Without a choice, parseSrt detects the encoding; replaced counts text that could not be
    // decoded and was shown as U+FFFD, so 0 means every byte was read.
    const SrtReadResult read = parseSrt(fixture(file));
    QCOMPARE(read.status, SrtReadStatus::Ok);
    QCOMPARE(read.document.encoding, encoding);
    QCOMPARE(read.replaced, 0);
    // The truth text, parsed from UTF-8, gives the entries that the encoded file must decode to;
    // each fixture has 20 of them.
    const SrtReadResult expected = parseSrtText(fixtureText(truth));
    QCOMPARE(read.document.entries.size(), size_t(20));
    QCOMPARE(read.document.entries, expected.document.entries);
}

void TestEncoding::anUnchangedFileIsWrittenAsItsOwnBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const char* name : {"french-windows-1252.srt", "traditional-big5.srt", "simplified-gbk.srt",
                             "simplified-utf8-bom.srt", "traditional-utf16.srt"})
        QTest::newRow(name) << fixture(QString::fromLatin1(name));
    // Numbered from 0, numbers missing, blanks and stray lines: all the file's.
    QTest::newRow("numbered from 0") << QByteArray("0\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                                   "1\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n");
    // Missing numbers, LF line ends, a "." fraction, trailing spaces after the time line and no
    // final line end all have to survive a save.
    QTest::newRow("no numbers, LF, no last line end")
        << QByteArray("\n\n00:00:01.5 --> 00:00:02,000  \nA\n\n\n00:00:03,000 --> 00:00:04,000\nB");
    // The middle block's "->" and times without fractions make it unreadable; it is kept as it was
    // and written back between the readable blocks.
    QTest::newRow("unreadable block in the middle")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03 -> 00:00:04\nb\n\n"
                      "3\n00:00:05,000 --> 00:00:06,000\nc\n\n");
}

void TestEncoding::anUnchangedFileIsWrittenAsItsOwnBytes()
{
    QFETCH(QByteArray, bytes);
    const SrtReadResult read = parseSrt(bytes);
    QCOMPARE(read.status, SrtReadStatus::Ok);
    // An unchanged document never calls for renumbering, so writeSrt keeps the file's own numbers.
    QVERIFY(!srtRenumbers(read.document));
    QCOMPARE(writeSrt(read.document), bytes);
}

void TestEncoding::anEditTouchesOnlyItsOwnEntry()
{
    const QByteArray bytes = fixture(QStringLiteral("french-windows-1252.srt"));
    SrtDocument doc = parseSrt(bytes).document;
    // Index 2 is the block numbered 3; its end was 6,500, so adding 250 ms gives the 06,750
    // expected below.
    doc.entries[2].text = QStringLiteral("Ça ira, ça ira.");
    doc.entries[2].endMs += 250;
    const QByteArray written = writeSrt(doc);

    // Before and after the edited block the file is unchanged, byte for byte.
    const QByteArray before = bytes.first(bytes.indexOf("3\r\n"));
    const QByteArray after = bytes.sliced(bytes.indexOf("4\r\n"));
    QVERIFY(written.startsWith(before));
    QVERIFY(written.endsWith(after));
    // The edited block is in the file's own encoding, with its own number.
    QCOMPARE(blockOf(written, "3\r\n", "4\r\n"), QByteArray("3\r\n00:00:05,000 --> 00:00:06,750\r\n\xC7"
                                                            "a ira, \xE7"
                                                            "a ira.\r\n\r\n"));
    // Undone by hand, it is the old bytes again.
    doc.entries[2] = parseSrt(bytes).document.entries[2];
    QCOMPARE(writeSrt(doc), bytes);
}

void TestEncoding::bytesTheDecodeCouldNotReadSurviveASave()
{
    // 0x81 at a line end is half a GBK character: the decode shows U+FFFD.
    QByteArray bytes = "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC4\xE3\xBA\xC3\x81\r\n\r\n"
                       "2\r\n00:00:03,000 --> 00:00:04,000\r\n\xD4\xD9\xBC\xFB\r\n\r\n";
    const SrtReadResult read = parseSrt(bytes);
    QCOMPARE(read.document.encoding, ImportEncoding::Gbk);
    // Exactly one character failed to decode, the stray byte at the end of the first text.
    QCOMPARE(read.replaced, 1);
    QCOMPARE(read.document.entries[0].text, QStringLiteral("你好\uFFFD"));
    SrtDocument doc = read.document;
    doc.entries[1].text = QStringLiteral("回见");
    const QByteArray written = writeSrt(doc);
    // The first block is unchanged and is written back from its original bytes, stray byte
    // included, not from its U+FFFD text.
    QCOMPARE(blockOf(written, "1\r\n", "2\r\n"), blockOf(bytes, "1\r\n", "2\r\n"));
    // Only the edited second block is encoded again, in GBK, the file's detected encoding.
    QCOMPARE(blockOf(written, "2\r\n", {}),
             QByteArray("2\r\n00:00:03,000 --> 00:00:04,000\r\n") + encodeGbk(QStringLiteral("回见")) + "\r\n\r\n");
}

void TestEncoding::aChosenEncodingReadsTheFileThatWay_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<EncodingChoice>("choice");
    QTest::addColumn<ImportEncoding>("encoding");
    QTest::addColumn<bool>("readable");
    QTest::newRow("Big5 read as Big5") << "traditional-big5.srt" << EncodingChoice::Big5 << ImportEncoding::Big5
                                       << true;
    // A wrong choice still reads with status Ok; only the decoded text differs from the truth.
    QTest::newRow("Big5 read as GBK") << "traditional-big5.srt" << EncodingChoice::Gbk << ImportEncoding::Gbk << false;
    QTest::newRow("1252 read as GBK") << "french-windows-1252.srt" << EncodingChoice::Gbk << ImportEncoding::Gbk
                                      << false;
    QTest::newRow("GBK read as automatic")
        << "simplified-gbk.srt" << EncodingChoice::Auto << ImportEncoding::Gbk << true;
    QTest::newRow("UTF-16 read as UTF-16")
        << "traditional-utf16.srt" << EncodingChoice::Utf16 << ImportEncoding::Utf16LeBom << true;
}

void TestEncoding::aChosenEncodingReadsTheFileThatWay()
{
    QFETCH(QString, file);
    QFETCH(EncodingChoice, choice);
    QFETCH(ImportEncoding, encoding);
    QFETCH(bool, readable);
    const QByteArray bytes = fixture(file);
    const SrtReadResult read = parseSrt(bytes, choice);
    QCOMPARE(read.status, SrtReadStatus::Ok);
    QCOMPARE(read.document.encoding, encoding);
    const QString truth = file.startsWith(QLatin1String("french"))        ? QStringLiteral("french.utf8.txt")
                          : file.startsWith(QLatin1String("traditional")) ? QStringLiteral("traditional.utf8.txt")
                                                                          : QStringLiteral("simplified.utf8.txt");
    // readable tells whether the decoded entries match the truth text, so a wrong encoding is
    // expected to give different text.
    QCOMPARE(read.document.entries == parseSrtText(fixtureText(truth)).document.entries, readable);
    // However it was read, an unchanged save gives the file back.
    QCOMPARE(writeSrt(read.document), bytes);
}

void TestEncoding::shortAndPlainTextsStayGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ImportEncoding>("encoding");
    // Plain ASCII, and short texts of a few CJK characters, are taken as GBK.
    QTest::newRow("plain ASCII") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n")
                                 << ImportEncoding::Gbk;
    QTest::newRow("two GBK characters") << encodeGbk(QStringLiteral("你好")) << ImportEncoding::Gbk;
    QTest::newRow("GBK with full-width punctuation")
        << encodeGbk(QStringLiteral("好的，我知道了。")) << ImportEncoding::Gbk;
    // A lone high byte in Latin text is taken as Windows-1252.
    QTest::newRow("one accented word") << QByteArray("caf\xE9 au lait") << ImportEncoding::Windows1252;
    // UTF-8 without a byte order mark is still recognised as UTF-8.
    QTest::newRow("UTF-8 without mark") << QStringLiteral("中文字幕").toUtf8() << ImportEncoding::Utf8;
}

void TestEncoding::shortAndPlainTextsStayGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ImportEncoding, encoding);
    QCOMPARE(detectEncoding(bytes), encoding);
}

void TestEncoding::textAnEncodingCannotHoldIsNamed()
{
    SrtDocument doc = parseSrt(fixture(QStringLiteral("french-windows-1252.srt"))).document;
    // The fixture as read contains nothing that Windows-1252 cannot hold.
    QVERIFY(srtUnwritableRows(doc, ImportEncoding::Windows1252).empty());
    doc.entries[4].text = QStringLiteral("Où est 北京 ?");
    doc.entries[7].text = QStringLiteral("Très bien.");
    // Entry 4 now holds CJK text and entry 7 accented Latin; only entry 4 is reported for
    // Windows-1252, and UTF-8 and GBK report neither.
    const std::vector<qsizetype> rows = srtUnwritableRows(doc, ImportEncoding::Windows1252);
    QCOMPARE(rows, std::vector<qsizetype>{4});
    QVERIFY(srtUnwritableRows(doc, ImportEncoding::Utf8).empty());
    QVERIFY(srtUnwritableRows(doc, ImportEncoding::Gbk).empty());
    // Written as UTF-8 instead, every entry reads back whole.
    doc.encoding = ImportEncoding::Utf8;
    // Written as UTF-8, the document parses back to the same entries.
    QCOMPARE(parseSrt(writeSrt(doc)).document.entries, doc.entries);
}

void TestEncoding::numbersStayTheFilesUntilTheOrderChanges_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("renumbers");
    QTest::addColumn<QByteArray>("numbers");
    const QByteArray fromZero = "0\n00:00:01,000 --> 00:00:02,000\na\n\n1\n00:00:03,000 --> 00:00:04,000\nb\n\n"
                                "2\n00:00:05,000 --> 00:00:06,000\nc\n\n";
    const QByteArray fromOne = "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03,000 --> 00:00:04,000\nb\n\n"
                               "3\n00:00:05,000 --> 00:00:06,000\nc\n\n";
    const QByteArray none = "00:00:01,000 --> 00:00:02,000\na\n\n00:00:03,000 --> 00:00:04,000\nb\n\n"
                            "00:00:05,000 --> 00:00:06,000\nc\n\n";
    const QByteArray broken = "1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03 -> 00:00:04\nb\n\n"
                              "3\n00:00:05,000 --> 00:00:06,000\nc\n\n4\n00:00:07 -> 00:00:08\nd\n\n"
                              "5\n00:00:09,000 --> 00:00:10,000\ne\n\n";
    // Numbering from 0 survives an edit: "012".
    QTest::newRow("from 0, text edited") << fromZero << "edit" << false << QByteArray("012");
    // Removing the first entry leaves 1 and 2, which are written as they are, without renumbering.
    QTest::newRow("from 0, first removed") << fromZero << "remove" << false << QByteArray("12");
    // Removing the first entry leaves 2 and 3, which are renumbered to 1 and 2.
    QTest::newRow("from 1, one removed") << fromOne << "remove" << true << QByteArray("12");
    // Numbers 1 to 3 stay, and the appended entry is written as 4, without renumbering.
    QTest::newRow("from 1, one appended") << fromOne << "append" << false << QByteArray("1234");
    QTest::newRow("no numbers, text edited") << none << "edit" << false << QByteArray("");
    // An unnumbered file that gains an entry is renumbered, and all four entries are written with
    // numbers 1 to 4.
    QTest::newRow("no numbers, one appended") << none << "append" << true << QByteArray("1234");
    // After the first entry is removed, the readable and unreadable blocks that remain are written
    // with numbers 1 to 4.
    QTest::newRow("unreadable blocks, one removed") << broken << "remove" << true << QByteArray("1234");
}

void TestEncoding::numbersStayTheFilesUntilTheOrderChanges()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, change);
    QFETCH(bool, renumbers);
    QFETCH(QByteArray, numbers);
    SrtDocument doc = parseSrt(bytes).document;
    if (change == QLatin1String("edit")) {
        doc.entries[1].text = QStringLiteral("changed");
    } else if (change == QLatin1String("remove")) {
        doc.entries.erase(doc.entries.begin());
    } else {
        SrtEntry added;
        added.startMs = 20000;
        added.endMs = 21000;
        added.text = QStringLiteral("new");
        doc.entries.push_back(added);
    }
    QCOMPARE(srtRenumbers(doc), renumbers);
    // The number lines of the written file, in order.
    QByteArray shown;
    // Keeps each written line that parses as an integer; time lines and texts do not, so for
    // example the numbers 0, 1 and 2 collect as "012".
    for (const QByteArray& line : writeSrt(doc).split('\n')) {
        bool isNumber = false;
        line.toInt(&isNumber);
        if (isNumber)
            shown += line;
    }
    QCOMPARE(shown, numbers);
    if (renumbers)
        QCOMPARE(srtNumberedCount(doc), qsizetype(numbers.size()));
}

void TestEncoding::aRepairedEntryTakesWhatItsBlockHad_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("text");
    // The number line is dropped, and times written with "->" and no fractions still read as 3000
    // and 4000 ms.
    QTest::newRow("times without fractions") << "2\n00:00:03 -> 00:00:04\nb" << qint64(3000) << qint64(4000) << "b";
    // 00:01:03,500 is 63 s plus 500 ms, giving 63500; an end that cannot be read becomes 0, and
    // every text line after the time line is kept.
    QTest::newRow("end unreadable") << "7\n00:01:03,500 --> soon\nline one\nline two" << qint64(63500) << qint64(0)
                                    << "line one\nline two";
    // Without a time line, both times are 0 and only the number line is removed from the text.
    QTest::newRow("no time line") << "12\njust text" << qint64(0) << qint64(0) << "just text";
    // Without a number, the first line is taken as the time line.
    QTest::newRow("no number") << "00:00:03,000 -> 00:00:05\nx" << qint64(3000) << qint64(5000) << "x";
}

void TestEncoding::aRepairedEntryTakesWhatItsBlockHad()
{
    QFETCH(QString, raw);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, text);
    SrtEntry e;
    e.unreadable = true;
    // An unreadable entry carries the raw text of its block, number and time lines included.
    e.text = raw;
    const SrtEntry repaired = repairedEntry(e);
    QVERIFY(!repaired.unreadable);
    QCOMPARE(repaired.startMs, start);
    QCOMPARE(repaired.endMs, end);
    QCOMPARE(repaired.text, text);
}

QTEST_GUILESS_MAIN(TestEncoding)
#include "test_encoding.moc"
