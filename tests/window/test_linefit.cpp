/*
 * Tests fitLine, which fits one line of text into a label box by shrinking its font and, as a last
 * resort, cutting the text with an ellipsis. Each data row gives a text length, a box, a starting
 * point size and boldness, and names one of three outcomes. fitting first checks what holds for
 * every outcome, then what is special to that outcome. Two more tests check that the row limit
 * governs even in a tall box, and that elision never splits a surrogate pair. Font substitutions
 * are installed once, before any test runs.
 */
#include "platform/fonts.h"
#include "tests/support/testtexts.h"
#include "window/linefit.h"

#include <QApplication>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The inner boxes of the line labels (clear of the arrow) of the timing form
// at its designed size and stretched to a 1280x1024 screen.
const QSize kDesigned(399, 57);
// The larger box holds more text at the chosen size, so 30 and 50 characters stay at 18 pt here,
// while 30 characters already shrink in the designed box.
const QSize kMaximised(733, 170);

// The expected outcome of a row: the chosen size unchanged, a smaller size with the whole text, or
// the text elided.
enum class Shown { Chosen, Smaller, Elided };

} // namespace

// Declared as a metatype so that QTest::addColumn<Shown> and QFETCH can carry the enum in the test
// data.
Q_DECLARE_METATYPE(Shown)

class TestLineFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void fitting_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<double>("chosenSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<Shown>("expected");

        // An empty line must keep the chosen size and be shown unchanged.
        QTest::newRow("empty, designed") << 0 << kDesigned << 18.0 << false << Shown::Chosen;
        QTest::newRow("10 characters, designed") << 10 << kDesigned << 18.0 << false << Shown::Chosen;
        QTest::newRow("30 characters, designed") << 30 << kDesigned << 18.0 << false << Shown::Smaller;
        QTest::newRow("45 characters, designed") << 45 << kDesigned << 18.0 << false << Shown::Smaller;
        QTest::newRow("65 characters, designed") << 65 << kDesigned << 18.0 << false << Shown::Smaller;
        QTest::newRow("90 characters, designed") << 90 << kDesigned << 18.0 << false << Shown::Elided;
        QTest::newRow("300 characters, designed") << 300 << kDesigned << 18.0 << false << Shown::Elided;
        QTest::newRow("30 characters, maximised") << 30 << kMaximised << 18.0 << false << Shown::Chosen;
        QTest::newRow("50 characters, maximised") << 50 << kMaximised << 18.0 << false << Shown::Chosen;
        QTest::newRow("65 characters, maximised") << 65 << kMaximised << 18.0 << false << Shown::Smaller;
        QTest::newRow("120 characters, maximised") << 120 << kMaximised << 18.0 << false << Shown::Smaller;
        QTest::newRow("300 characters, maximised") << 300 << kMaximised << 18.0 << false << Shown::Elided;
        QTest::newRow("65 characters, designed, 24 pt bold") << 65 << kDesigned << 24.0 << true << Shown::Smaller;
        // The 8 pt rows exercise the qMin in the elided case: when the chosen size is already
        // small, elision happens at the chosen size and the font is never grown.
        QTest::newRow("10 characters, designed, 8 pt") << 10 << kDesigned << 8.0 << false << Shown::Chosen;
        QTest::newRow("300 characters, designed, 8 pt") << 300 << kDesigned << 8.0 << false << Shown::Elided;
    }

    // Every result fits in at most two rows; the size is the largest that
    // does; elision only at the smallest size and as late as possible.
    void fitting()
    {
        QFETCH(int, length);
        QFETCH(QSize, box);
        QFETCH(double, chosenSize);
        QFETCH(bool, bold);
        QFETCH(Shown, expected);

        const QString text = chineseLine(length);
        const QFont chosen = formFont(kHei, chosenSize, bold);
        const LineFit fit = fitLine(text, chosen, box);

        // Whatever the outcome, the shown text fits at the returned font, the family and boldness
        // are kept, and the size is never above the chosen one.
        QVERIFY(lineFits(fit.shown, fit.font, box));
        QCOMPARE(fit.font.family(), chosen.family());
        QCOMPARE(fit.font.bold(), bold);
        const double size = fit.font.pointSizeF();
        QVERIFY(size <= chosenSize);

        switch (expected) {
        case Shown::Chosen:
            QCOMPARE(size, chosenSize);
            QCOMPARE(fit.shown, text);
            QVERIFY(!fit.elided);
            break;
        case Shown::Smaller: {
            QVERIFY2(size < chosenSize && size >= kSmallestLinePointSize, qPrintable(QString::number(size)));
            QCOMPARE(fit.shown, text);
            QVERIFY(!fit.elided);
            // One step larger would not fit.
            QFont larger = chosen;
            // Sizes move in kLinePointStep increments, so a failure one step up shows that no
            // larger size on that grid would have fitted.
            larger.setPointSizeF(size + kLinePointStep);
            QVERIFY(!lineFits(text, larger, box));
            break;
        }
        case Shown::Elided: {
            QCOMPARE(size, qMin(chosenSize, kSmallestLinePointSize));
            QVERIFY(fit.elided);
            // Elision is allowed only when the whole text fails even at the smallest size.
            QVERIFY(!lineFits(text, fit.font, box));
            QVERIFY(fit.shown.endsWith(QStringLiteral("…")));
            // chopped(1) drops the single trailing ellipsis, leaving the kept part, which must be
            // a start of the original text.
            const QString kept = fit.shown.chopped(1);
            QVERIFY(text.startsWith(kept));
            // No longer start would fit.
            QVERIFY(!lineFits(text.left(kept.size() + 1) + QStringLiteral("…"), fit.font, box));
            break;
        }
        }
    }

    // Rows are what limits a line, not only the box: a tall box still shows
    // a long line in two rows.
    void atMostTwoRows()
    {
        const QFont font = formFont(kHei, 18);
        const QSize tall(400, 1000);
        // Sixty characters in a 400-wide box at 18 pt; the box is tall enough for many rows, yet
        // the font must still shrink.
        const LineFit fit = fitLine(chineseLine(60), font, tall);
        QVERIFY(fit.font.pointSizeF() < 18);
        const QFontMetricsF fm(fit.font);
        // Word-wrapped bounding rect with an almost unbounded height measures the rows actually
        // used. A limit of 2.5 line spacings accepts two rows and rejects three.
        const QRectF used =
            fm.boundingRect(QRectF(0, 0, tall.width(), 1e6), Qt::AlignCenter | Qt::TextWordWrap, fit.shown);
        QVERIFY(used.height() < 2.5 * fm.lineSpacing());
    }

    // Elision never leaves half of a character outside the basic plane.
    void elisionKeepsSurrogatePairs()
    {
        // U+20000 lies outside the basic plane, so each copy is stored as a surrogate pair; 200
        // copies are 400 UTF-16 units.
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QString::fromUcs4(U"\U00020000");
        const LineFit fit = fitLine(text, formFont(kHei, 18), kDesigned);
        QVERIFY(fit.elided);
        const QString kept = fit.shown.chopped(1);
        QVERIFY(!kept.isEmpty());
        // No trailing high surrogate and an even length together mean only whole pairs were kept.
        QVERIFY(!kept.back().isHighSurrogate());
        QCOMPARE(kept.size() % 2, 0);
    }
};

// Needs a full QApplication, because fonts are measured.
QTEST_MAIN(TestLineFit)
#include "test_linefit.moc"
