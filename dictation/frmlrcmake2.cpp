#include "dictation/frmlrcmake2.h"

#include "dictation/backdrop.h"
#include "dictation/wrapbutton.h"
#include "formats/progress.h"
#include "formats/savenames.h"
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "formats/workfiles.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/mediaplayer.h"
#include "platform/modal.h"
#include "window/hotkeys.h"
#include "window/layout.h"
#include "window/taborder.h"
#include "window/texts.h"
#include "window/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace velmora {

namespace {

QPushButton* makeButton(Form* form, const QString& name, const QString& caption, int l, int t, int w, int h,
                        double songSize = 0)
{
    auto* b = form->addControl<WrapButton>(name, l, t, w, h, caption);
    if (songSize > 0)
        b->setFont(formFont(kSong, songSize));
    return b;
}

QLabel* makeLabel(Form* form, const QString& name, const QString& caption, int l, int t, int w, int h, double songSize,
                  const QColor& colour)
{
    auto* lbl = form->addControl<QLabel>(name, l, t, w, h, caption);
    lbl->setFont(formFont(kSong, songSize));
    lbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setLabelLook(lbl, colour);
    return lbl;
}

QLineEdit* makeMarkBox(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    auto* e = new QLineEdit(kZeroTimeCode, parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignCenter);
    e->setFont(formFont(kArial, 18));
    Form::placeTwips(e, l, t, w, h);
    return e;
}

} // namespace

