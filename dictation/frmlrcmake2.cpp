#include "dictation/frmlrcmake2.h"

#include "formats/progress.h"
#include "formats/savenames.h"
#include "formats/srtreader.h"
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/keystate.h"
#include "platform/mediaplayer.h"
#include "platform/settings.h"
#include "waveform/speechanalysis.h"
#include "waveform/waveformpanel.h"
#include "window/controltable.h"
#include "window/formtimer.h"
#include "window/hotkeys.h"
#include "window/layout.h"
#include "window/look.h"
#include "window/playbackkeys.h"
#include "window/presstime.h"
#include "window/speedchoice.h"
#include "window/taborder.h"
#include "window/texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace velmora {

namespace {

const QString kNoSpeechLeft = QStringLiteral("已到达最后一段语音");

} // namespace

FrmLrcMake_2::FrmLrcMake_2(const Services& services, const QString& mediaPath, const QString& status)
    : Form(QStringLiteral("FrmLrcMake_2")), services_(services)
{
    // While this form is open, F9/F10 are asked of the desktop where it must grant them.
    services_.keys.beginMarking();
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 2"));
    setClientSizeTwips(9735, 6315, Border::Sizable);

    using F = FrmLrcMake_2;
    const FontSpec song10{kSong, 10.5};
    const FontSpec song12{kSong, 12};
    const auto nudgeBy = [](Mark which, double step) { return [which, step](F& f) { f.nudge(which, step); }; };
    const auto captionLook = [](const QColor& colour, bool wrap = false) {
        return [colour, wrap](QLabel& l) {
            l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l.setWordWrap(wrap);
            setLabelLook(&l, colour);
        };
    };
    const auto markBoxLook = [](QLineEdit& e) { e.setAlignment(Qt::AlignCenter); };
    // Tab moves on to the next control, so the keyboard reaches every one.
    const auto lyricLook = [](QPlainTextEdit& e) { e.setTabChangesFocus(true); };
    // Tab reaches the switches; a click leaves the focus in the sentence box.
    const auto switchLook = [](QCheckBox& b) { b.setFocusPolicy(Qt::TabFocus); };
    const auto speedLabelLook = [](QLabel& l) {
        l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setLabelLook(&l, Qt::black);
    };
    // clang-format off
    buildControls(*this,
        // The picture is laid out for the outer size, so it overhangs the client area a little.
        image(&F::Image1, "Image1", dictationBackdrop(QSize(px(9750), px(6495))), {0, 0, 9750, 6495}),
        button<WrapButton>(&F::CmdSave, "CmdSave", "保存进度", {120, 200, 1455, 495}, song10, Start::Shown, &F::saveProgress),
        textBox(&F::TxtLrclineIn, "TxtLrclineIn", handover::kNone, {2040, 240, 975, 270}, kFormFont, Start::Hidden, &F::takeEntryCount),
        textBox(&F::TxtLoadFinish, "TxtLoadFinish", handover::kFalse, {3120, 240, 975, 270}, kFormFont, Start::Hidden, &F::finishResume),
        button<WrapButton>(&F::CmdForward4, "CmdForward4", "+1s", {9000, 555, 615, 285}, kFormFont, Start::Shown, nudgeBy(Mark::End, 1)),
        button<WrapButton>(&F::CmdForward3, "CmdForward3", "+0.1s", {8280, 555, 735, 285}, kFormFont, Start::Shown, nudgeBy(Mark::End, 0.1)),
        button<WrapButton>(&F::CmdBack4, "CmdBack4", "-0.1s", {7560, 555, 735, 285}, kFormFont, Start::Shown, nudgeBy(Mark::End, -0.1)),
        button<WrapButton>(&F::CmdBack3, "CmdBack3", "-1s", {6960, 555, 615, 285}, kFormFont, Start::Shown, nudgeBy(Mark::End, -1)),
        button<WrapButton>(&F::CmdForward2, "CmdForward2", "+1s", {6240, 555, 615, 285}, kFormFont, Start::Shown, nudgeBy(Mark::Start, 1)),
        button<WrapButton>(&F::CmdForward1, "CmdForward1", "+0.1s", {5520, 555, 735, 285}, kFormFont, Start::Shown, nudgeBy(Mark::Start, 0.1)),
        button<WrapButton>(&F::CmdBack2, "CmdBack2", "-0.1s", {4800, 555, 735, 285}, kFormFont, Start::Shown, nudgeBy(Mark::Start, -0.1)),
        button<WrapButton>(&F::CmdBack1, "CmdBack1", "-1s", {4200, 555, 615, 285}, kFormFont, Start::Shown, nudgeBy(Mark::Start, -1)),
        button<WrapButton>(&F::CmdCancel, "CmdCancel", "取消本句", {6480, 4560, 1455, 615}, song12, Start::Shown, &F::cancelSentence),
        timer(&F::Timer_Hotkey, "Timer_Hotkey", Ticking::On, &F::hotkeyTick),
        button<WrapButton>(&F::CmdNext, "CmdNext", "全部制作完成 进入下一步", {8040, 5400, 1575, 735}, song10, Start::Shown, &F::goForward),
        button<WrapButton>(&F::CmdLyricOK, "CmdLyricOK", "本句完成", {8160, 4560, 1455, 615}, song12, Start::Disabled, &F::completeSentence),
        timer(&F::Timer2, "Timer2", Ticking::Off, &F::loopTick),
        timer(&F::Timer1, "Timer1", Ticking::On, &F::clockTick),
        textBox(&F::TxtLyric, "TxtLyric", "", {4440, 2040, 5175, 2415}, song12, Start::Shown, nullptr, lyricLook),
        button<WrapButton>(&F::CmdEnd, "CmdEnd", "本句结束F10", {8640, 1440, 975, 495}, kFormFont, Start::Shown, [](F& f) { f.takeEndMark(); }),
        button<WrapButton>(&F::CmdStart, "CmdStart", "本句开始 F9", {5880, 1440, 975, 495}, kFormFont, Start::Shown, [](F& f) { f.takeStartMark(); }),
        textBox(&F::TxtEnd, "TxtEnd", kZeroTimeCode, {6960, 885, 2655, 480}, {kArial, 18}, Start::Shown, nullptr, markBoxLook),
        textBox(&F::TxtStart, "TxtStart", kZeroTimeCode, {4200, 885, 2655, 480}, {kArial, 18}, Start::Shown, nullptr, markBoxLook),
        player(&F::MediaPlayer1, "MediaPlayer1", {120, 840, 3975, 4095}, services_.players),
        // Commas now come through as typed; the control stays for the layout.
        label(&F::LblTip1, "LblTip1", "提示：字幕中出现的逗号请使用全角逗号", {4440, 4680, 1935, 495}, song10, Start::Hidden, nullptr, captionLook(QColor(255, 0, 0), true)),
        label(&F::LblTip2, "LblTip2", "操作说明：当视频播放到某一行字幕开始时，单击“本句开始”；当该句字幕结束时，单击“本句结束”。"
                                      "软件会自动重复播放该段视频，您在此时只需要录入字幕内容即可。录入完成后，单击“本句完成”按钮，"
                                      "进行下一句字幕的制作。", {240, 5340, 7695, 735}, song10, Start::Shown, nullptr, captionLook(Qt::black, true)),
        label(&F::LblEndTip, "LblEndTip", "本句终止时间", {7080, 1560, 1695, 255}, song12, Start::Shown, nullptr, captionLook(Qt::black)),
        label(&F::LblStartTip, "LblStartTip", "本句起始时间", {4320, 1560, 1695, 255}, song12, Start::Shown, nullptr, captionLook(Qt::black)),
        label(&F::LblTime, "LblTime", kZeroTimeCode, {7920, 180, 1695, 255}, song12, Start::Shown, nullptr, captionLook(Qt::black)),
        label(&F::LblTimeTip, "LblTimeTip", "当前位置：", {6480, 180, 1215, 255}, song12, Start::Shown, nullptr, captionLook(Qt::black)),
        checkBox(&F::ChkWaveform, "ChkWaveform", "显示波形", {120, 5010, 1170, 300}, kFormFont, Start::Shown, &F::showWaveform, switchLook),
        checkBox(&F::ChkSnap, "ChkSnap", "吸附到语音边界", {1380, 5010, 1800, 300}, kFormFont, Start::Shown, &F::snapToSpeech, switchLook),
        checkBox(&F::ChkAutoSplit, "ChkAutoSplit", "自动分句", {3255, 5010, 1170, 300}, kFormFont, Start::Shown, &F::splitBySpeech, switchLook),
        label(&F::LblSpeed, "LblSpeed", "速度：", {4200, 195, 735, 300}, kFormFont, Start::Shown, nullptr, speedLabelLook),
        choice(&F::CboSpeed, "CboSpeed", kSpeedCaption, speedItems(), {4980, 180, 1215, 330}, kFormFont, Start::Shown, &F::chooseSpeed),
        // Over the hidden hand-over boxes, beside the save button.
        label(&F::LblMarkKeys, "LblMarkKeys", "", {1680, 60, 2400, 525}, kFormFont, Start::Hidden, nullptr, captionLook(Qt::black)));
    // clang-format on

    // The time captions overlap the left edge of the mark buttons; the
    // buttons lie on top so every point of their face takes a click.
    CmdStart->raise();
    CmdEnd->raise();
    CboSpeed->setFocusPolicy(Qt::TabFocus);

    keepLeastSize();
    installPlaybackKeys(this, MediaPlayer1->widget(), playerActions(*MediaPlayer1, CboSpeed));

    Waveform = new WaveformPanel(*this, *MediaPlayer1, services_.settings);
    // The panel is a child of the form: its signals end with the form.
    connect(Waveform, &WaveformPanel::edgeDragged, this, [this](WaveformStrip::Edge edge, double seconds) {
        setMark(edge == WaveformStrip::Edge::Start ? Mark::Start : Mark::End, static_cast<float>(seconds));
    });
    // The panel has moved the position already; a click plays from there, as
    // on the timing form, also while paused.
    connect(Waveform->strip(), &WaveformStrip::seekRequested, this, [this] {
        const PlaybackState state = MediaPlayer1->state();
        if (state == PlaybackState::Paused || state == PlaybackState::Stopped)
            MediaPlayer1->play();
    });

    // F10 disables CmdEnd while it has the focus, which then moves on to the
    // next control of the chain: that must be the sentence box.
    // The switches come after the designed controls.
    setTabOrderByPlace(this, {{CmdEnd, TxtLyric}}, {ChkWaveform, ChkSnap, ChkAutoSplit, CboSpeed});

    // A mark is taken when its key goes down, at the key's own time.
    pressTimes_ = new PressTimes(this);
    pressTimes_->watch(CmdStart);
    pressTimes_->watch(CmdEnd);
    connect(&services_.keys.notifier(), &KeyNotifier::keyDown, this, [this](int vk, qint64 atMs) {
        actOnMarkKey(
            vk, atMs, CmdStart, [this](qint64 at) { takeStartMark(at); }, CmdEnd,
            [this](qint64 at) { takeEndMark(at); });
    });

    load(mediaPath, status);

    // The new media started by itself and was stopped by the load: only the
    // user's playing counts from here on.
    wasPlaying_ = MediaPlayer1->state() == PlaybackState::Playing;
    connect(&MediaPlayer1->notifier(), &PlayerNotifier::changed, this, &FrmLrcMake_2::playerChanged);
    connect(Waveform, &WaveformPanel::stretchesFound, this, [this] {
        if (proposalWaiting_)
            proposeSentence();
    });
}

