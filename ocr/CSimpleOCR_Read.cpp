// The simple font reader's run over an image: edges into the contour store, the holes of every glyph,
// the description and classification of each glyph spot (or of the spots of each text line), and the
// drawing of what was found.
#include "ocr/CSimpleOCR.h"

#include "CChains.h"
#include "CContours.h"
#include "QuindleSimpleOcr.h"
#include "contours/ContourPaint.h"
#include "imaging/edges/Canny.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "QuindleFilters.h"
#include "Trace.h"
#include "imaging/edges/KeptImages.h"

#include <algorithm>
#include <memory>

namespace {

// Turns an image into edge contours, pairs glyph contours with the holes inside them, and matches
// the glyph spots against the font database. DoSimpleOcr drives the run: the edges fill buffer 0
// of the contour store, the hole links are reset and rebuilt, and then RecognizeSpot takes either
// the large enough spots or those of the selected text lines. The results stay in the spots
// themselves as OcrChar, OcrScore and flags. The scratch glyph behind m_pWork lives for one run,
// and RecognizeSpot does nothing without it.
constexpr UINT32 kHoleFlag = 0x100;
constexpr UINT32 kUsedFlag = 0x40;
constexpr UINT32 kGlyphFlag = 0x80;
constexpr UINT32 kRecognisedClear = 0x1000 | 0x2000;
constexpr int kMaxSpots = 4000;
constexpr int kMaxChains = 1024;

// Box corners are inclusive, so Left 10 and Right 10 make a width of 1. A reversed box counts as 0
// instead of wrapping round as an unsigned value.
uint32_t boxArea(const SPOT_INFO& s) {
    return static_cast<uint32_t>(std::max(0, s.Right - s.Left + 1)) *
           static_cast<uint32_t>(std::max(0, s.Bottom - s.Top + 1));
}

bool within(const SPOT_INFO& inner, const SPOT_INFO& outer) {
    return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
           inner.Bottom <= outer.Bottom;
}

int bufferSpots(const CContours& store, int buf) {
    int n = 0;
    quindle::contours::spotCount(store, buf, n);
    return n;
}

} // namespace

// The edge run of the built-in readers into buffer 0: at most 4000 spots and 1024 chains.
void SimpleOcrEdges(CImage& img) {
    g_Canny.m_nMaxSpots = kMaxSpots;
    mainContours.ReInitializMem(kMaxSpots, kMaxChains);
    // The two images and the histogram end with this function; the callers take their result from
    // the contour store.
    CImage gradient, edges;
    uint32_t histogram[256] = {};
    g_Canny.Edges2Contours(img, gradient, edges, 0, histogram, 5, 0, 1, 95, false, true, 4);
}

// Has to run before FindAllSpotsHoles: the search only sets kHoleFlag, and it skips spots outside
// its size limits, which must then read -1 in every hole slot.
void CSimpleOCR::ResetSpotsHoles(int buf) {
    const int n = bufferSpots(*m_pContours, buf);
    SPOT_INFO* spots = m_pContours->pSpots[buf];
    for (int k = 0; k < n; ++k) {
        std::fill(std::begin(spots[k].InnerSpot), std::end(spots[k].InnerSpot), INT16(-1));
        spots[k].Flags &= ~(kHoleFlag | kUsedFlag);
    }
}

void CSimpleOCR::FindSpotHoles(SPOT_INFO* spots, int nSpots, int spot) {
    SPOT_INFO& s = spots[spot];
    // A hole's border has the opposite polarity of the contour around it, so an outer contour
    // takes inner ones as holes and the other way round.
    const UINT32 opposite = (s.Flags & SF_OUTER) ? SF_INNER : SF_OUTER;
    int chosen[kMaxHoles];
    int nChosen = 0;
    // Largest first, so that a contour inside a chosen hole (the outline of a blob within the hole)
    // is not taken as a hole of its own.
    for (;;) {
        int best = -1;
        uint32_t bestArea = 0;
        for (int j = 0; j < nSpots; ++j) {
            const SPOT_INFO& h = spots[j];
            if (j == spot || !(h.Flags & kGlyphFlag) || !(h.Flags & opposite) || !within(h, s))
                continue;
            bool taken = false;
            for (int c = 0; c < nChosen && !taken; ++c)
                taken = chosen[c] == j || within(h, spots[chosen[c]]);
            if (taken)
                continue;
            const uint32_t area = boxArea(h);
            // The strict comparison lets the lower index win between boxes of equal area.
            if (best < 0 || area > bestArea)
                best = j, bestArea = area;
        }
        if (best < 0 || nChosen == kMaxHoles)
            break;
        chosen[nChosen++] = best;
    }
    // Chosen holes fill the front slots and -1 fills the rest, so a reader can stop at the first
    // negative entry. The indices fit INT16 because the edge run allows at most 4000 spots.
    for (int c = 0; c < kMaxHoles; ++c)
        s.InnerSpot[c] = static_cast<INT16>(c < nChosen ? chosen[c] : -1);
    // A spot with three holes is no letter with holes: its inner contours stay glyphs of their own.
    if (nChosen < kMaxHoles)
        for (int c = 0; c < nChosen; ++c)
            spots[chosen[c]].Flags |= kHoleFlag;
}

