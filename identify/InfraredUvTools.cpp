// Tools for the extra images of card scanners: whether a page shows text at all, the contours of an
// ultraviolet image's planes, and the removal of glare from an infrared image by the colour image of the
// same card (bright spots in the infrared rows that the red channel does not show are repainted from the
// red channel's own relief).
#include "QuindleIdentify.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"

#include "EntryGuard.h"
#include "QuindleColour.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The border of the infrared image that the glare search leaves alone.
constexpr int kIrBorder = 40;
// Edge responses below this size are noise; spots wider than kMaxGlareWidth are print, not glare.
constexpr int kMinEdge = 20;
constexpr int kMinGlareEdge = 29;
constexpr int kMaxGlareWidth = 49;
constexpr int kColourSearch = 5;
constexpr int kMaxGap = 15;
constexpr int kMinLinesForText = 5;

// The planes of an 8- or 24-bit image, with their contours in buffers 0 to 2 (0 only for 8 bits); the
// number of planes, 0 for other depths.
int planeContours(CImage& image, CImage planes[3]) {
    const int bits = image.GetBitCount();
    if (bits != 8 && bits != 24)
        return 0;
    g_Canny.m_bTableLines = false;
    g_Canny.m_nMinLineLength = 25;
    g_Canny.m_nLineAngle = 20;
    g_Canny.m_nMaxSpots = 4000;
    mainContours.ReInitializMem(3000, 1024);
    int n = 1;
    if (bits == 24) {
        Split_Image_RGB(image, planes[0], planes[1], planes[2]);
        n = 3;
    } else {
        planes[0] = image;
    }
    for (int p = 0; p < n; ++p) {
        GetDelimiters(p).RemoveAll();
        CImage source(planes[p]), gradient(1, 1, 8), edges(1, 1, 8);
        std::vector<uint32_t> statistics(4096, 0u);
        g_Canny.Edges2Contours(source, gradient, edges, p, statistics.data(), 32, 0, 1, 95, false, true, 4);
    }
    return n;
}

// The edge response 2 (p(x + 2) - p(x - 2)) - p(x - 1) + p(x + 1) along a row of one byte per step.
inline int edgeAt(const BYTE* row, int x, int step) {
    return 2 * (row[(x + 2) * step] - row[(x - 2) * step]) - row[(x - 1) * step] + row[(x + 1) * step];
}

struct RowEdge {
    int value; // the run's extreme response
    int at;    // where the extreme lies
    int start; // where the run began
};

void rowEdges(const BYTE* row, int width, std::vector<RowEdge>& out) {
    out.clear();
    int best = 0, bestAt = kIrBorder, start = kIrBorder, previous = 0;
    for (int x = kIrBorder; x < width - kIrBorder; ++x) {
        const int d = edgeAt(row, x, 1);
        if (previous * d < 1) {
            if (std::abs(best) > kMinEdge)
                out.push_back(RowEdge{best, bestAt, start});
            best = 0;
            start = x;
        }
        if (std::abs(d) > std::abs(best)) {
            best = d;
            bestAt = x;
        }
        previous = d;
    }
    if (std::abs(best) > kMinEdge)
        out.push_back(RowEdge{best, bestAt, start});
}

// The largest edge magnitude of the colour image's red byte within 5 pixels of x, over rows y - 1 to y + 1.
int colourEdge(const CImage& colour, int x, int y) {
    int best = 0;
    for (int yy = y - 1; yy <= y + 1; ++yy) {
        const BYTE* row = colour.GetPtrXY(0, yy) + 2;
        for (int xx = std::max(2, x - kColourSearch);
             xx <= std::min(colour.GetWidth() - 3, x + kColourSearch); ++xx)
            best = std::max(best, std::abs(edgeAt(row, xx, 3)));
    }
    return best;
}

void markGlare(const CImage& ir, const CImage& colour, CImage& mask) {
    const int w = ir.GetWidth(), h = ir.GetHeight();
    std::vector<RowEdge> edges;
    for (int y = kIrBorder; y + 1 < h - kIrBorder; ++y) {
        rowEdges(ir.GetPtrXY(0, y), w, edges);
        BYTE* m = mask.GetPtrXY(0, y);
        for (size_t i = 0; i < edges.size(); ++i) {
            const RowEdge& rise = edges[i];
            if (rise.value < 0)
                continue;
            size_t j = i + 1;
            while (j < edges.size() && edges[j].value >= 1)
                ++j;
            if (j >= edges.size())
                break;
            const RowEdge& fall = edges[j];
            if (rise.value > kMinGlareEdge && fall.value < -kMinGlareEdge) {
                const int shown = colourEdge(colour, rise.at, y);
                if (shown <= std::max(20.0f, rise.value * 0.5f) && fall.at - rise.start <= kMaxGlareWidth)
                    for (int x = rise.start; x <= fall.at; ++x)
                        m[x] = 255;
            }
            if (j > i + 1)
                i = j - 2; // go on with the edge just before the partner
        }
    }
}

