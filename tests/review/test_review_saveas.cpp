// 另存为 in every format from the review form: the type chosen or the
// extension typed decides, what the format cannot hold is asked about before
// anything is written, 保存 keeps the file's own format and code page, and the
// files reviewed or saved come back under 文件 > 最近的文件 with their media.
#include "formats/subtitleformat.h"
#include "formats/textfile.h"
#include "platform/recentfiles.h"
#include "review/frmreview.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::MsgResult)

namespace {

// Whole hundredths; the second entry has two lines and ends well before the
// third starts, the first ends where the second starts.
const QByteArray kSource =
    "1\r\n00:00:01,000 --> 00:00:03,000\r\n\xB5\xDA\xD2\xBB\xBE\xE4\r\n\r\n" // 第一句
    "2\r\n00:00:03,000 --> 00:00:05,500\r\n\xB5\xDA\xB6\xFE\xBE\xE4\r\nLine two\r\n\r\n" // 第二句
    "3\r\n00:00:08,000 --> 00:00:10,000\r\n\xC4\xA9\xBE\xE4\r\n\r\n"; // 末句

const QString kSaveTypes = QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt|"
                                          "WebVTT字幕文件 (*.vtt)|*.vtt|LRC歌词文件 (*.lrc)|*.lrc|"
                                          "ASS字幕文件 (*.ass)|*.ass");

QByteArray utf8(const char* text) { return QByteArray(text); }
QByteArray lf(QByteArray bytes) { return bytes.replace("\r\n", "\n"); }

const QString kLrcQuestionStart = QStringLiteral("保存为LRC文件将有以下改变：\n");

} // namespace

class TestReviewSaveAs : public FormTest {
    Q_OBJECT

    QPointer<FrmReview> form;
    QString dir() const { return env->folder.file(QStringLiteral("files")); }
    QString path(const QString& name) const { return dir() + QLatin1Char('/') + name; }

    FrmReview* open(const QString& file, const QByteArray& bytes = kSource)
    {
        QDir().mkpath(dir());
        if (!bytes.isNull())
            writeAll(file, bytes);
        if (form)
            form->discard();
        // No media beside it: the media dialog, cancelled.
        if (mediaBeside(file).isEmpty())
            env->dialogs.answerOpen(QString());
        form = new FrmReview(env->services);
        if (!form->openFile(file))
            return nullptr;
        form->chooseMedia();
        // What follows is the test's own.
        env->dialogs.calls.clear();
        return form;
    }
    QStringList recentCaptions() const
    {
        form->showRecentFiles();
        QStringList out;
        for (QAction* a : form->MnuRecent->actions())
            out << a->text();
        return out;
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        if (form)
            form->discard();
        endFormTest();
    }

