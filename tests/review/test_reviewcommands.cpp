// The review form's commands: each one action that its button, check box and
// menu item show, with its shortcut; the menu bar; the keys of the table.
#include "review/frmreview.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:03,000\r\n第一句\r\n\r\n"
                          "2\r\n00:00:04,000 --> 00:00:05,000\r\n这一句的字数太多了啊\r\n\r\n"
                          "3\r\n00:00:06,000 --> 00:00:08,000\r\n第三句\r\n\r\n";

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
