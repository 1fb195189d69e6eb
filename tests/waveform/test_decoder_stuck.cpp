// A decoder that does not hear the cancel (FFmpeg parsing a long MP4 header,
// a read from a stalled mount): the GUI thread must not wait for it.
#include "waveform/waveformdecoding.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <dlfcn.h>
#include <memory>
#include <thread>

using namespace velmora;

namespace {

struct StuckModule {
    void (*hold)() = nullptr;
    void (*release)() = nullptr;
    int (*running)() = nullptr;
};

// The stand-in module the program loaded (the same handle: it is loaded once).
StuckModule stuckModule()
{
    StuckModule m;
    const QByteArray path = QFile::encodeName(waveformDecoderCandidates().first());
    if (void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD)) {
        m.hold = reinterpret_cast<void (*)()>(dlsym(handle, "stuck_decoder_hold"));
        m.release = reinterpret_cast<void (*)()>(dlsym(handle, "stuck_decoder_release"));
        m.running = reinterpret_cast<int (*)()>(dlsym(handle, "stuck_decoder_running"));
    }
    return m;
}

} // namespace

class TestDecoderStuck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(waveformDecoderAvailable(&why), qPrintable(why));
    }

    // The run is stuck; the form cancels it, ends the object, or opens
    // another file. Each returns while the run still hangs; nothing of the
    // old run arrives once it gets free; the exit's wait is bounded.
    void cancelReturnsWhileTheDecoderHangs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("decoding object deleted") << "delete";
        QTest::newRow("another file started") << "restart";
    }

    void cancelReturnsWhileTheDecoderHangs()
    {
        QFETCH(QString, action);
        const StuckModule module = stuckModule();
        QVERIFY(module.hold && module.release && module.running);
        QVERIFY2(module.running() == 0, "an earlier row left a run behind");
        module.hold();

        auto decoding = std::make_unique<WaveformDecoding>();
        int bins = 0, progress = 0, cancelled = 0;
        QObject receiver;
        connect(decoding.get(), &WaveformDecoding::binsReady, &receiver, [&] { ++bins; });
        connect(decoding.get(), &WaveformDecoding::progress, &receiver, [&] { ++progress; });
        connect(decoding.get(), &WaveformDecoding::finished, &receiver, [&](DecodeEnd end) {
            if (end == DecodeEnd::Cancelled)
                ++cancelled;
        });
        decoding->start(QStringLiteral("/nonexistent/long.m4a"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(bins, 1, 5000);
        QCOMPARE(module.running(), 1);

        // Should the GUI thread wait for the run, it is let go after a while
        // and the checks below see that it waited.
        std::atomic<bool> letGo{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !letGo; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            module.release();
        });

        if (action == QLatin1String("cancel")) {
            decoding->cancel();
            QCOMPARE(cancelled, 1);
            QVERIFY(!decoding->isRunning());
        } else if (action == QLatin1String("delete")) {
            decoding.reset();
        } else {
            decoding->start(QStringLiteral("/nonexistent/other.m4a"), 0);
            QCOMPARE(cancelled, 1);
        }
        const bool stillHanging = module.running() >= 1;
        const bool exitWaitBounded = !waitForWaveformDecoders(50);
        letGo = true;
        watchdog.join();
        QVERIFY2(stillHanging, "returned only once the decoder got free");
        QVERIFY2(exitWaitBounded, "the exit's wait ended although a decoder runs");

        QVERIFY(waitForWaveformDecoders(5000));
        QTest::qWait(100);
        if (action == QLatin1String("restart")) {
            // The second run got free too; its own results are its own.
            QCOMPARE(cancelled, 1);
        } else {
            QCOMPARE(bins, 1);
            QCOMPARE(progress, 0);
            // An object's end says nothing, a cancel says it once.
            QCOMPARE(cancelled, action == QLatin1String("delete") ? 0 : 1);
        }
    }
};

QTEST_MAIN(TestDecoderStuck)
#include "test_decoder_stuck.moc"
