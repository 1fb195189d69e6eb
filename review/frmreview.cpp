/*
 * Runs the subtitle review window: a table, a player, a waveform strip, a RemarkSession and
 * EntryTools all built around one ReviewDocument. The table shows the document through
 * ReviewTableModel and then ProblemFilterModel, so view rows are mapped back with
 * filter->sourceRow before they reach the document. wire() makes document signals redraw the
 * strip, once per batch while inBatch_ is set, and starts a short single-shot timer that rewrites
 * a work subtitle file for the player. Undo-stack signals refresh the title and buttons. openFile
 * comes before chooseMedia and reportUnreadable, and unload asks to save before it removes the
 * journal and the work subtitle file.
 */
#include "review/frmreview.h"
#include "review/savechecks.h"

#include "formats/atomicwrite.h"
#include "formats/savenames.h"
#include "formats/srtreader.h"
#include "formats/workfiles.h"
#include "platform/recentfiles.h"
#include "review/entrydelegate.h"
#include "review/entrytools.h"
#include "review/problemfilter.h"
#include "review/remarksession.h"
#include "review/reviewsettings.h"
#include "review/reviewtablemodel.h"
#include "waveform/waveformpanel.h"
#include "window/filedrop.h"
#include "window/speedchoice.h"
#include "window/texts.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

const QString kTitle = QStringLiteral("校对字幕 - ");
const QString kDiscardQuestion = QStringLiteral("校对结果尚未保存，确定要放弃吗？");

// Settings keys.
const QString kLimitsKey = QStringLiteral("review/limits");
const QString kSubtitlesKey = QStringLiteral("review/showSubtitles");
// A change reaches the picture this long after it at most (plus the write).
constexpr int kSubtitleDelayMs = 50;

} // namespace

