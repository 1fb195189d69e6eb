// The libmpv player on generated media, in a real X window.
#include "platform/keystate.h"
#include "platform/mpvplayer.h"
#include "tests/support/media.h"
#include "tests/support/mpvwatch.h"
#include "tests/support/playercontract.h"
#include "tests/support/realenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Reads the position for `ms` and fails on the first read that is not `expected`.
bool holdsFor(MediaPlayer& p, double expected, int ms, double* seen)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const double pos = p.currentPosition();
        if (pos != expected) {
            *seen = pos;
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class RealPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void positionAdvancesInRealTime_data();
    void positionAdvancesInRealTime();
    void readRightAfterSeekGivesTarget_data();
    void readRightAfterSeekGivesTarget();
    void positionMovesFromRestart_data();
    void positionMovesFromRestart();
    void positionAtLooksBack_data();
    void positionAtLooksBack();
    void pauseHoldsPosition();
    void stopGivesZeroThenMinusOneUntilPlay();
    void seekOutsideMediaKeepsItLoaded_data();
    void seekOutsideMediaKeepsItLoaded();
    void playAtEndStartsAgain();
    void seekRightAfterSetUrl();
    void nonAsciiPathPlays();
    void refusedMedia_data();
    void refusedMedia();
    void refusedMediaUnloadsPrevious();
    void keepsThePlayerContract_data();
    void keepsThePlayerContract();
    void speedScalesThePositionRate_data();
    void speedScalesThePositionRate();
    void adapterShowsVideoOnly();
    void ownControlsWork();
    void smallSizeShowsControlsOnly();
    void movedToAnotherWindowKeepsMedia();
    void closingWindowWhileVideoPlays_data();
    void closingWindowWhileVideoPlays();
    void programDefaultsPlayWithoutDevices();

private:
    QString mediaFor(const QString& kind) const { return kind == QLatin1String("video") ? video_ : tone_; }

    std::unique_ptr<MediaFolder> media_;
    QString tone_; // 10 s
    QString video_; // 4 s
    QString notMedia_;
    std::unique_ptr<RealPlayers> factory_;
    std::unique_ptr<QWidget> host_;
    MediaPlayer* player_ = nullptr;
};

void RealPlayerTest::initTestCase()
{
    useCNumericLocale();
    media_ = std::make_unique<MediaFolder>();
    tone_ = media_->tone(10);
    QVERIFY2(!tone_.isEmpty(), qPrintable(media_->lastError()));
    video_ = media_->video(4);
    QVERIFY2(!video_.isEmpty(), qPrintable(media_->lastError()));
    notMedia_ = media_->file(QStringLiteral("notmedia.mp4"), "This is not a video.\r\n");
    factory_ = std::make_unique<RealPlayers>();
}

void RealPlayerTest::init()
{
    host_ = std::make_unique<QWidget>();
    host_->resize(300, 300);
    player_ = factory_->create(host_.get());
    player_->widget()->setGeometry(10, 10, 225, 201);
    host_->show();
    QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
}

void RealPlayerTest::cleanup()
{
    host_.reset();
    player_ = nullptr;
}

void RealPlayerTest::positionAdvancesInRealTime_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("audio") << QStringLiteral("audio");
    QTest::newRow("video") << QStringLiteral("video");
}

void RealPlayerTest::positionAdvancesInRealTime()
{
    QFETCH(QString, kind);
    MediaPlayer& p = *player_;
    QElapsedTimer verdict;
    verdict.start();
    QVERIFY(p.setUrl(mediaFor(kind)));
    qInfo("setUrl(%s) took %lld ms", qPrintable(kind), verdict.elapsed());
    QCOMPARE(p.url(), mediaFor(kind));
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.2; }, 10000));
    const double from = p.currentPosition();
    QElapsedTimer wall;
    wall.start();
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() >= from + 1.5; }, 15000));
    const double moved = p.currentPosition() - from;
    const double took = wall.elapsed() / 1000.0;
    // Real time, roughly: neither racing ahead nor crawling.
    QVERIFY2(moved < took * 2 + 0.3 && moved > took / 3,
             qPrintable(QStringLiteral("moved %1 s in %2 s").arg(moved).arg(took)));
}

