/*
 * Tests the GBK/GB18030 text layer and its file helpers. It covers encodeGbk and decodeGbk, line
 * splitting of decoded text and of raw bytes, the number form written by numberItem and read back
 * by leadingNumber, and whole-file read, write and remove. Most checks are Qt Test data-driven
 * pairs: a _data slot declares columns and rows, and the slot of the same name fetches one row per
 * run and compares. File tests work inside a QTemporaryDir, which by default deletes its folder
 * when it goes out of scope.
 */
#include "formats/textfile.h"
#include "tests/support/testtexts.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

using namespace velmora::formats_test;

// Qt Test runs every private slot as one test function, and a slot ending in _data feeds rows to
// the slot named without that suffix.
class TestTextFile : public QObject {
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void decodes_data();
    void decodes();
    void trailByte0x80IsNoEuro();
    void roundTripsAnyText_data();
    void roundTripsAnyText();
    void splitsLines_data();
    void splitsLines();
    void byteLinesMatchTextLines();
    void numberForms_data();
    void numberForms();
    void leadingNumbers_data();
    void leadingNumbers();
    void wholeNumbers_data();
    void wholeNumbers();
    void readsFiles();
    void writesWholeFiles();
    void removesFiles();
    void encodesOnlyTheLineOutsideGbkSlowly_data();
    void encodesOnlyTheLineOutsideGbkSlowly();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
};

void TestTextFile::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("Good morning, \"everyone\"") << QByteArray("Good morning, \"everyone\"");
    QTest::newRow("hanzi") << QStringLiteral("早上好") << bytesOf({0xD4, 0xE7, 0xC9, 0xCF, 0xBA, 0xC3});
    QTest::newRow("full-width comma") << QStringLiteral("，") << bytesOf({0xA3, 0xAC});
    // The euro sign takes the single byte 0x80, while the nearby code point U+0080 takes a
    // four-byte form in the next row, so 0x80 stands for the euro alone.
    QTest::newRow("euro is the code page's 0x80") << QStringLiteral("€") << bytesOf({0x80});
    QTest::newRow("e acute") << QStringLiteral("é") << bytesOf({0xA8, 0xA6});
    // Outside GBK: the four-byte GB18030 form.
    QTest::newRow("emoji") << QStringLiteral("😀") << bytesOf({0x94, 0x39, 0xFC, 0x36});
    QTest::newRow("U+0080") << QString(QChar(0x80)) << bytesOf({0x81, 0x30, 0x81, 0x30});
    QTest::newRow("mixed") << QStringLiteral("a早😀€") << bytesOf({'a', 0xD4, 0xE7, 0x94, 0x39, 0xFC, 0x36, 0x80});
    QTest::newRow("control characters") << QStringLiteral("\r\n\t") << QByteArray("\r\n\t");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << bytesOf({0x84, 0x31, 0xA4, 0x37});
}

void TestTextFile::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeGbk(text), bytes);
}

