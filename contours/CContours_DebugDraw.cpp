// Debug drawing and printing of chains: character chains, selected contours and stored lines painted
// onto images for inspection, chains and spot paths printed to the trace.
#include "CContours.h"

#include "QuindleContours.h"
#include "contours/ChainCodeSteps.h"
#include "contours/ContourPaint.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool validChain(const CHAIN_INFO& c) {
    return c.Sel == 1 && c.Stat == kChainValid;
}

// The chains firstChain .. nChains - 1 of a buffer that has chain storage; false for a bad buffer.
bool chainRange(const CContours& store, int buf, int& first, int& last) {
    first = last = 0;
    if (buf < 0 || buf >= CContours::kBuffers || !store.pChains[buf])
        return false;
    last = std::clamp(store.nChains[buf], 0, store.maxChainIdx[buf] + 1);
    first = std::clamp(store.firstChain[buf], 0, last);
    return true;
}

using quindle::imaging::RowTable;

int bufferSpots(const CContours& store, int buf) {
    int count = 0;
    quindle::contours::spotCount(store, buf, count);
    return count;
}

// Whether the path of a spot lies inside the buffer's heap, so that it may be walked.
bool pathInHeap(const CContours& store, int buf, const SPOT_INFO& s) {
    const BYTE* begin = store.pHeap[buf];
    if (!s.pPath || !begin || store.heapSize[buf] <= 0)
        return false;
    const BYTE* end = begin + store.heapSize[buf];
    return s.pPath >= begin && s.pPath <= end && static_cast<size_t>(end - s.pPath) >= s.PathLen;
}

bool selected(const SPOT_INFO& s, int kind, int flagMask) {
    return kind >= 0 ? s.Kind == kind : (s.Flags & static_cast<UINT32>(flagMask)) != 0;
}

void drawX(CImage& img, int x, int y, int value) {
    img.Line(x - 4, y - 4, x + 4, y + 4, value);
    img.Line(x - 4, y + 4, x + 4, y - 4, value);
}

} // namespace

void CContours::Draw_Characters_Chain(int buf, CImage& img, unsigned char colour, int mode) {
    int first = 0, last = 0;
    if (!chainRange(*this, buf, first, last))
        return;
    const int nSp = pSpots[buf] ? std::clamp(nSpots[buf], 0, maxSpotIdx[buf] + 1) : 0;
    std::vector<char> seen(static_cast<size_t>(nSp), 0);
    for (int c = first; c < last; ++c) {
        const CHAIN_INFO& ch = pChains[buf][c];
        if (!validChain(ch))
            continue;
        if (static_cast<signed char>(mode & 0xFF) >= 0 && ch.FirstSpot >= 0 && ch.FirstSpot < nSp) {
            std::fill(seen.begin(), seen.end(), 0);
            int k = ch.FirstSpot;
            int px = static_cast<int>(pSpots[buf][k].CenterX), py = static_cast<int>(pSpots[buf][k].CenterY);
            drawX(img, px, py, 253);
            seen[static_cast<size_t>(k)] = 1;
            for (int steps = 0; steps < nSp; ++steps) {
                k = pSpots[buf][k].NextInChain;
                if (k < 0 || k >= nSp || seen[static_cast<size_t>(k)])
                    break;
                seen[static_cast<size_t>(k)] = 1;
                const int x = static_cast<int>(pSpots[buf][k].CenterX),
                          y = static_cast<int>(pSpots[buf][k].CenterY);
                drawX(img, x, y, colour);
                img.Line(px, py, x, y, colour);
                px = x, py = y;
            }
        }
        const int area = (ch.Bottom - ch.Top + 1) * (ch.Right - ch.Left + 1);
        if (mode == 1)
            Trace("Chain:%3d - %3d,%3d,%3d,%3d - S=%6d\n", c, ch.Left - 1, ch.Top - 1, ch.Right + 1,
                  ch.Bottom + 1, area);
        else if (mode == 3)
            Trace("Chain:%3d - %4d,%4d,%4d,%4d - S=%6d G=%5.1f\n", c, ch.Left - 1, ch.Top - 1, ch.Right + 1,
                  ch.Bottom + 1, area, static_cast<double>(ch.GradAv));
        img.FrameRectangle(ch.Left, ch.Top, ch.Right, ch.Bottom, colour);
        const int d = static_cast<int>(std::trunc(static_cast<double>(ch.Right - ch.Left) * ch.Slope * 0.5));
        img.Line(ch.Left, ch.avTopY - d, ch.Right, ch.avTopY + d, colour + 1);
        img.Line(ch.Left, ch.avBotY - d, ch.Right, ch.avBotY + d, colour + 1);
    }
}

