// The review form's rooms: the player with its switches beside the help and
// the playing commands, the table, the tools under it. The table keeps a
// readable number of rows at every size the window takes; the player and the
// empty room beside the commands give way first.
#include "review/frmreview.h"

#include "platform/mediaplayer.h"
#include "window/buttonstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Room between groups of controls on one row.
constexpr int kGroupGap = 12;

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true)
{
    auto* r = new QHBoxLayout;
    for (QWidget* w : widgets) {
        if (w)
            r->addWidget(w);
        else
            r->addSpacing(kGroupGap);
    }
    if (stretch)
        r->addStretch(1);
    return r;
}

// Wide enough for its longest choice: the style's own hint may fall short.
void fitChoices(QComboBox* box)
{
    box->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.rect.setWidth(200);
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    // The text keeps a pixel from each side of the field.
    box->setMinimumWidth(qMax(box->minimumSizeHint().width(), widest + 2 + option.rect.width() - field.width()));
}

} // namespace

QLayout* FrmReview::playerColumn()
{
    auto* column = new QVBoxLayout;
    column->addWidget(findChild<QWidget*>(QStringLiteral("PlayerBox")), 1);
    column->addLayout(row({ChkSubtitles, ChkWaveform, ChkSnap}));
    column->addLayout(row({LblSpeed, CboSpeed, nullptr, CmdOpenMedia}));
    column->addLayout(row({LblLimits, CboLimits, nullptr, LblEncoding, CmdEncoding}));
    return column;
}

QLayout* FrmReview::commandColumn()
{
    auto* help = new QLabel(
        QStringLiteral("选中一条后按“播放本条”（或回车、双击）试听；播放时F9重标开始，F10重标结束并转到下一条。"
                       "F8转到下一个问题，Shift+F8转到上一个。"),
        this);
    help->setObjectName(QStringLiteral("LblHelp"));
    help->setWordWrap(true);
    help->setTextFormat(Qt::PlainText);

    auto* column = new QVBoxLayout;
    column->addWidget(help);
    column->addWidget(LblStatus);
    column->addLayout(row({CmdPlay, ChkLoop}));
    column->addLayout(row({CmdStartEarlier, CmdStartLater, nullptr, CmdEndEarlier, CmdEndLater}));
    column->addLayout(row({CmdPrevProblem, CmdNextProblem, nullptr, CmdUndo, CmdRedo}));
    column->addLayout(row({CmdSave, CmdSaveAs}));
    column->addStretch(1);
    return column;
}

void FrmReview::layOut()
{
    auto* top = new QHBoxLayout;
    top->addLayout(playerColumn(), 1);
    top->addSpacing(kGroupGap);
    QLayout* commands = commandColumn();
    top->addLayout(commands);

    auto* fixLabel = new QLabel(QStringLiteral("修正："), this);
    fixLabel->setObjectName(QStringLiteral("LblFix"));
    QHBoxLayout* fixRow = row({fixLabel, CmdFixFast, CmdFixGaps, CmdFixOverlaps, CmdFixShort, CmdAdjustToSpeech,
                               nullptr, CmdShift, CmdAlign});
    QHBoxLayout* editRow = row({CmdSplit, CmdMerge, CmdInsert, CmdDelete, nullptr, ChkProblemsOnly, CmdLocate});

    auto* all = new QVBoxLayout(this);
    // The window never gets smaller than its rows need.
    all->setSizeConstraint(QLayout::SetMinimumSize);
    // Above their least sizes the picture and the table share the height.
    all->addLayout(top, 1);
    all->addWidget(TblEntries, 1);
    all->addLayout(fixRow);
    all->addLayout(editRow);
    all->addWidget(stripHost_);

    useNativeButtonHeight(*this);
    fitChoices(CboSpeed);
    fitChoices(CboLimits);
    // One line of status is always kept, so a message never moves the rows.
    LblStatus->setMinimumHeight(LblStatus->fontMetrics().height());
    keepTableRows();
    keepHelpWhole(commands);
    chainTabs();
}

void FrmReview::keepTableRows()
{
    TblEntries->ensurePolished();
    TblEntries->horizontalHeader()->ensurePolished();
    const int rows = kLeastTableRows * TblEntries->verticalHeader()->defaultSectionSize();
    // With the scroll bar across shown, should the columns be wider than the table.
    const int around = 2 * TblEntries->frameWidth() + TblEntries->horizontalHeader()->sizeHint().height() +
                       TblEntries->horizontalScrollBar()->sizeHint().height();
    TblEntries->setMinimumHeight(rows + around);
}

void FrmReview::keepHelpWhole(QLayout* commands)
{
    // The help wraps to the commands' width; at their narrowest it needs the
    // most lines, and the top room keeps that much height for it.
    auto* help = findChild<QLabel*>(QStringLiteral("LblHelp"));
    help->setMinimumHeight(0);
    const int width = commands->minimumSize().width();
    help->setMinimumHeight(help->heightForWidth(width));
}

void FrmReview::chainTabs()
{
    // The tab chain in reading order.
    QWidget* chain[] = {MediaPlayer1->widget(),
                        ChkSubtitles,
                        ChkWaveform,
                        ChkSnap,
                        CboSpeed,
                        CmdOpenMedia,
                        CboLimits,
                        CmdEncoding,
                        CmdPlay,
                        ChkLoop,
                        CmdStartEarlier,
                        CmdStartLater,
                        CmdEndEarlier,
                        CmdEndLater,
                        CmdPrevProblem,
                        CmdNextProblem,
                        CmdUndo,
                        CmdRedo,
                        CmdSave,
                        CmdSaveAs,
                        TblEntries,
                        CmdFixFast,
                        CmdFixGaps,
                        CmdFixOverlaps,
                        CmdFixShort,
                        CmdAdjustToSpeech,
                        CmdSplit,
                        CmdMerge,
                        CmdInsert,
                        CmdDelete,
                        ChkProblemsOnly,
                        CmdLocate};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

} // namespace velmora
