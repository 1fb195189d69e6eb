// A made-up form stated as a table with a row of every kind: what each row
// makes, where it puts it, how it starts and what runs its handler.
#include "platform/fonts.h"
#include "platform/modal.h"
#include "tests/support/fakes.h"
#include "window/controltable.h"
#include "window/form.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// A kind of button the member's type does not name.
class RoundButton final : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// Fills a pixmap of the given pixel size with one solid colour. The picture row's 36 × 36 swatch
// lets fontsAndLooks check that a picture keeps its pixmap's own size inside a larger box.
QPixmap swatch(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::darkCyan);
    return pm;
}

// One buildControls call with a row of each kind. Each handler appends its own word to `ran`, so a
// test can see which handlers ran, in what order and how often. CmdOff and CmdGone share one
// place, and Timer1 starts ticking as soon as the form is made.
class Sample final : public Form {
    Q_OBJECT
public:
    // Rectangles are in twips and become pixels when the form is built. A font column of kFormFont
    // keeps the form's font, while a face-and-size pair sets one. The trailing lambdas adjust a
    // control after its row makes it. Wrapping TxtLine's handler in onEnter means it runs only on
    // Return, not on each edit.
    explicit Sample(PlayerFactory& players) : Form(QStringLiteral("Sample"))
    {
        using F = Sample;
        // clang-format off
        buildControls(*this,
            image(&F::Image1, "Image1", swatch(10, 10), {0, 0, 6000, 3000}),
            button(&F::CmdGo, "CmdGo", "开始", {120, 240, 975, 495}, {kSong, 10.5}, Start::Shown, &F::go),
            button<RoundButton>(&F::CmdRound, "CmdRound", "圆", {1200, 240, 975, 495}, kFormFont, Start::Hidden, &F::go),
            button(&F::CmdOff, "CmdOff", "停止", {2280, 240, 975, 495}, kFormFont, Start::Disabled),
            button(&F::CmdGone, "CmdGone", "暂停", {2280, 240, 975, 495}, kFormFont, Start::HiddenDisabled),
            label(&F::LblNote, "LblNote", "说明", {120, 840, 1215, 255}, {kHei, 18, true}, Start::Shown, nullptr,
                  [](QLabel& l) { l.setAlignment(Qt::AlignRight); }),
            label(&F::LblPick, "LblPick", "双击这里", {1440, 840, 1215, 255}, kFormFont, Start::Shown, &F::pick),
            textBox(&F::TxtStatus, "TxtStatus", "none", {480, 0, 615, 270}, kFormFont, Start::Hidden, &F::statusChange),
            textBox(&F::TxtLine, "TxtLine", "", {120, 1200, 2055, 375}, {kSong, 12}, Start::Shown, onEnter(&F::enter)),
            textBox(&F::TxtNotes, "TxtNotes", "第一行", {120, 1680, 2055, 615}, kFormFont, Start::Shown, &F::notesChange),
            listBox(&F::ListItems, "ListItems", {2280, 1200, 1455, 1095}, kFormFont, Start::Shown,
                    [](QListWidget& l) { l.setSelectionMode(QAbstractItemView::SingleSelection); }),
            picture(&F::picIcon, "picIcon", swatch(36, 36), {3840, 1200, 540, 540}, Start::Shown, &F::pick),
            line(&F::Line1, "Line1", {105, 2280}, {4920, 2280}, Qt::white, 2),
            player(&F::MediaPlayer1, "MediaPlayer1", {120, 2400, 1335, 495}, players),
            checkBox(&F::ChkLoud, "ChkLoud", "响亮", {1560, 2400, 1215, 255}, kFormFont, Start::Shown, &F::loud),
            choice(&F::CboPace, "CboPace", "快慢", {"慢", "快"}, {2880, 2400, 1215, 315}, kFormFont, Start::Disabled,
                   &F::pace),
            timer(&F::Timer1, "Timer1", Ticking::On, &F::tick),
            timer(&F::Timer2, "Timer2", Ticking::Off, &F::tick));
        // clang-format on
    }