FrmLrcMake_2::~FrmLrcMake_2()
{
    Waveform->cancel();
    workFile_.close();
    services_.keys.endMarking();
}

QString FrmLrcMake_2::srtTmp() const { return srtTmpPath(services_.folder.path()); }

void FrmLrcMake_2::load(const QString& mediaPath, const QString& status)
{
    // Every failure here is ignored: an empty or unplayable path still gives
    // a usable form.
    ForwardExit = false;
    MediaPlayer1->setUrl(mediaPath);
    // The new media would start by itself; it waits for the user instead.
    MediaPlayer1->stop();
    // Every dictation starts at normal speed; the player keeps its speed across media.
    {
        const QSignalBlocker quiet(CboSpeed);
        CboSpeed->setCurrentIndex(kNormalSpeedIndex);
    }
    chooseSpeed();
    Waveform->restore();
    const bool splitting =
        services_.settings.value(kAutoSplitKey).toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    for (auto [box, on] : {std::pair{ChkWaveform, Waveform->isShown()}, std::pair{ChkSnap, Waveform->isSnapping()},
                           std::pair{ChkAutoSplit, splitting}}) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    Waveform->setWantsStretches(splitting);
    Waveform->setMedia(mediaPath, qMax(0.0, MediaPlayer1->currentPosition()));
    // A resume fills srt.tmp itself and opens the stream through TxtLoadFinish.
    if (status == handover::kNone)
        workFile_.open(srtTmp(), true);
}

