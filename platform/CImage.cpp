// The image class: storage, pixel addressing, palette, resolution and bitmap header.
#include "CImage.h"

#include "MfcExceptions.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Largest pixel memory the class hands out; a request beyond it is treated as an allocation failure
// rather than overflowing the 32-bit sizes of the bitmap header.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 31;
constexpr double kMetresPerInch = 0.0254;

bool validDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Gives 2, 16 or 256 entries for 1, 4 or 8 bits; deeper images hold their colours in the pixels
// and get none.
int paletteSize(int bits) {
    return bits <= 8 ? (1 << bits) : 0;
}

} // namespace

CImage::CImage() = default;

CImage::CImage(int width, int height, int bitCount) {
    allocate(width, height, bitCount);
}

CImage::CImage(const CImage& other)
    : m_xPelsPerMeter(other.m_xPelsPerMeter), m_yPelsPerMeter(other.m_yPelsPerMeter),
      m_config(other.m_config) {
    // Every pixel byte is copied: the memory needs no fill first.
    if (other.m_bitCount)
        allocate(other.m_width, other.m_height, other.m_bitCount, !other.m_bits);
    if (other.m_bits)
        std::memcpy(m_bits.get(), other.m_bits.get(), other.GetSize());
    // allocate has already sized the palette from the same depth and filled it with greys, which
    // the source's colours now replace.
    if (m_numColors)
        std::memcpy(m_palette.get(), other.m_palette.get(), sizeof(RGBQUAD) * m_numColors);
}

CImage::CImage(CImage&& other) noexcept
    : m_width(other.m_width), m_height(other.m_height), m_bitCount(other.m_bitCount), m_span(other.m_span),
      m_numColors(other.m_numColors), m_xPelsPerMeter(other.m_xPelsPerMeter),
      m_yPelsPerMeter(other.m_yPelsPerMeter), m_bits(std::move(other.m_bits)), m_capacity(other.m_capacity),
      m_palette(std::move(other.m_palette)), m_config(other.m_config) {
    // The moved-from image must read as empty, because its pixel and palette pointers are now
    // null.
    other.m_width = other.m_height = other.m_bitCount = other.m_span = other.m_numColors = 0;
    other.m_capacity = 0;
}

CImage& CImage::operator=(const CImage& other) {
    if (this == &other)
        return *this;
    // An image of the same size and depth takes the pixels into the memory it holds.
    if (m_bits && other.m_bits && m_width == other.m_width && m_height == other.m_height &&
        m_bitCount == other.m_bitCount) {
        // Equal size and depth mean equal row span and palette length, so both copies fit and
        // pointers to the pixels stay valid.
        std::memcpy(m_bits.get(), other.m_bits.get(), other.GetSize());
        if (m_numColors)
            std::memcpy(m_palette.get(), other.m_palette.get(), sizeof(RGBQUAD) * m_numColors);
        m_xPelsPerMeter = other.m_xPelsPerMeter;
        m_yPelsPerMeter = other.m_yPelsPerMeter;
        m_config = other.m_config;
        return *this;
    }
    // The copy is made before anything here changes, so if its allocation throws, this image keeps
    // its old contents.
    CImage copy(other);
    *this = std::move(copy);
    return *this;
}

CImage& CImage::operator=(CImage&& other) noexcept {
    if (this != &other) {
        m_width = other.m_width;
        m_height = other.m_height;
        m_bitCount = other.m_bitCount;
        m_span = other.m_span;
        m_numColors = other.m_numColors;
        m_xPelsPerMeter = other.m_xPelsPerMeter;
        m_yPelsPerMeter = other.m_yPelsPerMeter;
        m_bits = std::move(other.m_bits);
        m_capacity = other.m_capacity;
        m_palette = std::move(other.m_palette);
        m_config = other.m_config;
        other.m_width = other.m_height = other.m_bitCount = other.m_span = other.m_numColors = 0;
        other.m_capacity = 0;
    }
    return *this;
}

CImage::~CImage() = default;

// Takes over the result's pixels, palette and resolution but keeps this image's own m_config,
// which the move assignment would otherwise overwrite. The depth conversions finish through it.
void CImage::adoptPixels(CImage&& result) {
    const ConfigParams config = m_config;
    *this = std::move(result);
    m_config = config;
}