void RealPlayerTest::readRightAfterSeekGivesTarget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<double>("target");
    QTest::newRow("audio playing forward") << QStringLiteral("audio") << false << 6.25;
    QTest::newRow("audio playing back") << QStringLiteral("audio") << false << 0.5;
    QTest::newRow("audio paused forward") << QStringLiteral("audio") << true << 7.125;
    QTest::newRow("audio paused back") << QStringLiteral("audio") << true << 0.3333;
    QTest::newRow("video playing") << QStringLiteral("video") << false << 2.5;
    QTest::newRow("video paused") << QStringLiteral("video") << true << 1.2345;
}

void RealPlayerTest::readRightAfterSeekGivesTarget()
{
    QFETCH(QString, kind);
    QFETCH(bool, paused);
    QFETCH(double, target);
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(mediaFor(kind)));
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.0; }, 10000));
    if (paused)
        QVERIFY(p.pause());

    QVERIFY(p.setCurrentPosition(target));
    QCOMPARE(p.currentPosition(), target);

    if (paused) {
        double seen = 0;
        QVERIFY2(holdsFor(p, target, 800, &seen), qPrintable(QString::number(seen, 'f', 6)));
        // A second seek while paused moves the held position too.
        QVERIFY(p.setCurrentPosition(target + 1));
        QCOMPARE(p.currentPosition(), target + 1);
        QVERIFY(p.play());
        target += 1;
    }
    // Playback goes on from the target.
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > target + 0.3; }, 10000));
    QVERIFY(p.currentPosition() < target + 5);
}

void RealPlayerTest::positionMovesFromRestart_data()
{
    QTest::addColumn<bool>("pausedSeek");
    QTest::addColumn<double>("speed");
    QTest::newRow("seek while playing") << false << 1.0;
    QTest::newRow("seek while playing, speed 1.5") << false << 1.5;
    QTest::newRow("play after a paused seek") << true << 1.0;
}

// The media moves as soon as playback restarts at the target (or plays on
// from a paused seek): every read after that moves with it, neither frozen
// at the target nor ahead of where the media is.
void RealPlayerTest::positionMovesFromRestart()
{
    using Clock = RestartWatch::Clock;
    QFETCH(bool, pausedSeek);
    QFETCH(double, speed);
    RestartWatch watch;
    RealPlayers factory(realPlayerOptions() << watch.option() << QStringLiteral("speed=%1").arg(speed));
    MediaPlayer& p = *factory.create(host_.get());
    p.widget()->setGeometry(10, 10, 225, 201);
    p.widget()->show();
    QVERIFY(p.setUrl(tone_));
    QVERIFY(watch.connect());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.0; }, 10000));
    if (pausedSeek)
        QVERIFY(p.pause());

    const double target = 6.0;
    const size_t before = watch.count();
    QVERIFY(p.setCurrentPosition(target));
    QCOMPARE(p.currentPosition(), target);
    const std::optional<Clock::time_point> restart = watch.waitFor(before + 1, 3000);
    QVERIFY(restart);
    // The media moves from here: the restart, or the play after a paused seek.
    Clock::time_point zero = *restart;
    if (pausedSeek) {
        QTest::qWait(200);
        QCOMPARE(p.currentPosition(), target);
        zero = Clock::now();
        QVERIFY(p.play());
    }
    auto truth = [&](Clock::time_point t) {
        return target + std::max(0.0, std::chrono::duration<double>(t - zero).count()) * speed;
    };

    struct Read {
        Clock::time_point from, to;
        double position;
    };
    std::vector<Read> reads;
    while (Clock::now() - zero < std::chrono::milliseconds(150)) {
        const Clock::time_point from = Clock::now();
        const double position = p.currentPosition();
        reads.push_back({from, Clock::now(), position});
        QTest::qWait(5);
    }
    QVERIFY(reads.size() >= 10);
    for (size_t i = 0; i < reads.size(); ++i) {
        const Read& r = reads[i];
        const QString where = QStringLiteral("read %1 at %2 ms: %3, media at %4")
                                  .arg(i)
                                  .arg(std::chrono::duration<double, std::milli>(r.from - zero).count(), 0, 'f', 1)
                                  .arg(r.position, 0, 'f', 4)
                                  .arg(truth(r.from), 0, 'f', 4);
        // The socket delivers the restart a little after the player sees it
        // (a few ms on a loaded machine): that much lead is allowed on top.
        QVERIFY2(r.position <= truth(r.to) + 0.010, qPrintable(QStringLiteral("ahead: ") + where));
        QVERIFY2(r.position >= truth(r.from) - 0.015, qPrintable(QStringLiteral("behind: ") + where));
        if (i > 0)
            QVERIFY2(r.position > reads[i - 1].position, qPrintable(QStringLiteral("frozen: ") + where));
    }
    delete p.widget();
}

