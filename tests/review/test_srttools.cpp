// The review's tools as pure functions: each fix as a table of entries before
// and after with the limits (the gap and 0.5 s caps, several rows chosen,
// nothing to fix), shifts and the two-point map, offsets as people type
// them, the splitting of texts and entries, merging, inserting, and the
// reaction-time estimate.
#include "formats/srttools.h"

#include <QtTest>

using namespace velmora;

namespace {

// Builds a readable entry from its start and end in milliseconds. The default text is one wide
// character, so the rows that leave the text out are about times, not reading speed.
SrtEntry E(qint64 start, qint64 end, const QString& text = QStringLiteral("好"))
{
    SrtEntry e;
    e.startMs = start;
    e.endMs = end;
    e.text = text;
    return e;
}

// Makes an entry marked unreadable. The tables show it as "?", and the fixes, shifts and advances
// are expected to step over it and never edit it.
SrtEntry unreadable()
{
    SrtEntry e;
    e.unreadable = true;
    e.text = QStringLiteral("2\nsoon\nb");
    return e;
}

// Ten wide characters: 1.112 s at 9 a second.
const QString kTen = QStringLiteral("一二三四五六七八九十");
// Eighteen: 2 s at 9 a second.
const QString kEighteen = QStringLiteral("一二三四五六七八九十一二三四五六七八");

// Takes the adult Chinese limits and replaces only the frame rate, because the gap thresholds are
// counted in frames: 2 frames are 83 ms at 24 fps and 80 ms at 25 fps.
ReviewLimits at(double fps)
{
    ReviewLimits l = adultChineseLimits();
    l.frameRate = fps;
    return l;
}

using Entries = std::vector<SrtEntry>;
using Rows = std::vector<qsizetype>;

// The entries with the edits applied.
Entries applied(Entries entries, const std::vector<TimeEdit>& edits)
{
    // Each edit overwrites both times of its row. The row is used as an index without a check, so
    // these tests rely on the tools naming only rows that exist.
    for (const TimeEdit& t : edits) {
        entries[size_t(t.row)].startMs = t.startMs;
        entries[size_t(t.row)].endMs = t.endMs;
    }
    return entries;
}

// Reduces a table to its times: one "start-end" per entry, or "?" for an unreadable one. A failed
// comparison then prints one readable line, and texts play no part in it.
QString describe(const Entries& entries)
{
    QStringList parts;
    for (const SrtEntry& e : entries)
        parts << (e.unreadable ? QStringLiteral("?") : QStringLiteral("%1-%2").arg(e.startMs).arg(e.endMs));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// These types travel through QTest data columns, and addColumn and QFETCH can only hold types
// registered as metatypes.
Q_DECLARE_METATYPE(velmora::TimingFix)
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(Rows)

class TestSrtTools : public QObject {
    Q_OBJECT
private slots:
    void fixes_data();
    void fixes();
    void nothingToFixInACleanFile();
    void fixNames();
    void shiftAndRefusal();
    void shiftOfChosenRowsOnly();
    void overlapsOfAShift_data();
    void overlapsOfAShift();
    void twoPointMap();
    void offsets_data();
    void offsets();
    void formattedOffsets();
    void splitTexts_data();
    void splitTexts();
    void splitEntries();
    void mergeEntries();
    void entriesToInsert();
    void reaction_data();
    void reaction();
    void advancedStarts();
};

void TestSrtTools::fixes_data()
{
    // Each row gives the fix, the frame rate, the table before, the rows asked about and the table
    // expected after. fixes() derives the edits and checks them against that table.
    QTest::addColumn<TimingFix>("fix");
    QTest::addColumn<double>("fps");
    QTest::addColumn<Entries>("before");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Entries>("after");
    // An empty row list stands for every row. In the first row below, ten characters at 9 a second
    // need 1112 ms, so the end moves from 2000 to 2112.
    const Rows all;

    // 延长过快字幕: minimum gap 83 ms at 24 fps.
    QTest::newRow("fast: to the time its text needs")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(1000, 2000, kTen), E(5000, 6000)} << all
        << Entries{E(1000, 2112, kTen), E(5000, 6000)};
    // Eighteen characters would need 2 s and end at 3000, but an end may move at most 500 ms
    // later, so it stops at 2500.
    QTest::newRow("fast: at most 0.5 s later")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(1000, 2000, kEighteen), E(5000, 6000)} << all
        << Entries{E(1000, 2500, kEighteen), E(5000, 6000)};
    // The next start, 2150, less the 83 ms gap gives 2067. That is earlier than the 0.5 s cap, so
    // it sets the end.
    QTest::newRow("fast: never closer than the gap")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(1000, 2000, kEighteen), E(2150, 3000)} << all
        << Entries{E(1000, 2067, kEighteen), E(2150, 3000)};
    // 2050 less 83 is 1967, which is already before the current end of 2000. This fix never pulls
    // an end earlier, so the entry is unchanged.
    QTest::newRow("fast: no room, unchanged")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(1000, 2000, kEighteen), E(2050, 3000)} << all
        << Entries{E(1000, 2000, kEighteen), E(2050, 3000)};
    QTest::newRow("fast: the last entry, no next")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(0, 500), E(1000, 2000, kTen)} << all
        << Entries{E(0, 500), E(1000, 2112, kTen)};
    // The limit comes from the next readable entry: 2200 less 83 is 2117.
    QTest::newRow("fast: an unreadable block is looked past")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(1000, 2000, kEighteen), unreadable(), E(2200, 3000)} << all
        << Entries{E(1000, 2117, kEighteen), unreadable(), E(2200, 3000)};
    // Nine characters in exactly 1 s is 9.0 a second, the limit itself, and that counts as
    // allowed.
    QTest::newRow("fast: 9.0 a second is not too fast")
        << TimingFix::ExtendTooFast << 24.0 << Entries{E(1000, 2000, QStringLiteral("一二三四五六七八九"))} << all
        << Entries{E(1000, 2000, QStringLiteral("一二三四五六七八九"))};
    // Rows 0 and 2 are extended to 2112 and 8112, as in the first case. Rows 1 and 3 are just as
    // fast but stay, because they were not chosen.
    QTest::newRow("fast: several rows chosen, only those")
        << TimingFix::ExtendTooFast << 24.0
        << Entries{E(1000, 2000, kTen), E(4000, 5000, kTen), E(7000, 8000, kTen), E(10000, 11000, kTen)} << Rows{0, 2}
        << Entries{E(1000, 2112, kTen), E(4000, 5000, kTen), E(7000, 8112, kTen), E(10000, 11000, kTen)};

    // 合并短间隔: below 12 frames (500 ms at 24 fps) closed to 2 frames (83 ms).
    QTest::newRow("gap: 0.3 s closed") << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2000), E(2300, 3000)}
                                       << all << Entries{E(1000, 2217), E(2300, 3000)};
    // The 499 ms gap is under 12 frames, so the end moves to 2499 less 83, which is 2416. The gap
    // from 3000 to 3500 is exactly 500 ms and is kept.
    QTest::newRow("gap: 0.499 s closed, 0.5 s kept")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2000), E(2499, 3000), E(3500, 4000)} << all
        << Entries{E(1000, 2416), E(2499, 3000), E(3500, 4000)};
    QTest::newRow("gap: already the minimum")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2000), E(2083, 3000)} << all
        << Entries{E(1000, 2000), E(2083, 3000)};
    // A 40 ms gap is below the minimum, so setting it to 83 ms pulls the end back to 2040 less 83,
    // which is 1957.
    QTest::newRow("gap: below the minimum, the end moves earlier")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2000), E(2040, 3000)} << all
        << Entries{E(1000, 1957), E(2040, 3000)};
    // A gap of 0 counts as short: the end becomes 2000 less 83, which is 1917.
    QTest::newRow("gap: touching (0) closed too")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2000), E(2000, 3000)} << all
        << Entries{E(1000, 1917), E(2000, 3000)};
    // Overlapping entries have no gap to close, so this fix leaves them to the overlap fix.
    QTest::newRow("gap: an overlap is not a gap")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2500), E(2000, 3000)} << all
        << Entries{E(1000, 2500), E(2000, 3000)};
    // At 25 fps the threshold is 480 ms and the minimum gap is 80 ms. The 490 ms gap is kept, and
    // the 470 ms gap is closed to 3470 less 80, which is 3390.
    QTest::newRow("gap: at 25 fps 12 frames are 480 ms")
        << TimingFix::CloseShortGaps << 25.0 << Entries{E(1000, 2000), E(2490, 3000), E(3470, 4000)} << all
        << Entries{E(1000, 2000), E(2490, 2000 + 1390), E(3470, 4000)};
    // Closing the gap would end the first entry at 7017, longer than the 7 s maximum, so the entry
    // is left as it is.
    QTest::newRow("gap: never longer than 7 s")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(0, 6800), E(7100, 8000)} << all
        << Entries{E(0, 6800), E(7100, 8000)};
    // Row 1 ends at 3300 less 83, which is 3217. Row 3 is the last entry and has no gap after it,
    // and rows 0 and 2 were not chosen.
    QTest::newRow("gap: several rows chosen, only those")
        << TimingFix::CloseShortGaps << 24.0 << Entries{E(1000, 2000), E(2300, 3000), E(3300, 4000), E(4300, 5000)}
        << Rows{1, 3} << Entries{E(1000, 2000), E(2300, 3217), E(3300, 4000), E(4300, 5000)};

    // 消除重叠
    QTest::newRow("overlap: ends the gap before the next start")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(1000, 3500), E(3000, 4000)} << all
        << Entries{E(1000, 2917), E(3000, 4000)};
    // An entry whose end comes before its start is not edited, even though a later entry starts
    // inside its span.
    QTest::newRow("overlap: an end before its start is not guessed at")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(3000, 2500), E(2000, 4000)} << all
        << Entries{E(3000, 2500), E(2000, 4000)};
    // The new end would be 3050 less 83, which is 2967. That is before the entry's own start of
    // 3000, so the entry stays overlapping.
    QTest::newRow("overlap: no room before the next start, left flagged")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(3000, 4000), E(3050, 5000)} << all
        << Entries{E(3000, 4000), E(3050, 5000)};
    // An end equal to the next start is not an overlap, so no gap is forced here.
    QTest::newRow("overlap: touching is no overlap")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(1000, 2000), E(2000, 3000)} << all
        << Entries{E(1000, 2000), E(2000, 3000)};
    // Each overlapping entry is judged against its own successor: 2500 less 83 gives 2417, and
    // 3500 less 83 gives 3417.
    QTest::newRow("overlap: a chain of three")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(1000, 2600), E(2500, 3600), E(3500, 4000)} << all
        << Entries{E(1000, 2417), E(2500, 3417), E(3500, 4000)};
    // Entry 23 (35.5-37.5 s) inside entry 21 (31.5-50.5 s): 21 ends before 22.
    QTest::newRow("overlap: an entry inside a long earlier one")
        << TimingFix::RemoveOverlaps << 24.0
        << Entries{E(31500, 50500), E(33000, 35000), E(35500, 37500), E(51000, 52000)} << all
        << Entries{E(31500, 32917), E(33000, 35000), E(35500, 37500), E(51000, 52000)};
    // Of the entries after row 0, the earliest start is 3000 in row 2, not 4000 in row 1, so the
    // end becomes 2917.
    QTest::newRow("overlap: the earliest later start counts, not the next")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(1000, 9000), E(4000, 5000), E(3000, 3500)} << all
        << Entries{E(1000, 2917), E(4000, 5000), E(3000, 3500)};
    // The end is set from the next readable start: 4000 less 83 is 3917.
    QTest::newRow("overlap: an unreadable block is looked past")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(1000, 5000), unreadable(), E(4000, 6000)} << all
        << Entries{E(1000, 3917), unreadable(), E(4000, 6000)};
    // Only row 1 moves, to 3417. Row 0 still overlaps row 1 because row 0 was not chosen.
    QTest::newRow("overlap: several rows chosen, only those")
        << TimingFix::RemoveOverlaps << 24.0 << Entries{E(1000, 2600), E(2500, 3600), E(3500, 4000)} << Rows{1, 2}
        << Entries{E(1000, 2600), E(2500, 3417), E(3500, 4000)};

    // 最短时长: 0.833 s
    QTest::newRow("short: lengthened to the minimum")
        << TimingFix::MinimumDuration << 24.0 << Entries{E(1000, 1300), E(5000, 6000)} << all
        << Entries{E(1000, 1833), E(5000, 6000)};
    // The minimum duration would end the entry at 1833, but the next start, 1600, less 83 limits
    // it to 1517.
    QTest::newRow("short: as far as the gap allows")
        << TimingFix::MinimumDuration << 24.0 << Entries{E(1000, 1300), E(1600, 3000)} << all
        << Entries{E(1000, 1517), E(1600, 3000)};
    // 1350 less 83 is 1267, which is before the present end of 1300. Nothing would be gained, so
    // nothing is edited.
    QTest::newRow("short: no room, unchanged")
        << TimingFix::MinimumDuration << 24.0 << Entries{E(1000, 1300), E(1350, 3000)} << all
        << Entries{E(1000, 1300), E(1350, 3000)};
    QTest::newRow("short: the last entry") << TimingFix::MinimumDuration << 24.0 << Entries{E(0, 2000), E(3000, 3100)}
                                           << all << Entries{E(0, 2000), E(3000, 3833)};
    // A zero-length entry is not given a length, while the short entry after it is still
    // lengthened to 3833.
    QTest::newRow("short: no time at all is not guessed at")
        << TimingFix::MinimumDuration << 24.0 << Entries{E(1000, 1000), E(3000, 3100)} << all
        << Entries{E(1000, 1000), E(3000, 3833)};
    // Only rows 0 and 3 are raised to the 833 ms minimum, ending at 833 and 6833.
    QTest::newRow("short: several rows chosen, only those")
        << TimingFix::MinimumDuration << 24.0 << Entries{E(0, 100), E(2000, 2100), E(4000, 4100), E(6000, 6100)}
        << Rows{0, 3} << Entries{E(0, 833), E(2000, 2100), E(4000, 4100), E(6000, 6833)};
}