// Sets size, depth and memory together. An invalid size or depth empties the image instead of
// failing. With zero false the pixel bytes are left indeterminate, and the caller must write them.
void CImage::allocate(int width, int height, int bitCount, bool zero) {
    if (width <= 0 || height <= 0 || !validDepth(bitCount)) {
        m_width = m_height = m_bitCount = m_span = m_numColors = 0;
        m_bits.reset();
        m_capacity = 0;
        m_palette.reset();
        return;
    }
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, which round up
    // to 8 words, or 32 bytes. The 64-bit arithmetic lets the limit be tested before any
    // narrowing.
    const int64_t span = ((int64_t(width) * bitCount + 31) / 32) * 4;
    const int64_t bytes = span * height;
    if (bytes > kMaxPixelBytes)
        AfxThrowMemoryException();
    const size_t need = static_cast<size_t>(bytes);
    // The held block is kept if it is big enough and not much more than twice the need: a capacity
    // of 1000 serves 500 bytes but not 499, so a shrunken image does not hold on to a large block.
    const bool reuse = m_bits && need <= m_capacity && m_capacity / 2 <= need;
    std::unique_ptr<BYTE[]> bits;
    if (!reuse) {
        // Value-initialised memory comes zeroed from the allocator: no second fill.
        bits.reset(zero ? new (std::nothrow) BYTE[need]() : new (std::nothrow) BYTE[need]);
        if (!bits)
            AfxThrowMemoryException();
    }
    const int colours = paletteSize(bitCount);
    std::unique_ptr<RGBQUAD[]> palette;
    // A palette of the right length is kept and refilled below.
    if (colours && colours != m_numColors) {
        palette.reset(new (std::nothrow) RGBQUAD[colours]());
        if (!palette)
            AfxThrowMemoryException();
    }
    // Both allocations have succeeded by this point, so a memory exception never leaves the
    // members half changed.
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_span = static_cast<int>(span);
    if (reuse) {
        if (zero)
            std::memset(m_bits.get(), 0, need);
    } else {
        m_bits = std::move(bits);
        m_capacity = need;
    }
    if (!colours)
        m_palette.reset();
    else if (palette)
        m_palette = std::move(palette);
    m_numColors = colours;
    // Runs even when the palette array was kept, so colours set earlier do not survive a
    // reallocation.
    setDefaultPalette();
}

void CImage::setDefaultPalette() {
    if (!m_numColors)
        return;
    // The smallest palette has 2 entries, so the divisor is at least 1. The ramp is 0 and 255 for
    // 1 bit, steps of 17 for 4 bits and the index itself for 8.
    const int last = m_numColors - 1;
    for (int i = 0; i < m_numColors; ++i) {
        const BYTE v = static_cast<BYTE>(i * 255 / last);
        m_palette[i] = RGBQUAD{v, v, v, 0};
    }
}

// Rows are stored bottom-up, so y = 0 is the last row in memory and the step to the next row down
// is negative. The step is set even when the point lies outside and the result is null.
BYTE* CImage::GetPtrXY(int x, int y, int* step, bool /*flag*/) {
    if (step)
        *step = -m_span;
    if (!m_bits || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return nullptr;
    // Below 8 bits this is the byte that holds the pixel: x = 5 at 4 bits gives 20 >> 3 = byte 2.
    return m_bits.get() + static_cast<size_t>(m_height - 1 - y) * m_span +
           ((static_cast<size_t>(x) * m_bitCount) >> 3);
}

const BYTE* CImage::GetPtrXY(int x, int y, int* step, bool flag) const {
    return const_cast<CImage*>(this)->GetPtrXY(x, y, step, flag);
}

bool CImage::Reallocate(int width, int height, int bitCount, int /*colours*/) {
    // Tested here because allocate would empty the image; a refused request leaves it untouched.
    // Running out of memory throws instead of returning false.
    if (width <= 0 || height <= 0 || !validDepth(bitCount))
        return false;
    allocate(width, height, bitCount);
    return true;
}

bool quindle::imaging::reallocateForOverwrite(CImage& img, int width, int height, int bitCount) {
    if (width <= 0 || height <= 0 || !validDepth(bitCount))
        return false;
    // Skips the zero fill, so pixels hold leftover or indeterminate bytes until written; the
    // palette is still reset to greys.
    img.allocate(width, height, bitCount, false);
    return true;
}

void CImage::Set(BYTE value) {
    // Fills bytes, not pixels, row padding included: at 1 bit, 0xFF sets eight pixels at once.
    if (m_bits)
        std::memset(m_bits.get(), value, GetSize());
}

void CImage::SetPaletteColor(int index, COLORREF colour) {
    if (index < 0 || index >= m_numColors)
        return;
    m_palette[index] = RGBQUAD{GetBValue(colour), GetGValue(colour), GetRValue(colour), 0};
}

RGBQUAD CImage::GetPaletteColor(int index) const {
    // An index past the palette reads as black, so callers can loop over 256 entries at any depth.
    if (index < 0 || index >= m_numColors)
        return RGBQUAD{0, 0, 0, 0};
    return m_palette[index];
}

bool CImage::IsItGrayScaleImg() const {
    if (m_bitCount != 8 || !m_numColors)
        return false;
    // Only the neutrality of each entry is checked, not the order, so an inverted grey ramp passes
    // too.
    for (int i = 0; i < m_numColors; ++i) {
        const RGBQUAD& q = m_palette[i];
        if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue)
            return false;
    }
    return true;
}

