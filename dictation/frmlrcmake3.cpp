#include "dictation/frmlrcmake3.h"

#include "dictation/backdrop.h"
#include "formats/savenames.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "window/taborder.h"
#include "window/texts.h"
#include "window/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace velmora {

FrmLrcMake_3::FrmLrcMake_3(const Services& services, const QString& mediaPath)
    : Form(QStringLiteral("FrmLrcMake_3")), services_(services), mediaPath_(mediaPath)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 3"));
    setClientSizeTwips(4425, 2910, false);

    LblTip = new QLabel(QStringLiteral("请选择SRT字幕文件存放位置"), this);
    LblTip->setObjectName(QStringLiteral("LblTip"));
    LblTip->setFont(formFont(kSong, 12));
    setLabelLook(LblTip, Qt::black);
    placeTwips(LblTip, 240, 600, 3375, 375);

    TxtFile = addControl<QLineEdit>(QStringLiteral("TxtFile"), 240, 1080, 3855, 375);

    CmdBrowse = addControl<QPushButton>(QStringLiteral("CmdBrowse"), 3360, 1560, 735, 375, QStringLiteral("浏览"));

    CmdFinish = addControl<QPushButton>(QStringLiteral("CmdFinish"), 3360, 2280, 735, 375, QStringLiteral("完成"));

    connect(CmdBrowse, &QPushButton::clicked, this, &FrmLrcMake_3::CmdBrowse_Click);
    connect(CmdFinish, &QPushButton::clicked, this, &FrmLrcMake_3::CmdFinish_Click);
    setTabOrderByPlace(this);

    Form_Load();
}

void FrmLrcMake_3::Form_Load() { ForwardExit = false; }

void FrmLrcMake_3::CmdBrowse_Click()
{
    FileDialogRequest req{QStringLiteral("保存"), QStringLiteral("SRT字幕文件 (*.srt)|*.srt"), false};
    req.startFolder = folderOf(mediaPath_);
    req.proposedName = nameAfterMedia(mediaPath_, kSrtExtension);
    const QString name = services_.dialogs.showSave(this, req).value_or(SaveChoice()).fileName;
    if (!name.isEmpty())
        TxtFile->setText(withDefaultExtension(name, kSrtExtension));
}

void FrmLrcMake_3::CmdFinish_Click()
{
    const QString destination = TxtFile->text();
    if (destination.isEmpty()) {
        services_.dialogs.message(this, QStringLiteral("请选择SRT文件保存位置！"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        return;
    }
    if (isWorkFile(destination, services_.folder.path())) {
        services_.dialogs.message(this, kWorkFileRefused, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    const QString srtTmp = srtTmpPath(services_.folder.path());
    // The work file is the only copy of the dictation: it goes only once the
    // SRT file is complete.
    if (!copySrtTmp(srtTmp, destination)) {
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    removeFile(srtTmp);
    services_.dialogs.message(this, kSaveDone, MsgIcon::Information, MsgButtons::Ok);
    ForwardExit = true;
    if (close())
        emit mainMenuRequested();
}

bool FrmLrcMake_3::unload()
{
    if (ForwardExit)
        return true;
    if (services_.dialogs.message(this,
                                  QStringLiteral("如果您此时退出，所有同步信息将会丢失！") + QChar(13) +
                                      QStringLiteral("您确认要退出么？"),
                                  MsgIcon::Exclamation, MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    emit mainMenuRequested();
    return true;
}

void FrmLrcMake_3::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackdrop(p, rect());
}

} // namespace velmora
