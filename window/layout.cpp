#include "window/layout.h"

namespace velmora {

void ResizeControls(QWidget*) {}

} // namespace velmora