// Joins marked runs down each column across gaps of at most 15 rows (filled 180); groups of fewer than two
// marked pixels are erased.
void joinColumns(CImage& mask) {
    const int w = mask.GetWidth(), h = mask.GetHeight();
    for (int x = 0; x < w; ++x) {
        int groupStart = -1, last = -1, marked = 0;
        auto close = [&] {
            if (groupStart >= 0 && marked < 2)
                for (int y = groupStart; y <= last; ++y)
                    mask.GetPtrXY(x, y)[0] = 0;
            groupStart = -1;
            marked = 0;
        };
        for (int y = 0; y < h; ++y) {
            if (mask.GetPtrXY(x, y)[0] != 255)
                continue;
            if (groupStart >= 0 && y - last - 1 > kMaxGap)
                close();
            if (groupStart < 0) {
                groupStart = y;
            } else {
                for (int g = last + 1; g < y; ++g)
                    mask.GetPtrXY(x, g)[0] = 180;
            }
            last = y;
            ++marked;
        }
        close();
    }
}

} // namespace

bool fnQuindle_IsPageEmpty(CImage& image) {
    return QUINDLE_GUARDED_ENTRY("IsPageEmpty", false, [&] {
        CImage planes[3];
        const int n = planeContours(image, planes);
        if (n == 0)
            return false;
        for (int p = 0; p < n; ++p) {
            mainContours.PrepareForLocateChars(p, planes[p].GetWidth(), planes[p].GetHeight(), false);
            mainContours.Locate_Characters_Chains_Optimized_4_Recipt(p, 1.0f, 3584, 1.5f, 2.0f, 50.0f, 0.2f,
                                                                     0);
            if (mainContours.nChains[p] > kMinLinesForText)
                return false;
        }
        return true;
    });
}

void fnQuindle_UV_Segmentation(CImage& image, CImage planes[3], int draw) {
    QUINDLE_GUARDED_ENTRY_VOID("UV_Segmentation", [&] {
        if (!planes)
            return;
        CImage work[3];
        const int n = planeContours(image, work);
        for (int p = 0; p < n; ++p) {
            if (draw) {
                work[p].CropImageGrayLevels(249);
                mainContours.Draw_Selected_Contours(p, 13, 0x4000000, work[p], 250, 250);
                mainContours.Draw_Selected_Contours(p, 13, 1, work[p], 251, 251);
                const COLORREF palette[6] = {0x18A8D8, 0x0000FF, 0xC000D0, 0xFF0000, 0x00FF00, 0xD0C010};
                for (int i = 0; i < 6; ++i)
                    work[p].SetPaletteColor(250 + i, palette[i]);
            }
            planes[p] = work[p];
        }
    });
}

void fnQuindle_IR_UV_Reflection_Remove(const CImage& ir, const CImage& colour, CImage& out) {
    QUINDLE_GUARDED_ENTRY_VOID("IR_UV_Reflection_Remove", [&] {
        const int w = ir.GetWidth(), h = ir.GetHeight();
        if (w != colour.GetWidth() || h != colour.GetHeight() || ir.GetBitCount() != 8 ||
            colour.GetBitCount() != 24 || w < 1 || h < 1)
            return;
        CImage mask(w, h, 8);
        mask.Set(0);
        markGlare(ir, colour, mask);
        joinColumns(mask);
        out.Reallocate(w, h, 8);
        for (int y = 0; y < h; ++y) {
            const BYTE* src = ir.GetPtrXY(0, y);
            const BYTE* m = mask.GetPtrXY(0, y);
            const BYTE* c = colour.GetPtrXY(0, y);
            BYTE* o = out.GetPtrXY(0, y);
            int running = 0;
            for (int x = 0; x < w; ++x) {
                if (m[x] == 0) {
                    running = src[x];
                } else if (x > 0) {
                    running = std::clamp(running + c[3 * x + 2] - c[3 * (x - 1) + 2], 0, 255);
                }
                o[x] = static_cast<BYTE>(running);
            }
        }
    });
}
