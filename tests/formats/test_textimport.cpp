// Text files the user brings for the timing list, written by hand byte by
// byte from the rules: which encoding is taken, why, and the lines it gives.
#include "formats/textimport.h"
#include "testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::formats_test;

Q_DECLARE_METATYPE(velmora::ImportEncoding)

namespace {

const QString kBad(QChar(QChar::ReplacementCharacter));

// UTF-16 bytes of `text`, little or big end first.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

} // namespace

class TestTextImport : public QObject {
    Q_OBJECT
private slots:
    void importCases_data();
    void importCases();
    void utf8Boundaries_data();
    void utf8Boundaries();
    void readsFromDisk();
};

void TestTextImport::importCases_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ImportEncoding>("encoding");
    QTest::addColumn<QStringList>("lines");

    const QByteArray utf8Mark = bytesOf({0xEF, 0xBB, 0xBF});
    const QByteArray le = bytesOf({0xFF, 0xFE});
    const QByteArray be = bytesOf({0xFE, 0xFF});
    // 文件 in UTF-8; the same six bytes are 鏂囦欢 in GBK.
    const QByteArray wenjian = bytesOf({0xE6, 0x96, 0x87, 0xE4, 0xBB, 0xB6});
    const QByteArray zaoshanghao = bytesOf({0xD4, 0xE7, 0xC9, 0xCF, 0xBA, 0xC3}); // 早上好 in GBK
    const QString wj = QStringLiteral("文件");

    // Byte-order marks: the mark decides and is no part of the first line.
    QTest::newRow("utf-8 mark, crlf") << utf8Mark + wenjian + "\r\nb\r\n"
                                      << ImportEncoding::Utf8Bom << QStringList{wj, "b"};
    QTest::newRow("utf-8 mark, lf, ascii only")
        << utf8Mark + "a\nb" << ImportEncoding::Utf8Bom << QStringList{"a", "b"};
    QTest::newRow("utf-16le mark") << le + utf16(QStringLiteral("文件\r\nb\r\n"), false) << ImportEncoding::Utf16LeBom
                                   << QStringList{wj, "b"};
    QTest::newRow("utf-16be mark, lf") << be + utf16(QStringLiteral("文件\nb\n"), true) << ImportEncoding::Utf16BeBom
                                       << QStringList{wj, "b"};
    QTest::newRow("utf-16le pair of surrogates")
        << le + utf16(QStringLiteral("早😀"), false) << ImportEncoding::Utf16LeBom << QStringList{QStringLiteral("早😀")};

    // No mark: valid UTF-8 holding a multi-byte character is UTF-8.
    QTest::newRow("utf-8, lf") << wenjian + "\n" + QByteArray("\xE7\xAC\xAC\xE4\xBA\x8C\n") << ImportEncoding::Utf8
                               << QStringList{wj, QStringLiteral("第二")};
    QTest::newRow("utf-8, crlf") << wenjian + "\r\n\r\nb" << ImportEncoding::Utf8 << QStringList{wj, "", "b"};
    // The known limit: GBK bytes that happen to be valid UTF-8 read as UTF-8.
    QTest::newRow("gbk 鏂囦欢 reads as utf-8 文件") << wenjian + "\r\n" << ImportEncoding::Utf8 << QStringList{wj};

    // Everything else is GBK, GB18030 beyond it.
    QTest::newRow("gbk, crlf") << zaoshanghao + "\r\nx\r\n"
                               << ImportEncoding::Gbk << QStringList{QStringLiteral("早上好"), "x"};
    QTest::newRow("gbk, lf only") << zaoshanghao + "\nx\n\ny" << ImportEncoding::Gbk
                                  << QStringList{QStringLiteral("早上好"), "x", "", "y"};
    QTest::newRow("gb18030 four-byte character") << zaoshanghao + bytesOf({0x94, 0x39, 0xFC, 0x36, 0x0D, 0x0A})
                                                 << ImportEncoding::Gbk << QStringList{QStringLiteral("早上好😀")};
    QTest::newRow("ascii, lf only") << QByteArray("a\nb\n\nc\n") << ImportEncoding::Gbk
                                    << QStringList{"a", "b", "", "c"};
    // One CR anywhere keeps the old rule: a lone LF stays inside its entry.
    QTest::newRow("ascii, lone lf beside crlf")
        << QByteArray("a\nb\r\nc\n") << ImportEncoding::Gbk << QStringList{"a\nb", "c\n"};
    QTest::newRow("ascii, lone cr") << QByteArray("a\rb\r\rc") << ImportEncoding::Gbk << QStringList{"a", "b", "", "c"};
    QTest::newRow("utf-16le, lone lf beside crlf")
        << le + utf16(QStringLiteral("a\nb\r\nc"), false) << ImportEncoding::Utf16LeBom << QStringList{"a\nb", "c"};

    // Broken text: each broken byte or unit shows as U+FFFD where it was,
    // nothing else is lost.
    QTest::newRow("utf-8 mark, invalid bytes")
        << utf8Mark + bytesOf({'a', 0xFF, 'b', 0x0D, 0x0A, 0xD4, 0xE7, 0x0D, 0x0A, 0xE6, 0x96})
        << ImportEncoding::Utf8Bom << QStringList{"a" + kBad + "b", kBad + kBad, kBad + kBad};
    QTest::newRow("utf-16le, odd byte count")
        << le + utf16(QStringLiteral("文\r\nb"), false) + bytesOf({'c'}) << ImportEncoding::Utf16LeBom
        << QStringList{QStringLiteral("文"), "b" + kBad};
    QTest::newRow("utf-16be, odd byte count after crlf") << be + utf16(QStringLiteral("a\r\n"), true) + bytesOf({0x65})
                                                         << ImportEncoding::Utf16BeBom << QStringList{"a", kBad};
    QTest::newRow("utf-16le, lone surrogate")
        << le + bytesOf({0x00, 0xD8, 'a', 0x00}) << ImportEncoding::Utf16LeBom << QStringList{kBad + "a"};
    QTest::newRow("invalid utf-8 is gbk")
        << bytesOf({0xE6, 0x96, 'a', 0x0D, 0x0A}) << ImportEncoding::Gbk << QStringList{QStringLiteral("鏂") + "a"};

    QTest::newRow("empty file") << QByteArray() << ImportEncoding::Gbk << QStringList{};
    QTest::newRow("utf-8 mark only") << utf8Mark << ImportEncoding::Utf8Bom << QStringList{};
    QTest::newRow("utf-16 mark only") << be << ImportEncoding::Utf16BeBom << QStringList{};
}