    // The image row makes a label that scales its pixmap to fill the box.
    QLabel* Image1 = nullptr;
    QPushButton* CmdGo = nullptr;
    QPushButton* CmdRound = nullptr;
    QPushButton* CmdOff = nullptr;
    QPushButton* CmdGone = nullptr;
    QLabel* LblNote = nullptr;
    // The label and picture rows that take a handler make this kind, and the handler runs on a
    // double-click.
    DblClickLabel* LblPick = nullptr;
    QLineEdit* TxtStatus = nullptr;
    QLineEdit* TxtLine = nullptr;
    QPlainTextEdit* TxtNotes = nullptr;
    QListWidget* ListItems = nullptr;
    DblClickLabel* picIcon = nullptr;
    QFrame* Line1 = nullptr;
    // The player row fills this from the factory given to the constructor, and the control on the
    // form is its widget().
    MediaPlayer* MediaPlayer1 = nullptr;
    QCheckBox* ChkLoud = nullptr;
    QComboBox* CboPace = nullptr;
    // Both timers come from timer rows: 50 ms and precise. Timer1 starts on and Timer2 starts off.
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // Handler names in the order they ran. makingRunsNoHandler needs it empty right after the form
    // is built.
    QStringList ran;
    void go() { ran << QStringLiteral("go"); }
    void pick() { ran << QStringLiteral("pick"); }
    void statusChange() { ran << QStringLiteral("status"); }
    void enter() { ran << QStringLiteral("enter"); }
    void notesChange() { ran << QStringLiteral("notes"); }
    void tick() { ran << QStringLiteral("tick"); }
    // Reads the box's state when the handler runs, so "loud on" shows that the handler runs after
    // the check has changed.
    void loud() { ran << (ChkLoud->isChecked() ? QStringLiteral("loud on") : QStringLiteral("loud off")); }
    // Reads the chosen text when the handler runs. Choosing index 1 therefore records "pace 快",
    // not the row's spoken name.
    void pace() { ran << QStringLiteral("pace ") + CboPace->currentText(); }
};

// Choices beside labels, each label before or after its choice's row.
class Labelled final : public Form {
    Q_OBJECT
public:
    // LblPace ends in a full-width colon and comes before its choice. LblLoud ends in an ASCII
    // colon and comes after its choice. LblNote's text is one of CboPace's items, not a spoken
    // name. No label reads as CboBare's name "颜色".
    Labelled() : Form(QStringLiteral("Labelled"))
    {
        using F = Labelled;
        // clang-format off
        buildControls(*this,
            label(&F::LblPace, "LblPace", "快慢：", {120, 120, 615, 255}, kFormFont, Start::Shown),
            choice(&F::CboPace, "CboPace", "快慢", {"慢", "快"}, {840, 120, 1215, 315}, kFormFont, Start::Shown),
            choice(&F::CboLoud, "CboLoud", "音量", {"小", "大"}, {840, 600, 1215, 315}, kFormFont, Start::Shown),
            label(&F::LblLoud, "LblLoud", "音量:", {120, 600, 615, 255}, kFormFont, Start::Shown),
            label(&F::LblNote, "LblNote", "快", {120, 1080, 615, 255}, kFormFont, Start::Shown),
            choice(&F::CboBare, "CboBare", "颜色", {"红", "绿"}, {840, 1080, 1215, 315}, kFormFont, Start::Shown));
        // clang-format on
    }

    QLabel* LblPace = nullptr;
    QComboBox* CboPace = nullptr;
    QComboBox* CboLoud = nullptr;
    QLabel* LblLoud = nullptr;
    QLabel* LblNote = nullptr;
    QComboBox* CboBare = nullptr;
};

// Rounds each of the four twip values to pixels on its own with px, as a row's place is expected
// to be.
QRect twipsRect(int l, int t, int w, int h) { return QRect(px(l), px(t), px(w), px(h)); }

} // namespace

// init gives every test function a new fake factory and a new Sample, so `ran` and the timers
// start fresh.
class TestControlTable : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePlayerFactory> players;
    std::unique_ptr<Sample> form;

