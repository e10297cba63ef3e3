// Edge following: walks from strong ridge pixels along the edge in both directions, turns every walk that
// is long enough into a spot of the bound contour store and registers its ends with the chain geometry,
// which then closes small gaps, marks closed spots and collects lines. Two followers: seeds by falling
// magnitude (the main driver) and seeds in raster order (the simple driver).
#include "Canny.h"

#include "CChains.h"
#include "CContours.h"

#include "CannyWalk.h"
#include "contours/CChainsWalk.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using namespace quindle::imaging::canny_detail;

// The chain-geometry side of a follower: the end grid, the cut of loops off a walk, and the
// post-processing of the stored spots.
class FollowerChains {
public:
    FollowerChains(const Canny& canny, int width, int height, int span, bool lineSettings)
        : m_chains(width, height) {
        m_chains.m_fMinChainGrad = canny.m_fJoinThreshold;
        m_chains.m_bCornerMode = canny.m_bCornerFeatures;
        m_chains.m_nSelectMode = canny.m_nSpotSelect;
        m_chains.m_nBuf = canny.m_nBuffer;
        m_chains.m_nImgStride = span;
        m_chains.m_nImgWidth = width;
        m_chains.m_nImgHeight = height;
        m_chains.m_pContours = canny.m_pContours;
        if (lineSettings) {
            m_chains.m_nMinLineLen = canny.m_nMinLineLength;
            m_chains.m_nLineAngTol = canny.m_nLineAngle;
        }
    }

    void addEnds(int spot, int xf, int yf, int xb, int yb) {
        m_chains.Add_gChain(spot, xf, yf, CChains::kStartEndTag);
        m_chains.Add_gChain(spot, xb, yb, CChains::kOtherEndTag);
    }

    // Cuts a loop off a walk into a spot of its own (advancing spotCount and shortening the lists, whose
    // lengths count ints); true when it did. The path of a walk ends on its backward half.
    bool cutInternalLoops(int& lenBack, int* back, int& lenForward, int* forward, int& spotCount, BYTE* edges,
                          float average) {
        return m_chains.Check_for_internal_loops(spotCount, back, lenBack, forward, lenForward, edges,
                                                 average);
    }

    // Gap closing between open ends, closed-spot marks, horizontal and vertical lines and path features
    // of the first nSpots spots of the buffer. labels and labelsClear are the detector's kept label image.
    void postProcess(CContours& store, int buf, int nSpots, CImage& magnitude, bool joinedSpotFeatures,
                     bool addLines, bool tableLines, int tableLineParam, CImage& labels, bool& labelsClear) {
        m_chains.m_bTakeMarkedSpots = joinedSpotFeatures ? 1 : 0;
        SPOT_INFO* spots = store.pSpots[buf];
        if (spots && nSpots > 0) {
            const int w = m_chains.m_nImgWidth, h = m_chains.m_nImgHeight;
            // A label image of another size, or one a failed call left drawn, starts from zero; otherwise
            // the image is zero already and only the paths need drawing.
            if (labels.GetWidth() != w || labels.GetHeight() != h || labels.GetBitCount() != 32)
                labels.Reallocate(w, h, 32);
            else if (!labelsClear)
                labels.Set(0);
            labelsClear = false;
            for (int i = 0; i < nSpots; ++i)
                store.DrawSpotPath32(i, &spots[i], labels);
            for (int i = 0; i < nSpots; ++i)
                if (spots[i].Kind != Canny::kKindDiagonal && spots[i].Kind != Canny::kKindClosed)
                    m_chains.FindCloseEdges(spots, i, labels);
            // The search changes links only, so the paths drawn are the paths still there.
            BYTE* bits = labels.GetBits();
            for (int i = 0; i < nSpots; ++i)
                if (spots[i].pPath)
                    quindle::contours::forEachPathPosition(spots[i], w, h, [&](UINT32, int x, int y) {
                        std::memset(bits + (static_cast<size_t>(h - y - 1) * w + x) * 4, 0, 4);
                    });
            labelsClear = true;
        }
        m_chains.MarkClosedSpots(buf, &store, nSpots);
        if (addLines)
            m_chains.AddHVlinesToDataBase(buf, &store, nSpots);
        m_chains.Feature_Extruct(buf, magnitude, &store, nSpots, tableLines, tableLineParam);
    }

private:
    CChains m_chains;
};

