// The spot label image of the edge chains: every path position carries its spot and its index along the
// path, so that the clear-line test of the nearest-end search can tell which spot a line crosses where.
#include "CContours.h"

#include "contours/CChainsWalk.h"

#include "CImage.h"

#include <cstring>

void CContours::DrawSpotPath32(int spot, SPOT_INFO* rec, CImage& labels) {
    if (!rec || !rec->pPath || labels.GetBitCount() != 32 || spot < 0)
        return;
    const int width = labels.GetWidth(), height = labels.GetHeight();
    BYTE* bits = labels.GetBits();
    if (!bits)
        return; // 32-bit rows have no padding: pixel (x, y) is 32-bit word (height - y - 1) x width + x
    const UINT32 tag = static_cast<UINT32>(spot + 1) << 16;
    // Positions outside the image are not painted; rows are stored bottom-up. The index keeps to its 16
    // bits so that a very long path cannot spill into the spot field.
    quindle::contours::forEachPathPosition(*rec, width, height, [&](UINT32 i, int x, int y) {
        const UINT32 value = tag + (i & 0xFFFFu);
        std::memcpy(bits + (static_cast<size_t>(height - y - 1) * width + x) * 4, &value, sizeof value);
    });
}
