#pragma once
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRect>

class QPainter;

namespace velmora {

// The forms' background pictures.
// The main menu's: a deep blue wash under its white texts.
void paintMenuBackdrop(QPainter& painter, const QRect& area);
// The text entry step's: white paper with a pale blue wash along the foot.
void paintTextEntryBackdrop(QPainter& painter, const QRect& area);
// The timing step's: a quiet blue-grey wash, stretched to its image box.
QPixmap timingBackdrop();
// The dictation forms': a pale wash that keeps the black, blue and red
// texts readable.
void paintDictationBackdrop(QPainter& painter, const QRect& area);
QPixmap dictationBackdrop(const QSize& size);

// A label that reports double-clicks.
class DblClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A push button whose caption breaks onto further lines when it is wider
// than the button, as the capture form's long captions need.
class WrapButton final : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Text colour and a transparent background for a label.
void setLabelLook(QLabel* label, const QColor& text, bool transparent = true);

} // namespace velmora
