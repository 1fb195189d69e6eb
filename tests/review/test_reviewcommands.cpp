// The review form's commands: each one action that its button, check box and
// menu item show, with its shortcut; the menu bar; the keys of the table.
#include "formats/srtreader.h"
#include "review/frmreview.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::MsgResult)

namespace {

const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:03,000\r\n第一句\r\n\r\n"
                          "2\r\n00:00:04,000 --> 00:00:05,000\r\n这一句的字数太多了啊\r\n\r\n"
                          "3\r\n00:00:06,000 --> 00:00:08,000\r\n第三句\r\n\r\n";

// `n` entries 3 s apart, 1.5 s long.
QByteArray entries(int n)
{
    QByteArray srt;
    for (int i = 0; i < n; ++i)
        srt += QByteArray::number(i + 1) + "\r\n" + formatSrtTime(i * 3000 + 1000).toLatin1() + " --> " +
               formatSrtTime(i * 3000 + 2500).toLatin1() + "\r\n第" + QByteArray::number(i + 1) + "句\r\n\r\n";
    return srt;
}

// A key to whatever has the keyboard now, as a person's key goes.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClick(to, key, modifiers);
}

} // namespace

class TestReviewCommands : public FormTest {
    Q_OBJECT

    QPointer<FrmReview> form;
    QString dir() const { return env->folder.file(QStringLiteral("files")); }
    FakePlayer* player() const { return env->lastPlayer(); }

    // The review of `bytes` as film.srt, with film.mp4 beside it, shown and active.
    FrmReview* open(const QByteArray& bytes = kThree)
    {
        QDir().mkpath(dir());
        const QString srt = dir() + QStringLiteral("/film.srt");
        writeAll(srt, bytes);
        writeAll(dir() + QStringLiteral("/film.mp4"), "not read by the fake player");
        form = new FrmReview(env->services);
        if (!form->openFile(srt))
            return nullptr;
        form->chooseMedia();
        form->show();
        form->activateWindow();
        // Shortcuts reach an active window only.
        if (!QTest::qWaitForWindowActive(form))
            qWarning("the review form did not become active");
        return form;
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        if (form)
            form->discard();
        endFormTest();
    }

