// "完成" of the timing form in every format: the dialog lists them all, the
// type chosen or the extension typed decides, what a format cannot hold is
// asked about before the write, and SRT is written as it always was.
#include "formats/subtitleformat.h"
#include "formats/textfile.h"
#include "platform/keystate.h"
#include "platform/recentfiles.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::SrtEncoding)
Q_DECLARE_METATYPE(velmora::MsgResult)

namespace {

// 早上好 and "Good night", timed 1–2 s and 2–4.5 s.
const QByteArray kSrtGbk("1\r\n00:00:01,000 --> 00:00:02,000\r\n\xD4\xE7\xC9\xCF\xBA\xC3\r\n\r\n"
                         "2\r\n00:00:02,000 --> 00:00:04,500\r\nGood night\r\n\r\n");
const QByteArray kSrtUtf8("1\r\n00:00:01,000 --> 00:00:02,000\r\n\xE6\x97\xA9\xE4\xB8\x8A\xE5\xA5\xBD\r\n\r\n"
                          "2\r\n00:00:02,000 --> 00:00:04,500\r\nGood night\r\n\r\n");
const QByteArray kVtt("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n\xE6\x97\xA9\xE4\xB8\x8A\xE5\xA5\xBD\n\n"
                      "00:00:02.000 --> 00:00:04.500\nGood night\n\n");
// The first ends where the second starts; the last gets an empty tag.
const QByteArray kLrc("[00:01.00]\xE6\x97\xA9\xE4\xB8\x8A\xE5\xA5\xBD\n[00:02.00]Good night\n[00:04.50]\n");

QByteArray lf(QByteArray bytes) { return bytes.replace("\r\n", "\n"); }

} // namespace

class TestFrmSrt2SaveFormats : public FormTest {
    Q_OBJECT

    QPointer<FrmSrt_2> form;
    // Resolves a name inside the test environment's scratch folder, so every file the form reads
    // or writes stays there.
    QString work(const QString& name) const { return env->folder.file(name); }

    // Both lines timed, the media known.
    FrmSrt_2* timed()
    {
        // The form reads its lines from makesrt.tmp when it is built, so this text must be written
        // before the constructor runs.
        writeAll(work(QStringLiteral("makesrt.tmp")),
                 joinLines({QStringLiteral("早上好"), QStringLiteral("Good night")}));
        // The QPointer lets cleanup tell whether a successful finish has already done away with
        // the form.
        form = new FrmSrt_2(env->services);
        form->show();
        env->dialogs.answerOpen(QStringLiteral("/media/song.mp3"));
        form->CmdOpenMedia->click();
        // Each pair is one line: the clock ticks at the start before F9 and at the end before F10,
        // so each mark takes the player's position at that tick.
        for (const auto& [start, end] : {std::pair{1.0, 2.0}, std::pair{2.0, 4.5}}) {
            env->lastPlayer()->position = start;
            form->ClockTick();
            env->keys.press(kVkF9);
            // Leaves no key held, so the next press counts as a fresh one.
            env->keys.down.clear();
            env->lastPlayer()->position = end;
            form->ClockTick();
            env->keys.press(kVkF10);
            env->keys.down.clear();
        }
        return form;
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        // After a successful save the pointer may be null; only a form still alive is discarded.
        if (form)
            form->discard();
        endFormTest();
    }

