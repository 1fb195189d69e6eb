// A progress file is something anyone can hand the user. Whatever its media
// line says, resuming it fetches nothing from the network and runs nothing:
// the dictation resumes with its entries, and the media is unplayable.
#include "app/navigator.h"
#include "dictation/frmlrcmake2.h"
#include "formats/textfile.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QFile>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestHostileMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCNumericLocale(); }

    void resumeRefusesRemoteMedia_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("http url") << "http";
        QTest::newRow("ytdl text") << "ytdl";
        QTest::newRow("edl text") << "edl";
        QTest::newRow("local playlist pointing at http") << "playlist";
    }

    void resumeRefusesRemoteMedia()
    {
        QFETCH(QString, kind);
        // The listener counts incoming connections; any connection at all fails the row at the
        // end.
        LoopbackListener listener;
        QVERIFY(listener.isListening());
        MediaFolder media;

        QString mediaLine;
        if (kind == QLatin1String("http"))
            mediaLine = listener.url(QStringLiteral("/lesson.mp4"));
        else if (kind == QLatin1String("ytdl"))
            mediaLine = QStringLiteral("ytdl://") + listener.url(QStringLiteral("/watch"));
        else if (kind == QLatin1String("edl"))
            mediaLine = QStringLiteral("edl://") + listener.url(QStringLiteral("/a.mp4")) + QStringLiteral(",0,5");
        else
            mediaLine = media.file(QStringLiteral("list.m3u"),
                                   "#EXTM3U\n" + listener.url(QStringLiteral("/remote.mp4")).toUtf8() + "\n");
        QVERIFY(!mediaLine.isEmpty());

        const QString progress = media.filePath(QStringLiteral("hostile.wz"));
        // The progress file is GBK, like the program's own files: the header and the hostile media
        // line, three number lines, then one SRT entry under # Subtitle Info.
        writeAll(progress, encodeGbk(QStringLiteral(" 2\r\n") + mediaLine +
                                     QStringLiteral("\r\n 0 \r\n 1 \r\n 3.5 \r\n\r\n# Subtitle Info\r\n"
                                                    "1\r\n00:00:01.000 --> 00:00:02.000\r\nhello\r\n\r\n")));

        // The players are real, so it is the actual player that must decline to fetch; the other
        // services are fakes.
        RealPlayers players;
        ScriptedDialogs dialogs;
        FakeKeys keys;
        TempAppFolder folder;
        LastFolders lastFolders;
        FakeSettings settings;
        Services services{players, dialogs, keys, folder, lastFolders, settings};
        Navigator nav(services);
        nav.onQuit = [] {};
        nav.start();

        // The open dialog is answered with the hostile progress file before resume() asks for it.
        dialogs.answerOpen(progress);
        nav.resume();

        auto* form = qobject_cast<FrmLrcMake_2*>(nav.current());
        QVERIFY2(form, "the dictation resumes despite its media line");
        QCOMPARE(dialogs.calls.back().text, QStringLiteral("进度读取完成！\r读入的最后一行字幕是：hello"));
        // The media line is kept verbatim, neither rewritten nor dropped.
        QCOMPARE(form->MediaPlayer1->url(), mediaLine);
        QVERIFY2(!form->MediaPlayer1->play(), "the media is reported as unplayable");
        // srt.tmp receives the entry section alone, without the header lines.
        QCOMPARE(readAll(folder.file(QStringLiteral("srt.tmp"))),
                 QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\nhello\r\n\r\n"));

        // The wait leaves time for any delayed fetch to reach the listener before the count is
        // checked.
        QTest::qWait(1500);
        QCOMPARE(listener.connections(), 0);
        form->discard();
    }
};

QTEST_MAIN(TestHostileMedia)
#include "test_hostile_media.moc"
