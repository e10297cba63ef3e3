// Gradient kinds 0 to 8 of the Canny detector: small integer kernels give the components gx (right minus
// left) and gy (lower minus upper), and the gradient tables turn them into a 16-bit magnitude and a
// 16-sector direction. Each kind works a row at a time: a vectorisable pass for the components, then the
// table lookups.
#include "CGrad.h"

#include "BandRows.h"
#include "ImageAccess.h"
#include "imaging/edges/CGrad_Kind4Rows.h"

#include <algorithm>
#include <type_traits>
#include <vector>

using quindle::imaging::alignedWidth;
using quindle::imaging::extractBand;
using quindle::imaging::RowTable;

namespace {

// Every kernel reads the rows y-2 .. y+3 around the output row y as a (y-2), u (y-1), c (y), d (y+1),
// e (y+2) and f (y+3), and gives the components at column x. Before the shift the components stay within
// 16 bits: the largest is kind 2's 97 x 255 = 24,735.

// Kinds 0 and 1: 3 x 3, gx rows [-A 0 A], [-B 0 B], [-A 0 A].
template <int A, int B> struct Sym3 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T*, const T* u, const T* c, const T* d, const T*,
                                                 const T*, int x, int& gx, int& gy) {
        gx = A * (u[x + 1] - u[x - 1]) + B * (c[x + 1] - c[x - 1]) + A * (d[x + 1] - d[x - 1]);
        gy = A * (d[x - 1] - u[x - 1]) + B * (d[x] - u[x]) + A * (d[x + 1] - u[x + 1]);
    }
};

// Kinds 2 and 3: 5 x 5 with symmetric rows; row i of gx is [-O -I 0 I O] where the inner weights I run
// (I0 I1 I2 I1 I0) over rows y-2..y+2 and the outer weights O run (O0 O1 O2 O1 O0).
template <int I0, int I1, int I2, int O0, int O1, int O2> struct Sym5 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T* a, const T* u, const T* c, const T* d, const T* e,
                                                 const T*, int x, int& gx, int& gy) {
        gx = I0 * (a[x + 1] - a[x - 1]) + O0 * (a[x + 2] - a[x - 2]) + I1 * (u[x + 1] - u[x - 1]) +
             O1 * (u[x + 2] - u[x - 2]) + I2 * (c[x + 1] - c[x - 1]) + O2 * (c[x + 2] - c[x - 2]) +
             I1 * (d[x + 1] - d[x - 1]) + O1 * (d[x + 2] - d[x - 2]) + I0 * (e[x + 1] - e[x - 1]) +
             O0 * (e[x + 2] - e[x - 2]);
        gy = I0 * (d[x - 2] - u[x - 2]) + O0 * (e[x - 2] - a[x - 2]) + I1 * (d[x - 1] - u[x - 1]) +
             O1 * (e[x - 1] - a[x - 1]) + I2 * (d[x] - u[x]) + O2 * (e[x] - a[x]) +
             I1 * (d[x + 1] - u[x + 1]) + O1 * (e[x + 1] - a[x + 1]) + I0 * (d[x + 2] - u[x + 2]) +
             O0 * (e[x + 2] - a[x + 2]);
    }
};

// Kind 4: the round 4 x 4 window over columns x-1..x+2 and rows y-1..y+2, gx rows [0 -1 1 0],
// [-3 -1 1 3], [-3 -1 1 3], [0 -1 1 0].
struct Round4x4 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T*, const T* u, const T* c, const T* d, const T* e,
                                                 const T*, int x, int& gx, int& gy) {
        gx = (u[x + 1] - u[x]) + 3 * (c[x + 2] - c[x - 1]) + (c[x + 1] - c[x]) + 3 * (d[x + 2] - d[x - 1]) +
             (d[x + 1] - d[x]) + (e[x + 1] - e[x]);
        gy = (d[x - 1] - c[x - 1]) + 3 * (e[x] - u[x]) + (d[x] - c[x]) + 3 * (e[x + 1] - u[x + 1]) +
             (d[x + 1] - c[x + 1]) + (d[x + 2] - c[x + 2]);
    }
};

