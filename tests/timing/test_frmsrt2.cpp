#include "formats/textfile.h"
#include "formats/timecode.h"
#include "platform/fonts.h"
#include "platform/portalkeys.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/srtcheck.h"
#include "tests/support/testtexts.h"
#include "timing/frmsrt2.h"
#include "window/form.h"
#include "window/mediafiletypes.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::SrtEncoding)

namespace {

QColor textColour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

const QColor kGrey(0xC0, 0xC0, 0xC0);
const QColor kBlack(0, 0, 0);
const QColor kRed(0xFF, 0, 0);

const QString kEnd = QStringLiteral("(结束)");
const QString kDiscardQuestion = QStringLiteral("计时结果尚未保存，确定要放弃吗？");
const QString kDiscardTextQuestion = QStringLiteral("字幕文本尚未保存，确定要放弃吗？");
const QString kFinishedMessage = QStringLiteral("SRT字幕文件制作完成，请单击“完成”按钮以保存");
const QString kInsertMessage =
    QStringLiteral("请输入要在当前行后添加的字幕") + QLatin1Char('\n') + QStringLiteral("如需添加空行请输入“<BR>”");

// One line's nine lines in makesrt2.tmp, written out from the format's rules:
// each part as " n ", then the text (ASCII here).
QByteArray recordGroup(double start, double end, const QString& text)
{
    QByteArray out;
    for (const TimeParts& t : {timingSplit(start), timingSplit(end)})
        for (qint64 part : {qint64(t.hours), qint64(t.minutes), qint64(t.seconds), qint64(t.milliseconds)})
            out += ' ' + QByteArray::number(part) + " \r\n";
    return out + text.toLatin1() + "\r\n";
}

// How far the timing has come when the form is closed.
enum Marks { NoMarks, StartOnly, Marked, OneLineFinished, Finished, SaveFailed, Saved };

// Where a word-wrapping label draws its text, in its form's coordinates.
QRectF textArea(const QLabel* l)
{
    const QFontMetricsF fm(l->font());
    return fm.boundingRect(QRectF(l->contentsRect()), int(l->alignment()) | Qt::TextWordWrap, l->text())
        .translated(l->pos());
}

QStringList numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("l%1").arg(i);
    return out;
}

} // namespace

class TestFrmSrt2 : public FormTest {
    Q_OBJECT

    QString work(const QString& name) const { return env->folder.file(name); }
    QString record() const { return work(QStringLiteral("makesrt2.tmp")); }
    FakePlayer* player() const { return env->lastPlayer(); }

    // The form as step 1 leaves it: makesrt.tmp written, then the form loads.
    FrmSrt_2* load(const QStringList& lines, bool show = true)
    {
        writeAll(work(QStringLiteral("makesrt.tmp")), joinLines(lines));
        auto* f = new FrmSrt_2(env->services);
        if (show) {
            f->show();
            f->activateWindow();
        }
        return f;
    }

    void openMedia(FrmSrt_2* f, const QString& path = QStringLiteral("/media/song.mp3"))
    {
        env->dialogs.answerOpen(path);
        f->CmdOpenMedia->click();
    }

    void clock(FrmSrt_2* f, double position)
    {
        player()->position = position;
        f->ClockTick();
    }

    // The keys go down now, F9 before F10, and up again.
    void hotkeys(FrmSrt_2* f, QSet<int> down)
    {
        (void)f;
        for (int vk : {kVkF9, kVkF10}) {
            if (down.contains(vk))
                env->keys.press(vk);
        }
        env->keys.down.clear();
    }

    void f9(FrmSrt_2* f) { hotkeys(f, {kVkF9}); }
    void f10(FrmSrt_2* f) { hotkeys(f, {kVkF10}); }

    // Times the current line from `start` to `end` by F9 and F10.
    void timeLine(FrmSrt_2* f, double start, double end)
    {
        clock(f, start);
        f9(f);
        clock(f, end);
        f10(f);
    }

    QStringList lines(const FrmSrt_2* f) const
    {
        QStringList out;
        for (qint64 i = 1; i <= f->timing.LineCount; ++i)
            out << f->timing.LineTexts[size_t(i)];
        return out;
    }

    int countCalls(const QString& kind) const
    {
        int n = 0;
        for (const DialogCall& c : env->dialogs.calls)
            n += c.kind == kind;
        return n;
    }

    const DialogCall* lastMessage() const
    {
        for (auto it = env->dialogs.calls.rbegin(); it != env->dialogs.calls.rend(); ++it)
            if (it->kind == QLatin1String("message"))
                return &*it;
        return nullptr;
    }

private slots:
    void initTestCase() { QApplication::setFont(formFont(kSong, 9)); }

    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    void formLooksAsDesigned()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        QCOMPARE(f->windowTitle(), QStringLiteral("SRT制作 - Step 2"));
        QCOMPARE(f->size(), QSize(693, 342));
        QVERIFY(f->minimumSize() != f->maximumSize());
        QCOMPARE(f->palette().color(QPalette::Window), QColor(Qt::white));

        // The background picture lies behind every control and overhangs the form.
        QCOMPARE(f->Image1->geometry(), twipsRect(0, 0, 12000, 6915));
        QVERIFY(f->Image1->hasScaledContents());
        QVERIFY(!f->Image1->pixmap().isNull());
        QWidget* bottom = nullptr;
        for (QObject* o : f->children())
            if ((bottom = qobject_cast<QWidget*>(o)))
                break;
        QCOMPARE(bottom, f->Image1);

        QWidget* placed = f->MediaPlayer1->widget();
        QCOMPARE(fakeOf(f->MediaPlayer1), player());
        QCOMPARE(placed->parentWidget(), f);
        QCOMPARE(placed->geometry(), twipsRect(120, 960, 3375, 3015));
        QCOMPARE(placed->objectName(), QStringLiteral("MediaPlayer1"));

        for (QLabel* l : {f->Label1, f->Label2, f->Label3})
            QCOMPARE(textColour(l), kGrey);
        QCOMPARE(textColour(f->Label4), kRed);
        for (QLabel* l : {f->Lbl1, f->LblNow, f->Label1, f->Label2, f->Label3, f->Label4})
            QVERIFY(!l->autoFillBackground());
        QVERIFY(f->LblNow->alignment() & Qt::AlignRight);
        for (QLabel* l : {f->Label1, f->Label2, f->Label3, f->Label4})
            QVERIFY(l->alignment() & Qt::AlignHCenter);

