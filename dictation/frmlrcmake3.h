#pragma once
#include "platform/services.h"
#include "window/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// Step 3 of the dictation workflow: saving the SRT file.
class FrmLrcMake_3 final : public Form {
    Q_OBJECT
public:
    // `mediaPath`: the dictated media, where the save dialog starts.
    explicit FrmLrcMake_3(const Services& services, const QString& mediaPath = QString());

    QLabel* LblTip;
    QLineEdit* TxtFile;
    QPushButton* CmdBrowse;
    QPushButton* CmdFinish;
    // The code page of the SRT file, in step with the save dialog's file type.
    QLabel* LblEncoding;
    QComboBox* CboEncoding;

    bool ForwardExit = false;

    void chooseDestination();
    void saveResult();
    void encodingChosen();

signals:
    void mainMenuRequested();

protected:
    bool unload() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    Services services_;
    QString mediaPath_;
};

} // namespace velmora
