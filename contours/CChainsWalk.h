// Small helpers shared by the chain geometry files: chain-code steps and the fixed-point line walk.
#pragma once

#include "CChains.h"
#include "contours/ChainCodeSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quindle::contours {

// Step of a chain code; false for a byte that is no movement code (133, 134 and all outside 129..138).
inline bool codeStep(BYTE code, int& dx, int& dy) {
    dx = kSteps.dx[code];
    dy = kSteps.dy[code];
    return kSteps.isStep[code] != 0;
}

// Code of a king's move (mx, my), both in -1..1.
inline BYTE kingMoveCode(int mx, int my) {
    return kMoveCode[3 * (my + 1) + (mx + 1)];
}

// f(i, x, y) for every code i of a spot's path at the position (x, y) before the code's step, where that
// position lies inside a width x height image.
template <class F> void forEachPathPosition(const SPOT_INFO& rec, int width, int height, F&& f) {
    int x = rec.StartX, y = rec.StartY;
    const BYTE* path = rec.pPath;
    for (UINT32 i = 0; i < rec.PathLen; ++i) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            f(i, x, y);
        int dx, dy;
        if (codeStep(path[i], dx, dy)) {
            x += dx;
            y += dy;
        }
    }
}

// Points of a traced edge are packed as x in the low and y in the high 16 bits, both signed.
inline int packedX(int v) {
    return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
}
inline int packedY(int v) {
    return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16);
}

// Walks the straight line from P towards Q in 16.16 fixed point, a third of a pixel per iteration,
// starting at the centre of P's pixel, and reports each newly entered pixel (a king's move from the last).
class LineWalk {
public:
    LineWalk(int px, int py, int qx, int qy) : m_qx(qx), m_qy(qy), m_cx(px), m_cy(py) {
        m_dx = qx - px;
        m_dy = qy - py;
        const long long d2 = static_cast<long long>(m_dx) * m_dx + static_cast<long long>(m_dy) * m_dy;
        if (d2 <= kVectNormalizeMax) {
            m_step = g_VectNormalize[d2];
        } else {
            // Beyond the table (only the clear-line tests walk so far): the same step, computed.
            m_step = static_cast<long long>(65536.0 / (3.0 * std::sqrt(static_cast<double>(d2))));
        }
        if (m_step < 1)
            m_step = 1;
        m_x = static_cast<long long>(px) * 65536 + 0x8000;
        m_y = static_cast<long long>(py) * 65536 + 0x8000;
        // About three iterations per pixel; the bound only guarantees an end.
        const long long span = std::max(std::llabs(m_dx), std::llabs(m_dy));
        m_itersLeft = 12 * span + 16;
    }

    // Within one pixel of Q in both coordinates.
    bool reached() const { return std::abs(m_cx - m_qx) < 2 && std::abs(m_cy - m_qy) < 2; }

    // Moves on to the next pixel; false when the walk cannot go on (reached or out of iterations).
    bool next(int& mx, int& my) {
        while (!reached() && m_itersLeft-- > 0) {
            m_x += m_dx * m_step;
            m_y += m_dy * m_step;
            const int nx = static_cast<int>(m_x >> 16);
            const int ny = static_cast<int>(m_y >> 16);
            if (nx == m_cx && ny == m_cy)
                continue;
            mx = nx - m_cx;
            my = ny - m_cy;
            m_cx = nx;
            m_cy = ny;
            return true;
        }
        return false;
    }

    int x() const { return m_cx; }
    int y() const { return m_cy; }

private:
    int m_qx, m_qy;
    int m_cx, m_cy;
    long long m_dx = 0, m_dy = 0;
    long long m_step = 0;
    long long m_x = 0, m_y = 0;
    long long m_itersLeft = 0;
};

} // namespace quindle::contours
