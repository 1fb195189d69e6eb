/*
 * Qt Test cases for a WaveformPanel attached to a small sizable form that holds two placed buttons
 * and a fake player. init builds a fresh fake player factory, fake settings and form for each
 * case, and cleanup tears them down again, so no state carries between cases. The cases check form
 * and control geometry as the strip is shown, resized and hidden. They also check that the show
 * and snap switches are written to and read back from the settings, and that level decoding starts
 * only when snapping or stretch finding needs it. Finally, a new media must cancel the old decode,
 * and a click on the strip must seek the fake player.
 */
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "waveform/waveformpanel.h"
#include "window/form.h"
#include "window/layout.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A sizable form with two designed controls and a player, as the marking forms have.
class StripForm final : public Form {
public:
    StripForm(FakePlayerFactory& players, Settings& settings) : Form(QStringLiteral("StripForm"))
    {
        // The size given here in twips is the designed size that the geometry case reads back with
        // form->size() before the strip is shown.
        setClientSizeTwips(6000, 3000, Border::Sizable);
        top = new QPushButton(QStringLiteral("上"), this);
        top->setObjectName(QStringLiteral("CmdTop"));
        // Positions are given in twips; the twips() helper below converts the same numbers through
        // px, so the geometry comparisons match exactly.
        placeTwips(top, 120, 120, 1200, 495);
        bottom = new QPushButton(QStringLiteral("下"), this);
        bottom->setObjectName(QStringLiteral("CmdBottom"));
        placeTwips(bottom, 120, 2400, 1200, 495);
        player = players.create(this);
        // The panel takes the form and the player by reference, so both must already exist when it
        // is built here, last.
        panel = new WaveformPanel(*this, *player, settings);
    }
    QPushButton* top;
    QPushButton* bottom;
    MediaPlayer* player;
    WaveformPanel* panel;

protected:
    void onResize() override
    {
        // The designed controls are rescaled first and the strip is placed afterwards; the
        // geometry case expects doubling the area above the strip to double every control
        // rectangle.
        ResizeControls(this);
        if (panel)
            panel->placeStrip();
    }
};

// Builds a pixel rectangle by converting each twips value with px, the same conversion the form
// applies when placing controls.
QRect twips(int l, int t, int w, int h) { return {px(l), px(t), px(w), px(h)}; }

} // namespace

class TestWaveformPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePlayerFactory> players;
    std::unique_ptr<FakeSettings> settings;
    // QPointer makes the delete in cleanup harmless if the form is already gone.
    QPointer<StripForm> form;

