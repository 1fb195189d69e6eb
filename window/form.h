#pragma once
#include "window/twips.h"

#include <QWidget>

namespace velmora {

// How a form's window frame behaves.
enum class Border {
    // Fixed size; close button only.
    FixedSingle,
    // Fixed size, no taskbar button of its own: a box of its owner.
    FixedDialog,
    // The user may resize, minimise and maximise it.
    Sizable,
};

// A top-level form: destroyed when closed, with a close handler that may
// refuse the close, and helpers to place controls in twips.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(const QString& name, QWidget* parent = nullptr);

    // Inner client size in twips.
    // A sizable form keeps at least this share of its designed size, and more
    // where its captions need it (see keepLeastSize).
    static constexpr double kMinimumScale = 0.75;
    void setClientSizeTwips(int widthTwips, int heightTwips, Border border);
    // Sets a sizable form's least size from its controls, once they are made
    // and before it is shown: the layout scales the controls but not their
    // fonts, so the form stops shrinking where a caption shown from the start
    // would be cut or would run into another one.
    void keepLeastSize();
    static void placeTwips(QWidget* w, int left, int top, int width, int height);
    // Both keep the form on the screen's available area (see placeOnScreen).
    void centerOnScreen();
    void centerOver(const QWidget& other);
    void moveToTwips(int left, int top);

    // Destroys the form at once without running its close handling
    // (the program is ending).
    void discard();

protected:
    // False refuses the close.
    virtual bool unload() { return true; }
    virtual void onResize() {}

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRect availableArea() const;

    bool discarding_ = false;
};

} // namespace velmora
