/*
 * Implements the test doubles: a player that records each command in `calls`, keeps its own
 * loaded, playing, stopped and position state and signals its notifier when playback, position or
 * speed changes; a factory that wraps each such player in the program's ControlledPlayer; dialogs
 * that answer from per-kind queues; and a key reader that tracks which keys are down. Every dialog
 * method takes the same path: build a DialogCall, record it (running `during` under a ModalScope),
 * then pop the front answer of its kind, or fail the test when that queue is empty. Tests
 * therefore queue answers before the action that shows the dialog.
 */
#include "tests/support/fakes.h"

#include "platform/modal.h"
#include "window/controlledplayer.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace velmora::test {

FakePlayer::FakePlayer(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("videoArea")); }

// Each open resets position to 0 and clears the stop mark, even when it fails; an empty path or
// failOpen leaves the player unloaded, which state() reports as NoMedia, and the notifier fires
// either way.
bool FakePlayer::setUrl(const QString& path)
{
    calls << QStringLiteral("url:") + path;
    url_ = path;
    position = 0;
    stopped = false;
    loaded = !failOpen && !path.isEmpty();
    playing = loaded; // a new media starts by itself
    emit notifier_.changed();
    return loaded;
}

// A refused play (failPlay, or nothing loaded) is still recorded in calls, but it changes no state
// and sends no signal.
bool FakePlayer::play()
{
    calls << QStringLiteral("play");
    if (failPlay || !loaded)
        return false;
    // From the start after stop, and again from the start at the end.
    if (position < 0 || (length > 0 && position >= length))
        position = 0;
    // Example: with length 10 and position 10, play restarts at 0; with length 0 (unknown) a
    // positive position is never reset.
    playing = true;
    stopped = false;
    emit notifier_.changed();
    return true;
}

// Pause does not check `loaded` and leaves `stopped` as it was, so pausing after stop() still
// reports Stopped rather than Paused.
bool FakePlayer::pause()
{
    calls << QStringLiteral("pause");
    if (failPause)
        return false;
    playing = false;
    emit notifier_.changed();
    return true;
}

// Always succeeds, even with nothing loaded; the stop mark is what makes state() answer Stopped
// instead of Paused.
bool FakePlayer::stop()
{
    calls << QStringLiteral("stop");
    playing = false;
    stopped = true;
    position = 0;
    emit notifier_.changed();
    return true;
}

bool FakePlayer::setCurrentPosition(double seconds)
{
    calls << QStringLiteral("seek:") + QString::number(seconds);
    if (failSeek)
        return false;
    // Only a stopped player keeps -1, so that the next play() starts from 0; any other seek clears
    // the stop mark.
    if (stopped && seconds == -1) {
        position = -1;
    } else {
        stopped = false;
        // duration() is 0 while unloaded, so an unloaded player takes any finite position without
        // clamping.
        const double end = duration();
        // +infinity goes to the end; NaN, -infinity and negatives go to 0, since NaN > 0 is false.
        // Example: with length 10, a seek to 12 lands on 10, a seek to -3 on 0.
        if (!std::isfinite(seconds) || seconds < 0)
            position = seconds > 0 ? end : 0;
        else
            position = end > 0 ? std::min(seconds, end) : seconds;
    }
    emit notifier_.changed();
    return true;
}

// atMs matters only while playing with a timeline set; paused or stopped, the stored position is
// the answer.
double FakePlayer::positionAt(qint64 atMs) { return playing && timeline ? timeline(atMs) : position; }

// The order matters: no media outranks playing, and playing outranks the stop mark.
PlaybackState FakePlayer::state()
{
    if (!loaded)
        return PlaybackState::NoMedia;
    if (playing)
        return PlaybackState::Playing;
    return stopped ? PlaybackState::Stopped : PlaybackState::Paused;
}

// Rates from 0.25 to 4 inclusive are taken; NaN, infinities and rates outside that range are
// recorded but refused, keeping the old rate and sending no signal.
bool FakePlayer::setSpeed(double rate)
{
    calls << QStringLiteral("speed:") + QString::number(rate);
    if (!std::isfinite(rate) || rate < 0.25 || rate > 4)
        return false;
    rate_ = rate;
    emit notifier_.changed();
    return true;
}

bool FakePlayer::setSubtitleFile(const QString& path)
{
    calls << QStringLiteral("subtitles:") + path;
    subtitleFile = path;
    return true;
}

// Succeeds only once a non-empty subtitle path has been given.
bool FakePlayer::reloadSubtitles()
{
    calls << QStringLiteral("subtitles-reload");
    return !subtitleFile.isEmpty();
}

bool FakePlayer::setSubtitlesVisible(bool visible)
{
    calls << QStringLiteral("subtitles-visible:") + QString::number(visible ? 1 : 0);
    subtitlesVisible = visible;
    return true;
}

// The local factory hands ControlledPlayer its inner player and keeps a pointer to it; configure
// runs only after ControlledPlayer's constructor has returned, and `created` collects the inner
// fakes, not the wrappers.
MediaPlayer* FakePlayerFactory::create(QWidget* parent)
{
    struct Bare final : PlayerFactory {
        FakePlayer* made = nullptr;
        MediaPlayer* create(QWidget* parent) override { return made = new FakePlayer(parent); }
    } bare;
    auto* player = new ControlledPlayer(parent, bare);
    if (configure)
        configure(*bare.made);
    created.push_back(bare.made);
    return player;
}

// Searches the wrapper's widget tree; a null player, or one with no FakePlayer inside, gives null.
FakePlayer* fakeOf(MediaPlayer* player) { return player ? player->widget()->findChild<FakePlayer*>() : nullptr; }

