#include "waveform/speech.h"

#include "formats/srtrules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace velmora::speech {

namespace {

constexpr float kSilenceDb = -120.0f;
constexpr float kDbStep = 0.5f;

qint64 binsOf(int ms) { return std::max<qint64>(ms / kBinMs, 1); }
double timeOf(qint64 bin) { return double(bin) * kBinMs / 1000.0; }

struct Run {
    qint64 first = 0;
    qint64 last = 0; // one past
};

struct Bounds {
    float floor = 0; // the background
    float top = 0; // the loud parts
};

// The background and the loud parts' level every kFloorStepMs: a low and a
// high quantile of the levels around it, from a histogram of the window in
// half decibels (the steps the waveform keeps levels in) that slides along:
// an hour is 14,400 steps.
std::optional<std::vector<Bounds>> bounds(const std::vector<float>& db, const std::atomic<bool>* cancel)
{
    constexpr int kBuckets = int(-kSilenceDb / kDbStep) + 1;
    const auto bucket = [](float v) {
        return std::clamp(int(std::lround((v - kSilenceDb) / kDbStep)), 0, kBuckets - 1);
    };
    const auto level = [](int b) { return kSilenceDb + float(b) * kDbStep; };
    const qint64 n = qint64(db.size());
    const qint64 step = binsOf(kFloorStepMs);
    const qint64 reach = binsOf(kFloorReachMs);
    std::vector<Bounds> out(size_t((n + step - 1) / step));
    std::vector<int> histogram(kBuckets);
    qint64 from = 0; // the window's bins are [from, to)
    qint64 to = 0;
    for (qint64 k = 0; k < qint64(out.size()); ++k) {
        if (cancel && (k & 255) == 0 && cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        const qint64 centre = k * step + step / 2;
        for (; to < std::min(centre + reach, n); ++to)
            ++histogram[size_t(bucket(db[size_t(to)]))];
        for (; from < std::max<qint64>(centre - reach, 0); ++from)
            --histogram[size_t(bucket(db[size_t(from)]))];
        const qint64 count = to - from;
        const qint64 low = qint64(double(count - 1) * kFloorQuantile);
        const qint64 high = qint64(double(count - 1) * kTopQuantile);
        Bounds b;
        qint64 seen = 0;
        bool lowFound = false;
        for (int i = 0; i < kBuckets; ++i) {
            seen += histogram[size_t(i)];
            if (!lowFound && seen > low) {
                b.floor = level(i);
                lowFound = true;
            }
            if (seen > high) {
                b.top = level(i);
                break;
            }
        }
        out[size_t(k)] = b;
    }
    return out;
}

} // namespace

std::optional<std::vector<Stretch>> findStretches(const std::vector<float>& levelsDb, const Params& params,
                                                  const std::atomic<bool>* cancel)
{
    std::vector<float> db(levelsDb);
    for (float& v : db) {
        if (std::isnan(v))
            v = kSilenceDb;
    }
    const qint64 n = qint64(db.size());
    const auto levels = bounds(db, cancel);
    if (!levels)
        return std::nullopt;
    const qint64 step = binsOf(kFloorStepMs);
    std::vector<float> on(levels->size());
    std::vector<float> hold(levels->size());
    for (size_t k = 0; k < levels->size(); ++k) {
        const Bounds& l = (*levels)[k];
        on[k] = std::max({l.floor + kOnAboveFloorDb, l.top - kOnBelowTopDb, kMinOnDb});
        hold[k] = std::max(l.floor + kHoldAboveFloorDb, l.top - kHoldBelowTopDb);
    }
    auto onAt = [&](qint64 b) { return on[size_t(b / step)]; };
    auto holdAt = [&](qint64 b) { return hold[size_t(b / step)]; };

    // Parts above the hold level that reach the on level, joined across
    // closures; clicks dropped.
    std::vector<Run> pieces;
    for (qint64 b = 0; b < n;) {
        if (!(db[size_t(b)] >= holdAt(b))) {
            ++b;
            continue;
        }
        const qint64 first = b;
        bool loud = false;
        for (; b < n && db[size_t(b)] >= holdAt(b); ++b)
            loud = loud || db[size_t(b)] >= onAt(b);
        if (!loud)
            continue;
        if (!pieces.empty() && first - pieces.back().last < binsOf(kClosureMs))
            pieces.back().last = b;
        else
            pieces.push_back({first, b});
    }
    if (cancel && cancel->load(std::memory_order_relaxed))
        return std::nullopt;
    std::erase_if(pieces, [](const Run& r) { return r.last - r.first < binsOf(kClickMs); });

    // Pieces closer than the least pause make one stretch.
    std::vector<Stretch> out;
    std::vector<Run> voiced; // the stretches' bins, for the length test
    for (const Run& p : pieces) {
        if (!voiced.empty() && p.first - voiced.back().last < binsOf(params.leastPauseMs)) {
            out.back().pauses.push_back({timeOf(voiced.back().last), timeOf(p.first)});
            voiced.back().last = p.last;
            out.back().voiceEnd = timeOf(p.last);
            continue;
        }
        voiced.push_back(p);
        Stretch s;
        s.start = timeOf(p.first);
        s.voiceEnd = timeOf(p.last);
        out.push_back(std::move(s));
    }
    std::erase_if(out, [&](const Stretch& s) { return s.length() * 1000.0 < params.leastSpeechMs - 1e-6; });

    const double mediaEnd = timeOf(n);
    for (size_t i = 0; i < out.size(); ++i) {
        const double limit = i + 1 < out.size() ? out[i + 1].start - params.leastGapMs / 1000.0 : mediaEnd;
        out[i].end = std::max(out[i].voiceEnd, std::min(out[i].voiceEnd + params.runOnMs / 1000.0, limit));
    }
    return out;
}

namespace {

// The end a part of a stretch gets when it stops at a pause.
double runOnInto(double voiceEnd, double nextStart, const Params& params)
{
    return std::max(voiceEnd, std::min(voiceEnd + params.runOnMs / 1000.0, nextStart - params.leastGapMs / 1000.0));
}

// A stretch cut at its longest inner pause while longer than the longest
// sentence.
void cutLong(const Stretch& s, const Params& params, std::vector<Stretch>& out)
{
    if (s.length() * 1000.0 <= kMaxProposalMs || s.pauses.empty()) {
        out.push_back(s);
        return;
    }
    const auto deepest = std::max_element(s.pauses.begin(), s.pauses.end(),
                                          [](const Pause& a, const Pause& b) { return a.length() < b.length(); });
    Stretch head;
    head.start = s.start;
    head.voiceEnd = deepest->start;
    head.end = runOnInto(deepest->start, deepest->end, params);
    head.pauses.assign(s.pauses.begin(), deepest);
    Stretch tail;
    tail.start = deepest->end;
    tail.voiceEnd = s.voiceEnd;
    tail.end = s.end;
    tail.pauses.assign(deepest + 1, s.pauses.end());
    cutLong(head, params, out);
    cutLong(tail, params, out);
}

// The stretches as the dictation proposes them, in order.
std::vector<Stretch> sentences(const std::vector<Stretch>& stretches, const Params& params)
{
    std::vector<Stretch> cut;
    for (const Stretch& s : stretches)
        cutLong(s, params, cut);
    std::vector<Stretch> out;
    for (const Stretch& s : cut) {
        if (!out.empty()) {
            Stretch& last = out.back();
            const bool short_ = last.length() * 1000.0 < kLeastProposalMs;
            const bool near = (s.start - last.voiceEnd) * 1000.0 < kJoinPauseMs;
            const bool fits = (s.voiceEnd - last.start) * 1000.0 <= kMaxProposalMs;
            if (short_ && near && fits) {
                last.pauses.push_back({last.voiceEnd, s.start});
                last.pauses.insert(last.pauses.end(), s.pauses.begin(), s.pauses.end());
                last.voiceEnd = s.voiceEnd;
                last.end = s.end;
                continue;
            }
        }
        out.push_back(s);
    }
    return out;
}

} // namespace

std::optional<Span> nextProposal(const std::vector<Stretch>& stretches, double position, const Params& params)
{
    // A little slack, so that a proposal taken as it was is not proposed again.
    constexpr double kSlack = 1e-6;
    for (const Stretch& s : sentences(stretches, params)) {
        if (s.voiceEnd <= position + kSlack)
            continue;
        return Span{std::max(s.start, position), s.end};
    }
    return std::nullopt;
}

namespace {

// A piece of voice between inner pauses: what a line takes whole.
struct Atom {
    double start = 0;
    double voiceEnd = 0;
    double end = 0; // run on as a line's end there
    bool afterGap = false; // a pause of a least pause or more lies before it
};

std::vector<Atom> atomsFrom(const std::vector<Stretch>& stretches, double from, const Params& params)
{
    std::vector<Atom> out;
    for (const Stretch& s : stretches) {
        double start = s.start;
        bool first = true;
        auto add = [&](double voiceEnd, double end) {
            if (voiceEnd > from) {
                out.push_back({std::max(start, from), voiceEnd, end, first});
                first = false;
            }
        };
        for (const Pause& p : s.pauses) {
            add(p.start, runOnInto(p.start, p.end, params));
            start = p.end;
        }
        add(s.voiceEnd, s.end);
    }
    if (!out.empty())
        out.front().afterGap = true;
    return out;
}

// Costs of the alignment, in units of a squared log-ratio of a line's time
// to what its reading length wants (sigma kFitSigma).
constexpr double kFitSigma = 0.3;
// A line cut inside voice, where no pause lies.
constexpr double kCutCost = 1.5;
// A piece of voice no line takes (a noise, words not in the text): a
// short one is more likely a noise.
constexpr double kSkipCost = 1.0;
constexpr double kSkipCostPerSecond = 2.0;
// A line over a pause between stretches, per second of the pause.
constexpr double kSpanCostPerSecond = 4.0;
// Longest pause between stretches a line may span.
constexpr double kMaxSpanSeconds = 1.0;
constexpr int kLeastBand = 100;
constexpr double kBandLines = 40;
// A line never gets more than this times what its reading length wants.
constexpr double kMaxLineFactor = 3.0;
constexpr int kMaxLinesPerAtom = 4;

double fitCost(double seconds, double weight, double secondsPerUnit)
{
    const double r = std::log(std::max(seconds, 0.01) / (weight * secondsPerUnit));
    return r * r / (2 * kFitSigma * kFitSigma);
}

} // namespace

namespace {

// The dynamic-programming grid of lines against atoms: cost[j][i] is the
// least cost of lines [0, j) placed on atoms [0, i). The cells lie in a band
// around the diagonal, so that an hour stays small.
class LineAligner {
public:
    LineAligner(const QStringList& lines, std::vector<Atom> atoms) : atoms_(std::move(atoms))
    {
        k_ = int(lines.size());
        m_ = int(atoms_.size());
        weight_.resize(size_t(k_));
        double totalWeight = 0;
        for (int j = 0; j < k_; ++j) {
            weight_[size_t(j)] = std::max(readingLength(lines[j]), 0.5);
            totalWeight += weight_[size_t(j)];
        }
        // The speaking rate, from all the voice there is against all the text.
        double voiced = 0;
        for (int i = 0; i < m_; ++i) {
            voiced += atoms_[size_t(i)].voiceEnd - atoms_[size_t(i)].start;
            if (i > 0 && !atoms_[size_t(i)].afterGap)
                voiced += atoms_[size_t(i)].start - atoms_[size_t(i - 1)].voiceEnd;
        }
        perUnit_ = voiced / totalWeight;
        // kBandLines lines' worth of atoms either way: text and voice may
        // drift apart by that much (an untexted song, lines without voice).
        band_ = std::max(kLeastBand, int(kBandLines * double(m_) / k_));
        cells_.resize(size_t(k_ + 1));
        for (int j = 0; j <= k_; ++j)
            cells_[size_t(j)].resize(size_t(hi(j) - lo(j) + 1));
    }

