#pragma once
#include "platform/services.h"
#include "window/form.h"

namespace velmora {

// Step 3 of the dictation workflow: saving the SRT file.
class FrmLrcMake_3 final : public Form {
    Q_OBJECT
public:
    explicit FrmLrcMake_3(const Services& services);

    bool ForwardExit = false;

signals:
    void mainMenuRequested();

protected:
    bool unload() override;

private:
    void Form_Load();

    Services services_;
};

} // namespace velmora
