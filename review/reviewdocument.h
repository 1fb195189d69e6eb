#pragma once
#include "formats/srtreader.h"
#include "formats/srttools.h"
#include "formats/subtitleformat.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

namespace journal_detail {
class Fields;
}

// Where the user was: restored by undo and redo. -1 for none.
struct ReviewSelection {
    ReviewSelection() = default;
    ReviewSelection(qsizetype r, int c, std::vector<qsizetype> several = {})
        : row(r), column(c), rows(std::move(several))
    {}
    qsizetype row = -1;
    int column = -1;
    // Every selected row, ascending, when more than one is: a tool's undo
    // gives the user back the rows it worked on.
    std::vector<qsizetype> rows;
    bool operator==(const ReviewSelection&) const = default;
};

// What a journal says about the file its changes apply to.
struct JournalHeader {
    QString sourcePath;
    qint64 sourceSize = 0;
    QByteArray sourceHash; // hex MD5 of the file's bytes
};

// One step of a change of several entries: an entry's new content, an entry
// inserted before `row` (count() appends), or the entry at `row` removed.
struct EntryOp {
    enum Kind { Set, Insert, Remove };
    Kind kind = Set;
    qsizetype row = 0;
    SrtEntry entry; // Set and Insert
    bool operator==(const EntryOp&) const = default;
};

struct ReplayResult {
    bool ok = false; // the journal belongs to the open file and was read
    qsizetype applied = 0; // changes replayed
    bool tornTail = false; // a last record cut off (a kill mid-write) was left out
    bool damaged = false; // a record that made no sense stopped the replay
};

// The entries of one SRT file under review, with no widget in sight. Every
// change goes through a command on undoStack(), is appended to the journal
// before anyone is told, and is announced by the signals below.
class ReviewDocument : public QObject {
    Q_OBJECT
public:
    explicit ReviewDocument(QObject* parent = nullptr);
    ~ReviewDocument() override;

    // Reads the file in `encoding` (found from its bytes for Auto); on
    // anything but Ok the document stays as it was.
    SrtReadStatus open(const QString& path, EncodingChoice encoding = EncodingChoice::Auto);
    // Takes a document read from `sourceBytes`, the file's bytes at `path`.
    void load(SrtDocument document, const QString& path, const QByteArray& sourceBytes);

    QString path() const { return path_; }
    const SrtDocument& document() const { return doc_; }
    qsizetype count() const { return qsizetype(doc_.entries.size()); }
    const SrtEntry& entry(qsizetype row) const { return doc_.entries[size_t(row)]; }
    qsizetype unreadableCount() const;
    // Bytes the last open could not decode in the file's encoding.
    qsizetype replacedCount() const { return replaced_; }
    QUndoStack* undoStack() { return &undo_; }
    // Changed since it was opened or saved.
    bool isModified() const { return !undo_.isClean(); }

    // The form keeps this current; a change takes it as the selection to go
    // back to on undo.
    void setSelection(ReviewSelection selection) { selection_ = selection; }
    ReviewSelection selection() const { return selection_; }

    // Each change is one undo step; `after` is the selection once it is done
    // (the current one when not given). False when the row does not exist.
    // A time given to an unreadable entry makes it an ordinary one with the
    // times its block had readable and its text without number and time lines.
    bool setStart(qsizetype row, qint64 ms, std::optional<ReviewSelection> after = {});
    bool setEnd(qsizetype row, qint64 ms, std::optional<ReviewSelection> after = {});
    bool setTimes(qsizetype row, qint64 startMs, qint64 endMs, std::optional<ReviewSelection> after = {});
    // `typing`: successive texts of one row merge into one undo step until
    // endTyping() (the cell editor closed) or another change.
    bool setText(qsizetype row, const QString& text, bool typing = false, std::optional<ReviewSelection> after = {});
    void endTyping() { ++typingSession_; }
    // Inserts before `row` (count() appends).
    bool insertEntry(qsizetype row, const SrtEntry& entry, std::optional<ReviewSelection> after = {});
    bool removeEntry(qsizetype row, std::optional<ReviewSelection> after = {});

