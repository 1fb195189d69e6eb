// The review form on files made elsewhere: each SRT with its own media, the
// encoding read and shown, what the decode could not read reported, text an
// encoding cannot hold named before the write, and a renumbering announced.
#include "formats/encoding.h"
#include "formats/srtreader.h"
#include "formats/textfile.h"
#include "review/frmreview.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

// Registers MsgResult as a Qt metatype so the data-driven test can store it in a column with
// QTest::addColumn and read it back with QFETCH.
Q_DECLARE_METATYPE(velmora::MsgResult)

namespace {

// Two CRLF-terminated entries whose text uses single bytes above ASCII; the tests expect the file
// detected as Windows-1252 and written back byte for byte when saved.
const QByteArray kLatin = "1\r\n00:00:01,000 --> 00:00:02,000\r\nD\xE9j\xE0 vu\r\n\r\n"
                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nL'\xE9t\xE9 dernier \xE0 Besan\xE7on\r\n\r\n";

// Reads the model's default-role data at (row, column) as a string, the text the table shows in
// that cell.
QString cell(FrmReview* f, int row, int column) { return f->model->data(f->model->index(row, column)).toString(); }

} // namespace

// Each test writes its files into a per-test folder, opens them through open(), and queues dialog
// answers before the step that will ask; cleanup discards any form still open.
class TestReviewFiles : public FormTest {
    Q_OBJECT

    QPointer<FrmReview> form;
    // The folder sits under env, so it can only be used after startFormTest; init creates it.
    QString dir() const { return env->folder.file(QStringLiteral("files")); }
    QString path(const QString& name) const { return dir() + QLatin1Char('/') + name; }

    // Opens the SRT first, then picks its media, then reports undecodable text, so any
    // undecodable-text message comes last; returns null when the file cannot be opened, so
    // QVERIFY(open(...)) fails.
    FrmReview* open(const QString& srt)
    {
        form = new FrmReview(env->services);
        // On failure the form stays in `form`, so cleanup still discards it.
        if (!form->openFile(srt))
            return nullptr;
        form->chooseMedia();
        form->reportUnreadable();
        return form;
    }
    void close()
    {
        // QPointer reads null once the form is deleted, so discard is only called on a live form.
        if (form)
            form->discard();
        // Cleared so a later close(), e.g. from cleanup, does nothing.
        form = nullptr;
    }

private slots:
    void init()
    {
        startFormTest();
        QDir().mkpath(dir());
    }
    // The form is discarded before endFormTest, so the environment it uses outlives it.
    void cleanup()
    {
        close();
        endFormTest();
    }

    void eachFileOpensWithItsOwnMedia()
    {
        // One SRT with a video beside it, the other with a sound file.
        QVERIFY(writeAll(path("one.srt"), kLatin));
        // one.srt has both a video and a sound file with its base name, to show which one is
        // preferred.
        QVERIFY(writeAll(path("one.mkv"), "video"));
        QVERIFY(writeAll(path("one.mp3"), "sound"));
        QVERIFY(writeAll(path("two.srt"), kLatin));
        QVERIFY(writeAll(path("two.wav"), "sound"));
        QVERIFY(open(path("one.srt")));
        QCOMPARE(env->lastPlayer()->url(), path("one.mkv")); // the video first
        close();
        QVERIFY(open(path("two.srt")));
        QCOMPARE(env->lastPlayer()->url(), path("two.wav"));
        close();
        // Opened again, the first finds its own media, not the last one played.
        QVERIFY(open(path("one.srt")));
        QCOMPARE(env->lastPlayer()->url(), path("one.mkv"));
        // No dialog was raised in any of the three opens: each media file was found by its name
        // alone.
        QVERIFY(env->dialogs.calls.empty());
    }

    void mediaChosenByHandIsRememberedForThatFileOnly()
    {
        QVERIFY(writeAll(path("one.srt"), kLatin));
        QVERIFY(writeAll(path("elsewhere.mp4"), "video"));
        QVERIFY(writeAll(path("two.srt"), kLatin));
        QVERIFY(writeAll(path("two.mp4"), "video"));
        // one.srt has no media with its own name, so chooseMedia asks; this queues the path the
        // open dialog will return.
        env->dialogs.answerOpen(path("elsewhere.mp4"));
        QVERIFY(open(path("one.srt")));
        QCOMPARE(env->lastPlayer()->url(), path("elsewhere.mp4"));
        close();
        QVERIFY(open(path("two.srt")));
        QCOMPARE(env->lastPlayer()->url(), path("two.mp4"));
        close();
        // Both stay among the recent files, each with its own media: the
        // first finds the one chosen for it by hand without asking again.
        QVERIFY(open(path("one.srt")));
        QCOMPARE(env->lastPlayer()->url(), path("elsewhere.mp4"));
        // The one queued answer was used by the first open, and the third open raised no dialog it
        // would have needed.
        QVERIFY(env->dialogs.allAnswersUsed());
    }

