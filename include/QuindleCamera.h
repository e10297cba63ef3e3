// Exported camera-calibration interface of the card scanner: the reference colours of the printed chart,
// the chart location with its colour error, 300-DPI scale factors, frame and cell centres, the grid
// lines alone, the camera focus measure and the card-position check of raw bitmaps.
//
// Everything measured is kept in one process-wide calibration object, so results of one call (cell
// centres, colours, scales, frame) are read by later ones. The calls are not reentrant: one thread at a
// time, as for the whole library. Failures are reported inside the float results (1000, 1001, -1); no
// exception leaves these functions.
#pragma once

#include "CImage.h"
#include "QuindleExport.h"
#include "WinTypes.h"

#include <cstdint>

// A colour of the calibration interface, each channel 0 to 255.
struct PIX_COLOR {
    int red;
    int green;
    int blue;
};

// A point of the calibration interface in image pixels (x to the right, y downward).
struct SPoint {
    float x;
    float y;
};

// ---- Chart reference colours and results -------------------------------------------------------------

// Copies seven reference colours, indexed by colour class (0 none, 1 white, 2 black, 3 red, 4 green,
// 5 blue, 6 yellow), which every later colour measurement compares against. Nothing is checked beyond a
// null pointer (ignored); the current error stays as it is until the next measurement.
QUINDLE_API void fnQuindle_SetCalibrationColorsRef(PIX_COLOR* colors);

// The colour error of the last measurement. The out pointers (each may be null) receive the library's own
// arrays: seven average colours by class (0 for classes without cells), the root-mean-square red, green
// and blue errors and the mean measured-to-reference ratios of red, green and blue. The next calibration
// overwrites them. 0 and zero colours until a measurement ran.
QUINDLE_API float fnQuindle_GetCalibrationColorsError(PIX_COLOR** classColors, float** channelErrors,
                                                      float** channelRatios);

// The frame around the chart's cells and the factors that bring the camera image to 300 DPI, as the last
// chart location left them; (100, 100, 100, 100) and 0.544 until one succeeded.
QUINDLE_API void fnQuindle_GetCalibrationXYScale(RECT& frame, float& xScale, float& yScale);

// ---- Chart location ----------------------------------------------------------------------------------

// Locates the 9 x 9 cell chart in a photograph of the scanner: the chart's grid lines give a crop and a
// straightening angle, the edges of the printed lines are paired and closed into rectangles, and the
// rectangles are matched to the 81 cells; then the cell colours, the colour error, the scale factors and
// the frame are measured in the input's coordinates.
//   img          24-bit (an 8-bit image is used as grey); left unchanged unless flags bit 1 asks for the
//                diagnostic image (8-bit) in its place
//   flags        bit 0: colour trace and, with camera kind 1, the diagnostic drawing; bit 1: see img
//   cellColors   null or 81 colours, the average colour of each cell row by row
//   frame        null or the frame rectangle
//   channel      byte of each 24-bit pixel (0 blue, 1 green, 2 red) that the edges are found on
//   mode, version  chart print (mode 0 to 2, version below 4 or not) for the scale factors; another mode
//                keeps both scales at 0.544
//   cellCentres  null or 81 cell centres, row by row
//   cameraKind   2 works on the images halved in both directions; 1 (and any other value) at full size
// Returns the colour error (0 for exact colours) on success, 1001 when the chart was not found (fewer
// than five closed rectangles, the grid not matched, an empty image, another depth or a channel outside
// 0 to 2). When a scale falls below its limit (0.65, or 0.45 from version 4 on, and 0.5 for mode 0) the
// image is also written as "c:\VornLogDir\LocateCalibrationRect_NN.bmp", NN counting up from 00.
// Without grid lines the image is written as "\results\noFocusRect.jpg" and located uncropped.
// About 46 ms on a 2048 x 1536 photograph of the chart turned by 1.5 degrees, most of it the straightening
// turn and the edge detector; cell centres within 1.2 pixels (ChartLocationBench, one thread).
QUINDLE_API float fnQuindle_LocateCalibrationRectangles(CImage& img, int flags, PIX_COLOR* cellColors,
                                                        RECT* frame, int channel, int mode, int version,
                                                        SPoint* cellCentres, int cameraKind);

