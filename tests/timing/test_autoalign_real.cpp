// The timing workflow timed by "自动对齐" in real windows: generated Mandarin
// speech with known pauses, the libmpv player, the real decoder and stretch
// finder, the lines typed in step 1 and the SRT file checked against where
// each sentence was put into the media.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "formats/srtreader.h"
#include "platform/fonts.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "waveform/waveformpanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// One line typed into step 1 and spoken into the media file.
struct Sentence {
    QString text;
    double pauseBefore; // seconds of silence before it
};

// Short sentences, one with a comma, pauses long and short.
const QList<Sentence> kSentences{
    {QStringLiteral("今天天气很好。"), 0.8},
    {QStringLiteral("我们一起去公园散步吧。"), 1.0},
    {QStringLiteral("湖边的柳树，已经发芽了。"), 0.6},
    {QStringLiteral("晚上回家吃饭。"), 1.2},
};
// Seconds of silence written as tail.wav after the last sentence's clip.
constexpr double kPauseAfter = 1.0;

// Starts the program and waits at most 60 s; a start failure, timeout, crash or nonzero exit code
// returns false. Only on success is the optional output filled with standard output, decoded as
// UTF-8 and trimmed.
bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

// Where each sentence's voice lies in the joined file: from the clips'
// lengths alone, each clip trimmed of its own silence first.
struct Speech {
    QString path;
    // One (onset, offset) pair in seconds per sentence, in the order of kSentences.
    QList<QPair<double, double>> voice;
};

// For each sentence espeak-ng voices the text into raw, sox converts it to 16 kHz mono 16-bit and
// cuts silence from both ends (silence, reverse, silence, reverse back), sox writes a pause of
// pauseBefore seconds, and soxi -D reports the trimmed clip's length. Any failed step returns an
// empty Speech, whose empty path the test checks.
Speech makeSpeech(MediaFolder& media)
{
    Speech out;
    QStringList parts;
    double t = 0;
    for (int i = 0; i < kSentences.size(); ++i) {
        const QString raw = media.filePath(QStringLiteral("raw%1.wav").arg(i));
        const QString clip = media.filePath(QStringLiteral("clip%1.wav").arg(i));
        const QString pause = media.filePath(QStringLiteral("pause%1.wav").arg(i));
        QString length;
        if (!run(QStringLiteral("espeak-ng"), {"-v", "cmn", "-s", "150", "-w", raw, kSentences[i].text}) ||
            !run(QStringLiteral("sox"), {raw, "-r", "16000", "-c", "1", "-b", "16", clip, "silence", "1", "0.005",
                                         "0.5%", "reverse", "silence", "1", "0.005", "0.5%", "reverse"}) ||
            !run(QStringLiteral("sox"), {"-n", "-r", "16000", "-c", "1", "-b", "16", pause, "trim", "0",
                                         QString::number(kSentences[i].pauseBefore)}) ||
            !run(QStringLiteral("soxi"), {"-D", clip}, &length))
            return {};
        // t runs over all earlier pauses and clips: if the first clip lasts 1.5 s, its voice is
        // 0.8 to 2.3 s, and after the 1.0 s pause the second voice starts at 3.3 s.
        t += kSentences[i].pauseBefore;
        out.voice.append({t, t + length.toDouble()});
        t += length.toDouble();
        // Pause before clip, the same order in which t was advanced, so the joined file matches
        // the voice times.
        parts << pause << clip;
    }
    const QString tail = media.filePath(QStringLiteral("tail.wav"));
    const QString joined = media.filePath(QStringLiteral("speech.wav"));
    // The final sox call joins its inputs in order and writes the last argument, so the file is
    // every pause and clip followed by the tail.
    if (!run(QStringLiteral("sox"),
             {"-n", "-r", "16000", "-c", "1", "-b", "16", tail, "trim", "0", QString::number(kPauseAfter)}) ||
        !run(QStringLiteral("sox"), parts + QStringList{tail, joined}))
        return {};
    // The path is set only once every command has succeeded.
    out.path = joined;
    return out;
}

} // namespace

