/*
 * Turns the player contract into data: each row is a string of semicolon-separated steps, and
 * runPlayerContract executes one row against a MediaPlayer, calling it for action verbs and
 * checking its answers for query verbs. number and stateNamed parse step arguments, and stateName
 * makes failure messages readable. Steps run in order on one player, so each check depends on the
 * earlier steps, and the first failed check ends the test function.
 */
#include "tests/support/playercontract.h"

#include <QStringList>
#include <QTest>
#include <cmath>
#include <limits>

namespace velmora::test {

void addPlayerContractRows()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("read right after a seek while playing") << "open; seek 6.25; read 6.25; state Playing";
    QTest::newRow("read right after a seek while paused") << "open; pause; seek 2.5; read 2.5; state Paused";
    QTest::newRow("seek before the start reads 0") << "open; seek -3; read 0; pause; seek -0.5; read 0";
    QTest::newRow("seek to -1 while playing reads 0") << "open; seek -1; read 0";
    // A large finite target and infinity must both read back as duration() exactly.
    QTest::newRow("seek past the end reads the length") << "open; seek 1e6; read end; seek inf; read end";
    QTest::newRow("seek to nan reads 0") << "open; pause; seek nan; read 0";
    QTest::newRow("stop pauses at 0") << "open; seek 3; stop; read 0; state Stopped";
    // After a stop a seek to -1 reads -1 and keeps the state Stopped, unlike the row below without
    // a stop, and play then starts near 0.
    QTest::newRow("stop then seek -1 reads -1 until play")
        << "open; stop; seek -1; read -1; pause; read -1; state Stopped; play; read from-start; state Playing";
    QTest::newRow("a seek after stop leaves it paused there") << "open; stop; seek 1.5; read 1.5; state Paused";
    QTest::newRow("seek -1 without a stop before reads 0") << "open; pause; seek -1; read 0";
    QTest::newRow("the length is known once open") << "length; open; length; state Playing";
    // After a refused setUrl the earlier media is gone: length falls to 0 and play fails.
    QTest::newRow("a refused media unloads the previous one")
        << "open; seek 4; refuse; state NoMedia; read 0; length; !play; state NoMedia";
    QTest::newRow("without media a seek is remembered")
        << "refuse; seek 2.5; read 2.5; seek -3; read 0; pause; stop; !play; state NoMedia";
    QTest::newRow("speed stays across media") << "rate 1; speed 0.5; open; rate 0.5; refuse; open; rate 0.5";
    QTest::newRow("speed outside its range is refused")
        << "open; speed 0.75; !speed 0; !speed -1; !speed 10; !speed nan; rate 0.75; speed 1; rate 1";
    QTest::newRow("a seek keeps its target whatever the speed") << "open; speed 0.5; seek 3.5; read 3.5";
}

namespace {

double number(const QString& text)
{
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("nan"))
        return std::nan("");
    return text.toDouble();
}

// An unknown name falls back to NoMedia, so a misspelled state compares against NoMedia.
PlaybackState stateNamed(const QString& name)
{
    if (name == QLatin1String("Stopped"))
        return PlaybackState::Stopped;
    if (name == QLatin1String("Paused"))
        return PlaybackState::Paused;
    if (name == QLatin1String("Playing"))
        return PlaybackState::Playing;
    return PlaybackState::NoMedia;
}

const char* stateName(PlaybackState s)
{
    switch (s) {
    case PlaybackState::NoMedia:
        return "NoMedia";
    case PlaybackState::Stopped:
        return "Stopped";
    case PlaybackState::Paused:
        return "Paused";
    case PlaybackState::Playing:
        return "Playing";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

} // namespace

void runPlayerContract(MediaPlayer& p, const QString& steps, const ContractMedia& media)
{
    // Tracks whether the last setUrl succeeded, which sets the length the "length" step expects:
    // media.length after open, 0 after refuse or before any open.
    bool open = false;
    for (const QString& raw : steps.split(QLatin1Char(';'))) {
        const QString step = raw.trimmed();
        // The verb is the text before the first space and arg all that follows, empty when there
        // is no space: "seek 6.25" gives "seek" and "6.25".
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        // Names the step in every failure message.
        const QByteArray where = "step \"" + step.toUtf8() + "\"";
        if (verb == QLatin1String("open")) {
            QVERIFY2(p.setUrl(media.good), where.constData());
            QCOMPARE(p.url(), media.good);
            open = true;
        } else if (verb == QLatin1String("refuse")) {
            QVERIFY2(!p.setUrl(media.refused), where.constData());
            // Even a refused url is what url() reports afterwards.
            QCOMPARE(p.url(), media.refused);
            open = false;
        } else if (verb == QLatin1String("play")) {
            QVERIFY2(p.play(), where.constData());
        } else if (verb == QLatin1String("!play")) {
            QVERIFY2(!p.play(), where.constData());
        } else if (verb == QLatin1String("pause")) {
            QVERIFY2(p.pause(), where.constData());
        } else if (verb == QLatin1String("stop")) {
            QVERIFY2(p.stop(), where.constData());
        } else if (verb == QLatin1String("seek")) {
            QVERIFY2(p.setCurrentPosition(number(arg)), where.constData());
        } else if (verb == QLatin1String("read")) {
            const double pos = p.currentPosition();
            const QByteArray seen = where + ": read " + QByteArray::number(pos, 'f', 6);
            if (arg == QLatin1String("end")) {
                QVERIFY2(p.duration() > 0, where.constData());
                // Exact equality: the clamped position must be duration() itself.
                QVERIFY2(pos == p.duration(), seen.constData());
            } else if (arg == QLatin1String("from-start")) {
                // from-start allows up to half a second of playback between play and the read.
                QVERIFY2(pos >= 0 && pos < 0.5, seen.constData());
            } else {
                // Exact comparison: a seek target is read back unchanged, e.g. 6.25 after seek
                // 6.25.
                QVERIFY2(pos == number(arg), seen.constData());
            }
        } else if (verb == QLatin1String("length")) {
            const double d = p.duration();
            const double expected = open ? media.length : 0;
            // Length, unlike positions, is allowed 0.05 s of difference.
            QVERIFY2(std::abs(d - expected) < 0.05, (where + ": " + QByteArray::number(d, 'f', 6)).constData());
        } else if (verb == QLatin1String("state")) {
            const PlaybackState s = p.state();
            QVERIFY2(s == stateNamed(arg), (where + ": " + stateName(s)).constData());
        } else if (verb == QLatin1String("speed")) {
            QVERIFY2(p.setSpeed(number(arg)), where.constData());
        } else if (verb == QLatin1String("!speed")) {
            QVERIFY2(!p.setSpeed(number(arg)), where.constData());
        } else if (verb == QLatin1String("rate")) {
            // Exact double comparison; the message shows the speed actually read.
            QVERIFY2(p.speed() == number(arg), (where + ": " + QByteArray::number(p.speed())).constData());
        } else {
            // A misspelled verb fails the test rather than being skipped.
            QFAIL((where + ": unknown step").constData());
        }
    }
}

} // namespace velmora::test
