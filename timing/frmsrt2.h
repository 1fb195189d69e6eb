#pragma once
#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "platform/services.h"
#include "timing/timingmodel.h"
#include "window/form.h"

#include <QFont>
#include <QString>
#include <array>
#include <vector>

namespace velmora::speech {
struct Placed;
}

class QCheckBox;
class QComboBox;
class QLabel;
class QSessionManager;
class QPushButton;
class QTimer;

namespace velmora {

class PressTimes;
class SpeechAlignment;
class WaveformPanel;

// Step 2 of the timing workflow: timing the lines against the media.
class FrmSrt_2 final : public Form {
    Q_OBJECT
public:
    explicit FrmSrt_2(const Services& services);
    ~FrmSrt_2() override;

    QLabel* Image1;
    QPushButton* CmdFont;
    QPushButton* CmdSrtAdd;
    QPushButton* CmdSrtDel;
    // Back to step 1 with the lines, while none is timed.
    QPushButton* CmdBackStep;
    QLabel* Lbl1;
    QLabel* LblNow;
    MediaPlayer* MediaPlayer1;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* CmdOpenMedia;
    QPushButton* CmdAdd;
    QPushButton* CmdAdd2;
    QPushButton* CmdStart;
    QPushButton* CmdPause;
    QPushButton* CmdStop;
    QPushButton* CmdForward;
    QPushButton* CmdBackward;
    QPushButton* CmdFinish;
    // The desktop's own keys for marking, when it chose others than F9/F10.
    QLabel* LblMarkKeys;
    QCheckBox* ChkWaveform;
    QCheckBox* ChkSnap;
    QLabel* LblSpeed;
    QComboBox* CboSpeed;
    // Times the untimed lines on the speech the waveform found.
    QPushButton* CmdAutoAlign;
    QTimer* Timer1; // clock
    QTimer* Timer2; // follow tick
    QTimer* Timer_Hotkey; // the desktop's mark keys, shown beside the buttons
    // The sound of the media under the designed controls, and the snapping of marks to speech.
    WaveformPanel* Waveform = nullptr;

    // The lines, their marks and where the timing stands.
    TimingModel timing;
    TimeParts ClockParts;
    QString MediaPath;
    double LastPosition = 0;
    // The font dialog keeps its state between uses (bold and italic survive a cancel).
    FontDialogState CommonDialog3;
    // The font chosen for the three line labels; a long line may be shown
    // smaller than this, but the choice itself stays.
    QFont LabelFont;
    // The SRT file has been written; leaving then loses nothing.
    bool SrtSaved = false;

    bool timingFinished() const { return timing.Finished; }

    // Marking. A click marks at its press; a key-down at its own time
    // (steady-clock milliseconds, see KeyState).
    void MarkStart();
    void MarkEnd();
    void MarkStart(qint64 atMs);
    void MarkEnd(qint64 atMs);
    void markKeyDown(int vk, qint64 atMs);
    void ShowLines();
    // The whole line a line label stands for (its shown text may be cut short).
    QString labelLine(const QLabel* label) const;

    // True when leaving now would throw away end marks that no SRT file holds.
    bool hasUnsavedMarks() const;
    // True when leaving now would throw away lines that no file holds.
    bool hasUnsavedLines() const;
    // Asks before unsaved lines or marks are thrown away; true when the form may go.
    bool confirmLeave();

    // Transport.
    void openMedia();
    // Opens `mediaPath` as the media button does with the file chosen; false
    // (nothing said) when it would not play.
    bool openMediaFile(const QString& mediaPath);
    // A media file dropped on the form: opened, or refused with the button's message.
    void dropMedia(const QString& mediaPath);
    void start();
    void pause();
    void stop();
    void jumpForward();
    void JumpBack();

    // Line edits and display font.
    void insertLine();
    void deleteNextLine();
    void chooseFont();

    // Waveform strip, snapping and playback speed.
    void toggleWaveform();
    void toggleSnap();
    void changeSpeed();

    // Places every untimed line from the current one on the speech
    // stretches, as if each had been marked by hand.
    void autoAlign();
    // Enabled while the media's stretches are known and a line is untimed.
    void updateAutoAlign();

    // Saves the SRT file.
    void finish();
    // Returns to step 1 with the lines.
    void backStep();

    // Timer ticks.
    void ClockTick();
    void FollowTick();
    // Shows the desktop's own mark keys; the keys themselves arrive as key-downs.
    void pollMarkKeys();

signals:
    void mainMenuRequested();
    void backRequested(const QStringList& lines);

protected:
    bool unload() override;
    void onResize() override;

private:
    void loadLines();
    QString workFile(const QString& name) const;
    void playbackFailed();
    void setLine(QLabel* label, const QString& line);
    void fitLines();
    void sessionEnding(QSessionManager& manager);
    TimeParts snappedStart(const TimeParts& key) const;
    TimeParts snappedEnd(const TimeParts& key) const;
    void showMarksOnStrip();
    void showRunningLine();
    void showEndedLine();
    void writeRecord();
    void takeKeyTime(qint64 atMs);
    void placeAligned(const std::vector<speech::Placed>& placed);
    void alignmentFinished(const std::vector<speech::Placed>& placed);

    Services services_;
    PressTimes* pressTimes_ = nullptr;
    TimedLinesFile timedLines_;
    bool recordFailureShown_ = false;
    // The whole lines behind Label1, Label2 and Label3.
    std::array<QString, 3> lines_;
    // The user already agreed to throw the marks away.
    bool leaveAgreed_ = false;
    // Closing for the way back to step 1: nothing is lost, nothing asked.
    bool backStep_ = false;
    // Lines 1..stripLines_ are shaded on the strip as they are marked; -1:
    // the strip is hidden or behind, and gets the whole list when shown.
    qint64 stripLines_ = -1;
    // The alignment runs off the GUI thread (an hour takes a good part of a
    // second); its result is taken only if nothing was marked meanwhile.
    SpeechAlignment* alignment_ = nullptr;
    struct AlignedFrom {
        QString media;
        qint64 line = 0;
        qint64 lineCount = 0;
        bool started = false;
        TimeParts start;
        bool operator==(const AlignedFrom&) const = default;
    };
    AlignedFrom alignedFrom() const;
    AlignedFrom alignRequest_;
};

} // namespace velmora
