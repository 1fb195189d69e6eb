#include "tests/support/fakes.h"

#include "platform/modal.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace velmora::test {

FakePlayer::FakePlayer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaPlayer1"));
    auto add = [this](const char* name, const QString& text, bool (FakePlayer::*action)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
        buttons_ << b;
    };
    add("playButton", QStringLiteral("播放"), &FakePlayer::play);
    add("pauseButton", QStringLiteral("暂停"), &FakePlayer::pause);
    add("stopButton", QStringLiteral("停止"), &FakePlayer::stop);
}

void FakePlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int side = std::min(24, std::max(8, std::min(width() / 3, height())));
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(i * side, height() - side, side, side);
}

bool FakePlayer::setUrl(const QString& path)
{
    calls << QStringLiteral("url:") + path;
    url_ = path;
    if (failOpen || path.isEmpty()) {
        playing = false;
        return false;
    }
    position = 0;
    playing = true; // a new media starts by itself
    return true;
}

bool FakePlayer::play()
{
    calls << QStringLiteral("play");
    if (failPlay)
        return false;
    playing = true;
    return true;
}

bool FakePlayer::pause()
{
    calls << QStringLiteral("pause");
    if (failPause)
        return false;
    playing = false;
    return true;
}

bool FakePlayer::stop()
{
    calls << QStringLiteral("stop");
    playing = false;
    position = 0;
    return true;
}

bool FakePlayer::setCurrentPosition(double seconds)
{
    calls << QStringLiteral("seek:") + QString::number(seconds);
    if (failSeek)
        return false;
    position = seconds;
    return true;
}

MediaPlayer* FakePlayerFactory::create(QWidget* parent)
{
    auto* p = new FakePlayer(parent);
    if (configure)
        configure(*p);
    created.push_back(p);
    return p;
}

void ScriptedDialogs::record(const DialogCall& call)
{
    calls.push_back(call);
    if (during) {
        ModalScope modal;
        during(call);
    }
}

static void failUnexpected(ScriptedDialogs& d, const DialogCall& call)
{
    d.unexpected = true;
    QTest::qFail(qPrintable(QStringLiteral("unexpected %1 dialog: %2").arg(call.kind, call.text)), __FILE__, __LINE__);
}

MsgResult ScriptedDialogs::message(QWidget*, const QString& text, MsgIcon icon, MsgButtons buttons,
                                   const QString& title, MsgDismiss dismiss)
{
    DialogCall c{QStringLiteral("message"), text, title, {}, icon, buttons, false, dismiss};
    record(c);
    if (messages.empty()) {
        if (buttons == MsgButtons::Ok)
            return MsgResult::Ok; // an OK box needs no scripted answer
        failUnexpected(*this, c);
        return MsgResult::No;
    }
    const MsgResult r = messages.front();
    messages.pop_front();
    return r;
}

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

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << w->objectName();
    names.sort();
    return names;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        QTest::qFail("cannot write fixture", __FILE__, __LINE__);
    f.write(bytes);
}

} // namespace velmora::test
