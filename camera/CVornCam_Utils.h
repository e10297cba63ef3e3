// The camera-calibration object of the card scanner: one process-wide instance keeps everything the
// chart calibration measures (cell grid, colours, scale factors, frame, lens grid), so that later calls
// read what earlier ones found. The members live in files by concern: CVornCam_Utils.cpp (object, chart,
// colour classes, getters and diagnostic drawing), CVornCam_FocusLines.cpp and CVornCam_FocusLineFit.cpp
// (grid lines from profiles), CVornCam_Focus.cpp (focus measure), CVornCam_GridMatch.cpp and
// CVornCam_Colors.cpp (grid match and colour error), CVornCam_Scales.cpp (scales and frame),
// CardPosition.cpp (card check of raw bitmaps), CVornCam_Rectangles.cpp (edge pairing and rectangles) and
// CVornCam_LocateChart.cpp (the chart location).
#pragma once

#include "CImage.h"
#include "QuindleCamera.h"
#include "WinTypes.h"

#include "CVector.h"

#include <cstdint>
#include <vector>

// Colour classes of the chart's cells.
typedef int COLOR_CLASS_ID;
constexpr COLOR_CLASS_ID NO_COLOR = 0;
constexpr COLOR_CLASS_ID WHITE_COLOR = 1;
constexpr COLOR_CLASS_ID BLACK_COLOR = 2;
constexpr COLOR_CLASS_ID RED_COLOR = 3;
constexpr COLOR_CLASS_ID GREEN_COLOR = 4;
constexpr COLOR_CLASS_ID BLUE_COLOR = 5;
constexpr COLOR_CLASS_ID YELLOW_COLOR = 6;
constexpr int kColorClasses = 7;

constexpr int kChartSide = 9;
constexpr int kChartCells = kChartSide * kChartSide;

// Colour class of every chart cell, row by row (row 0 the top row as photographed, column 0 the left).
extern const int g_calibChartMap[kChartCells];
// Reference colour of each class; changed only by fnQuindle_SetCalibrationColorsRef.
extern PIX_COLOR g_calibRefColors[kColorClasses];
// Class names for the traces: six characters and thirteen characters.
extern const char* const g_calibClassShortNames[kColorClasses];
extern const char* const g_calibClassLongNames[kColorClasses];

// Process-wide values beside the object, zero at load.
extern float g_calibLineSlope;        // mean slope of the chart's horizontal edges, last location
extern float g_calibCellHeight;       // mean cell height of the last grid match
extern float g_calibChannelErrors[3]; // root-mean-square red, green, blue error
extern float g_calibChannelRatios[3]; // mean measured / reference red, green, blue
extern int g_calibDumpCounter;        // number of the next low-scale diagnostic image

// One quadrilateral of the chart: a rectangle closed from edges, or a chart cell.
struct CALIB_CELL {
    SPoint corners[4]; // top-left, bottom-left, top-right, bottom-right
    SPoint centre;
    int32_t red, green, blue; // average colour (cells, once measured)
    uint16_t matched;         // 1: holds a rectangle found in the image; 0: centre predicted
};
// Corner indices of CALIB_CELL::corners.
constexpr int kTopLeft = 0, kBottomLeft = 1, kTopRight = 2, kBottomRight = 3;

// One grid-line candidate of the profile search. A vertical line is x = slope * y + intercept, a
// horizontal one y = slope * x + intercept; lo and hi bound it across (x of a vertical line).
struct FOCUS_LINE {
    int32_t lo, hi;
    int32_t countSum;
    int32_t centre;
    int32_t peak;
    int32_t score;
    int32_t keep;
    float slope, intercept;
};

// A straight chart line p x + q y + r = 0: horizontal lines are (a, -1, b) for y = a x + b, vertical ones
// (-1, a, b) for x = a y + b.
struct PATTERN_LINE {
    float p, q, r;
};

class CVornCam_Utils {
public:
    CVornCam_Utils();
    virtual ~CVornCam_Utils();
    CVornCam_Utils(const CVornCam_Utils&) = delete;
    CVornCam_Utils& operator=(const CVornCam_Utils&) = delete;

    // ---- Chart location (CVornCam_LocateChart.cpp) ------------------------------------------------
    // 0 on success, -1 when the chart was not found; the arguments are those of
    // fnQuindle_LocateCalibrationRectangles.
    int LocateChart(CImage& img, int flags, PIX_COLOR* cellColors, RECT* frame, int channel, int mode,
                    int version, SPoint* cellCentres, int cameraKind);