void CContours::Draw_Full_Img_Chains(int buf, CImage& img, UINT32 colour) {
    int first = 0, last = 0;
    if (!chainRange(*this, buf, first, last))
        return;
    for (int c = first; c < last; ++c) {
        const CHAIN_INFO& ch = pChains[buf][c];
        if (validChain(ch))
            img.FrameRectangle(ch.Left, ch.Top, ch.Right, ch.Bottom, static_cast<int>(colour));
    }
}

void CContours::Draw_Characters_Chain_Enhanced(int buf, CImage& img, UINT32 boxColour, int markColour,
                                               UINT32 mode) {
    int first = 0, last = 0;
    if (!chainRange(*this, buf, first, last))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const int nSp = bufferSpots(*this, buf);
    const int lineColour = static_cast<int>(boxColour ^ 0xFFFFFFu);
    const int box = static_cast<int>(boxColour);
    auto centreInside = [w, h](int x, int y) { return x >= 4 && x < w - 4 && y >= 4 && y <= h - 4; };
    auto rowInside = [h](int y, int from) { return y >= from && y < h; };
    std::vector<char> seen(static_cast<size_t>(nSp), 0);
    for (int c = first; c < last; ++c) {
        const CHAIN_INFO& ch = pChains[buf][c];
        if (!validChain(ch) || ch.bVertical)
            continue;
        if (!(mode & 0x80) && ch.FirstSpot >= 0 && ch.FirstSpot < nSp) {
            std::fill(seen.begin(), seen.end(), 0);
            bool prevInside = false;
            int px = 0, py = 0;
            for (int k = ch.FirstSpot, steps = 0;
                 k >= 0 && k < nSp && !seen[static_cast<size_t>(k)] && steps < nSp;
                 k = pSpots[buf][k].NextInChain, ++steps) {
                seen[static_cast<size_t>(k)] = 1;
                const int x = static_cast<int>(pSpots[buf][k].CenterX),
                          y = static_cast<int>(pSpots[buf][k].CenterY);
                const bool inside = centreInside(x, y);
                if (inside) {
                    drawX(img, x, y, markColour);
                    if (prevInside)
                        img.Line(px, py, x, y, lineColour);
                }
                prevInside = inside;
                px = x, py = y;
            }
        }
        if (mode & 127)
            Trace("Chain:%3d - %3d,%3d,%3d,%3d - S=%d\n", c, ch.Left - 1, ch.LTRB[0] - 1, ch.Right + 1,
                  ch.LTRB[3] + 1, (ch.LTRB[1] - ch.LTRB[0] + 1) * (ch.Right - ch.Left + 1));
        const bool columnsInside = ch.Left > 0 && ch.Left < w && ch.Right >= 1 && ch.Right < w;
        if (columnsInside) {
            if (rowInside(ch.LTRB[0], 1) && rowInside(ch.LTRB[2], 1))
                img.Line(ch.Left, ch.LTRB[0], ch.Right, ch.LTRB[2], box);
            if (rowInside(ch.LTRB[1], 1) && rowInside(ch.LTRB[3], 1))
                img.Line(ch.Left, ch.LTRB[1], ch.Right, ch.LTRB[3], box);
            if (rowInside(ch.LTRB[0], 1) && rowInside(ch.LTRB[1], 1))
                img.Line(ch.Left, ch.LTRB[0], ch.Left, ch.LTRB[1], box);
            if (rowInside(ch.LTRB[2], 1) && rowInside(ch.LTRB[3], 1))
                img.Line(ch.Right, ch.LTRB[2], ch.Right, ch.LTRB[3], box);
        }
        if ((mode & 0x1000) && columnsInside) {
            const int d1 = static_cast<int>(std::trunc(ch.LineTop - ch.TopYAtCenter));
            const int d2 = static_cast<int>(std::trunc(ch.avBotY - ch.TopYAtCenter));
            const int colour = img.GetBitCount() == 8 ? markColour : 0xF0F040;
            for (int d : {d1, d1 - 1, d2, d2 + 1}) {
                const int y0 = ch.LTRB[0] + d, y1 = ch.LTRB[2] + d;
                if (rowInside(y0, 2) && rowInside(y1, 2))
                    img.Line(ch.Left, y0, ch.Right, y1, colour);
            }
        }
    }
}

