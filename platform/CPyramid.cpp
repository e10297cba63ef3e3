// Gaussian and Laplacian pyramid levels of 8-, 24- and 32-bit images. Reduction is the 5-tap binomial
// filter (1 4 6 4 1) / 16 per axis with mirrored borders (sample -1 is sample 1), kept at every second
// pixel; expansion interpolates the coarse level with (1 6 1) / 8 at even and (4 4) / 8 at odd positions.
// Both run separably over a ring of horizontally filtered rows, in integers.
#include "CPyramid.h"

#include "CImagePixels.h"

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

// One row of the source filtered horizontally and halved: out[i] = s[2i-2] + 4 s[2i-1] + 6 s[2i] +
// 4 s[2i+1] + s[2i+2] per channel (at most 16 x 255).
template <int C> void reduceRow(const BYTE* __restrict s, int w, uint16_t* __restrict out, int ow) {
    auto at = [&](int x, int c) { return static_cast<int>(s[mirror(x, w) * C + c]); };
    // Outputs whose five taps lie inside the row: 2i - 2 >= 0 and 2i + 2 <= w - 1.
    const int innerEnd = std::max(1, std::min(ow, (w - 3) / 2 + 1));
    for (int i = 0; i < std::min(1, ow); ++i)
        for (int c = 0; c < C; ++c)
            out[i * C + c] =
                static_cast<uint16_t>(at(2 * i - 2, c) + 4 * at(2 * i - 1, c) + 6 * at(2 * i, c) +
                                      4 * at(2 * i + 1, c) + at(2 * i + 2, c));
    for (int i = 1; i < innerEnd; ++i) {
        const BYTE* p = s + (2 * i - 2) * C;
        for (int c = 0; c < C; ++c)
            out[i * C + c] = static_cast<uint16_t>(p[c] + 4 * p[C + c] + 6 * p[2 * C + c] + 4 * p[3 * C + c] +
                                                   p[4 * C + c]);
    }
    for (int i = innerEnd; i < ow; ++i)
        for (int c = 0; c < C; ++c)
            out[i * C + c] =
                static_cast<uint16_t>(at(2 * i - 2, c) + 4 * at(2 * i - 1, c) + 6 * at(2 * i, c) +
                                      4 * at(2 * i + 1, c) + at(2 * i + 2, c));
}

template <int C> void reduceLevel(const CImage& src, CImage& dst) {
    const int w = src.GetWidth(), h = src.GetHeight();
    const int ow = (w + 1) / 2, oh = (h + 1) / 2;
    dst.Reallocate(ow, oh, src.GetBitCount());
    cimage::carryPaletteAndResolution(src, dst);
    const cimage::ConstRows in(src);
    const cimage::Rows out(dst);
    const size_t rowLen = static_cast<size_t>(ow) * C;
    // Ring of the five filtered source rows an output row needs; slot r % 5 holds source row r.
    std::vector<uint16_t> ring(5 * rowLen);
    int held[5] = {-1, -1, -1, -1, -1};
    auto filtered = [&](int r) -> const uint16_t* {
        r = mirror(r, h);
        const int slot = r % 5;
        uint16_t* buf = ring.data() + slot * rowLen;
        if (held[slot] != r) {
            reduceRow<C>(in.row(r), w, buf, ow);
            held[slot] = r;
        }
        return buf;
    };
    for (int j = 0; j < oh; ++j) {
        const uint16_t* __restrict r0 = filtered(2 * j - 2);
        const uint16_t* __restrict r1 = filtered(2 * j - 1);
        const uint16_t* __restrict r2 = filtered(2 * j);
        const uint16_t* __restrict r3 = filtered(2 * j + 1);
        const uint16_t* __restrict r4 = filtered(2 * j + 2);
        BYTE* __restrict d = out.row(j);
        for (size_t i = 0; i < rowLen; ++i) {
            const uint32_t v = uint32_t(r0[i]) + 4u * r1[i] + 6u * r2[i] + 4u * r3[i] + r4[i];
            d[i] = static_cast<BYTE>((v + 128u) >> 8);
        }
    }
}

