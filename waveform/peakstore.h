// The decoded sound of one media file, kept small enough for hours of media:
// a min/max peak pyramid for drawing at any zoom, a level per 10 ms bin for
// finding where speech starts and stops, and which bins have arrived.
#pragma once
#include "waveform/levelbin.h"

#include <QVector>
#include <QtGlobal>
#include <cstdint>
#include <new>
#include <vector>

namespace velmora {

// Peaks of one drawn column, on a scale of -127..127 for -1..1. A column
// with no decoded bin has min > max.
struct PeakColumn {
    qint8 min = 127;
    qint8 max = -127;
    bool empty() const { return min > max; }
};

// Zeroed memory whose pages the system provides when first touched; large
// blocks are mapped afresh every time (a heap block reused from an earlier
// store would have to be cleared).
void* allocateZeroed(size_t bytes);
void freeZeroed(void* p, size_t bytes) noexcept;

// Memory that comes zeroed and is not written again when a vector grows
// into it: a store for hours of media is made without touching its pages
// (writing them took 18 ms of the GUI thread for two hours here, nearly all
// of it page faults); each page is touched when its bins arrive.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(allocateZeroed(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { freeZeroed(p, n * sizeof(T)); }
    // Default initialisation: the zero from calloc stays.
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

class PeakStore {
public:
    // Each pyramid level above the finest merges this many entries of the
    // level below: a zoomed-out column then reads a handful of entries.
    static constexpr int kLevelFactor = 4;
    // Peak scale: a sample of 1.0 is stored as 127.
    static constexpr int kPeakScale = 127;
    // Levels are kept in steps of half a decibel from kFloorDb up to 0 dBFS;
    // anything quieter (digital silence too) reads as kFloorDb.
    static constexpr float kFloorDb = -120.0f;
    static constexpr float kDbStep = 0.5f;

    PeakStore() = default;

    // The media's length, as soon as the decoder knows it: room for every
    // bin is made at once. Bins beyond it still grow the store.
    void setDuration(double seconds);
    // Bins firstBin, firstBin + 1, ... of the mono mix, in any order and
    // any number of times (a later delivery replaces an earlier one).
    void addBins(qint64 firstBin, const QVector<LevelBin>& bins);
    void clear();

    // Bins the media spans: the known length or the last bin received.
    qint64 binCount() const { return qint64(peaks_.empty() ? 0 : peaks_[0].size() / 2); }
    double duration() const { return double(binCount()) * kBinMs / 1000.0; }

    // The store's own memory.
    qint64 bytes() const;

    // Peaks of columns of `binsPerColumn` bins each (a fraction is fine),
    // column k covering bins [floor(k * binsPerColumn), floor((k + 1) * binsPerColumn)),
    // at least one bin; columns count from `firstColumn`, which may be negative.
    void columns(qint64 firstColumn, double binsPerColumn, PeakColumn* out, int count) const;
    // Exact min/max over bins [from, to) (clipped to the store), from the
    // pyramid.
    PeakColumn range(qint64 from, qint64 to) const;

    // Level of bin `bin` in dBFS, or NaN if it has not been decoded (or lies
    // outside the store).
    float levelDb(qint64 bin) const;
    // Levels of bins [from, to), NaN where not decoded.
    std::vector<float> levelsDb(qint64 from, qint64 to) const;

    bool isFilled(qint64 bin) const;
    // Whether every bin of [from, to) that lies within the store has arrived.
    bool isFilled(qint64 from, qint64 to) const;
    qint64 filledBins() const { return filled_; }
    // How far decoding has got, 0..1 (0 while nothing is known).
    double filledFraction() const;
    // Whether any bin of [from, to) has arrived.
    bool anyFilled(qint64 from, qint64 to) const;

    // Pyramid levels (0 is the finest) and their entries, for tests.
    int levelCount() const { return int(peaks_.size()); }
    PeakColumn entry(int level, qint64 index) const;

    static qint8 quantiseMin(float v);
    static qint8 quantiseMax(float v);
    static quint8 quantiseDb(float rms);
    static float dbOf(quint8 code) { return kFloorDb + float(code) * kDbStep; }

private:
    void grow(qint64 bins);
    void rebuildParents(qint64 from, qint64 to);

    template <typename T>
    using Zeroed = std::vector<T, ZeroedAllocator<T>>;
    // peaks_[level] holds min, max pairs (int8, interleaved) per entry,
    // stored as PeakStore::stored(): zero bytes are an empty entry. The
    // vectors only grow (clear() frees them), so their new parts read zero.
    std::vector<Zeroed<qint8>> peaks_;
    Zeroed<quint8> levels_;
    Zeroed<quint64> filledBits_;
    qint64 filled_ = 0;
};

} // namespace velmora
