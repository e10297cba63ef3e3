// Gradient image types of the filter interface that are not Canny gradient kinds: in-place difference,
// Sobel, Prewitt and morphological gradients, the compass operators and the three table operators, with
// the dispatch by type number.
#include "CGrad.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using quindle::imaging::fillFrame;
using quindle::imaging::hasByteRows;
using quindle::imaging::readableSource;
using quindle::imaging::RowTable;

namespace {

// The source of an operator that reallocates its results: a copy when the caller passed the source as
// one of the results, so the reallocation cannot pull the pixels away.
const CImage& stableSource(const CImage& src, const CImage& a, const CImage& b, CImage& holder) {
    return readableSource(src, holder, &src == &a || &src == &b);
}

inline int absDiff(int a, int b) {
    return std::abs(a - b);
}

// The compass rule: of the four opposite pairs (d[i], d[i + 4]) the largest difference wins (the first on
// ties; a difference of 0 never wins), coded i + 4 when d[i + 4] is the larger, else i.
inline void compassPick(const int d[8], int& diff, int& code) {
    diff = 0;
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const int a = d[i + 4] - d[i];
        const int m = std::abs(a);
        if (m > diff) {
            diff = m;
            code = a > 0 ? i + 4 : i;
        }
    }
}

} // namespace

// 8-bit: dark edges on white through the key-10 table, the outer frame kept. 24-bit: the image becomes
// 8-bit with bright edges on black through the key-0 table, results below the threshold 0.
void CGrad::GradImgCentralDiff(CImage& img, int threshold, int channelMask) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (img.GetBitCount() == 8) {
        if (w < 3 || h < 3)
            return;
        InitThresholdSqrtTable(threshold);
        const CImage copy(img);
        RowTable<const BYTE> s(copy);
        RowTable<BYTE> out(img);
        const BYTE* table = m_pByteTable;
        for (int y = 1; y <= h - 2; ++y) {
            const BYTE* __restrict u = s[y - 1];
            const BYTE* __restrict c = s[y];
            const BYTE* __restrict d = s[y + 1];
            BYTE* __restrict o = out[y];
            for (int x = 1; x <= w - 2; ++x) {
                const int gx = 2 * (c[x + 1] - c[x - 1]);
                const int gy = 2 * (d[x] - u[x]);
                const int dg = u[x + 1] - d[x - 1];
                const int idx = std::min(std::max(gx * gx + gy * gy, 8 * dg * dg), 65535);
                o[x] = table[idx];
            }
        }
    } else if (img.GetBitCount() == 24) {
        InitSqrtTable();
        const CImage copy(img);
        if (!img.Reallocate(w, h, 8, 0))
            return;
        RowTable<const BYTE> s(copy);
        RowTable<BYTE> out(img);
        const BYTE* table = m_pByteTable;
        for (int y = 0; y < h; ++y) {
            const BYTE* c = s[y];
            const BYTE* u = y > 0 ? s[y - 1] : nullptr;
            const BYTE* d = y < h - 1 ? s[y + 1] : nullptr;
            BYTE* __restrict o = out[y];
            for (int x = 0; x < w; ++x) {
                int gh = 0, gv = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    if (!(channelMask & (1 << ch)))
                        continue;
                    if (x > 0 && x < w - 1)
                        gh += absDiff(c[3 * (x + 1) + ch], c[3 * (x - 1) + ch]);
                    if (u && d)
                        gv += absDiff(d[3 * x + ch], u[3 * x + ch]);
                }
                const int m2 = gh * gh + gv * gv;
                const int v = m2 < 65535 ? table[m2] : 255;
                o[x] = static_cast<BYTE>(v < threshold ? 0 : v);
            }
        }
    }
}

// Sobel over a 5 x 5 reach (columns x +- 2, rows y +- 2) through the key-1 table, about
// sqrt((gx^2 + gy^2) / 8); a two-pixel frame becomes 0. The parameter is not used.
void CGrad::GradImgSobelWide(CImage& img, int /*param*/) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    InitSqrtTwiceTable();
    const CImage copy(img);
    RowTable<const BYTE> s(copy);
    RowTable<BYTE> out(img);
    const BYTE* table = m_pByteTable;
    for (int y = 2; y <= h - 3; ++y) {
        const BYTE* __restrict a = s[y - 2];
        const BYTE* __restrict u = s[y - 1];
        const BYTE* __restrict c = s[y];
        const BYTE* __restrict d = s[y + 1];
        const BYTE* __restrict e = s[y + 2];
        BYTE* __restrict o = out[y];
        for (int x = 2; x <= w - 3; ++x) {
            const int gx = 2 * (c[x + 2] - c[x - 2]) + (u[x + 2] - u[x - 2]) + (d[x + 2] - d[x - 2]);
            const int gy = 2 * (e[x] - a[x]) + (e[x - 1] - a[x - 1]) + (e[x + 1] - a[x + 1]);
            o[x] = table[std::min((gx * gx + gy * gy) >> 4, 32767)];
        }
    }
    fillFrame<BYTE>(img, w, 2, 0);
}