    void finishWritesEachType_data()
    {
        QTest::addColumn<SrtEncoding>("remembered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("type"); // -1: the one offered
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("lossesAsked");
        QTest::addColumn<QByteArray>("expected"); // exact for SRT; LF line ends else; empty for ASS
        QTest::addColumn<SrtEncoding>("stored");
        // Type -1 accepts whichever type the dialog offers, which follows the remembered code
        // page.
        QTest::newRow("SRT GBK offered") << SrtEncoding::Gbk << "out" << -1 << "out.srt" << false << kSrtGbk
                                         << SrtEncoding::Gbk;
        QTest::newRow("SRT UTF-8 chosen")
            << SrtEncoding::Gbk << "out" << 1 << "out.srt" << false << kSrtUtf8 << SrtEncoding::Utf8;
        QTest::newRow("WebVTT") << SrtEncoding::Utf8 << "out" << 2 << "out.vtt" << false << kVtt << SrtEncoding::Utf8;
        // LRC cannot hold end times, so the form asks before writing; the answer queued in the
        // test is Yes.
        QTest::newRow("LRC") << SrtEncoding::Gbk << "out" << 3 << "out.lrc" << true << kLrc << SrtEncoding::Gbk;
        QTest::newRow("ASS") << SrtEncoding::Gbk << "out" << 4 << "out.ass" << false << QByteArray()
                             << SrtEncoding::Gbk;
        // The typed .lrc extension wins over the SRT type chosen in the dialog.
        QTest::newRow("typed .lrc with the SRT type")
            << SrtEncoding::Gbk << "x.lrc" << 0 << "x.lrc" << true << kLrc << SrtEncoding::Gbk;
        // A typed .srt with the LRC type writes SRT in the remembered code page, here UTF-8, and
        // leaves the setting unchanged.
        QTest::newRow("typed .srt with the LRC type: the remembered code page")
            << SrtEncoding::Utf8 << "x.srt" << 3 << "x.srt" << false << kSrtUtf8 << SrtEncoding::Utf8;
    }

    void finishWritesEachType()
    {
        QFETCH(SrtEncoding, remembered);
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QString, written);
        QFETCH(bool, lossesAsked);
        QFETCH(QByteArray, expected);
        QFETCH(SrtEncoding, stored);
        env->settings.encoding = remembered;
        FrmSrt_2* f = timed();
        QVERIFY(f->CmdFinish->isEnabled());
        // Dialog calls made before this point, such as the media open dialog, are skipped, so the
        // save dialog is the first call recorded after it.
        const size_t before = env->dialogs.calls.size();
        env->dialogs.answerSave(work(typed), type);
        // The answer is queued only for rows that expect the losses question.
        if (lossesAsked)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->CmdFinish->click();

        const DialogCall& asked = env->dialogs.calls.at(before);
        QCOMPARE(asked.kind, QStringLiteral("save"));
        QCOMPARE(asked.filter, QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt|"
                                              "WebVTT字幕文件 (*.vtt)|*.vtt|LRC歌词文件 (*.lrc)|*.lrc|"
                                              "ASS字幕文件 (*.ass)|*.ass"));
        // A remembered UTF-8 encoding offers the second type (index 1); any other encoding offers
        // the first (index 0).
        QCOMPARE(asked.fileType, remembered == SrtEncoding::Utf8 ? 1 : 0);
        QStringList said = env->dialogs.messageTexts();
        // Removes the notice shown when the last line was timed, so only messages from the save
        // remain.
        said.removeAll(QStringLiteral("SRT字幕文件制作完成，请单击“完成”按钮以保存"));
        QCOMPARE(said.takeLast(), QStringLiteral("保存成功！"));
        // Apart from the success message, the only message allowed is the losses question, and
        // only when the row expects it.
        QCOMPARE(said.size(), lossesAsked ? 1 : 0);
        if (lossesAsked)
            QVERIFY(said[0].startsWith(QStringLiteral("保存为LRC文件将有以下改变：\n· LRC没有结束时间：1条")));

        const QByteArray bytes = readAll(work(written));
        // ASS rows give no exact bytes, so only the BOM with the header and the second cue's
        // Dialogue line are checked.
        if (expected.isEmpty()) {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF[Script Info]"));
            QVERIFY(bytes.contains("Dialogue: 0,0:00:02.00,0:00:04.50,Default,,0,0,0,,Good night"));
        } else if (written.endsWith(QLatin1String(".srt"))) {
            QCOMPARE(bytes, expected);
        } else {
            // For formats other than SRT, CRLF is turned into LF before the compare, so either
            // line ending passes.
            QCOMPARE(lf(bytes), expected);
        }
        // Only an SRT type chosen in the dialog changes the stored encoding; every other row keeps
        // the remembered one.
        QCOMPARE(env->settings.encoding, stored);
        // After a successful save, the working record of the marks is gone.
        QVERIFY(!QFile::exists(work(QStringLiteral("makesrt2.tmp"))));
        // The saved file goes to the front of the recent list, paired with the media that was
        // open.
        QCOMPARE(recentFiles(env->settings).front(), (RecentFile{work(written), QStringLiteral("/media/song.mp3")}));
    }

    // Declined, nothing is written and the timing stays to be saved.
    void lossesDeclinedKeepTheTiming()
    {
        FrmSrt_2* f = timed();
        // Type 3 is LRC, which triggers the losses question, and that question is answered No.
        env->dialogs.answerSave(work(QStringLiteral("out.lrc")), 3);
        env->dialogs.answerMessage(MsgResult::No);
        f->CmdFinish->click();
        QVERIFY(!QFile::exists(work(QStringLiteral("out.lrc"))));
        QVERIFY(!f->SrtSaved);
        // The record still exists, so the timing can be saved later.
        QVERIFY(QFile::exists(work(QStringLiteral("makesrt2.tmp"))));
        QVERIFY(f->isVisible());
        QVERIFY(!env->dialogs.messageTexts().contains(QStringLiteral("保存成功！")));
    }
};

QTEST_MAIN(TestFrmSrt2SaveFormats)
#include "test_frmsrt2_saveformats.moc"
