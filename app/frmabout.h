#pragma once
#include "window/form.h"

class QFrame;
class QPixmap;
class QLabel;
class QPushButton;

namespace velmora {

class DblClickLabel;

// The About box, with a dedication revealed by two double-clicks in order.
class FrmAbout final : public Form {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* owner);

    DblClickLabel* picIcon;
    QLabel* LblTitle;
    QLabel* LblAuthor;
    DblClickLabel* LblThanks;
    QFrame* Line1_0;
    QFrame* Line1_1;
    QPushButton* CmdOK;

    bool DedicationArmed = false;

    static QPixmap icon(int size);
    static QString authorLine();
    static QString thanksText();
    static QString dedicationText();

    // The thanks list arms the dedication; the icon then shows it.
    void armDedication();
    void showDedication();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showCredits();
};

} // namespace velmora
