#pragma once
#include "formats/srt.h"
#include "platform/services.h"
#include "window/form.h"

#include <limits>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace velmora {

// Velmora.ini: whether the dictation proposes each sentence from the speech.
inline const QString kAutoSplitKey = QStringLiteral("dictation/autoSplit");

class MediaPlayer;
class PressTimes;
class WaveformPanel;

// Step 2 of the dictation workflow: marking, looping and completing sentences.
//
// The sentence state lives in the controls: Marking has CmdStart and CmdEnd
// enabled, CmdLyricOK disabled and Timer2 off; Looping the reverse.
class FrmLrcMake_2 final : public Form {
    Q_OBJECT
public:
    // `mediaPath`: the step-1 path box; `status`: the main menu's TxtStatus.
    FrmLrcMake_2(const Services& services, const QString& mediaPath, const QString& status);
    ~FrmLrcMake_2() override;

    QLabel* Image1;
    QPushButton* CmdSave;
    QLineEdit* TxtLrclineIn;
    QLineEdit* TxtLoadFinish;
    QPushButton* CmdForward4;
    QPushButton* CmdForward3;
    QPushButton* CmdBack4;
    QPushButton* CmdBack3;
    QPushButton* CmdForward2;
    QPushButton* CmdForward1;
    QPushButton* CmdBack2;
    QPushButton* CmdBack1;
    QPushButton* CmdCancel;
    QPushButton* CmdNext;
    QPushButton* CmdLyricOK;
    QPlainTextEdit* TxtLyric;
    QPushButton* CmdEnd;
    QPushButton* CmdStart;
    QLineEdit* TxtEnd;
    QLineEdit* TxtStart;
    MediaPlayer* MediaPlayer1;
    QLabel* LblTip1;
    QLabel* LblTip2;
    QLabel* LblEndTip;
    QLabel* LblStartTip;
    QLabel* LblTime;
    QLabel* LblTimeTip;
    QCheckBox* ChkWaveform;
    QCheckBox* ChkSnap;
    // Each sentence proposed from the speech found in the media.
    QCheckBox* ChkAutoSplit;
    QLabel* LblSpeed;
    QComboBox* CboSpeed;
    // The desktop's own keys for marking, when it chose others than F9/F10.
    QLabel* LblMarkKeys;
    // The sound under the designed controls; shades the looped stretch.
    WaveformPanel* Waveform = nullptr;
    QTimer* Timer1; // position clock
    QTimer* Timer2; // loop, on only while Looping
    QTimer* Timer_Hotkey; // the desktop's mark keys, shown beside the buttons

    enum class Mark { Start, End };

    float StartMark = 0;
    float EndMark = 0;
    qint64 EntryCount = 0;
    bool ForwardExit = false;

    // True while srt.tmp is held open for appending.
    bool workFileOpen() const { return workFile_.isOpen(); }

    // Event handlers; tests run the ticks directly.
    void clockTick();
    void loopTick();
    // Shows the desktop's own mark keys; the keys themselves arrive as key-downs.
    void hotkeyTick();
    // A click marks at its press; a key-down at its own time (steady-clock
    // milliseconds, see KeyState).
    void takeStartMark();
    void takeEndMark();
    void takeStartMark(qint64 atMs);
    void takeEndMark(qint64 atMs);
    void completeSentence();
    void cancelSentence();
    void goForward();
    void saveProgress();
    // Moves a mark by `step` seconds: no bound, no seek, no change of state.
    void nudge(Mark which, double step);
    void takeEntryCount();
    void finishResume();
    void showWaveform();
    void snapToSpeech();
    void splitBySpeech();
    // Shows the next stretch of speech after the last sentence's end as the
    // sentence and loops it; when the stretches are not found yet, as soon
    // as they are.
    void proposeSentence();
    // True while a proposed sentence loops: F9 and F10 still mark.
    bool isProposal() const;
    void chooseSpeed();

signals:
    void mainMenuRequested();
    // The media of the dictation, for the save step's dialog.
    void nextRequested(const QString& mediaPath);

protected:
    bool unload() override;
    void onResize() override;

private:
    void load(const QString& mediaPath, const QString& status);
    void enterMarking();
    void enterLooping();
    void enterProposal();
    // Playing started: the dictation that splits by speech proposes.
    void playerChanged();
    // Moves the player, refreshes the clock and starts the next sentence
    // where the player now is.
    void restartSentenceAt(float mark);
    float positionNow();
    // The one place a mark is set by hand or by snapping: kept, shown, and
    // the looped stretch follows it.
    void setMark(Mark which, float value);
    void showLoop();
    QString srtTmp() const;
    void diskError();

    Services services_;
    PressTimes* pressTimes_ = nullptr;
    WorkFileStream workFile_;
    // Where the last entry written in this session ends; a snapped start
    // never goes before it.
    double previousEnd_ = -std::numeric_limits<double>::infinity();
    bool wasPlaying_ = false;
    // A proposal waits for the stretches of the media.
    bool proposalWaiting_ = false;
};

} // namespace velmora