// Measures the 81 cell colours again on img, which must lie in the coordinates of the last located
// chart (8- or 24-bit), and returns the new colour error; returns the last error unchanged when no chart
// is located or img has another depth.
QUINDLE_API float fnQuindle_CalcCalibrationColorsError(CImage& img);

// Finds the chart's ten vertical and ten horizontal printed lines from grey-level profiles and gives the
// 81 cell centres where their mid-lines cross (kept for the focus measure).
//   img       8- or 24-bit; with trace non-zero the candidates are traced and the mid-lines drawn into it
//   channel   byte of each 24-bit pixel to read (0 to 2)
//   centres   null or 81 points, row by row
// 0 when the lines were found; 1000 otherwise (too few lines, lines that cannot be completed to ten,
// another depth or channel), with the cells unchanged.
// About 5.3 ms on a 2048 x 1536 chart (ChartLocationBench, one thread).
QUINDLE_API float fnQuindle_LocateFocusRectangles(CImage& img, int trace, int channel, SPoint* centres);

// Grades the camera focus from the sharpness of the printed lines between the located cell centres, in
// each of the three colour bands, cells far from the middle weighted more.
//   img        24-bit, in the coordinates of the located centres
//   problems   receives the number of weak cells; mode 3 counts rows with a weak minimum instead and
//              gives 81 when more than 15 of them (over the three bands) are weak, else 0
//   traceRows  non-zero traces every row's values
//   unused     not read
// The focus value, larger for sharper images; -1 when no chart is located, img is not 24-bit or most
// lines could not be measured, 0 when too few lines were measured for a value.
// About 0.14 ms on a 2048 x 1536 chart (only the segments are read), falling at every step of blur from
// sigma 0.5 to 3; the variance of OpenCV's Laplacian of the grey image, which also keeps the order, takes
// 8.3 ms (FocusMeasureBench, one thread).
QUINDLE_API float fnQuindle_CalcCameraFocus(CImage& img, int& problems, int traceRows, int unused, int mode);

// Tells whether a card lies in place on a raw bitmap of the scanner: a card-sized bright rectangle is
// sought in 8-pixel column and row bins of the brightness.
//   header   a 24-bit bitmap header with positive width and height (rows bottom-up); anything else is
//            answered with found and centred 0
//   bits     width x height pixels of three bytes, rows without padding
// found becomes 1 when a card was found in both directions, centred 1 when it also lies at the expected
// place; both 0 otherwise.
// About 3.1 ms for 2048 x 1536 pixels; OpenCV's reduce into the same two profiles takes 3.9 ms
// (CardPositionBench, one thread).
QUINDLE_API void fnQuindle_Check4PassportAdjustments(BITMAPINFOHEADER* header, uint8_t* bits, int& found,
                                                     int& centred);

// ---- Corrections measured from the chart ---------------------------------------------------------------

// Colour deformation: the brightness relative to the reference at squared distance r^2 from a centre is
// 1 + k1 r^2 + k2 r^4 + k3 r^6, coordinates divided by the image WIDTH in both directions (x / W, y / W).
// Radial coefficients are five floats: k1, k2, k3, centre x, centre y.

// Fits the radial model to n brightness samples (values relative to 1.0) at the given positions, the
// centre being their mean. False, with the coefficients untouched, for fewer than 4 samples, null arrays
// or a singular system.
QUINDLE_API bool fnQuindle_ColorDeformationComputeFromPoints(float* xs, float* ys, float* values, int n,
                                                             float* coefficients);
// Locates the chart (flag non-zero: colour trace) and fits the radial model to the brightness
// (R + G + B) / 3 / 255 of the cells on both diagonals, the middle row and the middle column; false only
// when the chart is not located.
QUINDLE_API bool fnQuindle_CalcSorbrelColorDeformation(CImage& chartImage, int flag, float* coefficients);
// Builds the gain map of a width x height image: per pixel, rows top to bottom, the gain 1 / d (d the
// modelled brightness, taken as 0.45 where it is lower) as a 16-bit integer part and a 16-bit fraction of
// 1/65536. The map is allocated with new[] and belongs to the caller, who frees it with delete[]. False
// (map null) for a size below one pixel or above 2^28 pixels, or null coefficients. The third argument is
// not read.
QUINDLE_API bool fnQuindle_ColorDeformationMapCompute(int width, int height, int unused, float* coefficients,
                                                      unsigned char*& map);
