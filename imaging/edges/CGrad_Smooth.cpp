// The two in-place 5 x 5 smoothing filters of the gradient object: the integer Gaussian (weights summing
// to 128) and the flat gradient smoothing (centre weight 8, others 1, sum 32).
#include "CGrad.h"

#include "ImageAccess.h"
#include "QuindleColour.h"

#include <cstring>
#include <vector>

using quindle::imaging::forEachBlocked;
using quindle::imaging::RowTable;

namespace {

// Original copies of the two rows above the one being written, so the filters can work in place with
// two row buffers instead of a copy of the image.
template <typename T> class RowHistory {
public:
    explicit RowHistory(int width) : m_buf(static_cast<size_t>(width) * 2), m_width(width) {}
    // Rows y - 2 and y - 1 as they were before being written.
    const T* up2() const { return m_buf.data() + m_slot * m_width; }
    const T* up1() const { return m_buf.data() + (1 - m_slot) * m_width; }
    void seed(const T* row0, const T* row1) {
        m_slot = 0;
        std::memcpy(m_buf.data(), row0, sizeof(T) * m_width);
        std::memcpy(m_buf.data() + m_width, row1, sizeof(T) * m_width);
    }
    // Row y (still original) becomes the new y - 1; the old y - 2 is dropped.
    void push(const T* row) {
        std::memcpy(m_buf.data() + m_slot * m_width, row, sizeof(T) * m_width);
        m_slot = 1 - m_slot;
    }

private:
    std::vector<T> m_buf;
    int m_width;
    int m_slot = 0;
};

// Gaussian rows 2 .. h-3 of one image of pixel type T with accumulator Acc. The kernel is symmetric both
// ways, so the rows y +- 2 and y +- 1 are folded first (A, B, C) and each output is
//   P2[x-2] + P2[x+2] + P1[x-1] + P1[x+1] + P0[x]
// with P2 = 2A + 3B + 4C, P1 = 3A + 7B + 10C, P0 = 4A + 10B + 12C (the kernel's columns).
template <typename T, typename Acc>
__attribute__((noinline)) void
gaussianFold(const T* __restrict a0, const T* __restrict b0, const T* __restrict c, const T* __restrict b1,
             const T* __restrict a1, Acc* __restrict q0, Acc* __restrict q1, Acc* __restrict q2, int w) {
    forEachBlocked(0, w - 1, [&](int x) {
        const Acc a = static_cast<Acc>(a0[x] + a1[x]);
        const Acc b = static_cast<Acc>(b0[x] + b1[x]);
        const Acc cc = c[x];
        q2[x] = static_cast<Acc>(2 * a + 3 * b + 4 * cc);
        q1[x] = static_cast<Acc>(3 * a + 7 * b + 10 * cc);
        q0[x] = static_cast<Acc>(4 * a + 10 * b + 12 * cc);
    });
}

template <typename T, typename Acc>
__attribute__((noinline)) void gaussianWrite(const Acc* __restrict q0, const Acc* __restrict q1,
                                             const Acc* __restrict q2, T* __restrict out, int w) {
    forEachBlocked(2, w - 3, [&](int x) {
        out[x] = static_cast<T>((q2[x - 2] + q2[x + 2] + q1[x - 1] + q1[x + 1] + q0[x]) >> 7);
    });
}

template <typename T, typename Acc> void gaussian5x5(CImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 5 || h < 5)
        return;
    RowTable<T> rows(image);
    RowHistory<T> history(w);
    history.seed(rows[0], rows[1]);
    std::vector<Acc> p0(static_cast<size_t>(w)), p1(static_cast<size_t>(w)), p2(static_cast<size_t>(w));
    for (int y = 2; y <= h - 3; ++y) {
        gaussianFold<T, Acc>(history.up2(), history.up1(), rows[y], rows[y + 1], rows[y + 2], p0.data(),
                             p1.data(), p2.data(), w);
        history.push(rows[y]);
        gaussianWrite<T, Acc>(p0.data(), p1.data(), p2.data(), rows[y], w);
    }
}

__attribute__((noinline)) void columnSums5(const BYTE* __restrict r0, const BYTE* __restrict r1,
                                           const BYTE* __restrict r2, const BYTE* __restrict r3,
                                           const BYTE* __restrict r4, uint16_t* __restrict s, int w) {
    forEachBlocked(0, w - 1,
                   [&](int x) { s[x] = static_cast<uint16_t>(r0[x] + r1[x] + r2[x] + r3[x] + r4[x]); });
}

// The centre was counted once in the box sum; 7 more make its weight 8.
__attribute__((noinline)) void gradientSmoothWrite(const uint16_t* __restrict s, BYTE* __restrict out,
                                                   int w) {
    forEachBlocked(2, w - 3, [&](int x) {
        out[x] = static_cast<BYTE>((s[x - 2] + s[x - 1] + s[x] + s[x + 1] + s[x + 2] + 7 * out[x]) >> 5);
    });
}

// Gradient smoothing of an 8-bit image: column sums of five rows, then a sum of five columns.
void gradientSmooth5x5(CImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w < 5 || h < 5)
        return;
    RowTable<BYTE> rows(image);
    RowHistory<BYTE> history(w);
    history.seed(rows[0], rows[1]);
    std::vector<uint16_t> colSum(static_cast<size_t>(w));
    for (int y = 2; y <= h - 3; ++y) {
        columnSums5(history.up2(), history.up1(), rows[y], rows[y + 1], rows[y + 2], colSum.data(), w);
        history.push(rows[y]);
        gradientSmoothWrite(colSum.data(), rows[y], w);
    }
}

} // namespace

void CGrad::DoGaussianSmooth(CImage& image) {
    switch (image.GetBitCount()) {
    case 8:
        gaussian5x5<BYTE, uint16_t>(image);
        break;
    case 16:
        gaussian5x5<uint16_t, uint32_t>(image);
        break;
    case 24: {
        CImage red, green, blue;
        Split_Image_RGB(image, red, green, blue);
        gaussian5x5<BYTE, uint16_t>(red);
        gaussian5x5<BYTE, uint16_t>(green);
        gaussian5x5<BYTE, uint16_t>(blue);
        Combine_Images_2RGB(red, green, blue, image);
        break;
    }
    default:
        break;
    }
}

void CGrad::DoGradientSmooth(CImage& image) {
    if (image.GetBitCount() == 8)
        gradientSmooth5x5(image);
}
