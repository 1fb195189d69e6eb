// A subtitle file that lies beside the media (same base name) is not shown
// by the marking forms' player: in a real window with libmpv, the player's
// picture grabbed from the screen holds the plain video and no subtitle
// text. A player told to load such files shows it, so the check can see one.
#include "dictation/frmlrcmake2.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt2.h"
#include "window/texts.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Pixels of the subtitle's white letters; the video is plain blue.
int whitePixels(const QImage& image)
{
    // Counts pixels whose three channels are each above 180; the blue of the video has low red and
    // green, so none of its pixels count.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() > 180 && c.blue() > 180;
        }
    return n;
}

// Share of the pixels that are the video's blue.
double blueShare(const QImage& image)
{
    // A pixel counts as the video's blue when its blue channel is above 150 and its red and green
    // are below 80.
    qint64 blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 80 && c.green() < 80;
        }
    // A null image gives 0 instead of a division by zero, and the pixel count is computed in 64
    // bits.
    return image.isNull() ? 0 : double(blue) / (qint64(image.width()) * image.height());
}

// Grabs the real screen pixels at the widget's global position, so what the player actually drew
// there is judged, not what Qt would render for the widget itself.
QImage onScreen(QWidget* area)
{
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    return area->screen()->grabWindow(0, at.x(), at.y(), area->width(), area->height()).toImage();
}

// Which marking form hosts the player under test.
enum class Where { Timing, Dictation };

} // namespace

Q_DECLARE_METATYPE(Where)

class TestNoStraySubtitlesReal : public QObject {
    Q_OBJECT

private slots:
    // libmpv needs the C numeric locale, so the locale is set once before any player is created.
    void initTestCase() { useCNumericLocale(); }

    void sameNameSubtitleIsNotShown_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<QStringList>("extra"); // options on top of the program's
        QTest::addColumn<bool>("shown");
        QTest::newRow("timing form") << Where::Timing << QStringList() << false;
        QTest::newRow("dictation form") << Where::Dictation << QStringList() << false;
        // The control row: with these extra options the player loads film.srt, so the white-pixel
        // check is shown to be able to see a subtitle.
        QTest::newRow("a player told to load it shows it")
            << Where::Dictation
            << QStringList{QStringLiteral("autoload-files=yes"), QStringLiteral("sub-auto=exact"),
                           QStringLiteral("sid=auto")}
            << true;
    }

    void sameNameSubtitleIsNotShown()
    {
        QFETCH(Where, where);
        QFETCH(QStringList, extra);
        QFETCH(bool, shown);
        MediaFolder media;
        // A six-second 320x240 plain blue video with a 440 Hz tone, MPEG-4 video and PCM audio in
        // Matroska; -shortest stops at the end of the shorter stream.
        const QString video = media.ffmpeg(QStringLiteral("film.mkv"),
                                           {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("color=c=blue:s=320x240:r=25:d=6"), QStringLiteral("-f"),
                                            QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-c:v"),
                                            QStringLiteral("mpeg4"), QStringLiteral("-c:a"),
                                            QStringLiteral("pcm_s16le"), QStringLiteral("-shortest")});
        // An empty path means ffmpeg failed; the error it gave is shown in the failure.
        QVERIFY2(!video.isEmpty(), qPrintable(media.lastError()));
        // Same base name as the video, and its one entry runs from 0 to 30 s, longer than the
        // video, so a loaded subtitle would be on screen at any moment of playback.
        media.file(QStringLiteral("film.srt"), "1\r\n00:00:00,000 --> 00:00:30,000\r\nWWWW WWWW WWWW\r\n\r\n");

        FakeEnv env;
        // The extra options of the row are added after the program's own player options.
        RealPlayers players(realPlayerOptions() + extra);
        Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
        Form* form = nullptr;
        MediaPlayer* player = nullptr;
        if (where == Where::Timing) {
            // The timing form is given a makesrt.tmp work file before it is built.
            writeAll(env.folder.file(QStringLiteral("makesrt.tmp")), "a\r\n");
            auto* f = new FrmSrt_2(services);
            form = f;
            player = f->MediaPlayer1;
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f));
            // The media comes from the fake open dialog; Start then sets playback going.
            env.dialogs.answerOpen(video);
            f->CmdOpenMedia->click();
            f->CmdStart->click();
        } else {
            // The dictation form gets the video directly, with no handover.
            auto* f = new FrmLrcMake_2(services, video, handover::kNone);
            form = f;
            player = f->MediaPlayer1;
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f));
            QVERIFY(player->play());
        }
        // Waits up to 10 s for playback to pass 1 s, when the subtitle would already be due.
        QVERIFY(QTest::qWaitFor([&] { return player->currentPosition() > 1.0; }, 10000));
        QWidget* area = player->widget()->findChild<QWidget*>(QStringLiteral("videoArea"));
        QVERIFY(area);
        QImage picture;
        // The picture is on the screen (mostly blue) before it is judged.
        QVERIFY(QTest::qWaitFor([&] { return blueShare(picture = onScreen(area)) > 0.5; }, 5000));
        if (shown)
            QVERIFY(QTest::qWaitFor([&] { return whitePixels(picture = onScreen(area)) > 30; }, 3000));
        else {
            // Half a second more gives a late subtitle time to appear, and then exactly zero white
            // pixels are required.
            QTest::qWait(500);
            picture = onScreen(area);
            QVERIFY2(whitePixels(picture) == 0,
                     qPrintable(QStringLiteral("%1 white pixels").arg(whitePixels(picture))));
        }
        // The form is discarded and its deferred deletions are run while env and players, both
        // declared in this function, still exist.
        form->discard();
        flushDeletes();
    }
};

QTEST_MAIN(TestNoStraySubtitlesReal)
#include "test_no_stray_subtitles_real.moc"