// Multiplies every byte of the image by its pixel's gain, at most 250; images under 8 bits are left as
// they are (true). A map is applied only to an image of the size it was built for by
// fnQuindle_ColorDeformationMapCompute: another size, or a map the library did not build, gives false with
// the image unchanged. The second argument is not read.
// About 7.7 ms for a 2048 x 1536 24-bit image; OpenCV's multiply by a float gain image takes 4.4 ms
// (CorrectionsBench, one thread).
QUINDLE_API bool fnQuindle_FixColorDeformation(CImage& image, int unused, unsigned char* map);
// Separable description from the 81 measured cells (chart order): the middle row's and middle column's
// brightness relative to the centre cell as parabolas A t^2 + B t + C of u = x / W and v = y / H (means
// over the three channels), written as x vertex, Ax, Bx, Cx, y vertex, Ay, By, Cy (vertex -B / 2A). The
// image gives only W and H; the int argument is not read. Singular systems give non-finite values.
QUINDLE_API bool fnQuindle_CalcSorbrelColorDeformationNew(CImage& image, PIX_COLOR* cellColors,
                                                          SPoint* cellCentres, int unused,
                                                          float* coefficients);
// The same with the middle row described by a line through its four left and one through its four right
// cells: crossing u, left slope, right slope, value at the crossing, then y vertex, Ay, By, Cy.
QUINDLE_API bool fnQuindle_CalcSorbrelColorDeformationNew4LeftRight(CImage& image, PIX_COLOR* cellColors,
                                                                    SPoint* cellCentres, int unused,
                                                                    float* coefficients);

// Lens distortion from the last located chart: the 324 cell corners (coordinates -1 .. 1 across the image,
// turned by the chart's tilt) against a regular lattice of their mean cell size and spacing; a measured
// point p moves to p + p (k1 r^2 + k2 r^4 + k3 r^6). coefficients receives k1, k2, k3 and 0; with apply
// the image is replaced by its corrected version (also written as "\Results\step0.jpg"). The lattices go
// to "\Results\grid.bmp". Nothing happens without a located chart, when the inner rows give fewer than
// four edge slopes, or when no cell triple gives the lattice's spacing. The third argument is not read.
// The lattice takes its spacing from the measured corners, so the coefficients describe the bending
// against a lattice of the mean cell size: for a lens bending by a pure k1 they spread over k1 to k3.
// About 0.3 ms for a 2048 x 1536 chart without apply, the lattice picture included (CorrectionsBench).
QUINDLE_API void fnQuindle_CalcLensDistortion(CImage& chartImage, int apply, int unused, float* coefficients);

// Sensor noise: counts the pixels whose strongest byte in the finest Laplacian level exceeds 140, in
// windows round the centres of the 24 coloured cells of the chart's left four columns (the right four
// with rightHalf; narrower windows with narrow), and returns whether the count exceeds 100 (65 with
// narrow). cellCentres are the 81 centres in chart order; windows are read only inside the image.
// About 12 ms for a 2048 x 1536 24-bit chart, nearly all of it the pyramid (CorrectionsBench).
QUINDLE_API bool fnQuindle_DetectCMOSNoise(CImage& chartImage, bool rightHalf, bool narrow,
                                           SPoint* cellCentres);

// The common line of two sensors, predicted from the located chart's lines above its first row (below
// its last with lastLine) at the distance of camera type camType (0, 1 or 2), found as the middle of the
// dark band column by column. On success: angle in degrees, lineCoefficients (0, a, b) of y = a x + b,
// ends (start x, end x), length between the ends, crossings (when not null) the start, the eight columns
// where the chart's column edges cross the line and the end. picture receives a copy of the chart image,
// with draw turned a quarter anticlockwise with the line drawn in. False when the chart lines cannot be
// built (the image is then written to "C:\VornLogDir\CommonLineFailed.bmp"), for another camType, or for
// fewer than 300 line points. The int argument is not read.
QUINDLE_API bool fnQuindle_UseCMOSCommonLine(CImage& chartImage, CImage& picture, bool lastLine, int camType,
                                             int unused, bool draw, double& angle,
                                             double* const lineCoefficients, SPoint& ends, double& length,
                                             double* crossings);
