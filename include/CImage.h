// The image class: a device-independent bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel with its palette
// and resolution, its in-place operations, drawing, and file import and export.
//
// Storage follows the Windows bitmap: rows are stored bottom-up (image row y, counted from the top, is
// memory row height - 1 - y), each stored row is rounded up to a multiple of 32 bits, 24-bit pixels are
// bytes blue, green, red, 16-bit pixels one 16-bit value, 32-bit pixels one float or 32-bit integer.
// All coordinates run x to the right and y downward from the top row.
#pragma once

#include "QuindleExport.h"
#include "WinTypes.h"

#include <memory>

class CImage;

namespace quindle::imaging {
// Reallocate for an output that is written whole before it is read: the size, depth and default palette
// of Reallocate, but pixel memory that is left as it is (reused when the image already holds enough).
// Not exported.
bool reallocateForOverwrite(CImage& img, int width, int height, int bitCount);
} // namespace quindle::imaging

// Camera data a capture device attaches to an image: the scale factors to 300 DPI, the source of the
// device code and the rows where the card is expected in the unscaled image (negative: unknown).
struct CPCameraData {
    float horizontalScale;
    float verticalScale;
    double deviceCodeSource;
    int32_t expectedTopRow;
    int32_t expectedBottomRow;
};

// Capture parameters carried by an image. Images read from files carry none; a capture layer or the
// host attaches them with SetCamData.
class QUINDLE_API ConfigParams {
public:
    // True, with data pointing at the image's record, when the image carries camera data.
    bool GetCamData(CPCameraData*& data) {
        data = m_hasCamData ? &m_camData : nullptr;
        return m_hasCamData;
    }
    // The sensor type of the capture device (0 when unknown).
    int GetCmosType() const { return m_cmosType; }
    void SetCamData(const CPCameraData& data, int cmosType) {
        m_camData = data;
        m_cmosType = cmosType;
        m_hasCamData = true;
    }
    void ClearCamData() {
        m_hasCamData = false;
        m_cmosType = 0;
    }

private:
    bool m_hasCamData = false;
    int m_cmosType = 0;
    CPCameraData m_camData{};
};

class QUINDLE_API CImage {
public:
    CImage();
    // New pixels are zero; an 8-bit image gets a grey palette, a 1-bit image black (0) and white (1).
    CImage(int width, int height, int bitCount);
    CImage(const CImage& other);
    CImage(CImage&& other) noexcept;
    CImage& operator=(const CImage& other);
    CImage& operator=(CImage&& other) noexcept;
    virtual ~CImage();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBitCount() const { return m_bitCount; }
    // Bytes per stored row: the row's bits rounded up to a multiple of 32.
    int GetSpan() const { return m_span; }
    // Bytes of pixel memory (span x height).
    DWORD GetSize() const { return static_cast<DWORD>(m_span) * static_cast<DWORD>(m_height); }
    // First byte of the pixel memory: the bottom row of the image. Null for an empty image.
    BYTE* GetBits() { return m_bits.get(); }
    const BYTE* GetBits() const { return m_bits.get(); }

    // Address of pixel (x, y), y counted from the top row; null when (x, y) lies outside the image.
    // A non-null step receives the signed byte step from row y to row y + 1 (minus the span).
    // The flag is accepted for compatibility and has no effect.
    virtual BYTE* GetPtrXY(int x, int y, int* step = nullptr, bool flag = false);
    const BYTE* GetPtrXY(int x, int y, int* step = nullptr, bool flag = false) const;

    // New size and depth; pixel memory is zero-filled. colours 0 keeps the default palette for the
    // depth (grey for 8 bits); any other value is accepted and gives the same palette. Throws the
    // framework's memory exception when the pixel memory cannot be had; false on a bad size or depth.
    // The memory the image holds is kept when it is enough and no more than twice what the new size
    // needs, so a work image re-sized on every call to the same size costs one fill, not a fresh
    // allocation and its page faults.
    bool Reallocate(int width, int height, int bitCount, int colours = 0);
    // Every byte of the pixel memory becomes value.
    void Set(BYTE value);

    // Palette (1, 4 and 8 bits). SetPaletteColor takes a COLORREF (red in the low byte).
    void SetPaletteColor(int index, COLORREF colour);
    // The palette entry as stored: blue, green, red, reserved. Entry 0 outside the palette.
    RGBQUAD GetPaletteColor(int index) const;
    int GetNumColors() const { return m_numColors; }
    // The image's own palette, changed in place by callers; null for 16-, 24- and 32-bit images.
    RGBQUAD* GetColors() { return m_numColors ? m_palette.get() : nullptr; }
    const RGBQUAD* GetColors() const { return m_numColors ? m_palette.get() : nullptr; }
    // An 8-bit image whose every palette entry is grey (red = green = blue).
    bool IsItGrayScaleImg() const;

