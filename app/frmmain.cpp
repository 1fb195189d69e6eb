/*
 * Builds the main menu: six buttons in a column on a painted backdrop, two title labels, a credit
 * line and a hidden status box. Each button only emits a signal, or closes the form, and leaves
 * the work to whatever is connected to it. Files dropped on the form are passed on as fileDropped.
 * The form is not deleted when it closes, and its unload emits exitRequested, so closing the
 * window asks for the end of the program instead of destroying the menu.
 */
#include "app/frmmain.h"

#include "app/version.h"
#include "platform/fonts.h"
#include "window/buttonstyle.h"
#include "window/controltable.h"
#include "window/filedrop.h"
#include "window/look.h"
#include "window/taborder.h"
#include "window/texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace velmora {

namespace {

// White face, thin blue-grey border and no padding; the shared focus declarations are spliced into
// the :focus rule so the focus frame matches the rest of the application.
void menuFace(QPushButton& b)
{
    // A dark frame would vanish into the blue backdrop; the focus frame is the
    // application's own, so it reads here too.
    b.setStyleSheet(QStringLiteral("QPushButton { background-color: #FFFFFF; color: #000000; border: 1px solid #7A8BA8;"
                                   " border-radius: 0px; margin: 0px; padding: 0px; }"
                                   "QPushButton:pressed { background-color: #E4E9F2; }"
                                   "QPushButton:focus { ") +
                    focusFrameDeclarations() + QStringLiteral(" }"));
}

void whiteText(QLabel& l) { setLabelLook(&l, Qt::white); }

// Used for the credit line, whose box is wider than the form, so the text stays centred.
void whiteCentred(QLabel& l)
{
    l.setAlignment(Qt::AlignCenter);
    setLabelLook(&l, Qt::white);
}

} // namespace

QString FrmMain::creditLine() { return QStringLiteral("Velmora 开发组 制作"); }

FrmMain::FrmMain() : Form(QStringLiteral("FrmMain"))
{
    // The menu is owned by Navigator's unique_ptr; deleting it on close would leave that pointer
    // dangling.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setClientSizeTwips(5970, 6405, Border::FixedSingle);

    using F = FrmMain;
    // Song at 12 points for every menu button, larger than the form font used elsewhere.
    const FontSpec menu{kSong, 12};
    // clang-format off
    buildControls(*this,
        button(&F::CmdLrcMakeA, "CmdLrcMakeA", "我已有字幕文本，想制作成SRT字幕文件", {480, 1800, 5055, 615}, menu, Start::Shown, &F::timingRequested, menuFace),
        button(&F::CmdLrcMakeB, "CmdLrcMakeB", "我没有字幕文本，想边听歌边录入字幕内容", {480, 2640, 5055, 615}, menu, Start::Shown, &F::dictationRequested, menuFace),
        button(&F::CmdLoad, "CmdLoad", "读入未完成的进度", {480, 3480, 5055, 615}, menu, Start::Shown, &F::resumeRequested, menuFace),
        // In the free row under the others: nothing else moves.
        button(&F::CmdReview, "CmdReview", "校对已有的SRT字幕文件", {480, 4320, 5055, 615}, menu, Start::Shown, &F::reviewRequested, menuFace),
        button(&F::CmdAbout, "CmdAbout", "关于", {600, 5280, 1095, 615}, menu, Start::Shown, &F::aboutRequested, menuFace),
        button(&F::CmdExit, "CmdExit", "退出", {1920, 5280, 1095, 615}, menu, Start::Shown, &F::close, menuFace),
        label(&F::LblTitle, "LblTitle", "欢迎您使用 Velmora", {960, 480, 4335, 375}, {kKai, 15, true}, Start::Shown, nullptr, whiteText),
        label(&F::LblTip, "LblTip", "请按照您的需要选择功能项", {1200, 1200, 3615, 375}, {kKai, 14.25}, Start::Shown, nullptr, whiteText),
        // Overhangs the form's right edge by design.
        label(&F::LblCopyRight, "LblCopyRight", "", {120, 6120, 6015, 255}, kFormFont, Start::Shown, nullptr, whiteCentred),
        textBox(&F::TxtStatus, "TxtStatus", handover::kNone, {480, 0, 615, 270}, kFormFont, Start::Hidden));
    // clang-format on
    setTabOrderByPlace(this);

    // Start-up.
    LblCopyRight->setText(creditLine());
    CmdLoad->setEnabled(true);
    setWindowTitle(kProgramTitle);
    // The dropped path is only re-emitted; Navigator::openFile decides between resume and review.
    acceptFileDrops(this, [this](const QString& path) { emit fileDropped(path); });
}

// Every unload emits exitRequested, which Navigator connects to endProgram.
bool FrmMain::unload()
{
    emit exitRequested();
    return true;
}

void FrmMain::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole client area is repainted with the backdrop on each paint; the controls draw on top
    // of it.
    paintMenuBackdrop(p, rect());
}

} // namespace velmora