// The settings that differ between the two followers.
struct FollowRules {
    bool gradientOrder; // seeds by falling magnitude (else raster order)
    int listPoints;     // room of each point list
    int minLength;      // walks of at most this many points are erased
    bool rasterClosing; // the raster follower's closed-chain test
    int maxSpots;       // stop taking seeds at this many spots (the store may refuse sooner)
    bool postProcess;
    bool addLines;
    bool tableLines;
    int tableLineParam;
};

// Walks from one seed; stores the walk as spot `stored` of the buffer when it is long enough, erases it
// otherwise. Returns false when the store refused the spot.
template <bool ClearCorners>
bool followSeed(Canny& canny, const EdgeMaps& maps, FollowerChains& chains, const FollowRules& rules,
                PointList& fwd, PointList& back, int seed, int sx, int sy, int& stored) {
    BYTE* edge = maps.edge;
    fwd.count = back.count = 0;
    fwd.push(sx, sy, seed);
    edge[seed] = Canny::kChainStart;
    int n = 1;
    long long sum = 0;
    walkHalf<ClearCorners, true>(maps, fwd, 0, n, sum, sx, sy, seed, sx, sy);
    const int xf = fwd.x(fwd.count - 1), yf = fwd.y(fwd.count - 1);
    if (n > 1)
        edge[fwd.index(fwd.count - 1)] = Canny::kChainEnd;
    walkHalf<ClearCorners, true>(maps, back, 8, n, sum, sx, sy, seed, xf, yf);
    if (ClearCorners && back.count > 1)
        edge[back.index(back.count - 1)] = Canny::kChainEnd;
    const float average = static_cast<float>(sum) / static_cast<float>(n);

    if (n > rules.minLength) {
        int lenBack = 2 * back.count, lenFwd = 2 * fwd.count;
        if (chains.cutInternalLoops(lenBack, back.data.get(), lenFwd, fwd.data.get(), stored, edge,
                                    average)) {
            back.count = lenBack / 2;
            fwd.count = lenFwd / 2;
            n = back.count + fwd.count;
        }
    }
    if (n <= rules.minLength) {
        for (int i = 0; i < fwd.count; ++i)
            edge[fwd.index(i)] = 0;
        for (int i = 0; i < back.count; ++i)
            edge[back.index(i)] = 0;
        return true;
    }

    CContours& store = *canny.m_pContours;
    SPOT_INFO* spot = store.AddChainFromCoords(canny.m_nBuffer, stored, back.data.get(), 2 * back.count,
                                               fwd.data.get(), 2 * fwd.count);
    if (!spot)
        return false;
    const int idx = stored++;
    // The backward end is the seed when there were no backward steps; after a loop cut the forward half
    // may be gone, and the path then starts at the first backward point.
    const int xF = fwd.count ? fwd.x(fwd.count - 1) : back.x(0);
    const int yF = fwd.count ? fwd.y(fwd.count - 1) : back.y(0);
    const int xB = back.count ? back.x(back.count - 1) : fwd.x(0);
    const int yB = back.count ? back.y(back.count - 1) : fwd.y(0);
    chains.addEnds(idx, xF, yF, xB, yB);

    bool closed;
    if (rules.rasterClosing) {
        const int ddx = xF - xB + 1, ddy = yF - yB + 1;
        const long long dist = static_cast<long long>(ddx) * ddx + static_cast<long long>(ddy) * ddy;
        closed = dist < 25 && dist < static_cast<long long>(n) * n / 4;
    } else {
        const long long dist =
            static_cast<long long>(xF - xB) * (xF - xB) + static_cast<long long>(yF - yB) * (yF - yB);
        closed = dist < 30 && dist < ((static_cast<long long>(n) * n) >> 2);
    }
    if (closed) {
        spot->Kind = Canny::kKindClosed;
        spot->Level = 1;
    } else {
        spot->Level = 0;
        spot->Kind = Canny::kKindOpen;
        if (static_cast<long long>(spot->PathLen) - 1 <=
            static_cast<long long>(spot->nDiagDown) + spot->nDiagUp)
            spot->Kind = Canny::kKindDiagonal;
    }
    const int maxX = std::max(canny.m_nWidth - 1, 0);
    spot->EndX = static_cast<INT16>(std::min(xB, maxX));
    spot->EndY = static_cast<INT16>(yB);
    spot->OrgX = static_cast<INT16>(std::min(xF, maxX));
    spot->OrgY = static_cast<INT16>(yF);
    spot->EndLink = spot->StartLink = static_cast<INT16>(idx);
    spot->GradAv = average;
    return true;
}