float FrmLrcMake_2::positionNow() { return static_cast<float>(MediaPlayer1->currentPosition()); }

void FrmLrcMake_2::enterMarking()
{
    Timer2->stop();
    CmdStart->setEnabled(true);
    CmdEnd->setEnabled(true);
    CmdLyricOK->setEnabled(false);
    showLoop();
}

void FrmLrcMake_2::enterLooping()
{
    CmdStart->setEnabled(false);
    CmdEnd->setEnabled(false);
    CmdLyricOK->setEnabled(true);
    Timer2->start();
    showLoop();
}

// Looping, with the keys still free to mark the sentence by hand.
void FrmLrcMake_2::enterProposal()
{
    enterLooping();
    CmdStart->setEnabled(true);
    CmdEnd->setEnabled(true);
}

bool FrmLrcMake_2::isProposal() const { return Timer2->isActive() && CmdStart->isEnabled(); }

void FrmLrcMake_2::showLoop()
{
    if (Timer2->isActive())
        Waveform->strip()->setLoop(StartMark, EndMark);
    else
        Waveform->strip()->clearLoop();
}

void FrmLrcMake_2::clockTick() { LblTime->setText(FormatTimeCode(positionNow())); }

void FrmLrcMake_2::loopTick()
{
    if (positionNow() > EndMark)
        MediaPlayer1->setCurrentPosition(StartMark);
}

