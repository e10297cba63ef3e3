// Image file import and export. PNG, TIFF and JPEG go through Leptonica, with the conversions between
// CImage (bottom-up rows in Windows bitmap byte order) and PIX (top-down rows of 32-bit words, first
// pixel in the most significant bits); BMP files are written directly from the class's own layout and
// read through Leptonica.
//
// Depths and formats written:
//   1 bit     all formats. Black-and-white palettes in either order give a plain bilevel PNG or TIFF
//             (G4); another palette is written as a colour map (BMP: any palette as it is), which
//             the decoders turn into colour, so such an image reads back as 24 bits. Bilevel files
//             read with index 0 black and 1 white.
//   4 bits    all formats; the default grey ramp is written as grey, another palette as a colour map.
//   8 bits    all formats; the identity grey palette is written as grey, another palette as a colour
//             map of all 256 entries, so that palette and indices read back unchanged.
//   16 bits   grey, PNG and TIFF only (false for BMP and JPEG).
//   24 bits   all formats.
//   32 bits   not written (false): the formats offer no lossless float or 32-bit integer grey.
// Reading: files of 2 or 4 bits give 8-bit images, grey files as grey levels under the identity
// palette, colour-mapped files as indices with the colour map as palette. Colour files give 24 bits,
// an alpha channel (and colour-map alpha) composited over white; 16-bit colour PNGs are reduced to 8
// bits per channel, and 16-bit colour BMPs are read as 24 bits here (the decoder would give their raw
// values). A file without a resolution reads as 300 DPI, the resolution of new images.
//
// Before any decoder runs, the file's header and framing are scanned (ImageFileScan.h), an image above
// the pixel limit is refused, and the strips of a compressed TIFF must decode to their rows
// (TiffStripCheck.h): the decoders are trusted only with files whose every length has been checked
// against the bytes there.
#include "CImageFile.h"

#include "FileReplace.h"
#include "ImageFileScan.h"
#include "MfcExceptions.h"
#include "TiffStripCheck.h"
#include "WinPath.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using quindle::detail::ImageFileFormat;
using quindle::detail::ImageFileKind;

struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

struct LeptFree {
    void operator()(l_uint8* p) const { lept_free(p); }
};
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// JPEG quality of written files: 90 keeps more of the edges of small print than the common default
// of 75, at 1.4 to 1.8 times the file size (measured on a card and on a printed page).
constexpr int kJpegQuality = 90;

std::atomic<uint64_t> g_maxImportPixels{CImage::kDefaultMaxImportPixels};

// Leptonica 1.82 reads uncompressed 32-bit BMPs with red and blue exchanged; whether the linked
// version does is found once, by reading a one-pixel file.
bool g_bmp32SwapsRedBlue = false;

void putLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool probeBmp32Swap() {
    std::vector<uint8_t> file = {'B', 'M'};
    // File size, reserved, pixel offset, header size, width, height.
    for (uint32_t field : {58u, 0u, 54u, 40u, 1u, 1u})
        putLE(file, field, 4);
    putLE(file, 1, 2);  // planes
    putLE(file, 32, 2); // bits per pixel
    // Compression, pixel bytes, resolution in x and y, colours used and important.
    for (uint32_t field : {uint32_t(BI_RGB), 4u, 0u, 0u, 0u, 0u})
        putLE(file, field, 4);
    file.insert(file.end(), {10, 20, 30, 0}); // blue, green, red, unused
    PixPtr pix(pixReadMemBmp(file.data(), file.size()));
    if (!pix || pixGetDepth(pix.get()) != 32)
        return false;
    return ((pixGetData(pix.get())[0] >> L_RED_SHIFT) & 0xFF) == 10;
}

void prepareLeptonica() {
    static std::once_flag once;
    std::call_once(once, [] {
        setMsgSeverity(L_SEVERITY_NONE);
        g_bmp32SwapsRedBlue = probeBmp32Swap();
    });
}

