/*
 * Plays the selected entry with a second of lead-in and lead-out, re-marks its start or end at the
 * moment a key went down, and follows the playback in the table. Two per-row vectors remember each
 * re-marked entry's first start and its latest one, and the document's insert, remove and reset
 * signals keep them lined up with the rows. tick() stops or loops the played entry, follows the
 * playback, and, once playback is not running, makes the one-time offer to move every start that
 * was not re-marked earlier by the measured lateness. Re-marks go through ReviewDocument's
 * undoable setters, and markStart then reads the change back from lastEntryChange().
 */
#include "review/remarksession.h"

#include "formats/srtrules.h"
#include "platform/dialogs.h"
#include "platform/mediaplayer.h"
#include "platform/modal.h"
#include "platform/settings.h"
#include "review/reviewdocument.h"
#include "review/reviewtablemodel.h"
#include "review/reviewview.h"
#include "waveform/waveformpanel.h"

#include <QApplication>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Played around the selected entry, so its edges can be heard.
constexpr double kLeadSeconds = 1.0;
// The files whose reaction time was offered (once each).
const QString kReactionOfferedKey = QStringLiteral("review/reactionOffered");
// Sentinel for "not re-marked". Rows holding it are skipped by remarkDifferences() and are left
// free to move in offerReactionTime().
constexpr qint64 kNotRemarked = std::numeric_limits<qint64>::min();

// Rounds to the nearest millisecond, for example 12.3456 s gives 12345.6 and then 12346.
qint64 toMs(double seconds) { return std::llround(seconds * 1000); }

} // namespace

RemarkSession::RemarkSession(ReviewDocument& document, ReviewTableModel& model, MediaPlayer& player, ReviewView& view,
                             Dialogs& dialogs, Settings& settings, QWidget* form)
    : QObject(form),
      document_(document),
      model_(model),
      player_(player),
      view_(view),
      dialogs_(dialogs),
      settings_(settings),
      form_(form)
{
    // The re-marks stay with their entries.
    connect(&document_, &ReviewDocument::entriesInserted, this, [this](qsizetype first, qsizetype last) {
        // The vectors stay empty until noteRemarkedStart() sizes them to the document, so before
        // the first re-mark there is nothing to shift.
        if (remarkOld_.empty())
            return;
        // New rows get the sentinel at their own position, so later rows keep their marks. For
        // example, inserting rows 3..4 into 10 rows grows both vectors to 12, and old row 3 moves
        // to 5.
        remarkOld_.insert(remarkOld_.begin() + first, size_t(last - first + 1), kNotRemarked);
        remarkNew_.insert(remarkNew_.begin() + first, size_t(last - first + 1), kNotRemarked);
    });
    connect(&document_, &ReviewDocument::entriesRemoved, this, [this](qsizetype first, qsizetype last) {
        if (remarkOld_.empty())
            return;
        // `last` is inclusive, which is why one is added to it for erase's end iterator.
        remarkOld_.erase(remarkOld_.begin() + first, remarkOld_.begin() + last + 1);
        remarkNew_.erase(remarkNew_.begin() + first, remarkNew_.begin() + last + 1);
    });
    // A reset brings in other entries, so the old marks no longer apply. Emptying the vectors lets
    // the next re-mark size them again.
    connect(&document_, &ReviewDocument::documentReset, this, [this] {
        remarkOld_.clear();
        remarkNew_.clear();
    });
}

void RemarkSession::listenTo(KeyNotifier& keys)
{
    // Dropping the previous notifier first means that a second call never leaves two keyDown
    // connections, and so never marks twice per key.
    stopListening();
    keys_ = &keys;
    // A re-mark is taken when its key goes down, at the key's own time.
    connect(keys_, &KeyNotifier::keyDown, this, &RemarkSession::markKeyDown);
}

void RemarkSession::stopListening()
{
    // Drops every connection from the old notifier to this object, including the keyDown one made
    // in listenTo().
    if (keys_)
        disconnect(keys_, nullptr, this, nullptr);
    keys_ = nullptr;
}

// ---- reaction time --------------------------------------------------------------

void RemarkSession::noteRemarkedStart()
{
    // Reads the change that pushEntry() has just recorded, so this must run right after the
    // setStart() in markStart() and before any other edit. It skips rows out of range, unreadable
    // entries, and re-marks that leave the start where it was.
    const ReviewDocument::EntryChange& c = document_.lastEntryChange();
    if (c.row < 0 || c.row >= document_.count() || c.before.unreadable || c.before.startMs == c.after.startMs)
        return;
    // Sized lazily to the current row count. From then on the document signals in the constructor
    // keep the vectors the same length as the entries.
    if (remarkOld_.empty()) {
        remarkOld_.assign(size_t(document_.count()), kNotRemarked);
        remarkNew_.assign(size_t(document_.count()), kNotRemarked);
    }
    // Against the start the entry had before it was first re-marked.
    if (remarkOld_[size_t(c.row)] == kNotRemarked)
        remarkOld_[size_t(c.row)] = c.before.startMs;
    // The latest re-mark overwrites the new start, while the old start keeps the value from before
    // the first re-mark.
    remarkNew_[size_t(c.row)] = c.after.startMs;
    // tick() looks at this flag and makes the offer once playback is no longer playing.
    reactionDue_ = true;
}

