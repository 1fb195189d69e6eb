/*
 * Takes the finished dictation from the srt.tmp work file and writes it to a destination the user
 * types or picks, in the format and code page chosen on the form. The format follows the path's
 * text and the save type last picked in the dialog; showFormat resets the code page choice
 * whenever that format changes. encodingChosen remembers a picked code page only for SRT.
 * saveResult checks the path, asks before replacing a file, writes through writeResult, and
 * deletes srt.tmp only after the write has succeeded. ForwardExit lets that successful close skip
 * the loss question in unload.
 */
#include "dictation/frmlrcmake3.h"

#include "formats/atomicwrite.h"
#include "formats/savenames.h"
#include "formats/savetypes.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/recentfiles.h"
#include "window/controltable.h"
#include "window/look.h"
#include "window/lossquestion.h"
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

namespace {

// The code page choice: entry 0 GBK, entry 1 UTF-8.
const QStringList kEncodingNames{QStringLiteral("GBK"), QStringLiteral("UTF-8")};
// Any encoding other than UTF-8 shows as entry 0, and any index other than 1 (including -1 for an
// empty choice) reads back as GBK.
int encodingIndex(SrtEncoding encoding) { return encoding == SrtEncoding::Utf8 ? 1 : 0; }
SrtEncoding encodingAt(int index) { return index == 1 ? SrtEncoding::Utf8 : SrtEncoding::Gbk; }

} // namespace

FrmLrcMake_3::FrmLrcMake_3(const Services& services, const QString& mediaPath)
    : Form(QStringLiteral("FrmLrcMake_3")), services_(services), mediaPath_(mediaPath)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 3"));
    setClientSizeTwips(4425, 2910, Border::FixedSingle);

    using F = FrmLrcMake_3;
    const auto tipLook = [](QLabel& l) { setLabelLook(&l, Qt::black); };
    // clang-format off
    buildControls(*this,
        label(&F::LblTip, "LblTip", "请选择SRT字幕文件存放位置", {240, 600, 3375, 375}, {kSong, 12}, Start::Shown, nullptr, tipLook),
        textBox(&F::TxtFile, "TxtFile", "", {240, 1080, 3855, 375}, kFormFont, Start::Shown),
        button(&F::CmdBrowse, "CmdBrowse", "浏览", {3360, 1560, 735, 375}, kFormFont, Start::Shown, &F::chooseDestination),
        button(&F::CmdFinish, "CmdFinish", "完成", {3360, 2280, 735, 375}, kFormFont, Start::Shown, &F::saveResult),
        label(&F::LblEncoding, "LblEncoding", "编码：", {240, 1620, 615, 255}, kFormFont, Start::Shown, nullptr, tipLook),
        choice(&F::CboEncoding, "CboEncoding", "编码", kEncodingNames, {840, 1560, 1095, 375}, kFormFont, Start::Shown, &F::encodingChosen));
    // clang-format on
    setTabOrderByPlace(this);

    load();
}

void FrmLrcMake_3::load()
{
    ForwardExit = false;
    // Blocked so that setting the start value does not run encodingChosen and store it again.
    const QSignalBlocker quiet(CboEncoding);
    CboEncoding->setCurrentIndex(encodingIndex(services_.settings.srtEncoding()));
    // Each edit of the path re-derives the format, so typing a different extension switches the
    // code page choice at once.
    connect(TxtFile, &QLineEdit::textChanged, this, &FrmLrcMake_3::showFormat);
}

SubtitleFormat FrmLrcMake_3::destinationFormat() const
{
    // The path's text and the type last picked in the dialog choose a row of the save-type table,
    // and that row gives the format.
    return subtitleSaveTypes()[size_t(subtitleSaveTypeOf(TxtFile->text(), chosenType_))].format;
}

void FrmLrcMake_3::showFormat()
{
    const SubtitleFormat format = destinationFormat();
    // Edits that keep the same format leave a code page picked by hand alone.
    if (format == shownFormat_)
        return;
    shownFormat_ = format;
    // SRT keeps the code page remembered for it; the others start in UTF-8,
    // and WebVTT has no other.
    const QSignalBlocker quiet(CboEncoding);
    CboEncoding->setCurrentIndex(format == SubtitleFormat::Srt ? encodingIndex(services_.settings.srtEncoding()) : 1);
    CboEncoding->setEnabled(format != SubtitleFormat::WebVtt);
}