void FrmLrcMake_2::hotkeyTick() { showDesktopMarkKeys(LblMarkKeys, services_.keys, QStringLiteral("\n")); }

void FrmLrcMake_2::takeStartMark() { takeStartMark(pressTimes_->take(CmdStart)); }

void FrmLrcMake_2::takeEndMark() { takeEndMark(pressTimes_->take(CmdEnd)); }

void FrmLrcMake_2::takeStartMark(qint64 atMs)
{
    proposalWaiting_ = false;
    // A start marked by hand drops the proposal: the sentence is marked as
    // always from here, to an end the user marks.
    if (isProposal()) {
        enterMarking();
        TxtEnd->setText(kZeroTimeCode);
    }
    // The box shows the mark kept, not the clock's last tick: what is seen is
    // what srt.tmp and the SRT file get.
    const auto now = static_cast<float>(MediaPlayer1->positionAt(atMs));
    const auto snapped = Waveform->snapStart(now, previousEnd_);
    setMark(Mark::Start, snapped ? static_cast<float>(*snapped) : now);
    CmdEnd->setFocus();
}

void FrmLrcMake_2::takeEndMark(qint64 atMs)
{
    proposalWaiting_ = false;
    const auto now = static_cast<float>(MediaPlayer1->positionAt(atMs));
    const auto snapped = Waveform->snapEnd(now, StartMark);
    setMark(Mark::End, snapped ? static_cast<float>(*snapped) : now);
    enterLooping();
}

void FrmLrcMake_2::nudge(Mark which, double step)
{
    // The sum is taken in double and kept in single precision, so ten steps
    // of 0.1 need not make a whole second.
    const float mark = which == Mark::Start ? StartMark : EndMark;
    setMark(which, static_cast<float>(static_cast<double>(mark) + step));
}

void FrmLrcMake_2::setMark(Mark which, float value)
{
    (which == Mark::Start ? StartMark : EndMark) = value;
    (which == Mark::Start ? TxtStart : TxtEnd)->setText(FormatTimeCode(value));
    showLoop();
}

