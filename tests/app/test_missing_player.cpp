// The real player on a machine without libmpv: the loader is pointed at a
// library that does not exist, as on a system where libmpv is missing.
#include "dictation/frmlrcmake1.h"
#include "platform/mpvloader.h"
#include "platform/mpvplayer.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "timing/frmsrt2.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <clocale>

using namespace velmora;
using namespace velmora::test;

class TestMissingPlayer : public QObject {
    Q_OBJECT

    const QString kMissing = QStringLiteral("缺少播放组件，无法播放音、视频文件！");

private slots:
    void initTestCase()
    {
        loadMpvLibraryForTests("libvelmora-no-such-player.so.0");
        std::setlocale(LC_NUMERIC, "C");
    }

    // Told once, by the first player that tries, and no file is blamed: not
    // on a second choice, not by a player of another form.
    void saidOnceInsteadOfBadFile()
    {
        FakeEnv env;
        MpvPlayerFactory players({}, &env.dialogs);
        Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
        // Files that exist: only libmpv could judge them.
        const QString song = env.folder.file(QStringLiteral("song.mp3"));
        const QString clip = env.folder.file(QStringLiteral("clip.mkv"));
        writeAll(song, "ID3");
        writeAll(clip, "\x1A\x45\xDF\xA3");
        writeAll(env.folder.file(QStringLiteral("makesrt.tmp")), "a\r\n");

        auto* timing = new FrmSrt_2(services);
        timing->show();
        env.dialogs.answerOpen(song);
        timing->CmdOpenMedia->click();
        QCOMPARE(env.dialogs.messageTexts(), QStringList{kMissing});
        const DialogCall& told = env.dialogs.calls.back();
        QCOMPARE(told.icon, MsgIcon::Exclamation);
        QCOMPARE(told.buttons, MsgButtons::Ok);
        QCOMPARE(told.title, QStringLiteral("Velmora"));
        QVERIFY(timing->MediaPlayer1->playerMissing());
        QVERIFY(!timing->CmdStart->isEnabled());

        env.dialogs.answerOpen(clip);
        timing->CmdOpenMedia->click();

        auto* step1 = new FrmLrcMake_1(services);
        step1->show();
        env.dialogs.answerOpen(song);
        step1->CmdBrowse->click();
        QVERIFY(step1->MediaPlayer1->playerMissing());

        QCOMPARE(env.dialogs.messageTexts(), QStringList{kMissing});
        QVERIFY(env.dialogs.allAnswersUsed());
        QVERIFY(!env.dialogs.unexpected);
        delete step1;
        delete timing;
    }

    // A path that is not a file never reaches libmpv: it stays a bad file.
    void notAFileIsStillBad()
    {
        FakeEnv env;
        MpvPlayerFactory players({}, &env.dialogs);
        Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
        writeAll(env.folder.file(QStringLiteral("makesrt.tmp")), "a\r\n");
        auto* timing = new FrmSrt_2(services);
        timing->show();
        env.dialogs.answerOpen(env.folder.file(QStringLiteral("gone.mp3")));
        env.dialogs.answerOpen(std::nullopt);
        env.dialogs.answerOpen(std::nullopt);
        timing->CmdOpenMedia->click();
        QCOMPARE(env.dialogs.messageTexts(), QStringList{QStringLiteral("非法视频/音频文件!")});
        QVERIFY(!timing->MediaPlayer1->playerMissing());
        delete timing;
    }
};

QTEST_MAIN(TestMissingPlayer)
#include "test_missing_player.moc"