    // Each button and check box shows its action: the same caption and state,
    // and a click goes through the action.
    void everyControlShowsItsAction()
    {
        FrmReview* f = open();
        QVERIFY(f);
        int shown = 0;
        for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
            const QString name = b->objectName();
            if (!name.startsWith(QLatin1String("Cmd")) && !name.startsWith(QLatin1String("Chk")))
                continue;
            // A button that opens a list shows the list's actions, not one of its own.
            if (auto* push = qobject_cast<QPushButton*>(b); push && push->menu())
                continue;
            QAction* a = f->action(name.mid(3));
            QVERIFY2(a, qPrintable(name + QStringLiteral(" shows no action")));
            QCOMPARE(b->text(), a->text());
            QCOMPARE(b->isEnabled(), a->isEnabled());
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(name));
            ++shown;
        }
        QCOMPARE(shown, 28);
        // The rule decides for both: nothing selected, nothing to play.
        f->TblEntries->selectionModel()->clearCurrentIndex();
        QVERIFY(!f->action(QStringLiteral("Play"))->isEnabled());
        QVERIFY(!f->CmdPlay->isEnabled());
        f->selectRow(1);
        QVERIFY(f->CmdPlay->isEnabled());
        QSignalSpy triggered(f->action(QStringLiteral("Play")), &QAction::triggered);
        f->CmdPlay->click();
        QCOMPARE(triggered.count(), 1);
        QVERIFY(player()->playing);
    }

    // A check box and its action agree, whichever is changed.
    void checkBoxAndActionAgree()
    {
        FrmReview* f = open();
        QVERIFY(f);
        QAction* loop = f->action(QStringLiteral("Loop"));
        QVERIFY(loop->isCheckable());
        f->ChkLoop->click();
        QVERIFY(loop->isChecked());
        QVERIFY(f->remark->looping());
        loop->trigger();
        QVERIFY(!f->ChkLoop->isChecked());
        QVERIFY(!f->remark->looping());
        f->ChkLoop->toggle(); // as a screen reader does
        QVERIFY(loop->isChecked());
        QVERIFY(f->remark->looping());
    }

    // 文件, 编辑, 修正, 播放: the same actions the buttons show, each with its
    // shortcut beside it.
    void menuBarShowsTheCommands()
    {
        FrmReview* f = open();
        QVERIFY(f);
        QStringList titles;
        QMap<QString, QStringList> items;
        for (QAction* m : f->MenuBar->actions()) {
            const QString title = m->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
            titles << title;
            for (QAction* a : m->menu()->actions())
                if (!a->isSeparator())
                    items[title] << a->text();
        }
        QCOMPARE(titles, (QStringList{"文件", "编辑", "修正", "播放"}));
        QCOMPARE(items["文件"],
                 (QStringList{"打开…", "最近的文件(&R)", "保存", "另存为", "以其他编码重新打开", "关闭"}));
        QCOMPARE(items["编辑"], (QStringList{"撤销", "重做", "拆分", "合并", "插入", "删除"}));
        QCOMPARE(items["修正"],
                 (QStringList{"延长过快字幕", "合并短间隔", "消除重叠", "最短时长", "整体平移…", "以当前位置对齐"}));
        QCOMPARE(items["播放"], (QStringList{"播放本条", "循环", "速度"}));
        // The very actions of the buttons: one caption, shortcut and rule.
        const QList<QAction*> edit = f->MenuBar->actions().at(1)->menu()->actions();
        QVERIFY(edit.contains(f->action(QStringLiteral("Delete"))));
        QVERIFY(f->CmdDelete->text() == f->action(QStringLiteral("Delete"))->text());
        QCOMPARE(f->action(QStringLiteral("Delete"))->shortcut().toString(QKeySequence::NativeText),
                 QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText));
        // The encodings the open file may be read again in, the same list
        // as the button beside the encoding shown opens.
        QStringList encodings;
        for (QAction* a : f->MnuEncodings->actions())
            encodings << a->text();
        QCOMPARE(encodings, (QStringList{"自动", "UTF-8", "GBK", "Big5", "UTF-16", "Windows-1252"}));
        QVERIFY(f->MnuEncodings->isEnabled());
        QCOMPARE(f->CmdEncoding->menu(), f->MnuEncodings);
        // 速度 in the menu and in the choice box is one setting.
        f->MnuSpeed->actions().at(0)->trigger();
        QCOMPARE(f->CboSpeed->currentIndex(), 0);
        QCOMPARE(player()->speed(), 0.5);
        f->CboSpeed->setCurrentIndex(3);
        QVERIFY(f->MnuSpeed->actions().at(3)->isChecked());
    }

    // The menu bar takes its height from the top; the rows keep the rest.
    void menuBarAboveTheControls()
    {
        FrmReview* f = open();
        QVERIFY(f);
        const QRect bar = f->MenuBar->geometry();
        QCOMPARE(bar.top(), 0);
        QCOMPARE(bar.width(), f->width());
        for (QWidget* w : {static_cast<QWidget*>(f->CmdOpenMedia), static_cast<QWidget*>(f->CmdPlay),
                           static_cast<QWidget*>(f->TblEntries), static_cast<QWidget*>(f->CmdDelete)}) {
            const QRect g(w->mapTo(f, QPoint(0, 0)), w->size());
            QVERIFY2(g.top() > bar.bottom(), qPrintable(w->objectName()));
            QVERIFY2(f->rect().contains(g), qPrintable(w->objectName()));
        }
        // At the least size too.
        f->resize(f->minimumSize());
        QTest::qWait(20);
        const QRect table(f->TblEntries->mapTo(f, QPoint(0, 0)), f->TblEntries->size());
        QVERIFY(table.top() > f->MenuBar->geometry().bottom());
        QVERIFY(f->rect().contains(table));
    }

    // Home and End go to the first and last row in the column the user is in,
    // Ctrl+Home and Ctrl+End too, and the row goes selected with them.
    void homeAndEndKeepTheColumn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<qsizetype>("row");
        QTest::newRow("Home") << int(Qt::Key_Home) << false << qsizetype(0);
        QTest::newRow("End") << int(Qt::Key_End) << false << qsizetype(29);
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << true << qsizetype(0);
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << true << qsizetype(29);
    }

    void homeAndEndKeepTheColumn()
    {
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(qsizetype, row);
        FrmReview* f = open(entries(30));
        QVERIFY(f);
        f->selectRow(12, ReviewTableModel::StartColumn);
        f->TblEntries->setFocus();
        press(Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(f->selectedRow(), row);
        QCOMPARE(f->TblEntries->currentIndex().column(), int(ReviewTableModel::StartColumn));
        QCOMPARE(f->selectedRows(), std::vector<qsizetype>{row});
        QVERIFY(f->TblEntries->visualRect(f->TblEntries->currentIndex()).intersects(f->TblEntries->viewport()->rect()));
    }

    // Home, F2, Ctrl+A, typing and Enter: the cell gets the text, and
    // neither the table's select-all nor its Enter (play) sees those keys.
    void editingAfterHomeStaysInTheCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("text") << int(ReviewTableModel::TextColumn) << QStringLiteral("Typed anew");
        QTest::newRow("start") << int(ReviewTableModel::StartColumn) << QStringLiteral("00:00:00,800");
    }

    void editingAfterHomeStaysInTheCell()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        FrmReview* f = open(entries(30));
        QVERIFY(f);
        f->selectRow(12, column);
        f->TblEntries->setFocus();
        player()->calls.clear();
        press(Qt::Key_Home);
        press(Qt::Key_F2);
        QVERIFY(QApplication::focusWidget() != f->TblEntries);
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        press(Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), f->TblEntries);
        QCOMPARE(f->model->data(f->model->index(0, column)).toString(), typed);
        QCOMPARE(f->selectedRows(), std::vector<qsizetype>{0});
        QVERIFY(!player()->calls.contains(QStringLiteral("play")));
        QCOMPARE(f->playedRow(), qsizetype(-1));
        // In the table itself Enter plays the entry.
        press(Qt::Key_Return);
        QVERIFY(player()->playing);
        QCOMPARE(f->playedRow(), qsizetype(0));
    }

    // 打开 asks about unsaved changes first; 不保存 then opens the chosen file
    // with the main menu's dialog, and what was given up is not kept for
    // recovery. 取消 leaves everything as it was.
    void openAnotherAsksFirst_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("取消") << MsgResult::Cancel;
        QTest::newRow("不保存") << MsgResult::Discard;
    }

    void openAnotherAsksFirst()
    {
        QFETCH(MsgResult, answer);
        FrmReview* f = open();
        QVERIFY(f);
        const QString other = dir() + QStringLiteral("/other.srt");
        writeAll(other, "1\r\n00:00:02,000 --> 00:00:04,000\r\n另一个文件\r\n\r\n");
        writeAll(dir() + QStringLiteral("/other.mp4"), "its own media");
        f->selectRow(0);
        f->CmdEndLater->click();
        const QString journal = env->folder.file(QStringLiteral("review.journal"));
        QVERIFY(QFile::exists(journal));
        env->dialogs.answerMessage(answer);
        if (answer == MsgResult::Discard)
            env->dialogs.answerOpen(other);
        f->action(QStringLiteral("Open"))->trigger();
        QCOMPARE(env->dialogs.messageTexts().value(0), QStringLiteral("校对结果尚未保存，确定要放弃吗？"));
        if (answer == MsgResult::Cancel) {
            QCOMPARE(f->document.entry(0).endMs, qint64(3100));
            QVERIFY(f->document.isModified());
            QVERIFY(QFile::exists(journal));
            return;
        }
        QCOMPARE(env->dialogs.calls.at(1).title, QStringLiteral("打开SRT字幕文件"));
        QCOMPARE(f->document.count(), qsizetype(1));
        QCOMPARE(f->document.entry(0).text, QStringLiteral("另一个文件"));
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - other.srt"));
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(readAll(dir() + QStringLiteral("/film.srt")), kThree);
    }

    // The shortcuts are the actions' own, as the menus show them.
    void shortcutsBelongToTheActions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("打开") << "Open" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("保存") << "Save" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("另存为") << "SaveAs" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QTest::newRow("撤销") << "Undo" << QKeySequence(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("重做") << "Redo" << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("删除") << "Delete" << QKeySequence(Qt::Key_Delete);
        QTest::newRow("下一个问题") << "NextProblem" << QKeySequence(Qt::Key_F8);
        QTest::newRow("上一个问题") << "PrevProblem" << QKeySequence(Qt::SHIFT | Qt::Key_F8);
        QTest::newRow("播放本条") << "Play" << QKeySequence(Qt::Key_Return);
    }

    void shortcutsBelongToTheActions()
    {
        QFETCH(QString, command);
        QFETCH(QKeySequence, keys);
        FrmReview* f = open();
        QVERIFY(f);
        QAction* a = f->action(command);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), keys);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestReviewCommands t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_reviewcommands.moc"
