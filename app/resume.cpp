#include "app/resume.h"

#include "app/frmmain.h"
#include "app/navigator.h"
#include "dictation/frmlrcmake2.h"
#include "formats/progress.h"
#include "formats/savenames.h"
#include "formats/srt.h"
#include "platform/dialogs.h"
#include "platform/mediaplayer.h"
#include "window/texts.h"

#include <QLineEdit>

namespace velmora {

void resumeDictation(Navigator& nav)
{
    const Services& services = nav.services();
    FileDialogRequest req{QStringLiteral("打开进度文件"), QStringLiteral("Velmora 进度文件 (*.wz)|*.wz"), false};
    req.startFolder = services.lastFolders.progress;
    const std::optional<QString> name = services.dialogs.showOpen(nav.mainMenu(), req);
    if (!name || name->isEmpty())
        return;
    resumeDictationFrom(nav, *name);
}

bool resumeDictationFrom(Navigator& nav, const QString& path)
{
    FrmMain* menu = nav.mainMenu();
    const Services& services = nav.services();
    QLineEdit* status = menu->TxtStatus;
    services.lastFolders.progress = folderOf(path);

    auto formatError = [&] {
        services.dialogs.message(menu, QStringLiteral("进度文件格式错误！"), MsgIcon::Exclamation, MsgButtons::Ok);
        status->setText(handover::kNone);
    };

    const ProgressData data = readProgressFile(path);

    if (data.kind == ProgressData::Kind::Timing) {
        // Reserved for the timing workflow, which restores nothing.
        status->setText(handover::kTimingResume);
        status->setText(handover::kNone);
        return false;
    }
    if (data.kind == ProgressData::Kind::FormatError && !data.namesDictation) {
        formatError();
        return false;
    }

    // With the status not "none" the new form leaves srt.tmp alone.
    status->setText(handover::kDictationResume);
    FrmLrcMake_2* form = nav.createLrc2(QString());
    if (data.kind == ProgressData::Kind::FormatError) {
        // The half-prepared form goes without a trace, so the next dictation
        // loads a fresh one.
        form->discard();
        formatError();
        return false;
    }

    // A media file that moved or cannot be played does not spoil the resume:
    // the player keeps the saved path and shows its own state.
    MediaPlayer* player = form->MediaPlayer1;
    player->setUrl(data.mediaPath);
    player->pause();
    form->TxtLrclineIn->setText(data.countText);
    player->setCurrentPosition(data.position);

    if (!rebuildSrtTmp(srtTmpPath(services.folder.path()), data.entryBytes)) {
        form->discard();
        formatError();
        return false;
    }

    form->TxtLoadFinish->setText(handover::kTrue);
    nav.enterWorkflow(form);
    player->pause();
    services.dialogs.message(
        form, QStringLiteral("进度读取完成！") + QChar(13) + QStringLiteral("读入的最后一行字幕是：") + data.lastLine,
        MsgIcon::Information, MsgButtons::Ok);
    status->setText(handover::kNone);
    return true;
}

} // namespace velmora