// The seeds of the gradient-order follower in the order it takes them: by falling magnitude / 4 (all
// magnitudes from 252 up share the top bucket), each bucket in the order the seeds were added (raster
// order from the bottom of the picture); the bucket of magnitudes 0 to 3 is never taken. A counting
// sort: the candidate histogram (kHistBins, the last bin holding every larger magnitude) gives the size
// of every bucket, so each seed goes straight to its place in one array laid out from the top bucket
// down, with no allocation per seed and no lists to chase when the seeds are taken.
class SeedOrder {
public:
    static constexpr int kBuckets = 64;

    // Seeds are the candidates whose magnitude is at least threshold.
    SeedOrder(const uint32_t* histogram, int threshold) {
        size_t sizes[kBuckets] = {};
        for (int m = std::min(std::max(threshold, 4), Canny::kHistBins - 1); m < Canny::kHistBins; ++m)
            sizes[bucket(m)] += histogram[m];
        size_t at = 0;
        for (int b = kBuckets - 1; b >= 1; --b) {
            m_begin[b] = m_next[b] = at;
            at += sizes[b];
            m_end[b] = at;
        }
        m_begin[0] = m_next[0] = m_end[0] = at;
        m_ids.reset(new unsigned[std::max<size_t>(at, 1)]);
    }

    void add(int magnitude, unsigned index) {
        const int b = bucket(magnitude);
        // The histogram counted every seed, so a bucket never overflows; bucket 0 has no room.
        if (m_next[b] < m_end[b])
            m_ids[m_next[b]++] = index;
    }

    // Closes the gaps a bucket sized for more seeds than it got leaves (the last histogram bin also
    // counts magnitudes below a threshold above it); returns the number of seeds, in order at ids().
    size_t close() {
        size_t at = 0;
        for (int b = kBuckets - 1; b >= 1; --b) {
            const size_t n = m_next[b] - m_begin[b];
            if (at != m_begin[b])
                std::memmove(m_ids.get() + at, m_ids.get() + m_begin[b], n * sizeof(unsigned));
            at += n;
        }
        return at;
    }
    const unsigned* ids() const { return m_ids.get(); }

private:
    static int bucket(int magnitude) { return std::min(magnitude >> 2, kBuckets - 1); }

    size_t m_begin[kBuckets], m_next[kBuckets], m_end[kBuckets];
    std::unique_ptr<unsigned[]> m_ids;
};

