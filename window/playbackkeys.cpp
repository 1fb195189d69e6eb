/*
 * Binds the form-wide playback shortcuts to actions. playerActions builds closures that capture
 * the player by reference, so the player must outlive the shortcuts. installPlaybackKeys makes one
 * QShortcut per key on the form; each calls its action or steps the speed choice.
 */
#include "window/playbackkeys.h"

#include "platform/mediaplayer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QShortcut>
#include <QWidget>

namespace velmora {

PlaybackActions playerActions(MediaPlayer& player, QComboBox* speed)
{
    PlaybackActions a;
    a.playPause = [&player] {
        // Without media the key does nothing.
        if (player.state() == PlaybackState::NoMedia)
            return;
        if (player.state() == PlaybackState::Playing)
            player.pause();
        else
            player.play();
    };
    a.jump = [&player](int direction) {
        if (player.state() == PlaybackState::NoMedia)
            return;
        // A negative target would count from the end.
        player.setCurrentPosition(qMax(0.0, player.currentPosition() + 5.0 * direction));
    };
    a.speed = speed;
    return a;
}

QString playbackKeysText()
{
    return QStringLiteral("空格：播放/暂停\nCtrl+←：快退5s　Ctrl+→：快进5s\nCtrl+↑：加快速度　Ctrl+↓：减慢速度");
}

void installPlaybackKeys(QWidget* form, QWidget* player, PlaybackActions actions)
{
    const auto add = [form](const QKeySequence& key, std::function<void()> run) {
        auto* s = new QShortcut(key, form);
        // The shortcut fires while the form's window is active, whichever of its widgets has
        // focus.
        s->setContext(Qt::WindowShortcut);
        // Held down, the key would seek or toggle again and again.
        s->setAutoRepeat(false);
        // The form is the connection's context, so the slot goes when the form is destroyed.
        QObject::connect(s, &QShortcut::activated, form, std::move(run));
    };
    add(QKeySequence(Qt::Key_Space), [actions] {
        // Text boxes take Space before any shortcut; these two would lose it.
        QWidget* focus = QApplication::focusWidget();
        if (auto* box = qobject_cast<QCheckBox*>(focus)) {
            // click() toggles the box and emits its signals as a mouse click would.
            box->click();
            return;
        }
        if (auto* choice = qobject_cast<QComboBox*>(focus)) {
            choice->showPopup();
            return;
        }
        // An action left empty makes its key do nothing.
        if (actions.playPause)
            actions.playPause();
    });
    add(QKeySequence(Qt::CTRL | Qt::Key_Left), [actions] {
        if (actions.jump)
            actions.jump(-1);
    });
    add(QKeySequence(Qt::CTRL | Qt::Key_Right), [actions] {
        if (actions.jump)
            actions.jump(+1);
    });
    QComboBox* speed = actions.speed;
    const auto step = [speed](int by) {
        // A missing or disabled speed choice is left alone.
        if (!speed || !speed->isEnabled())
            return;
        // Clamped to the list; at the last item, Ctrl+Up leaves the index where it is.
        speed->setCurrentIndex(qBound(0, speed->currentIndex() + by, speed->count() - 1));
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Up), [step] { step(+1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Down), [step] { step(-1); });
    if (player)
        player->setToolTip(playbackKeysText());
}

} // namespace velmora
