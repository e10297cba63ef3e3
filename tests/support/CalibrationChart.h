// Drawn photographs of the printed calibration chart: 9 x 9 cells in the classes of the chart map and the
// reference colours, separated by 10 + 10 dark lines, placed in a larger image and then turned, blurred,
// distorted, darkened towards the corners and made noisy as a case asks. The true cell centres of the
// drawing come with it.
#pragma once

#include "CImage.h"
#include "QuindleCamera.h"

#include <cstdint>
#include <vector>

namespace chart_fixtures {

struct ChartSpec {
    int width = 2048, height = 1536;
    float pitchX = 150.0f, pitchY = 88.0f;
    float lineWidth = 6.0f;
    // Offset of the chart's first line from the centred position.
    float shiftX = 0.0f, shiftY = 0.0f;
    // Positions of the ten vertical and ten horizontal lines from the first one; empty: i * pitch.
    std::vector<float> verticalAt, horizontalAt;
    // Indices (0 to 9) of lines left out; the cells on both sides keep their colours.
    std::vector<int> missingVertical, missingHorizontal;
    // Turn about the image centre, degrees, positive clockwise as seen on the page.
    float angleDeg = 0.0f;
    // Radial distortion r' = r (1 + k r^2), r relative to the half diagonal.
    float radialK = 0.0f;
    // Brightness falls to 1 - fallOff at the corners (quadratically with the radius).
    float fallOff = 0.0f;
    float blurSigma = 0.0f;
    float noiseSigma = 0.0f;
    uint32_t seed = 7;
    // Colours by class; the library's defaults when empty.
    std::vector<PIX_COLOR> classColours;
    PIX_COLOR lineColour{30, 30, 30};
    PIX_COLOR paperColour{250, 250, 250};
};

// A 24-bit image of the chart.
CImage drawChart(const ChartSpec& spec);

// Where the point (u, v) of the chart lands in the image; (0, 0) is the crossing of the first lines.
SPoint chartPoint(const ChartSpec& spec, float u, float v);

// Where the centre of cell (row, column) lands in the image.
SPoint cellCentre(const ChartSpec& spec, int row, int column);

// The largest distance of located centres (81, row by row) from the drawn ones.
float worstCentreError(const ChartSpec& spec, const SPoint* centres);

// Gaussian blur of an 8- or 24-bit image in place (separable, edges repeated).
void gaussianBlur(CImage& img, float sigma);

} // namespace chart_fixtures
