// The table model over the review document: what a person reads in each
// cell, the problem roles and tint, and which rows each change announces.
#include "review/reviewtablemodel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QtTest>

using namespace velmora;

namespace {

// This builds an entry from its start and end in milliseconds and its text, leaving every other
// field at its default.
SrtEntry at(qint64 start, qint64 end, const QString& text)
{
    SrtEntry e;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    return e;
}

// `count` clean entries two seconds apart, each 1.5 s with six characters.
SrtDocument evenDocument(int count)
{
    SrtDocument doc;
    // Each entry starts 2 s after the one before and lasts 1.5 s, so every gap is 0.5 s and no
    // neighbours overlap.
    for (int i = 0; i < count; ++i)
        doc.entries.push_back(at(i * 2000, i * 2000 + 1500, QStringLiteral("第%1句话吧").arg(i % 10)));
    return doc;
}

QString cell(const ReviewTableModel& model, int row, int column)
{
    // This reads the display text of one cell, which is how the tests compare what a person sees.
    return model.data(model.index(row, column)).toString();
}

// Rows a dataChanged spy saw, as first..last pairs.
QList<std::pair<int, int>> rowRanges(const QSignalSpy& spy)
{
    // For each dataChanged signal, argument 0 is the top-left index and argument 1 is the
    // bottom-right index, and only their rows are kept.
    QList<std::pair<int, int>> out;
    for (const QList<QVariant>& args : spy)
        out.append({args[0].toModelIndex().row(), args[1].toModelIndex().row()});
    return out;
}

} // namespace

class TestReviewTableModel : public QObject {
    Q_OBJECT
private slots:
    void headersAreTheColumnNames();
    void cellsReadAsAPersonReadsThem();
    void problemsRolesAndTint();
    void unreadableRowShowsNoTimes();
    void changeAnnouncesTheRowAndItsNeighbours_data();
    void changeAnnouncesTheRowAndItsNeighbours();
    void overlapsWithAnyEarlierEntryOnBothEntries();
    void problemsAndHeadersExplainTheirRules();
    void insertAndRemoveAreRowsNotResets();
    void editingCellsGoesThroughTheDocument();
    void limitsAndPlayingRow();
};

void TestReviewTableModel::headersAreTheColumnNames()
{
    ReviewDocument doc;
    ReviewTableModel model(&doc);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    // There are nine columns in a fixed order, and the headers are the names shown to the reader.
    QCOMPARE(headers, (QStringList{"序号", "开始", "结束", "时长", "字数", "字/秒", "间隔", "文本", "问题"}));
    QCOMPARE(model.rowCount(), 0);
}

void TestReviewTableModel::cellsReadAsAPersonReadsThem()
{
    ReviewDocument doc;
    SrtDocument d;
    // 3723004 ms is 1 h 2 min 3.004 s, which shows as 01:02:03,004. The second entry starts 40 ms
    // after the first ends.
    d.entries = {at(3723004, 3725504, QStringLiteral("你好，world\n<i>第二行</i>")),
                 at(3725544, 3726000, QStringLiteral("短"))};
    doc.load(d, "x.srt", {});
    ReviewTableModel model(&doc);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QStringList row0;
    for (int c = 0; c < ReviewTableModel::ColumnCount; ++c)
        row0 << cell(model, 0, c);
    // 你好， 3 + world 2.5 + 第二行 3 = 8.5 characters in 2.5 s: 3.4 a second;
    // 40 ms to the next entry.
    QCOMPARE(row0,
             (QStringList{"1", "01:02:03,004", "01:02:05,504", "2.500", "8.5", "3.4", "0.040",
                          QStringLiteral("你好，world\n<i>第二行</i>"), QStringLiteral("间隔0.040秒，少于0.083秒")}));
    // The last row has no following entry, so its gap cell is empty.
    QCOMPARE(cell(model, 1, ReviewTableModel::GapColumn), QString()); // the last has no next
    // The second entry lasts 3726000 - 3725544 = 456 ms, which is below the 0.833 s minimum.
    QCOMPARE(cell(model, 1, ReviewTableModel::ProblemsColumn), QStringLiteral("显示0.456秒，少于0.833秒"));
    // The edit role gives the same time text as the display, while StartMsRole and EndMsRole give
    // raw milliseconds from any column, including the end read through the start column.
    QCOMPARE(model.data(model.index(0, ReviewTableModel::StartColumn), Qt::EditRole).toString(),
             QStringLiteral("01:02:03,004"));
    QCOMPARE(model.data(model.index(0, ReviewTableModel::StartColumn), ReviewTableModel::StartMsRole).toLongLong(),
             3723004);
    QCOMPARE(model.data(model.index(0, ReviewTableModel::StartColumn), ReviewTableModel::EndMsRole).toLongLong(),
             3725504);
}

