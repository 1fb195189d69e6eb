/*
 * Keeps the quantised peaks of a mono mix as a pyramid. Level 0 holds one min/max pair per bin,
 * each higher level holds one pair per kLevelFactor entries of the level below, and the levels go
 * up to a single-entry top. grow sizes every level, and addBins writes finest entries, RMS codes
 * and filled bits, then calls rebuildParents to refresh the ancestors of the bins it touched.
 * range answers a bin span by merging the unaligned ends at each level and climbing for the
 * aligned middle. Peaks are stored XOR the empty value, so zeroed memory reads as empty.
 */
#include "waveform/peakstore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

namespace velmora {

namespace {

// The empty entry has min above max, so merging any real peak into it gives exactly that peak.
constexpr qint8 kEmptyMin = 127;
constexpr qint8 kEmptyMax = -127;

// A peak is stored XOR the empty entry's value, so that zeroed memory is
// an empty entry (the same operation turns it back).
qint8 stored(qint8 v, qint8 empty) { return qint8(quint8(v) ^ quint8(empty)); }

using Level = std::vector<qint8, ZeroedAllocator<qint8>>;

// Entries interleave: the min of entry i sits at 2i and its max at 2i+1.
qint8 minAt(const Level& v, qint64 i) { return stored(v[size_t(i) * 2], kEmptyMin); }
qint8 maxAt(const Level& v, qint64 i) { return stored(v[size_t(i) * 2 + 1], kEmptyMax); }
void put(Level& v, qint64 i, qint8 min, qint8 max)
{
    v[size_t(i) * 2] = stored(min, kEmptyMin);
    v[size_t(i) * 2 + 1] = stored(max, kEmptyMax);
}

void merge(PeakColumn& into, qint8 min, qint8 max)
{
    into.min = std::min(into.min, min);
    into.max = std::max(into.max, max);
}
void merge(PeakColumn& into, const Level& v, qint64 i) { merge(into, minAt(v, i), maxAt(v, i)); }

// Ceiling division, so a partial group still gets a parent: with a factor of 4, 9 entries below
// give 3 above.
qint64 levelSize(qint64 below) { return (below + PeakStore::kLevelFactor - 1) / PeakStore::kLevelFactor; }

#ifdef Q_OS_UNIX
// From here on a block is mapped rather than taken from the heap.
constexpr size_t kMappedBytes = 64 * 1024;
#endif

} // namespace

// Large blocks come from anonymous mmap, which the system hands out zero-filled, and smaller ones
// from calloc. A request for zero bytes still asks calloc for one, and any failure throws
// bad_alloc.
void* allocateZeroed(size_t bytes)
{
#ifdef Q_OS_UNIX
    if (bytes >= kMappedBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
#endif
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

// The byte count must match the allocation, since it alone chooses munmap or free.
void freeZeroed(void* p, size_t bytes) noexcept
{
    if (!p)
        return;
#ifdef Q_OS_UNIX
    if (bytes >= kMappedBytes) {
        munmap(p, bytes);
        return;
    }
#endif
    std::free(p);
}

// NaN fails v == v and maps to 0. floor pushes the min down, e.g. a scaled -3.2 becomes -4.
qint8 PeakStore::quantiseMin(float v)
{
    if (!(v == v))
        return 0;
    // Outward rounding: a quiet bin still shows as a hair, never as nothing.
    return qint8(std::clamp(std::floor(v * kPeakScale), float(-kPeakScale), float(kPeakScale)));
}

qint8 PeakStore::quantiseMax(float v)
{
    if (!(v == v))
        return 0;
    return qint8(std::clamp(std::ceil(v * kPeakScale), float(-kPeakScale), float(kPeakScale)));
}

// Zero, negative and NaN RMS all give code 0, the same code as the floor. Codes count kDbStep
// steps above kFloorDb, so 0 dB lands exactly on the top code and louder levels clamp there.
quint8 PeakStore::quantiseDb(float rms)
{
    if (!(rms > 0))
        return 0;
    const float db = 20.0f * std::log10(rms);
    const float code = std::round((db - kFloorDb) / kDbStep);
    return quint8(std::clamp(code, 0.0f, -kFloorDb / kDbStep));
}

void PeakStore::clear()
{
    // Freed, not kept: grown again, they have to read zero.
    peaks_ = decltype(peaks_)();
    levels_ = decltype(levels_)();
    filledBits_ = decltype(filledBits_)();
    filled_ = 0;
}

void PeakStore::setDuration(double seconds)
{
    if (!(seconds > 0))
        return;
    // The tolerance keeps exactly 1.0 s at 100 bins instead of 101 from float noise; non-positive,
    // NaN and oversized durations are ignored.
    const double bins = std::ceil(seconds * 1000.0 / kBinMs - 1e-6);
    if (bins > double(std::numeric_limits<int>::max()))
        return;
    grow(qint64(bins));
}

// Only ever grows. Each level is sized to the ceiling of the one below until a level of one entry,
// and resize keeps old entries while new ones read zero, that is, empty.
void PeakStore::grow(qint64 bins)
{
    if (bins <= binCount())
        return;
    const qint64 oldBins = binCount();
    const size_t oldLevels = peaks_.size();
    if (peaks_.empty())
        peaks_.emplace_back();
    qint64 size = bins;
    for (size_t level = 0;; ++level) {
        if (level == peaks_.size())
            peaks_.emplace_back();
        peaks_[level].resize(size_t(size) * 2); // empty entries: zero
        if (size <= 1)
            break;
        size = levelSize(size);
    }
    levels_.resize(size_t(bins));
    // One filled bit per bin in 64-bit words, e.g. 130 bins need 3 words.
    filledBits_.resize(size_t((bins + 63) / 64));
    // A new top level has to learn what the old top already held.
    if (peaks_.size() > oldLevels && oldBins > 0)
        rebuildParents(0, oldBins);
}

// A negative start or an empty batch is ignored. Rewriting a bin whose bit is already set leaves
// filled_ unchanged, so the count never counts a bin twice.
void PeakStore::addBins(qint64 firstBin, const QVector<LevelBin>& bins)
{
    if (firstBin < 0 || bins.isEmpty())
        return;
    const qint64 end = firstBin + bins.size();
    grow(end);
    Level& finest = peaks_[0];
    for (qint64 i = 0; i < bins.size(); ++i) {
        const qint64 b = firstBin + i;
        const LevelBin& bin = bins[i];
        put(finest, b, quantiseMin(bin.min), quantiseMax(bin.max));
        levels_[size_t(b)] = quantiseDb(bin.rms);
        quint64& word = filledBits_[size_t(b / 64)];
        const quint64 bit = quint64(1) << (b % 64);
        if (!(word & bit)) {
            word |= bit;
            ++filled_;
        }
    }
    rebuildParents(firstBin, end);
}

// from is floored and to ceiled at each level, so every parent touching the span is recomputed
// from its children, clipped to the lower level's size. Recomputing rather than merging lets a bin
// that got quieter shrink its ancestors.
void PeakStore::rebuildParents(qint64 from, qint64 to)
{
    for (size_t level = 1; level < peaks_.size(); ++level) {
        from /= kLevelFactor;
        to = levelSize(to);
        const Level& below = peaks_[level - 1];
        Level& here = peaks_[level];
        const qint64 belowSize = qint64(below.size() / 2);
        for (qint64 i = from; i < to; ++i) {
            PeakColumn c;
            const qint64 last = std::min(belowSize, (i + 1) * kLevelFactor);
            for (qint64 j = i * kLevelFactor; j < last; ++j)
                merge(c, below, j);
            put(here, i, c.min, c.max);
        }
    }
}

// Counts capacities, not sizes, so reserved but unused space is included.
qint64 PeakStore::bytes() const
{
    qint64 total = sizeof(*this);
    total += qint64(peaks_.capacity() * sizeof(peaks_[0]));
    for (const auto& level : peaks_)
        total += qint64(level.capacity());
    total += qint64(levels_.capacity());
    total += qint64(filledBits_.capacity() * sizeof(quint64));
    return total;
}

// Out-of-range requests return a default PeakColumn.
PeakColumn PeakStore::entry(int level, qint64 index) const
{
    PeakColumn c;
    if (level < 0 || level >= levelCount() || index < 0 || index >= qint64(peaks_[size_t(level)].size() / 2))
        return c;
    c.min = minAt(peaks_[size_t(level)], index);
    c.max = maxAt(peaks_[size_t(level)], index);
    return c;
}

// With a factor of 4 and span [5,19), level 0 merges 5–7 and 16–18, then [2,4) is read at level 1.
// The top level scans whatever remains.
PeakColumn PeakStore::range(qint64 from, qint64 to) const
{
    PeakColumn c;
    from = std::max<qint64>(from, 0);
    to = std::min(to, binCount());
    for (size_t level = 0; from < to && level < peaks_.size(); ++level) {
        const Level& v = peaks_[level];
        if (level + 1 == peaks_.size()) {
            for (qint64 i = from; i < to; ++i)
                merge(c, v, i);
            break;
        }
        // The unaligned ends here, the aligned middle one level up.
        while (from < to && from % kLevelFactor != 0) {
            merge(c, v, from);
            ++from;
        }
        while (from < to && to % kLevelFactor != 0) {
            --to;
            merge(c, v, to);
        }
        from /= kLevelFactor;
        to /= kLevelFactor;
    }
    return c;
}

// Column k covers bins floor(k·bpc) up to floor((k+1)·bpc), and each column takes at least one
// bin, so at 0.5 bins per column columns 0 and 1 both show bin 0.
void PeakStore::columns(qint64 firstColumn, double binsPerColumn, PeakColumn* out, int count) const
{
    // A tiny allowance so that an exact product (10 columns of 0.1 bins) is
    // not floored one bin short by rounding.
    auto edge = [binsPerColumn](qint64 column) { return qint64(std::floor(double(column) * binsPerColumn + 1e-7)); };
    qint64 from = edge(firstColumn);
    for (int k = 0; k < count; ++k) {
        const qint64 to = edge(firstColumn + k + 1);
        out[k] = range(from, std::max(to, from + 1));
        from = to;
    }
}

// NaN marks an unfilled or out-of-range bin, keeping gaps apart from silence, which also has code
// 0.
float PeakStore::levelDb(qint64 bin) const
{
    if (!isFilled(bin))
        return std::numeric_limits<float>::quiet_NaN();
    return dbOf(levels_[size_t(bin)]);
}

std::vector<float> PeakStore::levelsDb(qint64 from, qint64 to) const
{
    std::vector<float> out;
    if (to <= from)
        return out;
    out.reserve(size_t(to - from));
    for (qint64 b = from; b < to; ++b)
        out.push_back(levelDb(b));
    return out;
}

bool PeakStore::isFilled(qint64 bin) const
{
    if (bin < 0 || bin >= binCount())
        return false;
    return (filledBits_[size_t(bin / 64)] >> (bin % 64)) & 1;
}

// Whole words are checked at once where aligned. The span is clamped to the store, so bins past
// the end never count as missing, and an empty span gives true.
bool PeakStore::isFilled(qint64 from, qint64 to) const
{
    from = std::max<qint64>(from, 0);
    to = std::min(to, binCount());
    for (qint64 b = from; b < to;) {
        const quint64 word = filledBits_[size_t(b / 64)];
        if (b % 64 == 0 && b + 64 <= to) {
            if (word != ~quint64(0))
                return false;
            b += 64;
            continue;
        }
        if (!((word >> (b % 64)) & 1))
            return false;
        ++b;
    }
    return true;
}

// Same word-skipping walk; an empty span gives false.
bool PeakStore::anyFilled(qint64 from, qint64 to) const
{
    from = std::max<qint64>(from, 0);
    to = std::min(to, binCount());
    for (qint64 b = from; b < to;) {
        const quint64 word = filledBits_[size_t(b / 64)];
        if (b % 64 == 0 && b + 64 <= to) {
            if (word != 0)
                return true;
            b += 64;
            continue;
        }
        if ((word >> (b % 64)) & 1)
            return true;
        ++b;
    }
    return false;
}

double PeakStore::filledFraction() const
{
    const qint64 n = binCount();
    // An empty store reports 0 rather than dividing by zero.
    return n == 0 ? 0.0 : double(filled_) / double(n);
}

} // namespace velmora