FrmLrcMake_2::FrmLrcMake_2(const Services& services, const QString& mediaPath, const QString& status)
    : Form(QStringLiteral("FrmLrcMake_2")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT字幕边听边做 - Step 2"));
    setClientSizeTwips(9735, 6315, true);

    // Created first, so it lies behind every other control. It overhangs the
    // client area a little, as the picture is laid out for the outer size.
    Image1 = addControl<QLabel>(QStringLiteral("Image1"), 0, 0, 9750, 6495);
    Image1->setScaledContents(true);
    Image1->setPixmap(backdropPixmap(QSize(px(9750), px(6495))));
    Image1->lower();

    CmdSave = makeButton(this, QStringLiteral("CmdSave"), QStringLiteral("保存进度"), 120, 200, 1455, 495, 10.5);

    TxtLrclineIn = addControl<QLineEdit>(QStringLiteral("TxtLrclineIn"), 2040, 240, 975, 270, handover::kNone);
    TxtLrclineIn->hide();

    TxtLoadFinish = addControl<QLineEdit>(QStringLiteral("TxtLoadFinish"), 3120, 240, 975, 270, handover::kFalse);
    TxtLoadFinish->hide();

    CmdForward4 = makeButton(this, QStringLiteral("CmdForward4"), QStringLiteral("+1s"), 9000, 600, 615, 255);
    CmdForward3 = makeButton(this, QStringLiteral("CmdForward3"), QStringLiteral("+0.1s"), 8280, 600, 735, 255);
    CmdBack4 = makeButton(this, QStringLiteral("CmdBack4"), QStringLiteral("-0.1s"), 7560, 600, 735, 255);
    CmdBack3 = makeButton(this, QStringLiteral("CmdBack3"), QStringLiteral("-1s"), 6960, 600, 615, 255);
    CmdForward2 = makeButton(this, QStringLiteral("CmdForward2"), QStringLiteral("+1s"), 6240, 600, 615, 255);
    CmdForward1 = makeButton(this, QStringLiteral("CmdForward1"), QStringLiteral("+0.1s"), 5520, 600, 735, 255);
    CmdBack2 = makeButton(this, QStringLiteral("CmdBack2"), QStringLiteral("-0.1s"), 4800, 600, 735, 255);
    CmdBack1 = makeButton(this, QStringLiteral("CmdBack1"), QStringLiteral("-1s"), 4200, 600, 615, 255);

    CmdCancel = makeButton(this, QStringLiteral("CmdCancel"), QStringLiteral("取消本句"), 6480, 4560, 1455, 615, 12);
    CmdNext = makeButton(this, QStringLiteral("CmdNext"), QStringLiteral("全部制作完成 进入下一步"), 8040, 5400, 1575,
                         735, 10.5);
    CmdLyricOK = makeButton(this, QStringLiteral("CmdLyricOK"), QStringLiteral("本句完成"), 8160, 4560, 1455, 615, 12);
    CmdLyricOK->setEnabled(false);

    TxtLyric = new QPlainTextEdit(this);
    TxtLyric->setObjectName(QStringLiteral("TxtLyric"));
    TxtLyric->setFont(formFont(kSong, 12));
    // Tab moves on to the next control, so the keyboard reaches every one.
    TxtLyric->setTabChangesFocus(true);
    placeTwips(TxtLyric, 4440, 2040, 5175, 2415);

    CmdEnd = makeButton(this, QStringLiteral("CmdEnd"), QStringLiteral("本句结束F10"), 8640, 1440, 975, 495);
    CmdStart = makeButton(this, QStringLiteral("CmdStart"), QStringLiteral("本句开始 F9"), 5880, 1440, 975, 495);

    TxtEnd = makeMarkBox(this, QStringLiteral("TxtEnd"), 6960, 840, 2655, 525);
    TxtStart = makeMarkBox(this, QStringLiteral("TxtStart"), 4200, 840, 2655, 525);

    MediaPlayer1 = services_.players.create(this);
    MediaPlayer1->widget()->setObjectName(QStringLiteral("MediaPlayer1"));
    placeTwips(MediaPlayer1->widget(), 120, 840, 3975, 4095);

    LblTip1 = makeLabel(this, QStringLiteral("LblTip1"), QStringLiteral("提示：字幕中出现的逗号请使用全角逗号"), 4440,
                        4680, 1935, 495, 10.5, QColor(255, 0, 0));
    LblTip1->setWordWrap(true);
    // Commas now come through as typed; the control stays for the layout.
    LblTip1->hide();
    LblTip2 = makeLabel(
        this, QStringLiteral("LblTip2"),
        QStringLiteral("操作说明：当视频播放到某一行字幕开始时，单击“本句开始”；当该句字幕结束时，单击“本句结束”。"
                       "软件会自动重复播放该段视频，您在此时只需要录入字幕内容即可。录入完成后，单击“本句完成”按钮，"
                       "进行下一句字幕的制作。"),
        240, 5400, 7695, 735, 10.5, Qt::black);
    LblTip2->setWordWrap(true);
    LblEndTip = makeLabel(this, QStringLiteral("LblEndTip"), QStringLiteral("本句终止时间"), 7080, 1560, 1695, 255, 12,
                          Qt::black);
    LblStartTip = makeLabel(this, QStringLiteral("LblStartTip"), QStringLiteral("本句起始时间"), 4320, 1560, 1695, 255,
                            12, Qt::black);
    LblTime = makeLabel(this, QStringLiteral("LblTime"), kZeroTimeCode, 7920, 240, 1695, 255, 12, Qt::black);
    LblTimeTip = makeLabel(this, QStringLiteral("LblTimeTip"), QStringLiteral("当前位置："), 6480, 240, 1215, 255, 12,
                           Qt::black);

    // The time captions overlap the left edge of the mark buttons; the
    // buttons lie on top so every point of their face takes a click.
    CmdStart->raise();
    CmdEnd->raise();

    Timer1 = makeFormTimer(this, [this] { Timer1_Timer(); });
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2 = makeFormTimer(this, [this] { Timer2_Timer(); });
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer_Hotkey = makeFormTimer(this, [this] { Timer_Hotkey_Timer(); });
    Timer_Hotkey->setObjectName(QStringLiteral("Timer_Hotkey"));

    connect(CmdStart, &QPushButton::clicked, this, &FrmLrcMake_2::CmdStart_Click);
    connect(CmdEnd, &QPushButton::clicked, this, &FrmLrcMake_2::CmdEnd_Click);
    connect(CmdLyricOK, &QPushButton::clicked, this, &FrmLrcMake_2::CmdLyricOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmLrcMake_2::CmdCancel_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FrmLrcMake_2::CmdNext_Click);
    connect(CmdSave, &QPushButton::clicked, this, &FrmLrcMake_2::CmdSave_Click);
    connect(CmdBack1, &QPushButton::clicked, this, &FrmLrcMake_2::CmdBack1_Click);
    connect(CmdBack2, &QPushButton::clicked, this, &FrmLrcMake_2::CmdBack2_Click);
    connect(CmdForward1, &QPushButton::clicked, this, &FrmLrcMake_2::CmdForward1_Click);
    connect(CmdForward2, &QPushButton::clicked, this, &FrmLrcMake_2::CmdForward2_Click);
    connect(CmdBack3, &QPushButton::clicked, this, &FrmLrcMake_2::CmdBack3_Click);
    connect(CmdBack4, &QPushButton::clicked, this, &FrmLrcMake_2::CmdBack4_Click);
    connect(CmdForward3, &QPushButton::clicked, this, &FrmLrcMake_2::CmdForward3_Click);
    connect(CmdForward4, &QPushButton::clicked, this, &FrmLrcMake_2::CmdForward4_Click);
    connect(TxtLrclineIn, &QLineEdit::textChanged, this, &FrmLrcMake_2::TxtLrclineIn_Change);
    connect(TxtLoadFinish, &QLineEdit::textChanged, this, &FrmLrcMake_2::TxtLoadFinish_Change);
    // F10 disables CmdEnd while it has the focus, which then moves on to the
    // next control of the chain: that must be the sentence box.
    setTabOrderByPlace(this, {{CmdEnd, TxtLyric}});

    Form_Load(mediaPath, status);

    Timer1->start();
    Timer_Hotkey->start();
}

