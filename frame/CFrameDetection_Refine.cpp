// The slopes of the chosen frame sides refitted on the full image before the border lines are made:
// along each side, the card's edge is found across it to a fraction of a pixel (the strongest rise of
// grey toward the card in a profile smoothed by 1-2-1, parabola through the three rises about it) and a
// line is fitted through those edge points by least squares, twice, the second time without the points
// more than two pixels off; the side takes that slope about its middle. A side with no edge to fit takes
// the turn of the measured ones.
//
// The side lines come from the straight pieces of the edge contours of the 1/8 image, whose points are
// classed by path direction within 40 degrees of the axes: a side turned by a few degrees takes in more
// of the turn at one corner than at the other, which pulls its slope toward the axis, by about 0.2
// degrees for a card turned by 10 degrees (and by more where pieces are joined through their end
// points). The reduced image samples the card every 8 pixels with a kernel 4 pixels wide, too coarse to
// place an edge within a pixel, so the edge is sought on the full image.
#include "frame/CFrameDetection.h"

#include "CContours.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The edge is sought this many full-image pixels to either side of the chosen line (two reduced pixels).
constexpr int kSearchPx = 16;
// One place across the side every this many pixels along it.
constexpr int kStepPx = 4;
// The ends of a side (its corners' rounding and the joins of other sides) are left out.
constexpr float kEndShare = 0.1f;
// A rise of grey toward the card (over two pixels, in the smoothed profile) smaller than this is no edge.
constexpr int kMinRise = 24;
// At least this many edge points, and this share of the places sampled, refit a side.
constexpr int kMinPoints = 12;
constexpr float kMinShare = 0.5f;
constexpr float kOutlierPx = 2.0f;

struct Point {
    double along, across;
};

bool fitLine(const std::vector<Point>& pts, double& slope, double& intercept) {
    double n = 0, sa = 0, sc = 0, saa = 0, sac = 0;
    for (const Point& p : pts) {
        n += 1, sa += p.along, sc += p.across, saa += p.along * p.along, sac += p.along * p.across;
    }
    const double det = n * saa - sa * sa;
    if (n < 2 || std::fabs(det) < 1e-9)
        return false;
    slope = (n * sac - sa * sc) / det;
    intercept = (sc - slope * sa) / n;
    return true;
}

// The sample of a pixel: the brightest of its channels (the card against the dark bed, whatever its
// colour), or its grey.
int sampleAt(const CImage& image, int x, int y) {
    const BYTE* p = image.GetPtrXY(x, y);
    return image.GetBitCount() == 24 ? std::max({p[0], p[1], p[2]}) : p[0];
}

} // namespace