    // Resolution; new images have kDefaultDpi. SetDPI takes 1 to kMaxDpi on each axis and gives an axis
    // outside that range kDefaultDpi (the pixels per metre of kMaxDpi fit the header's 32 bits).
    static constexpr int kDefaultDpi = 300;
    static constexpr int kMaxDpi = 1000000;
    int GetDPI() const;
    void GetDPI(int& xDpi, int& yDpi) const;
    void SetDPI(int xDpi, int yDpi);
    LONG GetXPelsPerMeter() const { return m_xPelsPerMeter; }
    LONG GetYPelsPerMeter() const { return m_yPelsPerMeter; }
    void SetXPelsPerMeter(LONG v) { m_xPelsPerMeter = v; }
    void SetYPelsPerMeter(LONG v) { m_yPelsPerMeter = v; }

    // The bitmap header describing the image (kept current by every operation).
    const BITMAPINFOHEADER* GetInfo() const;
    // A packed device-independent bitmap (header, palette, pixels) in memory of its own, released
    // with GlobalFree; null for an empty image.
    HGLOBAL CopyGlobalHandle() const;

    // In-place operations. Each leaves the image unchanged and returns false on a depth it does not
    // handle or on an empty image. Rectangles are inclusive (right and bottom belong to them). A fill
    // byte fills every byte of a pixel of 8 bits and more, and gives its low bit to a 1-bit pixel and its
    // low four bits to a 4-bit pixel (so 255 is white on the default palettes). Palette and resolution
    // are kept by every operation that keeps the depth.
    //
    // 3 x 3 mean of 8- and 24-bit images, (sum + 4) / 9 per byte, the edge pixels repeated beyond the
    // image; the rectangle form changes only the pixels inside it (false when it misses the image).
    bool Smooth();
    bool Smooth(const RECT& rect);
    // target = this 8- or 24-bit image after a JPEG encode and decode at quality (1..100); an 8-bit
    // image is coded as one grey channel of its index bytes. target may be this image.
    bool JpgSmooth(CImage& target, int quality);
    // Turns the content about the centre ((width - 1) / 2, (height - 1) / 2) by degrees, positive
    // counter-clockwise as seen on the page, and magnifies it by scale (> 0); the size is kept.
    // Bilinear on 8- and 24-bit images, nearest pixel on the others; pixels whose source lies outside
    // take fill (white, 255, in the first form).
    bool Rotate(float degrees);
    bool Rotate(float degrees, BYTE fill, float scale);
    // Any number of clockwise quarter turns (negative: counter-clockwise), exact on every depth; width
    // and height, and the two resolutions, swap on an odd count.
    bool Rotate90ClockWise(int quarterTurns);
    // The pixel at row y of column x moves to row y + shear * x; size kept, uncovered pixels white;
    // linear between rows on 8- and 24-bit images, nearest row otherwise.
    bool SkewY(double shear);
    // New size. 8 and 24 bits: per axis bilinear when it grows, area average when it shrinks; other
    // depths: nearest pixel. Scale4Tulk is the same operation.
    bool Scale(int width, int height);
    // 1-bit only: the indices are scaled as grey 0 / 255 by Scale's filters, index 1 where >= 128.
    bool ScaleBW(int width, int height);
    bool Scale4Tulk(int width, int height);
    bool SimpleZoom_x2(); // every pixel becomes 2 x 2, on every depth
    // Cuts the inclusive rectangle, which may reach outside the image (outside pixels take the fill
    // byte). With no target (or this image as target) the image itself is replaced. False when right <
    // left or bottom < top.
    bool Crop(const RECT& rect, int fill, CImage* target = nullptr);
    // To 8-bit grey of luminance 0.299 R + 0.587 G + 0.114 B, rounded: 24- and 32-bit images (bytes
    // blue, green, red), and 1-, 4- and 8-bit images through their palette. An 8-bit image with a grey
    // palette is left as it is (true). Every method gives luminance.
    bool ColorToGray(int method = 0);
    // 24-bit to an 8-bit palette image: entries 0..215 the 6 x 6 x 6 cube (index 36 r + 6 g + b, levels
    // 0, 51, ... 255), 216..255 forty more greys; each pixel takes the nearer of its nearest cube colour
    // and its nearest grey; no error diffusion.
    bool DitherTo8Bit();
    // 1-, 4- and 8-bit palette images to 24 bits through the palette; a 24-bit image gives true.
    bool DitherTo24Bit();
    // 8-bit (through its palette's luminance) and 24-bit images to 1 bit: index 0 (black) where the
    // grey is below 128, else 1; palette 0 black, 1 white. A 1-bit image gives true.
    bool DitherTo1Bit();
    bool CropImageGrayLevels(int maximum);                   // 8-bit values above maximum become maximum
    bool CropImageTopGrayLevels(int level, int unused = -1); // the same
    bool CropImageBotGrayLevels(int minimum);                // 8-bit values below minimum become minimum
    // Operation 7 complements every pixel inside the inclusive rectangle, clipped to the image (255 - v
    // per byte; the other index on 1-bit images); false for other operations, 32-bit images, or a
    // rectangle that misses the image.
    bool UnaryOperation(int operation, const RECT& rect, float value);

