// The review document: each kind of change undone and redone with its
// selection, typing merged into one step, the journal appended before anyone
// is told and replayed over the original file, saving.
#include "review/reviewdocument.h"
#include "tests/support/files.h"
#include "tests/support/reviewfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using velmora::test::entriesOf;

namespace {

// Three entries, canonical, CR LF, UTF-8 by content.
const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:02,000\r\n你好\r\n\r\n"
                          "2\r\n00:00:03,000 --> 00:00:04,000\r\n再见\r\n\r\n"
                          "3\r\n00:00:05,000 --> 00:00:06,000\r\n谢谢\r\n\r\n";

// The file written, the journal beside it.
struct Fixture : test::ReviewFixture {
    // Defaults to the three CR LF entries in kThree, so most tests start from the same file; a
    // test that needs another starting file passes its own bytes.
    explicit Fixture(const QByteArray& bytes = kThree) : ReviewFixture(bytes) {}
};

// Each value names one of the document's editing calls; undoRedoEachKind runs once per value, and
// makeChange maps the value to the call.
enum class Change { Start, End, Times, Text, Insert, Remove };

// Makes one change of the kind on row 1 and returns what the entries should
// then be.
QList<SrtEntry> makeChange(ReviewDocument& doc, Change kind, ReviewSelection after)
{
    // The expected list starts as a copy of the current entries, so each case adjusts only row 1
    // and every other row must come through the change untouched.
    QList<SrtEntry> expected = entriesOf(doc);
    switch (kind) {
    case Change::Start:
        // This moves the start from 3000 to 2900, still before the entry's end at 4000.
        doc.setStart(1, 2900, after);
        expected[1].startMs = 2900;
        break;
    case Change::End:
        doc.setEnd(1, 4100, after);
        expected[1].endMs = 4100;
        break;
    case Change::Times:
        doc.setTimes(1, 3100, 3900, after);
        expected[1].startMs = 3100;
        expected[1].endMs = 3900;
        break;
    case Change::Text:
        // The third argument false marks this as not typing, so it never merges with an earlier
        // step. The text goes in with CR LF but is expected back with a bare LF, so the document
        // must store line breaks as "\n" only.
        doc.setText(1, QStringLiteral("再\r\n见了"), false, after);
        expected[1].text = QStringLiteral("再\n见了");
        break;
    case Change::Insert: {
        SrtEntry e;
        e.startMs = 2200;
        e.endMs = 2800;
        e.text = QStringLiteral("新");
        // The new entry runs from 2.2 s to 2.8 s, between entries 1 (1 to 2 s) and 2 (3 to 4 s),
        // so inserting it at row 1 keeps the list in time order.
        doc.insertEntry(1, e, after);
        expected.insert(1, e);
        break;
    }
    case Change::Remove:
        // Removing row 1 moves the old row 2 up to row 1, which is why the expected list uses
        // removeAt.
        doc.removeEntry(1, after);
        expected.removeAt(1);
        break;
    }
    return expected;
}

} // namespace

// The enum must be a registered metatype for QTest::addColumn<Change> and QFETCH to carry it
// through the data rows.
Q_DECLARE_METATYPE(Change)

class TestReviewDocument : public QObject {
    Q_OBJECT
private slots:
    void otherFormatsKeepWhatTheyHoldThroughEdits();
    void undoRedoEachKind_data();
    void undoRedoEachKind();
    void signalsNameTheRows();
    void typingMergesIntoOneStep();
    void timesMakeAnUnreadableEntryReadable();
    void refusesRowsThatDoNotExist();
    void journalAppendsBeforeTheChangeIsShown();
    void journalReplayReproducesTheDocument();
    void journalReplayLeavesOutATornRecord();
    void journalCutAnywhereReplaysAWholePrefix();
    void journalOfAnotherFileIsRefused();
    void journalThatCannotBeWrittenIsReported();
    void saveWritesClearsTheJournalAndMarksClean();
    void failedSaveKeepsEverything();
    void unchangedCanonicalFileSavedByteForByte();
    void savesAfterChangesMatchAWholeWrite_data();
    void savesAfterChangesMatchAWholeWrite();
};