void TestSrtTools::fixes()
{
    QFETCH(TimingFix, fix);
    QFETCH(double, fps);
    QFETCH(Entries, before);
    QFETCH(Rows, rows);
    QFETCH(Entries, after);
    // The limits come from the row's frame rate. The row list is passed on as it is, where empty
    // means every row.
    const std::vector<TimeEdit> edits = timingFixEdits(fix, before, at(fps), rows);
    QCOMPARE(describe(applied(before, edits)), describe(after));
    // Only what changes is named, once, in row order, and texts stay.
    qsizetype changed = 0;
    // The edit list itself is checked as well as the resulting table. Its length must equal the
    // number of entries that differ, so no edit may leave a row as it was.
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i] ? 1 : 0;
    QCOMPARE(qsizetype(edits.size()), changed);
    // Rows must rise strictly, which also rules out naming the same row twice.
    for (size_t i = 1; i < edits.size(); ++i)
        QVERIFY(edits[i - 1].row < edits[i].row);
    // Every fix here moves only ends, so each edit must keep its row's original start.
    for (const TimeEdit& t : edits)
        QCOMPARE(t.startMs, before[size_t(t.row)].startMs);
}

void TestSrtTools::nothingToFixInACleanFile()
{
    const Entries clean{E(1000, 2000, QStringLiteral("你好")), E(3000, 4000, QStringLiteral("再见")),
                        E(5000, 6500, QStringLiteral("谢谢你们"))};
    for (TimingFix fix :
         {TimingFix::ExtendTooFast, TimingFix::CloseShortGaps, TimingFix::RemoveOverlaps, TimingFix::MinimumDuration}) {
        // For each of the four fixes, three inputs must give no edits: a file within every limit,
        // an empty file, and a file holding only an unreadable block.
        QVERIFY(timingFixEdits(fix, clean, at(24)).empty());
        QVERIFY(timingFixEdits(fix, Entries{}, at(24)).empty());
        QVERIFY(timingFixEdits(fix, Entries{unreadable()}, at(24)).empty());
    }
}

