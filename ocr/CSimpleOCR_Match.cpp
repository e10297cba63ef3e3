// The simple font reader's contour description and matching: size classes, the resampled direction
// function with its extrema, the alignment of two contours' extrema into a piecewise-linear map, the
// distance along that map, and the classification of a glyph against every font.
#include "ocr/CSimpleOCR.h"

#include "CChains.h"
#include "ContourRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Samples on the main contour for each class, largest first. Saved databases depend on this table:
// the loader accepts only these counts or their halves.
constexpr int kClassSamples[CSimpleOCR::kSizeClasses] = {256, 192, 128, 96, 64};

// Cyclic distance of two positions on a contour of n samples, folded into 0 .. n/2.
float cyclicDistance(float a, float b, int n) {
    // With 256 samples, positions 250 and 6 differ by 244 directly but by 12 across the start, and
    // 12 is returned.
    float d = std::fmod(std::fabs(a - b), static_cast<float>(n));
    return std::min(d, static_cast<float>(n) - d);
}

// b - a taken forward round a contour of n samples, in 0 .. n.
float forwardDistance(float a, float b, int n) {
    // Unlike cyclicDistance this depends on direction: with 256 samples, going from 250 to 6 is
    // 12, and from 6 to 250 is 244.
    float d = std::fmod(b - a, static_cast<float>(n));
    if (d < 0)
        d += static_cast<float>(n);
    return d;
}

// An angle difference folded into -180 .. 180 by whole turns.
int foldTurn(int d) {
    // The remainder keeps the sign of d, so both sides need a correction: 190 becomes -170 and
    // -350 becomes 10.
    d %= 360;
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

int wrap(int i, int n) {
    // A negative index has a negative remainder, so -3 with 256 samples must be raised to 253.
    i %= n;
    return i < 0 ? i + n : i;
}

} // namespace

// The limits lie about midway between the sample counts: 224 between 256 and 192, 160 between 192
// and 128, 112 between 128 and 96. Without allowLarge, any length above 112 falls into class 2, so
// 300 gives 2 and not 0.
int CSimpleOCR::GetSizeClass(int p, bool allowLarge) {
    if (allowLarge) {
        if (p > 224)
            return 0;
        if (p > 160)
            return 1;
    }
    if (p > 112)
        return 2;
    if (p < 81)
        return 4;
    return 3;
}

int CSimpleOCR::SamplesOfClass(int sizeClass) {
    return sizeClass >= 0 && sizeClass < kSizeClasses ? kClassSamples[sizeClass] : 0;
}