void TestReviewDocument::undoRedoEachKind_data()
{
    // There is one data row per kind of change, so every kind gets the same undo, redo and
    // selection checks.
    QTest::addColumn<Change>("kind");
    QTest::newRow("start") << Change::Start;
    QTest::newRow("end") << Change::End;
    QTest::newRow("both (a re-mark)") << Change::Times;
    QTest::newRow("text") << Change::Text;
    QTest::newRow("insert") << Change::Insert;
    QTest::newRow("remove") << Change::Remove;
}

void TestReviewDocument::undoRedoEachKind()
{
    QFETCH(Change, kind);
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    const QList<SrtEntry> original = entriesOf(doc);
    QSignalSpy restored(&doc, &ReviewDocument::selectionRestored);

    // The selection set here, {1, 2}, is what undo must bring back. The selection passed to the
    // change, {2, 7}, is what redo must bring back.
    doc.setSelection({1, 2});
    const QList<SrtEntry> changed = makeChange(doc, kind, ReviewSelection{2, 7});
    QVERIFY(changed != original);
    QCOMPARE(entriesOf(doc), changed);
    QVERIFY(doc.isModified());
    QCOMPARE(restored.count(), 0); // the form already shows the change's selection

    doc.undoStack()->undo();
    QCOMPARE(entriesOf(doc), original);
    // After undoing back to the opened state the document reads as unmodified, so isModified
    // depends on where the undo stack stands, not on whether any change was ever made.
    QVERIFY(!doc.isModified());
    QCOMPARE(restored.count(), 1);
    QCOMPARE(restored.last().at(0).value<ReviewSelection>(), (ReviewSelection{1, 2}));
    QCOMPARE(doc.selection(), (ReviewSelection{1, 2}));

    // Unlike the first time the change is made, redo emits selectionRestored, carrying the
    // selection that was given with the change.
    doc.undoStack()->redo();
    QCOMPARE(entriesOf(doc), changed);
    QCOMPARE(restored.count(), 2);
    QCOMPARE(restored.last().at(0).value<ReviewSelection>(), (ReviewSelection{2, 7}));
}

void TestReviewDocument::signalsNameTheRows()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    QSignalSpy changed(&doc, &ReviewDocument::entriesChanged);
    QSignalSpy aboutInsert(&doc, &ReviewDocument::entriesAboutToBeInserted);
    QSignalSpy inserted(&doc, &ReviewDocument::entriesInserted);
    QSignalSpy aboutRemove(&doc, &ReviewDocument::entriesAboutToBeRemoved);
    QSignalSpy removed(&doc, &ReviewDocument::entriesRemoved);

    // The count seen while "about to" is still the old one.
    qsizetype countAtAboutToInsert = -1;
    // The lambda reads the count while entriesAboutToBeInserted is being handled. Because three
    // rows are open, seeing 3 there shows that the signal comes before the row is added.
    connect(&doc, &ReviewDocument::entriesAboutToBeInserted, this, [&] { countAtAboutToInsert = doc.count(); });

    // Both ends of the announced range are row 2, the only row whose data changed.
    doc.setEnd(2, 6500);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last(), (QList<QVariant>{qsizetype(2), qsizetype(2)}));
    // Row 3 equals the count, so this appends. Both the about-to and done signals carry (3, 3).
    doc.insertEntry(3, SrtEntry{});
    QCOMPARE(countAtAboutToInsert, 3);
    QCOMPARE(aboutInsert.last(), (QList<QVariant>{qsizetype(3), qsizetype(3)}));
    QCOMPARE(inserted.last(), (QList<QVariant>{qsizetype(3), qsizetype(3)}));
    QCOMPARE(doc.count(), 4);
    doc.removeEntry(0);
    QCOMPARE(aboutRemove.last(), (QList<QVariant>{qsizetype(0), qsizetype(0)}));
    QCOMPARE(removed.last(), (QList<QVariant>{qsizetype(0), qsizetype(0)}));
    QCOMPARE(doc.count(), 3);
    // The count is still 1, so inserts and removals are announced only through their own signals
    // and never through entriesChanged.
    QCOMPARE(changed.count(), 1);
}