void TestSrtTools::fixNames()
{
    QCOMPARE(timingFixName(TimingFix::ExtendTooFast), QStringLiteral("延长过快字幕"));
    QCOMPARE(timingFixName(TimingFix::CloseShortGaps), QStringLiteral("合并短间隔"));
    QCOMPARE(timingFixName(TimingFix::RemoveOverlaps), QStringLiteral("消除重叠"));
    QCOMPARE(timingFixName(TimingFix::MinimumDuration), QStringLiteral("最短时长"));
}

void TestSrtTools::shiftAndRefusal()
{
    const Entries entries{E(500, 1000), unreadable(), E(2000, 3000)};
    // A LinearMap with factor 1 is a plain shift: 500 plus 1250 is 1750. The unreadable row gets
    // no edit.
    MapResult r = mapTimes(entries, LinearMap{1, 1250});
    QCOMPARE(describe(applied(entries, r.edits)), QStringLiteral("1750-2250 ? 3250-4250"));
    QCOMPARE(r.refusedRow, qsizetype(-1));

    // An offset of -500 takes the first start exactly to 0, which is still allowed.
    r = mapTimes(entries, LinearMap{1, -500});
    QCOMPARE(describe(applied(entries, r.edits)), QStringLiteral("0-500 ? 1500-2500"));

    // One millisecond too far: refused, nothing changes, the row is named.
    r = mapTimes(entries, LinearMap{1, -501});
    // A single start below zero rejects the whole map. There are no edits at all, and the result
    // names the first offending row and the start it would have had.
    QVERIFY(r.edits.empty());
    QCOMPARE(r.refusedRow, qsizetype(0));
    QCOMPARE(r.refusedStartMs, qint64(-1));

    // A shift of nothing changes nothing.
    QVERIFY(mapTimes(entries, LinearMap{1, 0}).edits.empty());
}

