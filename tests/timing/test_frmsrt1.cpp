/*
 * Tests step 1 of SRT making, a fixed-size form where subtitle lines are typed, edited in place,
 * reordered, deleted, imported from text files, handed to step 2 through makesrt.tmp, or kept in
 * makesrt.sav when the step is left some other way. Each test runs on a fresh environment from
 * startFormTest, opens a shown form, queues the answers env->dialogs must give before the click
 * that asks, then checks the list entries, the bytes of the files written and the dialog calls
 * recorded. The mainMenuRequested and nextRequested signals show which way the form closed.
 * flushDeletes runs the deferred deletion so a QPointer to the closed form turns null.
 */
#include "platform/fonts.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/testtexts.h"
#include "timing/frmsrt1.h"
#include "window/form.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

using namespace velmora;
using namespace velmora::test;

// The fixture's sav() is the list kept when the step is left, offered again the next time the form
// opens; tmp() is the file handed to step 2.
class TestFrmSrt1 : public FormTest {
    Q_OBJECT

    QString sav() const { return env->folder.file(QStringLiteral("makesrt.sav")); }
    QString tmp() const { return env->folder.file(QStringLiteral("makesrt.tmp")); }

    // A shown form, so focus moves are real.
    FrmSrt_1* open()
    {
        auto* f = new FrmSrt_1(env->services);
        f->show();
        f->activateWindow();
        return f;
    }

    // Types each entry and clicks add, as a user would; entries go after the selected line if any,
    // so the result depends on the current selection.
    void fill(FrmSrt_1* f, const QStringList& entries)
    {
        for (const QString& e : entries) {
            f->TxtLrc->setText(e);
            f->CmdAdd->click();
        }
    }

private slots:
    // Set once: the 9 pt default that controlTable rows with font size 0 expect.
    void initTestCase() { QApplication::setFont(formFont(kSong, 9)); }

    // Each test gets a fresh environment and a clean temporary folder.
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    // A fixed size shows as equal minimum and maximum; with no kept list the form opens without
    // any dialog.
    void formLooksAsDesigned()
    {
        QPointer<FrmSrt_1> f = open();
        QCOMPARE(f->windowTitle(), QStringLiteral("SRT制作 - Step 1"));
        QCOMPARE(f->size(), QSize(541, 463));
        QCOMPARE(f->minimumSize(), f->maximumSize());
        QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(f->windowFlags() & Qt::WindowMinimizeButtonHint));
        QCOMPARE(f->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(!f->ForwardExit);
        QCOMPARE(f->ListLrc->count(), 0);
        QCOMPARE(f->ListLrc->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(f->TxtLrc->text().isEmpty());
        QVERIFY(!f->LblTip->autoFillBackground());
        QVERIFY(env->dialogs.calls.empty());
    }

    // One row per control: its object name, caption, geometry built by twipsRect and font size.
    void controlTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<double>("fontSize"); // 0: the application default
        QTest::newRow("LblTip") << "LblTip"
                                << QStringLiteral("Step 1  请在以下文本框内输入字幕（特别提示：请按实际顺序输入）")
                                << twipsRect(360, 240, 7455, 375) << 12.0;
        QTest::newRow("TxtLrc") << "TxtLrc" << QString() << twipsRect(360, 720, 5655, 375) << 12.0;
        QTest::newRow("CmdAdd") << "CmdAdd" << QStringLiteral("添加到列表") << twipsRect(6120, 720, 1455, 375) << 0.0;
        QTest::newRow("ListLrc") << "ListLrc" << QString() << twipsRect(360, 1320, 5655, 4380) << 0.0;
        QTest::newRow("CmdUp") << "CmdUp" << QStringLiteral("上移") << twipsRect(6240, 3480, 1455, 375) << 0.0;
        QTest::newRow("CmdDown") << "CmdDown" << QStringLiteral("下移") << twipsRect(6240, 4080, 1455, 375) << 0.0;
        QTest::newRow("CmdDelete") << "CmdDelete" << QStringLiteral("删除") << twipsRect(6240, 4680, 1455, 375) << 0.0;
        QTest::newRow("CmdClear") << "CmdClear" << QStringLiteral("清空列表") << twipsRect(6240, 5280, 1455, 375)
                                  << 0.0;
        QTest::newRow("CmdOpen") << "CmdOpen" << QStringLiteral("由文本文件读入") << twipsRect(360, 6120, 2055, 495)
                                 << 10.5;
        QTest::newRow("CmdNext") << "CmdNext" << QStringLiteral("下一步") << twipsRect(5160, 6120, 1215, 495) << 10.5;
        QTest::newRow("CmdExit") << "CmdExit" << QStringLiteral("返回") << twipsRect(6600, 6120, 1215, 495) << 10.5;
    }