void TestReviewTableModel::problemsRolesAndTint()
{
    ReviewDocument doc;
    SrtDocument d;
    // Row 2 starts and ends at 3500: its end is not after its start, it lies inside entry 2 (2 to
    // 4 s), and it has no text. That gives three problems, listed in that order.
    d.entries = {at(0, 1000, QStringLiteral("好")), at(2000, 4000, QStringLiteral("好")), at(3500, 3500, QString())};
    doc.load(d, "x.srt", {});
    ReviewTableModel model(&doc);

    const QModelIndex clean = model.index(0, ReviewTableModel::TextColumn);
    QCOMPARE(model.data(clean, ReviewTableModel::FlaggedRole).toBool(), false);
    // A clean row returns no background at all, so the view's default shows through.
    QVERIFY(!model.data(clean, Qt::BackgroundRole).isValid());
    QCOMPARE(model.data(clean, ReviewTableModel::ProblemsRole).toStringList(), QStringList());

    // Every column of a flagged row returns the same tint, so the whole row is coloured.
    for (int c = 0; c < ReviewTableModel::ColumnCount; ++c) {
        const QModelIndex flagged = model.index(2, c);
        QCOMPARE(model.data(flagged, ReviewTableModel::FlaggedRole).toBool(), true);
        QCOMPARE(model.data(flagged, Qt::BackgroundRole).value<QBrush>().color(), ReviewTableModel::flaggedTint());
    }
    const QModelIndex flagged = model.index(2, 0);
    QCOMPARE(model.data(flagged, ReviewTableModel::ProblemsRole).toStringList(),
             (QStringList{QStringLiteral("结束不晚于开始"), QStringLiteral("与第2条重叠"), QStringLiteral("无文字")}));
    QCOMPARE(model.data(flagged, ReviewTableModel::ProblemKindsRole).value<QList<int>>(),
             (QList<int>{int(ProblemKind::EndNotAfterStart), int(ProblemKind::Overlap), int(ProblemKind::EmptyText)}));
    QCOMPARE(cell(model, 2, ReviewTableModel::SpeedColumn), QString()); // no time to read in
    // Entry 2 ends at 4000 and entry 3 starts at 3500, so the gap shows as negative.
    QCOMPARE(cell(model, 1, ReviewTableModel::GapColumn), QStringLiteral("-0.500"));
    // The overlap is flagged on both entries.
    QCOMPARE(cell(model, 1, ReviewTableModel::ProblemsColumn), QStringLiteral("与第3条重叠"));
}

void TestReviewTableModel::unreadableRowShowsNoTimes()
{
    ReviewDocument doc;
    doc.load(parseSrt("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03 -> 00:00:04\nb\n").document, "x.srt", {});
    ReviewTableModel model(&doc);
    // Row 1 is the unreadable block. Its time and measure cells are blank, and the text cell shows
    // the raw block with its number and time line.
    QStringList row1;
    for (int c = 0; c < ReviewTableModel::ColumnCount; ++c)
        row1 << cell(model, 1, c);
    QCOMPARE(row1, (QStringList{"2", "", "", "", "", "", "", "2\n00:00:03 -> 00:00:04\nb",
                                QStringLiteral("无法识别的时间")}));
    // Row 0's gap is blank too, because the next row has no start to measure to.
    QCOMPARE(cell(model, 0, ReviewTableModel::GapColumn), QString());
}

void TestReviewTableModel::changeAnnouncesTheRowAndItsNeighbours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Changing a row also announces the rows before and after it, because their gap and overlap
    // cells depend on its times. The first row has no earlier neighbour and the last has no later
    // one.
    QTest::newRow("middle") << 500 << 499 << 501;
    QTest::newRow("first") << 0 << 0 << 1;
    QTest::newRow("last") << 999 << 998 << 999;
}