void RealPlayerTest::positionAtLooksBack_data() { positionMovesFromRestart_data(); }

// Where the media was at a time up to a second back: the media time then,
// at the speed, also for times before reads that came later; paused, the
// paused position whatever the time; stopped without a position, -1.
void RealPlayerTest::positionAtLooksBack()
{
    using Clock = RestartWatch::Clock;
    QFETCH(bool, pausedSeek);
    QFETCH(double, speed);
    RestartWatch watch;
    RealPlayers factory(realPlayerOptions() << watch.option() << QStringLiteral("speed=%1").arg(speed));
    MediaPlayer& p = *factory.create(host_.get());
    p.widget()->setGeometry(10, 10, 225, 201);
    p.widget()->show();
    QVERIFY(p.setUrl(tone_));
    QVERIFY(watch.connect());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.0; }, 10000));
    if (pausedSeek)
        QVERIFY(p.pause());
    const double target = 6.0;
    const size_t before = watch.count();
    QVERIFY(p.setCurrentPosition(target));
    const std::optional<Clock::time_point> restart = watch.waitFor(before + 1, 3000);
    QVERIFY(restart);
    Clock::time_point zero = *restart;
    if (pausedSeek) {
        QTest::qWait(200);
        QCOMPARE(p.positionAt(steadyNowMs() - 100), target);
        zero = Clock::now();
        QVERIFY(p.play());
    }
    const auto ms = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    };
    const auto truth = [&](qint64 at) {
        const Clock::time_point t{std::chrono::milliseconds(at)};
        return target + std::max(0.0, std::chrono::duration<double>(t - zero).count()) * speed;
    };
    QTest::qWait(700);
    (void)p.currentPosition();
    for (int back : {650, 400, 100, 0}) {
        const qint64 at = ms(Clock::now()) - back;
        const double position = p.positionAt(at);
        const QString where =
            QStringLiteral("%1 ms back: %2, media at %3").arg(back).arg(position, 0, 'f', 4).arg(truth(at), 0, 'f', 4);
        QVERIFY2(position >= truth(at) - 0.003, qPrintable(QStringLiteral("behind: ") + where));
        QVERIFY2(position <= truth(at) + 0.010, qPrintable(QStringLiteral("ahead: ") + where));
    }

    QVERIFY(p.pause());
    const double paused = p.currentPosition();
    QCOMPARE(p.positionAt(steadyNowMs() - 300), paused);
    QVERIFY(p.stop());
    QVERIFY(p.setCurrentPosition(-1));
    QCOMPARE(p.positionAt(steadyNowMs()), -1.0);
    delete p.widget();
}

void RealPlayerTest::pauseHoldsPosition()
{
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(tone_));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.8; }, 10000));
    QVERIFY(p.pause());
    const double at = p.currentPosition();
    QVERIFY(at > 0.8 && at < 5);
    double seen = 0;
    QVERIFY2(holdsFor(p, at, 1000, &seen), qPrintable(QString::number(seen, 'f', 6)));
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > at + 0.3; }, 10000));
    // Playing on from the pause, not from anywhere else.
    QVERIFY(p.currentPosition() < at + 4);
}