void CGrad::AbsDiffLine(const BYTE* source, int sourceStep, BYTE* target, int targetStep, int n, int k) {
    if (n <= 0 || k < 0)
        return;
    for (int i = k; i <= n - 1 - k; ++i)
        target[static_cast<ptrdiff_t>(i) * targetStep] =
            static_cast<BYTE>(absDiff(source[static_cast<ptrdiff_t>(i + k) * sourceStep],
                                      source[static_cast<ptrdiff_t>(i - k) * sourceStep]));
    target[0] = 0;
    target[static_cast<ptrdiff_t>(n - 1) * targetStep] = 0;
}

// Central absolute differences along rows and columns, through the key-0 table; results below the
// threshold become 0.
void CGrad::GradImgAbsDiff(CImage& img, int threshold) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    InitSqrtTable();
    const CImage copy(img);
    RowTable<const BYTE> s(copy);
    RowTable<BYTE> out(img);
    std::vector<BYTE> dx(static_cast<size_t>(w));
    const BYTE* table = m_pByteTable;
    for (int y = 0; y < h; ++y) {
        AbsDiffLine(s[y], 1, dx.data(), 1, w, 1);
        // The column differences of AbsDiffLine, taken a row at a time: 0 in the first and last row.
        const BYTE* u = y > 0 && y < h - 1 ? s[y - 1] : nullptr;
        const BYTE* d = u ? s[y + 1] : nullptr;
        BYTE* __restrict o = out[y];
        for (int x = 0; x < w; ++x) {
            const int gy = u ? absDiff(d[x], u[x]) : 0;
            const int v = table[std::min(dx[x] * dx[x] + gy * gy, 65530)];
            o[x] = static_cast<BYTE>(v < threshold ? 0 : v);
        }
    }
}

// Local range over the window of columns x-2..x and rows y..y+2 (the first column and the bottom row
// repeated beyond the image). The parameter is not used.
void CGrad::GradImgMorph(CImage& img, int /*param*/) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const size_t n = static_cast<size_t>(w);
    std::vector<BYTE> rowMin(n * static_cast<size_t>(h)), rowMax(n * static_cast<size_t>(h));
    RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict p = rows[y];
        BYTE* __restrict mn = rowMin.data() + static_cast<size_t>(y) * n;
        BYTE* __restrict mx = rowMax.data() + static_cast<size_t>(y) * n;
        for (int x = 0; x < w; ++x) {
            const BYTE a = p[std::max(x - 2, 0)], b = p[std::max(x - 1, 0)], c = p[x];
            mn[x] = std::min({a, b, c});
            mx[x] = std::max({a, b, c});
        }
    }
    for (int y = 0; y < h; ++y) {
        const size_t r0 = static_cast<size_t>(y) * n;
        const size_t r1 = static_cast<size_t>(std::min(y + 1, h - 1)) * n;
        const size_t r2 = static_cast<size_t>(std::min(y + 2, h - 1)) * n;
        BYTE* __restrict o = rows[y];
        for (int x = 0; x < w; ++x) {
            const int hi = std::max({rowMax[r0 + x], rowMax[r1 + x], rowMax[r2 + x]});
            const int lo = std::min({rowMin[r0 + x], rowMin[r1 + x], rowMin[r2 + x]});
            o[x] = static_cast<BYTE>(hi - lo);
        }
    }
}

// Prewitt components >> 2 through the key-5 table (twice the length, at most 255); the outer frame is
// kept. The parameter is not used.
void CGrad::GradImgPrewitt(CImage& img, int /*param*/) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    InitDoubledMagTable();
    const CImage copy(img);
    RowTable<const BYTE> s(copy);
    RowTable<BYTE> out(img);
    const BYTE* table = m_pByteTable;
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* __restrict u = s[y - 1];
        const BYTE* __restrict c = s[y];
        const BYTE* __restrict d = s[y + 1];
        BYTE* __restrict o = out[y];
        for (int x = 1; x <= w - 2; ++x) {
            const int dx = ((u[x + 1] + c[x + 1] + d[x + 1]) - (u[x - 1] + c[x - 1] + d[x - 1])) >> 2;
            const int dy = ((d[x - 1] + d[x] + d[x + 1]) - (u[x - 1] + u[x] + u[x + 1])) >> 2;
            o[x] = table[TableIndex(dx, dy)];
        }
    }
}

