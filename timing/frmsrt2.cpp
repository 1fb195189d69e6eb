#include "timing/frmsrt2.h"
#include "timing/frmsrt2marks.h"

#include "formats/atomicwrite.h"
#include "formats/savenames.h"
#include "formats/srt.h"
#include "formats/textfile.h"
#include "platform/displaytext.h"
#include "platform/fonts.h"
#include "platform/keystate.h"
#include "waveform/speech.h"
#include "waveform/speechalignment.h"
#include "waveform/speechanalysis.h"
#include "waveform/waveformpanel.h"
#include "window/controltable.h"
#include "window/filedrop.h"
#include "window/hotkeys.h"
#include "window/layout.h"
#include "window/linefit.h"
#include "window/look.h"
#include "window/mediafiletypes.h"
#include "window/playbackkeys.h"
#include "window/presstime.h"
#include "window/speedchoice.h"
#include "window/taborder.h"
#include "window/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSessionManager>
#include <QTimer>

#include <cmath>
#include <limits>

namespace velmora {

using namespace frmsrt2;

namespace {

const QString kStartCaption = QStringLiteral("开始");
const QString kContinueCaption = QStringLiteral("继续");
const QString kBadMedia = QStringLiteral("非法视频/音频文件!");
const QString kDiscardQuestion = QStringLiteral("计时结果尚未保存，确定要放弃吗？");
const QString kDiscardTextQuestion = QStringLiteral("字幕文本尚未保存，确定要放弃吗？");
const QString kTimingDone = QStringLiteral("SRT字幕文件制作完成，请单击“完成”按钮以保存");

const QColor kRed(0xFF, 0x00, 0x00);

std::function<void(QLabel&)> labelLook(const QColor& colour, Qt::Alignment align)
{
    return [colour, align](QLabel& l) {
        l.setAlignment(align);
        setLabelLook(&l, colour, true);
    };
}

// A line is shown as typed, never as markup.
std::function<void(QLabel&)> lineLook(const QColor& colour)
{
    return [colour](QLabel& l) {
        l.setAlignment(Qt::AlignCenter);
        setLabelLook(&l, colour, true);
        l.setWordWrap(true);
        l.setTextFormat(Qt::PlainText);
    };
}

// Start and pause share a place: the focus goes with it from the one hidden
// to the one shown, rather than on to the next button.
void swapShown(QPushButton* hidden, QPushButton* shown)
{
    const bool focused = hidden->hasFocus();
    shown->show();
    if (focused)
        shown->setFocus(Qt::OtherFocusReason);
    hidden->hide();
}

// Tab reaches the switches; a click leaves the focus where it was.
void tabOnly(QWidget& w) { w.setFocusPolicy(Qt::TabFocus); }

} // namespace

FrmSrt_2::FrmSrt_2(const Services& services) : Form(QStringLiteral("FrmSrt_2")), services_(services)
{
    // While this form is open, F9/F10 are asked of the desktop where it must grant them.
    services_.keys.beginMarking();
    setWindowTitle(QStringLiteral("SRT制作 - Step 2"));
    setClientSizeTwips(10395, 5130, Border::Sizable);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    using F = FrmSrt_2;
    const FontSpec song105{kSong, 10.5};
    const FontSpec song12{kSong, 12};
    const FontSpec hei18{kHei, 18};
    const auto black = labelLook(kBlack, Qt::AlignLeft | Qt::AlignTop);
    const auto blackRight = labelLook(kBlack, Qt::AlignRight | Qt::AlignTop);
    const auto lineLabel = lineLook(kGrey);
    const auto speedLabel = labelLook(kBlack, Qt::AlignRight | Qt::AlignVCenter);
    // clang-format off
    buildControls(*this,
        // Larger than the form on purpose; the form clips it.
        image(&F::Image1, "Image1", timingBackdrop(), {0, 0, 12000, 6915}),
        button(&F::CmdFont, "CmdFont", "字体设置", {120, 120, 1095, 495}, song105, Start::Shown, &F::chooseFont),
        button(&F::CmdSrtAdd, "CmdSrtAdd", "在当前行后添加字幕", {1320, 120, 2055, 495}, song105, Start::Shown, &F::insertLine),
        button(&F::CmdSrtDel, "CmdSrtDel", "删除下一行字幕", {3480, 120, 1695, 495}, song105, Start::Shown, &F::deleteNextLine),
        // In the free stretch of the top row: the lines go back to step 1 to be mended.
        button(&F::CmdBackStep, "CmdBackStep", "返回上一步", {5280, 120, 1335, 495}, song105, Start::Shown, &F::backStep),
        label(&F::Lbl1, "Lbl1", "当前位置：", {7200, 240, 1215, 255}, song12, Start::Shown, nullptr, black),
        label(&F::LblNow, "LblNow", kZeroTimeCode, {8400, 240, 1575, 255}, song12, Start::Shown, nullptr, blackRight),
        player(&F::MediaPlayer1, "MediaPlayer1", {120, 960, 3375, 3015}, services_.players),
        label(&F::Label1, "Label1", "", {3720, 960, 6495, 855}, hei18, Start::Shown, nullptr, lineLabel),
        label(&F::Label2, "Label2", "", {3720, 2040, 6495, 855}, hei18, Start::Shown, nullptr, lineLabel),
        label(&F::Label3, "Label3", "", {3720, 3120, 6495, 855}, hei18, Start::Shown, nullptr, lineLabel),
        // A little taller than drawn first, so the CJK sans line is not clipped; centred as before.
        label(&F::Label4, "Label4", "->", {3600, 2130, 375, 555}, hei18, Start::Shown, nullptr, labelLook(kRed, Qt::AlignCenter)),
        button(&F::CmdOpenMedia, "CmdOpenMedia", "打开音、视频文件", {120, 4440, 2055, 495}, song105, Start::Shown, &F::openMedia),
        button(&F::CmdAdd, "CmdAdd", "本句开始F9", {2280, 4440, 1335, 495}, song105, Start::Hidden, [](F& f) { f.MarkStart(); }),
        button(&F::CmdAdd2, "CmdAdd2", "本句结束F10", {3600, 4440, 1335, 495}, song105, Start::Disabled, [](F& f) { f.MarkEnd(); }),
        button(&F::CmdStart, "CmdStart", kStartCaption, {5040, 4440, 975, 495}, song105, Start::Disabled, &F::start),
        button(&F::CmdPause, "CmdPause", "暂停", {5040, 4440, 975, 495}, song105, Start::Hidden, &F::pause),
        button(&F::CmdStop, "CmdStop", "停止", {6120, 4440, 975, 495}, song105, Start::Disabled, &F::stop),
        button(&F::CmdForward, "CmdForward", "快进5s", {7200, 4440, 975, 495}, song105, Start::Disabled, &F::jumpForward),
        button(&F::CmdBackward, "CmdBackward", "快退5s", {8280, 4440, 975, 495}, song105, Start::Disabled, &F::JumpBack),
        button(&F::CmdFinish, "CmdFinish", "完成", {9360, 4440, 975, 495}, song105, Start::Disabled, &F::finish),
        label(&F::LblMarkKeys, "LblMarkKeys", "", {2280, 4935, 4815, 195}, kFormFont, Start::Hidden, nullptr, black),
        checkBox(&F::ChkWaveform, "ChkWaveform", "显示波形", {5040, 4005, 1230, 375}, song105, Start::Shown, &F::toggleWaveform, tabOnly),
        checkBox(&F::ChkSnap, "ChkSnap", "吸附到语音边界", {6360, 4005, 1875, 375}, song105, Start::Shown, &F::toggleSnap, tabOnly),
        label(&F::LblSpeed, "LblSpeed", "速度：", {8520, 4005, 705, 375}, song105, Start::Shown, nullptr, speedLabel),
        choice(&F::CboSpeed, "CboSpeed", kSpeedCaption, speedItems(), {9240, 4005, 1095, 375}, song105, Start::Shown, &F::changeSpeed),
        // Under the line labels, left of the switches.
        button(&F::CmdAutoAlign, "CmdAutoAlign", "自动对齐", {3720, 4005, 1215, 375}, song105, Start::Disabled, &F::autoAlign),
        timer(&F::Timer1, "Timer1", Ticking::Off, &F::ClockTick),
        timer(&F::Timer2, "Timer2", Ticking::On, &F::FollowTick),
        timer(&F::Timer_Hotkey, "Timer_Hotkey", Ticking::On, &F::pollMarkKeys));
    // clang-format on
    // A choice row has no look of its own.
    tabOnly(*CboSpeed);
    LabelFont = formFont(kHei, 18);
    // The switches come after the designed controls, whose order stays.
    setTabOrderByPlace(this, {}, {CmdAutoAlign, ChkWaveform, ChkSnap, CboSpeed});

    // The keys take the buttons' own paths, and only while the button could be pressed.
    PlaybackActions keys;
    keys.playPause = [this] {
        if (CmdPause->isVisible() && CmdPause->isEnabled())
            pause();
        else if (CmdStart->isVisible() && CmdStart->isEnabled())
            start();
    };
    keys.jump = [this](int direction) {
        if (direction < 0 && CmdBackward->isEnabled())
            JumpBack();
        else if (direction > 0 && CmdForward->isEnabled())
            jumpForward();
    };
    keys.speed = CboSpeed;
    installPlaybackKeys(this, MediaPlayer1->widget(), keys);
    // A dropped media file, while the button that opens one is there.
    acceptFileDrops(
        this, [this](const QString& media) { dropMedia(media); },
        [this] { return CmdOpenMedia->isVisibleTo(this) && CmdOpenMedia->isEnabled(); });

    keepLeastSize();
    Waveform = new WaveformPanel(*this, *MediaPlayer1, services_.settings);
    // 自动对齐 needs the speech of every media, strip or no strip.
    Waveform->setWantsStretches(true);
    connect(Waveform, &WaveformPanel::stretchesFound, this, &FrmSrt_2::updateAutoAlign);
    alignment_ = new SpeechAlignment(this);
    connect(alignment_, &SpeechAlignment::finished, this, &FrmSrt_2::alignmentFinished);
    loadLines();

    // A mark is taken when its key goes down, at the key's own time.
    pressTimes_ = new PressTimes(this);
    pressTimes_->watch(CmdAdd);
    pressTimes_->watch(CmdAdd2);
    connect(&services_.keys.notifier(), &KeyNotifier::keyDown, this, &FrmSrt_2::markKeyDown);

#ifndef QT_NO_SESSIONMANAGER
    // Logging out while timing: this form is the only window, so it is the
    // one that asks.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &FrmSrt_2::sessionEnding);
#endif
}

QString FrmSrt_2::workFile(const QString& name) const { return workFilePath(services_.folder.path(), name); }

FrmSrt_2::~FrmSrt_2() { services_.keys.endMarking(); }

void FrmSrt_2::loadLines()
{
    CmdStart->setEnabled(false);
    CmdStop->setEnabled(false);
    CmdForward->setEnabled(false);
    CmdBackward->setEnabled(false);

    // makesrt.tmp is written by step 1 just before this form opens; should it
    // be missing or unreadable, the form starts with no lines.
    const QString tmp = workFile(kMakeSrtTmp);
    timing.load(foldEmptyRuns(readLineList(tmp).value_or(QStringList())));
    removeFile(tmp);

    setLine(Label1, QString());
    setLine(Label2, timing.lineText(1));
    setLine(Label3, timing.lineText(2));
    setTextColour(Label2, kGrey);

    ClockParts = TimeParts{};
    LastPosition = 0;

    // Every visit starts at normal speed. A new player already plays at it;
    // asking only when it does not spares starting the player before a media.
    {
        const QSignalBlocker quiet(CboSpeed);
        CboSpeed->setCurrentIndex(kNormalSpeedIndex);
    }
    if (MediaPlayer1->speed() != speedAt(kNormalSpeedIndex))
        changeSpeed();
    Waveform->restore();
    for (auto [box, on] : {std::pair{ChkWaveform, Waveform->isShown()}, std::pair{ChkSnap, Waveform->isSnapping()}}) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    showMarksOnStrip();
}

void FrmSrt_2::ShowLines()
{
    setLine(Label1, timing.lineText(timing.CurrentLine - 1));
    setLine(Label2, timing.lineText(timing.CurrentLine));
    setLine(Label3, timing.lineText(timing.CurrentLine + 1));
}

QString FrmSrt_2::labelLine(const QLabel* label) const
{
    if (label == Label1)
        return lines_[0];
    if (label == Label2)
        return lines_[1];
    if (label == Label3)
        return lines_[2];
    return QString();
}

void FrmSrt_2::setLine(QLabel* label, const QString& line)
{
    const int i = label == Label1 ? 0 : label == Label2 ? 1 : 2;
    lines_[size_t(i)] = displayText(line);
    fitLines();
}

// Each line label shows its whole line when it can: at the chosen size, else
// smaller, else cut short with the whole line as its tooltip.
void FrmSrt_2::fitLines()
{
    if (!Label4)
        return;
    // The arrow reaches into the current line's label; all three labels keep
    // clear of it on both sides so that they stay centred alike.
    const int reserve = qMax(0, Label4->geometry().right() + 1 - Label2->geometry().left());
    for (int i = 0; i < 3; ++i) {
        QLabel* label = i == 0 ? Label1 : i == 1 ? Label2 : Label3;
        label->setContentsMargins(reserve, 0, reserve, 0);
        const QString& line = lines_[size_t(i)];
        const LineFit fit = fitLine(line, LabelFont, label->contentsRect().size());
        label->setFont(fit.font);
        label->setText(fit.shown);
        label->setToolTip(fit.elided ? line : QString());
    }
}

void FrmSrt_2::MarkStart() { MarkStart(pressTimes_->take(CmdAdd)); }

void FrmSrt_2::MarkEnd() { MarkEnd(pressTimes_->take(CmdAdd2)); }

void FrmSrt_2::markKeyDown(int vk, qint64 atMs)
{
    actOnMarkKey(
        vk, atMs, CmdAdd, [this](qint64 at) { MarkStart(at); }, CmdAdd2, [this](qint64 at) { MarkEnd(at); });
}

// The mark is the media's time at the key, and the clock shows it until its
// next tick: what is seen at the key is what the line gets (before the snap).
void FrmSrt_2::takeKeyTime(qint64 atMs)
{
    const double p = MediaPlayer1->positionAt(atMs);
    if (p == -1)
        return;
    ClockParts = timingSplit(p);
    LblNow->setText(FormatTimeParts(ClockParts, QLatin1Char('.')));
}

void FrmSrt_2::MarkStart(qint64 atMs)
{
    takeKeyTime(atMs);
    CmdAdd2->setEnabled(true);
    if (CmdAdd2->isVisibleTo(this))
        CmdAdd2->setFocus();
    // Taken back by the key's time first, so the snap is bounded by the line
    // that now comes before; and again should the snap reach further back.
    bool tookBack = timing.takeBackFrom(ClockParts);
    const TimeParts start = snappedStart(ClockParts);
    tookBack = timing.takeBackFrom(start) || tookBack;
    timing.markStart(start);
    if (tookBack) {
        ShowLines();
        writeRecord();
        showMarksOnStrip();
    }
    setTextColour(Label2, kBlack);
    showRunningLine();
    CmdBackStep->setEnabled(!timing.holdsMarks());
}

void FrmSrt_2::MarkEnd(qint64 atMs)
{
    takeKeyTime(atMs);
    const TimeParts end = snappedEnd(ClockParts);
    // Only after a seek back since the start: such an end would make a cue
    // that never ends in a player.
    if (timing.endBeforeStart(end)) {
        QApplication::beep();
        return;
    }
    CmdAdd->setEnabled(true);
    CmdAdd2->setEnabled(false);
    if (CmdAdd->isVisibleTo(this))
        CmdAdd->setFocus();
    const bool finished = timing.markEnd(end);
    showEndedLine();
    CmdBackStep->setEnabled(!timing.holdsMarks());
    if (finished) {
        MediaPlayer1->stop();
        services_.dialogs.message(this, kTimingDone, MsgIcon::Information, MsgButtons::Ok, kAppTitle);
        for (QPushButton* b : {CmdAdd, CmdStart, CmdPause, CmdStop, CmdForward, CmdBackward})
            b->setEnabled(false);
        CmdFinish->setEnabled(true);
        // Saving is all that is left to do.
        CmdFinish->setFocus(Qt::OtherFocusReason);
        updateAutoAlign();
        return;
    }

    writeRecord();
    lines_[0] = lines_[1];
    lines_[1] = lines_[2];
    setLine(Label3, timing.lineText(timing.CurrentLine + 1));
    setTextColour(Label2, kGrey);
}

void FrmSrt_2::writeRecord()
{
    // A failed rewrite of the record must not cost the mark nor stop the
    // timing; the next end mark writes the whole record again.
    const bool written = timedLines_.write(workFile(kMakeSrt2Tmp), timing.lines(), timing.DoneCount);
    // Said once a visit: a box at every F10 would bury the marking.
    if (!written && !recordFailureShown_) {
        recordFailureShown_ = true;
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
    }
}

void FrmSrt_2::openMedia()
{
    FileDialogRequest req;
    req.cancelError = true;
    req.filter = kMediaFileTypes;
    for (;;) {
        req.startFolder = services_.lastFolders.media;
        std::optional<QString> chosen = services_.dialogs.showOpen(this, req);
        if (!chosen || chosen->isEmpty())
            chosen = services_.dialogs.showOpen(this, req);
        if (!chosen || chosen->isEmpty())
            return; // cancelled twice: nothing changes
        if (openMediaFile(*chosen))
            return;
        // No file would play: the player has said why, asking again is futile.
        if (MediaPlayer1->playerMissing())
            return;
        services_.dialogs.message(this, kBadMedia, MsgIcon::Exclamation, MsgButtons::Ok);
    }
}

bool FrmSrt_2::openMediaFile(const QString& mediaPath)
{
    services_.lastFolders.media = folderOf(mediaPath);
    const QString previous = MediaPath;
    MediaPath = mediaPath;
    if (MediaPlayer1->setUrl(MediaPath) && MediaPlayer1->stop()) {
        Waveform->setMedia(MediaPath, MediaPlayer1->currentPosition());
        CmdOpenMedia->hide();
        CmdAdd->show();
        for (QPushButton* b : {CmdStart, CmdStop, CmdForward, CmdBackward})
            b->setEnabled(true);
        updateAutoAlign();
        return true;
    }
    MediaPath = previous;
    // The refused file unloaded what played before.
    Waveform->setMedia(QString());
    updateAutoAlign();
    return false;
}

void FrmSrt_2::dropMedia(const QString& mediaPath)
{
    // Nothing to ask again: the user drops another file or uses the button.
    if (!openMediaFile(mediaPath) && !MediaPlayer1->playerMissing())
        services_.dialogs.message(this, kBadMedia, MsgIcon::Exclamation, MsgButtons::Ok);
}

void FrmSrt_2::playbackFailed()
{
    services_.dialogs.message(this, kBadMedia, MsgIcon::Exclamation, MsgButtons::Ok);
    CmdStart->show();
    CmdPause->hide();
    openMedia();
}

void FrmSrt_2::start()
{
    Timer1->start();
    bool ok = true;
    if (CmdStart->text() == kStartCaption)
        ok = MediaPlayer1->setUrl(MediaPath);
    ok = ok && MediaPlayer1->play();
    if (!ok) {
        playbackFailed();
        return;
    }
    swapShown(CmdStart, CmdPause);
    CmdStop->setEnabled(true);
    CmdStart->setText(kContinueCaption);
}

void FrmSrt_2::pause()
{
    if (!MediaPlayer1->pause()) {
        playbackFailed();
        return;
    }
    swapShown(CmdPause, CmdStart);
    LastPosition = MediaPlayer1->currentPosition();
}

void FrmSrt_2::stop()
{
    // Stopped, the next step is to start again.
    const bool focused = CmdStop->hasFocus() || CmdPause->hasFocus();
    CmdStart->show();
    if (focused)
        CmdStart->setFocus(Qt::OtherFocusReason);
    CmdStop->setEnabled(false);
    CmdPause->hide();
    CmdStart->setText(kStartCaption);
    LblNow->setText(kZeroTimeCode);
    MediaPlayer1->stop();
    MediaPlayer1->setCurrentPosition(-1);
}

void FrmSrt_2::jumpForward() { MediaPlayer1->setCurrentPosition(MediaPlayer1->currentPosition() + 5); }

void FrmSrt_2::JumpBack()
{
    MediaPlayer1->setCurrentPosition(MediaPlayer1->currentPosition() - 5);
    timing.jumpBack(MediaPlayer1->currentPosition());
    // Only an alignment leaves the jump back open on a finished timing; a
    // jump that takes nothing back leaves it finished.
    if (!timing.Finished) {
        ShowLines();
        setTextColour(Label2, kGrey);
    }
    CmdAdd->setEnabled(!timing.Finished);
    CmdAdd2->setEnabled(false);
    CmdFinish->setEnabled(timing.Finished);
    showMarksOnStrip();
    CmdBackStep->setEnabled(!timing.holdsMarks());
    updateAutoAlign();
}

void FrmSrt_2::ClockTick()
{
    const double p = MediaPlayer1->currentPosition();
    if (p == -1) {
        LblNow->setText(kZeroTimeCode);
        return;
    }
    ClockParts = timingSplit(p);
    LblNow->setText(FormatTimeParts(ClockParts, QLatin1Char('.')));
}

void FrmSrt_2::FollowTick()
{
    const double p = MediaPlayer1->currentPosition();
    // A finished timing has stopped the player for good.
    if (CmdStart->isVisibleTo(this) && p != LastPosition && p != -1 && !timingFinished()) {
        Timer1->start();
        start();
    }
    LastPosition = MediaPlayer1->currentPosition();
}

void FrmSrt_2::pollMarkKeys() { showDesktopMarkKeys(LblMarkKeys, services_.keys, QStringLiteral("　")); }

void FrmSrt_2::insertLine()
{
    if (CmdPause->isEnabled())
        pause();
    if (!timing.canInsert()) {
        services_.dialogs.message(this, QStringLiteral("计时已完成，无法添加字幕"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        return;
    }
    QString answer = services_.dialogs.prompt(this,
                                              QStringLiteral("请输入要在当前行后添加的字幕") + QLatin1Char('\n') +
                                                  QStringLiteral("如需添加空行请输入“<BR>”"),
                                              QStringLiteral("请输入字幕"), QString());
    if (answer.isEmpty())
        return;
    if (answer.compare(QLatin1String("<BR>"), Qt::CaseInsensitive) == 0)
        answer.clear();

    timing.insertAfterCurrent(answer);
    ShowLines();
    updateAutoAlign();
}

void FrmSrt_2::deleteNextLine()
{
    if (CmdPause->isEnabled())
        pause();
    if (!timing.canDeleteNext()) {
        services_.dialogs.message(this, QStringLiteral("无法删除下一行字幕"), MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    const QString question =
        QStringLiteral("确定要删除下一行字幕？") + QLatin1Char('\n') + timing.lineText(timing.CurrentLine + 1);
    if (services_.dialogs.askBeforeLoss(this, question) != MsgResult::Yes)
        return;
    timing.deleteNext();
    ShowLines();
}

void FrmSrt_2::chooseFont()
{
    CommonDialog3.flags = 259;
    CommonDialog3.strikethru = false;
    CommonDialog3.underline = false;
    // The chosen font, not the size a long line happens to be shown at.
    CommonDialog3.fontName = LabelFont.family();
    CommonDialog3.fontSize = LabelFont.pointSizeF();
    // A cancel leaves the state as prepared, so the labels get it back
    // unchanged apart from the bold and italic the dialog last held.
    services_.dialogs.showFont(this, CommonDialog3);
    if (!CommonDialog3.fontName.isEmpty())
        LabelFont.setFamily(CommonDialog3.fontName);
    if (CommonDialog3.fontSize > 0)
        LabelFont.setPointSizeF(CommonDialog3.fontSize);
    LabelFont.setBold(CommonDialog3.bold);
    LabelFont.setItalic(CommonDialog3.italic);
    fitLines();
}

void FrmSrt_2::toggleWaveform()
{
    Waveform->setShown(ChkWaveform->isChecked());
    showMarksOnStrip();
}

void FrmSrt_2::toggleSnap() { Waveform->setSnapping(ChkSnap->isChecked()); }

void FrmSrt_2::changeSpeed() { MediaPlayer1->setSpeed(speedAt(CboSpeed->currentIndex())); }

// F9 is pressed a little after the voice starts: the start goes back to the
// onset, never before the previous line's end.
TimeParts FrmSrt_2::snappedStart(const TimeParts& key) const
{
    const qint64 line = timing.CurrentLine;
    const double previousEnd = line > 1 && line - 1 < qint64(timing.LineTimes.size())
                                   ? markSeconds(timing.LineTimes[size_t(line - 1)].end)
                                   : -std::numeric_limits<double>::infinity();
    const std::optional<double> t = Waveform->snapStart(markSeconds(key), previousEnd);
    return t ? snappedParts(*t) : key;
}

// F10 goes to the nearest offset, never to or before the line's own start.
TimeParts FrmSrt_2::snappedEnd(const TimeParts& key) const
{
    const qint64 line = timing.CurrentLine;
    if (line >= qint64(timing.LineTimes.size()))
        return key;
    const std::optional<double> t =
        Waveform->snapEnd(markSeconds(key), markSeconds(timing.LineTimes[size_t(line)].start));
    return t ? snappedParts(*t) : key;
}

namespace {
WaveformStrip::Span spanOf(const TimingModel& timing, qint64 line)
{
    const LineTime& t = timing.LineTimes[size_t(line)];
    return {markSeconds(t.start), markSeconds(t.end), int(line)};
}
} // namespace

// The strip is told the marks only while it is shown; showing it hands over
// the whole list.
void FrmSrt_2::showMarksOnStrip()
{
    if (!Waveform->isShown()) {
        stripLines_ = -1;
        return;
    }
    const qint64 timed = qMin(timing.CurrentLine - 1, qint64(timing.LineTimes.size()) - 1);
    QVector<WaveformStrip::Span> spans;
    spans.reserve(timed);
    for (qint64 i = 1; i <= timed; ++i)
        spans.append(spanOf(timing, i));
    Waveform->strip()->setTimedLines(std::move(spans));
    stripLines_ = qMax<qint64>(timed, 0);
    showRunningLine();
}

void FrmSrt_2::showRunningLine()
{
    if (stripLines_ < 0)
        return;
    const qint64 line = timing.CurrentLine;
    if (CmdAdd2->isEnabled() && !timing.Finished && line < qint64(timing.LineTimes.size()))
        Waveform->strip()->setRunningLine(markSeconds(timing.LineTimes[size_t(line)].start), int(line));
    else
        Waveform->strip()->clearRunningLine();
}

// An end mark adds one line to the strip rather than the whole list again:
// F10 stays quick with many lines timed.
void FrmSrt_2::showEndedLine()
{
    const qint64 ended = timing.CurrentLine - 1;
    if (stripLines_ < 0 || ended < 1 || ended >= qint64(timing.LineTimes.size()) ||
        (stripLines_ != ended - 1 && stripLines_ != ended)) {
        showMarksOnStrip();
        return;
    }
    Waveform->strip()->putTimedLine(spanOf(timing, ended));
    stripLines_ = ended;
    showRunningLine();
}

bool FrmSrt_2::hasUnsavedMarks() const { return !SrtSaved && timing.holdsMarks(); }

bool FrmSrt_2::hasUnsavedLines() const { return !SrtSaved && timing.LineCount > 0; }

bool FrmSrt_2::confirmLeave()
{
    if (leaveAgreed_ || backStep_ || !hasUnsavedLines())
        return true;
    // makesrt.tmp was read and deleted at load: the lines live only here now.
    const QString question = hasUnsavedMarks() ? kDiscardQuestion : kDiscardTextQuestion;
    if (services_.dialogs.askBeforeLoss(this, question) != MsgResult::Yes)
        return false;
    leaveAgreed_ = true;
    return true;
}

void FrmSrt_2::backStep()
{
    if (timing.holdsMarks())
        return;
    backStep_ = true;
    QStringList lines;
    for (qint64 i = 1; i <= timing.LineCount; ++i)
        lines.append(timing.lineText(i));
    if (close())
        emit backRequested(lines);
    else
        backStep_ = false;
}

void FrmSrt_2::sessionEnding(QSessionManager& manager)
{
#ifndef QT_NO_SESSIONMANAGER
    if (leaveAgreed_ || !hasUnsavedLines() || !manager.allowsInteraction())
        return;
    const bool leave = confirmLeave();
    manager.release();
    if (!leave)
        manager.cancel();
#else
    Q_UNUSED(manager);
#endif
}

bool FrmSrt_2::unload()
{
    // Asked first: a refused close leaves timers and player as they were.
    if (!confirmLeave())
        return false;
    // No tick nor key may act on a form that is going away.
    Timer1->stop();
    Timer2->stop();
    Timer_Hotkey->stop();
    disconnect(&services_.keys.notifier(), nullptr, this, nullptr);
    alignment_->cancel();
    Waveform->cancel();
    if (!backStep_)
        emit mainMenuRequested();
    return true;
}

void FrmSrt_2::onResize()
{
    ResizeControls(this);
    if (Waveform)
        Waveform->placeStrip();
    fitLines();
}

} // namespace velmora