void CSimpleOCR::FindAllSpotsHoles(int buf, int areaLimit) {
    const int n = bufferSpots(*m_pContours, buf);
    SPOT_INFO* spots = m_pContours->pSpots[buf];
    for (int k = 0; k < n; ++k) {
        const SPOT_INFO& s = spots[k];
        const uint32_t area = boxArea(s);
        // A 5 x 4 box has area 20 and just qualifies, given a path of at least 13 steps. The upper
        // limit is exclusive here, while DoSimpleOcr accepts a spot whose area equals it.
        if (s.PathLen > 12 && area >= 20 && static_cast<int64_t>(area) < areaLimit)
            FindSpotHoles(spots, n, k);
    }
}

void CSimpleOCR::RecognizeSpot(SPOT_INFO* spots, int spot, CChains& chains) {
    SPOT_INFO& s = spots[spot];
    if (!(s.Flags & kGlyphFlag) || !m_pWork)
        return;
    OCR_GLYPH& work = *m_pWork;
    work.left = s.Left, work.right = s.Right, work.top = s.Top, work.bottom = s.Bottom;
    // Segment 0 is the glyph's own contour and the others are for its holes, so the index below
    // cannot pass the end.
    work.segments.resize(1 + kMaxHoles);

    const int nOuter = CalcSegmentFeatures(spots, spot, chains);
    const int outerClass = GetSizeClass(nOuter, true);
    DescribeSegment(chains, nOuter, s, SamplesOfClass(outerClass), outerClass, work.segments[0]);
    int nSegments = 1;
    // Stops at the first empty slot. The check against m_nSpots keeps a hole index within the
    // spots counted for this run.
    for (int h = 0; h < kMaxHoles && s.InnerSpot[h] >= 0 && s.InnerSpot[h] < m_nSpots; ++h) {
        const int hole = s.InnerSpot[h];
        const int p = CalcSegmentFeatures(spots, hole, chains);
        const int holeClass = GetSizeClass(p, false);
        DescribeSegment(chains, p, spots[hole], SamplesOfClass(holeClass), holeClass,
                        work.segments[nSegments]);
        ++nSegments;
    }
    // A glyph with two holes gives 3 here: its own contour plus both holes.
    work.nSegments = static_cast<uint16_t>(nSegments);

    // A contour too short for features matches nothing, and a hole is read with its glyph.
    if (nOuter < 10 || (s.Flags & kHoleFlag) || ClassifyGlyph(work) == 0) {
        // Only the score is reset; OcrChar and the flags keep what they held, so a score of 0 is
        // what marks the spot as unread.
        s.OcrScore = 0;
        return;
    }
    s.Flags &= ~kRecognisedClear;
    s.OcrChar = work.candCodes[0];
    s.OcrScore = work.candScores[0];
}

