/*
 * Holds the subtitle document under review and turns each edit into an undoable QUndoCommand. Each
 * public setter checks its rows, builds a command that carries the old and new state along with
 * the selection before and after, and pushes it. The command's redo() and undo() call back into
 * applyEntry, applyInsert, applyRemove, applyTimes or applyOpsNow, and each of these writes a
 * journal record before changing the entries and emitting the row signals. Loading clears the undo
 * stack and records the source bytes' size and MD5 hash. Saving writes the file atomically, marks
 * the stack clean and removes the journal file.
 */
#include "review/reviewdocument.h"

#include "formats/subtitleformat.h"
#include "formats/textfile.h"
#include "review/journalfields.h"

#include <QCryptographicHash>
#include <QUndoCommand>

namespace velmora {

namespace {

// Shared by mergeable commands. QUndoStack calls mergeWith() only when both commands return the
// same id, and never for an id of -1.
constexpr int kTypingId = 1;

// Hex MD5 of the bytes read or written, kept alongside sourceSize_.
QByteArray hashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// Turns CRLF and lone CR into LF. For example, "a\r\nb\rc" becomes "a\nb\nc". CRLF is replaced
// first, because replacing lone CR first would turn each CRLF into two line breaks.
QString normalizedText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace

using namespace journal_detail;

// The selection carried by every change: undo goes back to where the user was
// before it, redo to where the change left them. The first redo is the push,
// where the form already shows the right selection.
class SelectionCommand : public QUndoCommand {
public:
    SelectionCommand(ReviewDocument* doc, ReviewSelection before, ReviewSelection after)
        : doc_(doc), selBefore_(before), selAfter_(after)
    {}

protected:
    void restoreBefore() { doc_->restoreSelection(selBefore_); }
    void restoreAfter()
    {
        // QUndoStack::push() calls redo() at once. pushed_ flips on that first call, and every
        // later redo restores selAfter_.
        if (pushed_)
            doc_->restoreSelection(selAfter_);
        pushed_ = true;
    }

