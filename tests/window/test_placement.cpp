/*
 * Tests two pure placement helpers: placeOnScreen moves a frame of a given size into the available
 * screen area, and centredOver returns the top-left corner that centres a frame over a rectangle.
 * The rows cover frames that lie inside, cross each edge, are exactly as large as, or larger than
 * the area. They also cover an area shifted down by a panel, a screen at negative x, and an
 * unknown (null) area. No window is made, so the test runs without a QApplication.
 */
#include "window/placement.h"

#include <QTest>

using namespace velmora;

class TestPlacement : public QObject {
    Q_OBJECT

private slots:
    void placeOnScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1024, 768);
        // 1024x768 at a scale factor of 2, less a 20 px panel at the top.
        const QRect scaled(0, 10, 512, 374);
        QTest::newRow("inside stays") << screen << QSize(300, 200) << QPoint(100, 50) << QPoint(100, 50);
        QTest::newRow("past the left and top edges") << screen << QSize(300, 200) << QPoint(-30, -80) << QPoint(0, 0);
        // Pulled back to end at the edges: 1024 − 300 = 724 and 768 − 200 = 568.
        QTest::newRow("past the right and bottom edges")
            << screen << QSize(300, 200) << QPoint(900, 700) << QPoint(724, 568);
        QTest::newRow("exactly as large") << screen << QSize(1024, 768) << QPoint(5, -5) << QPoint(0, 0);
        // A wanted y of 0 is above the area, whose top is 10, so it is moved down to 10.
        QTest::newRow("below a panel") << scaled << QSize(297, 197) << QPoint(108, 0) << QPoint(108, 10);
        // A frame 427 high is taller than the 374-high area, so its top is pinned to 10 whether it
        // was wanted above the area or below it.
        QTest::newRow("taller than the screen: top on it")
            << scaled << QSize(398, 427) << QPoint(57, -21) << QPoint(57, 10);
        QTest::newRow("taller, wanted lower: top on it")
            << scaled << QSize(398, 427) << QPoint(57, 200) << QPoint(57, 10);
        QTest::newRow("wider and taller: top-left on it")
            << scaled << QSize(649, 421) << QPoint(-68, -18) << QPoint(0, 10);
        // Width 600 exceeds 512, so x goes to 0. Height 100 fits, and y is clamped so the bottom
        // meets the area's: 10 + 374 − 100 = 284.
        QTest::newRow("wider only") << scaled << QSize(600, 100) << QPoint(-44, 400) << QPoint(0, 284);
        // x −1500 is left of −1280, so it becomes −1280. y 900 + 300 passes 1024, so it becomes
        // 1024 − 300 = 724.
        QTest::newRow("second screen on the left")
            << QRect(-1280, 0, 1280, 1024) << QSize(400, 300) << QPoint(-1500, 900) << QPoint(-1280, 724);
        // A null area means no screen is known, and the wanted point is returned unchanged.
        QTest::newRow("no screen known leaves it")
            << QRect() << QSize(400, 300) << QPoint(-50, -60) << QPoint(-50, -60);
    }

    void placeOnScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, frame);
        QFETCH(QPoint, wanted);
        QFETCH(QPoint, expected);
        QCOMPARE(velmora::placeOnScreen(available, frame, wanted), expected);
    }

    void centredOver_data()
    {
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QSize>("frame");
        QTest::addRow("About over the main menu") << QRect(313, 298, 398, 427) << QSize(338, 196);
        // The odd and even sizes test rounding, because QRect::center uses integer halves.
        QTest::addRow("odd over even") << QRect(0, 0, 400, 300) << QSize(101, 51);
        QTest::addRow("even over odd") << QRect(-7, 3, 401, 301) << QSize(100, 50);
        // A frame larger than what it covers is still centred; the result is not clamped.
        QTest::addRow("larger than what it covers") << QRect(10, 10, 100, 80) << QSize(300, 200);
    }

    void centredOver()
    {
        QFETCH(QRect, over);
        QFETCH(QSize, frame);
        // Rebuilding the frame's rectangle from the returned corner lets the centres be compared
        // directly.
        const QRect placed(velmora::centredOver(over, frame), frame);
        QCOMPARE(placed.center(), over.center());
    }
};

QTEST_APPLESS_MAIN(TestPlacement)
#include "test_placement.moc"
