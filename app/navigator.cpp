/*
 * Runs the program's flow between forms. It owns the main menu, creates each workflow form on
 * demand, connects its signals back to the menu or the next step, and keeps the form on screen in
 * current_. current_ and about_ are QPointers, so they read null once their forms are deleted.
 * ending_ is checked on the paths that show forms, so after endProgram or the destructor no new
 * form appears. A review journal left in the work folder is offered for recovery at start, ahead
 * of any file named on the command line.
 */
#include "app/navigator.h"

#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/resume.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "formats/savenames.h"
#include "formats/workfiles.h"
#include "review/frmreview.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "window/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

namespace velmora {

namespace {
void bringToFront(QWidget* w)
{
    // The offscreen platform used by the form tests has no stacking order.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    w->raise();
    w->activateWindow();
}
} // namespace

Navigator::Navigator(const Services& services) : services_(services) {}

FrmMain* Navigator::mainMenu() const { return main_.get(); }

Navigator::~Navigator()
{
    // Skipped when endProgram has already discarded the current form.
    if (!ending_) {
        ending_ = true;
        if (current_)
            current_->discard();
    }
}

void Navigator::start(const QString& file)
{
    // Created before the connections below, which need the object.
    main_ = std::make_unique<FrmMain>();
    connect(main_.get(), &FrmMain::timingRequested, this, &Navigator::showSrt1);
    connect(main_.get(), &FrmMain::dictationRequested, this, &Navigator::showLrc1);
    connect(main_.get(), &FrmMain::resumeRequested, this, &Navigator::resume);
    connect(main_.get(), &FrmMain::reviewRequested, this, &Navigator::showReview);
    connect(main_.get(), &FrmMain::aboutRequested, this, &Navigator::showAbout);
    connect(main_.get(), &FrmMain::exitRequested, this, &Navigator::endProgram);
    connect(main_.get(), &FrmMain::fileDropped, this, &Navigator::openFile);
    main_->centerOnScreen();
    // With a file the menu stays hidden here; openAtStart shows it only when no form takes the
    // file.
    if (!file.isEmpty()) {
        // Once the event loop runs: the forms' messages and the program's
        // end need it.
        QTimer::singleShot(0, this, [this, file] { openAtStart(file); });
        return;
    }
    main_->show();
    // Asked over the menu once it is on the screen.
    if (QFileInfo::exists(workFilePath(services_.folder.path(), kReviewJournal)))
        QTimer::singleShot(0, this, &Navigator::offerReviewRecovery);
}

void Navigator::openAtStart(const QString& file)
{
    // Runs from the event loop, by which time the program may already be ending.
    if (ending_ || !main_)
        return;
    // A review the program could not save is offered first: another review
    // would start its journal afresh.
    if (QFileInfo::exists(workFilePath(services_.folder.path(), kReviewJournal))) {
        showMainMenu();
        offerReviewRecovery();
        // A recovered review takes precedence, and the command-line file is dropped; if the user
        // declined or the recovery failed, the file opens next.
        if (current_)
            return;
    }
    if (!openFile(file))
        showMainMenu();
}

bool Navigator::openFile(const QString& path)
{
    // The suffix is compared without case, so "a.WZ" resumes; every other file, .srt or not, goes
    // to review.
    if (QFileInfo(path).suffix().compare(QLatin1String("wz"), Qt::CaseInsensitive) == 0)
        return resumeDictationFrom(*this, path);
    return openReview(path) != nullptr;
}

void Navigator::showReview()
{
    // A cancelled dialog and an empty choice both end up as an empty string and do nothing.
    const QString chosen =
        services_.dialogs.showOpen(main_.get(), srtOpenRequest(services_.settings)).value_or(QString());
    if (chosen.isEmpty())
        return;
    openReview(chosen);
}

Form* Navigator::openReview(const QString& srtPath, const QString& journalPath)
{
    auto* f = new FrmReview(services_);
    // A file that fails to open gets a form that is discarded before it is ever shown, and the
    // nullptr lets openFile report failure.
    if (!f->openFile(srtPath)) {
        f->discard();
        return nullptr;
    }
    connect(f, &FrmReview::mainMenuRequested, this, &Navigator::showMainMenu);
    // Shown first, so the journal replay, the media choice and the unreadable-line report all
    // appear over the review form.
    enterWorkflow(f);
    if (!journalPath.isEmpty())
        f->recover(journalPath);
    f->chooseMedia();
    f->reportUnreadable();
    return f;
}

void Navigator::offerReviewRecovery()
{
    const QString journal = workFilePath(services_.folder.path(), kReviewJournal);
    // Checked again because the call is deferred: meanwhile a form may have opened, the program
    // may be ending, or the journal may be gone.
    if (ending_ || !main_ || current_ || !QFileInfo::exists(journal))
        return;
    // Read before the question; with an unreadable header, Yes opens nothing and the journal is
    // kept.
    const std::optional<JournalHeader> header = ReviewDocument::readJournalHeader(journal);
    if (services_.dialogs.message(main_.get(), QStringLiteral("上次的校对尚未保存，是否恢复？"), MsgIcon::Question,
                                  MsgButtons::YesNo) == MsgResult::Yes) {
        if (header && openReview(header->sourcePath, journal))
            return;
        // Nothing to replay it on: it stays for another try.
        return;
    }
    // Declining asks once more before anything is lost; only this second Yes deletes the journal,
    // and No keeps it for the next start.
    if (services_.dialogs.askBeforeLoss(main_.get(), QStringLiteral("确定要放弃这些修改吗？")) == MsgResult::Yes)
        QFile::remove(journal);
}

void Navigator::showMainMenu()
{
    if (ending_ || !main_)
        return;
    main_->show();
    bringToFront(main_.get());
}

void Navigator::enterWorkflow(Form* form)
{
    // The previous form is not closed here; callers move on only after it has asked for the next
    // step.
    current_ = form;
    if (main_)
        main_->hide();
    form->centerOnScreen();
    form->show();
    bringToFront(form);
}

void Navigator::showSrt1()
{
    // The form's load may ask about the kept list: the menu stays until
    // then, so the question appears over it rather than alone in a corner.
    auto* f = new FrmSrt_1(services_);
    connect(f, &FrmSrt_1::mainMenuRequested, this, &Navigator::showMainMenu);
    connect(f, &FrmSrt_1::nextRequested, this, &Navigator::showSrt2);
    enterWorkflow(f);
}

void Navigator::showSrt1With(const QStringList& lines)
{
    auto* f = new FrmSrt_1(services_, lines);
    connect(f, &FrmSrt_1::mainMenuRequested, this, &Navigator::showMainMenu);
    connect(f, &FrmSrt_1::nextRequested, this, &Navigator::showSrt2);
    enterWorkflow(f);
}

void Navigator::showSrt2()
{
    auto* f = new FrmSrt_2(services_);
    connect(f, &FrmSrt_2::mainMenuRequested, this, &Navigator::showMainMenu);
    connect(f, &FrmSrt_2::backRequested, this, &Navigator::showSrt1With);
    enterWorkflow(f);
}

// The menu is hidden before the form is built.
void Navigator::showLrc1()
{
    if (main_)
        main_->hide();
    auto* f = new FrmLrcMake_1(services_);
    connect(f, &FrmLrcMake_1::mainMenuRequested, this, &Navigator::showMainMenu);
    connect(f, &FrmLrcMake_1::nextRequested, this, &Navigator::showLrc2);
    enterWorkflow(f);
}

FrmLrcMake_2* Navigator::createLrc2(const QString& mediaPath)
{
    // The resume state is read from the menu's hidden status box, which resumeDictationFrom sets
    // before calling; without a menu it is kNone.
    auto* f = new FrmLrcMake_2(services_, mediaPath, main_ ? main_->TxtStatus->text() : handover::kNone);
    connect(f, &FrmLrcMake_2::mainMenuRequested, this, &Navigator::showMainMenu);
    connect(f, &FrmLrcMake_2::nextRequested, this, &Navigator::showLrc3);
    return f;
}

void Navigator::showLrc2(const QString& mediaPath) { enterWorkflow(createLrc2(mediaPath)); }

void Navigator::showLrc3(const QString& mediaPath)
{
    auto* f = new FrmLrcMake_3(services_, mediaPath);
    connect(f, &FrmLrcMake_3::mainMenuRequested, this, &Navigator::showMainMenu);
    enterWorkflow(f);
}

void Navigator::showAbout()
{
    // Only one About box at a time: later calls just raise it, and a new one is built once about_
    // reads null.
    if (!about_) {
        about_ = new FrmAbout(main_.get());
        if (main_)
            about_->centerOver(*main_);
        about_->show();
    }
    bringToFront(about_);
}

void Navigator::resume() { resumeDictation(*this); }

void Navigator::endProgram()
{
    // A second call returns at once, so forms are discarded only once.
    if (ending_)
        return;
    ending_ = true;
    if (current_)
        current_->discard();
    if (about_)
        about_->discard();
    // onQuit replaces quitting the application when it is set, as the bench does with an empty
    // function.
    if (onQuit)
        onQuit();
    else
        QCoreApplication::quit();
}

} // namespace velmora