int CImage::GetDPI() const {
    // The rounding makes DPI survive the round trip: 300 is stored as 11811 pixels per metre,
    // which gives 299.9994 and would truncate to 299.
    return static_cast<int>(m_xPelsPerMeter * kMetresPerInch + 0.5);
}

void CImage::GetDPI(int& xDpi, int& yDpi) const {
    xDpi = static_cast<int>(m_xPelsPerMeter * kMetresPerInch + 0.5);
    yDpi = static_cast<int>(m_yPelsPerMeter * kMetresPerInch + 0.5);
}

void CImage::SetDPI(int xDpi, int yDpi) {
    const auto pelsPerMetre = [](int dpi) {
        // Each axis falls back to the default on its own when its value is out of range.
        if (dpi < 1 || dpi > kMaxDpi)
            dpi = kDefaultDpi;
        return static_cast<LONG>(dpi / kMetresPerInch + 0.5);
    };
    m_xPelsPerMeter = pelsPerMetre(xDpi);
    m_yPelsPerMeter = pelsPerMetre(yDpi);
}

// Rebuilds the header from the members, which hold the real state. The positive height marks the
// rows as bottom-up.
void CImage::syncInfo() const {
    m_info = BITMAPINFOHEADER{};
    m_info.biSize = sizeof(BITMAPINFOHEADER);
    m_info.biWidth = m_width;
    m_info.biHeight = m_height;
    m_info.biPlanes = 1;
    m_info.biBitCount = static_cast<WORD>(m_bitCount);
    m_info.biCompression = BI_RGB;
    m_info.biSizeImage = GetSize();
    m_info.biXPelsPerMeter = m_xPelsPerMeter;
    m_info.biYPelsPerMeter = m_yPelsPerMeter;
    m_info.biClrUsed = static_cast<DWORD>(m_numColors);
    m_info.biClrImportant = 0;
}

const BITMAPINFOHEADER* CImage::GetInfo() const {
    syncInfo();
    // Points into this image, and later changes to the image show in the header only after the
    // next sync.
    return &m_info;
}

// Packs header, palette and pixels into one global block, in that order without gaps; at 8 bits
// the pixels start at 40 + 1024 = 1064. An empty image gives null. The image keeps no record of
// the handle, so releasing it falls to the caller.
HGLOBAL CImage::CopyGlobalHandle() const {
    if (!m_bits)
        return nullptr;
    syncInfo();
    const size_t paletteBytes = sizeof(RGBQUAD) * m_numColors;
    const size_t total = sizeof(BITMAPINFOHEADER) + paletteBytes + GetSize();
    HGLOBAL h = GlobalAlloc(GHND, total);
    if (!h)
        AfxThrowMemoryException();
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    std::memcpy(p, &m_info, sizeof(BITMAPINFOHEADER));
    if (paletteBytes)
        std::memcpy(p + sizeof(BITMAPINFOHEADER), m_palette.get(), paletteBytes);
    std::memcpy(p + sizeof(BITMAPINFOHEADER) + paletteBytes, m_bits.get(), GetSize());
    GlobalUnlock(h);
    return h;
}