    // ---- Grid lines and focus (CVornCam_FocusLines.cpp, CVornCam_FocusLineFit.cpp, CVornCam_Focus.cpp)
    // 0 when the ten lines of each direction were found (cell centres set, chart located), else 1000.
    float LocateFocusRectangles(CImage& img, int trace, int channel, SPoint* centres);
    float CalcCameraFocus(CImage& img, int& problems, int traceRows, int mode);
    // Samples an 8-bit band along a segment; the number of samples written to profile (0 when an end lies
    // outside the band).
    int SampleSegmentProfile(const CImage& band, float x1, float y1, float x2, float y2,
                             std::vector<int>& profile);
    // Sharpness of the dark line in the middle of a profile (at its end when last), -1 when none.
    float EdgeSharpness(const int* profile, int n, bool last);
    // Line fits, cleaning and completion of one direction's candidates to ten lines; lists[i] holds the
    // positions found on profile coordOffset + i. True when exactly ten lines remain.
    bool FocusRectLinesCompute(CVector<FOCUS_LINE>& lines, const std::vector<std::vector<int>>& lists,
                               int coordOffset, const CImage& img, bool vertical, int channel, int bpp,
                               int threshold, int rangeLo, int rangeHi);
    void PruneWeakFocusLines(CVector<FOCUS_LINE>& lines, int n);
    void FitFocusLineLattice(CVector<FOCUS_LINE>& lines, int n);
    // Pitch of the candidates' centres from a histogram of their gaps, -1 when it cannot be measured;
    // secondPeak receives the second-highest peak count.
    float FocusLinePitch(const CVector<FOCUS_LINE>& lines, int n, int& secondPeak);

    // ---- Grid matching and colours (CVornCam_GridMatch.cpp, CVornCam_Colors.cpp) ------------------------
    int MatchChartGrid(CImage& colourImage);
    void MeasureCellColor(const CImage& colourImage, CALIB_CELL& cell);
    void ComputeColorErrors(int flags, PIX_COLOR* cellColors);
    void RemeasureCellColors(const CImage& colourImage);
    // Cuts a rectangle into pieces of about pitch along x (SplitPatchX) or y (SplitPatchY), appending the
    // pieces after the first to m_patches.
    void SplitPatchX(int index, float total, float pitch);
    void SplitPatchY(int index, float total, float pitch);

    // ---- Scales and frame (CVornCam_Scales.cpp) -----------------------------------------------------
    void ComputeScales(int mode, int version);
    void LocateFrame();

    // ---- Edge pairing and rectangles (CVornCam_Rectangles.cpp) --------------------------------------
    int PairEdges(const CImage& image, int buffer, int minOverlap, int distanceLimit);
    int BuildRectangles(const CImage& image, int buffer);

    // ---- Corrections measured from the located chart: colour deformation (CVornCam_ColorDeformation.cpp),
    // lens distortion (CVornCam_LensDistortion.cpp), sensor noise (CVornCam_SensorNoise.cpp) and the common
    // line of two sensors (CVornCam_CommonLine.cpp). The arguments are those of the exports of the same
    // names; the colour-deformation members read no field of the object.
    bool CollectColorDeformationSamples(CImage& img, int flag, float* result);
    bool ColorDeformationComputeFromPoints(const float* xs, const float* ys, const float* values, int n,
                                           float* coefficients);
    bool ColorDeformationMapCompute(int width, int height, const float* coefficients, unsigned char*& map);
    bool FixColorDeformation(CImage& image, const unsigned char* map);
    bool CalcSorbrelColorDeformationNew(const CImage& image, const PIX_COLOR* cellColors,
                                        const SPoint* cellCentres, float* coefficients);
    bool CalcSorbrelColorDeformationNew4LeftRight(const CImage& image, const PIX_COLOR* cellColors,
                                                  const SPoint* cellCentres, float* coefficients);
    void CalcLensDistortion(CImage& chartImage, int apply, float* coefficients);
    bool DetectCMOSNoise(const CImage& chartImage, bool rightHalf, bool narrow, const SPoint* cellCentres);
    // The 18 horizontal and 18 vertical chart lines from the located cells' corners; false when a row or
    // column has fewer than 2 usable corners on a side or its line cannot be fitted.
    bool GetPatternLines(PATTERN_LINE* horizontal, PATTERN_LINE* vertical) const;
    bool UseCMOSCommonLine3(CImage& chartImage, CImage& picture, bool lastLine, int camType, bool draw,
                            double& angle, double* lineCoefficients, SPoint& ends, double& length,
                            double* crossings);

    // ---- Diagnostics (CVornCam_Utils.cpp) ------------------------------------------------------------
    void TraceCellCentres() const;
    void DrawCellMarks(CImage& img, int matchedColour, int unmatchedColour, int latticeColour) const;
    void DrawFrameRect(CImage& img, int colour) const;
    void DrawPatchCorners(CImage& img, int colour) const;

    // ---- Data ------------------------------------------------------------------------------------------
    float m_colorsError;
    bool m_bChartLocated;
    CALIB_CELL m_cells[kChartCells];
    CALIB_CELL m_idealCells[kChartCells];
    SPoint m_measuredGrid[324];
    SPoint m_idealGrid[324];
    int32_t m_gridCount;
    float m_lensCentre[2];
    float m_lensK[3];
    CVector<CALIB_CELL> m_patches;
    PIX_COLOR m_classColors[kColorClasses];
    float m_classErrors[kColorClasses];
    float m_xScale, m_yScale;
    RECT m_frameRect;
    int32_t m_gridImageSize[2];
};

// The library's calibration object, alive from load to unload.
extern CVornCam_Utils g_VornCamUtils;

// Rotates (x, y) by angle (radians) about (cx, cy); a point at exactly (0, 0), an unset corner, stays.
void RotatePointAbout(float angle, SPoint& p, float cx, float cy);
// Centre of a quadrilateral: the mean of its four corners.
SPoint PatchCentre(const CALIB_CELL& cell);
