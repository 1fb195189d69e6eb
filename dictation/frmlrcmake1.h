#pragma once
#include "platform/services.h"
#include "window/form.h"

namespace velmora {

// Step 1 of the dictation workflow: choosing the media.
class FrmLrcMake_1 final : public Form {
    Q_OBJECT
public:
    explicit FrmLrcMake_1(const Services& services);

    bool ForwardExit = false;

signals:
    void mainMenuRequested();
    // Emitted while the form closes forward, with the path box's text.
    void nextRequested(const QString& mediaPath);

protected:
    bool unload() override;

private:
    void Form_Load();

    Services services_;
};

} // namespace velmora
