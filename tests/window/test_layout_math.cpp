/*
 * Exercises the layout arithmetic on its own: scaling a size to a percentage of its recorded size,
 * scaling twips by a percentage, half-to-even rounding, twips-to-pixel conversion and its inverse.
 * It also covers splitting an object name into a control name and array index. Results that cannot
 * be formed come back as an empty optional, so those expected columns hold optionals. No widgets
 * are made, so the test runs without a QApplication.
 */
#include "window/layout.h"

#include <QTest>

#include <limits>

using namespace velmora;

// Registers the optional type so QTest can hold it in a data column and compare it.
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class TestLayoutMath : public QObject {
    Q_OBJECT

private slots:
    void percent_data()
    {
        QTest::addColumn<double>("inner");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        // An empty optional marks inputs with no percentage: a zero recorded size or a result
        // beyond 32 bits.
        const auto none = std::optional<std::int32_t>();
        // 693 px recorded = 10395 twips.
        QTest::newRow("same size") << 10395.0 << 10395 << std::optional<std::int32_t>(100);
        QTest::newRow("one pixel narrower") << 10380.0 << 10395 << std::optional<std::int32_t>(99);
        QTest::newRow("one pixel wider") << 10410.0 << 10395 << std::optional<std::int32_t>(100);
        QTest::newRow("half and a bit") << 5190.0 << 10395 << std::optional<std::int32_t>(49);
        QTest::newRow("twice") << 20790.0 << 10395 << std::optional<std::int32_t>(200);
        QTest::newRow("screen wide") << 19200.0 << 10395 << std::optional<std::int32_t>(184);
        QTest::newRow("nothing") << 0.0 << 10395 << std::optional<std::int32_t>(0);
        QTest::newRow("recorded as nothing") << 10395.0 << 0 << none;
        QTest::newRow("half down to even") << 1.125 << 1 << std::optional<std::int32_t>(112);
        QTest::newRow("half up to even") << 1.375 << 1 << std::optional<std::int32_t>(138);
        QTest::newRow("below half") << 0.124 << 1 << std::optional<std::int32_t>(12);
        QTest::newRow("negative truncates toward zero") << -1.0 << 3 << std::optional<std::int32_t>(-33);
        // 3.0e7 × 100 = 3.0e9 exceeds the 32-bit maximum of about 2.147e9, so no value.
        QTest::newRow("too large") << 3.0e7 << 1 << none;
    }
    void percent()
    {
        QFETCH(double, inner);
        QFETCH(int, recorded);
        QFETCH(std::optional<std::int32_t>, expected);
        QCOMPARE(scalePercent(inner, recorded), expected);
    }

    void scaled_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("twips");
        QTest::addColumn<std::optional<std::int32_t>>("expected");
        QTest::newRow("100 keeps") << 100 << 8910 << std::optional<std::int32_t>(8910);
        QTest::newRow("99 of 9000") << 99 << 9000 << std::optional<std::int32_t>(8910);
        // 99 × 1335 = 132165, and divided by 100 that is 1321.65, truncated to 1321.
        QTest::newRow("99 of 1335 truncates") << 99 << 1335 << std::optional<std::int32_t>(1321);
        QTest::newRow("0") << 0 << 1335 << std::optional<std::int32_t>(0);
        QTest::newRow("negative toward zero") << 33 << -101 << std::optional<std::int32_t>(-33);
        QTest::newRow("parked shift") << 50 << 73500 << std::optional<std::int32_t>(36750);
        // 2000000 × 2000000 / 100 = 4e10 lies beyond 32 bits, so an empty optional.
        QTest::newRow("too large") << 2000000 << 2000000 << std::optional<std::int32_t>();
    }
    void scaled()
    {
        QFETCH(int, percent);
        QFETCH(int, twips);
        QFETCH(std::optional<std::int32_t>, expected);
        QCOMPARE(scaleTwips(percent, twips), expected);
    }

    void roundsHalfToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Ties go to the even neighbour, so 0.5 and -0.5 both give 0 while 1.5 and 2.5 both give
        // 2; other values round to nearest.
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("2.4") << 2.4 << 2.0;
        QTest::newRow("2.6") << 2.6 << 3.0;
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
    }
    void roundsHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(roundHalfEven(value), expected);
    }

    void pixels_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("0") << 0 << 0;
        // The rows fit 15 twips a pixel rounded to nearest: 7 / 15 = 0.47 gives 0, 8 / 15 = 0.53
        // gives 1, and 23 / 15 = 1.53 gives 2. Since 15 is odd, no twip count falls exactly on a
        // half.
        QTest::newRow("7 rounds down") << 7 << 0;
        QTest::newRow("8 rounds up") << 8 << 1;
        QTest::newRow("22") << 22 << 1;
        QTest::newRow("23") << 23 << 2;
        QTest::newRow("whole pixel") << 8910 << 594;
        QTest::newRow("-8") << -8 << -1;
        QTest::newRow("-7") << -7 << 0;
        QTest::newRow("parked") << -75000 << -5000;
        // Twice these overflows an int: the conversion works in 64 bits.
        QTest::newRow("largest") << std::numeric_limits<int>::max() << 143165576;
        QTest::newRow("most negative") << std::numeric_limits<int>::min() << -143165577;
    }
    void pixels()
    {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        QCOMPARE(px(twips), pixels);
    }

    void pixelsToTwipsAndBackIsExact()
    {
        // Every pixel value within ±6000 maps to twips and back to itself, so pixel positions
        // survive the round trip unchanged.
        for (int p = -6000; p <= 6000; ++p)
            QCOMPARE(px(pixelsToTwips(p)), p);
    }

    void controlKeys_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index"); // -1: not an array member
        // Only a final underscore followed by digits, with a non-empty base before it, splits off
        // an index; otherwise the whole name stays the control name and there is no index.
        QTest::newRow("plain") << "CmdAdd"
                               << "CmdAdd" << -1;
        QTest::newRow("underscore word") << "Timer_Hotkey"
                                         << "Timer_Hotkey" << -1;
        QTest::newRow("member 0") << "Line1_0"
                                  << "Line1" << 0;
        QTest::newRow("member 12") << "Line1_12"
                                   << "Line1" << 12;
        QTest::newRow("last underscore") << "A_B_2"
                                         << "A_B" << 2;
        QTest::newRow("no base") << "_3"
                                 << "_3" << -1;
        QTest::newRow("trailing underscore") << "Line1_"
                                             << "Line1_" << -1;
    }
    void controlKeys()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        QFETCH(int, index);
        const ControlKey key = controlKey(objectName);
        QCOMPARE(key.name, name);
        // value_or(-1) turns a missing index into the -1 the rows use for non-members.
        QCOMPARE(key.index.value_or(-1), index);
    }
};

QTEST_APPLESS_MAIN(TestLayoutMath)
#include "test_layout_math.moc"
