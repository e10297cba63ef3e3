// The Canny road's rewritten stages against the loops they replaced, kept here as slow references: the
// suppression verdicts in SIMD rows (both rules), the stretch histogram in four tables, and whole driver
// runs that keep their work images across calls, on random images of awkward sizes and the shared card.
#include "imaging/edges/Canny.h"
#include "imaging/edges/CannySeedRows.h"
#include "imaging/edges/CannyWalk.h"

#include "CContours.h"
#include "ImageAccess.h"
#include "QuindleImaging.h"
#include "imaging/edges/HistogramStretch.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using equality::sameImage;
using quindle::imaging::RowTable;

bool sharesSpan(const CImage& magnitude, const CImage& other) {
    return other.GetWidth() == magnitude.GetWidth() && other.GetHeight() == magnitude.GetHeight() &&
           other.GetBitCount() == 8 && other.GetSpan() * 2 == magnitude.GetSpan();
}

template <int Sign, bool OddRule, bool Checked>
[[gnu::always_inline]] inline int walkEnd(const uint16_t* p, int m, int d, const int* offsets, int count,
                                          const int (*steps)[2], int x, int y, int w, int h) {
    int v = m;
    for (int k = 0; k < count; ++k) {
        if constexpr (Checked) {
            const int nx = x + Sign * steps[k][0], ny = y + Sign * steps[k][1];
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                break;
        }
        v = p[Sign * offsets[k]];
        if (OddRule && k == 0 && (d & 1) && v > m)
            continue;
        if (v != m)
            break;
    }
    return v;
}

// Verdicts of the first steps of a pixel: 0 not a maximum, 1 a maximum, 2 a plateau that needs the walk.
constexpr uint16_t kNotMax = 0, kMax = 1, kWalk = 2;
// Direction class of a pixel: codes d and d + 8 have mirrored lists, so the verdict depends on d mod 8
// only; class 8 is a pixel without a direction or below the threshold.
constexpr uint16_t kNoClass = 8;

// Pixels per block of a row; blocks of flat ground (no pixel with a class) are passed over.
constexpr int kClassBlock = 256;

// The direction classes of one row: d mod 8, or kNoClass; present[b] tells whether block b of the row
// (from x0) holds a pixel with a class.
void classRow(const uint16_t* __restrict mrow, const BYTE* __restrict drow, uint16_t* __restrict cls, int x0,
              int x1, int threshold, bool* present) {
    const uint16_t thr = static_cast<uint16_t>(std::min(threshold, 65535));
    for (int xb = x0, b = 0; xb <= x1; xb += kClassBlock, ++b) {
        const int xe = std::min(xb + kClassBlock - 1, x1);
        uint16_t any = 0;
        for (int x = xb; x <= xe; ++x) {
            const uint16_t d = drow[x];
            const uint16_t ok = (d < Canny::kDirections) & (mrow[x] >= thr);
            cls[x] = ok ? static_cast<uint16_t>(d & 7) : kNoClass;
            any |= ok;
        }
        present[b] = any != 0;
    }
}

