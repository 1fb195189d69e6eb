/*
 * Checks how playback positions become hour, minute, second and millisecond fields and then text.
 * Float positions go through dictationSplit and FormatTimeCode, double positions through
 * timingSplit, and FormatTimeParts writes the fields with either '.' or ',' before the
 * milliseconds. The data rows fix truncation instead of rounding, all-zero output for negative,
 * NaN and infinite input, and hours that widen past two digits. Further tests check that a
 * dictation entry's time line matches the clock text and that partsEarlier compares fields with
 * hours first.
 */
#include "formats/srt.h"
#include "formats/textfile.h"
#include "formats/timecode.h"

#include <QtTest>

using namespace velmora;

// Registering TimeParts as a metatype is what lets earlier_data use it as a column type and
// earlier fetch it with QFETCH.
Q_DECLARE_METATYPE(velmora::TimeParts)

class TestTimecode : public QObject {
    Q_OBJECT
private slots:
    void dictationCodes_data();
    void dictationCodes();
    void timingCodes_data();
    void timingCodes();
    void partsText_data();
    void partsText();
    void oneConversionEverywhere();
    void splitsKeepTheirParts();
    void earlier_data();
    void earlier();
};

void TestTimecode::dictationCodes_data()
{
    QTest::addColumn<float>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0f << "00:00:00.000";
    // Half a millisecond is truncated to zero milliseconds, not rounded up to one.
    QTest::newRow("half a millisecond") << 0.0005f << "00:00:00.000";
    QTest::newRow("1.5") << 1.5f << "00:00:01.500";
    // 2.9999 s gives 2 s and 999 ms; rounding would have carried into the seconds and shown
    // 00:00:03.000.
    QTest::newRow("never rounded up") << 2.9999f << "00:00:02.999";
    QTest::newRow("just below a minute") << 59.9999f << "00:00:59.999";
    QTest::newRow("61.25") << 61.25f << "00:01:01.250";
    // The float nearest 3599.999 lies just above it.
    QTest::newRow("3599.999") << 3599.999f << "00:59:59.999";
    QTest::newRow("one hour") << 3600.0f << "01:00:00.000";
    QTest::newRow("seconds stay below 60") << 3725.5f << "01:02:05.500";
    QTest::newRow("ten hours") << 36000.0f << "10:00:00.000";
    // Hours get at least two digits, never a fixed width: 360000 / 3600 = 100 hours shows as three
    // digits.
    QTest::newRow("hundred hours") << 360000.0f << "100:00:00.000";
    // Held as 12.3459997...
    QTest::newRow("12.346 held below") << 12.346f << "00:00:12.345";
    // Held as 1.5099999...; its fraction times 1000 is 509.99999... in double.
    QTest::newRow("1.51 held below") << 1.51f << "00:00:01.509";
    QTest::newRow("50 ms") << 0.05f << "00:00:00.050";
    // 1969200 / 3600 = 547 whole hours, so the hour field must hold values this large without
    // wrapping.
    QTest::newRow("past the old 16-bit hours") << 1969200.0f << "547:00:00.000";
    // 3.6e9 / 3600 = 1,000,000 hours; the text simply grows to seven hour digits.
    QTest::newRow("a million hours") << 3.6e9f << "1000000:00:00.000";
    // Negative, negative-zero and NaN positions all yield the all-zero text instead of a negative
    // or garbled field.
    QTest::newRow("negative") << -0.5f << "00:00:00.000";
    QTest::newRow("far negative") << -4000.25f << "00:00:00.000";
    QTest::newRow("negative zero") << -0.0f << "00:00:00.000";
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "00:00:00.000";
}

void TestTimecode::dictationCodes()
{
    QFETCH(float, position);
    QFETCH(QString, text);
    QCOMPARE(FormatTimeCode(position), text);
    // Both float paths must produce identical text, so the clock and the split-then-format route
    // cannot drift apart.
    QCOMPARE(FormatTimeParts(dictationSplit(position), QLatin1Char('.')), text);
}

void TestTimecode::timingCodes_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("srt");
    QTest::newRow("zero") << 0.0 << "00:00:00.000"
                          << "00:00:00,000";
    QTest::newRow("half a millisecond") << 0.0005 << "00:00:00.000"
                                        << "00:00:00,000";
    QTest::newRow("5 ms") << 0.005 << "00:00:00.005"
                          << "00:00:00,005";
    QTest::newRow("50 ms") << 0.05 << "00:00:00.050"
                           << "00:00:00,050";
    QTest::newRow("500 ms") << 0.5 << "00:00:00.500"
                            << "00:00:00,500";
    QTest::newRow("1.5") << 1.5 << "00:00:01.500"
                         << "00:00:01,500";
    QTest::newRow("never rounded up") << 2.9999 << "00:00:02.999"
                                      << "00:00:02,999";
    QTest::newRow("just below a minute") << 59.9999 << "00:00:59.999"
                                         << "00:00:59,999";
    QTest::newRow("61.25") << 61.25 << "00:01:01.250"
                           << "00:01:01,250";
    // The double nearest 3599.999 lies just below it, and nothing rounds.
    QTest::newRow("3599.999 held below") << 3599.999 << "00:59:59.998"
                                         << "00:59:59,998";
    QTest::newRow("one hour") << 3600.0 << "01:00:00.000"
                              << "01:00:00,000";
    QTest::newRow("seconds stay below 60") << 3725.5 << "01:02:05.500"
                                           << "01:02:05,500";
    QTest::newRow("ten hours") << 36000.0 << "10:00:00.000"
                               << "10:00:00,000";
    QTest::newRow("hundred hours") << 360000.0 << "100:00:00.000"
                                   << "100:00:00,000";
    // Any negative position, including -1, clamps to zero.
    QTest::newRow("player's -1") << -1.0 << "00:00:00.000"
                                 << "00:00:00,000";
    QTest::newRow("negative") << -12.5 << "00:00:00.000"
                              << "00:00:00,000";
    // An infinite position also yields zeros rather than an overflowing hour count.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "00:00:00.000"
                              << "00:00:00,000";
}

