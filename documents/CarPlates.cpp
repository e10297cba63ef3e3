// Car-plate reading: plate chains of the green plane (contour buffer 1), glyph images redrawn from
// the plate's contours and filled by a row-wise region growing, digits read through the OCR front and
// corrected by the holes of a fresh contour analysis of the glyph image.
#include "documents/CarPlates.h"

#include "CContours.h"
#include "QuindleDocuments.h"
#include "QuindleOcr.h"
#include "imaging/edges/Canny.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr float kDegPerRad = 57.29578f;
constexpr int kPlateBuffer = 1;
constexpr int kPlateSpots = 4000;
constexpr int kPlateChains = 1024;
// The OCR engine of plates: the server's engine, which reads with Tesseract.
constexpr int kPlateEngine = 1;
constexpr int kMaxPlateGlyphs = 10;
constexpr UINT32 kInnerSpotFlag = 0x100;
constexpr BYTE kBoxEntry = 253, kLineEntry = 254;
// Widest-row ratio inside which two touching regions are one character's.
constexpr float kJoinLow = 0.25f, kJoinHigh = 4.0f;
// A minus sign is thinner than this share of the line height.
constexpr float kDashHeight = 0.35f;

void plateEdges(CImage& img) {
    std::vector<uint32_t> table(4096, 0u);
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    const int size = img.GetHeight() < 101 ? 32 : 0;
    g_Canny.Edges2Contours(img, gradient, edges, kPlateBuffer, table.data(), 5, size, 1, 95, false, true, 4);
}

// Contour store, edges and character chains of buffer 1 on an 8-bit image.
void plateChains(CImage& img) {
    g_Canny.m_nMaxSpots = kPlateSpots;
    // The store is set up anew for this image. CorrectPlateText gets here for each glyph, so after
    // the first one the plates' own chains and spots are gone; the glyph images of all plates must
    // be drawn before reading starts.
    mainContours.ReInitializMem(kPlateSpots, kPlateChains);
    plateEdges(img);
    mainContours.PrepareForLocateChars(kPlateBuffer, img.GetWidth(), img.GetHeight(), false);
    mainContours.Locate_Characters_Chains_Optimized(kPlateBuffer, 1, 3584, 0.1f, 0.0f, 0.2f);
    mainContours.Cancel_Internal_Chains_Enhanced(kPlateBuffer, false);
}

void setPixel(CImage& img, int x, int y, BYTE v) {
    // Pixels outside the image are dropped, so boxes and fitted lines may run past its border.
    if (x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight())
        *img.GetPtrXY(x, y) = v;
}

void drawLine(CImage& img, int x0, int y0, int x1, int y1, BYTE v) {
    // One step per pixel of the longer axis keeps the line unbroken; equal ends give n = 0 and a
    // single pixel. From (0, 0) to (4, 2) the steps mark (0, 0), (1, 1), (2, 1), (3, 2) and (4,
    // 2).
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
        const float t = n ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
        setPixel(img, static_cast<int>(std::lround(x0 + t * (x1 - x0))),
                 static_cast<int>(std::lround(y0 + t * (y1 - y0))), v);
    }
}

bool workingImage(CImage& img, CImage& work) {
    if (img.GetBitCount() == 8 && !img.IsItGrayScaleImg()) {
        // A palette image is converted in the caller's img itself and, once it is 24-bit, goes on
        // to the green plane below.
        img.DitherTo24Bit();
        if (img.GetBitCount() != 24) {
            work = img;
            return true;
        }
    }
    if (img.GetBitCount() == 8) {
        work = img;
        return true;
    }
    if (img.GetBitCount() != 24)
        return false;
    const int w = img.GetWidth(), h = img.GetHeight();
    work.Reallocate(w, h, 8);
    work.SetXPelsPerMeter(img.GetXPelsPerMeter());
    work.SetYPelsPerMeter(img.GetYPelsPerMeter());
    for (int y = 0; y < h; ++y) {
        const BYTE* s = img.GetPtrXY(0, y);
        BYTE* d = work.GetPtrXY(0, y);
        for (int x = 0; x < w; ++x)
            d[x] = s[3 * x + 1];
    }
    return true;
}

