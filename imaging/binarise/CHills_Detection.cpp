// The hills-and-valleys object and its profile analysers: flat extremes with the steepest slopes that
// lead to and from them, cancellation of shallow extremes, and the extremes of a five-tap derivative.
#include "CHills_Detection.h"

#include "imaging/binarise/HillsValleys.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// Byte and int profiles keep their levels in level/depth, float profiles in fLevel/fDepth. Slopes of int
// profiles are taken in 64 bits, as twelve times a difference of two ints overflows 32.
template <typename T> struct ProfileTraits {
    using Slope = std::conditional_t<std::is_same_v<T, float>, float,
                                     std::conditional_t<std::is_same_v<T, int>, int64_t, int>>;
    static constexpr bool kFloat = std::is_same_v<T, float>;
    static constexpr bool kByte = std::is_same_v<T, unsigned char>;
};

template <typename T> void setLevel(ST_HILL_VALLY& r, T v) {
    if constexpr (ProfileTraits<T>::kFloat)
        r.fLevel = v;
    else
        r.level = static_cast<int32_t>(v);
}

template <typename T> T levelOf(const ST_HILL_VALLY& r) {
    if constexpr (ProfileTraits<T>::kFloat)
        return r.fLevel;
    else
        return static_cast<T>(r.level);
}

template <typename T> auto absDiff(T a, T b) {
    if constexpr (ProfileTraits<T>::kFloat)
        return a > b ? a - b : b - a;
    else
        return std::llabs(static_cast<long long>(a) - static_cast<long long>(b));
}

// One pass finds the flat extremes and their slopes, a second fills in what depends on
// neighbouring records. Hills (3) and valleys (4) alternate, since a record is written only when
// the direction turns; the runs before the first and after the last turn give none. Sample n - 1
// is not read, and out needs room for up to n - 3 records.
template <typename T> int fillHillsValleysT(const T* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n) {
    using Slope = typename ProfileTraits<T>::Slope;
    if (n - 1 < 2)
        return 0;
    auto at = [p, step](int k) { return static_cast<Slope>(p[static_cast<ptrdiff_t>(k) * step]); };

    enum { kNone, kFalling, kRising } state = kNone;
    Slope prev = at(0);
    // Needs no reset at an extreme: the first slope of the opposite sign beats it in the
    // comparison below, so it holds the steepest slope of the current rise or fall.
    Slope best = 0;
    int bestPos = 0, riseAt = 0, fallAt = 0, count = 0;

    // Called before the slope at i is taken in, so best still belongs to the run that leads to the
    // extreme; halved, it is six times a mean slope per sample. Samples 10, 20, 30, 30, 20 and any
    // sixth one give a hill with first 2, last 3, level 30, grad 60 and gradPos 1.
    auto emit = [&](int first, int last, Slope level, int kind) {
        ST_HILL_VALLY& r = out[count++];
        r.first = first;
        r.last = last;
        r.line = line;
        setLevel<T>(r, static_cast<T>(level));
        r.kind = kind;
        r.grad = static_cast<float>(best) * 0.5f;
        r.gradPos = bestPos;
    };

    for (int i = 1; i <= n - 2; ++i) {
        const Slope v = at(i);
        if (v < prev) {
            if (state == kRising)
                emit(riseAt, i - 1, prev, 3);
            state = kFalling;
            // Moves with each falling step, so at the turn it marks the first sample of the valley
            // floor. Equal samples change neither it nor the state, which is how a flat floor gets
            // its width.
            fallAt = i;
        } else if (v > prev) {
            if (state == kFalling)
                emit(fallAt, i - 1, prev, 4);
            state = kRising;
            riseAt = i;
        }
        // Twelve times the steepest mean slope over spans of one to four samples ending at i, in the
        // direction of the last step.
        Slope g = 12 * (v - prev);
        if (g != 0) {
            const bool up = g > 0;
            auto keep = [&](Slope other) { g = up ? std::max(g, other) : std::min(g, other); };
            // The factors are 12 divided by the span, so spans compare without a division and
            // integer slopes stay exact. Samples 10, 30, 32 give 24 for the last step but 6 * 22 =
            // 132 over two samples, and 132 is kept.
            if (i > 1)
                keep(6 * (v - at(i - 2)));
            if (i > 2)
                keep(4 * (v - at(i - 3)));
            if (i > 3)
                keep(3 * (v - at(i - 4)));
            if ((g < 0 && g < best) || (g > 0 && g > best)) {
                best = g;
                bestPos = i;
            }
        }
        prev = v;
    }

    // A byte profile with a single extreme leaves here too, with nextGrad, nextGradPos and depth
    // of that record unwritten.
    if (count == 0 || (ProfileTraits<T>::kByte && count < 2))
        return count;

    // The slope that leaves an extreme is the one that leads to the next; for the last record,
    // best still holds the slope of the run after it.
    for (int k = 0; k + 1 < count; ++k) {
        out[k].nextGrad = out[k + 1].grad;
        out[k].nextGradPos = out[k + 1].gradPos;
    }
    out[count - 1].nextGrad = static_cast<float>(best) * 0.5f;
    out[count - 1].nextGradPos = bestPos;

    const T first = p[0];
    const T lastSample = p[static_cast<ptrdiff_t>(n - 2) * step];
    for (int k = 0; k < count; ++k) {
        ST_HILL_VALLY& r = out[k];
        const T level = levelOf<T>(r);
        // The first sample and the last one scanned take the place of the neighbours that the end
        // records lack. A byte valley at 50 after a hill at 80, with 70 as the last scanned
        // sample, gets min(30, 20) = 20.
        const T before = k > 0 ? levelOf<T>(out[k - 1]) : first;
        const T after = k + 1 < count ? levelOf<T>(out[k + 1]) : lastSample;
        if constexpr (ProfileTraits<T>::kByte) {
            // Signed, valleys only: how far the valley lies below the lower of its two neighbours.
            if (r.kind == 4)
                r.depth = std::min(static_cast<int>(before) - level, static_cast<int>(after) - level);
        } else if constexpr (ProfileTraits<T>::kFloat) {
            r.fDepth = std::min(absDiff(before, level), absDiff(after, level));
        } else {
            // The differences of two ints fit 64 bits; the smaller one is stored, saturated to 32.
            const long long d = std::min(absDiff(before, level), absDiff(after, level));
            r.depth = static_cast<int32_t>(std::min<long long>(d, INT32_MAX));
        }
    }
    return count;
}

} // namespace

