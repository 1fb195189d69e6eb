// The review form's tools with fakes: the fixes, split, merge, insert and
// delete, the problems filter, locating, the shift and the alignment to
// one or two points.
#include "tests/review/frmreviewtest.h"

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::ShiftScope)

class TestFrmReviewTools : public FrmReviewTest {
    Q_OBJECT

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        closeForm();
        endFormTest();
    }

    // Each fix is one click, one undo step, and says how many it changed;
    // with several rows selected it works on those alone.
    void fixesWorkOnAllOrTheSelectedRows()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:01,300\r\n一\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:03,300\r\n二\r\n\r\n"
                            "3\r\n00:00:05,000 --> 00:00:05,300\r\n三\r\n\r\n"
                            "4\r\n00:00:07,000 --> 00:00:07,300\r\n四\r\n\r\n");
        QVERIFY(f);
        QCOMPARE(f->CmdFixShort->text(), QStringLiteral("最短时长"));
        f->selectRows({1, 3});
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{1, 3}));
        f->CmdFixShort->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("最短时长：已修正2处"));
        QCOMPARE(f->document.entry(0).endMs, qint64(1300));
        QCOMPARE(f->document.entry(1).endMs, qint64(3833));
        QCOMPARE(f->document.entry(2).endMs, qint64(5300));
        QCOMPARE(f->document.entry(3).endMs, qint64(7833));
        QCOMPARE(f->document.undoStack()->count(), 1);
        QCOMPARE(cell(f, 1, ReviewTableModel::ProblemsColumn), QString());

        // One row selected: all of them.
        f->selectRow(0);
        f->CmdFixShort->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("最短时长：已修正2处"));
        QCOMPARE(f->document.entry(0).endMs, qint64(1833));
        QCOMPARE(f->document.entry(2).endMs, qint64(5833));
        QCOMPARE(f->document.undoStack()->count(), 2);

        // Nothing left to fix: said, and no step.
        f->CmdFixShort->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("最短时长：已修正0处"));
        QCOMPARE(f->document.undoStack()->count(), 2);

        // Each undone in one step, with the rows it worked on selected again.
        f->selectRow(2);
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(1300));
        QCOMPARE(f->document.entry(1).endMs, qint64(3833));
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{0}));
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(1).endMs, qint64(3300));
        QVERIFY(!f->document.isModified());
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{1, 3}));
        QCOMPARE(f->TblEntries->selectionModel()->selectedRows().size(), 2);
        f->selectRow(0);
        f->CmdRedo->click();
        QCOMPARE(f->document.entry(1).endMs, qint64(3833));
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{1, 3}));
    }

    void eachFixButtonDoesItsFix()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,000\r\n一二三四五六七八九十\r\n\r\n"
                            "2\r\n00:00:04,000 --> 00:00:05,600\r\n二\r\n\r\n"
                            "3\r\n00:00:05,500 --> 00:00:06,700\r\n三\r\n\r\n"
                            "4\r\n00:00:07,000 --> 00:00:08,000\r\n四\r\n\r\n");
        QVERIFY(f);
        f->CmdFixFast->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("延长过快字幕：已修正1处"));
        QCOMPARE(f->document.entry(0).endMs, qint64(2112));
        f->CmdFixOverlaps->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("消除重叠：已修正1处"));
        QCOMPARE(f->document.entry(1).endMs, qint64(5417));
        f->CmdFixGaps->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("合并短间隔：已修正1处"));
        QCOMPARE(f->document.entry(1).endMs, qint64(5417)); // 83 ms already
        QCOMPARE(f->document.entry(2).endMs, qint64(6917));
        QCOMPARE(f->document.undoStack()->count(), 3);
        QCOMPARE(f->document.undoStack()->undoText(), QStringLiteral("合并短间隔"));
    }

    // 拆分, 合并, 插入, 删除: each one step, undone and redone with its selection.
    void splitMergeInsertDelete_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("split") << QStringLiteral("拆分");
        QTest::newRow("merge") << QStringLiteral("合并");
        QTest::newRow("insert") << QStringLiteral("插入");
        QTest::newRow("delete") << QStringLiteral("删除");
    }

    void splitMergeInsertDelete()
    {
        QFETCH(QString, tool);
        FrmReview* f = open(kFive);
        QVERIFY(f);
        const std::vector<SrtEntry> original = f->document.document().entries;
        f->selectRow(1, ReviewTableModel::StartColumn);
        QPushButton* button = tool == QStringLiteral("拆分")   ? f->CmdSplit
                              : tool == QStringLiteral("合并") ? f->CmdMerge
                              : tool == QStringLiteral("插入") ? f->CmdInsert
                                                               : f->CmdDelete;
        QCOMPARE(button->text(), tool);
        QVERIFY(button->isEnabled());
        button->click();
        // 插入 opens the new entry's text cell: left as it is.
        if (auto* editor = f->TblEntries->viewport()->findChild<QPlainTextEdit*>())
            QTest::keyClick(editor, Qt::Key_Escape);
        const std::vector<SrtEntry> changed = f->document.document().entries;
        QCOMPARE(f->document.undoStack()->count(), 1);
        QCOMPARE(f->document.undoStack()->undoText(), tool);
        const qsizetype selectedAfter = f->selectedRow();
        if (tool == QStringLiteral("拆分")) {
            QCOMPARE(changed.size(), size_t(6));
            // Not playing inside it: in the middle (3.5 s), the text at its comma.
            QCOMPARE(changed[1].startMs, qint64(3000));
            QCOMPARE(changed[1].endMs, qint64(3417));
            QCOMPARE(changed[1].text, QStringLiteral("好的，"));
            QCOMPARE(changed[2].startMs, qint64(3500));
            QCOMPARE(changed[2].endMs, qint64(4000));
            QCOMPARE(changed[2].text, QStringLiteral("明天见"));
            QCOMPARE(selectedAfter, qsizetype(2));
            QCOMPARE(cell(f, 5, ReviewTableModel::NumberColumn), QStringLiteral("6"));
        } else if (tool == QStringLiteral("合并")) {
            QCOMPARE(changed.size(), size_t(4));
            QCOMPARE(changed[1].startMs, qint64(3000));
            QCOMPARE(changed[1].endMs, qint64(6000));
            QCOMPARE(changed[1].text, QStringLiteral("好的，明天见\n第三句"));
            QCOMPARE(selectedAfter, qsizetype(1));
        } else if (tool == QStringLiteral("插入")) {
            QCOMPARE(changed.size(), size_t(6));
            // In the free gap, a minimum gap from either side.
            QCOMPARE(changed[2].startMs, qint64(4083));
            QCOMPARE(changed[2].endMs, qint64(4917));
            QVERIFY(changed[2].text.isEmpty());
            QCOMPARE(selectedAfter, qsizetype(2));
            QCOMPARE(f->TblEntries->currentIndex().column(), int(ReviewTableModel::TextColumn));
        } else {
            QCOMPARE(changed.size(), size_t(4));
            QCOMPARE(changed[1], original[2]);
            QCOMPARE(selectedAfter, qsizetype(1));
        }
        f->CmdUndo->click();
        QCOMPARE(f->document.document().entries, original);
        QCOMPARE(f->selectedRow(), qsizetype(1));
        QVERIFY(!f->document.isModified());
        f->CmdRedo->click();
        QCOMPARE(f->document.document().entries, changed);
        QCOMPARE(f->selectedRow(), selectedAfter);
        // The journal has it as one record.
        QCOMPARE(readAll(journal()).count('\n') - 3, 3);
    }

    // The text splits where the cursor was left in the text cell, the time
    // at the play position when it lies inside the entry.
    void splitAtTheCursorAndThePlayPosition()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(3, ReviewTableModel::TextColumn);
        const QModelIndex cellIndex = f->TblEntries->currentIndex();
        f->TblEntries->edit(cellIndex);
        auto* editor = f->TblEntries->viewport()->findChild<QPlainTextEdit*>();
        QVERIFY(editor);
        QTextCursor c = editor->textCursor();
        c.setPosition(1);
        editor->setTextCursor(c);
        QTest::keyClick(editor, Qt::Key_Escape);
        player()->position = 7.25;
        f->CmdSplit->click();
        QCOMPARE(f->document.entry(3).text, QStringLiteral("第"));
        QCOMPARE(f->document.entry(3).endMs, qint64(7167));
        QCOMPARE(f->document.entry(4).text, QStringLiteral("四句第四句第四句第四句"));
        QCOMPARE(f->document.entry(4).startMs, qint64(7250));
    }

    void deleteSeveralSelectedRows()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRows({0, 2, 4});
        QVERIFY(f->CmdDelete->isEnabled());
        f->CmdDelete->click();
        QCOMPARE(f->document.count(), qsizetype(2));
        QCOMPARE(f->document.entry(0).text, QStringLiteral("好的，明天见"));
        QCOMPARE(f->document.entry(1).text, QStringLiteral("第四句第四句第四句第四句"));
        QCOMPARE(f->LblStatus->text(), QStringLiteral("已删除3条"));
        QCOMPARE(f->document.undoStack()->count(), 1);
        // The Delete key does it too.
        f->selectRow(0);
        f->TblEntries->setFocus();
        QTest::keyClick(f->TblEntries, Qt::Key_Delete);
        QCOMPARE(f->document.count(), qsizetype(1));
        f->CmdUndo->click();
        f->CmdUndo->click();
        QCOMPARE(f->document.count(), qsizetype(5));
    }

    // "只看有问题的" filters the same model: the flagged rows alone, edits
    // through it reach the document, and the row being fixed stays until
    // another is chosen.
    void problemsOnlyFilter()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        QCOMPARE(f->TblEntries->model()->rowCount(), 5);
        f->ChkProblemsOnly->click();
        QVERIFY(f->filter->problemsOnly());
        // Rows 3 (too fast) and 4 (too short) are flagged; row 0, selected, stays too.
        QCOMPARE(f->TblEntries->model()->rowCount(), 3);
        f->selectRow(3);
        QCOMPARE(f->TblEntries->model()->rowCount(), 2);
        QCOMPARE(f->selectedRow(), qsizetype(3));
        // An edit in the filtered view: the text shortened, the flag gone, the row still shown.
        const QModelIndex text = f->TblEntries->model()->index(0, ReviewTableModel::TextColumn);
        QVERIFY(f->TblEntries->model()->setData(text, QStringLiteral("第四")));
        QCOMPARE(f->document.entry(3).text, QStringLiteral("第四"));
        QCOMPARE(f->TblEntries->model()->rowCount(), 2);
        // F8 goes on to the next flagged one; the fixed one goes.
        QTest::keyClick(f, Qt::Key_F8);
        QCOMPARE(f->selectedRow(), qsizetype(4));
        QTRY_COMPARE(f->TblEntries->model()->rowCount(), 1);
        // A fix from the filtered view.
        f->CmdFixShort->click();
        QCOMPARE(f->document.entry(4).endMs, qint64(9833));
        f->ChkProblemsOnly->click();
        QCOMPARE(f->TblEntries->model()->rowCount(), 5);
        QCOMPARE(f->selectedRow(), qsizetype(4));
    }

    void locateSelectsTheEntryUnderThePlayPosition()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        QCOMPARE(f->CmdLocate->text(), QStringLiteral("定位到当前"));
        player()->position = 5.5;
        f->CmdLocate->click();
        QCOMPARE(f->selectedRow(), qsizetype(2));
        // In a gap: the next entry to come.
        player()->position = 6.5;
        f->CmdLocate->click();
        QCOMPARE(f->selectedRow(), qsizetype(3));
        // Past the end: the last.
        player()->position = 60;
        f->CmdLocate->click();
        QCOMPARE(f->selectedRow(), qsizetype(4));
    }

    // 整体平移: all, the selected ones, or from the selected one on; one step;
    // a time before zero refuses the whole shift and says why.
    void shiftScopes_data()
    {
        QTest::addColumn<ShiftScope>("scope");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::newRow("all later") << ShiftScope::All << qint64(1250) << QList<qint64>{2250, 4250, 6250, 8250, 10250};
        QTest::newRow("all earlier") << ShiftScope::All << qint64(-500) << QList<qint64>{500, 2500, 4500, 6500, 8500};
        QTest::newRow("selected") << ShiftScope::Selected << qint64(-500)
                                  << QList<qint64>{1000, 2500, 5000, 6500, 9000};
        QTest::newRow("from the selected on")
            << ShiftScope::FromSelected << qint64(-500) << QList<qint64>{1000, 2500, 4500, 6500, 8500};
    }

    void shiftScopes()
    {
        QFETCH(ShiftScope, scope);
        QFETCH(qint64, offset);
        QFETCH(QList<qint64>, starts);
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRows({1, 3});
        QVERIFY(f->shiftBy(offset, scope));
        QList<qint64> got;
        for (qsizetype r = 0; r < f->document.count(); ++r) {
            got << f->document.entry(r).startMs;
            QVERIFY(f->document.entry(r).endMs > f->document.entry(r).startMs);
        }
        QCOMPARE(got, starts);
        QCOMPARE(f->document.undoStack()->count(), 1);
        QCOMPARE(f->document.undoStack()->undoText(), QStringLiteral("整体平移"));
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(0).startMs, qint64(1000));
        QCOMPARE(f->document.entry(4).startMs, qint64(9000));
    }

    void shiftBeforeZeroIsRefused()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        QVERIFY(!f->shiftBy(-1500, ShiftScope::All));
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("平移 -1.500 秒后，第1条的时间将早于0（早0.500秒），未作平移！")});
        QCOMPARE(f->document.undoStack()->count(), 0);
        QCOMPARE(f->document.entry(1).startMs, qint64(3000));
        // From the third one on it fits (onto the second one's end, asked).
        f->selectRow(2);
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->shiftBy(-1500, ShiftScope::FromSelected));
        QCOMPARE(f->document.entry(2).startMs, qint64(3500));
    }

    // A shift that makes entries overlap says how many first; 否 leaves
    // everything as it was.
    void shiftThatMakesOverlapsAsks_data()
    {
        QTest::addColumn<ShiftScope>("scope");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<qint64>("thirdStart"); // afterwards
        // The third, fourth and fifth 1 s apart from 5 s on; the second ends at 4 s.
        QTest::newRow("no overlap, no question")
            << ShiftScope::FromSelected << qint64(-900) << MsgResult::Yes << QString() << qint64(4100);
        QTest::newRow("one, going on") << ShiftScope::FromSelected << qint64(-1500) << MsgResult::Yes
                                       << QStringLiteral("平移后将新增1处重叠，是否继续？") << qint64(3500);
        QTest::newRow("one, cancelled") << ShiftScope::FromSelected << qint64(-1500) << MsgResult::No
                                        << QStringLiteral("平移后将新增1处重叠，是否继续？") << qint64(5000);
        // The third alone moved over the fourth and fifth.
        QTest::newRow("two, cancelled") << ShiftScope::Selected << qint64(3500) << MsgResult::No
                                        << QStringLiteral("平移后将新增2处重叠，是否继续？") << qint64(5000);
    }

    void shiftThatMakesOverlapsAsks()
    {
        QFETCH(ShiftScope, scope);
        QFETCH(qint64, offset);
        QFETCH(MsgResult, answer);
        QFETCH(QString, question);
        QFETCH(qint64, thirdStart);
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(2);
        if (!question.isEmpty())
            env->dialogs.answerMessage(answer);
        QCOMPARE(f->shiftBy(offset, scope), thirdStart != 5000);
        QCOMPARE(env->dialogs.messageTexts(), question.isEmpty() ? QStringList() : QStringList{question});
        if (!question.isEmpty()) {
            QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Question);
            QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::YesNo);
        }
        QCOMPARE(f->document.entry(2).startMs, thirdStart);
        QCOMPARE(f->document.undoStack()->count(), thirdStart != 5000 ? 1 : 0);
        // What was made is flagged on both sides.
        if (thirdStart == 3500) {
            QCOMPARE(cell(f, 1, ReviewTableModel::ProblemsColumn), QStringLiteral("与第3条重叠"));
            QVERIFY(cell(f, 2, ReviewTableModel::ProblemsColumn).startsWith(QStringLiteral("与第2条重叠")));
        }
    }

    // A text too long for its cell, cut with "…", shows whole as the cell's
    // tooltip; the problems cell and each header show the rules.
    void tooltipsShowWhatTheCellsCannot()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,000\r\n第一句\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:07,000\r\n"
                            "这一句话很长很长，长得在这一格里放不下，只好截断\r\n\r\n");
        QVERIFY(f);
        QTableView* table = f->TblEntries;
        table->setColumnWidth(ReviewTableModel::TextColumn, 80);
        auto tipAt = [&](int row, int column) -> QString {
            // A tooltip goes a moment after it is told to.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
                return QStringLiteral("(the last tooltip stayed)");
            const QModelIndex index = f->filter->viewIndex(row, column);
            table->scrollTo(index);
            const QRect rect = table->visualRect(index);
            if (rect.isEmpty())
                return QStringLiteral("(not shown)");
            QHelpEvent help(QEvent::ToolTip, rect.center(), table->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(table->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1, ReviewTableModel::TextColumn),
                 QStringLiteral("这一句话很长很长，长得在这一格里放不下，只好截断"));
        QCOMPARE(tipAt(0, ReviewTableModel::TextColumn), QString()); // "第一句" fits
        table->setColumnWidth(ReviewTableModel::TextColumn, 1000);
        QCOMPARE(tipAt(1, ReviewTableModel::TextColumn), QString());

        // 24 characters on one line.
        const QString rules = tipAt(1, ReviewTableModel::ProblemsColumn);
        QVERIFY2(rules.startsWith(QStringLiteral("单行24字，超过16字。规则：每行不超过16字")), qPrintable(rules));
        QVERIFY2(rules.contains(QStringLiteral("maxCharsPerLine")), qPrintable(rules));
        QCOMPARE(tipAt(0, ReviewTableModel::ProblemsColumn), QString());

        const QString speed =
            f->model->headerData(ReviewTableModel::SpeedColumn, Qt::Horizontal, Qt::ToolTipRole).toString();
        QVERIFY2(speed.contains(QStringLiteral("每秒不超过9字")) && speed.contains(QStringLiteral("maxCharsPerSecond")),
                 qPrintable(speed));
        for (int c = 0; c < ReviewTableModel::ColumnCount; ++c)
            QVERIFY(!f->model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
        // The children's standard: its own figure.
        f->CboLimits->setCurrentIndex(1);
        QVERIFY(f->model->headerData(ReviewTableModel::SpeedColumn, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("每秒不超过7字")));
    }

    // The dialog takes the offset as people type it; one that does not read
    // keeps it open with a reason.
    void shiftDialogTakesTypedOffsets()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(3);
        QString error;
        QTimer::singleShot(0, f, [&] {
            auto* d = f->findChild<ShiftDialog*>();
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("整体平移"));
            d->TxtOffset->setText(QStringLiteral("1 second"));
            d->accept();
            error = d->LblError->text();
            QVERIFY(d->isVisible());
            d->TxtOffset->setText(QStringLiteral("00:00:01,250"));
            d->OptFromSelected->setChecked(true);
            d->accept();
        });
        f->CmdShift->click();
        QVERIFY(error.contains(QStringLiteral("格式不对")));
        QCOMPARE(f->document.entry(2).startMs, qint64(5000));
        QCOMPARE(f->document.entry(3).startMs, qint64(8250));
        QCOMPARE(f->document.entry(4).startMs, qint64(10250));
        QCOMPARE(f->LblStatus->text(), QStringLiteral("整体平移 +1.250 秒：已平移2条"));
        // Cancelled: nothing.
        QTimer::singleShot(0, f, [&] { f->findChild<ShiftDialog*>()->reject(); });
        f->CmdShift->click();
        QCOMPARE(f->document.undoStack()->count(), 1);
    }

    // 以当前位置对齐: one point shifts everything, a second one stretches
    // around the first; each is shown and asked about first.
    void alignOneThenTwoPoints()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(1);
        player()->position = 4.25;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->alignToPlayPosition());
        QCOMPARE(env->dialogs.messageTexts().last(),
                 QStringLiteral("以第2条为准（00:00:03,000 → 00:00:04,250），全部字幕平移 +1.250 秒。是否继续？"));
        QCOMPARE(f->document.entry(0).startMs, qint64(2250));
        QCOMPARE(f->document.entry(4).startMs, qint64(10250));

        // A later entry that should start at 11 s instead of 10.25: every
        // time stretched by 6750/6000 around the first point (4.25 s).
        f->selectRow(4);
        player()->position = 11.0;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->alignToPlayPosition());
        QVERIFY2(env->dialogs.messageTexts().last().contains(QStringLiteral("系数 1.125000")),
                 qPrintable(env->dialogs.messageTexts().last()));
        QCOMPARE(f->document.entry(1).startMs, qint64(4250));
        QCOMPARE(f->document.entry(4).startMs, qint64(11000));
        QCOMPARE(f->document.entry(0).startMs, qint64(2000)); // 4250 - 2250 * 1.125
        QCOMPARE(f->document.entry(0).endMs, qint64(3125));
        QCOMPARE(f->document.undoStack()->count(), 2);

        // Declined: nothing changes.
        f->selectRow(2);
        player()->position = 20.0;
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f->alignToPlayPosition());
        QCOMPARE(f->document.undoStack()->count(), 2);
        // Undone, the first point no longer holds: the next press is a shift again.
        f->CmdUndo->click();
        f->CmdUndo->click();
        f->selectRow(0);
        player()->position = 0.5;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->alignToPlayPosition());
        QVERIFY(env->dialogs.messageTexts().last().contains(QStringLiteral("平移 -0.500 秒")));
    }

    void alignBeforeZeroIsRefused()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(2);
        player()->position = 3.5; // 1.5 s earlier: the first entry would start at -0.5 s
        QVERIFY(!f->alignToPlayPosition());
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("这样对齐后，第1条的时间将早于0，未作修改！")});
        QCOMPARE(f->document.undoStack()->count(), 0);
    }
};

QTEST_MAIN(TestFrmReviewTools)
#include "test_frmreview_tools.moc"
