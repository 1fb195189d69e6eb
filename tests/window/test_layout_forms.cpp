/*
 * Checks the two timing forms against their recorded layout. It covers which controls are managed
 * and whether a shown form sits where it was drawn. It checks that controls follow the form to
 * half and large sizes and return exactly to their places, and that a least size keeps one-line
 * captions whole. It also checks that a chosen line font outlives resizes and that a reopened form
 * reuses its first layout records. The helpers build a form by name and snapshot the managed
 * controls' names or geometry, keyed by object name, so layouts can be compared across resizes.
 */
#include "dictation/frmlrcmake2.h"
#include "platform/fonts.h"
#include "tests/support/faces.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformstrip.h"
#include "window/layout.h"
#include "window/look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Any name other than FrmSrt_2 yields an FrmLrcMake_2, so a misspelt data row silently tests the
// wrong form.
Form* makeForm(const QString& name, FakeEnv& env)
{
    if (name == QLatin1String("FrmSrt_2"))
        return new FrmSrt_2(env.services);
    auto* form = new FrmLrcMake_2(env.services, QString(), QStringLiteral("none"));
    form->ForwardExit = true; // closes without asking
    return form;
}

// Keyed by object name, so two managed controls sharing a name would keep only the geometry
// inserted last.
QMap<QString, QRect> places(QWidget* form)
{
    QMap<QString, QRect> out;
    for (QWidget* w : layoutControls(form))
        out.insert(w->objectName(), w->geometry());
    return out;
}

