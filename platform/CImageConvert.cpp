// Depth conversions of the image class: colour to grey by luminance, 24 bits to an 8-bit palette of a
// 6 x 6 x 6 colour cube and 40 greys, palette images to 24 bits, and grey or colour to 1 bit at 128.
#include "CImage.h"

#include "ImageAccess.h"

#include <cstdlib>

using quindle::imaging::carryPaletteAndResolution;
using quindle::imaging::getPacked;
using quindle::imaging::isPacked;
using quindle::imaging::luminance;
using quindle::imaging::setPacked;
using ConstRows = quindle::imaging::RowTable<const BYTE>;
using Rows = quindle::imaging::RowTable<BYTE>;

namespace {

// Luminance of every palette entry, for mapping 1-, 4- and 8-bit palette images.
void paletteLuminance(const CImage& img, BYTE (&lum)[256]) {
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD q = img.GetPaletteColor(i);
        lum[i] = luminance(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
}

// The 8-bit palette of DitherTo8Bit: entries 0 to 215 the colour cube with levels 0, 51, ... 255
// (index 36 r + 6 g + b), entries 216 to 255 eight greys inside each of the cube's five grey steps, so
// greys, which documents are full of, have 46 evenly spaced levels.
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;

BYTE extraGrey(int k) { // k = 0..39
    const int step = k / 8, sub = k % 8 + 1;
    return static_cast<BYTE>(step * kCubeStep + (kCubeStep * sub * 2 + 9) / 18);
}

struct DitherTables {
    BYTE cubeLevel[256]; // nearest cube level index 0..5
    int cubeErr[256];    // squared distance to that level
    BYTE greyIndex[256]; // palette index of the nearest of the 46 greys
    BYTE greyValue[256]; // its value
};

DitherTables makeDitherTables() {
    DitherTables t{};
    int levels[46], indices[46], n = 0;
    for (int j = 0; j < kCubeLevels; ++j) {
        levels[n] = j * kCubeStep;
        indices[n++] = j * (kCubeLevels * kCubeLevels + kCubeLevels + 1);
    }
    for (int k = 0; k < 40; ++k) {
        levels[n] = extraGrey(k);
        indices[n++] = kCubeSize + k;
    }
    for (int v = 0; v < 256; ++v) {
        const int q = (v + kCubeStep / 2) / kCubeStep;
        t.cubeLevel[v] = static_cast<BYTE>(q);
        t.cubeErr[v] = (v - q * kCubeStep) * (v - q * kCubeStep);
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v))
                best = i;
        t.greyIndex[v] = static_cast<BYTE>(indices[best]);
        t.greyValue[v] = static_cast<BYTE>(levels[best]);
    }
    return t;
}

} // namespace

// 24- and 32-bit images (bytes blue, green, red[, unused]) become 8-bit grey of luminance 0.299 R +
// 0.587 G + 0.114 B, rounded; 1-, 4- and 8-bit palette images map each pixel to the luminance of its
// palette entry. The result has the grey palette. An 8-bit image whose palette is already grey is left
// as it is (true). method is accepted for compatibility; every method gives luminance. False on 16-bit
// or empty images.
bool CImage::ColorToGray(int /*method*/) {
    if (!m_bits || m_bitCount == 16)
        return false;
    if (m_bitCount == 8) {
        if (IsItGrayScaleImg())
            return true;
        BYTE lum[256];
        paletteLuminance(*this, lum);
        const Rows rows(*this);
        for (int y = 0; y < rows.height(); ++y) {
            BYTE* p = rows[y];
            for (int x = 0; x < rows.width(); ++x)
                p[x] = lum[p[x]];
        }
        setDefaultPalette();
        return true;
    }
    CImage out(m_width, m_height, 8);
    carryPaletteAndResolution(*this, out);
    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    if (isPacked(m_bitCount)) {
        BYTE lum[256];
        paletteLuminance(*this, lum);
        for (int y = 0; y < src.height(); ++y) {
            const BYTE* s = src[y];
            BYTE* d = dst[y];
            for (int x = 0; x < src.width(); ++x)
                d[x] = lum[getPacked(s, x, m_bitCount)];
        }
    } else {
        const int bpp = m_bitCount / 8;
        for (int y = 0; y < src.height(); ++y) {
            const BYTE* s = src[y];
            BYTE* d = dst[y];
            for (int x = 0; x < src.width(); ++x, s += bpp)
                d[x] = luminance(s[2], s[1], s[0]);
        }
    }
    adoptPixels(std::move(out));
    return true;
}