// One coarse row expanded horizontally to fw pixels, times 8: even 2i gets c[i-1] + 6 c[i] + c[i+1],
// odd 2i+1 gets 4 c[i] + 4 c[i+1] (the last coarse sample repeated past the end).
template <int C> void expandRow(const BYTE* __restrict s, int cw, int16_t* __restrict out, int fw) {
    for (int x = 0; x < fw; ++x) {
        const int i = x >> 1;
        for (int c = 0; c < C; ++c) {
            const int mid = s[std::min(i, cw - 1) * C + c];
            int v;
            if (x & 1) {
                v = 4 * (mid + s[std::min(i + 1, cw - 1) * C + c]);
            } else {
                const int left = s[mirror(i - 1, cw) * C + c];
                const int right = s[std::min(i + 1, cw - 1) * C + c];
                v = left + 6 * mid + right;
            }
            out[x * C + c] = static_cast<int16_t>(v);
        }
    }
}

// fine becomes fine - expand(coarse) + 128, kept to 0 .. 255, in place (dst may be fine itself).
template <int C> void laplacianLevel(const CImage& fine, const CImage& coarse, CImage& dst) {
    const int fw = fine.GetWidth(), fh = fine.GetHeight();
    const int cw = coarse.GetWidth(), ch = coarse.GetHeight();
    if (&dst != &fine) {
        dst = fine;
    }
    const cimage::ConstRows in(coarse);
    const cimage::Rows out(dst);
    const size_t rowLen = static_cast<size_t>(fw) * C;
    // Expanded coarse rows (times 8), three kept: slot j % 3 holds coarse row j.
    std::vector<int16_t> ring(3 * rowLen);
    int held[3] = {-1, -1, -1};
    auto expanded = [&](int j) -> const int16_t* {
        j = j < 0 ? mirror(j, ch) : std::min(j, ch - 1);
        const int slot = j % 3;
        int16_t* buf = ring.data() + slot * rowLen;
        if (held[slot] != j) {
            expandRow<C>(in.row(j), cw, buf, fw);
            held[slot] = j;
        }
        return buf;
    };
    for (int y = 0; y < fh; ++y) {
        const int j = y >> 1;
        BYTE* __restrict d = out.row(y);
        if (y & 1) {
            const int16_t* __restrict a = expanded(j);
            const int16_t* __restrict b = expanded(j + 1);
            for (size_t i = 0; i < rowLen; ++i) {
                const int up = (4 * (a[i] + b[i]) + 32) >> 6;
                d[i] = static_cast<BYTE>(std::clamp(d[i] - up + 128, 0, 255));
            }
        } else {
            const int16_t* __restrict a = expanded(j - 1);
            const int16_t* __restrict b = expanded(j);
            const int16_t* __restrict c = expanded(j + 1);
            for (size_t i = 0; i < rowLen; ++i) {
                const int up = (a[i] + 6 * b[i] + c[i] + 32) >> 6;
                d[i] = static_cast<BYTE>(std::clamp(d[i] - up + 128, 0, 255));
            }
        }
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
    m_source = image;
}

CPyramid::~CPyramid() {
    delete[] m_levels;
}

bool CPyramid::MakeGaussian() {
    const int channels = supportedChannels(m_source.GetBitCount());
    if (!channels || !m_source.GetBits())
        return false;
    if (m_state == State::Laplacian)
        m_levels[0] = m_source;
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
        into->m_source = m_source;
    }
    const int channels = supportedChannels(m_levels[0].GetBitCount());
    // Finest first, so each level is expanded from a coarser level that is still Gaussian.
    for (int k = 0; k + 1 < m_count; ++k) {
        switch (channels) {
        case 1:
            laplacianLevel<1>(m_levels[k], m_levels[k + 1], into->m_levels[k]);
            break;
        case 3:
            laplacianLevel<3>(m_levels[k], m_levels[k + 1], into->m_levels[k]);
            break;
        default:
            laplacianLevel<4>(m_levels[k], m_levels[k + 1], into->m_levels[k]);
            break;
        }
    }
    into->m_state = State::Laplacian;
    return true;
}