// The extensions are lower case; mediaBeside also tries each one in upper case.
QStringList reviewMediaExtensions()
{
    return {QStringLiteral("mp4"),  QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("mov"),
            QStringLiteral("webm"), QStringLiteral("flv"), QStringLiteral("wmv"), QStringLiteral("mpg"),
            QStringLiteral("ts"),   QStringLiteral("m4v"), QStringLiteral("mp3"), QStringLiteral("wav"),
            QStringLiteral("flac"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("ogg"),
            QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("ape")};
}

// The dialog starts in the folder of the last opened subtitle file and proposes its name; when
// none is stored, those fields are left unset.
FileDialogRequest srtOpenRequest(const Settings& settings)
{
    FileDialogRequest req;
    req.title = QStringLiteral("打开SRT字幕文件");
    // Every format the review reads, from the one list of formats.
    req.filter = subtitleOpenFilter();
    const QString last = settings.value(kLastSrtKey).toString();
    if (!last.isEmpty()) {
        req.startFolder = folderOf(last);
        req.proposedName = QFileInfo(last).fileName();
    }
    return req;
}

// completeBaseName drops only the last suffix, so "ep1.zh.srt" is matched against "ep1.zh.mp4" and
// so on. The first hit in list order wins, with the lower-case extension tried before the
// upper-case one.
QString mediaBeside(const QString& srtPath)
{
    const QFileInfo srt(srtPath);
    const QDir dir = srt.absoluteDir();
    const QString base = srt.completeBaseName();
    for (const QString& ext : reviewMediaExtensions())
        for (const QString& e : {ext, ext.toUpper()}) {
            const QFileInfo media(dir.filePath(base + QLatin1Char('.') + e));
            if (media.isFile())
                return media.absoluteFilePath();
        }
    return QString();
}

FrmReview::FrmReview(const Services& services) : Form(QStringLiteral("FrmReview")), services_(services)
{
    // Paired with endMarking in the destructor.
    services_.keys.beginMarking();
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    acceptFileDrops(this, [this](const QString& media) { openMedia(media); });
    // A size that fits the screen, whatever it is.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // The size is capped at 90% of the available area: a 1366×768 screen gives min(1100, 1229) by
    // min(760, 691), that is 1100×691. Without a screen, 1280×800 is assumed.
    resize(qMin(1100, screen.width() * 9 / 10), qMin(760, screen.height() * 9 / 10));
    showTitle();
    updateButtons();
}

FrmReview::~FrmReview()
{
    // The document goes after the form's other members: what it says on its
    // way out is for no one.
    disconnect(document.undoStack(), nullptr, this, nullptr);
    disconnect(&document, nullptr, this, nullptr);
    if (Waveform)
        Waveform->cancel();
    services_.keys.endMarking();
}

// restoreChoices runs last because it reads the limits combo, the switch actions and the waveform
// that the earlier steps create. wire needs remark and tools from makeControls.
void FrmReview::buildForm()
{
    makeControls();
    makeCommands();
    layOut();
    makeMenus();
    wire();
    wireSpeech();
    restoreChoices();
}

void FrmReview::makeControls()
{
    // The model sits over the document, and the filter made below sits over the model; the table
    // only ever sees the filter.
    model = new ReviewTableModel(&document, this);

    // The player with its controls, and the switches under it.
    QWidget* playerBox = new QWidget(this);
    playerBox->setObjectName(QStringLiteral("PlayerBox"));
    MediaPlayer1 = services_.players.create(playerBox);
    QWidget* playerWidget = MediaPlayer1->widget();
    playerWidget->setObjectName(QStringLiteral("MediaPlayer1"));
    // The picture gives way first when the window is small.
    playerWidget->setMinimumSize(160, 90);
    playerWidget->setToolTip(QStringLiteral("播放器"));

    LblSpeed = new QLabel(QStringLiteral("速度："), this);
    LblSpeed->setObjectName(QStringLiteral("LblSpeed"));
    CboSpeed = new QComboBox(this);
    CboSpeed->setObjectName(QStringLiteral("CboSpeed"));
    CboSpeed->addItems(speedItems());
    CboSpeed->setCurrentIndex(kNormalSpeedIndex);
    CboSpeed->setAccessibleName(kSpeedCaption);
    LblSpeed->setBuddy(CboSpeed);
    LblLimits = new QLabel(QStringLiteral("标准："), this);
    LblLimits->setObjectName(QStringLiteral("LblLimits"));
    CboLimits = new QComboBox(this);
    CboLimits->setObjectName(QStringLiteral("CboLimits"));
    CboLimits->setAccessibleName(QStringLiteral("标准"));
    for (const ReviewLimits& l : limitPresets())
        CboLimits->addItem(l.name);
    LblLimits->setBuddy(CboLimits);
    LblEncoding = new QLabel(this);
    LblEncoding->setObjectName(QStringLiteral("LblEncoding"));
    CmdEncoding = new QPushButton(QStringLiteral("以其他编码重新打开"), this);
    CmdEncoding->setObjectName(QStringLiteral("CmdEncoding"));
    CmdEncoding->setAccessibleName(QStringLiteral("以其他编码重新打开"));
    CmdEncoding->setToolTip(QStringLiteral("按另一种编码重新读入本文件（文件本身不变）"));
    LblEncoding->setBuddy(CmdEncoding);
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setTextFormat(Qt::PlainText);

    TblEntries = new QTableView(this);
    TblEntries->setObjectName(QStringLiteral("TblEntries"));
    TblEntries->setAccessibleName(QStringLiteral("字幕条目"));
    filter = new ProblemFilterModel(model, this);
    TblEntries->setModel(filter);
    auto* delegate = new EntryDelegate(TblEntries);
    // The cursor is stored with a persistent index, so it follows the row through inserts and
    // removals, together with the text it was seen in.
    delegate->cursorMoved = [this](const QModelIndex& index, int position, const QString& text) {
        textCursor_ = {QPersistentModelIndex(index), position, text};
    };
    TblEntries->setItemDelegate(delegate);
    TblEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected for the tools (Shift and Ctrl with a click).
    TblEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts from the edit key or from typing only, because a double-click is connected to
    // Play in wire().
    TblEntries->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    TblEntries->setWordWrap(true);
    TblEntries->setAlternatingRowColors(false);
    TblEntries->verticalHeader()->hide();
    // Row heights follow their lines only for rows that hold several; a
    // whole-table resize to contents would read every row.
    TblEntries->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TblEntries->horizontalHeader()->setStretchLastSection(true);
    // Column widths are measured in digits of the table's font, for example 7 digits for the
    // number column and 14 for the start and end columns.
    const int digit = TblEntries->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    TblEntries->setColumnWidth(ReviewTableModel::NumberColumn, digit * 7);
    TblEntries->setColumnWidth(ReviewTableModel::StartColumn, digit * 14);
    TblEntries->setColumnWidth(ReviewTableModel::EndColumn, digit * 14);
    for (int c : {ReviewTableModel::DurationColumn, ReviewTableModel::LengthColumn, ReviewTableModel::SpeedColumn,
                  ReviewTableModel::GapColumn})
        TblEntries->setColumnWidth(c, digit * 8);
    TblEntries->setColumnWidth(ReviewTableModel::TextColumn, digit * 40);
    TblEntries->installEventFilter(this);

    // The strip lives in a host of its own inside the layout.
    stripHost_ = new QWidget(this);
    stripHost_->setObjectName(QStringLiteral("StripHost"));
    // The host stays 0 high until restoreChoices gives it kStripHeight when the waveform is shown.
    stripHost_->setFixedHeight(0);
    stripHost_->installEventFilter(this);
    auto* stripSettings = new ReviewStripSettings(services_.settings);
    Waveform = new WaveformPanel(*stripHost_, *MediaPlayer1, *stripSettings);
    // The panel is given stripSettings by reference, so the settings are deleted only when the
    // panel is destroyed.
    connect(Waveform, &QObject::destroyed, this, [stripSettings] { delete stripSettings; });
    remark = new RemarkSession(document, *model, *MediaPlayer1, *this, services_.dialogs, services_.settings, this);
    remark->setWaveform(Waveform);
    connect(remark, &RemarkSession::frameRateSeen, this, &FrmReview::takeFrameRate);
    // *this is passed as the ReviewView, so the tools read the selection, limits and media state
    // from this form.
    tools = new EntryTools(document, *MediaPlayer1, *this, services_.dialogs, this);
    playerBox->setLayout(new QVBoxLayout);
    playerBox->layout()->setContentsMargins(0, 0, 0, 0);
    playerBox->layout()->addWidget(playerWidget);
}

void FrmReview::wire()
{

    // The 50 ms precise timer drives playbackTick from construction until unload stops it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &FrmReview::playbackTick);
    Timer1->start();
    remark->listenTo(services_.keys.notifier());
    // The single-shot timer gathers a burst of changes: subtitlesChanged starts it only when it is
    // not already running, so one file write follows the first change after at most
    // kSubtitleDelayMs.
    Timer_Subtitles = new QTimer(this);
    Timer_Subtitles->setObjectName(QStringLiteral("Timer_Subtitles"));
    Timer_Subtitles->setSingleShot(true);
    Timer_Subtitles->setInterval(kSubtitleDelayMs);
    connect(Timer_Subtitles, &QTimer::timeout, this, &FrmReview::refreshSubtitles);

    connect(CboSpeed, &QComboBox::currentIndexChanged, this, [this](int i) { MediaPlayer1->setSpeed(speedAt(i)); });
    connect(CboLimits, &QComboBox::currentIndexChanged, this, &FrmReview::chooseLimits);

    connect(TblEntries, &QTableView::doubleClicked, action(QStringLiteral("Play")), &QAction::trigger);
    connect(TblEntries->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // The current cell is mapped from the filter's row to the document's row; the selected
        // rows are kept as they are, because selectionChanged fills them in.
        const qsizetype row = filter->sourceRow(i);
        // The selected rows come with the selection's own signal.
        document.setSelection({row, i.column(), document.selection().rows});
        updateButtons();
        // The row worked on stays shown while the flagged ones alone are;
        // pinned once the view is done with the move.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The row is read again when the queued call runs, so if the selection moved in
                // between, the newest row is pinned; with no selection, nothing is pinned.
                if (const qsizetype now = selectedRow(); now >= 0)
                    filter->setPinnedRow(now);
            },
            Qt::QueuedConnection);
    });
    connect(TblEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ReviewSelection now = document.selection();
        // Stored through toolRows, so a single selected row is recorded as an empty list.
        now.rows = tools->toolRows();
        document.setSelection(now);
        updateButtons();
    });
    connect(TblEntries->verticalScrollBar(), &QScrollBar::actionTriggered, remark, &RemarkSession::setUserScrolled);

    QUndoStack* undo = document.undoStack();
    // Undo and redo change whether the document is modified, so the title follows along with the
    // buttons.
    connect(undo, &QUndoStack::indexChanged, this, [this] {
        updateButtons();
        showTitle();
    });
    connect(undo, &QUndoStack::cleanChanged, this, [this] { showTitle(); });
    connect(&document, &ReviewDocument::selectionRestored, this, &FrmReview::selectionRestored);
    // While a batch is open, per-entry strip redraws are skipped; batchEnded redraws everything
    // once.
    connect(&document, &ReviewDocument::entriesChanged, this, [this](qsizetype first, qsizetype last) {
        if (!inBatch_)
            updateStrip(first, last);
    });
    connect(&document, &ReviewDocument::entriesInserted, this, [this] {
        if (!inBatch_)
            showAllOnStrip();
    });
    connect(&document, &ReviewDocument::entriesRemoved, this, [this] {
        if (!inBatch_)
            showAllOnStrip();
    });
    // What the player draws follows every change, a few at a time.
    for (auto signal : {&ReviewDocument::entriesInserted, &ReviewDocument::entriesRemoved})
        connect(&document, signal, this, &FrmReview::subtitlesChanged);
    // entriesChanged is connected separately because it carries (first, last), and an initializer
    // list needs pointers of one type; the extra arguments are dropped for subtitlesChanged.
    connect(&document, &ReviewDocument::entriesChanged, this, &FrmReview::subtitlesChanged);
    connect(&document, &ReviewDocument::documentReset, this, &FrmReview::subtitlesChanged);
    // A change of several entries redraws the strip once, at its end.
    connect(&document, &ReviewDocument::batchBegun, this, [this] { inBatch_ = true; });
    connect(&document, &ReviewDocument::batchEnded, this, [this] {
        inBatch_ = false;
        showAllOnStrip();
    });
    connect(&document, &ReviewDocument::documentReset, this, [this] { showAllOnStrip(); });
    // A failed journal write only warns in the status line; editing goes on.
    connect(&document, &ReviewDocument::journalWriteFailed, this,
            [this] { LblStatus->setText(QStringLiteral("修改记录无法写入，请尽快保存！")); });
}

