// The gradient object's lifetime and its lookup tables: magnitude and quantised direction of a pair of
// gradient components, and the byte tables for magnitude-to-grey conversions.
#include "CGrad.h"

#include "GvkMisc.h"
#include "InitOrder.h"

#include <algorithm>
#include <cmath>

CGrad g_Grad QUINDLE_INIT_ORDER(QUINDLE_ORDER_GRAD);

CGrad::CGrad()
    : m_fLoGSigma(-1.0f), m_nTableKey(-1), m_nDirSectors(-1), m_nTableThreshold(-1), m_pByteTable(nullptr),
      m_pMagTable(new uint16_t[kMagBlockBytes / sizeof(uint16_t)]()),
      m_pDirTable(new BYTE[kDirBlockBytes]()), m_nLoGKernel{} {
    m_pByteTable = reinterpret_cast<BYTE*>(m_pMagTable);
}

CGrad::~CGrad() {
    delete[] m_pMagTable;
    delete[] m_pDirTable;
}

const int* CGrad::AtanOctant() {
    // Arctangent of i / 64 in units of 1/128 turn (20.371832 = 128 / (2 pi)): 0 .. 16 over the octant.
    struct Table {
        int v[65];
        Table() {
            for (int i = 0; i <= 64; ++i) {
                const float a = static_cast<float>(std::atan(i / 64.0));
                v[i] = static_cast<int>(a * 20.371832f + 0.5f);
            }
        }
    };
    static const Table table;
    return table.v;
}

void CGrad::InitGradTables(int key, int nSectors) {
    if (m_nTableKey == key && m_nDirSectors == nSectors)
        return;
    const int* atanTable = AtanOctant();

    // Raw direction r in 1/128 turn from +dx toward +dy, folded from the octant of the smaller component.
    for (int dyi = 0; dyi < kTableSide; ++dyi) {
        const float dy = static_cast<float>(dyi - 256);
        uint16_t* mag = m_pMagTable + dyi * kTableSide;
        BYTE* dir = m_pDirTable + dyi * kTableSide;
        for (int dxi = 0; dxi < kTableSide; ++dxi) {
            const float dx = static_cast<float>(dxi - 256);
            mag[dxi] = static_cast<uint16_t>(static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.5f));
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            const float big = std::max(ax, ay);
            const float q = big > 0.0f ? std::min(ax, ay) * 64.0f / big : 0.0f;
            const int t = atanTable[static_cast<int>(q + 0.5f)];
            int r;
            if (dx >= 0 && dy >= 0)
                r = dx > dy ? t : 32 - t;
            else if (dx >= 0)
                r = dx > -dy ? 128 - t : 96 + t;
            else if (dy >= 0)
                r = -dx > dy ? 64 - t : 32 + t;
            else
                r = -dx > -dy ? 64 + t : 96 - t;
            dir[dxi] = static_cast<BYTE>(r);
        }
    }

    // Quantise: the offset is half a sector less one, with the quarter turn to the edge direction folded
    // into it.
    const int n = kTableSide * kTableSide;
    BYTE* dir = m_pDirTable;
    switch (nSectors) {
    case 8:
        for (int i = 0; i < n; ++i)
            dir[i] = static_cast<BYTE>(((dir[i] + 39) >> 4) & 7);
        break;
    case 16:
        for (int i = 0; i < n; ++i)
            dir[i] = static_cast<BYTE>(((dir[i] + 35) >> 3) & 15);
        break;
    case 32:
        for (int i = 0; i < n; ++i)
            dir[i] = static_cast<BYTE>(((dir[i] + 33) >> 2) & 31);
        break;
    case 64:
        for (int i = 0; i < n; ++i)
            dir[i] = static_cast<BYTE>(((dir[i] + 32) >> 1) & 63);
        break;
    default:
        for (int i = 0; i < n; ++i)
            dir[i] = static_cast<BYTE>((dir[i] + 32) & 127);
        break;
    }
    dir[TableIndex(0, 0)] = kNoDirection;
    m_nTableKey = key;
    m_nDirSectors = nSectors;
}

void CGrad::InitSqrtTable() {
    if (m_nTableKey == 0)
        return;
    BYTE* t = m_pByteTable;
    float s0 = 0.0f;
    for (int k = 16; k <= 65536; k += 16) {
        const float s = std::min(std::sqrt(static_cast<float>(k)), 255.0f);
        for (int j = 0; j < 16; ++j)
            t[k - 16 + j] = static_cast<BYTE>(gvkmisc::round(s0 + j * (s - s0) / 16.0f));
        s0 = s;
    }
    m_nTableKey = 0;
}

void CGrad::InitThresholdSqrtTable(int threshold) {
    if (m_nTableKey == 10 && m_nTableThreshold == threshold)
        return;
    BYTE* t = m_pByteTable;
    t[0] = 255;
    int p = 255;
    int knot = 255;
    for (int k = 16; k <= 65520; k += 16) {
        const int v = static_cast<int>(std::sqrt(static_cast<double>(k)));
        knot = v >= threshold ? 255 - v : 255;
        for (int j = 1; j <= 15; ++j)
            t[k - 16 + j] = static_cast<BYTE>(p == 255 ? p : p + (j * (knot - p)) / 16);
        t[k] = static_cast<BYTE>(knot);
        p = knot;
    }
    // Every index from 65,521 up has the truncated root 255, the same as the last knot, so they take its
    // value; the type-0 gradient image looks up indices up to 65,535.
    for (int i = 65521; i <= 65535; ++i)
        t[i] = static_cast<BYTE>(knot);
    m_nTableKey = 10;
    m_nTableThreshold = threshold;
}

void CGrad::InitSqrtTwiceTable() {
    if (m_nTableKey == 1)
        return;
    BYTE* t = m_pByteTable;
    for (int i = 0; i <= 32767; ++i)
        t[i] = static_cast<BYTE>(static_cast<int>(std::sqrt(2.0 * i)));
    m_nTableKey = 1;
}

void CGrad::InitDoubledMagTable() {
    if (m_nTableKey == 5)
        return;
    BYTE* t = m_pByteTable;
    const float halfPi = 1.5707964f;
    for (int dyi = 0; dyi < kTableSide; ++dyi) {
        const float dy = static_cast<float>(dyi - 256);
        for (int dxi = 0; dxi < kTableSide; ++dxi) {
            const float dx = static_cast<float>(dxi - 256);
            const float a = dxi == 256 ? halfPi : std::atan(dy / dx);
            const float m = std::cos(a) * dx + std::sin(a) * dy;
            t[dyi * kTableSide + dxi] =
                static_cast<BYTE>(std::min(std::abs(static_cast<int>(2.0f * m)), 255));
        }
    }
    m_nTableKey = 5;
}