// Spreads n samples evenly over p contour points and interpolates between neighbours. With 50
// points and 64 samples, the last sample lies at 49.22; if angles[49] is -260 and angles[0] is 90,
// it is drawn towards -270, giving -262, and not towards 90. Without points the output is all
// zeros.
void CSimpleOCR::ResampleDirFunction(const float* angles, int p, int16_t* out, int n) {
    if (!out || n <= 0)
        return;
    if (!angles || p <= 0) {
        std::fill(out, out + n, int16_t{0});
        return;
    }
    for (int k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) * p / n;
        const int i0 = std::min(static_cast<int>(t), p - 1);
        const double f = t - i0;
        // Past the last point the contour comes back to its first point, one turn earlier.
        const double v1 = i0 + 1 < p ? angles[i0 + 1] : angles[0] - 360.0;
        const double v = angles[i0] * (1.0 - f) + v1 * f;
        out[k] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

// Turns one spot's path into a direction function and its extrema, both left in chains for
// DescribeSegment. The result is the number of contour points, or 0 for a contour under 10 points;
// the extrema count is cleared first so that such a contour does not inherit the previous one's.
int CSimpleOCR::CalcSegmentFeatures(SPOT_INFO* spots, int spot, CChains& chains) {
    chains.m_nDirExtrema = 0;
    SPOT_INFO& s = spots[spot];
    int n = 0;
    chains.Path2CoordsSimp(spots, spot, n);
    if (n < 10) {
        s.FirstCorner.index = 0;
        return 0;
    }
    chains.Set_VectorLength(n);
    chains.CalcPathSlopsSimp(spots, spot, n);
    float turning = 0;
    chains.CalcPathSlopsGradientsSimp(turning, n);
    // The sign of the total turning tells which way round the contour runs, and so whether it is
    // an inner or an outer one. The flags must be set before the normalisation below, which is
    // told the kind.
    s.Flags &= ~(SF_INNER | SF_OUTER);
    s.Flags |= turning < 0 ? SF_INNER : SF_OUTER;

    chains.m_fSpotLeft = s.Left, chains.m_fSpotTop = s.Top;
    chains.m_fSpotRight = s.Right, chains.m_fSpotBottom = s.Bottom;
    chains.m_fSpotCx = s.CenterX, chains.m_fSpotCy = s.CenterY;
    // The spot's own 64-value descriptor is left as the edge driver wrote it.
    float normalised[64];
    chains.NormalizeDirFuncForRot(n, (s.Flags & SF_OUTER) != 0, normalised, 64);
    ++m_runCounter;

    CHAIN_COORD_PARAMS* pts = chains.GetChainsParRef();
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += pts[i].dirFunc;
    // Moves the mean angle into 0 to 360 by whole turns, which leaves each direction unchanged: a
    // mean of -200 gets +360 and becomes 160, a mean of 500 gets -360 and becomes 140. This comes
    // before the search for extrema, which therefore works on the shifted angles.
    const double turns = std::floor(sum / n / 360.0);
    const float shift = static_cast<float>(-360.0 * turns);
    for (int i = 0; i < n; ++i)
        pts[i].dirFunc += shift;

    chains.LocateMinimasMaximas(n);
    return n;
}

void CSimpleOCR::DescribeSegment(const CChains& chains, int nPoints, const SPOT_INFO& s, int n, int sizeClass,
                                 OCR_SEGMENT& seg) {
    seg.left = s.Left, seg.right = s.Right, seg.top = s.Top, seg.bottom = s.Bottom;
    // The fields are unsigned, so a negative centre is raised to 0 before the conversion.
    seg.cx = static_cast<uint16_t>(std::max(0.0f, s.CenterX));
    seg.cy = static_cast<uint16_t>(std::max(0.0f, s.CenterY));
    seg.nPoints = static_cast<uint16_t>(std::min(nPoints, 65535));
    // This is the area of the bounding box with both edges included, not of the inked shape.
    seg.area = static_cast<uint32_t>(std::max(0, s.Right - s.Left + 1)) *
               static_cast<uint32_t>(std::max(0, s.Bottom - s.Top + 1));
    seg.nSamples = static_cast<int16_t>(n);
    seg.sizeClass = static_cast<uint16_t>(sizeClass);
    seg.samples.assign(static_cast<size_t>(n), 0);
    std::vector<float> angles(static_cast<size_t>(std::max(nPoints, 0)));
    const CHAIN_COORD_PARAMS* pts = const_cast<CChains&>(chains).GetChainsParRef();
    for (int i = 0; i < nPoints && pts; ++i)
        angles[static_cast<size_t>(i)] = pts[i].dirFunc;
    ResampleDirFunction(nPoints > 0 ? angles.data() : nullptr, nPoints, seg.samples.data(), n);

    const int count = nPoints >= 10 ? std::clamp(chains.m_nDirExtrema, 0, kMaxFeatures) : 0;
    seg.nFeatures = static_cast<uint16_t>(count);
    std::fill(std::begin(seg.features), std::end(seg.features), OCR_FEATURE{});
    // Converts extremum positions from contour points to samples, the unit AlignFeatures and
    // SegmentDistance work in: position 150 of 300 points becomes 128 of 256 samples.
    const float factor = nPoints > 0 ? static_cast<float>(n) / static_cast<float>(nPoints) : 0.0f;
    for (int i = 0; i < count; ++i) {
        const DIR_EXTREMUM& e = chains.m_DirExtrema[i];
        seg.features[i] = {e.Pos * factor, e.Angle, e.Dir, e.Kind};
    }
}

// Matches extrema of the two contours and leaves the pairs in m_pairs and m_nPairs, which
// SegmentDistance reads; it must therefore run just before it on the same two segments. False
// rules the shapes out. True with no pairs means there is nothing to align by, and samples are
// compared index by index.
bool CSimpleOCR::AlignFeatures(const OCR_SEGMENT& a, const OCR_SEGMENT& b) {
    m_nPairs = 0;
    const int na = std::min<int>(a.nFeatures, kMaxFeatures), nb = std::min<int>(b.nFeatures, kMaxFeatures);
    if (na == 0 || nb == 0)
        return true;
    // With 10 features against 4 the difference of 6 exceeds 5 and the contours are rejected; 10
    // against 5 still passes.
    if (std::abs(na - nb) > std::max(na, nb) / 2)
        return false;
    const int n = std::max<int>(b.nSamples, 1);

    int partner[kMaxFeatures];
    float partnerDist[kMaxFeatures];
    for (int i = 0; i < na; ++i) {
        const OCR_FEATURE& fa = a.features[i];
        partner[i] = -1;
        partnerDist[i] = 0;
        for (int j = 0; j < nb; ++j) {
            const OCR_FEATURE& fb = b.features[j];
            // A partner must have a step of the same sign within 50, a direction within 45 degrees
            // and a position within a tenth of the contour, about 25 samples of 256. Of several
            // that qualify, the nearest in position wins.
            if ((fa.step < 0) != (fb.step < 0) || std::fabs(fa.step - fb.step) >= 50.0f)
                continue;
            float dd = std::fmod(std::fabs(fa.dir - fb.dir), 360.0f);
            dd = std::min(dd, 360.0f - dd);
            if (dd >= 45.0f)
                continue;
            const float pd = cyclicDistance(fa.pos, fb.pos, n);
            if (pd >= 0.1f * n)
                continue;
            if (partner[i] < 0 || pd < partnerDist[i])
                partner[i] = j, partnerDist[i] = pd;
        }
    }
    // A feature of b claimed twice stays with the nearer claim (the first on ties).
    for (int i = 0; i < na; ++i)
        for (int k = i + 1; k < na && partner[i] >= 0; ++k)
            if (partner[k] == partner[i]) {
                // The loser gets no second choice among the other features; it drops out and so
                // lowers the pair count tested below.
                if (partnerDist[k] < partnerDist[i])
                    partner[i] = -1;
                else
                    partner[k] = -1;
            }

    FeaturePair pairs[kMaxFeatures];
    int m = 0;
    for (int i = 0; i < na; ++i)
        if (partner[i] >= 0)
            pairs[m++] = {a.features[i].pos, b.features[partner[i]].pos};
    int first = 0;
    for (;;) {
        // Fails only if the pairs cover less than half of both feature lists: with 8 and 6
        // features, three pairs are enough and two are not.
        if (m < na / 2 && m < nb / 2)
            return false;
        if (m <= 1)
            break;
        // The piece from the last pair round to the first.
        const FeaturePair& lo = pairs[first + m - 1];
        const FeaturePair& hi = pairs[first];
        const float da = forwardDistance(lo.a, hi.a, n), db = forwardDistance(lo.b, hi.b, n);
        // If the piece across the contour's start is stretched or squeezed more than twofold, its
        // two end pairs are dropped and the test repeats with the next ones inwards: six pairs
        // become the middle four. Two pairs at the same position in a give slope 0 and are dropped
        // as well.
        const float slope = da > 0 ? db / da : 0.0f;
        if (slope >= 0.5f && slope <= 2.0f)
            break;
        ++first;
        m -= 2;
    }
    m_nPairs = std::max(m, 0);
    for (int k = 0; k < m_nPairs; ++k)
        m_pairs[k] = pairs[first + k];
    return true;
}

// Sums squared angle differences along the map left by AlignFeatures, scaled to nB samples. The
// mapped and the direct comparison thus share one scale, and ClassifyGlyph can divide either by
// nB. Unusable sample data gives kNoDistance, which is also the cap.
int CSimpleOCR::SegmentDistance(const OCR_SEGMENT& a, const OCR_SEGMENT& b) const {
    const int nB = b.nSamples;
    const int nA = std::min<int>(a.nSamples, static_cast<int>(a.samples.size()));
    if (nB <= 0 || static_cast<int>(b.samples.size()) < nB || nA <= 0)
        return kNoDistance;
    const int16_t* A = a.samples.data();
    const int16_t* B = b.samples.data();
    if (m_nPairs >= 2) {
        int64_t sum = 0, count = 0;
        for (int k = 0; k < m_nPairs; ++k) {
            const FeaturePair& p = m_pairs[k];
            const FeaturePair& q = m_pairs[(k + 1) % m_nPairs];
            // The last piece runs round from the last pair to the first, in A as in B.
            const float da = k + 1 < m_nPairs ? q.a - p.a : forwardDistance(p.a, q.a, nB);
            const float db = forwardDistance(p.b, q.b, nB);
            const float slope = da > 0 ? db / da : 1.0f;
            // Keeps the samples strictly between the two pairs: from 10.0 to 20.0 these are 11 to
            // 19. In the last piece the index can run past the end of A, hence the wrap at the
            // lookup.
            const int from = static_cast<int>(p.a + 0.99f) + 1;
            const int to = static_cast<int>(p.a + da) - 1;
            // 16.16 fixed point, advanced by the slope per sample.
            int64_t fx = std::llround((p.b + (static_cast<float>(from) - p.a) * slope) * 65536.0);
            const int64_t dfx = std::llround(slope * 65536.0);
            for (int i = from; i <= to; ++i, fx += dfx) {
                // Adding 32768 rounds to the nearest sample. With a pair at 10 and 12 and slope
                // 1.5, sample 11 maps to 13.5 and takes 14, and sample 12 maps to 15.
                const int j = wrap(static_cast<int>((fx + 32768) >> 16), nB);
                const int d = foldTurn(A[wrap(i, nA)] - B[j]);
                sum += static_cast<int64_t>(d) * d;
                ++count;
            }
        }
        // A sum of 20000 over 200 samples becomes 25600 for 256, a mean square of 100. If the
        // pieces were too short to hold a sample, the plain comparison below decides instead.
        if (count > 0)
            return static_cast<int>(std::min<int64_t>(sum * nB / count, kNoDistance));
    }
    int64_t sum = 0;
    for (int k = 0; k < nB; ++k) {
        const int d = foldTurn(A[k % nA] - B[k]);
        sum += static_cast<int64_t>(d) * d;
    }
    return static_cast<int>(std::min<int64_t>(sum, kNoDistance));
}

// Compares the glyph's main contour with each font's glyphs of the same size class and keeps at
// most one candidate per font. The candidates go into the record, best first, and the best code is
// returned, or 0 if none is close enough. The lists are cleared first, so an early return leaves
// no old results.
int CSimpleOCR::ClassifyGlyph(OCR_GLYPH& b) {
    std::fill(std::begin(b.candCodes), std::end(b.candCodes), uint16_t{0});
    std::fill(std::begin(b.candFonts), std::end(b.candFonts), uint16_t{0});
    std::fill(std::begin(b.candScores), std::end(b.candScores), 0.0f);
    if (b.nSegments == 0 || b.segments.empty())
        return 0;
    const OCR_SEGMENT& main = b.segments[0];
    const int sizeClass = main.sizeClass;
    const int nB = main.nSamples;
    if (sizeClass >= kSizeClasses || nB <= 0)
        return 0;
    struct Candidate {
        uint16_t code, font;
        float score;
    };
    Candidate found[kFonts];
    int nFound = 0;
    for (int f = 0; f < kFonts; ++f) {
        int best = kNoDistance, bestGlyph = -1;
        for (int g = 0; g < m_glyphCounts[f]; ++g) {
            const OCR_GLYPH& a = Glyph(f, sizeClass, g);
            // The other contours matter only by their number: a glyph with two contours, such as
            // an o, is not compared with one that has a single contour.
            if (a.nSegments != b.nSegments || a.segments.empty())
                continue;
            if (!AlignFeatures(a.segments[0], main))
                continue;
            const int d = SegmentDistance(a.segments[0], main);
            // The strict comparison keeps the earlier glyph on a tie and also shuts out a distance
            // of kNoDistance.
            if (d < best)
                best = d, bestGlyph = g;
        }
        if (bestGlyph < 0)
            continue;
        // In single precision, so that a distance of exactly 54 degrees per sample scores exactly 0.7.
        const float similarity = 1.0f - std::sqrt(static_cast<float>(best / nB)) / 180.0f;
        // The limits correspond to a root mean square difference of 27 degrees for class 4 and 54
        // for the others. A distance of 25600 over 256 samples is 10 degrees and scores about
        // 0.94.
        const float threshold = sizeClass == 4 ? 0.85f : 0.7f;
        if (similarity > threshold)
            found[nFound++] = {Glyph(f, sizeClass, bestGlyph).code, static_cast<uint16_t>(f), similarity};
    }
    // Fonts with equal scores keep their index order, so the same input yields the same first
    // candidate.
    std::stable_sort(found, found + nFound,
                     [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
    for (int k = 0; k < nFound; ++k) {
        b.candCodes[k] = found[k].code;
        b.candFonts[k] = found[k].font;
        b.candScores[k] = found[k].score;
    }
    return nFound > 0 ? found[0].code : 0;
}