    ReviewDocument* doc_;
    ReviewSelection selBefore_;
    ReviewSelection selAfter_;
    bool pushed_ = false;
};

// Replaces one whole entry. Text typed in a single typing session merges into one undo step.
class EntryCommand : public SelectionCommand {
public:
    EntryCommand(ReviewDocument* doc, qsizetype row, SrtEntry before, SrtEntry after, ReviewSelection selBefore,
                 ReviewSelection selAfter, int mergeSession)
        : SelectionCommand(doc, selBefore, selAfter),
          row_(row),
          before_(std::move(before)),
          after_(std::move(after)),
          mergeSession_(mergeSession)
    {}
    void redo() override
    {
        doc_->applyEntry(row_, after_);
        restoreAfter();
    }
    void undo() override
    {
        doc_->applyEntry(row_, before_);
        restoreBefore();
    }
    // Only commands with a typing session return kTypingId. All the others return -1, which never
    // merges.
    int id() const override { return mergeSession_ >= 0 ? kTypingId : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        // Only EntryCommand returns kTypingId, so the other command here is an EntryCommand.
        const auto* o = static_cast<const EntryCommand*>(other);
        // Merges only for the same row and the same session. The first command keeps its before_
        // and selBefore_, so a single undo restores the entry and selection from before the typing
        // began.
        if (o->row_ != row_ || o->mergeSession_ != mergeSession_)
            return false;
        after_ = o->after_;
        selAfter_ = o->selAfter_;
        return true;
    }

private:
    qsizetype row_;
    SrtEntry before_;
    SrtEntry after_;
    int mergeSession_; // -1: never merges
};

// Undo removes the entry again at the same row.
class InsertCommand : public SelectionCommand {
public:
    InsertCommand(ReviewDocument* doc, qsizetype row, SrtEntry entry, ReviewSelection selBefore,
                  ReviewSelection selAfter)
        : SelectionCommand(doc, selBefore, selAfter), row_(row), entry_(std::move(entry))
    {
        setText(QStringLiteral("插入"));
    }
    void redo() override
    {
        doc_->applyInsert(row_, entry_);
        restoreAfter();
    }
    void undo() override
    {
        doc_->applyRemove(row_);
        restoreBefore();
    }

private:
    qsizetype row_;
    SrtEntry entry_;
};

// Keeps a copy of the removed entry, so undo can insert it back at the same row.
class RemoveCommand : public SelectionCommand {
public:
    RemoveCommand(ReviewDocument* doc, qsizetype row, SrtEntry entry, ReviewSelection selBefore,
                  ReviewSelection selAfter)
        : SelectionCommand(doc, selBefore, selAfter), row_(row), entry_(std::move(entry))
    {
        setText(QStringLiteral("删除"));
    }
    void redo() override
    {
        doc_->applyRemove(row_);
        restoreAfter();
    }
    void undo() override
    {
        doc_->applyInsert(row_, entry_);
        restoreBefore();
    }

private:
    qsizetype row_;
    SrtEntry entry_;
};

// New times for many entries: a tool's whole effect.
class TimesCommand : public SelectionCommand {
public:
    // `before` and `after` list the same rows in the same order, as setTimesBatch() builds them.
    TimesCommand(ReviewDocument* doc, std::vector<TimeEdit> before, std::vector<TimeEdit> after, const QString& label,
                 ReviewSelection selBefore, ReviewSelection selAfter)
        : SelectionCommand(doc, selBefore, selAfter),
          label_(label),
          before_(std::move(before)),
          after_(std::move(after))
    {
        setText(label);
    }
    void redo() override
    {
        doc_->applyTimes(after_, label_);
        restoreAfter();
    }
    void undo() override
    {
        doc_->applyTimes(before_, label_);
        restoreBefore();
    }

private:
    QString label_;
    std::vector<TimeEdit> before_;
    std::vector<TimeEdit> after_;
};

// Changes, insertions and removals together: split, merge, delete.
class OpsCommand : public SelectionCommand {
public:
    OpsCommand(ReviewDocument* doc, std::vector<EntryOp> ops, const QString& label, ReviewSelection selBefore,
               ReviewSelection selAfter)
        : SelectionCommand(doc, selBefore, selAfter), label_(label), ops_(std::move(ops))
    {
        setText(label);
    }
    void redo() override
    {
        // The inverse is what the document held, known once the ops are applied.
        std::vector<EntryOp> inverse;
        // The inverse is built again on each redo, so undo always reverses exactly what this redo
        // did.
        doc_->applyOpsNow(ops_, label_, &inverse);
        inverse_ = std::move(inverse);
        restoreAfter();
    }
    void undo() override
    {
        // A null inverse pointer means undo records nothing new.
        doc_->applyOpsNow(inverse_, label_, nullptr);
        restoreBefore();
    }

private:
    QString label_;
    std::vector<EntryOp> ops_;
    std::vector<EntryOp> inverse_;
};

// Registers ReviewSelection with Qt's meta-type system, so it can be carried by queued signals
// such as selectionRestored.
ReviewDocument::ReviewDocument(QObject* parent) : QObject(parent) { qRegisterMetaType<ReviewSelection>(); }

ReviewDocument::~ReviewDocument()
{
    // The commands call back into the document: they go first.
    undo_.clear();
}

SrtReadStatus ReviewDocument::open(const QString& path, EncodingChoice encoding)
{
    QByteArray bytes;
    // WebVTT and LRC by their extension; anything else is taken for SRT.
    const SubtitleFormatInfo* format = subtitleFormatForPath(path);
    // Readable formats other than SRT go through the generic reader and keep their format data in
    // kept_. Everything else is read as SRT in the chosen encoding.
    if (format && format->canRead && format->format != SubtitleFormat::Srt) {
        SubtitleReadResult read = readSubtitleFile(path, &bytes);
        if (read.status != SrtReadStatus::Ok)
            return read.status;
        load(std::move(read.file.document), path, bytes);
        // Assigned after load(), because load() resets kept_ and replaced_.
        kept_ = std::move(read.file.kept);
        return SrtReadStatus::Ok;
    }
    SrtReadResult result = readSrtFile(path, &bytes, encoding);
    if (result.status != SrtReadStatus::Ok)
        return result.status;
    load(std::move(result.document), path, bytes);
    replaced_ = result.replaced;
    return SrtReadStatus::Ok;
}

void ReviewDocument::load(SrtDocument document, const QString& path, const QByteArray& sourceBytes)
{
    // Views are warned before the state changes. The undo stack is cleared before the entries are
    // replaced, because its commands refer to rows of the old document.
    emit documentAboutToBeReset();
    undo_.clear();
    closeJournal();
    doc_ = std::move(document);
    kept_ = {};
    replaced_ = 0;
    path_ = path;
    // Size and hash come from the bytes just read.
    sourceSize_ = sourceBytes.size();
    sourceHash_ = hashOf(sourceBytes);
    // A new document starts with no remembered selection.
    selection_ = {};
    emit documentReset();
}

// Counts the entries marked unreadable.
qsizetype ReviewDocument::unreadableCount() const
{
    qsizetype n = 0;
    for (const SrtEntry& e : doc_.entries)
        n += e.unreadable ? 1 : 0;
    return n;
}

// Records lastChange_ before pushing, so a caller such as RemarkSession can read the change right
// afterwards. The selection after defaults to the current one.
bool ReviewDocument::pushEntry(qsizetype row, SrtEntry after, std::optional<ReviewSelection> selAfter, int mergeSession)
{
    if (row < 0 || row >= count())
        return false;
    SrtEntry before = entry(row);
    lastChange_ = {row, before, after};
    auto* cmd = new EntryCommand(this, row, std::move(before), std::move(after), selection_,
                                 selAfter.value_or(selection_), mergeSession);
    // push() runs redo() immediately, which applies and journals the change.
    undo_.push(cmd);
    return true;
}

bool ReviewDocument::setStart(qsizetype row, qint64 ms, std::optional<ReviewSelection> after)
{
    if (row < 0 || row >= count())
        return false;
    // Time setters go through repairedEntry(), while setText() starts from the stored entry.
    SrtEntry e = repairedEntry(entry(row));
    e.startMs = ms;
    // Ends any typing session, so later typing does not merge across this edit.
    endTyping();
    return pushEntry(row, std::move(e), after, -1);
}

bool ReviewDocument::setEnd(qsizetype row, qint64 ms, std::optional<ReviewSelection> after)
{
    if (row < 0 || row >= count())
        return false;
    SrtEntry e = repairedEntry(entry(row));
    e.endMs = ms;
    endTyping();
    return pushEntry(row, std::move(e), after, -1);
}

bool ReviewDocument::setTimes(qsizetype row, qint64 startMs, qint64 endMs, std::optional<ReviewSelection> after)
{
    if (row < 0 || row >= count())
        return false;
    SrtEntry e = repairedEntry(entry(row));
    e.startMs = startMs;
    e.endMs = endMs;
    endTyping();
    return pushEntry(row, std::move(e), after, -1);
}

bool ReviewDocument::setText(qsizetype row, const QString& text, bool typing, std::optional<ReviewSelection> after)
{
    if (row < 0 || row >= count())
        return false;
    SrtEntry e = entry(row);
    e.text = normalizedText(text);
    if (!typing)
        endTyping();
    // Typing passes the current session, so successive keystrokes in one cell merge. A non-typing
    // edit ends the session and never merges.
    return pushEntry(row, std::move(e), after, typing ? typingSession_ : -1);
}

bool ReviewDocument::insertEntry(qsizetype row, const SrtEntry& entry, std::optional<ReviewSelection> after)
{
    // Accepts row == count(), which appends the entry at the end.
    if (row < 0 || row > count())
        return false;
    endTyping();
    SrtEntry e = entry;
    e.text = normalizedText(e.text);
    undo_.push(new InsertCommand(this, row, std::move(e), selection_, after.value_or(selection_)));
    return true;
}

bool ReviewDocument::removeEntry(qsizetype row, std::optional<ReviewSelection> after)
{
    if (row < 0 || row >= count())
        return false;
    endTyping();
    // The entry is copied into the command, so undo can restore it.
    undo_.push(new RemoveCommand(this, row, entry(row), selection_, after.value_or(selection_)));
    return true;
}

bool ReviewDocument::setTimesBatch(std::vector<TimeEdit> edits, const QString& label,
                                   std::optional<ReviewSelection> after)
{
    if (edits.empty())
        return false;
    std::vector<TimeEdit> before;
    before.reserve(edits.size());
    qsizetype last = -1;
    for (const TimeEdit& t : edits) {
        // Rows must be strictly ascending, in range and readable. Because `last` starts at -1, a
        // negative first row is refused too. Any bad edit rejects the whole batch with nothing
        // pushed; for example, rows 3 then 3 fail.
        if (t.row <= last || t.row >= count() || entry(t.row).unreadable)
            return false;
        last = t.row;
        const SrtEntry& e = entry(t.row);
        // Captures the current times of each row, which undo will put back.
        before.push_back({t.row, e.startMs, e.endMs});
    }
    endTyping();
    undo_.push(
        new TimesCommand(this, std::move(before), std::move(edits), label, selection_, after.value_or(selection_)));
    return true;
}

bool ReviewDocument::applyOps(std::vector<EntryOp> ops, const QString& label, std::optional<ReviewSelection> after)
{
    if (ops.empty())
        return false;
    qsizetype n = count();
    for (EntryOp& op : ops) {
        // Each op is checked against the row count left by the ops before it. For example, with 5
        // rows, "Remove 4" leaves 4, so a following "Insert 5" fails while "Insert 4" is accepted.
        const bool ok = op.kind == EntryOp::Insert ? op.row >= 0 && op.row <= n : op.row >= 0 && op.row < n;
        if (!ok)
            return false;
        // Remove ops drop any entry data they carried. Other ops get their text normalized like
        // setText().
        if (op.kind != EntryOp::Remove)
            op.entry.text = normalizedText(op.entry.text);
        else
            op.entry = {};
        n += op.kind == EntryOp::Insert ? 1 : op.kind == EntryOp::Remove ? -1 : 0;
    }
    endTyping();
    undo_.push(new OpsCommand(this, std::move(ops), label, selection_, after.value_or(selection_)));
    return true;
}

void ReviewDocument::applyEntry(qsizetype row, const SrtEntry& e)
{
    QByteArray record;
    record += "E ";
    appendEntryFields(record, row, e);
    // The journal record is written before the entry changes.
    journal(record);
    putEntry(row, e);
}

void ReviewDocument::applyInsert(qsizetype row, const SrtEntry& e)
{
    QByteArray record;
    record += "I ";
    appendEntryFields(record, row, e);
    journal(record);
    putInsert(row, e);
}

void ReviewDocument::applyRemove(qsizetype row)
{
    journal("R " + QByteArray::number(row));
    putRemove(row);
}

// put* functions change the entries and emit signals without journaling. The apply* functions and
// applyOpsNow() call them after writing their records.
void ReviewDocument::putEntry(qsizetype row, const SrtEntry& e)
{
    doc_.entries[size_t(row)] = e;
    emit entriesChanged(row, row);
}

void ReviewDocument::putInsert(qsizetype row, const SrtEntry& e)
{
    emit entriesAboutToBeInserted(row, row);
    doc_.entries.insert(doc_.entries.begin() + row, e);
    // Keeps kept_ lined up with the entries after the insertion.
    keptEntryInserted(kept_, size_t(row));
    emit entriesInserted(row, row);
}

void ReviewDocument::putRemove(qsizetype row)
{
    emit entriesAboutToBeRemoved(row, row);
    doc_.entries.erase(doc_.entries.begin() + row);
    keptEntryRemoved(kept_, size_t(row));
    emit entriesRemoved(row, row);
}

// T label count (row start end)...
void ReviewDocument::applyTimes(const std::vector<TimeEdit>& edits, const QString& label)
{
    // The record is built only when not replaying and when a journal path is set. The reserve
    // allows roughly 26 bytes per edit plus 64 for the header.
    if (!replaying_ && !journalPath_.isEmpty()) {
        QByteArray record;
        record.reserve(qsizetype(edits.size()) * 26 + 64);
        record += "T ";
        appendEscaped(record, label);
        record += ' ';
        appendNumber(record, qint64(edits.size()));
        for (const TimeEdit& t : edits) {
            record += ' ';
            appendNumber(record, t.row);
            record += ' ';
            appendNumber(record, t.startMs);
            record += ' ';
            appendNumber(record, t.endMs);
        }
        journal(record);
    }
    for (const TimeEdit& t : edits) {
        SrtEntry& e = doc_.entries[size_t(t.row)];
        e.startMs = t.startMs;
        e.endMs = t.endMs;
    }
    // Emits one range from the first to the last edited row, relying on the rows being ascending.
    // For example, rows 3, 7 and 9 signal 3..9, including the unchanged rows in between.
    if (!edits.empty())
        emit entriesChanged(edits.front().row, edits.back().row);
}

// B label count op... with op "E row entry", "I row entry" or "R row".
void ReviewDocument::applyOpsNow(const std::vector<EntryOp>& ops, const QString& label, std::vector<EntryOp>* inverse)
{
    // The whole batch becomes a single journal record, written before any op is applied.
    // batchBegun and batchEnded bracket the per-row signals.
    QByteArray record = "B ";
    appendEscaped(record, label);
    record += ' ';
    appendNumber(record, qint64(ops.size()));
    for (const EntryOp& op : ops) {
        switch (op.kind) {
        case EntryOp::Set:
            record += " E ";
            appendEntryFields(record, op.row, op.entry);
            break;
        case EntryOp::Insert:
            record += " I ";
            appendEntryFields(record, op.row, op.entry);
            break;
        case EntryOp::Remove:
            record += " R ";
            appendNumber(record, op.row);
            break;
        }
    }
    journal(record);
    emit batchBegun();
    for (const EntryOp& op : ops) {
        switch (op.kind) {
        case EntryOp::Set:
            if (inverse)
                inverse->push_back({EntryOp::Set, op.row, entry(op.row)});
            putEntry(op.row, op.entry);
            break;
        case EntryOp::Insert:
            if (inverse)
                inverse->push_back({EntryOp::Remove, op.row, {}});
            putInsert(op.row, op.entry);
            break;
        case EntryOp::Remove:
            if (inverse)
                inverse->push_back({EntryOp::Insert, op.row, entry(op.row)});
            putRemove(op.row);
            break;
        }
    }
    // Reversed so that undo runs the last op first. For example, [Remove 2, Insert 2 X] gives
    // [Remove 2, Insert 2 old], which takes X out and then puts the old entry back.
    if (inverse)
        std::reverse(inverse->begin(), inverse->end());
    emit batchEnded();
}

void ReviewDocument::restoreSelection(ReviewSelection selection)
{
    selection_ = selection;
    emit selectionRestored(selection);
}

// Saves to the current path in the format the file was read as.
bool ReviewDocument::save() { return saveAs(path_); }

bool ReviewDocument::saveAs(const QString& path, std::optional<ImportEncoding> encoding)
{
    SubtitleWriteOptions options;
    options.encoding = encoding;
    return saveAsFormat(path, kept_.format, options);
}

bool ReviewDocument::saveAsFormat(const QString& path, SubtitleFormat format, const SubtitleWriteOptions& options)
{
    const SubtitleFile file{doc_, kept_};
    const ImportEncoding encoding = subtitleWriteEncoding(file, format, options);
    QByteArray bytes;
    // When both the source and the target are SRT, the SRT writer is used on a copy with the
    // chosen encoding.
    if (format == SubtitleFormat::Srt && kept_.format == SubtitleFormat::Srt) {
        // Entries not changed keep their bytes.
        SrtDocument out = doc_;
        out.encoding = encoding;
        bytes = writeSrt(out);
    } else {
        bytes = writeSubtitle(format, file, options);
    }
    // If the write fails, the path, hash, clean state and journal are left as they were.
    if (!writeAtomic(path, bytes, Durability::SyncedOrInPlace))
        return false;
    doc_.encoding = encoding;
    if (format != kept_.format) {
        // The bytes read belong to a file of another format now.
        doc_.sourceCount = -1;
        kept_.format = format;
    }
    path_ = path;
    sourceSize_ = bytes.size();
    sourceHash_ = hashOf(bytes);
    // The saved state becomes the clean point. The journal is closed and its file removed, since
    // the file on disk now holds every change.
    undo_.setClean();
    closeJournal();
    if (!journalPath_.isEmpty())
        removeFile(journalPath_);
    return true;
}

} // namespace velmora
