/*
 * Presents a ReviewDocument as a nine-column table, turning the document's change signals into Qt
 * model notifications and working out each row's problems when asked. Three lazy caches sit behind
 * the rules: the problems of the last row asked, an overlap index that each change updates and
 * that is rebuilt after rows come or go, and the list of speech stretches no entry covers. Each
 * document signal first clears the one-row problem cache, then marks or updates the other caches,
 * then announces the rows it affected. Nested batches are counted, so announcements that span the
 * whole table collapse into one when the outermost batch ends.
 */
#include "review/reviewtablemodel.h"

#include <QBrush>
#include <QFont>
#include <algorithm>
#include <iterator>

namespace velmora {

namespace {

// Milliseconds as seconds with three decimals: 1250 gives "1.250" and -500 gives "-0.500".
QString seconds3(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

// One header per Column, in enum order; headerData indexes this array by section.
const char* const kHeaders[] = {"序号", "开始", "结束", "时长", "字数", "字/秒", "间隔", "文本", "问题"};

} // namespace

ReviewTableModel::ReviewTableModel(ReviewDocument* document, QObject* parent)
    : QAbstractTableModel(parent), doc_(document)
{
    // An edit of existing entries passes its first and last row, which rowsTouched widens to
    // include neighbours and overlaps.
    connect(doc_, &ReviewDocument::entriesChanged, this, &ReviewTableModel::rowsTouched);
    connect(doc_, &ReviewDocument::entriesAboutToBeInserted, this,
            [this](qsizetype first, qsizetype last) { beginInsertRows({}, int(first), int(last)); });
    connect(doc_, &ReviewDocument::entriesInserted, this, [this] {
        // Caches are cleared before endInsertRows, so a view that asks again right away never gets
        // problems or overlaps worked out for the old rows.
        forgetProblems();
        overlapsStale_ = true;
        uncoveredStale_ = true;
        endInsertRows();
        // Every row after the insertion has a new number, so the whole table is announced once, or
        // once at the end of the batch.
        reshaped();
    });
    connect(doc_, &ReviewDocument::entriesAboutToBeRemoved, this,
            [this](qsizetype first, qsizetype last) { beginRemoveRows({}, int(first), int(last)); });
    connect(doc_, &ReviewDocument::entriesRemoved, this, [this] {
        forgetProblems();
        overlapsStale_ = true;
        uncoveredStale_ = true;
        endRemoveRows();
        reshaped();
    });
    connect(doc_, &ReviewDocument::documentAboutToBeReset, this, [this] { beginResetModel(); });
    connect(doc_, &ReviewDocument::documentReset, this, [this] {
        forgetProblems();
        overlapsStale_ = true;
        uncoveredStale_ = true;
        // After a reset no entry is playing, and the old row may no longer exist.
        playingRow_ = -1;
        endResetModel();
    });
    // A change of several entries announces the whole table once, at its end.
    connect(doc_, &ReviewDocument::batchBegun, this, [this] { ++batchDepth_; });
    connect(doc_, &ReviewDocument::batchEnded, this, [this] {
        // Only the end of the outermost batch sends the pending announcement; an end arriving with
        // the depth already at 0 is ignored.
        if (batchDepth_ > 0 && --batchDepth_ == 0 && everyRowPending_) {
            everyRowPending_ = false;
            everyRowChanged();
        }
    });
}

// The rows first..last and one on either side (a row's gap depends on the
// next entry), and every row whose overlaps the change reached.
void ReviewTableModel::rowsTouched(qsizetype first, qsizetype last)
{
    // The cached row may lie in the changed range, or a neighbour's gap may have moved.
    forgetProblems();
    // Speech flags are checked first, because a moved entry can uncover speech on rows far from
    // the change.
    announceSpeechFlags();
    if (overlapsStale_) {
        // Rebuilt on the next ask. Nobody has asked since every row was
        // last announced: no one holds an overlap the change could undo.
        announceRows(first - 1, last + 1);
        return;
    }
    // update adjusts the index in place and returns the rows whose overlaps the change reached;
    // the union with the neighbours is announced. For example, changing row 5 when update returns
    // 3..8 announces min(3,4)..max(8,6), that is 3..8.
    const auto [from, to] = overlaps_.update(doc_->document().entries, first, last);
    announceRows(std::min(from, first - 1), std::max(to, last + 1));
}

// One signal however many rows: a view repaints only what it shows.
void ReviewTableModel::reshaped()
{
    // Inside a batch the announcement waits for batchEnded.
    if (batchDepth_ > 0)
        everyRowPending_ = true;
    else
        everyRowChanged();
}

// On an empty document this asks for 0..-1, which announceRows drops.
void ReviewTableModel::everyRowChanged() { announceRows(0, doc_->count() - 1); }

void ReviewTableModel::announceRows(qsizetype from, qsizetype to)
{
    // Clamping lets callers pass first-1 and last+1 freely: -1..3 becomes 0..3, and in a three-row
    // table 1..3 becomes 1..2.
    from = std::max<qsizetype>(0, from);
    to = std::min<qsizetype>(doc_->count() - 1, to);
    if (from <= to)
        emit dataChanged(index(int(from), 0), index(int(to), ColumnCount - 1));
}

const std::vector<UncoveredSpeech>& ReviewTableModel::uncovered() const
{
    // The list is rebuilt from the current entries only when someone asks, and is then kept until
    // the next change.
    if (uncoveredStale_) {
        uncovered_ = uncoveredSpeech(doc_->document().entries, speech_);
        uncoveredStale_ = false;
    }
    return uncovered_;
}

void ReviewTableModel::announceSpeechFlags()
{
    // With no speech known, no row can carry the flag, so there is nothing to announce.
    if (speech_.empty())
        return;
    if (batchDepth_ > 0 || uncoveredStale_) {
        // Every row is announced at the batch's end, or nobody has asked yet.
        uncoveredStale_ = true;
        if (batchDepth_ > 0)
            everyRowPending_ = true;
        return;
    }
    // set_symmetric_difference needs both lists in ascending row order, the same order that
    // speechWithout's lower_bound relies on.
    std::vector<qsizetype> before;
    for (const UncoveredSpeech& u : uncovered_)
        before.push_back(u.row);
    // Marking the list stale makes uncovered() work it out again from the entries as they now are.
    uncoveredStale_ = true;
    std::vector<qsizetype> after;
    for (const UncoveredSpeech& u : uncovered())
        after.push_back(u.row);
    std::vector<qsizetype> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    // A row flagged with two stretches before the change and none after appears twice in the
    // difference ([4,4]); unique drops the repeat, so the row is refreshed once.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const qsizetype row : changed)
        refreshRow(row);
}

void ReviewTableModel::setSpeech(std::vector<SpeechSpan> speech)
{
    // An equal list returns early, so setting the same speech repaints nothing.
    if (speech == speech_)
        return;
    speech_ = std::move(speech);
    uncoveredStale_ = true;
    forgetProblems();
    // Every row's speech flag and problems may differ, so the whole table is announced.
    everyRowChanged();
}

std::vector<SpeechSpan> ReviewTableModel::speechWithout(qsizetype row) const
{
    std::vector<SpeechSpan> out;
    if (speech_.empty())
        return out;
    const auto& all = uncovered();
    // lower_bound finds the first stretch on the row, and the loop collects each following one
    // with the same row, since one row can carry several.
    auto it =
        std::lower_bound(all.begin(), all.end(), row, [](const UncoveredSpeech& u, qsizetype r) { return u.row < r; });
    for (; it != all.end() && it->row == row; ++it)
        out.push_back(it->speech);
    return out;
}

const OverlapIndex& ReviewTableModel::overlaps() const
{
    if (overlapsStale_) {
        // The index is stale after rows come or go; it is rebuilt here on first ask rather than at
        // every change.
        overlaps_.rebuild(doc_->document().entries);
        overlapsStale_ = false;
    }
    return overlaps_;
}

void ReviewTableModel::setLimits(const ReviewLimits& limits)
{
    limits_ = limits;
    forgetProblems();
    everyRowChanged();
    // The header tooltips quote the limits' figures, so the headers are announced too.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ReviewTableModel::setPlayingRow(qsizetype row)
{
    if (row == playingRow_)
        return;
    const qsizetype old = playingRow_;
    playingRow_ = row;
    // The row leaving the playing state and the row entering it both repaint; -1 or a row past the
    // end is skipped.
    for (const qsizetype r : {old, row}) {
        if (r >= 0 && r < doc_->count())
            emit dataChanged(index(int(r), 0), index(int(r), ColumnCount - 1));
    }
}

// A view asks each of a row's cells in turn, several roles each: the rules
// run once per row, not once per ask.
QList<Problem> ReviewTableModel::problems(qsizetype row) const
{
    // Repeated asks for the same row return the cached list until forgetProblems sets problemsRow_
    // back to -1.
    if (row == problemsRow_)
        return rowProblems_;
    const auto& entries = doc_->document().entries;
    // The last row has no next entry, so the gap rule gets null.
    const SrtEntry* next = row + 1 < qsizetype(entries.size()) ? &entries[size_t(row + 1)] : nullptr;
    Overlaps with;
    const OverlapIndex& index = overlaps();
    // A negative partner means none; a partner that is found is named by its shown number, so row
    // 2 becomes 3.
    if (const qsizetype p = index.earlierPartner(entries, row); p >= 0)
        with.earlier = numberOf(p);
    if (const qsizetype p = index.laterPartner(entries, row); p >= 0)
        with.later = numberOf(p);
    // The row's uncovered speech goes to the rules, so speech with no subtitle is flagged on this
    // entry.
    rowProblems_ = entryProblems(entries[size_t(row)], next, limits_, with, speechWithout(row));
    problemsRow_ = row;
    return rowProblems_;
}

// Every change of the entries reaches the model through the document's
// signals, before anyone asks again.
void ReviewTableModel::forgetProblems() const { problemsRow_ = -1; }

bool ReviewTableModel::isFlagged(qsizetype row) const { return !problems(row).isEmpty(); }

void ReviewTableModel::refreshRow(qsizetype row)
{
    if (row >= 0 && row < doc_->count())
        emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
}

QColor ReviewTableModel::flaggedTint() { return QColor(255, 228, 196); }

// A table has no children: any valid parent gets zero rows and zero columns.
int ReviewTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(doc_->count()); }

int ReviewTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ReviewTableModel::displayText(qsizetype row, int column) const
{
    const SrtEntry& e = doc_->entry(row);
    if (column == NumberColumn)
        return QString::number(numberOf(row));
    if (column == TextColumn)
        return e.text;
    if (column == ProblemsColumn)
        return problemsText(problems(row));
    // An unreadable entry has no times, nor anything counted from them.
    if (e.unreadable)
        return {};
    // When the end comes before the start, the duration is negative and shown as it is.
    const qint64 duration = e.endMs - e.startMs;
    switch (column) {
    case StartColumn:
        return formatSrtTime(e.startMs);
    case EndColumn:
        return formatSrtTime(e.endMs);
    case DurationColumn:
        return seconds3(duration);
    case LengthColumn:
        // The 'g' format shows half counts plainly: 7.5 shows as "7.5" and 8 as "8".
        return QString::number(readingLength(e.text), 'g', 12);
    case SpeedColumn:
        // A zero or negative duration shows no speed.
        return duration > 0 ? QString::number(readingSpeed(e), 'f', 1) : QString();
    case GapColumn: {
        if (row + 1 >= doc_->count())
            return {};
        const SrtEntry& next = doc_->entry(row + 1);
        // The gap is the next start minus this end: 12000 and 10500 give "1.500", and overlapping
        // entries give a negative gap.
        return next.unreadable ? QString() : seconds3(next.startMs - e.endMs);
    }
    default:
        return {};
    }
}

QVariant ReviewTableModel::data(const QModelIndex& index, int role) const
{
    // A view or proxy may still hold an index past the end after rows are removed; such indexes
    // get nothing.
    if (!index.isValid() || index.row() >= doc_->count() || index.column() >= ColumnCount)
        return {};
    const qsizetype row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, index.column());
    case Qt::EditRole:
        // Only the editable columns give edit text, so the editor opens holding the shown time or
        // text.
        if (index.column() == StartColumn || index.column() == EndColumn || index.column() == TextColumn)
            return displayText(row, index.column());
        return {};
    case Qt::ToolTipRole:
        if (index.column() == ProblemsColumn && isFlagged(row))
            return problemsToolTip(row);
        return {};
    case Qt::BackgroundRole:
        // The whole row is tinted, not just its problems cell.
        if (!problems(row).isEmpty())
            return QBrush(flaggedTint());
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == TextColumn || index.column() == ProblemsColumn)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case ProblemsRole: {
        QStringList texts;
        for (const Problem& p : problems(row))
            texts.append(p.text);
        return texts;
    }
    case ProblemKindsRole: {
        QList<int> kinds;
        for (const Problem& p : problems(row))
            kinds.append(int(p.kind));
        // The list of kinds is wrapped with fromValue to travel in the QVariant.
        return QVariant::fromValue(kinds);
    }
    case FlaggedRole:
        return !problems(row).isEmpty();
    case StartMsRole:
        return doc_->entry(row).startMs;
    case EndMsRole:
        return doc_->entry(row).endMs;
    case PlayingRole:
        return row == playingRow_;
    case Qt::FontRole:
        // The entry under the play position stands out while it plays.
        if (row == playingRow_) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        if (row == playingRow_)
            return QBrush(QColor(0, 70, 160));
        return {};
    default:
        return {};
    }
}

