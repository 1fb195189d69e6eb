/*
 * Builds the About box: a drawn icon, the program title, author and thanks labels, an etched
 * separator and an OK button, placed in twips through the control table. showCredits fills the
 * labels once the controls exist and disarms the dedication. A double-click on the thanks label
 * sets DedicationArmed, and only then does a double-click on the icon replace the thanks with the
 * dedication, so the order of the two matters. Escape without modifiers closes the box just as OK
 * does.
 */
#include "app/frmabout.h"

#include "app/version.h"
#include "platform/displaytext.h"
#include "window/controltable.h"
#include "window/look.h"
#include "window/taborder.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace velmora {

// Drawn on a 36-unit grid scaled to `size`, so every size shows the same picture; main builds the
// window icon from sizes 16 to 64 with it.
QPixmap FrmAbout::icon(int size)
{
    // A film frame with a subtitle bar.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For example, size 72 scales by 2, so the rounded square spans 2 to 70 pixels.
    p.scale(size / 36.0, size / 36.0);
    p.setBrush(QColor(0x2B, 0x4C, 0x7E));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 34, 34, 6, 6);
    p.setBrush(Qt::white);
    p.drawRect(7, 24, 22, 4);
    p.setBrush(QColor(0xF2, 0xB1, 0x34));
    p.drawEllipse(QPointF(18, 14), 7, 7);
    return pm;
}

QString FrmAbout::authorLine() { return QStringLiteral("作者：Velmora 开发组"); }

QString FrmAbout::thanksText()
{
    // Two ideographic spaces indent each name under the heading; lines are broken with carriage
    // returns.
    const QString ind = QStringLiteral("\u3000\u3000");
    return QStringLiteral("特别感谢：\r\r") + ind + QStringLiteral("每一位试用并报告问题的字幕爱好者\r") + ind +
           QStringLiteral("为 Velmora 校对界面文字的朋友们\r") + ind + QStringLiteral("所有耐心听写的字幕制作者");
}

QString FrmAbout::dedicationText()
{
    return QStringLiteral("献给深夜仍在逐句听写的你：\r\r愿每一行字幕都恰好落在声音里，\r愿每一次按下 F9 都不再错过。");
}

namespace {
void blackText(QLabel& l) { setLabelLook(&l, Qt::black); }
void blackTopLeft(QLabel& l)
{
    l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setLabelLook(&l, Qt::black);
}
void defaultButton(QPushButton& b) { b.setDefault(true); }
} // namespace

FrmAbout::FrmAbout(QWidget* owner) : Form(QStringLiteral("FrmAbout"), owner)
{
    // A fixed dialog size and a fixed start position, both in twips.
    setClientSizeTwips(5070, 2940, Border::FixedDialog);
    moveToTwips(4920, 3885);

    using F = FrmAbout;
    // clang-format off
    buildControls(*this,
        picture(&F::picIcon, "picIcon", icon(36), {240, 240, 540, 540}, Start::Shown, &F::showDedication),
        label(&F::LblTitle, "LblTitle", "", {1049, 240, 3885, 240}, kFormFont, Start::Shown, nullptr, blackText),
        label(&F::LblAuthor, "LblAuthor", "", {1049, 600, 3885, 225}, kFormFont, Start::Shown),
        label(&F::LblThanks, "LblThanks", "", {1049, 960, 3885, 1170}, kFormFont, Start::Shown, &F::armDedication, blackTopLeft),
        // An etched separator: white under grey on the same row.
        line(&F::Line1_0, "Line1_0", {105, 2280}, {4920, 2280}, Qt::white, 2),
        line(&F::Line1_1, "Line1_1", {90, 2280}, {4920, 2280}, QColor(0x80, 0x80, 0x80), 1),
        button(&F::CmdOK, "CmdOK", "确定", {3993, 2463, 900, 345}, kFormFont, Start::Shown, &F::close, defaultButton));
    // clang-format on
    setTabOrderByPlace(this);

    // Only after buildControls: the labels it fills exist from then on.
    showCredits();
}

void FrmAbout::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes; Escape with any modifier goes on to Form's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    Form::keyPressEvent(event);
}

void FrmAbout::showCredits()
{
    setWindowTitle(QStringLiteral("关于 Velmora"));
    LblTitle->setText(kProgramTitle);
    LblAuthor->setText(authorLine());
    LblThanks->setText(displayText(thanksText()));
    // Each call starts the two-step sequence over, so the icon alone cannot show the dedication.
    DedicationArmed = false;
}

void FrmAbout::armDedication() { DedicationArmed = true; }

void FrmAbout::showDedication()
{
    // Without a prior double-click on the thanks label this does nothing.
    if (DedicationArmed)
        LblThanks->setText(displayText(dedicationText()));
}

} // namespace velmora
