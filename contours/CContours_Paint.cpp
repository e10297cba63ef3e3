// Painting of selected spots into 8-bit images: their chain-code paths and their feature points.
#include "contours/CContours.h"

#include "contours/ChainCodeSteps.h"

#include "CImage.h"
#include "GvkMisc.h"

#include <algorithm>
#include <vector>

namespace {

using quindle::chaincode::kSteps;

bool chosen(const SPOT_INFO& s, int select, int flagMask) {
    return select >= 0 ? s.Kind == select : (s.Flags & static_cast<UINT32>(flagMask)) != 0;
}

// Writes v at (x, y) when the pixel lies inside the 8-bit image.
inline void plot(CImage& img, int x, int y, BYTE v) {
    if (x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight())
        *img.GetPtrXY(x, y) = v;
}

} // namespace

void CContours::Draw_Selected_Contours(int buf, int select, int flagMask, CImage& img, BYTE outerValue,
                                       BYTE innerValue) {
    if (!validBuf(buf) || !pSpots[buf] || img.GetBitCount() != 8 || !img.GetBits())
        return;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    const SPOT_INFO* spots = pSpots[buf];
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<int> group;
    for (int i = 0; i < n; ++i) {
        if (!chosen(spots[i], select, flagMask))
            continue;
        // The spot and, for a joined edge chain, the spots linked to it at their starts.
        group.assign(1, i);
        const int level = spots[i].Level;
        for (int cur = i; static_cast<int>(group.size()) < level;) {
            const int next = spots[cur].StartLink;
            if (next < 0 || next >= n || std::find(group.begin(), group.end(), next) != group.end())
                break;
            group.push_back(next);
            cur = next;
        }
        for (int k : group) {
            const SPOT_INFO& s = spots[k];
            int x = s.StartX, y = s.StartY;
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const BYTE v = (s.Flags & SF_OUTER) ? outerValue : innerValue;
            plot(img, x, y, v);
            if (!s.pPath)
                continue;
            for (UINT32 c = 0; c < s.PathLen; ++c) {
                const BYTE code = s.pPath[c];
                x += kSteps.dx[code];
                y += kSteps.dy[code];
                plot(img, x, y, v);
            }
        }
    }
}

void CContours::Draw_Corners(int buf, int select, int flagMask, CImage& img, BYTE innerValue, BYTE outerValue,
                             BYTE openValue) {
    if (!validBuf(buf) || !pSpots[buf] || img.GetBitCount() != 8 || !img.GetBits())
        return;
    const int n = std::min(nSpots[buf], maxSpotIdx[buf] + 1);
    const SPOT_INFO* spots = pSpots[buf];
    const long long cap = cornerCap[buf];
    for (int i = 0; i < n; ++i) {
        const SPOT_INFO& s = spots[i];
        if (!chosen(s, select, flagMask) || s.nCorners <= 0)
            continue;
        if (cornerByPointer) {
            // Only records inside the buffer's corner array are read.
            const CORNER_POINT* base = CornerPoints(buf);
            const CORNER_POINT* first = s.FirstCorner.pointer;
            if (!base || !first || first < base || first >= base + cap)
                continue;
            const long long count = std::min<long long>(s.nCorners, base + cap - first);
            const BYTE v = (s.Flags & SF_INNER) ? innerValue : outerValue;
            for (long long k = 0; k < count; ++k)
                plot(img, static_cast<int>(first[k].x), static_cast<int>(first[k].y),
                     static_cast<BYTE>(v + (k > 0 ? 1 : 0)));
        } else if (cornerByIndex) {
            const PATH_MINMAX* base = MinMaxPoints(buf);
            const long long first = s.FirstCorner.index;
            if (!base || first < 0 || first >= cap)
                continue;
            const long long count = std::min<long long>(s.nCorners, cap - first);
            const BYTE v = !(s.Flags & SF_CLOSED) ? openValue
                           : (s.Flags & SF_INNER) ? innerValue
                                                  : outerValue;
            for (long long k = 0; k < count; ++k) {
                const PATH_MINMAX& m = base[first + k];
                const bool maximum = (m.Flags & 1) == 0;
                plot(img, gvkmisc::round(m.X), gvkmisc::round(m.Y), static_cast<BYTE>(v + (maximum ? 1 : 0)));
            }
        }
    }
}
