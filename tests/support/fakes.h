#pragma once
#include "platform/appfolder.h"
#include "platform/dialogs.h"
#include "platform/keystate.h"
#include "platform/mediaplayer.h"
#include "platform/services.h"
#include "platform/settings.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace velmora::test {

// A player whose position the test sets by hand. Records every call and
// keeps MediaPlayer's promises (clamping, stop then -1, a refused media
// unloads). Its widget is an empty video area; the factory puts it inside
// the program's controls, as it does the real player.
class FakePlayer final : public QWidget, public MediaPlayer {
    Q_OBJECT
public:
    explicit FakePlayer(QWidget* parent);
    QWidget* widget() override { return this; }
    bool setUrl(const QString& path) override;
    QString url() const override { return url_; }
    bool play() override;
    bool pause() override;
    bool stop() override;
    double currentPosition() override { return position; }
    // Playing with `timeline` set: the timeline's answer; otherwise `position`.
    double positionAt(qint64 atMs) override;
    bool setCurrentPosition(double seconds) override;
    double duration() override { return loaded ? length : 0; }
    PlaybackState state() override;
    bool setSpeed(double rate) override;
    double speed() const override { return rate_; }
    PlayerNotifier& notifier() override { return notifier_; }
    bool playerMissing() const override { return missing; }
    double frameRate() override { return loaded ? fps : 0; }
    bool setSubtitleFile(const QString& path) override;
    bool reloadSubtitles() override;
    bool setSubtitlesVisible(bool visible) override;

    // Test knobs.
    double position = 0;
    double length = 0; // what duration() gives while loaded; 0: unknown
    bool loaded = false; // a media is open
    bool playing = false;
    bool stopped = false; // stop() was the last command that moved the media
    bool failOpen = false; // setUrl fails
    bool failPlay = false; // play fails
    bool failPause = false; // pause fails
    bool failSeek = false; // setCurrentPosition fails
    bool missing = false; // playerMissing(); set failOpen too for a player that plays nothing
    double fps = 0; // frameRate() while loaded; 0: sound only
    QString subtitleFile; // given by setSubtitleFile
    bool subtitlesVisible = true;
    QStringList calls; // "url:<path>", "play", "pause", "stop", "seek:<s>", "speed:<rate>",
        // "subtitles:<path>", "subtitles-reload", "subtitles-visible:<0|1>"
    // Where the playing media was at a steady time (ms), for positionAt.
    std::function<double(qint64)> timeline;

private:
    QString url_;
    double rate_ = 1;
    PlayerNotifier notifier_;
};

// Hands out FakePlayers inside the program's player controls.
class FakePlayerFactory final : public PlayerFactory {
public:
    MediaPlayer* create(QWidget* parent) override;
    std::vector<FakePlayer*> created;
    // Applied to each new player.
    std::function<void(FakePlayer&)> configure;
};

// The FakePlayer inside a player a FakePlayerFactory handed out.
FakePlayer* fakeOf(MediaPlayer* player);

// One recorded dialog call.
struct DialogCall {
    QString kind; // "message", "open", "save", "font", "prompt"
    QString text; // message text or prompt message
    QString title;
    QString filter;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    bool cancelError = false;
    MsgDismiss dismiss = MsgDismiss::Allowed;
    QString startFolder; // file dialogs
    QString proposedName; // file dialogs
    int fileType = 0; // save dialogs: the filter entry preselected
    MsgDefault defaultButton = MsgDefault::Yes; // messages: the button Enter answers
};

// A scripted save dialog answer. fileType -1: the type the request preselected.
struct SaveAnswer {
    std::optional<QString> name;
    int fileType = -1;
};

