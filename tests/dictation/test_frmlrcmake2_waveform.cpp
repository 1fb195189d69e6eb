// The capture form's waveform strip, speed choice and snapping marks: the
// new controls and where they lie, the designed layout with the strip on
// and off, the looped stretch on the strip, edge drags against the nudge
// buttons, the speed against the loop, marks snapped on a generated file of
// tones and silences, and closing while a long decode runs. The player is a
// fake whose position the test sets; the decoder is the real one.
#include "dictation/frmlrcmake2.h"
#include "formats/timecode.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "waveform/waveformpanel.h"
#include "window/layout.h"
#include "window/speedchoice.h"
#include "window/texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace velmora;
using namespace velmora::test;

namespace {

// Tones at 1.0-2.5 s and 3.0-4.2 s in 5 s of silence.
const QStringList kTones{QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("aevalsrc=0.6*sin(2*PI*440*t)*(between(t\\,1\\,2.5)+between(t\\,3\\,4.2)):"
                                        "s=44100:d=5"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le")};
// A snapped edge lies within one 10 ms bin of the signal's edge.
constexpr double kEdgeTolerance = 0.011;

QHash<QString, QRect> geometries(QWidget* form)
{
    QHash<QString, QRect> out;
    for (QWidget* w : layoutControls(form))
        out.insert(w->objectName(), w->geometry());
    return out;
}

QString colourAt(WaveformStrip* strip, double seconds)
{
    const QImage image = strip->grab().toImage();
    return QColor(image.pixel(int(std::floor(strip->xAt(seconds))), image.height() - 20)).name();
}

} // namespace

class TestFrmLrcMake2Waveform : public FormTest {
    Q_OBJECT

    QPointer<FrmLrcMake_2> form;

    FakePlayer* player() const { return env->lastPlayer(); }

    FrmLrcMake_2* load(const QString& media = QStringLiteral("/media/talk.mp4"))
    {
        form = new FrmLrcMake_2(env->services, media, QStringLiteral("none"));
        // Leaving needs no question.
        form->ForwardExit = true;
        return form;
    }
    void markStartAt(double pos)
    {
        player()->position = pos;
        form->clockTick();
        form->takeStartMark();
    }
    void markEndAt(double pos)
    {
        player()->position = pos;
        form->clockTick();
        form->takeEndMark();
    }
    bool showForm()
    {
        form->show();
        return QTest::qWaitForWindowExposed(form);
    }

private slots:
    void init()
    {
        qputenv("XDG_CONFIG_HOME", QByteArray("/nonexistent-config"));
        startFormTest();
    }
    void cleanup()
    {
        if (form)
            form->discard();
        flushDeletes();
        endFormTest();
    }

    // ---- the new controls --------------------------------------------------

    // A click on the strip plays from there, whether the player was paused
    // or stopped (on the timing form alike).
    void clickOnTheStripPlaysFromThere()
    {
        load();
        form->ChkWaveform->setChecked(true);
        QVERIFY(showForm());
        FakePlayer* p = player();
        p->length = 100;
        WaveformStrip* strip = form->Waveform->strip();
        strip->setDuration(100);
        for (const bool stopped : {false, true}) {
            p->play();
            QVERIFY(stopped ? p->stop() : p->pause());
            p->position = 50;
            strip->setPosition(50);
            const int x = strip->width() / (stopped ? 3 : 4);
            const double there = strip->timeAt(x);
            QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
            QCOMPARE(p->position, there);
            QVERIFY2(p->playing, stopped ? "stopped" : "paused");
        }
    }

    void newControlsTakeTabAndCoverNothing()
    {
        load();
        struct Row {
            QWidget* w;
            QString name;
            QString text;
            QString spoken;
        };
        const Row rows[] = {
            {form->ChkWaveform, QStringLiteral("ChkWaveform"), QStringLiteral("显示波形"), QStringLiteral("显示波形")},
            {form->ChkSnap, QStringLiteral("ChkSnap"), QStringLiteral("吸附到语音边界"),
             QStringLiteral("吸附到语音边界")},
            {form->ChkAutoSplit, QStringLiteral("ChkAutoSplit"), QStringLiteral("自动分句"),
             QStringLiteral("自动分句")},
            {form->LblSpeed, QStringLiteral("LblSpeed"), QStringLiteral("速度："), QString()},
            {form->CboSpeed, QStringLiteral("CboSpeed"), QStringLiteral("1.0×"), QStringLiteral("速度")},
        };
        QList<QWidget*> added;
        for (const Row& row : rows) {
            QVERIFY(row.w);
            added << row.w;
            QCOMPARE(row.w->objectName(), row.name);
            // The label takes no focus; the switches Tab only, after the designed controls.
            QCOMPARE(row.w->focusPolicy(), qobject_cast<QLabel*>(row.w) ? Qt::NoFocus : Qt::TabFocus);
            QVERIFY(!row.w->isHidden());
            if (auto* b = qobject_cast<QCheckBox*>(row.w))
                QCOMPARE(b->text(), row.text);
            else if (auto* l = qobject_cast<QLabel*>(row.w))
                QCOMPARE(l->text(), row.text);
            else if (auto* c = qobject_cast<QComboBox*>(row.w))
                QCOMPARE(c->currentText(), row.text);
            if (!row.spoken.isEmpty())
                QCOMPARE(row.w->accessibleName(), row.spoken);
        }
        QCOMPARE(form->CboSpeed->count(), int(kSpeeds.size()));
        for (int i = 0; i < form->CboSpeed->count(); ++i)
            QCOMPARE(form->CboSpeed->itemText(i), speedItems().at(i));
        // Off by default, and nothing of the strip at the designed size.
        QVERIFY(!form->ChkWaveform->isChecked());
        QVERIFY(!form->ChkSnap->isChecked());
        QVERIFY(!form->ChkAutoSplit->isChecked());
        QCOMPARE(form->size(), QSize(px(9735), px(6315)));
        QVERIFY(form->Waveform->strip()->isHidden());
        QCOMPARE(form->Waveform->strip()->focusPolicy(), Qt::NoFocus);

        // Every other control but the backdrop keeps its face free, hidden
        // ones included, and each new control lies inside the form.
        for (QWidget* w : layoutControls(form)) {
            if (added.contains(w) || w == form->Image1)
                continue;
            for (QWidget* mine : added)
                QVERIFY2(!mine->geometry().intersects(w->geometry()),
                         qPrintable(mine->objectName() + QStringLiteral(" covers ") + w->objectName()));
        }
        for (QWidget* mine : added)
            QVERIFY2(form->rect().contains(mine->geometry()), qPrintable(mine->objectName()));
    }

    // The form starts at normal speed even on a player left slower.
    void speedStartsAtNormalAtLoad()
    {
        env->players.configure = [](FakePlayer& p) { p.setSpeed(0.5); };
        load();
        QCOMPARE(form->CboSpeed->currentIndex(), kNormalSpeedIndex);
        QCOMPARE(player()->speed(), 1.0);
        QCOMPARE(player()->calls.filter(QStringLiteral("speed:")),
                 (QStringList{QStringLiteral("speed:0.5"), QStringLiteral("speed:1")}));
    }

    void rememberedSwitchesShownAtLoad_data()
    {
        QTest::addColumn<bool>("waveform");
        QTest::addColumn<bool>("snap");
        QTest::newRow("both off") << false << false;
        QTest::newRow("strip on") << true << false;
        QTest::newRow("snap on") << false << true;
        QTest::newRow("both on") << true << true;
    }
    void rememberedSwitchesShownAtLoad()
    {
        QFETCH(bool, waveform);
        QFETCH(bool, snap);
        env->settings.waveform = waveform;
        env->settings.snap = snap;
        load();
        QCOMPARE(form->ChkWaveform->isChecked(), waveform);
        QCOMPARE(form->ChkSnap->isChecked(), snap);
        QCOMPARE(form->Waveform->isShown(), waveform);
        QCOMPARE(form->Waveform->isSnapping(), snap);
        QCOMPARE(form->Waveform->media(), QStringLiteral("/media/talk.mp4"));
        QCOMPARE(form->height(), px(6315) + (waveform ? WaveformPanel::kStripHeight : 0));

        // The boxes store what the user turns.
        form->ChkWaveform->click();
        form->ChkSnap->click();
        QCOMPARE(env->settings.waveform, !waveform);
        QCOMPARE(env->settings.snap, !snap);
        QCOMPARE(form->Waveform->isShown(), !waveform);
        QCOMPARE(form->Waveform->isSnapping(), !snap);
    }

    // A resume opens the media on the player after the form has loaded
    // without one: the strip follows it from the resumed position.
    void resumedMediaReachesTheStrip()
    {
        env->settings.snap = true;
        form = new FrmLrcMake_2(env->services, QString(), handover::kDictationResume);
        QCOMPARE(form->Waveform->media(), QString());
        QVERIFY(!form->Waveform->isDecoding());
        player()->setUrl(QStringLiteral("/media/saved.mp4"));
        player()->position = 42.5;
        form->TxtLoadFinish->setText(handover::kTrue);
        QCOMPARE(form->Waveform->media(), QStringLiteral("/media/saved.mp4"));
        QCOMPARE(form->Waveform->strip()->position(), 42.5);
        form->ForwardExit = true;
    }

    // After a resume the saved entries end where the dictation stopped: an
    // onset before that is not taken for the next start.
    void snapAfterResumeStaysAfterTheSavedEntries()
    {
        MediaFolder media;
        const QString wav = media.ffmpeg(QStringLiteral("tones.wav"), kTones);
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        env->settings.snap = true;
        form = new FrmLrcMake_2(env->services, QString(), handover::kDictationResume);
        form->ForwardExit = true;
        QSignalSpy ended(form->Waveform, &WaveformPanel::decodeFinished);
        player()->setUrl(wav);
        player()->position = 1.1;
        form->TxtLoadFinish->setText(handover::kTrue);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        // The onset at 1.0 s lies inside the window of a key at 1.2 s.
        markStartAt(1.2);
        QCOMPARE(form->StartMark, 1.2f);
    }

    // ---- the designed layout around the strip ----------------------------

    void designedRectanglesKeepTheirPlaceWithTheStrip_data()
    {
        QTest::addColumn<bool>("onAtLoad");
        QTest::newRow("turned on by its box") << false;
        QTest::newRow("on when the form loads") << true;
    }
    void designedRectanglesKeepTheirPlaceWithTheStrip()
    {
        QFETCH(bool, onAtLoad);
        const int strip = WaveformPanel::kStripHeight;
        const QSize designed(px(9735), px(6315));
        const QSize larger(designed.width() * 3 / 2, designed.height() * 4 / 3);

        // Where everything lies without the strip, designed and larger.
        load();
        QVERIFY(showForm());
        QCOMPARE(form->size(), designed);
        const auto atDesigned = geometries(form);
        QVERIFY(atDesigned.size() > 25);
        form->resize(larger);
        QTRY_COMPARE(form->size(), larger);
        const auto atLarger = geometries(form);
        QVERIFY(atLarger != atDesigned);
        form->discard();
        flushDeletes();

        env->settings.waveform = onAtLoad;
        load();
        if (!onAtLoad)
            form->ChkWaveform->click();
        QVERIFY(showForm());
        QCOMPARE(form->size(), QSize(designed.width(), designed.height() + strip));
        QCOMPARE(geometries(form), atDesigned);
        WaveformStrip* s = form->Waveform->strip();
        QVERIFY(s->isVisible());
        QCOMPARE(s->geometry(), QRect(0, designed.height(), designed.width(), strip));

        form->resize(larger.width(), larger.height() + strip);
        QTRY_COMPARE(form->size(), QSize(larger.width(), larger.height() + strip));
        QCOMPARE(geometries(form), atLarger);
        QCOMPARE(s->geometry(), QRect(0, larger.height(), larger.width(), strip));

        // Restored to the designed size, then the strip off again.
        form->resize(designed.width(), designed.height() + strip);
        QTRY_COMPARE(form->size(), QSize(designed.width(), designed.height() + strip));
        QCOMPARE(geometries(form), atDesigned);
        form->ChkWaveform->click();
        QTRY_COMPARE(form->size(), designed);
        QCOMPARE(geometries(form), atDesigned);
        QVERIFY(!s->isVisible());
    }

    // ---- the looped stretch on the strip ---------------------------------

    void loopedStretchShadedWhileLooping()
    {
        env->settings.waveform = true;
        load();
        QVERIFY(showForm());
        WaveformStrip* s = form->Waveform->strip();
        s->setSpan(10);
        player()->position = 3;
        s->setPosition(3);
        const QString loop = WaveformStrip::loopColor().name();

        markStartAt(2.0);
        QVERIFY(colourAt(s, 2.5) != loop);
        markEndAt(4.0);
        QCOMPARE(colourAt(s, 3.3), loop);
        QVERIFY(colourAt(s, 4.3) != loop);

        // A nudge moves the shaded stretch with the mark.
        form->CmdForward4->click();
        QCOMPARE(colourAt(s, 4.3), loop);
        form->CmdForward2->click();
        QVERIFY(colourAt(s, 2.5) != loop);
        QCOMPARE(colourAt(s, 3.5), loop);

        // Cancelling ends the loop and its shading.
        form->CmdCancel->click();
        QVERIFY(colourAt(s, 3.5) != loop);
        // A nudge while marking shades nothing.
        form->CmdForward4->click();
        QVERIFY(colourAt(s, 3.5) != loop);
    }

    // ---- edge drags against the nudges -----------------------------------

    void edgeDragEqualsOneNudge_data()
    {
        QTest::addColumn<bool>("endEdge");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        QTest::newRow("start edge +0.1 s") << false << 10 << 2.37f << 4.11f;
        QTest::newRow("end edge +0.1 s") << true << 10 << 2.37f << 4.11f;
        QTest::newRow("start edge -0.1 s") << false << -10 << 1.93f << 3.3f;
        QTest::newRow("end edge -0.1 s") << true << -10 << 1.93f << 3.3f;
    }
    void edgeDragEqualsOneNudge()
    {
        QFETCH(bool, endEdge);
        QFETCH(int, pixels);
        QFETCH(float, start);
        QFETCH(float, end);
        env->settings.waveform = true;
        load();
        QVERIFY(showForm());
        // 800 px for 8 s: 0.1 s is ten whole pixels.
        form->resize(800, form->height());
        QTRY_COMPARE(form->width(), 800);
        WaveformStrip* s = form->Waveform->strip();
        QCOMPARE(s->width(), 800);
        s->setSpan(8);
        markStartAt(start);
        markEndAt(end);
        // The view from 0 s: the position stands in the first half of the strip.
        player()->position = 3;
        s->setPosition(3);
        QCOMPARE(s->viewStart(), 0.0);
        QCOMPARE(form->StartMark, start);
        QCOMPARE(form->EndMark, end);
        player()->calls.clear();

        const float mark = endEdge ? end : start;
        const int x = int(std::lround(s->xAt(mark)));
        const int y = s->height() / 2;
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseMove(s, QPoint(x + pixels, y));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(x + pixels, y));
        const float dragged = endEdge ? form->EndMark : form->StartMark;
        const QString draggedText = (endEdge ? form->TxtEnd : form->TxtStart)->text();
        // The other mark stays; the player is never moved.
        QCOMPARE(endEdge ? form->StartMark : form->EndMark, endEdge ? start : end);
        QVERIFY(player()->calls.filter(QStringLiteral("seek:")).isEmpty());
        QCOMPARE(player()->position, 3.0);
        QVERIFY(dragged != mark);

        // The same mark moved by the button instead.
        (endEdge ? form->EndMark : form->StartMark) = mark;
        QPushButton* button = endEdge ? (pixels > 0 ? form->CmdForward3 : form->CmdBack4)
                                      : (pixels > 0 ? form->CmdForward1 : form->CmdBack2);
        button->click();
        const float nudged = endEdge ? form->EndMark : form->StartMark;
        QCOMPARE(dragged, nudged);
        QCOMPARE(draggedText, (endEdge ? form->TxtEnd : form->TxtStart)->text());
        QCOMPARE(draggedText, FormatTimeCode(nudged));
    }

    // ---- speed -------------------------------------------------------------

    // Every speed sets the player, and the loop keeps to the same stretch of
    // media time.
    void loopKeepsMediaTimeAtEverySpeed_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(kSpeeds.size()); ++i)
            QTest::newRow(qPrintable(speedItems().at(i))) << i;
    }
    void loopKeepsMediaTimeAtEverySpeed()
    {
        QFETCH(int, index);
        load();
        markStartAt(2.0);
        markEndAt(3.5);
        form->CboSpeed->setCurrentIndex(index);
        QCOMPARE(player()->speed(), kSpeeds[size_t(index)]);
        QCOMPARE(form->StartMark, 2.0f);
        QCOMPARE(form->EndMark, 3.5f);

        player()->position = 3.4;
        form->loopTick();
        QCOMPARE(player()->position, 3.4);
        player()->position = 3.51;
        form->loopTick();
        QCOMPARE(player()->position, double(2.0f));
        QCOMPARE(form->StartMark, 2.0f);
        QCOMPARE(form->EndMark, 3.5f);
    }

    // ---- snapping marks --------------------------------------------------

    void snappedMarks_data()
    {
        QTest::addColumn<bool>("snap");
        QTest::addColumn<bool>("decoded"); // wait for the decode before the keys
        QTest::addColumn<double>("previousEnd"); // an entry completed before; < 0: none
        QTest::addColumn<double>("startKey");
        QTest::addColumn<double>("endKey"); // < 0: F9 only
        QTest::addColumn<double>("expected"); // the mark the last key leaves; < 0: where the key was

        QTest::newRow("F9 onset inside the window") << true << true << -1.0 << 1.2 << -1.0 << 1.0;
        QTest::newRow("F9 onset 550 ms before the key") << true << true << -1.0 << 1.55 << -1.0 << 1.0;
        QTest::newRow("F9 onset outside the window") << true << true << -1.0 << 1.65 << -1.0 << -1.0;
        QTest::newRow("F9 no onset") << true << true << -1.0 << 0.6 << -1.0 << -1.0;
        QTest::newRow("F9 not yet decoded") << true << false << -1.0 << 1.2 << -1.0 << -1.0;
        QTest::newRow("F9 snap off") << false << false << -1.0 << 1.2 << -1.0 << -1.0;
        QTest::newRow("F9 onset before the previous entry's end") << true << true << 1.1 << 1.2 << -1.0 << -1.0;
        QTest::newRow("F9 onset after the previous entry's end") << true << true << 0.7 << 3.2 << -1.0 << 3.0;
        QTest::newRow("F10 offset after the key") << true << true << -1.0 << 1.2 << 2.4 << 2.5;
        QTest::newRow("F10 offset before the key") << true << true << -1.0 << 3.2 << 4.4 << 4.2;
        QTest::newRow("F10 offset outside the window") << true << true << -1.0 << 1.2 << 2.9 << -1.0;
        QTest::newRow("F10 no offset") << true << true << -1.0 << 0.2 << 0.6 << -1.0;
        QTest::newRow("F10 not yet decoded") << true << false << -1.0 << 1.2 << 2.4 << -1.0;
        QTest::newRow("F10 offset before its own start") << true << true << -1.0 << 2.6 << 2.7 << -1.0;
    }
    void snappedMarks()
    {
        QFETCH(bool, snap);
        QFETCH(bool, decoded);
        QFETCH(double, previousEnd);
        QFETCH(double, startKey);
        QFETCH(double, endKey);
        QFETCH(double, expected);
        MediaFolder media;
        const QString wav = media.ffmpeg(QStringLiteral("tones.wav"), kTones);
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));

        env->settings.snap = snap;
        load(wav);
        QSignalSpy ended(form->Waveform, &WaveformPanel::decodeFinished);
        if (decoded) {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
            QCOMPARE(ended.at(0).at(0).value<DecodeEnd>(), DecodeEnd::Completed);
        } else {
            // The decoder's bins reach the store through the event loop:
            // none has arrived while the keys are taken straight away.
            QCOMPARE(form->Waveform->store().binCount(), 0);
        }

        if (previousEnd >= 0) {
            // An entry from silence to silence, so its own marks stay.
            markStartAt(previousEnd - 0.5);
            markEndAt(previousEnd);
            QCOMPARE(form->EndMark, float(previousEnd));
            form->TxtLyric->setPlainText(QStringLiteral("前一句"));
            form->completeSentence();
            QCOMPARE(form->EntryCount, qint64(1));
        }

        markStartAt(startKey);
        if (endKey >= 0)
            markEndAt(endKey);
        const float key = float(endKey >= 0 ? endKey : startKey);
        const float mark = endKey >= 0 ? form->EndMark : form->StartMark;
        QLineEdit* box = endKey >= 0 ? form->TxtEnd : form->TxtStart;
        if (expected < 0) {
            QCOMPARE(mark, key);
        } else {
            QVERIFY2(std::abs(mark - expected) <= kEdgeTolerance, qPrintable(QString::number(mark, 'f', 4)));
            QCOMPARE(box->text(), FormatTimeCode(mark));
        }
        // Whatever snapping does, an end never lies before its start.
        if (endKey >= 0)
            QVERIFY(form->EndMark >= form->StartMark);
    }

    // ---- closing -----------------------------------------------------------

    // The form closes in the middle of a long decode: the work stops with it
    // and nothing reaches the form afterwards.
    void closingWhileALongDecodeRuns()
    {
        MediaFolder media;
        const QString wav = media.tone(600, QStringLiteral("long.wav"));
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        env->settings.waveform = true;
        env->settings.snap = true;
        load(wav);
        QVERIFY(showForm());
        QVERIFY(form->Waveform->isDecoding());
        // Let some bins arrive first.
        QTRY_VERIFY_WITH_TIMEOUT(form->Waveform->store().binCount() > 0, 10000);
        QVERIFY(form->Waveform->isDecoding());
        QSignalSpy menu(form, &FrmLrcMake_2::mainMenuRequested);
        form->ForwardExit = false;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(form->close());
        QCOMPARE(menu.count(), 1);
        flushDeletes();
        QVERIFY(form.isNull());
        // Whatever the worker had under way when the form went comes to nothing.
        QTest::qWait(300);
        QVERIFY(form.isNull());
    }
};

QTEST_MAIN(TestFrmLrcMake2Waveform)
#include "test_frmlrcmake2_waveform.moc"
