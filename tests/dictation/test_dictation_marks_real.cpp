// The dictation's marks with libmpv's player in a real window and F9/F10 from
// xdotool: the boxes show what srt.tmp, the progress file and the SRT file
// get, with snapping off and on; a zero-length entry is refused; step 3 asks
// before it replaces a file, with the real message box, and Enter keeps it.
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "formats/textfile.h"
#include "platform/qtdialogs.h"
#include "platform/x11keystate.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/srtcheck.h"
#include "waveform/waveformpanel.h"
#include "window/texts.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

// Two tone bursts with silence around them: speech onsets and offsets for the snap.
const QStringList kBursts{QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("aevalsrc=0.6*sin(2*PI*440*t)*(between(t\\,1\\,2.5)+between(t\\,3.5\\,5)):"
                                         "s=44100:d=8"),
                          QStringLiteral("-c:a"),
                          QStringLiteral("pcm_s16le")};

bool key(const char* action, const char* name)
{
    return xdotool({QString::fromLatin1(action), QString::fromLatin1(name)});
}

} // namespace

class TestDictationMarksReal : public RealPlayerFormTest {
    Q_OBJECT

    X11KeyState keys;
    std::unique_ptr<Services> withKeys;

    template <typename Done>
    bool tap(const char* name, int vk, Done done)
    {
        if (!key("keydown", name) || !QTest::qWaitFor(done, 5000))
            return false;
        QTest::qWait(60);
        return key("keyup", name) && QTest::qWaitFor([&] { return !keys.keyIsDown(vk); }, 5000);
    }

    // A new dictation of `media` in a real window, the real keys, the clock running.
    FrmLrcMake_2* open(const QString& media)
    {
        withKeys = std::make_unique<Services>(
            Services{*players, env->dialogs, keys, env->folder, env->lastFolders, env->settings});
        auto* f = new FrmLrcMake_2(*withKeys, media, handover::kNone);
        f->show();
        return f;
    }

private slots:
    void init() { startRealPlayerTest(); }
    void cleanup()
    {
        key("keyup", "F9");
        key("keyup", "F10");
        endRealPlayerTest();
        withKeys.reset();
    }

    void boxesHoldWhatTheFilesHold_data()
    {
        QTest::addColumn<bool>("snap");
        QTest::newRow("snap off") << false;
        QTest::newRow("snap on") << true;
    }

