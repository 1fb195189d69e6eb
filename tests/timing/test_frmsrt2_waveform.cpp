// The timing form's waveform strip, marks snapping to speech, and playback
// speed: the fake player, the real decoder on media made by the test.
#include "formats/srtreader.h"
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "platform/fonts.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "timing/frmsrt2.h"
#include "waveform/speech.h"
#include "waveform/waveformpanel.h"
#include "window/layout.h"
#include "window/speedchoice.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

using Places = QMap<QString, QRect>;
using Span = WaveformStrip::Span;

Places places(QWidget* form)
{
    Places out;
    for (QWidget* w : layoutControls(form))
        out.insert(w->objectName(), w->geometry());
    return out;
}

QStringList numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("l%1").arg(i);
    return out;
}

// 10 s of sound: a 440 Hz tone at 1.13-2.5 s, 3.0-4.2 s and 6.0-8.0 s,
// digital silence between. 1.13 s is no double: a mark there must still
// come out as 1.130.
const QString kTones =
    QStringLiteral("aevalsrc=0.6*sin(2*PI*440*t)*(between(t\\,1.13\\,2.5)+between(t\\,3\\,4.2)+between(t\\,6\\,8))"
                   ":s=44100:d=10");

// The parts of a time given in whole milliseconds.
TimeParts msParts(qint64 ms)
{
    return TimeParts{double(ms / 3600000), double(ms / 60000 % 60), double(ms / 1000 % 60), double(ms % 1000)};
}

QString describe(const TimeParts& t) { return FormatTimeParts(t, QLatin1Char('.')); }

// The voice of the tones file, and where a line on each tone ends: the
// default run-on after the voice.
const QList<QPair<double, double>> kToneVoice{{1.13, 2.5}, {3.0, 4.2}, {6.0, 8.0}};
double runOn() { return speech::Params().runOnMs / 1000.0; }

// Lines of 7, 6 and 10 characters: as long to read as the tones are long.
const QStringList kToneLines{QStringLiteral("今天天气很好啊"), QStringLiteral("我们出去走走"),
                             QStringLiteral("公园里的花都开了真美")};

double seconds(const TimeParts& t) { return ((t.hours * 60 + t.minutes) * 60 + t.seconds) + t.milliseconds / 1000; }

} // namespace

Q_DECLARE_METATYPE(velmora::DecodeEnd)

class TestFrmSrt2Waveform : public FormTest {
    Q_OBJECT

    FakePlayer* player() const { return env->lastPlayer(); }
    QString work(const QString& name) const { return env->folder.file(name); }

    FrmSrt_2* load(const QStringList& lines, bool show = true)
    {
        writeAll(work(QStringLiteral("makesrt.tmp")), joinLines(lines));
        auto* f = new FrmSrt_2(env->services);
        if (show) {
            f->show();
            f->activateWindow();
        }
        return f;
    }

    void openMedia(FrmSrt_2* f, const QString& path)
    {
        env->dialogs.answerOpen(path);
        f->CmdOpenMedia->click();
    }

    // The clock ticks at `position`, then the key goes down and up.
    void key(FrmSrt_2* f, double position, int vk)
    {
        player()->position = position;
        f->ClockTick();
        env->keys.press(vk);
        env->keys.release(vk);
    }

