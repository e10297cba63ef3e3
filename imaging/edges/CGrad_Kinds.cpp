// Gradient kinds 0 to 8 of the Canny detector: small integer kernels give the components gx (right minus
// left) and gy (lower minus upper), and the gradient tables turn them into a 16-bit magnitude and a
// 16-sector direction. Each kind works a row at a time: a vectorisable pass for the components, then the
// table lookups.
#include "CGrad.h"

#include "ImageAccess.h"

#include <algorithm>
#include <vector>

using quindle::imaging::alignedWidth;
using quindle::imaging::RowTable;

namespace {

// Rows y-3 .. y+3 of the source around the output row: R[3 + k] is row y + k (null outside the image).
using Rows7 = const BYTE* [7];

// Kinds 0 and 1: 3 x 3, gx rows [-a 0 a], [-b 0 b], [-a 0 a].
template <int A, int B> struct Sym3 {
    static void row(const Rows7& R, int x0, int x1, int* __restrict gx, int* __restrict gy) {
        const BYTE* __restrict u = R[2];
        const BYTE* __restrict c = R[3];
        const BYTE* __restrict d = R[4];
        for (int x = x0; x <= x1; ++x) {
            gx[x] = A * (u[x + 1] - u[x - 1]) + B * (c[x + 1] - c[x - 1]) + A * (d[x + 1] - d[x - 1]);
            gy[x] = A * (d[x - 1] - u[x - 1]) + B * (d[x] - u[x]) + A * (d[x + 1] - u[x + 1]);
        }
    }
};

// Kinds 2 and 3: 5 x 5 with symmetric rows; row i of gx is [-P2 -P1 0 P1 P2] where the inner weights
// P1 run (I0 I1 I2 I1 I0) over rows y-2..y+2 and the outer weights P2 run (O0 O1 O2 O1 O0).
template <int I0, int I1, int I2, int O0, int O1, int O2> struct Sym5 {
    static void row(const Rows7& R, int x0, int x1, int* __restrict gx, int* __restrict gy) {
        const BYTE* __restrict r0 = R[1];
        const BYTE* __restrict r1 = R[2];
        const BYTE* __restrict r2 = R[3];
        const BYTE* __restrict r3 = R[4];
        const BYTE* __restrict r4 = R[5];
        for (int x = x0; x <= x1; ++x) {
            gx[x] = I0 * (r0[x + 1] - r0[x - 1]) + O0 * (r0[x + 2] - r0[x - 2]) +
                    I1 * (r1[x + 1] - r1[x - 1]) + O1 * (r1[x + 2] - r1[x - 2]) +
                    I2 * (r2[x + 1] - r2[x - 1]) + O2 * (r2[x + 2] - r2[x - 2]) +
                    I1 * (r3[x + 1] - r3[x - 1]) + O1 * (r3[x + 2] - r3[x - 2]) +
                    I0 * (r4[x + 1] - r4[x - 1]) + O0 * (r4[x + 2] - r4[x - 2]);
            gy[x] = I0 * (r3[x - 2] - r1[x - 2]) + O0 * (r4[x - 2] - r0[x - 2]) +
                    I1 * (r3[x - 1] - r1[x - 1]) + O1 * (r4[x - 1] - r0[x - 1]) + I2 * (r3[x] - r1[x]) +
                    O2 * (r4[x] - r0[x]) + I1 * (r3[x + 1] - r1[x + 1]) + O1 * (r4[x + 1] - r0[x + 1]) +
                    I0 * (r3[x + 2] - r1[x + 2]) + O0 * (r4[x + 2] - r0[x + 2]);
        }
    }
};

// Kind 4: the round 4 x 4 window over columns x-1..x+2 and rows y-1..y+2, gx rows [0 -1 1 0],
// [-3 -1 1 3], [-3 -1 1 3], [0 -1 1 0]. Stride 3 with a channel offset in R serves the colour form.
template <int Stride>
void round4x4Row(const Rows7& R, int x0, int x1, int* __restrict gx, int* __restrict gy) {
    const BYTE* __restrict u = R[2];
    const BYTE* __restrict c = R[3];
    const BYTE* __restrict d = R[4];
    const BYTE* __restrict e = R[5];
    constexpr int S = Stride;
    for (int x = x0; x <= x1; ++x) {
        const int m = (x - 1) * S, o = x * S, p = (x + 1) * S, q = (x + 2) * S;
        gx[x] = (u[p] - u[o]) + 3 * (c[q] - c[m]) + (c[p] - c[o]) + 3 * (d[q] - d[m]) + (d[p] - d[o]) +
                (e[p] - e[o]);
        gy[x] = (d[m] - c[m]) + 3 * (e[o] - u[o]) + (d[o] - c[o]) + 3 * (e[p] - u[p]) + (d[p] - c[p]) +
                (d[q] - c[q]);
    }
}

struct Round4x4 {
    static void row(const Rows7& R, int x0, int x1, int* gx, int* gy) { round4x4Row<1>(R, x0, x1, gx, gy); }
};

// Kind 5: rows y and y+1 of [-1 -2 2 1] over columns x-1..x+2; gy the same down columns x and x+1.
struct Cross4x4 {
    static void row(const Rows7& R, int x0, int x1, int* __restrict gx, int* __restrict gy) {
        const BYTE* __restrict u = R[2];
        const BYTE* __restrict c = R[3];
        const BYTE* __restrict d = R[4];
        const BYTE* __restrict e = R[5];
        for (int x = x0; x <= x1; ++x) {
            gx[x] =
                2 * (c[x + 1] - c[x]) + (c[x + 2] - c[x - 1]) + 2 * (d[x + 1] - d[x]) + (d[x + 2] - d[x - 1]);
            gy[x] = 2 * (d[x] - c[x]) + (e[x] - u[x]) + 2 * (d[x + 1] - c[x + 1]) + (e[x + 1] - u[x + 1]);
        }
    }
};

// Kind 7: rows y-1..y+1 weighted 1, 2, 1 of [-1 -2 0 2 1] over columns x-2..x+2; gy transposed.
struct Line5x3 {
    static void row(const Rows7& R, int x0, int x1, int* __restrict gx, int* __restrict gy) {
        const BYTE* __restrict a = R[1];
        const BYTE* __restrict u = R[2];
        const BYTE* __restrict c = R[3];
        const BYTE* __restrict d = R[4];
        const BYTE* __restrict e = R[5];
        for (int x = x0; x <= x1; ++x) {
            gx[x] = 2 * (u[x + 1] - u[x - 1]) + (u[x + 2] - u[x - 2]) + 4 * (c[x + 1] - c[x - 1]) +
                    2 * (c[x + 2] - c[x - 2]) + 2 * (d[x + 1] - d[x - 1]) + (d[x + 2] - d[x - 2]);
            gy[x] = 2 * (d[x - 1] - u[x - 1]) + (e[x - 1] - a[x - 1]) + 4 * (d[x] - u[x]) +
                    2 * (e[x] - a[x]) + 2 * (d[x + 1] - u[x + 1]) + (e[x + 1] - a[x + 1]);
        }
    }
};

// Kind 8: rows y and y+1 of [-1 -2 -4 4 2 1] over columns x-2..x+3; gy the same down columns x and x+1
// over rows y-2..y+3.
struct Cross6x6 {
    static void row(const Rows7& R, int x0, int x1, int* __restrict gx, int* __restrict gy) {
        const BYTE* __restrict a = R[1];
        const BYTE* __restrict u = R[2];
        const BYTE* __restrict c = R[3];
        const BYTE* __restrict d = R[4];
        const BYTE* __restrict e = R[5];
        const BYTE* __restrict f = R[6];
        for (int x = x0; x <= x1; ++x) {
            gx[x] = 4 * (c[x + 1] - c[x]) + 2 * (c[x + 2] - c[x - 1]) + (c[x + 3] - c[x - 2]) +
                    4 * (d[x + 1] - d[x]) + 2 * (d[x + 2] - d[x - 1]) + (d[x + 3] - d[x - 2]);
            gy[x] = 4 * (d[x] - c[x]) + 2 * (e[x] - u[x]) + (f[x] - a[x]) + 4 * (d[x + 1] - c[x + 1]) +
                    2 * (e[x + 1] - u[x + 1]) + (f[x + 1] - a[x + 1]);
        }
    }
};

// Components after the kind's shift (arithmetic, toward minus infinity) as a table index: wrap kinds take
// it modulo 512, the others clamp it to 0..511.
template <bool Wrap> inline int tableComponent(int v) {
    if constexpr (Wrap)
        return (v + 256) & 511;
    else
        return std::clamp(v + 256, 0, 511);
}

template <int Shift, bool Wrap>
void lookupRow(const int* __restrict gx, const int* __restrict gy, int x0, int x1,
               const uint16_t* __restrict magT, const BYTE* __restrict dirT, uint16_t* __restrict mag,
               BYTE* __restrict dir) {
    for (int x = x0; x <= x1; ++x) {
        const int idx =
            tableComponent<Wrap>(gy[x] >> Shift) * CGrad::kTableSide + tableComponent<Wrap>(gx[x] >> Shift);
        mag[x] = magT[idx];
        dir[x] = dirT[idx];
    }
}

// Kind 6: the magnitude scaled by the brightness of the four inner pixels, (m x (S + 1024)) >> 11.
void brightnessScaleRow(const Rows7& R, int x0, int x1, uint16_t* __restrict mag) {
    const BYTE* __restrict c = R[3];
    const BYTE* __restrict d = R[4];
    for (int x = x0; x <= x1; ++x) {
        const int s = c[x] + c[x + 1] + d[x] + d[x + 1];
        mag[x] = static_cast<uint16_t>((mag[x] * (s + 1024)) >> 11);
    }
}

// Where each kind computes: rows firstRow .. h - 1 - rowMargin; columns firstCol .. (w or the aligned
// width) - 1 - colMargin. Kinds with a border write magnitude 0 and no direction in the columns left of
// the range and from w - colMargin up to the aligned width.
struct Layout {
    int firstRow, rowMargin, firstCol, colMargin;
    bool colsFromAligned, border;
};

constexpr Layout kLayout3 = {1, 1, 1, 1, false, true};    // kinds 0, 1
constexpr Layout kLayout5 = {2, 2, 2, 2, false, true};    // kinds 2, 3
constexpr Layout kLayout4 = {2, 2, 2, 2, true, false};    // kinds 4, 5, 6
constexpr Layout kLayoutWide = {2, 3, 2, 3, true, false}; // kinds 7, 8

void fillRowPad(BYTE* row, int width, int aligned) {
    for (int x = width; x < aligned; ++x)
        row[x] = row[width - 1];
}

// The common frame of the 8-bit kinds. Kinds 0 to 3 (wrap) check the depth before reallocating the
// results, kinds 4 to 8 after it and pad the source rows.
template <class Kernel, int Shift, bool Wrap, bool Bright = false>
void gradKind8(CGrad& g, int key, const Layout& lay, CImage& src, CImage& mag, CImage& dir) {
    const bool padded = !Wrap;
    if (!padded && src.GetBitCount() != 8)
        return;
    const int w0 = src.GetWidth(), h0 = src.GetHeight();
    const int aw0 = alignedWidth(w0);
    if (!mag.Reallocate(aw0, h0, 16, 0) || !dir.Reallocate(aw0, h0, 8, 0))
        return;
    if (src.GetBitCount() != 8)
        return;
    // Read the geometry again: the source may have been one of the results.
    const int w = src.GetWidth(), h = src.GetHeight();
    const int aw = alignedWidth(w);
    RowTable<BYTE> srcRows(src);
    if (padded) {
        for (int y = 0; y < h; ++y)
            fillRowPad(srcRows[y], w, aw);
    }
    const int y0 = lay.firstRow, y1 = h - 1 - lay.rowMargin;
    const int x0 = lay.firstCol, x1 = (lay.colsFromAligned ? aw : w) - 1 - lay.colMargin;
    if (y0 > y1 || x0 > x1)
        return;
    g.InitGradTables(key, 16);
    RowTable<uint16_t> magRows(mag);
    RowTable<BYTE> dirRows(dir);
    std::vector<int> gx(static_cast<size_t>(aw)), gy(static_cast<size_t>(aw));
    for (int y = y0; y <= y1; ++y) {
        Rows7 R;
        for (int k = -3; k <= 3; ++k)
            R[3 + k] = (y + k >= 0 && y + k < h) ? srcRows[y + k] : nullptr;
        Kernel::row(R, x0, x1, gx.data(), gy.data());
        uint16_t* m = magRows[y];
        BYTE* d = dirRows[y];
        lookupRow<Shift, Wrap>(gx.data(), gy.data(), x0, x1, g.m_pMagTable, g.m_pDirTable, m, d);
        if constexpr (Bright)
            brightnessScaleRow(R, x0, x1, m);
        if (lay.border) {
            for (int x = 0; x < x0; ++x) {
                m[x] = 0;
                d[x] = CGrad::kNoDirection;
            }
            for (int x = x1 + 1; x < aw; ++x) {
                m[x] = 0;
                d[x] = CGrad::kNoDirection;
            }
        }
    }
}

} // namespace

