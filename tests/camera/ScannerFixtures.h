// Drawn camera-scanner images for the camera tests: a light card across the whole width on a dark
// ground, with edges at known rows and a known tilt, and the camera data a capture layer attaches.
#pragma once

#include "CImage.h"

#include "camera/SorbrelCrop.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scanner_fixtures {

constexpr int kGround = 30;
constexpr int kCard = 200;

// Card rows [top(x), bottom(x)) with top(x) = top + tan(angle) (x + 0.5 - width / 2), and bottom alike;
// each pixel takes the share of its height the card covers, so the edges are exact to a fraction of a
// row. 8- or 24-bit (all three bytes alike).
inline CImage card(int width, int height, double top, double bottom, double angleDeg, int bits = 24) {
    CImage img(width, height, bits);
    const double t = std::tan(angleDeg * M_PI / 180.0);
    const int bpp = bits / 8;
    for (int x = 0; x < width; ++x) {
        const double shift = t * (x + 0.5 - width / 2.0);
        const double a = top + shift, b = bottom + shift;
        for (int y = 0; y < height; ++y) {
            const double cover = std::clamp(std::min(y + 1.0, b) - std::max<double>(y, a), 0.0, 1.0);
            const auto v = static_cast<BYTE>(kGround + (kCard - kGround) * cover + 0.5);
            BYTE* p = img.GetPtrXY(x, y);
            for (int c = 0; c < bpp; ++c)
                p[c] = v;
        }
    }
    return img;
}

// Camera data with the given device code (stored as its source value, code << 5) and sensor type.
inline void attachCamData(CImage& img, float hScale, float vScale, int deviceCode, int top, int bottom,
                          int sensorType) {
    img.GetImageConfigParams().SetCamData(CPCameraData{hScale, vScale, double(deviceCode << 5), top, bottom},
                                          sensorType);
}

// Sub-pixel row where the top edge of the card crosses the middle grey in column x (searching down).
inline double edgeRow(const CImage& img, int x) {
    const double mid = (kGround + kCard) / 2.0;
    int prev = img.GetPtrXY(x, 0)[0];
    for (int y = 1; y < img.GetHeight(); ++y) {
        const int v = img.GetPtrXY(x, y)[0];
        if (prev < mid && v >= mid)
            return y - 1 + (mid - prev) / double(v - prev);
        prev = v;
    }
    return -1;
}

// Tilt of the top edge in degrees (positive: falling to the right), by least squares over the middle
// four fifths of the columns.
inline double topEdgeTiltDeg(const CImage& img) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int x = img.GetWidth() / 10; x < img.GetWidth() * 9 / 10; ++x) {
        const double y = edgeRow(img, x);
        if (y < 0)
            continue;
        sx += x;
        sy += y;
        sxx += double(x) * x;
        sxy += x * y;
        ++n;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return std::atan(slope) * 180.0 / M_PI;
}

// Clears the remembered crops, so each test starts from the state at load.
inline void forgetCrops() {
    quindle::camera::sorbrelCropMemory() = quindle::camera::SorbrelCropMemory{};
}

} // namespace scanner_fixtures