// Dialogs that answer from a queue the test fills. A call with no queued
// answer of its kind fails the test. Each call holds a ModalScope while it
// runs `during` (if set), so tests can check what happens meanwhile.
class ScriptedDialogs final : public Dialogs {
public:
    MsgResult message(QWidget* parent, const QString& text, MsgIcon icon, MsgButtons buttons,
                      const QString& title = kAppTitle, MsgDismiss dismiss = MsgDismiss::Allowed,
                      MsgDefault defaultButton = MsgDefault::Yes) override;
    std::optional<QString> showOpen(QWidget* parent, const FileDialogRequest& req) override;
    std::optional<SaveChoice> showSave(QWidget* parent, const FileDialogRequest& req) override;
    bool showFont(QWidget* parent, FontDialogState& state) override;
    QString prompt(QWidget* parent, const QString& message, const QString& title, const QString& defaultText) override;

    // Queue answers, consumed in order per kind.
    void answerMessage(MsgResult r) { messages.push_back(r); }
    void answerOpen(std::optional<QString> name) { opens.push_back(std::move(name)); }
    void answerSave(std::optional<QString> name, int fileType = -1) { saves.push_back({std::move(name), fileType}); }
    // std::nullopt: cancel.
    void answerFont(std::optional<FontDialogState> chosen) { fonts.push_back(std::move(chosen)); }
    void answerPrompt(QString text) { prompts.push_back(std::move(text)); }

    bool allAnswersUsed() const;
    // The texts of the message boxes shown so far, in order.
    QStringList messageTexts() const;

    std::vector<DialogCall> calls;
    std::function<void(const DialogCall&)> during;
    std::deque<MsgResult> messages;
    std::deque<std::optional<QString>> opens;
    std::deque<SaveAnswer> saves;
    std::deque<std::optional<FontDialogState>> fonts;
    std::deque<QString> prompts;
    bool unexpected = false;

private:
    void record(const DialogCall& call);
};

class FakeKeys final : public KeyState {
public:
    bool keyIsDown(int vk) override { return down.contains(vk); }
    // The key goes down at steady time `atMs` (now when not given) and stays
    // down; a key already down gives no second key-down, as a real reader.
    void press(int vk, qint64 atMs = steadyNowMs());
    void release(int vk) { down.remove(vk); }
    void beginMarking() override { ++marking; }
    void endMarking() override { --marking; }
    QString trigger(int vk) const override { return triggers.value(vk); }
    QString notice() const override { return noticeText; }
    QSet<int> down;
    QString noticeText; // what the reader says about the keys
    int marking = 0; // marking forms open
    QHash<int, QString> triggers; // what the desktop reports it put in place of a key
};

// Settings held in memory, with the real store's defaults.
class FakeSettings final : public Settings {
public:
    SrtEncoding srtEncoding() const override { return encoding; }
    void setSrtEncoding(SrtEncoding e) override { encoding = e; }
    bool showWaveform() const override { return waveform; }
    void setShowWaveform(bool on) override { waveform = on; }
    bool snapToSpeech() const override { return snap; }
    void setSnapToSpeech(bool on) override { snap = on; }
    QVariant value(const QString& key, const QVariant& fallback = {}) const override
    {
        return values.value(key, fallback);
    }
    void setValue(const QString& key, const QVariant& value) override { values.insert(key, value); }

    SrtEncoding encoding = SrtEncoding::Gbk;
    bool waveform = false;
    bool snap = false;
    QHash<QString, QVariant> values;
};

// A temporary application folder.
class TempAppFolder final : public AppFolder {
public:
    TempAppFolder() { dir.setAutoRemove(true); }
    QString path() const override { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Everything a form needs, all fakes.
struct FakeEnv {
    FakePlayerFactory players;
    ScriptedDialogs dialogs;
    FakeKeys keys;
    TempAppFolder folder;
    LastFolders lastFolders;
    FakeSettings settings;
    Services services{players, dialogs, keys, folder, lastFolders, settings};
    FakePlayer* lastPlayer() const { return players.created.empty() ? nullptr : players.created.back(); }
};

// Runs the deletions of forms closed meanwhile (they are deleted later).
void flushDeletes();
// The object names of the visible top-level windows, sorted.
QStringList visibleWindows();

} // namespace velmora::test