void TestReviewTableModel::changeAnnouncesTheRowAndItsNeighbours()
{
    QFETCH(int, row);
    QFETCH(int, first);
    QFETCH(int, last);
    ReviewDocument doc;
    doc.load(evenDocument(1000), "x.srt", {});
    ReviewTableModel model(&doc);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Kind 0 moves the start by 10 ms within the row's own slot, kind 1 types text, and kind 2
    // undoes the typing. Each must announce the same range of rows, once, across every column.
    for (int kind = 0; kind < 3; ++kind) {
        changed.clear();
        if (kind == 0)
            doc.setStart(row, row * 2000 + 10);
        else if (kind == 1)
            doc.setText(row, QStringLiteral("改"), true);
        else
            doc.undoStack()->undo();
        QCOMPARE(rowRanges(changed), (QList<std::pair<int, int>>{{first, last}}));
        QCOMPARE(changed.first()[0].toModelIndex().column(), 0);
        QCOMPARE(changed.first()[1].toModelIndex().column(), ReviewTableModel::ColumnCount - 1);
    }
}

// Entry 23 lying inside entry 21 (31.5-50.5 s) is flagged, and so is 21;
// shortening 21 announces every row it reached and clears them.
void TestReviewTableModel::overlapsWithAnyEarlierEntryOnBothEntries()
{
    ReviewDocument doc;
    SrtDocument d;
    // Entries 1 to 20 are each 1 s long, 1.5 s apart, and all end before entry 21 starts at 31.5
    // s.
    for (int i = 0; i < 20; ++i) // entries 1..20, up to 30.5 s
        d.entries.push_back(at(i * 1500, i * 1500 + 1000, QStringLiteral("好的")));
    // Entries 22 and 23 both lie inside entry 21, and entry 24 starts after it ends.
    d.entries.push_back(at(31500, 50500, QStringLiteral("很长的一条"))); // 21
    d.entries.push_back(at(33000, 35000, QStringLiteral("好的"))); // 22
    d.entries.push_back(at(35500, 37500, QStringLiteral("好的"))); // 23
    d.entries.push_back(at(51000, 52000, QStringLiteral("好的"))); // 24
    doc.load(d, "x.srt", {});
    ReviewTableModel model(&doc);
    // 21 is also longer than 7 s.
    QCOMPARE(cell(model, 20, ReviewTableModel::ProblemsColumn), QStringLiteral("与第22条重叠；显示19.000秒，超过7秒"));
    // Entries 22 and 23 each name entry 21, the earlier entry they overlap. Entry 21 names only
    // the first entry it overlaps.
    QCOMPARE(cell(model, 21, ReviewTableModel::ProblemsColumn), QStringLiteral("与第21条重叠"));
    QCOMPARE(cell(model, 22, ReviewTableModel::ProblemsColumn), QStringLiteral("与第21条重叠"));
    QCOMPARE(cell(model, 23, ReviewTableModel::ProblemsColumn), QString());
    // Row 19 ends before entry 21 starts, so it is clean even though it is announced with row 20.
    QCOMPARE(cell(model, 19, ReviewTableModel::ProblemsColumn), QString());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The new end of 32.9 s is before entry 22 starts at 33 s, which clears the overlaps on rows
    // 20 to 22. All of them come in one range that stays well short of the whole table.
    QVERIFY(doc.setEnd(20, 32900));
    const QList<std::pair<int, int>> ranges = rowRanges(changed);
    QCOMPARE(ranges.size(), 1);
    QVERIFY(ranges[0].first <= 19 && ranges[0].second >= 22);
    QVERIFY2(ranges[0].second < 200, "not the whole table");
    for (int row : {20, 21, 22})
        QCOMPARE(cell(model, row, ReviewTableModel::ProblemsColumn), QString());

    changed.clear();
    // Undo brings the overlaps back, and its range must again reach row 22, the last row entry 21
    // covered.
    doc.undoStack()->undo();
    QCOMPARE(cell(model, 22, ReviewTableModel::ProblemsColumn), QStringLiteral("与第21条重叠"));
    QVERIFY(rowRanges(changed)[0].second >= 22);

    // Numbers follow an entry inserted before them.
    QVERIFY(doc.insertEntry(0, at(0, 100, QStringLiteral("前"))));
    // After inserting at row 0, old row 22 is now row 23. The entry it overlaps is now numbered
    // 22, so the text in the problems cell follows the new numbers.
    QCOMPARE(cell(model, 23, ReviewTableModel::ProblemsColumn), QStringLiteral("与第22条重叠"));
}