// A PIX word holds its bytes most significant first; a bitmap row holds them in memory order. The
// exchange is its own inverse.
inline uint32_t wordBytesInMemoryOrder(uint32_t w) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(w);
    else
        return w;
}

// Two 16-bit pixels: in a PIX word the first is the high half; in a bitmap row the first comes first
// in memory as a native 16-bit value.
inline uint32_t wordHalvesInMemoryOrder(uint32_t w) {
    if constexpr (std::endian::native == std::endian::little)
        return (w >> 16) | (w << 16);
    else
        return w;
}

// Rows of 1, 4 and 8 bits (invert: every bit flipped, for bilevel images) and rows of 16 bits; the
// bitmap span equals the PIX words per line times 4 at these depths.
void bytesRowFromPix(const l_uint32* __restrict src, BYTE* __restrict dst, int words, uint32_t flip) {
    for (int k = 0; k < words; ++k) {
        const uint32_t v = wordBytesInMemoryOrder(src[k] ^ flip);
        std::memcpy(dst + 4 * k, &v, 4);
    }
}

void halvesRowFromPix(const l_uint32* __restrict src, BYTE* __restrict dst, int words) {
    for (int k = 0; k < words; ++k) {
        const uint32_t v = wordHalvesInMemoryOrder(src[k]);
        std::memcpy(dst + 4 * k, &v, 4);
    }
}

void bytesRowToPix(const BYTE* __restrict src, l_uint32* __restrict dst, int words, uint32_t flip) {
    for (int k = 0; k < words; ++k) {
        uint32_t v;
        std::memcpy(&v, src + 4 * k, 4);
        dst[k] = wordBytesInMemoryOrder(v) ^ flip;
    }
}

void halvesRowToPix(const BYTE* __restrict src, l_uint32* __restrict dst, int words) {
    for (int k = 0; k < words; ++k) {
        uint32_t v;
        std::memcpy(&v, src + 4 * k, 4);
        dst[k] = wordHalvesInMemoryOrder(v);
    }
}

inline BYTE overWhite(int c, int alpha) {
    return static_cast<BYTE>((c * alpha + 255 * (255 - alpha) + 127) / 255);
}

RGBQUAD colormapEntry(PIXCMAP* cmap, int index) {
    l_int32 r = 0, g = 0, b = 0, a = 255;
    pixcmapGetRGBA(cmap, index, &r, &g, &b, &a);
    return RGBQUAD{overWhite(b, a), overWhite(g, a), overWhite(r, a), 0};
}

// The colour map becomes the image's palette; entries beyond the map are black.
void paletteFromColormap(PIXCMAP* cmap, CImage& img) {
    RGBQUAD* pal = img.GetColors();
    const int n = std::min(pixcmapGetCount(cmap), img.GetNumColors());
    for (int i = 0; i < img.GetNumColors(); ++i)
        pal[i] = i < n ? colormapEntry(cmap, i) : RGBQUAD{0, 0, 0, 0};
}

bool colormapIsGrey(PIXCMAP* cmap) {
    for (int i = 0; i < pixcmapGetCount(cmap); ++i) {
        const RGBQUAD q = colormapEntry(cmap, i);
        if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue)
            return false;
    }
    return true;
}

// Packed depths whose layout is the same in both: 1, 8 and 16 bits.
void copyPackedFromPix(PIX* pix, CImage& img, bool invert) {
    const int words = pixGetWpl(pix);
    assert(img.GetSpan() == words * 4);
    pixSetPadBits(pix, invert ? 1 : 0); // so that the bitmap's padding comes out zero
    const l_uint32* data = pixGetData(pix);
    const uint32_t flip = invert ? 0xFFFFFFFFu : 0u;
    for (int y = 0; y < img.GetHeight(); ++y) {
        if (img.GetBitCount() == 16)
            halvesRowFromPix(data + size_t(y) * words, img.GetPtrXY(0, y), words);
        else
            bytesRowFromPix(data + size_t(y) * words, img.GetPtrXY(0, y), words, flip);
    }
}

