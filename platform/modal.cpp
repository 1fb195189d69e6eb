/*
 * Each live ModalScope adds one to a global count, which modalDepth reads.
 */
#include "platform/modal.h"

namespace velmora {

namespace {
int g_depth = 0;
}

int modalDepth() { return g_depth; }

ModalScope::ModalScope() { ++g_depth; }
ModalScope::~ModalScope() { --g_depth; }

} // namespace velmora
