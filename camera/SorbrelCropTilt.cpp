// Crop and tilt of camera-scanner images: the card's upper and lower edges are sought on the image
// reduced by 4 (or 8) near their expected rows, as the longest strong straight ridges of vertical
// brightness steps; the image is turned by their common tilt (at most 3 degrees) and cut to the card
// with a small margin. The crop found is remembered per side and can be replayed on later exposures.
#include "QuindleCameraImages.h"

#include "EntryGuard.h"
#include "QuindleColour.h"
#include "Trace.h"

#include "CMat.h"
#include "ImageAccess.h"
#include "camera/SorbrelCrop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::imaging::RowTable;

namespace quindle::camera {

SorbrelCropMemory& sorbrelCropMemory() {
    static SorbrelCropMemory memory;
    return memory;
}

namespace {

// Expected rows beyond this are clamped, which keeps every row sum below in range.
constexpr int kRowLimit = 1 << 24;
// Byte columns left out at both ends of every reduced row.
constexpr int kColumnMargin = 100;
constexpr float kMaxTiltDeg = 3.0f;

// The search bands of the reduced image, rows [first, end).
struct Band {
    int first = 0, end = 0;
    bool empty() const { return end <= first; }
};

// The card's two edges in the working image: the chosen segments (or none) and the tilt they give.
struct EdgeSearch {
    bool hasUpper = false, hasLower = false;
    EDGE_SEGMENT upper{}, lower{};
    float slope = 0;
    float angleDeg = 0;
};

// True when the darkest hill of the bytes between the expected rows is strong against the brightest
// one: the card lies on a ground too dark for the gradient search.
bool strongDarkPopulation(const CImage& reduced, int topR, int botR) {
    const int rw = reduced.GetWidth(), rh = reduced.GetHeight();
    const int bpp = reduced.GetBitCount() / 8;
    int hist[128] = {};
    const RowTable<const BYTE> rows(reduced);
    const int y0 = std::clamp(topR, 0, rh), y1 = std::clamp(botR, 0, rh);
    for (int y = y0; y < y1; ++y) {
        const BYTE* row = rows[y];
        for (int i = kColumnMargin * bpp; i < (rw - kColumnMargin) * bpp; ++i)
            ++hist[row[i] >> 1];
    }
    int padded[144] = {};
    CMat mat;
    mat.SmoothInt(hist, padded + 8, 128, 7);
    HIST_HILL hills[8] = {};
    int bestIndex = 0, bestValue = 0;
    const int n = mat.FindHistHills(padded, 144, hills, 8, &bestIndex, &bestValue);
    if (n < 2)
        return false;
    const HIST_HILL& dark = hills[0];
    const HIST_HILL& bright = hills[n - 1];
    return dark.height > bright.height / 12 &&
           static_cast<int64_t>(dark.height) * (dark.leftWidth + dark.rightWidth) >
               static_cast<int64_t>(bright.height) * (bright.leftWidth + bright.rightWidth) / 16;
}

// Marks the edge-profile peaks of a band in every byte column: in the upper band a step from dark
// above to bright below counts, in the lower band the opposite one. Row by row over all columns, each
// column carrying its own run state, which is MarkProfilePeaks unrolled across the row.
void markBand(const CImage& reduced, BYTE* marks, int stride, const Band& band, bool upper) {
    if (band.empty())
        return;
    const RowTable<const BYTE> rows(reduced);
    const int c0 = kColumnMargin, c1 = stride - kColumnMargin;
    if (c1 <= c0)
        return;
    const int n = c1 - c0;
    std::vector<int> prev(n, 0), runStart(n, -1), value(n);
    const int sign = upper ? 1 : -1;
    for (int y = band.first; y < band.end; ++y) {
        const BYTE* a1 = rows[y - 1] + c0;
        const BYTE* b1 = rows[y + 1] + c0;
        const BYTE* a2 = rows[y - 2] + c0;
        const BYTE* b2 = rows[y + 2] + c0;
        const BYTE* a3 = rows[y - 3] + c0;
        const BYTE* b3 = rows[y + 3] + c0;
        for (int i = 0; i < n; ++i) {
            const int d1 = sign * (b1[i] - a1[i]);
            const int d2 = sign * (b2[i] - a2[i]);
            const int d3 = sign * (b3[i] - a3[i]);
            value[i] = 2 * std::max(d1, std::max(d2, d3));
        }
        for (int i = 0; i < n; ++i) {
            const int v = value[i];
            if (v > prev[i]) {
                runStart[i] = y;
            } else if (v < prev[i]) {
                if (runStart[i] >= 0 && prev[i] > 40) {
                    const int mid = runStart[i] + (y - runStart[i] - 1) / 2;
                    marks[static_cast<size_t>(mid) * stride + c0 + i] =
                        static_cast<BYTE>(std::min(prev[i], 255));
                }
                runStart[i] = -1;
            }
            prev[i] = v;
        }
    }
}

// Traces every ridge that starts in rows [first, end) and keeps those spanning more than 16 columns as
// segments whose intercept lies strictly inside (lo, hi).
int collectSegments(BYTE* marks, int stride, int rh, int factor, int bpp, int first, int end, float lo,
                    float hi, EDGE_SEGMENT* segments) {
    int n = 0;
    CMat mat;
    for (int c = kColumnMargin; c < stride - kColumnMargin; ++c) {
        for (int y = first; y < end; ++y) {
            if (!marks[static_cast<size_t>(y) * stride + c])
                continue;
            CVector<int> xs, ys;
            const float strength = TraceRidge(marks, stride, rh, c, y, factor, bpp, xs, ys);
            if (xs[xs.count - 1] - xs[0] <= 16)
                continue;
            float slope = 0, intercept = 0;
            mat.LinearRegressionInt(xs, ys, &slope, &intercept, -1);
            if (n >= kMaxSegments || !(intercept > lo && intercept < hi))
                continue;
            EDGE_SEGMENT& s = segments[n++];
            s.x1 = xs[0];
            s.y1 = ys[0];
            s.x2 = xs[xs.count - 1];
            s.y2 = ys[ys.count - 1];
            s.length = s.x2 - s.x1;
            s.strength = strength;
            s.slope = slope;
            s.intercept = intercept;
        }
    }
    return n;
}

int chooseEdge(EDGE_SEGMENT* segments, int n, int minLength, int expectedRow) {
    SortSegmentsByLength(segments, n);
    MergeCollinearSegments(segments, n, minLength);
    SortSegmentsByLength(segments, n);
    return ChooseEdgeSegment(segments, n, minLength, expectedRow);
}

EdgeSearch searchEdges(const CImage& reduced, int factor, int topR, int botR, const Band& upperBand,
                       const Band& lowerBand, int minCardHeight) {
    EdgeSearch found;
    const int rw = reduced.GetWidth(), rh = reduced.GetHeight();
    const int bpp = reduced.GetBitCount() / 8;
    const int stride = reduced.GetSpan();
    std::vector<BYTE> marks(static_cast<size_t>(stride) * rh, 0);
    markBand(reduced, marks.data(), stride, upperBand, true);
    markBand(reduced, marks.data(), stride, lowerBand, false);

    std::vector<EDGE_SEGMENT> upperSegs(kMaxSegments), lowerSegs(kMaxSegments);
    const int nUpper = collectSegments(marks.data(), stride, rh, factor, bpp, upperBand.first, upperBand.end,
                                       0.0f, static_cast<float>(rh), upperSegs.data());
    const int nLower =
        collectSegments(marks.data(), stride, rh, factor, bpp, lowerBand.first + 3, lowerBand.end - 3,
                        static_cast<float>(rh), static_cast<float>(rh) * factor, lowerSegs.data());
    const int minLength = rw / 2;
    const int iu = chooseEdge(upperSegs.data(), nUpper, minLength, topR * factor);
    const int il = chooseEdge(lowerSegs.data(), nLower, minLength, botR * factor);
    found.hasUpper = iu >= 0;
    found.hasLower = il >= 0;
    if (found.hasUpper)
        found.upper = upperSegs[iu];
    if (found.hasLower)
        found.lower = lowerSegs[il];

    float weight = 0, weighted = 0;
    if (found.hasUpper) {
        weight += found.upper.length;
        weighted += found.upper.slope * found.upper.length;
    }
    if (found.hasLower) {
        weight += found.lower.length;
        weighted += found.lower.slope * found.lower.length;
    }
    found.slope = weight > 0 ? weighted / weight : 0.0f;
    const float yTop = found.hasUpper ? (found.upper.y1 + found.upper.y2) / 2 : 0.0f;
    const float yBot =
        found.hasLower ? (found.lower.y1 + found.lower.y2) / 2 : static_cast<float>(rh * factor - 1);
    Trace("avA=%8.4f - avN=%3.0f,  yTopAv=%4f, yBotAv=%4f \n", found.slope, weight, yTop, yBot);
    if (yBot - yTop < minCardHeight) {
        Trace("Image too Short !!! - topY=%6.1f, botY=%6.1f  H=%6.1f\n", yTop, yBot, yBot - yTop);
        const float shortfall = minCardHeight - (yBot - yTop);
        found.upper.intercept = std::max(0.0f, found.upper.intercept - shortfall);
        found.lower.intercept += shortfall;
    }
    found.angleDeg = std::clamp(std::atan(found.slope) * 57.29578f, -kMaxTiltDeg, kMaxTiltDeg);
    return found;
}

inline int clampRow(int v) {
    return std::clamp(v, -kRowLimit, kRowLimit);
}

// The remembered rectangle of a side scaled from the size it was found on to the image's size.
RECT replayedRect(const SorbrelCropMemory& memory, int side, int width, int height) {
    const RECT r = memory.rect[SorbrelCropMemory::rectSlot(side)];
    const int slot = SorbrelCropMemory::sizeSlot(side);
    const double sx = static_cast<double>(width) / memory.width[slot];
    const double sy = static_cast<double>(height) / memory.height[slot];
    return RECT{static_cast<LONG>(r.left * sx), static_cast<LONG>(r.top * sy),
                static_cast<LONG>(r.right * sx), static_cast<LONG>(r.bottom * sy)};
}

bool remembered(const RECT& r) {
    return !(r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1);
}

float cropAndTilt(CImage& image, int top, int bottom, int mode, CRect* callerRect, int* outTop,
                  int* outBottom, bool detect, int sensorType, int side) {
    // An image without pixels has nothing to search or cut, and must not leave a size of 0 behind for
    // later replays to divide by.
    if (!image.GetBits() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return 0.0f;
    SorbrelCropMemory& memory = sorbrelCropMemory();
    if (!memory.watch)
        memory.watch = std::make_unique<CStopWatch>();
    memory.watch->Start();
    top = clampRow(top);
    bottom = clampRow(bottom);
    const int W = image.GetWidth(), H = image.GetHeight();
    const bool dark = mode == 0 && sensorType == 3;
    const int keptTop = top - 20, keptBottom = bottom + 20;
    if (mode == 1 && sensorType != 3 && sensorType != 4) {
        const int t = H - bottom, b = H - top;
        top = t;
        bottom = b;
    }
    const int rs = SorbrelCropMemory::rectSlot(side);
    bool reducedSearch = false;
    int factor = 1;
    RECT rect{};
    if (detect) {
        int xDpi = 0, yDpi = 0;
        image.GetDPI(xDpi, yDpi);
        const int ss = SorbrelCropMemory::sizeSlot(side);
        memory.width[ss] = W;
        memory.height[ss] = H;

        CImage reducedImage;
        const CImage* reduced = &image;
        int minCardHeight = 630;
        if (sensorType != 4) {
            CImage half;
            ReduceAv2(image, half);
            ReduceAv2(half, reducedImage);
            factor = 4;
            if (xDpi > 350) {
                ReduceAv2(reducedImage, half);
                reducedImage = std::move(half);
                factor = 8;
                minCardHeight = xDpi * 630 / 300;
            }
            reduced = &reducedImage;
            const int bits = reducedImage.GetBitCount();
            // A working image higher than the profile holds is refused like one of another depth.
            if ((bits != 8 && bits != 24) || reducedImage.GetHeight() > kMaxReducedRows)
                return 0.0f;
            reducedSearch = mode >= 0 && mode <= 2;
        }
        const int rw = reduced->GetWidth(), rh = reduced->GetHeight();
        const int topR = top / factor, botR = bottom / factor;

        bool switchedOff = false;
        EdgeSearch edges;
        if (sensorType != 4) {
            switchedOff = dark || (sensorType == 3 && mode == 1 &&
                                   strongDarkPopulation(*reduced, std::min(top / factor, rh),
                                                        std::min(bottom / factor, rh)));
            if (mode >= 0 && mode <= 2 && !switchedOff) {
                Band upper, lower;
                if (mode == 1) {
                    upper = {std::max(topR - 120 / factor, 3), std::min(topR + 120 / factor, rh / 2)};
                    lower = {std::max(botR - 120 / factor, rh / 2), std::min(botR + 120 / factor, rh - 4)};
                } else {
                    upper = {std::max(topR - 120, 3), std::min(topR + 120, rh / 4)};
                    lower = {std::max(botR - 120, rh - rh / 4), std::min(botR + 120, rh - 4)};
                }
                // The profiles read three rows beyond each band row.
                upper.first = std::max(upper.first, 3);
                upper.end = std::min(upper.end, rh - 3);
                lower.first = std::max(lower.first, 3);
                lower.end = std::min(lower.end, rh - 3);
                edges = searchEdges(*reduced, factor, topR, botR, upper, lower, minCardHeight);
            }
        }

        // The crop rectangle, full-resolution pixels, right and bottom exclusive.
        const int cx = rw * factor / 2, cy = rh * factor / 2, half = H / 2;
        float angle = edges.angleDeg;
        float upperDist, lowerDist;
        if (edges.hasUpper) {
            upperDist = PointLineDistance(edges.upper.slope, edges.upper.intercept, cx, cy) + 10;
        } else {
            upperDist = static_cast<float>(cy - std::max(10, (topR - 10) * factor));
            angle /= 2;
        }
        if (edges.hasLower) {
            lowerDist = PointLineDistance(edges.lower.slope, edges.lower.intercept, cx, cy) + 8;
        } else {
            lowerDist = static_cast<float>(factor * std::min(botR + 10, rh - 10) - cy);
            angle /= 2;
        }
        rect.left = 0;
        rect.top = std::max(0, half - static_cast<int>(upperDist) - 5);
        rect.right = W;
        rect.bottom = std::min(static_cast<int>(lowerDist) + half + 8, 2 * half);
        if (callerRect)
            CopyRect(&rect, callerRect);

        if (switchedOff) {
            int first = topR - 20, margin = 10;
            if (topR - 20 < 3) {
                first = 3;
                margin = topR - 13;
            }
            const int found = FindCardTopByBrightness(*reduced, first, 100 / factor);
            if (found != kCardTopNotFound)
                rect.top += (found - margin) * factor;
        }
        memory.angleDeg[rs] = std::fabs(rw * factor * edges.slope) / 2 < 1.5f ? 0.0f : angle;
    }

    if (memory.angleDeg[rs] != 0) {
        Trace("Rotate Croped Image by: %7.2fd\n", memory.angleDeg[rs]);
        image.Rotate(memory.angleDeg[rs], 0, 1.0f);
    }

    bool crop = true;
    if (!detect) {
        // A side that was never searched has no crop to replay: the image is only turned.
        crop = remembered(memory.rect[rs]);
        rect = replayedRect(memory, side, image.GetWidth(), image.GetHeight());
    } else {
        if (mode == 1 || dark) {
            if (sensorType == 4) {
                rect.top -= 95;
                rect.bottom += 30;
                rect.right -= 30;
            } else {
                rect.top -= 50;
            }
            rect.top = std::max<LONG>(rect.top, 0);
            rect.bottom = std::min<LONG>(rect.bottom + 50, H - 1);
            if (sensorType == 3) {
                rect.bottom = std::max<LONG>(rect.bottom, keptBottom);
                rect.top = std::min<LONG>(rect.top, keptTop);
            }
        }
        memory.rect[rs] = rect;
    }
    if (crop)
        image.Crop(RECT{rect.left, rect.top, rect.right - 1, rect.bottom - 1}, 255);

    const int reportedTop = reducedSearch ? top / factor : top;
    const int reportedBottom = reducedSearch ? bottom / factor : bottom;
    Trace("CropAndTiltImage4Sorbrel Ang=%7.3f  expectedTop=%3d  expectedBot=%3d - Top=%3d,Bot=%4d  "
          "Time=%7.2f   \n",
          memory.angleDeg[0], reportedTop, reportedBottom, static_cast<int>(memory.rect[0].top),
          static_cast<int>(memory.rect[0].bottom), memory.watch->ElapsedMicro() / 1000.0);
    if (outTop)
        *outTop = reportedTop;
    if (outBottom)
        *outBottom = reportedBottom;
    return 0.0f;
}

} // namespace

} // namespace quindle::camera

float CropAndTiltImage4Sorbrel(CImage& image, int top, int bottom, int mode, CRect* rect, int* outTop,
                               int* outBottom, bool detect, int sensorType, int side) {
    return QUINDLE_GUARDED_ENTRY("CropAndTiltImage4Sorbrel", 0.0f, [&] {
        return quindle::camera::cropAndTilt(image, top, bottom, mode, rect, outTop, outBottom, detect,
                                            sensorType, side);
    });
}
