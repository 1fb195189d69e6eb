#pragma once
#include "platform/keystate.h"

#include <QObject>
#include <vector>

class QWidget;

namespace velmora {

class Dialogs;
class MediaPlayer;
class ReviewDocument;
class ReviewTableModel;
class ReviewView;
class Settings;
class WaveformPanel;

// Playing an entry and re-marking it by ear: 播放本条 with its lead-in and
// loop, F9/F10 at the key's own time, the nudges, the table following the
// playback, and the reaction-time offer the re-marks may call for.
class RemarkSession final : public QObject {
    Q_OBJECT
public:
    // `form` is the dialogs' parent and this object's owner.
    RemarkSession(ReviewDocument& document, ReviewTableModel& model, MediaPlayer& player, ReviewView& view,
                  Dialogs& dialogs, Settings& settings, QWidget* form);

    // F9 and F10 of `keys` re-mark from now on, until stopListening().
    void listenTo(KeyNotifier& keys);
    void stopListening();
    // Re-marks snap to the speech this panel finds, when it is set to.
    void setWaveform(WaveformPanel* waveform) { waveform_ = waveform; }
    // 循环: the played entry goes round instead of stopping after its end.
    void setLooping(bool on) { looping_ = on; }
    bool looping() const { return looping_; }

    // 播放本条: the selected entry, from a second before it to a second after.
    void play();
    // The playback timer's tick: stops or loops the played entry, follows the
    // playback in the table, offers the reaction time once playing stops.
    void tick();
    // Re-marks at a key's time (steady-clock milliseconds, see KeyState).
    void markStart(qint64 atMs = steadyNowMs());
    void markEnd(qint64 atMs = steadyNowMs());
    void markKeyDown(int vk, qint64 atMs);
    void nudge(bool start, double seconds);

    // The entry whose time holds `ms`; -1 when none does.
    qsizetype rowAt(qint64 ms) const;
    // The user scrolled the table: it stops following until the next play.
    void setUserScrolled() { userScrolled_ = true; }
    void followAgain() { userScrolled_ = false; }
    // The row being played by 播放本条, -1 when none.
    qsizetype playedRow() const { return playedRow_; }

    // Re-marked starts, measured: called after a start was re-marked.
    void noteRemarkedStart();
    // The offer "您的起始标记平均晚了 … 秒" when the re-marks call for it (see
    // reactionEstimate); once per file. True when it was made.
    bool offerReactionTime();
    // new start less old start of each entry whose start was re-marked
    std::vector<qint64> remarkDifferences() const;

signals:
    // The media's frame rate as the player knows it now; 0 when it does not.
    void frameRateSeen(double fps);

private:
    void followPlayback(double position);
    double previousEnd(qsizetype row) const;

    ReviewDocument& document_;
    ReviewTableModel& model_;
    MediaPlayer& player_;
    ReviewView& view_;
    Dialogs& dialogs_;
    Settings& settings_;
    QWidget* form_;
    WaveformPanel* waveform_ = nullptr;
    KeyNotifier* keys_ = nullptr;
    bool looping_ = false;
    // Played with 播放本条: the entry and where playing stops.
    qsizetype playedRow_ = -1;
    double playUntil_ = -1;
    bool userScrolled_ = false;
    // Per row (empty until the first re-mark): the start it had before its
    // first re-mark, and the re-marked one; kNotRemarked for the others.
    std::vector<qint64> remarkOld_;
    std::vector<qint64> remarkNew_;
    bool reactionDue_ = false; // a re-mark since the last look
};

} // namespace velmora
