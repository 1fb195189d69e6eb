#include "review/frmreview.h"

#include "formats/atomicwrite.h"
#include "formats/savenames.h"
#include "formats/srtreader.h"
#include "formats/workfiles.h"
#include "review/entrydelegate.h"
#include "review/entrytools.h"
#include "review/problemfilter.h"
#include "review/remarksession.h"
#include "review/reviewsettings.h"
#include "review/reviewtablemodel.h"
#include "waveform/waveformpanel.h"
#include "window/speedchoice.h"
#include "window/srtfiletypes.h"
#include "window/texts.h"

#include <QAccessible>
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

qint64 toMs(double seconds) { return std::llround(seconds * 1000); }

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& spoken = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(spoken.isEmpty() ? caption : spoken);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(caption);
    return c;
}

} // namespace

QStringList reviewMediaExtensions()
{
    return {QStringLiteral("mp4"),  QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("mov"),
            QStringLiteral("webm"), QStringLiteral("flv"), QStringLiteral("wmv"), QStringLiteral("mpg"),
            QStringLiteral("ts"),   QStringLiteral("m4v"), QStringLiteral("mp3"), QStringLiteral("wav"),
            QStringLiteral("flac"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("ogg"),
            QStringLiteral("opus"), QStringLiteral("wma"), QStringLiteral("ape")};
}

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
    services_.keys.beginMarking();
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    // A size that fits the screen, whatever it is.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(qMin(1100, screen.width() * 9 / 10), qMin(760, screen.height() * 9 / 10));
    setMinimumSize(640, 480);
    showTitle();
    updateButtons();
}

FrmReview::~FrmReview()
{
    if (Waveform)
        Waveform->cancel();
    services_.keys.endMarking();
}

