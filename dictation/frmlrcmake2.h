#pragma once
#include "platform/services.h"
#include "window/form.h"

namespace velmora {

// Step 2 of the dictation workflow: marking, looping and completing sentences.
class FrmLrcMake_2 final : public Form {
    Q_OBJECT
public:
    // `mediaPath`: the step-1 path box; `status`: the main menu's TxtStatus.
    FrmLrcMake_2(const Services& services, const QString& mediaPath, const QString& status);

    bool ForwardExit = false;

signals:
    void mainMenuRequested();
    void nextRequested();

protected:
    bool unload() override;

private:
    void Form_Load(const QString& mediaPath, const QString& status);

    Services services_;
};

} // namespace velmora
