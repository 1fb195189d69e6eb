#include "timing/frmsrt1.h"

#include "formats/savenames.h"
#include "formats/textfile.h"
#include "formats/textimport.h"
#include "formats/workfiles.h"
#include "platform/fonts.h"
#include "window/controltable.h"
#include "window/look.h"
#include "window/taborder.h"
#include "window/texts.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace velmora {

namespace {

const QString kNoTextYet = QStringLiteral("请输入字幕后再进入下一步 "); // the blank belongs to the text

void blackText(QLabel& l) { setLabelLook(&l, Qt::black, true); }

// A line of the list: edited in place, and its whole text as a tooltip when
// the list is too narrow to show it.
class LineItem final : public QListWidgetItem {
public:
    explicit LineItem(const QString& text) : QListWidgetItem(text) { setFlags(flags() | Qt::ItemIsEditable); }

    QVariant data(int role) const override
    {
        if (role == Qt::ToolTipRole) {
            const QListWidget* list = listWidget();
            if (list && list->fontMetrics().horizontalAdvance(text()) > list->viewport()->width() - 8)
                return text();
            return {};
        }
        return QListWidgetItem::data(role);
    }
};

// Uniform item sizes would size every row, and the sideways scrolling, by
// the first line alone.
void singleSelection(QListWidget& l)
{
    l.setSelectionMode(QAbstractItemView::SingleSelection);
    l.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    l.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

} // namespace

FrmSrt_1::FrmSrt_1(const Services& services, const QStringList& lines)
    : Form(QStringLiteral("FrmSrt_1")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT制作 - Step 1"));
    setClientSizeTwips(8115, 6945, Border::FixedSingle);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    using F = FrmSrt_1;
    const FontSpec song12{kSong, 12};
    const FontSpec song105{kSong, 10.5};
    // Controls without a font of their own keep the application default.
    // clang-format off
    buildControls(*this,
        label(&F::LblTip, "LblTip", "Step 1  请在以下文本框内输入字幕（特别提示：请按实际顺序输入）", {360, 240, 7455, 375}, song12, Start::Shown, nullptr, blackText),
        textBox(&F::TxtLrc, "TxtLrc", "", {360, 720, 5655, 375}, song12, Start::Shown, onEnter(&F::addLine)),
        button(&F::CmdAdd, "CmdAdd", "添加到列表", {6120, 720, 1455, 375}, kFormFont, Start::Shown, &F::addLine),
        listBox(&F::ListLrc, "ListLrc", {360, 1320, 5655, 4380}, kFormFont, Start::Shown, singleSelection),
        button(&F::CmdUp, "CmdUp", "上移", {6240, 3480, 1455, 375}, kFormFont, Start::Shown, &F::moveUp),
        button(&F::CmdDown, "CmdDown", "下移", {6240, 4080, 1455, 375}, kFormFont, Start::Shown, &F::moveDown),
        button(&F::CmdDelete, "CmdDelete", "删除", {6240, 4680, 1455, 375}, kFormFont, Start::Shown, &F::deleteLine),
        button(&F::CmdClear, "CmdClear", "清空列表", {6240, 5280, 1455, 375}, kFormFont, Start::Shown, &F::clearList),
        button(&F::CmdOpen, "CmdOpen", "由文本文件读入", {360, 6120, 2055, 495}, song105, Start::Shown, &F::importText),
        button(&F::CmdNext, "CmdNext", "下一步", {5160, 6120, 1215, 495}, song105, Start::Shown, &F::handOver),
        button(&F::CmdExit, "CmdExit", "返回", {6600, 6120, 1215, 495}, song105, Start::Shown, &F::back));
    // clang-format on
    setTabOrderByPlace(this);
    setEntries(lines);
}

FrmSrt_1::FrmSrt_1(const Services& services) : FrmSrt_1(services, QStringList()) { offerKeptList(); }

QString FrmSrt_1::workFile(const QString& name) const { return workFilePath(services_.folder.path(), name); }

QStringList FrmSrt_1::entries() const
{
    QStringList out;
    out.reserve(ListLrc->count());
    for (int i = 0; i < ListLrc->count(); ++i)
        out << ListLrc->item(i)->text();
    return out;
}

void FrmSrt_1::setEntries(const QStringList& entries)
{
    ListLrc->clear();
    appendEntries(entries);
}

void FrmSrt_1::appendEntries(const QStringList& entries)
{
    for (const QString& line : entries)
        ListLrc->addItem(new LineItem(line));
}

int FrmSrt_1::selectedIndex() const
{
    const QList<QListWidgetItem*> sel = ListLrc->selectedItems();
    return sel.isEmpty() ? -1 : ListLrc->row(sel.constFirst());
}

void FrmSrt_1::offerKeptList()
{
    ListLrc->clear();
    const QString sav = workFile(kMakeSrtSav);
    if (!QFileInfo(sav).isFile())
        return;
    // The whole file is read before the question, so a file that cannot be
    // read is neither offered nor deleted.
    const std::optional<QStringList> kept = readLineList(sav);
    if (!kept)
        return;
    // 否 deletes the kept list, so only a clicked 否 may answer it.
    const MsgResult answer =
        services_.dialogs.message(this, QStringLiteral("您是否要继续上次未完成的工作？"), MsgIcon::Exclamation,
                                  MsgButtons::YesNo, kAppTitle, MsgDismiss::AnswerRequired);
    if (answer == MsgResult::Yes)
        setEntries(*kept);
    removeFile(sav);
}

void FrmSrt_1::addLine()
{
    // After the selected line, so a forgotten line goes where it belongs;
    // the new line is selected, so the next one follows it.
    const int selected = selectedIndex();
    if (selected >= 0) {
        ListLrc->insertItem(selected + 1, new LineItem(TxtLrc->text()));
        ListLrc->setCurrentRow(selected + 1, QItemSelectionModel::ClearAndSelect);
    } else {
        ListLrc->addItem(new LineItem(TxtLrc->text()));
    }
    TxtLrc->clear();
    TxtLrc->setFocus();
}

void FrmSrt_1::deleteLine()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    delete ListLrc->takeItem(i);
    ListLrc->clearSelection();
    ListLrc->setCurrentRow(-1);
}