// The verdicts of every pixel of one row in a single pass, from the pixel's 8 neighbours: the first step
// of every class's list is a neighbour, and so is the second step of the odd classes (the diagonal behind
// the axis neighbour). Per class (forward first, second; backward first, second), with N the neighbour
// above and so on: 0 N; S. 1 N, NE; S, SW. 2 NE; SW. 3 E, NE; W, SW. 4 E; W. 5 E, SE; W, NW. 6 SE; NW.
// 7 S, SE; N, NW. Selecting by class lane by lane lets the compiler vectorise the whole pass.
template <bool OddRule>
void fusedVerdictRow(const uint16_t* __restrict up, const uint16_t* __restrict mid,
                     const uint16_t* __restrict dn, const uint16_t* __restrict cls, uint16_t* __restrict out,
                     int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
        const uint16_t v = mid[x];
        const uint16_t n = up[x], ne = up[x + 1], nw = up[x - 1];
        const uint16_t s = dn[x], se = dn[x + 1], sw = dn[x - 1];
        const uint16_t e = mid[x + 1], w = mid[x - 1];
        const uint16_t c = cls[x];
        const uint16_t c01 = c <= 1, c2 = c == 2, c345 = (c >= 3) & (c <= 5), c6 = c == 6;
        const uint16_t c13 = (c == 1) | (c == 3);
        uint16_t fa = c6 ? se : s, ba = c6 ? nw : n;
        fa = c345 ? e : fa;
        ba = c345 ? w : ba;
        fa = c2 ? ne : fa;
        ba = c2 ? sw : ba;
        fa = c01 ? n : fa;
        ba = c01 ? s : ba;
        const uint16_t fb = c13 ? ne : se;
        const uint16_t bb = c13 ? sw : nw;
        const uint16_t odd = c & 1;
        uint16_t fallFo, riseFo, fallBo, riseBo;
        if constexpr (OddRule) {
            fallFo = (fa < v) | (fb < v);
            riseFo = (fa >= v) & (fb > v);
            fallBo = (ba < v) | (bb < v);
            riseBo = (ba >= v) & (bb > v);
        } else {
            fallFo = (fa < v) | ((fa == v) & (fb < v));
            riseFo = (fa > v) | ((fa == v) & (fb > v));
            fallBo = (ba < v) | ((ba == v) & (bb < v));
            riseBo = (ba > v) | ((ba == v) & (bb > v));
        }
        const uint16_t fallF = odd ? fallFo : static_cast<uint16_t>(fa < v);
        const uint16_t riseF = odd ? riseFo : static_cast<uint16_t>(fa > v);
        const uint16_t fallB = odd ? fallBo : static_cast<uint16_t>(ba < v);
        const uint16_t riseB = odd ? riseBo : static_cast<uint16_t>(ba > v);
        const uint16_t rise = riseF | riseB;
        const uint16_t fall = fallF & fallB;
        const uint16_t verdict = rise ? kNotMax : (fall ? kMax : kWalk);
        out[x] = c < kNoClass ? verdict : kNotMax;
    }
}

