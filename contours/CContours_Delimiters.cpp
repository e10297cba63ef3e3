// Delimiter candidate lists of the contour store: the exported accessor, the gap query of the
// same-line joiners and the inspection drawing.
#include "CContours.h"

#include "CImage.h"

#include <algorithm>

namespace {

// Delimiter kinds (CAND_SPOT_INFO::kind).
constexpr int kDotBase = 19;   // full stop
constexpr int kColon = 21;     // two dots one above the other
constexpr int kCommaBase = 22; // comma at the base line
constexpr int kSemicolon = 23;
constexpr int kMinus = 24;      // also a dot of dot-matrix print
constexpr int kDotMiddle = 26;  // dot nearest the middle of the line
constexpr int kDoubleSize = 28; // double-size spot from the chain location

bool spansOverlap(int a0, int a1, int b0, int b1) {
    return std::max(a0, b0) <= std::min(a1, b1);
}

} // namespace

CVector<CAND_SPOT_INFO>& GetDelimiters(int bufN) {
    if (bufN >= 0 && bufN < CContours::kBuffers)
        return mainContours.delimiters[bufN];
    static CVector<CAND_SPOT_INFO> none;
    none.RemoveAll();
    return none;
}

bool CContours::LocateDelimiter(int bufN, int left, int top, int right, int bottom) {
    if (!validBuf(bufN))
        return false;
    const CVector<CAND_SPOT_INFO>& list = delimiters[bufN];
    const int cxg = (left + right) >> 1;
    const int H = bottom - top + 1;
    const int Wg = right - left + 1;
    // Joiners also ask about overlapping neighbours (right < left); the ratios then follow IEEE
    // arithmetic, which also covers Wg = 0. H is at least 2 wherever a candidate's rows overlap.
    const int bandL = cxg - H, bandR = cxg + H;
    for (int i = 0; i < list.count; ++i) {
        const CAND_SPOT_INFO& d = list[i];
        if (std::max(top, d.top) >= std::min(bottom, d.bottom))
            continue;
        // Where the candidate's centre lies across the gap, 0 at its left edge and 1 past its right.
        const float r = static_cast<float>(d.cx - left) / static_cast<float>(Wg);
        switch (d.kind) {
        case kDotBase:
            if (spansOverlap(d.left, d.right, bandL, bandR) &&
                (r < 0.5f || (r > 0.45f && r < 0.55f && static_cast<float>(Wg) / H <= 3.0f)))
                return true;
            break;
        case kCommaBase:
            if (spansOverlap(d.left, d.right, bandL, bandR) && r < 0.5f)
                return true;
            break;
        case kDotMiddle: {
            // A dot that does not sit centred in the gap.
            const int a = d.left - left, b = right - d.right;
            if (spansOverlap(d.left, d.right, left, right) && a != 0 && b != 0 &&
                static_cast<float>(std::min(a, b)) / static_cast<float>(std::max(a, b)) < 0.666f)
                return true;
            break;
        }
        case kColon:
        case kSemicolon:
        case kMinus:
        case kDoubleSize:
            if (spansOverlap(d.left, d.right, left, right))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void CContours::Draw_Delimiters(int bufN, CImage& img, int colour) {
    if (!validBuf(bufN))
        return;
    const CVector<CAND_SPOT_INFO>& list = delimiters[bufN];
    for (int i = 0; i < list.count; ++i) {
        const CAND_SPOT_INFO& d = list[i];
        switch (d.kind) {
        case kDotBase:
        case kColon:
        case kCommaBase:
        case kSemicolon:
        case kMinus:
            img.FrameRectangle(d.left - 1, d.top - 1, d.right + 1, d.bottom + 1, colour);
            break;
        default:
            break;
        }
    }
}
