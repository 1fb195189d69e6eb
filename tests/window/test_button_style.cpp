// The focused button shows a frame on every form, drawn by the application's
// style sheet, while the main menu's white buttons keep their look.
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "window/buttonstyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Sums the absolute differences of the red, green and blue channels and ignores alpha, so the
// result runs from 0 to 765; for example, amber E89400 against white gives 23 + 107 + 255 = 385.
int distance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The button's place on the form with a margin of `m` pixels around it, as
// the form draws it.
QImage shot(Form* form, QPushButton* b, int m) { return form->grab(b->geometry().adjusted(-m, -m, m, m)).toImage(); }

using MakeForm = std::function<Form*(FakeEnv&, QWidget* menu)>;

} // namespace

// Registers the factory type with Qt's meta-type system, so QTest data columns can hold it and
// QFETCH can read it back.
Q_DECLARE_METATYPE(MakeForm)

class TestButtonStyle : public FormTest {
    Q_OBJECT

    std::unique_ptr<FrmMain> menu;
    // A QPointer clears itself when its QObject is destroyed, so this never dangles when it points
    // at the menu and the menu is reset.
    QPointer<Form> form;

private slots:
    // Runs once, before any form exists, so every form the tests build picks up the style sheet
    // set on the application.
    void initTestCase() { applyButtonStyle(*qApp); }

    void init()
    {
        startFormTest();
        // Each test row gets a fresh main menu, which the factories receive as the parent widget.
        menu = std::make_unique<FrmMain>();
    }

    void cleanup()
    {
        // The menu is released before endFormTest, the reverse of the order in init.
        menu.reset();
        endFormTest();
    }

    // Every enabled button of every form, focused, differs from itself
    // unfocused along its edge, and the frame stands out from what lies
    // around the button; inside the edge nothing changes.
    void focusedButtonShowsFrame_data()
    {
        QTest::addColumn<MakeForm>("make");
        // This row checks the menu's own buttons rather than a new form, so the unique_ptr keeps
        // ownership of the menu.
        QTest::newRow("FrmMain") << MakeForm([](FakeEnv&, QWidget* m) { return static_cast<Form*>(m); });
        QTest::newRow("FrmAbout") << MakeForm([](FakeEnv&, QWidget* m) { return static_cast<Form*>(new FrmAbout(m)); });
        QTest::newRow("FrmSrt_1") << MakeForm(
            [](FakeEnv& e, QWidget*) { return static_cast<Form*>(new FrmSrt_1(e.services)); });
        QTest::newRow("FrmSrt_2") << MakeForm(
            [](FakeEnv& e, QWidget*) { return static_cast<Form*>(new FrmSrt_2(e.services)); });
        QTest::newRow("FrmLrcMake_1") << MakeForm(
            [](FakeEnv& e, QWidget*) { return static_cast<Form*>(new FrmLrcMake_1(e.services)); });
        QTest::newRow("FrmLrcMake_2") << MakeForm([](FakeEnv& e, QWidget*) {
            auto* f = new FrmLrcMake_2(e.services, QString(), QStringLiteral("none"));
            // The same FrmLrcMake_2 setup is repeated as the capture factory in
            // focusedSwitchAndListShowFrame_data.
            f->ForwardExit = true;
            return static_cast<Form*>(f);
        });
        QTest::newRow("FrmLrcMake_3") << MakeForm(
            [](FakeEnv& e, QWidget*) { return static_cast<Form*>(new FrmLrcMake_3(e.services)); });
    }