void TestTextFile::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The U+FFFD that decodeGbk puts in place of each byte run it cannot read.
    const QString bad(QChar(QChar::ReplacementCharacter));
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("hanzi") << bytesOf({0xD4, 0xE7, 0xC9, 0xCF, 0xBA, 0xC3}) << QStringLiteral("早上好");
    QTest::newRow("0x80 alone") << bytesOf({0x80}) << QStringLiteral("€");
    QTest::newRow("0x80 among text") << bytesOf({'a', 0x80, 0xD4, 0xE7, 0x80}) << QStringLiteral("a€早€");
    // Decoding also accepts the two-byte GB18030 euro, although encodes_data shows that encoding
    // only ever writes 0x80.
    QTest::newRow("euro in GB18030 form") << bytesOf({0xA2, 0xE3}) << QStringLiteral("€");
    QTest::newRow("four bytes") << bytesOf({0x94, 0x39, 0xFC, 0x36}) << QStringLiteral("😀");
    QTest::newRow("four bytes with 0x80") << bytesOf({0x94, 0x39, 0xFC, 0x36, 0x80}) << QStringLiteral("😀€");
    QTest::newRow("first four-byte code") << bytesOf({0x81, 0x30, 0x81, 0x30}) << QString(QChar(0x80));
    QTest::newRow("0xFF") << bytesOf({'a', 0xFF, 'b'}) << QStringLiteral("a") + bad + QStringLiteral("b");
    QTest::newRow("truncated lead") << bytesOf({'a', 0x81}) << QStringLiteral("a") + bad;
    // Only the first broken byte is replaced; decoding restarts at the next byte, so 0x30 comes
    // out as '0' and the dangling 0x81 gives a second replacement.
    QTest::newRow("truncated four bytes") << bytesOf({0x81, 0x30, 0x81}) << bad + QStringLiteral("0") + bad;
    // 0x7F is no trail byte, so only the lead is replaced and 0x7F and 'x' are kept as their own
    // characters.
    QTest::newRow("bad trail") << bytesOf({0x81, 0x7F, 'x'}) << bad + QStringLiteral("\x7Fx");
    // A CR is never taken as a trail byte, so the line end survives a cut-off character.
    QTest::newRow("lead before line end") << bytesOf({0xD4, '\r', '\n'}) << bad + QStringLiteral("\r\n");
    // All four bytes become one replacement, and the 'z' after them is kept.
    QTest::newRow("beyond U+10FFFF") << bytesOf({0xE3, 0x32, 0x9A, 0x37, 'z'}) << bad + QStringLiteral("z");
    // After a bad byte the decoder is back in its normal state, where a lone 0x80 is the euro
    // again.
    QTest::newRow("bad then euro") << bytesOf({0xFF, 0x80, 0xD4, 0xE7}) << bad + QStringLiteral("€早");
}

void TestTextFile::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeGbk(bytes), text);
}

void TestTextFile::trailByte0x80IsNoEuro()
{
    // After a lead byte 0x80 is an ordinary trail byte of one ideograph.
    const QString text = decodeGbk(bytesOf({0x81, 0x80, 'a'}));
    // A size of 2 proves that 0x80 was used up as the trail of one character rather than read as a
    // euro. The first character is only checked against the CJK ideograph range, not against one
    // exact code point.
    QCOMPARE(text.size(), 2);
    QVERIFY(text[0].unicode() >= 0x4E00 && text[0].unicode() <= 0x9FFF);
    QCOMPARE(text[1], QLatin1Char('a'));
}

void TestTextFile::roundTripsAnyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii commas and quotes") << QStringLiteral("  a, \"b\",c,");
    QTest::newRow("full-width") << QStringLiteral("你好，世界。“引号”");
    QTest::newRow("euro") << QStringLiteral("5 €");
    QTest::newRow("emoji and rare") << QStringLiteral("😀𠀀\u00B5\u0080ÿ");
    QTest::newRow("private use") << QStringLiteral("\uE76C\uE4C5");
    QTest::newRow("middle dot") << QStringLiteral("\u00B7\u30FB");
    QTest::newRow("lone LF") << QStringLiteral("one\ntwo");
    QTest::newRow("byte order mark first") << QStringLiteral("\uFEFFa\uFEFF");
    QTest::newRow("replacement character") << QStringLiteral("\uFFFD");
}

void TestTextFile::roundTripsAnyText()
{
    QFETCH(QString, text);
    // Decoding must undo encoding for every row; a lone surrogate could not pass here, because it
    // encodes to the replacement character's bytes.
    QCOMPARE(decodeGbk(encodeGbk(text)), text);
}

// The rows fix the line rules. CR LF and a lone CR each end a line, and a lone LF stays inside its
// line. A line end at the very end adds no empty line, and empty text gives no lines at all.
void TestTextFile::splitsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("no line end") << QStringLiteral("a") << QStringList{"a"};
    QTest::newRow("CR LF") << QStringLiteral("a\r\n") << QStringList{"a"};
    QTest::newRow("last line open") << QStringLiteral("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone LF stays") << QStringLiteral("a\nb\r\n") << QStringList{"a\nb"};
    QTest::newRow("only LF") << QStringLiteral("\n") << QStringList{"\n"};
    QTest::newRow("LF after CR LF") << QStringLiteral("a\r\n\n") << QStringList{"a", "\n"};
    QTest::newRow("empty lines") << QStringLiteral("\r\n\r\n") << QStringList{"", ""};
    // The lone CR ends "a", then CR LF ends an empty line, giving three lines.
    QTest::newRow("CR then CR LF") << QStringLiteral("a\r\r\nb") << QStringList{"a", "", "b"};
    // The LF stays with "a" and the CR after it ends that line.
    QTest::newRow("LF CR") << QStringLiteral("a\n\rb") << QStringList{"a\n", "b"};
}

