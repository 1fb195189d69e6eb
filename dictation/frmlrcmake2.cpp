#include "dictation/frmlrcmake2.h"

#include "platform/dialogs.h"

namespace velmora {

FrmLrcMake_2::FrmLrcMake_2(const Services& services, const QString& mediaPath, const QString& status)
    : Form(QStringLiteral("FrmLrcMake_2")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 2"));
    setClientSizeTwips(9735, 6315, true);
    Form_Load(mediaPath, status);
}

void FrmLrcMake_2::Form_Load(const QString&, const QString&) { ForwardExit = false; }

bool FrmLrcMake_2::unload()
{
    if (ForwardExit)
        return true;
    if (services_.dialogs.message(this, QStringLiteral("您确认要放弃制作字幕么？"), MsgIcon::Exclamation,
                                  MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    emit mainMenuRequested();
    return true;
}

} // namespace velmora
