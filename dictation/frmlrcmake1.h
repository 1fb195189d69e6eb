#pragma once
#include "platform/services.h"
#include "window/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class MediaPlayer;

// Step 1 of the dictation workflow: choosing the media.
class FrmLrcMake_1 final : public Form {
    Q_OBJECT
public:
    explicit FrmLrcMake_1(const Services& services);

    QLabel* LblTip;
    QLineEdit* TxtFile;
    QPushButton* CmdBrowse;
    QLabel* LblTip2;
    MediaPlayer* MediaPlayer1;
    QPushButton* CmdNext;
    QPushButton* CmdExit;
    QLabel* LblSpeed;
    QComboBox* CboSpeed;

    bool ForwardExit = false;

    void chooseMedia();
    // What "浏览" does with the file chosen (also a dropped file).
    void openMedia(const QString& mediaPath);
    void goForward();
    void chooseSpeed();

signals:
    void mainMenuRequested();
    // Emitted while the form closes forward, with the path box's text.
    void nextRequested(const QString& mediaPath);

protected:
    bool unload() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    Services services_;
};

} // namespace velmora