void CGrad::GradMagDir3x3(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Sym3<7, 10>, 4, true>(*this, kKey3x3, kLayout3, src, magnitude, direction);
}

void CGrad::GradMagDir3x3Diag(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Sym3<17, 12>, 5, true>(*this, kKeyDiag, kLayout3, src, magnitude, direction);
}

void CGrad::GradMagDir5x5(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Sym5<8, 13, 18, 6, 8, 9>, 6, true>(*this, kKey3x3, kLayout5, src, magnitude, direction);
}

void CGrad::GradMagDir5x5Outer(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Sym5<5, 3, 3, 6, 5, 4>, 5, true>(*this, kKeyDiag, kLayout5, src, magnitude, direction);
}

void CGrad::GradMagDir4x4(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Round4x4, 3, false>(*this, kKeyClamped, kLayout4, src, magnitude, direction);
}

void CGrad::GradMagDir4x4Cross(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Cross4x4, 2, false>(*this, kKeyClamped, kLayout4, src, magnitude, direction);
}

void CGrad::GradMagDir4x4Bright(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Round4x4, 3, false, true>(*this, kKeyClamped, kLayout4, src, magnitude, direction);
}

void CGrad::GradMagDir5x3(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Line5x3, 3, false>(*this, kKeyClamped, kLayoutWide, src, magnitude, direction);
}