// The largest of six absolute differences across the pixel (horizontal, vertical and falling diagonal at
// distances 1 and 2); a two-pixel frame becomes 0.
void CGrad::GradImgMaxDiff(CImage& img) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const CImage copy(img);
    RowTable<const BYTE> s(copy);
    RowTable<BYTE> out(img);
    for (int y = 2; y <= h - 3; ++y) {
        const BYTE* __restrict a = s[y - 2];
        const BYTE* __restrict u = s[y - 1];
        const BYTE* __restrict c = s[y];
        const BYTE* __restrict d = s[y + 1];
        const BYTE* __restrict e = s[y + 2];
        BYTE* __restrict o = out[y];
        for (int x = 2; x <= w - 3; ++x) {
            const int m =
                std::max({absDiff(c[x - 1], c[x + 1]), absDiff(c[x - 2], c[x + 2]), absDiff(u[x], d[x]),
                          absDiff(a[x], e[x]), absDiff(u[x - 1], d[x + 1]), absDiff(a[x - 2], e[x + 2])});
            o[x] = static_cast<BYTE>(m);
        }
    }
    fillFrame<BYTE>(img, w, 2, 0);
}

// |P(x+1, y) - P(x-1, y)|; a one-pixel frame becomes 0.
void CGrad::GradImgHorzDiff(CImage& img) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    std::vector<BYTE> line(static_cast<size_t>(w));
    for (int y = 1; y <= h - 2; ++y) {
        BYTE* __restrict o = rows[y];
        std::copy(o, o + w, line.begin());
        const BYTE* __restrict c = line.data();
        for (int x = 1; x <= w - 2; ++x)
            o[x] = static_cast<BYTE>(absDiff(c[x + 1], c[x - 1]));
    }
    fillFrame<BYTE>(img, w, 1, 0);
}

// 2 |P(x, y-1) - P(x, y+1)|, 0 below the threshold, saturated at 255 (a byte cannot hold the doubled
// differences of 128 and more); the first and last rows become 0.
void CGrad::GradImgVertDiff(CImage& img, int threshold) {
    if (!hasByteRows(img))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    const CImage copy(img);
    RowTable<const BYTE> s(copy);
    RowTable<BYTE> out(img);
    for (int y = 0; y < h; ++y) {
        BYTE* __restrict o = out[y];
        if (y == 0 || y == h - 1) {
            std::fill(o, o + w, BYTE(0));
            continue;
        }
        const BYTE* __restrict u = s[y - 1];
        const BYTE* __restrict d = s[y + 1];
        for (int x = 0; x < w; ++x) {
            const int v = 2 * absDiff(u[x], d[x]);
            o[x] = static_cast<BYTE>(v < threshold ? 0 : std::min(v, 255));
        }
    }
}

// Compass of eight sums, each a neighbour weighted 2 with its two ring neighbours weighted 1; the
// magnitude (at most 255) and the code + 1 (0 for no edge) into 8-bit images of the source size.
void CGrad::GradImgCompass3(CImage& src, CImage& magnitude, CImage& direction) {
    CImage holder;
    const CImage& s = stableSource(src, magnitude, direction, holder);
    if (!hasByteRows(s))
        return;
    const int w = s.GetWidth(), h = s.GetHeight();
    if (!magnitude.Reallocate(w, h, 8, 256) || !direction.Reallocate(w, h, 8, 256))
        return;
    RowTable<const BYTE> rows(s);
    RowTable<BYTE> mRows(magnitude), dRows(direction);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* u = rows[y - 1];
        const BYTE* c = rows[y];
        const BYTE* l = rows[y + 1];
        for (int x = 1; x <= w - 2; ++x) {
            // Ring clockwise from the upper neighbour.
            const int n[8] = {u[x], u[x + 1], c[x + 1], l[x + 1], l[x], l[x - 1], c[x - 1], u[x - 1]};
            int d[8];
            for (int k = 0; k < 8; ++k)
                d[k] = n[(k + 7) & 7] + 2 * n[k] + n[(k + 1) & 7];
            int diff, code;
            compassPick(d, diff, code);
            const int m = std::min(diff, 255);
            mRows[y][x] = static_cast<BYTE>(m);
            dRows[y][x] = static_cast<BYTE>(m ? code + 1 : 0);
        }
    }
}

