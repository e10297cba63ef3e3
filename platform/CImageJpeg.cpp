// JPEG round trip of the image class (JpgSmooth): the image is encoded as a baseline JPEG at the given
// quality and decoded again through Leptonica, which smooths it the way a JPEG file would.
#include "CImage.h"

#include "ImageAccess.h"

#include <leptonica/allheaders.h>

using quindle::imaging::carryPaletteAndResolution;
using quindle::imaging::luminance;
using ConstRows = quindle::imaging::RowTable<const BYTE>;
using Rows = quindle::imaging::RowTable<BYTE>;

namespace {

struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// An 8-bit image goes over as its index bytes (grey samples); a 24-bit one as RGB.
PixPtr toPix(const CImage& img) {
    const ConstRows src(img);
    const int depth = img.GetBitCount() == 8 ? 8 : 32;
    PixPtr pix(pixCreate(src.width(), src.height(), depth));
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < src.height(); ++y) {
        const BYTE* s = src[y];
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        if (depth == 8) {
            for (int x = 0; x < src.width(); ++x)
                SET_DATA_BYTE(line, x, s[x]);
        } else {
            for (int x = 0; x < src.width(); ++x, s += 3)
                line[x] = (l_uint32(s[2]) << L_RED_SHIFT) | (l_uint32(s[1]) << L_GREEN_SHIFT) |
                          (l_uint32(s[0]) << L_BLUE_SHIFT);
        }
    }
    return pix;
}

// Writes a decoded picture into dst, which has the picture's size and 8 or 24 bits.
bool fromPix(PIX* pix, CImage& dst) {
    const int d = pixGetDepth(pix);
    if ((d != 8 && d != 32) || pixGetColormap(pix))
        return false;
    const Rows out(dst);
    const l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const bool grey = dst.GetBitCount() == 8;
    for (int y = 0; y < out.height(); ++y) {
        BYTE* o = out[y];
        const l_uint32* line = data + static_cast<size_t>(y) * wpl;
        for (int x = 0; x < out.width(); ++x) {
            BYTE r, g, b;
            if (d == 8) {
                r = g = b = static_cast<BYTE>(GET_DATA_BYTE(line, x));
            } else {
                r = static_cast<BYTE>(line[x] >> L_RED_SHIFT);
                g = static_cast<BYTE>(line[x] >> L_GREEN_SHIFT);
                b = static_cast<BYTE>(line[x] >> L_BLUE_SHIFT);
            }
            if (grey) {
                o[x] = d == 8 ? r : luminance(r, g, b);
            } else {
                o[3 * x] = b;
                o[3 * x + 1] = g;
                o[3 * x + 2] = r;
            }
        }
    }
    return true;
}

// Encodes at quality and decodes again; null when either step fails.
PixPtr jpegRoundTrip(PIX* pix, int quality) {
    l_uint8* bytes = nullptr;
    size_t size = 0;
    if (pixWriteMemJpeg(&bytes, &size, pix, quality, 0) != 0 || !bytes) {
        lept_free(bytes);
        return nullptr;
    }
    PixPtr back(pixReadMem(bytes, size));
    lept_free(bytes);
    return back;
}

} // namespace

// 8- and 24-bit images. target becomes this image as a JPEG file of that quality (clamped to 1..100)
// would give it back: same size, depth, palette and resolution. An 8-bit image is coded as one grey
// channel of its index bytes, which is exact for grey images. target may be this image. False (target
// unchanged) on another depth, an empty image or a coding failure.
bool CImage::JpgSmooth(CImage& target, int quality) {
    if (!m_bits || (m_bitCount != 8 && m_bitCount != 24))
        return false;
    const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    PixPtr pix = toPix(*this);
    if (!pix)
        return false;
    PixPtr back = jpegRoundTrip(pix.get(), q);
    if (!back || pixGetWidth(back.get()) != m_width || pixGetHeight(back.get()) != m_height)
        return false;
    CImage out(m_width, m_height, m_bitCount);
    carryPaletteAndResolution(*this, out);
    if (!fromPix(back.get(), out))
        return false;
    target = std::move(out);
    return true;
}