void TestReviewDocument::typingMergesIntoOneStep()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    // Three typing calls on the same row build a single undo step that holds the last text.
    for (const char* text : {"你", "你好", "你好吗"})
        doc.setText(0, QString::fromUtf8(text), true);
    QCOMPARE(doc.undoStack()->count(), 1);
    QCOMPARE(doc.entry(0).text, QStringLiteral("你好吗"));

    // Typing in another cell is another step; so is typing after the editor
    // closed.
    doc.setText(1, QStringLiteral("再"), true);
    // Typing in a different row starts a new step even though the typing flag is still set.
    QCOMPARE(doc.undoStack()->count(), 2);
    // endTyping closes the run, so the next typing call on the same row becomes step 3 instead of
    // merging into step 2.
    doc.endTyping();
    doc.setText(1, QStringLiteral("再见吧"), true);
    QCOMPARE(doc.undoStack()->count(), 3);
    // A time change in between ends the run too.
    doc.setStart(2, 4900);
    // The setStart just above is step 4 and ends the run, so this typing call is step 5.
    doc.setText(2, QStringLiteral("谢"), true);
    QCOMPARE(doc.undoStack()->count(), 5);

    // Four undos take back steps 5, 4, 3 and 2. Row 1 returns to its original text while row 0
    // keeps its merged text.
    doc.undoStack()->undo();
    doc.undoStack()->undo();
    doc.undoStack()->undo();
    doc.undoStack()->undo();
    QCOMPARE(doc.entry(0).text, QStringLiteral("你好吗"));
    QCOMPARE(doc.entry(1).text, QStringLiteral("再见"));
    // The fifth undo takes back the whole merged typing step in one go, from the third text to the
    // original one, which leaves the document unmodified.
    doc.undoStack()->undo();
    QCOMPARE(doc.entry(0).text, QStringLiteral("你好"));
    QVERIFY(!doc.isModified());
}

// A WebVTT file keeps its header, its NOTE block and its cues' identifiers
// and settings through an insert and a removal; saved as SRT it says what it
// loses and reads back with the same times.
void TestReviewDocument::otherFormatsKeepWhatTheyHoldThroughEdits()
{
    QTemporaryDir dir;
    const QString vtt = dir.filePath("a.vtt");
    // The file holds a NOTE block, identifiers on every cue and a cue setting on the first cue.
    // These are the things the edits must not disturb.
    QVERIFY(test::writeAll(vtt, "WEBVTT\n\nNOTE made by hand\n\n"
                                "one\n00:00:01.000 --> 00:00:02.000 align:start\nfirst\n\n"
                                "two\n00:00:03.000 --> 00:00:04.000\nsecond\n\n"
                                "three\n00:00:05.000 --> 00:00:06.000\nthird\n"));
    ReviewDocument doc;
    QCOMPARE(doc.open(vtt), SrtReadStatus::Ok);
    QCOMPARE(doc.kept().format, SubtitleFormat::WebVtt);
    QCOMPARE(doc.count(), 3);
    SrtEntry added;
    added.startMs = 2200;
    added.endMs = 2800;
    added.text = QStringLiteral("added");
    // The cue spans 2.2 to 2.8 s and goes in at row 1, between "first" and "second".
    QVERIFY(doc.insertEntry(1, added));
    // After the insert the rows are first, added, second and third, so row 3 is the "third" cue.
    QVERIFY(doc.removeEntry(3));
    QVERIFY(doc.save());
    const QString written = QString::fromUtf8(test::readAll(vtt));
    // The header, the NOTE block and the first cue with its identifier and align setting must come
    // out exactly as they were read.
    QVERIFY(written.startsWith(
        QLatin1String("WEBVTT\n\nNOTE made by hand\n\none\n00:00:01.000 --> 00:00:02.000 align:start\nfirst\n")));
    QVERIFY(written.contains(QLatin1String("\nadded\n")));
    QVERIFY(written.contains(QLatin1String("two\n00:00:03.000 --> 00:00:04.000\nsecond\n")));
    QVERIFY(written.contains(QLatin1String("\nthird\n")) == false);

    // A non-empty losses list for SRT shows that this file holds things an SRT cannot carry.
    QVERIFY(!subtitleLosses(SubtitleFormat::Srt, doc.file()).isEmpty());
    const QString srt = dir.filePath("a.srt");
    // Saving in another format also moves the document's path to the new file.
    QVERIFY(doc.saveAsFormat(srt, SubtitleFormat::Srt));
    QCOMPARE(doc.path(), srt);
    const SrtReadResult back = readSrtFile(srt);
    QCOMPARE(back.status, SrtReadStatus::Ok);
    // Reading the SRT back gives the three remaining cues: first, added and second. Entry 1 is the
    // inserted cue at 2200 ms.
    QCOMPARE(back.document.entries.size(), size_t(3));
    QCOMPARE(back.document.entries[1].startMs, 2200);
    QCOMPARE(back.document.entries[2].text, QStringLiteral("second"));
}

