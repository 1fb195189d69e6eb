#pragma once
#include "platform/services.h"
#include "window/form.h"

namespace velmora {

// Step 2 of the timing workflow: timing the lines against the media.
class FrmSrt_2 final : public Form {
    Q_OBJECT
public:
    explicit FrmSrt_2(const Services& services);

signals:
    void mainMenuRequested();

protected:
    bool unload() override;

private:
    void Form_Load();

    Services services_;
};

} // namespace velmora