// Each problem, then the rule it breaks and where the rule's figure is set.
QString ReviewTableModel::problemsToolTip(qsizetype row) const
{
    QStringList lines;
    for (const Problem& p : problems(row)) {
        QString text = p.text;
        // Where the speech is: one time span for each stretch.
        if (p.kind == ProblemKind::SpeechWithoutSubtitle) {
            QStringList where;
            for (const SpeechSpan& s : speechWithout(row))
                where.append(QStringLiteral("%1–%2").arg(formatSrtTime(s.startMs), formatSrtTime(s.endMs)));
            text += QStringLiteral("（%1）").arg(where.join(QStringLiteral("、")));
        }
        // One line per problem, each followed by the rule it breaks with the current limits.
        lines.append(QStringLiteral("%1。规则：%2").arg(text, problemRule(p.kind, limits_)));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ReviewTableModel::headerToolTip(int section) const
{
    // Builds one line per rule kind, each quoting the current limits.
    auto rules = [this](std::initializer_list<ProblemKind> kinds) {
        QStringList lines;
        for (const ProblemKind k : kinds)
            lines.append(QStringLiteral("规则：") + problemRule(k, limits_));
        return lines.join(QLatin1Char('\n'));
    };
    switch (section) {
    case NumberColumn:
        return QStringLiteral("字幕的序号");
    case StartColumn:
        return QStringLiteral("开始时间（时:分:秒,毫秒），可修改\n") + rules({ProblemKind::EndNotAfterStart});
    case EndColumn:
        return QStringLiteral("结束时间（时:分:秒,毫秒），可修改\n") + rules({ProblemKind::Overlap});
    case DurationColumn:
        return QStringLiteral("显示的时长（秒）\n") + rules({ProblemKind::TooShort, ProblemKind::TooLong});
    case LengthColumn:
        return QStringLiteral("字数：全角字符计1字，半角字符计0.5字，换行和标签不计\n") +
               rules({ProblemKind::LineTooLong, ProblemKind::TooManyLines});
    case SpeedColumn:
        return QStringLiteral("每秒要读的字数\n") + rules({ProblemKind::TooFast});
    case GapColumn:
        return QStringLiteral("到下一条开始的间隔（秒）\n") + rules({ProblemKind::GapTooSmall});
    case TextColumn:
        return QStringLiteral("字幕文字，可修改\n") + rules({ProblemKind::EmptyText});
    case ProblemsColumn:
        return QStringLiteral("按所选标准查出的问题（指向单元格可看所违反的规则）\n") +
               rules({ProblemKind::Overlap, ProblemKind::TooShort, ProblemKind::TooLong, ProblemKind::TooFast,
                      ProblemKind::GapTooSmall, ProblemKind::LineTooLong, ProblemKind::TooManyLines,
                      ProblemKind::SpeechWithoutSubtitle});
    default:
        return {};
    }
}

QVariant ReviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections outside the table, vertical headers and other roles fall back to the base class.
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return QString::fromUtf8(kHeaders[section]);
        if (role == Qt::ToolTipRole)
            return headerToolTip(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReviewTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only start, end and text can be edited; the worked-out columns cannot.
    if (index.isValid() &&
        (index.column() == StartColumn || index.column() == EndColumn || index.column() == TextColumn))
        f |= Qt::ItemIsEditable;
    return f;
}

bool ReviewTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= doc_->count())
        return false;
    const qsizetype row = index.row();
    // The editor is open on this cell: it is where the user is, before and after.
    const ReviewSelection here{row, index.column()};
    // The selection moves to the cell even when the value is refused below.
    doc_->setSelection(here);
    switch (index.column()) {
    case StartColumn:
    case EndColumn: {
        // A negative result means the text did not read as a time; refusing it leaves the entry
        // unchanged.
        const qint64 ms = parseSrtTime(value.toString());
        if (ms < 0)
            return false;
        // Whether the change is taken is the document's decision, and its result is what the view
        // gets back.
        return index.column() == StartColumn ? doc_->setStart(row, ms, here) : doc_->setEnd(row, ms, here);
    }
    case TextColumn:
        return doc_->setText(row, value.toString(), false, here);
    default:
        return false;
    }
}

} // namespace velmora