void TestTextImport::importCases()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ImportEncoding, encoding);
    QFETCH(QStringList, lines);
    const ImportedText imported = decodeImported(bytes);
    QCOMPARE(imported.encoding, encoding);
    QCOMPARE(splitImportedLines(imported.text), lines);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QVERIFY(writeAll(path, bytes));
    QCOMPARE(readImportedLines(path), std::optional<QStringList>(lines));
}

// Where UTF-8 ends and GBK begins: the limits of each sequence length, the
// forms UTF-8 forbids, and a broken byte far into a long valid text.
void TestTextImport::utf8Boundaries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ImportEncoding>("encoding");

    const auto utf8 = ImportEncoding::Utf8;
    const auto gbk = ImportEncoding::Gbk;
    QTest::newRow("two bytes, lowest (U+0080)") << bytesOf({0xC2, 0x80}) << utf8;
    QTest::newRow("two bytes, highest (U+07FF)") << bytesOf({0xDF, 0xBF}) << utf8;
    QTest::newRow("two bytes, overlong C0") << bytesOf({0xC0, 0x80}) << gbk;
    QTest::newRow("two bytes, overlong C1") << bytesOf({0xC1, 0xBF}) << gbk;
    QTest::newRow("three bytes, lowest (U+0800)") << bytesOf({0xE0, 0xA0, 0x80}) << utf8;
    QTest::newRow("three bytes, overlong") << bytesOf({0xE0, 0x9F, 0xBF}) << gbk;
    QTest::newRow("last before the surrogates (U+D7FF)") << bytesOf({0xED, 0x9F, 0xBF}) << utf8;
    QTest::newRow("a surrogate (U+D800)") << bytesOf({0xED, 0xA0, 0x80}) << gbk;
    QTest::newRow("first after the surrogates (U+E000)") << bytesOf({0xEE, 0x80, 0x80}) << utf8;
    QTest::newRow("four bytes, lowest (U+10000)") << bytesOf({0xF0, 0x90, 0x80, 0x80}) << utf8;
    QTest::newRow("four bytes, overlong") << bytesOf({0xF0, 0x8F, 0xBF, 0xBF}) << gbk;
    QTest::newRow("four bytes, highest (U+10FFFF)") << bytesOf({0xF4, 0x8F, 0xBF, 0xBF}) << utf8;
    QTest::newRow("beyond U+10FFFF") << bytesOf({0xF4, 0x90, 0x80, 0x80}) << gbk;
    QTest::newRow("lead byte F5") << bytesOf({0xF5, 0x80, 0x80, 0x80}) << gbk;
    QTest::newRow("lone continuation byte") << bytesOf({'a', 0x80, 'b'}) << gbk;
    QTest::newRow("continuation replaced by ascii") << bytesOf({0xE6, 'a', 0x87}) << gbk;
    QTest::newRow("cut short at the end") << bytesOf({0xE6, 0x96, 0x87, 0xE4, 0xBB}) << gbk;

    // Long plain runs around the characters, at every offset from 0 to 8.
    const QByteArray wen = bytesOf({0xE6, 0x96, 0x87});
    for (int pad = 0; pad <= 8; ++pad) {
        const QByteArray run = QByteArray(pad, 'x') + QByteArray(64, 'a');
        QTest::addRow("after %d + 64 plain bytes", pad) << run + wen << utf8;
        QTest::addRow("broken after %d + 64 plain bytes", pad) << wen + run + bytesOf({0xFF}) << gbk;
    }
    QTest::newRow("only plain bytes") << QByteArray(1000, 'a') << gbk;

    // The whole text counts, not its start.
    QByteArray longText;
    for (int i = 0; i < 10000; ++i)
        longText += wen + "\r\n";
    QTest::newRow("10,000 lines of UTF-8") << longText << utf8;
    QTest::newRow("10,000 lines of UTF-8, then one GBK character") << longText + kZaoShangHao.left(2) << gbk;
}

void TestTextImport::utf8Boundaries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ImportEncoding, encoding);
    const ImportedText imported = decodeImported(bytes);
    // Bytes that are not UTF-8 go to one of the byte encodings, which one
    // depending on what the rest looks like.
    if (encoding == ImportEncoding::Utf8)
        QCOMPARE(imported.encoding, encoding);
    else
        QVERIFY(imported.encoding != ImportEncoding::Utf8 && imported.encoding != ImportEncoding::Utf8Bom);
    // What was taken for UTF-8 is exactly what a UTF-8 decoder accepts.
    if (encoding == ImportEncoding::Utf8)
        QCOMPARE(imported.text.toUtf8(), bytes);
}

// A name that is no readable file is a read failure, not an empty text.
void TestTextImport::readsFromDisk()
{
    QTemporaryDir dir;
    QCOMPARE(readImportedLines(dir.filePath(QStringLiteral("missing.txt"))), std::nullopt);
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    QCOMPARE(readImportedLines(dir.filePath(QStringLiteral("folder.txt"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestTextImport)
#include "test_textimport.moc"