void CSimpleOCR::DoSimpleOcr(CImage& img, bool draw, bool byChains, bool keepChains) {
    CStopWatch watch;
    LoadDataBase(m_dbPath, kRunId);

    const float tilt = Find_Image_Tilt(img, 3);
    if (tilt != 0.0f && (img.GetBitCount() == 8 || img.GetBitCount() == 24)) {
        // img is the destination of the rotation, so a second image object serves as the source.
        const CImage source(img);
        RotateImage2Image(const_cast<CImage&>(source), img.GetWidth() / 2.0f, img.GetHeight() / 2.0f, img,
                          tilt);
    }

    // A 24-bit image may be straightened above but is not read; it goes straight on to the trace
    // and g_resImg.
    if (img.GetBitCount() == 8 && img.GetWidth() > 0 && img.GetHeight() > 0) {
        const int width = img.GetWidth(), height = img.GetHeight();
        SimpleOcrEdges(img);
        CContours& store = *m_pContours;
        if (byChains) {
            store.PrepareForLocateChars(0, width, height, true);
            store.Locate_Characters_Chains_Optimized(0, 1, 3584, 0.5f, 0.2f, 0.2f);
            store.Cancel_Internal_Chains_Enhanced(0, true);
        }
        // One ninth of the image: 900 x 600 gives 60000. The product is formed in 64 bits so that
        // it cannot overflow before the division.
        const int areaLimit = static_cast<int>(static_cast<int64_t>(width) * height / 9);
        ResetSpotsHoles(0);
        FindAllSpotsHoles(0, areaLimit);
        // Depends on keepChains alone, so these chain steps also run when the spots are not read
        // by chains.
        if (!keepChains) {
            if (store.ConnectChains_OfSameLine(0, 1, 1.0f, 0.7f))
                store.Cancel_Internal_Chains_Enhanced(0, true);
            store.ReCalcChainsInfo(0, false);
            store.Cancel_Sloppy_Chains(0, 0.3639f);
        }

        CChains chains(width, height);
        auto work = std::make_unique<OCR_GLYPH>();
        work->segments.resize(1 + kMaxHoles);
        // Space is reserved once per segment, so the buffers need not grow for each glyph up to
        // kMaxSamples.
        for (OCR_SEGMENT& seg : work->segments)
            seg.samples.reserve(kMaxSamples);
        // A borrowed pointer: the local unique_ptr owns the glyph, and the member is set back to
        // null before that owner goes.
        m_pWork = work.get();
        m_pSpots = store.pSpots[0];
        const int n = bufferSpots(store, 0);
        m_nSpots = n;
        SPOT_INFO* spots = store.pSpots[0];
        if (!byChains) {
            for (int k = 0; k < n; ++k)
                if (static_cast<int64_t>(boxArea(spots[k])) <= areaLimit && spots[k].PathLen >= 30)
                    RecognizeSpot(spots, k, chains);
        } else if (store.pChains[0]) {
            // The stored count is limited to maxChainIdx + 1, so a larger count does not lead past
            // the last chain index.
            const int nChains = std::clamp(store.nChains[0], 0, store.maxChainIdx[0] + 1);
            for (int c = 0; c < nChains; ++c) {
                const CHAIN_INFO& line = store.pChains[0][c];
                if (line.Stat != kChainValid || line.Sel != 1)
                    continue;
                store.Calc_Chain_Parameters_4_OCR(0, c, 0.0f);
                int steps = 0;
                // Follows the NextInChain links. An index outside the spots ends the line, and the
                // step count ends it after n spots even if the links form a loop. The area and
                // path limits of the other branch do not apply here.
                for (int k = line.FirstSpot; k >= 0 && k < n && steps < n; k = spots[k].NextInChain, ++steps)
                    RecognizeSpot(spots, k, chains);
            }
        }
        m_pWork = nullptr;
        m_pSpots = nullptr;

        if (draw) {
            // Entries 251 to 255 are overwritten because the drawing calls below use them as
            // colour indices. Drawing comes after recognition, so the marks cannot be read as
            // glyphs.
            img.SetPaletteColor(251, 0xc04000);
            img.SetPaletteColor(252, 0xc010);
            img.SetPaletteColor(253, 0xc0c010);
            img.SetPaletteColor(254, 0xe0c0);
            img.SetPaletteColor(255, 0x1020e0);
            store.Draw_Corners(0, 13, 0, img, 252, 253, 251);
            store.Draw_Selected_Contours(0, 13, 0, img, 255, 255);
            store.Draw_Selected_Contours(0, -1, 3584, img, 254, 254);
            if (byChains) {
                store.Draw_Characters_Chain(0, img, 253, 0);
                store.Draw_Selected_Contours(0, -1, 1, img, 255, 255);
            }
        }
    }
    Trace(L"Total Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    // Set for every image that gets here, read or not, and with the marks in it when draw is set.
    g_resImg = img;
}

// Stores the path only; DoSimpleOcr passes it to LoadDataBase on its next run.
void fnQuindle_Set_OcrDB_FullName(CString path) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_OcrDB_FullName", [&] { g_simpleOCR.m_dbPath = path; });
}

void fnQuindle_Do_Simple_Ocr(CImage& img, bool draw, bool byChains, bool keepChains) {
    QUINDLE_GUARDED_ENTRY_VOID("Do_Simple_Ocr",
                               [&] { g_simpleOCR.DoSimpleOcr(img, draw, byChains, keepChains); });
}