// The follower common to both seed orders.
void follow(Canny& canny, CImage& magnitude, CImage& direction, CImage& edges, uint32_t* histogramOut,
            int cap, bool capGiven, const FollowRules& rules) {
    EdgeMaps maps;
    if (!canny.m_pContours || !maps.bind(magnitude, direction, edges))
        return;
    canny.m_nPixelCount = maps.width * maps.height;
    clearBorder(edges);

    // The candidate histogram also sizes the seed buckets below.
    auto hist = std::make_unique<uint32_t[]>(Canny::kHistBins);
    {
        auto smoothed = std::make_unique<uint32_t[]>(Canny::kHistBins);
        candidateHistogram(maps, hist.get());
        canny.FindEdgeThreshold(hist.get(), smoothed.get(), Canny::kThresholdBins);
        if (histogramOut)
            std::memcpy(histogramOut, smoothed.get(), 256 * sizeof(uint32_t));
    }
    if (capGiven)
        canny.m_nEdgeThreshold = std::min(cap, canny.m_nEdgeThreshold);
    const int threshold = canny.m_nEdgeThreshold;

    PointList fwd(rules.listPoints), back(rules.listPoints);
    FollowerChains chains(canny, canny.m_nWidth, canny.m_nHeight, maps.span, rules.gradientOrder);
    int stored = 0;

    if (rules.gradientOrder) {
        SeedOrder seeds(hist.get(), threshold);
        // The seeds of a row are gathered without a branch per pixel first.
        std::unique_ptr<int[]> seedColumns(new int[static_cast<size_t>(maps.width) + 1]);
        for (int r = 0; r < maps.height; ++r) {
            const BYTE* __restrict e = maps.edgeRow(r);
            const uint16_t* __restrict m = maps.magRow(r);
            int* __restrict found = seedColumns.get();
            const int n = rowSeeds(e, m, maps.width, threshold, found);
            const unsigned rowBase = static_cast<unsigned>(r * maps.span);
            for (int i = 0; i < n; ++i)
                seeds.add(m[found[i]], rowBase + static_cast<unsigned>(found[i]));
        }
        const size_t count = seeds.close();
        const unsigned* ids = seeds.ids();
        // Seeds come in magnitude order from all over the image; most were taken by earlier walks, and
        // telling so is a cache miss: the edge byte of a seed a few ahead is fetched meanwhile.
        constexpr size_t kAhead = 16;
        const unsigned span = static_cast<unsigned>(maps.span);
        for (size_t i = 0; i < count && stored < rules.maxSpots; ++i) {
            if (i + kAhead < count)
                __builtin_prefetch(maps.edge + ids[i + kAhead]);
            const unsigned index = ids[i];
            if (maps.edge[index] != Canny::kCandidate)
                continue;
            // The seed's column and picture row as 16-bit values, as the follower has always taken them.
            const unsigned r = index / span;
            const unsigned short sx = static_cast<unsigned short>(index - r * span);
            const unsigned short sy = static_cast<unsigned short>(maps.height - 1 - static_cast<int>(r));
            if (!followSeed<true>(canny, maps, chains, rules, fwd, back, static_cast<int>(index), sx, sy,
                                  stored))
                break;
        }
    } else {
        for (int r = 0; r < maps.height; ++r) {
            const int y = maps.height - 1 - r;
            for (int x = 0; x < maps.width; ++x) {
                const int p = r * maps.span + x;
                if (maps.edge[p] != Canny::kCandidate || maps.mag[p] < threshold)
                    continue;
                if (!followSeed<false>(canny, maps, chains, rules, fwd, back, p, x, y, stored))
                    break;
            }
        }
    }

    if (rules.postProcess)
        chains.postProcess(*canny.m_pContours, canny.m_nBuffer, stored, magnitude,
                           canny.m_bJoinedSpotFeatures, rules.addLines, rules.tableLines,
                           rules.tableLineParam, canny.m_Labels, canny.m_bLabelsClear);
    finishEdgeImage(edges, maps);
}

} // namespace

void Canny::ChainEdges(CImage& magnitude, CImage& direction, CImage& edges, uint32_t* histogramOut, int cap,
                       int chainLengthMode, bool postProcess, bool capGiven) {
    const int w = magnitude.GetWidth(), h = magnitude.GetHeight();
    FollowRules rules{};
    rules.gradientOrder = true;
    rules.listPoints = (m_bBigImage ? 100 : 50) * (w + h);
    // The store may ask for longer chains than the mode does.
    rules.minLength = std::max(chainLengthMode == 2 ? 10 : 5, m_pContours ? m_pContours->minChainLen : 0);
    rules.rasterClosing = false;
    rules.maxSpots = m_nMaxSpots;
    rules.postProcess = postProcess;
    rules.addLines = !m_bTableLines;
    rules.tableLines = m_bTableLines;
    rules.tableLineParam = m_nTableLineParam;
    follow(*this, magnitude, direction, edges, histogramOut, cap, capGiven, rules);
}

void Canny::ChainEdgesRaster(CImage& magnitude, CImage& direction, CImage& edges, uint32_t* histogramOut) {
    const int w = magnitude.GetWidth(), h = magnitude.GetHeight();
    FollowRules rules{};
    rules.gradientOrder = false;
    rules.listPoints = 10 * (w + h);
    rules.minLength = 5;
    rules.rasterClosing = true;
    rules.maxSpots = INT32_MAX;
    rules.postProcess = true;
    rules.addLines = true;
    rules.tableLines = false;
    rules.tableLineParam = 0;
    follow(*this, magnitude, direction, edges, histogramOut, 0, false, rules);
}
