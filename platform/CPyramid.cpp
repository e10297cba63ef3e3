// Gaussian and Laplacian pyramid levels of 8-, 24- and 32-bit images. Reduction is the 5-tap binomial
// filter (1 4 6 4 1) / 16 per axis with mirrored borders (sample -1 is sample 1), kept at every second
// pixel; expansion interpolates the coarse level with (1 6 1) / 8 at even and (4 4) / 8 at odd positions.
// Both run separably, vertically first, in integers.
#include "CPyramid.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Mirrors an index into 0 .. n - 1 (n >= 1) without repeating the edge sample: -1 -> 1, n -> n - 2.
inline int mirror(int i, int n) {
    if (n == 1)
        return 0;
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * (n - 1) - i;
    return i;
}

inline int supportedChannels(int bits) {
    return bits == 8 ? 1 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
}

// Reduction of one level: for each output row the five source rows are summed vertically (1 4 6 4 1,
// at most 16 x 255 per element), then the sums are split into even and odd pixels, padded by one
// mirrored pixel at each end, so that the horizontal taps read contiguous arrays: output i takes
// E[i-1] + 4 O[i-1] + 6 E[i] + 4 O[i] + E[i+1] (at most 65,280, still 16 bits).
template <int C> void reduceLevel(const CImage& src, CImage& dst) {
    const int w = src.GetWidth(), h = src.GetHeight();
    const int ow = (w + 1) / 2, oh = (h + 1) / 2;
    dst.Reallocate(ow, oh, src.GetBitCount());
    quindle::imaging::carryPaletteAndResolution(src, dst);
    const quindle::imaging::RowTable<const BYTE> in(src);
    const quindle::imaging::RowTable<BYTE> out(dst);
    std::vector<uint16_t> col(static_cast<size_t>(w) * C);
    // even[p + 1] is pixel 2p (p = -1 .. ow), odd[p + 1] pixel 2p + 1 (p = -1 .. ow - 1), mirrored past
    // the ends.
    std::vector<uint16_t> even(static_cast<size_t>(ow + 2) * C), odd(static_cast<size_t>(ow + 1) * C);
    const int oddInner = w / 2; // odd pixels inside the row
    for (int j = 0; j < oh; ++j) {
        const BYTE* __restrict r0 = in[mirror(2 * j - 2, h)];
        const BYTE* __restrict r1 = in[mirror(2 * j - 1, h)];
        const BYTE* __restrict r2 = in[mirror(2 * j, h)];
        const BYTE* __restrict r3 = in[mirror(2 * j + 1, h)];
        const BYTE* __restrict r4 = in[mirror(2 * j + 2, h)];
        uint16_t* __restrict v = col.data();
        for (int i = 0; i < w * C; ++i)
            v[i] = static_cast<uint16_t>(r0[i] + r4[i] + 4 * (r1[i] + r3[i]) + 6 * r2[i]);

        uint16_t* __restrict e = even.data();
        uint16_t* __restrict o = odd.data();
        for (int p = 0; p < ow; ++p)
            for (int c = 0; c < C; ++c)
                e[(p + 1) * C + c] = v[2 * p * C + c];
        for (int p = 0; p < oddInner; ++p)
            for (int c = 0; c < C; ++c)
                o[(p + 1) * C + c] = v[(2 * p + 1) * C + c];
        for (int c = 0; c < C; ++c) {
            e[c] = v[mirror(-2, w) * C + c];
            e[(ow + 1) * C + c] = v[mirror(2 * ow, w) * C + c];
            o[c] = v[mirror(-1, w) * C + c];
            if (oddInner < ow)
                o[ow * C + c] = v[mirror(2 * ow - 1, w) * C + c];
        }
        BYTE* __restrict d = out[j];
        const uint16_t* __restrict em = even.data();         // E[i - 1]
        const uint16_t* __restrict e0 = even.data() + C;     // E[i]
        const uint16_t* __restrict ep = even.data() + 2 * C; // E[i + 1]
        const uint16_t* __restrict om = odd.data();          // O[i - 1]
        const uint16_t* __restrict o0 = odd.data() + C;      // O[i]
        for (int i = 0; i < ow * C; ++i) {
            const uint16_t sum = static_cast<uint16_t>(em[i] + ep[i] + 4 * (om[i] + o0[i]) + 6 * e0[i]);
            d[i] = static_cast<BYTE>((sum + 128u) >> 8);
        }
    }
}

