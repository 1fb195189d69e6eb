#include "timing/frmsrt1.h"

namespace velmora {

FrmSrt_1::FrmSrt_1(const Services& services) : Form(QStringLiteral("FrmSrt_1")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT制作 - Step 1"));
    setClientSizeTwips(8115, 6945, false);
    Form_Load();
}

void FrmSrt_1::Form_Load() {}

bool FrmSrt_1::unload()
{
    if (ForwardExit)
        return true;
    emit mainMenuRequested();
    return true;
}

} // namespace velmora
