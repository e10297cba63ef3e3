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
