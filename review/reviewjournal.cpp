// The review's journal: every change appended as one record the moment it
// is made, and replayed over the file after a crash.
#include "review/journalfields.h"
#include "review/reviewdocument.h"

#include "formats/textfile.h"

namespace velmora {

using namespace journal_detail;

namespace {

constexpr char kMagic[] = "velmora-review-journal 1";

} // namespace

void ReviewDocument::setJournalPath(const QString& path)
{
    closeJournal();
    journalPath_ = path;
}

void ReviewDocument::closeJournal()
{
    journalFile_.close();
    journalSeq_ = 0;
    journalStarted_ = false;
}

// One write per record, flushed at once: a kill loses at most the record
// being written, and that one is cut short, never half-applied on replay.
void ReviewDocument::journal(const QByteArray& record)
{
    if (replaying_ || journalPath_.isEmpty())
        return;
    QByteArray bytes;
    if (!journalFile_.isOpen()) {
        // A journal already started (its header written, or replayed) is
        // only ever appended to: its records are the only copy of those
        // changes.
        journalFile_.setFileName(journalPath_);
        const auto mode = journalStarted_ ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!journalFile_.open(mode)) {
            emit journalWriteFailed();
            return;
        }
    }
    if (!journalStarted_) {
        journalStarted_ = true;
        journalSeq_ = 0;
        bytes += kMagic;
        bytes += "\nsource ";
        appendEscaped(bytes, path_);
        bytes += "\nsha " + QByteArray::number(sourceSize_) + ' ' + sourceHash_ + '\n';
    }
    bytes += QByteArray::number(++journalSeq_);
    bytes += ' ';
    bytes += record;
    bytes += '\n';
    if (journalFile_.write(bytes) != bytes.size() || !journalFile_.flush())
        emit journalWriteFailed();
}

namespace {

struct JournalText {
    JournalHeader header;
    QList<QByteArray> records; // whole lines only
    qint64 headerEnd = 0; // byte offset of the first record
    bool tornTail = false;
};

std::optional<JournalText> readJournal(const QString& journalPath)
{
    const auto bytes = readFileBytes(journalPath);
    if (!bytes)
        return std::nullopt;
    JournalText j;
    QList<QByteArray> lines = bytes->split('\n');
    // split() leaves the part after the last LF: empty when the last record
    // is whole, a torn record otherwise.
    const QByteArray last = lines.takeLast();
    j.tornTail = !last.isEmpty();
    if (lines.size() < 3 || lines[0] != kMagic || !lines[1].startsWith("source ") || !lines[2].startsWith("sha "))
        return std::nullopt;
    const auto source = unescape(QByteArrayView(lines[1]).sliced(7));
    const QList<QByteArray> sha = lines[2].split(' ');
    if (!source || sha.size() != 3 || !number(sha[1]))
        return std::nullopt;
    j.header = {*source, *number(sha[1]), sha[2]};
    j.headerEnd = lines[0].size() + lines[1].size() + lines[2].size() + 3;
    j.records = lines.mid(3);
    return j;
}

} // namespace

std::optional<JournalHeader> ReviewDocument::readJournalHeader(const QString& journalPath)
{
    const auto j = readJournal(journalPath);
    if (!j)
        return std::nullopt;
    return j->header;
}

namespace {

std::optional<EntryOp> opFields(Fields& f)
{
    const auto kind = f.next();
    const auto row = f.number();
    if (!kind || !row)
        return std::nullopt;
    if (*kind == "R")
        return EntryOp{EntryOp::Remove, qsizetype(*row), {}};
    if (*kind != "E" && *kind != "I")
        return std::nullopt;
    const auto e = f.entry();
    if (!e)
        return std::nullopt;
    return EntryOp{*kind == "E" ? EntryOp::Set : EntryOp::Insert, qsizetype(*row), *e};
}

} // namespace

// One record after its number and kind, applied as a new change.
bool ReviewDocument::replayRecord(QByteArrayView kind, Fields& f)
{
    if (kind == "E" || kind == "I") {
        const auto row = f.number();
        const auto e = f.entry();
        if (!row || !e || !f.atEnd())
            return false;
        return kind == "E" ? pushEntry(*row, *e, std::nullopt, -1) : insertEntry(*row, *e);
    }
    if (kind == "R") {
        const auto row = f.number();
        return row && f.atEnd() && removeEntry(*row);
    }
    if (kind == "T") {
        const auto label = f.text();
        const auto count = f.number();
        if (!label || !count || *count <= 0 || *count > this->count())
            return false;
        std::vector<TimeEdit> edits;
        edits.reserve(size_t(*count));
        for (qint64 i = 0; i < *count; ++i) {
            const auto row = f.number();
            const auto start = f.number();
            const auto end = f.number();
            if (!row || !start || !end)
                return false;
            edits.push_back({qsizetype(*row), *start, *end});
        }
        return f.atEnd() && setTimesBatch(std::move(edits), *label);
    }
    if (kind == "B") {
        const auto label = f.text();
        const auto count = f.number();
        if (!label || !count || *count <= 0)
            return false;
        std::vector<EntryOp> ops;
        for (qint64 i = 0; i < *count; ++i) {
            auto op = opFields(f);
            if (!op)
                return false;
            ops.push_back(std::move(*op));
        }
        return f.atEnd() && applyOps(std::move(ops), *label);
    }
    return false;
}

ReplayResult ReviewDocument::replayJournal(const QString& journalPath)
{
    ReplayResult result;
    const auto j = readJournal(journalPath);
    if (!j || j->header.sourceSize != sourceSize_ || j->header.sourceHash != sourceHash_)
        return result;
    result.ok = true;
    result.tornTail = j->tornTail;
    endTyping();
    replaying_ = true;
    qint64 seq = 0;
    qint64 goodEnd = j->headerEnd;
    for (const QByteArray& line : j->records) {
        Fields f(line);
        const auto n = f.number();
        const auto kind = f.next();
        bool applied = false;
        if (n && *n == seq + 1 && kind)
            applied = replayRecord(*kind, f);
        if (!applied) {
            result.damaged = true;
            break;
        }
        ++seq;
        ++result.applied;
        goodEnd += line.size() + 1;
    }
    replaying_ = false;

    // Go on appending after the last good record, dropping a torn or
    // damaged tail so that the next record starts on a line of its own.
    closeJournal();
    journalPath_ = journalPath;
    journalFile_.setFileName(journalPath);
    journalStarted_ = true;
    journalSeq_ = seq;
    if (journalFile_.open(QIODevice::ReadWrite)) {
        journalFile_.resize(goodEnd);
        journalFile_.seek(goodEnd);
    } else {
        emit journalWriteFailed();
    }
    return result;
}

} // namespace velmora
