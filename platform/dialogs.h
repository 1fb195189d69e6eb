#pragma once
#include <QString>
#include <optional>

class QWidget;

namespace velmora {

enum class MsgIcon { None, Exclamation, Question, Information };
// SaveDiscardCancel: 保存, 不保存 and 取消, about work not saved yet.
enum class MsgButtons { Ok, YesNo, YesNoCancel, SaveDiscardCancel };
enum class MsgResult { Ok, Yes, No, Cancel, Save, Discard };
// AnswerRequired: Esc, Alt+F4 and the close button do nothing, so only a
// button click answers (for questions where 否 throws work away).
enum class MsgDismiss { Allowed, AnswerRequired };
// The button Enter answers. A question whose 是 throws work away takes 否;
// one that offers 保存 takes 取消.
enum class MsgDefault { Yes, No, Cancel };

inline const QString kAppTitle = QStringLiteral("Velmora");

struct FileDialogRequest {
    QString title; // empty: the dialog's own default
    QString filter; // "Description (*.ext)|*.ext"; empty: all files
    bool cancelError = false;
    QString startFolder; // empty, or a folder that is gone: the user's home folder
    QString proposedName; // a save dialog's name box; empty: left empty
    int fileType = 0; // the entry of `filter` a save dialog starts on, from 0
};

// What a save dialog gave back.
struct SaveChoice {
    QString fileName; // empty when cancelled
    int fileType = 0; // the entry of the request's filter chosen, from 0
};

// The state a font dialog keeps between uses; showFont reads and updates it.
struct FontDialogState {
    int flags = 0;
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethru = false;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MsgResult message(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons,
                              const QString& title = kAppTitle, MsgDismiss dismiss = MsgDismiss::Allowed,
                              MsgDefault defaultButton = MsgDefault::Yes) = 0;

    // A Yes/No question whose 是 throws work away: Enter keeps the work.
    MsgResult askBeforeLoss(QWidget* parent, const QString& text, MsgIcon icon = MsgIcon::Exclamation,
                            const QString& title = kAppTitle)
    {
        return message(parent, text, icon, MsgButtons::YesNo, title, MsgDismiss::Allowed, MsgDefault::No);
    }

    // 保存 / 不保存 / 取消 before work not saved yet would be lost: Enter, Esc
    // and the close button keep the work (取消).
    MsgResult askToSave(QWidget* parent, const QString& text, const QString& title = kAppTitle)
    {
        return message(parent, text, MsgIcon::Exclamation, MsgButtons::SaveDiscardCancel, title, MsgDismiss::Allowed,
                       MsgDefault::Cancel);
    }

    // The chosen or typed FileName; empty when cancelled. std::nullopt when
    // cancelled and the request has cancelError set.
    virtual std::optional<QString> showOpen(QWidget* parent, const FileDialogRequest& req) = 0;
    // The same, with the file type chosen (the request's when cancelled).
    virtual std::optional<SaveChoice> showSave(QWidget* parent, const FileDialogRequest& req) = 0;

    // Accept: `state` takes the chosen name, size, bold, italic, underline and
    // strikethru, returns true. Cancel: `state` is left as it was, returns false.
    virtual bool showFont(QWidget* parent, FontDialogState& state) = 0;

    // Modal text prompt; the typed text, or empty when cancelled.
    virtual QString prompt(QWidget* parent, const QString& message, const QString& title,
                           const QString& defaultText) = 0;
};

} // namespace velmora