template <bool OddRule>
void referenceSuppress(Canny& canny, CImage& magnitude, CImage& direction, CImage& edges, int threshold) {
    const int w = magnitude.GetWidth(), h = magnitude.GetHeight();
    if (w <= 0 || h <= 0 || !edges.Reallocate(w, h, 8, 0))
        return;
    if (magnitude.GetBitCount() != 16 || !sharesSpan(magnitude, direction) || h < 5 || w < 5)
        return;
    const int span16 = magnitude.GetSpan() / 2;
    canny.InitNmsOffsets(span16);

    // Local copies: the edge rows are bytes and could alias the object's tables.
    int counts[Canny::kDirections];
    int offsets[Canny::kDirections][Canny::kNmsListRoom];
    int steps[Canny::kDirections][Canny::kNmsListRoom][2];
    std::memcpy(counts, canny.m_NmsCount, sizeof counts);
    std::memcpy(offsets, canny.m_NmsOffsets, sizeof offsets);
    std::memcpy(steps, canny.m_NmsSteps, sizeof steps);

    const RowTable<const uint16_t> magRows(magnitude);
    const RowTable<const BYTE> dirRows(direction);
    const RowTable<BYTE> edgeRows(edges);
    const int thr = std::max(threshold, 0);

    // The ring at distance 2 from the border walks with checks, since its steps can leave the image.
    auto checkedPixel = [&](int x, int y) {
        const uint16_t* mrow = magRows[y];
        const int m = mrow[x];
        const int d = dirRows[y][x];
        if (m < thr || d >= Canny::kDirections)
            return;
        const uint16_t* p = mrow + x;
        if (m > walkEnd<1, OddRule, true>(p, m, d, offsets[d], counts[d], steps[d], x, y, w, h) &&
            m > walkEnd<-1, OddRule, true>(p, m, d, offsets[d], counts[d], steps[d], x, y, w, h))
            edgeRows[y][x] = Canny::kCandidate;
    };
    std::vector<uint16_t> clsRow(static_cast<size_t>(w)), verdicts(static_cast<size_t>(w));
    uint16_t* cls = clsRow.data();
    std::unique_ptr<bool[]> presentBlocks(new bool[static_cast<size_t>(w / kClassBlock + 2)]());
    bool* presentFlags = presentBlocks.get();
    uint16_t* out = verdicts.data();
    const int x0 = 3, x1 = w - 4;
    for (int y = 2; y <= h - 3; ++y) {
        if (y == 2 || y == h - 3 || x0 > x1) {
            for (int x = 2; x <= w - 3; ++x)
                checkedPixel(x, y);
            continue;
        }
        checkedPixel(2, y);
        checkedPixel(w - 3, y);
        // Pixels at least 3 from every border reach all their list steps (at most 3 pixels away).
        const uint16_t* mrow = magRows[y];
        classRow(mrow, dirRows[y], cls, x0, x1, thr, presentFlags);
        for (int xb = x0, blk = 0; xb <= x1; xb += kClassBlock, ++blk) {
            const int xe = std::min(xb + kClassBlock - 1, x1);
            if (presentFlags[blk])
                fusedVerdictRow<OddRule>(magRows[y - 1], mrow, magRows[y + 1], cls, out, xb, xe);
            else
                std::fill(out + xb, out + xe + 1, kNotMax);
        }
        // Plateaus are rare: blocks without one are passed by one vectorised test.
        for (int xb = x0; xb <= x1; xb += 16) {
            const int xe = std::min(xb + 15, x1);
            uint16_t any = 0;
            for (int x = xb; x <= xe; ++x)
                any |= out[x] & kWalk;
            if (!any)
                continue;
            for (int x = xb; x <= xe; ++x) {
                if (out[x] != kWalk)
                    continue;
                const int m = mrow[x];
                const int d = dirRows[y][x];
                const uint16_t* p = mrow + x;
                out[x] =
                    m > walkEnd<1, OddRule, false>(p, m, d, offsets[d], counts[d], nullptr, x, y, w, h) &&
                            m > walkEnd<-1, OddRule, false>(p, m, d, offsets[d], counts[d], nullptr, x, y, w,
                                                            h)
                        ? kMax
                        : kNotMax;
            }
        }
        BYTE* __restrict erow = edgeRows[y];
        for (int x = x0; x <= x1; ++x)
            erow[x] = static_cast<BYTE>(out[x] << 7);
    }
}

// A magnitude and direction pair of the gradient kind the driver uses, from an image.
void gradientOf(const CImage& src, CImage& mag, CImage& dir) {
    CImage s(src);
    CGrad g;
    g.GradMagDir4x4(s, mag, dir);
}

TEST(CannyRoadEqualityTest, SuppressionEqualsTheRowLoopOnAwkwardSizesAndTheCard) {
    auto store = std::make_unique<CContours>();
    Canny canny(store.get());
    auto check = [&](CImage& mag, CImage& dir) {
        for (const int threshold : {0, 5, 40}) {
            CImage ours, expect;
            canny.NonMaxSuppress16(mag, dir, ours, threshold);
            referenceSuppress<true>(canny, mag, dir, expect, threshold);
            ASSERT_TRUE(sameImage(ours, expect)) << "odd rule, threshold " << threshold;
            canny.NonMaxSuppress16Plain(mag, dir, ours, threshold);
            referenceSuppress<false>(canny, mag, dir, expect, threshold);
            ASSERT_TRUE(sameImage(ours, expect)) << "plain, threshold " << threshold;
        }
    };
    simd_targets::forEachSimdTarget([&] {
        for (const equality::Size s : equality::awkwardSizes())
            for (const bool smooth : {false, true}) {
                SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " smooth " << smooth);
                CImage mag, dir;
                gradientOf(equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w * 11 + s.h), smooth),
                           mag, dir);
                check(mag, dir);
                // Plateaus everywhere: magnitudes in a few levels, directions of every code and none.
                CImage flat(mag), codes(dir);
                RowTable<uint16_t> m(flat);
                RowTable<BYTE> d(codes);
                for (int y = 0; y < flat.GetHeight(); ++y)
                    for (int x = 0; x < flat.GetWidth(); ++x) {
                        m[y][x] = static_cast<uint16_t>((m[y][x] / 16) * 16 + (x * y % 3 == 0 ? 40000 : 0));
                        d[y][x] = static_cast<BYTE>((x + 3 * y) % 18);
                    }
                check(flat, codes);
            }
        if (equality::sharedCard(false).GetBits()) {
            CImage mag, dir;
            gradientOf(equality::sharedCard(false), mag, dir);
            check(mag, dir);
        }
    });
}

