// Location of the 9 x 9 cell chart in a photograph of the card scanner: the grid lines give a crop and a
// straightening angle, Canny edge lines of one colour channel are paired into the printed lines and
// closed into rectangles, the rectangles are matched to the chart's cells, and every coordinate is turned
// back into the input image before the colours, scales and frame are measured.
#include "CVornCam_Utils.h"

#include "CContours.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "Trace.h"
#include "imaging/edges/Canny.h"
#include "imaging/edges/KeptImages.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {

// The static is built on the first call and shared by every later one, so each run must start the
// watch itself.
CStopWatch& locateWatch() {
    static CStopWatch g_calibLocateWatch;
    return g_calibLocateWatch;
}

constexpr float kPi = 3.1415927f;
// Lies outside the range of a real crop origin, which is clamped to 0 or more.
constexpr int kNoCrop = -1000;

// Every second pixel of every second row, at the source's depth.
CImage halve(const CImage& src) {
    // Works in whole bytes per pixel, which suits the 8 and 24 bit images that LocateChart admits.
    // An odd last column or row is dropped: a width of 5 gives 2 pixels, taken from columns 0 and
    // 2.
    const int bpp = src.GetBitCount() / 8;
    CImage out(src.GetWidth() / 2, src.GetHeight() / 2, src.GetBitCount());
    for (int y = 0; y < out.GetHeight(); ++y) {
        const BYTE* s = src.GetPtrXY(0, 2 * y);
        BYTE* d = out.GetPtrXY(0, y);
        for (int x = 0; x < out.GetWidth(); ++x)
            for (int b = 0; b < bpp; ++b)
                d[x * bpp + b] = s[2 * x * bpp + b];
    }
    return out;
}

// The 8-bit image of one byte of every pixel of a 24-bit image; another depth is copied.
CImage channelImage(const CImage& src, int channel) {
    // For an 8-bit source the channel number is ignored, which is why LocateChart checks its range
    // for 24 bits only.
    if (src.GetBitCount() != 24)
        return src;
    CImage out(src.GetWidth(), src.GetHeight(), 8);
    for (int y = 0; y < src.GetHeight(); ++y) {
        const BYTE* s = src.GetPtrXY(0, y);
        BYTE* d = out.GetPtrXY(0, y);
        for (int x = 0; x < src.GetWidth(); ++x)
            d[x] = s[3 * x + channel];
    }
    return out;
}

// True when no side of the cell has collapsed along its main axis. Corners that all coincide fail,
// and such a cell then has only its centre shifted by the crop origin.
bool cornersSet(const CALIB_CELL& c) {
    const SPoint* p = c.corners;
    return p[kTopLeft].x != p[kTopRight].x && p[kBottomLeft].x != p[kBottomRight].x &&
           p[kTopLeft].y != p[kBottomLeft].y && p[kTopRight].y != p[kBottomRight].y;
}

// The centre is always passed to f, the corners on request only. What sx and sy mean depends on f:
// a factor for scalePoint, an offset for shiftPoint.
void forEachPoint(CALIB_CELL& c, float sx, float sy, bool corners, void (*f)(SPoint&, float, float)) {
    if (corners)
        for (SPoint& p : c.corners)
            f(p, sx, sy);
    f(c.centre, sx, sy);
}

// The unnamed third parameter only gives it the signature that forEachPoint expects; callers pass
// 0.
void scalePoint(SPoint& p, float s, float) {
    p.x *= s;
    p.y *= s;
}

void shiftPoint(SPoint& p, float dx, float dy) {
    p.x += dx;
    p.y += dy;
}

} // namespace