    // The tones file, and the form with it open and all of it decoded.
    QString tones(MediaFolder& media)
    {
        const QString wav = media.ffmpeg(QStringLiteral("tones.wav"),
                                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), kTones});
        if (wav.isEmpty())
            qWarning("%s", qPrintable(media.lastError()));
        return wav;
    }
    static bool decodeCompleted(QSignalSpy& ended)
    {
        return ended.wait(20000) && ended.last().at(0).value<DecodeEnd>() == DecodeEnd::Completed;
    }

    // The form with `lines`, the tones file open and its speech found.
    FrmSrt_2* alignable(MediaFolder& media, const QStringList& lines)
    {
        const QString wav = tones(media);
        if (wav.isEmpty())
            return nullptr;
        // Found with the strip hidden and snapping off.
        FrmSrt_2* f = load(lines);
        QSignalSpy found(f->Waveform, &WaveformPanel::stretchesFound);
        openMedia(f, wav);
        if (!found.wait(20000))
            return nullptr;
        return f;
    }

    // Line `line` lies on the voice [start, end] with its run-on; `cut`:
    // the end is where the next line starts, inside the voice.
    static bool placedOn(const FrmSrt_2* f, qint64 line, double start, double end, QString* why)
    {
        const LineTime& t = f->timing.LineTimes[size_t(line)];
        const double s = seconds(t.start);
        const double e = seconds(t.end);
        *why = QStringLiteral("line %1 at %2-%3, the voice %4-%5").arg(line).arg(s).arg(e).arg(start).arg(end);
        return std::abs(s - start) <= 0.02 && std::abs(e - end) <= 0.03;
    }
    // 自动对齐, and its result placed (the alignment runs off the GUI thread).
    bool align(FrmSrt_2* f)
    {
        const qsizetype before = env->dialogs.messageTexts().size();
        f->CmdAutoAlign->click();
        return QTest::qWaitFor([&] { return env->dialogs.messageTexts().size() > before; }, 10000);
    }
    QString alignMessage() const
    {
        const QStringList texts = env->dialogs.messageTexts();
        return texts.isEmpty() ? QString() : texts.last();
    }

