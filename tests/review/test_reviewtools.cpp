// The review document's tool changes: many entries' times as one undo step
// and one journal record, split/merge/insert/delete as one step and one
// record, each replayed from the journal after a kill (also when the kill
// cut the record short).
#include "review/reviewdocument.h"
#include "tests/support/files.h"
#include "tests/support/reviewfixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::test::entriesOf;

namespace {

// Four entries in CR LF form, rows 0 to 3, so row 4 is the first row that does not exist. Row 0
// ends at 2000 and row 1 starts at 2300, a 300 ms gap. Row 2 lasts only 300 ms. Row 3's text has a
// comma after which splitOfLast cuts it.
const QByteArray kFour = "1\r\n00:00:01,000 --> 00:00:02,000\r\n你好\r\n\r\n"
                         "2\r\n00:00:02,300 --> 00:00:03,000\r\n再见\r\n\r\n"
                         "3\r\n00:00:05,000 --> 00:00:05,300\r\n谢谢\r\n\r\n"
                         "4\r\n00:00:08,000 --> 00:00:09,000\r\n好的，明天见\r\n\r\n";

// The file written, the journal beside it.
struct Fixture : test::ReviewFixture {
    // Every test here opens kFour unless it passes other bytes; the journal path the tests read is
    // f.journal.
    explicit Fixture(const QByteArray& bytes = kFour) : ReviewFixture(bytes) {}
};

// Records are the newline-ended lines after the first three, which the cut test below also treats
// as the header. A record cut short has no final newline, so it is not counted. Example: header
// plus one whole record is 4 newlines, giving 1.
qsizetype records(const QString& journal) { return test::readAll(journal).count('\n') - 3; }

// A split of row 3 at 8.5 s, as the form makes it.
std::vector<EntryOp> splitOfLast(const ReviewDocument& doc)
{
    // Row 3 runs 8000 to 9000 ms. The first half now ends at 8417 and the second starts at 8500,
    // leaving an 83 ms gap. The second half keeps the end of 9000 copied from the original.
    SrtEntry a = doc.entry(3);
    SrtEntry b = a;
    a.endMs = 8417;
    a.text = QStringLiteral("好的，");
    b.startMs = 8500;
    b.text = QStringLiteral("明天见");
    // Ops run in order: row 3 is replaced first, then the new half goes in at 4, which equals the
    // count of four and so appends after the last row.
    return {{EntryOp::Set, 3, a}, {EntryOp::Insert, 4, b}};
}

} // namespace

class TestReviewTools : public QObject {
    Q_OBJECT
private slots:
    void timesBatchIsOneStepAndOneRecord();
    void timesBatchRefusals();
    void opsAreOneStepAndOneRecord_data();
    void opsAreOneStepAndOneRecord();
    void opsRefusals();
    void journalReplaysEveryTool();
    void toolRecordsCutAnywhereReplayAWholePrefix();
};

void TestReviewTools::timesBatchIsOneStepAndOneRecord()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    const QList<SrtEntry> original = entriesOf(doc);
    QSignalSpy changed(&doc, &ReviewDocument::entriesChanged);
    // A selection is set before the change so that undo can be checked to put it back.
    doc.setSelection({1, 7});

    // Each triple is row, start and end. Row 0's end moves from 2000 to 2217 and row 2's from 5300
    // to 5833, while the starts stay as they were. Row 1 is skipped, yet the batch is still a
    // single step.
    QVERIFY(doc.setTimesBatch({{0, 1000, 2217}, {2, 5000, 5833}}, QStringLiteral("合并短间隔")));
    QCOMPARE(doc.undoStack()->count(), 1);
    QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("合并短间隔"));
    QCOMPARE(doc.entry(0).endMs, qint64(2217));
    QCOMPARE(doc.entry(2).endMs, qint64(5833));
    QCOMPARE(doc.entry(1), original[1]);
    // One announcement over the rows, one record in the journal.
    QCOMPARE(changed.count(), 1);
    // The signal carries the first and last row touched, 0 and 2. It spans row 1 even though row 1
    // did not change.
    QCOMPARE(changed.last(), (QList<QVariant>{qsizetype(0), qsizetype(2)}));
    QCOMPARE(records(f.journal), 1);
    QVERIFY(test::readAll(f.journal).contains("\n1 T"));

    doc.undoStack()->undo();
    QCOMPARE(entriesOf(doc), original);
    // Undoing the only step brings the document back to its opened state, so it counts as
    // unmodified again.
    QVERIFY(!doc.isModified());
    QCOMPARE(doc.selection(), (ReviewSelection{1, 7}));
    // The undo is written to the journal as a record of its own, so the count grows instead of
    // shrinking.
    QCOMPARE(records(f.journal), 2);
    doc.undoStack()->redo();
    QCOMPARE(doc.entry(0).endMs, qint64(2217));
    QCOMPARE(doc.entry(2).endMs, qint64(5833));
}

