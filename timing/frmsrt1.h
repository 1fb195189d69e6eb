#pragma once
#include "platform/services.h"
#include "window/form.h"

namespace velmora {

// Step 1 of the timing workflow: the list of subtitle lines.
class FrmSrt_1 final : public Form {
    Q_OBJECT
public:
    explicit FrmSrt_1(const Services& services);

    bool ForwardExit = false;

signals:
    void mainMenuRequested();
    void nextRequested();

protected:
    bool unload() override;

private:
    void Form_Load();

    Services services_;
};

} // namespace velmora
