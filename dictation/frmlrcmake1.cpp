#include "dictation/frmlrcmake1.h"

namespace velmora {

FrmLrcMake_1::FrmLrcMake_1(const Services& services) : Form(QStringLiteral("FrmLrcMake_1")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 1"));
    setClientSizeTwips(4455, 2955, false);
    Form_Load();
}

void FrmLrcMake_1::Form_Load() { ForwardExit = false; }

bool FrmLrcMake_1::unload()
{
    if (ForwardExit)
        emit nextRequested(QString());
    else
        emit mainMenuRequested();
    return true;
}

} // namespace velmora