void FrmSrt_1::clearList()
{
    if (services_.dialogs.askBeforeLoss(this, QStringLiteral("确实要清空歌词重新录入么？")) == MsgResult::Yes)
        ListLrc->clear();
}

void FrmSrt_1::moveUp()
{
    const int i = selectedIndex();
    if (i <= 0)
        return;
    QListWidgetItem* item = ListLrc->takeItem(i);
    ListLrc->insertItem(i - 1, item);
    ListLrc->setCurrentRow(i - 1, QItemSelectionModel::ClearAndSelect);
}

void FrmSrt_1::moveDown()
{
    const int i = selectedIndex();
    if (i < 0 || i + 1 >= ListLrc->count())
        return;
    QListWidgetItem* item = ListLrc->takeItem(i);
    ListLrc->insertItem(i + 1, item);
    ListLrc->setCurrentRow(i + 1, QItemSelectionModel::ClearAndSelect);
}

void FrmSrt_1::importText()
{
    FileDialogRequest req;
    req.title = kOpenTitle;
    req.filter = QStringLiteral("TXT文本文件 (*.txt)|*.txt");
    req.startFolder = services_.lastFolders.textFile;
    const QString name = services_.dialogs.showOpen(this, req).value_or(QString());
    if (name.isEmpty())
        return;
    services_.lastFolders.textFile = folderOf(name);
    // The old list is replaced only once the whole file has been read, so a
    // failed read leaves it intact for the close handling to keep.
    const std::optional<QStringList> lines = readImportedLines(name);
    if (!lines) {
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
        close();
        return;
    }
    if (ListLrc->count() > 0) {
        // 否 (keep both) is the answer that loses nothing.
        const MsgResult answer =
            services_.dialogs.message(this, QStringLiteral("是否替换列表中已有的字幕？"), MsgIcon::Question,
                                      MsgButtons::YesNoCancel, kAppTitle, MsgDismiss::Allowed, MsgDefault::No);
        if (answer == MsgResult::Cancel)
            return;
        if (answer == MsgResult::No) {
            appendEntries(*lines);
            return;
        }
    }
    setEntries(*lines);
}

void FrmSrt_1::handOver()
{
    if (ListLrc->count() == 0) {
        services_.dialogs.message(this, kNoTextYet, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    if (!writeLineList(workFile(kMakeSrtTmp), entries())) {
        services_.dialogs.message(this, QStringLiteral("未知错误，如总出现此问题，请联系作者"), MsgIcon::Exclamation,
                                  MsgButtons::Ok);
        close();
        return;
    }
    ForwardExit = true;
    close();
    emit nextRequested();
}

void FrmSrt_1::back() { close(); }

bool FrmSrt_1::unload()
{
    if (ForwardExit)
        return true;
    if (ListLrc->count() > 0 && !writeLineList(workFile(kMakeSrtSav), entries()))
        services_.dialogs.message(this, kDiskWriteError, MsgIcon::Exclamation, MsgButtons::Ok);
    emit mainMenuRequested();
    return true;
}

void FrmSrt_1::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintTextEntryBackdrop(p, rect());
}

} // namespace velmora
