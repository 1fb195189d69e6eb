// Windows open on the screen: the whole program on a 1024x768 X screen at a
// scale factor of 2 (the test runs under its own Xvfb of that size, with
// QT_SCALE_FACTOR=2). Forms that fit lie wholly on the screen, larger ones
// have their top-left corner on it, and the buttons of step 1 can be clicked.
#include "tests/support/driver.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"

#include <QRect>
#include <QTest>

using namespace velmora::test;

namespace {

constexpr int kScale = 2;
const QRect kScreen(0, 0, 1024, 768);

// The window's place on the screen in X pixels; empty when unknown.
QRect geometryOf(const QString& window)
{
    QString out;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out))
        return {};
    QRect r;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            r.moveLeft(value.toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            r.moveTop(value.toInt());
        else if (line.startsWith(QLatin1String("WIDTH=")))
            r.setWidth(value.toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            r.setHeight(value.toInt());
    }
    return r;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A control's centre in X pixels at the scale factor.
QPoint scaled(QPoint p) { return p * kScale; }

// Wholly on the screen when it fits, else its top-left corner on it.
bool onScreen(const QRect& r)
{
    if (r.width() <= kScreen.width() && r.height() <= kScreen.height())
        return kScreen.contains(r);
    return kScreen.contains(r.topLeft()) &&
           (r.width() <= kScreen.width() ? kScreen.contains(QPoint(r.right(), r.top())) : r.left() == 0) &&
           (r.height() <= kScreen.height() ? kScreen.contains(QPoint(r.left(), r.bottom())) : r.top() == 0);
}

} // namespace

class TestPlacementReal : public QObject {
    Q_OBJECT

private slots:
    void formsOpenOnSmallScaledScreen()
    {
        MediaFolder media;
        const QString tone = media.tone(20);
        QVERIFY2(!tone.isEmpty(), qPrintable(media.lastError()));
        RealProgram prog(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog.isValid());
        QVERIFY(prog.start());

        // The main menu (796x854 here) is taller than the screen.
        const QString menu = prog.findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        const QRect menuRect = geometryOf(menu);
        QCOMPARE(menuRect.size(), QSize(398, 427) * kScale);
        QVERIFY2(onScreen(menuRect), qPrintable(describe(menuRect)));

        // About: centred over the menu, and on the screen.
        QVERIFY(prog.click(menu, scaled(centreOf(600, 5280, 1095, 615)))); // 关于
        const QString about = prog.findWindow(QStringLiteral("关于 Velmora"));
        QVERIFY2(!about.isEmpty(), "the About box appears");
        const QRect aboutRect = geometryOf(about);
        QVERIFY2(kScreen.contains(aboutRect), qPrintable(describe(aboutRect)));
        QVERIFY2((aboutRect.center() - menuRect.center()).manhattanLength() <= 2,
                 qPrintable(describe(aboutRect) + QStringLiteral(" over ") + describe(menuRect)));
        QVERIFY(prog.click(about, scaled(centreOf(3993, 2463, 900, 345)))); // 确定
        QVERIFY(QTest::qWaitFor([&] { return prog.findWindow(QStringLiteral("关于 Velmora"), 200).isEmpty(); }, 5000));

        // Step 1 fits: wholly on the screen, and 下一步 answers a click.
        QVERIFY(prog.click(menu, scaled(centreOf(480, 2640, 5055, 615)))); // 我没有字幕文本…
        const QString step1 = prog.findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "step 1 appears");
        const QRect step1Rect = geometryOf(step1);
        QCOMPARE(step1Rect.size(), QSize(297, 216) * kScale);
        QVERIFY2(kScreen.contains(step1Rect), qPrintable(describe(step1Rect)));
        QVERIFY(prog.click(step1, scaled(centreOf(360, 600, 3015, 375)))); // TxtFile
        QVERIFY(prog.type(tone));
        QVERIFY(prog.click(step1, scaled(centreOf(2040, 2460, 975, 375)))); // 下一步

        // Step 2 is larger than the screen: its top-left corner is on it.
        const QString step2 = prog.findWindow(QStringLiteral("SRT字幕边听边做 - Step 2"));
        QVERIFY2(!step2.isEmpty(), "下一步 leads to step 2");
        const QRect step2Rect = geometryOf(step2);
        QVERIFY2(step2Rect.width() > kScreen.width(), qPrintable(describe(step2Rect)));
        QVERIFY2(onScreen(step2Rect), qPrintable(describe(step2Rect)));
    }
};

QTEST_GUILESS_MAIN(TestPlacementReal)
#include "test_placement_real.moc"