FrmLrcMake_2::~FrmLrcMake_2() { workFile_.close(); }

QString FrmLrcMake_2::srtTmp() const { return srtTmpPath(services_.folder.path()); }

void FrmLrcMake_2::Form_Load(const QString& mediaPath, const QString& status)
{
    // Every failure here is ignored: an empty or unplayable path still gives
    // a usable form.
    ForwardExit = false;
    MediaPlayer1->setUrl(mediaPath);
    // The new media would start by itself; it waits for the user instead.
    MediaPlayer1->stop();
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
}

void FrmLrcMake_2::enterLooping()
{
    CmdStart->setEnabled(false);
    CmdEnd->setEnabled(false);
    CmdLyricOK->setEnabled(true);
    Timer2->start();
}

void FrmLrcMake_2::Timer1_Timer() { LblTime->setText(FormatTimeCode(positionNow())); }

void FrmLrcMake_2::Timer2_Timer()
{
    if (positionNow() > EndMark)
        MediaPlayer1->setCurrentPosition(StartMark);
}

void FrmLrcMake_2::Timer_Hotkey_Timer()
{
    pollHotkeys(
        services_.keys, CmdStart, [this] { CmdStart_Click(); }, CmdEnd, [this] { CmdEnd_Click(); });
}

void FrmLrcMake_2::CmdStart_Click()
{
    // The box shows the clock as of its last tick; the mark is read now.
    TxtStart->setText(LblTime->text());
    StartMark = positionNow();
    CmdEnd->setFocus();
}

void FrmLrcMake_2::CmdEnd_Click()
{
    TxtEnd->setText(LblTime->text());
    EndMark = positionNow();
    enterLooping();
}

void FrmLrcMake_2::nudgeStart(double step)
{
    StartMark = static_cast<float>(static_cast<double>(StartMark) + step);
    TxtStart->setText(FormatTimeCode(StartMark));
}