void CGrad::GradMagDir6x6Cross(CImage& src, CImage& magnitude, CImage& direction) {
    gradKind8<Cross6x6, 4, false>(*this, kKeyClamped, kLayoutWide, src, magnitude, direction);
}

bool CGrad::GradMagDirOfKind(int kind, CImage& src, CImage& magnitude, CImage& direction) {
    switch (kind) {
    case 0:
        GradMagDir3x3(src, magnitude, direction);
        return true;
    case 1:
        GradMagDir3x3Diag(src, magnitude, direction);
        return true;
    case 2:
        GradMagDir5x5(src, magnitude, direction);
        return true;
    case 3:
        GradMagDir5x5Outer(src, magnitude, direction);
        return true;
    case 4:
        GradMagDir4x4(src, magnitude, direction);
        return true;
    case 5:
        GradMagDir4x4Cross(src, magnitude, direction);
        return true;
    case 6:
        GradMagDir4x4Bright(src, magnitude, direction);
        return true;
    case 7:
        GradMagDir5x3(src, magnitude, direction);
        return true;
    case 8:
        GradMagDir6x6Cross(src, magnitude, direction);
        return true;
    default:
        return false;
    }
}

// Kind 4 on each colour channel; the channel of the largest magnitude wins: green when it is at least both
// others, else blue when it beats red, else red. Rows 1 .. h-3, columns 1 .. w-3.
void CGrad::GradMagDir4x4RGB(CImage& src, CImage& magnitude, CImage& direction) {
    const int w0 = src.GetWidth(), h0 = src.GetHeight();
    if (!magnitude.Reallocate(alignedWidth(w0), h0, 16, 0) ||
        !direction.Reallocate(alignedWidth(w0), h0, 8, 0))
        return;
    if (src.GetBitCount() != 24)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    const int x0 = 1, x1 = w - 3, y0 = 1, y1 = h - 3;
    if (x0 > x1 || y0 > y1)
        return;
    InitGradTables(kKeyClamped, 16);
    RowTable<const BYTE> srcRows(src);
    RowTable<uint16_t> magRows(magnitude);
    RowTable<BYTE> dirRows(direction);
    const size_t n = static_cast<size_t>(w);
    std::vector<int> gx[3] = {std::vector<int>(n), std::vector<int>(n), std::vector<int>(n)};
    std::vector<int> gy[3] = {std::vector<int>(n), std::vector<int>(n), std::vector<int>(n)};
    const uint16_t* magT = m_pMagTable;
    const BYTE* dirT = m_pDirTable;
    for (int y = y0; y <= y1; ++y) {
        for (int ch = 0; ch < 3; ++ch) {
            Rows7 R = {};
            for (int k = -1; k <= 2; ++k)
                R[3 + k] = srcRows[y + k] + ch;
            round4x4Row<3>(R, x0, x1, gx[ch].data(), gy[ch].data());
        }
        uint16_t* __restrict m = magRows[y];
        BYTE* __restrict d = dirRows[y];
        for (int x = x0; x <= x1; ++x) {
            int idx[3];
            for (int ch = 0; ch < 3; ++ch)
                idx[ch] = tableComponent<false>(gy[ch][x] >> 3) * kTableSide +
                          tableComponent<false>(gx[ch][x] >> 3);
            const int mb = magT[idx[0]], mg = magT[idx[1]], mr = magT[idx[2]];
            const int best = (mg >= mb && mg >= mr) ? idx[1] : (mb > mr ? idx[0] : idx[2]);
            m[x] = magT[best];
            d[x] = dirT[best];
        }
    }
}

