#include "app/resume.h"

#include "app/navigator.h"

namespace velmora {

void resumeDictation(Navigator&) {}

} // namespace velmora
