/*
 * Declares the Qt side of the program's Dialogs: message boxes, open and save file dialogs, a font
 * dialog and a text prompt, plus the converter of "description|patterns" pairs into the ";;"
 * filter list the file dialogs hand to Qt.
 */
#pragma once
#include "platform/dialogs.h"
#include "platform/displaytext.h"

namespace velmora {

// Converts "Desc (*.x)|*.x|..." to the filter list a Qt file dialog takes.
QString qtFilterFromPairs(const QString& pairs);

class QtDialogs final : public Dialogs {
public:
    MsgResult message(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons,
                      const QString& title = kAppTitle, MsgDismiss dismiss = MsgDismiss::Allowed,
                      MsgDefault defaultButton = MsgDefault::Yes) override;
    // A cancelled dialog gives nullopt only when the request sets cancelError, otherwise an empty
    // name.
    std::optional<QString> showOpen(QWidget* parent, const FileDialogRequest& req) override;
    std::optional<SaveChoice> showSave(QWidget* parent, const FileDialogRequest& req) override;
    bool showFont(QWidget* parent, FontDialogState& state) override;
    QString prompt(QWidget* parent, const QString& message, const QString& title, const QString& defaultText) override;
};

} // namespace velmora