void FrmLrcMake_3::encodingChosen()
{
    if (destinationFormat() == SubtitleFormat::Srt)
        services_.settings.setSrtEncoding(encodingAt(CboEncoding->currentIndex()));
}

void FrmLrcMake_3::chooseDestination()
{
    FileDialogRequest req{QStringLiteral("保存"), subtitleSaveTypesFilter(), false};
    req.startFolder = folderOf(mediaPath_);
    req.proposedName = nameAfterMedia(mediaPath_, kSrtExtension);
    // The dialog opens on the save type that matches the format and code page now shown.
    req.fileType = subtitleSaveTypeIndex(destinationFormat(), encodingAt(CboEncoding->currentIndex()));
    const SaveChoice choice = services_.dialogs.showSave(this, req).value_or(SaveChoice());
    if (choice.fileName.isEmpty())
        return;
    // The chosen name and the dialog's type are resolved together; the remembered SRT code page is
    // passed in as a fallback.
    chosenType_ = subtitleSaveTypeOf(choice.fileName, choice.fileType, services_.settings.srtEncoding());
    TxtFile->setText(withSaveTypeExtension(choice.fileName, chosenType_));
    showFormat();
    // The index change is not blocked, so encodingChosen runs and, for an SRT destination, the
    // dialog's code page becomes the remembered one.
    if (const std::optional<SrtEncoding> srt = subtitleSaveTypes()[size_t(chosenType_)].srtEncoding)
        CboEncoding->setCurrentIndex(encodingIndex(*srt));
}

// The dictation in the destination's format; false when the user would
// rather not lose what that format cannot hold, or the work file is unreadable.
bool FrmLrcMake_3::writeResult(const QString& srtTmp, const QString& destination)
{
    const SubtitleFormat format = destinationFormat();
    const SrtEncoding encoding = encodingAt(CboEncoding->currentIndex());
    if (format == SubtitleFormat::Srt)
        return copySrtTmp(srtTmp, destination, encoding);
    // srt.tmp is read as UTF-8 whatever the choice says. The GBK choice only shapes the converted
    // output.
    const auto work = readFileBytes(srtTmp);
    if (!work)
        return false;
    SubtitleWriteOptions options;
    if (encoding == SrtEncoding::Gbk)
        options.encoding = ImportEncoding::Gbk;
    const ConvertedSubtitle converted = convertedSrt(dictationSrt(*work, SrtEncoding::Utf8), format, options);
    // declined_ marks a refusal, so saveResult can tell it from a write failure and shows no disk
    // error.
    if (!agreeToLosses(services_.dialogs, this, format, converted.losses)) {
        declined_ = true;
        return false;
    }
    // The converted bytes are written through writeAtomic rather than in place.
    return writeAtomic(destination, converted.bytes, Durability::SyncedOrInPlace);
}

void FrmLrcMake_3::saveResult()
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
    // However the path came (typed, proposed or chosen), an existing file is
    // replaced only when the user says so.
    if (QFileInfo(destination).isFile() && services_.dialogs.askBeforeLoss(this, kOverwriteQuestion) != MsgResult::Yes)
        return;
    const QString srtTmp = srtTmpPath(services_.folder.path());
    // The work file is the only copy of the dictation: it goes only once the
    // subtitle file is complete.
    declined_ = false;
    if (!writeResult(srtTmp, destination)) {
        if (!declined_)
            services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    // Reached only after a successful write, so a failed or refused save leaves srt.tmp in place
    // for another attempt.
    removeFile(srtTmp);
    rememberSubtitleFile(services_.settings, destination, mediaPath_);
    services_.dialogs.message(this, kSaveDone, MsgIcon::Information, MsgButtons::Ok);
    // Set before close so that unload does not ask about losing the work a second time.
    ForwardExit = true;
    if (close())
        emit mainMenuRequested();
}

bool FrmLrcMake_3::unload()
{
    if (ForwardExit)
        return true;
    // QChar(13) puts the question on its own line below the warning.
    if (services_.dialogs.askBeforeLoss(this, QStringLiteral("如果您此时退出，所有同步信息将会丢失！") + QChar(13) +
                                                  QStringLiteral("您确认要退出么？")) != MsgResult::Yes)
        return false;
    emit mainMenuRequested();
    return true;
}

void FrmLrcMake_3::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintDictationBackdrop(p, rect());
}

} // namespace velmora
