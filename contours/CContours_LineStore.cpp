// The line store of each buffer: vertical lines, horizontal lines and boxes taken from spots, from
// table lines and from coordinates, read by the chain stages to keep text from being joined across
// ruled lines.
#include "CContours.h"

#include <cstdlib>

namespace {

// Lines of weaker mean gradient are print or noise rather than rules.
constexpr float kMinLineGrad = 30.0f;
// Gradient given to lines entered by coordinates.
constexpr float kCoordLineGrad = 150.0f;

} // namespace

void CContours::Clear_V_Lines(int bufN) {
    if (validBuf(bufN))
        nVLines[bufN] = 0;
}

void CContours::Add_V_line(int bufN, SPOT_INFO* spot, int spotIndex) {
    if (!validBuf(bufN) || !spot)
        return;
    const int n = nVLines[bufN];
    if (n < 0 || n >= kMaxVLines || spot->GradAv < kMinLineGrad)
        return;
    for (int i = 0; i < n; ++i)
        if (vLines[bufN][i].Spot == spotIndex)
            return;
    VLINE_INFO& rec = vLines[bufN][n];
    if (spot->Flags & SF_BOX) {
        rec.Kind = kVLineBox;
        rec.X0 = spot->Left;
        rec.Y0 = spot->Top;
        rec.X1 = spot->Right;
        rec.Y1 = spot->Bottom;
    } else if (spot->Flags & SF_VLINE) {
        rec.Kind = kVLineVertical;
        rec.Xc = rec.X0 = rec.X1 = (spot->Left + spot->Right) / 2;
        rec.Y0 = spot->Top;
        rec.Y1 = spot->Bottom;
    } else {
        return;
    }
    rec.Spot = spotIndex;
    rec.Grad = spot->GradAv;
    rec.Flag = 0;
    nVLines[bufN] = n + 1;
}

void CContours::Add_V_line(int bufN, int x0, int y0, int x1, int y1) {
    if (!validBuf(bufN))
        return;
    const int n = nVLines[bufN];
    if (n < 0 || n >= kMaxVLines)
        return;
    VLINE_INFO& rec = vLines[bufN][n];
    rec.Kind = kVLineVertical;
    rec.Spot = -1;
    rec.Grad = kCoordLineGrad;
    rec.X0 = x0;
    rec.Y0 = y0;
    rec.X1 = x1;
    rec.Y1 = y1;
    rec.Xc = (x0 + x1) >> 1;
    rec.Flag = 0;
    nVLines[bufN] = n + 1;
}

void CContours::Add_HV_line(int bufN, TABLE_LINE& line, int minPoints) {
    if (!validBuf(bufN) || !pSpots[bufN])
        return;
    const int n = nVLines[bufN];
    if (n < 0 || n >= kMaxVLines || line.PathPoints < minPoints)
        return;
    // A line naming a spot the buffer does not hold has no gradient to judge it by.
    if (line.Spot >= nSpots[bufN] || line.Spot > maxSpotIdx[bufN])
        return;
    const SPOT_INFO& spot = pSpots[bufN][line.Spot];
    if (spot.GradAv < kMinLineGrad)
        return;
    const int dx = std::abs(line.X2 - line.X1), dy = std::abs(line.Y2 - line.Y1);
    VLINE_INFO& rec = vLines[bufN][n];
    if (line.Kind == kLineDir0 || line.Kind == kLineDir180) {
        if (line.X2 == line.X1 || dx < dy)
            return;
        rec.Kind = kVLineHorizontal;
        rec.Yc = (line.Y1 + line.Y2) / 2;
    } else if (line.Kind == kLineDir90 || line.Kind == kLineDir270) {
        if (line.Y2 == line.Y1 || dx > dy)
            return;
        rec.Kind = kVLineVertical;
        rec.Xc = (line.X1 + line.X2) / 2;
    } else {
        return;
    }
    rec.X0 = line.X1;
    rec.Y0 = line.Y1;
    rec.X1 = line.X2;
    rec.Y1 = line.Y2;
    rec.Spot = line.Spot;
    rec.Grad = spot.GradAv;
    rec.Flag = 0;
    nVLines[bufN] = n + 1;
}
