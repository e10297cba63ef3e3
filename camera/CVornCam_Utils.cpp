// The calibration object with the chart layout, the colour classes and their reference colours, the
// exported getters and setters, and the diagnostic drawing of cells, rectangles and frame.
#include "CVornCam_Utils.h"

#include "InitOrder.h"
#include "Trace.h"

#include <cmath>
#include <cstring>

// The one-letter macros keep the table readable as a picture of the chart; they are undefined
// right after it so that they cannot replace identifiers such as template parameters further down.
#define W WHITE_COLOR
#define R RED_COLOR
#define G GREEN_COLOR
#define B BLUE_COLOR
#define Y YELLOW_COLOR
// The two diagonals, the middle row and the middle column are white; each quadrant holds one colour in
// a triangle.
const int g_calibChartMap[kChartCells] = {
    W, Y, Y, Y, W, R, R, R, W, //
    G, W, Y, Y, W, R, R, W, B, //
    G, G, W, Y, W, R, W, B, B, //
    G, G, G, W, W, W, B, B, B, //
    W, W, W, W, W, W, W, W, W, //
    B, B, B, W, W, W, G, G, G, //
    B, B, W, R, W, Y, W, G, G, //
    B, W, R, R, W, Y, Y, W, G, //
    W, R, R, R, W, Y, Y, Y, W, //
};
#undef W
#undef R
#undef G
#undef B
#undef Y

// Constant-initialised, so they hold their values before any global constructor runs.
PIX_COLOR g_calibRefColors[kColorClasses] = {
    {0, 0, 0},       {250, 250, 250}, {100, 100, 100}, {160, 95, 95},
    {110, 140, 100}, {90, 90, 130},   {250, 250, 150},
};
// Indexed by COLOR_CLASS_ID, as are the long names and the reference colours, so the entries must
// stay in the order of the constants 0 to 6.
const char* const g_calibClassShortNames[kColorClasses] = {"NO_COL", "WHITE ", "BLACK ", " RED\t",
                                                           "GREEN ", " BLUE ", "YELLOW"};
const char* const g_calibClassLongNames[kColorClasses] = {"NO_COLOR     ", "WHITE_COLOR  ", "BLACK_COLOR  ",
                                                          "RED_COLOR    ", "GREEN_COLOR  ", "BLUE_COLOR   ",
                                                          "YELLOW_COLOR "};

float g_calibLineSlope = 0.0f;
float g_calibCellHeight = 0.0f;
float g_calibChannelErrors[3] = {0.0f, 0.0f, 0.0f};
float g_calibChannelRatios[3] = {0.0f, 0.0f, 0.0f};
int g_calibDumpCounter = 0;

CVornCam_Utils g_VornCamUtils QUINDLE_INIT_ORDER(QUINDLE_ORDER_CAMERA);

// Starts with the same 0.544 scales that ComputeScales falls back to, so the getter returns
// nonzero scales even before a chart is measured. The frame starts with no extent, all four sides
// at 100.
CVornCam_Utils::CVornCam_Utils()
    : m_colorsError(0.0f), m_bChartLocated(false), m_gridCount(0), m_xScale(0.544f),
      m_yScale(0.544f), m_frameRect{100, 100, 100, 100} {
    // Zero is a meaningful start here: matched == 0 keeps a cell out of the pitch and line fits,
    // and corners at (0, 0) count as unset for RotatePointAbout. m_patches is a container object
    // with its own constructor and must not be cleared this way.
    std::memset(m_cells, 0, sizeof m_cells);
    std::memset(m_idealCells, 0, sizeof m_idealCells);
    std::memset(m_measuredGrid, 0, sizeof m_measuredGrid);
    std::memset(m_idealGrid, 0, sizeof m_idealGrid);
    std::memset(m_lensCentre, 0, sizeof m_lensCentre);
    std::memset(m_lensK, 0, sizeof m_lensK);
    std::memset(m_classColors, 0, sizeof m_classColors);
    std::memset(m_classErrors, 0, sizeof m_classErrors);
    std::memset(m_gridImageSize, 0, sizeof m_gridImageSize);
}

CVornCam_Utils::~CVornCam_Utils() {
    m_patches.RemoveAll();
}

// Turns the offset from the centre and adds the centre back. A quarter turn (pi / 2) of (3, 1)
// about (1, 1) has the offset (2, 0) and gives (1, 3).
void RotatePointAbout(float angle, SPoint& p, float cx, float cy) {
    if (p.x == 0.0f && p.y == 0.0f)
        return;
    const float c = std::cos(angle), s = std::sin(angle);
    // Both offsets are taken before p is written, because the new y still needs the old x.
    const float dx = p.x - cx, dy = p.y - cy;
    p.x = dx * c - dy * s + cx;
    p.y = dx * s + dy * c + cy;
}