private slots:
    void init()
    {
        // The factory must exist first, since the form's constructor makes its player from it.
        players = std::make_unique<FakePlayerFactory>();
        form = std::make_unique<Sample>(*players);
    }
    void cleanup()
    {
        // The form goes first, while the factory that made its player still exists.
        form.reset();
        players.reset();
    }

    void rowsMakeNamedPlacedControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("enabled");
        // The image holds a pixmap and no text, so its caption reads as empty.
        QTest::newRow("image") << "Image1"
                               << "QLabel" << QString() << twipsRect(0, 0, 6000, 3000) << false << true;
        QTest::newRow("button") << "CmdGo"
                                << "QPushButton" << QStringLiteral("开始") << twipsRect(120, 240, 975, 495) << false
                                << true;
        // button<RoundButton> makes that class, so the class name is RoundButton even though the
        // member is typed QPushButton. Start::Hidden hides it but leaves it enabled.
        QTest::newRow("other kind, hidden")
            << "CmdRound"
            << "RoundButton" << QStringLiteral("圆") << twipsRect(1200, 240, 975, 495) << true << true;
        QTest::newRow("disabled") << "CmdOff"
                                  << "QPushButton" << QStringLiteral("停止") << twipsRect(2280, 240, 975, 495) << false
                                  << false;
        // Start::HiddenDisabled both hides and disables.
        QTest::newRow("hidden and disabled")
            << "CmdGone"
            << "QPushButton" << QStringLiteral("暂停") << twipsRect(2280, 240, 975, 495) << true << false;
        QTest::newRow("label") << "LblNote"
                               << "QLabel" << QStringLiteral("说明") << twipsRect(120, 840, 1215, 255) << false << true;
        QTest::newRow("double-click label") << "LblPick"
                                            << "velmora::DblClickLabel" << QStringLiteral("双击这里")
                                            << twipsRect(1440, 840, 1215, 255) << false << true;
        // A hidden text box that still carries its start text "none".
        QTest::newRow("hand-over box") << "TxtStatus"
                                       << "QLineEdit" << QStringLiteral("none") << twipsRect(480, 0, 615, 270) << true
                                       << true;
        // An empty start text leaves the box empty.
        QTest::newRow("empty text box") << "TxtLine"
                                        << "QLineEdit" << QString() << twipsRect(120, 1200, 2055, 375) << false << true;
        QTest::newRow("multi-line text box")
            << "TxtNotes"
            << "QPlainTextEdit" << QStringLiteral("第一行") << twipsRect(120, 1680, 2055, 615) << false << true;
        // A list box has no caption, so the text falls through to empty.
        QTest::newRow("list box") << "ListItems"
                                  << "QListWidget" << QString() << twipsRect(2280, 1200, 1455, 1095) << false << true;
        QTest::newRow("picture") << "picIcon"
                                 << "velmora::DblClickLabel" << QString() << twipsRect(3840, 1200, 540, 540) << false
                                 << true;
        // The fake player's widget has no class name of its own.
        QTest::newRow("player") << "MediaPlayer1"
                                << "QWidget" << QString() << twipsRect(120, 2400, 1335, 495) << false << true;
        // A check box's caption is read through QAbstractButton::text.
        QTest::newRow("check box") << "ChkLoud"
                                   << "QCheckBox" << QStringLiteral("响亮") << twipsRect(1560, 2400, 1215, 255) << false
                                   << true;
        // A combo box's caption is its chosen item.
        QTest::newRow("choice") << "CboPace"
                                << "QComboBox" << QStringLiteral("慢") << twipsRect(2880, 2400, 1215, 315) << false
                                << false;
    }

    // Only direct children are searched, so each control must be parented to the form itself. The
    // form is never shown, so isHidden gives the row's own hide, where isVisible would be false
    // for all. Geometry is already in pixels before any show.
    void rowsMakeNamedPlacedControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(bool, hidden);
        QFETCH(bool, enabled);
        auto* w = form->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        QCOMPARE(w->geometry(), place);
        QCOMPARE(w->isHidden(), hidden);
        QCOMPARE(w->isEnabled(), enabled);
        QString text;
        // Picks the caption by kind. QAbstractButton covers both push buttons and check boxes. A
        // list, a picture or the player matches none of these and leaves the text empty, as its
        // row expects.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            text = e->text();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            text = p->toPlainText();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            text = c->currentText();
        QCOMPARE(text, caption);
    }

    // Each member holds the control its row made.
    void membersHoldTheirControls()
    {
        // ChkLoud and CboPace are not in this list. The player is checked through the widget it
        // puts on the form.
        const QList<std::pair<QObject*, QString>> held{
            {form->Image1, "Image1"},       {form->CmdGo, "CmdGo"},
            {form->CmdRound, "CmdRound"},   {form->CmdOff, "CmdOff"},
            {form->CmdGone, "CmdGone"},     {form->LblNote, "LblNote"},
            {form->LblPick, "LblPick"},     {form->TxtStatus, "TxtStatus"},
            {form->TxtLine, "TxtLine"},     {form->TxtNotes, "TxtNotes"},
            {form->ListItems, "ListItems"}, {form->picIcon, "picIcon"},
            {form->Line1, "Line1"},         {form->MediaPlayer1->widget(), "MediaPlayer1"},
            {form->Timer1, "Timer1"},       {form->Timer2, "Timer2"},
        };
        for (const auto& [object, name] : held) {
            QVERIFY2(object, qPrintable(name));
            QCOMPARE(object->objectName(), name);
            // Each control's parent is the form itself, not a container inside it.
            QCOMPARE(object->parent(), form.get());
        }
        // The one player row asks the factory exactly once, and fakeOf maps the member back to
        // that same fake.
        QCOMPARE(players->created.size(), size_t(1));
        QCOMPARE(fakeOf(form->MediaPlayer1), players->created[0]);
    }

    // A font column names a face and size; an empty one keeps the form's font.
    void fontsAndLooks()
    {
        // The font column's face and size come out as formFont of those values.
        QCOMPARE(form->CmdGo->font(), formFont(kSong, 10.5));
        QCOMPARE(form->LblNote->font(), formFont(kHei, 18, true));
        QCOMPARE(form->TxtLine->font(), formFont(kSong, 12));
        QCOMPARE(form->CmdOff->font(), form->font());
        // An empty font column sets no font at all. CmdOff therefore follows later changes to the
        // form's font instead of holding a copy.
        QVERIFY(!form->CmdOff->testAttribute(Qt::WA_SetFont));
        QCOMPARE(form->LblNote->alignment(), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(form->ListItems->selectionMode(), QAbstractItemView::SingleSelection);
        // The image row stretches its pixmap, while the picture row shows its 36 × 36 swatch
        // unscaled in a 540-twip box.
        QVERIFY(form->Image1->hasScaledContents());
        QVERIFY(!form->picIcon->hasScaledContents());
        QCOMPARE(form->picIcon->pixmap().size(), QSize(36, 36));
    }

    // Rows are made in table order, so later rows lie on top, except the
    // background image, which lies under everything.
    void stackingFollowsTheTable()
    {
        // children() lists objects in creation order. The isWidgetType filter drops the two
        // timers, which are children but not widgets.
        QStringList order;
        for (QObject* c : form->children())
            if (c->isWidgetType())
                order << c->objectName();
        QCOMPARE(order, (QStringList{"Image1", "CmdGo", "CmdRound", "CmdOff", "CmdGone", "LblNote", "LblPick",
                                     "TxtStatus", "TxtLine", "TxtNotes", "ListItems", "picIcon", "Line1",
                                     "MediaPlayer1", "ChkLoud", "CboPace"}));
    }

    // The two ends of a line are rounded to pixels each on its own, so lines
    // that share an end meet exactly.
    void lineRoundsEachEnd()
    {
        // The left edge and the right end are each rounded by px, and the width is their
        // difference rather than px of the length. The height is the row's thickness argument, 2
        // px.
        QCOMPARE(form->Line1->geometry(), QRect(px(105), px(2280), px(4920) - px(105), 2));
        // The line is drawn in its palette's Window colour.
        QCOMPARE(form->Line1->palette().color(QPalette::Window), QColor(Qt::white));
    }

    // Each handler runs on its control's natural signal, once per action.
    void handlersRunOnTheNaturalSignal_data()
    {
        // Each action is a verb followed by a control's name. The expected list is the whole of
        // `ran` afterwards.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("click") << "click CmdGo" << QStringList{"go"};
        QTest::newRow("click, other kind") << "click CmdRound" << QStringList{"go"};
        QTest::newRow("double-click label") << "dblclick LblPick" << QStringList{"pick"};
        QTest::newRow("double-click picture") << "dblclick picIcon" << QStringList{"pick"};
        QTest::newRow("text change") << "set TxtStatus" << QStringList{"status"};
        // Typing into a box whose handler is wrapped in onEnter runs nothing.
        QTest::newRow("typing without Enter") << "type TxtLine" << QStringList{};
        QTest::newRow("Enter") << "enter TxtLine" << QStringList{"enter"};
        QTest::newRow("multi-line change") << "set TxtNotes" << QStringList{"notes"};
        QTest::newRow("check box on") << "click ChkLoud" << QStringList{"loud on"};
        // Space toggles a focused check box like a click, so it gives the same "loud on".
        QTest::newRow("check box by space") << "space ChkLoud" << QStringList{"loud on"};
        QTest::newRow("choice") << "choose CboPace" << QStringList{"pace 快"};
    }

    void handlersRunOnTheNaturalSignal()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, ran);
        // The first word is the verb and the rest is the control's name, found at any depth under
        // the form.
        const QString verb = action.section(QLatin1Char(' '), 0, 0);
        QWidget* w = form->findChild<QWidget*>(action.section(QLatin1Char(' '), 1));
        QVERIFY(w);
        // Timer1 starts on. Stopping it keeps a "tick" from landing in `ran` while the simulated
        // input is processed.
        form->Timer1->stop();
        if (verb == QLatin1String("click"))
            qobject_cast<QAbstractButton*>(w)->click();
        else if (verb == QLatin1String("dblclick"))
            QTest::mouseDClick(w, Qt::LeftButton);
        else if (verb == QLatin1String("set") && qobject_cast<QLineEdit*>(w))
            qobject_cast<QLineEdit*>(w)->setText(QStringLiteral("2"));
        else if (verb == QLatin1String("set"))
            qobject_cast<QPlainTextEdit*>(w)->setPlainText(QStringLiteral("第二行"));
        else if (verb == QLatin1String("type"))
            QTest::keyClicks(w, QStringLiteral("abc"));
        else if (verb == QLatin1String("space"))
            QTest::keyClick(w, Qt::Key_Space);
        else if (verb == QLatin1String("choose"))
            qobject_cast<QComboBox*>(w)->setCurrentIndex(1);
        else if (verb == QLatin1String("enter")) {
            // Types first and then presses Return. The row expects a single "enter", so the typing
            // itself must run nothing.
            QTest::keyClicks(w, QStringLiteral("abc"));
            QTest::keyClick(w, Qt::Key_Return);
        }
        // Comparing the whole list checks that exactly one handler ran, and once.
        QCOMPARE(form->ran, ran);
    }

    // Screen readers name a check box by its caption and a combo box by the name its row gives.
    void checkBoxesAndChoicesHaveSpokenNames()
    {
        // A check box's accessible name is its caption.
        QCOMPARE(form->ChkLoud->accessibleName(), QStringLiteral("响亮"));
        // A combo box's accessible name is the row's spoken name, not its current item.
        QCOMPARE(form->CboPace->accessibleName(), QStringLiteral("快慢"));
        QCOMPARE(form->CboPace->count(), 2);
    }

    // A label that reads as a choice's spoken name, with either colon and
    // made before or after it, is the label screen readers say for it; no
    // other label names a choice.
    void labelsNameTheirChoices()
    {
        // Built on the stack apart from `form`, so its own controls are checked.
        Labelled labelled;
        QCOMPARE(labelled.LblPace->buddy(), labelled.CboPace);
        QCOMPARE(labelled.LblLoud->buddy(), labelled.CboLoud);
        QCOMPARE(labelled.LblNote->buddy(), nullptr);
        // Sample's LblNote does not read as CboPace's name, so it gets no buddy.
        QCOMPARE(form->LblNote->buddy(), nullptr);
    }

    // The first text of a box is part of its making, not a change.
    void makingRunsNoHandler() { QCOMPARE(form->ran, QStringList{}); }

    // Timers are the forms' 50 ms precise timers: on or off as the row says,
    // and silent while a message box of the program is open.
    void timersAreFormTimers()
    {
        for (QTimer* t : {form->Timer1, form->Timer2}) {
            // Both timers, on or off, are set to 50 ms and precise timing.
            QCOMPARE(t->interval(), 50);
            QCOMPARE(t->timerType(), Qt::PreciseTimer);
        }
        QVERIFY(form->Timer1->isActive());
        QVERIFY(!form->Timer2->isActive());
        {
            // While the ModalScope exists, Timer1 keeps running but its handler does not record. A
            // 200 ms wait spans four intervals.
            ModalScope box;
            QTest::qWait(200);
            QCOMPARE(form->ran, QStringList{});
        }
        // Once the scope ends, the next tick records again. QTRY_VERIFY waits for it instead of
        // guessing a delay.
        QTRY_VERIFY(form->ran.contains(QStringLiteral("tick")));
    }
};

// Makes the application object and runs every private slot as a test, with init and cleanup around
// each one.
QTEST_MAIN(TestControlTable)
#include "test_controltable.moc"