// Sorted because QCOMPARE on QStringList is order-sensitive; the data rows sort their expected
// lists the same way.
QStringList sortedNames(QWidget* form)
{
    QStringList names;
    for (QWidget* w : layoutControls(form))
        names << w->objectName();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class TestLayoutForms : public FormTest {
    Q_OBJECT

private slots:
    // The program's faces, or the Noto ones only: the least sizes must hold with either.
    void initTestCase()
    {
        // installTestFaces returns one message per problem, and any message fails the case with
        // all of them joined.
        const QStringList wrong = installTestFaces();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        // Set as the application default before any form is built, so forms made later start from
        // this face and size.
        QApplication::setFont(formFont(kSong, 9));
    }
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    void everyControlOfTheFormIsLaidOut_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("controls");
        QStringList srt{"Image1",   "CmdFont",  "CmdSrtAdd", "CmdSrtDel",  "Lbl1",         "LblNow",    "MediaPlayer1",
                        "Label1",   "Label2",   "Label3",    "Label4",     "CmdOpenMedia", "CmdAdd",    "CmdAdd2",
                        "CmdStart", "CmdPause", "CmdStop",   "CmdForward", "CmdBackward",  "CmdFinish", "LblMarkKeys"};
        // Order does not matter here, since both lists are sorted below.
        srt << QStringList{"ChkWaveform", "ChkSnap", "LblSpeed", "CboSpeed", "CmdBackStep", "CmdAutoAlign"};
        QStringList lrc{"CmdSave",  "TxtLrclineIn", "TxtLoadFinish", "CmdForward4", "CmdForward3", "CmdBack4",
                        "CmdBack3", "CmdForward2",  "CmdForward1",   "CmdBack2",    "CmdBack1",    "CmdCancel",
                        "CmdNext",  "CmdLyricOK",   "TxtLyric",      "CmdEnd",      "CmdStart",    "TxtEnd",
                        "TxtStart", "MediaPlayer1", "LblTip1",       "LblTip2",     "LblEndTip",   "LblStartTip",
                        "LblTime",  "LblTimeTip",   "Image1",        "ChkWaveform", "ChkSnap",     "LblSpeed",
                        "CboSpeed", "LblMarkKeys",  "ChkAutoSplit"};
        std::sort(srt.begin(), srt.end());
        std::sort(lrc.begin(), lrc.end());
        QTest::newRow("FrmSrt_2") << "FrmSrt_2" << srt;
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2" << lrc;
    }
    void everyControlOfTheFormIsLaidOut()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, controls);
        Form* f = makeForm(form, *env);
        // Fails on a control laid out but not listed, one listed but not laid out, or a name
        // managed twice.
        QCOMPARE(sortedNames(f), controls);
    }

    void shrinkEnlargeAndRestore_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QSize>("half");
        // Half sizes round up: 693 / 2 = 346.5 gives 347 and 649 / 2 = 324.5 gives 325. At 50
        // percent, FrmSrt_2's player truncates to 60, 480, 1687 and 1507 twips, which at 15 twips
        // a pixel round to 4, 32, 112 and 100 px. FrmLrcMake_2's player likewise gives 4, 28, 132
        // and 136.
        QTest::addColumn<QRect>("playerAtHalf");
        // FrmSrt_2: 693 x 342 px; player 120, 960, 3375, 3015 twips.
        QTest::newRow("FrmSrt_2") << "FrmSrt_2" << QSize(347, 171) << QRect(4, 32, 112, 100);
        // FrmLrcMake_2: 649 x 421 px; player 120, 840, 3975, 4095 twips.
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2" << QSize(325, 211) << QRect(4, 28, 132, 136);
    }
    void shrinkEnlargeAndRestore()
    {
        QFETCH(QString, form);
        QFETCH(QSize, half);
        QFETCH(QRect, playerAtHalf);
        Form* f = makeForm(form, *env);
        // Taken before show, so it is the geometry the form was built with.
        const auto drawn = places(f);
        const QSize size = f->size();
        f->show();
        // Showing must not resize the form; the final restore targets this size.
        QCOMPARE(f->size(), size);
        // Shown, every control is where it was drawn (a box grown where the face needs it).
        const auto designed = places(f);
        // atDrawnPlace tolerates a box grown for the face; placeMismatch builds the failure
        // message.
        for (QWidget* w : layoutControls(f))
            QVERIFY2(atDrawnPlace(w, drawn.value(w->objectName())),
                     qPrintable(placeMismatch(w, drawn.value(w->objectName()))));

        // The layout itself follows at any size; the form's least size is checked on its own.
        f->setMinimumSize(0, 0);
        // Without clearing the least size just above, this resize would be clamped and the player
        // could not reach its half-scale rectangle.
        f->resize(half);
        QCOMPARE(f->findChild<QWidget*>(QStringLiteral("MediaPlayer1"))->geometry(), playerAtHalf);
        // The background picture is stretched with the form.
        QVERIFY(f->findChild<QWidget*>(QStringLiteral("Image1"))->width() < designed.value("Image1").width());
        f->resize(1280, 1024);
        QVERIFY(f->findChild<QWidget*>(QStringLiteral("Image1"))->width() > designed.value("Image1").width());
        f->resize(size);
        // Restoring must give back the shown geometry exactly, so truncation at the small and
        // large sizes may leave no drift.
        QCOMPARE(places(f), designed);
    }

    // A sizable form shrinks, but no further than three quarters of its
    // designed size (plus the strip while it is shown) and than where every
    // one-line caption of a button or check box still fits its control.
    void formsKeepALeastSizeWhereCaptionsFit_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("strip");
        QTest::newRow("FrmSrt_2") << "FrmSrt_2" << false;
        QTest::newRow("FrmSrt_2 with the strip") << "FrmSrt_2" << true;
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2" << false;
        QTest::newRow("FrmLrcMake_2 with the strip") << "FrmLrcMake_2" << true;
    }
    void formsKeepALeastSizeWhereCaptionsFit()
    {
        QFETCH(QString, form);
        QFETCH(bool, strip);
        Form* f = makeForm(form, *env);
        const QSize designed = f->size();
        f->show();
        if (strip)
            f->findChild<QAbstractButton*>(QStringLiteral("ChkWaveform"))->setChecked(true);
        // The strip height is added to both height bounds and to the final restore, since the
        // checked strip adds to the form's height.
        const int stripHeight = strip ? WaveformStrip::kDefaultHeight : 0;
        // Far below any least size, so the form ends at its minimum; the next check proves the
        // height was clamped rather than accepted.
        f->resize(50, 50);
        QCOMPARE(f->minimumHeight(), f->height());
        // If kMinimumScale is 0.75, a 342 px form must keep at least 342 × 0.75 = 256.5, rounded
        // up to 257 px, plus the strip.
        QVERIFY(f->height() >= int(std::ceil(designed.height() * Form::kMinimumScale)) + stripHeight);
        QVERIFY(f->height() < designed.height() + stripHeight);
        QVERIFY2(f->width() < designed.width(), qPrintable(QString::number(f->width())));
        QVERIFY(f->width() >= int(std::ceil(designed.width() * Form::kMinimumScale)));
        // Only visible direct children with a one-word caption are measured; captions containing a
        // space and WrapButton instances may wrap, so their width is not checked.
        for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
            // A wrapping button's caption takes two lines by design.
            if (b->parentWidget() != f || !b->isVisibleTo(f) || b->text().isEmpty() ||
                b->text().contains(QLatin1Char(' ')) || dynamic_cast<WrapButton*>(b))
                continue;
            const int needed = b->fontMetrics().horizontalAdvance(b->text());
            // Check boxes leave 20 px of their width out of the caption's room, other buttons 4
            // px; a 100 px check box fits a caption of up to 80 px.
            const int room = qobject_cast<QCheckBox*>(b) ? b->width() - 20 : b->width() - 4;
            QVERIFY2(needed <= room,
                     qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(b->objectName()).arg(needed).arg(room)));
        }
        f->resize(designed.width(), designed.height() + stripHeight);
        // The least size must not stop the form from returning to its full designed size, strip
        // included.
        QCOMPARE(f->size(), QSize(designed.width(), designed.height() + stripHeight));
    }

    void fontChosenOnFrmSrt2SurvivesResizes()
    {
        auto* form = new FrmSrt_2(env->services);
        form->show();
        FontDialogState chosen;
        chosen.fontName = kKai;
        chosen.fontSize = 24;
        chosen.bold = true;
        // The fake dialog is primed with one answer; allAnswersUsed below proves chooseFont
        // actually asked for it.
        env->dialogs.answerFont(chosen);
        form->chooseFont();
        QVERIFY(env->dialogs.allAnswersUsed());
        const QFont lineFont = form->Label2->font();
        QCOMPARE(lineFont.pointSizeF(), 24.0);
        QVERIFY(lineFont.bold());
        // Recorded after the choice, so the check below only asks that resizing leaves the
        // button's font unchanged.
        const QFont buttonFont = form->CmdFont->font();

        // Shrinking then growing would expose any layout step that rescales or resets fonts; every
        // line label must still carry the chosen font.
        form->resize(300, 150);
        form->resize(1280, 1024);
        for (QLabel* l : {form->Label1, form->Label2, form->Label3})
            QCOMPARE(l->font(), lineFont);
        QCOMPARE(form->CmdFont->font(), buttonFont);
    }

    void reopenedFormUsesItsFirstRecords_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("FrmSrt_2") << "FrmSrt_2";
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2";
    }
    void reopenedFormUsesItsFirstRecords()
    {
        QFETCH(QString, form);
        Form* first = makeForm(form, *env);
        first->show();
        const QSize size = first->size();
        const auto designed = places(first);
        // Closing at a size other than the designed one makes the final comparison fail if the
        // second form took its records from this geometry.
        first->resize(400, 200);
        // Taken after the first form is shown, so reopening must add neither forms nor controls to
        // the records.
        const int forms = FormCount();
        const int controls = ControlCount();
        // QPointer clears itself when the form is deleted, so isNull proves close plus
        // flushDeletes destroyed it.
        QPointer<Form> gone(first);
        QVERIFY(first->close());
        flushDeletes();
        QVERIFY(gone.isNull());

        Form* second = makeForm(form, *env);
        second->show();
        QCOMPARE(FormCount(), forms);
        QCOMPARE(ControlCount(), controls);
        second->resize(400, 200);
        second->resize(size);
        QCOMPARE(places(second), designed);
        // Exactly one record carries this form's name, so the second opening reused the first
        // record instead of adding another.
        QCOMPARE(std::count_if(FormTable().cbegin(), FormTable().cend(),
                               [&](const LayoutRecord& r) { return r.Name == form; }),
                 1);
    }
};

QTEST_MAIN(TestLayoutForms)
#include "test_layout_forms.moc"