    // The tools' changes. Each is one undo step named `label` and one
    // journal record, however many entries it touches; false (and nothing
    // done) when it changes nothing or names a row that does not exist.
    // New times for readable entries; rows strictly ascending.
    bool setTimesBatch(std::vector<TimeEdit> edits, const QString& label, std::optional<ReviewSelection> after = {});
    // Changes, insertions and removals applied in order (each op's row is
    // counted in the list as the ops before it left it).
    bool applyOps(std::vector<EntryOp> ops, const QString& label, std::optional<ReviewSelection> after = {});

    // The last single-entry change pushed (setStart, setEnd, setTimes,
    // setText): its row and the entry before and after.
    struct EntryChange {
        qsizetype row = -1;
        SrtEntry before;
        SrtEntry after;
    };
    const EntryChange& lastEntryChange() const { return lastChange_; }

    // The journal work file; empty for none. It is created at the first
    // change and removed by a save.
    void setJournalPath(const QString& path);
    QString journalPath() const { return journalPath_; }
    static std::optional<JournalHeader> readJournalHeader(const QString& journalPath);
    // Replays a journal over the freshly opened file it belongs to; the
    // changes land on the undo stack and the journal goes on from there.
    ReplayResult replayJournal(const QString& journalPath);

    // Writes the file it opened; false leaves everything as it was.
    bool save();
    // Writes elsewhere in the format it came in, optionally in another
    // encoding; the document then belongs to the new file.
    bool saveAs(const QString& path, std::optional<ImportEncoding> encoding = {});
    // The same in any format (subtitleLosses says first what it loses).
    bool saveAsFormat(const QString& path, SubtitleFormat format, const SubtitleWriteOptions& options = {});
    // What the file's format keeps beyond the entries (WebVTT blocks, LRC tags).
    const SubtitleKept& kept() const { return kept_; }
    SubtitleFile file() const { return {doc_, kept_}; }

signals:
    void entriesChanged(qsizetype first, qsizetype last);
    void entriesAboutToBeInserted(qsizetype first, qsizetype last);
    void entriesInserted(qsizetype first, qsizetype last);
    void entriesAboutToBeRemoved(qsizetype first, qsizetype last);
    void entriesRemoved(qsizetype first, qsizetype last);
    void documentAboutToBeReset();
    void documentReset();
    // Undo or redo asks the form to select this.
    void selectionRestored(velmora::ReviewSelection selection);
    // A change could not be appended to the journal (it still happened).
    void journalWriteFailed();
    // Around the signals of a change of several entries (applyOps), so that
    // a listener may wait for the end to redraw once.
    void batchBegun();
    void batchEnded();

private:
    friend class SelectionCommand;
    friend class EntryCommand;
    friend class InsertCommand;
    friend class RemoveCommand;
    friend class TimesCommand;
    friend class OpsCommand;

    bool pushEntry(qsizetype row, SrtEntry after, std::optional<ReviewSelection> selAfter, int mergeSession);
    void applyEntry(qsizetype row, const SrtEntry& entry);
    void applyInsert(qsizetype row, const SrtEntry& entry);
    void applyRemove(qsizetype row);
    void applyTimes(const std::vector<TimeEdit>& edits, const QString& label);
    // Applies `ops`; `inverse`, when given, receives the ops that undo them.
    void applyOpsNow(const std::vector<EntryOp>& ops, const QString& label, std::vector<EntryOp>* inverse);
    void putEntry(qsizetype row, const SrtEntry& entry);
    void putInsert(qsizetype row, const SrtEntry& entry);
    void putRemove(qsizetype row);
    void restoreSelection(ReviewSelection selection);
    bool replayRecord(QByteArrayView kind, journal_detail::Fields& fields);
    void journal(const QByteArray& record);
    void closeJournal();

    SrtDocument doc_;
    QString path_;
    qint64 sourceSize_ = 0;
    QByteArray sourceHash_;
    QUndoStack undo_;
    EntryChange lastChange_;
    ReviewSelection selection_;
    int typingSession_ = 0;
    QString journalPath_;
    QFile journalFile_;
    qint64 journalSeq_ = 0;
    bool journalStarted_ = false; // the file holds this document's header
    bool replaying_ = false;
    qsizetype replaced_ = 0;
    SubtitleKept kept_;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::ReviewSelection)