    void fill()
    {
        if (Cell* c = cell(0, 0))
            c->cost = 0;
        for (int j = 0; j <= k_; ++j) {
            for (int i = lo(j); i <= hi(j); ++i) {
                const Cell* here = cell(j, i);
                if (!here || !std::isfinite(here->cost))
                    continue;
                const double base = here->cost;
                if (i < m_)
                    relax(j, i + 1, base + skipCost(i), j, i);
                if (j == k_ || i == m_)
                    continue;
                relaxOneLine(j, i, base);
                relaxSharedAtom(j, i, base);
            }
        }
    }

    // The best end: every line placed, the atoms left over skipped; -1: none.
    int bestEnd() const
    {
        int endAtom = -1;
        double best = std::numeric_limits<double>::infinity();
        double tail = 0; // skipping atoms [i, m)
        for (int i = m_; i >= 0; --i) {
            if (i < m_)
                tail += skipCost(i);
            const Cell* c = cell(k_, i);
            if (c && std::isfinite(c->cost) && c->cost + tail < best) {
                best = c->cost + tail;
                endAtom = i;
            }
        }
        return endAtom;
    }

    // Walks back from the end and places every line.
    void place(int endAtom, std::vector<Placed>& out) const
    {
        int j = k_;
        int i = endAtom;
        while (j > 0) {
            const Cell* c = cell(j, i);
            const int fj = c->fromLine;
            const int fi = c->fromAtom;
            if (fj == j) { // a skipped atom
                i = fi;
                continue;
            }
            const Atom& first = atoms_[size_t(fi)];
            const Atom& last = atoms_[size_t(i - 1)];
            if (j - fj == 1) {
                // Its share of the cost: what the cell adds to where it came from.
                const double added = c->cost - cell(fj, fi)->cost;
                out[size_t(fj)] = {first.start, last.end, std::exp(-added / 2)};
            } else {
                placeShared(fj, j, first, out);
            }
            j = fj;
            i = fi;
        }
    }

private:
    struct Cell {
        double cost = std::numeric_limits<double>::infinity();
        int fromLine = -1;
        int fromAtom = -1;
    };