private slots:
    void initTestCase()
    {
        QApplication::setFont(formFont(kSong, 9));
        qRegisterMetaType<DecodeEnd>();
    }
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    // A click on the strip while paused moves the position there and plays,
    // with 暂停 on the button again.
    void clickOnTheStripPlaysFromThere()
    {
        FrmSrt_2* f = load(numbered(3));
        QVERIFY(QTest::qWaitForWindowExposed(f));
        openMedia(f, QStringLiteral("/media/talk.mp4"));
        f->CmdStart->click();
        f->CmdPause->click();
        QVERIFY(!player()->playing);
        f->ChkWaveform->setChecked(true);
        player()->length = 100;
        player()->position = 50;
        WaveformStrip* strip = f->Waveform->strip();
        strip->setDuration(100);
        strip->setPosition(50);
        const int x = strip->width() / 4;
        const double there = strip->timeAt(x);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
        f->FollowTick();
        QCOMPARE(player()->position, there);
        QVERIFY(player()->playing);
        QVERIFY(f->CmdPause->isVisible());
        f->discard();
    }

    // The new switches lie in the free band between the player and the
    // button row, over no designed control; Tab reaches them last.
    void newControlsAsPlaced_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::newRow("ChkWaveform") << "ChkWaveform" << QStringLiteral("显示波形") << twipsRect(5040, 4005, 1230, 375);
        QTest::newRow("ChkSnap") << "ChkSnap" << QStringLiteral("吸附到语音边界") << twipsRect(6360, 4005, 1875, 375);
        QTest::newRow("LblSpeed") << "LblSpeed" << QStringLiteral("速度：") << twipsRect(8520, 4005, 705, 375);
        QTest::newRow("CboSpeed") << "CboSpeed" << QStringLiteral("速度") << twipsRect(9240, 4005, 1095, 375);
    }
    void newControlsAsPlaced()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        FrmSrt_2* f = load(numbered(3));
        auto* w = f->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), place);
        // The label takes no focus; the switches Tab only, after the designed controls.
        QCOMPARE(w->focusPolicy(), qobject_cast<QLabel*>(w) ? Qt::NoFocus : Qt::TabFocus);
        QVERIFY(w->isVisible());
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            QCOMPARE(c->text(), caption);
            QCOMPARE(c->accessibleName(), caption);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            QCOMPARE(l->text(), caption);
        } else {
            auto* box = qobject_cast<QComboBox*>(w);
            QVERIFY(box);
            QCOMPARE(box->accessibleName(), caption);
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, speedItems());
            QCOMPARE(box->currentText(), QStringLiteral("1.0×"));
        }
        // Over the background picture only.
        const QStringList added{"ChkWaveform", "ChkSnap", "LblSpeed", "CboSpeed"};
        for (QWidget* other : layoutControls(f)) {
            if (other == f->Image1 || added.contains(other->objectName()))
                continue;
            QVERIFY2(!other->geometry().intersects(place), qPrintable(other->objectName()));
        }
    }

    // Strip on or off, every designed control keeps its rectangle, at the
    // designed size and resized; the strip only adds its height below.
    void stripKeepsEveryDesignedRectangle_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("turned on while the form is shown") << false;
        QTest::newRow("on from the last visit, then turned off") << true;
    }
    void stripKeepsEveryDesignedRectangle()
    {
        QFETCH(bool, remembered);
        env->settings.waveform = remembered;
        FrmSrt_2* f = load(numbered(3));
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const int h = WaveformPanel::kStripHeight;
        const QSize designed(693, 342);
        auto strip = [&](bool on) { return QSize(0, on ? h : 0); };
        QCOMPARE(f->ChkWaveform->isChecked(), remembered);
        QCOMPARE(f->size(), designed + strip(remembered));
        const Places atDesigned = places(f);
        QCOMPARE(atDesigned.value("CmdFinish"), twipsRect(9360, 4440, 975, 495));
        QCOMPARE(atDesigned.value("MediaPlayer1"), twipsRect(120, 960, 3375, 3015));

        const QSize larger(designed.width() * 3 / 2, designed.height() * 3 / 2);
        f->resize(larger + strip(remembered));
        const Places atLarger = places(f);
        QVERIFY(atLarger.value("CmdFinish") != atDesigned.value("CmdFinish"));
        f->resize(designed + strip(remembered));
        QCOMPARE(places(f), atDesigned);

        f->ChkWaveform->click();
        const bool on = !remembered;
        QCOMPARE(env->settings.waveform, on);
        QCOMPARE(f->Waveform->isShown(), on);
        QCOMPARE(f->size(), designed + strip(on));
        QCOMPARE(places(f), atDesigned);
        QCOMPARE(f->Waveform->strip()->isVisible(), on);
        if (on)
            QCOMPARE(f->Waveform->strip()->geometry(), QRect(0, designed.height(), designed.width(), h));

        f->resize(larger + strip(on));
        QCOMPARE(places(f), atLarger);
        if (on)
            QCOMPARE(f->Waveform->strip()->geometry(), QRect(0, larger.height(), larger.width(), h));
        f->resize(designed + strip(on));
        QCOMPARE(places(f), atDesigned);
    }

    // The check boxes show what was remembered; a click stores and applies.
    void switchesRestoreAndStore_data()
    {
        QTest::addColumn<bool>("waveform");
        QTest::addColumn<bool>("snap");
        QTest::newRow("both off (the first visit)") << false << false;
        QTest::newRow("strip on") << true << false;
        QTest::newRow("snap on") << false << true;
        QTest::newRow("both on") << true << true;
    }
    void switchesRestoreAndStore()
    {
        QFETCH(bool, waveform);
        QFETCH(bool, snap);
        env->settings.waveform = waveform;
        env->settings.snap = snap;
        FrmSrt_2* f = load(numbered(3));
        QCOMPARE(f->ChkWaveform->isChecked(), waveform);
        QCOMPARE(f->ChkSnap->isChecked(), snap);
        QCOMPARE(f->Waveform->isShown(), waveform);
        QCOMPARE(f->Waveform->isSnapping(), snap);
        QCOMPARE(f->Waveform->strip()->isVisible(), waveform);

        f->ChkWaveform->click();
        f->ChkSnap->click();
        QCOMPARE(env->settings.waveform, !waveform);
        QCOMPARE(env->settings.snap, !snap);
        QCOMPARE(f->Waveform->isShown(), !waveform);
        QCOMPARE(f->Waveform->isSnapping(), !snap);
    }

    // The choice sets the player's speed; the next visit starts at 1.0×
    // whatever the player was left at.
    void speedChoiceSetsThePlayer()
    {
        FrmSrt_2* f = load(numbered(3));
        QCOMPARE(player()->speed(), 1.0);
        f->CboSpeed->setCurrentIndex(0);
        QVERIFY(player()->calls.contains(QStringLiteral("speed:0.5")));
        QCOMPARE(player()->speed(), 0.5);
        f->CboSpeed->setCurrentIndex(3);
        QCOMPARE(player()->calls.last(), QStringLiteral("speed:1.25"));
        QCOMPARE(player()->speed(), 1.25);
        f->discard();

        // A player that still runs slow is set back at load.
        env->players.configure = [](FakePlayer& p) {
            p.setSpeed(0.5);
            p.calls.clear();
        };
        FrmSrt_2* again = load(numbered(3));
        QCOMPARE(again->CboSpeed->currentIndex(), kNormalSpeedIndex);
        QCOMPARE(player()->calls, QStringList{QStringLiteral("speed:1")});
        QCOMPARE(player()->speed(), 1.0);
    }

    // F9 and F10 with snapping: the mark moves to the speech edge the
    // detector finds near the key, within the bounds of the neighbouring
    // marks; otherwise it stays where the key put it. Two lines are timed;
    // an expected time of NaN means "where the key was".
    void marksSnapToSpeech_data()
    {
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<QList<double>>("keys"); // F9, F10 of line 1, then of line 2
        QTest::addColumn<QList<double>>("expected");
        const double key = std::nan("");
        QTest::newRow("edges inside the window")
            << true << QList<double>{1.2, 2.4, 3.25, 4.0} << QList<double>{1.13, 2.5, 3.0, 4.2};
        QTest::newRow("offset before the key")
            << true << QList<double>{1.2, 2.7, 6.1, 7.9} << QList<double>{1.13, 2.5, 6.0, 8.0};
        QTest::newRow("edges outside the window")
            << true << QList<double>{1.8, 2.85, 3.65, 4.55} << QList<double>{key, key, key, key};
        // Presses at the late end of people's reaction, 0.45 and 0.55 s after the voice.
        QTest::newRow("late presses of F9")
            << true << QList<double>{1.58, 2.6, 3.55, 4.3} << QList<double>{1.13, 2.5, 3.0, 4.2};
        QTest::newRow("no speech near the keys")
            << true << QList<double>{0.3, 0.6, 5.0, 5.5} << QList<double>{key, key, key, key};
        QTest::newRow("onset before the previous line's end")
            << true << QList<double>{0.5, 3.05, 3.2, 4.1} << QList<double>{key, key, key, 4.2};
        QTest::newRow("offset before the line's own start")
            << true << QList<double>{1.2, 2.4, 2.55, 2.7} << QList<double>{1.13, 2.5, key, key};
        QTest::newRow("snapping off") << false << QList<double>{1.2, 2.4, 3.25, 4.0}
                                      << QList<double>{key, key, key, key};
    }
    void marksSnapToSpeech()
    {
        QFETCH(bool, snapping);
        QFETCH(QList<double>, keys);
        QFETCH(QList<double>, expected);
        MediaFolder media;
        const QString wav = tones(media);
        QVERIFY(!wav.isEmpty());
        env->settings.waveform = !snapping; // decoded either way
        env->settings.snap = snapping;
        FrmSrt_2* f = load(numbered(4));
        QSignalSpy ended(f->Waveform, &WaveformPanel::decodeFinished);
        openMedia(f, wav);
        QVERIFY(decodeCompleted(ended));

        for (int i = 0; i < 4; ++i)
            key(f, keys[i], i % 2 ? kVkF10 : kVkF9);
        QCOMPARE(f->timing.CurrentLine, qint64(3));
        for (int i = 0; i < 4; ++i) {
            const LineTime& line = f->timing.LineTimes[size_t(1 + i / 2)];
            const TimeParts& got = i % 2 ? line.end : line.start;
            const TimeParts want =
                std::isnan(expected[i]) ? timingSplit(keys[i]) : msParts(std::llround(expected[i] * 1000));
            QVERIFY2(got == want,
                     qPrintable(QStringLiteral("mark %1: %2, expected %3").arg(i).arg(describe(got), describe(want))));
        }
        // The record on disk holds the moved marks too.
        const QStringList record = readLineList(work(QStringLiteral("makesrt2.tmp"))).value_or(QStringList());
        QCOMPARE(record.size(), 18);
        const TimeParts firstStart = f->timing.LineTimes[1].start;
        QCOMPARE(record.mid(0, 4), (QStringList{QStringLiteral(" %1 ").arg(firstStart.hours),
                                                QStringLiteral(" %1 ").arg(firstStart.minutes),
                                                QStringLiteral(" %1 ").arg(firstStart.seconds),
                                                QStringLiteral(" %1 ").arg(firstStart.milliseconds)}));
    }

    // A key before the levels around it have arrived leaves the mark where
    // the key put it; the same key once they are there snaps.
    void noSnapBeforeTheLevelsArrive()
    {
        MediaFolder media;
        const QString wav = tones(media);
        QVERIFY(!wav.isEmpty());
        env->settings.snap = true;
        FrmSrt_2* f = load(numbered(3));
        QSignalSpy ended(f->Waveform, &WaveformPanel::decodeFinished);
        openMedia(f, wav);
        // The levels come through the event loop, which has not run yet.
        QCOMPARE(f->Waveform->store().binCount(), 0);
        key(f, 1.2, kVkF9);
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(1.2));
        QVERIFY(decodeCompleted(ended));
        key(f, 1.2, kVkF9);
        QCOMPARE(f->timing.LineTimes[1].start, msParts(1130));
    }

    // The strip shades each timed line with its number and the running line
    // from its start mark; hidden, it is left alone until it shows again.
    void stripShadingFollowsTheMarks()
    {
        env->settings.waveform = true;
        FrmSrt_2* f = load(numbered(6));
        openMedia(f, QStringLiteral("/media/song.mp3"));
        WaveformStrip* strip = f->Waveform->strip();
        auto timed = [strip] {
            QList<QList<double>> out;
            for (const Span& s : strip->timedLines())
                out << QList<double>{s.start, s.end, double(s.number)};
            return out;
        };
        auto running = [strip] {
            const std::optional<Span> r = strip->runningLine();
            return r ? QList<double>{r->start, double(r->number)} : QList<double>{};
        };
        QVERIFY(timed().isEmpty());
        QVERIFY(running().isEmpty());

        key(f, 1.0, kVkF9);
        QCOMPARE(running(), (QList<double>{1.0, 1}));
        QVERIFY(timed().isEmpty());
        key(f, 2.0, kVkF10);
        QVERIFY(running().isEmpty());
        QCOMPARE(timed(), (QList<QList<double>>{{1.0, 2.0, 1}}));
        key(f, 3.0, kVkF9);
        key(f, 3.5, kVkF9); // a second F9 moves the start
        QCOMPARE(running(), (QList<double>{3.5, 2}));
        key(f, 4.0, kVkF10);
        QCOMPARE(timed(), (QList<QList<double>>{{1.0, 2.0, 1}, {3.5, 4.0, 2}}));
        key(f, 5.0, kVkF9);

        // Hidden: the marks go on, the strip is not told.
        f->ChkWaveform->click();
        key(f, 6.0, kVkF10);
        key(f, 7.0, kVkF9);
        QCOMPARE(timed().size(), 2);
        QCOMPARE(running(), (QList<double>{5.0, 3}));
        // Shown again, it gets the whole list.
        f->ChkWaveform->click();
        QCOMPARE(timed(), (QList<QList<double>>{{1.0, 2.0, 1}, {3.5, 4.0, 2}, {5.0, 6.0, 3}}));
        QCOMPARE(running(), (QList<double>{7.0, 4}));

        // Back 5 s from 8.5 s: the lines starting at or after 3.5 s lose their marks.
        player()->position = 8.5;
        f->CmdBackward->click();
        QCOMPARE(timed(), (QList<QList<double>>{{1.0, 2.0, 1}}));
        QVERIFY(running().isEmpty());
        key(f, 4.0, kVkF9);
        key(f, 4.5, kVkF10);
        QCOMPARE(timed(), (QList<QList<double>>{{1.0, 2.0, 1}, {4.0, 4.5, 2}}));
    }

    // The button sits in the free band under the line labels, says what it
    // does, and comes first of the controls added after the designed ones.
    void autoAlignButtonAsPlaced()
    {
        FrmSrt_2* f = load(numbered(3));
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->CmdAutoAlign->geometry(), twipsRect(3720, 4005, 1215, 375));
        QCOMPARE(f->CmdAutoAlign->text(), QStringLiteral("自动对齐"));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(f->CmdAutoAlign);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("自动对齐"));
        for (QWidget* other : layoutControls(f))
            if (other != f->Image1 && other != f->CmdAutoAlign)
                QVERIFY2(!other->geometry().intersects(f->CmdAutoAlign->geometry()), qPrintable(other->objectName()));
        // After the last designed control, before the switches.
        const auto nextTab = [](QWidget* w) {
            QWidget* n = w->nextInFocusChain();
            while (n != w && !(n->focusPolicy() & Qt::TabFocus))
                n = n->nextInFocusChain();
            return n;
        };
        QCOMPARE(nextTab(f->CmdFinish), f->CmdAutoAlign);
        QCOMPARE(nextTab(f->CmdAutoAlign), f->ChkWaveform);
    }

    // Enabled once the media's speech is found, while a line is untimed.
    void autoAlignEnabledRule_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no media yet") << "no media" << false;
        QTest::newRow("media open, speech not yet found") << "decoding" << false;
        QTest::newRow("speech found") << "found" << true;
        QTest::newRow("a line started") << "started" << true;
        QTest::newRow("every line timed by hand") << "timed" << false;
        QTest::newRow("no lines") << "no lines" << false;
    }
    void autoAlignEnabledRule()
    {
        QFETCH(QString, state);
        QFETCH(bool, enabled);
        MediaFolder media;
        const QString wav = tones(media);
        QVERIFY(!wav.isEmpty());
        FrmSrt_2* f = load(state == QLatin1String("no lines") ? QStringList() : numbered(2));
        QVERIFY(!f->CmdAutoAlign->isEnabled());
        if (state != QLatin1String("no media")) {
            QSignalSpy found(f->Waveform, &WaveformPanel::stretchesFound);
            openMedia(f, wav);
            // Found off the GUI thread: not before the event loop has run.
            if (state != QLatin1String("decoding"))
                QVERIFY(found.wait(20000));
        }
        if (state == QLatin1String("started"))
            key(f, 1.2, kVkF9);
        if (state == QLatin1String("timed")) {
            env->dialogs.answerMessage(MsgResult::Ok);
            for (double at : {1.2, 2.6, 3.1, 4.3})
                key(f, at, at == 1.2 || at == 3.1 ? kVkF9 : kVkF10);
            QVERIFY(f->timingFinished());
        }
        QCOMPARE(f->CmdAutoAlign->isEnabled(), enabled);
    }

    // Every untimed line from the current one on is placed on the speech
    // after the last mark's end, or after the player's place when none is
    // timed; the form is as after the last F10, and 完成 saves.
    void autoAlignTimesTheLines_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("skipped"); // the text starts with the line of this tone
        QTest::newRow("from the start") << "" << 0;
        QTest::newRow("from the player's place, nothing timed") << "seek" << 1;
        QTest::newRow("after a line timed by hand") << "timed" << 0;
        QTest::newRow("a started line keeps its start") << "started" << 0;
    }
    void autoAlignTimesTheLines()
    {
        QFETCH(QString, before);
        QFETCH(int, skipped);
        MediaFolder media;
        const QStringList lines = kToneLines.mid(skipped);
        env->settings.waveform = true;
        FrmSrt_2* f = alignable(media, lines);
        QVERIFY(f);
        double startedAt = -1;
        if (before == QLatin1String("seek")) {
            player()->position = 2.9;
        } else if (before == QLatin1String("timed") || before == QLatin1String("started")) {
            key(f, 1.2, kVkF9);
            key(f, 2.7, kVkF10);
        }
        if (before == QLatin1String("started")) {
            startedAt = 3.05;
            key(f, startedAt, kVkF9);
        }
        const qint64 first = f->timing.CurrentLine;
        const qint64 count = lines.size();
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(align(f));
        QCOMPARE(alignMessage(), QStringLiteral("已按语音对齐%1行，请逐条校对。").arg(count + 1 - first));

        // Where each line should lie: on its tone, from the started mark.
        QList<QPair<double, double>> truth;
        for (qint64 line = 1; line <= count; ++line) {
            const auto& [start, end] = kToneVoice[int(line - 1) + skipped];
            if (line < first)
                truth.append({1.2, 2.7});
            else
                truth.append({line == first && startedAt > 0 ? startedAt : start, end + runOn()});
        }
        for (qint64 line = first; line <= count; ++line) {
            QString why;
            QVERIFY2(placedOn(f, line, truth[int(line - 1)].first, truth[int(line - 1)].second, &why), qPrintable(why));
        }
        // As after the last F10: the last line shown, saving next.
        QVERIFY(f->timingFinished());
        QCOMPARE(f->Label2->text(), lines.last());
        QCOMPARE(f->Label3->text(), QStringLiteral("(结束)"));
        QVERIFY(f->CmdFinish->isEnabled());
        QVERIFY(!f->CmdAdd->isEnabled());
        QVERIFY(!f->CmdAdd2->isEnabled());
        QVERIFY(!f->CmdAutoAlign->isEnabled());
        QVERIFY(!f->CmdBackStep->isEnabled());
        // The strip shades every line.
        QCOMPARE(f->Waveform->strip()->timedLines().size(), count);
        // The record holds the lines as F10 leaves it: all but the last.
        const QStringList record = readLineList(work(QStringLiteral("makesrt2.tmp"))).value_or(QStringList());
        QCOMPARE(record.size(), (count - 1) * 9);
        for (qint64 i = 0; i + 1 < count; ++i)
            QCOMPARE(record.at(i * 9 + 8), lines.at(i));

        // The SRT file holds every line where the voice is.
        const QString out = work(QStringLiteral("out.srt"));
        env->dialogs.answerSave(out);
        env->dialogs.answerMessage(MsgResult::Ok);
        f->CmdFinish->click();
        const SrtReadResult srt = readSrtFile(out);
        QCOMPARE(srt.status, SrtReadStatus::Ok);
        QCOMPARE(qint64(srt.document.entries.size()), count);
        for (qint64 i = 0; i < count; ++i) {
            const SrtEntry& e = srt.document.entries[size_t(i)];
            QCOMPARE(e.text, lines.at(i));
            QVERIFY2(std::abs(e.startMs - truth[int(i)].first * 1000) <= 20 &&
                         std::abs(e.endMs - truth[int(i)].second * 1000) <= 30,
                     qPrintable(QStringLiteral("entry %1: %2-%3").arg(i + 1).arg(e.startMs).arg(e.endMs)));
        }
    }

    // Lines cut from one stretch without a pause are placed in proportion
    // and named in the message as worth a look.
    void autoAlignNamesTheDoubtfulLines()
    {
        MediaFolder media;
        QStringList lines = kToneLines.mid(0, 2);
        lines << QStringLiteral("公园里的花") << QStringLiteral("都开了真美");
        FrmSrt_2* f = alignable(media, lines);
        QVERIFY(f);
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(align(f));
        QCOMPARE(alignMessage(), QStringLiteral("已按语音对齐4行，请逐条校对。\n把握较低的行：3、4"));
        const auto& [start, end] = kToneVoice.last();
        const double middle = (start + end) / 2;
        QString why;
        QVERIFY2(placedOn(f, 3, start, middle, &why), qPrintable(why));
        QVERIFY2(placedOn(f, 4, middle, end + runOn(), &why), qPrintable(why));
    }

    // A mark taken while the alignment runs wins: the result, made for the
    // form as it was, is dropped.
    void markWhileAligningDropsTheResult()
    {
        MediaFolder media;
        FrmSrt_2* f = alignable(media, kToneLines);
        QVERIFY(f);
        f->CmdAutoAlign->click();
        QVERIFY(!f->CmdAutoAlign->isEnabled());
        key(f, 1.2, kVkF9);
        QTest::qWait(500);
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        QCOMPARE(f->timing.CurrentLine, qint64(1));
        QCOMPARE(f->timing.LineTimes[1].start, timingSplit(1.2));
        QCOMPARE(f->timing.LineTimes[1].end, TimeParts{});
        QVERIFY(f->CmdAutoAlign->isEnabled());
    }

    // The jump back and F9 take back aligned lines as they take back hand
    // marks; the lines taken back can be aligned again from the last end.
    void alignedLinesAreTakenBack()
    {
        MediaFolder media;
        env->settings.waveform = true;
        FrmSrt_2* f = alignable(media, kToneLines);
        QVERIFY(f);
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(align(f));
        QVERIFY(f->timingFinished());

        // Back 5 s from 8.5 s: the lines that start at or after 3.5 s go.
        player()->position = 8.5;
        f->CmdBackward->click();
        QVERIFY(!f->timingFinished());
        QCOMPARE(f->timing.CurrentLine, qint64(3));
        QCOMPARE(f->timing.LineTimes[3].start, TimeParts{});
        QCOMPARE(f->Label2->text(), kToneLines.at(2));
        QVERIFY(!f->CmdFinish->isEnabled());
        QVERIFY(f->CmdAdd->isEnabled());
        QVERIFY(f->CmdAutoAlign->isEnabled());
        QCOMPARE(f->Waveform->strip()->timedLines().size(), 2);

        // F9 inside line 1 takes line 2 back as well and ends line 1 there.
        key(f, 2.6, kVkF9);
        QCOMPARE(f->timing.CurrentLine, qint64(2));
        QCOMPARE(f->timing.LineTimes[1].end, timingSplit(2.6));
        QCOMPARE(f->timing.LineTimes[2].start, timingSplit(2.6));
        QCOMPARE(f->Label2->text(), kToneLines.at(1));
        key(f, 4.4, kVkF10);

        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(align(f));
        QCOMPARE(alignMessage(), QStringLiteral("已按语音对齐1行，请逐条校对。"));
        QString why;
        QVERIFY2(placedOn(f, 3, 6.0, 8.0 + runOn(), &why), qPrintable(why));
        QVERIFY(f->timingFinished());
    }

    // Another media, or a refused one, stops the decode of the one before.
    void decodeFollowsTheMedia_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("another file") << false;
        QTest::newRow("a refused file") << true;
    }
    void decodeFollowsTheMedia()
    {
        QFETCH(bool, refused);
        MediaFolder media;
        const QString longWav = media.tone(600, QStringLiteral("long.wav"));
        const QString shortWav = media.tone(1, QStringLiteral("short.wav"));
        QVERIFY2(!longWav.isEmpty() && !shortWav.isEmpty(), qPrintable(media.lastError()));
        env->settings.waveform = true;
        FrmSrt_2* f = load(numbered(3));
        QSignalSpy ended(f->Waveform, &WaveformPanel::decodeFinished);
        openMedia(f, longWav);
        QCOMPARE(f->Waveform->media(), longWav);
        QVERIFY(f->Waveform->isDecoding());

        // Playback fails: the form asks for a media again.
        player()->failPlay = true;
        env->dialogs.answerMessage(MsgResult::Ok);
        if (refused) {
            env->dialogs.answerOpen(QStringLiteral("/media/broken.mp3"));
            env->dialogs.answerMessage(MsgResult::Ok);
            env->dialogs.answerOpen(std::nullopt);
            env->dialogs.answerOpen(std::nullopt);
            player()->failOpen = true;
        } else {
            env->dialogs.answerOpen(shortWav);
        }
        f->CmdStart->click();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<DecodeEnd>(), DecodeEnd::Cancelled);
        if (refused) {
            QVERIFY(f->Waveform->media().isEmpty());
            QVERIFY(!f->Waveform->isDecoding());
            QCOMPARE(f->Waveform->store().binCount(), 0);
        } else {
            QCOMPARE(f->Waveform->media(), shortWav);
            QVERIFY(decodeCompleted(ended));
            QVERIFY(f->Waveform->store().binCount() <= 101);
        }
    }

    // Closing the form in the middle of a long decode stops it at once;
    // nothing of the decode outlives the form.
    void closeWhileDecoding()
    {
        MediaFolder media;
        const QString longWav = media.tone(600, QStringLiteral("long.wav"));
        QVERIFY2(!longWav.isEmpty(), qPrintable(media.lastError()));
        env->settings.waveform = true;
        env->settings.snap = true;
        QPointer<FrmSrt_2> f = load(numbered(3));
        QPointer<WaveformPanel> panel = f->Waveform;
        QSignalSpy ended(f->Waveform, &WaveformPanel::decodeFinished);
        openMedia(f, longWav);
        // The first levels have arrived; the rest is still under way.
        QDeadlineTimer deadline(10000);
        while (f->Waveform->store().binCount() == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(f->Waveform->store().binCount() > 0);
        QVERIFY(f->Waveform->isDecoding());

        env->dialogs.answerMessage(MsgResult::Yes); // the lines are given up
        QVERIFY(f->close());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<DecodeEnd>(), DecodeEnd::Cancelled);
        flushDeletes();
        QVERIFY(f.isNull());
        QVERIFY(panel.isNull());
        // Whatever the worker had under way finds nobody to tell.
        QTest::qWait(300);
    }
};

QTEST_MAIN(TestFrmSrt2Waveform)
#include "test_frmsrt2_waveform.moc"