void FrmLrcMake_2::nudgeEnd(double step)
{
    EndMark = static_cast<float>(static_cast<double>(EndMark) + step);
    TxtEnd->setText(FormatTimeCode(EndMark));
}

void FrmLrcMake_2::CmdBack1_Click() { nudgeStart(-1); }
void FrmLrcMake_2::CmdBack2_Click() { nudgeStart(-0.1); }
void FrmLrcMake_2::CmdForward1_Click() { nudgeStart(0.1); }
void FrmLrcMake_2::CmdForward2_Click() { nudgeStart(1); }
void FrmLrcMake_2::CmdBack3_Click() { nudgeEnd(-1); }
void FrmLrcMake_2::CmdBack4_Click() { nudgeEnd(-0.1); }
void FrmLrcMake_2::CmdForward3_Click() { nudgeEnd(0.1); }
void FrmLrcMake_2::CmdForward4_Click() { nudgeEnd(1); }

void FrmLrcMake_2::diskError()
{
    services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
}

void FrmLrcMake_2::restartSentenceAt(float mark)
{
    MediaPlayer1->setCurrentPosition(mark);
    Timer1_Timer();
    TxtStart->setText(LblTime->text());
    StartMark = positionNow();
    TxtLyric->clear();
    TxtEnd->setText(kZeroTimeCode);
    CmdEnd->setFocus();
}

void FrmLrcMake_2::CmdLyricOK_Click()
{
    // A sentence that cannot reach srt.tmp is never dropped: it stays on the
    // form, still looping, and is not counted.
    if (!workFile_.isOpen() ||
        !workFile_.append(dictationEntry(EntryCount + 1, StartMark, EndMark, TxtLyric->toPlainText()))) {
        diskError();
        return;
    }
    ++EntryCount;
    enterMarking();
    // The next sentence starts where this one ended.
    restartSentenceAt(EndMark);
}

void FrmLrcMake_2::CmdCancel_Click()
{
    enterMarking();
    restartSentenceAt(StartMark);
}

void FrmLrcMake_2::CmdNext_Click()
{
    if (services_.dialogs.message(this, QStringLiteral("您确定全部字幕已制作完成了吗？"), MsgIcon::Question,
                                  MsgButtons::YesNo) != MsgResult::Yes)
        return;
    ForwardExit = true;
    if (close())
        emit nextRequested(MediaPlayer1->url());
}

void FrmLrcMake_2::CmdSave_Click()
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
    const bool saved = saveProgress(name, MediaPlayer1->url(), EntryCount, MediaPlayer1->currentPosition(), srtTmp());
    workFile_.open(srtTmp(), false);
    if (saved)
        services_.dialogs.message(this, QStringLiteral("进度文件保存成功！"), MsgIcon::Information, MsgButtons::Ok);
    else
        diskError();
}

void FrmLrcMake_2::TxtLrclineIn_Change()
{
    const QString text = TxtLrclineIn->text();
    if (text != handover::kNone)
        EntryCount = leadingWholeNumber(text);
}

void FrmLrcMake_2::TxtLoadFinish_Change()
{
    if (TxtLoadFinish->text() == handover::kTrue) {
        workFile_.close();
        workFile_.open(srtTmp(), false);
        // Runs this handler once more, which only pauses.
        TxtLoadFinish->setText(handover::kFalse);
        StartMark = positionNow();
        TxtStart->setText(FormatTimeCode(StartMark));
    }
    MediaPlayer1->pause();
}

bool FrmLrcMake_2::unload()
{
    if (ForwardExit) {
        workFile_.close();
        return true;
    }
    if (services_.dialogs.message(this, QStringLiteral("您确认要放弃制作字幕么？"), MsgIcon::Exclamation,
                                  MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    workFile_.close();
    emit mainMenuRequested();
    return true;
}

void FrmLrcMake_2::onResize() { ResizeControls(this); }

} // namespace velmora