    int lo(int j) const { return std::max(0, int(std::floor(double(j) * m_ / k_)) - band_); }
    int hi(int j) const { return std::min(m_, int(std::ceil(double(j) * m_ / k_)) + band_); }
    const Cell* cell(int j, int i) const
    {
        if (i < lo(j) || i > hi(j))
            return nullptr;
        return &cells_[size_t(j)][size_t(i - lo(j))];
    }
    Cell* cell(int j, int i) { return const_cast<Cell*>(std::as_const(*this).cell(j, i)); }
    void relax(int j, int i, double cost, int fj, int fi)
    {
        Cell* c = cell(j, i);
        if (c && cost < c->cost)
            *c = {cost, fj, fi};
    }
    double skipCost(int i) const
    {
        return kSkipCost + kSkipCostPerSecond * (atoms_[size_t(i)].voiceEnd - atoms_[size_t(i)].start);
    }

    // One line on atoms [i, i2): their voice and inner pauses; a pause
    // between stretches costs, and a long one is not spanned. Atoms are
    // added while the line could still want them.
    void relaxOneLine(int j, int i, double base)
    {
        const double longest = kMaxLineFactor * weight_[size_t(j)] * perUnit_ + 1.0;
        double seconds = 0;
        double spanCost = 0;
        for (int i2 = i + 1; i2 <= m_; ++i2) {
            const Atom& a = atoms_[size_t(i2 - 1)];
            if (i2 > i + 1) {
                const double gap = a.start - atoms_[size_t(i2 - 2)].voiceEnd;
                if (a.afterGap) {
                    if (gap > kMaxSpanSeconds)
                        break;
                    spanCost += kSpanCostPerSecond * gap;
                } else {
                    seconds += gap;
                }
            }
            seconds += a.voiceEnd - a.start;
            if (seconds > longest)
                break;
            relax(j + 1, i2, base + spanCost + fitCost(seconds, weight_[size_t(j)], perUnit_), j, i);
        }
    }