void TestReviewTools::timesBatchRefusals()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    // An empty batch is refused, as is each malformed one below: rows must be ascending, distinct
    // and present.
    QVERIFY(!doc.setTimesBatch({}, QStringLiteral("x")));
    QVERIFY(!doc.setTimesBatch({{2, 0, 1}, {1, 0, 1}}, QStringLiteral("x"))); // not ascending
    QVERIFY(!doc.setTimesBatch({{1, 0, 1}, {1, 0, 2}}, QStringLiteral("x"))); // twice
    QVERIFY(!doc.setTimesBatch({{0, 0, 1}, {4, 0, 1}}, QStringLiteral("x"))); // no such row
    // Refused batches push no step. Since nothing was accepted, the journal file was never created
    // at all.
    QCOMPARE(doc.undoStack()->count(), 0);
    QVERIFY(!QFile::exists(f.journal));
}

void TestReviewTools::opsAreOneStepAndOneRecord_data()
{
    // kind picks the switch case below that builds the op list and the list of entries it should
    // yield.
    QTest::addColumn<int>("kind");
    QTest::newRow("split") << 0;
    QTest::newRow("merge") << 1;
    QTest::newRow("delete several") << 2;
    QTest::newRow("insert") << 3;
}

void TestReviewTools::opsAreOneStepAndOneRecord()
{
    QFETCH(int, kind);
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    const QList<SrtEntry> original = entriesOf(doc);
    QList<SrtEntry> expected = original;
    std::vector<EntryOp> ops;
    switch (kind) {
    case 0:
        ops = splitOfLast(doc);
        expected[3] = ops[0].entry;
        expected.append(ops[1].entry);
        break;
    case 1: {
        SrtEntry merged = doc.entry(0);
        // The merged entry runs from row 0's start to row 1's end at 3000, with the two texts
        // joined by a line break. Row 1 is then removed.
        merged.endMs = doc.entry(1).endMs;
        merged.text = QStringLiteral("你好\n再见");
        ops = {{EntryOp::Set, 0, merged}, {EntryOp::Remove, 1, {}}};
        expected[0] = merged;
        expected.removeAt(1);
        break;
    }
    case 2:
        // Removals go from the higher row down, so that row 0 still means the first entry. Rows 1
        // and 3 of the original are left.
        ops = {{EntryOp::Remove, 2, {}}, {EntryOp::Remove, 0, {}}};
        expected.removeAt(2);
        expected.removeAt(0);
        break;
    case 3: {
        // A default entry with empty text goes into the gap between row 1, which ends at 3000, and
        // row 2, which starts at 5000.
        SrtEntry e;
        e.startMs = 3083;
        e.endMs = 4917;
        ops = {{EntryOp::Insert, 2, e}};
        expected.insert(2, e);
        break;
    }
    }
    // A whole op list, whatever its length, is announced by a single begin and a single end.
    QSignalSpy begun(&doc, &ReviewDocument::batchBegun);
    QSignalSpy ended(&doc, &ReviewDocument::batchEnded);
    doc.setSelection({0, 7});
    // The last argument is the selection after the step. Redo restores it, and undo restores the
    // {0, 7} that was set before.
    QVERIFY(doc.applyOps(ops, QStringLiteral("工具"), ReviewSelection{1, 7}));
    QCOMPARE(entriesOf(doc), expected);
    QCOMPARE(doc.undoStack()->count(), 1);
    QCOMPARE(records(f.journal), 1);
    QCOMPARE(begun.count(), 1);
    QCOMPARE(ended.count(), 1);

    doc.undoStack()->undo();
    QCOMPARE(entriesOf(doc), original);
    QCOMPARE(doc.selection(), (ReviewSelection{0, 7}));
    QCOMPARE(records(f.journal), 2);
    doc.undoStack()->redo();
    QCOMPARE(entriesOf(doc), expected);
    QCOMPARE(doc.selection(), (ReviewSelection{1, 7}));
    // A second undo after the redo checks that the step still undoes cleanly once it has been
    // redone.
    doc.undoStack()->undo();
    QCOMPARE(entriesOf(doc), original);
}

void TestReviewTools::opsRefusals()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    QVERIFY(!doc.applyOps({}, QStringLiteral("x")));
    // Row 4 does not exist among four rows. An Insert may go at 4 to append, but not at 5.
    QVERIFY(!doc.applyOps({{EntryOp::Set, 4, {}}}, QStringLiteral("x")));
    QVERIFY(!doc.applyOps({{EntryOp::Insert, 5, {}}}, QStringLiteral("x")));
    // Counted as the ops before it left the list: after one removal, row 3 is gone.
    QVERIFY(!doc.applyOps({{EntryOp::Remove, 0, {}}, {EntryOp::Remove, 3, {}}}, QStringLiteral("x")));
    // The first removal alone would have been valid, yet the count stays 4. A list with a bad op
    // changes nothing.
    QCOMPARE(doc.undoStack()->count(), 0);
    QCOMPARE(doc.count(), 4);
}