void CContours::Draw_Selected_Contours_24(int buf, int kind, int flagMask, CImage& img, RGBQUAD colourA,
                                          RGBQUAD colourB) {
    const int count = bufferSpots(*this, buf);
    if (img.GetBitCount() != 24 || count == 0)
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty())
        return;
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& s = pSpots[buf][k];
        if (!selected(s, kind, flagMask) || !pathInHeap(*this, buf, s))
            continue;
        const RGBQUAD& c = s.Area >= 1 ? colourA : colourB;
        quindle::contours::walkPath(s, true, [&](int x, int y, int, int) {
            if (!pix.inside(x, y))
                return;
            BYTE* p = pix[y] + 3 * x;
            p[0] = c.rgbBlue;
            p[1] = c.rgbGreen;
            p[2] = c.rgbRed;
        });
    }
}

void CContours::Draw_Vlines(CImage& img, int limit, int colour) {
    for (int b = 0; b < kBuffers; ++b) {
        const int n = std::clamp(nVLines[b], 0, kMaxVLines);
        for (int i = 0; i < n; ++i) {
            const VLINE_INFO& v = vLines[b][i];
            if (v.Kind == kVLineVertical && v.Spot < limit)
                img.Line(v.X0, v.Y0, v.X1, v.Y1, colour);
        }
    }
}

void CContours::Print_Spot_Coords(int buf, int spot) {
    const int count = bufferSpots(*this, buf);
    if (spot < 0 || spot >= count)
        return;
    const SPOT_INFO& s = pSpots[buf][spot];
    Trace("Spot Num: %d\n", spot);
    int x = s.StartX, y = s.StartY;
    const UINT32 len = pathInHeap(*this, buf, s) ? s.PathLen : 0;
    for (UINT32 i = 0; i < len; ++i) {
        Trace("%4d) x:%4d, y:%4d\n", static_cast<int>(i), x, y);
        const BYTE code = s.pPath[i];
        if (quindle::contours::kSteps.isStep[code]) {
            x += quindle::contours::kSteps.dx[code];
            y += quindle::contours::kSteps.dy[code];
        }
    }
    Trace("%4d) x:%4d, y:%4d\n\n", static_cast<int>(s.PathLen), x, y);
}

void CContours::Print_All_Chains(int buf) {
    if (!validBuf(buf) || !pChains[buf])
        return;
    const int n = std::clamp(nChains[buf], 0, maxChainIdx[buf] + 1);
    for (int c = 0; c < n; ++c) {
        const CHAIN_INFO& ch = pChains[buf][c];
        Trace("bufN=%1d  Chain:%3d - Sel:%1d  Stat:%1d  - [%4d,%4d,%4d,%4d]  GradAv:%7.2f  "
              "LTRB:[%4d,%4d,%4d,%4d]  "
              "avTopY:%8.3f  avBotY:%8.3f\n",
              buf, c, ch.Sel, ch.Stat, ch.Left, ch.Top, ch.Right, ch.Bottom, static_cast<double>(ch.GradAv),
              ch.LTRB[0], ch.LTRB[1], ch.LTRB[2], ch.LTRB[3], static_cast<double>(ch.avTopY),
              static_cast<double>(ch.avBotY));
    }
}