// fine - expand(coarse) + 128, kept to 0 .. 255, into dst (re-made to fine's size and depth). Per fine
// row the coarse rows are first interpolated vertically at the coarse width (1 6 1 at even rows, 4 4 at
// odd ones, times 8), padded by one sample each side (mirrored on the left, repeated on the right), then
// horizontally into the expanded row (times 64, rounded), which is subtracted in one pass.
template <int C> void laplacianLevel(const CImage& fine, const CImage& coarse, CImage& dst) {
    const int fw = fine.GetWidth(), fh = fine.GetHeight();
    const int cw = coarse.GetWidth(), ch = coarse.GetHeight();
    dst.Reallocate(fw, fh, fine.GetBitCount());
    quindle::imaging::carryPaletteAndResolution(fine, dst);
    const quindle::imaging::RowTable<const BYTE> fin(fine);
    const quindle::imaging::RowTable<const BYTE> in(coarse);
    const quindle::imaging::RowTable<BYTE> out(dst);
    std::vector<int16_t> vpad(static_cast<size_t>(cw + 2) * C);
    // The expanded row; a fine level of odd width leaves its last odd output unused.
    std::vector<int16_t> upRow(static_cast<size_t>(2 * cw) * C);
    for (int y = 0; y < fh; ++y) {
        const int j = y >> 1;
        int16_t* __restrict v = vpad.data() + C;
        const BYTE* __restrict mid = in[std::min(j, ch - 1)];
        const BYTE* __restrict next = in[std::min(j + 1, ch - 1)];
        if (y & 1) {
            for (int i = 0; i < cw * C; ++i)
                v[i] = static_cast<int16_t>(4 * (mid[i] + next[i]));
        } else {
            const BYTE* __restrict prev = in[mirror(j - 1, ch)];
            for (int i = 0; i < cw * C; ++i)
                v[i] = static_cast<int16_t>(prev[i] + 6 * mid[i] + next[i]);
        }
        for (int c = 0; c < C; ++c) {
            v[-C + c] = v[mirror(-1, cw) * C + c];
            v[cw * C + c] = v[(cw - 1) * C + c];
        }
        int16_t* __restrict up = upRow.data();
        for (int i = 0; i < cw; ++i)
            for (int c = 0; c < C; ++c) {
                const int k = i * C + c;
                up[2 * i * C + c] = static_cast<int16_t>((v[k - C] + 6 * v[k] + v[k + C] + 32) >> 6);
                up[(2 * i + 1) * C + c] = static_cast<int16_t>((4 * (v[k] + v[k + C]) + 32) >> 6);
            }
        const BYTE* __restrict g = fin[y];
        BYTE* __restrict d = out[y];
        for (int i = 0; i < fw * C; ++i)
            d[i] = static_cast<BYTE>(std::clamp(g[i] - up[i] + 128, 0, 255));
    }
}

int levelsThatFit(int levels, int w, int h) {
    int n = 1;
    while (n < levels && (w > 1 || h > 1)) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        ++n;
    }
    return n;
}

} // namespace

CPyramid::CPyramid(int levels, const CImage& image) {
    const bool usable =
        supportedChannels(image.GetBitCount()) && image.GetWidth() > 0 && image.GetHeight() > 0;
    m_count = usable ? levelsThatFit(levels, image.GetWidth(), image.GetHeight()) : 1;
    m_levels = new CImage[m_count];
    m_levels[0] = image;
}

CPyramid::CPyramid(int levels, int width, int height, int /*flag*/) {
    m_count = std::max(levels, 1);
    m_levels = new CImage[m_count];
    const int w = std::max(width, 1), h = std::max(height, 1);
    for (int k = 0; k < m_count; ++k) {
        // The last coordinate divided by 2^k, rounded half away from zero, is the last pixel.
        const int shift = std::min(k, 30), half = shift ? 1 << (shift - 1) : 0;
        m_levels[k].Reallocate(((w - 1 + half) >> shift) + 1, ((h - 1 + half) >> shift) + 1, 8);
        m_levels[k].Set(0);
    }
}

CPyramid::~CPyramid() {
    delete[] m_levels;
}

bool CPyramid::MakeGaussian() {
    if (m_state == State::Laplacian)
        m_levels[0] = std::move(m_source);
    const int channels = supportedChannels(m_levels[0].GetBitCount());
    if (!channels || !m_levels[0].GetBits())
        return false;
    for (int k = 1; k < m_count; ++k) {
        switch (channels) {
        case 1:
            reduceLevel<1>(m_levels[k - 1], m_levels[k]);
            break;
        case 3:
            reduceLevel<3>(m_levels[k - 1], m_levels[k]);
            break;
        default:
            reduceLevel<4>(m_levels[k - 1], m_levels[k]);
            break;
        }
    }
    m_state = State::Gaussian;
    return true;
}

bool CPyramid::MakeLaplacian(CPyramid* other) {
    if (m_state != State::Gaussian && !MakeGaussian())
        return false;
    CPyramid* into = other ? other : this;
    if (into != this) {
        delete[] into->m_levels;
        into->m_count = m_count;
        into->m_levels = new CImage[m_count];
        into->m_levels[m_count - 1] = m_levels[m_count - 1];
        into->m_source = m_levels[0];
    }
    const int channels = supportedChannels(m_levels[0].GetBitCount());
    // Finest first, so each level is expanded from a coarser level that is still Gaussian.
    for (int k = 0; k + 1 < m_count; ++k) {
        CImage lap;
        switch (channels) {
        case 1:
            laplacianLevel<1>(m_levels[k], m_levels[k + 1], lap);
            break;
        case 3:
            laplacianLevel<3>(m_levels[k], m_levels[k + 1], lap);
            break;
        default:
            laplacianLevel<4>(m_levels[k], m_levels[k + 1], lap);
            break;
        }
        if (k == 0 && into == this)
            m_source = std::move(m_levels[0]);
        into->m_levels[k] = std::move(lap);
    }
    into->m_state = m_count > 1 ? State::Laplacian : State::Gaussian;
    return true;
}