bool CFrameDetection::RefineSideSlope(TABLE_LINE& line, int side, const CImage& image) const {
    const int W = image.GetWidth(), H = image.GetHeight();
    if ((image.GetBitCount() != 8 && image.GetBitCount() != 24) || W < 3 || H < 3 || m_reducedW <= 0 ||
        m_reducedH <= 0)
        return false;
    const bool horizontal = !isVerticalSide(side);
    // Reduced pixel o stands for the full pixels about (o + 0.5) step.
    const double step[2] = {static_cast<double>(W) / m_reducedW, static_cast<double>(H) / m_reducedH};
    const double stepAlong = horizontal ? step[0] : step[1], stepAcross = horizontal ? step[1] : step[0];
    // The card lies below the top side, above the bottom one, right of the left one and left of the
    // right one: grey rises toward it in that direction across the side.
    const int inward = side == kSideTop || side == kSideLeft ? 1 : -1;
    const double first = (horizontal ? std::min(line.X1, line.X2) : std::min(line.Y1, line.Y2)) + 0.5;
    const double last = (horizontal ? std::max(line.X1, line.X2) : std::max(line.Y1, line.Y2)) + 0.5;
    const double skip = (last - first) * kEndShare;
    const int alongSize = horizontal ? W : H, acrossSize = horizontal ? H : W;
    auto grey = [&](int along, int across) {
        return horizontal ? sampleAt(image, along, across) : sampleAt(image, across, along);
    };
    std::vector<Point> pts;
    int sampled = 0;
    const int from = std::max(0, static_cast<int>((first + skip) * stepAlong));
    const int to = std::min(alongSize - 1, static_cast<int>((last - skip) * stepAlong));
    constexpr int kNone = -100000;
    for (int a = from; a <= to; a += kStepPx) {
        // The chosen line at this place, in full pixels.
        const double reducedAlong = a / stepAlong - 0.5;
        const double predicted = (line.Slope * reducedAlong + line.Intercept + 0.5) * stepAcross;
        const int c0 = static_cast<int>(std::lround(predicted));
        ++sampled;
        // The profile across the side, smoothed 1-2-1, and its rise toward the card over two pixels,
        // where the image has the pixels for it.
        int smooth[2 * kSearchPx + 7];
        for (int k = -kSearchPx - 3; k <= kSearchPx + 3; ++k) {
            const int c = c0 + k;
            smooth[k + kSearchPx + 3] =
                c - 1 >= 0 && c + 1 < acrossSize ? grey(a, c - 1) + 2 * grey(a, c) + grey(a, c + 1) : kNone;
        }
        int rise[2 * kSearchPx + 3];
        for (int k = -kSearchPx - 1; k <= kSearchPx + 1; ++k) {
            const int lo = smooth[k + kSearchPx + 2], hi = smooth[k + kSearchPx + 4];
            rise[k + kSearchPx + 1] = lo != kNone && hi != kNone ? inward * (hi - lo) / 4 : kNone;
        }
        int best = 1;
        for (int i = 2; i <= 2 * kSearchPx + 1; ++i)
            if (rise[i] > rise[best])
                best = i;
        if (rise[best] < kMinRise || rise[best - 1] == kNone || rise[best + 1] == kNone ||
            rise[best - 1] > rise[best] || rise[best + 1] > rise[best])
            continue;
        const double l = rise[best - 1], m = rise[best], r = rise[best + 1];
        const double den = l - 2.0 * m + r;
        const double offset = den < 0.0 ? 0.5 * (l - r) / den : 0.0;
        pts.push_back({static_cast<double>(a), c0 + best - kSearchPx - 1 + offset});
    }
    double slope = 0.0, intercept = 0.0;
    auto enough = [&](const std::vector<Point>& p) {
        return static_cast<int>(p.size()) >= kMinPoints &&
               static_cast<float>(p.size()) >= kMinShare * sampled;
    };
    if (!enough(pts) || !fitLine(pts, slope, intercept))
        return false;
    std::vector<Point> kept;
    for (const Point& p : pts)
        if (std::fabs(slope * p.along + intercept - p.across) <= kOutlierPx)
            kept.push_back(p);
    if (!enough(kept) || !fitLine(kept, slope, intercept))
        return false;
    // The slope in reduced pixels; the line keeps its place at its middle, where the later steps (the
    // crop positions among them) have placed it.
    const float reducedSlope = static_cast<float>(slope * stepAlong / stepAcross);
    const float middle = static_cast<float>(0.5 * (first + last) - 0.5);
    const float across = line.Slope * middle + line.Intercept;
    line.Slope = reducedSlope;
    line.Intercept = across - reducedSlope * middle;
    return true;
}

void CFrameDetection::RefineChosenSlopes(CContours& store, const CImage& image) {
    CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    bool refined[4] = {};
    double angleSum = 0.0, weightSum = 0.0;
    for (int s = 0; s < 4; ++s) {
        const int i = m_best[s];
        // A side made along the border has no edge to fit.
        if (i < 0 || i >= lines.count || lines[i].Flags == kSynthesisedFlags[s])
            continue;
        TABLE_LINE& l = lines[i];
        refined[s] = RefineSideSlope(l, s, image);
        if (!refined[s])
            continue;
        // The card's turn by this side (a vertical side x = A y + B turns the other way), weighted by the
        // side's length.
        const double angle = std::atan(l.Slope) * (isVerticalSide(s) ? -1.0 : 1.0);
        const double weight = std::hypot(double(l.X2) - l.X1, double(l.Y2) - l.Y1);
        angleSum += weight * angle;
        weightSum += weight;
    }
    if (weightSum <= 0.0)
        return;
    // The card is a rectangle: a side whose edge could not be measured (made along the border, or lying
    // where the card leaves the image) takes the turn the measured sides give, about its own middle,
    // instead of adding an angle that is no measurement to the card's mean.
    const double angle = angleSum / weightSum;
    for (int s = 0; s < 4; ++s) {
        const int i = m_best[s];
        if (i < 0 || i >= lines.count || refined[s])
            continue;
        TABLE_LINE& l = lines[i];
        const bool vertical = isVerticalSide(s);
        const float slope = static_cast<float>(std::tan(vertical ? -angle : angle));
        const float along = vertical ? lineMiddleY(l) : lineMiddleX(l);
        const float across = l.Slope * along + l.Intercept;
        l.Slope = slope;
        l.Intercept = across - slope * along;
    }
}