void TestReviewDocument::timesMakeAnUnreadableEntryReadable()
{
    // The second block has a single-dash arrow and no milliseconds, so it is kept as one
    // unreadable entry.
    Fixture f("1\n00:00:01,000 --> 00:00:02,000\na\n\n2\n00:00:03 -> 00:00:04\nb\n");
    ReviewDocument doc;
    f.open(doc);
    QCOMPARE(doc.unreadableCount(), 1);
    // A start typed in: the end is the one the block had, the text only its text.
    doc.setStart(1, 3100);
    // Typing in a start clears the unreadable flag. The end 4000 comes from the block's own
    // "00:00:04".
    QVERIFY(!doc.entry(1).unreadable);
    QCOMPARE(doc.entry(1).startMs, 3100);
    QCOMPARE(doc.entry(1).endMs, 4000);
    QCOMPARE(doc.entry(1).text, QStringLiteral("b"));
    QCOMPARE(doc.unreadableCount(), 0);
    // Undo brings back the unreadable state as well as the old times.
    doc.undoStack()->undo();
    QVERIFY(doc.entry(1).unreadable);
}

void TestReviewDocument::refusesRowsThatDoNotExist()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    // With three rows, only rows 0 to 2 can be changed, so each setter returns false for 3, -1 and
    // 5.
    QVERIFY(!doc.setStart(3, 0));
    QVERIFY(!doc.setEnd(-1, 0));
    QVERIFY(!doc.setTimes(5, 0, 1));
    QVERIFY(!doc.setText(3, "x"));
    // Inserting accepts positions 0 to count. Position 4 is refused, while 3 appends.
    QVERIFY(!doc.insertEntry(4, SrtEntry{}));
    QVERIFY(!doc.removeEntry(3));
    QVERIFY(doc.insertEntry(3, SrtEntry{})); // appending
    // Refused calls push nothing onto the undo stack, so only the append is there.
    QCOMPARE(doc.undoStack()->count(), 1);
}