    void eachTypeWritesItsFormat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("lossesAsked");
        QTest::addColumn<QByteArray>("expected"); // line ends as LF
        const QByteArray gbk = lf(kSource);
        const QByteArray srtUtf8 = utf8("1\n00:00:01,000 --> 00:00:03,000\n第一句\n\n"
                                        "2\n00:00:03,000 --> 00:00:05,500\n第二句\nLine two\n\n"
                                        "3\n00:00:08,000 --> 00:00:10,000\n末句\n\n");
        const QByteArray vtt = utf8("WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n第一句\n\n"
                                    "00:00:03.000 --> 00:00:05.500\n第二句\nLine two\n\n"
                                    "00:00:08.000 --> 00:00:10.000\n末句\n\n");
        // No end times: the far end and the last one get an empty tag.
        const QByteArray lrc = utf8("[00:01.00]第一句\n[00:03.00]第二句 Line two\n[00:05.50]\n"
                                    "[00:08.00]末句\n[00:10.00]\n");
        QTest::newRow("SRT GBK") << "out" << 0 << "out.srt" << false << gbk;
        QTest::newRow("SRT UTF-8") << "out" << 1 << "out.srt" << false << srtUtf8;
        QTest::newRow("WebVTT") << "out" << 2 << "out.vtt" << false << vtt;
        QTest::newRow("LRC") << "out" << 3 << "out.lrc" << true << lrc;
        QTest::newRow("ASS") << "out" << 4 << "out.ass" << false << QByteArray();
        QTest::newRow("typed .vtt wins over the SRT type") << "typed.vtt" << 0 << "typed.vtt" << false << vtt;
        QTest::newRow("typed .LRC wins over the WebVTT type") << "typed.LRC" << 2 << "typed.LRC" << true << lrc;
        QTest::newRow("typed .srt keeps the UTF-8 type") << "typed.srt" << 1 << "typed.srt" << false << srtUtf8;
        QTest::newRow("typed .srt with the ASS type: the file's GBK")
            << "typed.srt" << 4 << "typed.srt" << false << gbk;
    }

    void eachTypeWritesItsFormat()
    {
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QString, written);
        QFETCH(bool, lossesAsked);
        QFETCH(QByteArray, expected);
        FrmReview* f = open(path(QStringLiteral("film.srt")));
        QVERIFY(f);
        env->dialogs.answerSave(path(typed), type);
        if (lossesAsked)
            env->dialogs.answerMessage(MsgResult::Yes);
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->saveAs());

        const DialogCall& asked = env->dialogs.calls.at(0);
        QCOMPARE(asked.kind, QStringLiteral("save"));
        QCOMPARE(asked.filter, kSaveTypes);
        QCOMPARE(asked.fileType, 0); // the file's own: SRT in GBK
        QCOMPARE(asked.proposedName, QStringLiteral("film.srt"));
        QStringList said = env->dialogs.messageTexts();
        QCOMPARE(said.takeLast(), QStringLiteral("保存成功！"));
        QCOMPARE(said.size(), lossesAsked ? 1 : 0);
        if (lossesAsked) {
            QVERIFY(said[0].startsWith(kLrcQuestionStart));
            QVERIFY(said[0].contains(QStringLiteral("LRC每条歌词只有一行：1条多行字幕的各行将用空格连成一行。")));
            QVERIFY(said[0].endsWith(QStringLiteral("\n是否仍然保存？")));
        }

        const QByteArray bytes = readAll(path(written));
        if (written.endsWith(QLatin1String(".ass"))) {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF[Script Info]"));
            QVERIFY(bytes.contains(utf8("Dialogue: 0,0:00:03.00,0:00:05.50,Default,,0,0,0,,第二句\\NLine two")));
        } else {
            QCOMPARE(lf(bytes), expected);
        }
        // The form goes on with the new file, named in the title.
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - ") + written);
        QCOMPARE(f->document.path(), path(written));
        QVERIFY(!QFile::exists(path(QStringLiteral("out"))));
    }

    void lossesDeclinedWriteNothing()
    {
        FrmReview* f = open(path(QStringLiteral("film.srt")));
        env->dialogs.answerSave(path(QStringLiteral("out.lrc")), 0);
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f->saveAs());
        const DialogCall& asked = env->dialogs.calls.back();
        QCOMPARE(asked.icon, MsgIcon::Question);
        QCOMPARE(asked.buttons, MsgButtons::YesNo);
        QCOMPARE(asked.defaultButton, MsgDefault::No);
        QCOMPARE(asked.text, kLrcQuestionStart +
                                 QStringLiteral("· LRC每条歌词只有一行：1条多行字幕的各行将用空格连成一行。\n"
                                                "· LRC没有结束时间：2条字幕的结束离下一条的开始较远（或是最后一条），"
                                                "将在其后写一个空的时间标签作为结束。\n"
                                                "是否仍然保存？"));
        QVERIFY(!QFile::exists(path(QStringLiteral("out.lrc"))));
        QCOMPARE(f->document.path(), path(QStringLiteral("film.srt")));
        QCOMPARE(readAll(path(QStringLiteral("film.srt"))), kSource);
    }

    // WebVTT's cue settings, identifiers and NOTE blocks are named before
    // an SRT is written without them (ending as the file did).
    void vttExtrasAreNamedBeforeSrt()
    {
        const QByteArray vtt = utf8("WEBVTT\n\nNOTE 说明\n\nintro\n00:00:01.000 --> 00:00:02.000 align:start\n甲\n\n"
                                    "00:00:03.000 --> 00:00:04.000\n乙\n");
        FrmReview* f = open(path(QStringLiteral("a.vtt")), vtt);
        QVERIFY(f);
        env->dialogs.answerSave(path(QStringLiteral("a")), 1);
        env->dialogs.answerMessage(MsgResult::Yes);
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->saveAs());
        const QString question = env->dialogs.messageTexts().at(0);
        QVERIFY(question.startsWith(QStringLiteral("保存为SRT文件将有以下改变：\n")));
        for (const char* said : {"SRT不能保存WebVTT的字幕设置（位置、对齐等）：1条", "SRT不能保存WebVTT的字幕标识：1条",
                                 "SRT不能保存WebVTT的注释和样式块（NOTE、STYLE等）：1个块"})
            QVERIFY2(question.contains(QString::fromUtf8(said)), said);
        QCOMPARE(readAll(path(QStringLiteral("a.srt"))), utf8("1\n00:00:01,000 --> 00:00:02,000\n甲\n\n"
                                                              "2\n00:00:03,000 --> 00:00:04,000\n乙\n"));
    }

    // 保存 writes the format and code page the file came in, and asks only
    // about a loss the file did not have when it was read.
    void saveKeepsTheFilesFormatAndCodePage()
    {
        // 早上好 / 晚安 in GBK.
        const QByteArray lrc(
            "[ti:x]\r\n[00:01.00]\xD4\xE7\xC9\xCF\xBA\xC3\r\n[00:02.50]\xCD\xED\xB0\xB2\r\n[00:04.00]\r\n");
        FrmReview* f = open(path(QStringLiteral("song.lrc")), lrc);
        QVERIFY(f);
        QCOMPARE(f->LblEncoding->text(), QStringLiteral("编码：GBK"));
        QVERIFY(f->document.setEnd(0, 2600));
        QVERIFY(f->document.setStart(1, 2600));
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->save());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(readAll(path(QStringLiteral("song.lrc"))), QByteArray(lrc).replace("[00:02.50]", "[00:02.60]"));

        // Two lines in one entry: LRC joins them, and says so first.
        QVERIFY(f->document.setText(0, QStringLiteral("早上\n好")));
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f->save());
        QVERIFY(env->dialogs.messageTexts().last().contains(QStringLiteral("LRC每条歌词只有一行")));
        QCOMPARE(readAll(path(QStringLiteral("song.lrc"))), QByteArray(lrc).replace("[00:02.50]", "[00:02.60]"));
    }

    void recentFilesKeepTheLastEightWithTheirMedia()
    {
        QDir().mkpath(dir());
        for (int i = 1; i <= 10; ++i) {
            const QString srt = path(QStringLiteral("f%1.srt").arg(i));
            writeAll(path(QStringLiteral("f%1.mp4").arg(i)), "video");
            QVERIFY(open(srt));
            QCOMPARE(env->lastPlayer()->url(), path(QStringLiteral("f%1.mp4").arg(i)));
            form->discard();
        }
        QVERIFY(open(path(QStringLiteral("f10.srt"))));
        QStringList captions;
        for (int i = 10, n = 1; n <= 8; --i, ++n)
            captions << QStringLiteral("&%1 f%2.srt").arg(n).arg(i);
        QCOMPARE(recentCaptions(), captions);
        QVERIFY(form->MnuRecent->isEnabled());
        QCOMPARE(form->MnuRecent->title(), QStringLiteral("最近的文件(&R)"));
        // Under 文件, after 打开….
        QMenu* fileMenu = form->MenuBar->actions().at(0)->menu();
        QCOMPARE(fileMenu->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(fileMenu->actions().at(1)->menu(), form->MnuRecent);

        // A file that is gone leaves the list.
        QVERIFY(QFile::remove(path(QStringLiteral("f9.srt"))));
        captions.removeAt(1);
        for (int n = 1; n < captions.size(); ++n)
            captions[n].replace(1, 1, QString::number(n + 1));
        QCOMPARE(recentCaptions(), captions);

        // Kept in the settings: a new form lists them too.
        form->discard();
        QVERIFY(open(path(QStringLiteral("f3.srt")), QByteArray()));
        QCOMPARE(recentCaptions().first(), QStringLiteral("&1 f3.srt"));
        QCOMPARE(recentFiles(env->settings).size(), size_t(7));
    }

    // Chosen from the menu, a file opens with the media it was reviewed
    // with, not the one beside it; saving it elsewhere puts the new file first.
    void recentFileReopensWithItsMedia()
    {
        QDir().mkpath(dir());
        writeAll(path(QStringLiteral("other.mp4")), "video");
        writeAll(path(QStringLiteral("a.mp4")), "video beside");
        QVERIFY(open(path(QStringLiteral("a.srt"))));
        QCOMPARE(env->lastPlayer()->url(), path(QStringLiteral("a.mp4")));
        form->openMedia(path(QStringLiteral("other.mp4")));
        // Reviewed without media, it is kept too.
        QVERIFY(open(path(QStringLiteral("b.srt"))));

        env->dialogs.answerSave(path(QStringLiteral("c.vtt")), 0);
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(form->saveAs());
        QCOMPARE(recentCaptions(), (QStringList{"&1 c.vtt", "&2 b.srt", "&3 a.srt"}));
        QCOMPARE(form->MnuRecent->actions().at(2)->toolTip(),
                 QDir::toNativeSeparators(path(QStringLiteral("a.srt"))) + QLatin1Char('\n') +
                     QDir::toNativeSeparators(path(QStringLiteral("other.mp4"))));

        form->MnuRecent->actions().at(2)->trigger();
        QCOMPARE(form->document.path(), path(QStringLiteral("a.srt")));
        QCOMPARE(env->lastPlayer()->url(), path(QStringLiteral("other.mp4")));
        QCOMPARE(recentCaptions().first(), QStringLiteral("&1 a.srt"));

        // The open dialog starts beside the most recent file.
        env->dialogs.answerOpen(QString());
        form->openAnother();
        QCOMPARE(env->dialogs.calls.back().kind, QStringLiteral("open"));
        QCOMPARE(env->dialogs.calls.back().startFolder, dir());
        QCOMPARE(env->dialogs.calls.back().proposedName, QStringLiteral("a.srt"));
    }
};

QTEST_MAIN(TestReviewSaveAs)
#include "test_review_saveas.moc"