void TestTextFile::splitsLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(splitLines(text), lines);
    // All rows are ASCII, so Latin-1 bytes match the text one to one, and splitByteLines must cut
    // them exactly where splitLines cuts the text.
    QList<QByteArray> byteLines;
    for (const QString& l : lines)
        byteLines.append(l.toLatin1());
    QCOMPARE(splitByteLines(text.toLatin1()), byteLines);
}

void TestTextFile::byteLinesMatchTextLines()
{
    // A broken lead byte just before a line end must not swallow it.
    const QByteArray bytes = bytesOf({0xD4, '\r', 0x81, 0x30, '\r', '\n', 0xD4, 0xE7, '\n', 0x80});
    const QList<QByteArray> raw = splitByteLines(bytes);
    const QStringList text = splitLines(decodeGbk(bytes));
    QCOMPARE(raw.size(), 3);
    QCOMPARE(text.size(), 3);
    QCOMPARE(text[2], QStringLiteral("早\n€"));
    // copyLines keeps each line's bytes untouched, including the inner lone LF, and writes CR LF
    // after every line, the open last line included.
    QCOMPARE(copyLines(bytes), bytesOf({0xD4, '\r', '\n', 0x81, 0x30, '\r', '\n', 0xD4, 0xE7, '\n', 0x80, '\r', '\n'}));
}

// The rows pin numberItem's form. Non-negatives get a leading blank and negatives a minus in its
// place, and a blank always follows. There is no zero before the point, and at most 15 significant
// digits. An exponent form such as " 5E-05 " takes over below .0001 and from 1E+15 upward.
// Rounding to 15 digits hides binary noise, so 0.1 + 0.2 gives " .3 " and 999999999999999.9 gives
// " 1E+15 ".
void TestTextFile::numberForms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("2") << 2.0 << " 2 ";
    QTest::newRow("0") << 0.0 << " 0 ";
    QTest::newRow("negative zero") << -0.0 << " 0 ";
    QTest::newRow("250") << 250.0 << " 250 ";
    QTest::newRow("no zero before the point") << 0.5 << " .5 ";
    QTest::newRow("75.5") << 75.5 << " 75.5 ";
    QTest::newRow("minus instead of blank") << -3.0 << "-3 ";
    QTest::newRow("negative half") << -0.5 << "-.5 ";
    QTest::newRow("small plain") << 0.0001 << " .0001 ";
    QTest::newRow("small exponent") << 0.00005 << " 5E-05 ";
    QTest::newRow("negative small exponent") << -0.00001 << "-1E-05 ";
    QTest::newRow("mantissa with point") << 1.5e-10 << " 1.5E-10 ";
    QTest::newRow("fifteen digits") << 123456789012345.0 << " 123456789012345 ";
    QTest::newRow("sixteen digits") << 1234567890123456.0 << " 1.23456789012346E+15 ";
    QTest::newRow("rounds up into exponent") << 999999999999999.9 << " 1E+15 ";
    QTest::newRow("1E+15") << 1e15 << " 1E+15 ";
    QTest::newRow("three-digit exponent") << 1e300 << " 1E+300 ";
    QTest::newRow("one third") << 1.0 / 3 << " .333333333333333 ";
    QTest::newRow("two thirds") << 2.0 / 3 << " .666666666666667 ";
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << " .3 ";
    QTest::newRow("long position") << 1234.56789 << " 1234.56789 ";
    QTest::newRow("zero in the middle") << 100.05 << " 100.05 ";
}

void TestTextFile::numberForms()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberItem(value), text);
    // The reader's leading-number rule reads every form back.
    QCOMPARE(leadingNumber(text), value == 0 ? 0.0 : std::stod(text.toStdString()));
}