void FrmReview::restoreChoices()
{
    {
        // Signals are blocked so restoring the index does not run chooseLimits, which would write
        // the setting back; a stored index out of range falls back to 0.
        const QSignalBlocker quiet(CboLimits);
        const int chosen = services_.settings.value(kLimitsKey, 0).toInt();
        CboLimits->setCurrentIndex(chosen >= 0 && chosen < CboLimits->count() ? chosen : 0);
    }
    limits_ = limitsWithSettings(limitPresets().value(CboLimits->currentIndex()), CboLimits->currentIndex(),
                                 services_.settings);
    model->setLimits(limits_);
    Waveform->restore();
    setSwitch(QStringLiteral("Subtitles"), services_.settings.value(kSubtitlesKey, true).toBool());
    setSwitch(QStringLiteral("Waveform"), Waveform->isShown());
    setSwitch(QStringLiteral("Snap"), Waveform->isSnapping());
    stripHost_->setFixedHeight(Waveform->isShown() ? WaveformPanel::kStripHeight : 0);
}

bool FrmReview::openFile(const QString& srtPath, EncodingChoice encoding)
{
    // NotSrt and NotAFile share one message, and each failure returns before the journal path or
    // the recent files are touched.
    const SrtReadStatus status = document.open(srtPath, encoding);
    switch (status) {
    case SrtReadStatus::Ok:
        break;
    case SrtReadStatus::TooLarge:
        services_.dialogs.message(this, QStringLiteral("文件太大，无法打开！"), MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    case SrtReadStatus::CannotRead:
        services_.dialogs.message(this, QStringLiteral("无法读取文件！"), MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    case SrtReadStatus::NotSrt:
    case SrtReadStatus::NotAFile:
        services_.dialogs.message(this, QStringLiteral("不是SRT字幕文件！"), MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    // The journal is the same work file whatever document is opened.
    document.setJournalPath(workFilePath(services_.folder.path(), kReviewJournal));
    // Among the recent files at once, with the media last used with it;
    // the media now belongs to the file opened before.
    rememberSubtitleFile(services_.settings, srtPath, rememberedMedia(srtPath));
    showRecentFiles();
    // Per-file state is reset for the new document.
    renumberAnnounced_ = false;
    acceptedLosses_ = subtitleLosses(document.kept().format, document.file());
    showEncoding();
    showTitle();
    showAllOnStrip();
    // The first row's text cell is selected when there are any entries.
    if (document.count() > 0)
        selectRow(0, ReviewTableModel::TextColumn);
    // The keys go to the table first: arrows walk it, typing edits a cell.
    TblEntries->setFocus();
    updateButtons();
    return true;
}

void FrmReview::openAnother()
{
    if (!agreeToLeave())
        return;
    // A cancelled dialog yields an empty path and changes nothing.
    const QString chosen = services_.dialogs.showOpen(this, srtOpenRequest(services_.settings)).value_or(QString());
    if (chosen.isEmpty() || !openFile(chosen))
        return;
    // What was given up is not offered for recovery.
    QFile::remove(document.journalPath());
    chooseMedia();
    reportUnreadable();
}

bool FrmReview::agreeToLeave()
{
    // Once unload has agreed, later calls pass without asking again.
    if (leaveAgreed_ || !document.isModified())
        return true;
    // Any answer other than Save or Discard keeps the form and the changes.
    switch (services_.dialogs.askToSave(this, kDiscardQuestion)) {
    case MsgResult::Save:
        // A save that failed has said why; the changes stay.
        return save();
    case MsgResult::Discard:
        return true;
    default:
        return false;
    }
}

void FrmReview::reportUnreadable()
{
    // Characters that could not be decoded are reported first, then unreadable entries, each in
    // its own message box.
    if (document.replacedCount() > 0)
        services_.dialogs.message(this, undecodedMessage(document.replacedCount(), document.document().encoding),
                                  MsgIcon::Exclamation, MsgButtons::Ok);
    const qsizetype n = document.unreadableCount();
    if (n > 0)
        services_.dialogs.message(this, QStringLiteral("有%1处无法识别，已在表中标出").arg(n), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
}

ReplayResult FrmReview::recover(const QString& journalPath)
{
    // After replay, the strip is redrawn and any restored selection is shown in the table.
    const ReplayResult result = document.replayJournal(journalPath);
    showAllOnStrip();
    if (document.selection().row >= 0)
        selectionRestored(document.selection());
    showTitle();
    updateButtons();
    return result;
}

void FrmReview::chooseMedia()
{
    const QString srt = QFileInfo(document.path()).absoluteFilePath();
    // The media remembered for this file comes first, then a media file of the same name beside
    // it, and only then the open dialog.
    QString media = rememberedMedia(srt);
    if (media.isEmpty())
        media = mediaBeside(srt);
    if (media.isEmpty()) {
        openMediaDialog();
        return;
    }
    setMedia(media);
}

void FrmReview::openMediaDialog()
{
    FileDialogRequest req;
    req.title = QStringLiteral("打开音、视频文件");
    // The dialog starts in the last media folder, or in the subtitle file's folder when no media
    // folder has been recorded.
    req.startFolder = services_.lastFolders.media.isEmpty() ? folderOf(document.path()) : services_.lastFolders.media;
    const QString chosen = services_.dialogs.showOpen(this, req).value_or(QString());
    if (chosen.isEmpty())
        return;
    openMedia(chosen);
}

void FrmReview::openMedia(const QString& mediaPath)
{
    // Drops come through here as well, so they also update the last media folder.
    services_.lastFolders.media = folderOf(mediaPath);
    setMedia(mediaPath);
}

void FrmReview::setMedia(const QString& mediaPath)
{
    // An empty path, a URL the player rejects or a failed stop all clear the media. The message is
    // skipped for an empty path or a missing player.
    if (mediaPath.isEmpty() || !MediaPlayer1->setUrl(mediaPath) || !MediaPlayer1->stop()) {
        if (!mediaPath.isEmpty() && !MediaPlayer1->playerMissing())
            services_.dialogs.message(this, QStringLiteral("非法视频/音频文件!"), MsgIcon::Exclamation, MsgButtons::Ok);
        media_.clear();
        speechMedia(QString());
        updateButtons();
        return;
    }
    media_ = mediaPath;
    // The entries drawn over the picture from the start (hidden when off).
    if (refreshSubtitles())
        MediaPlayer1->setSubtitleFile(subtitlePath());
    // New media takes its subtitle visibility from the checkbox and its speed from the speed
    // combo.
    MediaPlayer1->setSubtitlesVisible(ChkSubtitles->isChecked());
    MediaPlayer1->setSpeed(speedAt(CboSpeed->currentIndex()));
    speechMedia(media_);
    remember();
    updateButtons();
}

bool FrmReview::hasMedia() const { return !media_.isEmpty(); }

// A rate of 0 or less counts as 24. The model is told only when the rate actually changes.
void FrmReview::takeFrameRate(double fps)
{
    // Gaps are counted in the media's frames once the player knows them.
    const double rate = fps > 0 ? fps : 24;
    if (rate != limits_.frameRate) {
        limits_.frameRate = rate;
        model->setLimits(limits_);
    }
}

// Reads as "校对字幕 - name", with " *" appended while there are unsaved changes.
void FrmReview::showTitle()
{
    const QString name = document.path().isEmpty() ? QString() : QFileInfo(document.path()).fileName();
    setWindowTitle(kTitle + name + (document.isModified() ? QStringLiteral(" *") : QString()));
}

// Blocking signals sets the action's state without running its handlers; the matching box is named
// "Chk" plus the name, for example "ChkSubtitles".
void FrmReview::setSwitch(const QString& name, bool on)
{
    QAction* a = action(name);
    const QSignalBlocker quiet(a);
    a->setChecked(on);
    // Its box follows, quietly too.
    if (auto* box = findChild<QCheckBox*>(QStringLiteral("Chk") + name)) {
        const QSignalBlocker quietBox(box);
        box->setChecked(on);
    }
}

// The frame rate taken from the media survives a change of preset and replaces the rate the preset
// brings.
void FrmReview::chooseLimits()
{
    const int index = CboLimits->currentIndex();
    services_.settings.setValue(kLimitsKey, index);
    const double rate = limits_.frameRate;
    limits_ = limitsWithSettings(limitPresets().value(index), index, services_.settings);
    limits_.frameRate = rate;
    model->setLimits(limits_);
}

// ---- subtitles over the video ----------------------------------------------------

QString FrmReview::subtitlePath() const { return workFilePath(services_.folder.path(), kReviewSubtitles); }

void FrmReview::subtitlesChanged()
{
    // Nothing is scheduled without media, with subtitles hidden, or while a write is already
    // pending.
    if (hasMedia() && ChkSubtitles->isChecked() && !Timer_Subtitles->isActive())
        Timer_Subtitles->start();
}

bool FrmReview::refreshSubtitles()
{
    // Stopping the timer cancels a pending write that this call makes redundant. When the write
    // fails, the player is not reloaded and false is returned, so setMedia then skips
    // setSubtitleFile.
    Timer_Subtitles->stop();
    // What 保存 writes, as UTF-8.
    if (!writeAtomic(subtitlePath(), subtitleFileBytes(document.document()), Durability::RenameOnly))
        return false;
    if (hasMedia())
        MediaPlayer1->reloadSubtitles();
    return true;
}

void FrmReview::showSubtitles(bool on)
{
    // The choice is saved even when no media is loaded.
    services_.settings.setValue(kSubtitlesKey, on);
    if (!hasMedia())
        return;
    // Changes made while they were hidden are drawn as they come back.
    if (on)
        refreshSubtitles();
    MediaPlayer1->setSubtitlesVisible(on);
}

// The document stops using the path before the file is removed.
void FrmReview::discardJournal()
{
    const QString journal = document.journalPath();
    document.setJournalPath(QString());
    if (!journal.isEmpty())
        QFile::remove(journal);
}

// Nothing is stopped or removed until leaving is agreed, so a refusal leaves the form exactly as
// it was; after that, the timers, key listening, work subtitle file, waveform and player are shut
// down before the main menu is requested.
bool FrmReview::unload()
{
    if (!agreeToLeave())
        return false;
    leaveAgreed_ = true;
    // Nothing unsaved remains to recover.
    discardJournal();
    Timer1->stop();
    remark->stopListening();
    Timer_Subtitles->stop();
    QFile::remove(subtitlePath());
    Waveform->cancel();
    MediaPlayer1->stop();
    emit mainMenuRequested();
    return true;
}

bool FrmReview::eventFilter(QObject* watched, QEvent* event)
{
    // The strip is placed again whenever its host is resized. Table key presses go to moveByKey
    // first and are consumed when it handles them.
    if (watched == stripHost_ && event->type() == QEvent::Resize) {
        Waveform->placeStrip();
    } else if (watched == TblEntries && event->type() == QEvent::KeyPress) {
        if (moveByKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return Form::eventFilter(watched, event);
}

} // namespace velmora