// Returns 0 when the grid was matched and -1 otherwise. The results stay in the members, above all
// m_cells, while m_patches serves as working storage and is emptied before the return. It also
// overwrites settings of the shared g_Canny and the contents of mainContours.
int CVornCam_Utils::LocateChart(CImage& img, int flags, PIX_COLOR* cellColors, RECT* frame, int channel,
                                int mode, int version, SPoint* cellCentres, int cameraKind) {
    const int bits = img.GetBitCount();
    if (img.GetWidth() <= 0 || img.GetHeight() <= 0 || !img.GetBits() || (bits != 8 && bits != 24) ||
        (bits == 24 && (channel < 0 || channel > 2)))
        return -1;
    CStopWatch& watch = locateWatch();
    watch.Start();
    const CImage original(img);
    int cropLeft = kNoCrop, cropTop = 0;
    float angle = 0.0f;
    CImage crop;

    // Grid lines: crop to the chart with a cell's margin and straighten it.
    SPoint lattice[kChartCells];
    // A result of 1000 or more means no lattice. The whole image is then used, with angle 0 and
    // cropLeft at kNoCrop, so the turn and shift back are both skipped later.
    if (LocateFocusRectangles(img, 0, channel, lattice) >= 1000.0f) {
        crop = img;
        img.ExportFile(L"\\results\\noFocusRect.jpg");
    } else {
        img = original;
        const auto at = [&](int r, int c) { return lattice[r * kChartSide + c]; };
        // s0 and s8 add up eight slopes each along the first and last lattice rows; dx adds up the
        // sixteen column steps of both.
        float s0 = 0.0f, s8 = 0.0f, dx = 0.0f, dy = 0.0f;
        for (int c = 0; c < 8; ++c) {
            const SPoint a0 = at(0, c), b0 = at(0, c + 1), a8 = at(8, c), b8 = at(8, c + 1);
            s0 += (b0.y - a0.y) / (b0.x - a0.x);
            s8 += (b8.y - a8.y) / (b8.x - a8.x);
            dx += (b0.x - a0.x) + (b8.x - a8.x);
        }
        // Mean slope of the two rows turned into radians: row means of 0.01 and 0.03 give 0.02,
        // about 1.1 degrees.
        angle = std::atan((s0 / 8.0f + s8 / 8.0f) / 2.0f);
        dx /= 16.0f;
        // The row step is averaged over eight columns, between the last two rows only.
        for (int c = 1; c < kChartSide; ++c)
            dy += at(8, c).y - at(7, c).y;
        dy /= 8.0f;
        const float w = static_cast<float>(img.GetWidth()), h = static_cast<float>(img.GetHeight());
        int left =
            static_cast<int>(static_cast<float>(RoundFloatToInt(std::min(at(0, 0).x, at(8, 0).x))) - dx);
        int top =
            static_cast<int>(static_cast<float>(RoundFloatToInt(std::min(at(0, 0).y, at(0, 8).y))) - dy);
        // Right and bottom are exclusive edges, limited to the image size. With a width of 1000, a
        // chart edge at 960 and a step of 80, right becomes 1000 and the last column cropped is
        // 999.
        const int right = RoundFloatToInt(std::min(std::max(at(0, 8).x, at(8, 8).x) + dx, w));
        const int bottom = RoundFloatToInt(std::min(std::max(at(8, 0).y, at(8, 8).y) + dy, h));
        left = std::max(left, 0);
        top = std::max(top, 0);
        cropLeft = left;
        cropTop = top;
        // The rectangle's right and bottom lie one past it.
        img.Crop(RECT{left, top, std::max(right, left + 1) - 1, std::max(bottom, top + 1) - 1}, 255, &crop);
        // Below about 0.6 degrees the crop is left as it is. The same test guards the turn back,
        // so angle must not change in between.
        if (std::fabs(angle) > 0.01f)
            crop.Rotate(angle * 180.0f / kPi);
    }

    // Working image: one channel of the crop, halved for camera kind 2; Canny stretches it in place, so
    // the darkness tests read a copy.
    CImage working = channelImage(crop, channel);
    if (cameraKind == 2)
        working = halve(working);
    const CImage workCopy(working);

    // m_nMinLineLength is used again below as the shortest overlap for pairing edges.
    g_Canny.m_nMaxSpots = 4000;
    g_Canny.m_bBigImage = false;
    g_Canny.m_bTableLines = true;
    g_Canny.m_bJoinedSpotFeatures = true;
    g_Canny.m_nMinLineLength = 40;
    g_Canny.m_nLineAngle = 20;
    mainContours.ReInitializMem(4000, 1024);
    uint32_t histogram[256] = {};
    CImage gradient(1, 1, 8), edges(1, 1, 8);
    g_Canny.Edges2Contours(working, gradient, edges, 0, histogram, 5, 16, 1, 95, false, true, 4);
    // BuildRectangles appends to m_patches and returns its total count, so leftovers would count
    // towards the minimum of five.
    m_patches.RemoveAll();

    // Must run before BuildRectangles, as it resets the corner partners and sets the orientations
    // and sides by which corners are linked. The limits of 40 and 10 are in working pixels, so 80
    // and 20 in the crop for camera kind 2.
    PairEdges(workCopy, 0, g_Canny.m_nMinLineLength, 10);
    if (BuildRectangles(workCopy, 0) < 5) {
        img = original;
        m_patches.RemoveAll();
        return -1;
    }

    // The grid match works on the image the rectangles were found on: halved for camera kind 2.
    CImage halfCrop;
    if (cameraKind == 2)
        halfCrop = halve(crop);
    const bool matched = MatchChartGrid(cameraKind == 2 ? halfCrop : crop) == 0;
    if (std::fabs(angle) > 0.01f) {
        img = original;
        if (flags && cameraKind == 1)
            working.Rotate(-angle * 180.0f / kPi);
    }
    if (matched) {
        // Back to the input: full size first, then turned back about the crop's centre and shifted by
        // the crop origin.
        if (cameraKind == 2) {
            // Undoes the halving: (100, 50) becomes (200, 100). This has to precede the turn,
            // whose centre is in full crop pixels.
            for (int i = 0; i < m_patches.count; ++i)
                forEachPoint(m_patches[i], 2.0f, 0.0f, true, scalePoint);
            for (int i = 0; i < kChartCells; ++i) {
                forEachPoint(m_cells[i], 2.0f, 0.0f, true, scalePoint);
                forEachPoint(m_idealCells[i], 2.0f, 0.0f, true, scalePoint);
            }
        }
        if (std::fabs(angle) > 0.01f) {
            const float cx = static_cast<float>(crop.GetWidth()) / 2.0f,
                        cy = static_cast<float>(crop.GetHeight()) / 2.0f;
            const auto turn = [&](CALIB_CELL& c) {
                for (SPoint& p : c.corners)
                    RotatePointAbout(angle, p, cx, cy);
                RotatePointAbout(angle, c.centre, cx, cy);
            };
            for (int i = 0; i < m_patches.count; ++i)
                turn(m_patches[i]);
            for (int i = 0; i < kChartCells; ++i) {
                turn(m_cells[i]);
                turn(m_idealCells[i]);
            }
        }
        // With a crop origin of (30, 40), an unturned point (200, 100) ends at (230, 140) in the
        // input image.
        if (cropLeft != kNoCrop) {
            const float ox = static_cast<float>(cropLeft), oy = static_cast<float>(cropTop);
            for (int i = 0; i < kChartCells; ++i) {
                // Tested before the shift and applied to both arrays, so the corners of a measured
                // cell and its ideal one move together or not at all.
                const bool set = cornersSet(m_cells[i]);
                forEachPoint(m_cells[i], ox, oy, set, shiftPoint);
                forEachPoint(m_idealCells[i], ox, oy, set, shiftPoint);
            }
            for (int i = 0; i < m_patches.count; ++i)
                forEachPoint(m_patches[i], ox, oy, cornersSet(m_patches[i]), shiftPoint);
        }
        ComputeColorErrors(flags, cellColors);
        ComputeScales(mode, version);
        LocateFrame();
        if (frame)
            *frame = m_frameRect;
    }

    // Read before the drawing, so the traced time leaves the marking out.
    const int elapsed = watch.ElapsedMicro();
    if (flags && cameraKind == 1) {
        working = img;
        working.ColorToGray(0);
        DrawPatchCorners(working, 251);
        DrawCellMarks(working, 251, 253, 255);
        DrawFrameRect(working, 252);
        // Indices 0 to 249 become greys, for example 100 gives 0x646464; 251 to 255 get the mark
        // colours.
        for (int i = 0; i < 250; ++i)
            working.SetPaletteColor(i, static_cast<COLORREF>(i * 0x010101));
        const COLORREF marks[5] = {0xC04000, 0x00C010, 0xC0C010, 0x00FFFF, 0x1020E0};
        for (int i = 0; i < 5; ++i)
            working.SetPaletteColor(251 + i, marks[i]);
    }
    TraceCellCentres();
    Trace("Camera Calibration Time = %8.1f\n", static_cast<double>(elapsed) / 1000.0);
    m_patches.RemoveAll();
    // Done before the check of the match, so a caller asking for the picture gets it after a
    // failed match too.
    if (flags & 2) {
        g_resImg = edges;
        img = working;
    }
    if (!matched)
        return -1;
    // Reached only after a match; otherwise the caller's array keeps its old contents.
    if (cellCentres)
        for (int i = 0; i < kChartCells; ++i)
            cellCentres[i] = m_cells[i].centre;
    return 0;
}

