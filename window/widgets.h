#pragma once
#include <QLabel>

namespace velmora {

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

// Text colour and a transparent background for a label.
void setLabelLook(QLabel* label, const QColor& text, bool transparent = true);

} // namespace velmora
