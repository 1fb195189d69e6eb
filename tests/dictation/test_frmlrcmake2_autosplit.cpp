// The capture form proposing each sentence from the speech it found: the
// switch and where it lies, the proposal shown and looped when playing
// starts or the switch is turned while it plays (also when the speech is
// found only afterwards), "本句完成" going on to the next one, the marking
// keys and nudges taking over, the message after the last stretch, and a
// resume going on from its last entry. The player is a fake whose position
// the test sets; the decoder and the search for speech are the real ones,
// on a generated file of tones and silences.
#include "dictation/frmlrcmake2.h"
#include "formats/timecode.h"
#include "platform/keystate.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "waveform/waveformpanel.h"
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

using namespace velmora;
using namespace velmora::test;

namespace {

// Where the voice of each stretch starts and stops: pauses of 0.8 s and 1.5 s.
struct Voice {
    double start;
    double end;
};
constexpr Voice kVoices[] = {{1.0, 2.5}, {3.3, 4.5}, {6.0, 7.0}};

const QStringList kTones{QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("aevalsrc=0.6*sin(2*PI*440*t)*(between(t\\,1\\,2.5)+between(t\\,3.3\\,4.5)+"
                                        "between(t\\,6\\,7)):s=44100:d=9"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le")};

// A start lies within a 10 ms bin of the voice's onset (and a little for
// the single precision of the marks); an end after the voice's end, run on
// by at most the default 300 ms and a bin.
constexpr double kBin = 0.011;
constexpr double kRunOn = 0.3;

// The next control Tab reaches from `w`.
QWidget* nextTabStop(QWidget* w)
{
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

QByteArray entryBytes(int number, const char* timeLine, const char* text)
{
    return QByteArray::number(number) + "\r\n" + timeLine + "\r\n" + text + "\r\n\r\n";
}

} // namespace

class TestFrmLrcMake2AutoSplit : public FormTest {
    Q_OBJECT

    QPointer<FrmLrcMake_2> form;
    std::unique_ptr<MediaFolder> media;
    QString wav;

    FakePlayer* player() const { return env->lastPlayer(); }
    QString srtTmp() const { return env->folder.file(QStringLiteral("srt.tmp")); }

    void load(const QString& path, const QString& status = handover::kNone)
    {
        form = new FrmLrcMake_2(env->services, path, status);
        // Leaving needs no question.
        form->ForwardExit = true;
    }
    // The switch on, the media loaded and its speech found.
    bool loadFound()
    {
        env->settings.setValue(kAutoSplitKey, true);
        load(wav);
        QSignalSpy found(form->Waveform, &WaveformPanel::stretchesFound);
        return found.wait(10000) && form->Waveform->stretches();
    }
    bool proposing() const
    {
        return form->CmdStart->isEnabled() && form->CmdEnd->isEnabled() && form->CmdLyricOK->isEnabled() &&
               form->Timer2->isActive();
    }
    bool looping() const
    {
        return !form->CmdStart->isEnabled() && !form->CmdEnd->isEnabled() && form->CmdLyricOK->isEnabled() &&
               form->Timer2->isActive();
    }
    bool marking() const
    {
        return form->CmdStart->isEnabled() && form->CmdEnd->isEnabled() && !form->CmdLyricOK->isEnabled() &&
               !form->Timer2->isActive();
    }
    // The sentence shown is voice `i`'s stretch, in the marks and their boxes.
    void checkShows(int i)
    {
        const Voice& v = kVoices[i];
        QVERIFY2(std::abs(form->StartMark - v.start) <= kBin, qPrintable(QString::number(form->StartMark)));
        QVERIFY2(form->EndMark >= v.end - kBin && form->EndMark <= v.end + kRunOn + kBin,
                 qPrintable(QString::number(form->EndMark)));
        QCOMPARE(form->TxtStart->text(), FormatTimeCode(form->StartMark));
        QCOMPARE(form->TxtEnd->text(), FormatTimeCode(form->EndMark));
    }
    // Plays past the end mark: the loop sends the player back to the start.
    void checkLoops()
    {
        player()->position = double(form->EndMark) + 0.04;
        form->loopTick();
        QCOMPARE(player()->position, double(form->StartMark));
    }

private slots:
    void initTestCase()
    {
        media = std::make_unique<MediaFolder>();
        wav = media->ffmpeg(QStringLiteral("tones.wav"), kTones);
        QVERIFY2(!wav.isEmpty(), qPrintable(media->lastError()));
    }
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

    // ---- the switch -------------------------------------------------------

    // Beside the snap switch, in the tab chain after it, said by its caption,
    // and kept in the settings like the other switches.
    void switchBesideSnapAndRemembered_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("never chosen") << QVariant() << false;
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("not understood") << QVariant(QStringLiteral("yes")) << false;
    }
    void switchBesideSnapAndRemembered()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        if (stored.isValid())
            env->settings.setValue(kAutoSplitKey, stored);
        load(QStringLiteral("/media/talk.mp4"));
        QCheckBox* box = form->ChkAutoSplit;
        QCOMPARE(box->objectName(), QStringLiteral("ChkAutoSplit"));
        QCOMPARE(box->text(), QStringLiteral("自动分句"));
        QCOMPARE(box->accessibleName(), QStringLiteral("自动分句"));
        QCOMPARE(box->focusPolicy(), Qt::TabFocus);
        QVERIFY(!box->isHidden());
        QCOMPARE(box->geometry().top(), form->ChkSnap->geometry().top());
        QVERIFY(box->geometry().left() > form->ChkSnap->geometry().right());
        QCOMPARE(nextTabStop(form->ChkSnap), box);
        QCOMPARE(nextTabStop(box), form->CboSpeed);
        QCOMPARE(box->isChecked(), on);

        box->click();
        QCOMPARE(env->settings.value(kAutoSplitKey).toBool(), !on);
        box->click();
        QCOMPARE(env->settings.value(kAutoSplitKey).toBool(), on);
    }

    // ---- proposals --------------------------------------------------------

    // Playing proposes the first stretch: shown, heard from its start and
    // looped, "本句完成" ready; the keys stay free. Without the switch
    // playing proposes nothing.
    void playingProposesTheFirstStretch_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void playingProposesTheFirstStretch()
    {
        QFETCH(bool, on);
        QVERIFY(loadFound());
        if (!on)
            form->ChkAutoSplit->click();
        QVERIFY(marking());
        QVERIFY(player()->play());
        if (!on) {
            QVERIFY(marking());
            QCOMPARE(form->TxtStart->text(), kZeroTimeCode);
            QCOMPARE(player()->position, 0.0);
            return;
        }
        QVERIFY(proposing());
        checkShows(0);
        QCOMPARE(player()->position, double(form->StartMark));
        QCOMPARE(form->LblTime->text(), FormatTimeCode(form->StartMark));
        checkLoops();
        // Pausing and playing again keeps the sentence that loops.
        const float end = form->EndMark;
        QVERIFY(player()->pause());
        QVERIFY(player()->play());
        QCOMPARE(form->EndMark, end);
        QVERIFY(proposing());
    }

    // Turned on while the media plays, the switch proposes at once; turned
    // off while a proposal loops, it leaves that loop as one marked by hand.
    void switchTurnedWhilePlaying()
    {
        QVERIFY(loadFound());
        form->ChkAutoSplit->click();
        QVERIFY(player()->play());
        QVERIFY(marking());
        form->ChkAutoSplit->click();
        QVERIFY(proposing());
        checkShows(0);
        const float start = form->StartMark;
        const float end = form->EndMark;
        form->ChkAutoSplit->click();
        QVERIFY(looping());
        QCOMPARE(form->StartMark, start);
        QCOMPARE(form->EndMark, end);
        checkLoops();
    }

    // Playing started before the speech was found: the proposal comes as
    // soon as it is.
    void proposalWaitsForTheSpeech()
    {
        env->settings.setValue(kAutoSplitKey, true);
        load(wav);
        QSignalSpy found(form->Waveform, &WaveformPanel::stretchesFound);
        QVERIFY(!form->Waveform->stretches());
        QVERIFY(player()->play());
        QVERIFY(marking());
        QCOMPARE(form->TxtStart->text(), kZeroTimeCode);
        QVERIFY(found.wait(10000));
        QVERIFY(proposing());
        checkShows(0);
        checkLoops();
    }

    // "本句完成" writes the sentence and proposes the next stretch at once;
    // after the last one it says so and leaves the form marking.
    void lyricOkGoesOnToTheNextStretch()
    {
        QVERIFY(loadFound());
        QVERIFY(player()->play());
        const char* texts[] = {"one", "two", "three"};
        QByteArray written;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(proposing());
            checkShows(i);
            checkLoops();
            const QByteArray times =
                (FormatTimeCode(form->StartMark) + QStringLiteral(" --> ") + FormatTimeCode(form->EndMark)).toLatin1();
            written += entryBytes(i + 1, times.constData(), texts[i]);
            form->TxtLyric->setPlainText(QString::fromLatin1(texts[i]));
            const float end = form->EndMark;
            form->CmdLyricOK->click();
            QCOMPARE(form->EntryCount, qint64(i + 1));
            QCOMPARE(readAll(srtTmp()), written);
            if (i < 2) {
                // The next one is heard at once from its start.
                QVERIFY(form->StartMark > end);
                QCOMPARE(player()->position, double(form->StartMark));
                QCOMPARE(form->TxtLyric->toPlainText(), QString());
            }
        }
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("已到达最后一段语音")});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Information);
        QVERIFY(marking());
        QCOMPARE(form->TxtEnd->text(), kZeroTimeCode);

        // Playing again finds nothing left either.
        QVERIFY(player()->pause());
        QVERIFY(player()->play());
        QCOMPARE(env->dialogs.messageTexts().size(), 2);
        QVERIFY(marking());
    }

    // The keys and the nudges still mark: F10 ends the proposed sentence
    // where it is pressed, F9 starts one by hand, a nudge moves a mark and
    // the proposal loops on.
    void keysAndNudgesOverrideTheProposal_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("F10") << "F10";
        QTest::newRow("F9 then F10") << "F9";
        QTest::newRow("end +1s") << "nudge";
    }
    void keysAndNudgesOverrideTheProposal()
    {
        QFETCH(QString, action);
        QVERIFY(loadFound());
        QVERIFY(player()->play());
        QVERIFY(proposing());
        const float start = form->StartMark;
        const float end = form->EndMark;
        if (action == QLatin1String("F10")) {
            player()->position = 2.0;
            env->keys.press(kVkF10);
            QCOMPARE(form->StartMark, start);
            QCOMPARE(form->EndMark, 2.0f);
            QCOMPARE(form->TxtEnd->text(), QStringLiteral("00:00:02.000"));
            QVERIFY(looping());
        } else if (action == QLatin1String("F9")) {
            player()->position = 1.5;
            env->keys.press(kVkF9);
            QCOMPARE(form->StartMark, 1.5f);
            QCOMPARE(form->TxtStart->text(), QStringLiteral("00:00:01.500"));
            QCOMPARE(form->TxtEnd->text(), kZeroTimeCode);
            QVERIFY(marking());
            // Nothing loops now: the user marks the end wherever it lies,
            // past the proposal's end too.
            player()->position = double(end) + 0.5;
            env->keys.press(kVkF10);
            QCOMPARE(form->EndMark, float(double(end) + 0.5));
            QVERIFY(looping());
        } else {
            form->CmdForward4->click();
            QCOMPARE(form->StartMark, start);
            QCOMPARE(form->EndMark, float(double(end) + 1));
            QCOMPARE(form->TxtEnd->text(), FormatTimeCode(form->EndMark));
            QVERIFY(proposing());
        }
        checkLoops();
        // What the user marked is what srt.tmp gets.
        const float keptStart = form->StartMark;
        const float keptEnd = form->EndMark;
        form->TxtLyric->setPlainText(QStringLiteral("改过的一句"));
        form->CmdLyricOK->click();
        QVERIFY(readAll(srtTmp()).contains(
            (FormatTimeCode(keptStart) + QStringLiteral(" --> ") + FormatTimeCode(keptEnd)).toLatin1()));
    }

    // A resumed dictation goes on after its last entry, not from the
    // position it was saved at.
    void resumeGoesOnFromTheLastEntry()
    {
        env->settings.setValue(kAutoSplitKey, true);
        QVERIFY(writeAll(srtTmp(), entryBytes(1, "00:00:00.900 --> 00:00:02.800", "one")));
        load(QString(), handover::kDictationResume);
        QSignalSpy found(form->Waveform, &WaveformPanel::stretchesFound);
        // What the main menu's resume does, in its order.
        player()->setUrl(wav);
        player()->pause();
        form->TxtLrclineIn->setText(QStringLiteral("1"));
        player()->setCurrentPosition(5.0);
        form->TxtLoadFinish->setText(handover::kTrue);
        QVERIFY(marking());
        QVERIFY(found.wait(10000));
        // Nothing proposed until the user plays.
        QVERIFY(marking());
        QVERIFY(player()->play());
        QVERIFY(proposing());
        checkShows(1);
        form->TxtLyric->setPlainText(QStringLiteral("two"));
        form->CmdLyricOK->click();
        QVERIFY(readAll(srtTmp()).startsWith(entryBytes(1, "00:00:00.900 --> 00:00:02.800", "one") + "2\r\n"));
        checkShows(2);
    }
};

QTEST_MAIN(TestFrmLrcMake2AutoSplit)
#include "test_frmlrcmake2_autosplit.moc"
