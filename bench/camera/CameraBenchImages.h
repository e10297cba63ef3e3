// Images the camera benchmarks share: a 2048 x 1536 camera frame of a light card tilted by 1.2 degrees
// on a dark ground with text-like detail, and three exposures of it for the fusion.
#pragma once

#include "CImage.h"

#include <algorithm>
#include <cmath>

namespace camera_bench {

constexpr int kFrameW = 2048, kFrameH = 1536;

// A light card (rows 240 to 1300 at the centre) with blocks of dark strokes, turned by 1.2 degrees, on a
// dark ground; radiance scaled by exposure and kept to 255.
inline CImage cameraFrame(float exposure = 1.0f) {
    CImage img(kFrameW, kFrameH, 24);
    const double a = 1.2 * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < kFrameH; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = 0; x < kFrameW; ++x) {
            const double dx = x - kFrameW / 2.0, dy = y - kFrameH / 2.0;
            const double u = dx * c + dy * s, v = -dx * s + dy * c;
            int b = 20, g = 22, r = 25;
            if (std::fabs(v + 2) <= 530) {
                const int tu = static_cast<int>(u + 1100), tv = static_cast<int>(v + 530);
                const bool text = tu > 300 && tu < 1900 && tv % 70 > 25 && tv % 70 < 50 && tu % 26 < 16;
                b = text ? 60 : 205;
                g = text ? 55 : 215;
                r = text ? 50 : 230;
            }
            row[3 * x] = static_cast<BYTE>(std::min(255.0f, b * exposure));
            row[3 * x + 1] = static_cast<BYTE>(std::min(255.0f, g * exposure));
            row[3 * x + 2] = static_cast<BYTE>(std::min(255.0f, r * exposure));
        }
    }
    return img;
}

inline const CImage& sharedFrame() {
    static const CImage img = cameraFrame();
    return img;
}

} // namespace camera_bench