// 2- and 4-bit pixels through a table into 8-bit pixels.
void expandFromPix(PIX* pix, CImage& img, const BYTE* table) {
    const int depth = pixGetDepth(pix);
    const int words = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    const int width = img.GetWidth();
    for (int y = 0; y < img.GetHeight(); ++y) {
        const l_uint32* line = data + size_t(y) * words;
        BYTE* dst = img.GetPtrXY(0, y);
        if (depth == 2) {
            for (int x = 0; x < width; ++x)
                dst[x] = table[GET_DATA_DIBIT(line, x)];
        } else {
            for (int x = 0; x < width; ++x)
                dst[x] = table[GET_DATA_QBIT(line, x)];
        }
    }
}

void colourFromPix(PIX* pix, CImage& img, bool swapRedBlue) {
    const int words = pixGetWpl(pix);
    const l_uint32* data = pixGetData(pix);
    const int width = img.GetWidth();
    const int redShift = swapRedBlue ? L_BLUE_SHIFT : L_RED_SHIFT;
    const int blueShift = swapRedBlue ? L_RED_SHIFT : L_BLUE_SHIFT;
    const bool alpha = pixGetSpp(pix) == 4;
    for (int y = 0; y < img.GetHeight(); ++y) {
        const l_uint32* __restrict src = data + size_t(y) * words;
        BYTE* __restrict dst = img.GetPtrXY(0, y);
        if (alpha) {
            for (int x = 0; x < width; ++x) {
                const uint32_t w = src[x];
                const int a = (w >> L_ALPHA_SHIFT) & 0xFF;
                dst[3 * x] = overWhite((w >> blueShift) & 0xFF, a);
                dst[3 * x + 1] = overWhite((w >> L_GREEN_SHIFT) & 0xFF, a);
                dst[3 * x + 2] = overWhite((w >> redShift) & 0xFF, a);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const uint32_t w = src[x];
                dst[3 * x] = static_cast<BYTE>(w >> blueShift);
                dst[3 * x + 1] = static_cast<BYTE>(w >> L_GREEN_SHIFT);
                dst[3 * x + 2] = static_cast<BYTE>(w >> redShift);
            }
        }
    }
}

// The decoded image as a CImage; false for a depth the class does not take.
bool imageFromPix(PIX* pix, CImage& img, bool swapRedBlue) {
    const int width = pixGetWidth(pix), height = pixGetHeight(pix), depth = pixGetDepth(pix);
    PIXCMAP* cmap = pixGetColormap(pix);
    if (width <= 0 || height <= 0)
        return false;
    switch (depth) {
    case 1:
        img = CImage(width, height, 1);
        // Without a colour map a set bit is black; with one, indices and palette are kept.
        copyPackedFromPix(pix, img, !cmap);
        if (cmap)
            paletteFromColormap(cmap, img);
        break;
    case 2:
    case 4: {
        img = CImage(width, height, 8);
        const int entries = 1 << depth;
        BYTE table[16] = {};
        if (cmap && !colormapIsGrey(cmap)) {
            for (int i = 0; i < entries; ++i)
                table[i] = static_cast<BYTE>(i);
            paletteFromColormap(cmap, img);
        } else {
            const int mapped = cmap ? std::min(pixcmapGetCount(cmap), entries) : 0;
            for (int i = 0; i < entries; ++i)
                table[i] = cmap ? (i < mapped ? colormapEntry(cmap, i).rgbRed : 0)
                                : static_cast<BYTE>(i * 255 / (entries - 1));
        }
        expandFromPix(pix, img, table);
        break;
    }
    case 8:
    case 16:
        img = CImage(width, height, depth);
        copyPackedFromPix(pix, img, false);
        if (cmap && depth == 8)
            paletteFromColormap(cmap, img);
        break;
    case 32:
        img = CImage(width, height, 24);
        colourFromPix(pix, img, swapRedBlue);
        break;
    default:
        return false;
    }
    l_int32 xDpi = 0, yDpi = 0;
    pixGetResolution(pix, &xDpi, &yDpi);
    quindle::detail::setFileResolution(img, xDpi, yDpi);
    return true;
}

