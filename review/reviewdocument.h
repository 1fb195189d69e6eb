#pragma once
#include "formats/srtreader.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <optional>

namespace velmora {

// Where the user was: restored by undo and redo. -1 for none.
struct ReviewSelection {
    qsizetype row = -1;
    int column = -1;
    bool operator==(const ReviewSelection&) const = default;
};

// What a journal says about the file its changes apply to.
struct JournalHeader {
    QString sourcePath;
    qint64 sourceSize = 0;
    QByteArray sourceHash; // hex MD5 of the file's bytes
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

    // Reads the file; on anything but Ok the document stays as it was.
    SrtReadStatus open(const QString& path);
    // Takes a document read from `sourceBytes`, the file's bytes at `path`.
    void load(SrtDocument document, const QString& path, const QByteArray& sourceBytes);

    QString path() const { return path_; }
    const SrtDocument& document() const { return doc_; }
    qsizetype count() const { return qsizetype(doc_.entries.size()); }
    const SrtEntry& entry(qsizetype row) const { return doc_.entries[size_t(row)]; }
    qsizetype unreadableCount() const;
    QUndoStack* undoStack() { return &undo_; }
    // Changed since it was opened or saved.
    bool isModified() const { return !undo_.isClean(); }

    // The form keeps this current; a change takes it as the selection to go
    // back to on undo.
    void setSelection(ReviewSelection selection) { selection_ = selection; }
    ReviewSelection selection() const { return selection_; }

    // Each change is one undo step; `after` is the selection once it is done
    // (the current one when not given). False when the row does not exist.
    // A time given to an unreadable entry makes it an ordinary one whose text
    // is the raw lines it held.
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
    // Writes elsewhere, optionally in another encoding; the document then
    // belongs to the new file.
    bool saveAs(const QString& path, std::optional<ImportEncoding> encoding = {});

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

private:
    friend class SelectionCommand;
    friend class EntryCommand;
    friend class InsertCommand;
    friend class RemoveCommand;

    bool pushEntry(qsizetype row, SrtEntry after, std::optional<ReviewSelection> selAfter, int mergeSession);
    void applyEntry(qsizetype row, const SrtEntry& entry);
    void applyInsert(qsizetype row, const SrtEntry& entry);
    void applyRemove(qsizetype row);
    void restoreSelection(ReviewSelection selection);
    void journal(const QByteArray& record);
    void closeJournal();
    // writeSrt of the document, re-encoding only the parts changed since the
    // last save: the encoding is most of a save's time.
    QByteArray fileBytes();
    void stalePart(qsizetype row);
    void stalePartsFrom(qsizetype row);

    SrtDocument doc_;
    QString path_;
    qint64 sourceSize_ = 0;
    QByteArray sourceHash_;
    QUndoStack undo_;
    ReviewSelection selection_;
    int typingSession_ = 0;
    QString journalPath_;
    QFile journalFile_;
    qint64 journalSeq_ = 0;
    bool journalStarted_ = false; // the file holds this document's header
    bool replaying_ = false;
    // Encoded bytes of each run of kPartEntries entries; null when stale.
    static constexpr size_t kPartEntries = 512;
    std::vector<QByteArray> parts_;
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::ReviewSelection)
