/*
 * Turns the desktop portal's global shortcuts into F9/F10 presses and merges them with a fallback
 * key source. PortalShortcuts runs one GlobalShortcuts session over D-Bus: start() subscribes to
 * the Activated/Deactivated signals and sends CreateSession, whose Response leads to bind(), whose
 * own Response fills triggers_ and settles the state at Active or Declined. Every request's
 * Response path is watched before the call goes out, and each request carries the attempt_ current
 * when it was sent, so answers that arrive after stop() are dropped (and any session they made is
 * closed). PortalKeyState reports a key as down when either source does, and keeps the portal
 * session open only while at least one marking is in progress.
 */
#include "platform/portalkeys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtGlobal>

namespace velmora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Maps a shortcut id to its virtual key; any other id gives 0, which setHeld ignores and the bind
// answer never stores in triggers_.
int keyOf(const QString& id)
{
    if (id == kMarkStartShortcut)
        return kVkF9;
    if (id == kMarkEndShortcut)
        return kVkF10;
    return 0;
}

PortalShortcut wanted(const QString& id, const QString& description, const QString& key)
{
    return {id, {{QStringLiteral("description"), description}, {QStringLiteral("preferred_trigger"), key}}};
}

// The portal has sent handles both as strings and as object paths.
QString pathText(const QVariant& v)
{
    // The type check means only a real object-path variant is unwrapped; a string handle, or any
    // other value, goes through toString().
    if (v.canConvert<QDBusObjectPath>() && v.userType() == qMetaTypeId<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}

} // namespace

// Marshals one shortcut as the (sa{sv}) struct that BindShortcuts takes in its list and returns in
// its "shortcuts" result.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& shortcut)
{
    arg.beginStructure();
    arg << shortcut.id << shortcut.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& shortcut)
{
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.properties;
    arg.endStructure();
    return arg;
}

// Runs on every construction; registering the same types again is harmless.
void registerPortalTypes()
{
    // QtDBus finds a slot's argument types by name: an object path type
    // nobody has named yet makes connect() fail.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

// True only when XDG_SESSION_TYPE is exactly "wayland"; an unset variable gives false.
bool isWaylandSession() { return qgetenv("XDG_SESSION_TYPE") == "wayland"; }

PortalShortcuts::PortalShortcuts(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus))
{
    registerPortalTypes();
}

PortalShortcuts::~PortalShortcuts() { stop(); }

void PortalShortcuts::start()
{
    // Idle, Declined and Unavailable all allow a fresh start; only a session already on its way or
    // running is left alone.
    if (state_ == State::Starting || state_ == State::Active)
        return;
    if (!bus_.isConnected()) {
        setState(State::Unavailable);
        return;
    }
    // The watcher is made once and outlives stop(), so a portal that vanishes later is still
    // noticed.
    if (!watcher_) {
        watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &PortalShortcuts::onPortalGone);
    }
    if (!keySignalsConnected_) {
        // A session whose presses never arrive is worse than none: the forms
        // would show the desktop's keys and react to none of them.
        const bool activated = bus_.connect(kService, kPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                                            SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        const bool deactivated = bus_.connect(kService, kPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
                                              SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        // If only one of the two connects succeeded, both are undone, so no half subscription is
        // left behind.
        if (!activated || !deactivated) {
            qWarning("portal: cannot receive the shortcut signals; F9/F10 work only in the program's own windows");
            disconnectKeySignals();
            setState(State::Unavailable);
            return;
        }
        keySignalsConnected_ = true;
    }
    // Cleared so keys bound by an earlier session are not reported while this one is still being
    // made.
    triggers_.clear();
    setState(State::Starting);
    // Each token takes a new serial, so every request gets its own path: with serial_ at 2, this
    // sends handle token velmora_create_3 and session token velmora_3.
    const QString token = QStringLiteral("velmora_create_%1").arg(++serial_);
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), QStringLiteral("velmora_%1").arg(serial_)}};
    call(Pending::CreateSession, QStringLiteral("CreateSession"), {options}, token);
}