void TestSrtTools::shiftOfChosenRowsOnly()
{
    const Entries entries{E(500, 1000), E(2000, 3000), E(4000, 5000)};
    const Rows fromSecond{1, 2};
    // Only rows 1 and 2 are shifted. Row 1 starts at 2000 less 1500, which is 500, the same as the
    // untouched row 0's start.
    MapResult r = mapTimes(entries, LinearMap{1, -1500}, fromSecond);
    QCOMPARE(describe(applied(entries, r.edits)), QStringLiteral("500-1000 500-1500 2500-3500"));
    // The first row is not asked about: its start would go below zero.
    r = mapTimes(entries, LinearMap{1, -2500}, fromSecond);
    // At -2500, row 1 would start at -500. Row 0 would go further below zero, but it is not
    // checked because it was not chosen.
    QCOMPARE(r.refusedRow, qsizetype(1));
}

// A shift counts the entries it would make start before an earlier one
// ends; those that already did are not counted again.
void TestSrtTools::overlapsOfAShift_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<qsizetype>("created");
    // Four entries of one second each, with one-second gaps between them.
    const Entries spaced{E(0, 1000), E(2000, 3000), E(4000, 5000), E(6000, 7000)};
    QTest::newRow("all shifted: none") << spaced << qint64(1500) << Rows{} << qsizetype(0);
    // Row 1 moves to 500-1500 and starts before row 0 ends at 1000.
    QTest::newRow("the second onto the first") << spaced << qint64(-1500) << Rows{1} << qsizetype(1);
    // Row 2 moves to 2500, inside the unmoved row 1. Row 3 moves with it and stays clear of row
    // 2's new end of 3500.
    QTest::newRow("from the third on, back onto the second") << spaced << qint64(-1500) << Rows{2, 3} << qsizetype(1);
    // Overlaps are counted in row order. Row 0 becomes 6500-7500, and rows 1, 2 and 3 all start
    // before that end.
    QTest::newRow("the first over the next three") << spaced << qint64(6500) << Rows{0} << qsizetype(3);
    // Row 0 becomes 1000-2000, and row 1 starts at 2000, exactly at that end, which is not
    // counted.
    QTest::newRow("the first onto the second exactly: touching") << spaced << qint64(1000) << Rows{0} << qsizetype(0);
    // Row 1 becomes 36500-37500, wholly inside row 0.
    QTest::newRow("inside a long earlier one")
        << Entries{E(31500, 50500), E(51000, 52000)} << qint64(-14500) << Rows{1} << qsizetype(1);
    const Entries overlapping{E(0, 2500), E(2000, 3000), E(4000, 5000)};
    // Row 1 already starts inside row 0. Row 2 moves to 2800, before row 1's end of 3000, which is
    // the one new overlap.
    QTest::newRow("one already there, one new") << overlapping << qint64(-1200) << Rows{2} << qsizetype(1);
    // Row 1 moves to 1900-2900 and is still inside row 0, so the count stays 0.
    QTest::newRow("one already there, moved but still there") << overlapping << qint64(-100) << Rows{1} << qsizetype(0);
    // Row 2 moves to 500-1500 and is compared with row 0 across the unreadable row.
    QTest::newRow("unreadable entries take no part")
        << Entries{E(0, 1000), unreadable(), E(2000, 3000)} << qint64(-1500) << Rows{2} << qsizetype(1);
}