private slots:
    void init()
    {
        // Pointing the configuration home at a folder that does not exist means any configuration
        // lookup under it finds nothing.
        qputenv("XDG_CONFIG_HOME", QByteArray("/nonexistent-config"));
        players = std::make_unique<FakePlayerFactory>();
        settings = std::make_unique<FakeSettings>();
        form = new StripForm(*players, *settings);
    }
    void cleanup()
    {
        // Order matters: the form holds references to the player factory and the settings, so it
        // and its deferred deletions go first, and the fakes are released only afterwards.
        delete form;
        flushDeletes();
        players.reset();
        settings.reset();
    }

    // Showing the strip adds its height under the designed controls, which
    // keep their rectangles as shown, resized and restored.
    void designedControlsKeepTheirPlaceAroundTheStrip_data()
    {
        // Decides whether setShown runs before the window is exposed or after; both paths must end
        // in the same geometry.
        QTest::addColumn<bool>("shownBeforeShow");
        QTest::newRow("strip on before the form shows") << true;
        QTest::newRow("strip turned on while shown") << false;
    }
    void designedControlsKeepTheirPlaceAroundTheStrip()
    {
        QFETCH(bool, shownBeforeShow);
        const QSize designed = form->size();
        if (shownBeforeShow)
            form->panel->setShown(true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        if (!shownBeforeShow)
            form->panel->setShown(true);

        // Only the height grows, by kStripHeight, and the strip fills that band at y equal to the
        // designed height, across the full width.
        const int h = WaveformPanel::kStripHeight;
        QCOMPARE(form->size(), QSize(designed.width(), designed.height() + h));
        QCOMPARE(form->top->geometry(), twips(120, 120, 1200, 495));
        QCOMPARE(form->bottom->geometry(), twips(120, 2400, 1200, 495));
        QVERIFY(form->panel->strip()->isVisible());
        QCOMPARE(form->panel->strip()->geometry(), QRect(0, designed.height(), designed.width(), h));
        QVERIFY(settings->waveform);

        // Twice the size: the controls scale with the area above the strip.
        form->resize(designed.width() * 2, designed.height() * 2 + h);
        // Doubling the area above the strip turns the bottom button's 120, 2400, 1200, 495 twips
        // into 240, 4800, 2400, 990.
        QCOMPARE(form->bottom->geometry(), twips(240, 4800, 2400, 990));
        QCOMPARE(form->panel->strip()->geometry(), QRect(0, designed.height() * 2, designed.width() * 2, h));
        form->resize(designed.width(), designed.height() + h);
        QCOMPARE(form->bottom->geometry(), twips(120, 2400, 1200, 495));

        // Hiding the strip removes its height again and clears the remembered waveform switch.
        form->panel->setShown(false);
        QCOMPARE(form->size(), designed);
        QVERIFY(!form->panel->strip()->isVisible());
        QCOMPARE(form->top->geometry(), twips(120, 120, 1200, 495));
        QCOMPARE(form->bottom->geometry(), twips(120, 2400, 1200, 495));
        QVERIFY(!settings->waveform);
    }

    // The strip takes no focus, so the form's tab chain is unchanged.
    void stripStaysOutOfTheTabChain()
    {
        form->panel->setShown(true);
        QCOMPARE(form->panel->strip()->focusPolicy(), Qt::NoFocus);
    }

    void rememberedSwitchesApplyAtRestore()
    {
        settings->waveform = true;
        settings->snap = true;
        // restore reads both remembered switches back from the settings into the panel.
        form->panel->restore();
        QVERIFY(form->panel->isShown());
        QVERIFY(form->panel->isSnapping());
    }

    // Levels are decoded while either switch needs them, and only then.
    void decodesOnlyWhileSomethingNeedsIt()
    {
        MediaFolder media;
        const QString wav = media.tone(2);
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        QSignalSpy ended(form->panel, &WaveformPanel::decodeFinished);

        form->panel->setMedia(wav);
        QVERIFY(!form->panel->isDecoding());
        // With both switches off, setMedia alone must start nothing; a short wait confirms that no
        // decodeFinished arrives.
        QTest::qWait(100);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(form->panel->store().binCount(), 0);

        // Snapping alone decodes, with the strip hidden.
        form->panel->setSnapping(true);
        QVERIFY(settings->snap);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(ended.at(0).at(0).value<DecodeEnd>(), DecodeEnd::Completed);
        // A two-second tone must yield at least 199 bins; the one-second case below allows at most
        // 101.
        QVERIFY(form->panel->store().binCount() >= 199);
        QVERIFY(!std::isnan(form->panel->store().levelDb(100)));
        QVERIFY(!form->panel->strip()->isVisible());
    }

    // A form that needs the speech has it decoded and found with both
    // switches off, and neither switch is touched.
    void findingSpeechDecodesWithTheSwitchesOff()
    {
        MediaFolder media;
        const QString wav = media.tone(2);
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        QSignalSpy found(form->panel, &WaveformPanel::stretchesFound);
        form->panel->setMedia(wav);
        QVERIFY(!form->panel->isDecoding());
        // Asking for stretches starts decoding at once, even though neither switch is on.
        form->panel->setWantsStretches(true);
        QVERIFY(form->panel->isDecoding());
        QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 10000);
        QVERIFY(form->panel->stretches());
        QVERIFY(!settings->waveform && !settings->snap);
        QVERIFY(!form->panel->isShown() && !form->panel->isSnapping());
        QVERIFY(!form->panel->strip()->isVisible());
    }

    // After a complete decode the speech stretches are found; the same file
    // opened again has them at once, without a new analysis.
    void findsTheSpeechStretchesOnceAfterTheDecode()
    {
        MediaFolder media;
        // Three bursts of 1.5 s, each after 1.5 s of silence.
        const QString wav =
            media.ffmpeg(QStringLiteral("bursts.wav"),
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("aevalsrc=0.3*sin(2*PI*300*t)*gte(mod(t\\,3)\\,1.5):s=16000:d=9")});
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        QSignalSpy found(form->panel, &WaveformPanel::stretchesFound);
        form->panel->setMedia(wav);
        QVERIFY(!form->panel->stretches());
        form->panel->setSnapping(true);
        QTRY_COMPARE_WITH_TIMEOUT(found.count(), 1, 10000);
        const auto* stretches = form->panel->stretches();
        QVERIFY(stretches);
        QCOMPARE(stretches->size(), size_t(3));
        for (int i = 0; i < 3; ++i) {
            // Burst i is expected to start at 1.5 + 3i and its voice to end at 3 + 3i, within 0.03
            // s; for i = 2 that is 7.5 and 9.0.
            QVERIFY(std::abs((*stretches)[size_t(i)].start - (1.5 + 3 * i)) <= 0.03);
            QVERIFY(std::abs((*stretches)[size_t(i)].voiceEnd - (3.0 + 3 * i)) <= 0.03);
        }

        // Reopening the same file must give the stretches immediately, while stretchesFound still
        // fires a second time.
        form->panel->setMedia(wav);
        QVERIFY(form->panel->stretches());
        QCOMPARE(form->panel->stretches()->size(), size_t(3));
        QTRY_COMPARE_WITH_TIMEOUT(found.count(), 2, 10000);
    }

    // Another media throws the old levels away and stops their decoding.
    void newMediaCancelsTheOldDecode()
    {
        MediaFolder media;
        const QString longWav = media.tone(600, QStringLiteral("long.wav"));
        const QString shortWav = media.tone(1, QStringLiteral("short.wav"));
        QVERIFY2(!longWav.isEmpty() && !shortWav.isEmpty(), qPrintable(media.lastError()));
        QSignalSpy ended(form->panel, &WaveformPanel::decodeFinished);
        // Snapping is switched on first so that opening the long file starts a decode straight
        // away.
        form->panel->setSnapping(true);
        form->panel->setMedia(longWav);
        QVERIFY(form->panel->isDecoding());
        form->panel->setMedia(shortWav);
        // Two decode ends are expected, in order: the long file's Cancelled, then the short file's
        // Completed.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 10000);
        QCOMPARE(ended.at(0).at(0).value<DecodeEnd>(), DecodeEnd::Cancelled);
        QCOMPARE(ended.at(1).at(0).value<DecodeEnd>(), DecodeEnd::Completed);
        // One second of sound: nothing of the long file is left.
        QVERIFY(form->panel->store().binCount() <= 101);
    }

    void clickOnTheStripSeeksThePlayer()
    {
        form->panel->setShown(true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // The most recently created fake is the player built by this form's constructor.
        auto* fake = players->created.back();
        fake->length = 100;
        fake->loaded = true;
        fake->position = 50;
        WaveformStrip* strip = form->panel->strip();
        // The duration and position are set directly on the strip, so timeAt maps the
        // quarter-width click through the same view that the click falls in.
        strip->setDuration(100);
        strip->setPosition(50);
        const int x = strip->width() / 4;
        const double expected = strip->timeAt(x);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
        QCOMPARE(fake->position, expected);
    }

    void snapIsNothingWhileOff()
    {
        // With snapping off, both snap queries return empty optionals, whatever time is passed in.
        QVERIFY(!form->panel->snapStart(1.0, 0).has_value());
        QVERIFY(!form->panel->snapEnd(1.0, 0).has_value());
    }
};

QTEST_MAIN(TestWaveformPanel)
#include "test_waveform_panel.moc"
