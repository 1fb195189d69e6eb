#pragma once

namespace velmora {

// Counts open message boxes, prompts and dialogs of the program.
int modalDepth();

class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

} // namespace velmora