    // Drawing, clipped to the image; nothing on an empty image. On 1-, 4- and 8-bit images value is a
    // palette index (its low bits); on 24- and 32-bit images it is 0x00RRGGBB with its low byte landing
    // in the blue byte (the same rule for LineRGB and AddText).
    void Line(int x0, int y0, int x1, int y1, int value); // Bresenham, both ends included
    // A width above 1 stamps a width x width square centred on every point of the line.
    void LineRGB(int x0, int y0, int x1, int y1, DWORD rgb, int width = 1);
    // One-pixel outline of the inclusive rectangle (corners in either order).
    void FrameRectangle(int left, int top, int right, int bottom, int value);
    // Horizontal and vertical strokes through (x, y), size pixels to each side.
    void DrawCross(int x, int y, int size, int value);
    // Writes text into the inclusive rectangle in a built-in 5 x 7 bitmap font, each 6 x 8 character
    // cell scaled to height pixels (at least 8), the block turned by quarterTurns clockwise quarter
    // turns with its top-left corner at the rectangle's; '\n' starts a new line and characters outside
    // printable ASCII are drawn as a box. Nothing is drawn outside the rectangle. font is not used.
    void AddText(const wchar_t* text, const RECT& rect, int quarterTurns, DWORD colour, int height,
                 const void* font = nullptr);

    // Capture parameters carried with the image (copied with it; untouched by file import).
    ConfigParams& GetImageConfigParams() { return m_config; }
    const ConfigParams& GetImageConfigParams() const { return m_config; }

    // Files: the format follows the extension (.bmp, .tif/.tiff, .png, .jpg/.jpeg, case ignored);
    // ImportFile finds the format from the content and also reads GIF, WebP and PNM. Paths go through
    // the path mapping of WinPath.h. ImportFile returns non-zero when the file was read; a missing,
    // truncated or corrupt file, one of another format, one whose data cannot hold the size it declares
    // (a compressed TIFF strip that does not decode to its rows among them) and one declaring more than
    // GetMaxImportPixels() pixels leave the image unchanged and return 0. Colour files (16-bit BMPs too)
    // read as 24 bits (alpha over white), 2- and 4-bit files as 8 bits, a file without resolution (or
    // one outside the range SetDPI takes) as 300 DPI.
    // ExportFile returns false for 32-bit images, for 16-bit images other than to PNG and TIFF, for
    // an empty image and when the file cannot be written. BMP, PNG and TIFF are lossless (the depths
    // each carries are listed in CImageFile.cpp).
    int ImportFile(const wchar_t* path);
    bool ExportFile(const wchar_t* path) const;

    // The most pixels a file may declare to be imported (every frame of a GIF counted), for the whole
    // process: a file declaring more is refused from its header, before any decoder allocates.
    // kDefaultMaxImportPixels at load: 2^27 (an A3 page at 600 DPI). SetMaxImportPixels takes 1 to 2^28
    // and clamps other values. Whatever the limit, a file may declare no more than
    // kImportPixelsPerByte pixels a byte of its own size, or kSmallFileImportPixels (4096 x 4096) when
    // that is more: a file of less than 1 KB then reads or is refused within about 0.5 s and 256 MB
    // (the costliest are WebP files, whose data bounds no size), while real scans, whose data is never
    // that dense (a blank A4 page at 600 DPI in fax coding takes over 10 KB), keep the full limit.
    static constexpr uint64_t kDefaultMaxImportPixels = uint64_t(1) << 27;
    static constexpr uint64_t kSmallFileImportPixels = uint64_t(1) << 24;
    static constexpr uint64_t kImportPixelsPerByte = 4096;
    static void SetMaxImportPixels(uint64_t pixels);
    static uint64_t GetMaxImportPixels();

private:
    friend bool quindle::imaging::reallocateForOverwrite(CImage&, int, int, int);
    // zero: fill the pixel memory with 0 (otherwise it holds whatever it held).
    void allocate(int width, int height, int bitCount, bool zero = true);
    // Takes the pixels, palette and resolution of a result built beside this image; the capture
    // parameters stay, since an operation in place changes the picture, not where it came from.
    void adoptPixels(CImage&& result);
    void setDefaultPalette();
    void syncInfo() const;

    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    int m_span = 0;
    int m_numColors = 0;
    LONG m_xPelsPerMeter = 11811; // 300 DPI
    LONG m_yPelsPerMeter = 11811;
    std::unique_ptr<BYTE[]> m_bits;
    // Bytes behind m_bits; at least GetSize().
    size_t m_capacity = 0;
    std::unique_ptr<RGBQUAD[]> m_palette;
    mutable BITMAPINFOHEADER m_info{};
    ConfigParams m_config;
};