    void boxesHoldWhatTheFilesHold()
    {
        QFETCH(bool, snap);
        QVERIFY(keys.usesX11());
        MediaFolder media;
        const QString wav = media.ffmpeg(QStringLiteral("bursts.wav"), kBursts);
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        env->settings.snap = snap;
        QPointer<FrmLrcMake_2> f = open(wav);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // The levels the snap needs (the decode may end before anyone listens).
        if (snap)
            QVERIFY(QTest::qWaitFor([&] { return !f->Waveform->isDecoding() && f->Waveform->store().binCount() > 0; },
                                    10000));
        if (snap) {
            // Paused where the keys would come a little late, so the snap's
            // window surely holds the burst's edges.
            QVERIFY(f->MediaPlayer1->setCurrentPosition(1.2));
            QVERIFY(tap("F9", kVkF9, [&] { return f->StartMark > 0.5f; }));
            QVERIFY(f->MediaPlayer1->setCurrentPosition(2.6));
            QVERIFY(tap("F10", kVkF10, [&] { return f->CmdLyricOK->isEnabled(); }));
        } else {
            // While playing, the clock's last tick and the key's moment differ.
            QVERIFY(f->MediaPlayer1->play());
            QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() >= 1.15; }, 5000));
            QVERIFY(tap("F9", kVkF9, [&] { return f->StartMark > 1; }));
            QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() >= 2.6; }, 5000));
            QVERIFY(tap("F10", kVkF10, [&] { return f->CmdLyricOK->isEnabled(); }));
        }
        const QString shown = f->TxtStart->text() + QStringLiteral(" --> ") + f->TxtEnd->text();
        if (snap) { // the marks went to the burst's edges (within one 10 ms bin), through the snap
            QVERIFY2(qAbs(f->StartMark - 1.0f) <= 0.011f, qPrintable(shown));
            QVERIFY2(qAbs(f->EndMark - 2.5f) <= 0.011f, qPrintable(shown));
        }

        f->TxtLyric->setPlainText(QStringLiteral("第一句"));
        f->CmdLyricOK->click();
        const std::optional<QStringList> work = readTextLines(env->folder.file(QStringLiteral("srt.tmp")));
        QVERIFY(work);
        QCOMPARE(work->value(1), shown);

        const QString progress = media.filePath(QStringLiteral("p.wz"));
        env->dialogs.answerSave(progress);
        f->CmdSave->click();
        const std::optional<QStringList> saved = readTextLines(progress);
        QVERIFY(saved);
        QVERIFY2(saved->contains(shown), qPrintable(saved->join(QLatin1Char('|'))));

        const QString srt = media.filePath(QStringLiteral("out.srt"));
        auto* f3 = new FrmLrcMake_3(*withKeys, wav);
        f3->TxtFile->setText(srt);
        f3->CmdFinish->click();
        const QByteArray written = readAll(srt);
        QCOMPARE(srtProblems(written, SrtOrder::InOrder), QStringList());
        QCOMPARE(readTextLines(srt)->value(1), QString(shown).replace(QLatin1Char('.'), QLatin1Char(',')));
        f->discard();
    }

    // F9 and F10 while paused mark the same moment: "本句完成" refuses the
    // entry and the loop goes on.
    void pausedMarksAreRefused()
    {
        QVERIFY(keys.usesX11());
        MediaFolder media;
        const QString tone = media.tone(6);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        QPointer<FrmLrcMake_2> f = open(tone);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QVERIFY(f->MediaPlayer1->setCurrentPosition(2.0));
        QVERIFY(tap("F9", kVkF9, [&] { return f->StartMark > 1.9f; }));
        QVERIFY(tap("F10", kVkF10, [&] { return f->CmdLyricOK->isEnabled(); }));
        f->TxtLyric->setPlainText(QStringLiteral("text"));
        f->CmdLyricOK->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("本句的结束时间必须晚于开始时间！")});
        QCOMPARE(readAll(env->folder.file(QStringLiteral("srt.tmp"))), QByteArray());
        QVERIFY(f->CmdLyricOK->isEnabled());
        QVERIFY(f->Timer2->isActive());
        f->discard();
    }

    // The real question box: 否 is its default, so Enter keeps the file.
    void overwriteQuestionKeepsTheFileOnEnter()
    {
        writeAll(env->folder.file(QStringLiteral("srt.tmp")), "1\r\n00:00:01.000 --> 00:00:02.000\r\nx\r\n\r\n");
        MediaFolder media;
        const QString existing = media.file(QStringLiteral("old.srt"), "keep me\r\n");
        QtDialogs dialogs;
        Services real{*players, dialogs, env->keys, env->folder, env->lastFolders, env->settings};
        QPointer<FrmLrcMake_3> f = new FrmLrcMake_3(real);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->TxtFile->setText(existing);
        QString asked;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool pressed = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || pressed || !box->isActiveWindow())
                return;
            asked = box->text();
            defaultButton = box->standardButton(box->defaultButton());
            pressed = key("key", "Return");
        });
        poll.start();
        QTimer::singleShot(10000, [] {
            if (auto* w = QApplication::activeModalWidget())
                w->close();
        });
        f->CmdFinish->click();
        poll.stop();
        QCOMPARE(asked, QStringLiteral("文件已存在，是否覆盖？"));
        QCOMPARE(defaultButton, QMessageBox::No);
        QCOMPARE(readAll(existing), QByteArray("keep me\r\n"));
        QVERIFY(QFile::exists(env->folder.file(QStringLiteral("srt.tmp"))));
        QVERIFY(f && f->isVisible());
        f->discard();
    }
};

QTEST_MAIN(TestDictationMarksReal)
#include "test_dictation_marks_real.moc"
