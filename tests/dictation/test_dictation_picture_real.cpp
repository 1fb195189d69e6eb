// A new dictation shows the video's picture: step 1 -> 下一步 with a colour
// test pattern, in real X windows with the real libmpv player, several times
// over, and the player's video area on the screen is not black.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Share of the pixels in `image` that are clearly not black.
double litShare(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return 0;
    qint64 lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > 90)
                ++lit;
        }
    return double(lit) / (qint64(image.width()) * image.height());
}

// What the screen shows where `area` is, as the user sees it.
QImage onScreen(QWidget* area)
{
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    QScreen* screen = area->screen();
    return screen->grabWindow(0, at.x(), at.y(), area->width(), area->height()).toImage();
}

} // namespace

class TestDictationPictureReal : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaFolder> media;
    QString video;

private slots:
    void initTestCase()
    {
        useCNumericLocale();
        media = std::make_unique<MediaFolder>();
        video = media->video(30);
        QVERIFY2(!video.isEmpty(), qPrintable(media->lastError()));
    }

    // The program's own player options (only without a sound device), so the
    // video output is chosen as it is for a user.
    void newDictationShowsPicture_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("program's video output") << QStringList{QStringLiteral("ao=null")};
        QTest::newRow("x11 video output") << realPlayerOptions();
    }

    void newDictationShowsPicture()
    {
        QFETCH(QStringList, options);
        FakeEnv env;
        RealPlayers players(options);
        Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
        Navigator nav(services);
        nav.onQuit = [] {};
        nav.start();
        QVERIFY(QTest::qWaitForWindowExposed(nav.mainMenu()));

        constexpr int kTries = 6;
        QStringList failures;
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            nav.mainMenu()->CmdLrcMakeB->click();
            auto* step1 = qobject_cast<FrmLrcMake_1*>(nav.current());
            QVERIFY(step1);
            QVERIFY(QTest::qWaitForWindowExposed(step1));
            step1->TxtFile->setText(video);
            step1->CmdNext->click();
            flushDeletes();
            auto* step2 = qobject_cast<FrmLrcMake_2*>(nav.current());
            QVERIFY2(step2, "step 2 opens");
            QVERIFY(QTest::qWaitForWindowExposed(step2));

            QWidget* player = step2->MediaPlayer1->widget();
            auto* play = player->findChild<QToolButton*>(QStringLiteral("playButton"));
            auto* area = player->findChild<QWidget*>(QStringLiteral("videoArea"));
            QVERIFY(play && area);
            play->click();
            QVERIFY(QTest::qWaitFor([&] { return step2->MediaPlayer1->currentPosition() > 1.0; }, 10000));
            // The first frames may take a moment to reach the window.
            double share = 0;
            QTest::qWaitFor([&] { return (share = litShare(onScreen(area))) > 0.5; }, 3000);
            if (share <= 0.5)
                failures << QStringLiteral("try %1: %2% lit").arg(attempt).arg(qRound(share * 100));

            // Paused, the picture stays.
            step2->MediaPlayer1->pause();
            QTest::qWait(300);
            const double pausedShare = litShare(onScreen(area));
            if (pausedShare <= 0.5)
                failures << QStringLiteral("try %1, paused: %2% lit").arg(attempt).arg(qRound(pausedShare * 100));

            env.dialogs.answerMessage(MsgResult::Yes);
            QVERIFY(step2->close());
            flushDeletes();
            QVERIFY(QTest::qWaitForWindowExposed(nav.mainMenu()));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QVERIFY(!env.dialogs.unexpected);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDictationPictureReal test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_dictation_picture_real.moc"