void RealPlayerTest::stopGivesZeroThenMinusOneUntilPlay()
{
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(tone_));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.0; }, 10000));
    QVERIFY(p.stop());
    QCOMPARE(p.currentPosition(), 0.0);
    double seen = 0;
    QVERIFY2(holdsFor(p, 0.0, 500, &seen), qPrintable(QString::number(seen, 'f', 6)));
    QVERIFY(p.setCurrentPosition(-1));
    QCOMPARE(p.currentPosition(), -1.0);
    QVERIFY2(holdsFor(p, -1.0, 800, &seen), qPrintable(QString::number(seen, 'f', 6)));
    QCOMPARE(p.url(), tone_);
    QVERIFY(p.pause());
    QCOMPARE(p.currentPosition(), -1.0);

    QVERIFY(p.play());
    QVERIFY(p.currentPosition() >= 0);
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.3; }, 10000));
    // From the beginning of the media.
    QVERIFY(p.currentPosition() < 4);
}

void RealPlayerTest::seekOutsideMediaKeepsItLoaded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("expected"); // -1: the media's length
    QTest::newRow("audio before start") << QStringLiteral("audio") << -5.0 << 0.0;
    QTest::newRow("audio minus one while playing") << QStringLiteral("audio") << -1.0 << 0.0;
    QTest::newRow("audio past end") << QStringLiteral("audio") << 1e6 << -1.0;
    QTest::newRow("video before start") << QStringLiteral("video") << -3.0 << 0.0;
    QTest::newRow("video past end") << QStringLiteral("video") << 4.5 << -1.0;
}

void RealPlayerTest::seekOutsideMediaKeepsItLoaded()
{
    QFETCH(QString, kind);
    QFETCH(double, target);
    QFETCH(double, expected);
    MediaPlayer& p = *player_;
    const double length = kind == QLatin1String("video") ? 4.0 : 10.0;
    QVERIFY(p.setUrl(mediaFor(kind)));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.0; }, 10000));

    QVERIFY(p.setCurrentPosition(target));
    const double read = p.currentPosition();
    if (expected < 0)
        QVERIFY2(qAbs(read - length) < 0.1, qPrintable(QString::number(read)));
    else
        QCOMPARE(read, expected);
    QTest::qWait(700);
    const double later = p.currentPosition();
    QVERIFY2(later >= 0 && later <= length + 0.1, qPrintable(QString::number(later)));

    // Still loaded: a seek and playing on work.
    QVERIFY(p.setCurrentPosition(1.5));
    QCOMPARE(p.currentPosition(), 1.5);
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.8; }, 10000));
    QVERIFY(p.currentPosition() < length);
    QCOMPARE(p.url(), mediaFor(kind));
}

void RealPlayerTest::playAtEndStartsAgain()
{
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(video_));
    QVERIFY(p.setCurrentPosition(3.5));
    // Runs into the end and stays there, loaded.
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 3.85; }, 10000));
    QTest::qWait(800);
    const double end = p.currentPosition();
    QVERIFY2(end > 3.85 && end <= 4.05, qPrintable(QString::number(end)));
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor(
        [&] {
            double pos = p.currentPosition();
            return pos > 0.2 && pos < 3;
        },
        10000));
}

void RealPlayerTest::seekRightAfterSetUrl()
{
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(tone_));
    QVERIFY(p.pause());
    QVERIFY(p.setCurrentPosition(4.5));
    QCOMPARE(p.currentPosition(), 4.5);
    double seen = 0;
    QVERIFY2(holdsFor(p, 4.5, 500, &seen), qPrintable(QString::number(seen, 'f', 6)));
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 4.8; }, 10000));
    QVERIFY(p.currentPosition() < 8);
}

void RealPlayerTest::nonAsciiPathPlays()
{
    const QString path = media_->filePath(QStringLiteral("第一课 听力, #1.wav"));
    QVERIFY(QFile::copy(tone_, path));
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(path));
    QCOMPARE(p.url(), path);
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.3; }, 10000));
}

