// The review form's commands, one row each: the action with its caption,
// shortcut, tooltip, the rule for when it can be used and what it does, and
// the button or check box that shows it. The menu bar shows the same actions.
#include "formats/workfiles.h"
#include "review/frmreview.h"
#include "review/savechecks.h"

#include "review/reviewtablemodel.h"
#include "waveform/waveformpanel.h"
#include "window/actionbutton.h"
#include "window/speedchoice.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>
#include <functional>
#include <variant>

namespace velmora {

namespace {

using F = FrmReview;
using Rule = std::function<bool(F&)>;

// Shown by a button, by a check box (a checkable action), or by the menu alone.
using Shown = std::variant<std::monostate, QPushButton * F::*, QCheckBox * F::*>;

// Where a shortcut works: anywhere in the form, or while the table itself
// has the focus (not its cell editor, which keeps Enter and Delete).
enum class Keys { Form, Table };

// One row of the command table. makeCommands() turns each row into a QAction, plus a button or
// check box when `shown` names one.
struct Command {
    // The action's object name is what action() and the menu rows in kMenus look up, so each name
    // must be unique.
    const char* name; // "Act" + name; its control "Cmd" or "Chk" + name
    QString caption;
    QString spoken; // what a screen reader says for its control; the caption when empty
    QString tip;
    QList<QKeySequence> keys;
    Keys where;
    // updateButtons() leaves actions whose rule is empty untouched, so they stay enabled.
    Rule enabled; // empty: always
    std::function<void(F&)> run; // triggered
    // When this is set, makeCommands() makes the action checkable and forwards each toggle.
    std::function<void(F&, bool)> toggled; // checkable: the new state
    Shown shown;
};

// True while the form reports a selected row.
bool row(const F& f) { return f.selectedRow() >= 0; }
bool media(const F& f) { return f.hasMedia(); }
// True when the document holds at least one entry.
bool entries(const F& f) { return f.document.count() > 0; }
// True once the document has a path, meaning a file was opened or saved.
bool file(const F& f) { return !f.document.path().isEmpty(); }

// Returns a closure that applies the chosen timing fix through the form's tools.
std::function<void(F&)> fix(TimingFix which)
{
    return [which](F& f) { f.tools->applyFix(which); };
}
// The direction and the amount are captured by value, so each nudge command keeps its own pair.
// For example, StartEarlier uses true and -0.1.
std::function<void(F&)> nudge(bool start, double seconds)
{
    return [start, seconds](F& f) { f.remark->nudge(start, seconds); };
}

// Built anew on each call. The fields of a row are, in order: name, caption, spoken, tip, keys,
// where, enabled, run, toggled and shown.
QList<Command> commands()
{
    const QKeySequence none;
    // clang-format off
    return {
        {"Open", QStringLiteral("打开…"), QStringLiteral("打开"), QStringLiteral("打开另一个SRT字幕文件"), {QKeySequence::Open}, Keys::Form,
         {}, &F::openAnother, {}, {}},
        {"Save", QStringLiteral("保存"), {}, {}, {QKeySequence(Qt::CTRL | Qt::Key_S)}, Keys::Form,
         file, [](F& f) { f.save(); }, {}, &F::CmdSave},
        {"SaveAs", QStringLiteral("另存为"), {}, {}, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, Keys::Form,
         file, [](F& f) { f.saveAs(); }, {}, &F::CmdSaveAs},
        {"Close", QStringLiteral("关闭"), {}, QStringLiteral("结束校对，回到主菜单"), {QKeySequence(Qt::CTRL | Qt::Key_W)}, Keys::Form,
         {}, [](F& f) { f.close(); }, {}, {}},
        {"OpenMedia", QStringLiteral("打开音、视频文件"), {}, {}, {}, Keys::Form,
         {}, &F::openMediaDialog, {}, &F::CmdOpenMedia},
        {"Undo", QStringLiteral("撤销"), {}, {}, {QKeySequence(Qt::CTRL | Qt::Key_Z)}, Keys::Form,
         [](F& f) { return f.document.undoStack()->canUndo(); }, [](F& f) { f.document.undoStack()->undo(); }, {}, &F::CmdUndo},
        {"Redo", QStringLiteral("重做"), {}, {}, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, Keys::Form,
         [](F& f) { return f.document.undoStack()->canRedo(); }, [](F& f) { f.document.undoStack()->redo(); }, {}, &F::CmdRedo},
        {"Play", QStringLiteral("播放本条"), {}, QStringLiteral("从本条前1秒播放到本条后1秒（表格中按回车或双击也可）"),
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, Keys::Table,
         [](F& f) { return row(f) && media(f); }, &F::playSelected, {}, &F::CmdPlay},
        {"Loop", QStringLiteral("循环"), {}, {}, {}, Keys::Form,
         media, {}, [](F& f, bool on) { f.remark->setLooping(on); }, &F::ChkLoop},
        {"StartEarlier", QStringLiteral("开始-0.1s"), QStringLiteral("开始提前0.1秒"), {}, {}, Keys::Form,
         row, nudge(true, -0.1), {}, &F::CmdStartEarlier},
        {"StartLater", QStringLiteral("开始+0.1s"), QStringLiteral("开始推后0.1秒"), {}, {}, Keys::Form,
         row, nudge(true, 0.1), {}, &F::CmdStartLater},
        {"EndEarlier", QStringLiteral("结束-0.1s"), QStringLiteral("结束提前0.1秒"), {}, {}, Keys::Form,
         row, nudge(false, -0.1), {}, &F::CmdEndEarlier},
        {"EndLater", QStringLiteral("结束+0.1s"), QStringLiteral("结束推后0.1秒"), {}, {}, Keys::Form,
         row, nudge(false, 0.1), {}, &F::CmdEndLater},
        {"PrevProblem", QStringLiteral("上一个问题"), {}, {}, {QKeySequence(Qt::SHIFT | Qt::Key_F8)}, Keys::Form,
         entries, [](F& f) { f.nextProblem(-1); }, {}, &F::CmdPrevProblem},
        {"NextProblem", QStringLiteral("下一个问题"), {}, {}, {QKeySequence(Qt::Key_F8)}, Keys::Form,
         entries, [](F& f) { f.nextProblem(1); }, {}, &F::CmdNextProblem},
        {"FixFast", timingFixName(TimingFix::ExtendTooFast), {},
         QStringLiteral("读速超标的字幕把结束时间后延（最多0.5秒，并与下一条保持最小间隔）"), {}, Keys::Form,
         entries, fix(TimingFix::ExtendTooFast), {}, &F::CmdFixFast},
        {"FixGaps", timingFixName(TimingFix::CloseShortGaps), {},
         QStringLiteral("与下一条的间隔短于0.5秒（12帧）时，移动结束时间使间隔恰为最小间隔"), {}, Keys::Form,
         entries, fix(TimingFix::CloseShortGaps), {}, &F::CmdFixGaps},
        {"FixOverlaps", timingFixName(TimingFix::RemoveOverlaps), {},
         QStringLiteral("结束时间越过下一条开始时，改为下一条开始前的最小间隔处"), {}, Keys::Form,
         entries, fix(TimingFix::RemoveOverlaps), {}, &F::CmdFixOverlaps},
        {"FixShort", timingFixName(TimingFix::MinimumDuration), {},
         QStringLiteral("时长不足最短时长的字幕在间隔允许的范围内延长结束时间"), {}, Keys::Form,
         entries, fix(TimingFix::MinimumDuration), {}, &F::CmdFixShort},
        {"Shift", QStringLiteral("整体平移…"), QStringLiteral("整体平移"),
         QStringLiteral("把全部、选中的或从选中的一条到末尾的字幕提前或推后"), {}, Keys::Form,
         entries, [](F& f) { f.tools->shiftDialog(); }, {}, &F::CmdShift},
        {"Align", QStringLiteral("以当前位置对齐"), {},
         QStringLiteral("选中一条，播放到它应开始的地方后按此键：一个对齐点平移全部字幕，"
                        "第二个对齐点按两点线性伸缩（帧率不同的片子）"), {}, Keys::Form,
         [](F& f) { return media(f) && row(f); }, [](F& f) { f.tools->alignToPlayPosition(); }, {}, &F::CmdAlign},
        {"Split", QStringLiteral("拆分"), QStringLiteral("拆分本条"),
         QStringLiteral("在播放位置（或正中）把本条拆成两条；文字在文本格的光标处、换行处或中间的逗号处分开"), {}, Keys::Form,
         row, [](F& f) { f.tools->splitSelected(); }, {}, &F::CmdSplit},
        {"Merge", QStringLiteral("合并"), QStringLiteral("与下一条合并"), QStringLiteral("本条与下一条合成一条，文字换行相接"), {}, Keys::Form,
         [](F& f) { return row(f) && f.selectedRow() + 1 < f.document.count(); },
         [](F& f) { f.tools->mergeSelected(); }, {}, &F::CmdMerge},
        {"Insert", QStringLiteral("插入"), QStringLiteral("在本条后插入"), QStringLiteral("在本条之后的空隙里插入一条空字幕"), {}, Keys::Form,
         file, [](F& f) { f.tools->insertAfterSelected(); }, {}, &F::CmdInsert},
        {"Delete", QStringLiteral("删除"), QStringLiteral("删除选中的字幕"), {}, {QKeySequence(Qt::Key_Delete)}, Keys::Table,
         [](F& f) { return row(f) || !f.selectedRows().empty(); }, [](F& f) { f.tools->deleteSelected(); }, {}, &F::CmdDelete},
        {"ProblemsOnly", QStringLiteral("只看有问题的"), {}, {}, {}, Keys::Form,
         {}, {}, &F::showProblemsOnly, &F::ChkProblemsOnly},
        {"Locate", QStringLiteral("定位到当前"), {}, QStringLiteral("选中播放位置所在的字幕"), {}, Keys::Form,
         [](F& f) { return media(f) && entries(f); }, &F::locateCurrent, {}, &F::CmdLocate},
        {"Subtitles", QStringLiteral("显示字幕"), {}, QStringLiteral("在画面上显示字幕，与保存后观众看到的一样"), {}, Keys::Form,
         media, {}, &F::showSubtitles, &F::ChkSubtitles},
        {"Waveform", QStringLiteral("显示波形"), {}, {}, {}, Keys::Form,
         media, {}, &F::showWaveform, &F::ChkWaveform},
        {"Snap", QStringLiteral("吸附到语音边界"), {}, {}, {}, Keys::Form,
         media, {}, [](F& f, bool on) { f.Waveform->setSnapping(on); }, &F::ChkSnap},
    };
    // clang-format on
}

// The menu bar: each menu's commands by name; "-" a separator, "Recent",
// "Encodings" and "Speed" the submenus.
struct MenuRow {
    QString title;
    QStringList items;
};
// Each name that is not one of the four special items must be a name from commands(), because
// makeMenus() resolves it with action().
const QList<MenuRow> kMenus = {
    {QStringLiteral("文件(&F)"), {"Open", "Recent", "Save", "SaveAs", "Encodings", "-", "Close"}},
    {QStringLiteral("编辑(&E)"), {"Undo", "Redo", "-", "Split", "Merge", "Insert", "Delete"}},
    {QStringLiteral("修正(&X)"), {"FixFast", "FixGaps", "FixOverlaps", "FixShort", "-", "Shift", "Align"}},
    {QStringLiteral("播放(&P)"), {"Play", "Loop", "Speed"}},
};

// The encodings a file may be read again in.
const QList<std::pair<QString, EncodingChoice>> kEncodings = {
    {QStringLiteral("自动"), EncodingChoice::Auto},    {QStringLiteral("UTF-8"), EncodingChoice::Utf8},
    {QStringLiteral("GBK"), EncodingChoice::Gbk},      {QStringLiteral("Big5"), EncodingChoice::Big5},
    {QStringLiteral("UTF-16"), EncodingChoice::Utf16}, {QStringLiteral("Windows-1252"), EncodingChoice::Windows1252},
};

} // namespace

// Must run after TblEntries exists, because table-scoped actions are added to it, and before
// makeMenus(), which finds the actions by name.
void FrmReview::makeCommands()
{
    for (const Command& c : commands()) {
        // The form owns every action, including table-scoped ones, so action() can find them as
        // direct children.
        auto* a = new QAction(c.caption, this);
        a->setObjectName(QStringLiteral("Act") + QLatin1String(c.name));
        a->setShortcuts(c.keys);
        if (!c.tip.isEmpty())
            a->setToolTip(c.tip);
        QWidget* scope = this;
        // Table-scoped shortcuts such as Return and Delete get WidgetShortcut on the table. They
        // fire only while the table itself has focus, so a cell editor still receives those keys.
        if (c.where == Keys::Table) {
            a->setShortcutContext(Qt::WidgetShortcut);
            scope = TblEntries;
        }
        scope->addAction(a);
        // The closure holds its own copy of the command's function, because the table returned by
        // commands() is a temporary.
        if (c.run)
            connect(a, &QAction::triggered, this, [this, run = c.run] { run(*this); });
        if (c.toggled) {
            a->setCheckable(true);
            connect(a, &QAction::toggled, this, [this, toggled = c.toggled](bool on) { toggled(*this, on); });
        }
        // std::get_if picks which control the variant names. A std::monostate row gets no control
        // and appears only in the menus or through its shortcut.
        if (auto* button = std::get_if<QPushButton * F::*>(&c.shown)) {
            auto* b = new QPushButton(this);
            b->setObjectName(QStringLiteral("Cmd") + QLatin1String(c.name));
            // The screen-reader name falls back to the caption when no spoken text is given.
            b->setAccessibleName(c.spoken.isEmpty() ? c.caption : c.spoken);
            b->setToolTip(c.tip);
            // Keeps the button from becoming the default button that Return presses when it has
            // focus.
            b->setAutoDefault(false);
            showAction(*b, *a);
            // Stores the new button in the form member that the pointer-to-member names; for
            // example, &F::CmdSave fills CmdSave.
            this->*(*button) = b;
        } else if (auto* box = std::get_if<QCheckBox * F::*>(&c.shown)) {
            auto* x = new QCheckBox(this);
            x->setObjectName(QStringLiteral("Chk") + QLatin1String(c.name));
            // Check boxes always speak their caption, and the command's spoken text is not used
            // for them.
            x->setAccessibleName(c.caption);
            x->setToolTip(c.tip);
            showAction(*x, *a);
            this->*(*box) = x;
        }
        // The action and its rule are recorded so that updateButtons() can re-evaluate the rule
        // later.
        commands_.append({a, c.enabled});
    }
}

void FrmReview::makeMenus()
{
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    MenuBar->setAccessibleName(QStringLiteral("菜单栏"));
    // Above the layout's rows, which keep the rest of the client area.
    layout()->setMenuBar(MenuBar);
    // The bar's own button for the menus that do not fit, shown when it is narrow.
    if (auto* more = MenuBar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")))
        more->setAccessibleName(QStringLiteral("更多菜单"));

    MnuEncodings = new QMenu(QStringLiteral("以其他编码重新打开"), this);
    MnuEncodings->setObjectName(QStringLiteral("MnuEncodings"));
    // The init-capture copies `choice`, because the lambda needs its own copy of the structured
    // binding.
    for (const auto& [caption, choice] : kEncodings)
        connect(MnuEncodings->addAction(caption), &QAction::triggered, this,
                [this, choice = choice] { reopenWithEncoding(choice); });
    // Reading a file again with another encoding needs a file, so the menu starts disabled without
    // a path. showEncoding() updates it later.
    MnuEncodings->setEnabled(!document.path().isEmpty());
    // The button beside the encoding shown opens the same list.
    CmdEncoding->setMenu(MnuEncodings);

    MnuRecent = new QMenu(QStringLiteral("最近的文件(&R)"), this);
    MnuRecent->setObjectName(QStringLiteral("MnuRecent"));
    MnuRecent->setToolTip(QStringLiteral("最近校对或保存的字幕文件，连同它的音、视频文件一起打开"));
    // Another window of the program may have saved one meanwhile.
    connect(MnuRecent, &QMenu::aboutToShow, this, &FrmReview::showRecentFiles);
    // Filled once now, and again before each showing through aboutToShow.
    showRecentFiles();

    MnuSpeed = new QMenu(kSpeedCaption, this);
    MnuSpeed->setObjectName(QStringLiteral("MnuSpeed"));
    // QActionGroup is exclusive by default, so exactly one speed is checked at a time.
    auto* speeds = new QActionGroup(MnuSpeed);
    const QStringList items = speedItems();
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = MnuSpeed->addAction(items[i]);
        a->setCheckable(true);
        // The menu starts out matching the speed box's current choice.
        a->setChecked(i == CboSpeed->currentIndex());
        speeds->addAction(a);
        // The choice box stays the one place the speed is set.
        connect(a, &QAction::triggered, CboSpeed, [this, i] { CboSpeed->setCurrentIndex(i); });
    }
    // Keeps the menu in step when the box changes. QList::value() returns null for an index that
    // is out of range, for example -1, and then nothing is checked.
    connect(CboSpeed, &QComboBox::currentIndexChanged, MnuSpeed, [speeds](int i) {
        if (QAction* a = speeds->actions().value(i))
            a->setChecked(true);
    });

    for (const MenuRow& row : kMenus) {
        QMenu* menu = MenuBar->addMenu(row.title);
        for (const QString& item : row.items) {
            if (item == QLatin1String("-"))
                menu->addSeparator();
            else if (item == QLatin1String("Recent"))
                menu->addMenu(MnuRecent);
            else if (item == QLatin1String("Encodings"))
                menu->addMenu(MnuEncodings);
            else if (item == QLatin1String("Speed"))
                menu->addMenu(MnuSpeed);
            else
                menu->addAction(action(item));
        }
    }
}

void FrmReview::showEncoding()
{
    const bool open = !document.path().isEmpty();
    LblEncoding->setText(open ? encodingCaption(document.document().encoding) : QString());
    CmdEncoding->setEnabled(open);
    // MnuEncodings is still null if this runs before makeMenus().
    if (MnuEncodings)
        MnuEncodings->setEnabled(open);
}

// Returns false when there is no file, when the user cancels at the unsaved-changes question, or
// when the file cannot be read.
bool FrmReview::reopenWithEncoding(EncodingChoice encoding)
{
    if (document.path().isEmpty())
        return false;
    // Unsaved changes are asked about as when leaving (保存 / 不保存 / 取消).
    if (!agreeToLeave())
        return false;
    // The journal is dropped before reading again. If the read fails, the earlier document is
    // still loaded and its journal path is set back to the work file.
    discardJournal();
    const QString path = document.path();
    if (!openFile(path, encoding)) {
        // The document read before is still there; its journal goes on.
        document.setJournalPath(workFilePath(services_.folder.path(), kReviewJournal));
        return false;
    }
    // On-screen subtitles are refreshed only when media is loaded.
    if (!media_.isEmpty())
        refreshSubtitles();
    reportUnreadable();
    return true;
}

QAction* FrmReview::action(const QString& name) const
{
    // Looks only at direct children named "Act" plus the name, which makeCommands() creates. An
    // unknown name gives null.
    return findChild<QAction*>(QStringLiteral("Act") + name, Qt::FindDirectChildrenOnly);
}

void FrmReview::updateButtons()
{
    // Commands without a rule keep whatever enabled state they have. The speed box and the speed
    // menu follow whether media is loaded.
    for (const auto& [a, enabled] : commands_)
        if (enabled)
            a->setEnabled(enabled(*this));
    CboSpeed->setEnabled(hasMedia());
    if (MnuSpeed)
        MnuSpeed->setEnabled(hasMedia());
}

} // namespace velmora
