// Contour painters of the store: spot paths, selections, character chains, step directions and feature
// points written into 8-bit images, recognised characters rendered into their boxes, and the trace
// listing of a buffer's spots. Every pixel written is checked against the image, so a path that leaves
// the image (or a spot of another image) writes nothing outside it.
#include "CContours.h"

#include "contours/ChainCodeSteps.h"
#include "contours/ContourPaint.h"

#include "CImage.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::contours::walkPath;
using quindle::imaging::RowTable;

namespace {

bool selectedSpot(const SPOT_INFO& s, int select, int flagMask) {
    if (select < 0)
        return (s.Flags & static_cast<UINT32>(flagMask)) != 0;
    return s.Kind == select;
}

// Truncation of a feature coordinate; NaN and values far outside any image give -1 (not painted).
int pixelCoord(float v) {
    if (!(v > -1.0e6f && v < 1.0e6f))
        return -1;
    return static_cast<int>(v);
}

} // namespace

void CContours::Draw_Selected_Contours(int buf, int select, int flagMask, CImage& img,
                                       unsigned char outerValue, unsigned char innerValue) {
    int count = 0;
    if (img.GetBitCount() != 8 || !quindle::contours::spotCount(*this, buf, count))
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty())
        return;
    SPOT_INFO* spots = pSpots[buf];
    // Stamp of the last selection that painted a spot, so that a linked group paints each spot once.
    std::vector<int> stamp(static_cast<size_t>(count), -1);
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& head = spots[k];
        if (!selectedSpot(head, select, flagMask) || !pix.inside(head.StartX, head.StartY))
            continue;
        const int limit = head.Level > 1 ? head.Level : 1;
        int cur = k;
        for (int taken = 0; taken < limit && cur >= 0 && cur < count && stamp[cur] != k; ++taken) {
            stamp[cur] = k;
            const SPOT_INFO& s = spots[cur];
            const BYTE value = (s.Flags & SF_OUTER) ? outerValue : innerValue;
            walkPath(s, true, [&](int x, int y, int, int) {
                if (pix.inside(x, y))
                    pix[y][x] = value;
            });
            cur = s.StartLink;
        }
    }
}

void CContours::Draw_All_Contours(int buf, CImage& img, unsigned char innerValue, unsigned char otherValue) {
    int count = 0;
    if (!quindle::contours::spotCount(*this, buf, count))
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty() || pix.bits() <= 0)
        return;
    const long long rowBytes = (static_cast<long long>(pix.width()) * pix.bits() + 7) / 8;
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& s = pSpots[buf][k];
        const BYTE value = s.Area < 0 ? innerValue : otherValue;
        walkPath(s, false, [&](int x, int y, int, int) {
            if (!pix.inside(x, y))
                return;
            const long long column = static_cast<long long>(x) * pix.bits() / 8;
            if (column < rowBytes)
                pix[y][column] = value;
        });
    }
}

void CContours::Draw_All_Contours_IntegralChains(int buf, CImage& img, unsigned char value) {
    int count = 0;
    if (img.GetBitCount() != 8 || !quindle::contours::spotCount(*this, buf, count))
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty())
        return;
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& s = pSpots[buf][k];
        if (s.Pass != value)
            continue;
        const BYTE v = (s.Flags & SF_OUTER) ? value : static_cast<BYTE>(value | 8);
        walkPath(s, true, [&](int x, int y, int, int) {
            if (!pix.inside(x, y))
                return;
            BYTE& p = pix[y][x];
            p = p < 16 ? static_cast<BYTE>(p | v) : v;
        });
    }
}

void CContours::Draw_Chain(int buf, int firstSpot, CImage& img, unsigned char value) {
    int count = 0;
    if (img.GetBitCount() != 8 || !quindle::contours::spotCount(*this, buf, count))
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty())
        return;
    std::vector<char> seen(static_cast<size_t>(count), 0);
    for (int cur = firstSpot; cur >= 0 && cur < count && !seen[cur]; cur = pSpots[buf][cur].NextInChain) {
        seen[cur] = 1;
        const SPOT_INFO& s = pSpots[buf][cur];
        int endX = s.StartX, endY = s.StartY;
        walkPath(s, true, [&](int x, int y, int, int) {
            endX = x, endY = y;
            if (pix.inside(x, y))
                pix[y][x] = value;
        });
        if (endX != s.StartX || endY != s.StartY)
            Trace("Bad Spot = %d\n", cur);
    }
}