// The histogram of the stretch as it was counted, in one table.
void referenceStretch(CImage& img, float frac, int level) {
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    const int mx = w / 10, my = h / 10;
    uint32_t hist[256] = {};
    for (int y = my; y <= h - my - 1; ++y)
        for (int x = mx; x <= w - mx - 1; ++x)
            ++hist[rows[y][x]];
    // The table from the same histogram through the library (its table builder is unchanged): a one-row
    // image whose central window holds exactly these counts is not at hand, so the reference applies the
    // stretch rules here as the builder does.
    int64_t total = 0;
    for (int v = 0; v < 250; ++v)
        total += hist[v];
    frac = frac >= 0.0f ? std::min(frac, 2.0f) : 0.0f;
    level = std::clamp(level, -255, 510);
    const int64_t n = static_cast<int64_t>(static_cast<float>(total) * frac);
    int low = 128;
    int64_t sum = 0;
    for (int v = 0; v <= 127; ++v)
        if ((sum += hist[v]) >= n) {
            low = v;
            break;
        }
    int high = 128;
    sum = 0;
    for (int v = 250; v >= 129; --v)
        if ((sum += hist[v]) >= n) {
            high = v;
            break;
        }
    high = std::min(high, 249);
    if (high - low < 255 - level) {
        const int spread = (low - high + 255 - level) / 2;
        high = std::min(high + spread, 249);
        low = std::max(low - spread, 0);
    }
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = v < low     ? 0
                   : v >= high ? 250
                               : static_cast<BYTE>(static_cast<int>((v - low) * 250.0 / (high - low)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = table[rows[y][x]];
}

TEST(CannyRoadEqualityTest, StretchEqualsTheOneTableHistogram) {
    for (const equality::Size s : equality::awkwardSizes())
        for (const int level : {0, 95, 160}) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " level " << level);
            const CImage src = equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w + 7 * s.h), true);
            CImage a(src), b(src);
            Stretch_Band_Histogram(a, 0, 1, 0.02f, level);
            referenceStretch(b, 0.02f, level);
            ASSERT_TRUE(sameImage(a, b));
        }
    if (equality::sharedCard(false).GetBits()) {
        CImage a(equality::sharedCard(false)), b(a);
        Stretch_Band_Histogram(a, 0, 1, 0.02f, 95);
        referenceStretch(b, 0.02f, 95);
        EXPECT_TRUE(sameImage(a, b));
    }
}

// The seeds of a row as the follower gathered them: every candidate at or above the threshold, in order.
int referenceRowSeeds(const BYTE* e, const uint16_t* m, int width, int threshold, int* found) {
    int n = 0;
    for (int x = 0; x < width; ++x)
        if (e[x] == Canny::kCandidate && m[x] >= threshold)
            found[n++] = x;
    return n;
}

