#include "timing/frmsrt2.h"

namespace velmora {

FrmSrt_2::FrmSrt_2(const Services& services) : Form(QStringLiteral("FrmSrt_2")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT制作 - Step 2"));
    setClientSizeTwips(10395, 5130, true);
    Form_Load();
}

void FrmSrt_2::Form_Load() {}

bool FrmSrt_2::unload()
{
    emit mainMenuRequested();
    return true;
}

} // namespace velmora