void CContours::Draw_HV_vects_OnImage(int buf, CImage& img) {
    int count = 0;
    if (img.GetBitCount() != 8 || !quindle::contours::spotCount(*this, buf, count))
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty())
        return;
    for (int k = 0; k < count; ++k) {
        Minimaize_Contours_Length(buf, k);
        const SPOT_INFO& s = pSpots[buf][k];
        int x = s.StartX, y = s.StartY;
        const UINT32 len = s.pPath ? s.PathLen : 0;
        for (UINT32 i = 0; i < len; ++i) {
            const BYTE code = s.pPath[i];
            if (!quindle::contours::kSteps.isStep[code])
                continue;
            if (pix.inside(x, y))
                pix[y][x] = code;
            x += quindle::contours::kSteps.dx[code];
            y += quindle::contours::kSteps.dy[code];
        }
    }
}

void CContours::Draw_Corners(int buf, int select, int flagMask, CImage& img, unsigned char innerValue,
                             unsigned char outerValue, unsigned char openValue) {
    int count = 0;
    if (img.GetBitCount() != 8 || !quindle::contours::spotCount(*this, buf, count) || !pCorners[0][buf])
        return;
    const RowTable<BYTE> pix(img);
    if (pix.empty())
        return;
    auto plot = [&](int x, int y, int value) {
        if (pix.inside(x, y))
            pix[y][x] = static_cast<BYTE>(value);
    };
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& s = pSpots[buf][k];
        if (!selectedSpot(s, select, flagMask))
            continue;
        const long long at = quindle::contours::cornerRecordIndex(*this, buf, s);
        if (at < 0)
            continue;
        if (cornerByPointer) {
            const CORNER_POINT* recs = CornerPoints(buf) + at;
            const int value = (s.Flags & SF_INNER) ? innerValue : outerValue;
            for (int r = 0; r < s.nCorners; ++r)
                plot(pixelCoord(recs[r].x), pixelCoord(recs[r].y), value + (r > 0 ? 1 : 0));
        } else {
            const PATH_MINMAX* recs = MinMaxPoints(buf) + at;
            const int value = !(s.Flags & SF_CLOSED) ? openValue
                              : (s.Flags & SF_INNER) ? innerValue
                                                     : outerValue;
            for (int r = 0; r < s.nCorners; ++r) {
                const bool isMax = !(recs[r].Flags & 1);
                plot(pixelCoord(std::round(recs[r].X)), pixelCoord(std::round(recs[r].Y)),
                     value + (isMax ? 1 : 0));
            }
        }
    }
}

void CContours::Draw_OcrResults(int buf, int width, int height, CImage& img) {
    if (width <= 0 || height <= 0 || !img.Reallocate(width, height, 8))
        return;
    img.Set(255);
    img.SetPaletteColor(0, 0);
    img.SetPaletteColor(1, 255);
    img.SetPaletteColor(2, 0xFF00);
    img.SetPaletteColor(3, 0xFF0000);
    int count = 0;
    if (!quindle::contours::spotCount(*this, buf, count))
        return;
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& s = pSpots[buf][k];
        if (!(s.Flags & SF_TRACED) || !(s.OcrScore > 0.25f))
            continue;
        const int turns = static_cast<int>((s.Flags & SF_TURNS) >> 12);
        // The box enlarged to 5/4 of its size about its centre; an upright character gets at least
        // 14 x 14 pixels and a text height of at least 10.
        int w = (static_cast<int>(s.Right - s.Left) * 5 + 5) / 4;
        int h = (static_cast<int>(s.Bottom - s.Top) * 5 + 5) / 4;
        if (turns == 0) {
            w = std::max(w, 14);
            h = std::max(h, 14);
        }
        const int cx = (s.Left + s.Right) / 2, cy = (s.Top + s.Bottom) / 2;
        RECT box{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
        int textHeight = (turns & 1) ? w : h;
        if (turns == 0)
            textHeight = std::max(textHeight, 10);
        const wchar_t text[2] = {static_cast<wchar_t>(s.OcrChar), 0};
        img.AddText(text, box, turns, 0, textHeight);
    }
}

void CContours::Print_All_Contours(int buf) {
    int count = 0;
    if (!quindle::contours::spotCount(*this, buf, count))
        return;
    for (int k = 0; k < count; ++k) {
        const SPOT_INFO& s = pSpots[buf][k];
        Trace("%4d: A=%5d y=%6.1f x=%5.1f:(%4d/%4d) P=%5d : MinY/MaxY(%4d/%4d)\n", k, s.Area,
              static_cast<double>(s.CenterY), static_cast<double>(s.CenterX), s.Bottom - s.Top,
              s.Right - s.Left, static_cast<int>(s.PathLen), s.Top, s.Bottom);
    }
}
