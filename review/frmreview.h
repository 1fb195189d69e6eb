#pragma once
#include "formats/srtrules.h"
#include "formats/srttools.h"
#include "platform/keystate.h"
#include "platform/services.h"
#include "review/reviewdocument.h"
#include "review/shiftdialog.h"
#include "window/form.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;

namespace velmora {

class ProblemFilterModel;
class ReviewTableModel;
class WaveformPanel;

// The extensions a media file beside an SRT file may have.
QStringList reviewMediaExtensions();
// A media file with the SRT file's base name beside it; empty when none.
QString mediaBeside(const QString& srtPath);

// Reviewing an SRT file: every entry in a table with its figures and
// problems, played by ear and re-marked with F9/F10, edited, undone, saved.
class FrmReview final : public Form {
    Q_OBJECT
public:
    explicit FrmReview(const Services& services);
    ~FrmReview() override;

    // Reads `srtPath`. Says why and returns false when nothing could be opened.
    bool openFile(const QString& srtPath, EncodingChoice encoding = EncodingChoice::Auto);
    // Plays `mediaPath` beside the table; empty: no player (play, re-mark and
    // strip stay off, editing and saving work).
    void setMedia(const QString& mediaPath);
    // Finds the media as a user expects: the one remembered with this file,
    // one beside it, else asks; a cancel leaves the form without a player.
    void chooseMedia();
    // Replays the journal of an earlier run over the opened file.
    ReplayResult recover(const QString& journalPath);
    // Says how many entries could not be read, if any (after the form shows).
    void reportUnreadable();
    // Reads the open file again in `encoding` (Auto: as its bytes say),
    // leaving the file itself untouched; asks first when changes would be lost.
    bool reopenWithEncoding(EncodingChoice encoding);

    ReviewDocument document;
    ReviewTableModel* model = nullptr;
    // What the table shows of the model: every row, or the flagged ones.
    ProblemFilterModel* filter = nullptr;

    QTableView* TblEntries;
    MediaPlayer* MediaPlayer1 = nullptr;
    QPushButton* CmdPlay;
    QCheckBox* ChkLoop;
    QPushButton* CmdStartEarlier;
    QPushButton* CmdStartLater;
    QPushButton* CmdEndEarlier;
    QPushButton* CmdEndLater;
    QPushButton* CmdPrevProblem;
    QPushButton* CmdNextProblem;
    QPushButton* CmdUndo;
    QPushButton* CmdRedo;
    QPushButton* CmdSave;
    QPushButton* CmdSaveAs;
    QPushButton* CmdOpenMedia;
    // The fixes by the rules, under the table.
    QPushButton* CmdFixFast; // 延长过快字幕
    QPushButton* CmdFixGaps; // 合并短间隔
    QPushButton* CmdFixOverlaps; // 消除重叠
    QPushButton* CmdFixShort; // 最短时长
    QPushButton* CmdSplit; // 拆分
    QPushButton* CmdMerge; // 合并
    QPushButton* CmdInsert; // 插入
    QPushButton* CmdDelete; // 删除
    QCheckBox* ChkProblemsOnly; // 只看有问题的
    QPushButton* CmdLocate; // 定位到当前
    QCheckBox* ChkSubtitles; // 显示字幕
    QTimer* Timer_Subtitles; // the subtitle file rewritten after changes
    QPushButton* CmdShift; // 整体平移…
    QPushButton* CmdAlign; // 以当前位置对齐
    QCheckBox* ChkWaveform;
    QCheckBox* ChkSnap;
    QLabel* LblSpeed;
    QComboBox* CboSpeed;
    QLabel* LblLimits;
    QComboBox* CboLimits;
    QLabel* LblStatus;
    WaveformPanel* Waveform = nullptr;
    QTimer* Timer1; // playback: end of the played entry, the playing row

    // The selected entry's row; -1 for none.
    qsizetype selectedRow() const;
    void selectRow(qsizetype row, int column = -1);
    // Every selected row, ascending.
    std::vector<qsizetype> selectedRows() const;
    // Selects these rows (the first one current).
    void selectRows(const std::vector<qsizetype>& rows);
    // Adds these rows to the selection, the current row staying.
    void addToSelection(const std::vector<qsizetype>& rows);
    // The rows a tool works on: the selected ones when there are several,
    // otherwise none (meaning all).
    std::vector<qsizetype> toolRows() const;