        QCOMPARE(f->Timer1->interval(), 50);
        QCOMPARE(f->Timer2->interval(), 50);
        QCOMPARE(f->Timer_Hotkey->interval(), 50);
        QVERIFY(!f->Timer1->isActive());
        QVERIFY(f->Timer2->isActive());
        QVERIFY(f->Timer_Hotkey->isActive());
        QCOMPARE(f->Timer1->timerType(), Qt::PreciseTimer);

        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.DoneCount, qint64(0));
        QCOMPARE(f->ClockParts, TimeParts{});
        QCOMPARE(f->LastPosition, 0.0);
        QVERIFY(f->MediaPath.isEmpty());
        QVERIFY(env->dialogs.calls.empty());
    }

    void controlTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        auto row = [](const char* name, const QString& caption, QRect place, const QString& family, double size) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << place << family << size;
        };
        row("CmdFont", QStringLiteral("字体设置"), twipsRect(120, 120, 1095, 495), kSong, 10.5);
        row("CmdSrtAdd", QStringLiteral("在当前行后添加字幕"), twipsRect(1320, 120, 2055, 495), kSong, 10.5);
        row("CmdSrtDel", QStringLiteral("删除下一行字幕"), twipsRect(3480, 120, 1695, 495), kSong, 10.5);
        row("CmdBackStep", QStringLiteral("返回上一步"), twipsRect(5280, 120, 1335, 495), kSong, 10.5);
        row("Lbl1", QStringLiteral("当前位置："), twipsRect(7200, 240, 1215, 255), kSong, 12);
        row("LblNow", QStringLiteral("00:00:00.000"), twipsRect(8400, 240, 1575, 255), kSong, 12);
        row("Label1", QString(), twipsRect(3720, 960, 6495, 855), kHei, 18);
        row("Label2", QStringLiteral("a"), twipsRect(3720, 2040, 6495, 855), kHei, 18);
        row("Label3", kEnd, twipsRect(3720, 3120, 6495, 855), kHei, 18);
        row("Label4", QStringLiteral("->"), twipsRect(3600, 2130, 375, 555), kHei, 18);
        row("CmdOpenMedia", QStringLiteral("打开音、视频文件"), twipsRect(120, 4440, 2055, 495), kSong, 10.5);
        row("CmdAdd", QStringLiteral("本句开始F9"), twipsRect(2280, 4440, 1335, 495), kSong, 10.5);
        row("CmdAdd2", QStringLiteral("本句结束F10"), twipsRect(3600, 4440, 1335, 495), kSong, 10.5);
        row("CmdStart", QStringLiteral("开始"), twipsRect(5040, 4440, 975, 495), kSong, 10.5);
        row("CmdPause", QStringLiteral("暂停"), twipsRect(5040, 4440, 975, 495), kSong, 10.5);
        row("CmdStop", QStringLiteral("停止"), twipsRect(6120, 4440, 975, 495), kSong, 10.5);
        row("CmdForward", QStringLiteral("快进5s"), twipsRect(7200, 4440, 975, 495), kSong, 10.5);
        row("CmdBackward", QStringLiteral("快退5s"), twipsRect(8280, 4440, 975, 495), kSong, 10.5);
        row("CmdFinish", QStringLiteral("完成"), twipsRect(9360, 4440, 975, 495), kSong, 10.5);
    }

    void controlTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(QString, family);
        QFETCH(double, size);
        FrmSrt_2* f = load({QStringLiteral("a")});
        auto* w = f->findChild<QWidget*>(name);
        QVERIFY(w);
        QVERIFY2(atDrawnPlace(w, place), qPrintable(placeMismatch(w, place)));
        if (auto* b = qobject_cast<QPushButton*>(w))
            QCOMPARE(b->text(), caption);
        if (auto* l = qobject_cast<QLabel*>(w))
            QCOMPARE(l->text(), caption);
        QCOMPARE(w->font().family(), family);
        QCOMPARE(w->font().pointSizeF(), size);
    }

    void loadFoldsLines_data()
    {
        QTest::addColumn<QStringList>("handedOver");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("run of empty lines") << QStringList{"a", "", "", "b"} << QStringList{"a", "", "b"};
        QTest::newRow("empty lines at the start") << QStringList{"", "", "a", "b"} << QStringList{"a", "b"};
        QTest::newRow("empty lines at the end") << QStringList{"a", "", ""} << QStringList{"a", ""};
        QTest::newRow("one line") << QStringList{"only"} << QStringList{"only"};
        QTest::newRow("all empty") << QStringList{"", "", ""} << QStringList{};
        QTest::newRow("texts kept as they are")
            << QStringList{" a, \"b\"", "你好", kEnd} << QStringList{" a, \"b\"", QStringLiteral("你好"), kEnd};
    }

    void loadFoldsLines()
    {
        QFETCH(QStringList, handedOver);
        QFETCH(QStringList, expected);
        FrmSrt_2* f = load(handedOver);
        QCOMPARE(f->timing.LineCount, qint64(expected.size()));
        QCOMPARE(lines(f), expected);
        QVERIFY(f->timing.LineTexts[0].isEmpty());
        QCOMPARE(f->timing.LineTexts[size_t(f->timing.LineCount + 1)], kEnd);
        QVERIFY(qint64(f->timing.LineTimes.size()) >= f->timing.LineCount + 2);
        QVERIFY(!QFile::exists(work(QStringLiteral("makesrt.tmp"))));
        QVERIFY(f->Label1->text().isEmpty());
        QCOMPARE(f->Label2->text(), expected.value(0, kEnd));
        QCOMPARE(f->Label3->text(), expected.size() >= 2 ? expected[1] : expected.size() == 1 ? kEnd : QString());
        QCOMPARE(textColour(f->Label2), kGrey);
    }

    void loadWithoutHandOver()
    {
        auto* f = new FrmSrt_2(env->services);
        QCOMPARE(f->timing.LineCount, qint64(0));
        QCOMPARE(f->Label2->text(), kEnd);
        QVERIFY(env->dialogs.calls.empty());
    }

    // F9 twice, then F10: the line starts at the second F9; the record of
    // timed lines follows every end mark.
    void marking()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // F10 does nothing before the line has a start.
        clock(f, 0.5);
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QVERIFY(!f->CmdAdd2->isEnabled());

        clock(f, 1.0);
        f9(f);
        QVERIFY(f->CmdAdd2->isEnabled());
        QVERIFY(f->CmdAdd->isEnabled());
        QCOMPARE(textColour(f->Label2), kBlack);
        clock(f, 2.0);
        f9(f);
        clock(f, 3.5);
        f10(f);

        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(2.0));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(3.5));
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.DoneCount, qint64(1));
        QCOMPARE(f->Label1->text(), QStringLiteral("a"));
        QCOMPARE(f->Label2->text(), QStringLiteral("b"));
        QCOMPARE(f->Label3->text(), QStringLiteral("c"));
        QCOMPARE(textColour(f->Label2), kGrey);
        QCOMPARE(textColour(f->Label1), kGrey);
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 3 \r\n 500 \r\na\r\n"));

        timeLine(f, 61.25, 3725.5);
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 2 \r\n 0 \r\n 0 \r\n 0 \r\n 3 \r\n 500 \r\na\r\n"
                                               " 0 \r\n 1 \r\n 1 \r\n 250 \r\n 1 \r\n 2 \r\n 5 \r\n 500 \r\nb\r\n"));
        QCOMPARE(f->Label3->text(), kEnd);
        QVERIFY(env->dialogs.calls.empty());
    }

    // Marks taken before the first clock tick are zero.
    void marksBeforeAnyClockAreZero()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b")});
        f9(f);
        f10(f);
        QCOMPARE(f->timing.LineTimes[1].start, TimeParts{});
        QCOMPARE(f->timing.LineTimes[1].end, TimeParts{});
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\na\r\n"));
    }

    void focusMoves()
    {
        FrmSrt_2* f = load(numbered(4));
        // Before a media file is opened the start button is hidden and takes no focus.
        f9(f);
        QCOMPARE(f->focusWidget(), f->CmdAdd2);
        f10(f);
        QVERIFY(f->CmdAdd->isHidden());
        QVERIFY(f->focusWidget() != f->CmdAdd);

        openMedia(f);
        f9(f);
        QCOMPARE(f->focusWidget(), f->CmdAdd2);
        f10(f);
        QCOMPARE(f->focusWidget(), f->CmdAdd);
    }

    // Pressed with the keyboard, the transport buttons leave the focus on
    // the next step: 开始 and 暂停 hand it to each other in their shared
    // place, 停止 gives it to 开始, and the last line's end to 完成.
    void focusGoesWhereTheNextStepIs()
    {
        FrmSrt_2* f = load(numbered(1));
        QVERIFY(QTest::qWaitForWindowActive(f));
        openMedia(f);
        const auto press = [f](QPushButton* b) {
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Return);
            return f->focusWidget();
        };
        QCOMPARE(press(f->CmdStart), f->CmdPause);
        QCOMPARE(press(f->CmdPause), f->CmdStart);
        QCOMPARE(press(f->CmdStart), f->CmdPause);
        QCOMPARE(press(f->CmdStop), f->CmdStart);
        QCOMPARE(press(f->CmdStart), f->CmdPause);

        clock(f, 1.0);
        f9(f);
        clock(f, 2.0);
        f10(f);
        QVERIFY(f->timingFinished());
        QCOMPARE(f->focusWidget(), f->CmdFinish);
    }

    // F9 and F10 down together: F10 sees what F9 left and ends the line at
    // once; the next pair times the next line.
    void bothKeysAtOnce()
    {
        FrmSrt_2* f = load(numbered(3));
        clock(f, 5.0);
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(5.0));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(5.0));
        clock(f, 6.0);
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(3));
        QCOMPARE(f->timing.LineTimes[2].end, timingSplit(6.0));
        // F10 alone, with its button disabled again, does nothing.
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(3));
    }

    void hotkeysFollowEnabledState()
    {
        FrmSrt_2* f = load(numbered(2));
        QVERIFY(f->CmdAdd->isHidden());
        f9(f);
        QVERIFY(f->CmdAdd2->isEnabled());
        f->CmdAdd->setEnabled(false);
        f->CmdAdd2->setEnabled(false);
        clock(f, 9.0);
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.LineTimes[1].start, TimeParts{});
    }

    // F9 and F10 mark the media's time at the key-down, not at its arrival
    // nor at the clock's last tick, and the clock shows the mark it took; a
    // held key marks once; a press of the mark button marks at the press.
    void marksAtTheKeysOwnTime()
    {
        FrmSrt_2* f = load({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        openMedia(f);
        f->CmdStart->click();
        const qint64 base = steadyNowMs();
        player()->timeline = [base](qint64 at) { return 10.0 + double(at - base) / 1000; };
        clock(f, 10.5); // the clock's last tick, later than the key

        env->keys.press(kVkF9, base - 250);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(9.75));
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:09.750"));
        // Held: no second mark, however the media moves on.
        env->keys.press(kVkF9, base + 200);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(9.75));

        env->keys.press(kVkF10, base + 1250);
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(11.25));
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:11.250"));
        env->keys.down.clear();

        // The button: pressed, then let go 150 ms later; the mark is the press's.
        player()->timeline = [](qint64 at) { return double(at) / 1000; };
        const qint64 before = steadyNowMs();
        QTest::mousePress(f->CmdAdd, Qt::LeftButton);
        const qint64 pressed = steadyNowMs();
        QTest::qWait(150);
        QTest::mouseRelease(f->CmdAdd, Qt::LeftButton);
        const TimeParts& start = f->timing.LineTimes[2].start;
        const double mark = start.hours * 3600 + start.minutes * 60 + start.seconds + start.milliseconds / 1000;
        QVERIFY2(mark >= double(before) / 1000 - 0.001 && mark <= double(pressed) / 1000 + 0.001,
                 qPrintable(QString::number(double(pressed) / 1000 - mark)));
    }

    void oneLineFinishesAtFirstEnd()
    {
        FrmSrt_2* f = load({QStringLiteral("only")});
        QCOMPARE(f->Label3->text(), kEnd);
        openMedia(f);
        f->CmdStart->click();
        player()->calls.clear();
        timeLine(f, 1.0, 2.0);

        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
        QCOMPARE(lastMessage()->icon, MsgIcon::Information);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(lastMessage()->title, QStringLiteral("Velmora"));
        QCOMPARE(player()->calls, QStringList{QStringLiteral("stop")});
        QVERIFY(f->timingFinished());
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.DoneCount, qint64(0));
        QVERIFY(!QFile::exists(record()));
        QCOMPARE(f->Label2->text(), QStringLiteral("only"));
        QCOMPARE(f->Label3->text(), kEnd);
        QCOMPARE(textColour(f->Label2), kBlack);
        QVERIFY(f->CmdFinish->isEnabled());
        QVERIFY(!f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());
        // The editing buttons stay usable.
        for (QPushButton* b : {f->CmdFont, f->CmdSrtAdd, f->CmdSrtDel})
            QVERIFY(b->isEnabled());
        // Held keys no longer act.
        hotkeys(f, {kVkF9, kVkF10});
        QCOMPARE(f->timing.CurrentLine, qint64(2));
    }

    void allEmptyLinesGiveEmptyFile()
    {
        FrmSrt_2* f = load({QString(), QString()});
        QCOMPARE(f->timing.LineCount, qint64(0));
        QCOMPARE(f->Label2->text(), kEnd);
        QVERIFY(f->Label3->text().isEmpty());
        f9(f);
        f10(f);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
        QVERIFY(f->CmdFinish->isEnabled());
        const QString out = work(QStringLiteral("empty.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QVERIFY(QFile::exists(out));
        QCOMPARE(readAll(out), QByteArray());
    }

    // With no lines at all the form waits for the F10 that finishes: until
    // then the follow tick switches states and lines can be inserted.
    void noLinesIsNotFinishedBeforeFirstEnd()
    {
        FrmSrt_2* f = load({QString(), QString()});
        QCOMPARE(f->timing.LineCount, qint64(0));
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdFinish->isEnabled());
        openMedia(f);
        player()->calls.clear();
        // The player's own controls started it.
        player()->position = 1.0;
        f->FollowTick();
        QCOMPARE(player()->calls, (QStringList{"url:/media/song.mp3", "play"}));
        QVERIFY(f->CmdPause->isVisibleTo(f));

        // The inserted line comes before the end entry and is timed next.
        player()->calls.clear();
        env->dialogs.answerPrompt(QStringLiteral("new"));
        f->CmdSrtAdd->click();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(countCalls(QStringLiteral("prompt")), 1);
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        QCOMPARE(lines(f), QStringList{QStringLiteral("new")});
        QCOMPARE(f->timing.LineTexts[2], kEnd);
        QVERIFY(f->Label1->text().isEmpty());
        QCOMPARE(f->Label2->text(), QStringLiteral("new"));
        QCOMPARE(f->Label3->text(), kEnd);

        timeLine(f, 2.0, 3.0);
        QVERIFY(f->timingFinished());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
        const QString out = work(QStringLiteral("one.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:02,000 --> 00:00:03,000\r\nnew\r\n\r\n"));
    }

    // "(结束)" as a line's text is just a text.
    void endEntryTextIsTimedLikeAnyLine()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), kEnd, QStringLiteral("b")});
        timeLine(f, 1.0, 2.0);
        QVERIFY(!f->timingFinished());
        QCOMPARE(f->Label2->text(), kEnd);
        QVERIFY(!f->CmdFinish->isEnabled());
        timeLine(f, 3.0, 4.0);
        QVERIFY(!f->timingFinished());
        QCOMPARE(f->Label1->text(), kEnd);
        QCOMPARE(f->Label2->text(), QStringLiteral("b"));
        QCOMPARE(f->Label3->text(), kEnd);
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        timeLine(f, 5.0, 6.0);
        QVERIFY(f->timingFinished());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});

        const QString out = work(QStringLiteral("end.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\n(\xBD\xE1\xCA\xF8)\r\n\r\n"
                                          "3\r\n00:00:05,000 --> 00:00:06,000\r\nb\r\n\r\n"));
    }

    void clockTick_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0.0 << "00:00:00.000";
        QTest::newRow("milliseconds 5") << 0.0055 << "00:00:00.005";
        QTest::newRow("milliseconds 62") << 0.0625 << "00:00:00.062";
        QTest::newRow("just below a second") << 59.9999 << "00:00:59.999";
        QTest::newRow("past an hour") << 3725.5 << "01:02:05.500";
        QTest::newRow("ten hours") << 36000.0 << "10:00:00.000";
    }

    void clockTick()
    {
        QFETCH(double, position);
        QFETCH(QString, shown);
        FrmSrt_2* f = load({QStringLiteral("a")});
        clock(f, position);
        QCOMPARE(f->LblNow->text(), shown);
        QCOMPARE(f->ClockParts, timingSplit(position));
        // -1 shows zero and keeps the parts of the tick before.
        clock(f, -1);
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(f->ClockParts, timingSplit(position));
    }

    void playbackStates_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("openShown");
        QTest::addColumn<bool>("addShown");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<bool>("startShown");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("pauseShown");
        QTest::addColumn<bool>("pauseEnabled");
        QTest::addColumn<bool>("stopEnabled");
        QTest::addColumn<bool>("seekEnabled");
        QTest::addColumn<bool>("finishEnabled");
        QTest::addColumn<bool>("clockOn");
        QTest::addColumn<bool>("playing");
        //                                       open   add    addEn  start  startEn caption  pause  pauseEn stop   seek   finish clock  playing
        QTest::newRow("NoMedia") << "" << true << false << true << true << false << "开始" << false << true << false
                                 << false << false << false << false;
        QTest::newRow("Ready") << "o" << false << true << true << true << true << "开始" << false << true << true
                               << true << false << false << false;
        QTest::newRow("Playing") << "os" << false << true << true << false << true << "继续" << true << true << true
                                 << true << false << true << true;
        QTest::newRow("Paused") << "osp" << false << true << true << true << true << "继续" << false << true << true
                                << true << false << true << false;
        QTest::newRow("Continued") << "ospc" << false << true << true << false << true << "继续" << true << true << true
                                   << true << false << true << true;
        QTest::newRow("Stopped") << "osx" << false << true << true << true << true << "开始" << false << true << false
                                 << true << false << true << false;
        QTest::newRow("Stopped from Ready") << "ox" << false << true << true << true << true << "开始" << false << true
                                            << false << true << false << false << false;
        QTest::newRow("Restarted") << "osxs" << false << true << true << false << true << "继续" << true << true << true
                                   << true << false << true << true;
        QTest::newRow("Finished while playing") << "osm" << false << true << false << false << false << "继续" << true
                                                << false << false << false << true << true << false;
        QTest::newRow("Finished while paused") << "ospm" << false << true << false << true << false << "继续" << false
                                               << false << false << false << true << true << false;
        QTest::newRow("Finished without media") << "m" << true << false << false << true << false << "开始" << false
                                                << false << false << false << true << false << false;
    }

    // The playback state lives in the buttons.
    void playbackStates()
    {
        QFETCH(QString, steps);
        FrmSrt_2* f = load({QStringLiteral("only")}, false);
        for (QChar step : steps) {
            switch (step.toLatin1()) {
            case 'o':
                openMedia(f);
                break;
            case 's':
                f->CmdStart->click();
                break;
            case 'c':
                f->CmdStart->click();
                break;
            case 'p':
                f->CmdPause->click();
                break;
            case 'x':
                f->CmdStop->click();
                break;
            case 'm':
                f->MarkStart();
                f->MarkEnd();
                break;
            }
        }
        QTEST(f->CmdOpenMedia->isVisibleTo(f), "openShown");
        QVERIFY(f->CmdOpenMedia->isEnabled());
        QTEST(f->CmdAdd->isVisibleTo(f), "addShown");
        QTEST(f->CmdAdd->isEnabled(), "addEnabled");
        QTEST(f->CmdStart->isVisibleTo(f), "startShown");
        QTEST(f->CmdStart->isEnabled(), "startEnabled");
        QTEST(f->CmdStart->text(), "caption");
        QTEST(f->CmdPause->isVisibleTo(f), "pauseShown");
        QTEST(f->CmdPause->isEnabled(), "pauseEnabled");
        QTEST(f->CmdStop->isEnabled(), "stopEnabled");
        QTEST(f->CmdForward->isEnabled(), "seekEnabled");
        QTEST(f->CmdBackward->isEnabled(), "seekEnabled");
        QTEST(f->CmdFinish->isEnabled(), "finishEnabled");
        QTEST(f->Timer1->isActive(), "clockOn");
        QTEST(player()->playing, "playing");
        QVERIFY(f->CmdAdd2->isVisibleTo(f));
        // Exactly one of the two buttons at the shared place is shown.
        QVERIFY(f->CmdStart->isVisibleTo(f) != f->CmdPause->isVisibleTo(f));
        QVERIFY(f->Timer2->isActive());
        QVERIFY(f->Timer_Hotkey->isActive());
    }

    void transportCallsThePlayer()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        openMedia(f, QStringLiteral("/m/a.wav"));
        QCOMPARE(f->MediaPath, QStringLiteral("/m/a.wav"));
        QCOMPARE(player()->calls, (QStringList{"url:/m/a.wav", "stop"}));
        player()->calls.clear();

        f->CmdStart->click(); // "开始": the file is loaded afresh
        player()->position = 8.0;
        f->CmdPause->click();
        QCOMPARE(f->LastPosition, 8.0);
        f->CmdStart->click(); // "继续": from where it was
        f->CmdForward->click();
        QCOMPARE(player()->position, 13.0);
        f->CmdStop->click();
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:00.000"));
        QCOMPARE(player()->position, -1.0);
        QCOMPARE(player()->calls, (QStringList{"url:/m/a.wav", "play", "pause", "play", "seek:13", "stop", "seek:-1"}));
    }

    // A cancel shows the dialog once more; a second cancel changes nothing.
    void openMediaCancels()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(std::nullopt);
        f->CmdOpenMedia->click();
        QCOMPARE(countCalls(QStringLiteral("open")), 2);
        for (const DialogCall& c : env->dialogs.calls) {
            QVERIFY(c.cancelError);
            QVERIFY(c.title.isEmpty());
            QCOMPARE(c.filter, kMediaFileTypes);
        }
        QVERIFY(f->CmdOpenMedia->isVisibleTo(f));
        QVERIFY(!f->CmdStart->isEnabled());
        QVERIFY(f->MediaPath.isEmpty());
        QVERIFY(player()->calls.isEmpty());

        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(QStringLiteral("/m/b.mp4"));
        f->CmdOpenMedia->click();
        QCOMPARE(countCalls(QStringLiteral("open")), 4);
        QCOMPARE(f->MediaPath, QStringLiteral("/m/b.mp4"));
        QVERIFY(f->CmdOpenMedia->isHidden());
        QVERIFY(f->CmdStart->isEnabled());
    }

    void openMediaRefusedFile()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        player()->failOpen = true;
        env->dialogs.answerOpen(QStringLiteral("/m/text.mp3"));
        env->dialogs.answerOpen(QStringLiteral("/m/good.mp3"));
        env->dialogs.during = [this](const DialogCall& c) {
            if (c.kind == QLatin1String("message"))
                player()->failOpen = false;
        };
        f->CmdOpenMedia->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("非法视频/音频文件!")});
        QCOMPARE(lastMessage()->icon, MsgIcon::Exclamation);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(countCalls(QStringLiteral("open")), 2);
        QCOMPARE(f->MediaPath, QStringLiteral("/m/good.mp3"));
        QVERIFY(f->CmdStart->isEnabled());

        // Refused, then cancelled twice: everything as before.
        FrmSrt_2* g = load({QStringLiteral("a")});
        env->dialogs.during = nullptr;
        player()->failOpen = true;
        env->dialogs.answerOpen(QStringLiteral("/m/text.mp3"));
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(std::nullopt);
        g->CmdOpenMedia->click();
        QVERIFY(g->CmdOpenMedia->isVisibleTo(g));
        QVERIFY(g->CmdAdd->isHidden());
        QVERIFY(!g->CmdStart->isEnabled());
        QVERIFY(!g->CmdStop->isEnabled());
        QVERIFY(g->MediaPath.isEmpty());
    }

    // A player that can play nothing has told the user why: the form blames
    // no file and does not ask for another one.
    // The key reader may have to ask the desktop for F9/F10: only while
    // the form lives.
    void marksWithKeysOnlyWhileOpen()
    {
        QCOMPARE(env->keys.marking, 0);
        FrmSrt_2* f = load({QStringLiteral("a")});
        QCOMPARE(env->keys.marking, 1);
        f->discard();
        QCOMPARE(env->keys.marking, 0);
    }

    void openMediaWithoutPlayer()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        player()->failOpen = true;
        player()->missing = true;
        env->dialogs.answerOpen(QStringLiteral("/m/song.mp3"));
        f->CmdOpenMedia->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{});
        QCOMPARE(countCalls(QStringLiteral("open")), 1);
        QVERIFY(env->dialogs.allAnswersUsed());
        QVERIFY(f->MediaPath.isEmpty());
        QVERIFY(f->CmdOpenMedia->isVisibleTo(f));
        QVERIFY(!f->CmdStart->isEnabled());
    }

    void startOrPauseFailure_data()
    {
        QTest::addColumn<bool>("pauseFails");
        QTest::addColumn<QString>("caption");
        QTest::newRow("start") << false << "开始";
        QTest::newRow("pause") << true << "继续";
    }

    void startOrPauseFailure()
    {
        QFETCH(bool, pauseFails);
        QFETCH(QString, caption);
        FrmSrt_2* f = load({QStringLiteral("a")});
        openMedia(f);
        if (pauseFails) {
            f->CmdStart->click();
            player()->failPause = true;
        } else {
            player()->failPlay = true;
        }
        env->dialogs.calls.clear();
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(std::nullopt);
        (pauseFails ? f->CmdPause : f->CmdStart)->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("非法视频/音频文件!"));
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].kind, QStringLiteral("open"));
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QVERIFY(f->CmdPause->isHidden());
        QCOMPARE(f->CmdStart->text(), caption);
    }

    void followTick()
    {
        FrmSrt_2* f = load(numbered(3));
        // No media: nothing moves, nothing starts.
        f->FollowTick();
        QVERIFY(player()->calls.isEmpty());

        // Ready: the player's own controls moved the position; the file
        // starts afresh from the beginning.
        openMedia(f);
        player()->calls.clear();
        player()->position = 1.0;
        f->FollowTick();
        QCOMPARE(player()->calls, (QStringList{"url:/media/song.mp3", "play"}));
        QVERIFY(f->CmdPause->isVisibleTo(f));
        QVERIFY(f->Timer1->isActive());
        QCOMPARE(f->LastPosition, 0.0);

        // Playing: a moving position is normal.
        player()->calls.clear();
        player()->position = 2.0;
        f->FollowTick();
        QVERIFY(player()->calls.isEmpty());
        QCOMPARE(f->LastPosition, 2.0);

        // Paused, then 5 s forward: playback resumes from the new position.
        player()->position = 10.0;
        f->CmdPause->click();
        f->FollowTick();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        f->CmdForward->click();
        f->FollowTick();
        QCOMPARE(player()->calls, (QStringList{"pause", "seek:15", "play"}));
        QVERIFY(f->CmdPause->isVisibleTo(f));
        QCOMPARE(f->LastPosition, 15.0);

        // Stopped: the position reads -1 until the next start.
        f->CmdStop->click();
        player()->calls.clear();
        f->FollowTick();
        f->FollowTick();
        QVERIFY(player()->calls.isEmpty());
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QCOMPARE(f->CmdStart->text(), QStringLiteral("开始"));
    }

    // After a stop the clock shows zero; F9 takes the parts of the last tick.
    void stopThenF9TakesLastClockValue()
    {
        FrmSrt_2* f = load(numbered(2));
        openMedia(f);
        f->CmdStart->click();
        clock(f, 4.25);
        f->CmdStop->click();
        f->ClockTick();
        QCOMPARE(f->LblNow->text(), QStringLiteral("00:00:00.000"));
        f9(f);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(4.25));
    }

    // The last F10 given while paused stops the player; the follow tick
    // must not take the stop for a move and start playing again.
    void lastEndWhilePausedDoesNotRestart()
    {
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b")});
        openMedia(f);
        f->CmdStart->click();
        timeLine(f, 1.0, 2.0);
        clock(f, 3.0);
        f9(f);
        player()->position = 4.0;
        f->CmdPause->click();
        clock(f, 4.0);
        player()->calls.clear();
        f10(f);
        QVERIFY(f->timingFinished());
        QCOMPARE(player()->position, 0.0);
        for (int i = 0; i < 3; ++i)
            f->FollowTick();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("stop")});
        QVERIFY(!player()->playing);
        QVERIFY(f->CmdFinish->isEnabled());
        QVERIFY(!f->CmdStart->isEnabled());
    }

    void jumpBack_data()
    {
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("kept");
        QTest::newRow("example") << QList<double>{1.0, 5.0, 7.4, 9.8} << 12.3 << 2;
        QTest::newRow("start equal to the millisecond") << QList<double>{1.0, 7.3005, 9.0} << 12.3 << 1;
        QTest::newRow("start a millisecond earlier") << QList<double>{1.0, 7.2995, 9.0} << 12.3 << 2;
        QTest::newRow("all earlier") << QList<double>{1.0, 2.0} << 20.0 << 2;
        QTest::newRow("within the first 5 s") << QList<double>{1.0, 2.0} << 3.0 << 0;
        QTest::newRow("from the stop position") << QList<double>{0.5, 2.0} << -1.0 << 0;
        QTest::newRow("nothing timed") << QList<double>{} << 30.0 << 0;
    }

    void jumpBack()
    {
        QFETCH(QList<double>, starts);
        QFETCH(double, position);
        QFETCH(int, kept);
        const int timed = int(starts.size());
        FrmSrt_2* f = load(numbered(timed + 2));
        openMedia(f);
        f->CmdStart->click();
        for (double s : starts)
            timeLine(f, s, s + 0.1);
        // The current line's own start is outside the timed lines.
        clock(f, position > 0 ? position : 0.0);
        f9(f);
        const TimeParts ownStart = f->timing.LineTimes[size_t(timed + 1)].start;

        player()->position = position;
        player()->calls.clear();
        f->CmdBackward->click();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:") + QString::number(position - 5)});

        QCOMPARE(f->timing.DoneCount, qint64(kept));
        QCOMPARE(f->timing.CurrentLine, qint64(kept + 1));
        for (int i = 1; i <= timed; ++i) {
            if (i <= kept) {
                QCOMPARE(f->timing.LineTimes[size_t(i)].start, timingSplit(starts[i - 1]));
                QCOMPARE(f->timing.LineTimes[size_t(i)].end, timingSplit(starts[i - 1] + 0.1));
            } else {
                QCOMPARE(f->timing.LineTimes[size_t(i)].start, TimeParts{});
                QCOMPARE(f->timing.LineTimes[size_t(i)].end, TimeParts{});
            }
        }
        QCOMPARE(f->timing.LineTimes[size_t(timed + 1)].start, ownStart);
        QCOMPARE(f->Label1->text(), kept == 0 ? QString() : QStringLiteral("l%1").arg(kept));
        QCOMPARE(f->Label2->text(), QStringLiteral("l%1").arg(kept + 1));
        QCOMPARE(f->Label3->text(), QStringLiteral("l%1").arg(kept + 2));
        QCOMPARE(textColour(f->Label2), kGrey);
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());
        QVERIFY(env->dialogs.calls.size() == 1); // only the media dialog

        // The next end mark records the kept lines only, then the new one.
        timeLine(f, 50.0, 51.0);
        QCOMPARE(f->timing.DoneCount, qint64(kept + 1));
        QCOMPARE(f->timing.LineTimes[size_t(kept + 1)].start, timingSplit(50.0));
        QByteArray expected;
        for (int i = 1; i <= kept; ++i)
            expected += recordGroup(starts[i - 1], starts[i - 1] + 0.1, QStringLiteral("l%1").arg(i));
        expected += recordGroup(50.0, 51.0, QStringLiteral("l%1").arg(kept + 1));
        QCOMPARE(readAll(record()), expected);
    }

    void secondJumpBackTakesMore()
    {
        FrmSrt_2* f = load(numbered(6));
        for (double s : {1.0, 5.0, 7.4, 9.8})
            timeLine(f, s, s + 0.1);
        player()->position = 12.3;
        f->JumpBack();
        QCOMPARE(f->timing.DoneCount, qint64(2));
        f->JumpBack(); // at 7.3, now 2.3
        QCOMPARE(f->timing.DoneCount, qint64(1));
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[2].start, TimeParts{});
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(1.0));
    }

    // A start taken after a mere seek back (the player's bar, the strip): the
    // lines that start at or after it are taken back first, the last kept
    // line ends no later than it, and the file stays in order.
    void startBeforeTimedLinesTakesThemBack_data()
    {
        QTest::addColumn<double>("at");
        QTest::addColumn<int>("kept");
        QTest::addColumn<double>("keptEnd"); // the last kept line's end; 0: unchanged
        // Lines 1..4 start at 1, 4, 8, 12 and end 2 s later.
        QTest::newRow("inside line 3") << 9.0 << 3 << 9.0;
        QTest::newRow("between lines 2 and 3") << 7.0 << 2 << 0.0;
        QTest::newRow("exactly line 3's start") << 8.0 << 2 << 0.0;
        QTest::newRow("a millisecond after line 3's start") << 8.0015 << 3 << 8.0015;
        QTest::newRow("before every line") << 0.5 << 0 << 0.0;
        QTest::newRow("after every line") << 20.0 << 4 << 0.0;
    }

    void startBeforeTimedLinesTakesThemBack()
    {
        QFETCH(double, at);
        QFETCH(int, kept);
        QFETCH(double, keptEnd);
        QPointer<FrmSrt_2> f = load(numbered(6));
        openMedia(f);
        f->CmdStart->click();
        for (double s : {1.0, 4.0, 8.0, 12.0})
            timeLine(f, s, s + 2);
        QVERIFY(!f->CmdBackStep->isEnabled());

        clock(f, at);
        f9(f);

        QCOMPARE(f->timing.DoneCount, qint64(kept));
        QCOMPARE(f->timing.CurrentLine, qint64(kept + 1));
        QCOMPARE(f->timing.LineTimes[size_t(kept + 1)].start, timingSplit(at));
        for (int i = kept + 2; i <= 5; ++i)
            QCOMPARE(f->timing.LineTimes[size_t(i)], LineTime{});
        if (kept > 0)
            QCOMPARE(f->timing.LineTimes[size_t(kept)].end,
                     timingSplit(keptEnd > 0 ? keptEnd : (QList<double>{1, 4, 8, 12}[kept - 1] + 2)));
        // The labels show the line being timed again, started.
        QCOMPARE(f->Label1->text(), kept == 0 ? QString() : QStringLiteral("l%1").arg(kept));
        QCOMPARE(f->Label2->text(), QStringLiteral("l%1").arg(kept + 1));
        QCOMPARE(f->Label3->text(), QStringLiteral("l%1").arg(kept + 2));
        QCOMPARE(textColour(f->Label2), kBlack);
        QVERIFY(f->CmdAdd2->isEnabled());

        // The record holds the kept lines only, as they now stand.
        QByteArray expected;
        for (int i = 1; i <= kept; ++i) {
            const double s = QList<double>{1, 4, 8, 12}[i - 1];
            expected += recordGroup(s, i == kept && keptEnd > 0 ? keptEnd : s + 2, QStringLiteral("l%1").arg(i));
        }
        QCOMPARE(readAll(record()), expected);

        // Timed on to the end, the SRT file is in order without overlap.
        clock(f, at + 0.5);
        f10(f);
        for (double s = at + 1; f->timing.CurrentLine <= 6; s += 1)
            timeLine(f, s, s + 0.5);
        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QCOMPARE(srtProblems(readAll(out), SrtOrder::InOrder), QStringList());
    }

    // An end before the line's start (a seek back between F9 and F10) is
    // refused: the line keeps waiting for its end.
    void endBeforeStartIsRefused()
    {
        FrmSrt_2* f = load(numbered(3));
        openMedia(f);
        f->CmdStart->click();
        clock(f, 5.0);
        f9(f);
        clock(f, 3.0);
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.LineTimes[1].end, TimeParts{});
        QVERIFY(f->CmdAdd2->isEnabled());
        clock(f, 6.0);
        f10(f);
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(6.0));
    }

    // 返回上一步 hands the lines, edits included, back to step 1 without a
    // question; it is there only while no line is timed.
    void backStepReturnsTheLines()
    {
        QPointer<FrmSrt_2> f = load(numbered(3));
        QSignalSpy back(f.data(), &FrmSrt_2::backRequested);
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        QCOMPARE(f->CmdBackStep->text(), QStringLiteral("返回上一步"));
        QVERIFY(f->CmdBackStep->isEnabled());
        // Clear of every designed control.
        for (QWidget* w : f->findChildren<QWidget*>())
            if (w != f->CmdBackStep && w != f->Image1 && w->isVisibleTo(f) && w->parentWidget() == f)
                QVERIFY2(!w->geometry().intersects(f->CmdBackStep->geometry()), qPrintable(w->objectName()));

        env->dialogs.answerPrompt(QStringLiteral("new"));
        f->CmdSrtAdd->click();
        openMedia(f);
        f->CmdStart->click();
        timeLine(f, 1.0, 2.0);
        QVERIFY(!f->CmdBackStep->isEnabled());
        player()->position = 3.0;
        f->JumpBack();
        QVERIFY(f->CmdBackStep->isEnabled());

        env->dialogs.calls.clear();
        f->CmdBackStep->click();
        QVERIFY(env->dialogs.calls.empty());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(back.count(), 1);
        QCOMPARE(back.at(0).at(0).toStringList(), (QStringList{QStringLiteral("l1"), QStringLiteral("new"),
                                                               QStringLiteral("l2"), QStringLiteral("l3")}));
        flushDeletes();
        QVERIFY(f.isNull());
    }

    void insertion_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("text") << 3 << 1 << "new"
                              << "new";
        QTest::newRow("<br>") << 3 << 1 << "<br>"
                              << "";
        QTest::newRow("<BR>") << 3 << 2 << "<BR>"
                              << "";
        QTest::newRow("<Br>") << 3 << 1 << "<Br>"
                              << "";
        QTest::newRow("<bR>") << 3 << 1 << "<bR>"
                              << "";
        QTest::newRow("br with blank") << 3 << 1 << "<br> "
                                       << "<br> ";
        QTest::newRow("blanks only") << 3 << 1 << "   "
                                     << "   ";
        QTest::newRow("at the last line") << 3 << 3 << "z"
                                          << "z";
        QTest::newRow("one line") << 1 << 1 << "z"
                                  << "z";
    }

    void insertion()
    {
        QFETCH(int, lineCount);
        QFETCH(int, current);
        QFETCH(QString, answer);
        QFETCH(QString, inserted);
        FrmSrt_2* f = load(numbered(lineCount));
        for (int i = 1; i < current; ++i)
            timeLine(f, i, i + 0.5);
        const std::vector<LineTime> before = f->timing.LineTimes;
        env->dialogs.answerPrompt(answer);
        f->CmdSrtAdd->click();

        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("prompt"));
        QCOMPARE(env->dialogs.calls[0].text, kInsertMessage);
        QCOMPARE(env->dialogs.calls[0].title, QStringLiteral("请输入字幕"));

        QStringList expected = numbered(lineCount);
        expected.insert(current, inserted);
        QCOMPARE(lines(f), expected);
        QCOMPARE(f->timing.LineCount, qint64(lineCount + 1));
        QCOMPARE(f->timing.LineTexts[size_t(lineCount + 2)], kEnd);
        QCOMPARE(f->timing.CurrentLine, qint64(current));
        QCOMPARE(f->timing.DoneCount, qint64(current - 1));
        QCOMPARE(f->Label2->text(), QStringLiteral("l%1").arg(current));
        QCOMPARE(f->Label3->text(), inserted);
        // Marks stay with their slots.
        for (size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(f->timing.LineTimes[i].start, before[i].start);
            QCOMPARE(f->timing.LineTimes[i].end, before[i].end);
        }
    }

    // The edit pauses first; a started line keeps its mark and colour.
    void insertionWhilePlayingAfterF9()
    {
        FrmSrt_2* f = load(numbered(3));
        openMedia(f);
        f->CmdStart->click();
        clock(f, 2.0);
        f9(f);
        player()->calls.clear();
        env->dialogs.answerPrompt(QStringLiteral("new"));
        f->CmdSrtAdd->click();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QCOMPARE(f->CmdStart->text(), QStringLiteral("继续"));
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(2.0));
        QCOMPARE(textColour(f->Label2), kBlack);
        QVERIFY(f->CmdAdd2->isEnabled());
        QCOMPARE(f->Label3->text(), QStringLiteral("new"));
        // The new line is timed next.
        clock(f, 3.0);
        f10(f);
        QCOMPARE(f->Label2->text(), QStringLiteral("new"));
    }

    void insertionCancelledStaysPaused()
    {
        FrmSrt_2* f = load(numbered(3));
        openMedia(f);
        f->CmdStart->click();
        player()->calls.clear();
        env->dialogs.answerPrompt(QString());
        f->CmdSrtAdd->click();
        QCOMPARE(lines(f), numbered(3));
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QVERIFY(!player()->playing);
        QVERIFY(f->CmdStart->isVisibleTo(f));
        QVERIFY(f->CmdPause->isHidden());
    }

    void insertionRefusedAfterFinish()
    {
        FrmSrt_2* f = load(numbered(2));
        openMedia(f);
        f->CmdStart->click();
        timeLine(f, 1.0, 2.0);
        timeLine(f, 3.0, 4.0);
        env->dialogs.calls.clear();
        player()->calls.clear();
        f->CmdSrtAdd->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("计时已完成，无法添加字幕"));
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[0].buttons, MsgButtons::Ok);
        QCOMPARE(lines(f), numbered(2));
        QCOMPARE(f->timing.LineCount, qint64(2));
        QVERIFY(player()->calls.isEmpty());
        QCOMPARE(f->Label2->text(), QStringLiteral("l2"));
        QCOMPARE(f->Label3->text(), kEnd);
    }

    void deletion_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("10 lines at line 7") << 10 << 7 << true;
        QTest::newRow("10 lines at line 8") << 10 << 8 << false;
        QTest::newRow("10 lines at line 10") << 10 << 10 << false;
        QTest::newRow("4 lines at line 1") << 4 << 1 << true;
        QTest::newRow("3 lines at line 1") << 3 << 1 << false;
        QTest::newRow("one line") << 1 << 1 << false;
        QTest::newRow("no lines") << 0 << 1 << false;
        QTest::newRow("finished") << 3 << 4 << false;
    }

    void deletion()
    {
        QFETCH(int, lineCount);
        QFETCH(int, current);
        QFETCH(bool, allowed);
        FrmSrt_2* f = load(lineCount ? numbered(lineCount) : QStringList{QString()});
        for (int i = 1; i < current; ++i)
            timeLine(f, i, i + 0.5);
        QCOMPARE(f->timing.CurrentLine, qint64(current));
        env->dialogs.calls.clear();
        if (allowed)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdSrtDel->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        const DialogCall& c = env->dialogs.calls[0];
        QCOMPARE(c.icon, MsgIcon::Exclamation);
        if (!allowed) {
            QCOMPARE(c.text, QStringLiteral("无法删除下一行字幕"));
            QCOMPARE(c.buttons, MsgButtons::Ok);
            QCOMPARE(lines(f), numbered(lineCount));
            return;
        }
        QCOMPARE(c.text,
                 QStringLiteral("确定要删除下一行字幕？") + QLatin1Char('\n') + QStringLiteral("l%1").arg(current + 1));
        QCOMPARE(c.buttons, MsgButtons::YesNo);
        QStringList expected = numbered(lineCount);
        expected.removeAt(current);
        QCOMPARE(lines(f), expected);
        QCOMPARE(f->timing.LineCount, qint64(lineCount - 1));
        QCOMPARE(f->timing.LineTexts[size_t(lineCount)], kEnd);
        QCOMPARE(f->timing.CurrentLine, qint64(current));
        QCOMPARE(f->Label3->text(), QStringLiteral("l%1").arg(current + 2));
    }

    void deletionAnsweredNoAndPauses()
    {
        FrmSrt_2* f = load(numbered(5));
        openMedia(f);
        f->CmdStart->click();
        player()->calls.clear();
        env->dialogs.answerMessage(MsgResult::No);
        f->CmdSrtDel->click();
        QCOMPARE(player()->calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(lines(f), numbered(5));
        QVERIFY(f->CmdStart->isVisibleTo(f));
    }

    void fontChoice()
    {
        FrmSrt_2* f = load(numbered(3));
        FontDialogState chosen;
        chosen.fontName = kKai;
        chosen.fontSize = 24;
        chosen.bold = true;
        chosen.italic = false;
        chosen.underline = true;
        chosen.strikethru = true;
        env->dialogs.answerFont(chosen);
        f->CmdFont->click();
        QCOMPARE(env->dialogs.calls.back().kind, QStringLiteral("font"));
        QCOMPARE(env->dialogs.calls.back().text, kHei); // preset from Label2
        for (QLabel* l : {f->Label1, f->Label2, f->Label3}) {
            QCOMPARE(l->font().family(), kKai);
            QCOMPARE(l->font().pointSizeF(), 24.0);
            QVERIFY(l->font().bold());
            QVERIFY(!l->font().italic());
            QVERIFY(!l->font().underline());
            QVERIFY(!l->font().strikeOut());
        }
        QCOMPARE(f->Label4->font().family(), kHei);
        QCOMPARE(f->Label4->font().pointSizeF(), 18.0);
        QVERIFY(!f->Label4->font().bold());
        QCOMPARE(f->LblNow->font().family(), kSong);

        // A cancel gives back the preset name and size and the bold the
        // dialog last held: nothing changes.
        env->dialogs.answerFont(std::nullopt);
        f->CmdFont->click();
        QCOMPARE(env->dialogs.calls.back().text, kKai);
        QCOMPARE(f->CommonDialog3.flags, 259);
        QCOMPARE(f->CommonDialog3.fontSize, 24.0);
        QVERIFY(!f->CommonDialog3.underline);
        QVERIFY(!f->CommonDialog3.strikethru);
        for (QLabel* l : {f->Label1, f->Label2, f->Label3}) {
            QCOMPARE(l->font().family(), kKai);
            QCOMPARE(l->font().pointSizeF(), 24.0);
            QVERIFY(l->font().bold());
        }

        // The choice survives a resize of the form.
        f->resize(f->width() * 2, f->height() * 2);
        QCOMPARE(f->Label2->font().family(), kKai);
        QCOMPARE(f->Label2->font().pointSizeF(), 24.0);
    }

    void fontCancelAtFirst()
    {
        FrmSrt_2* f = load(numbered(2));
        env->dialogs.answerFont(std::nullopt);
        f->CmdFont->click();
        for (QLabel* l : {f->Label1, f->Label2, f->Label3}) {
            QCOMPARE(l->font().family(), kHei);
            QCOMPARE(l->font().pointSizeF(), 18.0);
            QVERIFY(!l->font().bold());
            QVERIFY(!l->font().italic());
        }
    }

    // The controls follow the form's size.
    void resizeScalesControls()
    {
        FrmSrt_2* f = load(numbered(2));
        QCOMPARE(f->CmdFinish->geometry(), twipsRect(9360, 4440, 975, 495));
        f->resize(f->width() * 2, f->height() * 2);
        const QRect g = f->CmdFinish->geometry();
        QVERIFY2(qAbs(g.x() - 2 * px(9360)) <= 2 && qAbs(g.width() - 2 * px(975)) <= 2,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
        QVERIFY(qAbs(g.y() - 2 * px(4440)) <= 2);
    }

    // A whole session: hand-written SRT bytes, record file, clean-up.
    void sessionWritesSrt()
    {
        QPointer<FrmSrt_2> f = load({QStringLiteral("早上好"), QStringLiteral("Good morning, everyone"), QString(),
                                     QString(), QStringLiteral("\"q\", x")});
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        openMedia(f);
        f->CmdStart->click();
        timeLine(f, 1.5, 3.25);
        timeLine(f, 61.25, 64.0);
        timeLine(f, 64.0625, 65.125);
        timeLine(f, 3725.5, 3726.75);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});

        // The record lacks the last line.
        QCOMPARE(readAll(record()), QByteArray(" 0 \r\n 0 \r\n 1 \r\n 500 \r\n 0 \r\n 0 \r\n 3 \r\n 250 \r\n"
                                               "\xD4\xE7\xC9\xCF\xBA\xC3\r\n"
                                               " 0 \r\n 1 \r\n 1 \r\n 250 \r\n 0 \r\n 1 \r\n 4 \r\n 0 \r\n"
                                               "Good morning, everyone\r\n"
                                               " 0 \r\n 1 \r\n 4 \r\n 62 \r\n 0 \r\n 1 \r\n 5 \r\n 125 \r\n"
                                               "\r\n"));

        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        const DialogCall* save = nullptr;
        for (const DialogCall& c : env->dialogs.calls)
            if (c.kind == QLatin1String("save"))
                save = &c;
        QVERIFY(save);
        QCOMPARE(save->title, QStringLiteral("另存为"));
        QCOMPARE(save->filter, QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt|"
                                              "WebVTT字幕文件 (*.vtt)|*.vtt|LRC歌词文件 (*.lrc)|*.lrc|"
                                              "ASS字幕文件 (*.ass)|*.ass"));
        QVERIFY(!save->cancelError);

        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:01,500 --> 00:00:03,250\r\n\xD4\xE7\xC9\xCF\xBA\xC3\r\n\r\n"
                                          "2\r\n00:01:01,250 --> 00:01:04,000\r\nGood morning, everyone\r\n\r\n"
                                          "3\r\n00:01:04,062 --> 00:01:05,125\r\n\r\n\r\n"
                                          "4\r\n01:02:05,500 --> 01:02:06,750\r\n\"q\", x\r\n\r\n"));
        QVERIFY(!QFile::exists(record()));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(lastMessage()->icon, MsgIcon::Information);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(menu.count(), 1);
        flushDeletes();
        QVERIFY(f.isNull());
    }

    // Entry numbers have no leading zeros.
    void tenEntries()
    {
        FrmSrt_2* f = load(numbered(10));
        for (int i = 1; i <= 9; ++i) {
            clock(f, i);
            hotkeys(f, {kVkF9, kVkF10});
        }
        clock(f, 9.5);
        f->MarkStart();
        f->MarkEnd();
        QVERIFY(f->timingFinished());
        const QString out = work(QStringLiteral("ten.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        const QByteArray bytes = readAll(out);
        QVERIFY(bytes.startsWith("1\r\n00:00:01,000 --> 00:00:01,000\r\nl1\r\n\r\n2\r\n"));
        QVERIFY(bytes.endsWith("\r\n10\r\n00:00:09,500 --> 00:00:09,500\r\nl10\r\n\r\n"));
    }

    void overwriteQuestion()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        const QString existing = work(QStringLiteral("old.srt"));
        const QString fresh = work(QStringLiteral("new.srt"));
        writeAll(existing, "old");
        env->dialogs.calls.clear();

        // No: the dialog again; a cancel then writes nothing.
        env->dialogs.answerSave(existing);
        env->dialogs.answerMessage(MsgResult::No);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[1].text, QStringLiteral("文件已存在，是否覆盖？"));
        QCOMPARE(env->dialogs.calls[1].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].buttons, MsgButtons::YesNo);
        QCOMPARE(env->dialogs.calls[2].kind, QStringLiteral("save"));
        QCOMPARE(readAll(existing), QByteArray("old"));
        QVERIFY(f->isVisible());

        // No, then a new name: written there without a question.
        env->dialogs.answerSave(existing);
        env->dialogs.answerMessage(MsgResult::No);
        env->dialogs.answerSave(fresh);
        f->CmdFinish->click();
        QCOMPARE(readAll(existing), QByteArray("old"));
        QCOMPARE(readAll(fresh), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"));
    }

    // The save dialog starts on the remembered code page; the type chosen
    // there is remembered and decides the bytes of the file.
    void finishEncoding_data()
    {
        const QByteArray head("1\r\n00:00:01,500 --> 00:00:03,250\r\n");
        const QByteArray gbk = head + QByteArray::fromHex("D4E7C9CFBAC3") + "\r\n\r\n"; // 早上好
        const QByteArray utf8 = head + QByteArray::fromHex("E697A9E4B88AE5A5BD") + "\r\n\r\n";
        QTest::addColumn<SrtEncoding>("remembered");
        QTest::addColumn<int>("answered"); // -1: the type the dialog started on
        QTest::addColumn<int>("offered");
        QTest::addColumn<SrtEncoding>("stored");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("GBK remembered and kept") << SrtEncoding::Gbk << -1 << 0 << SrtEncoding::Gbk << gbk;
        QTest::newRow("UTF-8 remembered and kept") << SrtEncoding::Utf8 << -1 << 1 << SrtEncoding::Utf8 << utf8;
        QTest::newRow("GBK remembered, UTF-8 chosen") << SrtEncoding::Gbk << 1 << 0 << SrtEncoding::Utf8 << utf8;
        QTest::newRow("UTF-8 remembered, GBK chosen") << SrtEncoding::Utf8 << 0 << 1 << SrtEncoding::Gbk << gbk;
    }

    void finishEncoding()
    {
        QFETCH(SrtEncoding, remembered);
        QFETCH(int, answered);
        QFETCH(int, offered);
        QFETCH(SrtEncoding, stored);
        QFETCH(QByteArray, written);
        env->settings.encoding = remembered;
        FrmSrt_2* f = load({QStringLiteral("早上好")});
        timeLine(f, 1.5, 3.25);
        env->dialogs.calls.clear();
        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(out, answered);
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.at(0).kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls.at(0).fileType, offered);
        QCOMPARE(readAll(out), written);
        QCOMPARE(env->settings.encoding, stored);
    }

    // Shown again after "No" to the overwrite question, the dialog starts on
    // the type chosen the first time; a cancel then keeps that choice.
    void finishAskedAgainKeepsType()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        const QString existing = work(QStringLiteral("old.srt"));
        writeAll(existing, "old");
        env->dialogs.calls.clear();
        env->dialogs.answerSave(existing, 1);
        env->dialogs.answerMessage(MsgResult::No);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[0].fileType, 0);
        QCOMPARE(env->dialogs.calls[2].kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls[2].fileType, 1);
        QCOMPARE(env->settings.encoding, SrtEncoding::Utf8);
        QCOMPARE(readAll(existing), QByteArray("old"));
    }

    // Where the desktop put other keys in place of F9/F10 (a Wayland
    // portal), the form says which, under the mark buttons; it follows
    // what the key reader reports while the form is open.
    void desktopMarkKeys_data()
    {
        QTest::addColumn<QString>("f9");
        QTest::addColumn<QString>("f10");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown"); // empty: the note is hidden
        const QString none;
        QTest::newRow("nothing reported") << none << none << none << none;
        QTest::newRow("F9 and F10 as asked") << "F9"
                                             << "F10" << none << none;
        QTest::newRow("f9 in small letters") << "f9" << none << none << none;
        QTest::newRow("start key replaced") << "Ctrl+M"
                                            << "F10" << none << QStringLiteral("本句开始键：Ctrl+M");
        QTest::newRow("end key replaced") << none << "Shift+F10" << none << QStringLiteral("本句结束键：Shift+F10");
        QTest::newRow("both replaced") << "Ctrl+M"
                                       << "Ctrl+N" << none << QStringLiteral("本句开始键：Ctrl+M　本句结束键：Ctrl+N");
        QTest::newRow("a name that looks like markup")
            << "<b>M</b>" << none << none << QStringLiteral("本句开始键：<b>M</b>");
        QTest::newRow("desktop gives no global keys")
            << none << none << PortalKeyState::kOwnWindowsOnly << PortalKeyState::kOwnWindowsOnly;
    }

    void desktopMarkKeys()
    {
        QFETCH(QString, f9);
        QFETCH(QString, f10);
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        FrmSrt_2* f = load({QStringLiteral("a")});
        QVERIFY(f->LblMarkKeys->isHidden());
        env->keys.triggers = {{kVkF9, f9}, {kVkF10, f10}};
        env->keys.noticeText = notice;
        f->pollMarkKeys();
        QCOMPARE(f->LblMarkKeys->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty()) {
            QCOMPARE(f->LblMarkKeys->text(), shown);
            QCOMPARE(f->LblMarkKeys->textFormat(), Qt::PlainText);
        }
        // The desktop takes its keys back (the portal went away).
        env->keys.triggers.clear();
        env->keys.noticeText.clear();
        f->pollMarkKeys();
        QVERIFY(f->LblMarkKeys->isHidden());
    }

    // The note lies under the mark buttons and covers no control shown at
    // the designed size.
    void desktopMarkKeysPlace()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        openMedia(f);
        env->keys.triggers = {{kVkF9, QStringLiteral("Ctrl+M")}, {kVkF10, QStringLiteral("Ctrl+N")}};
        f->pollMarkKeys();
        const QRect note = f->LblMarkKeys->geometry();
        QCOMPARE(note, twipsRect(2280, 4935, 4815, 195));
        QVERIFY(note.top() >= f->CmdAdd->geometry().bottom() && note.left() <= f->CmdAdd->geometry().left());
        for (QWidget* w : f->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w == f->LblMarkKeys || w == f->Image1 || w->isHidden())
                continue;
            QVERIFY2(!w->geometry().intersects(note), qPrintable(w->objectName()));
        }
    }

    void overwriteYes()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        const QString existing = work(QStringLiteral("old.srt"));
        writeAll(existing, "old content that is longer than the new one, much longer indeed");
        env->dialogs.answerSave(existing);
        env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdFinish->click();
        QCOMPARE(readAll(existing), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
    }

    // The media dialog opens where media was last chosen (by either
    // workflow), both times it comes, and a choice moves that folder.
    void mediaDialogStartsInLastMediaFolder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing chosen yet") << QString();
        QTest::newRow("chosen earlier") << QStringLiteral("/films");
    }

    void mediaDialogStartsInLastMediaFolder()
    {
        QFETCH(QString, before);
        FrmSrt_2* f = load({QStringLiteral("a")});
        env->lastFolders.media = before;
        env->dialogs.answerOpen(std::nullopt);
        env->dialogs.answerOpen(QStringLiteral("/other/影片/clip.mp4"));
        f->CmdOpenMedia->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(2));
        for (const DialogCall& c : env->dialogs.calls) {
            QCOMPARE(c.kind, QStringLiteral("open"));
            QCOMPARE(c.startFolder, before);
            QVERIFY(c.proposedName.isEmpty());
        }
        QCOMPARE(env->lastFolders.media, QStringLiteral("/other/影片"));
        QCOMPARE(f->MediaPath, QStringLiteral("/other/影片/clip.mp4"));
    }

    // The save dialog opens in the media's folder and proposes the media's
    // name as an SRT file.
    void finishDialogStartsBesideMedia_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("video") << "/films/影片/clip.final.mp4"
                               << "/films/影片"
                               << "clip.final.srt";
        QTest::newRow("no extension") << "/films/clip"
                                      << "/films"
                                      << "clip.srt";
        QTest::newRow("no media opened") << ""
                                         << ""
                                         << "";
    }

    void finishDialogStartsBesideMedia()
    {
        QFETCH(QString, media);
        QFETCH(QString, folder);
        QFETCH(QString, proposed);
        FrmSrt_2* f = load({QStringLiteral("a")});
        env->lastFolders.media = QStringLiteral("/elsewhere");
        if (!media.isEmpty()) {
            openMedia(f, media);
            f->CmdStart->click();
        }
        timeLine(f, 1.0, 2.0);
        env->dialogs.calls.clear();
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls[0].startFolder, folder);
        QCOMPARE(env->dialogs.calls[0].proposedName, proposed);
    }

    // A typed name without an extension is saved as an SRT file, and the
    // overwrite question is about that file; any typed extension stays.
    void typedNameGetsSrtExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("existing");
        QTest::newRow("bare name") << "clip"
                                   << "clip.srt" << false;
        QTest::newRow("bare name of an existing SRT: asked") << "old"
                                                             << "old.srt" << true;
        QTest::newRow("own extension") << "clip.srt"
                                       << "clip.srt" << false;
        QTest::newRow("other extension") << "clip.txt"
                                         << "clip.txt" << false;
        QTest::newRow("work file stem") << "srt"
                                        << "srt.srt" << false;
    }

    void typedNameGetsSrtExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(bool, existing);
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        if (existing)
            writeAll(work(saved), "old");
        env->dialogs.calls.clear();
        env->dialogs.answerSave(work(typed));
        if (existing)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdFinish->click();
        QCOMPARE(readAll(work(saved)), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"));
        if (typed != saved)
            QVERIFY(!QFile::exists(work(typed)));
        QStringList said;
        if (existing)
            said << QStringLiteral("文件已存在，是否覆盖？");
        said << QStringLiteral("保存成功！");
        QCOMPARE(env->dialogs.messageTexts(), said);
    }

    void workFileRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("makesrt2.tmp, the record") << "makesrt2.tmp" << true;
        QTest::newRow("srt.tmp") << "srt.tmp" << true;
        QTest::newRow("makesrt.sav") << "makesrt.sav" << true;
        QTest::newRow("makesrt.tmp, not on disk") << "makesrt.tmp" << false;
        QTest::newRow("makesrt.sav, not on disk") << "makesrt.sav" << false;
    }

    // A work file is refused before the overwrite question; the save dialog
    // comes again as after 否, and every file stays as it was.
    void workFileRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        FrmSrt_2* f = load({QStringLiteral("a"), QStringLiteral("b")});
        timeLine(f, 1.0, 2.0);
        timeLine(f, 3.0, 4.0);
        const QString dest = work(name);
        if (name != QLatin1String("makesrt2.tmp") && exists)
            writeAll(dest, "work file\r\n");
        QCOMPARE(QFile::exists(dest), exists);
        const QByteArray before = readAll(dest);
        const QByteArray recordBefore = readAll(record());
        env->dialogs.calls.clear();
        env->dialogs.answerSave(dest);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(3));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("save"));
        QCOMPARE(env->dialogs.calls[1].text, QStringLiteral("不能覆盖程序的工作文件，请另选文件名！"));
        QCOMPARE(env->dialogs.calls[1].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[1].buttons, MsgButtons::Ok);
        QCOMPARE(env->dialogs.calls[1].title, QStringLiteral("Velmora"));
        QCOMPARE(env->dialogs.calls[2].kind, QStringLiteral("save"));
        QCOMPARE(QFile::exists(dest), exists);
        QCOMPARE(readAll(dest), before);
        QCOMPARE(readAll(record()), recordBefore);
        QVERIFY(f->isVisible());
        QVERIFY(f->CmdFinish->isEnabled());

        // Then a name of the user's own is saved as usual.
        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(dest);
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        QCOMPARE(readAll(out), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
    }

    void saveFailure_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("destination is a folder") << true;
        QTest::newRow("folder does not exist") << false;
    }

    // A failed write is reported and loses nothing.
    void saveFailure()
    {
        QFETCH(bool, directory);
        QPointer<FrmSrt_2> f = load({QStringLiteral("a"), QStringLiteral("b")});
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        timeLine(f, 1.0, 2.0);
        timeLine(f, 3.0, 4.0);
        const QByteArray recordBefore = readAll(record());
        QVERIFY(!recordBefore.isEmpty());
        QString dest = work(QStringLiteral("missing/out.srt"));
        if (directory) {
            dest = work(QStringLiteral("folder.srt"));
            QVERIFY(QDir().mkpath(dest));
        }
        env->dialogs.calls.clear();
        env->dialogs.answerSave(dest);
        f->CmdFinish->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QCOMPARE(lastMessage()->icon, MsgIcon::Exclamation);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        flushDeletes();
        QVERIFY(f);
        QVERIFY(f->isVisible());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(readAll(record()), recordBefore);
        QCOMPARE(lines(f), (QStringList{"a", "b"}));
        QCOMPARE(f->timing.LineTimes[2].end, timingSplit(4.0));
        QVERIFY(f->CmdFinish->isEnabled());

        // Another try to a good place works.
        const QString good = work(QStringLiteral("good.srt"));
        env->dialogs.answerSave(good);
        f->CmdFinish->click();
        QCOMPARE(readAll(good), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                           "2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"));
        QCOMPARE(menu.count(), 1);
    }

    void saveCancelled()
    {
        FrmSrt_2* f = load({QStringLiteral("a")});
        timeLine(f, 1.0, 2.0);
        env->dialogs.answerSave(QString());
        f->CmdFinish->click();
        QVERIFY(f->isVisible());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kFinishedMessage});
    }

    // A record that cannot be rewritten is said at its first failure in a
    // visit; the mark is kept and the timing goes on without further boxes.
    void recordWriteFailureSaidOncePerVisit()
    {
        const QString diskError = QStringLiteral("磁盘写入错误!");
        QVERIFY(QDir().mkpath(record()));
        QPointer<FrmSrt_2> f = load(numbered(4));
        timeLine(f, 1.0, 2.0);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{diskError});
        QCOMPARE(lastMessage()->icon, MsgIcon::Exclamation);
        QCOMPARE(lastMessage()->buttons, MsgButtons::Ok);
        QCOMPARE(lastMessage()->title, QStringLiteral("Velmora"));
        QCOMPARE(f->timing.DoneCount, qint64(1));
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(2.0));
        QCOMPARE(f->Label2->text(), QStringLiteral("l2"));
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());

        // Later failures of the same visit stay silent.
        timeLine(f, 3.0, 4.0);
        timeLine(f, 5.0, 6.0);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{diskError});
        QCOMPARE(f->timing.DoneCount, qint64(3));
        QCOMPARE(f->timing.LineTimes[3].end, timingSplit(6.0));

        // A new visit says it again (leaving first gives up the unsaved marks).
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->close());
        flushDeletes();
        QVERIFY(f.isNull());
        f = load(numbered(3));
        timeLine(f, 1.0, 2.0);
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{diskError, kDiscardQuestion, diskError}));
    }

    void closeReturnsWithoutQuestion()
    {
        QPointer<FrmSrt_2> f = load(numbered(3));
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        timeLine(f, 1.0, 2.0);
        env->dialogs.answerMessage(MsgResult::Yes); // the unsaved marks are given up
        QVERIFY(f->close());
        QCOMPARE(menu.count(), 1);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kDiscardQuestion});
        QVERIFY(!f->Timer2->isActive());
        QVERIFY(!f->Timer_Hotkey->isActive());
        flushDeletes();
        QVERIFY(f.isNull());
        QVERIFY(QFile::exists(record()));
    }

    void leaving_data()
    {
        QTest::addColumn<int>("marks");
        // Empty: closing asks nothing.
        QTest::addColumn<QString>("question");
        QTest::addColumn<MsgResult>("answer");
        const QString lines = kDiscardTextQuestion;
        const QString marks = kDiscardQuestion;
        QTest::newRow("no marks, yes") << int(NoMarks) << lines << MsgResult::Yes;
        QTest::newRow("no marks, no") << int(NoMarks) << lines << MsgResult::No;
        QTest::newRow("a start mark only, yes") << int(StartOnly) << lines << MsgResult::Yes;
        QTest::newRow("a start mark only, no") << int(StartOnly) << lines << MsgResult::No;
        QTest::newRow("marks, yes") << int(Marked) << marks << MsgResult::Yes;
        QTest::newRow("marks, no") << int(Marked) << marks << MsgResult::No;
        QTest::newRow("one line finished, yes") << int(OneLineFinished) << marks << MsgResult::Yes;
        QTest::newRow("one line finished, no") << int(OneLineFinished) << marks << MsgResult::No;
        QTest::newRow("finished, no") << int(Finished) << marks << MsgResult::No;
        QTest::newRow("save failed, yes") << int(SaveFailed) << marks << MsgResult::Yes;
        QTest::newRow("save failed, no") << int(SaveFailed) << marks << MsgResult::No;
        QTest::newRow("saved") << int(Saved) << QString() << MsgResult::Yes;
    }

    // Closing with lines or end marks that no file holds asks first (makesrt.tmp
    // is gone once the form has loaded); Enter keeps the work, and No leaves
    // the form exactly as it was.
    void leaving()
    {
        QFETCH(int, marks);
        QFETCH(QString, question);
        const bool asked = !question.isEmpty();
        QFETCH(MsgResult, answer);

        QPointer<FrmSrt_2> f = load(marks == OneLineFinished ? QStringList{QStringLiteral("a")} : numbered(3));
        QSignalSpy menu(f.data(), &FrmSrt_2::mainMenuRequested);
        openMedia(f);
        f->CmdStart->click();
        if (marks == StartOnly) {
            clock(f, 1.0);
            f9(f);
        } else if (marks != NoMarks) {
            timeLine(f, 1.0, 2.0);
            if (marks != Marked && marks != OneLineFinished) {
                timeLine(f, 3.0, 4.0);
                timeLine(f, 5.0, 6.0);
            }
        }
        if (marks == SaveFailed || marks == Saved) {
            const QString dest = work(marks == Saved ? QStringLiteral("out.srt") : QStringLiteral("missing/out.srt"));
            env->dialogs.answerSave(dest);
            f->CmdFinish->click();
        }
        if (marks == Saved) {
            // The save itself closes the form, without a question.
            flushDeletes();
            QVERIFY(f.isNull());
            QCOMPARE(menu.count(), 1);
            QVERIFY(!env->dialogs.messageTexts().contains(kDiscardQuestion));
            return;
        }

        const qint64 current = f->timing.CurrentLine;
        const qint64 done = f->timing.DoneCount;
        const QString shown = f->Label2->text();
        const bool clockOn = f->Timer1->isActive();
        const QStringList playerCalls = player()->calls;
        env->dialogs.calls.clear();
        if (asked)
            env->dialogs.answerMessage(answer);

        const bool closed = f->close();

        if (!asked) {
            QVERIFY(closed);
            QVERIFY(env->dialogs.calls.empty());
            QCOMPARE(menu.count(), 1);
            return;
        }
        QCOMPARE(env->dialogs.messageTexts(), QStringList{question});
        const DialogCall* asking = lastMessage();
        QCOMPARE(asking->icon, MsgIcon::Exclamation);
        QCOMPARE(asking->buttons, MsgButtons::YesNo);
        QCOMPARE(asking->title, QStringLiteral("Velmora"));
        QCOMPARE(asking->defaultButton, MsgDefault::No);
        if (answer == MsgResult::Yes) {
            QVERIFY(closed);
            QCOMPARE(menu.count(), 1);
            flushDeletes();
            QVERIFY(f.isNull());
            return;
        }
        QVERIFY(!closed);
        flushDeletes();
        QVERIFY(f);
        QVERIFY(f->isVisible());
        QCOMPARE(menu.count(), 0);
        QCOMPARE(f->timing.CurrentLine, current);
        QCOMPARE(f->timing.DoneCount, done);
        QCOMPARE(f->Label2->text(), shown);
        QCOMPARE(f->Timer1->isActive(), clockOn);
        QVERIFY(f->Timer2->isActive());
        QVERIFY(f->Timer_Hotkey->isActive());
        QCOMPARE(player()->calls, playerCalls);

        // Asked again on the next close, and Yes then lets it go.
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->close());
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{question, question}));
        QCOMPARE(menu.count(), 1);
    }

    // Leaving the program while timing reaches this form as a quit request:
    // the same question, and No keeps the program running.
    void quitRequestAsks()
    {
        QPointer<FrmSrt_2> f = load(numbered(3));
        timeLine(f, 1.0, 2.0);
        env->dialogs.answerMessage(MsgResult::No);
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QCOMPARE(env->dialogs.messageTexts(), QStringList{kDiscardQuestion});
        flushDeletes();
        QVERIFY(f);
        QVERIFY(f->isVisible());

        env->dialogs.answerMessage(MsgResult::Yes);
        QCoreApplication::sendEvent(qApp, &quit);
        flushDeletes();
        QVERIFY(f.isNull());
        QCOMPARE(env->dialogs.messageTexts(), (QStringList{kDiscardQuestion, kDiscardQuestion}));
    }

    void longLines_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("chosenSize");
        QTest::newRow("short, designed") << 12 << false << true << true;
        QTest::newRow("65 characters, designed") << 65 << false << true << false;
        QTest::newRow("200 characters, designed") << 200 << false << false << false;
        QTest::newRow("50 characters, maximised") << 50 << true << true << true;
        QTest::newRow("65 characters, maximised") << 65 << true << true << false;
        QTest::newRow("300 characters, maximised") << 300 << true << false << false;
    }

    // A long line is shown whole where it can be (smaller if need be),
    // otherwise cut short with the whole line as the tooltip; the text stays
    // inside its label and clear of the arrow, in every label it passes.
    void longLines()
    {
        QFETCH(int, length);
        QFETCH(bool, maximised);
        QFETCH(bool, whole);
        QFETCH(bool, chosenSize);

        const QString line = chineseLine(length);
        FrmSrt_2* f = load({line, QStringLiteral("b"), QStringLiteral("c")});
        if (maximised)
            f->resize(1280, 1024);
        QCOMPARE(f->LabelFont.pointSizeF(), 18.0);

        auto check = [&](QLabel* l) {
            QCOMPARE(f->labelLine(l), line);
            QCOMPARE(l->text() == line, whole);
            QCOMPARE(l->font().pointSizeF() == 18.0, chosenSize);
            QVERIFY(l->font().pointSizeF() >= 9);
            QCOMPARE(l->font().family(), f->LabelFont.family());
            if (whole) {
                QVERIFY(l->toolTip().isEmpty());
            } else {
                QCOMPARE(l->toolTip(), line);
                QVERIFY(l->text().endsWith(QStringLiteral("…")));
                QVERIFY(line.startsWith(l->text().chopped(1)));
            }
            const QRectF text = textArea(l);
            QVERIFY2(QRectF(l->geometry()).contains(text), qPrintable(l->objectName()));
            QVERIFY2(!text.intersects(QRectF(f->Label4->geometry())), qPrintable(l->objectName()));
            const QFontMetricsF fm(l->font());
            QVERIFY(text.height() < 2.5 * fm.lineSpacing());
        };
        check(f->Label2);
        // The line moves up with an end mark and is fitted there alike.
        timeLine(f, 1.0, 2.0);
        check(f->Label1);
        QCOMPARE(f->Label2->text(), QStringLiteral("b"));
        QCOMPARE(f->Label2->font().pointSizeF(), 18.0);
    }

    // The labels follow the form's size: enlarged, a long line gets back
    // its chosen size; back at the designed size it is smaller again.
    void longLineRefitsOnResize()
    {
        const QString line = chineseLine(50);
        FrmSrt_2* f = load({line, QStringLiteral("b")});
        const QSize designed = f->size();
        const double small = f->Label2->font().pointSizeF();
        QVERIFY(small < 18);
        f->resize(1280, 1024);
        QCOMPARE(f->Label2->font().pointSizeF(), 18.0);
        QVERIFY(!textArea(f->Label2).intersects(QRectF(f->Label4->geometry())));
        f->resize(designed);
        QCOMPARE(f->Label2->font().pointSizeF(), small);
        QCOMPARE(f->Label2->text(), line);
    }

    // The font dialog starts from, and stores, the chosen font, not the
    // smaller size a long line is shown at.
    void fontChoiceWithLongLine()
    {
        const QString line = chineseLine(65);
        FrmSrt_2* f = load({QStringLiteral("a"), line});
        FontDialogState chosen;
        chosen.fontName = kKai;
        chosen.fontSize = 24;
        env->dialogs.answerFont(chosen);
        f->CmdFont->click();
        QCOMPARE(f->LabelFont.family(), kKai);
        QCOMPARE(f->LabelFont.pointSizeF(), 24.0);
        QCOMPARE(f->Label2->font().pointSizeF(), 24.0);
        QVERIFY(f->Label3->font().pointSizeF() < 24);
        QCOMPARE(f->Label3->font().family(), kKai);
        QCOMPARE(f->Label3->text(), line);

        env->dialogs.answerFont(std::nullopt);
        f->CmdFont->click();
        QCOMPARE(f->CommonDialog3.fontSize, 24.0);
        QCOMPARE(f->LabelFont.pointSizeF(), 24.0);
        QVERIFY(f->Label3->font().pointSizeF() < 24);
    }

    // A line is text, never markup.
    void linesArePlainText()
    {
        FrmSrt_2* f = load({QStringLiteral("<b>a</b>")});
        for (QLabel* l : {f->Label1, f->Label2, f->Label3})
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(f->Label2->text(), QStringLiteral("<b>a</b>"));
    }

    // No fixed ceiling on the number of lines.
    void longList()
    {
        const int n = 6000;
        FrmSrt_2* f = load(numbered(n), false);
        QCOMPARE(f->timing.LineCount, qint64(n));
        env->dialogs.answerPrompt(QStringLiteral("extra"));
        f->CmdSrtAdd->click();
        QCOMPARE(f->timing.LineCount, qint64(n + 1));
        QCOMPARE(f->timing.LineTexts[2], QStringLiteral("extra"));
        QCOMPARE(f->timing.LineTexts[size_t(n + 2)], kEnd);

        // Jump to the last lines as if the rest had been timed.
        f->timing.CurrentLine = n;
        f->timing.DoneCount = n - 1;
        f->ShowLines();
        timeLine(f, 7000.0, 7001.0);
        QCOMPARE(f->timing.DoneCount, qint64(n));
        timeLine(f, 7002.0, 7003.0);
        QVERIFY(f->timingFinished());
        const QString out = work(QStringLiteral("long.srt"));
        env->dialogs.answerSave(out);
        f->CmdFinish->click();
        const QByteArray bytes = readAll(out);
        QVERIFY(bytes.endsWith("\r\n6001\r\n01:56:42,000 --> 01:56:43,000\r\nl6000\r\n\r\n"));
        QCOMPARE(bytes.count("\r\n\r\n"), n + 1);
    }
};

QTEST_MAIN(TestFrmSrt2)
#include "test_frmsrt2.moc"
