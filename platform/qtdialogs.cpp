#include "platform/qtdialogs.h"

#include "platform/modal.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace velmora {

QString qtFilterFromPairs(const QString& pairs)
{
    if (pairs.isEmpty())
        return {};
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parenthesis of each entry.
        out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

MsgResult QtDialogs::message(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons,
                             const QString& title)
{
    ModalScope modal;
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(displayText(text));
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int r = box.exec();
    if (buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    return r == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
}

static std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& req, bool save)
{
    ModalScope modal;
    QFileDialog dlg(parent, req.title.isEmpty() ? (save ? QStringLiteral("另存为") : QStringLiteral("打开"))
                                                : req.title);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // No question before overwriting, no extension added.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        dlg.setDefaultSuffix(QString());
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name is returned even if no such file exists.
        dlg.setFileMode(QFileDialog::AnyFile);
    }
    const QString filter = qtFilterFromPairs(req.filter);
    if (!filter.isEmpty())
        dlg.setNameFilter(filter);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        return QDir::toNativeSeparators(dlg.selectedFiles().constFirst());
    if (req.cancelError)
        return std::nullopt;
    return QString();
}

std::optional<QString> QtDialogs::showOpen(QWidget* parent, const FileDialogRequest& req)
{
    return runFileDialog(parent, req, false);
}

std::optional<QString> QtDialogs::showSave(QWidget* parent, const FileDialogRequest& req)
{
    return runFileDialog(parent, req, true);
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

QString QtDialogs::prompt(QWidget* parent, const QString& message, const QString& title,
                          const QString& defaultText)
{
    ModalScope modal;
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(displayText(message));
    dlg.setTextValue(defaultText);
    dlg.setInputMode(QInputDialog::TextInput);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.textValue();
}

} // namespace velmora