    // Actions.
    void playSelected();
    // Re-marks at a key's time (steady-clock milliseconds, see KeyState).
    void markStart(qint64 atMs = steadyNowMs());
    void markEnd(qint64 atMs = steadyNowMs());
    void markKeyDown(int vk, qint64 atMs);
    void nudge(bool start, double seconds);
    void nextProblem(int direction);
    bool save();
    bool saveAs();
    void openMediaDialog();
    // What the media button does with the file chosen (also a dropped file).
    void openMedia(const QString& mediaPath);
    void chooseLimits();
    // One fix on the selected rows (several) or on all; returns how many
    // entries it changed, and says so.
    qsizetype applyFix(TimingFix fix);
    // The selected entry cut in two at the play position (or in the middle),
    // its text at the cursor of its text cell (or as splitText decides).
    bool splitSelected();
    // The selected entry joined with the next.
    bool mergeSelected();
    // An empty entry after the selected one, its text cell opened.
    bool insertAfterSelected();
    // Every selected entry removed.
    bool deleteSelected();
    void showProblemsOnly(bool on);
    // Selects the entry under the play position (or the next one to come).
    void locateCurrent();
    // The entry whose time holds `ms`; -1 when none does.
    qsizetype rowAt(qint64 ms) const;
    // "整体平移…": asks for the offset and the entries, then shifts them.
    void shiftDialog();
    // Moves the entries of `scope` by `offsetMs` as one step; a time that
    // would fall before zero refuses the whole shift and says so.
    bool shiftBy(qint64 offsetMs, ShiftScope scope);
    // "以当前位置对齐": the selected entry should start at the play position.
    // The first such point shifts every entry; a later point on another
    // entry stretches every time linearly so that the earlier point stays.
    // The offset or factor is shown and asked about first.
    bool alignToPlayPosition();
    // The SRT the player draws over the video: what 保存 would write, in
    // UTF-8, in the program's data folder.
    QString subtitlePath() const;
    // Writes it now and has the player read it again; false when it could
    // not be written.
    bool refreshSubtitles();
    void showSubtitles(bool on);
    // Re-marked starts, measured: called after a start was re-marked.
    void noteRemarkedStart();
    // The offer "您的起始标记平均晚了 … 秒" when the re-marks call for it (see
    // reactionEstimate); once per file. True when it was made.
    bool offerReactionTime();
    // new start less old start of each entry whose start was re-marked
    std::vector<qint64> remarkDifferences() const;

    // Timer ticks.
    void playbackTick();

    // The limits the rules use now.
    ReviewLimits limits() const { return limits_; }
    // The row being played by 播放本条, -1 when none.
    qsizetype playedRow() const { return playedRow_; }

signals:
    void mainMenuRequested();

protected:
    bool unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void showTitle();
    void updateButtons();
    void updateStrip(qsizetype first, qsizetype last);
    void showAllOnStrip();
    bool hasPlayer() const;
    void selectionRestored(ReviewSelection selection);
    void followPlayback(double position);
    double previousEnd(qsizetype row) const;
    void remember();
    void discardJournal();
    void subtitlesChanged();

    Services services_;
    ReviewLimits limits_;
    QWidget* stripHost_ = nullptr;
    QString media_;
    // Played with 播放本条: the entry and where playing stops.
    qsizetype playedRow_ = -1;
    double playUntil_ = -1;
    bool userScrolled_ = false;
    bool leaveAgreed_ = false;
    // The renumbering a save makes has been announced for this file.
    bool renumberAnnounced_ = false;
    // Where the cursor of the text cell last was, for 拆分.
    struct TextCursor {
        QPersistentModelIndex index;
        int position = -1;
        QString text;
    } textCursor_;
    bool inBatch_ = false; // a change of several entries is being applied
    // The last point of 以当前位置对齐: the entry and the start it was given.
    struct SyncPoint {
        qsizetype row = -1;
        qint64 startMs = 0;
    };
    std::optional<SyncPoint> syncPoint_;
    // Per row (empty until the first re-mark): the start it had before its
    // first re-mark, and the re-marked one; kNotRemarked for the others.
    std::vector<qint64> remarkOld_;
    std::vector<qint64> remarkNew_;
    bool reactionDue_ = false; // a re-mark since the last look
};

} // namespace velmora