void TestReviewDocument::journalAppendsBeforeTheChangeIsShown()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    QVERIFY(!QFile::exists(f.journal)); // nothing until the first change

    QByteArray seenBySlot;
    // The slot reads the journal while entriesChanged is being handled. Matching the file's
    // contents after the call shows that the record reached the file before any listener was told.
    connect(&doc, &ReviewDocument::entriesChanged, this, [&] { seenBySlot = test::readAll(f.journal); });
    doc.setStart(0, 900);
    const QByteArray afterFirst = test::readAll(f.journal);
    QCOMPARE(seenBySlot, afterFirst);
    // Every record ends with a newline, which replay uses to tell a whole record from a torn one.
    QVERIFY(afterFirst.endsWith('\n'));

    // This text holds a space, a backslash and a newline, yet it still adds exactly one line, so
    // text is escaped to fit a line-based record.
    doc.setText(2, QStringLiteral("a b\\c\nd"));
    const QByteArray afterSecond = test::readAll(f.journal);
    QVERIFY(afterSecond.startsWith(afterFirst)); // appended, not rewritten
    QCOMPARE(afterSecond.count('\n'), afterFirst.count('\n') + 1);
    // Undo appends a record of its own instead of removing the last one.
    doc.undoStack()->undo();
    QCOMPARE(test::readAll(f.journal).count('\n'), afterSecond.count('\n') + 1);
}

void TestReviewDocument::journalReplayReproducesTheDocument()
{
    Fixture f;
    QList<SrtEntry> expected;
    {
        ReviewDocument doc;
        f.open(doc);
        doc.setTimes(0, 800, 2100);
        // These two typing calls merge into one undo step but are still two journal records. That
        // is why seven records replay below, from six calls plus one undo.
        doc.setText(1, QStringLiteral("两个 空格  和\\反斜杠\n第二行"), true);
        doc.setText(1, QStringLiteral("两个 空格  和\\反斜杠\n第二行。"), true);
        SrtEntry e;
        e.startMs = 7000;
        e.endMs = 8000;
        e.text = QStringLiteral("末");
        // The time tail must survive replay, because the expected entries compare it.
        e.timeTail = QStringLiteral(" X1:1 X2:2");
        doc.insertEntry(3, e);
        doc.removeEntry(0);
        doc.setEnd(0, 4500);
        doc.undoStack()->undo(); // undo is a change too
        expected = entriesOf(doc);
        // Left without saving, as after a kill.
    }
    const auto header = ReviewDocument::readJournalHeader(f.journal);
    QVERIFY(header);
    // The header names the file the journal was made against.
    QCOMPARE(header->sourcePath, f.srt);

    ReviewDocument again;
    f.open(again, false);
    const ReplayResult r = again.replayJournal(f.journal);
    QVERIFY(r.ok);
    QVERIFY(!r.tornTail);
    QVERIFY(!r.damaged);
    // The records are setTimes, two setText calls, the insert, the removal, setEnd and the undo,
    // which makes seven.
    QCOMPARE(r.applied, 7);
    QCOMPARE(entriesOf(again), expected);
    // The replayed document differs from the file on disk, so it reads as modified.
    QVERIFY(again.isModified());

    // The recovered changes can be undone, and the journal goes on.
    again.setStart(0, 2950);
    ReviewDocument third;
    f.open(third, false);
    QCOMPARE(third.replayJournal(f.journal).applied, 8);
    QCOMPARE(entriesOf(third), entriesOf(again));
}