// Rows of widths 1 to 67 and a card-wide row, with candidates sparse, dense and in runs, magnitudes on
// both sides of the threshold (small ones, and ones above 32767 where a signed compare would go wrong),
// edge bytes that are not candidates, and thresholds below 0 and above every magnitude; every SIMD target.
TEST(CannyRoadEqualityTest, RowSeedsEqualThePixelLoop) {
    std::vector<int> widths;
    for (int w = 1; w <= 67; ++w)
        widths.push_back(w);
    widths.push_back(1000);
    simd_targets::forEachSimdTarget([&] {
        std::mt19937 rng(26);
        for (const int w : widths)
            for (const int density : {0, 1, 8, 16})
                for (const bool large : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "width " << w << " density " << density << " large " << large);
                    std::vector<BYTE> e(static_cast<size_t>(w));
                    std::vector<uint16_t> m(static_cast<size_t>(w));
                    for (int x = 0; x < w; ++x) {
                        const unsigned r = rng() % 16;
                        e[static_cast<size_t>(x)] = r < static_cast<unsigned>(density)
                                                        ? Canny::kCandidate
                                                        : static_cast<BYTE>(rng() % 256);
                        m[static_cast<size_t>(x)] =
                            static_cast<uint16_t>(large ? 32700 + rng() % 32836 : rng() % 120);
                    }
                    for (const int threshold : {-5, 0, 45, 119, 200, 32768, 65535, 65536}) {
                        std::vector<int> got(static_cast<size_t>(w) + 1), want(static_cast<size_t>(w) + 1);
                        const int n = quindle::imaging::canny_detail::rowSeeds(e.data(), m.data(), w,
                                                                               threshold, got.data());
                        const int nWant = referenceRowSeeds(e.data(), m.data(), w, threshold, want.data());
                        ASSERT_EQ(n, nWant) << "threshold " << threshold;
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)])
                                << "seed " << i;
                    }
                }
    });
}

// The candidate histogram of rows as the follower counted it, one pixel at a time into one table,
// against the four tables summed: widths 1 to 67 and a card-wide row, candidates sparse to dense,
// magnitudes inside the bins and beyond the last; every SIMD target.
TEST(CannyRoadEqualityTest, CandidateCountsEqualThePixelLoop) {
    constexpr int kBins = Canny::kHistBins;
    std::vector<int> widths;
    for (int w = 1; w <= 67; ++w)
        widths.push_back(w);
    widths.push_back(1000);
    simd_targets::forEachSimdTarget([&] {
        std::mt19937 rng(27);
        std::vector<uint32_t> tables(4 * kBins), want(kBins);
        for (const int density : {0, 1, 8, 16}) {
            SCOPED_TRACE(testing::Message() << "density " << density);
            std::fill(tables.begin(), tables.end(), 0u);
            std::fill(want.begin(), want.end(), 0u);
            // All the rows go into one histogram, as the rows of an image do.
            for (const int w : widths) {
                std::vector<BYTE> e(static_cast<size_t>(w));
                std::vector<uint16_t> m(static_cast<size_t>(w));
                for (int x = 0; x < w; ++x) {
                    e[static_cast<size_t>(x)] = rng() % 16 < static_cast<unsigned>(density)
                                                    ? Canny::kCandidate
                                                    : static_cast<BYTE>(rng() % 256);
                    m[static_cast<size_t>(x)] =
                        static_cast<uint16_t>(rng() % 4 ? rng() % 400 : kBins - 3 + rng() % 60000);
                    if (e[static_cast<size_t>(x)] == Canny::kCandidate)
                        ++want[static_cast<size_t>(std::min<int>(m[static_cast<size_t>(x)], kBins - 1))];
                }
                quindle::simd::cannyCandidateCounts(e.data(), m.data(), w, Canny::kCandidate, tables.data(),
                                                    kBins);
            }
            for (int i = 0; i < kBins; ++i) {
                const uint32_t got = tables[static_cast<size_t>(i)] + tables[static_cast<size_t>(kBins + i)] +
                                     tables[static_cast<size_t>(2 * kBins + i)] +
                                     tables[static_cast<size_t>(3 * kBins + i)];
                ASSERT_EQ(got, want[static_cast<size_t>(i)]) << "bin " << i;
            }
        }
    });
}

// What a driver run leaves: the images, the threshold, the histogram and the spots with their paths.
struct RunResult {
    CImage source, magnitude, edges;
    int threshold = 0;
    std::vector<uint32_t> histogram;
    std::vector<std::vector<float>> spots; // the compared fields of each spot
    std::vector<std::vector<BYTE>> paths;
};

