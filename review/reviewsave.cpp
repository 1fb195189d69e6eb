// The review form's saves (保存, 另存为 in every format) and its recent files.
#include "formats/savenames.h"
#include "formats/savetypes.h"
#include "formats/workfiles.h"
#include "platform/recentfiles.h"
#include "review/frmreview.h"
#include "review/savechecks.h"
#include "window/lossquestion.h"
#include "window/texts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace velmora {

// Saves over the open file in the format it came in, keeping its encoding; false when there is no
// path, or when a check, a loss question or the write itself stops it.
bool FrmReview::save()
{
    if (document.path().isEmpty())
        return false;
    return writeFile(document.path(), document.kept().format, std::nullopt);
}

bool FrmReview::saveAs()
{
    const ImportEncoding current = document.document().encoding;
    // Utf8 and Utf8Bom both count as UTF-8 here, and every other encoding is offered as the GBK
    // type, so this decides which save type the dialog preselects.
    const bool utf8 = current == ImportEncoding::Utf8 || current == ImportEncoding::Utf8Bom;
    FileDialogRequest req;
    req.title = QStringLiteral("另存为");
    req.filter = subtitleSaveTypesFilter();
    req.fileType = subtitleSaveTypeIndex(document.kept().format, utf8 ? SrtEncoding::Utf8 : SrtEncoding::Gbk);
    req.startFolder = folderOf(document.path());
    req.proposedName = QFileInfo(document.path()).fileName();
    // The dialog comes back after a refused work file or a declined overwrite, remembering the
    // last type chosen. Only a cancel, or showSave giving nothing at all, which yields an empty
    // name, leaves without writing.
    for (;;) {
        const SaveChoice choice = services_.dialogs.showSave(this, req).value_or(SaveChoice());
        if (choice.fileName.isEmpty())
            return false;
        req.fileType = choice.fileType;
        const int chosen =
            subtitleSaveTypeOf(choice.fileName, choice.fileType, utf8 ? SrtEncoding::Utf8 : SrtEncoding::Gbk);
        // `chosen` indexes subtitleSaveTypes(), and the same index gives the destination its
        // extension.
        const SubtitleSaveType& type = subtitleSaveTypes()[size_t(chosen)];
        const QString destination = withSaveTypeExtension(choice.fileName, chosen);
        if (isWorkFile(destination, services_.folder.path())) {
            services_.dialogs.message(this, kWorkFileRefused, MsgIcon::Exclamation, MsgButtons::Ok);
            continue;
        }
        // The question is asked only when the destination exists and is not the open file itself,
        // so a save over its own path asks nothing.
        if (QFileInfo(destination).isFile() &&
            QFileInfo(destination).absoluteFilePath() != QFileInfo(document.path()).absoluteFilePath() &&
            services_.dialogs.askBeforeLoss(this, kOverwriteQuestion) != MsgResult::Yes)
            continue;
        // An SRT type's code page decides unless the file is of that kind
        // already (a file with a mark keeps its mark); the other formats
        // take their own default.
        std::optional<ImportEncoding> encoding;
        // The chosen code page is stored in the settings even when it matches the file's. For
        // example, a Utf8Bom file saved with a UTF-8 SRT type leaves `encoding` empty and keeps
        // its mark, while the GBK type sets Gbk.
        if (type.srtEncoding) {
            services_.settings.setSrtEncoding(*type.srtEncoding);
            const bool wantUtf8 = *type.srtEncoding == SrtEncoding::Utf8;
            if (wantUtf8 != utf8)
                encoding = wantUtf8 ? ImportEncoding::Utf8 : ImportEncoding::Gbk;
        }
        return writeFile(destination, type.format, encoding);
    }
}

