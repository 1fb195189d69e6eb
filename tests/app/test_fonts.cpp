/*
 * Checks that every character the forms show can be drawn by the font each label or button
 * actually gets. initTestCase installs the font substitutions and sets the application font before
 * any form is built, so the forms' widgets start from that font. Each test then builds a form and,
 * through missingGlyphs, asks QFontMetrics about every character of each label and button text.
 * Two further tests check that the Chinese faces map to three different installed families and
 * that the credit line stays within a width limit.
 */
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "platform/fonts.h"
#include "window/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

using namespace velmora;

namespace {

// Characters of `text` that the widget's own font cannot draw.
QString missingGlyphs(const QFont& font, const QString& text)
{
    QFontMetrics fm(font);
    QString missing;
    for (char32_t c : text.toUcs4()) {
        // Line breaks, the ASCII space and the ideographic space are skipped, because they draw
        // nothing and so are not glyphs to look for.
        if (c == U'\r' || c == U'\n' || c == U' ' || c == U'\u3000')
            continue;
        // Each missing character is added once per occurrence, so the failure message shows
        // exactly which characters lack a glyph.
        if (!fm.inFontUcs4(c))
            missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

void checkWidgetTexts(QWidget* form, const QStringList& extraLabelTexts = {})
{
    int checked = 0;
    for (QLabel* l : form->findChildren<QLabel*>()) {
        // Empty labels are skipped and not counted, because they have nothing to draw.
        if (l->text().isEmpty())
            continue;
        const QString miss = missingGlyphs(l->font(), l->text());
        QVERIFY2(miss.isEmpty(), qPrintable(l->objectName() + QStringLiteral(" lacks ") + miss +
                                            QStringLiteral(" in ") + QFontInfo(l->font()).family()));
        // Each extra text is checked against every label's font, not just one label's font, so the
        // text passes whichever label shows it.
        for (const QString& extra : extraLabelTexts)
            QVERIFY2(missingGlyphs(l->font(), extra).isEmpty(), qPrintable(extra));
        ++checked;
    }
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        const QString miss = missingGlyphs(b->font(), b->text());
        QVERIFY2(miss.isEmpty(), qPrintable(b->objectName() + QStringLiteral(" lacks ") + miss));
        ++checked;
    }
    // At least one widget must have been checked, so a form whose controls were not found cannot
    // pass with nothing tested.
    QVERIFY(checked > 0);
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installFontSubstitutions();
        // This is set before any form exists, so the widgets built later inherit this face and
        // size as their default.
        QApplication::setFont(formFont(kSong, 9));
    }

    // The three Chinese faces resolve to installed fonts, and to different ones.
    void facesResolveToDistinctCjkFonts()
    {
        QStringList families;
        for (const QString& face : {kSong, kHei, kKai}) {
            const QFont f = formFont(face, 12);
            const QString family = QFontInfo(f).family();
            QVERIFY2(QFontMetrics(f).inFontUcs4(U'字'), qPrintable(face + QStringLiteral(" -> ") + family));
            families << family;
        }
        // If two faces resolved to the same family, removing duplicates would leave fewer than
        // three names, and the comparison would fail.
        families.removeDuplicates();
        QCOMPARE(families.size(), 3);
        QVERIFY(QFontMetrics(formFont(kArial, 18)).inFontUcs4(U'0'));
    }

    void mainMenuTextsAreCovered()
    {
        FrmMain m;
        checkWidgetTexts(&m);
    }

    void aboutTextsAreCovered()
    {
        FrmAbout a(nullptr);
        checkWidgetTexts(&a, {FrmAbout::dedicationText()});
    }

    // The credit line fits its label (the label overhangs the form; keep the
    // text short enough to show whole).
    void creditLineFits()
    {
        FrmMain m;
        const int textWidth = QFontMetrics(m.LblCopyRight->font()).horizontalAdvance(m.LblCopyRight->text());
        // The failure message prints the measured width, so the amount by which the text is too
        // long can be read from the test log.
        QVERIFY2(textWidth < px(5680), qPrintable(QString::number(textWidth)));
    }
};

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
