// A player whose core does not come back when shut down (as when its demuxer
// is stuck in a read from a stalled mount): closing its form must not wait
// for libmpv, and the program's exit waits a bounded time. libmpv makes a
// read from a named pipe cancellable, so the hang is made by a second client
// of the core that does not answer the shutdown until the test lets it: the
// shutdown waits for every client. The real libmpv, in a real window under Xvfb.
#include "platform/mpvplayer.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "window/controlledplayer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mpv/client.h>
#include <thread>

using namespace velmora;
using namespace velmora::test;

class TestPlayerTeardown : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCNumericLocale(); }

    void closingAFormWithAHungPlayerIsImmediate()
    {
        MediaFolder media;
        const QString tone = media.tone(5);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        MpvPlayerFactory mpv(realPlayerOptions());
        std::atomic<mpv_handle*> holder{nullptr};
        mpv.setCoreHook([&](mpv_handle* core) { holder = mpv_create_client(core, "holder"); });
        ControlledPlayerFactory players(mpv);
        auto form = std::make_unique<QWidget>();
        form->resize(480, 360);
        MediaPlayer* player = players.create(form.get());
        player->widget()->setGeometry(0, 0, 480, 320);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(player->setUrl(tone));
        QVERIFY(player->play());
        QTest::qWait(300);
        QVERIFY(holder.load());

        // Lets the core go should closing wait for it, so that a failing run ends.
        std::atomic<bool> closed{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !closed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            mpv_destroy(holder);
        });

        QElapsedTimer closing;
        closing.start();
        form.reset();
        const qint64 closeMs = closing.elapsed();
        const bool exitWaitBounded = !waitForPlayerTeardowns(50);
        closed = true;
        watchdog.join();

        QVERIFY2(closeMs < 100, qPrintable(QStringLiteral("the form took %1 ms to close").arg(closeMs)));
        QVERIFY2(exitWaitBounded, "the exit's wait ended although libmpv was still shutting down");
        // Once let go, the core ends.
        QVERIFY(waitForPlayerTeardowns(10000));
    }
};

QTEST_MAIN(TestPlayerTeardown)
#include "test_player_teardown_real.moc"