// Returns the colour error on success and 1001 on failure, which is also the fallback value given
// to the guard.
float fnQuindle_LocateCalibrationRectangles(CImage& img, int flags, PIX_COLOR* cellColors, RECT* frame,
                                            int channel, int mode, int version, SPoint* cellCentres,
                                            int cameraKind) {
    return QUINDLE_GUARDED_ENTRY("LocateCalibrationRectangles", 1001.0f, [&] {
        CVornCam_Utils& cam = g_VornCamUtils;
        // Cleared first and set only after success, so CalcLensDistortion returns at once after a
        // failed run instead of using its cells.
        cam.m_bChartLocated = false;
        const int r =
            cam.LocateChart(img, flags, cellColors, frame, channel, mode, version, cellCentres, cameraKind);
        if (r < 0)
            return 1000.0f - static_cast<float>(r);
        cam.m_bChartLocated = true;
        Trace("scales: %f %f\n", cam.m_xScale, cam.m_yScale);
        // With mode set, version 3 needs 0.65 and version 4 needs 0.45; mode 0 needs 0.5. A
        // smaller scale only saves the image and does not change the result.
        const float limit = mode != 0 ? (version < 4 ? 0.65f : 0.45f) : 0.5f;
        if (cam.m_xScale < limit || cam.m_yScale < limit) {
            wchar_t name[64];
            std::swprintf(name, 64, L"c:\\VornLogDir\\LocateCalibrationRect_%02d.bmp", g_calibDumpCounter);
            img.ExportFile(name);
            ++g_calibDumpCounter;
        }
        return cam.m_colorsError;
    });
}