// Kind 5: rows y and y+1 of [-1 -2 2 1] over columns x-1..x+2; gy the same down columns x and x+1.
struct Cross4x4 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T*, const T* u, const T* c, const T* d, const T* e,
                                                 const T*, int x, int& gx, int& gy) {
        gx = 2 * (c[x + 1] - c[x]) + (c[x + 2] - c[x - 1]) + 2 * (d[x + 1] - d[x]) + (d[x + 2] - d[x - 1]);
        gy = 2 * (d[x] - c[x]) + (e[x] - u[x]) + 2 * (d[x + 1] - c[x + 1]) + (e[x + 1] - u[x + 1]);
    }
};

// Kind 7: rows y-1..y+1 weighted 1, 2, 1 of [-1 -2 0 2 1] over columns x-2..x+2; gy transposed.
struct Line5x3 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T* a, const T* u, const T* c, const T* d, const T* e,
                                                 const T*, int x, int& gx, int& gy) {
        gx = 2 * (u[x + 1] - u[x - 1]) + (u[x + 2] - u[x - 2]) + 4 * (c[x + 1] - c[x - 1]) +
             2 * (c[x + 2] - c[x - 2]) + 2 * (d[x + 1] - d[x - 1]) + (d[x + 2] - d[x - 2]);
        gy = 2 * (d[x - 1] - u[x - 1]) + (e[x - 1] - a[x - 1]) + 4 * (d[x] - u[x]) + 2 * (e[x] - a[x]) +
             2 * (d[x + 1] - u[x + 1]) + (e[x + 1] - a[x + 1]);
    }
};

// Kind 8: rows y and y+1 of [-1 -2 -4 4 2 1] over columns x-2..x+3; gy the same down columns x and x+1
// over rows y-2..y+3.
struct Cross6x6 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T* a, const T* u, const T* c, const T* d, const T* e,
                                                 const T* f, int x, int& gx, int& gy) {
        gx = 4 * (c[x + 1] - c[x]) + 2 * (c[x + 2] - c[x - 1]) + (c[x + 3] - c[x - 2]) +
             4 * (d[x + 1] - d[x]) + 2 * (d[x + 2] - d[x - 1]) + (d[x + 3] - d[x - 2]);
        gy = 4 * (d[x] - c[x]) + 2 * (e[x] - u[x]) + (f[x] - a[x]) + 4 * (d[x + 1] - c[x + 1]) +
             2 * (e[x + 1] - u[x + 1]) + (f[x + 1] - a[x + 1]);
    }
};

// The colour form of kind 7: one gradient of the channel sums, gx rows [0 -2 0 2 0], [-4 -1 0 1 4],
// [0 -2 0 2 0] over columns x-2..x+2, gy transposed.
struct SumLine5x3 {
    template <typename T>
    [[gnu::always_inline]] static inline void at(const T* a, const T* u, const T* c, const T* d, const T* e,
                                                 const T*, int x, int& gx, int& gy) {
        gx = 2 * (u[x + 1] - u[x - 1]) + 4 * (c[x + 2] - c[x - 2]) + (c[x + 1] - c[x - 1]) +
             2 * (d[x + 1] - d[x - 1]);
        gy = 2 * (d[x - 1] - u[x - 1]) + 4 * (e[x] - a[x]) + (d[x] - u[x]) + 2 * (d[x + 1] - u[x + 1]);
    }
};

// Components after the kind's shift (arithmetic, toward minus infinity) as a table index: wrap kinds take
// it modulo 512, the others clamp it to 0..511.
template <bool Wrap> inline int tableComponent(int v) {
    if constexpr (Wrap)
        return (v + 256) & 511;
    else
        return std::min(std::max(v + 256, 0), 511);
}

// The two table coordinates (0..511) of every pixel x0..x1 of one row. Out of line so that the restrict
// rows keep their meaning, and in blocks of a fixed width so that they vectorise (see forEachBlocked);
// every component fits 16 bits, so the vectors hold eight lanes. The table reads that follow are gathers
// and stay scalar.
template <class Kernel, int Shift, bool Wrap, typename T>
__attribute__((noinline)) void coordRow(const T* __restrict a, const T* __restrict u, const T* __restrict c,
                                        const T* __restrict d, const T* __restrict e, const T* __restrict f,
                                        int x0, int x1, int16_t* __restrict ix, int16_t* __restrict iy) {
    auto body = [&](int x) __attribute__((always_inline)) {
        int gx, gy;
        Kernel::at(a, u, c, d, e, f, x, gx, gy);
        ix[x] = static_cast<int16_t>(tableComponent<Wrap>(static_cast<int16_t>(gx) >> Shift));
        iy[x] = static_cast<int16_t>(tableComponent<Wrap>(static_cast<int16_t>(gy) >> Shift));
    };
    constexpr int kBlock = 16;
    int x = x0;
    for (; x + kBlock - 1 <= x1; x += kBlock)
        for (int k = 0; k < kBlock; ++k)
            body(x + k);
    for (; x <= x1; ++x)
        body(x);
}