    void focusedButtonShowsFrame()
    {
        QFETCH(MakeForm, make);
        form = make(*env, menu.get());
        form->show();
        form->activateWindow();
        // setFocus and hasFocus below only take effect once the window is active, so the test
        // waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(form));

        int checked = 0;
        for (QPushButton* b : form->findChildren<QPushButton*>()) {
            // Hidden, disabled and no-focus buttons cannot take focus, so there is nothing to
            // compare for them.
            if (!b->isVisible() || !b->isEnabled() || b->focusPolicy() == Qt::NoFocus)
                continue;
            const QString name = b->objectName();
            b->clearFocus();
            QVERIFY(!b->hasFocus());
            const QImage plain = shot(form, b, 3);
            // Focus comes in by Tab, the keyboard case in which a focus frame is expected.
            b->setFocus(Qt::TabFocusReason);
            QVERIFY2(b->hasFocus(), qPrintable(name));
            const QImage framed = shot(form, b, 3);
            // Matching sizes keep the paired pixel reads below pointing at the same spot on the
            // form.
            QCOMPARE(framed.size(), plain.size());
            // Focus is cleared again so the next button's unfocused shot is not affected by this
            // one.
            b->clearFocus();

            const int w = b->width();
            const int h = b->height();
            // Left, top and bottom edges (a right neighbour may overlap the
            // right one), both rows of the frame; 3 is the shot's margin.
            const QPoint edge[] = {{3, 3 + h / 2}, {4, 3 + h / 2},     {3 + w / 3, 3},
                                   {3 + w / 3, 4}, {3 + w / 3, 2 + h}, {3 + w / 3, 1 + h}};
            // Each entry pairs with the edge point at the same index and sits on the shot's
            // outermost row or column on that side, 3 pixels beyond the button. For w=90 and h=30,
            // the left edge point (3,18) pairs with (0,18), and the bottom point (33,32) pairs
            // with (33,35), the shot's last row.
            const QPoint outside[] = {{0, 3 + h / 2}, {0, 3 + h / 2},     {3 + w / 3, 0},
                                      {3 + w / 3, 0}, {3 + w / 3, 5 + h}, {3 + w / 3, 5 + h}};
            int edgesSeen = 0;
            for (size_t i = 0; i < std::size(edge); ++i) {
                // Another control lying over the edge hides it by design.
                if (form->childAt(b->geometry().topLeft() + edge[i] - QPoint(3, 3)) != b)
                    continue;
                // childAt is given form coordinates, found by subtracting the shot margin from the
                // point and adding the button's top-left corner.
                ++edgesSeen;
                const QColor on = framed.pixelColor(edge[i]);
                const QColor off = plain.pixelColor(edge[i]);
                const QColor around = plain.pixelColor(outside[i]);
                // The frame must change its pixel by more than 100 from the unfocused shot, and it
                // must also differ from what lies just outside the button.
                QVERIFY2(distance(on, off) > 100, qPrintable(QStringLiteral("%1 at %2,%3: focused %4, unfocused %5")
                                                                 .arg(name)
                                                                 .arg(edge[i].x())
                                                                 .arg(edge[i].y())
                                                                 .arg(on.name(), off.name())));
                QVERIFY2(distance(on, around) > 100,
                         qPrintable(QStringLiteral("%1 at %2,%3: frame %4 against %5 around it")
                                        .arg(name)
                                        .arg(edge[i].x())
                                        .arg(edge[i].y())
                                        .arg(on.name(), around.name())));
            }
            // At least two of the six sample points must have been uncovered, so a button hidden
            // almost entirely by overlapping controls fails here.
            QVERIFY2(edgesSeen >= 2, qPrintable(name));
            // The face and the caption stay where and as they were.
            const QRect inner(6, 6, std::max(0, w - 6), std::max(0, h - 6));
            // The inner rectangle starts 3 pixels inside the button on every side. std::max keeps
            // it empty instead of negative when a button is under 6 pixels wide or high, and the
            // threshold of 24 tolerates slight anti-aliasing differences.
            int moved = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    moved += distance(framed.pixelColor(x, y), plain.pixelColor(x, y)) > 24;
            QVERIFY2(moved == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels inside the edge changed").arg(name).arg(moved)));
            ++checked;
        }
        // Stops a form whose buttons were all skipped from passing without any check.
        QVERIFY2(checked > 0, "the form has a button to check");
    }

    // A focused check box or list wears the same amber frame along its edge;
    // unfocused it has none, and a check box's caption stays where it was.
    void focusedSwitchAndListShowFrame_data()
    {
        QTest::addColumn<MakeForm>("make");
        QTest::addColumn<QString>("control");
        // One factory is shared by both FrmSrt_2 rows.
        const MakeForm timing = [](FakeEnv& e, QWidget*) { return static_cast<Form*>(new FrmSrt_2(e.services)); };
        const MakeForm capture = [](FakeEnv& e, QWidget*) {
            auto* f = new FrmLrcMake_2(e.services, QString(), QStringLiteral("none"));
            f->ForwardExit = true;
            return static_cast<Form*>(f);
        };
        QTest::newRow("FrmSrt_2 ChkWaveform") << timing << "ChkWaveform";
        QTest::newRow("FrmSrt_2 ChkSnap") << timing << "ChkSnap";
        QTest::newRow("FrmLrcMake_2 ChkWaveform") << capture << "ChkWaveform";
        QTest::newRow("FrmSrt_1 ListLrc")
            << MakeForm([](FakeEnv& e, QWidget*) { return static_cast<Form*>(new FrmSrt_1(e.services)); }) << "ListLrc";
    }

    void focusedSwitchAndListShowFrame()
    {
        QFETCH(MakeForm, make);
        QFETCH(QString, control);
        form = make(*env, menu.get());
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY(w);
        // The focus frame's expected colour. Pixels within a distance of 40 of it count as amber.
        const QColor amber(0xE8, 0x94, 0x00);
        w->clearFocus();
        // This grabs only the widget, so its edges lie at row and column 0 and at size minus one.
        const QImage plain = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
        const QImage framed = w->grab().toImage();
        // The samples are the middle of the left, top and bottom edges; the right edge is not
        // sampled.
        const QPoint edges[] = {{0, w->height() / 2}, {w->width() / 2, 0}, {w->width() / 2, w->height() - 1}};
        for (const QPoint& p : edges) {
            QVERIFY2(distance(framed.pixelColor(p), amber) < 40, qPrintable(framed.pixelColor(p).name()));
            QVERIFY2(distance(plain.pixelColor(p), amber) > 100, qPrintable(plain.pixelColor(p).name()));
        }
        // Only check boxes get the caption check. Lists are tested on their edges alone.
        if (qobject_cast<QCheckBox*>(w)) {
            int moved = 0;
            for (int y = 3; y < w->height() - 3; ++y)
                for (int x = 3; x < w->width() - 3; ++x)
                    moved += distance(framed.pixelColor(x, y), plain.pixelColor(x, y)) > 24;
            // The box itself may show focus inside; the caption does not move.
            QVERIFY2(moved < w->height() * 4, qPrintable(QString::number(moved)));
        }
    }

    // Unfocused, the main menu's buttons are white with their thin border.
    void mainMenuButtonsKeepWhiteFace()
    {
        form = menu.get();
        menu->show();
        menu->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(menu.get()));
        // Moving focus to CmdExit leaves all four checked buttons unfocused.
        menu->CmdExit->setFocus();
        for (QPushButton* b : {menu->CmdLrcMakeA, menu->CmdLrcMakeB, menu->CmdLoad, menu->CmdAbout}) {
            // With a margin of 0, the image is exactly the button. Column 0 is its border, and
            // (3,3) and (width−4, height−4) lie on its face.
            const QImage img = shot(menu.get(), b, 0);
            QCOMPARE(img.pixelColor(0, img.height() / 2), QColor(0x7A, 0x8B, 0xA8));
            QCOMPARE(img.pixelColor(3, 3), QColor(Qt::white));
            QCOMPARE(img.pixelColor(img.width() - 4, img.height() - 4), QColor(Qt::white));
        }
    }
};

// QTEST_MAIN creates the QApplication that initTestCase styles through qApp.
QTEST_MAIN(TestButtonStyle)
#include "test_button_style.moc"