bool sameColour(const RGBQUAD& q, BYTE r, BYTE g, BYTE b) {
    return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b;
}

// The palette the class gives new images of this depth: a grey ramp from black to white.
bool hasDefaultPalette(const CImage& img) {
    const int last = img.GetNumColors() - 1;
    const RGBQUAD* pal = img.GetColors();
    for (int i = 0; i <= last; ++i) {
        const BYTE v = static_cast<BYTE>(i * 255 / last);
        if (!sameColour(pal[i], v, v, v))
            return false;
    }
    return true;
}

PIXCMAP* colormapFromPalette(const CImage& img) {
    PIXCMAP* cmap = pixcmapCreate(img.GetBitCount());
    if (!cmap)
        return nullptr;
    const RGBQUAD* pal = img.GetColors();
    for (int i = 0; i < img.GetNumColors(); ++i)
        pixcmapAddColor(cmap, pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
    return cmap;
}

PIX* pixFromImage(const CImage& img, ImageFileFormat format) {
    const int width = img.GetWidth(), height = img.GetHeight(), bits = img.GetBitCount();
    if (bits == 32 || (bits == 16 && format != ImageFileFormat::Png && format != ImageFileFormat::Tiff))
        return nullptr;
    PixPtr pix(pixCreate(width, height, bits == 24 ? 32 : bits));
    if (!pix)
        return nullptr;
    const int words = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());

    if (bits == 24) {
        pixSetSpp(pix.get(), 3);
        for (int y = 0; y < height; ++y) {
            const BYTE* __restrict src = img.GetPtrXY(0, y);
            l_uint32* __restrict dst = data + size_t(y) * words;
            for (int x = 0; x < width; ++x)
                dst[x] = (uint32_t(src[3 * x + 2]) << L_RED_SHIFT) |
                         (uint32_t(src[3 * x + 1]) << L_GREEN_SHIFT) |
                         (uint32_t(src[3 * x]) << L_BLUE_SHIFT) | (0xFFu << L_ALPHA_SHIFT);
        }
    } else {
        assert(img.GetSpan() == words * 4);
        bool invert = false;
        bool withColormap = false;
        if (bits == 1) {
            // A plain bilevel image has set bits black.
            const RGBQUAD* pal = img.GetColors();
            if (sameColour(pal[0], 0, 0, 0) && sameColour(pal[1], 255, 255, 255))
                invert = true;
            else if (!(sameColour(pal[0], 255, 255, 255) && sameColour(pal[1], 0, 0, 0)))
                withColormap = true;
        } else if (bits != 16) {
            withColormap = !hasDefaultPalette(img);
        }
        const uint32_t flip = invert ? 0xFFFFFFFFu : 0u;
        for (int y = 0; y < height; ++y) {
            if (bits == 16)
                halvesRowToPix(img.GetPtrXY(0, y), data + size_t(y) * words, words);
            else
                bytesRowToPix(img.GetPtrXY(0, y), data + size_t(y) * words, words, flip);
        }
        pixSetPadBits(pix.get(), 0);
        if (withColormap) {
            PIXCMAP* cmap = colormapFromPalette(img);
            if (!cmap || pixSetColormap(pix.get(), cmap) != 0) {
                pixcmapDestroy(&cmap);
                return nullptr;
            }
        }
    }
    int xDpi = 0, yDpi = 0;
    img.GetDPI(xDpi, yDpi);
    pixSetResolution(pix.get(), xDpi, yDpi);
    return pix.release();
}

ImageFileFormat formatFromPath(const wchar_t* path) {
    CString ext = CWinPath(path).GetExt();
    ext.MakeLower();
    if (ext == L".bmp")
        return ImageFileFormat::Bmp;
    if (ext == L".png")
        return ImageFileFormat::Png;
    if (ext == L".tif" || ext == L".tiff")
        return ImageFileFormat::Tiff;
    if (ext == L".jpg" || ext == L".jpeg")
        return ImageFileFormat::Jpeg;
    return ImageFileFormat::None;
}

