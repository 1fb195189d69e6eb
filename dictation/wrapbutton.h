#pragma once
#include <QPushButton>

namespace velmora {

// A push button whose caption breaks onto further lines when it is wider
// than the button, as the capture form's long captions need.
class WrapButton final : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
