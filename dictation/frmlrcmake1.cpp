/*
 * Step 1 of dictation: the user picks a video or audio file by browsing or dropping it, previews
 * it in the embedded player at a chosen speed, then presses "下一步" or "返回". goForward checks the
 * path and sets ForwardExit before closing, and unload, run during the close, reads that flag to
 * choose between nextRequested with the path and mainMenuRequested. openMedia stores the file's
 * folder in the shared services so the next browse starts there. load runs once the controls exist
 * and puts the flag and the speed back to their starting values.
 */
#include "dictation/frmlrcmake1.h"

#include "formats/savenames.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/mediaplayer.h"
#include "window/controltable.h"
#include "window/filedrop.h"
#include "window/look.h"
#include "window/mediafiletypes.h"
#include "window/playbackkeys.h"
#include "window/speedchoice.h"
#include "window/taborder.h"
#include "window/texts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace velmora {

FrmLrcMake_1::FrmLrcMake_1(const Services& services) : Form(QStringLiteral("FrmLrcMake_1")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 1"));
    setClientSizeTwips(4455, 3240, Border::FixedSingle);

    using F = FrmLrcMake_1;
    const auto tipLook = [](QLabel& l) { setLabelLook(&l, Qt::black); };
    const auto noteLook = [](QLabel& l) {
        l.setWordWrap(true);
        l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setLabelLook(&l, QColor(0, 0, 192));
    };
    const auto speedLabelLook = [](QLabel& l) {
        l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setLabelLook(&l, Qt::black);
    };
    // clang-format off
    buildControls(*this,
        label(&F::LblTip, "LblTip", "请您选择一个视频或音频文件打开", {360, 240, 3735, 375}, {kSong, 12}, Start::Shown, nullptr, tipLook),
        textBox(&F::TxtFile, "TxtFile", "", {360, 600, 3015, 375}, kFormFont, Start::Shown),
        button(&F::CmdBrowse, "CmdBrowse", "浏览", {3480, 600, 735, 375}, kFormFont, Start::Shown, &F::chooseMedia),
        label(&F::LblTip2, "LblTip2", "操作说明：该文件是您制作字幕文件时所用的原始视频。稍后，您将一边看此文件，一边制作SRT字幕文件。"
                                      "请您试听该文件后，单击“下一步”，开始制作。", {360, 1080, 3855, 975}, {kSong, 10.5}, Start::Shown, nullptr, noteLook),
        player(&F::MediaPlayer1, "MediaPlayer1", {360, 2340, 1575, 615}, services_.players),
        button(&F::CmdNext, "CmdNext", "下一步", {2040, 2460, 975, 375}, kFormFont, Start::Shown, &F::goForward),
        button(&F::CmdExit, "CmdExit", "返回", {3120, 2460, 975, 375}, kFormFont, Start::Shown, &F::close),
        label(&F::LblSpeed, "LblSpeed", "速度：", {2040, 2880, 735, 270}, kFormFont, Start::Shown, nullptr, speedLabelLook),
        choice(&F::CboSpeed, "CboSpeed", kSpeedCaption, speedItems(), {2775, 2880, 1320, 270}, kFormFont, Start::Shown, &F::chooseSpeed));
    // clang-format on
    // Tab reaches the speed after the designed controls; a click leaves the focus where it was.
    CboSpeed->setFocusPolicy(Qt::TabFocus);
    setTabOrderByPlace(this, {}, {CboSpeed});
    installPlaybackKeys(this, MediaPlayer1->widget(), playerActions(*MediaPlayer1, CboSpeed));

    // Also over the path box, which would otherwise take the file's name as text.
    acceptFileDrops(this, [this](const QString& media) {
        // Stops the current preview first, as chooseMedia does before its dialog.
        MediaPlayer1->stop();
        openMedia(media);
    });
    // Runs last, so that its chooseSpeed reaches a player and speed box that already exist.
    load();
}

void FrmLrcMake_1::load()
{
    // A close without "下一步" now leads back to the main menu.
    ForwardExit = false;
    // The preview starts at normal speed whatever was chosen last time.
    {
        // Blocks the box's signals while its index changes, so any handler tied to them does not
        // run; the speed is applied once, by the chooseSpeed call below.
        const QSignalBlocker quiet(CboSpeed);
        CboSpeed->setCurrentIndex(kNormalSpeedIndex);
    }
    chooseSpeed();
}

void FrmLrcMake_1::chooseSpeed() { MediaPlayer1->setSpeed(speedAt(CboSpeed->currentIndex())); }

void FrmLrcMake_1::chooseMedia()
{
    MediaPlayer1->stop();
    FileDialogRequest req{kOpenTitle, kDictationMediaFileTypes, false};
    // Starts in the folder of the last media opened, whether it was browsed or dropped.
    req.startFolder = services_.lastFolders.media;
    const std::optional<QString> name = services_.dialogs.showOpen(this, req);
    // A cancelled dialog or an empty name leaves the current path and media as they were.
    if (!name || name->isEmpty())
        return;
    openMedia(*name);
}

void FrmLrcMake_1::openMedia(const QString& mediaPath)
{
    // Remembered in the shared services for the next browse.
    services_.lastFolders.media = folderOf(mediaPath);
    TxtFile->setText(mediaPath);
    // A newly set media opens at its start.
    MediaPlayer1->setUrl(mediaPath);
    MediaPlayer1->play();
}

void FrmLrcMake_1::goForward()
{
    // The form stays open; the user is warned and can choose again.
    if (TxtFile->text().isEmpty()) {
        services_.dialogs.message(this, QStringLiteral("请您选择一个音频文件！"), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    // The capture step would otherwise open with a dead player and no word why.
    const QFileInfo media(TxtFile->text());
    // A relative path such as "clip.mp4" is rejected even when the file exists, and so is a folder
    // or a missing file.
    if (!media.isAbsolute() || !media.isFile()) {
        services_.dialogs.message(this, QStringLiteral("找不到该视频或音频文件！"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        return;
    }
    // Set before close() because unload, reached through the close, decides which signal to emit
    // from this flag.
    ForwardExit = true;
    close();
}

bool FrmLrcMake_1::unload()
{
    // Step 2 reads the path box while this form is still there.
    if (ForwardExit)
        emit nextRequested(TxtFile->text());
    else
        emit mainMenuRequested();
    // Closing is never refused.
    return true;
}

void FrmLrcMake_1::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintDictationBackdrop(p, rect());
}

} // namespace velmora