void TestSrtTools::overlapsOfAShift()
{
    QFETCH(Entries, entries);
    QFETCH(qint64, offset);
    QFETCH(Rows, rows);
    QFETCH(qsizetype, created);
    // Offsets here are whole milliseconds, passed as the map's double offset with factor 1.
    const MapResult r = mapTimes(entries, LinearMap{1, double(offset)}, rows);
    QCOMPARE(r.refusedRow, qsizetype(-1));
    QCOMPARE(overlapsCreated(entries, r.edits), created);
    // With no edits there is nothing new to count.
    QCOMPARE(overlapsCreated(entries, {}), qsizetype(0));
}

void TestSrtTools::twoPointMap()
{
    // A film at 25 fps timed against 24: every time 4 % later, and 1 s later.
    const auto m = velmora::twoPointMap(10000, 11000, 1010000, 1051000);
    QVERIFY(m);
    // The arguments are two source times, each followed by its target: 10000 goes to 11000, and
    // 1010000 goes to 1051000.
    QCOMPARE(m->map(10000), qint64(11000));
    QCOMPARE(m->map(1010000), qint64(1051000));
    // The factor is the distance between the targets over the distance between the sources:
    // 1040000 over 1000000, which is 1.04.
    QVERIFY(qAbs(m->factor - 1.04) < 1e-12);
    // Halfway between the points, halfway between their targets.
    QCOMPARE(m->map(510000), qint64(531000));
    // Beyond them, stretched alike.
    QCOMPARE(m->map(2010000), qint64(2091000));
    // Times before the first point are mapped the same way: 11000 less 1.04 times 10000 is 600.
    QCOMPARE(m->map(0), qint64(600));
    // Two equal source times give no factor, so no map is returned.
    QVERIFY(!velmora::twoPointMap(1000, 2000, 1000, 3000)); // one point twice
    // Sources that rise while their targets fall would need a negative factor, and that is
    // refused.
    QVERIFY(!velmora::twoPointMap(1000, 5000, 2000, 4000)); // backwards
    // Applied: every time mapped, a start below zero refused.
    const Entries entries{E(1000, 2000), E(3000, 4000)};
    // A factor of 1.5 that keeps 1000 in place: 2000 goes to 2500, 3000 to 4000 and 4000 to 5500.
    MapResult r = mapTimes(entries, *velmora::twoPointMap(1000, 1000, 3000, 4000));
    QCOMPARE(describe(applied(entries, r.edits)), QStringLiteral("1000-2500 4000-5500"));
    // A factor of 0.5 that takes 1000 to 0. The earliest start, 1000, lands exactly on 0 and is
    // accepted.
    r = mapTimes(entries, *velmora::twoPointMap(1000, 0, 3000, 1000));
    QCOMPARE(r.refusedRow, qsizetype(-1));
    // Here 100 would map to -450, so row 0 is refused.
    r = mapTimes(Entries{E(100, 200), E(3000, 4000)}, *velmora::twoPointMap(1000, 0, 3000, 1000));
    QCOMPARE(r.refusedRow, qsizetype(0));
}