void FrmLrcMake_2::diskError()
{
    services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
}

void FrmLrcMake_2::restartSentenceAt(float mark)
{
    MediaPlayer1->setCurrentPosition(mark);
    clockTick();
    setMark(Mark::Start, positionNow());
    TxtLyric->clear();
    TxtEnd->setText(kZeroTimeCode);
    CmdEnd->setFocus();
}

void FrmLrcMake_2::completeSentence()
{
    // A backwards, empty or textless entry would show for ever or not at all
    // in a player: refused, and the loop goes on so it can be mended.
    if (!partsEarlier(dictationSplit(StartMark), dictationSplit(EndMark))) {
        services_.dialogs.message(this, QStringLiteral("本句的结束时间必须晚于开始时间！"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        return;
    }
    // Too short to be read; measured on the times the entry writes.
    if (partsMilliseconds(dictationSplit(EndMark)) - partsMilliseconds(dictationSplit(StartMark)) <
        std::llround(dictationMinDuration(services_.settings) * 1000)) {
        services_.dialogs.message(this, QStringLiteral("本句的时长过短，请重新标记！"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        return;
    }
    if (entryText(TxtLyric->toPlainText()).isEmpty()) {
        services_.dialogs.message(this, QStringLiteral("请先录入本句的字幕内容！"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        TxtLyric->setFocus();
        return;
    }
    // A sentence that cannot reach srt.tmp is never dropped: it stays on the
    // form, still looping, and is not counted.
    if (!workFile_.isOpen() ||
        !workFile_.append(dictationEntry(EntryCount + 1, StartMark, EndMark, TxtLyric->toPlainText()))) {
        diskError();
        return;
    }
    ++EntryCount;
    previousEnd_ = EndMark;
    enterMarking();
    // The next sentence starts where this one ended.
    restartSentenceAt(EndMark);
    if (ChkAutoSplit->isChecked())
        proposeSentence();
}

void FrmLrcMake_2::cancelSentence()
{
    proposalWaiting_ = false;
    enterMarking();
    restartSentenceAt(StartMark);
}

void FrmLrcMake_2::goForward()
{
    if (services_.dialogs.message(this, QStringLiteral("您确定全部字幕已制作完成了吗？"), MsgIcon::Question,
                                  MsgButtons::YesNo) != MsgResult::Yes)
        return;
    ForwardExit = true;
    if (close())
        emit nextRequested(MediaPlayer1->url());
}

void FrmLrcMake_2::saveProgress()
{
    MediaPlayer1->pause();
    // A path the resume could not read back is refused before anything is chosen.
    switch (progressMediaPathProblem(MediaPlayer1->url())) {
    case MediaPathProblem::LineBreak:
        services_.dialogs.message(this, QStringLiteral("音、视频文件的路径中含有换行符，无法保存进度！"),
                                  MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    case MediaPathProblem::TooLong:
        services_.dialogs.message(this, QStringLiteral("音、视频文件的路径过长，无法保存进度！"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        return;
    case MediaPathProblem::None:
        break;
    }
    FileDialogRequest req{QStringLiteral("请选择进度文件保存位置"), QStringLiteral("Velmora 进度文件 (*.wz)|*.wz"),
                          false};
    req.startFolder = folderOf(MediaPlayer1->url());
    req.proposedName = nameAfterMedia(MediaPlayer1->url(), kProgressExtension);
    const QString chosen = services_.dialogs.showSave(this, req).value_or(SaveChoice()).fileName;
    if (chosen.isEmpty())
        return;
    const QString name = withDefaultExtension(chosen, kProgressExtension);
    if (isWorkFile(name, services_.folder.path())) {
        services_.dialogs.message(this, kWorkFileRefused, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    // Everything appended so far must be in srt.tmp before it is read.
    workFile_.close();
    const bool saved =
        velmora::saveProgress(name, MediaPlayer1->url(), EntryCount, MediaPlayer1->currentPosition(), srtTmp());
    workFile_.open(srtTmp(), false);
    if (saved)
        services_.dialogs.message(this, QStringLiteral("进度文件保存成功！"), MsgIcon::Information, MsgButtons::Ok);
    else
        diskError();
}

void FrmLrcMake_2::takeEntryCount()
{
    const QString text = TxtLrclineIn->text();
    if (text != handover::kNone)
        EntryCount = leadingWholeNumber(text);
}

void FrmLrcMake_2::finishResume()
{
    if (TxtLoadFinish->text() == handover::kTrue) {
        workFile_.close();
        workFile_.open(srtTmp(), false);
        // Runs this handler once more, which only pauses.
        TxtLoadFinish->setText(handover::kFalse);
        StartMark = positionNow();
        TxtStart->setText(FormatTimeCode(StartMark));
        // The saved entries end where the last of them ends (where the
        // dictation stopped when none can be read): a snapped start and the
        // next proposal stay after them.
        const SrtReadResult saved = readSrtFile(srtTmp());
        previousEnd_ = saved.status == SrtReadStatus::Ok && !saved.document.entries.empty() &&
                               !saved.document.entries.back().unreadable
                           ? double(saved.document.entries.back().endMs) / 1000
                           : double(StartMark);
        // The resume opened the media on the player itself.
        Waveform->setMedia(MediaPlayer1->url(), qMax(0.0, MediaPlayer1->currentPosition()));
    }
    // The resume's own opening of the media is no playing by the user.
    proposalWaiting_ = false;
    MediaPlayer1->pause();
}

bool FrmLrcMake_2::unload()
{
    if (ForwardExit) {
        workFile_.close();
        return true;
    }
    if (services_.dialogs.askBeforeLoss(this, QStringLiteral("您确认要放弃制作字幕么？")) != MsgResult::Yes)
        return false;
    workFile_.close();
    emit mainMenuRequested();
    return true;
}

void FrmLrcMake_2::showWaveform() { Waveform->setShown(ChkWaveform->isChecked()); }

void FrmLrcMake_2::snapToSpeech() { Waveform->setSnapping(ChkSnap->isChecked()); }

void FrmLrcMake_2::splitBySpeech()
{
    const bool on = ChkAutoSplit->isChecked();
    services_.settings.setValue(kAutoSplitKey, on);
    Waveform->setWantsStretches(on);
    proposalWaiting_ = false;
    if (!on) {
        // What loops stays, now as a sentence marked by hand.
        if (isProposal())
            enterLooping();
        return;
    }
    if (!Timer2->isActive() && MediaPlayer1->state() == PlaybackState::Playing)
        proposeSentence();
}

void FrmLrcMake_2::playerChanged()
{
    const bool playing = MediaPlayer1->state() == PlaybackState::Playing;
    const bool started = playing && !wasPlaying_;
    wasPlaying_ = playing;
    // A sentence already looping, by hand or proposed, is kept.
    if (started && ChkAutoSplit->isChecked() && !Timer2->isActive())
        proposeSentence();
}

void FrmLrcMake_2::proposeSentence()
{
    proposalWaiting_ = false;
    if (!ChkAutoSplit->isChecked() || Timer2->isActive())
        return;
    const std::vector<speech::Stretch>* stretches = Waveform->stretches();
    if (!stretches) {
        proposalWaiting_ = true;
        return;
    }
    const double from = std::isfinite(previousEnd_) ? previousEnd_ : 0.0;
    const std::optional<speech::Span> next =
        speech::nextProposal(*stretches, from, speech::paramsFrom(services_.settings));
    if (!next) {
        services_.dialogs.message(this, kNoSpeechLeft, MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    setMark(Mark::Start, static_cast<float>(next->start));
    setMark(Mark::End, static_cast<float>(next->end));
    enterProposal();
    // Heard at once, from its start.
    MediaPlayer1->setCurrentPosition(StartMark);
    clockTick();
    TxtLyric->setFocus();
}

// Marks and the loop stay in media time: a stretch looped slower is the same stretch.
void FrmLrcMake_2::chooseSpeed() { MediaPlayer1->setSpeed(speedAt(CboSpeed->currentIndex())); }

void FrmLrcMake_2::onResize()
{
    ResizeControls(this);
    if (Waveform)
        Waveform->placeStrip();
}

} // namespace velmora
