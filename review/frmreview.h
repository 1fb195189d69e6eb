#pragma once
#include "formats/srtrules.h"
#include "formats/srttools.h"
#include "platform/keystate.h"
#include "platform/services.h"
#include "review/entrytools.h"
#include "review/remarksession.h"
#include "review/reviewdocument.h"
#include "review/reviewview.h"
#include "review/shiftdialog.h"
#include "window/form.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLayout;
class QMenu;
class QMenuBar;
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
// The dialog that opens an SRT file for review, in the folder of the last one.
FileDialogRequest srtOpenRequest(const Settings& settings);
// A media file with the SRT file's base name beside it; empty when none.
QString mediaBeside(const QString& srtPath);

// Reviewing an SRT file: every entry in a table with its figures and
// problems, played by ear and re-marked with F9/F10, edited, undone, saved.
class FrmReview final : public Form, public ReviewView {
    Q_OBJECT
public:
    explicit FrmReview(const Services& services);
    ~FrmReview() override;

    // The table shows at least this many rows at any size of the window.
    static constexpr int kLeastTableRows = 8;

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
    // "编码：GBK" for the file open.
    void showEncoding();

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
    QPushButton* CmdAdjustToSpeech; // 按语音调整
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
    QLabel* LblEncoding; // 编码：GBK
    QPushButton* CmdEncoding; // 以其他编码重新打开
    QComboBox* CboLimits;
    QLabel* LblStatus;
    WaveformPanel* Waveform = nullptr;
    QTimer* Timer1; // playback: end of the played entry, the playing row
    // 文件, 编辑, 修正, 播放: the commands' own actions.
    QMenuBar* MenuBar = nullptr;
    QMenu* MnuEncodings = nullptr; // 以其他编码重新打开
    QMenu* MnuSpeed = nullptr; // 速度
    QMenu* MnuRecent = nullptr; // 最近的文件

    // Playing and re-marking; the tools under the table.
    RemarkSession* remark = nullptr;
    EntryTools* tools = nullptr;

    // The table as the session and the tools see it.
    qsizetype selectedRow() const override;
    void selectRow(qsizetype row, int column = -1) override;
    std::vector<qsizetype> selectedRows() const override;
    int currentColumn() const override;
    void editCell(qsizetype row, int column) override;
    void showRow(qsizetype row) override;
    int textCursor(qsizetype row, const QString& text) const override;
    void forgetTextCursor() override;
    void showStatus(const QString& text) override;
    bool hasMedia() const override;
    // Selects these rows (the first one current).
    void selectRows(const std::vector<qsizetype>& rows);
    // Adds these rows to the selection, the current row staying.
    void addToSelection(const std::vector<qsizetype>& rows);
    // Actions.
    void playSelected() { remark->play(); }
    void nextProblem(int direction);
    bool save();
    bool saveAs();
    void openMediaDialog();
    // What the media button does with the file chosen (also a dropped file).
    void openMedia(const QString& mediaPath);
    void chooseLimits();
    qsizetype applyFix(TimingFix fix) { return tools->applyFix(fix); }
    // "按语音调整" (see frmreviewspeech.cpp); returns how many marks moved.
    qsizetype adjustToSpeech();
    // The speech of the media is found and its levels all decoded.
    bool speechKnown() const;
    // Why the speech is not known yet, for a disabled command; empty when it is.
    QString speechWait() const;
    bool splitSelected() { return tools->splitSelected(); }
    bool mergeSelected() { return tools->mergeSelected(); }
    bool insertAfterSelected() { return tools->insertAfterSelected(); }
    bool deleteSelected() { return tools->deleteSelected(); }
    bool shiftBy(qint64 offsetMs, ShiftScope scope) { return tools->shiftBy(offsetMs, scope); }
    bool alignToPlayPosition() { return tools->alignToPlayPosition(); }
    void showProblemsOnly(bool on);
    // Selects the entry under the play position (or the next one to come).
    void locateCurrent();
    // The SRT the player draws over the video: what 保存 would write, in
    // UTF-8, in the program's data folder.
    QString subtitlePath() const;
    // Writes it now and has the player read it again; false when it could
    // not be written.
    bool refreshSubtitles();
    void showSubtitles(bool on);
    void showWaveform(bool on);
    // 打开: another SRT file in this form, once the unsaved changes are seen to.
    void openAnother();
    // A file of 最近的文件 with its media (the usual search when that is gone).
    void openRecent(const QString& path, const QString& media);
    // Fills 最近的文件 from the settings.
    void showRecentFiles();

    // The form's commands by name ("Save", "Play", "Loop"): each is one
    // action, which its button, check box and menu item show.
    QAction* action(const QString& name) const;
    std::vector<qint64> remarkDifferences() const { return remark->remarkDifferences(); }

    // Timer ticks.
    void playbackTick() { remark->tick(); }

    // The limits the rules use now.
    ReviewLimits limits() const override { return limits_; }
    // The row being played by 播放本条, -1 when none.
    qsizetype playedRow() const { return remark->playedRow(); }

signals:
    void mainMenuRequested();

protected:
    bool unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void makeControls();
    // See reviewcommands.cpp.
    void makeCommands();
    void makeMenus();
    // See frmreviewlayout.cpp.
    void layOut();
    QLayout* playerColumn();
    QLayout* commandColumn();
    void keepTableRows();
    void keepHelpWhole(QLayout* commands);
    void chainTabs();
    void wire();
    void restoreChoices();
    // Sets a switch without running its handler.
    void setSwitch(const QString& name, bool on);
    void showTitle();
    void updateButtons();
    void updateStrip(qsizetype first, qsizetype last);
    void showAllOnStrip();
    // The speech of the media: looked for whenever there is media, then
    // shown on the strip and handed to the rules.
    void wireSpeech();
    void speechMedia(const QString& path);
    void takeSpeech();
    void selectionRestored(ReviewSelection selection);
    // Home, End, Ctrl+Home, Ctrl+End in the table; true when taken.
    bool moveByKey(const QKeyEvent& key);
    void takeFrameRate(double fps);
    void remember();
    // The media last used with `srtPath`; empty when none is known or it is gone.
    QString rememberedMedia(const QString& srtPath) const;
    // Writes the document to `path` as `format`, after the questions about
    // what that loses; says how it went.
    bool writeFile(const QString& path, SubtitleFormat format, std::optional<ImportEncoding> encoding);
    void discardJournal();
    // Before the file is left: 保存 (leaves once saved), 不保存 or 取消 when
    // there are unsaved changes. True when the form may go on.
    bool agreeToLeave();
    void subtitlesChanged();

    Services services_;
    ReviewLimits limits_;
    QWidget* stripHost_ = nullptr;
    QString media_;
    bool leaveAgreed_ = false;
    // The renumbering a save makes has been announced for this file.
    bool renumberAnnounced_ = false;
    // What the file's own format already could not hold when it was read or
    // last written: a save in that format asks only about anything more.
    QStringList acceptedLosses_;
    // Where the cursor of the text cell last was, for 拆分.
    struct TextCursor {
        QPersistentModelIndex index;
        int position = -1;
        QString text;
    } textCursor_;
    bool inBatch_ = false; // a change of several entries is being applied
    QString speechNote_; // why the speech is not known, once the media is there
    // Each command's action and the rule for when it can be used.
    struct CommandState {
        QAction* action;
        std::function<bool(FrmReview&)> enabled;
        QString tip;
        // Empty: the command says nothing about why it cannot be used.
        std::function<QString(const FrmReview&)> whyDisabled;
    };
    void explainDisabled(const CommandState& c);
    QList<CommandState> commands_;
};

} // namespace velmora