// The rows fix leadingNumber. Blanks and tabs before the number are skipped, and a sign must touch
// the digits. A point may lead or trail. An exponent counts only when digits follow it. Reading
// stops at the first character that does not fit. No number gives 0, too small gives 0, and too
// large gives signed infinity.
void TestTextFile::leadingNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("kind") << " 2" << 2.0;
    QTest::newRow("count") << " 12 " << 12.0;
    QTest::newRow("position") << " 75.5 " << 75.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("word") << "abc" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("negative with tail") << "  -3x" << -3.0;
    QTest::newRow("plus") << "+4" << 4.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("blank after sign") << "- 4" << 0.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("written exponent") << " 5E-05 " << 0.00005;
    QTest::newRow("open exponent") << "1e" << 1.0;
    // An exponent with no digits is dropped and the mantissa before it is kept.
    QTest::newRow("exponent sign only") << "1E+x" << 1.0;
    QTest::newRow("tab before") << "\t7" << 7.0;
    QTest::newRow("comma ends") << "12,5" << 12.0;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("hex is no number") << "0x10" << 0.0;
    QTest::newRow("full-width digits") << "１２" << 0.0;
    QTest::newRow("digit after a word") << "a1" << 0.0;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    QTest::newRow("overflow") << "1e400" << std::numeric_limits<double>::infinity();
    QTest::newRow("negative overflow") << "-1e400" << -std::numeric_limits<double>::infinity();
    QTest::newRow("long zeros underflow") << "0." + QString(400, QLatin1Char('0')) + "1" << 0.0;
    QTest::newRow("long digits overflow")
        << "1" + QString(400, QLatin1Char('0')) << std::numeric_limits<double>::infinity();
}

void TestTextFile::leadingNumbers()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(leadingNumber(text), value);
}

// leadingWholeNumber rounds halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2) and
// clamps to the qint64 limits when out of range.
void TestTextFile::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("count") << " 12 " << qint64(12);
    QTest::newRow("word") << "none" << qint64(0);
    QTest::newRow("half down to even") << "2.5" << qint64(2);
    QTest::newRow("half up to even") << "3.5" << qint64(4);
    QTest::newRow("one and a half") << "1.5" << qint64(2);
    QTest::newRow("half to zero") << "0.5" << qint64(0);
    QTest::newRow("negative half") << "-2.5" << qint64(-2);
    QTest::newRow("above half") << "2.51" << qint64(3);
    QTest::newRow("huge") << "1e30" << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative") << "-1e30" << std::numeric_limits<qint64>::min();
}

void TestTextFile::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(leadingWholeNumber(text), value);
}

void TestTextFile::readsFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QVERIFY(writeAll(path, bytesOf({'a', '\r', '\n', 0xD4, 0xE7, '\r', 'x', '\n', 'y'})));
    // Decoding and the line rules apply to files too. The lone CR ends the second line, and the
    // lone LF joins x and y.
    QCOMPARE(readTextLines(path), std::optional<QStringList>(QStringList{"a", "早", "x\ny"}));
    QCOMPARE(readFileBytes(dir.filePath("missing")), std::nullopt);
    QCOMPARE(readTextLines(dir.filePath("missing")), std::nullopt);
    QCOMPARE(readFileBytes(dir.path()), std::nullopt); // a folder is no file

    QVERIFY(writeAll(path, QByteArray()));
    QCOMPARE(readTextLines(path), std::optional<QStringList>(QStringList{}));
}

void TestTextFile::writesWholeFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    // Each write replaces the whole file, and every line ends in CR LF, the last one included; an
    // empty list leaves a zero-byte file.
    QVERIFY(writeTextLines(path, {"a", "", "b"}, Durability::Synced));
    QCOMPARE(readAll(path), QByteArray("a\r\n\r\nb\r\n"));
    QVERIFY(writeTextLines(path, {"早"}, Durability::Synced));
    QCOMPARE(readAll(path), bytesOf({0xD4, 0xE7, '\r', '\n'}));
    QVERIFY(writeTextLines(path, {}, Durability::Synced));
    QCOMPARE(readAll(path), QByteArray());
    // joinLines encodes each line and appends CR LF, leaving a lone LF inside a line as it is.
    QCOMPARE(joinLines({"x\ny", "😀"}), bytesOf({'x', '\n', 'y', '\r', '\n', 0x94, 0x39, 0xFC, 0x36, '\r', '\n'}));
    // After three writes the folder holds only the target file.
    QCOMPARE(filesIn(dir.path()), QStringList{"out.txt"});
}

