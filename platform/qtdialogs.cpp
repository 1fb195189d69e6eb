#include "platform/qtdialogs.h"

#include "platform/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace velmora {

QString qtFilterFromPairs(const QString& pairs)
{
    if (pairs.isEmpty())
        return {};
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // To Qt "*.*" means names with a dot; the description promises all files.
        for (QString& p : patterns) {
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        // Qt reads the patterns from the last parenthesis of each entry; the
        // dialog hides that part, so the description shows as given.
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// A message box that, when asked to, lets only its buttons answer.
class AnswerBox final : public QMessageBox {
public:
    AnswerBox(QWidget* parent, bool answerRequired) : QMessageBox(parent), answerRequired_(answerRequired) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        // A form still loading is not on the screen yet: the box goes over
        // the program's window that is, not into the screen's corner.
        if (!parentWidget() || !parentWidget()->isVisible()) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != this && w->isVisible() && !w->isMinimized() && w->windowType() == Qt::Window) {
                    move(w->frameGeometry().center() - QPoint(width() / 2, height() / 2));
                    break;
                }
            }
        }
        // Without this the box may open behind the keyboard: with no window
        // manager, or while no window of the program is active.
        QTimer::singleShot(0, this, [this] {
            activateWindow();
            raise();
            if (QPushButton* b = defaultButton())
                b->setFocus(Qt::ActiveWindowFocusReason);
        });
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool altF4 = event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier);
        if (answerRequired_ && (event->matches(QKeySequence::Cancel) || altF4)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (answerRequired_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
    void reject() override
    {
        if (!answerRequired_)
            QMessageBox::reject();
    }

private:
    bool answerRequired_;
};

// 保存 / 不保存 / 取消 in the program's words; Esc and a close are 取消.
MsgResult runSaveQuestion(QMessageBox& box, MsgDefault defaultButton)
{
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(defaultButton == MsgDefault::Yes ? save : defaultButton == MsgDefault::No ? discard : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return MsgResult::Save;
    return box.clickedButton() == discard ? MsgResult::Discard : MsgResult::Cancel;
}

} // namespace

MsgResult QtDialogs::message(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons,
                             const QString& title, MsgDismiss dismiss, MsgDefault defaultButton)
{
    ModalScope modal;
    const bool answerRequired = dismiss == MsgDismiss::AnswerRequired && buttons == MsgButtons::YesNo;
    AnswerBox box(parent, answerRequired);
    box.setWindowTitle(title);
    // Texts come from files and the user: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultButton == MsgDefault::No ? QMessageBox::No : QMessageBox::Yes);
        if (!answerRequired)
            box.setEscapeButton(QMessageBox::No);
    } else if (buttons == MsgButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(defaultButton == MsgDefault::No ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if (buttons == MsgButtons::SaveDiscardCancel) {
        return runSaveQuestion(box, defaultButton);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int r = box.exec();
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    if (r == QMessageBox::Yes)
        return MsgResult::Yes;
    return r == QMessageBox::Cancel ? MsgResult::Cancel : MsgResult::No;
}

// `fileType` (save dialogs) takes the entry of the filter left chosen.
static std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& req, bool save,
                                            int* fileType = nullptr)
{
    ModalScope modal;
    QFileDialog dlg(parent,
                    req.title.isEmpty() ? (save ? QStringLiteral("另存为") : QStringLiteral("打开")) : req.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // Overwriting is the caller's decision, and the caller adds the
        // extension itself so its checks see the final name.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setDefaultSuffix(QString());
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name is returned even if no such file exists.
        dlg.setFileMode(QFileDialog::AnyFile);
    }
    const QString filter = qtFilterFromPairs(req.filter);
    const QStringList types = filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;"));
    if (!filter.isEmpty()) {
        dlg.setOption(QFileDialog::HideNameFilterDetails, true);
        dlg.setNameFilters(types);
        if (save && req.fileType > 0 && req.fileType < types.size())
            dlg.selectNameFilter(types[req.fileType]);
    }
    // Never the program's own folder, which shows its work files.
    const QFileInfo start(req.startFolder);
    dlg.setDirectory(!req.startFolder.isEmpty() && start.isDir() ? start.absoluteFilePath() : QDir::homePath());
    if (!save && !req.proposedName.isEmpty())
        dlg.selectFile(req.proposedName);
    if (save && !req.proposedName.isEmpty()) {
        dlg.selectFile(req.proposedName);
        // Typing replaces the whole proposal, so a typed extension is not
        // doubled and a bare name still gets its extension from the caller.
        if (auto* nameBox = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameBox->selectAll();
    }
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (fileType) {
        qsizetype chosen = types.indexOf(dlg.selectedNameFilter());
        // With the details hidden the dialog gives back the shown text: the
        // type box's place says which entry it is.
        if (chosen < 0) {
            if (const auto* box = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                chosen = box->currentIndex() < types.size() ? box->currentIndex() : -1;
        }
        *fileType = accepted && chosen >= 0 ? int(chosen) : req.fileType;
    }
    if (accepted && !dlg.selectedFiles().isEmpty())
        return QDir::toNativeSeparators(dlg.selectedFiles().constFirst());
    if (req.cancelError)
        return std::nullopt;
    return QString();
}

std::optional<QString> QtDialogs::showOpen(QWidget* parent, const FileDialogRequest& req)
{
    return runFileDialog(parent, req, false);
}

std::optional<SaveChoice> QtDialogs::showSave(QWidget* parent, const FileDialogRequest& req)
{
    int fileType = req.fileType;
    const std::optional<QString> name = runFileDialog(parent, req, true, &fileType);
    if (!name)
        return std::nullopt;
    return SaveChoice{*name, fileType};
}

bool QtDialogs::showFont(QWidget* parent, FontDialogState& state)
{
    ModalScope modal;
    QFont initial(state.fontName);
    if (state.fontSize > 0)
        initial.setPointSizeF(state.fontSize);
    initial.setBold(state.bold);
    initial.setItalic(state.italic);
    initial.setUnderline(state.underline);
    initial.setStrikeOut(state.strikethru);
    // The dialog selects by installed family and would put an alias such as
    // 黑体 on its first entry: give it the family the name resolves to.
    const QFontInfo real(initial);
    initial.setFamily(real.family());
    initial.setStyleName(real.styleName());
    QFontDialog dlg(initial, parent);
    dlg.setOption(QFontDialog::DontUseNativeDialog, true);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QFont f = dlg.selectedFont();
    state.fontName = f.family();
    state.fontSize = f.pointSizeF();
    state.bold = f.bold();
    state.italic = f.italic();
    state.underline = f.underline();
    state.strikethru = f.strikeOut();
    return true;
}

QString QtDialogs::prompt(QWidget* parent, const QString& message, const QString& title, const QString& defaultText)
{
    ModalScope modal;
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    // The label marks a shortcut with &, so a literal & is doubled.
    dlg.setLabelText(displayText(message).replace(QLatin1Char('&'), QStringLiteral("&&")));
    for (QLabel* label : dlg.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dlg.setTextValue(defaultText);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    // A whole subtitle line in view: 60 characters of the box's font.
    if (auto* box = dlg.findChild<QLineEdit*>())
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(60, QChar(0x5B57))) + 12);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.textValue();
}

} // namespace velmora
