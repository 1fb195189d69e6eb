// "完成": the timing's result saved in the format and code page chosen.
#include "timing/frmsrt2.h"

#include "formats/atomicwrite.h"
#include "formats/savenames.h"
#include "formats/savetypes.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "platform/recentfiles.h"
#include "window/lossquestion.h"
#include "window/texts.h"

#include <QFile>
#include <QFileInfo>

namespace velmora {

// Asks for a destination until one is accepted, builds the bytes for the chosen type, writes them
// atomically, and closes the form only once the file is on disk.
void FrmSrt_2::finish()
{
    FileDialogRequest req;
    req.title = QStringLiteral("另存为");
    req.filter = subtitleSaveTypesFilter();
    req.fileType = subtitleSaveTypeIndex(SubtitleFormat::Srt, services_.settings.srtEncoding());
    req.startFolder = folderOf(MediaPath);
    req.proposedName = nameAfterMedia(MediaPath, kSrtExtension);
    QString destination;
    SubtitleSaveType type;
    for (;;) {
        const SaveChoice choice = services_.dialogs.showSave(this, req).value_or(SaveChoice());
        // Cancelling, or a dialog that returns nothing (value_or yields an empty choice), leaves
        // without writing anything.
        if (choice.fileName.isEmpty())
            return;
        // Asked again after a refusal, the dialog keeps the type just chosen.
        req.fileType = choice.fileType;
        const int chosen = subtitleSaveTypeOf(choice.fileName, choice.fileType, services_.settings.srtEncoding());
        type = subtitleSaveTypes()[size_t(chosen)];
        // An SRT type's code page becomes the setting at once, so it is proposed next time even if
        // this save is then abandoned.
        if (type.srtEncoding)
            services_.settings.setSrtEncoding(*type.srtEncoding);
        destination = withSaveTypeExtension(choice.fileName, chosen);
        if (isWorkFile(destination, services_.folder.path())) {
            services_.dialogs.message(this, kWorkFileRefused, MsgIcon::Exclamation, MsgButtons::Ok);
            // A refused work file shows the dialog again rather than ending the save.
            continue;
        }
        QFile probe(destination);
        // A file that cannot be opened for reading counts as new; an existing one needs a Yes, and
        // a No asks for another name.
        if (!probe.open(QIODevice::ReadOnly))
            break; // new file
        probe.close();
        if (services_.dialogs.askBeforeLoss(this, kOverwriteQuestion) == MsgResult::Yes)
            break;
    }

    QByteArray bytes;
    if (type.srtEncoding) {
        bytes = timingSrt(timing.lines(), timing.LineCount, *type.srtEncoding);
    } else {
        // Other formats start from a UTF-8 SRT and are converted; declining the reported losses
        // ends the save with nothing written.
        const ConvertedSubtitle converted =
            convertedSrt(timingSrt(timing.lines(), timing.LineCount, SrtEncoding::Utf8), type.format, {});
        if (!agreeToLosses(services_.dialogs, this, type.format, converted.losses))
            return;
        bytes = converted.bytes;
    }
    // Nothing is lost when the write fails: the form keeps its lines and
    // marks, and makesrt2.tmp stays.
    if (!writeAtomic(destination, bytes, Durability::SyncedOrInPlace)) {
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    SrtSaved = true;
    rememberSubtitleFile(services_.settings, destination, MediaPath);
    // Removed only after a successful write, so any failure above leaves it in place.
    removeFile(workFile(kMakeSrt2Tmp));
    services_.dialogs.message(this, kSaveDone, MsgIcon::Information, MsgButtons::Ok);
    close();
}

} // namespace velmora
