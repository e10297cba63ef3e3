// The photo-box finder: the stages of PicFrameLines.h in order, and the cut of the inner frame, turned
// upright by the mean slope of its four lines.
#include "frame/PicFrameLines.h"

#include "QuindleFilters.h"
#include "QuindleFrame.h"

#include "EntryGuard.h"

#include <cmath>
#include <vector>

namespace quindle::frame {

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr int kCutFill = 250;

struct Point {
    double x, y;
};

// Crossing of the vertical line x = a y + b and the horizontal line y = c x + d.
bool crossing(double a, double b, double c, double d, Point& p) {
    const double den = 1.0 - a * c;
    if (std::fabs(den) < 1e-9)
        return false;
    p.x = (a * d + b) / den;
    p.y = (b * c + d) / den;
    return true;
}

double distance(const Point& p, const Point& q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

int truncHalf(double v) {
    return static_cast<int>(v + 0.5);
}

} // namespace

void cutFrame(CImage& image, CImage& paddedCopy, const std::vector<PIC_LINE>& vertical,
              const std::vector<PIC_LINE>& horizontal) {
    if (vertical.size() != 4 || horizontal.size() != 4)
        return;
    const PIC_LINE& left = vertical[1];
    const PIC_LINE& right = vertical[2];
    const PIC_LINE& top = horizontal[1];
    const PIC_LINE& bottom = horizontal[2];
    Point tl, tr, br, bl;
    if (!crossing(left.slope, left.intercept, top.slope, top.intercept, tl) ||
        !crossing(right.slope, right.intercept, top.slope, top.intercept, tr) ||
        !crossing(right.slope, right.intercept, bottom.slope, bottom.intercept, br) ||
        !crossing(left.slope, left.intercept, bottom.slope, bottom.intercept, bl))
        return;
    const double t = (static_cast<double>(top.slope) + bottom.slope - left.slope - right.slope) / 4.0;
    const double cx = (tl.x + tr.x + br.x + bl.x) / 4.0, cy = (tl.y + tr.y + br.y + bl.y) / 4.0;

    // Edges of the common tilt through the corner of each side that lies nearer the centre (the second
    // corner on a tie): vertical edges x = -t y + b, horizontal ones y = t x + d.
    auto verticalThrough = [&](const Point& p, const Point& q) {
        const double bp = p.x + t * p.y, bq = q.x + t * q.y;
        return std::fabs(-t * cy + bp - cx) < std::fabs(-t * cy + bq - cx) ? bp : bq;
    };
    auto horizontalThrough = [&](const Point& p, const Point& q) {
        const double dp = p.y - t * p.x, dq = q.y - t * q.x;
        return std::fabs(t * cx + dp - cy) < std::fabs(t * cx + dq - cy) ? dp : dq;
    };
    const double bLeft = verticalThrough(tl, bl), bRight = verticalThrough(tr, br);
    const double dTop = horizontalThrough(tl, tr), dBottom = horizontalThrough(bl, br);
    Point ntl, ntr, nbr, nbl;
    if (!crossing(-t, bLeft, t, dTop, ntl) || !crossing(-t, bRight, t, dTop, ntr) ||
        !crossing(-t, bRight, t, dBottom, nbr) || !crossing(-t, bLeft, t, dBottom, nbl))
        return;
    const double ncx = (ntl.x + ntr.x + nbr.x + nbl.x) / 4.0, ncy = (ntl.y + ntr.y + nbr.y + nbl.y) / 4.0;
    const double width = distance(ntl, ntr), height = distance(ntl, nbl);

    // A window centred on the frame, so that the turn about the window's centre keeps the frame there.
    const int w = paddedCopy.GetWidth(), h = paddedCopy.GetHeight();
    int left0 = 0, top0 = 0, right0 = w, bottom0 = h;
    if (ncx > w - ncx)
        left0 = truncHalf(2 * ncx - w);
    else
        right0 = w - truncHalf(w - 2 * ncx);
    if (ncy > h - ncy)
        top0 = truncHalf(2 * ncy - h);
    else
        bottom0 = h - truncHalf(h - 2 * ncy);
    CImage cut;
    if (!paddedCopy.Crop(RECT{left0, top0, right0 - 1, bottom0 - 1}, kCutFill, &cut))
        return;
    cut.Rotate(static_cast<float>(std::atan(t)) * kRadToDeg);
    const int w2 = cut.GetWidth(), h2 = cut.GetHeight();
    const int dx = (w2 - static_cast<int>(width - 0.5)) >> 1;
    const int dy = (h2 - static_cast<int>(height - 0.5)) >> 1;
    if (!cut.Crop(RECT{dx + 3, dy + 6, w2 - dx - 3, h2 - dy - 2}, kCutFill))
        return;
    image = std::move(cut);
}

void DetectPictureFrame(CImage& image, int mode) {
    if (image.GetBitCount() != 24 || image.GetWidth() < 1 || image.GetHeight() < 1)
        return;
    padWithBorderColours(image);
    CImage padded(image);
    fnQuindle_DoGaussianSmooth(image);
    const int w = image.GetWidth(), h = image.GetHeight();

    CImage marks(w, h, 8);
    std::vector<PIC_LINE> verticalPieces, horizontalPieces;
    markEdges(image, marks, kPicVertical, 0);
    tracePieces(marks, kPicVertical, verticalPieces);
    image.Rotate90ClockWise(1);
    marks.Rotate90ClockWise(1);
    markEdges(image, marks, kPicHorizontal, mode);
    marks.Rotate90ClockWise(3);
    tracePieces(marks, kPicHorizontal, horizontalPieces);
    image.Rotate90ClockWise(3);

    linkPieces(verticalPieces, true, w, h);
    linkPieces(horizontalPieces, false, w, h);
    std::vector<PIC_LINE> verticalLines, horizontalLines;
    chainPieces(verticalPieces, true, w, h, verticalLines);
    chainPieces(horizontalPieces, false, w, h, horizontalLines);
    selectFrameLines(verticalLines, true, w, h);
    selectFrameLines(horizontalLines, false, w, h);
    if (verticalLines.size() == 4 && horizontalLines.size() == 4)
        cutFrame(image, padded, verticalLines, horizontalLines);
}

} // namespace quindle::frame

void fnQuindle_PicFrameDetection_1(CImage& image, bool /*unused*/, int mode) {
    QUINDLE_GUARDED_ENTRY_VOID("PicFrameDetection_1",
                               [&] { quindle::frame::DetectPictureFrame(image, mode); });
}
