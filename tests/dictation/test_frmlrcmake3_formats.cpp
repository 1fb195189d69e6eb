// The dictation's last step in every format: the extension typed (or the
// dialog's type) decides, LRC is UTF-8 unless GBK is chosen, what a format
// cannot hold is asked about first, and the SRT file stays as it always was.
#include "dictation/frmlrcmake3.h"
#include "formats/textfile.h"
#include "platform/recentfiles.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

// Registers SrtEncoding with Qt's meta-type system so that values of it can be held in a QVariant.
Q_DECLARE_METATYPE(velmora::SrtEncoding)

namespace {

// srt.tmp as the dictation writes it (GBK, times with "."): 早上好, then an
// entry of two lines that ends well before nothing follows.
const QByteArray kWork = QByteArray("1\r\n00:00:01.500 --> 00:00:03.250\r\n") + QByteArray::fromHex("D4E7C9CFBAC3") +
                         "\r\n\r\n2\r\n00:00:03.250 --> 00:00:06.000\r\nLine one\r\nLine two\r\n\r\n";
// kWork with each time's "." turned into "," and nothing else changed, so an SRT destination must
// get the dictation's own entries, bytes and CRLF line ends.
const QByteArray kSrtGbk = QByteArray("1\r\n00:00:01,500 --> 00:00:03,250\r\n") + QByteArray::fromHex("D4E7C9CFBAC3") +
                           "\r\n\r\n2\r\n00:00:03,250 --> 00:00:06,000\r\nLine one\r\nLine two\r\n\r\n";
// One LRC line per entry: a start of 1500 ms becomes [00:01.50], the two lines of the second entry
// are joined by one space, and a text-less [00:06.00] closes the file at the last entry's end.
const QByteArray kLrcUtf8("[00:01.50]\xE6\x97\xA9\xE4\xB8\x8A\xE5\xA5\xBD\n[00:03.25]Line one Line two\n[00:06.00]\n");
// The same LRC lines, but the first text keeps the very bytes that kWork holds, as the GBK choice
// requires.
const QByteArray kLrcGbk("[00:01.50]\xD4\xE7\xC9\xCF\xBA\xC3\n[00:03.25]Line one Line two\n[00:06.00]\n");
// WebVTT keeps "." and three-digit milliseconds, drops the entry numbers, uses LF, and keeps the
// second entry's two lines as two lines.
const QByteArray kVtt("WEBVTT\n\n00:00:01.500 --> 00:00:03.250\n\xE6\x97\xA9\xE4\xB8\x8A\xE5\xA5\xBD\n\n"
                      "00:00:03.250 --> 00:00:06.000\nLine one\nLine two\n\n");

// Takes its argument by value, so the caller's array is left as it was; used on both the expected
// SRT bytes and the bytes read back, so line-end style never decides a comparison.
QByteArray lf(QByteArray bytes) { return bytes.replace("\r\n", "\n"); }

} // namespace

// Each test gets a fresh environment from startFormTest; form is a QPointer, so cleanup sees null
// if the form has already been destroyed.
class TestFrmLrcMake3Formats : public FormTest {
    Q_OBJECT

