/*
 * Dialog that asks for a time offset and for which entries to shift. The constructor lays out the
 * field, three scope choices and an error label, then fixes the dialog's width. accept reads the
 * field with parseOffset and either stores the offset and closes, or shows the error and lets the
 * dialog grow in height only.
 */
#include "review/shiftdialog.h"

#include "formats/srttools.h"
#include "window/buttonstyle.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace velmora {

ShiftDialog::ShiftDialog(QWidget* parent, bool hasSelection) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShiftDialog"));
    setWindowTitle(QStringLiteral("整体平移"));
    auto* label = new QLabel(QStringLiteral("平移（秒，正数推后、负数提前）："), this);
    TxtOffset = new QLineEdit(this);
    TxtOffset->setObjectName(QStringLiteral("TxtOffset"));
    TxtOffset->setAccessibleName(QStringLiteral("平移的秒数"));
    TxtOffset->setPlaceholderText(QStringLiteral("+1.250、-0,5 或 00:00:01,250"));
    label->setBuddy(TxtOffset);
    OptAll = new QRadioButton(QStringLiteral("全部字幕"), this);
    OptAll->setObjectName(QStringLiteral("OptAll"));
    OptSelected = new QRadioButton(QStringLiteral("选中的字幕"), this);
    OptSelected->setObjectName(QStringLiteral("OptSelected"));
    OptFromSelected = new QRadioButton(QStringLiteral("从选中的一条到末尾"), this);
    OptFromSelected->setObjectName(QStringLiteral("OptFromSelected"));
    for (QRadioButton* o : {OptAll, OptSelected, OptFromSelected})
        o->setAccessibleName(o->text());
    OptAll->setChecked(true);
    // With no selection, the two selection choices cannot be picked, and the all-entries choice
    // starts checked.
    OptSelected->setEnabled(hasSelection);
    OptFromSelected->setEnabled(hasSelection);
    LblError = new QLabel(this);
    LblError->setObjectName(QStringLiteral("LblError"));
    // The message is shown as plain text, so no markup in it is interpreted.
    LblError->setTextFormat(Qt::PlainText);
    // The message wraps inside the dialog's width instead of widening it.
    LblError->setWordWrap(true);
    LblError->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("CmdOk"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ShiftDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ShiftDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addWidget(label);
    all->addWidget(TxtOffset);
    all->addWidget(OptAll);
    all->addWidget(OptSelected);
    all->addWidget(OptFromSelected);
    all->addWidget(LblError);
    all->addWidget(buttons);
    useNativeButtonHeight(*this);
    // The example shows whole in the empty box.
    TxtOffset->setMinimumWidth(lineEditWidth(*TxtOffset, TxtOffset->placeholderText()));
    // The width it opens with stays when the message comes.
    setFixedWidth(sizeHint().width());
    TxtOffset->setFocus();
}

int ShiftDialog::lineEditWidth(const QLineEdit& edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    // The option carries the style's frame width, so sizeFromContents adds the frame around the
    // text.
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels free on each side of its text.
    const int across = edit.fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right();
    // The style adds its frame and padding to the text's width and one line's height; only the
    // width is used.
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(across, edit.fontMetrics().height()), &edit)
        .width();
}

ShiftScope ShiftDialog::scope() const
{
    // The choices exclude one another; with neither selection choice checked, the answer is all
    // entries.
    if (OptSelected->isChecked())
        return ShiftScope::Selected;
    if (OptFromSelected->isChecked())
        return ShiftScope::FromSelected;
    return ShiftScope::All;
}

void ShiftDialog::accept()
{
    const auto offset = parseOffset(TxtOffset->text());
    if (!offset) {
        LblError->setText(QStringLiteral("平移的格式不对：请输入秒数（如 +1.250、-0,5）或时间（如 00:00:01,250）"));
        // Taller by the message's lines, as wide as before.
        QLayout* rows = layout();
        rows->activate();
        // With word wrap, the label's height depends on its width, so the height is asked for at
        // the fixed width; otherwise the size hint gives it.
        const int needed = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width()) : sizeHint().height();
        // The dialog never shrinks, so a second error keeps the taller height.
        resize(width(), qMax(height(), needed));
        TxtOffset->setFocus();
        // The text is selected so that typing replaces the offset that failed to read.
        TxtOffset->selectAll();
        return;
    }
    // offset_ is set only after a successful read, just before the dialog closes.
    offset_ = *offset;
    QDialog::accept();
}

} // namespace velmora