    void controlTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        QFETCH(double, fontSize);
        FrmSrt_1* f = open();
        // Controls are found by object name, so a renamed widget fails this row.
        auto* w = f->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), place);
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        // Captions are compared only for buttons and labels; the text box and list rows carry an
        // empty caption.
        if (auto* b = qobject_cast<QPushButton*>(w))
            QCOMPARE(b->text(), caption);
        if (auto* l = qobject_cast<QLabel*>(w))
            QCOMPARE(l->text(), caption);
        QCOMPARE(w->font().family(), kSong);
        QCOMPARE(w->font().pointSizeF(), fontSize == 0 ? 9.0 : fontSize);
    }

    void addByButtonAndEnter()
    {
        FrmSrt_1* f = open();
        // The add button has focus when clicked, and focus must go back to the text box.
        f->TxtLrc->setFocus();
        f->TxtLrc->setText(QStringLiteral("第一行"));
        f->CmdAdd->setFocus();
        f->CmdAdd->click();
        QCOMPARE(f->entries(), QStringList{QStringLiteral("第一行")});
        QVERIFY(f->TxtLrc->text().isEmpty());
        QCOMPARE(f->focusWidget(), f->TxtLrc);

        // Enter in the text box adds; nothing is trimmed, an empty text is an entry.
        f->TxtLrc->setText(QStringLiteral("  with blanks, \"quotes\"  "));
        // Return adds the text and clears the box, so the Enter that follows adds an empty entry.
        QTest::keyClick(f->TxtLrc, Qt::Key_Return);
        QTest::keyClick(f->TxtLrc, Qt::Key_Enter);
        QCOMPARE(f->entries(),
                 (QStringList{QStringLiteral("第一行"), QStringLiteral("  with blanks, \"quotes\"  "), QString()}));
        QVERIFY(f->TxtLrc->text().isEmpty());
        QCOMPARE(f->focusWidget(), f->TxtLrc);
    }

    // With a line selected, new lines go after it in the order typed, and
    // the last one added is selected.
    void addInsertsAfterSelectedLine()
    {
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("一"), QStringLiteral("三"), QStringLiteral("四")});
        // Row 0 is selected, so 二 goes after 一, becomes selected, and 二半 then goes after 二.
        f->ListLrc->setCurrentRow(0);
        fill(f, {QStringLiteral("二"), QStringLiteral("二半")});
        QCOMPARE(f->entries(), (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("二半"),
                                            QStringLiteral("三"), QStringLiteral("四")}));
        QCOMPARE(f->ListLrc->selectedItems().size(), 1);
        QCOMPARE(f->ListLrc->selectedItems().constFirst()->text(), QStringLiteral("二半"));
        // Without a selection a line goes to the end.
        f->ListLrc->clearSelection();
        fill(f, {QStringLiteral("五")});
        QCOMPARE(f->entries().constLast(), QStringLiteral("五"));
    }

    // Double-click or F2 edits a line in place; the edit is what goes on.
    void lineEditedInPlace_data()
    {
        QTest::addColumn<bool>("byF2");
        QTest::newRow("double-click") << false;
        QTest::newRow("F2") << true;
    }

    void lineEditedInPlace()
    {
        QFETCH(bool, byF2);
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("第一行"), QStringLiteral("第二行有错字")});
        f->ListLrc->setCurrentRow(1);
        f->ListLrc->setFocus();
        // The cell is measured before the clicks so both land on row 1.
        const QRect cell = f->ListLrc->visualItemRect(f->ListLrc->item(1));
        if (byF2) {
            QTest::keyClick(f->ListLrc, Qt::Key_F2);
        } else {
            // A click selects the row and the double click opens the editor on it.
            QTest::mouseClick(f->ListLrc->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(f->ListLrc->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // The item editor is a QLineEdit inside the list's viewport.
        auto* editor = f->ListLrc->viewport()->findChild<QLineEdit*>();
        QVERIFY2(editor, "no editor opened in the list");
        QCOMPARE(editor->text(), QStringLiteral("第二行有错字"));
        editor->setText(QStringLiteral("第二行"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The list takes the edit once the editor has closed (a queued step).
        QTRY_COMPARE(f->entries(), (QStringList{QStringLiteral("第一行"), QStringLiteral("第二行")}));
        // Going on writes tmp; it must hold exactly these bytes, each entry followed by CR LF, so
        // the edit rather than the old text went to step 2.
        f->CmdNext->click();
        QCOMPARE(readAll(tmp()), QByteArray("\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0\r\n"));
    }

    // A line wider than the list scrolls it sideways and shows its whole
    // text as a tooltip; a short line has no tooltip.
    void longLineScrollsAndShowsTooltip()
    {
        FrmSrt_1* f = open();
        // Sixty copies of one character are wider than the list.
        const QString longLine = QString(60, QChar(0x5B57));
        fill(f, {QStringLiteral("短"), longLine});
        // Processing events lets the list lay out its items and set the scroll range.
        QApplication::processEvents();
        QVERIFY(f->ListLrc->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(f->ListLrc->item(1)->data(Qt::ToolTipRole).toString(), longLine);
        QVERIFY(f->ListLrc->item(0)->data(Qt::ToolTipRole).toString().isEmpty());
    }

    void deleteSelectedOnly()
    {
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // With no row selected, delete removes nothing.
        f->CmdDelete->click();
        QCOMPARE(f->entries(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

        f->ListLrc->setCurrentRow(1);
        f->CmdDelete->click();
        QCOMPARE(f->entries(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QVERIFY(f->ListLrc->selectedItems().isEmpty());
        // With nothing selected a second delete does nothing.
        f->CmdDelete->click();
        QCOMPARE(f->entries(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    }

    void clearAsks()
    {
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("a"), QStringLiteral("b")});
        // 否 keeps the list and 是 empties it; both clicks ask the same question.
        env->dialogs.answerMessage(MsgResult::No);
        f->CmdClear->click();
        QCOMPARE(f->entries().size(), 2);
        env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdClear->click();
        QCOMPARE(f->ListLrc->count(), 0);
        QCOMPARE(env->dialogs.calls.size(), size_t(2));
        for (const DialogCall& c : env->dialogs.calls) {
            QCOMPARE(c.text, QStringLiteral("确实要清空歌词重新录入么？"));
            QCOMPARE(c.icon, MsgIcon::Exclamation);
            QCOMPARE(c.buttons, MsgButtons::YesNo);
            QCOMPARE(c.title, QStringLiteral("Velmora"));
        }
    }

    void moves_data()
    {
        // after is the entries joined into one string; selectedAfter is the selected row after the
        // move, -1 for none.
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("selectedAfter");
        // Row 2 (c) moved up gives a c b d and the selection follows c to row 1; moves past either
        // end change nothing.
        QTest::newRow("up from middle") << 2 << true << "acbd" << 1;
        QTest::newRow("up from last") << 3 << true << "abdc" << 2;
        QTest::newRow("up from first") << 0 << true << "abcd" << 0;
        QTest::newRow("up without selection") << -1 << true << "abcd" << -1;
        QTest::newRow("down from first") << 0 << false << "bacd" << 1;
        QTest::newRow("down from middle") << 1 << false << "acbd" << 2;
        QTest::newRow("down from last") << 3 << false << "abcd" << 3;
        QTest::newRow("down without selection") << -1 << false << "abcd" << -1;
    }

    void moves()
    {
        QFETCH(int, selected);
        QFETCH(bool, up);
        QFETCH(QString, after);
        QFETCH(int, selectedAfter);
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        if (selected >= 0)
            f->ListLrc->setCurrentRow(selected);
        (up ? f->CmdUp : f->CmdDown)->click();
        QCOMPARE(f->entries().join(QString()), after);
        const QList<QListWidgetItem*> sel = f->ListLrc->selectedItems();
        QCOMPARE(sel.isEmpty() ? -1 : f->ListLrc->row(sel.constFirst()), selectedAfter);
    }

    void moveOnEmptyListDoesNothing()
    {
        FrmSrt_1* f = open();
        f->CmdDown->click();
        f->CmdUp->click();
        QCOMPARE(f->ListLrc->count(), 0);
    }

    void import_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        // One CR LF at the very end ends the last line without adding an entry, while each further
        // blank line adds an empty one, as the blank lines row shows.
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("blank lines") << QByteArray("a\r\n\r\n\r\nb\r\n\r\n") << QStringList{"a", "", "", "b", ""};
        QTest::newRow("leading blank line") << QByteArray("\r\nx") << QStringList{"", "x"};
        QTest::newRow("cr only") << QByteArray("a\rb\r\rc") << QStringList{"a", "b", "", "c"};
        // Without any CR in the file its lines end at LF; with one, a lone LF
        // stays inside the entry.
        QTest::newRow("lf only") << QByteArray("a\nb\n\nc\n") << QStringList{"a", "b", "", "c"};
        QTest::newRow("lone lf beside cr lf") << QByteArray("a\nb\r\nc\n") << QStringList{"a\nb", "c\n"};
        // The rows with a byte-order mark are decoded by that mark; the others are read as their
        // row name says.
        QTest::newRow("utf-8 with mark, lf")
            << QByteArray("\xEF\xBB\xBF\xE6\x96\x87\xE4\xBB\xB6\nb\n") << QStringList{QStringLiteral("文件"), "b"};
        // The explicit length 10 keeps the zero bytes that a C string would end at.
        QTest::newRow("utf-16le, crlf") << QByteArray("\xFF\xFE\x87\x65\r\0\n\0x\0", 10)
                                        << QStringList{QStringLiteral("文"), "x"};
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("gbk") << QByteArray("\xC4\xE3\xBA\xC3\r\n\xD4\xE7\xC9\xCF\xBA\xC3")
                             << QStringList{QStringLiteral("你好"), QStringLiteral("早上好")};
        QTest::newRow("commas and quotes")
            << QByteArray(" \"x\", y ,\r\n") << QStringList{QStringLiteral(" \"x\", y ,")};
        // An empty file gives an empty list.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }

    // Importing into an empty list fills it without a question.
    void import()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const QString file = env->folder.file(QStringLiteral("lines.txt"));
        writeAll(file, bytes);
        FrmSrt_1* f = open();
        env->dialogs.answerOpen(file);
        f->CmdOpen->click();
        // The only dialog is the file chooser, since the list is empty; cancelError is off for it.
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].kind, QStringLiteral("open"));
        QCOMPARE(env->dialogs.calls[0].title, QStringLiteral("打开"));
        QCOMPARE(env->dialogs.calls[0].filter, QStringLiteral("TXT文本文件 (*.txt)|*.txt"));
        QVERIFY(!env->dialogs.calls[0].cancelError);
        QCOMPARE(f->entries(), expected);
        QVERIFY(f->isVisible());
    }

    // Importing into a list that has lines asks first: 是 replaces them,
    // 否 adds the file's lines after them, 取消 leaves the list alone.
    void importIntoFilledListAsks_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<QStringList>("expected");
        // 是 replaces the old lines, 否 appends the file's lines, 取消 changes nothing.
        QTest::newRow("是") << MsgResult::Yes << QStringList{"a", "b"};
        QTest::newRow("否") << MsgResult::No << QStringList{"old 1", "old 2", "a", "b"};
        QTest::newRow("取消") << MsgResult::Cancel << QStringList{"old 1", "old 2"};
    }

    void importIntoFilledListAsks()
    {
        QFETCH(MsgResult, answer);
        QFETCH(QStringList, expected);
        const QString file = env->folder.file(QStringLiteral("lines.txt"));
        writeAll(file, "a\r\nb\r\n");
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("old 1"), QStringLiteral("old 2")});
        env->dialogs.answerOpen(file);
        env->dialogs.answerMessage(answer);
        f->CmdOpen->click();
        // Exactly one question is asked, after the file is chosen.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("是否替换列表中已有的字幕？")});
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::YesNoCancel);
        // Enter keeps both lists: the answer that loses nothing.
        QCOMPARE(env->dialogs.calls.back().defaultButton, MsgDefault::No);
        QCOMPARE(f->entries(), expected);
        QVERIFY(f->isVisible());
    }

    // The import opens where a text file was last imported from and
    // remembers the folder of each choice.
    void importStartsInLastTextFolder()
    {
        // The second file sits in another temporary folder so the two remembered folders differ.
        QTemporaryDir other;
        const QString first = env->folder.file(QStringLiteral("a.txt"));
        const QString second = other.filePath(QStringLiteral("b.txt"));
        writeAll(first, "a\r\n");
        writeAll(second, "b\r\n");
        // The media folder is set beforehand to show the import neither uses nor changes it.
        env->lastFolders.media = QStringLiteral("/films");
        FrmSrt_1* f = open();
        env->dialogs.answerOpen(first);
        f->CmdOpen->click();
        env->dialogs.answerOpen(second);
        // The second import asks whether to replace, so the calls are open, open, the question,
        // open: the third chooser is call 3.
        env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdOpen->click();
        // An empty chosen path counts as a cancel.
        env->dialogs.answerOpen(QString());
        f->CmdOpen->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(4));
        // Nothing was remembered before the first import, so it starts in no folder.
        QCOMPARE(env->dialogs.calls[0].startFolder, QString());
        QCOMPARE(env->dialogs.calls[1].startFolder, env->folder.path());
        QCOMPARE(env->dialogs.calls[3].startFolder, other.path());
        // A cancel leaves the folder as it was.
        QCOMPARE(env->lastFolders.textFile, other.path());
        QCOMPARE(env->lastFolders.media, QStringLiteral("/films"));
        QCOMPARE(f->entries(), QStringList{QStringLiteral("b")});
    }

    // Bytes GBK cannot decode are no read failure.
    void importInvalidGbkBytes()
    {
        const QString file = env->folder.file(QStringLiteral("bad.txt"));
        // The list must still get three entries, the first starting with a, and no message is
        // shown.
        writeAll(file, QByteArray("a\xFF\r\n\x81\r\nb\r\n"));
        FrmSrt_1* f = open();
        env->dialogs.answerOpen(file);
        f->CmdOpen->click();
        QCOMPARE(f->ListLrc->count(), 3);
        QVERIFY(f->entries()[0].startsWith(QLatin1Char('a')));
        QCOMPARE(f->entries()[2], QStringLiteral("b"));
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        QVERIFY(f->isVisible());
    }

    void importCancelledKeepsList()
    {
        FrmSrt_1* f = open();
        fill(f, {QStringLiteral("keep")});
        // No answer value stands for a cancelled chooser.
        env->dialogs.answerOpen(std::nullopt);
        f->CmdOpen->click();
        QCOMPARE(f->entries(), QStringList{QStringLiteral("keep")});
        QVERIFY(f->isVisible());
    }

    void importFailureKeepsOldList_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("directory") << "directory";
        // Neither is opened: one waits for a writer, the other never ends.
        QTest::newRow("FIFO nobody writes to") << "fifo";
        QTest::newRow("device without end") << "device";
    }

    // The failed import closes the step as "返回" does; the list it would
    // have replaced is what the close handling keeps.
    void importFailureKeepsOldList()
    {
        QFETCH(QString, kind);
        // The default case: a file in a folder that does not exist.
        QString chosen = env->folder.file(QStringLiteral("nowhere/lines.txt"));
        if (kind == QLatin1String("directory")) {
            chosen = env->folder.file(QStringLiteral("adir.txt"));
            // A directory named like a text file.
            QVERIFY(QDir().mkpath(chosen));
        } else if (kind == QLatin1String("fifo")) {
            chosen = env->folder.file(QStringLiteral("pipe.txt"));
            QVERIFY(makeFifo(chosen));
        } else if (kind == QLatin1String("device")) {
            // A device that reads without end.
            chosen = QStringLiteral("/dev/zero");
        }
        QPointer<FrmSrt_1> f = open();
        // Spies record which way the form leaves: back to the menu or on to step 2.
        QSignalSpy menu(f.data(), &FrmSrt_1::mainMenuRequested);
        QSignalSpy next(f.data(), &FrmSrt_1::nextRequested);
        fill(f, {QStringLiteral("one"), QString(), QStringLiteral("三")});
        env->dialogs.answerOpen(chosen);
        f->CmdOpen->click();
        // Every kind gives the same single warning, an Ok box with an exclamation icon.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::Ok);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(next.count(), 0);
        flushDeletes();
        QVERIFY(f.isNull());
        // The kept list is the three earlier entries, the empty one as a bare CR LF.
        QCOMPARE(readAll(sav()), QByteArray("one\r\n\r\n\xC8\xFD\r\n"));
    }

    void restoreOffer_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    // The kept list is offered once and deleted whatever the answer.
    void restoreOffer()
    {
        QFETCH(bool, yes);
        // The kept list exists before the form opens, so opening asks; commas, quotes, an empty
        // line and leading blanks must come back unchanged, with no trimming or splitting.
        writeAll(sav(), QByteArray("a, b\r\n\"q\"\r\n\r\n  lead\r\n\xC4\xE3\r\n"));
        env->dialogs.answerMessage(yes ? MsgResult::Yes : MsgResult::No);
        FrmSrt_1* f = open();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("您是否要继续上次未完成的工作？"));
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[0].buttons, MsgButtons::YesNo);
        // The kept file is gone after the question whichever answer was given.
        QVERIFY(!QFile::exists(sav()));
        if (yes)
            QCOMPARE(f->entries(), (QStringList{QStringLiteral("a, b"), QStringLiteral("\"q\""), QString(),
                                                QStringLiteral("  lead"), QStringLiteral("你")}));
        else
            QCOMPARE(f->ListLrc->count(), 0);
    }

    void noKeptListNoQuestion()
    {
        FrmSrt_1* f = open();
        QCOMPARE(f->ListLrc->count(), 0);
        QVERIFY(env->dialogs.calls.empty());
    }

    // Going on with an empty list warns and leaves the form open, not forwarded, with no tmp
    // written.
    void handOverEmptyListWarns()
    {
        QPointer<FrmSrt_1> f = open();
        QSignalSpy next(f.data(), &FrmSrt_1::nextRequested);
        f->CmdNext->click();
        QCOMPARE(env->dialogs.calls.size(), size_t(1));
        QCOMPARE(env->dialogs.calls[0].text, QStringLiteral("请输入字幕后再进入下一步 "));
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(env->dialogs.calls[0].buttons, MsgButtons::Ok);
        flushDeletes();
        QVERIFY(f);
        QVERIFY(f->isVisible());
        QVERIFY(!f->ForwardExit);
        QCOMPARE(next.count(), 0);
        QVERIFY(!QFile::exists(tmp()));
    }

    // A successful hand-over sets ForwardExit, signals next once, writes tmp with CR LF after each
    // entry, and keeps no sav.
    void handOverWritesTmpAndKeepsNothing()
    {
        QPointer<FrmSrt_1> f = open();
        QSignalSpy menu(f.data(), &FrmSrt_1::mainMenuRequested);
        QSignalSpy next(f.data(), &FrmSrt_1::nextRequested);
        fill(f, {QStringLiteral("a"), QString(), QStringLiteral("b")});
        f->CmdNext->click();
        QVERIFY(f->ForwardExit);
        QCOMPARE(next.count(), 1);
        QCOMPARE(menu.count(), 0);
        QCOMPARE(readAll(tmp()), QByteArray("a\r\n\r\nb\r\n"));
        flushDeletes();
        QVERIFY(f.isNull());
        QVERIFY(!QFile::exists(sav()));
        QVERIFY(env->dialogs.calls.empty());
    }

    void handOverWriteFailureGoesBack()
    {
        // A directory at the tmp path makes the write fail; the list is then kept in sav and the
        // menu requested instead.
        QVERIFY(QDir().mkpath(tmp()));
        QPointer<FrmSrt_1> f = open();
        QSignalSpy menu(f.data(), &FrmSrt_1::mainMenuRequested);
        QSignalSpy next(f.data(), &FrmSrt_1::nextRequested);
        fill(f, {QStringLiteral("x")});
        f->CmdNext->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("未知错误，如总出现此问题，请联系作者")});
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(next.count(), 0);
        QCOMPARE(readAll(sav()), QByteArray("x\r\n"));
        flushDeletes();
        QVERIFY(f.isNull());
    }

    void back_data()
    {
        // button chooses 返回 over the close box; an empty kept value means no sav file is expected.
        QTest::addColumn<bool>("button");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("kept"); // empty: no makesrt.sav
        QTest::newRow("button, entries") << true << QStringList{"a", "", "b,c"} << QByteArray("a\r\n\r\nb,c\r\n");
        QTest::newRow("close box, entries") << false << QStringList{"\"x\""} << QByteArray("\"x\"\r\n");
        QTest::newRow("button, empty list") << true << QStringList{} << QByteArray();
        QTest::newRow("close box, empty list") << false << QStringList{} << QByteArray();
    }

    // "返回" and the close box both keep the list and show the main menu.
    void back()
    {
        QFETCH(bool, button);
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, kept);
        QPointer<FrmSrt_1> f = open();
        QSignalSpy menu(f.data(), &FrmSrt_1::mainMenuRequested);
        fill(f, entries);
        if (button)
            f->CmdExit->click();
        else
            QVERIFY(f->close());
        QCOMPARE(menu.count(), 1);
        flushDeletes();
        QVERIFY(f.isNull());
        QCOMPARE(QFile::exists(sav()), !kept.isEmpty());
        if (!kept.isEmpty())
            QCOMPARE(readAll(sav()), kept);
        QVERIFY(env->dialogs.calls.empty());

        // The next visit offers it.
        if (!kept.isEmpty()) {
            env->dialogs.answerMessage(MsgResult::Yes);
            FrmSrt_1* again = open();
            QCOMPARE(again->entries(), entries);
        }
    }

    // A list that cannot be kept is reported before it is lost; the step
    // still closes and the menu comes back.
    void keepFailureWarns()
    {
        // A directory at the sav path makes keeping fail; the check right after opening shows it
        // draws no restore question.
        QVERIFY(QDir().mkpath(sav()));
        QPointer<FrmSrt_1> f = open();
        QVERIFY(env->dialogs.calls.empty());
        QSignalSpy menu(f.data(), &FrmSrt_1::mainMenuRequested);
        fill(f, {QStringLiteral("lost")});
        f->CmdExit->click();
        // One warning before the list is lost, and the menu is still requested.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QCOMPARE(env->dialogs.calls[0].icon, MsgIcon::Exclamation);
        QCOMPARE(menu.count(), 1);
        flushDeletes();
        QVERIFY(f.isNull());
    }
};

QTEST_MAIN(TestFrmSrt1)
#include "test_frmsrt1.moc"