void TestReviewTableModel::problemsAndHeadersExplainTheirRules()
{
    ReviewDocument doc;
    SrtDocument d;
    // Entry 2 has ten characters in 0.4 s, which is 25 a second, and it is also shorter than the
    // minimum. It gets two tooltip lines, each a problem followed by its rule.
    d.entries = {at(0, 1000, QStringLiteral("好")), at(2000, 2400, QStringLiteral("一二三四五六七八九十"))};
    doc.load(d, "x.srt", {});
    ReviewTableModel model(&doc);
    // Only a flagged row's problems cell has a tooltip. Clean rows and other cells return nothing.
    QVERIFY(!model.data(model.index(0, ReviewTableModel::ProblemsColumn), Qt::ToolTipRole).isValid());
    QVERIFY(!model.data(model.index(1, ReviewTableModel::TextColumn), Qt::ToolTipRole).isValid());
    const QString rules = model.data(model.index(1, ReviewTableModel::ProblemsColumn), Qt::ToolTipRole).toString();
    QCOMPARE(rules.split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("显示0.400秒，少于0.833秒。规则：") +
                              problemRule(ProblemKind::TooShort, adultChineseLimits()),
                          QStringLiteral("每秒25.0字，超过9字。规则：") +
                              problemRule(ProblemKind::TooFast, adultChineseLimits())}));

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    // Every column header has a tooltip, and the duration and speed tooltips state their limits.
    for (int c = 0; c < ReviewTableModel::ColumnCount; ++c)
        QVERIFY2(!model.headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty(),
                 qPrintable(QString::number(c)));
    QVERIFY(model.headerData(ReviewTableModel::DurationColumn, Qt::Horizontal, Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("minDurationSeconds")));
    QVERIFY(model.headerData(ReviewTableModel::SpeedColumn, Qt::Horizontal, Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("每秒不超过9字")));
    // Changing the limits emits headerDataChanged once, and the speed tooltip then states the new
    // limit.
    model.setLimits(childChineseLimits());
    QCOMPARE(headers.count(), 1);
    QVERIFY(model.headerData(ReviewTableModel::SpeedColumn, Qt::Horizontal, Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("每秒不超过7字")));
}

void TestReviewTableModel::insertAndRemoveAreRowsNotResets()
{
    ReviewDocument doc;
    doc.load(evenDocument(100), "x.srt", {});
    // No QAbstractItemModelTester here: it takes a row's data to move with
    // the row, while the number column is the row's place in the list.
    ReviewTableModel model(&doc);
    // These spies check that the model announces only the inserted or removed rows and never
    // resets.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The new entry, from 99.7 to 99.9 s, fits between row 49 (98 to 99.5 s) and row 50 (100 to
    // 101.5 s).
    doc.insertEntry(50, at(99700, 99900, QStringLiteral("插")));
    QCOMPARE(model.rowCount(), 101);
    QCOMPARE(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new rows, both 50.
    QCOMPARE(inserted.first()[1].toInt(), 50);
    QCOMPARE(inserted.first()[2].toInt(), 50);
    // Every row once, whole: the numbers after it changed, and an overlap
    // with the new entry may lie anywhere.
    QCOMPARE(rowRanges(changed), (QList<std::pair<int, int>>{{0, 100}}));
    // The range covers every column, from 0 to the last.
    QCOMPARE(changed[0][0].toModelIndex().column(), 0);
    QCOMPARE(changed[0][1].toModelIndex().column(), ReviewTableModel::ColumnCount - 1);
    QCOMPARE(cell(model, 50, ReviewTableModel::TextColumn), QStringLiteral("插"));
    QCOMPARE(cell(model, 51, ReviewTableModel::NumberColumn), QStringLiteral("52"));

    changed.clear();
    doc.undoStack()->undo();
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first()[1].toInt(), 50);
    // The undo removes the same row and announces the whole table, which is now 100 rows.
    QCOMPARE(rowRanges(changed), (QList<std::pair<int, int>>{{0, 99}}));
    QCOMPARE(reset.count(), 0);

    // The ops of one step (a split: a change and an insert) are announced
    // once, at the end.
    changed.clear();
    // The Set shortens row 10 to end at 20.9 s, and the inserted entry runs from 21 to 21.5 s,
    // ahead of row 11's start at 22 s.
    SrtEntry second = at(21000, 21500, QStringLiteral("后"));
    QVERIFY(doc.applyOps({{EntryOp::Set, 10, at(20000, 20900, QStringLiteral("前"))}, {EntryOp::Insert, 11, second}},
                         QStringLiteral("拆分")));
    // The Set's rows 9 to 11 come first, then the whole table for the insert.
    QCOMPARE(rowRanges(changed), (QList<std::pair<int, int>>{{9, 11}, {0, 100}}));

    // Opening another file is the one reset.
    doc.load(evenDocument(3), "y.srt", {});
    // Loading a different document is the only thing that resets the model.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 3);
}