void TestReviewDocument::journalReplayLeavesOutATornRecord()
{
    Fixture f;
    QList<SrtEntry> beforeLast;
    {
        ReviewDocument doc;
        f.open(doc);
        doc.setStart(0, 900);
        doc.setText(1, QStringLiteral("改"));
        beforeLast = entriesOf(doc);
        doc.setText(2, QStringLiteral("最后一条被截断"));
    }
    // A kill in the middle of the last write.
    QByteArray bytes = test::readAll(f.journal);
    // Chopping five bytes removes the final newline and the end of the third record, leaving a
    // torn tail.
    bytes.chop(5);
    QVERIFY(test::writeAll(f.journal, bytes));

    ReviewDocument doc;
    f.open(doc, false);
    const ReplayResult r = doc.replayJournal(f.journal);
    QVERIFY(r.ok);
    QVERIFY(r.tornTail);
    // Only the two whole records apply, which leaves the entries as they were before the torn
    // change.
    QCOMPARE(r.applied, 2);
    QCOMPARE(entriesOf(doc), beforeLast);

    // The next record starts on a line of its own.
    doc.setEnd(2, 6600);
    // Replay now finds three whole records and no torn tail or damage, so the fragment of the cut
    // record counts neither as a record nor as damage.
    const QList<SrtEntry> now = entriesOf(doc);
    ReviewDocument again;
    f.open(again, false);
    const ReplayResult r2 = again.replayJournal(f.journal);
    QVERIFY(!r2.tornTail);
    QVERIFY(!r2.damaged);
    QCOMPARE(r2.applied, 3);
    QCOMPARE(entriesOf(again), now);

    // A record that makes no sense stops the replay there.
    QVERIFY(test::writeAll(f.journal, test::readAll(f.journal) + "4 E 99 0 0 0  x\n5 R 0\n"));
    ReviewDocument third;
    f.open(third, false);
    const ReplayResult r3 = third.replayJournal(f.journal);
    QVERIFY(r3.damaged);
    QCOMPARE(r3.applied, 3);
    QCOMPARE(entriesOf(third), now);
}

// A kill can stop the last write at any byte: whatever is left replays to
// the document as it was after some whole number of changes.
void TestReviewDocument::journalCutAnywhereReplaysAWholePrefix()
{
    Fixture f;
    QList<QList<SrtEntry>> states;
    {
        ReviewDocument doc;
        f.open(doc);
        // states[k] is the document after k changes, so replaying k whole records must give
        // states[k].
        states << entriesOf(doc);
        doc.setTimes(0, 700, 2100);
        states << entriesOf(doc);
        doc.setText(1, QStringLiteral("第一行 \\ 一\n第二行"));
        states << entriesOf(doc);
        SrtEntry e;
        e.startMs = 4200;
        e.endMs = 4800;
        e.text = QStringLiteral("插");
        doc.insertEntry(2, e);
        states << entriesOf(doc);
        doc.removeEntry(0);
        states << entriesOf(doc);
        doc.undoStack()->undo();
        states << entriesOf(doc);
    }
    const QByteArray whole = test::readAll(f.journal);
    // The header is three lines, so it ends just after the third newline. For example, with
    // newlines at bytes 10, 25 and 40, headerEnd is 41.
    const qsizetype headerEnd = whole.indexOf('\n', whole.indexOf('\n', whole.indexOf('\n') + 1) + 1) + 1;
    QVERIFY(headerEnd > 0);
    // Every cut from the end of the header up to the whole file is tried, and the last one keeps
    // the file whole.
    for (qsizetype cut = headerEnd; cut <= whole.size(); ++cut) {
        const QByteArray part = whole.left(cut);
        QVERIFY(test::writeAll(f.journal, part));
        ReviewDocument doc;
        f.open(doc, false);
        const ReplayResult r = doc.replayJournal(f.journal);
        const QByteArray where = "cut at " + QByteArray::number(cut);
        QVERIFY2(r.ok && !r.damaged, where.constData());
        // Whole records are the newlines minus the three header lines. A record cut before its
        // newline is not counted.
        const qsizetype wholeRecords = part.count('\n') - 3;
        QVERIFY2(r.applied == wholeRecords, where.constData());
        // The tail is torn exactly when the part does not end in a newline. At cut equal to
        // headerEnd it ends with the header's newline, with zero records and nothing torn.
        QVERIFY2(r.tornTail == !part.endsWith('\n'), where.constData());
        QVERIFY2(entriesOf(doc) == states[r.applied], where.constData());
    }
}