// removeFile reports whether the file is absent afterwards. It returns true for a path that never
// existed and false for a folder, which it does not remove.
void TestTextFile::removesFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.tmp");
    QVERIFY(writeAll(path, "x"));
    QVERIFY(removeFile(path));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(removeFile(path)); // never there: gone all the same
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(!removeFile(dir.filePath("folder")));
}

// Each row puts a character outside GBK on a different line, with LF, lone CR or CR LF ends. The
// bytes must match the plain concatenation of each piece's own encoding, line ends unchanged.
void TestTextFile::encodesOnlyTheLineOutsideGbkSlowly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray niHao = bytesOf({0xC4, 0xE3, 0xBA, 0xC3});
    const QByteArray grin = bytesOf({0x94, 0x39, 0xFC, 0x36}); // U+1F600 in GB18030
    const QByteArray replacement = bytesOf({0x84, 0x31, 0xA4, 0x37}); // U+FFFD in GB18030
    QTest::newRow("middle line") << QStringLiteral("你好\r\n😀x\r\nabc") << niHao + "\r\n" + grin + "x\r\nabc";
    QTest::newRow("first line") << QStringLiteral("😀\n你好\n") << grin + "\n" + niHao + "\n";
    QTest::newRow("last line, no line end") << QStringLiteral("a\n你好😀") << "a\n" + niHao + grin;
    QTest::newRow("two lines, lone CR kept") << QStringLiteral("😀\r你好\n😀") << grin + "\r" + niHao + "\n" + grin;
    QTest::newRow("lone surrogate") << (QStringLiteral("你好\n") + QChar(0xD800) + QStringLiteral("\nz"))
                                    << niHao + "\n" + replacement + "\nz";
    QTest::newRow("empty lines around") << QStringLiteral("\n\n😀\n\n") << "\n\n" + grin + "\n\n";
}

void TestTextFile::encodesOnlyTheLineOutsideGbkSlowly()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeGbk(text), bytes);
    // Many lines around it change nothing.
    QString many;
    QByteArray manyBytes;
    for (int i = 0; i < 500; ++i) {
        many += QStringLiteral("第%1行, line\r\n").arg(i);
        manyBytes += encodeGbk(QStringLiteral("第%1行, line\r\n").arg(i));
    }
    QCOMPARE(encodeGbk(many + text + QStringLiteral("\r\n") + many), manyBytes + bytes + "\r\n" + manyBytes);
}

void TestTextFile::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    // This path is used as it stands; the other two kinds are created inside the temporary folder.
    QTest::newRow("device without end") << "/dev/zero";
    QTest::newRow("FIFO nobody writes to") << "fifo";
    QTest::newRow("folder") << "folder";
}

void TestTextFile::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = kind;
    if (kind == QLatin1String("fifo")) {
        path = dir.filePath("pipe.txt");
        // The helper's result is checked so that a failure to create the FIFO ends the test here,
        // before the read is tried.
        QVERIFY(makeFifo(path));
    } else if (kind == QLatin1String("folder")) {
        path = dir.filePath("folder.txt");
        QVERIFY(QDir().mkdir(path));
    }
    QVERIFY(!isRegularFile(path));
    // Run aside with a bound of its own: a reader that opens the FIFO waits
    // for a writer, and one that reads /dev/zero never ends.
    auto result = std::async(std::launch::async, [path] { return readTextLines(path).has_value(); });
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        if (kind == QLatin1String("fifo")) {
            QFile writer(path); // lets the blocked open go on and meet the end
            writer.open(QIODevice::WriteOnly);
        }
        QFAIL("the reader did not come back");
    }
    // readTextLines and readFileBytes must each refuse every non-regular kind, and the running
    // test binary serves as a known regular file for isRegularFile.
    QVERIFY(!result.get());
    QVERIFY(!readFileBytes(path).has_value());
    QVERIFY(isRegularFile(QCoreApplication::applicationFilePath()));
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, and the moc include is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