void TestSrtTools::offsets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -999999: refused
    // No valid text in this table gives this value, so it marks input that must be refused.
    const qint64 no = -999999;
    QTest::newRow("+1.250") << "+1.250" << qint64(1250);
    QTest::newRow("-0,5") << "-0,5" << qint64(-500);
    // The subtitle time form: hours, minutes and seconds, with milliseconds after a comma.
    QTest::newRow("00:00:01,250") << "00:00:01,250" << qint64(1250);
    // A sign may lead the long form as well. The time here is one minute and two and a half
    // seconds.
    QTest::newRow("-00:01:02.5") << "-00:01:02.5" << qint64(-62500);
    QTest::newRow("2") << "2" << qint64(2000);
    // Spaces around the text and a trailing seconds unit are accepted.
    QTest::newRow(" 1.5s ") << " 1.5s " << qint64(1500);
    QTest::newRow("0.5秒") << "0.5秒" << qint64(500);
    QTest::newRow(".25") << ".25" << qint64(250);
    // Minus zero parses as 0; it is not refused.
    QTest::newRow("-0") << "-0" << qint64(0);
    QTest::newRow("empty") << "" << no;
    QTest::newRow("sign alone") << "+" << no;
    QTest::newRow("letters") << "abc" << no;
    QTest::newRow("two signs") << "+-1" << no;
    QTest::newRow("two points") << "1.2.3" << no;
    QTest::newRow("broken time") << "00:0x:01,250" << no;
}

void TestSrtTools::offsets()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    const auto got = parseOffset(text);
    // Refusals are checked only by the absence of a value. Every other row must give exactly the
    // expected milliseconds.
    if (ms == -999999)
        QVERIFY2(!got, qPrintable(text));
    else
        QCOMPARE(got, std::optional<qint64>(ms));
}

void TestSrtTools::formattedOffsets()
{
    // Offsets are shown in seconds with three decimals and always with a sign, so zero is shown
    // with a plus.
    QCOMPARE(formatOffset(1250), QStringLiteral("+1.250"));
    QCOMPARE(formatOffset(-500), QStringLiteral("-0.500"));
    QCOMPARE(formatOffset(0), QStringLiteral("+0.000"));
    // Seconds are not split into minutes: -62005 ms is shown as -62.005.
    QCOMPARE(formatOffset(-62005), QStringLiteral("-62.005"));
}