    QPointer<FrmLrcMake_3> form;
    // The dictation's work file in the test folder: each test writes kWork here first, and a
    // successful finish must leave it gone.
    QString srtTmp() const { return env->folder.file(QStringLiteral("srt.tmp")); }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        // Only a form that still exists is discarded; the QPointer turns null once the form is
        // deleted.
        if (form)
            form->discard();
        endFormTest();
    }

    void writesTheFormatOfTheDestination_data()
    {
        QTest::addColumn<QString>("typed"); // in the box, or in the dialog when `type` >= 0
        // Index of the file type the fake save dialog answers, counted from 0 in the dialog's
        // filter: 2 is WebVTT, 3 is LRC and 4 is ASS. A value of -1 means the name is typed into
        // the box instead.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("encodingIndex"); // chosen in the box afterwards; -1: untouched
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("lossesAsked");
        QTest::addColumn<QByteArray>("expected"); // line ends as LF; empty for ASS
        // Left untouched, the box gives LRC UTF-8, and the two-line second entry makes the form
        // ask about losses first.
        QTest::newRow("typed .lrc: UTF-8") << "a.lrc" << -1 << -1 << "a.lrc" << true << kLrcUtf8;
        // Index 0 of the box is GBK, so this row expects kLrcGbk.
        QTest::newRow("typed .lrc, GBK chosen") << "a.lrc" << -1 << 0 << "a.lrc" << true << kLrcGbk;
        // WebVTT can hold entries of several lines, so nothing is asked.
        QTest::newRow("typed .vtt") << "a.vtt" << -1 << -1 << "a.vtt" << false << kVtt;
        QTest::newRow("typed .srt: the remembered GBK, as always")
            << "a.srt" << -1 << -1 << "a.srt" << false << lf(kSrtGbk);
        // The dialog returns "b" with type 3, and the form adds ".lrc", so the file written is
        // b.lrc.
        QTest::newRow("dialog, LRC type") << "b" << 3 << -1 << "b.lrc" << true << kLrcUtf8;
        // A typed ".srt" outweighs the WebVTT type chosen in the dialog: SRT bytes are written and
        // the box stays enabled.
        QTest::newRow("dialog, WebVTT type, .srt typed") << "b.srt" << 2 << -1 << "b.srt" << false << lf(kSrtGbk);
        // An empty expected value sends the check to the ASS branch, which looks for fragments
        // instead of whole bytes.
        QTest::newRow("dialog, ASS type") << "b" << 4 << -1 << "b.ass" << false << QByteArray();
    }

    void writesTheFormatOfTheDestination()
    {
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(int, encodingIndex);
        QFETCH(QString, written);
        QFETCH(bool, lossesAsked);
        QFETCH(QByteArray, expected);
        writeAll(srtTmp(), kWork);
        // The media path given here is the one that the recent-files entry must pair with the
        // destination at the end.
        form = new FrmLrcMake_3(env->services, env->folder.file(QStringLiteral("talk.mp4")));
        if (type >= 0) {
            // Queues the path and type that the fake save dialog returns when Browse asks for it.
            env->dialogs.answerSave(env->folder.file(typed), type);
            form->CmdBrowse->click();
            const DialogCall& asked = env->dialogs.calls.at(0);
            // Whatever the row, the dialog is offered these five types in this order, with the
            // first one (SRT, GBK) preselected.
            QCOMPARE(asked.filter, QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt|"
                                                  "WebVTT字幕文件 (*.vtt)|*.vtt|LRC歌词文件 (*.lrc)|*.lrc|"
                                                  "ASS字幕文件 (*.ass)|*.ass"));
            QCOMPARE(asked.fileType, 0);
        } else {
            // Types the path one key at a time, so the form reacts to every edit as it would to a
            // user.
            QTest::keyClicks(form->TxtFile, env->folder.file(typed));
        }
        const QString destination = env->folder.file(written);
        // After the dialog, the box holds the full destination, including any extension the form
        // added.
        QCOMPARE(form->TxtFile->text(), destination);
        // The encoding box is disabled for .vtt destinations only.
        QCOMPARE(form->CboEncoding->isEnabled(), !written.endsWith(QLatin1String(".vtt")));
        if (encodingIndex >= 0)
            form->CboEncoding->setCurrentIndex(encodingIndex);
        // The Yes is queued before the click that asks the question; rows that ask nothing queue
        // no answer.
        if (lossesAsked)
            env->dialogs.answerMessage(MsgResult::Yes);
        form->CmdFinish->click();

        // Every message shown, in order: the last must be the final one, and the only one before
        // it may be the losses question.
        QStringList said = env->dialogs.messageTexts();
        QCOMPARE(said.takeLast(), QStringLiteral("保存成功！"));
        QCOMPARE(said.size(), lossesAsked ? 1 : 0);
        if (lossesAsked)
            QVERIFY(said[0].contains(QStringLiteral("LRC每条歌词只有一行：1条多行字幕的各行将用空格连成一行。")));
        const QByteArray bytes = readAll(destination);
        if (expected.isEmpty()) {
            // ASS output starts with a UTF-8 byte order mark, and its multi-line entry comes out
            // as one Dialogue line, with \N between the lines and times in h:mm:ss.cc.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF[Script Info]"));
            QVERIFY(bytes.contains("Dialogue: 0,0:00:03.25,0:00:06.00,Default,,0,0,0,,Line one\\NLine two"));
        } else {
            QCOMPARE(lf(bytes), expected);
        }
        QVERIFY(!QFile::exists(srtTmp()));
        // The SRT code page remembered is the SRT's alone.
        QCOMPARE(env->settings.encoding, SrtEncoding::Gbk);
        // The newest recent file pairs the destination with the media the form was given.
        QCOMPARE(recentFiles(env->settings).front(),
                 (RecentFile{destination, env->folder.file(QStringLiteral("talk.mp4"))}));
    }

    // Declining the losses writes nothing and keeps the dictation.
    void lossesDeclinedKeepTheWork()
    {
        writeAll(srtTmp(), kWork);
        // This form is built without a media path.
        form = new FrmLrcMake_3(env->services);
        QTest::keyClicks(form->TxtFile, env->folder.file(QStringLiteral("a.lrc")));
        env->dialogs.answerMessage(MsgResult::No);
        form->CmdFinish->click();
        // One message, the question, and no final message after it.
        QCOMPARE(env->dialogs.messageTexts().size(), 1);
        QVERIFY(env->dialogs.messageTexts().at(0).startsWith(QStringLiteral("保存为LRC文件将有以下改变：\n")));
        QVERIFY(!QFile::exists(env->folder.file(QStringLiteral("a.lrc"))));
        // The work file is still there, byte for byte as written, so the dictation can still be
        // saved later.
        QCOMPARE(readAll(srtTmp()), kWork);
        QVERIFY(!form->ForwardExit);
    }

    // Back to an SRT name, the box shows the SRT's remembered code page again.
    void theBoxFollowsTheFormatTyped()
    {
        // The remembered SRT code page is GBK, so the box starts out showing GBK.
        env->settings.encoding = SrtEncoding::Gbk;
        form = new FrmLrcMake_3(env->services);
        QCOMPARE(form->CboEncoding->currentText(), QStringLiteral("GBK"));
        QTest::keyClicks(form->TxtFile, env->folder.file(QStringLiteral("a.lrc")));
        QCOMPARE(form->CboEncoding->currentText(), QStringLiteral("UTF-8"));
        // One Backspace leaves "a.lr", which is no longer an LRC name, and the box goes back to
        // the remembered GBK.
        QTest::keyClick(form->TxtFile, Qt::Key_Backspace);
        QCOMPARE(form->CboEncoding->currentText(), QStringLiteral("GBK"));
        // Switching the box back and forth never writes to the remembered setting.
        QCOMPARE(env->settings.encoding, SrtEncoding::Gbk);
    }
};

QTEST_MAIN(TestFrmLrcMake3Formats)
#include "test_frmlrcmake3_formats.moc"
