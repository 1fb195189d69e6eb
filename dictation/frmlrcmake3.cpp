#include "dictation/frmlrcmake3.h"

#include "platform/dialogs.h"

namespace velmora {

FrmLrcMake_3::FrmLrcMake_3(const Services& services) : Form(QStringLiteral("FrmLrcMake_3")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 3"));
    setClientSizeTwips(4425, 2910, false);
    Form_Load();
}

void FrmLrcMake_3::Form_Load() { ForwardExit = false; }

bool FrmLrcMake_3::unload()
{
    if (ForwardExit)
        return true;
    if (services_.dialogs.message(this, QStringLiteral("如果您此时退出，所有同步信息将会丢失！\r您确认要退出么？"),
                                  MsgIcon::Exclamation, MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    emit mainMenuRequested();
    return true;
}

} // namespace velmora
