/*
 * Tests ResizeControls, which records each named control's place in twips on a form's first shown
 * resize and later scales those records to the form's current size. The records go into FormTable
 * and ControlTable, keyed by form name, and last for the whole run. Each test therefore uses a
 * fresh name from uniqueName, and reopening a name reuses its first records. Sizes are whole
 * percentages of the recorded client size, with the fraction dropped, applied to twips and then
 * rounded to pixels. Unnamed widgets, child windows, controls made after recording and a control's
 * own insides are left alone. CaptionForm covers the separate step that grows a caption box too
 * short for its text.
 */
#include "window/form.h"
#include "window/layout.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

using namespace velmora;

namespace {

// A widget with insides of its own, like the media player.
class Composite : public QWidget {
public:
    // The inner "video" child is placed in plain pixels.
    // halfSizeScalesEachControlInItsOwnCoordinates checks that layout leaves it where it is.
    explicit Composite(QWidget* parent) : QWidget(parent)
    {
        inner = new QWidget(this);
        inner->setObjectName(QStringLiteral("video"));
        inner->setGeometry(5, 5, 20, 20);
    }
    QWidget* inner;
};

// A sizable form laid out like the marking forms: every control named and
// placed in twips, the layout run from its resize handling.
class TestForm final : public Form {
public:
    // `shift` moves CmdOne's designed place, to tell one opening from another.
    explicit TestForm(const QString& name, int shift = 0) : Form(name)
    {
        // 10395 × 5130 twips is 693 × 342 px at the 15 twips per pixel these tests use, the size
        // later recorded as 100 %.
        setClientSizeTwips(10395, 5130, Border::Sizable);
        // Larger than the client area, so scaling also applies to controls that overrun the form.
        Image1 = add<QLabel>("Image1", 0, 0, 12000, 6915);
        CmdOne = add<QPushButton>("CmdOne", 120 + shift, 200, 1095, 495);
        CmdFar = add<QPushButton>("CmdFar", 9000, 4440, 1335, 495);
        Label2 = add<QLabel>("Label2", 3720, 2040, 6495, 855);
        TxtLyric = add<QPlainTextEdit>("TxtLyric", 4440, 2040, 5175, 2415);
        TxtStart = add<QLineEdit>("TxtStart", 4200, 840, 2655, 525);
        // Made without add, but it still counts as a control because it is a named direct child.
        MediaPlayer1 = new Composite(this);
        MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
        placeTwips(MediaPlayer1, 120, 960, 3375, 3015);
        Frame1 = add<QGroupBox>("Frame1", 600, 4200, 3000, 900);
        // A child of Frame1 placed in the frame's coordinates. It is still listed as a control and
        // is scaled within the frame.
        OptA = new QPushButton(Frame1);
        OptA->setObjectName(QStringLiteral("OptA"));
        placeTwips(OptA, 120, 240, 1200, 300);
        // Array-style names: each is recorded under the base name Line1 with index 0 or 1.
        Line1_0 = add<QFrame>("Line1_0", 300, 600, 3000, 15);
        Line1_1 = add<QFrame>("Line1_1", 300, 800, 3000, 15);
        CmdHidden = add<QPushButton>("CmdHidden", 5040, 4440, 975, 495);
        // Hidden before showing, yet still recorded and scaled.
        CmdHidden->hide();
        // At −1500 twips (−100 px) with an 89 px width its right edge is −12 px, fully out of
        // sight. Its record keeps the left shifted by 75000 twips.
        CmdParked = add<QPushButton>("CmdParked", -1500, 3000, 1335, 495);
        // Far off the left. Its recorded Left comes out as 0.
        CmdGone = add<QPushButton>("CmdGone", -75000, 3000, 1335, 495);
        // Has no object name, so it is not a control and stays at its 10, 300 px place.
        unnamed = new QLabel(this);
        placeTwips(unnamed, 150, 4500, 600, 300);
        // A child window, which is never recorded or moved.
        dlgCommonDialog1 = new QDialog(this);
        dlgCommonDialog1->setObjectName(QStringLiteral("dlgCommonDialog1"));
        dlgCommonDialog1->setGeometry(10, 10, 200, 100);
    }

