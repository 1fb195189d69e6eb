#include "app/frmabout.h"

#include "app/version.h"
#include "platform/displaytext.h"
#include "window/taborder.h"
#include "window/widgets.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

namespace velmora {

QPixmap FrmAbout::icon(int size)
{
    // A film frame with a subtitle bar.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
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

namespace {

QFrame* separator(QWidget* parent, const QString& name, const QColor& colour, int x1, int x2, int y, int widthPx)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, colour);
    f->setPalette(pal);
    f->setGeometry(px(x1), px(y), px(x2) - px(x1), widthPx);
    return f;
}
} // namespace

QString FrmAbout::authorLine() { return QStringLiteral("作者：Velmora 开发组"); }

QString FrmAbout::thanksText()
{
    const QString ind = QStringLiteral("\u3000\u3000");
    return QStringLiteral("特别感谢：\r\r") + ind + QStringLiteral("每一位试用并报告问题的字幕爱好者\r") + ind +
           QStringLiteral("为 Velmora 校对界面文字的朋友们\r") + ind + QStringLiteral("所有耐心听写的字幕制作者");
}

QString FrmAbout::dedicationText()
{
    return QStringLiteral("献给深夜仍在逐句听写的你：\r\r愿每一行字幕都恰好落在声音里，\r愿每一次按下 F9 都不再错过。");
}

FrmAbout::FrmAbout(QWidget* owner) : Form(QStringLiteral("FrmAbout"), owner)
{
    // A dialog of the menu: no taskbar button of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(5070), px(2940));
    move(px(4920), px(3885));

    picIcon = addControl<DblClickLabel>(QStringLiteral("picIcon"), 240, 240, 540, 540);
    picIcon->setPixmap(icon(36));

    LblTitle = new QLabel(this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    setLabelLook(LblTitle, Qt::black);
    placeTwips(LblTitle, 1049, 240, 3885, 240);

    LblAuthor = addControl<QLabel>(QStringLiteral("LblAuthor"), 1049, 600, 3885, 225);

    LblThanks = new DblClickLabel(this);
    LblThanks->setObjectName(QStringLiteral("LblThanks"));
    LblThanks->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setLabelLook(LblThanks, Qt::black);
    placeTwips(LblThanks, 1049, 960, 3885, 1170);

    // An etched separator: white under grey on the same row.
    Line1_0 = separator(this, QStringLiteral("Line1_0"), Qt::white, 105, 4920, 2280, 2);
    Line1_1 = separator(this, QStringLiteral("Line1_1"), QColor(0x80, 0x80, 0x80), 90, 4920, 2280, 1);

    CmdOK = addControl<QPushButton>(QStringLiteral("CmdOK"), 3993, 2463, 900, 345, QStringLiteral("确定"));
    CmdOK->setDefault(true);

    connect(CmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(LblThanks, &DblClickLabel::doubleClicked, this, &FrmAbout::LblThanks_DblClick);
    connect(picIcon, &DblClickLabel::doubleClicked, this, &FrmAbout::picIcon_DblClick);
    setTabOrderByPlace(this);

    Form_Load();
}

void FrmAbout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    Form::keyPressEvent(event);
}

void FrmAbout::Form_Load()
{
    setWindowTitle(QStringLiteral("关于 Velmora"));
    LblTitle->setText(kProgramTitle);
    LblAuthor->setText(authorLine());
    LblThanks->setText(displayText(thanksText()));
    DedicationArmed = false;
}

void FrmAbout::LblThanks_DblClick() { DedicationArmed = true; }

void FrmAbout::picIcon_DblClick()
{
    if (DedicationArmed)
        LblThanks->setText(displayText(dedicationText()));
}

} // namespace velmora