void RealPlayerTest::refusedMedia_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("needsListener");

    LoopbackListener l; // only for the port in the texts; each row gets its own below
    Q_UNUSED(l);
    const QString dir = media_->path();
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("missing file") << dir + QStringLiteral("/missing.mp3") << false;
    QTest::newRow("text named mp4") << media_->file(QStringLiteral("notmedia.mp4"),
                                                    "This is not a video.\r\nJust text.\r\n")
                                    << false;
    QTest::newRow("empty file") << media_->file(QStringLiteral("empty.wav"), QByteArray()) << false;
    QTest::newRow("subtitle file") << media_->file(QStringLiteral("lines.srt"),
                                                   "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n")
                                   << false;
    QTest::newRow("folder") << dir << false;
    QTest::newRow("relative path") << QStringLiteral("tone.wav") << false;
    QTest::newRow("dash") << QStringLiteral("-") << false;
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1/x") << true;
    QTest::newRow("file url") << QStringLiteral("file://") + tone_ << false;
    QTest::newRow("ytdl") << QStringLiteral("ytdl://127.0.0.1:%1/x") << true;
    QTest::newRow("edl") << QStringLiteral("edl://") + tone_ + QStringLiteral(",0,1") << false;
    QTest::newRow("av lavfi") << QStringLiteral("av://lavfi:sine") << false;
    QTest::newRow("m3u playlist") << QStringLiteral("@m3u") << true;
    QTest::newRow("hls playlist") << QStringLiteral("@m3u8") << true;
    QTest::newRow("pls playlist") << QStringLiteral("@pls") << true;
}

void RealPlayerTest::refusedMedia()
{
    QFETCH(QString, text);
    QFETCH(bool, needsListener);
    LoopbackListener listener;
    QVERIFY(listener.isListening());
    const QString remote = listener.url(QStringLiteral("/x"));
    if (text == QLatin1String("@m3u"))
        text = media_->file(QStringLiteral("list.m3u"), "#EXTM3U\n#EXTINF:10,remote\n" + remote.toUtf8() + "\n");
    else if (text == QLatin1String("@m3u8"))
        text = media_->file(QStringLiteral("stream.m3u8"), "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
                                                           "#EXTINF:10.0,\n" +
                                                               remote.toUtf8() + ".ts\n#EXT-X-ENDLIST\n");
    else if (text == QLatin1String("@pls"))
        text =
            media_->file(QStringLiteral("list.pls"), "[playlist]\nFile1=" + remote.toUtf8() + "\nNumberOfEntries=1\n");
    else if (needsListener)
        text = text.arg(listener.port());

    MediaPlayer& p = *player_;
    QElapsedTimer verdict;
    verdict.start();
    QVERIFY(!p.setUrl(text));
    qInfo("refused in %lld ms", verdict.elapsed());
    QCOMPARE(p.url(), text);
    QVERIFY(!p.play());
    QCOMPARE(p.currentPosition(), 0.0);
    // Nothing plays; a seek is remembered but nothing moves.
    QVERIFY(p.setCurrentPosition(2.5));
    QCOMPARE(p.currentPosition(), 2.5);
    QVERIFY(p.pause());
    QVERIFY(p.stop());
    QTest::qWait(1000);
    QCOMPARE(listener.connections(), 0);
    QCOMPARE(p.url(), text);
    QVERIFY(!p.play());

    // The player still takes a good file afterwards.
    QVERIFY(p.setUrl(tone_));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.2; }, 10000));
    QCOMPARE(listener.connections(), 0);
}

void RealPlayerTest::refusedMediaUnloadsPrevious()
{
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(tone_));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.3; }, 10000));
    const QString bad = media_->file(QStringLiteral("bad.mp3"), "no sound here");
    QVERIFY(!p.setUrl(bad));
    QCOMPARE(p.currentPosition(), 0.0);
    double seen = 0;
    QVERIFY2(holdsFor(p, 0.0, 600, &seen), qPrintable(QString::number(seen, 'f', 6)));
    QVERIFY(!p.play());
}

void RealPlayerTest::keepsThePlayerContract_data() { addPlayerContractRows(); }

void RealPlayerTest::keepsThePlayerContract()
{
    QFETCH(QString, steps);
    runPlayerContract(*player_, steps, {tone_, notMedia_, 10});
}