void TestReviewDocument::journalOfAnotherFileIsRefused()
{
    Fixture f;
    {
        ReviewDocument doc;
        f.open(doc);
        doc.setStart(0, 900);
    }
    // The file changed under the journal.
    QVERIFY(test::writeAll(f.srt, kThree + "4\r\n00:00:07,000 --> 00:00:08,000\r\nx\r\n\r\n"));
    ReviewDocument doc;
    f.open(doc, false);
    const ReplayResult r = doc.replayJournal(f.journal);
    QVERIFY(!r.ok);
    QCOMPARE(r.applied, 0);
    QVERIFY(!doc.isModified());

    QVERIFY(test::writeAll(f.journal, "not a journal\n"));
    // A file without a journal header and a path with no file behind it both give no header.
    QVERIFY(!ReviewDocument::readJournalHeader(f.journal));
    QVERIFY(!ReviewDocument::readJournalHeader(f.dir.filePath("missing")));
}

void TestReviewDocument::journalThatCannotBeWrittenIsReported()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc, false);
    // The folder does not exist, so every append to this journal fails.
    doc.setJournalPath(f.dir.filePath("no-such-folder/review.journal"));
    QSignalSpy failed(&doc, &ReviewDocument::journalWriteFailed);
    QVERIFY(doc.setStart(0, 900));
    // Each failing append emits journalWriteFailed once. The edit still applies, and the next
    // change tries the journal again.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(doc.entry(0).startMs, 900); // the change still happened
    QVERIFY(doc.setStart(0, 800));
    QCOMPARE(failed.count(), 2);
}

void TestReviewDocument::saveWritesClearsTheJournalAndMarksClean()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    doc.setText(0, QStringLiteral("早上好"));
    QVERIFY(QFile::exists(f.journal));
    QVERIFY(doc.save());
    // A successful save deletes the journal and marks the document clean.
    QVERIFY(!QFile::exists(f.journal));
    QVERIFY(!doc.isModified());
    QByteArray expected = kThree;
    // Only the changed text differs from the opened bytes. The CR LF line ends and the other
    // entries are written back as they were.
    expected.replace("你好", "早上好");
    QCOMPARE(test::readAll(f.srt), expected);

    // A change after the save journals against the saved file.
    doc.setEnd(0, 2500);
    // After the save, replay runs over the saved file and must apply only the one change made
    // since.
    ReviewDocument again;
    f.open(again, false);
    QCOMPARE(again.replayJournal(f.journal).applied, 1);
    QCOMPARE(entriesOf(again), entriesOf(doc));

    // Save as another encoding.
    const QString other = f.dir.filePath("b.srt");
    QVERIFY(doc.saveAs(other, ImportEncoding::Utf16LeBom));
    QCOMPARE(doc.path(), other);
    // The file starts with the FF FE mark and then "1" as the bytes '1' and 0. The explicit length
    // of 4 keeps the embedded zero byte.
    QVERIFY(test::readAll(other).startsWith(QByteArray("\xFF\xFE"
                                                       "1\0",
                                                       4)));
    // The document's encoding follows the encoding it was last saved in.
    QCOMPARE(doc.document().encoding, ImportEncoding::Utf16LeBom);
}

void TestReviewDocument::failedSaveKeepsEverything()
{
    Fixture f;
    ReviewDocument doc;
    f.open(doc);
    doc.setText(0, QStringLiteral("改"));
    // A folder where the file should go makes the write fail, even for root.
    const QString blocked = f.dir.filePath("blocked.srt");
    // A directory at the target path makes the write fail whatever the permissions.
    QVERIFY(QDir(f.dir.path()).mkdir("blocked.srt"));
    // After the failed saveAs, the path, the modified state, the journal and the original file are
    // all as they were.
    QVERIFY(!doc.saveAs(blocked));
    QVERIFY(doc.isModified());
    QCOMPARE(doc.path(), f.srt);
    QVERIFY(QFile::exists(f.journal));
    QCOMPARE(test::readAll(f.srt), kThree);
}

