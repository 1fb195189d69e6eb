#include "timing/frmsrt1.h"

#include "formats/savenames.h"
#include "formats/textfile.h"
#include "formats/textimport.h"
#include "formats/workfiles.h"
#include "platform/fonts.h"
#include "window/taborder.h"
#include "window/texts.h"
#include "window/widgets.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace velmora {

namespace {

const QString kNoTextYet = QStringLiteral("请输入字幕后再进入下一步 "); // the blank belongs to the text

} // namespace

FrmSrt_1::FrmSrt_1(const Services& services) : Form(QStringLiteral("FrmSrt_1")), services_(services)
{
    setWindowTitle(QStringLiteral("SRT制作 - Step 1"));
    setClientSizeTwips(8115, 6945, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    LblTip = new QLabel(QStringLiteral("Step 1  请在以下文本框内输入字幕（特别提示：请按实际顺序输入）"), this);
    LblTip->setObjectName(QStringLiteral("LblTip"));
    LblTip->setFont(formFont(kSong, 12));
    setLabelLook(LblTip, Qt::black, true);
    placeTwips(LblTip, 360, 240, 7455, 375);

    TxtLrc = addControl<QLineEdit>(QStringLiteral("TxtLrc"), 360, 720, 5655, 375);
    TxtLrc->setFont(formFont(kSong, 12));

    // Controls without a font of their own keep the application default.
    CmdAdd = addControl<QPushButton>(QStringLiteral("CmdAdd"), 6120, 720, 1455, 375, QStringLiteral("添加到列表"));

    ListLrc = addControl<QListWidget>(QStringLiteral("ListLrc"), 360, 1320, 5655, 4380);
    ListLrc->setSelectionMode(QAbstractItemView::SingleSelection);
    ListLrc->setUniformItemSizes(true);

    CmdUp = addControl<QPushButton>(QStringLiteral("CmdUp"), 6240, 3480, 1455, 375, QStringLiteral("上移"));
    CmdDown = addControl<QPushButton>(QStringLiteral("CmdDown"), 6240, 4080, 1455, 375, QStringLiteral("下移"));
    CmdDelete = addControl<QPushButton>(QStringLiteral("CmdDelete"), 6240, 4680, 1455, 375, QStringLiteral("删除"));
    CmdClear = addControl<QPushButton>(QStringLiteral("CmdClear"), 6240, 5280, 1455, 375, QStringLiteral("清空列表"));

    CmdOpen =
        addControl<QPushButton>(QStringLiteral("CmdOpen"), 360, 6120, 2055, 495, QStringLiteral("由文本文件读入"));
    CmdOpen->setFont(formFont(kSong, 10.5));
    CmdNext = addControl<QPushButton>(QStringLiteral("CmdNext"), 5160, 6120, 1215, 495, QStringLiteral("下一步"));
    CmdNext->setFont(formFont(kSong, 10.5));
    CmdExit = addControl<QPushButton>(QStringLiteral("CmdExit"), 6600, 6120, 1215, 495, QStringLiteral("返回"));
    CmdExit->setFont(formFont(kSong, 10.5));

    setTabOrderByPlace(this);

    connect(CmdAdd, &QPushButton::clicked, this, &FrmSrt_1::addLine);
    connect(TxtLrc, &QLineEdit::returnPressed, this, &FrmSrt_1::addLine);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmSrt_1::deleteLine);
    connect(CmdClear, &QPushButton::clicked, this, &FrmSrt_1::clearList);
    connect(CmdUp, &QPushButton::clicked, this, &FrmSrt_1::moveUp);
    connect(CmdDown, &QPushButton::clicked, this, &FrmSrt_1::moveDown);
    connect(CmdOpen, &QPushButton::clicked, this, &FrmSrt_1::importText);
    connect(CmdNext, &QPushButton::clicked, this, &FrmSrt_1::handOver);
    connect(CmdExit, &QPushButton::clicked, this, &FrmSrt_1::back);

    Form_Load();
}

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
    ListLrc->addItems(entries);
}

int FrmSrt_1::selectedIndex() const
{
    const QList<QListWidgetItem*> sel = ListLrc->selectedItems();
    return sel.isEmpty() ? -1 : ListLrc->row(sel.constFirst());
}

void FrmSrt_1::Form_Load()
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
    ListLrc->addItem(TxtLrc->text());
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
    if (services_.dialogs.message(this, QStringLiteral("确实要清空歌词重新录入么？"), MsgIcon::Exclamation,
                                  MsgButtons::YesNo) == MsgResult::Yes)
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
    req.title = QStringLiteral("打开");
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
    // The background picture: white paper with a pale blue wash along the foot.
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QLinearGradient g(0, height() * 0.78, 0, height());
    g.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    g.setColorAt(1.0, QColor(0xDC, 0xE8, 0xF6));
    p.fillRect(QRect(0, int(height() * 0.78), width(), height()), g);
}

} // namespace velmora