// Gives new minus old, so a start moved earlier is negative. For example, old 5000 and new 4700
// give -300.
std::vector<qint64> RemarkSession::remarkDifferences() const
{
    std::vector<qint64> out;
    for (size_t i = 0; i < remarkOld_.size(); ++i)
        if (remarkOld_[i] != kNotRemarked)
            out.push_back(remarkNew_[i] - remarkOld_[i]);
    return out;
}

bool RemarkSession::offerReactionTime()
{
    // Cleared before any early return, so one burst of re-marks leads to at most one look, even
    // when no offer is made.
    reactionDue_ = false;
    const QString file = QFileInfo(document_.path()).absoluteFilePath();
    QStringList offered = settings_.value(kReactionOfferedKey).toStringList();
    // A document without a path is never offered and never recorded. A file already in the list is
    // skipped, which makes the offer once per file.
    if (document_.path().isEmpty() || offered.contains(file))
        return false;
    // reactionEstimate() decides from the differences whether the re-marks warrant an offer, and
    // by how many milliseconds.
    const ReactionEstimate estimate = reactionEstimate(remarkDifferences());
    if (!estimate.offer)
        return false;
    offered.append(file);
    // The list keeps only the 100 most recently offered files, and the oldest ones go first.
    while (offered.size() > 100)
        offered.removeFirst();
    // Stored before the question is asked, so answering No still counts as offered.
    settings_.setValue(kReactionOfferedKey, offered);
    const QString question = QStringLiteral("您的起始标记平均晚了 %1 秒，是否把所有未重新标记的起点提前？")
                                 .arg(QString::number(double(estimate.lateMs()) / 1000.0, 'f', 2));
    // Any answer other than Yes still returns true, because the offer was made.
    if (dialogs_.message(form_, question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return true;
    // Re-marked rows are kept in place. Every other row, including all of them when nothing was
    // re-marked, may be moved by advanceStarts().
    std::vector<bool> keep(size_t(document_.count()), false);
    for (size_t i = 0; i < remarkOld_.size() && i < keep.size(); ++i)
        keep[i] = remarkOld_[i] != kNotRemarked;
    std::vector<TimeEdit> edits = advanceStarts(document_.document().entries, estimate.lateMs(), keep, view_.limits());
    const qsizetype n = qsizetype(edits.size());
    // setTimesBatch() refuses an empty batch, so nothing is pushed when no start moves. All the
    // moves form a single undo step.
    if (n > 0)
        document_.setTimesBatch(std::move(edits), QStringLiteral("起点提前"));
    // The status line is shown even when the count is zero.
    view_.showStatus(
        QStringLiteral("已把%1条的起点提前 %2 秒").arg(n).arg(double(estimate.lateMs()) / 1000.0, 0, 'f', 3));
    return true;
}

// ---- playing and re-marking ---------------------------------------------------

void RemarkSession::play()
{
    const qsizetype row = view_.selectedRow();
    // Needs a selected row and loaded media. Otherwise nothing happens and the played row is left
    // as it was.
    if (row < 0 || !view_.hasMedia())
        return;
    const SrtEntry& e = document_.entry(row);
    playedRow_ = row;
    // tick() pauses or loops once the position passes this point, one second after the entry's
    // end.
    playUntil_ = e.endMs / 1000.0 + kLeadSeconds;
    // A new play makes the table follow the playback again, even after the user scrolled.
    userScrolled_ = false;
    // Clamped at zero, for entries that start within the media's first second.
    player_.setCurrentPosition(qMax(0.0, e.startMs / 1000.0 - kLeadSeconds));
    player_.play();
}

void RemarkSession::tick()
{
    if (!view_.hasMedia())
        return;
    const double p = player_.currentPosition();
    const bool playing = player_.state() == PlaybackState::Playing;
    // Acts only while playing an entry started by play(). Ordinary playback without a played row
    // is never paused here.
    if (playing && playedRow_ >= 0 && p >= playUntil_) {
        // The row is checked against the count because rows may have been removed while the entry
        // looped.
        if (looping_ && playedRow_ < document_.count()) {
            player_.setCurrentPosition(qMax(0.0, document_.entry(playedRow_).startMs / 1000.0 - kLeadSeconds));
        } else {
            player_.pause();
            // Clearing the played row stops later ticks from pausing playback that the user
            // resumes by other means.
            playedRow_ = -1;
        }
    }
    // The reaction-time offer waits until playback is not playing, so its dialog does not
    // interrupt a run of re-marks.
    if (playing)
        followPlayback(p);
    else if (reactionDue_)
        offerReactionTime();
    emit frameRateSeen(player_.frameRate());
}

// The entry under a time: the last one that starts at or before it, if it
// has not ended yet.
qsizetype RemarkSession::rowAt(qint64 ms) const
{
    // Binary search for the first entry that starts after `ms`, which relies on the entries being
    // in start order. For example, with starts 0, 2000 and 5000 and ms 3000, lo ends at 2, so row
    // 1 is the candidate.
    qsizetype lo = 0, hi = document_.count();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (document_.entry(mid).startMs <= ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    const qsizetype row = lo - 1;
    // The end is inclusive. A time in a gap, or before the first entry, gives -1.
    return row >= 0 && document_.entry(row).endMs >= ms ? row : -1;
}

void RemarkSession::followPlayback(double position)
{
    const qsizetype row = rowAt(toMs(position));
    // The table model and the view are touched only when the row under the playhead changes, not
    // on every tick.
    if (row == model_.playingRow())
        return;
    model_.setPlayingRow(row);
    // After setUserScrolled() the playing row is still highlighted, but the table is not scrolled
    // to it.
    if (!userScrolled_)
        view_.showRow(row);
}

double RemarkSession::previousEnd(qsizetype row) const
{
    // The first row has no previous end, so minus infinity leaves the start snap unbounded on that
    // side.
    return row > 0 ? document_.entry(row - 1).endMs / 1000.0 : -std::numeric_limits<double>::infinity();
}

void RemarkSession::markKeyDown(int vk, qint64 atMs)
{
    // The reader gives one key-down a press: a held key marks once.
    if (modalDepth() != 0)
        return;
    // Only F9 and F10 mark. Other keys are ignored, and so is every key while a modal dialog is
    // open.
    if (vk == kVkF9)
        markStart(atMs);
    else if (vk == kVkF10)
        markEnd(atMs);
}

void RemarkSession::markStart(qint64 atMs)
{
    const qsizetype row = view_.selectedRow();
    // Re-marking needs a selected row, loaded media and running playback, because the mark is
    // taken from the playing position.
    if (row < 0 || !view_.hasMedia() || player_.state() != PlaybackState::Playing)
        return;
    // Maps the key's steady-clock time to a media position, so any delay between the press and
    // this call does not move the mark.
    const double key = player_.positionAt(atMs);
    // Without a waveform panel, or when it finds no boundary, the key's own time is used. The
    // previous entry's end bounds the start snap.
    const double at = waveform_ ? waveform_->snapStart(key, previousEnd(row)).value_or(key) : key;
    const qint64 ms = toMs(at);
    // A start at or after the entry's end is refused with a beep, and the document is left
    // unchanged.
    if (ms >= document_.entry(row).endMs) {
        QApplication::beep();
        return;
    }
    document_.setStart(row, ms);
    noteRemarkedStart();
}

void RemarkSession::markEnd(qint64 atMs)
{
    const qsizetype row = view_.selectedRow();
    if (row < 0 || !view_.hasMedia() || player_.state() != PlaybackState::Playing)
        return;
    const double key = player_.positionAt(atMs);
    // The end snap is bounded by the entry's own start, in seconds.
    const double at = waveform_ ? waveform_->snapEnd(key, document_.entry(row).startMs / 1000.0).value_or(key) : key;
    const qint64 ms = toMs(at);
    if (ms <= document_.entry(row).startMs) {
        QApplication::beep();
        return;
    }
    const int column = view_.currentColumn();
    // On the last row, the selection stays on that row.
    const qsizetype next = row + 1 < document_.count() ? row + 1 : row;
    // The selection after this step is the next row, so undo returns the user to this row and redo
    // returns them to the next.
    document_.setEnd(row, ms, ReviewSelection{next, column});
    // A run is re-marked in a row: playing goes on through the next entry.
    view_.selectRow(next, column);
    // When play() is running, the played row moves on to the next entry and playback now stops a
    // second after that entry's end. Looping then repeats the next entry.
    if (next != row && playedRow_ >= 0) {
        playedRow_ = next;
        playUntil_ = document_.entry(next).endMs / 1000.0 + kLeadSeconds;
    }
}

void RemarkSession::nudge(bool start, double seconds)
{
    // A nudge needs only a selected row and works without media. It does not call
    // noteRemarkedStart(), so nudges never count toward the reaction time.
    const qsizetype row = view_.selectedRow();
    if (row < 0)
        return;
    const SrtEntry& e = document_.entry(row);
    // Clamped at zero. For example, a start of 50 ms nudged by -0.1 s gives -50, which becomes 0.
    const qint64 ms = qMax<qint64>(0, (start ? e.startMs : e.endMs) + toMs(seconds));
    if (start)
        document_.setStart(row, ms);
    else
        document_.setEnd(row, ms);
}

} // namespace velmora