void TestTimecode::timingCodes()
{
    QFETCH(double, position);
    QFETCH(QString, display);
    QFETCH(QString, srt);
    // One split is formatted twice, so the display and SRT texts can differ only in the separator
    // before the milliseconds.
    const TimeParts parts = timingSplit(position);
    QCOMPARE(FormatTimeParts(parts, QLatin1Char('.')), display);
    QCOMPARE(FormatTimeParts(parts, QLatin1Char(',')), srt);
}

void TestTimecode::partsText_data()
{
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("s");
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("never set") << 0.0 << 0.0 << 0.0 << 0.0 << "00:00:00,000";
    QTest::newRow("5 ms") << 0.0 << 0.0 << 0.0 << 5.0 << "00:00:00,005";
    QTest::newRow("50 ms") << 0.0 << 0.0 << 0.0 << 50.0 << "00:00:00,050";
    QTest::newRow("500 ms") << 0.0 << 0.0 << 0.0 << 500.0 << "00:00:00,500";
    // Each field below ten is zero-padded: hours, minutes and seconds to two digits, milliseconds
    // to three.
    QTest::newRow("9 and 10") << 9.0 << 10.0 << 9.0 << 99.0 << "09:10:09,099";
    QTest::newRow("two-digit ms") << 0.0 << 0.0 << 0.0 << 10.0 << "00:00:00,010";
    // Wide hours are written in full, neither truncated nor padded beyond their own digits.
    QTest::newRow("wide hours") << 12345.0 << 59.0 << 59.0 << 999.0 << "12345:59:59,999";
}

void TestTimecode::partsText()
{
    QFETCH(double, h);
    QFETCH(double, m);
    QFETCH(double, s);
    QFETCH(double, ms);
    QFETCH(QString, text);
    QCOMPARE(FormatTimeParts(TimeParts{h, m, s, ms}, QLatin1Char(',')), text);
    QString display = text;
    // The display form is built from the SRT row by swapping the one comma before the milliseconds
    // for a dot.
    display[text.lastIndexOf(QLatin1Char(','))] = QLatin1Char('.');
    QCOMPARE(FormatTimeParts(TimeParts{h, m, s, ms}, QLatin1Char('.')), display);
}

void TestTimecode::oneConversionEverywhere()
{
    // The clock, the mark boxes and the entry's time line all go through the
    // same split: 1.51 s is shown and written alike.
    const float mark = float(1.51); // the clock rounds the player's double
    const QString shown = FormatTimeCode(mark);
    QCOMPARE(shown, QStringLiteral("00:00:01.509"));
    QCOMPARE(FormatTimeParts(dictationSplit(mark), QLatin1Char('.')), shown);
    const QStringList entry = splitLines(decodeGbk(dictationEntry(1, mark, mark, QStringLiteral("x"))));
    QCOMPARE(entry.value(1), shown + QStringLiteral(" --> ") + shown);
}

void TestTimecode::splitsKeepTheirParts()
{
    // 3725.5 s = 1 h (3600) + 2 min (120) + 5 s + 500 ms, whichever split is used.
    QCOMPARE(timingSplit(3725.5), (TimeParts{1, 2, 5, 500}));
    QCOMPARE(dictationSplit(3725.5f), (TimeParts{1, 2, 5, 500}));
    // The int -1 converts to the split's argument type and must produce the default, all-zero
    // TimeParts.
    QCOMPARE(timingSplit(-1), TimeParts{});
    QCOMPARE(dictationSplit(-1), TimeParts{});
    // A default-constructed TimeParts holds zero in all four fields.
    QCOMPARE(TimeParts{}, (TimeParts{0, 0, 0, 0}));
}

void TestTimecode::earlier_data()
{
    QTest::addColumn<TimeParts>("a");
    QTest::addColumn<TimeParts>("b");
    QTest::addColumn<bool>("earlier");
    // The comparison is strict, so equal parts are not earlier.
    QTest::newRow("equal") << TimeParts{0, 1, 2, 3} << TimeParts{0, 1, 2, 3} << false;
    QTest::newRow("ms decides") << TimeParts{0, 1, 2, 3} << TimeParts{0, 1, 2, 4} << true;
    QTest::newRow("ms later") << TimeParts{0, 1, 2, 4} << TimeParts{0, 1, 2, 3} << false;
    // Hours are compared first, so 0:59:59.999 comes before 1:00:00.000 even though every smaller
    // field is larger.
    QTest::newRow("hours first") << TimeParts{0, 59, 59, 999} << TimeParts{1, 0, 0, 0} << true;
    QTest::newRow("hours later") << TimeParts{2, 0, 0, 0} << TimeParts{1, 59, 59, 999} << false;
    QTest::newRow("minutes before seconds") << TimeParts{0, 1, 59, 0} << TimeParts{0, 2, 0, 0} << true;
    QTest::newRow("seconds before ms") << TimeParts{0, 0, 1, 999} << TimeParts{0, 0, 2, 0} << true;
}

void TestTimecode::earlier()
{
    QFETCH(TimeParts, a);
    QFETCH(TimeParts, b);
    QFETCH(bool, earlier);
    QCOMPARE(partsEarlier(a, b), earlier);
}

QTEST_GUILESS_MAIN(TestTimecode)
#include "test_timecode.moc"