// The start point and chain-code path of spot s of buffer 1, set to 0 at (x - left, y - top) inside
// the window [left, right) x [top, bottom).
void drawOutline(CImage& g, const SPOT_INFO& s, int left, int top, int right, int bottom) {
    int x = s.StartX, y = s.StartY;
    const auto mark = [&] {
        if (x >= left && x < right && y >= top && y < bottom)
            *g.GetPtrXY(x - left, y - top) = 0;
    };
    mark();
    const BYTE* path = s.pPath;
    for (UINT32 i = 0; path && i < s.PathLen; ++i) {
        // Codes 129 to 132 step left, right, up and down; 135 to 138 step up-left, up-right,
        // down-left and down-right. From (10, 10) the path 130, 138 marks (11, 10) and (12, 11).
        // Another code marks the same pixel again.
        switch (path[i]) {
        case 129:
            --x;
            break;
        case 130:
            ++x;
            break;
        case 131:
            --y;
            break;
        case 132:
            ++y;
            break;
        case 135:
            --x;
            --y;
            break;
        case 136:
            ++x;
            --y;
            break;
        case 137:
            --x;
            ++y;
            break;
        case 138:
            ++x;
            ++y;
            break;
        default:
            break;
        }
        mark();
    }
}

CString resultsPath(const wchar_t* pattern, int k) {
    CString s;
    s.Format(pattern, k);
    return s;
}

// One label of the region growing. current counts its pixels in the row being scanned, widest is
// the largest such count and rows the number of rows it had pixels in. The box covers the start
// pixels of the region and of those joined to it, not its full extent. parent leads to the label
// it was joined to; a root is its own parent.
struct Region {
    int widest = 0, rows = 0, current = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0; // start box
    int parent = 0;
    bool excluded = false;
};

int rootOf(const std::vector<Region>& r, int label) {
    // Ends because a join links a higher root to a lower one, so each step goes to a smaller label
    // until one is its own parent.
    while (r[static_cast<size_t>(label)].parent != label)
        label = r[static_cast<size_t>(label)].parent;
    return label;
}

} // namespace

wchar_t PlateDigitRule(wchar_t c, int holes, float holeRatio) {
    // A 6 without a hole becomes 4. A 6 or 9 whose single hole is higher than 0.6 of the glyph
    // becomes 0: a hole of 28 in a height of 40 is 0.7 and gives 0, while 16 is 0.4 and the digit
    // stays.
    if (c == L'6' && holes == 0)
        return L'4';
    if ((c == L'6' || c == L'9') && holes == 1 && holeRatio > 0.6f)
        return L'0';
    return c;
}