void PortalShortcuts::disconnectKeySignals()
{
    bus_.disconnect(kService, kPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                    SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus_.disconnect(kService, kPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
                    SLOT(onDeactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    keySignalsConnected_ = false;
}

void PortalShortcuts::stop()
{
    // Requests still out stay watched: a session made for this start is
    // closed as soon as its handle arrives.
    ++attempt_;
    closeSession(session_);
    session_.clear();
    triggers_.clear();
    releaseAll();
    // Unavailable is kept so that notice() still tells the user that F9/F10 work only inside the
    // program.
    if (state_ != State::Unavailable)
        setState(State::Idle);
}

void PortalShortcuts::closeSession(const QString& session)
{
    if (session.isEmpty() || !bus_.isConnected())
        return;
    // Nobody waits for the answer: the session ends with the call.
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, session, kSessionInterface, QStringLiteral("Close")));
}

QString PortalShortcuts::requestPath(const QString& token) const
{
    // The portal names a request after the caller: ":1.42" becomes "1_42".
    QString sender = bus_.baseService();
    // Strips one leading colon and turns every dot into an underscore, e.g. ":1.42" and token
    // velmora_bind_5 give .../request/1_42/velmora_bind_5.
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalShortcuts::watchRequest(const QString& path, Request request)
{
    // A path that is already watched counts as success and is not connected a second time.
    if (requests_.contains(path))
        return true;
    if (!bus_.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap, QDBusMessage))))
        return false;
    requests_.insert(path, request);
    return true;
}

void PortalShortcuts::unwatchRequest(const QString& path)
{
    // Only a path that was actually watched gets its signal disconnected.
    if (requests_.remove(path) == 0)
        return;
    bus_.disconnect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
}

void PortalShortcuts::unwatchAll()
{
    const QStringList paths = requests_.keys();
    for (const QString& path : paths)
        unwatchRequest(path);
}

void PortalShortcuts::call(Pending what, const QString& method, const QList<QVariant>& args, const QString& token)
{
    // Subscribed before the call: the answer may come before the reply does.
    const QString expected = requestPath(token);
    // The request records the attempt it belongs to, so answers after a stop() can be told apart.
    const Request request{what, attempt_};
    if (!watchRequest(expected, request)) {
        qWarning("portal: cannot receive its answers; F9/F10 work only in the program's own windows");
        setState(State::Unavailable);
        return;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kShortcutsInterface, method);
    msg.setArguments(args);
    auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(msg), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, expected, request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // A failed call makes the portal unavailable only when it still belongs to the current
        // attempt; a stale one is just unwatched.
        if (reply.isError()) {
            // No portal, or one without global shortcuts.
            unwatchRequest(expected);
            if (request.attempt == attempt_)
                setState(State::Unavailable);
            return;
        }
        // An older portal may name the request differently; if the answer
        // came first, there is nothing left to watch.
        const QString path = reply.value().path();
        // When the reply names another path and the expected one is still watched, the watch moves
        // there; once onResponse has removed the expected path, nothing moves.
        if (path != expected && requests_.contains(expected)) {
            unwatchRequest(expected);
            if (!watchRequest(path, request) && request.attempt == attempt_)
                setState(State::Unavailable);
        }
    });
}

void PortalShortcuts::bind()
{
    const QString token = QStringLiteral("velmora_bind_%1").arg(++serial_);
    // Asks for F9 and F10 as the preferred triggers, with the descriptions the desktop shows for
    // them.
    const PortalShortcutList shortcuts{wanted(kMarkStartShortcut, QStringLiteral("本句开始"), QStringLiteral("F9")),
                                       wanted(kMarkEndShortcut, QStringLiteral("本句结束"), QStringLiteral("F10"))};
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    // The arguments are the session path, the shortcut list, an empty parent-window string and the
    // options.
    call(Pending::BindShortcuts, QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString(), options}, token);
}

void PortalShortcuts::onResponse(uint response, const QVariantMap& results, const QDBusMessage& message)
{
    // Responses are matched by object path; a path no longer watched is ignored.
    const auto it = requests_.constFind(message.path());
    if (it == requests_.constEnd())
        return;
    const Request request = *it;
    unwatchRequest(message.path());
    // For a stale CreateSession that succeeded, the session the portal made is closed at once, so
    // none is left open.
    if (request.attempt != attempt_) {
        // The form that asked has gone.
        if (request.what == Pending::CreateSession && response == 0)
            closeSession(pathText(results.value(QStringLiteral("session_handle"))));
        return;
    }
    if (request.what == Pending::CreateSession) {
        session_ = pathText(results.value(QStringLiteral("session_handle")));
        // Response 1 (the user cancelled) means Declined; any other non-zero code, or a success
        // without a handle, means Unavailable.
        if (response != 0 || session_.isEmpty()) {
            session_.clear();
            setState(response == 1 ? State::Declined : State::Unavailable);
            return;
        }
        bind();
    } else {
        // Only ids that map to F9 or F10 are kept, each with the trigger text the desktop
        // reported; a failed bind leaves triggers_ empty and so ends as Declined.
        if (response == 0) {
            const QVariant v = results.value(QStringLiteral("shortcuts"));
            const auto list = qdbus_cast<PortalShortcutList>(v.value<QDBusArgument>());
            for (const PortalShortcut& s : list) {
                const int vk = keyOf(s.id);
                if (vk != 0)
                    triggers_.insert(vk, s.properties.value(QStringLiteral("trigger_description")).toString());
            }
        }
        // A key the desktop left out is a key it declined.
        setState(triggers_.isEmpty() ? State::Declined : State::Active);
    }
}

void PortalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                                  const QVariantMap&)
{
    const int vk = keyOf(id);
    // A press counts only for the current session and for a key the desktop bound; its timestamp
    // is turned into steady-clock milliseconds through portalTime_.
    if (session.path() == session_ && triggers_.contains(vk))
        setHeld(vk, true, portalTime_.map(qint64(timestamp), steadyNowMs()));
}

void PortalShortcuts::onDeactivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&)
{
    // No triggers_ check here: setHeld ignores a key that is not held and an unknown id (0).
    if (session.path() == session_)
        setHeld(keyOf(id), false);
}

void PortalShortcuts::onPortalGone()
{
    // Its Deactivated will never come: a held key would stay down for good.
    unwatchAll();
    session_.clear();
    triggers_.clear();
    releaseAll();
    setState(State::Unavailable);
}

void PortalShortcuts::setState(State s)
{
    if (s == state_)
        return;
    state_ = s;
    emit stateChanged(s);
}

void PortalShortcuts::setHeld(int vk, bool down, qint64 atMs)
{
    // A state that does not change emits nothing, so a repeated Activated gives just one
    // keyPressed.
    if (vk == 0 || held_.contains(vk) == down)
        return;
    if (down)
        held_.insert(vk);
    else
        held_.remove(vk);
    emit keyChanged(vk, down);
    // keyChanged goes out for both directions, and keyPressed only for a press, after keyChanged.
    if (down)
        emit keyPressed(vk, atMs);
}

void PortalShortcuts::releaseAll()
{
    // Iterates over a copy, because setHeld removes keys from held_ during the loop.
    const QSet<int> held = held_;
    for (int vk : held)
        setHeld(vk, false);
}

PortalKeyState::PortalKeyState(std::unique_ptr<KeyState> fallback, QDBusConnection bus)
    : fallback_(std::move(fallback)), portal_(std::move(bus))
{
    // Both lambdas use portal_ as their context object, so the connections end together with
    // portal_.
    QObject::connect(&portal_, &PortalShortcuts::keyPressed, &portal_,
                     [this](int vk, qint64 atMs) { keyWentDown(vk, atMs); });
    // A press the portal already told of is not a second one.
    QObject::connect(&fallback_->notifier(), &KeyNotifier::keyDown, &portal_, [this](int vk, qint64 atMs) {
        // While the portal holds the key, the fallback's keyDown is dropped, so one physical press
        // gives a single keyWentDown.
        if (!portal_.isDown(vk))
            keyWentDown(vk, atMs);
    });
}

// A key is down when either source reports it down.
bool PortalKeyState::keyIsDown(int vk) { return portal_.isDown(vk) || fallback_->keyIsDown(vk); }

void PortalKeyState::beginMarking()
{
    fallback_->beginMarking();
    // Nested begin/end pairs are counted: only the first beginMarking starts the portal, while the
    // fallback hears every call.
    if (marking_++ == 0)
        portal_.start();
}

void PortalKeyState::endMarking()
{
    fallback_->endMarking();
    // An endMarking with no matching begin does not push the count below zero, and only the last
    // one stops the portal.
    if (marking_ > 0 && --marking_ == 0)
        portal_.stop();
}

const QString PortalKeyState::kOwnWindowsOnly = QStringLiteral("F9/F10只在本程序内有效");

QString PortalKeyState::notice() const
{
    // Only an unavailable portal produces a notice; a declined or idle one gives an empty string.
    return portal_.state() == PortalShortcuts::State::Unavailable ? kOwnWindowsOnly : QString();
}

QString PortalKeyState::trigger(int vk) const
{
    const QString t = portal_.trigger(vk);
    const QString usual = vk == kVkF9 ? QStringLiteral("F9") : QStringLiteral("F10");
    // Empty when the desktop kept the usual key (compared case-insensitively, so "f9" counts),
    // otherwise the desktop's text, e.g. "Ctrl+F9"; any vk other than F9 is compared with "F10".
    return t.compare(usual, Qt::CaseInsensitive) == 0 ? QString() : t;
}

} // namespace velmora