class TestAutoAlignReal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useCNumericLocale();
        installFontSubstitutions();
        QApplication::setFont(formFont(kSong, 9));
    }

    void typeAlignAndSave()
    {
        MediaFolder media;
        const Speech speech = makeSpeech(media);
        QVERIFY2(!speech.path.isEmpty(), "espeak-ng or sox failed");

        RealPlayers players;
        ScriptedDialogs dialogs;
        FakeKeys keys;
        TempAppFolder folder;
        LastFolders lastFolders;
        FakeSettings settings;
        Services services{players, dialogs, keys, folder, lastFolders, settings};
        Navigator nav(services);
        // With onQuit empty, quitting from the navigator runs nothing.
        nav.onQuit = [] {};
        nav.start();

        // The button opens step 1; nav.current() is then that form.
        nav.mainMenu()->CmdLrcMakeA->click();
        auto* step1 = qobject_cast<FrmSrt_1*>(nav.current());
        QVERIFY(step1);
        QVERIFY(QTest::qWaitForWindowExposed(step1));
        // Each sentence is added in turn, so step 1's list holds them in spoken order.
        for (const Sentence& s : kSentences) {
            step1->TxtLrc->setText(s.text);
            step1->CmdAdd->click();
        }
        // The short wait lets the navigator put step 2 in place before nav.current() is read.
        step1->CmdNext->click();
        QTest::qWait(50);
        // Held by QPointer so the check after saving can tell the form has been deleted.
        QPointer<FrmSrt_2> step2 = qobject_cast<FrmSrt_2*>(nav.current());
        QVERIFY(step2);
        QVERIFY(QTest::qWaitForWindowExposed(step2));
        // Automatic alignment stays off until media is open.
        QVERIFY(!step2->CmdAutoAlign->isEnabled());

        // The open dialog's answer is queued before the click so the dialog returns the generated
        // file.
        dialogs.answerOpen(speech.path);
        step2->CmdOpenMedia->click();
        QVERIFY(step2->CmdStart->isEnabled());
        // Enabled once the speech of the whole file is found.
        QVERIFY(QTest::qWaitFor([&] { return step2->CmdAutoAlign->isEnabled(); }, 30000));

        // The Ok answers the report of the alignment; the call count taken before the click lets
        // the wait below see that new dialog call.
        dialogs.answerMessage(MsgResult::Ok);
        const size_t before = dialogs.calls.size();
        QTest::mouseClick(step2->CmdAutoAlign, Qt::LeftButton);
        // Aligned off the GUI thread.
        QVERIFY(QTest::qWaitFor([&] { return dialogs.calls.size() > before; }, 10000));
        // The report must name the number of lines aligned, here the four sentences.
        const QString said = dialogs.calls.back().text;
        QVERIFY2(said.startsWith(QStringLiteral("已按语音对齐4行，请逐条校对。")), qPrintable(said));
        QVERIFY(step2->CmdFinish->isEnabled());

        // The save dialog is answered with a file in the temporary app folder, then Ok for the
        // success message.
        const QString out = folder.file(QStringLiteral("result.srt"));
        dialogs.answerSave(out);
        dialogs.answerMessage(MsgResult::Ok);
        QTest::mouseClick(step2->CmdFinish, Qt::LeftButton);
        QCOMPARE(dialogs.calls.back().text, QStringLiteral("保存成功！"));
        // The wait lets the deferred deletion of the finished form run.
        QTest::qWait(50);
        QVERIFY(step2.isNull());

        // The saved SRT is read back and its entries compared by index with where each voice was
        // placed.
        const SrtReadResult srt = readSrtFile(out);
        QCOMPARE(srt.status, SrtReadStatus::Ok);
        QCOMPARE(int(srt.document.entries.size()), kSentences.size());
        for (int i = 0; i < kSentences.size(); ++i) {
            const SrtEntry& e = srt.document.entries[size_t(i)];
            const auto& [onset, offset] = speech.voice[i];
            const QString why = QStringLiteral("entry %1 at %2-%3 ms, the voice %4-%5 ms")
                                    .arg(i + 1)
                                    .arg(e.startMs)
                                    .arg(e.endMs)
                                    .arg(qRound(onset * 1000))
                                    .arg(qRound(offset * 1000));
            // Each entry's times are logged beside its voice, also when the checks pass.
            qInfo().noquote() << why;
            QCOMPARE(e.text, kSentences[i].text);
            // The start within 100 ms of the voice's onset; the end from
            // 200 ms before its end to 600 ms after.
            QVERIFY2(std::abs(e.startMs - onset * 1000) <= 100, qPrintable(why));
            // For a voice ending at 2.3 s the end may lie from 2100 to 2900 ms.
            QVERIFY2(e.endMs >= offset * 1000 - 200 && e.endMs <= offset * 1000 + 600, qPrintable(why));
        }
        // Every queued answer must have been used and no dialog may have come without one.
        QVERIFY(dialogs.allAnswersUsed());
        QVERIFY(!dialogs.unexpected);
    }
};

QTEST_MAIN(TestAutoAlignReal)
#include "test_autoalign_real.moc"