// Compass of eight sums 6 r[k] + 3 r[k+1] + 2 r[k+2] over the ring from the upper-left neighbour; the
// unclamped 16-bit magnitude (image as wide as the source's stored row) and 2 x code (0 for no edge).
void CGrad::GradImgCompass623(CImage& src, CImage& magnitude, CImage& direction) {
    CImage holder;
    const CImage& s = stableSource(src, magnitude, direction, holder);
    if (!hasByteRows(s))
        return;
    const int w = s.GetWidth(), h = s.GetHeight();
    if (!magnitude.Reallocate(s.GetSpan(), h, 16, 0) || !direction.Reallocate(w, h, 8, 256))
        return;
    RowTable<const BYTE> rows(s);
    RowTable<uint16_t> mRows(magnitude);
    RowTable<BYTE> dRows(direction);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* u = rows[y - 1];
        const BYTE* c = rows[y];
        const BYTE* l = rows[y + 1];
        for (int x = 1; x <= w - 2; ++x) {
            const int r[8] = {u[x - 1], u[x], u[x + 1], c[x + 1], l[x + 1], l[x], l[x - 1], c[x - 1]};
            int d[8];
            for (int k = 0; k < 8; ++k)
                d[k] = 6 * r[k] + 3 * r[(k + 1) & 7] + 2 * r[(k + 2) & 7];
            int diff, code;
            compassPick(d, diff, code);
            mRows[y][x] = static_cast<uint16_t>(diff);
            dRows[y][x] = static_cast<BYTE>(diff ? 2 * code : 0);
        }
    }
}

// Compass of eight four-pixel sums in the 5 x 5 window (three pixels of the outer side plus the inner
// neighbour for the sides, 2 x 2 blocks for the corners); magnitude min(diff >> 1, 255), code + 1.
void CGrad::GradImgCompass5x5(CImage& src, CImage& magnitude, CImage& direction) {
    CImage holder;
    const CImage& s = stableSource(src, magnitude, direction, holder);
    if (!hasByteRows(s))
        return;
    const int w = s.GetWidth(), h = s.GetHeight();
    if (!magnitude.Reallocate(w, h, 8, 256) || !direction.Reallocate(w, h, 8, 256))
        return;
    RowTable<const BYTE> rows(s);
    RowTable<BYTE> mRows(magnitude), dRows(direction);
    for (int y = 2; y <= h - 3; ++y) {
        const BYTE* a = rows[y - 2];
        const BYTE* u = rows[y - 1];
        const BYTE* c = rows[y];
        const BYTE* l = rows[y + 1];
        const BYTE* e = rows[y + 2];
        for (int x = 2; x <= w - 3; ++x) {
            int d[8];
            d[0] = a[x - 1] + a[x] + a[x + 1] + u[x];
            d[1] = a[x + 1] + a[x + 2] + u[x + 1] + u[x + 2];
            d[2] = u[x + 2] + c[x + 2] + l[x + 2] + c[x + 1];
            d[3] = l[x + 1] + l[x + 2] + e[x + 1] + e[x + 2];
            d[4] = e[x - 1] + e[x] + e[x + 1] + l[x];
            d[5] = l[x - 2] + l[x - 1] + e[x - 2] + e[x - 1];
            d[6] = u[x - 2] + c[x - 2] + l[x - 2] + c[x - 1];
            d[7] = a[x - 2] + a[x - 1] + u[x - 2] + u[x - 1];
            int diff, code;
            compassPick(d, diff, code);
            const int m = std::min(diff >> 1, 255);
            mRows[y][x] = static_cast<BYTE>(m);
            dRows[y][x] = static_cast<BYTE>(m ? code + 1 : 0);
        }
    }
}

