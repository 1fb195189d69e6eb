// Going back with the player's seek bar or a click on the waveform strip,
// then marking again, in real windows: the libmpv player on a generated tone,
// F9/F10 and the mouse through xdotool. The SRT file that comes out is in
// order and without overlap.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "formats/textfile.h"
#include "platform/fonts.h"
#include "platform/x11keystate.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/srtcheck.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformpanel.h"
#include "waveform/waveformstrip.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Sends one xdotool key action for the named key and returns xdotool's result.
bool key(const char* action, const char* name)
{
    return xdotool({QString::fromLatin1(action), QString::fromLatin1(name)});
}

// Maps the widget-local point to screen coordinates. xdotool then moves the real pointer there,
// with --sync waiting until it arrives, and clicks button 1.
bool clickAt(QWidget* w, QPoint local)
{
    const QPoint g = w->mapToGlobal(local);
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(g.x()),
                    QString::number(g.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Folds hours and minutes into seconds and adds the milliseconds term. For example, 1 h 2 min 3 s
// gives (1*60+2)*60+3 = 3723.
double seconds(const TimeParts& t) { return ((t.hours * 60 + t.minutes) * 60 + t.seconds) + t.milliseconds / 1000; }

enum class SeekBy { SeekBar, Strip };

} // namespace

// Registers SeekBy with the meta-type system so QTest can carry it in a data column.
Q_DECLARE_METATYPE(SeekBy)

class TestTimingSeekReal : public QObject {
    Q_OBJECT

    // Presses and lets go of a key, waiting until the form has acted on it.
    template <typename Done>
    bool tap(X11KeyState& keys, const char* name, int vk, Done done)
    {
        // The done condition is the form's own visible reaction to the press. The key is released
        // only after that reaction appears, and tap succeeds only once the key state reads the key
        // as up again.
        if (!key("keydown", name) || !QTest::qWaitFor(done, 5000))
            return false;
        QTest::qWait(60);
        return key("keyup", name) && QTest::qWaitFor([&] { return !keys.keyIsDown(vk); }, 5000);
    }

private slots:
    void initTestCase()
    {
        useCNumericLocale();
        installFontSubstitutions();
        QApplication::setFont(formFont(kSong, 9));
    }

    void cleanup()
    {
        key("keyup", "F9");
        key("keyup", "F10");
    }

    // Runs the same scenario once for each way of seeking back.
    void seekBackThenMarkKeepsTheFileInOrder_data()
    {
        QTest::addColumn<SeekBy>("by");
        QTest::newRow("the player's seek bar") << SeekBy::SeekBar;
        QTest::newRow("a click on the waveform strip") << SeekBy::Strip;
    }

    void seekBackThenMarkKeepsTheFileInOrder()
    {
        QFETCH(SeekBy, by);
        MediaFolder media;
        // A 12-second tone leaves room for six lines at the pace used below.
        const QString tone = media.tone(12);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));

        RealPlayers players;
        ScriptedDialogs dialogs;
        X11KeyState keys;
        QVERIFY(keys.usesX11());
        TempAppFolder folder;
        LastFolders lastFolders;
        FakeSettings settings;
        Services services{players, dialogs, keys, folder, lastFolders, settings};
        Navigator nav(services);
        nav.onQuit = [] {};
        nav.start();

        nav.mainMenu()->CmdLrcMakeA->click();
        auto* step1 = qobject_cast<FrmSrt_1*>(nav.current());
        QVERIFY(step1);
        for (int i = 1; i <= 6; ++i) {
            step1->TxtLrc->setText(QStringLiteral("第%1句").arg(i));
            step1->CmdAdd->click();
        }
        step1->CmdNext->click();
        QTest::qWait(50);
        QPointer<FrmSrt_2> f = qobject_cast<FrmSrt_2*>(nav.current());
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // Seeking on the strip needs the waveform shown, so the check box is clicked first.
        if (by == SeekBy::Strip) {
            f->ChkWaveform->click();
            QVERIFY(f->Waveform->strip()->isVisible());
        }

        dialogs.answerOpen(tone);
        f->CmdOpenMedia->click();
        f->CmdStart->click();
        QVERIFY(QTest::qWaitFor([&] { return seconds(f->ClockParts) > 0.3; }, 5000));

        // Lines 1 to 4 timed along.
        for (int line = 1; line <= 4; ++line) {
            // Each line gets about 350 ms between its start and end marks and a 250 ms gap before
            // the next line.
            QVERIFY(tap(keys, "F9", kVkF9, [&] { return f->CmdAdd2->isEnabled(); }));
            QTest::qWait(350);
            QVERIFY(tap(keys, "F10", kVkF10, [&] { return f->timing.CurrentLine == line + 1; }));
            QTest::qWait(250);
        }
        std::vector<LineTime> before(f->timing.LineTimes.begin() + 1, f->timing.LineTimes.begin() + 5);
        const double start2 = seconds(before[1].start);
        const double end2 = seconds(before[1].end);
        const double start3 = seconds(before[2].start);
        // Into line 2, clear of its edges (a press near an edge on the strip drags it).
        const double target = (start2 + end2) / 2;

        if (by == SeekBy::SeekBar) {
            auto* bar = f->MediaPlayer1->widget()->findChild<QSlider*>(QStringLiteral("seekBar"));
            QVERIFY(bar);
            // The style option is filled from the live slider so the style returns the groove
            // rectangle as it is actually drawn.
            QStyleOptionSlider opt;
            opt.initFrom(bar);
            opt.orientation = bar->orientation();
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.sliderPosition = bar->value();
            opt.sliderValue = bar->value();
            const QRect groove = bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
            // The bar's values are taken as milliseconds. With target 2.4 s and maximum 12000,
            // share is 0.2, so the click lands 20% of the way along the groove.
            const double share = target * 1000 / bar->maximum();
            QVERIFY(clickAt(bar, QPoint(groove.left() + int(share * groove.width()), bar->height() / 2)));
        } else {
            WaveformStrip* strip = f->Waveform->strip();
            // xAt turns a time into an x position on the strip.
            QVERIFY(clickAt(strip, QPoint(int(strip->xAt(target)), strip->height() / 2)));
        }
        QVERIFY2(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() < start3; }, 5000),
                 "the player went back");
        // The labels still stand at line 5: a mere seek takes nothing back.
        QCOMPARE(f->timing.DoneCount, qint64(4));

        QVERIFY(tap(keys, "F9", kVkF9, [&] { return f->CmdAdd2->isEnabled(); }));
        // The start that F9 just wrote into the current line's slot.
        const double mark = seconds(f->timing.LineTimes[size_t(f->timing.CurrentLine)].start);
        QVERIFY2(mark < start3, qPrintable(QStringLiteral("F9 at %1, line 3 starts at %2").arg(mark).arg(start3)));
        // Every line from the mark on was taken back; the last kept ends by the mark.
        qint64 kept = 0;
        // A line is kept when its start comes before the mark, and each true comparison adds 1.
        // For example, starts at 0.4, 1.5, 2.6 and 3.7 s with a mark at 1.9 s give 2.
        for (const LineTime& t : before)
            kept += seconds(t.start) < mark;
        QCOMPARE(f->timing.DoneCount, kept);
        QCOMPARE(f->timing.CurrentLine, kept + 1);
        QVERIFY(seconds(f->timing.LineTimes[size_t(kept)].end) <= mark);
        // With two lines kept, the label shows the third line, 第3句.
        QCOMPARE(f->Label2->text(), QStringLiteral("第%1句").arg(kept + 1));

        // Timed on to the end.
        QTest::qWait(300);
        // F10 ends the line that the F9 reopened, moving CurrentLine past it.
        QVERIFY(tap(keys, "F10", kVkF10, [&] { return f->timing.CurrentLine == kept + 2; }));
        while (!f->timingFinished()) {
            // Captured on each pass because CurrentLine changes during the pass.
            const qint64 line = f->timing.CurrentLine;
            QTest::qWait(200);
            QVERIFY(tap(keys, "F9", kVkF9, [&] { return f->CmdAdd2->isEnabled(); }));
            QTest::qWait(300);
            QVERIFY(tap(keys, "F10", kVkF10, [&] { return f->timing.CurrentLine == line + 1; }));
        }
        const QString out = folder.file(QStringLiteral("result.srt"));
        dialogs.answerSave(out);
        f->CmdFinish->click();
        QCOMPARE(dialogs.calls.back().text, QStringLiteral("保存成功！"));
        const QByteArray written = readAll(out);
        // Logs the file on one line, with each CRLF shown as " | ".
        qInfo().noquote() << QString::fromUtf8(written).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        QCOMPARE(srtProblems(written, SrtOrder::InOrder), QStringList());
        // Six entries, one for each line entered in step 1.
        QCOMPARE(written.count("-->"), 6);
    }
};

QTEST_MAIN(TestTimingSeekReal)
#include "test_timing_seek_real.moc"
