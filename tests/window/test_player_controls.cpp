// The player's controls, driven with the fake player: they only say what the
// user wants and show what the player tells them.
#include "tests/support/fakes.h"
#include "tests/support/playercontract.h"
#include "window/controlledplayer.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace velmora;
using namespace velmora::test;

// Drives the player's controls over a fake player. The fake records each request as a string in
// calls and lets a test set its position and length directly, so each test compares what the
// controls asked for with what they show.
class TestPlayerControls : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(300, 300);
        player = players.create(host.get());
        // 225x201 is the size of the designed-size row in controlsStayInsideThePlayer.
        player->widget()->setGeometry(10, 10, 225, 201);
        // The factory keeps every fake it makes; the last one is the fake behind this player.
        fake = players.created.back();
        // A length of 120 s gives the 02:00 total and a seek bar maximum of 120000.
        fake->length = 120;
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }

    void cleanup()
    {
        host.reset();
        // Emptying created makes back() in the next init return that test's own fake.
        players.created.clear();
    }

    void buttonsAskThePlayer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("state");
        QTest::newRow("play") << "playButton"
                              << "play" << int(PlaybackState::Playing);
        QTest::newRow("pause") << "pauseButton"
                               << "pause" << int(PlaybackState::Paused);
        QTest::newRow("stop") << "stopButton"
                              << "stop" << int(PlaybackState::Stopped);
    }

    void buttonsAskThePlayer()
    {
        QFETCH(QString, button);
        QFETCH(QString, call);
        QFETCH(int, state);
        // Media is loaded and paused first so each button acts on a loaded player; calls is then
        // cleared so only the click's call is compared.
        QVERIFY(player->setUrl(QStringLiteral("/media/lesson.mp3")));
        QVERIFY(player->pause());
        fake->calls.clear();
        auto* b = player->widget()->findChild<QToolButton*>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(fake->calls, QStringList{call});
        QCOMPARE(int(player->state()), state);
        // A click leaves the focus where the user types.
        QCOMPARE(b->focusPolicy(), Qt::TabFocus);
    }

    void seekBarSeeks()
    {
        auto* bar = player->widget()->findChild<QSlider*>(QStringLiteral("seekBar"));
        QVERIFY(bar);
        QVERIFY(player->setUrl(QStringLiteral("/media/lesson.mp3")));
        // The bar counts in thousandths of a second, so a value of 45500 is a seek to 45.5 s.
        QCOMPARE(bar->maximum(), 120000);
        fake->calls.clear();
        bar->setValue(45500);
        QCOMPARE(fake->calls, QStringList{"seek:45.5"});
        QCOMPARE(player->currentPosition(), 45.5);

        // A click on the groove near its right end jumps close to the end.
        fake->calls.clear();
        // A click 3 px from the right end must jump straight there with one seek, beyond 110 of
        // 120 s, rather than step by a page.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
        QCOMPARE(fake->calls.size(), 1);
        QVERIFY2(player->currentPosition() > 110, qPrintable(fake->calls.join(',')));
    }

    // The controls show what the player says at once, not at their next tick.
    void timeTextFollowsTheChangedSignal()
    {
        auto* text = player->widget()->findChild<QLabel*>(QStringLiteral("positionText"));
        auto* bar = player->widget()->findChild<QSlider*>(QStringLiteral("seekBar"));
        QVERIFY(text && bar);
        // The text stays empty until media is loaded.
        QCOMPARE(text->text(), QString());
        QSignalSpy changed(&player->notifier(), &PlayerNotifier::changed);
        QVERIFY(player->setUrl(QStringLiteral("/media/lesson.mp3")));
        QCOMPARE(text->text(), QStringLiteral("00:00 / 02:00"));
        fake->setCurrentPosition(65.4);
        // 65.4 s is cut to 01:05, and the bar shows 65400.
        QCOMPARE(text->text(), QStringLiteral("01:05 / 02:00"));
        QCOMPARE(bar->value(), 65400);
        fake->stop();
        QCOMPARE(text->text(), QStringLiteral("00:00 / 02:00"));
        // setUrl, the position change and stop each come before this point; the spy must have seen
        // at least three signals.
        QVERIFY(changed.count() >= 3);
        // A refused media empties the text.
        QVERIFY(!player->setUrl(QString()));
        QCOMPARE(text->text(), QString());
    }

    // A screen reader says the label's name: it gives the time after what
    // it is, and follows the text; without media, the name alone.
    void timeSpokenWithItsName()
    {
        auto* text = player->widget()->findChild<QLabel*>(QStringLiteral("positionText"));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(text);
        QVERIFY(text && spoken);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("播放时间"));
        QVERIFY(player->setUrl(QStringLiteral("/media/lesson.mp3")));
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("播放时间 00:00 / 02:00"));
        fake->setCurrentPosition(65.4);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("播放时间 01:05 / 02:00"));
        // Setting position directly sends no signal, so the name can only catch up through the
        // periodic refresh; hence the wait of up to 2 s.
        fake->position = 83;
        QVERIFY(QTest::qWaitFor(
            [&] { return spoken->text(QAccessible::Name) == QStringLiteral("播放时间 01:23 / 02:00"); }, 2000));
        QVERIFY(!player->setUrl(QString()));
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("播放时间"));
    }

    // Playback moves without a signal: the text catches up while shown.
    void timeTextFollowsPlayback()
    {
        auto* text = player->widget()->findChild<QLabel*>(QStringLiteral("positionText"));
        QVERIFY(player->setUrl(QStringLiteral("/media/lesson.mp3")));
        // 3725 s is 1 h 2 min 5 s and 4000 s is 1 h 6 min 40 s. Both are an hour or more, so the
        // hour field appears.
        fake->position = 3725;
        fake->length = 4000;
        QVERIFY(QTest::qWaitFor([&] { return text->text() == QLatin1String("1:02:05 / 1:06:40"); }, 2000));
    }

    void controlsEnabledOnlyWithMedia_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<bool>("bar");
        // "@none" marks the row that never calls setUrl.
        QTest::newRow("no media yet") << "@none" << 120.0 << false << false;
        QTest::newRow("media open") << "/media/lesson.mp3" << 120.0 << true << true;
        // With a length of zero the buttons work, but the bar has no range to seek, so it stays
        // off.
        QTest::newRow("length unknown") << "/media/lesson.mp3" << 0.0 << true << false;
        // The empty URL is refused after before.mp3 was open, so disabled controls show that the
        // refusal unloaded the earlier media.
        QTest::newRow("media refused") << "" << 120.0 << false << false;
    }

    void controlsEnabledOnlyWithMedia()
    {
        QFETCH(QString, media);
        QFETCH(double, length);
        QFETCH(bool, buttons);
        QFETCH(bool, bar);
        fake->length = length;
        if (media != QLatin1String("@none")) {
            // A refusal unloads what was open before.
            QVERIFY(player->setUrl(QStringLiteral("/media/before.mp3")));
            player->setUrl(media);
        }
        QWidget* w = player->widget();
        for (const char* name : {"playButton", "pauseButton", "stopButton"})
            QVERIFY2(w->findChild<QToolButton*>(QString::fromLatin1(name))->isEnabled() == buttons, name);
        QCOMPARE(w->findChild<QSlider*>(QStringLiteral("seekBar"))->isEnabled(), bar);
    }

    // The form places one control: video area on top, the controls below,
    // all inside its rectangle; when small, the video area goes.
    void controlsStayInsideThePlayer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("time");
        // At 105 px wide the time text is hidden; at 41 px high the video area is hidden too.
        QTest::newRow("designed size") << QSize(225, 201) << true << true;
        QTest::newRow("narrow") << QSize(105, 201) << true << false;
        QTest::newRow("low") << QSize(105, 41) << false << false;
        QTest::newRow("tiny") << QSize(30, 12) << false << false;
    }

    void controlsStayInsideThePlayer()
    {
        QFETCH(QSize, size);
        QFETCH(bool, video);
        QFETCH(bool, time);
        QWidget* w = player->widget();
        w->resize(size);
        // The fake itself is the video area, so its visibility is what is checked.
        QCOMPARE(fake->isVisible(), video);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("positionText"))->isVisible(), time);
        const QRect inside(QPoint(0, 0), size);
        if (video)
            QVERIFY(inside.contains(fake->geometry()));
        for (const char* name : {"playButton", "pauseButton", "stopButton", "seekBar"}) {
            auto* c = w->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(c && c->isVisible(), name);
            // Containment is required only at heights of 20 px or more; at 12 px the controls need
            // only stay visible.
            if (size.height() >= 20)
                QVERIFY2(inside.contains(c->geometry()), name);
        }
    }

    void timeText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        // Negative times and NaN both show as 00:00.
        QTest::newRow("negative") << -1.0 << "00:00";
        QTest::newRow("not a number") << std::nan("") << "00:00";
        QTest::newRow("cut, not rounded") << 59.99 << "00:59";
        QTest::newRow("minutes") << 65.0 << "01:05";
        QTest::newRow("just under an hour") << 3599.5 << "59:59";
        // From an hour on, the hour is added without padding, while minutes and seconds keep two
        // digits.
        QTest::newRow("an hour") << 3600.0 << "1:00:00";
        // 37230 s = 10 h 20 min 30 s.
        QTest::newRow("hours") << 37230.0 << "10:20:30";
    }

    void timeText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(playerTimeText(seconds), text);
    }

private:
    FakePlayerFactory players;
    std::unique_ptr<QWidget> host;
    // Both pointers are set afresh by init for each test; fake is the player's fake, owned by the
    // factory's created list.
    MediaPlayer* player = nullptr;
    FakePlayer* fake = nullptr;
};

QTEST_MAIN(TestPlayerControls)
#include "test_player_controls.moc"