RunResult runDriver(Canny& canny, CContours& store, const CImage& image, bool post) {
    RunResult r;
    r.source = image;
    r.histogram.assign(256, 0);
    canny.m_nMaxSpots = 4000;
    canny.SetPreventRepeatContoursSw(false);
    canny.Edges2Contours(r.source, r.magnitude, r.edges, 0, r.histogram.data(), 5, 0, 1, 95, false, post, 4);
    r.threshold = canny.m_nEdgeThreshold;
    for (int i = 0; i < store.nSpots[0]; ++i) {
        const SPOT_INFO& s = store.pSpots[0][i];
        std::vector<float> f = {float(s.StartX),    float(s.StartY),
                                float(s.EndX),      float(s.EndY),
                                float(s.OrgX),      float(s.OrgY),
                                float(s.EndLink),   float(s.EndLinkCnt),
                                float(s.StartLink), float(s.StartLinkCnt),
                                float(s.PathLen),   float(s.Left),
                                float(s.Right),     float(s.Top),
                                float(s.Bottom),    float(s.Level),
                                float(s.Flags),     float(s.Area),
                                float(s.Kind),      s.CenterX,
                                s.CenterY,          s.GradAv,
                                float(s.nCorners),  float(s.nDiagUp),
                                float(s.nDiagDown)};
        f.insert(f.end(), s.DirAngles, s.DirAngles + 64);
        r.spots.push_back(f);
        r.paths.emplace_back(s.pPath, s.pPath + s.PathLen);
    }
    return r;
}

void expectSameRun(const RunResult& a, const RunResult& b) {
    EXPECT_TRUE(sameImage(a.source, b.source)) << "stretched source";
    EXPECT_TRUE(sameImage(a.magnitude, b.magnitude)) << "magnitude";
    EXPECT_TRUE(sameImage(a.edges, b.edges)) << "edges";
    EXPECT_EQ(a.threshold, b.threshold);
    EXPECT_EQ(a.histogram, b.histogram);
    ASSERT_EQ(a.spots.size(), b.spots.size());
    for (size_t i = 0; i < a.spots.size(); ++i) {
        ASSERT_EQ(a.spots[i], b.spots[i]) << "spot " << i;
        ASSERT_EQ(a.paths[i], b.paths[i]) << "path of spot " << i;
    }
}

// The detector keeps its work images (direction, spot labels) from call to call: each run of a series
// on images of other sizes gives what a fresh detector gives after the same series (the store keeps its
// records between runs, so both stores see the same series).
TEST(CannyRoadEqualityTest, KeptWorkImagesLeaveNoTraceBetweenRuns) {
    const CImage a = equality::sharedCard(false).GetBits() ? equality::sharedCard(false)
                                                           : equality::randomImage(300, 200, 8, 1u, true);
    // Another picture of the same size, whose labels a careless erase would leave, and one of another.
    const CImage a2 = equality::randomImage(a.GetWidth(), a.GetHeight(), 8, 3u, true);
    const CImage b = equality::randomImage(151, 97, 8, 2u, true);
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "with post-processing" : "without");
        auto freshStore = std::make_unique<CContours>(), keptStore = std::make_unique<CContours>();
        // A run leaves the fields it does not set (the features of unselected spots, the links of closed
        // ones) as the buffer held them: both buffers start from zero.
        for (CContours* st : {freshStore.get(), keptStore.get()}) {
            st->ReInitializMem(4000, 1024);
            std::memset(static_cast<void*>(st->pSpots[0]), 0, sizeof(SPOT_INFO) * (st->maxSpotIdx[0] + 1));
        }
        Canny kept(keptStore.get());
        int run = 0;
        for (const CImage* img : {&a, &a2, &a, &b, &a, &a2}) {
            SCOPED_TRACE(run++);
            Canny fresh(freshStore.get());
            expectSameRun(runDriver(kept, *keptStore, *img, post), runDriver(fresh, *freshStore, *img, post));
        }
    }
}

} // namespace