// 24-bit images become 8-bit palette images over the fixed palette above. Each pixel takes the nearer
// (in squared RGB distance) of its nearest cube colour and the grey nearest to its channel mean; there
// is no error diffusion, so flat areas stay flat. False on any other depth or an empty image.
bool CImage::DitherTo8Bit() {
    if (!m_bits || m_bitCount != 24)
        return false;
    static const DitherTables t = makeDitherTables();
    CImage out(m_width, m_height, 8);
    carryPaletteAndResolution(*this, out);
    for (int i = 0; i < kCubeSize; ++i)
        out.SetPaletteColor(i, RGB(i / 36 * kCubeStep, i / 6 % 6 * kCubeStep, i % 6 * kCubeStep));
    for (int k = 0; k < 40; ++k)
        out.SetPaletteColor(kCubeSize + k, RGB(extraGrey(k), extraGrey(k), extraGrey(k)));
    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    for (int y = 0; y < src.height(); ++y) {
        const BYTE* s = src[y];
        BYTE* d = dst[y];
        for (int x = 0; x < src.width(); ++x, s += 3) {
            const int b = s[0], g = s[1], r = s[2];
            const int cubeErr = t.cubeErr[r] + t.cubeErr[g] + t.cubeErr[b];
            const int mean = (r + g + b + 1) / 3;
            const int gv = t.greyValue[mean];
            const int greyErr = (r - gv) * (r - gv) + (g - gv) * (g - gv) + (b - gv) * (b - gv);
            d[x] = greyErr < cubeErr
                       ? t.greyIndex[mean]
                       : static_cast<BYTE>(36 * t.cubeLevel[r] + 6 * t.cubeLevel[g] + t.cubeLevel[b]);
        }
    }
    adoptPixels(std::move(out));
    return true;
}

// 1-, 4- and 8-bit palette images become 24-bit images of their palette colours; a 24-bit image is
// left as it is (true). False on 16- and 32-bit or empty images.
bool CImage::DitherTo24Bit() {
    if (!m_bits || m_bitCount == 16 || m_bitCount == 32)
        return false;
    if (m_bitCount == 24)
        return true;
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = GetPaletteColor(i);
    CImage out(m_width, m_height, 24);
    carryPaletteAndResolution(*this, out);
    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    for (int y = 0; y < src.height(); ++y) {
        const BYTE* s = src[y];
        BYTE* d = dst[y];
        for (int x = 0; x < src.width(); ++x, d += 3) {
            const RGBQUAD& q = pal[m_bitCount == 8 ? s[x] : getPacked(s, x, m_bitCount)];
            d[0] = q.rgbBlue;
            d[1] = q.rgbGreen;
            d[2] = q.rgbRed;
        }
    }
    adoptPixels(std::move(out));
    return true;
}

// 8-bit (through the luminance of its palette) and 24-bit images become 1-bit images: index 0 (black)
// where the grey is below 128, index 1 (white) elsewhere; the palette is 0 black, 1 white. A 1-bit
// image is left as it is (true). False on other depths or an empty image.
bool CImage::DitherTo1Bit() {
    if (!m_bits || (m_bitCount != 8 && m_bitCount != 24 && m_bitCount != 1))
        return false;
    if (m_bitCount == 1)
        return true;
    BYTE lum[256];
    paletteLuminance(*this, lum);
    CImage out(m_width, m_height, 1);
    out.SetXPelsPerMeter(m_xPelsPerMeter);
    out.SetYPelsPerMeter(m_yPelsPerMeter);
    const ConstRows src(static_cast<const CImage&>(*this));
    const Rows dst(out);
    for (int y = 0; y < src.height(); ++y) {
        const BYTE* s = src[y];
        BYTE* d = dst[y];
        for (int x = 0; x < src.width(); ++x) {
            const int grey = m_bitCount == 8 ? lum[s[x]] : luminance(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
            setPacked(d, x, 1, grey >= 128);
        }
    }
    adoptPixels(std::move(out));
    return true;
}