namespace quindle::binarise {

int fillHillsValleys(const unsigned char* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n) {
    return fillHillsValleysT(p, line, out, step, n);
}
int fillHillsValleys(const int* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n) {
    return fillHillsValleysT(p, line, out, step, n);
}
int fillHillsValleys(const float* p, int line, ST_HILL_VALLY* out, ptrdiff_t step, int n) {
    return fillHillsValleysT(p, line, out, step, n);
}

// An extreme survives when it stands out by 20 or more from at least one adjacent record of the
// opposite kind. With levels 100 (hill), 90 (valley), 130 (hill) the first is cancelled at depth
// 10, while the valley and the last hill keep depth 40 from each other. It reads level, which
// float profiles do not fill.
int cancelLowHillsValleys(ST_HILL_VALLY* recs, int n) {
    // In place and in order: a neighbour cancelled earlier in the pass no longer counts as a valley or
    // hill for the records after it.
    int cancelled = 0;
    for (int k = 0; k < n; ++k) {
        ST_HILL_VALLY& r = recs[k];
        int a = 0, b = 0;
        if (r.kind == 3 || r.kind == 4) {
            const int opposite = r.kind == 3 ? 4 : 3;
            const int sign = r.kind == 3 ? 1 : -1;
            if (k > 0 && recs[k - 1].kind == opposite)
                a = sign * (r.level - recs[k - 1].level);
            if (k < n - 1 && recs[k + 1].kind == opposite)
                b = sign * (r.level - recs[k + 1].level);
        }
        // A record without an opposite neighbour gets 0 and is cancelled; one already of kind 5 is
        // counted again.
        r.depth = std::max(a, b);
        if (r.depth < 20) {
            r.kind = 5;
            ++cancelled;
        }
    }
    return cancelled;
}

// The derivative, within -765 to 765 for bytes, is first written to work, which must hold n
// entries; its local extremes beyond the threshold then go to out, where n - 4 records are enough.
int fillGrads(const unsigned char* p, int line, ST_GRAD* out, ptrdiff_t step, int n, int* work,
              int threshold) {
    auto at = [p, step](int k) { return static_cast<int>(p[static_cast<ptrdiff_t>(k) * step]); };
    if (n > 4)
        for (int k = 2; k <= n - 3; ++k)
            work[k] = at(k + 2) + 2 * (at(k + 1) - at(k - 1)) - at(k - 2);
    // The two samples at each end have no full window; on profiles shorter than four samples only the
    // ones that exist are cleared.
    for (int k : {0, 1, n - 2, n - 1})
        if (k >= 0 && k < n)
            work[k] = 0;
    if (n < 5)
        return 0;

    int count = 0;
    for (int i = 2; i <= n - 3; ++i) {
        const int g = work[i];
        if (std::abs(g) <= threshold)
            continue;
        int kind = 0;
        // Ties with the direct neighbours are allowed, so a sharp step can give two records: 10,
        // 10, 10, 60, 60, 60 has 150 at positions 2 and 3, and at threshold 100 both become kind
        // 2. The kind tells maximum from minimum; the sign is in value.
        if (g >= work[i - 1] && g >= work[i + 1] && g > work[i - 2] && g > work[i + 2])
            kind = 2;
        else if (g <= work[i - 1] && g <= work[i + 1] && g < work[i - 2] && g < work[i + 2])
            kind = 1;
        if (kind) {
            ST_GRAD& r = out[count++];
            r.line = line;
            r.pos = i;
            r.value = g;
            r.kind = kind;
        }
    }
    return count;
}

} // namespace quindle::binarise

