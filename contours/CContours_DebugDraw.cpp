// Debug drawing and printing of chains: character chains, selected contours and stored lines painted
// onto images for inspection, chains and spot paths printed to the trace.
#include "contours/CContours.h"

#include "QuindleContours.h"

#include "CImage.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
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