    QLabel* Image1;
    QPushButton* CmdOne;
    QPushButton* CmdFar;
    QLabel* Label2;
    QPlainTextEdit* TxtLyric;
    QLineEdit* TxtStart;
    Composite* MediaPlayer1;
    QGroupBox* Frame1;
    QPushButton* OptA;
    QFrame* Line1_0;
    QFrame* Line1_1;
    QPushButton* CmdHidden;
    QPushButton* CmdParked;
    QPushButton* CmdGone;
    QLabel* unnamed;
    QDialog* dlgCommonDialog1;

protected:
    void onResize() override { ResizeControls(this); }

private:
    // Makes a W owned by the form, names it and places it in twips, so it is listed as a control.
    template <typename W>
    W* add(const char* name, int left, int top, int width, int height)
    {
        auto* w = new W(this);
        w->setObjectName(QLatin1String(name));
        placeTwips(w, left, top, width, height);
        return w;
    }
};

// A form with one caption in a box drawn for a font with shorter lines.
class CaptionForm final : public Form {
public:
    // The caption is given a 20-point DejaVu Sans font, taller than the lines its box was drawn
    // for, so the layout must grow the box.
    CaptionForm(const QString& name, Border border, QWidget* caption, const QRect& twips) : Form(name)
    {
        setClientSizeTwips(6000, 3000, border);
        caption->setParent(this);
        caption->setObjectName(QStringLiteral("Caption"));
        caption->setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        placeTwips(caption, twips.x(), twips.y(), twips.width(), twips.height());
    }

protected:
    void onResize() override { ResizeControls(this); }
};

// The place of every control, and of the widgets that are not controls.
QMap<QString, QRect> places(TestForm* form)
{
    QMap<QString, QRect> out;
    // Every recorded control by name, plus the three widgets that must never move, so one map
    // comparison covers both.
    for (QWidget* w : layoutControls(form))
        out.insert(w->objectName(), w->geometry());
    out.insert(QStringLiteral("MediaPlayer1/video"), form->MediaPlayer1->inner->geometry());
    out.insert(QStringLiteral("unnamed"), form->unnamed->geometry());
    out.insert(QStringLiteral("dlgCommonDialog1"), form->dlgCommonDialog1->geometry());
    return out;
}

// A new form name per test: the tables are kept for the whole run.
QString uniqueName()
{
    // Counts for the whole process, giving each test its own form name so no test reuses another's
    // records.
    static int n = 0;
    return QStringLiteral("TestForm_%1").arg(++n);
}

// The layout's own arithmetic at any size: the least size a sizable form
// keeps for its captions is lifted here.
void resizeForm(QWidget* form, int w, int h)
{
    // Lifts the least size so the window takes any size. The QCOMPARE checks that it did, and on a
    // mismatch it returns from this helper with the test marked failed.
    form->setMinimumSize(0, 0);
    form->resize(w, h);
    QCOMPARE(form->size(), QSize(w, h));
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void controlsAreTheFormsOwnInFormOrder()
    {
        // Only named children count, in the form's order. OptA is included from inside Frame1,
        // while the player's inner widget, the unnamed label and the dialog are excluded.
        TestForm form(uniqueName());
        QStringList names;
        for (QWidget* w : layoutControls(&form))
            names << w->objectName();
        QCOMPARE(names, QStringList({"Image1", "CmdOne", "CmdFar", "Label2", "TxtLyric", "TxtStart", "MediaPlayer1",
                                     "Frame1", "OptA", "Line1_0", "Line1_1", "CmdHidden", "CmdParked", "CmdGone"}));
    }

    // Showing delivers the first resize, which records every control and moves none of them.
    void firstResizeRecordsAndChangesNothing()
    {
        const QString name = uniqueName();
        TestForm form(name);
        const auto designed = places(&form);
        const int controlsBefore = ControlCount();
        form.show();
        QCOMPARE(places(&form), designed);

        const int f = FindForm(&form);
        QVERIFY(f >= 0);
        // The client size is recorded in twips: 693 px × 15.
        QCOMPARE(FormTable()[f].ScaleWidth, 693 * 15);
        QCOMPARE(FormTable()[f].ScaleHeight, 342 * 15);
        // The fourteen controls listed in controlsAreTheFormsOwnInFormOrder.
        QCOMPARE(ControlCount(), controlsBefore + 14);

        // Twips from the placed pixels: 200 twips is 13 px, recorded as 195.
        const LayoutRecord one = ControlTable()[FindControl(form.CmdOne, name)];
        // Left 120 is 8 px × 15 and width 1095 is 73 px × 15, so both round-trip exactly, unlike
        // the top.
        QCOMPARE(one.Name, QStringLiteral("CmdOne"));
        QCOMPARE(one.FormName, name);
        QCOMPARE(one.Index, 0);
        QCOMPARE(one.Left, 120);
        QCOMPARE(one.Top, 195);
        QCOMPARE(one.Width, 1095);
        QCOMPARE(one.Height, 495);
        // A parked control's left is kept shifted.
        QCOMPARE(ControlTable()[FindControl(form.CmdParked, name)].Left, 75000 - 1500);
        // −75000 twips, shifted by the same 75000, is stored as 0.
        QCOMPARE(ControlTable()[FindControl(form.CmdGone, name)].Left, 0);
        // Array members by base name and index.
        const LayoutRecord line = ControlTable()[FindControl(form.Line1_1, name)];
        QCOMPARE(line.Name, QStringLiteral("Line1"));
        QCOMPARE(line.Index, 1);
        // Recorded from pixels: 800 / 15 = 53.3 rounds to 53 px, stored as 795.
        QCOMPARE(line.Top, 795); // 800 twips = 53 px
        // The two array members share a name but hold separate records.
        QVERIFY(FindControl(form.Line1_0, name) != FindControl(form.Line1_1, name));
    }

    // Each expected percentage is size × 100 / recorded size with the fraction dropped. For
    // example, 692 → 69200/693 = 99.86 → 99; 1280 → 184.7 → 184; 1024 → 102400/342 = 299.4 → 299;
    // 1 → 0.
    void percentagesOfTheRecordedSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("wp");
        QTest::addColumn<int>("hp");
        // Recorded: 693 x 342 px.
        QTest::newRow("recorded") << 693 << 342 << 100 << 100;
        QTest::newRow("one pixel narrower") << 692 << 342 << 99 << 100;
        QTest::newRow("one pixel wider") << 694 << 342 << 100 << 100;
        QTest::newRow("one pixel lower") << 693 << 341 << 100 << 99;
        QTest::newRow("half") << 346 << 171 << 49 << 50;
        QTest::newRow("screen") << 1280 << 1024 << 184 << 299;
        QTest::newRow("tiny") << 1 << 1 << 0 << 0;
    }
    void percentagesOfTheRecordedSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, wp);
        QFETCH(int, hp);
        TestForm form(uniqueName());
        form.show();
        resizeForm(&form, width, height);
        // The percentage is optional; for a shown, recorded form it has a value.
        QCOMPARE(WidthPercent(&form), std::optional<std::int32_t>(wp));
        QCOMPARE(HeightPercent(&form), std::optional<std::int32_t>(hp));
    }

    // One pixel changes the width percentage from 100 to 99. One pixel the other way keeps it at
    // 100 and restores every place exactly.
    void onePixelNarrowerIs99PercentAcross()
    {
        TestForm form(uniqueName());
        form.show();
        const auto designed = places(&form);
        resizeForm(&form, 692, 342);
        // CmdFar: 9000, 4440, 1335, 495 twips -> 99 % across, 100 % down.
        QCOMPARE(form.CmdFar->geometry(), QRect(594, 296, 88, 33));
        // Label2: 3720 -> 3682 twips = 245.5 -> 245 px; 6495 -> 6430 = 428.7 -> 429 px.
        QCOMPARE(form.Label2->geometry(), QRect(245, 136, 429, 57));

        resizeForm(&form, 694, 342);
        // Places are computed from the records each time, not from the current geometry, so 100 %
        // brings back the designed places.
        QCOMPARE(places(&form), designed);
    }

    void shrinkThenRestorePutsEveryControlBack_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("half") << QList<QSize>{{346, 171}};
        QTest::newRow("odd steps") << QList<QSize>{{500, 300}, {421, 97}, {688, 340}, {100, 333}};
        QTest::newRow("screen") << QList<QSize>{{1280, 1024}};
        QTest::newRow("down and up") << QList<QSize>{{200, 100}, {1280, 1024}, {692, 341}};
    }
    // After any series of sizes the layout must have moved something. Returning to 693 × 342 must
    // then give back the designed places with no drift.
    void shrinkThenRestorePutsEveryControlBack()
    {
        QFETCH(QList<QSize>, sizes);
        TestForm form(uniqueName());
        form.show();
        const auto designed = places(&form);
        for (const QSize& s : sizes)
            resizeForm(&form, s.width(), s.height());
        QVERIFY(places(&form) != designed);
        resizeForm(&form, 693, 342);
        QCOMPARE(places(&form), designed);
    }

    void halfSizeScalesEachControlInItsOwnCoordinates()
    {
        TestForm form(uniqueName());
        form.show();
        // 34700 / 693 = 50.07, truncated to 50 %; 171 is exactly 50 % of 342.
        resizeForm(&form, 347, 171); // 50 % both ways (34700/693 = 50.07)
        // CmdOne: 120, 195, 1095, 495 twips -> 60, 97, 547, 247 twips.
        QCOMPARE(form.CmdOne->geometry(), QRect(4, 6, 36, 16));
        // OptA in Frame1: 120, 240, 1200, 300 -> 60, 120, 600, 150 twips.
        QCOMPARE(form.OptA->geometry(), QRect(4, 8, 40, 10));
        // The player is scaled; its insides are its own business.
        QCOMPARE(form.MediaPlayer1->geometry(), QRect(4, 32, 112, 100));
        // The player's inner widget keeps its 5, 5, 20, 20 px unchanged.
        QCOMPARE(form.MediaPlayer1->inner->geometry(), QRect(5, 5, 20, 20));
        // A hidden control is scaled too.
        QCOMPARE(form.CmdHidden->geometry(), QRect(168, 148, 32, 16));
        // Unnamed widgets and child windows are not controls.
        QCOMPARE(form.unnamed->geometry(), QRect(10, 300, 40, 20));
        // 150, 4500, 600, 300 twips were placed as 10, 300, 40, 20 px, and neither this label nor
        // the dialog moves.
        QCOMPARE(form.dlgCommonDialog1->geometry(), QRect(10, 10, 200, 100));
    }

    // Only geometry is scaled. A point size set before showing survives a shrink and a growth.
    void fontsAreLeftAlone()
    {
        TestForm form(uniqueName());
        QFont big(form.Label2->font());
        big.setPointSize(18);
        form.Label2->setFont(big);
        form.show();
        resizeForm(&form, 300, 150);
        resizeForm(&form, 1280, 1024);
        QCOMPARE(form.Label2->font().pointSize(), 18);
    }

    // Sizes below, at and above 100 %, including 0 × 0. A parked control must stay left of the
    // client area at each one.
    void parkedControlStaysOutOfSight_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("smaller") << QList<QSize>{{346, 171}};
        QTest::newRow("one wider") << QList<QSize>{{694, 342}};
        QTest::newRow("a tenth wider") << QList<QSize>{{763, 342}};
        QTest::newRow("a third wider") << QList<QSize>{{924, 342}};
        QTest::newRow("screen") << QList<QSize>{{1280, 1024}};
        QTest::newRow("nothing") << QList<QSize>{{0, 0}};
        QTest::newRow("back and forth") << QList<QSize>{{100, 50}, {1280, 1024}, {693, 342}, {2000, 400}};
    }
    // The size is set with plain resize here, so the least size of the form may apply. Only the
    // right edge is checked, not an exact place.
    void parkedControlStaysOutOfSight()
    {
        QFETCH(QList<QSize>, sizes);
        TestForm form(uniqueName());
        form.show();
        const QRect parked = form.CmdParked->geometry();
        const QRect gone = form.CmdGone->geometry();
        QCOMPARE(parked, QRect(-100, 200, 89, 33));
        for (const QSize& s : sizes) {
            form.resize(s);
            QVERIFY2(form.CmdParked->geometry().right() < 0,
                     qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height())));
            QVERIFY(form.CmdGone->geometry().right() < 0);
        }
        form.resize(693, 342);
        // Back at the recorded size, both off-screen controls return to their exact first places.
        QCOMPARE(form.CmdParked->geometry(), parked);
        QCOMPARE(form.CmdGone->geometry(), gone);
    }

    // At 0 × 0 every percentage is 0, so each control checked becomes an empty rectangle at the
    // origin. Returning to 693 × 342 restores every place.
    void nothingSizeSendsControlsToTheOrigin()
    {
        TestForm form(uniqueName());
        form.show();
        const auto designed = places(&form);
        form.resize(0, 0);
        if (form.size() != QSize(0, 0))
            QSKIP("this platform keeps a window at least one pixel big");
        for (QWidget* w : {static_cast<QWidget*>(form.CmdOne), static_cast<QWidget*>(form.CmdFar),
                           static_cast<QWidget*>(form.MediaPlayer1), static_cast<QWidget*>(form.Image1),
                           static_cast<QWidget*>(form.OptA)})
            QCOMPARE(w->geometry(), QRect(0, 0, 0, 0));
        resizeForm(&form, 693, 342);
        QCOMPARE(places(&form), designed);
    }

    // The first opening records, is resized and is closed. Sending DeferredDelete events deletes
    // it before the second form is built under the same name.
    void reopenedFormUsesTheRecordsOfItsFirstOpening()
    {
        const QString name = uniqueName();
        auto* first = new TestForm(name);
        first->show();
        const QRect one = first->CmdOne->geometry();
        resizeForm(first, 500, 250);
        const int forms = FormCount();
        const int controls = ControlCount();
        QPointer<TestForm> gone(first);
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());

        // Designed 600 twips further right this time: the first records win.
        TestForm second(name, 600);
        // The 600-twip shift puts CmdOne 40 px further right in the second form's own
        // construction.
        QCOMPARE(second.CmdOne->x(), one.x() + 40);
        second.show();
        // Showing again adds no form or control records.
        QCOMPARE(FormCount(), forms);
        QCOMPARE(ControlCount(), controls);
        // Laid out from the first records, CmdOne goes back to the first opening's place, not this
        // form's shifted design.
        QCOMPARE(second.CmdOne->geometry(), one);
        resizeForm(&second, 347, 171);
        QCOMPARE(second.CmdOne->geometry(), QRect(4, 6, 36, 16));
    }

    void controlMadeAfterRecordingStaysWhereItIs()
    {
        TestForm form(uniqueName());
        form.show();
        auto* late = new QPushButton(&form);
        late->setObjectName(QStringLiteral("CmdLate"));
        // Made after recording, so it has no record and layout leaves it where it is.
        late->setGeometry(30, 40, 50, 20);
        late->show();
        resizeForm(&form, 346, 171);
        QCOMPARE(late->geometry(), QRect(30, 40, 50, 20));
        // The others after it in the form's order are still laid out.
        QCOMPARE(form.CmdOne->geometry(), QRect(4, 6, 36, 16));
    }

    // A resize before the form is shown neither records nor moves anything. The show then records
    // the designed places.
    void resizesBeforeShowingAreNotTheReference()
    {
        const QString name = uniqueName();
        TestForm form(name);
        const auto designed = places(&form);
        // A resize to another size delivered while the window is being built.
        QResizeEvent early(QSize(640, 480), QSize());
        // 640 × 480 differs from the designed size. Had it been taken as the reference, the
        // records and places would differ.
        QCoreApplication::sendEvent(&form, &early);
        QCOMPARE(FindForm(&form), -1);
        QCOMPARE(places(&form), designed);

        form.show();
        const int f = FindForm(&form);
        QVERIFY(f >= 0);
        // Recorded at show from the designed client size, 10395 twips.
        QCOMPARE(FormTable()[f].ScaleWidth, 10395);
        QCOMPARE(ControlTable()[FindControl(form.CmdFar, name)].Left, 9000);
    }

    void pendingResizeTakenWhileHiddenStillRecordsAtShow()
    {
        const QString name = uniqueName();
        TestForm form(name);
        // Grabbing a hidden widget delivers its pending resize before it shows.
        form.grab();
        QCOMPARE(FindForm(&form), -1);
        // Moved by the form before showing; the show is the reference.
        Form::placeTwips(form.CmdOne, 240, 200, 1095, 495);
        form.show();
        QVERIFY(FindForm(&form) >= 0);
        QCOMPARE(ControlTable()[FindControl(form.CmdOne, name)].Left, 240);
        resizeForm(&form, 347, 171);
        // 240 × 50 % = 120 twips = 8 px, so the moved place is what gets scaled.
        QCOMPARE(form.CmdOne->geometry(), QRect(8, 6, 36, 16));
    }

    // Resizes while the form is hidden move nothing. Showing it again lays it out at its current
    // size: 346 is 49 % across and 171 is 50 % down, which give 4, 6, 36, 16 for CmdOne.
    void hiddenAgainIsNotLaidOutUntilShown()
    {
        TestForm form(uniqueName());
        form.show();
        const auto designed = places(&form);
        form.hide();
        form.setMinimumSize(0, 0);
        form.resize(346, 171);
        QCOMPARE(places(&form), designed);
        form.show();
        QCOMPARE(form.CmdOne->geometry(), QRect(4, 6, 36, 16));
    }

    // A box shorter than its caption grows until the caption is whole, from
    // the side its text is set to, and stays inside the form; a box tall
    // enough is left as drawn. Fixed forms at their show, sizable ones at
    // every layout pass.
    void shortCaptionBoxGrowsToItsText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<bool>("sizable");
        // Which part of the box must keep its drawn place while it grows.
        QTest::addColumn<QString>("kept"); // "top", "bottom", "middle", "all"
        QTest::newRow("label set to the top") << "top label" << QRect(600, 600, 3000, 150) << false << "top";
        QTest::newRow("label set to the bottom") << "bottom label" << QRect(600, 600, 3000, 150) << false << "bottom";
        QTest::newRow("button") << "button" << QRect(600, 600, 3000, 150) << false << "middle";
        QTest::newRow("choice on a sizable form") << "choice" << QRect(600, 600, 3000, 150) << true << "middle";
        QTest::newRow("label on a sizable form") << "top label" << QRect(600, 600, 3000, 150) << true << "top";
        // 2850 + 150 = 3000 twips reaches the client's bottom, so the box can only grow upward and
        // keeps its bottom edge.
        QTest::newRow("label at the bottom edge") << "top label" << QRect(600, 2850, 3000, 150) << false << "bottom";
        // 900 twips is tall enough for the text, so the box must stay exactly as drawn.
        QTest::newRow("tall enough") << "button" << QRect(600, 600, 3000, 900) << false << "all";
    }
    void shortCaptionBoxGrowsToItsText()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, twips);
        QFETCH(bool, sizable);
        QFETCH(QString, kept);
        QWidget* caption = nullptr;
        // The label's vertical alignment picks the side it grows from: top-aligned text grows
        // down, bottom-aligned grows up.
        if (kind.endsWith(QLatin1String("label"))) {
            auto* l = new QLabel(QStringLiteral("当前位置：Ag"));
            l->setAlignment(Qt::AlignLeft | (kind.startsWith(QLatin1String("top")) ? Qt::AlignTop : Qt::AlignBottom));
            caption = l;
        } else if (kind == QLatin1String("button")) {
            caption = new QPushButton(QStringLiteral("本句开始 F9"));
        } else {
            auto* c = new QComboBox;
            c->addItem(QStringLiteral("1.0×"));
            caption = c;
        }
        // Sizable forms grow captions on every layout pass, fixed ones only at their show.
        CaptionForm form(uniqueName(), sizable ? Border::Sizable : Border::FixedSingle, caption, twips);
        // The box in pixels straight from placeTwips, before any growing.
        const QRect drawn = caption->geometry();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect now = caption->geometry();

        // Grown at least to one line of its font, within the form, with the left edge and width
        // unchanged.
        QVERIFY(caption->fontMetrics().height() <= now.height());
        QVERIFY(form.rect().contains(now));
        QCOMPARE(now.x(), drawn.x());
        QCOMPARE(now.width(), drawn.width());
        if (kept == QLatin1String("all"))
            QCOMPARE(now, drawn);
        else if (kept == QLatin1String("top"))
            QCOMPARE(now.top(), drawn.top());
        else if (kept == QLatin1String("bottom"))
            QCOMPARE(now.bottom(), drawn.bottom());
        else
            QVERIFY(qAbs(now.center().y() - drawn.center().y()) <= 1);

        // A shrink may cut the box down, but each pass grows it back to its text. At the designed
        // size it must match the first grown box, so growing does not pile up.
        if (sizable) {
            // Shrunk and back: grown again, and no further.
            resizeForm(&form, 200, 100);
            QVERIFY(caption->fontMetrics().height() <= caption->height());
            form.resize(px(6000), px(3000));
            QCOMPARE(caption->geometry(), now);
        }
    }
};

// Makes the application object and runs every private slot as a test.
QTEST_MAIN(TestLayout)
#include "test_layout.moc"
