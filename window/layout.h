#pragma once

class QWidget;

namespace velmora {

// Places every control of a sizable form in proportion to the form's inner
// size, measured against the layout recorded at its first resize.
void ResizeControls(QWidget* form);

} // namespace velmora