CHills_Detection::CHills_Detection(int maxPoints, int height)
    : m_nMaxPoints(std::max(maxPoints, 0)),
      m_nHeight(height), m_pLine{}, m_nLinePoints{}, m_bActive{}, m_start{}, m_end{}, m_arc{}, m_nLines(0),
      m_nArc(0), m_roots{}, m_nRoots(0) {
    for (HILL_POINT*& line : m_pLine)
        line = new HILL_POINT[static_cast<size_t>(m_nMaxPoints)]();
}

CHills_Detection::CHills_Detection(const CHills_Detection& other) : m_pLine{} {
    copyFrom(other);
}

CHills_Detection& CHills_Detection::operator=(const CHills_Detection& other) {
    // Without this test a self-assignment would free the lines before copying from them.
    if (this != &other) {
        releaseLines();
        copyFrom(other);
    }
    return *this;
}

CHills_Detection::~CHills_Detection() {
    releaseLines();
}

void CHills_Detection::releaseLines() {
    for (HILL_POINT*& line : m_pLine) {
        delete[] line;
        line = nullptr;
    }
}

// Overwrites the line pointers without freeing them, so an object that already owns lines must
// call releaseLines first. The whole capacity of each line is copied, not just the points in use.
void CHills_Detection::copyFrom(const CHills_Detection& other) {
    m_nMaxPoints = other.m_nMaxPoints;
    m_nHeight = other.m_nHeight;
    const size_t points = static_cast<size_t>(m_nMaxPoints);
    for (int i = 0; i < kMaxLines; ++i) {
        m_pLine[i] = new HILL_POINT[points];
        std::copy(other.m_pLine[i], other.m_pLine[i] + points, m_pLine[i]);
    }
    std::memcpy(m_nLinePoints, other.m_nLinePoints, sizeof m_nLinePoints);
    std::memcpy(m_bActive, other.m_bActive, sizeof m_bActive);
    std::memcpy(m_start, other.m_start, sizeof m_start);
    std::memcpy(m_end, other.m_end, sizeof m_end);
    std::memcpy(m_arc, other.m_arc, sizeof m_arc);
    m_nLines = other.m_nLines;
    m_nArc = other.m_nArc;
    std::memcpy(m_roots, other.m_roots, sizeof m_roots);
    m_nRoots = other.m_nRoots;
}

int CHills_Detection::FillHillsVallys(unsigned char* p, int line, ST_HILL_VALLY* out, int step, int n) {
    return quindle::binarise::fillHillsValleys(p, line, out, step, n);
}
int CHills_Detection::FillHillsVallys(int* p, int line, ST_HILL_VALLY* out, int step, int n) {
    return quindle::binarise::fillHillsValleys(p, line, out, step, n);
}
int CHills_Detection::FillHillsVallys(float* p, int line, ST_HILL_VALLY* out, int step, int n) {
    return quindle::binarise::fillHillsValleys(p, line, out, step, n);
}
int CHills_Detection::CancelLowGradHillsVallys(ST_HILL_VALLY* recs, int n) {
    return quindle::binarise::cancelLowHillsValleys(recs, n);
}
int CHills_Detection::FillGrads(unsigned char* p, int line, ST_GRAD* out, int step, int n, int* work,
                                int threshold) {
    return quindle::binarise::fillGrads(p, line, out, step, n, work, threshold);
}