bool encode(PIX* pix, ImageFileFormat format, l_uint8** data, size_t* size) {
    switch (format) {
    case ImageFileFormat::Png:
        return pixWriteMemPng(data, size, pix, 0.0f) == 0;
    case ImageFileFormat::Tiff: {
        const bool bilevel = pixGetDepth(pix) == 1 && !pixGetColormap(pix);
        return pixWriteMemTiff(data, size, pix, bilevel ? IFF_TIFF_G4 : IFF_TIFF_LZW) == 0;
    }
    case ImageFileFormat::Jpeg:
        return pixWriteMemJpeg(data, size, pix, kJpegQuality, 0) == 0;
    case ImageFileFormat::Bmp:
    case ImageFileFormat::None:
        break;
    }
    return false;
}

// The largest resolution the BMP reader takes, in pixels per metre (254,000 DPI); a higher one is
// written as this, so that every BMP the class writes reads back.
constexpr LONG kMaxBmpPelsPerMetre = 10000000;

LONG bmpPelsPerMetre(LONG v) {
    return std::clamp<LONG>(v, 0, kMaxBmpPelsPerMetre); // 0: no resolution
}

// A BMP file is the class's own memory layout behind a file header: written directly, which keeps
// every palette exact (Leptonica 1.82 writes 1-bit images with a colour map inverted against it).
// 16- and 32-bit images have no BMP form that other readers take as grey or as values (false).
bool bmpFromImage(const CImage& img, std::vector<uint8_t>& out) {
    const int bits = img.GetBitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    const BITMAPINFOHEADER& info = *img.GetInfo();
    const uint32_t paletteBytes = 4u * static_cast<uint32_t>(img.GetNumColors());
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint64_t total = uint64_t(offset) + img.GetSize();
    if (total > 0xFFFFFFFFu)
        return false;
    try {
        out.reserve(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    out.push_back('B');
    out.push_back('M');
    putLE(out, static_cast<uint32_t>(total), 4);
    putLE(out, 0, 4);
    putLE(out, offset, 4);
    putLE(out, 40, 4);
    putLE(out, static_cast<uint32_t>(info.biWidth), 4);
    putLE(out, static_cast<uint32_t>(info.biHeight), 4);
    putLE(out, 1, 2);
    putLE(out, static_cast<uint32_t>(bits), 2);
    putLE(out, BI_RGB, 4);
    putLE(out, info.biSizeImage, 4);
    putLE(out, static_cast<uint32_t>(bmpPelsPerMetre(info.biXPelsPerMeter)), 4);
    putLE(out, static_cast<uint32_t>(bmpPelsPerMetre(info.biYPelsPerMeter)), 4);
    putLE(out, info.biClrUsed, 4);
    putLE(out, 0, 4);
    const RGBQUAD* pal = img.GetColors();
    for (int i = 0; i < img.GetNumColors(); ++i) {
        out.push_back(pal[i].rgbBlue);
        out.push_back(pal[i].rgbGreen);
        out.push_back(pal[i].rgbRed);
        out.push_back(0);
    }
    out.insert(out.end(), img.GetBits(), img.GetBits() + img.GetSize());
    return true;
}

// The whole of a regular file; false for a missing, empty or unreadable file and for a folder.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return false;
    struct stat st {};
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    const size_t size = static_cast<size_t>(st.st_size);
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    return std::fread(bytes.data(), 1, size, f.get()) == size;
}

PIX* decode(const uint8_t* data, size_t size, ImageFileKind kind) {
    if (kind == ImageFileKind::Png) {
        // 16-bit grey stays 16-bit; Leptonica reads 16-bit colour only reduced to 8 bits.
        int bitDepth = 0, colourType = 0;
        quindle::detail::readPngHeader(data, size, bitDepth, colourType);
        l_pngSetReadStrip16To8(bitDepth == 16 && colourType == 0 ? 0 : 1);
        PIX* pix = pixReadMemPng(data, size);
        l_pngSetReadStrip16To8(1);
        return pix;
    }
    return pixReadMem(data, size);
}

} // namespace