void TestSrtTools::splitTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // A cursor inside the text is the split point itself, and neither part is trimmed.
    QTest::newRow("at the cursor") << "我们走吧，明天见" << 2 << "我们"
                                   << "走吧，明天见";
    // Cursor 0 follows the same rules as no cursor (-1). Here that means the line break, which
    // belongs to neither part.
    QTest::newRow("cursor at an end: not a cursor") << "第一行\n第二行" << 0 << "第一行"
                                                    << "第二行";
    QTest::newRow("at the line break") << "第一行\n第二行" << -1 << "第一行"
                                       << "第二行";
    // Of the two line breaks, the split is expected at the first, and the later break stays in the
    // second part.
    QTest::newRow("line break nearest the middle") << "一二\n三四五六\n七" << -1 << "一二"
                                                   << "三四五六\n七";
    // The comma stays at the end of the first part, and the second comma is the one chosen.
    QTest::newRow("at the comma nearest the middle") << "好的，我们明天见，不见不散" << -1 << "好的，我们明天见，"
                                                     << "不见不散";
    QTest::newRow("at a full stop") << "你好。我很好" << -1 << "你好。"
                                    << "我很好";
    // The space at the split is dropped from both parts.
    QTest::newRow("at a space") << "hello there world" << -1 << "hello"
                                << "there world";
    // With no break, comma or space, the four characters are cut two and two.
    QTest::newRow("in the middle") << "一二三四" << -1 << "一二"
                                   << "三四";
    // Cursor 2 falls between the two halves of the emoji's surrogate pair, so the split moves to
    // just before the pair.
    QTest::newRow("surrogate pair kept whole") << QString::fromUtf8("a😀b") << 2 << "a" << QString::fromUtf8("😀b");
}

void TestSrtTools::splitTexts()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const auto [a, b] = splitText(text, cursor);
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

void TestSrtTools::splitEntries()
{
    SrtEntry e = E(1000, 3000, QStringLiteral("第一行\n第二行"));
    e.timeTail = QStringLiteral(" X1:1");
    // Splits at 2000 with no cursor, so the text is cut at its line break.
    const auto parts = splitEntry(e, 2000, -1, at(24));
    QVERIFY(parts);
    QCOMPARE(parts->first.startMs, qint64(1000));
    // The first part ends one minimum gap before the split point, 2000 less 83 or 1917, while the
    // second part starts at the point itself.
    QCOMPARE(parts->first.endMs, qint64(1917));
    QCOMPARE(parts->first.text, QStringLiteral("第一行"));
    QCOMPARE(parts->second.startMs, qint64(2000));
    QCOMPARE(parts->second.endMs, qint64(3000));
    QCOMPARE(parts->second.text, QStringLiteral("第二行"));
    // The text that follows the times on the timing line goes with the second part too.
    QCOMPARE(parts->second.timeTail, e.timeTail);
    // So close to the start that no gap fits: cut at the point itself.
    QCOMPARE(splitEntry(e, 1050, -1, at(24))->first.endMs, qint64(1050));
    // At 1050, taking off the gap would give 967, before the start, hence the cut at 1050 above.
    // Splitting at the entry's own start or end, or splitting an unreadable entry, gives no
    // result.
    QVERIFY(!splitEntry(e, 1000, -1, at(24)));
    QVERIFY(!splitEntry(e, 3000, -1, at(24)));
    QVERIFY(!splitEntry(unreadable(), 2000, -1, at(24)));
}

void TestSrtTools::mergeEntries()
{
    SrtEntry a = E(1000, 2000, QStringLiteral("你好"));
    a.timeTail = QStringLiteral(" X1:1");
    // The merged entry keeps the first start, the second end and the first time tail, and puts the
    // second text on a new line.
    const SrtEntry m = mergedEntry(a, E(2500, 4000, QStringLiteral("再见")));
    QCOMPARE(m.startMs, qint64(1000));
    QCOMPARE(m.endMs, qint64(4000));
    QCOMPARE(m.text, QStringLiteral("你好\n再见"));
    QCOMPARE(m.timeTail, a.timeTail);
    // An empty text adds no blank line, in either position.
    QCOMPARE(mergedEntry(E(0, 1, QString()), E(2, 3, QStringLiteral("b"))).text, QStringLiteral("b"));
    QCOMPARE(mergedEntry(E(0, 1, QStringLiteral("a")), E(2, 3, QString())).text, QStringLiteral("a"));
}