    void aWesternFileShowsItsLettersAndSavesUnchanged()
    {
        QVERIFY(writeAll(path("latin.srt"), kLatin));
        QVERIFY(writeAll(path("latin.mp4"), "video"));
        FrmReview* f = open(path("latin.srt"));
        QVERIFY(f);
        QCOMPARE(cell(f, 1, ReviewTableModel::TextColumn), QStringLiteral("L'été dernier à Besançon"));
        QCOMPARE(f->document.document().encoding, ImportEncoding::Windows1252);
        env->dialogs.answerMessage(MsgResult::Ok); // 保存成功
        QVERIFY(f->save());
        // Byte-for-byte equality shows the save re-encodes in the detected encoding and keeps the
        // CRLF line ends.
        QCOMPARE(readAll(path("latin.srt")), kLatin);
    }

    void undecodableBytesAreReportedAndKept()
    {
        // A GBK file with half a character at the end of its first text line.
        const QByteArray bytes = "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + encodeGbk(QStringLiteral("你好")) +
                                 "\x81\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n" +
                                 encodeGbk(QStringLiteral("再见")) + "\r\n\r\n";
        // The trailing 0x81 starts a double-byte character that has no second byte before the line
        // end.
        QVERIFY(writeAll(path("gbk.srt"), bytes));
        QVERIFY(writeAll(path("gbk.mp4"), "video"));
        // Queued before open() because reportUnreadable shows its message during the open.
        env->dialogs.answerMessage(MsgResult::Ok);
        FrmReview* f = open(path("gbk.srt"));
        QVERIFY(f);
        // Exactly one message: the count is 1 for the one damaged place, and no media or other
        // question came before it.
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("有1处文字无法按GBK解码，请检查编码")});
        // Another entry changed: the damaged one is written as it was read.
        QVERIFY(f->document.setText(1, QStringLiteral("回见")));
        // Answers the message shown after a successful save.
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->save());
        const QByteArray written = readAll(path("gbk.srt"));
        // Everything before "2\r\n" is the whole first entry, stray byte included; the file must
        // start with it unchanged.
        QVERIFY(written.startsWith(bytes.first(bytes.indexOf("2\r\n"))));
        QVERIFY(written.contains(encodeGbk(QStringLiteral("回见"))));
    }

    void reopeningInAnotherEncodingLeavesTheFileAlone()
    {
        const QByteArray big5 = "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xA7\x41\xA6\x6E\r\n\r\n"; // 你好 in Big5
        QVERIFY(writeAll(path("tw.srt"), big5));
        QVERIFY(writeAll(path("tw.mp4"), "video"));
        FrmReview* f = open(path("tw.srt"));
        QVERIFY(f);
        QCOMPARE(f->document.document().encoding, ImportEncoding::Big5);
        QCOMPARE(cell(f, 0, ReviewTableModel::TextColumn), QStringLiteral("你好"));
        // Forcing GBK reads the same Big5 bytes as other characters, so the cell no longer
        // matches.
        QVERIFY(f->reopenWithEncoding(EncodingChoice::Gbk));
        QCOMPARE(f->document.document().encoding, ImportEncoding::Gbk);
        QVERIFY(cell(f, 0, ReviewTableModel::TextColumn) != QStringLiteral("你好"));
        // Auto returns to detection, which again chooses Big5.
        QVERIFY(f->reopenWithEncoding(EncodingChoice::Auto));
        QCOMPARE(cell(f, 0, ReviewTableModel::TextColumn), QStringLiteral("你好"));
        // No answer was queued: reopening an unedited document asks nothing and does not write the
        // file.
        QCOMPARE(readAll(path("tw.srt")), big5);
    }

    void reopeningAfterAnEditAsksFirst()
    {
        QVERIFY(writeAll(path("latin.srt"), kLatin));
        QVERIFY(writeAll(path("latin.mp4"), "video"));
        FrmReview* f = open(path("latin.srt"));
        QVERIFY(f);
        QVERIFY(f->document.setText(0, QStringLiteral("changed")));
        // Answers the question about dropping the unsaved edit; Cancel makes the reopen return
        // false and keep the edited text.
        env->dialogs.answerMessage(MsgResult::Cancel);
        QVERIFY(!f->reopenWithEncoding(EncodingChoice::Gbk));
        QCOMPARE(cell(f, 0, ReviewTableModel::TextColumn), QStringLiteral("changed"));
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("校对结果尚未保存，确定要放弃吗？"));
    }

    void textTheEncodingCannotHoldIsNamedBeforeTheWrite_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("UTF-8 taken") << MsgResult::Yes;
        QTest::newRow("declined") << MsgResult::No;
    }

    void textTheEncodingCannotHoldIsNamedBeforeTheWrite()
    {
        QFETCH(MsgResult, answer);
        QVERIFY(writeAll(path("latin.srt"), kLatin));
        QVERIFY(writeAll(path("latin.mp4"), "video"));
        FrmReview* f = open(path("latin.srt"));
        QVERIFY(f);
        QVERIFY(f->document.setText(1, QStringLiteral("夏天")));
        // The first answer goes to the UTF-8 question; only on Yes does a write happen, so the
        // success message needs a second answer.
        env->dialogs.answerMessage(answer);
        if (answer == MsgResult::Yes)
            env->dialogs.answerMessage(MsgResult::Ok);
        // Save reports success only when the switch to UTF-8 is accepted; declining stops it
        // before the write.
        QCOMPARE(f->save(), answer == MsgResult::Yes);
        // The entry at index 1 is named as the 2nd, counting from one, along with the encoding
        // that cannot hold it.
        QCOMPARE(env->dialogs.messageTexts().first(),
                 QStringLiteral("第2条字幕含有Windows-1252无法保存的文字。\n是否改用UTF-8保存？"));
        const SrtReadResult read = parseSrt(readAll(path("latin.srt")));
        if (answer == MsgResult::Yes) {
            // Switching encodings also re-encodes the untouched first entry, which reads back with
            // its letters intact.
            QCOMPARE(read.document.encoding, ImportEncoding::Utf8);
            QCOMPARE(read.document.entries[0].text, QStringLiteral("Déjà vu"));
            QCOMPARE(read.document.entries[1].text, QStringLiteral("夏天"));
        } else {
            // Declining leaves the file exactly as it was written.
            QCOMPARE(readAll(path("latin.srt")), kLatin);
        }
    }

    void aRenumberingIsAnnouncedOnce()
    {
        // Numbers start at 0, not 1.
        const QByteArray fromZero = "0\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                    "1\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"
                                    "2\r\n00:00:05,000 --> 00:00:06,000\r\nc\r\n\r\n";
        QVERIFY(writeAll(path("zero.srt"), fromZero));
        QVERIFY(writeAll(path("zero.mp4"), "video"));
        FrmReview* f = open(path("zero.srt"));
        QVERIFY(f);
        // An edit keeps the file's numbers, without a word.
        QVERIFY(f->document.setText(2, QStringLiteral("C")));
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->save());
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        QVERIFY(readAll(path("zero.srt")).startsWith("0\r\n"));
        // A removal needs new numbers: said once, before the first write.
        QVERIFY(f->document.removeEntry(2));
        // Two answers: one for the renumbering notice, one for the success message.
        env->dialogs.answerMessage(MsgResult::Ok);
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->save());
        // mid(1) skips the first save's message.
        QCOMPARE(env->dialogs.messageTexts().mid(1),
                 (QStringList{QStringLiteral("将重新编号为1..2"), QStringLiteral("保存成功！")}));
        QCOMPARE(readAll(path("zero.srt")), QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n"
                                                       "2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n"));
        // A third save after the renumbering brings only the success message: four in all across
        // the three saves.
        QVERIFY(f->document.setText(0, QStringLiteral("A")));
        env->dialogs.answerMessage(MsgResult::Ok);
        QVERIFY(f->save());
        QCOMPARE(env->dialogs.messageTexts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(env->dialogs.messageTexts().size(), 4);
    }
};

QTEST_MAIN(TestReviewFiles)
#include "test_review_files.moc"