void CContours::Draw_CloseContours_OnTimg_New(int buf, CImage& src, CImage& out) {
    const int w = src.GetWidth(), h = src.GetHeight();
    out = CImage(w, h, 8);
    out.Set(0);
    const int count = bufferSpots(*this, buf);
    const RowTable<BYTE> in(src), dst(out);
    if (src.GetBitCount() != 8 || in.empty() || dst.empty() || count == 0)
        return;

    // Window cells at offsets -10..10: weight 64 / r and margin 2 r for the distance r from the centre,
    // which itself contributes nothing. The sums are kept in 32 bits: one contour pixel alone adds up to
    // 64 x 255 to a cell, and many contour pixels meet under one cell.
    constexpr int kRadius = 10, kSide = 2 * kRadius + 1;
    int weight[kSide][kSide], margin[kSide][kSide];
    for (int dy = -kRadius; dy <= kRadius; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            weight[dy + kRadius][dx + kRadius] = r > 0 ? static_cast<int>(std::lround(64.0 / r)) : 0;
            margin[dy + kRadius][dx + kRadius] = static_cast<int>(std::lround(2.0 * r));
        }
    std::vector<std::uint32_t> sum(static_cast<size_t>(w) * h, 0), total(static_cast<size_t>(w) * h, 0);
    auto spread = [&](int x, int y) {
        if (!in.inside(x, y))
            return;
        const int g = in[y][x];
        for (int dy = -kRadius; dy <= kRadius; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= h)
                continue;
            for (int dx = -kRadius; dx <= kRadius; ++dx) {
                const int xx = x + dx;
                const int wt = weight[dy + kRadius][dx + kRadius];
                const int v = g - margin[dy + kRadius][dx + kRadius];
                if (xx < 0 || xx >= w || wt == 0 || v <= 0)
                    continue;
                const size_t at = static_cast<size_t>(yy) * w + xx;
                sum[at] += static_cast<std::uint32_t>(wt * v);
                total[at] += static_cast<std::uint32_t>(wt);
            }
        }
    };
    std::vector<char> seen(static_cast<size_t>(count), 0);
    for (int k = 0; k < count; ++k) {
        if (!(pSpots[buf][k].Flags & SF_TRACED))
            continue;
        std::fill(seen.begin(), seen.end(), 0);
        int s = k;
        for (int n = 0; n < pSpots[buf][k].Level && s >= 0 && s < count && !seen[static_cast<size_t>(s)];
             ++n) {
            seen[static_cast<size_t>(s)] = 1;
            const SPOT_INFO& spot = pSpots[buf][s];
            if (pathInHeap(*this, buf, spot))
                quindle::contours::walkPath(spot, true, [&](int x, int y, int, int) { spread(x, y); });
            s = spot.EndLink;
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y) * w + x;
            dst[y][x] = total[at] ? static_cast<BYTE>(std::min<std::uint32_t>(sum[at] / total[at], 255)) : 0;
        }
}

void Draw_Segmentation_Res(CImage& img, int buf, int mode) {
    if (img.GetBitCount() == 8) {
        img.SetPaletteColor(253, 0xF04000);
        img.SetPaletteColor(254, 0x0040FF);
        img.SetPaletteColor(255, 0x00FFFF);
        if (mode == 2)
            mainContours.Draw_All_Contours(buf, img, 254, 255);
        else
            mainContours.Draw_Characters_Chain(buf, img, 253, mode);
    } else if (img.GetBitCount() == 24) {
        mainContours.Draw_Full_Img_Chains(0, img, 0xFF0000);
        mainContours.Draw_Full_Img_Chains(1, img, 0x00FF00);
        mainContours.Draw_Full_Img_Chains(2, img, 0x0000FF);
    }
}