// The call is recorded before `during` runs, so the callback already finds it at the back of
// `calls`.
void ScriptedDialogs::record(const DialogCall& call)
{
    calls.push_back(call);
    if (during) {
        ModalScope modal;
        during(call);
    }
}

// qFail records the failure but returns, so the caller still answers; the flag stays set for the
// end-of-test check.
static void failUnexpected(ScriptedDialogs& d, const DialogCall& call)
{
    d.unexpected = true;
    QTest::qFail(qPrintable(QStringLiteral("unexpected %1 dialog: %2").arg(call.kind, call.text)), __FILE__, __LINE__);
}

MsgResult ScriptedDialogs::message(QWidget*, const QString& text, MsgIcon icon, MsgButtons buttons,
                                   const QString& title, MsgDismiss dismiss, MsgDefault defaultButton)
{
    DialogCall c{QStringLiteral("message"), text, title, {}, icon, buttons, false, dismiss};
    c.defaultButton = defaultButton;
    record(c);
    // An empty queue lets a plain OK box pass; any other box fails the test and answers as a
    // cancel would: No for Yes/No, Cancel otherwise.
    if (messages.empty()) {
        if (buttons == MsgButtons::Ok)
            return MsgResult::Ok; // an OK box needs no scripted answer
        failUnexpected(*this, c);
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    }
    const MsgResult r = messages.front();
    messages.pop_front();
    return r;
}

// A scripted cancel is given back in the form the request expects: with cancelError it is
// std::nullopt, without it an empty string, whichever of the two the test queued.
std::optional<QString> ScriptedDialogs::showOpen(QWidget*, const FileDialogRequest& req)
{
    DialogCall c{QStringLiteral("open"),
                 {},
                 req.title,
                 req.filter,
                 MsgIcon::None,
                 MsgButtons::Ok,
                 req.cancelError,
                 MsgDismiss::Allowed,
                 req.startFolder,
                 req.proposedName};
    record(c);
    if (opens.empty()) {
        failUnexpected(*this, c);
        return QString();
    }
    auto r = opens.front();
    opens.pop_front();
    if (!r && !req.cancelError)
        return QString();
    if (r && r->isEmpty() && req.cancelError)
        return std::nullopt;
    return r;
}

// Cancels are handled as in showOpen, and a cancel or fileType -1 gives back req.fileType.
// Example: request type 2, answerSave(std::nullopt, 0) gives {"", 2} without cancelError and
// std::nullopt with it; answerSave("a.srt", 0) gives {"a.srt", 0}.
std::optional<SaveChoice> ScriptedDialogs::showSave(QWidget*, const FileDialogRequest& req)
{
    DialogCall c{QStringLiteral("save"),
                 {},
                 req.title,
                 req.filter,
                 MsgIcon::None,
                 MsgButtons::Ok,
                 req.cancelError,
                 MsgDismiss::Allowed,
                 req.startFolder,
                 req.proposedName,
                 req.fileType};
    record(c);
    if (saves.empty()) {
        failUnexpected(*this, c);
        return SaveChoice{QString(), req.fileType};
    }
    const SaveAnswer r = saves.front();
    saves.pop_front();
    // As the real dialog: a cancel gives back the type the request started on.
    const bool cancelled = !r.name || r.name->isEmpty();
    const int fileType = cancelled || r.fileType < 0 ? req.fileType : r.fileType;
    if (!r.name && !req.cancelError)
        return SaveChoice{QString(), fileType};
    if (!r.name || (r.name->isEmpty() && req.cancelError))
        return std::nullopt;
    return SaveChoice{*r.name, fileType};
}

// A queued std::nullopt cancels and leaves `state` as it was; a queued state replaces the caller's
// whole state.
bool ScriptedDialogs::showFont(QWidget*, FontDialogState& state)
{
    DialogCall c{QStringLiteral("font"), state.fontName, {}, {}, MsgIcon::None, MsgButtons::Ok, false};
    record(c);
    if (fonts.empty()) {
        failUnexpected(*this, c);
        return false;
    }
    auto r = fonts.front();
    fonts.pop_front();
    if (!r)
        return false;
    state = *r;
    return true;
}

// defaultText is ignored; the queued text is returned as it is, and an unexpected prompt gives an
// empty string.
QString ScriptedDialogs::prompt(QWidget*, const QString& message, const QString& title, const QString&)
{
    DialogCall c{QStringLiteral("prompt"), message, title, {}, MsgIcon::None, MsgButtons::Ok, false};
    record(c);
    if (prompts.empty()) {
        failUnexpected(*this, c);
        return QString();
    }
    QString r = prompts.front();
    prompts.pop_front();
    return r;
}

// Leftover answers mean the test expected a dialog that never came.
bool ScriptedDialogs::allAnswersUsed() const
{
    return messages.empty() && opens.empty() && saves.empty() && fonts.empty() && prompts.empty();
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList out;
    for (const DialogCall& c : calls)
        if (c.kind == QLatin1String("message"))
            out << c.text;
    return out;
}

// Forms closed with deleteLater are only deleted when deferred deletions are dispatched; this runs
// them now for every object instead of waiting for the event loop.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << w->objectName();
    // Sorting makes the result independent of the order in which Qt lists top-level widgets.
    names.sort();
    return names;
}

// Pressing a key that is already held is ignored; `down` is updated first, so keyIsDown answers
// true while keyWentDown runs.
void FakeKeys::press(int vk, qint64 atMs)
{
    if (down.contains(vk))
        return;
    down.insert(vk);
    keyWentDown(vk, atMs);
}

} // namespace velmora::test