void lookupRow(const int16_t* __restrict ix, const int16_t* __restrict iy, int x0, int x1,
               const uint16_t* __restrict magT, const BYTE* __restrict dirT, uint16_t* __restrict mag,
               BYTE* __restrict dir) {
    for (int x = x0; x <= x1; ++x) {
        const int idx = iy[x] * CGrad::kTableSide + ix[x];
        mag[x] = magT[idx];
        dir[x] = dirT[idx];
    }
}

// Rows y-2 .. y+3 of a row table; rows outside the image are never read by a kernel in its computed
// range, so they are given any valid row.
template <typename T> struct Window6 {
    const T* r[6];
    Window6(const RowTable<T>& rows, int y) {
        const int h = rows.height();
        for (int k = 0; k < 6; ++k) {
            const int yy = y - 2 + k;
            r[k] = rows[yy >= 0 && yy < h ? yy : y];
        }
    }
};

// Kind 6: the magnitude scaled by the brightness of the four inner pixels, (m x (S + 1024)) >> 11.
void brightnessScaleRow(const BYTE* __restrict c, const BYTE* __restrict d, int x0, int x1,
                        uint16_t* __restrict mag) {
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

// The results of a kind, sized for writing: everything the kind does not write reads 0, as in freshly
// zeroed images, without filling what it does write. The kind reports the rectangle it writes (columns
// cx0..cx1 of rows y0..y1); until it does, nothing counts as written.
class Results {
public:
    Results(CImage& mag, CImage& dir) : m_mag(mag), m_dir(dir) {}
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    // A source that is one of the results is read after the reallocation, and so must read as zero
    // there as it always did: it takes the zero-filling reallocation.
    bool reallocate(int width, int height, const CImage& src) {
        if (&src == &m_mag || &src == &m_dir)
            return m_mag.Reallocate(width, height, 16, 0) && m_dir.Reallocate(width, height, 8, 0);
        m_ready = quindle::imaging::reallocateForOverwrite(m_mag, width, height, 16) &&
                  quindle::imaging::reallocateForOverwrite(m_dir, width, height, 8);
        return m_ready;
    }
    void written(int cx0, int cx1, int y0, int y1) { m_cx0 = cx0, m_cx1 = cx1, m_y0 = y0, m_y1 = y1; }
    ~Results() {
        if (!m_ready)
            return;
        RowTable<uint16_t> mag(m_mag);
        RowTable<BYTE> dir(m_dir);
        const int w = m_mag.GetWidth();
        for (int y = 0; y < mag.height(); ++y) {
            const bool inside = y >= m_y0 && y <= m_y1 && m_cx0 <= m_cx1;
            const int a = inside ? m_cx0 : w, b = inside ? m_cx1 + 1 : w;
            std::fill(mag[y], mag[y] + a, uint16_t{0});
            std::fill(dir[y], dir[y] + a, BYTE{0});
            std::fill(mag[y] + std::min(b, w), mag[y] + w, uint16_t{0});
            std::fill(dir[y] + std::min(b, w), dir[y] + w, BYTE{0});
        }
    }

private:
    CImage& m_mag;
    CImage& m_dir;
    bool m_ready = false;
    int m_cx0 = 0, m_cx1 = -1, m_y0 = 0, m_y1 = -1;
};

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
    Results results(mag, dir);
    if (!results.reallocate(aw0, h0, src))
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
    results.written(lay.border ? 0 : x0, lay.border ? aw - 1 : x1, y0, y1);
    RowTable<uint16_t> magRows(mag);
    RowTable<BYTE> dirRows(dir);
    std::vector<int16_t> ix(static_cast<size_t>(aw)), iy(static_cast<size_t>(aw));
    // A source that is the direction result reads the rows written so far; the table loop, which takes a
    // whole row's components before it writes, keeps what that has always given.
    const bool computed = std::is_same_v<Kernel, Round4x4> && Shift == 3 && !Wrap && &src != &dir;
    // The computed kind 4 takes rows in pairs, which share four of their five source rows.
    bool pairDone = false;
    for (int y = y0; y <= y1; ++y) {
        const Window6<BYTE> win(srcRows, y);
        const BYTE* const* r = win.r;
        uint16_t* m = magRows[y];
        BYTE* d = dirRows[y];
        if (computed && pairDone) {
            pairDone = false; // written with the row above
        } else if (computed && y + 1 <= y1) {
            uint16_t* const mags[2] = {m, magRows[y + 1]};
            BYTE* const dirs[2] = {d, dirRows[y + 1]};
            const BYTE* const rows[5] = {r[1], r[2], r[3], r[4], r[5]};
            quindle::simd::kind4Rows2(rows, x0, x1, mags, dirs, g.m_pMagTable, g.m_pDirTable);
            pairDone = true;
        } else if (computed) {
            quindle::simd::kind4Row(r[1], r[2], r[3], r[4], x0, x1, m, d, g.m_pMagTable, g.m_pDirTable);
        } else {
            coordRow<Kernel, Shift, Wrap, BYTE>(r[0], r[1], r[2], r[3], r[4], r[5], x0, x1, ix.data(),
                                                iy.data());
            lookupRow(ix.data(), iy.data(), x0, x1, g.m_pMagTable, g.m_pDirTable, m, d);
        }
        if constexpr (Bright)
            brightnessScaleRow(r[2], r[3], x0, x1, m);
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
// others, else blue when it beats red, else red. Rows 1 .. h-3, columns 1 .. w-3. The channels are first
// split into bands row by row so that the kernel runs on plain rows.
void CGrad::GradMagDir4x4RGB(CImage& src, CImage& magnitude, CImage& direction) {
    const int w0 = src.GetWidth(), h0 = src.GetHeight();
    Results results(magnitude, direction);
    if (!results.reallocate(alignedWidth(w0), h0, src))
        return;
    if (src.GetBitCount() != 24)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    const int x0 = 1, x1 = w - 3, y0 = 1, y1 = h - 3;
    if (x0 > x1 || y0 > y1)
        return;
    InitGradTables(kKeyClamped, 16);
    results.written(x0, x1, y0, y1);
    // The bands of the four source rows an output row reads, split as the rows come into reach: a
    // ring of four rows per band.
    const size_t n = static_cast<size_t>(w);
    std::vector<BYTE> ring(12 * n);
    auto bandRow = [&](int ch, int y) { return ring.data() + (static_cast<size_t>(y & 3) * 3 + ch) * n; };
    RowTable<const BYTE> srcRows(src);
    auto split = [&](int y) {
        quindle::simd::splitBands3(srcRows[y], bandRow(0, y), bandRow(1, y), bandRow(2, y), n);
    };
    for (int y = y0 - 1; y < y0 + 2; ++y)
        split(y);
    RowTable<uint16_t> magRows(magnitude);
    RowTable<BYTE> dirRows(direction);
    for (int y = y0; y <= y1; ++y) {
        split(y + 2);
        const BYTE* rows[3][4];
        for (int ch = 0; ch < 3; ++ch)
            for (int k = 0; k < 4; ++k)
                rows[ch][k] = bandRow(ch, y - 1 + k);
        quindle::simd::kind4RowRgb(rows, x0, x1, magRows[y], dirRows[y], m_pMagTable, m_pDirTable);
    }
}

// One gradient of the channel sum (0..765) of each pixel; >> 3, clamped. Rows and columns 2 .. size-3.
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
    std::vector<int16_t> ix(n), iy(n);
    for (int y = y0; y <= y1; ++y) {
        const uint16_t* a = sums.data() + static_cast<size_t>(y - 2) * n;
        coordRow<SumLine5x3, 3, false, uint16_t>(a, a + n, a + 2 * n, a + 3 * n, a + 4 * n, a, x0, x1,
                                                 ix.data(), iy.data());
        lookupRow(ix.data(), iy.data(), x0, x1, m_pMagTable, m_pDirTable, magRows[y], dirRows[y]);
    }
}
