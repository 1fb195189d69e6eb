// Files made elsewhere in the real program: a Windows-1252 and a Big5 file
// opened, shown in their own letters, saved unchanged byte for byte; two
// files with their own media opened in turn, each playing its own.
#include "formats/srtreader.h"
#include "platform/fonts.h"
#include "review/frmreview.h"
#include "review/reviewtablemodel.h"
#include "tests/support/driver.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Reads a fixture from the folder given at build time by VELMORA_ENCODING_FIXTURES; an unreadable
// file gives an empty array, which the test rejects.
QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(VELMORA_ENCODING_FIXTURES "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Runs the form with real players and then the built program itself, rather than the fake
// environment.
class TestReviewFilesReal : public QObject {
    Q_OBJECT

    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        useCNumericLocale();
        installFontSubstitutions();
        // Points XDG_CONFIG_HOME at the temporary folder for the rest of the run, so configuration
        // looked up through it lands there.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }

    void filesFromElsewhereShowTheirTextAndSaveUnchanged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("truth");
        // Each row pairs an SRT in a legacy encoding with a UTF-8 file holding the text the table
        // must show.
        QTest::newRow("Windows-1252") << "french-windows-1252.srt"
                                      << "french.utf8.txt";
        QTest::newRow("Big5") << "traditional-big5.srt"
                              << "traditional.utf8.txt";
    }

    void filesFromElsewhereShowTheirTextAndSaveUnchanged()
    {
        QFETCH(QString, file);
        QFETCH(QString, truth);
        const QByteArray bytes = fixture(file);
        QVERIFY(!bytes.isEmpty());
        MediaFolder media;
        // A 3-second tone named film.wav, next to film.srt, is what chooseMedia should find; on
        // failure the helper's error is printed.
        QVERIFY2(!media.tone(3, QStringLiteral("film.wav")).isEmpty(), qPrintable(media.lastError()));
        const QString srt = media.file(QStringLiteral("film.srt"), bytes);

        // The table shows what the author wrote.
        {
            // These locals go out of scope at the end of the block, before the real program
            // starts.
            RealPlayers players;
            ScriptedDialogs dialogs;
            FakeKeys keys;
            TempAppFolder folder;
            LastFolders lastFolders;
            FakeSettings settings;
            Services services{players, dialogs, keys, folder, lastFolders, settings};
            QPointer<FrmReview> f = new FrmReview(services);
            QVERIFY(f->openFile(srt));
            f->chooseMedia();
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f));
            // The expected text comes from parsing the UTF-8 file, so the comparison does not
            // depend on the decoder under test.
            const SrtDocument expected = parseSrtText(QString::fromUtf8(fixture(truth))).document;
            QCOMPARE(f->model->rowCount(), int(expected.entries.size()));
            for (int row = 0; row < f->model->rowCount(); ++row)
                QCOMPARE(f->model->data(f->model->index(row, ReviewTableModel::TextColumn)).toString(),
                         expected.entries[size_t(row)].text);
            // No dialog at all: neither a media choice nor an undecodable-text report.
            QVERIFY(dialogs.calls.empty());
            f->discard();
        }

        // The whole program: opened from the main menu, saved with Ctrl+S.
        RealProgram prog{QStringLiteral(VELMORA_EXE)};
        QVERIFY(prog.isValid());
        QVERIFY(prog.start());
        const QString menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog.click(menu, centreOf(480, 4320, 5055, 615))); // 校对已有的SRT字幕文件
        // Fills the open dialog with the SRT's path.
        QVERIFY2(prog.answer(QStringLiteral("打开SRT字幕文件"), srt), "the open dialog takes the path");
        const QString review = prog.findWindow(QStringLiteral("校对字幕 - film.srt"));
        QVERIFY2(!review.isEmpty(), "the review form appears without a question");
        QVERIFY(prog.focus(review));
        // Sends Ctrl+S to the focused review window through xdotool.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        QVERIFY2(prog.answer(QStringLiteral("Velmora")), "保存成功！ is confirmed");
        // The program's save writes back exactly the fixture's bytes.
        QCOMPARE(readAll(srt), bytes);
        QVERIFY(prog.kill());
    }

    void eachFilePlaysItsOwnMedia()
    {
        MediaFolder media;
        QVERIFY(!media.tone(3, QStringLiteral("one.wav")).isEmpty());
        // Tones of 3 and 7 seconds, so each file's media can be told apart by its length.
        QVERIFY(!media.tone(7, QStringLiteral("two.wav")).isEmpty());
        const QByteArray entry = "1\r\n00:00:01,000 --> 00:00:02,000\r\nx\r\n\r\n";
        const QString one = media.file(QStringLiteral("one.srt"), entry);
        const QString two = media.file(QStringLiteral("two.srt"), entry);

        RealPlayers players;
        ScriptedDialogs dialogs;
        FakeKeys keys;
        TempAppFolder folder;
        LastFolders lastFolders;
        // One settings store for the three opens, as one program keeps.
        FakeSettings settings;
        Services services{players, dialogs, keys, folder, lastFolders, settings};
        // one.srt is opened again last, to show it does not pick up two.wav, the media played just
        // before it.
        for (const auto& [srt, seconds] : {std::pair{one, 3.0}, std::pair{two, 7.0}, std::pair{one, 3.0}}) {
            QPointer<FrmReview> f = new FrmReview(services);
            QVERIFY(f->openFile(srt));
            f->chooseMedia();
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f));
            // What the player opened is the sound beside this file: its length tells.
            QTRY_VERIFY_WITH_TIMEOUT(qAbs(f->MediaPlayer1->duration() - seconds) < 0.1, 5000);
            f->discard();
        }
        // Both files found their media by name, with no dialog raised.
        QVERIFY(dialogs.calls.empty());
    }
};

QTEST_MAIN(TestReviewFilesReal)
#include "test_review_files_real.moc"
