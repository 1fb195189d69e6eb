#include "app/frmmain.h"

#include "app/version.h"
#include "platform/fonts.h"
#include "window/buttonstyle.h"
#include "window/taborder.h"
#include "window/texts.h"
#include "window/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace velmora {

namespace {
QPushButton* menuButton(Form* form, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* b = form->addControl<QPushButton>(name, l, t, w, h, caption);
    b->setFont(formFont(kSong, 12));
    // A dark frame would vanish into the blue backdrop; the focus frame is the
    // application's own, so it reads here too.
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #FFFFFF; color: #000000; border: 1px solid #7A8BA8;"
                       " border-radius: 0px; margin: 0px; padding: 0px; }"
                       "QPushButton:pressed { background-color: #E4E9F2; }"
                       "QPushButton:focus { ") +
        focusFrameDeclarations() + QStringLiteral(" }"));
    return b;
}
} // namespace

QString FrmMain::creditLine() { return QStringLiteral("Velmora 开发组 制作"); }

FrmMain::FrmMain() : Form(QStringLiteral("FrmMain"))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setClientSizeTwips(5970, 6405, false);

    CmdLrcMakeA = menuButton(this, QStringLiteral("CmdLrcMakeA"), QStringLiteral("我已有字幕文本，想制作成SRT字幕文件"),
                             480, 1800, 5055, 615);
    CmdLrcMakeB = menuButton(this, QStringLiteral("CmdLrcMakeB"),
                             QStringLiteral("我没有字幕文本，想边听歌边录入字幕内容"), 480, 2640, 5055, 615);
    CmdLoad = menuButton(this, QStringLiteral("CmdLoad"), QStringLiteral("读入未完成的进度"), 480, 3480, 5055, 615);
    CmdAbout = menuButton(this, QStringLiteral("CmdAbout"), QStringLiteral("关于"), 600, 5280, 1095, 615);
    CmdExit = menuButton(this, QStringLiteral("CmdExit"), QStringLiteral("退出"), 1920, 5280, 1095, 615);

    LblTitle = new QLabel(QStringLiteral("欢迎您使用 Velmora"), this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setFont(formFont(kKai, 15, true));
    setLabelLook(LblTitle, Qt::white);
    placeTwips(LblTitle, 960, 480, 4335, 375);

    LblTip = new QLabel(QStringLiteral("请按照您的需要选择功能项"), this);
    LblTip->setObjectName(QStringLiteral("LblTip"));
    LblTip->setFont(formFont(kKai, 14.25));
    setLabelLook(LblTip, Qt::white);
    placeTwips(LblTip, 1200, 1200, 3615, 375);

    // Overhangs the form's right edge by design.
    LblCopyRight = new QLabel(this);
    LblCopyRight->setObjectName(QStringLiteral("LblCopyRight"));
    LblCopyRight->setAlignment(Qt::AlignCenter);
    setLabelLook(LblCopyRight, Qt::white);
    placeTwips(LblCopyRight, 120, 6120, 6015, 255);

    TxtStatus = addControl<QLineEdit>(QStringLiteral("TxtStatus"), 480, 0, 615, 270, handover::kNone);
    TxtStatus->hide();

    connect(CmdExit, &QPushButton::clicked, this, &QWidget::close);
    setTabOrderByPlace(this);

    // Start-up.
    LblCopyRight->setText(creditLine());
    CmdLoad->setEnabled(true);
    setWindowTitle(kProgramTitle);
}

bool FrmMain::unload()
{
    emit exitRequested();
    return true;
}

void FrmMain::paintEvent(QPaintEvent*)
{
    // The menu's background picture: a deep blue wash under the white texts.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, QColor(0x1F, 0x3A, 0x68));
    g.setColorAt(1.0, QColor(0x3E, 0x6B, 0xA8));
    p.fillRect(rect(), g);
}

} // namespace velmora