namespace quindle::detail {

void setFileResolution(CImage& img, int64_t xDpi, int64_t yDpi) {
    const auto inRange = [](int64_t dpi) { return dpi >= 1 && dpi <= CImage::kMaxDpi; };
    if (!inRange(xDpi))
        xDpi = inRange(yDpi) ? yDpi : CImage::kDefaultDpi;
    if (!inRange(yDpi))
        yDpi = xDpi;
    img.SetDPI(static_cast<int>(xDpi), static_cast<int>(yDpi));
}

bool importImage(const uint8_t* data, size_t size, CImage& out) {
    ImageFileHeader header;
    if (!data || !scanImageFile(data, size, header))
        return false;
    const uint64_t bySize = std::max<uint64_t>(CImage::kSmallFileImportPixels, CImage::kImportPixelsPerByte * size);
    if (header.decodedPixels > std::min<uint64_t>(CImage::GetMaxImportPixels(), bySize))
        return false;
    // At most 8 bytes a pixel (four 16-bit samples) in any strip.
    if (header.kind == ImageFileKind::Tiff && header.compressedChunks &&
        !tiffChunksDecode(data, size, 8 * header.decodedPixels))
        return false;
    prepareLeptonica();
    int bmpBits = 0;
    uint32_t bmpCompression = 0;
    const bool bmp = readBmpHeader(data, size, bmpBits, bmpCompression);
    if (bmp && bmpBits == 16)
        return importBmp16(data, size, out);
    PixPtr pix(decode(data, size, header.kind));
    if (!pix)
        return false;
    const bool swapRedBlue = g_bmp32SwapsRedBlue && bmp && bmpBits == 32 && bmpCompression == 0;
    CImage img;
    if (!imageFromPix(pix.get(), img, swapRedBlue))
        return false;
    out = std::move(img);
    return true;
}

bool exportImage(const CImage& img, ImageFileFormat format, std::vector<uint8_t>& out) {
    out.clear();
    if (!img.GetBits() || format == ImageFileFormat::None)
        return false;
    if (format == ImageFileFormat::Bmp)
        return bmpFromImage(img, out);
    prepareLeptonica();
    PixPtr pix(pixFromImage(img, format));
    if (!pix)
        return false;
    l_uint8* raw = nullptr;
    size_t size = 0;
    const bool encoded = encode(pix.get(), format, &raw, &size);
    std::unique_ptr<l_uint8, LeptFree> data(raw);
    if (!encoded || !data || size == 0)
        return false;
    try {
        out.assign(data.get(), data.get() + size);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    return true;
}

} // namespace quindle::detail

void CImage::SetMaxImportPixels(uint64_t pixels) {
    g_maxImportPixels = std::clamp<uint64_t>(pixels, 1, quindle::detail::kMaxImportPixels);
}

uint64_t CImage::GetMaxImportPixels() {
    return g_maxImportPixels;
}

int CImage::ImportFile(const wchar_t* path) {
    if (!path)
        return 0;
    std::vector<uint8_t> bytes;
    CImage img;
    if (!readWholeFile(MapPath(path), bytes) ||
        !quindle::detail::importImage(bytes.data(), bytes.size(), img))
        return 0;
    img.m_config = m_config; // capture parameters belong to the image object, not to the file
    *this = std::move(img);
    return 1;
}

bool CImage::ExportFile(const wchar_t* path) const {
    if (!path || !m_bits)
        return false;
    std::vector<uint8_t> bytes;
    // A write that fails (a full disk) leaves the file that was there, and removes nothing else.
    return quindle::detail::exportImage(*this, formatFromPath(path), bytes) &&
           quindle::ReplaceFile(MapPath(path), bytes.data(), bytes.size());
}