bool FrmReview::writeFile(const QString& path, SubtitleFormat format, std::optional<ImportEncoding> encoding)
{
    SubtitleWriteOptions options;
    options.encoding = encoding;
    // Only SRT numbers its entries.
    bool noNumbers = true;
    // For SRT, renumberAnnounced_ goes to the check; other formats get a local true in its place.
    const WriteCheck check = checkBeforeWrite(services_.dialogs, this, document.document(),
                                              subtitleWriteEncoding(document.file(), format, options),
                                              format == SubtitleFormat::Srt ? renumberAnnounced_ : noNumbers);
    if (!check.go)
        return false;
    // The check may settle on another encoding, and that one replaces the caller's.
    if (check.encoding)
        options.encoding = check.encoding;
    QStringList losses = subtitleLosses(format, document.file(), options);
    // Losses already accepted for this format are not asked about again; a save in another format
    // asks about every loss it has.
    if (format == document.kept().format)
        losses.removeIf([this](const QString& loss) { return acceptedLosses_.contains(loss); });
    if (!agreeToLosses(services_.dialogs, this, format, losses))
        return false;
    if (!document.saveAsFormat(path, format, options)) {
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    // These are taken without the write options, from the document as it now stands in its new
    // format, so the next save to that format skips them.
    acceptedLosses_ = subtitleLosses(format, document.file());
    remember();
    showTitle();
    showEncoding();
    services_.dialogs.message(this, kSaveDone, MsgIcon::Information, MsgButtons::Ok);
    return true;
}

// ---- recent files -----------------------------------------------------------------

void FrmReview::remember()
{
    if (document.path().isEmpty())
        return;
    rememberSubtitleFile(services_.settings, document.path(), media_);
    showRecentFiles();
}

// The lookup is by absolute path and falls back to the older single last-file keys. A media file
// that no longer exists gives an empty string.
QString FrmReview::rememberedMedia(const QString& srtPath) const
{
    const QString srt = QFileInfo(srtPath).absoluteFilePath();
    QString media;
    for (const RecentFile& f : recentFiles(services_.settings)) {
        if (f.path == srt) {
            media = f.media;
            break;
        }
    }
    // Remembered before the list was kept.
    if (media.isEmpty() && services_.settings.value(kLastSrtKey).toString() == srt)
        media = services_.settings.value(kLastSrtMediaKey).toString();
    return !media.isEmpty() && QFileInfo(media).isFile() ? media : QString();
}

void FrmReview::showRecentFiles()
{
    if (!MnuRecent)
        return;
    MnuRecent->clear();
    const std::vector<RecentFile> files = recentFiles(services_.settings);
    // Numbering from 1 gives each action its access digit and a distinct object name.
    int n = 0;
    for (const RecentFile& f : files) {
        ++n;
        // "&1 talk.srt": the digit picks it while the menu is open.
        QAction* a = MnuRecent->addAction(QStringLiteral("&%1 %2").arg(n).arg(QFileInfo(f.path).fileName()));
        a->setObjectName(QStringLiteral("ActRecent%1").arg(n));
        const QString where = QDir::toNativeSeparators(f.path);
        a->setToolTip(f.media.isEmpty() ? where : where + QLatin1Char('\n') + QDir::toNativeSeparators(f.media));
        a->setStatusTip(where);
        // `f` is captured by copy, so each action opens its own entry even after the list is
        // refilled.
        connect(a, &QAction::triggered, this, [this, f] { openRecent(f.path, f.media); });
    }
    MnuRecent->setEnabled(!files.empty());
}

void FrmReview::openRecent(const QString& path, const QString& media)
{
    if (!agreeToLeave())
        return;
    if (!QFileInfo(path).isFile()) {
        // Gone since the menu was filled: it leaves the list.
        services_.dialogs.message(this, QStringLiteral("文件不存在！"), MsgIcon::Exclamation, MsgButtons::Ok);
        showRecentFiles();
        return;
    }
    // When the open fails, the form returns here without touching media or recovery.
    if (!openFile(path))
        return;
    // What was given up is not offered for recovery.
    QFile::remove(document.journalPath());
    // Remembered media that still exists is reattached; otherwise the user is asked to choose
    // some.
    if (!media.isEmpty() && QFileInfo(media).isFile())
        setMedia(media);
    else
        chooseMedia();
    reportUnreadable();
}

} // namespace velmora