void TestReviewDocument::unchangedCanonicalFileSavedByteForByte()
{
    const QByteArray gbk = "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xC4\xE3\xBA\xC3\r\n\r\n";
    Fixture f(gbk);
    ReviewDocument doc;
    f.open(doc);
    QVERIFY(doc.save());
    // A save with no changes writes back exactly the bytes that were opened, in their original
    // encoding.
    QCOMPARE(test::readAll(f.srt), gbk);
    // A change and its undo: unchanged again.
    doc.setStart(0, 1);
    // A change followed by its undo leaves nothing changed, so the save must again give the
    // original bytes.
    doc.undoStack()->undo();
    QVERIFY(doc.save());
    QCOMPARE(test::readAll(f.srt), gbk);
}

void TestReviewDocument::savesAfterChangesMatchAWholeWrite_data()
{
    // Each row gives an optional byte-order mark and a codec name. The file is the mark followed
    // by the text encoded in that codec.
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QString>("codec");
    QTest::newRow("GBK") << QByteArray() << "GBK";
    QTest::newRow("UTF-8") << QByteArray() << "UTF-8";
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") << "UTF-8";
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << "UTF-16LE";
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") << "UTF-16BE";
}

// A save encodes again only the parts of the file that changed; after any
// sequence of changes the file must still be what a whole write gives.
void TestReviewDocument::savesAfterChangesMatchAWholeWrite()
{
    QFETCH(QByteArray, mark);
    QFETCH(QString, codec);
    QString text;
    // This builds 1300 entries one second apart, each lasting 0.8 s. For example, i = 5 gives
    // 00:00:05,000 to 00:00:05,800.
    for (int i = 0; i < 1300; ++i) {
        if (i == 700) {
            // Entry 701 (index 700) has times without milliseconds, so it opens as the one
            // unreadable entry.
            text += QStringLiteral("701\r\n00:11:40 --> 00:11:41\r\n坏的时间\r\n\r\n");
            continue;
        }
        text += QStringLiteral("%1\r\n%2 --> %3\r\n第%1条\r\n\r\n")
                    .arg(i + 1)
                    .arg(formatSrtTime(i * 1000), formatSrtTime(i * 1000 + 800));
    }
    // The encoder writes no byte-order mark of its own here, so the mark is prepended separately.
    QStringEncoder encoder(codec.toLatin1().constData());
    Fixture f(mark + encoder.encode(text));
    ReviewDocument doc;
    f.open(doc);
    QCOMPARE(doc.unreadableCount(), 1);
    // This first save comes before any change. Every change below is followed by a save, then
    // compared with a whole write of the document, so any part written back wrongly shows up as a
    // byte difference.
    QVERIFY(doc.save());

    SrtEntry added;
    // The added entry, from 599.9 to 599.95 s, falls between row 599 (599 to 599.8 s) and row 600
    // (600 to 600.8 s), so inserting it at row 600 keeps the order.
    added.startMs = 599900;
    added.endMs = 599950;
    added.text = QStringLiteral("新加的");
    // The last four undos take back the removal of the last row, the removal of row 10, the insert
    // and the re-timing of row 700.
    const std::function<void()> changes[] = {
        [&] { doc.setText(5, QStringLiteral("改了")); },
        [&] { doc.setTimes(1000, 1000100, 1000700); },
        [&] { doc.setTimes(700, 700000, 700800); }, // readable now: every later number moves
        [&] { doc.insertEntry(600, added); },
        [&] { doc.removeEntry(10); },
        [&] { doc.removeEntry(doc.count() - 1); },
        [&] { doc.undoStack()->undo(); },
        [&] { doc.undoStack()->undo(); },
        [&] { doc.undoStack()->undo(); },
        [&] { doc.undoStack()->undo(); }, // entry 701 unreadable again
    };
    for (const auto& change : changes) {
        change();
        QVERIFY(doc.save());
        QCOMPARE(test::readAll(f.srt), writeSrt(doc.document()));
    }
    // Once the undos have run, the re-timed entry is unreadable again, so the count is back to
    // one.
    QCOMPARE(doc.unreadableCount(), 1);
}

QTEST_GUILESS_MAIN(TestReviewDocument)
#include "test_reviewdocument.moc"
