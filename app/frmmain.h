#pragma once
#include "window/form.h"

class QLineEdit;
class QPushButton;
class QLabel;

namespace velmora {

// The main menu; lives for the whole run, only hidden and shown.
class FrmMain final : public Form {
    Q_OBJECT
public:
    FrmMain();

    QPushButton* CmdLrcMakeA;
    QPushButton* CmdLrcMakeB;
    QPushButton* CmdLoad;
    QPushButton* CmdReview;
    QPushButton* CmdAbout;
    QPushButton* CmdExit;
    QLabel* LblTitle;
    QLabel* LblTip;
    QLabel* LblCopyRight;
    // Hidden resume state: "none", "2" while a dictation is being resumed.
    QLineEdit* TxtStatus;

    static QString creditLine();

signals:
    // What the user asked the menu for.
    void timingRequested();
    void dictationRequested();
    void resumeRequested();
    void reviewRequested();
    void aboutRequested();
    void exitRequested();
    // A file dragged onto the menu from a file manager.
    void fileDropped(const QString& path);

protected:
    bool unload() override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