void TestReviewTableModel::editingCellsGoesThroughTheDocument()
{
    ReviewDocument doc;
    doc.load(evenDocument(3), "x.srt", {});
    ReviewTableModel model(&doc);
    QSignalSpy restored(&doc, &ReviewDocument::selectionRestored);

    // Only the start, end and text cells can be edited. The computed columns and the problems
    // column cannot.
    QVERIFY(model.flags(model.index(0, ReviewTableModel::StartColumn)) & Qt::ItemIsEditable);
    QVERIFY(model.flags(model.index(0, ReviewTableModel::EndColumn)) & Qt::ItemIsEditable);
    QVERIFY(model.flags(model.index(0, ReviewTableModel::TextColumn)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, ReviewTableModel::DurationColumn)) & Qt::ItemIsEditable));
    QVERIFY(!(model.flags(model.index(0, ReviewTableModel::ProblemsColumn)) & Qt::ItemIsEditable));

    // A time may use '.' or ',' before the milliseconds, and a one-digit hour is accepted.
    QVERIFY(model.setData(model.index(1, ReviewTableModel::StartColumn), "00:00:02.100"));
    QCOMPARE(doc.entry(1).startMs, 2100);
    QVERIFY(model.setData(model.index(1, ReviewTableModel::EndColumn), "0:00:03,600"));
    QCOMPARE(doc.entry(1).endMs, 3600);
    QVERIFY(model.setData(model.index(1, ReviewTableModel::TextColumn), QStringLiteral("新的\n两行")));
    QCOMPARE(doc.entry(1).text, QStringLiteral("新的\n两行"));
    QCOMPARE(doc.undoStack()->count(), 3);

    // A wrong time is refused and nothing is stored.
    for (const char* wrong : {"", "2.1", "00:00:02", "00:61:00,000", "abc"})
        QVERIFY2(!model.setData(model.index(1, ReviewTableModel::StartColumn), wrong), wrong);
    // The rejected inputs are an empty string, bare seconds, a time without milliseconds, 61
    // minutes and plain words. None of them is stored, and neither is an edit to the duration
    // column.
    QVERIFY(!model.setData(model.index(1, ReviewTableModel::DurationColumn), "1.000"));
    QCOMPARE(doc.entry(1).startMs, 2100);
    QCOMPARE(doc.undoStack()->count(), 3);

    // Undo goes back to the edited cell.
    doc.undoStack()->undo();
    // Each setData records its own cell as the selection. Undoing the text edit therefore restores
    // row 1 in the text column.
    QCOMPARE(restored.last()[0].value<ReviewSelection>(), (ReviewSelection{1, int(ReviewTableModel::TextColumn)}));
}

void TestReviewTableModel::limitsAndPlayingRow()
{
    ReviewDocument doc;
    SrtDocument d;
    // Eight characters a second.
    d.entries = {at(0, 1000, QStringLiteral("一二三四五六七八")), at(5000, 6000, QStringLiteral("一"))};
    // Entry 1 has eight characters in 1 s, which is 8 a second. That is within the adult limit of
    // 9 and over the child limit of 7.
    doc.load(d, "x.srt", {});
    ReviewTableModel model(&doc);
    QCOMPARE(cell(model, 0, ReviewTableModel::ProblemsColumn), QString());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setLimits(childChineseLimits());
    // New limits can change any row's problems, so every row is announced in a single range.
    QCOMPARE(rowRanges(changed), (QList<std::pair<int, int>>{{0, 1}}));
    QCOMPARE(cell(model, 0, ReviewTableModel::ProblemsColumn), QStringLiteral("每秒8.0字，超过7字"));

    changed.clear();
    // Moving the playing row announces the row that starts playing and the row that stops. That
    // gives {1, 1} for playing row 1, then {1, 1} and {0, 0} for the move to row 0.
    model.setPlayingRow(1);
    QCOMPARE(model.data(model.index(1, 0), ReviewTableModel::PlayingRole).toBool(), true);
    model.setPlayingRow(0);
    QCOMPARE(model.data(model.index(1, 0), ReviewTableModel::PlayingRole).toBool(), false);
    QCOMPARE(model.data(model.index(0, 0), ReviewTableModel::PlayingRole).toBool(), true);
    QCOMPARE(rowRanges(changed), (QList<std::pair<int, int>>{{1, 1}, {1, 1}, {0, 0}}));
}

QTEST_GUILESS_MAIN(TestReviewTableModel)
#include "test_reviewtablemodel.moc"
