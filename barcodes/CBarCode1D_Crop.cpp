// Crop detection of the linear reader: the crop around a possible barcode is turned upright by the
// dominant slope of its bar lines, the bar groups that the contour store's segmentation leaves are
// gathered into candidates with their neighbours of the same length, and each candidate of enough lines
// is classified as a linear or a PDF417 code (CBarCode1D_CropClassify.cpp).
#include "CBarCode1D.h"

#include "CContours.h"
#include "barcodes/BarLineGeometry.h"
#include "numeric/Rounding.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace quindle::barcodes;

namespace {

constexpr int kMaxRects = 10;
constexpr int kMaxTurns = 4; // rotations of a crop whose bars stay tilted
constexpr int kMinGatherLength = 50;
constexpr int kMinGatherLines = 3;
constexpr int kAlongReach = 10; // pixels beyond the first line's ends where neighbours may lie
constexpr float kOffsetReach = 20;
constexpr int kMinCandidateLines = 11;
constexpr int kRectMargin = 20;

float alongMin(const SLine& l, bool horizontal) {
    return horizontal ? std::min(l.x1, l.x2) : std::min(l.y1, l.y2);
}
float alongMax(const SLine& l, bool horizontal) {
    return horizontal ? std::max(l.x1, l.x2) : std::max(l.y1, l.y2);
}

struct IntBox {
    int x0, y0, x1, y1;
    void take(const SLine& l) {
        const int ax = RoundFloatToInt(l.x1), ay = RoundFloatToInt(l.y1);
        const int bx = RoundFloatToInt(l.x2), by = RoundFloatToInt(l.y2);
        x0 = std::min({x0, ax, bx}), x1 = std::max({x1, ax, bx});
        y0 = std::min({y0, ay, by}), y1 = std::max({y1, ay, by});
    }
};

} // namespace

bool CBarCode1D::BarcodesDetectAndMap(CImage& crop) {
    m_iRects = 0;
    m_CandidateLines.clear();
    if (crop.GetWidth() < 9 || crop.GetHeight() < 9) {
        Trace("Too small or an empty image\n");
        return false;
    }
    // The segmentation of bar lines reads the crop without changing it (its edges come from a copy), so
    // the crop is turned in place and needs no copy of its own.
    CImage& copy = crop;
    Trace("BarcodesDetectAndMap tests a new crop. Image size is %d X %d\n", copy.GetWidth(),
          copy.GetHeight());
    CContours& store = mainContours;
    int flags = 0;
    store.Image_Segmentation_For_BarCode(copy, 0, flags, true);
    for (int turns = 0; store.bBarSlopeFlag; ++turns) {
        if (turns == kMaxTurns) {
            Trace("BarcodesDetectAndMap: the crop is still tilted after %d turns\n", kMaxTurns);
            return false;
        }
        float a = std::atan(store.barDominantSlope) * 180.0f / std::numbers::pi_v<float>;
        if (a >= 90)
            a -= 180;
        else if (a <= -90)
            a += 180;
        copy.Rotate(-a);
        store.Image_Segmentation_For_BarCode(copy, 0, flags, true);
    }
    const int w = copy.GetWidth(), h = copy.GetHeight();

    CVector<SLine>& lines = store.barLines;
    const int nLines = lines.GetSize();
    int candidate2D = 0;
    for (int head = 0; head < nLines && m_iRects < kMaxRects; ++head) {
        if (lines[head].state != 3)
            continue;
        const SLine first = lines[head];
        const bool horizontal = first.horizontal != 0;
        IntBox box{
            RoundFloatToInt(std::min(first.x1, first.x2)), RoundFloatToInt(std::min(first.y1, first.y2)),
            RoundFloatToInt(std::max(first.x1, first.x2)), RoundFloatToInt(std::max(first.y1, first.y2))};
        const int L = horizontal ? box.x1 - box.x0 : box.y1 - box.y0;
        std::vector<SLine> members;
        float slopeSum = 0;
        const auto takeChain = [&](int from) {
            int guard = nLines;
            for (int id = from; id >= 0 && guard-- > 0; id = lines[id].next) {
                members.push_back(lines[id]);
                box.take(lines[id]);
                slopeSum += lines[id].slope;
            }
        };
        takeChain(head);
        // Neighbouring groups of about the first line's length, level with it.
        CSortBoxIterator it(horizontal ? &store.barcodeGrid1 : &store.barcodeGrid2);
        const int aLo = std::max(0, RoundFloatToInt(alongMin(first, horizontal)) - kAlongReach);
        const int aHi =
            std::min(horizontal ? w - 1 : h - 1, RoundFloatToInt(alongMax(first, horizontal)) + kAlongReach);
        if (horizontal)
            it.SetBox(1, 0, 0, h - 1, aLo, aHi, 3);
        else
            it.SetBox(1, 0, aLo, aHi, 0, w - 1, 3);
        for (unsigned u = it.GetNext(); u != 0xFFFFFFFFu; u = it.GetNext()) {
            if (L < kMinGatherLength || static_cast<int>(members.size()) < kMinGatherLines)
                break;
            const int id = static_cast<int>(u);
            if (id >= nLines || id == head)
                continue;
            const SLine& l = lines[id];
            if (l.state != 3 || sameEnds(l, first))
                continue;
            const float lo = alongMin(l, horizontal), hi = alongMax(l, horizontal);
            const float d = hi - lo;
            if (d < float(L) / 1.1f || d > float(L) / 0.9f)
                continue;
            const float offLo = lo - float(horizontal ? box.x0 : box.y0);
            const float offHi = hi - float(horizontal ? box.x1 : box.y1);
            const bool sameSide = (offLo > 0 && offHi > 0) || (offLo < 0 && offHi < 0);
            if (sameSide && std::max(std::fabs(offLo), std::fabs(offHi)) > kOffsetReach)
                continue;
            lines[id].state = 4;
            takeChain(id);
        }
        const int n = static_cast<int>(members.size());
        if (n < kMinCandidateLines)
            continue;
        std::stable_sort(members.begin(), members.end(), [&](const SLine& a, const SLine& b) {
            return (horizontal ? a.y1 : a.x1) < (horizontal ? b.y1 : b.x1);
        });
        BarcodeRect r;
        r.rect.left = std::max(0, box.x0 - kRectMargin);
        r.rect.top = std::max(0, box.y0 - kRectMargin);
        r.rect.right = std::min(w - 1, box.x1 + kRectMargin);
        r.rect.bottom = std::min(h - 1, box.y1 + kRectMargin);
        r.slope = slopeSum / float(n);
        r.vertical = horizontal;
        r.candidate2D = candidate2D;
        r.group = head;
        const int kind = ClassifyCropCandidate(members, horizontal, candidate2D, copy);
        if (kind == 0)
            continue;
        r.is2D = kind == 2;
        if (kind == 2)
            ++candidate2D;
        m_Rects.data[m_iRects++] = r;
        m_CandidateLines.push_back(std::move(members));
    }
    m_iRects = std::min(m_iRects, kMaxRects);
    return m_iRects > 0;
}