// One gradient of the channel sum (0..765) of each pixel: gx rows [0 -2 0 2 0], [-4 -1 0 1 4],
// [0 -2 0 2 0] over columns x-2..x+2, gy transposed; >> 3, clamped. Rows and columns 2 .. size-3.
void CGrad::GradMagDir5x3RGB(CImage& src, CImage& magnitude, CImage& direction) {
    const int w0 = src.GetWidth(), h0 = src.GetHeight();
    if (!magnitude.Reallocate(alignedWidth(w0), h0, 16, 0) ||
        !direction.Reallocate(alignedWidth(w0), h0, 8, 0))
        return;
    if (src.GetBitCount() != 24)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    const int x0 = 2, x1 = w - 3, y0 = 2, y1 = h - 3;
    if (x0 > x1 || y0 > y1)
        return;
    InitGradTables(kKeyClamped, 16);
    RowTable<const BYTE> srcRows(src);
    RowTable<uint16_t> magRows(magnitude);
    RowTable<BYTE> dirRows(direction);
    const size_t n = static_cast<size_t>(w);
    std::vector<uint16_t> sums(n * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict p = srcRows[y];
        uint16_t* __restrict s = sums.data() + static_cast<size_t>(y) * n;
        for (int x = 0; x < w; ++x)
            s[x] = static_cast<uint16_t>(p[3 * x] + p[3 * x + 1] + p[3 * x + 2]);
    }
    std::vector<int> gx(n), gy(n);
    for (int y = y0; y <= y1; ++y) {
        const uint16_t* __restrict a = sums.data() + static_cast<size_t>(y - 2) * n;
        const uint16_t* __restrict u = a + n;
        const uint16_t* __restrict c = u + n;
        const uint16_t* __restrict d = c + n;
        const uint16_t* __restrict e = d + n;
        int* __restrict px = gx.data();
        int* __restrict py = gy.data();
        for (int x = x0; x <= x1; ++x) {
            px[x] = 2 * (u[x + 1] - u[x - 1]) + 4 * (c[x + 2] - c[x - 2]) + (c[x + 1] - c[x - 1]) +
                    2 * (d[x + 1] - d[x - 1]);
            py[x] = 2 * (d[x - 1] - u[x - 1]) + 4 * (e[x] - a[x]) + (d[x] - u[x]) + 2 * (d[x + 1] - u[x + 1]);
        }
        lookupRow<3, false>(px, py, x0, x1, m_pMagTable, m_pDirTable, magRows[y], dirRows[y]);
    }
}