void TestReviewTools::journalReplaysEveryTool()
{
    Fixture f;
    QList<SrtEntry> expected;
    {
        ReviewDocument doc;
        f.open(doc);
        // The first batch touches row 0. The second moves all four rows, each start and end
        // shifted later.
        QVERIFY(doc.setTimesBatch({{0, 1000, 2217}}, QStringLiteral("合并短间隔")));
        QVERIFY(doc.setTimesBatch({{0, 2000, 3217}, {1, 3300, 4000}, {2, 6000, 6300}, {3, 9000, 10000}},
                                  QStringLiteral("整体平移")));
        QVERIFY(doc.applyOps(splitOfLast(doc), QStringLiteral("拆分")));
        SrtEntry withSpace = doc.entry(0);
        // A blank, a backslash and a line break in one text, so the replay has to bring back text
        // that is more than a plain word.
        withSpace.text = QStringLiteral("有 空格\\和\n换行");
        QVERIFY(doc.applyOps({{EntryOp::Set, 0, withSpace}, {EntryOp::Remove, 1, {}}}, QStringLiteral("合并")));
        QVERIFY(doc.applyOps({{EntryOp::Remove, 2, {}}}, QStringLiteral("删除")));
        // The records are: two batches, the split, the merge, the delete, and this undo, six in
        // all.
        doc.undoStack()->undo(); // the delete undone: a change too
        expected = entriesOf(doc);
        // Left without saving, as after a kill.
    }
    QCOMPARE(records(f.journal), 6);
    ReviewDocument again;
    // The second document opens the same unchanged file, and the journal is then replayed on it by
    // hand.
    f.open(again, false);
    const ReplayResult r = again.replayJournal(f.journal);
    QVERIFY(r.ok);
    QVERIFY(!r.damaged);
    QCOMPARE(r.applied, 6);
    QCOMPARE(entriesOf(again), expected);
    // Each record came back as one step.
    QCOMPARE(again.undoStack()->count(), 6);
    for (int i = 0; i < 6; ++i)
        again.undoStack()->undo();
    QVERIFY(!again.isModified());
    ReviewDocument plain;
    f.open(plain, false);
    QCOMPARE(entriesOf(again), entriesOf(plain));
}

// A kill can stop the write of a tool's record at any byte: what is left
// replays to the document as it was after a whole number of tool changes.
void TestReviewTools::toolRecordsCutAnywhereReplayAWholePrefix()
{
    Fixture f;
    QList<QList<SrtEntry>> states;
    {
        ReviewDocument doc;
        f.open(doc);
        // states[i] holds the entries after i records. The undo is a record too, so states[3] has
        // the same entries as states[1].
        states << entriesOf(doc);
        QVERIFY(doc.setTimesBatch({{0, 1000, 2217}, {2, 5000, 5833}}, QStringLiteral("修正")));
        states << entriesOf(doc);
        QVERIFY(doc.applyOps(splitOfLast(doc), QStringLiteral("拆分")));
        states << entriesOf(doc);
        doc.undoStack()->undo();
        states << entriesOf(doc);
    }
    const QByteArray whole = test::readAll(f.journal);
    // This is the offset just past the third newline, where the first record starts. Every cut
    // from here on leaves the header whole.
    const qsizetype headerEnd = whole.indexOf('\n', whole.indexOf('\n', whole.indexOf('\n') + 1) + 1) + 1;
    // The loop takes each prefix length up to and including the whole file, so every byte of every
    // record is a cut point once.
    for (qsizetype cut = headerEnd; cut <= whole.size(); ++cut) {
        const QByteArray part = whole.left(cut);
        // The journal is replaced by the prefix before a fresh document replays it.
        QVERIFY(test::writeAll(f.journal, part));
        ReviewDocument doc;
        f.open(doc, false);
        const ReplayResult r = doc.replayJournal(f.journal);
        const QByteArray where = "cut at " + QByteArray::number(cut);
        QVERIFY2(r.ok && !r.damaged, where.constData());
        // Only complete lines after the header are applied. A partial last line is dropped without
        // the result being marked damaged.
        QVERIFY2(r.applied == part.count('\n') - 3, where.constData());
        // Because only whole records apply, the entries always equal one of the recorded states,
        // indexed by the number applied.
        QVERIFY2(entriesOf(doc) == states[r.applied], where.constData());
    }
}

QTEST_GUILESS_MAIN(TestReviewTools)
#include "test_reviewtools.moc"
