// A drawn bank check (DejaVu Sans lines on tinted paper) and a magnetic-ink line printed low on it, as the
// bank-check tests and benchmarks give the check pipeline its input.
#pragma once

#include "identify/AoiTable.h"
#include "support/DrawnCard.h"

#include "CImage.h"

#include <algorithm>
#include <vector>

namespace drawn_check {

inline std::vector<drawn_card::Line> checkLines() {
    return {{L"CORNER MARKET LTD", 48, 60, 40, 0x202020},
            {L"DATE 12/03/2024", 44, 960, 50, 0x202020},
            {L"PAY TO THE ORDER OF JOHN SMITH", 46, 60, 200, 0x202020},
            {L"$ 125.00", 48, 1150, 200, 0x202020},
            {L"ONE HUNDRED TWENTY FIVE", 44, 60, 330, 0x202020}};
}

// A landscape check of 1500 x 680 on light tinted paper; false when the font is missing.
inline bool drawCheck(drawn_card::Card& card) {
    if (!drawn_card::draw(1500, 680, checkLines(), card, kDejaVuSansFont, 228, 4))
        return false;
    card.img.SetDPI(300, 300);
    return true;
}

// The security tint of a check: small rings of a slightly darker grey over the whole paper, in rows of
// staggered dots 24 pixels apart. Their weak edges make the many low-gradient spots that the check's
// gradient spot filter measures its threshold on, as the printed background of a real check does.
inline void tintCheck(CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    for (int gy = 0, row = 0; gy < h; gy += 12, ++row)
        for (int gx = (row & 1) * 12; gx < w; gx += 24)
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int x = gx + dx, y = gy + dy;
                    if (dx * dx + dy * dy > 9 || x < 0 || y < 0 || x >= w || y >= h)
                        continue;
                    BYTE* p = img.GetPtrXY(x, y);
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<BYTE>(p[k] * 200 / 228);
                }
}

// A magnetic-ink line (8-bit, white paper) printed onto the check with its top-left corner at (x, y);
// ink box receives the box of its pixels below 128.
inline void printMicrLine(CImage& check, const CImage& line, int x, int y, drawn_card::Box& ink) {
    ink = {check.GetWidth(), check.GetHeight(), -1, -1};
    for (int j = 0; j < line.GetHeight(); ++j)
        for (int i = 0; i < line.GetWidth(); ++i) {
            BYTE* p = check.GetPtrXY(x + i, y + j);
            const int g = *line.GetPtrXY(i, j);
            if (!p)
                continue;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<BYTE>(p[k] * g / 255);
            if (g < 128)
                ink = {std::min(ink.left, x + i), std::min(ink.top, y + j), std::max(ink.right, x + i),
                       std::max(ink.bottom, y + j)};
        }
}

// The records of the table of areas (band records left out) on the ink of a magnetic-ink line printed on
// the check, in colour band band.
inline std::vector<int> recordsOnInk(const drawn_card::Box& ink, int band) {
    std::vector<int> onLine;
    for (int i = 0; i < g_nAoiCount - 3; ++i) {
        const RECT& r = g_aoiTable[i].lineRect;
        if (g_aoiTable[i].plane == band && r.bottom >= ink.top && r.top <= ink.bottom &&
            r.right >= ink.left && r.left <= ink.right)
            onLine.push_back(i);
    }
    return onLine;
}

} // namespace drawn_check