namespace {

// The frame of the table types 20 to 22: results reallocated to the source size first, then an 8-bit
// source is required; Comp gives (dx, dy) at (x, y) over the margin's interior.
template <class Comp>
void tableGradient(CGrad& g, CImage& src, CImage& magnitude, CImage& direction, int margin, Comp comp) {
    CImage holder;
    const CImage& s = stableSource(src, magnitude, direction, holder);
    const int w = s.GetWidth(), h = s.GetHeight();
    if (!magnitude.Reallocate(w, h, 16, 0) || !direction.Reallocate(w, h, 8, 0))
        return;
    if (s.GetBitCount() != 8)
        return;
    g.InitGradTables(CGrad::kKeyClamped, 16);
    RowTable<const BYTE> rows(s);
    RowTable<uint16_t> mRows(magnitude);
    RowTable<BYTE> dRows(direction);
    for (int y = margin; y <= h - 1 - margin; ++y) {
        uint16_t* m = mRows[y];
        BYTE* d = dRows[y];
        for (int x = margin; x <= w - 1 - margin; ++x) {
            int dx, dy;
            comp(rows, x, y, dx, dy);
            const int idx = ((dy + 256) & 511) * CGrad::kTableSide + ((dx + 256) & 511);
            m[x] = g.m_pMagTable[idx];
            d[x] = g.m_pDirTable[idx];
        }
    }
}

} // namespace

void CGrad::GradMagDirPrewitt(CImage& src, CImage& magnitude, CImage& direction) {
    tableGradient(*this, src, magnitude, direction, 1,
                  [](const RowTable<const BYTE>& r, int x, int y, int& dx, int& dy) {
                      const BYTE *u = r[y - 1], *c = r[y], *d = r[y + 1];
                      dx = ((u[x + 1] + c[x + 1] + d[x + 1]) - (u[x - 1] + c[x - 1] + d[x - 1])) >> 2;
                      dy = ((d[x - 1] + d[x] + d[x + 1]) - (u[x - 1] + u[x] + u[x + 1])) >> 2;
                  });
}

void CGrad::GradMagDirLine5(CImage& src, CImage& magnitude, CImage& direction) {
    tableGradient(*this, src, magnitude, direction, 2,
                  [](const RowTable<const BYTE>& r, int x, int y, int& dx, int& dy) {
                      const BYTE* c = r[y];
                      dx = (2 * (c[x + 2] - c[x - 2]) + c[x + 1] - c[x - 1]) >> 2;
                      dy = (2 * (r[y + 2][x] - r[y - 2][x]) + r[y + 1][x] - r[y - 1][x]) >> 2;
                  });
}

// Components along the diagonals: the column index from the rising diagonal, the row index from the
// falling one, so magnitude and direction are measured in axes turned by 45 degrees.
void CGrad::GradMagDirDiagonal(CImage& src, CImage& magnitude, CImage& direction) {
    tableGradient(*this, src, magnitude, direction, 2,
                  [](const RowTable<const BYTE>& r, int x, int y, int& dx, int& dy) {
                      dx = (r[y - 2][x + 2] + r[y - 1][x + 1] - r[y + 1][x - 1] - r[y + 2][x - 2]) >> 1;
                      dy = (r[y + 2][x + 2] + r[y + 1][x + 1] - r[y - 1][x - 1] - r[y - 2][x - 2]) >> 1;
                  });
}

bool CGrad::GradImgOfType(CImage& src, CImage& magnitude, CImage& direction, int type) {
    switch (type) {
    case 0:
        GradImgCentralDiff(src, 20, 7);
        break;
    case 1:
        GradImgSobelWide(src, 0);
        break;
    case 2:
        GradImgSobelWide(src, 40);
        break;
    case 3:
        GradImgAbsDiff(src, 30);
        break;
    case 4:
        GradImgMorph(src, 30);
        break;
    case 5:
        GradImgPrewitt(src, 30);
        break;
    case 6:
        GradImgMaxDiff(src);
        break;
    case 7:
        GradImgHorzDiff(src);
        break;
    case 8:
        GradImgVertDiff(src, 30);
        break;
    case 9:
        GradImgCompass3(src, magnitude, direction);
        break;
    case 10:
        GradImgCompass623(src, magnitude, direction);
        break;
    case 11:
        GradImgCompass5x5(src, magnitude, direction);
        break;
    case 20:
        GradMagDirPrewitt(src, magnitude, direction);
        break;
    case 21:
        GradMagDirLine5(src, magnitude, direction);
        break;
    case 22:
        GradMagDirDiagonal(src, magnitude, direction);
        break;
    case 23:
        if (src.GetBitCount() == 24)
            GradMagDir4x4RGB(src, magnitude, direction);
        else
            GradMagDir4x4(src, magnitude, direction);
        break;
    case 24:
    case 38:
        GradMagDir5x3(src, magnitude, direction);
        break;
    case 25:
        GradMagDir6x6Cross(src, magnitude, direction);
        break;
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
        GradMagDirOfKind(type - 32, src, magnitude, direction);
        break;
    default:
        return false;
    }
    return true;
}