void FrmReview::buildForm()
{
    model = new ReviewTableModel(&document, this);

    // The player with its controls, and the switches under it.
    QWidget* playerBox = new QWidget(this);
    playerBox->setObjectName(QStringLiteral("PlayerBox"));
    MediaPlayer1 = services_.players.create(playerBox);
    QWidget* playerWidget = MediaPlayer1->widget();
    playerWidget->setObjectName(QStringLiteral("MediaPlayer1"));
    playerWidget->setMinimumSize(320, 200);
    playerWidget->setToolTip(QStringLiteral("播放器"));

    CmdOpenMedia = makeButton(this, "CmdOpenMedia", QStringLiteral("打开音、视频文件"));
    CmdPlay = makeButton(this, "CmdPlay", QStringLiteral("播放本条"));
    ChkLoop = makeCheckBox(this, "ChkLoop", QStringLiteral("循环"));
    CmdStartEarlier = makeButton(this, "CmdStartEarlier", QStringLiteral("开始-0.1s"), QStringLiteral("开始提前0.1秒"));
    CmdStartLater = makeButton(this, "CmdStartLater", QStringLiteral("开始+0.1s"), QStringLiteral("开始推后0.1秒"));
    CmdEndEarlier = makeButton(this, "CmdEndEarlier", QStringLiteral("结束-0.1s"), QStringLiteral("结束提前0.1秒"));
    CmdEndLater = makeButton(this, "CmdEndLater", QStringLiteral("结束+0.1s"), QStringLiteral("结束推后0.1秒"));
    CmdPrevProblem = makeButton(this, "CmdPrevProblem", QStringLiteral("上一个问题"));
    CmdNextProblem = makeButton(this, "CmdNextProblem", QStringLiteral("下一个问题"));
    CmdUndo = makeButton(this, "CmdUndo", QStringLiteral("撤销"));
    CmdRedo = makeButton(this, "CmdRedo", QStringLiteral("重做"));
    CmdSave = makeButton(this, "CmdSave", QStringLiteral("保存"));
    CmdSaveAs = makeButton(this, "CmdSaveAs", QStringLiteral("另存为"));
    CmdFixFast = makeButton(this, "CmdFixFast", timingFixName(TimingFix::ExtendTooFast));
    CmdFixFast->setToolTip(QStringLiteral("读速超标的字幕把结束时间后延（最多0.5秒，并与下一条保持最小间隔）"));
    CmdFixGaps = makeButton(this, "CmdFixGaps", timingFixName(TimingFix::CloseShortGaps));
    CmdFixGaps->setToolTip(QStringLiteral("与下一条的间隔短于0.5秒（12帧）时，移动结束时间使间隔恰为最小间隔"));
    CmdFixOverlaps = makeButton(this, "CmdFixOverlaps", timingFixName(TimingFix::RemoveOverlaps));
    CmdFixOverlaps->setToolTip(QStringLiteral("结束时间越过下一条开始时，改为下一条开始前的最小间隔处"));
    CmdFixShort = makeButton(this, "CmdFixShort", timingFixName(TimingFix::MinimumDuration));
    CmdFixShort->setToolTip(QStringLiteral("时长不足最短时长的字幕在间隔允许的范围内延长结束时间"));
    CmdSplit = makeButton(this, "CmdSplit", QStringLiteral("拆分"), QStringLiteral("拆分本条"));
    CmdSplit->setToolTip(
        QStringLiteral("在播放位置（或正中）把本条拆成两条；文字在文本格的光标处、换行处或中间的逗号处分开"));
    CmdMerge = makeButton(this, "CmdMerge", QStringLiteral("合并"), QStringLiteral("与下一条合并"));
    CmdMerge->setToolTip(QStringLiteral("本条与下一条合成一条，文字换行相接"));
    CmdInsert = makeButton(this, "CmdInsert", QStringLiteral("插入"), QStringLiteral("在本条后插入"));
    CmdInsert->setToolTip(QStringLiteral("在本条之后的空隙里插入一条空字幕"));
    CmdDelete = makeButton(this, "CmdDelete", QStringLiteral("删除"), QStringLiteral("删除选中的字幕"));
    ChkProblemsOnly = makeCheckBox(this, "ChkProblemsOnly", QStringLiteral("只看有问题的"));
    ChkSubtitles = makeCheckBox(this, "ChkSubtitles", QStringLiteral("显示字幕"));
    ChkSubtitles->setToolTip(QStringLiteral("在画面上显示字幕，与保存后观众看到的一样"));
    CmdLocate = makeButton(this, "CmdLocate", QStringLiteral("定位到当前"));
    CmdLocate->setToolTip(QStringLiteral("选中播放位置所在的字幕"));
    CmdShift = makeButton(this, "CmdShift", QStringLiteral("整体平移…"), QStringLiteral("整体平移"));
    CmdShift->setToolTip(QStringLiteral("把全部、选中的或从选中的一条到末尾的字幕提前或推后"));
    CmdAlign = makeButton(this, "CmdAlign", QStringLiteral("以当前位置对齐"));
    CmdAlign->setToolTip(QStringLiteral("选中一条，播放到它应开始的地方后按此键：一个对齐点平移全部字幕，"
                                        "第二个对齐点按两点线性伸缩（帧率不同的片子）"));
    ChkWaveform = makeCheckBox(this, "ChkWaveform", QStringLiteral("显示波形"));
    ChkSnap = makeCheckBox(this, "ChkSnap", QStringLiteral("吸附到语音边界"));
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
    LblStatus = new QLabel(this);
    LblStatus->setObjectName(QStringLiteral("LblStatus"));
    LblStatus->setTextFormat(Qt::PlainText);

    TblEntries = new QTableView(this);
    TblEntries->setObjectName(QStringLiteral("TblEntries"));
    TblEntries->setAccessibleName(QStringLiteral("字幕条目"));
    filter = new ProblemFilterModel(model, this);
    TblEntries->setModel(filter);
    auto* delegate = new EntryDelegate(TblEntries);
    delegate->cursorMoved = [this](const QModelIndex& index, int position, const QString& text) {
        textCursor_ = {QPersistentModelIndex(index), position, text};
    };
    TblEntries->setItemDelegate(delegate);
    TblEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected for the tools (Shift and Ctrl with a click).
    TblEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TblEntries->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    TblEntries->setWordWrap(true);
    TblEntries->setAlternatingRowColors(false);
    TblEntries->verticalHeader()->hide();
    // Row heights follow their lines only for rows that hold several; a
    // whole-table resize to contents would read every row.
    TblEntries->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TblEntries->horizontalHeader()->setStretchLastSection(true);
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
    stripHost_->setFixedHeight(0);
    stripHost_->installEventFilter(this);
    auto* stripSettings = new ReviewStripSettings(services_.settings);
    Waveform = new WaveformPanel(*stripHost_, *MediaPlayer1, *stripSettings);
    connect(Waveform, &QObject::destroyed, this, [stripSettings] { delete stripSettings; });
    remark = new RemarkSession(document, *model, *MediaPlayer1, *this, services_.dialogs, services_.settings, this);
    remark->setWaveform(Waveform);
    connect(remark, &RemarkSession::frameRateSeen, this, &FrmReview::takeFrameRate);
    tools = new EntryTools(document, *MediaPlayer1, *this, services_.dialogs, this);

    auto* playerColumn = new QVBoxLayout;
    playerBox->setLayout(new QVBoxLayout);
    playerBox->layout()->setContentsMargins(0, 0, 0, 0);
    playerBox->layout()->addWidget(playerWidget);
    playerColumn->addWidget(playerBox, 1);
    auto* switches = new QHBoxLayout;
    switches->addWidget(ChkSubtitles);
    switches->addWidget(ChkWaveform);
    switches->addWidget(ChkSnap);
    switches->addStretch(1);
    switches->addWidget(LblSpeed);
    switches->addWidget(CboSpeed);
    playerColumn->addLayout(switches);
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(CmdOpenMedia);
    openRow->addStretch(1);
    openRow->addWidget(LblLimits);
    openRow->addWidget(CboLimits);
    playerColumn->addLayout(openRow);

    auto* playRow = new QHBoxLayout;
    playRow->addWidget(CmdPlay);
    playRow->addWidget(ChkLoop);
    playRow->addSpacing(12);
    playRow->addWidget(CmdStartEarlier);
    playRow->addWidget(CmdStartLater);
    playRow->addWidget(CmdEndEarlier);
    playRow->addWidget(CmdEndLater);
    playRow->addSpacing(12);
    playRow->addWidget(CmdPrevProblem);
    playRow->addWidget(CmdNextProblem);
    playRow->addStretch(1);
    playRow->addWidget(CmdUndo);
    playRow->addWidget(CmdRedo);
    playRow->addSpacing(12);
    playRow->addWidget(CmdSave);
    playRow->addWidget(CmdSaveAs);

    auto* top = new QHBoxLayout;
    top->addLayout(playerColumn, 2);
    auto* help = new QLabel(
        QStringLiteral("选中一条后按“播放本条”（或回车、双击）试听；播放时F9重标开始，F10重标结束并转到下一条。"
                       "F8转到下一个问题，Shift+F8转到上一个。"),
        this);
    help->setObjectName(QStringLiteral("LblHelp"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::PlainText);
    auto* side = new QVBoxLayout;
    side->addWidget(help);
    side->addWidget(LblStatus);
    side->addStretch(1);
    top->addLayout(side, 3);

    auto* fixRow = new QHBoxLayout;
    auto* fixLabel = new QLabel(QStringLiteral("修正："), this);
    fixLabel->setObjectName(QStringLiteral("LblFix"));
    fixRow->addWidget(fixLabel);
    for (QPushButton* b : {CmdFixFast, CmdFixGaps, CmdFixOverlaps, CmdFixShort})
        fixRow->addWidget(b);
    fixRow->addSpacing(12);
    fixRow->addWidget(CmdShift);
    fixRow->addWidget(CmdAlign);
    fixRow->addStretch(1);
    auto* editRow = new QHBoxLayout;
    for (QPushButton* b : {CmdSplit, CmdMerge, CmdInsert, CmdDelete})
        editRow->addWidget(b);
    editRow->addSpacing(12);
    editRow->addWidget(ChkProblemsOnly);
    editRow->addWidget(CmdLocate);
    editRow->addStretch(1);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 2);
    all->addLayout(playRow);
    all->addWidget(TblEntries, 5);
    all->addLayout(fixRow);
    all->addLayout(editRow);
    all->addWidget(stripHost_);

    // The tab chain in reading order.
    QWidget* chain[] = {playerWidget, ChkSubtitles,   ChkWaveform,    ChkSnap,         CboSpeed,        CmdOpenMedia,
                        CboLimits,    CmdPlay,        ChkLoop,        CmdStartEarlier, CmdStartLater,   CmdEndEarlier,
                        CmdEndLater,  CmdPrevProblem, CmdNextProblem, CmdUndo,         CmdRedo,         CmdSave,
                        CmdSaveAs,    TblEntries,     CmdFixFast,     CmdFixGaps,      CmdFixOverlaps,  CmdFixShort,
                        CmdSplit,     CmdMerge,       CmdInsert,      CmdDelete,       ChkProblemsOnly, CmdLocate};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &FrmReview::playbackTick);
    Timer1->start();
    remark->listenTo(services_.keys.notifier());
    Timer_Subtitles = new QTimer(this);
    Timer_Subtitles->setObjectName(QStringLiteral("Timer_Subtitles"));
    Timer_Subtitles->setSingleShot(true);
    Timer_Subtitles->setInterval(kSubtitleDelayMs);
    connect(Timer_Subtitles, &QTimer::timeout, this, &FrmReview::refreshSubtitles);

    connect(CmdPlay, &QPushButton::clicked, this, &FrmReview::playSelected);
    connect(ChkLoop, &QCheckBox::toggled, remark, &RemarkSession::setLooping);
    connect(CmdStartEarlier, &QPushButton::clicked, this, [this] { remark->nudge(true, -0.1); });
    connect(CmdStartLater, &QPushButton::clicked, this, [this] { remark->nudge(true, 0.1); });
    connect(CmdEndEarlier, &QPushButton::clicked, this, [this] { remark->nudge(false, -0.1); });
    connect(CmdEndLater, &QPushButton::clicked, this, [this] { remark->nudge(false, 0.1); });
    connect(CmdPrevProblem, &QPushButton::clicked, this, [this] { nextProblem(-1); });
    connect(CmdNextProblem, &QPushButton::clicked, this, [this] { nextProblem(1); });
    connect(CmdUndo, &QPushButton::clicked, document.undoStack(), &QUndoStack::undo);
    connect(CmdRedo, &QPushButton::clicked, document.undoStack(), &QUndoStack::redo);
    connect(CmdSave, &QPushButton::clicked, this, &FrmReview::save);
    connect(CmdSaveAs, &QPushButton::clicked, this, &FrmReview::saveAs);
    connect(CmdOpenMedia, &QPushButton::clicked, this, &FrmReview::openMediaDialog);
    connect(CmdFixFast, &QPushButton::clicked, this, [this] { applyFix(TimingFix::ExtendTooFast); });
    connect(CmdFixGaps, &QPushButton::clicked, this, [this] { applyFix(TimingFix::CloseShortGaps); });
    connect(CmdFixOverlaps, &QPushButton::clicked, this, [this] { applyFix(TimingFix::RemoveOverlaps); });
    connect(CmdFixShort, &QPushButton::clicked, this, [this] { applyFix(TimingFix::MinimumDuration); });
    connect(CmdSplit, &QPushButton::clicked, this, &FrmReview::splitSelected);
    connect(CmdMerge, &QPushButton::clicked, this, &FrmReview::mergeSelected);
    connect(CmdInsert, &QPushButton::clicked, this, &FrmReview::insertAfterSelected);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmReview::deleteSelected);
    connect(ChkProblemsOnly, &QCheckBox::toggled, this, &FrmReview::showProblemsOnly);
    connect(ChkSubtitles, &QCheckBox::toggled, this, &FrmReview::showSubtitles);
    connect(CmdLocate, &QPushButton::clicked, this, &FrmReview::locateCurrent);
    connect(CmdShift, &QPushButton::clicked, tools, &EntryTools::shiftDialog);
    connect(CmdAlign, &QPushButton::clicked, this, &FrmReview::alignToPlayPosition);
    // A screen reader's toggle changes the state without a click: act on the state.
    connect(ChkWaveform, &QCheckBox::toggled, this, [this](bool on) {
        Waveform->setShown(on);
        stripHost_->setFixedHeight(on ? WaveformPanel::kStripHeight : 0);
        Waveform->placeStrip();
        showAllOnStrip();
    });
    connect(ChkSnap, &QCheckBox::toggled, this, [this](bool on) { Waveform->setSnapping(on); });
    connect(CboSpeed, &QComboBox::currentIndexChanged, this, [this](int i) { MediaPlayer1->setSpeed(speedAt(i)); });
    connect(CboLimits, &QComboBox::currentIndexChanged, this, &FrmReview::chooseLimits);

    connect(TblEntries, &QTableView::doubleClicked, this, [this](const QModelIndex&) { playSelected(); });
    connect(TblEntries->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        const qsizetype row = filter->sourceRow(i);
        // The selected rows come with the selection's own signal.
        document.setSelection({row, i.column(), document.selection().rows});
        updateButtons();
        // The row worked on stays shown while the flagged ones alone are;
        // pinned once the view is done with the move.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const qsizetype now = selectedRow(); now >= 0)
                    filter->setPinnedRow(now);
            },
            Qt::QueuedConnection);
    });
    connect(TblEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        ReviewSelection now = document.selection();
        now.rows = tools->toolRows();
        document.setSelection(now);
        updateButtons();
    });
    connect(TblEntries->verticalScrollBar(), &QScrollBar::actionTriggered, remark, &RemarkSession::setUserScrolled);

    QUndoStack* undo = document.undoStack();
    connect(undo, &QUndoStack::indexChanged, this, [this] {
        updateButtons();
        showTitle();
    });
    connect(undo, &QUndoStack::cleanChanged, this, [this] { showTitle(); });
    connect(&document, &ReviewDocument::selectionRestored, this, &FrmReview::selectionRestored);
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
    connect(&document, &ReviewDocument::entriesChanged, this, &FrmReview::subtitlesChanged);
    connect(&document, &ReviewDocument::documentReset, this, &FrmReview::subtitlesChanged);
    // A change of several entries redraws the strip once, at its end.
    connect(&document, &ReviewDocument::batchBegun, this, [this] { inBatch_ = true; });
    connect(&document, &ReviewDocument::batchEnded, this, [this] {
        inBatch_ = false;
        showAllOnStrip();
    });
    connect(&document, &ReviewDocument::documentReset, this, [this] { showAllOnStrip(); });
    connect(&document, &ReviewDocument::journalWriteFailed, this,
            [this] { LblStatus->setText(QStringLiteral("修改记录无法写入，请尽快保存！")); });

    auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::Key_F8), [this] { nextProblem(1); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), [this] { nextProblem(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { document.undoStack()->undo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { document.undoStack()->redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { document.undoStack()->redo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });

    // The remembered choices.
    {
        const QSignalBlocker quiet(CboLimits);
        const int chosen = services_.settings.value(kLimitsKey, 0).toInt();
        CboLimits->setCurrentIndex(chosen >= 0 && chosen < CboLimits->count() ? chosen : 0);
    }
    limits_ = limitsWithSettings(limitPresets().value(CboLimits->currentIndex()), CboLimits->currentIndex(),
                                 services_.settings);
    model->setLimits(limits_);
    Waveform->restore();
    {
        const QSignalBlocker quiet(ChkSubtitles);
        ChkSubtitles->setChecked(services_.settings.value(kSubtitlesKey, true).toBool());
    }
    {
        const QSignalBlocker quiet1(ChkWaveform);
        const QSignalBlocker quiet2(ChkSnap);
        ChkWaveform->setChecked(Waveform->isShown());
        ChkSnap->setChecked(Waveform->isSnapping());
    }
    stripHost_->setFixedHeight(Waveform->isShown() ? WaveformPanel::kStripHeight : 0);
}

bool FrmReview::openFile(const QString& srtPath)
{
    const SrtReadStatus status = document.open(srtPath);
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
    document.setJournalPath(workFilePath(services_.folder.path(), kReviewJournal));
    services_.settings.setValue(kLastSrtKey, QFileInfo(srtPath).absoluteFilePath());
    showTitle();
    showAllOnStrip();
    if (document.count() > 0)
        selectRow(0, ReviewTableModel::TextColumn);
    // The keys go to the table first: arrows walk it, typing edits a cell.
    TblEntries->setFocus();
    updateButtons();
    return true;
}

void FrmReview::reportUnreadable()
{
    const qsizetype n = document.unreadableCount();
    if (n > 0)
        services_.dialogs.message(this, QStringLiteral("有%1处无法识别，已在表中标出").arg(n), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
}

ReplayResult FrmReview::recover(const QString& journalPath)
{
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
    QString media;
    if (services_.settings.value(kLastSrtKey).toString() == srt) {
        const QString remembered = services_.settings.value(kLastSrtMediaKey).toString();
        if (!remembered.isEmpty() && QFileInfo(remembered).isFile())
            media = remembered;
    }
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
    req.startFolder = services_.lastFolders.media.isEmpty() ? folderOf(document.path()) : services_.lastFolders.media;
    const QString chosen = services_.dialogs.showOpen(this, req).value_or(QString());
    if (chosen.isEmpty())
        return;
    services_.lastFolders.media = folderOf(chosen);
    setMedia(chosen);
}

void FrmReview::setMedia(const QString& mediaPath)
{
    if (mediaPath.isEmpty() || !MediaPlayer1->setUrl(mediaPath) || !MediaPlayer1->stop()) {
        if (!mediaPath.isEmpty() && !MediaPlayer1->playerMissing())
            services_.dialogs.message(this, QStringLiteral("非法视频/音频文件!"), MsgIcon::Exclamation, MsgButtons::Ok);
        media_.clear();
        Waveform->setMedia(QString());
        updateButtons();
        return;
    }
    media_ = mediaPath;
    // The entries drawn over the picture from the start (hidden when off).
    if (refreshSubtitles())
        MediaPlayer1->setSubtitleFile(subtitlePath());
    MediaPlayer1->setSubtitlesVisible(ChkSubtitles->isChecked());
    MediaPlayer1->setSpeed(speedAt(CboSpeed->currentIndex()));
    Waveform->setMedia(media_, 0);
    remember();
    updateButtons();
}

void FrmReview::remember()
{
    if (document.path().isEmpty())
        return;
    services_.settings.setValue(kLastSrtKey, QFileInfo(document.path()).absoluteFilePath());
    services_.settings.setValue(kLastSrtMediaKey, media_);
}

bool FrmReview::hasMedia() const { return !media_.isEmpty(); }

int FrmReview::currentColumn() const { return qMax(0, TblEntries->currentIndex().column()); }

void FrmReview::editCell(qsizetype row, int column)
{
    TblEntries->setFocus();
    TblEntries->edit(filter->viewIndex(row, column));
}

void FrmReview::showRow(qsizetype row)
{
    if (const QModelIndex shown = filter->viewIndex(row, 0); shown.isValid())
        TblEntries->scrollTo(shown);
}

int FrmReview::textCursor(qsizetype row, const QString& text) const
{
    if (textCursor_.index.isValid() && filter->sourceRow(textCursor_.index) == row && textCursor_.text == text)
        return textCursor_.position;
    return -1;
}

void FrmReview::forgetTextCursor() { textCursor_ = {}; }

void FrmReview::showStatus(const QString& text) { LblStatus->setText(text); }

void FrmReview::takeFrameRate(double fps)
{
    // Gaps are counted in the media's frames once the player knows them.
    const double rate = fps > 0 ? fps : 24;
    if (rate != limits_.frameRate) {
        limits_.frameRate = rate;
        model->setLimits(limits_);
    }
}

void FrmReview::showTitle()
{
    const QString name = document.path().isEmpty() ? QString() : QFileInfo(document.path()).fileName();
    setWindowTitle(kTitle + name + (document.isModified() ? QStringLiteral(" *") : QString()));
}

qsizetype FrmReview::selectedRow() const { return filter->sourceRow(TblEntries->currentIndex()); }

void FrmReview::selectRow(qsizetype row, int column)
{
    if (row < 0 || row >= document.count())
        return;
    const int col = column >= 0 ? column : qMax(0, TblEntries->currentIndex().column());
    // Shown while it is worked on, flagged or not.
    filter->setPinnedRow(row);
    const QModelIndex index = filter->viewIndex(row, col);
    if (!index.isValid())
        return;
    TblEntries->setCurrentIndex(index);
    TblEntries->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TblEntries->scrollTo(index);
    document.setSelection({row, col});
    updateButtons();
}

void FrmReview::selectionRestored(ReviewSelection selection)
{
    selectRow(selection.row, selection.column);
    addToSelection(selection.rows);
}

std::vector<qsizetype> FrmReview::selectedRows() const
{
    std::vector<qsizetype> rows;
    for (const QModelIndex& i : TblEntries->selectionModel()->selectedRows())
        if (const qsizetype row = filter->sourceRow(i); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FrmReview::selectRows(const std::vector<qsizetype>& rows)
{
    if (rows.empty())
        return;
    selectRow(rows.front());
    addToSelection(rows);
}

void FrmReview::addToSelection(const std::vector<qsizetype>& rows)
{
    QItemSelection more;
    for (const qsizetype row : rows) {
        const QModelIndex first = filter->viewIndex(row, 0);
        if (first.isValid())
            more.select(first, filter->viewIndex(row, ReviewTableModel::ColumnCount - 1));
    }
    TblEntries->selectionModel()->select(more, QItemSelectionModel::Select);
}

void FrmReview::updateButtons()
{
    const bool row = selectedRow() >= 0;
    const bool player = hasMedia();
    CmdPlay->setEnabled(row && player);
    ChkLoop->setEnabled(player);
    for (QPushButton* b : {CmdStartEarlier, CmdStartLater, CmdEndEarlier, CmdEndLater})
        b->setEnabled(row);
    CmdUndo->setEnabled(document.undoStack()->canUndo());
    CmdRedo->setEnabled(document.undoStack()->canRedo());
    ChkWaveform->setEnabled(player);
    ChkSnap->setEnabled(player);
    ChkSubtitles->setEnabled(player);
    CboSpeed->setEnabled(player);
    const bool anyProblem = document.count() > 0;
    CmdNextProblem->setEnabled(anyProblem);
    CmdPrevProblem->setEnabled(anyProblem);
    CmdSave->setEnabled(!document.path().isEmpty());
    CmdSaveAs->setEnabled(!document.path().isEmpty());
    for (QPushButton* b : {CmdFixFast, CmdFixGaps, CmdFixOverlaps, CmdFixShort})
        b->setEnabled(document.count() > 0);
    CmdSplit->setEnabled(row);
    CmdMerge->setEnabled(row && selectedRow() + 1 < document.count());
    CmdInsert->setEnabled(!document.path().isEmpty());
    CmdDelete->setEnabled(row || !TblEntries->selectionModel()->selectedRows().isEmpty());
    CmdLocate->setEnabled(player && document.count() > 0);
    CmdShift->setEnabled(document.count() > 0);
    CmdAlign->setEnabled(player && row);
}

void FrmReview::chooseLimits()
{
    const int index = CboLimits->currentIndex();
    services_.settings.setValue(kLimitsKey, index);
    const double rate = limits_.frameRate;
    limits_ = limitsWithSettings(limitPresets().value(index), index, services_.settings);
    limits_.frameRate = rate;
    model->setLimits(limits_);
}

// ---- the tools ----------------------------------------------------------------

void FrmReview::showProblemsOnly(bool on)
{
    const qsizetype row = selectedRow();
    {
        const QSignalBlocker quiet(ChkProblemsOnly);
        ChkProblemsOnly->setChecked(on);
    }
    filter->setPinnedRow(row);
    filter->setProblemsOnly(on);
    if (row >= 0)
        selectRow(row);
    updateButtons();
}

void FrmReview::locateCurrent()
{
    if (!hasMedia() || document.count() == 0)
        return;
    const qint64 ms = toMs(MediaPlayer1->currentPosition());
    qsizetype row = remark->rowAt(ms);
    if (row < 0) {
        // Between entries: the next one to come, or the last one.
        row = 0;
        while (row < document.count() && document.entry(row).startMs <= ms)
            ++row;
        row = qMin(row, document.count() - 1);
    }
    remark->followAgain();
    selectRow(row);
    TblEntries->setFocus();
}

// ---- subtitles over the video ----------------------------------------------------

QString FrmReview::subtitlePath() const { return workFilePath(services_.folder.path(), kReviewSubtitles); }

void FrmReview::subtitlesChanged()
{
    if (hasMedia() && ChkSubtitles->isChecked() && !Timer_Subtitles->isActive())
        Timer_Subtitles->start();
}

bool FrmReview::refreshSubtitles()
{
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
    services_.settings.setValue(kSubtitlesKey, on);
    if (!hasMedia())
        return;
    // Changes made while they were hidden are drawn as they come back.
    if (on)
        refreshSubtitles();
    MediaPlayer1->setSubtitlesVisible(on);
}

void FrmReview::nextProblem(int direction)
{
    const qsizetype n = document.count();
    if (n == 0)
        return;
    const qsizetype from = selectedRow();
    for (qsizetype step = 1; step <= n; ++step) {
        qsizetype row = ((from < 0 ? (direction > 0 ? -1 : 0) : from) + direction * step) % n;
        if (row < 0)
            row += n;
        if (model->data(model->index(int(row), 0), ReviewTableModel::FlaggedRole).toBool()) {
            selectRow(row, ReviewTableModel::ProblemsColumn);
            playSelected();
            return;
        }
    }
    QApplication::beep();
}

// ---- the strip ----------------------------------------------------------------

void FrmReview::showAllOnStrip()
{
    if (!Waveform || !Waveform->isShown())
        return;
    QVector<WaveformStrip::Span> spans;
    spans.reserve(document.count());
    for (qsizetype i = 0; i < document.count(); ++i) {
        const SrtEntry& e = document.entry(i);
        if (!e.unreadable)
            spans.append({e.startMs / 1000.0, e.endMs / 1000.0, int(i + 1)});
    }
    Waveform->strip()->setTimedLines(std::move(spans));
}

void FrmReview::updateStrip(qsizetype first, qsizetype last)
{
    if (!Waveform || !Waveform->isShown())
        return;
    // The strip takes one line quickly, several only as a whole new list.
    if (last > first) {
        showAllOnStrip();
        return;
    }
    for (qsizetype i = first; i <= last && i < document.count(); ++i) {
        const SrtEntry& e = document.entry(i);
        if (!e.unreadable)
            Waveform->strip()->putTimedLine({e.startMs / 1000.0, e.endMs / 1000.0, int(i + 1)});
    }
}

// ---- saving -------------------------------------------------------------------

bool FrmReview::save()
{
    if (document.path().isEmpty())
        return false;
    if (!document.save()) {
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }
    remember();
    showTitle();
    services_.dialogs.message(this, kSaveDone, MsgIcon::Information, MsgButtons::Ok);
    return true;
}

bool FrmReview::saveAs()
{
    const ImportEncoding current = document.document().encoding;
    const bool utf8 = current == ImportEncoding::Utf8 || current == ImportEncoding::Utf8Bom;
    FileDialogRequest req;
    req.title = QStringLiteral("另存为");
    req.filter = kSrtFileTypes;
    req.fileType = utf8 ? 1 : 0;
    req.startFolder = folderOf(document.path());
    req.proposedName = QFileInfo(document.path()).fileName();
    for (;;) {
        const SaveChoice choice = services_.dialogs.showSave(this, req).value_or(SaveChoice());
        if (choice.fileName.isEmpty())
            return false;
        req.fileType = choice.fileType;
        const QString destination = withDefaultExtension(choice.fileName, kSrtExtension);
        if (isWorkFile(destination, services_.folder.path())) {
            services_.dialogs.message(this, kWorkFileRefused, MsgIcon::Exclamation, MsgButtons::Ok);
            continue;
        }
        if (QFileInfo(destination).isFile() &&
            QFileInfo(destination).absoluteFilePath() != QFileInfo(document.path()).absoluteFilePath() &&
            services_.dialogs.askBeforeLoss(this, kOverwriteQuestion) != MsgResult::Yes)
            continue;
        services_.settings.setSrtEncoding(srtEncodingOfType(choice.fileType));
        // The chosen type decides unless it is the file's own kind already
        // (a file with a mark keeps its mark).
        std::optional<ImportEncoding> encoding;
        const bool wantUtf8 = choice.fileType == 1;
        if (wantUtf8 != utf8)
            encoding = wantUtf8 ? ImportEncoding::Utf8 : ImportEncoding::Gbk;
        if (!document.saveAs(destination, encoding)) {
            services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
            return false;
        }
        remember();
        showTitle();
        services_.dialogs.message(this, kSaveDone, MsgIcon::Information, MsgButtons::Ok);
        return true;
    }
}

void FrmReview::discardJournal()
{
    const QString journal = document.journalPath();
    document.setJournalPath(QString());
    if (!journal.isEmpty())
        QFile::remove(journal);
}

bool FrmReview::unload()
{
    if (!leaveAgreed_ && document.isModified()) {
        if (services_.dialogs.askBeforeLoss(this, kDiscardQuestion) != MsgResult::Yes)
            return false;
        leaveAgreed_ = true;
    }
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
    if (watched == stripHost_ && event->type() == QEvent::Resize) {
        Waveform->placeStrip();
    } else if (watched == TblEntries && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter) {
            playSelected();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteSelected();
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

} // namespace velmora