    // Several lines sharing atom i, cut in proportion.
    void relaxSharedAtom(int j, int i, double base)
    {
        double w = weight_[size_t(j)];
        const double atomSeconds = atoms_[size_t(i)].voiceEnd - atoms_[size_t(i)].start;
        for (int q = 2; q <= kMaxLinesPerAtom && j + q <= k_; ++q) {
            w += weight_[size_t(j + q - 1)];
            relax(j + q, i + 1, base + q * fitCost(atomSeconds, w, perUnit_) + (q - 1) * kCutCost, j, i);
        }
    }

    // Lines [fj, j) cut from one atom in proportion to their reading length.
    void placeShared(int fj, int j, const Atom& atom, std::vector<Placed>& out) const
    {
        double w = 0;
        for (int a = fj; a < j; ++a)
            w += weight_[size_t(a)];
        const double seconds = atom.voiceEnd - atom.start;
        const double fit = fitCost(seconds, w, perUnit_);
        double t = atom.start;
        double done = 0;
        for (int a = fj; a < j; ++a) {
            done += weight_[size_t(a)];
            const double cut = a + 1 == j ? atom.end : atom.start + seconds * done / w;
            // A cut without a pause is a guess: worth a look.
            out[size_t(a)] = {t, cut, std::exp(-(fit + kCutCost) / 2)};
            t = cut;
        }
    }

    std::vector<Atom> atoms_;
    int k_ = 0;
    int m_ = 0;
    std::vector<double> weight_;
    double perUnit_ = 0;
    int band_ = 0;
    std::vector<std::vector<Cell>> cells_;
};

} // namespace

std::vector<Placed> align(const QStringList& lines, const std::vector<Stretch>& stretches, double from,
                          const Params& params)
{
    std::vector<Placed> out(static_cast<size_t>(lines.size()));
    std::vector<Atom> atoms = atomsFrom(stretches, from, params);
    if (lines.isEmpty())
        return out;
    const auto unplaced = [&] {
        for (Placed& p : out)
            p = {from, from, 0};
        return out;
    };
    if (atoms.empty())
        return unplaced();
    LineAligner aligner(lines, std::move(atoms));
    aligner.fill();
    const int endAtom = aligner.bestEnd();
    if (endAtom < 0)
        return unplaced();
    aligner.place(endAtom, out);
    return out;
}

} // namespace velmora::speech