void RealPlayerTest::speedScalesThePositionRate_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("beforeMedia");
    QTest::newRow("half") << 0.5 << false;
    QTest::newRow("half, chosen before the media") << 0.5 << true;
    QTest::newRow("three quarters") << 0.75 << false;
    QTest::newRow("one and a quarter") << 1.25 << false;
}

// Positions stay media time: at half speed a second of playing moves them
// half a second.
void RealPlayerTest::speedScalesThePositionRate()
{
    QFETCH(double, speed);
    QFETCH(bool, beforeMedia);
    MediaPlayer& p = *player_;
    if (beforeMedia)
        QVERIFY(p.setSpeed(speed));
    QVERIFY(p.setUrl(tone_));
    if (!beforeMedia)
        QVERIFY(p.setSpeed(speed));
    QCOMPARE(p.speed(), speed);
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.3; }, 10000));
    const double from = p.currentPosition();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(1100);
    const double took = wall.elapsed() / 1000.0;
    const double moved = p.currentPosition() - from;
    const double rate = moved / took;
    QVERIFY2(std::abs(rate - speed) < 0.12 * speed,
             qPrintable(QStringLiteral("moved %1 s in %2 s at speed %3").arg(moved).arg(took).arg(speed)));
    // A seek still lands on media time.
    QVERIFY(p.setCurrentPosition(5.0));
    QCOMPARE(p.currentPosition(), 5.0);
}

// The adapter is the video area alone; the controls come from outside.
void RealPlayerTest::adapterShowsVideoOnly()
{
    MpvPlayerFactory bare(realPlayerOptions());
    MediaPlayer* p = bare.create(host_.get());
    QWidget* w = p->widget();
    QCOMPARE(w->objectName(), QStringLiteral("videoArea"));
    QVERIFY(w->findChildren<QWidget*>().isEmpty());
    w->setGeometry(0, 0, 200, 150);
    w->show();
    QVERIFY(p->setUrl(video_));
    QVERIFY(QTest::qWaitFor([&] { return p->currentPosition() > 0.3; }, 10000));
    QCOMPARE(p->state(), PlaybackState::Playing);
    QVERIFY(std::abs(p->duration() - 4.0) < 0.1);
    delete w;
}

void RealPlayerTest::ownControlsWork()
{
    MediaPlayer& p = *player_;
    QWidget* w = p.widget();
    auto* play = w->findChild<QToolButton*>(QStringLiteral("playButton"));
    auto* pause = w->findChild<QToolButton*>(QStringLiteral("pauseButton"));
    auto* stop = w->findChild<QToolButton*>(QStringLiteral("stopButton"));
    auto* bar = w->findChild<QSlider*>(QStringLiteral("seekBar"));
    auto* text = w->findChild<QLabel*>(QStringLiteral("positionText"));
    QVERIFY(play && pause && stop && bar && text);
    QCOMPARE(play->accessibleName(), QStringLiteral("播放"));
    QCOMPARE(pause->accessibleName(), QStringLiteral("暂停"));
    QCOMPARE(stop->accessibleName(), QStringLiteral("停止"));
    QVERIFY(!bar->accessibleName().isEmpty());
    QVERIFY(!play->isEnabled());

    QVERIFY(p.setUrl(tone_));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.5; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return bar->value() > 0 && text->text().contains(QLatin1String("00:10")); }, 5000));

    QTest::mouseClick(pause, Qt::LeftButton);
    const double at = p.currentPosition();
    double seen = 0;
    QVERIFY2(holdsFor(p, at, 500, &seen), qPrintable(QString::number(seen, 'f', 6)));
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > at + 0.3; }, 10000));
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(p.currentPosition(), 0.0);
    QVERIFY2(holdsFor(p, 0.0, 500, &seen), qPrintable(QString::number(seen, 'f', 6)));

    // A click on the seek bar's groove moves the position.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 0.5; }, 5000));
}

