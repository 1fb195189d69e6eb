#pragma once
#include "formats/subtitleformat.h"
#include "platform/services.h"
#include "window/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// Step 3 of the dictation workflow: saving the subtitle file, in the format
// its extension names (SRT when it names none).
class FrmLrcMake_3 final : public Form {
    Q_OBJECT
public:
    // `mediaPath`: the dictated media, where the save dialog starts.
    explicit FrmLrcMake_3(const Services& services, const QString& mediaPath = QString());

    QLabel* LblTip;
    QLineEdit* TxtFile;
    QPushButton* CmdBrowse;
    QPushButton* CmdFinish;
    // The code page, in step with the save dialog's file type for SRT; LRC
    // and ASS are written in UTF-8 unless GBK is chosen here.
    QLabel* LblEncoding;
    QComboBox* CboEncoding;

    bool ForwardExit = false;

    void chooseDestination();
    void saveResult();
    void encodingChosen();
    // The format the destination is written in.
    SubtitleFormat destinationFormat() const;

signals:
    void mainMenuRequested();

protected:
    bool unload() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void load();
    void showFormat();
    bool writeResult(const QString& srtTmp, const QString& destination);

    Services services_;
    QString mediaPath_;
    // The save dialog's type last chosen: the format of a name without a
    // known extension.
    int chosenType_ = 0;
    SubtitleFormat shownFormat_ = SubtitleFormat::Srt;
    bool declined_ = false; // the last write was given up over its losses
};

} // namespace velmora