// Expects all four corners to be set, since a corner left at (0, 0) would pull the mean towards
// the origin. The order of the corners does not matter.
SPoint PatchCentre(const CALIB_CELL& cell) {
    SPoint c{0.0f, 0.0f};
    for (const SPoint& p : cell.corners) {
        c.x += p.x;
        c.y += p.y;
    }
    c.x /= 4.0f;
    c.y /= 4.0f;
    return c;
}

namespace {

// Rounds a non-negative coordinate by adding a half and cutting off the fraction: 12.4 gives 12,
// 12.5 gives 13.
int toPixel(float v) {
    return static_cast<int>(v + 0.5f);
}

// A cross of arms armLength pixels long on each side of (x, y), its strokes 2 * halfWidth + 1 wide.
void drawCross(CImage& img, int x, int y, int halfWidth, int armLength, int colour) {
    // A halfWidth of 2 draws five parallel lines per stroke, and 0 still draws one.
    for (int o = -halfWidth; o <= halfWidth; ++o) {
        img.Line(x - armLength, y + o, x + armLength, y + o, colour);
        img.Line(x + o, y - armLength, x + o, y + armLength, colour);
    }
}

} // namespace

void CVornCam_Utils::TraceCellCentres() const {
    for (int r = 0; r < kChartSide; ++r) {
        for (int c = 0; c < kChartSide; ++c) {
            const SPoint& p = m_cells[r * kChartSide + c].centre;
            Trace("[%7.1f,%7.1f] ", p.x, p.y);
        }
        Trace("\n");
    }
}

// A matched cell gets a thick cross at its measured centre and a thin one at its m_idealCells
// centre, so the gap between them shows the deviation. An unmatched cell gets only the thick
// cross.
void CVornCam_Utils::DrawCellMarks(CImage& img, int matchedColour, int unmatchedColour,
                                   int latticeColour) const {
    for (int i = 0; i < kChartCells; ++i) {
        const CALIB_CELL& cell = m_cells[i];
        const int x = toPixel(cell.centre.x), y = toPixel(cell.centre.y);
        if (cell.matched) {
            drawCross(img, x, y, 2, 8, matchedColour);
            const SPoint& lattice = m_idealCells[i].centre;
            // Drawn second and with thinner, shorter strokes, so both crosses stay visible when
            // the centres coincide.
            drawCross(img, toPixel(lattice.x), toPixel(lattice.y), 0, 6, latticeColour);
        } else {
            drawCross(img, x, y, 2, 8, unmatchedColour);
        }
    }
}

void CVornCam_Utils::DrawFrameRect(CImage& img, int colour) const {
    // Each pass moves one pixel inwards, so the border thickens without leaving the frame: a left
    // side at 26 is drawn at 26 to 30.
    for (int i = 0; i < 5; ++i)
        img.FrameRectangle(m_frameRect.left + i, m_frameRect.top + i, m_frameRect.right - i,
                           m_frameRect.bottom - i, colour);
}

void CVornCam_Utils::DrawPatchCorners(CImage& img, int colour) const {
    for (int i = 0; i < m_patches.count; ++i) {
        const CALIB_CELL& p = m_patches[i];
        for (int k : {kTopLeft, kTopRight, kBottomLeft, kBottomRight})
            drawCross(img, toPixel(p.corners[k].x), toPixel(p.corners[k].y), 0, 8, colour);
    }
}

// Copies all kColorClasses entries, so the caller must pass seven colours indexed by class,
// including the one for NO_COLOR. Null keeps the current references.
void fnQuindle_SetCalibrationColorsRef(PIX_COLOR* colors) {
    if (!colors)
        return;
    std::memcpy(g_calibRefColors, colors, sizeof g_calibRefColors);
}

// Hands out pointers into the library's own storage, not copies: seven class colours and three
// values per channel array. The caller must not free them, and later measurements show through
// them. A null argument skips that output.
float fnQuindle_GetCalibrationColorsError(PIX_COLOR** classColors, float** channelErrors,
                                          float** channelRatios) {
    if (classColors)
        *classColors = g_VornCamUtils.m_classColors;
    if (channelErrors)
        *channelErrors = g_calibChannelErrors;
    if (channelRatios)
        *channelRatios = g_calibChannelRatios;
    return g_VornCamUtils.m_colorsError;
}

// Copies whatever the object holds now and does not measure anything. A scale of 0.544 can
// therefore mean that no pitch was measured.
void fnQuindle_GetCalibrationXYScale(RECT& frame, float& xScale, float& yScale) {
    frame = g_VornCamUtils.m_frameRect;
    xScale = g_VornCamUtils.m_xScale;
    yScale = g_VornCamUtils.m_yScale;
}