void RealPlayerTest::smallSizeShowsControlsOnly()
{
    QWidget* w = player_->widget();
    auto* video = w->findChild<QWidget*>(QStringLiteral("videoArea"));
    QVERIFY(video);
    QVERIFY(video->isVisible());
    QVERIFY(video->height() >= 100);

    w->setGeometry(10, 10, 105, 41);
    QVERIFY(!video->isVisible());
    const QRect inside(0, 0, 105, 41);
    for (const char* name : {"playButton", "pauseButton", "stopButton", "seekBar"}) {
        auto* c = w->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(c && c->isVisible() && inside.contains(c->geometry()) && c->width() >= 12 && c->height() >= 8, name);
    }
    QVERIFY(player_->setUrl(video_));
    QVERIFY(QTest::qWaitFor([&] { return player_->currentPosition() > 0.3; }, 10000));

    w->setGeometry(10, 10, 265, 273);
    QVERIFY(video->isVisible());
    QVERIFY(video->height() >= 150);
}

void RealPlayerTest::movedToAnotherWindowKeepsMedia()
{
    MediaPlayer& p = *player_;
    QVERIFY(p.setUrl(video_));
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > 1.0; }, 10000));
    QVERIFY(p.pause());
    const double at = p.currentPosition();

    auto other = std::make_unique<QWidget>();
    other->resize(300, 300);
    p.widget()->setParent(other.get());
    p.widget()->show();
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.get()));
    host_.reset();

    QCOMPARE(p.currentPosition(), at);
    QCOMPARE(p.url(), video_);
    QVERIFY(p.play());
    QVERIFY(QTest::qWaitFor([&] { return p.currentPosition() > at + 0.3; }, 10000));
    QVERIFY(p.currentPosition() < at + 2.5);
    other.reset();
    player_ = nullptr;
}

void RealPlayerTest::closingWindowWhileVideoPlays_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("while opening") << QStringLiteral("opening");
    QTest::newRow("while playing") << QStringLiteral("playing");
    QTest::newRow("paused after a seek") << QStringLiteral("paused");
}

// A form closed while its video plays takes its window with it at once; the
// video output must not draw into the window that went (an X error there
// now and then ended the whole program). Several closes in a row.
void RealPlayerTest::closingWindowWhileVideoPlays()
{
    QFETCH(QString, moment);
    for (int round = 0; round < 6; ++round) {
        auto* form = new QWidget;
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->resize(300, 300);
        MediaPlayer* p = factory_->create(form);
        p->widget()->setGeometry(0, 0, 265, 273);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(p->setUrl(video_));
        if (moment != QLatin1String("opening"))
            QVERIFY(QTest::qWaitFor([&] { return p->currentPosition() > 0.2 + 0.1 * round; }, 10000));
        if (moment == QLatin1String("paused")) {
            QVERIFY(p->pause());
            QVERIFY(p->setCurrentPosition(2.0));
            QTest::qWait(30);
        }
        QPointer<QWidget> alive(form);
        form->close();
        QVERIFY(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
    }
    QVERIFY(waitForPlayerTeardowns(5000));

    // The program goes on: another player plays.
    QVERIFY(player_->setUrl(video_));
    QVERIFY(QTest::qWaitFor([&] { return player_->currentPosition() > 0.5; }, 10000));
}

// The program passes no options: its own choice of outputs must cope with a
// display without GPU and a machine without sound.
void RealPlayerTest::programDefaultsPlayWithoutDevices()
{
    MpvPlayerFactory program;
    MediaPlayer* p = program.create(host_.get());
    p->widget()->setGeometry(0, 0, 265, 273);
    p->widget()->show();
    for (const QString& file : {video_, tone_}) {
        QVERIFY(p->setUrl(file));
        QVERIFY(QTest::qWaitFor([&] { return p->currentPosition() > 0.5; }, 10000));
        QVERIFY(p->setCurrentPosition(2.0));
        QCOMPARE(p->currentPosition(), 2.0);
        QVERIFY(QTest::qWaitFor([&] { return p->currentPosition() > 2.3; }, 10000));
    }
    delete p->widget();
}

QTEST_MAIN(RealPlayerTest)
#include "test_real_player.moc"