void TestSrtTools::entriesToInsert()
{
    const ReviewLimits l = at(24);
    // In the free gap, a minimum gap from either neighbour.
    SrtEntry sel = E(1000, 2000);
    SrtEntry next = E(5000, 6000);
    // The new entry fills the space between the selected entry and its successor, less one minimum
    // gap on each side: 2000 plus 83 is 2083, and 5000 less 83 is 4917.
    SrtEntry e = entryToInsertAfter(&sel, &next, l);
    QCOMPARE(e.startMs, qint64(2083));
    QCOMPARE(e.endMs, qint64(4917));
    QVERIFY(e.text.isEmpty());
    // A long silence: at most the longest duration.
    next = E(60000, 61000);
    // A 58 s silence is capped at the 7 s maximum duration, counted from the new start.
    QCOMPARE(entryToInsertAfter(&sel, &next, l).endMs, qint64(2083 + 7000));
    // No free gap: up to 1 s after the selected end.
    next = E(2100, 3000);
    // 2100 less 83 leaves no room after 2083, so the end falls back to 1 s after the selected
    // entry's end.
    e = entryToInsertAfter(&sel, &next, l);
    QCOMPARE(e.startMs, qint64(2083));
    QCOMPARE(e.endMs, qint64(3000));
    // The last entry.
    e = entryToInsertAfter(&sel, nullptr, l);
    QCOMPARE(e.startMs, qint64(2083));
    QCOMPARE(e.endMs, qint64(3000));
    // An empty document.
    e = entryToInsertAfter(nullptr, nullptr, l);
    // With nothing selected and no successor, the new entry covers the first second.
    QCOMPARE(e.startMs, qint64(0));
    QCOMPARE(e.endMs, qint64(1000));
}

void TestSrtTools::reaction_data()
{
    QTest::addColumn<QList<qint64>>("differences");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<qint64>("median");
    // Each value is a re-marked start less the old start in milliseconds, so a negative value
    // means the old start was late.
    QTest::newRow("nine re-marks: none") << QList<qint64>{-230, -220, -240, -230, -210, -250, -230, -225, -235} << false
                                         << qint64(-230);
    // Ten values are enough to offer. The two middle values, both -230, give a median of -230.
    QTest::newRow("ten re-marks 0.23 s late")
        << QList<qint64>{-230, -220, -240, -230, -210, -250, -230, -225, -235, -300} << true << qint64(-230);
    // Replacing -300 with 3000 leaves the middle values, and so the median, unchanged.
    QTest::newRow("a big correction does not move the median")
        << QList<qint64>{-230, -220, -240, -230, -210, -250, -230, -225, -235, 3000} << true << qint64(-230);
    // A steady but small lateness is not offered.
    QTest::newRow("60 ms late is within the hand's jitter")
        << QList<qint64>{-60, -60, -60, -60, -60, -60, -60, -60, -60, -60} << false << qint64(-60);
    // Positive differences, which mean the starts were early, are not offered.
    QTest::newRow("early marks are not offered")
        << QList<qint64>{230, 220, 240, 230, 210, 250, 230, 225, 235, 240} << false << qint64(230);
    // After sorting, the two middle values are both -100, so the median is -100, yet no offer is
    // made.
    QTest::newRow("scattered: spread above the lateness")
        << QList<qint64>{-600, -500, -400, -300, -100, -100, 0, 100, 200, 300} << false << qint64(-100);
}

void TestSrtTools::reaction()
{
    QFETCH(QList<qint64>, differences);
    QFETCH(bool, offer);
    QFETCH(qint64, median);
    const ReactionEstimate r = reactionEstimate(std::vector<qint64>(differences.begin(), differences.end()));
    // The count includes every difference given, outliers too.
    QCOMPARE(r.count, differences.size());
    QCOMPARE(r.medianMs, median);
    QCOMPARE(r.offer, offer);
    // An empty list of differences gives no offer.
    QVERIFY(!reactionEstimate({}).offer);
}

void TestSrtTools::advancedStarts()
{
    // Rows 0 to 2 are readable, row 3 is unreadable, row 4 was re-marked, and row 5 starts before
    // row 4's end.
    const Entries entries{E(1000, 2000), E(2100, 3000), E(5000, 6000), unreadable(), E(8000, 9000), E(100, 900)};
    // Row 4 was re-marked: it keeps its start.
    const std::vector<bool> keep{false, false, false, false, true};
    const auto edits = advanceStarts(entries, 230, keep, at(24));
    // 1000 -> 770; 2100 stays above 2000 + 83 -> 2083; 5000 -> 4770; the
    // last: 100 - 230 stops at 0... but not before the previous end (9000):
    // it stays where it is.
    QCOMPARE(describe(applied(entries, edits)), QStringLiteral("770-2000 2083-3000 4770-6000 ? 8000-9000 100-900"));
    // An advance of 0 changes no start, so it gives no edits.
    QVERIFY(advanceStarts(entries, 0, keep, at(24)).empty());
}

QTEST_GUILESS_MAIN(TestSrtTools)
#include "test_srttools.moc"