// Turns outlines (0) on paper (255) into filled characters. Light pixels are grown into regions
// row by row; regions about as high as the text line, which has L rows from row T on, and minus
// signs become ink, while the outlines, the paper around them and the holes of digits become
// paper. The text line must already be level. groups, when given, receives the low byte of each
// label.
void FillPlateGlyph(CImage& g, int L, int T, CImage* groups) {
    const int W = g.GetWidth(), H = g.GetHeight();
    if (g.GetBitCount() != 8 || W < 1 || H < 1)
        return;
    // Label 0 is no region; region records are indexed by label.
    std::vector<uint16_t> labels(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    std::vector<Region> regions(1);
    std::vector<int> splitRows;
    int stopRow = -1;
    const auto labelAt = [&](int x, int y) -> int { return labels[static_cast<size_t>(y) * W + x]; };
    for (int y = 0; y < H && stopRow < 0; ++y) {
        // A row is folded in only when the next one begins. A region born in this row therefore
        // still has widest 0 and is not joined to another before the following row.
        for (Region& r : regions) {
            r.widest = std::max(r.widest, r.current);
            if (r.current)
                ++r.rows;
            r.current = 0;
        }
        const BYTE* row = g.GetPtrXY(0, y);
        int given[5] = {}, nGiven = 0;
        for (int x = 0; x < W && stopRow < 0; ++x) {
            if (row[x] < 250)
                continue;
            const int left = x > 0 ? labelAt(x - 1, y) : 0;
            const int up = y > 0 ? labelAt(x, y - 1) : 0;
            int upLeft = y > 0 && x > 0 ? labelAt(x - 1, y - 1) : 0;
            int upRight = y > 0 && x + 1 < W ? labelAt(x + 1, y - 1) : 0;
            // A diagonal neighbour counts only if a light pixel beside it connects the two.
            // Outlines step diagonally: with outline pixels at (x - 1, y) and (x, y - 1), taking
            // the upper left label would let a region leak through the corner.
            if (!left && !up)
                upLeft = 0;
            if (!up && (x + 1 >= W || row[x + 1] < 250))
                upRight = 0;
            int roots[4], nRoots = 0;
            for (int n : {left, upLeft, up, upRight}) {
                if (!n)
                    continue;
                const int r = rootOf(regions, regions[static_cast<size_t>(n)].parent);
                if (std::find(roots, roots + nRoots, r) == roots + nRoots)
                    roots[nRoots++] = r;
            }
            int m;
            if (nRoots == 0) {
                if (regions.size() > 0xFFFF)
                    continue; // no label left: the pixel stays paper
                m = static_cast<int>(regions.size());
                Region fresh;
                fresh.current = 0;
                fresh.minX = fresh.maxX = x;
                fresh.minY = fresh.maxY = y;
                fresh.parent = m;
                regions.push_back(fresh);
            } else {
                // The oldest label wins and the other touching roots are tested against it. Widest
                // rows of 12 and 40 give 0.3 or 3.3 and join; 12 and 60 give 0.2 or 5 and stay
                // apart, though the pixel still goes to the lower label.
                m = *std::min_element(roots, roots + nRoots);
                for (int k = 0; k < nRoots && stopRow < 0; ++k) {
                    const int r = roots[k];
                    if (r == m)
                        continue;
                    Region &rr = regions[static_cast<size_t>(r)], &rm = regions[static_cast<size_t>(m)];
                    if (rm.widest <= 0 || rr.widest <= 0)
                        continue;
                    const float ratio = static_cast<float>(rr.widest) / static_cast<float>(rm.widest);
                    if (!(ratio > kJoinLow && ratio < kJoinHigh))
                        continue;
                    rr.parent = m;
                    rm.minX = std::min(rm.minX, rr.minX);
                    rm.maxX = std::max(rm.maxX, rr.maxX);
                    rm.minY = std::min(rm.minY, rr.minY);
                    rm.maxY = std::max(rm.maxY, rr.maxY);
                    // A join ten or more rows below the text line ends the scan: with T = 20 and L
                    // = 40, from row 70 on.
                    if (y >= T + L + 10)
                        stopRow = y;
                }
                if (stopRow >= 0)
                    break;
            }
            labels[static_cast<size_t>(y) * W + x] = static_cast<uint16_t>(m);
            Region& rm = regions[static_cast<size_t>(m)];
            ++rm.current;
            if (x == 0 || y == 0 || x == W - 1 || y == H - 1)
                rm.excluded = true;
            if (std::find(given, given + nGiven, m) == given + nGiven && nGiven < 5)
                given[nGiven++] = m;
        }
        // given stops at five labels, so a split row is one in which 2 to 4 different regions were
        // met; a row across five or more is none.
        if (nGiven >= 2 && nGiven <= 4)
            splitRows.push_back(y);
    }
    if (groups) {
        groups->Reallocate(W, H, 8);
        for (int y = 0; y < H; ++y) {
            BYTE* d = groups->GetPtrXY(0, y);
            for (int x = 0; x < W; ++x)
                d[x] = static_cast<BYTE>(labelAt(x, y) & 0xFF);
        }
    }
    if (stopRow >= 0)
        std::fill(labels.begin() + static_cast<std::ptrdiff_t>(stopRow) * W, labels.end(), 0);

    const int nRegions = static_cast<int>(regions.size());
    // A region whose box lies in that of an older kept region, such as the hole of a digit, is
    // excluded. Regions already excluded do not serve as the outer one, otherwise the paper around
    // could remove the characters.
    for (int i = 2; i < nRegions; ++i) {
        Region& ri = regions[static_cast<size_t>(i)];
        if (ri.parent != i || ri.excluded)
            continue;
        for (int j = 1; j < i; ++j) {
            const Region& rj = regions[static_cast<size_t>(j)];
            if (rj.parent != j || rj.excluded)
                continue;
            if (rj.minX <= ri.minX && rj.maxX >= ri.maxX && rj.minY <= ri.minY && rj.maxY >= ri.maxY) {
                ri.excluded = true;
                break;
            }
        }
    }
    // With L = 40, regions of 31 to 59 rows are kept as characters.
    const float lo = 0.75f * static_cast<float>(L), hi = 1.5f * static_cast<float>(L);
    // The minus sign between the digit groups of a plate, which the reading's character set holds: a
    // region much wider than high, thinner than a third of the line, starting in the line's middle half.
    const auto isDash = [&](const Region& r) {
        const float rows = static_cast<float>(r.rows);
        // With L = 40 and T = 20 a region 8 rows high and 20 wide that starts at row 36 passes: 8
        // is under 14, 20 is at least 16, and 36 lies in 30 to 50.
        return r.rows > 0 && rows < kDashHeight * static_cast<float>(L) && r.widest >= 2 * r.rows &&
               r.minY >= T + L / 4 && r.minY <= T + (3 * L) / 4;
    };
    for (int y = 0; y < H; ++y) {
        BYTE* d = g.GetPtrXY(0, y);
        for (int x = 0; x < W; ++x) {
            const int l = labelAt(x, y);
            if (!l) {
                d[x] = 255;
                continue;
            }
            const Region& r = regions[static_cast<size_t>(rootOf(regions, l))];
            const float rows = static_cast<float>(r.rows);
            d[x] = !r.excluded && ((rows > lo && rows < hi) || isDash(r)) ? 0 : 255;
        }
    }
    const auto clearRows = [&](int from, int to) {
        for (int y = std::max(from, 0); y < std::min(to, H); ++y)
            std::fill(g.GetPtrXY(0, y), g.GetPtrXY(0, y) + W, static_cast<BYTE>(255));
    };
    // Split rows are in ascending order. With T = 20 and L = 40, splits at 6, 9, 30, 64 and 70
    // clear rows 0 to 8 and those from 64 to the bottom. Without a split row above T, or without
    // one from T on, the top is kept.
    const auto first = std::find_if(splitRows.begin(), splitRows.end(), [&](int r) { return r >= T; });
    if (first != splitRows.begin() && first != splitRows.end()) {
        const int e = *(first - 1);
        if (e > 0)
            clearRows(0, e);
    }
    const auto last = std::find_if(first, splitRows.end(), [&](int r) { return r >= T + L; });
    if (last != splitRows.end())
        clearRows(*last, H);
}

void LocateCarPlates(CarPlatesHandle& h, CImage& img, bool draw) {
    CImage work;
    if (!workingImage(img, work))
        return;
    h.work = work;
    // The plates stay in buffer 1 of the shared contour store, where PrepareCarPlateGlyphs reads
    // them; the handle keeps just the working image and the count. Another search in between would
    // replace them.
    g_Canny.m_nMaxSpots = kPlateSpots;
    mainContours.ReInitializMem(kPlateSpots, kPlateChains);
    mainContours.delimiters[kPlateBuffer].SetSize(0);
    plateEdges(h.work);
    const int w = h.work.GetWidth(), ht = h.work.GetHeight();
    mainContours.PrepareForLocateChars(kPlateBuffer, w, ht, false);
    mainContours.Locate_Characters_Chains_Optimized(kPlateBuffer, 1, 3584, 0.1f, 0.0f, 0.2f);
    mainContours.Cancel_Internal_Chains_Enhanced(kPlateBuffer, false);
    h.count = mainContours.ConnectChains_forPlates(kPlateBuffer, w, ht, 10.0f, 25);
    if (draw) {
        // The drawing goes into h.work itself and then replaces img, which becomes 8-bit. The
        // entry asks for it only in mode 0, where no glyphs are cut afterwards.
        h.work.SetPaletteColor(kBoxEntry, 0xF04000);
        h.work.SetPaletteColor(kLineEntry, 0x0040FF);
        h.work.SetPaletteColor(255, 0x00FFFF);
        for (int c = 0; c < mainContours.nChains[kPlateBuffer]; ++c) {
            const CHAIN_INFO& ch = mainContours.pChains[kPlateBuffer][c];
            if (ch.Sel != 1)
                continue;
            Trace("Drawing chain %d. Rect: (%d, %d) - (%d, %d)\n", c, ch.Left, ch.Top, ch.Right, ch.Bottom);
            drawLine(h.work, ch.Left, ch.Top, ch.Right, ch.Top, kBoxEntry);
            drawLine(h.work, ch.Right, ch.Top, ch.Right, ch.Bottom, kBoxEntry);
            drawLine(h.work, ch.Right, ch.Bottom, ch.Left, ch.Bottom, kBoxEntry);
            drawLine(h.work, ch.Left, ch.Bottom, ch.Left, ch.Top, kBoxEntry);
            for (int x = ch.Left; x <= ch.Right; ++x) {
                setPixel(h.work, x, static_cast<int>(ch.TopSlope * x + ch.TopIntercept + 0.5f), kLineEntry);
                setPixel(h.work, x, static_cast<int>(ch.BotSlope * x + ch.BotIntercept + 0.5f), kLineEntry);
            }
        }
        img = h.work;
    }
    h.located = true;
}

// Draws one level, filled glyph image per plate from the contours of buffer 1. Must follow
// LocateCarPlates before the store is used again. False without a located image; true with nothing
// done when no plate was found.
bool PrepareCarPlateGlyphs(CarPlatesHandle& h) {
    if (!h.located)
        return false;
    if (h.count < 1)
        return true;
    // The array is sized by the plate chains actually walked, whatever count the locate left.
    std::vector<int> plates;
    for (int c = 0; c < mainContours.nChains[kPlateBuffer]; ++c)
        if (mainContours.pChains[kPlateBuffer][c].Sel == 1)
            plates.push_back(c);
    h.glyphs.assign(plates.size(), CImage());
    const SPOT_INFO* spots = mainContours.pSpots[kPlateBuffer];
    const int nSpots = mainContours.nSpots[kPlateBuffer];
    for (size_t k = 0; k < plates.size(); ++k) {
        const CHAIN_INFO& ch = mainContours.pChains[kPlateBuffer][plates[k]];
        // Five pixels of margin leave paper round the characters, which FillPlateGlyph recognises
        // by its touching the edge. Both ends are inclusive: a chain from 100 to 219 gives 95 to
        // 224, 130 pixels.
        const int left = ch.Left - 5, top = ch.Top - 5, right = ch.Right + 5, bottom = ch.Bottom + 5;
        CImage& g = h.glyphs[k];
        g.Reallocate(right - left + 1, bottom - top + 1, 8);
        const float t = ch.TopSlope, c = ch.TopIntercept, t2 = ch.BotSlope, c2 = ch.BotIntercept;
        const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
        const float a = std::atan(t) * kDegPerRad;
        CImage crop(h.work);
        crop.Crop(RECT{left, top, right, bottom}, 255);
        float topLine;
        if (t > 0.001f) {
            crop.Rotate(a);
            // Turns the top line's point at ch.Left about the window's centre to get its row in
            // the levelled glyph. With slope 0.1, intercept 200, ch.Left 100, centre (160, 220)
            // and top 195 it is -10 * 0.995 + 60 * 0.0995 + 220 - 195, about 21.
            const float r = std::atan(t);
            topLine = (t * ch.Left + c - cy) * std::cos(r) - (ch.Left - cx) * std::sin(r) + cy - top;
        } else {
            topLine = c - top;
        }
        crop.ExportFile(resultsPath(L"\\Results\\croppedRotated%d.jpg", static_cast<int>(k)));
        // The line height, measured at the centre column and rounded: lines at 200.2 and 240.1
        // there give 40.
        const int L = static_cast<int>((t2 * cx + c2) - (t * cx + c) + 0.5f);

        g.Set(255);
        mainContours.SetRowsBand(0, std::max(0, top - L), bottom + L);
        for (int s = mainContours.GetNextBoxSpot(); s != -1; s = mainContours.GetNextBoxSpot()) {
            if (s < 0 || s >= nSpots)
                continue;
            const SPOT_INFO& sp = spots[s];
            // Only spots wholly inside the window are drawn, so a plate frame larger than the
            // window stays out of the glyph.
            if (sp.Left >= left && sp.Right <= right && sp.Top >= top && sp.Bottom <= bottom)
                drawOutline(g, sp, left, top, right, bottom);
        }
        // Rotated after the drawing, since the outlines are in image coordinates, and before the
        // filling, which counts on a level line.
        g.Rotate(a);
        g.ExportFile(resultsPath(L"\\Results\\contours%d.bmp", static_cast<int>(k)));
        CImage groups;
        FillPlateGlyph(g, L, static_cast<int>(topLine + 0.5f), &groups);
        groups.ExportFile(L"\\Results\\tmpGroups.bmp");
        g.ExportFile(resultsPath(L"\\Results\\glyph%d.bmp", static_cast<int>(k)));
    }
    h.count = static_cast<int>(plates.size());
    return true;
}

// Matches the chains of a fresh analysis of the glyph image to the characters read, corrects
// digits by their holes and removes characters that a chain covers only in part. Text and records
// are shifted together, so that one index keeps meaning the same character in both.
void CorrectPlateText(CString& text, OCR_RES* glyphs, int n, CImage& glyph) {
    plateChains(glyph);
    CHAIN_INFO* chains = mainContours.pChains[kPlateBuffer];
    SPOT_INFO* spots = mainContours.pSpots[kPlateBuffer];
    const int nChains = mainContours.nChains[kPlateBuffer];
    const int nSpots = mainContours.nSpots[kPlateBuffer];
    const auto spotOf = [&](const CHAIN_INFO& ch) -> SPOT_INFO* {
        return ch.FirstSpot >= 0 && ch.FirstSpot < nSpots ? &spots[ch.FirstSpot] : nullptr;
    };
    for (int i = 0; i < nChains; ++i) {
        CHAIN_INFO& ci = chains[i];
        SPOT_INFO* s = spotOf(ci);
        if (!s)
            continue;
        // The slots are cleared on a chain's own turn, before a later chain can enter itself as
        // its hole; this relies on the outer chain having the lower index.
        s->InnerSpot[0] = s->InnerSpot[1] = s->InnerSpot[2] = -1;
        for (int j = 0; j < i; ++j) {
            const CHAIN_INFO& cj = chains[j];
            if (!(cj.Left < ci.Left && cj.Top < ci.Top && cj.Right > ci.Right && cj.Bottom > ci.Bottom))
                continue;
            ci.Stat = 0;
            s->Flags |= kInnerSpotFlag;
            s->ChainIndex = static_cast<INT16>(j);
            s->OuterSpot = cj.FirstSpot;
            if (SPOT_INFO* outer = spotOf(cj))
                for (INT16& slot : outer->InnerSpot)
                    if (slot == -1) {
                        slot = ci.FirstSpot;
                        break;
                    }
            break;
        }
    }

    std::wstring t(text.GetString());
    n = std::min<int>(n, static_cast<int>(t.size()));
    int p = 0;
    for (int i = 0; i < nChains; ++i) {
        const CHAIN_INFO& ch = chains[i];
        if (ch.Stat == 0)
            continue;
        // The search goes on after the last corrected character, so chains are expected from left
        // to right.
        int q = p;
        for (; q < n; ++q)
            if (t[static_cast<size_t>(q)] != L' ' && ch.Left >= glyphs[q].left - 5 &&
                ch.Right <= glyphs[q].right + 5)
                break;
        if (q >= n)
            continue;
        // A chain that spans the character's box to within 5 pixels is that character. For a box
        // from 40 to 70 a chain from 43 to 68 passes; one from 55 to 68 fits inside but starts too
        // late and takes the else branch.
        if (ch.Left <= glyphs[q].left + 5 && ch.Right >= glyphs[q].right - 5) {
            int holes = 0;
            float ratio = 0.0f;
            if (const SPOT_INFO* s = spotOf(ch)) {
                for (INT16 slot : s->InnerSpot)
                    holes += slot != -1;
                const int first = s->InnerSpot[0];
                const int height = ch.Bottom - ch.Top;
                if (first >= 0 && first < nSpots && height > 0)
                    ratio = static_cast<float>(spots[first].Bottom - spots[first].Top) /
                            static_cast<float>(height);
            }
            t[static_cast<size_t>(q)] = PlateDigitRule(t[static_cast<size_t>(q)], holes, ratio);
            p = q + 1;
        } else {
            // Removes character q with its record and puts a blank at the end, so the length
            // stays: "12-45" without its second character becomes "1-45 ". p is not moved, so the
            // next chain is searched from the same place.
            for (int k = q; k + 1 < n; ++k) {
                t[static_cast<size_t>(k)] = t[static_cast<size_t>(k) + 1];
                glyphs[k] = glyphs[k + 1];
            }
            t[static_cast<size_t>(n) - 1] = L' ';
        }
    }
    text = CString(t.c_str());
}

void ReadCarPlates(CarPlatesHandle& h) {
    if (!fnQuindle_InitOcr(kPlateEngine, h.folder) || h.count < 1)
        return;
    // A plate that gives no text keeps an empty string, which fnQuindle_CarPlatesGet returns as
    // null.
    h.results.assign(static_cast<size_t>(h.count), CString());
    fnQuindle_SelectOcrLanguage(0);
    const int plates = std::min<int>(h.count, static_cast<int>(h.glyphs.size()));
    for (int k = 0; k < plates; ++k) {
        CImage& g = h.glyphs[static_cast<size_t>(k)];
        g.SetDPI(300, 300);
        CString text;
        OCR_RES glyphs[kMaxPlateGlyphs] = {};
        // The character set has no 0; PlateDigitRule brings it in from a 6 or 9 with a large hole.
        const int n = fnQuindle_Analyse_File(L"a", L"123456789-", text, glyphs, g, true, kMaxPlateGlyphs,
                                             true, nullptr);
        Trace("Glyph2Number initial result: %s\n", text.ToUtf8().c_str());
        if (n > 0) {
            CorrectPlateText(text, glyphs, std::min(n, kMaxPlateGlyphs), g);
            Trace("Glyph2Number final result: %s\n", text.ToUtf8().c_str());
            h.results[static_cast<size_t>(k)] = text;
        }
    }
    fnQuindle_CloseOcr();
}

int fnQuindle_CarPlatesHandleNew(void*& handle, CString& folder) {
    return QUINDLE_GUARDED_ENTRY("CarPlatesHandleNew", 0, [&] {
        CarPlatesHandle* h = new (std::nothrow) CarPlatesHandle();
        if (!h)
            return 0;
        h->folder = folder;
        // The caller owns the object and gives it back through fnQuindle_CarPlatesHandleDelete;
        // handle is not touched when the allocation fails.
        handle = h;
        return 1;
    });
}

int fnQuindle_CarPlatesHandleDelete(void*& handle) {
    if (!handle)
        return 0;
    delete static_cast<CarPlatesHandle*>(handle);
    handle = nullptr;
    return 1;
}

void fnQuindle_LocateCarPlatesDetect(CImage& img, int, int draw, int mode, void*& handle) {
    if (!handle || static_cast<unsigned>(mode) > 1u)
        return;
    QUINDLE_GUARDED_ENTRY_VOID("LocateCarPlatesDetect", [&] {
        CarPlatesHandle& h = *static_cast<CarPlatesHandle*>(handle);
        // Mode 0 locates and may draw. Mode 1 locates anew without drawing, then prepares the
        // glyphs and reads them in the same call, while buffer 1 still holds this image's
        // contours.
        LocateCarPlates(h, img, mode == 0 && draw != 0);
        if (mode == 1 && PrepareCarPlateGlyphs(h) && h.count >= 1)
            ReadCarPlates(h);
    });
}

int fnQuindle_CarPlatesNum(void*& handle) {
    return handle ? static_cast<CarPlatesHandle*>(handle)->count : -1;
}

const wchar_t* fnQuindle_CarPlatesGet(void*& handle, unsigned short index) {
    if (!handle)
        return nullptr;
    const CarPlatesHandle& h = *static_cast<CarPlatesHandle*>(handle);
    // Both bounds: a locate may raise the count above the texts of the last reading.
    if (index >= h.count || index >= h.results.size())
        return nullptr;
    // The text stays owned by the handle: the pointer is good until the next reading or the
    // handle's deletion.
    const CString& s = h.results[index];
    return s.IsEmpty() ? nullptr : s.GetString();
}
