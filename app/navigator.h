#pragma once
#include "app/frmabout.h"
#include "platform/services.h"
#include "window/form.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace velmora {

class FrmMain;
class FrmLrcMake_2;

// Creates the forms and moves between them; owns the main menu.
class Navigator final : public QObject {
    Q_OBJECT
public:
    explicit Navigator(const Services& services);
    ~Navigator() override;

    // Creates the main menu and shows it; with `file` (from the command
    // line), opens that file instead, and shows the menu only when the file
    // leads to no form.
    void start(const QString& file = QString());

    FrmMain* mainMenu() const;
    FrmAbout* about() const { return about_; }
    // The workflow form on screen, if any.
    Form* current() const { return current_; }

    void showMainMenu();
    void showSrt1();
    // Step 1 again with the lines step 2 held.
    void showSrt1With(const QStringList& lines);
    void showSrt2();
    void showLrc1();
    void showLrc2(const QString& mediaPath);
    void showLrc3(const QString& mediaPath = QString());
    void showAbout();
    void resume();
    // Opens a file the user named outside the menu's buttons: a progress
    // file (.wz) is resumed, any other file opens for review. True when a
    // form took it; otherwise its message has been shown.
    bool openFile(const QString& path);
    // Asks for an SRT file and opens it for review.
    void showReview();
    // The review form on `srtPath`, with the changes of `journalPath` (if
    // given) replayed; nullptr when the file could not be opened.
    Form* openReview(const QString& srtPath, const QString& journalPath = QString());
    // A review the program could not save before it ended: offered again.
    void offerReviewRecovery();

    // Creates FrmLrcMake_2 with its signals connected, without showing it.
    FrmLrcMake_2* createLrc2(const QString& mediaPath);
    // Makes `form` the workflow form on screen and hides the main menu.
    void enterWorkflow(Form* form);

    // Ends the program at once: other forms are destroyed without their
    // close handling.
    void endProgram();
    std::function<void()> onQuit;

    const Services& services() const { return services_; }

private:
    void openAtStart(const QString& file);

    Services services_;
    std::unique_ptr<FrmMain> main_;
    QPointer<FrmAbout> about_;
    QPointer<Form> current_;
    bool ending_ = false;
};

} // namespace velmora
