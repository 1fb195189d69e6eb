// 显示字幕 for real: the review form's libmpv player draws the entries over
// the video, or over a black picture for an audio file. The video area is grabbed from the screen: its subtitle region
// holds white letters, changes when an entry's text changes, and is plain
// video again when the check box is off.
#include "review/frmreview.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

bool isWhite(const QColor& c) { return c.red() > 180 && c.green() > 180 && c.blue() > 180; }

int whitePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += isWhite(image.pixelColor(x, y));
    return n;
}

bool isBlue(const QColor& c) { return c.blue() > 150 && c.red() < 80 && c.green() < 80; }
bool isBlack(const QColor& c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; }

// Share of the pixels that are the picture's own colour.
double share(const QImage& image, bool (*colour)(const QColor&))
{
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += colour(image.pixelColor(x, y));
    return image.isNull() ? 0 : double(n) / (qint64(image.width()) * image.height());
}

// Pixels whose whiteness differs between two pictures of the same size.
int whiteDifference(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            n += isWhite(a.pixelColor(x, y)) != isWhite(b.pixelColor(x, y));
    return n;
}

QImage onScreen(QWidget* area)
{
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    return area->screen()->grabWindow(0, at.x(), at.y(), area->width(), area->height()).toImage();
}

// The lower third of the picture, where a player puts subtitles.
QImage subtitleRegion(QWidget* area)
{
    const QImage all = onScreen(area);
    return all.copy(0, all.height() * 2 / 3, all.width(), all.height() - all.height() * 2 / 3);
}

} // namespace

class TestReviewSubtitlesReal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useCNumericLocale(); }

    void subtitlesFollowTheEntries_data()
    {
        QTest::addColumn<bool>("withVideo");
        QTest::newRow("over a blue video") << true;
        QTest::newRow("over an audio file's black picture") << false;
    }

    void subtitlesFollowTheEntries()
    {
        QFETCH(bool, withVideo);
        MediaFolder media;
        QStringList args;
        if (withVideo)
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("color=c=blue:s=480x270:r=25:d=30") << QStringLiteral("-c:v")
                 << QStringLiteral("mpeg4");
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=30") << QStringLiteral("-c:a")
             << QStringLiteral("pcm_s16le") << QStringLiteral("-shortest");
        const QString video = media.ffmpeg(withVideo ? QStringLiteral("film.mkv") : QStringLiteral("film.wav"), args);
        QVERIFY2(!video.isEmpty(), qPrintable(media.lastError()));
        bool (*picture)(const QColor&) = withVideo ? isBlue : isBlack;
        const QString srt = media.file(QStringLiteral("film.srt"), "1\r\n00:00:00,000 --> 00:00:29,000\r\nWWW\r\n\r\n"
                                                                   "2\r\n00:00:29,500 --> 00:00:30,000\r\nend\r\n\r\n");

        FakeEnv env;
        RealPlayers players;
        Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
        QPointer<FrmReview> f = new FrmReview(services);
        QVERIFY(f->openFile(srt));
        f->resize(1200, 950); // a video area large enough for readable letters
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->chooseMedia(); // the media beside it
        QVERIFY(f->ChkSubtitles->isChecked());
        QVERIFY(f->MediaPlayer1->play());
        QVERIFY(QTest::qWaitFor([&] { return f->MediaPlayer1->currentPosition() > 0.5; }, 10000));
        QWidget* area = f->MediaPlayer1->widget()->findChild<QWidget*>(QStringLiteral("videoArea"));
        QVERIFY(area);
        QVERIFY(QTest::qWaitFor([&] { return share(onScreen(area), picture) > 0.5; }, 5000));

        // The short text is drawn.
        QImage before;
        QVERIFY2(QTest::qWaitFor([&] { return whitePixels(before = subtitleRegion(area)) > 20; }, 5000),
                 "the entry's text is drawn over the picture");
        const int shortText = whitePixels(before);

        // A longer text in the table: the region changes (more letters).
        f->document.setText(0, QStringLiteral("WWW MMM WWW MMM"));
        QImage after;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         after = subtitleRegion(area);
                         return whiteDifference(before, after) > 50 && whitePixels(after) > shortText * 2;
                     },
                     5000),
                 qPrintable(QStringLiteral("white %1 then %2").arg(shortText).arg(whitePixels(after))));

        // Switched off: the plain picture where the letters were.
        f->ChkSubtitles->click();
        QVERIFY2(QTest::qWaitFor([&] { return whitePixels(subtitleRegion(area)) == 0; }, 5000),
                 "the subtitles vanish when switched off");
        QVERIFY(share(onScreen(area), picture) > 0.5);
        // And back.
        f->ChkSubtitles->click();
        QVERIFY(QTest::qWaitFor([&] { return whitePixels(subtitleRegion(area)) > shortText * 2; }, 5000));

        f->discard();
        flushDeletes();
    }
};

QTEST_MAIN(TestReviewSubtitlesReal)
#include "test_review_subtitles_real.moc"
