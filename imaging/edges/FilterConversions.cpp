// Conversions, histograms and drawings of the filter interface: ranked grey and squared-colour grey
// images, the two ultraviolet histograms, the skeleton marking and the bitmap-to-JPEG file conversion.
#include "QuindleFilters.h"

#include "CStopWatch.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "KeptImages.h"
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "Trace.h"
#include "imaging/colour/BackgroundThresholds.h"
#include "imaging/edges/FilterConversions.h"
#include "state/IdentifyGlobals.h"
#include "state/VehicleDocGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using quindle::imaging::RowTable;

namespace {

double elapsedMs(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// Palette entry 16 of a marked skeleton: red 240, green 64, blue 0 (COLORREF, red in the low byte).
constexpr COLORREF kSkeletonColour = 0x0040F0;
constexpr int kSkeletonIndex = 16;

// Mean of the blue, green and red bytes of 24- or 32-bit pixels into an 8-bit image.
void meanOfChannels(const CImage& src, CImage& dst) {
    const int w = src.GetWidth(), h = src.GetHeight(), bpp = src.GetBitCount() / 8;
    CImage out;
    out.Reallocate(w, h, 8, 256);
    const RowTable<const BYTE> in(src);
    const RowTable<BYTE> rows(out);
    for (int y = 0; y < h; ++y) {
        const BYTE* __restrict s = in[y];
        BYTE* __restrict d = rows[y];
        for (int x = 0; x < w; ++x, s += bpp)
            d[x] = static_cast<BYTE>((s[0] + s[1] + s[2]) / 3);
    }
    dst = std::move(out);
}

// The pixel values of an 8-bit palette image become the brightness ranks of their palette colours, and
// the palette a grey ramp.
void rankPaletteByGrey(const CImage& src, CImage& dst) {
    dst = src;
    const int w = dst.GetWidth(), h = dst.GetHeight();
    const RowTable<BYTE> rows(dst);
    uint32_t counts[256] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ++counts[rows[y][x]];

    struct Entry {
        int grey;
        RGBQUAD colour;
        int index;
    };
    const int n = std::min(src.GetNumColors(), 256);
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const RGBQUAD c = src.GetPaletteColor(i);
        dst.SetPaletteColor(i, 0x010101u * static_cast<COLORREF>(i));
        const int grey = (c.rgbRed + c.rgbGreen + c.rgbBlue) / 3;
        Trace("Col:%3d [%3d,%3d,%3d],%3d - %5d\n", i, c.rgbRed, c.rgbGreen, c.rgbBlue, grey,
              static_cast<int>(counts[i]));
        entries.push_back({grey, c, i});
    }
    // The exchange order of the library's own ranking: for each position, every later entry of lower grey
    // is swapped in. Which of two equal greys ranks first follows from it, so it is kept as it is.
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (entries[static_cast<size_t>(a)].grey > entries[static_cast<size_t>(b)].grey)
                std::swap(entries[static_cast<size_t>(a)], entries[static_cast<size_t>(b)]);

    // Values beyond the palette have no colour to rank and keep their value.
    BYTE newValue[256];
    for (int v = 0; v < 256; ++v)
        newValue[v] = static_cast<BYTE>(v);
    for (int k = 0; k < n; ++k)
        newValue[entries[static_cast<size_t>(k)].index] = static_cast<BYTE>(k);
    for (int y = 0; y < h; ++y) {
        BYTE* row = rows[y];
        for (int x = 0; x < w; ++x)
            row[x] = newValue[row[x]];
    }
}

} // namespace

void Convert_To_RankedGrey(CImage& src, CImage& dst) {
    if (!src.GetBits() || src.GetWidth() <= 0 || src.GetHeight() <= 0)
        return;
    const int bits = src.GetBitCount();
    if (bits == 8)
        rankPaletteByGrey(src, dst);
    else if (bits == 24 || bits == 32) // other depths have no three colour bytes per pixel
        meanOfChannels(src, dst);
}

void fnQuindle_img_RGB2BW(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_RGB2BW", [&] {
        g_orgImg = img;
        Convert_To_RankedGrey(g_orgImg, img);
    });
}

void fnQuindle_img_Col2_to_Bw(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("img_Col2_to_Bw", [&] {
        watch.Start();
        if (img.GetBitCount() == 24 && img.GetBits()) {
            const CImage src(img);
            const int w = img.GetWidth(), h = img.GetHeight();
            img.Reallocate(w, h, 16, 0);
            const RowTable<const BYTE> in(src);
            const RowTable<uint16_t> out(img);
            for (int y = 0; y < h; ++y) {
                const BYTE* __restrict s = in[y];
                uint16_t* __restrict d = out[y];
                for (int x = 0; x < w; ++x, s += 3)
                    d[x] = static_cast<uint16_t>((s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 3);
            }
        }
        Trace("Col2 -> BW16 time = %5.1f\n", elapsedMs(watch));
    });
}

void fnQuindle_img_UVhisto_Ref(CImage& img) {
    QUINDLE_GUARDED_ENTRY_VOID("img_UVhisto_Ref", [&] {
        if (img.GetBitCount() != 24 || !img.GetBits())
            return;
        // cell(ratio) = 128 + 128 ln(ratio), truncated toward zero and clamped to 0..255; a zero channel
        // (ln 0 = -inf) falls into cell 0. Clamping happens on the float, before any conversion.
        const auto cell = [](float value, float green) {
            const float c = 128.0f + 128.0f * std::log(value / green);
            if (!(c > 0.0f))
                return 0;
            return c >= 255.0f ? 255 : static_cast<int>(c);
        };
        std::vector<uint32_t> counts(256 * 256, 0);
        const int w = img.GetWidth(), h = img.GetHeight();
        const RowTable<const BYTE> rows(static_cast<const CImage&>(img));
        for (int y = 0; y < h; ++y) {
            const BYTE* p = rows[y];
            for (int x = 0; x < w; ++x, p += 3) {
                const float g = std::max(static_cast<float>(p[1]), 1.0f);
                ++counts[static_cast<size_t>(cell(p[0], g) * 256 + cell(p[2], g))];
            }
        }
        img.Reallocate(256, 256, 8, 0);
        const RowTable<BYTE> out(img);
        for (int row = 0; row < 256; ++row)
            for (int col = 0; col < 256; ++col)
                out[row][col] =
                    static_cast<BYTE>(std::min<uint32_t>(counts[static_cast<size_t>(row * 256 + col)], 255));
    });
}

void fnQuindle_img_UVhisto_Full(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("img_UVhisto_Full", [&] {
        if (img.GetBitCount() != 24 || !img.GetBits() || img.GetWidth() <= 0 || img.GetHeight() <= 0)
            return;
        watch.Start();
        const int w = img.GetWidth(), h = img.GetHeight();
        // Bands and their envelopes in the order red, green, blue.
        Split_Image_RGB(img, g_bandImg[0], g_bandImg[1], g_bandImg[2]);
        for (int b = 0; b < 3; ++b) {
            Estimate_Background_Img(g_bandImg[b], g_PlaneGlyphImages[b], 100);
            const CImage& bg = g_PlaneGlyphImages[b];
            if (bg.GetBitCount() != 8 || bg.GetWidth() != w || bg.GetHeight() != h || !bg.GetBits())
                return;
        }
        img.Reallocate(w, h, 8, 0);
        uint32_t counts[256] = {};
        const auto rowsOf = [](const CImage& image) { return RowTable<const BYTE>(image); };
        const RowTable<const BYTE> band[3] = {rowsOf(g_bandImg[0]), rowsOf(g_bandImg[1]),
                                              rowsOf(g_bandImg[2])};
        const RowTable<const BYTE> envelope[3] = {
            rowsOf(g_PlaneGlyphImages[0]), rowsOf(g_PlaneGlyphImages[1]), rowsOf(g_PlaneGlyphImages[2])};
        const RowTable<BYTE> out(img);
        for (int y = 0; y < h; ++y) {
            const BYTE* __restrict red = band[0][y];
            const BYTE* __restrict green = band[1][y];
            const BYTE* __restrict blue = band[2][y];
            const BYTE* __restrict redBg = envelope[0][y];
            const BYTE* __restrict greenBg = envelope[1][y];
            const BYTE* __restrict blueBg = envelope[2][y];
            BYTE* __restrict d = out[y];
            for (int x = 0; x < w; ++x) {
                const int dark = (redBg[x] - red[x]) + (greenBg[x] - green[x]) + (blueBg[x] - blue[x]);
                const int clamped = std::clamp(dark, 0, 255);
                ++counts[clamped];
                d[x] = static_cast<BYTE>(255 - clamped);
            }
        }
        // The darkness above which 15 % of the pixels lie; the limit is below the total, so the walk stops.
        uint64_t total = 0;
        for (uint32_t c : counts)
            total += c;
        const uint64_t limit = total * 15 / 100;
        uint64_t sum = 0;
        int v = 255;
        for (; v > 0; --v) {
            sum += counts[v];
            if (sum > limit)
                break;
        }
        Trace("Trheshold = %d\nTime = %8.3f\n", 255 - v, elapsedMs(watch));
    });
}

void fnQuindle_img_Erosion(CImage& img) {
    static CStopWatch watch;
    QUINDLE_GUARDED_ENTRY_VOID("img_Erosion", [&] {
        if (img.GetBitCount() != 8 || !img.GetBits())
            return;
        watch.Start();
        const int w = img.GetWidth(), h = img.GetHeight();
        const RowTable<BYTE> rows(img);
        // A previous marking is undone into the clean ink mask it came from: its skeleton is the ink.
        const RGBQUAD entry = img.GetPaletteColor(kSkeletonIndex);
        if (entry.rgbRed == 240 && entry.rgbGreen == 64 && entry.rgbBlue == 0) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    rows[y][x] = rows[y][x] == kSkeletonIndex ? 0 : 250;
        }
        CImage thinned(img);
        ImageThinning(thinned, 10);
        const RowTable<const BYTE> skeleton(static_cast<const CImage&>(thinned));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (skeleton[y][x] < 128)
                    rows[y][x] = kSkeletonIndex;
        img.SetPaletteColor(kSkeletonIndex, kSkeletonColour);
        Trace("Time %8.3f\n", elapsedMs(watch));
    });
}

void fnQuindle_img2jpg(wchar_t* name) {
    QUINDLE_GUARDED_ENTRY_VOID("img2jpg", [&] {
        if (!name)
            return;
        // The two names are built at their full length: a long path is converted, never cut or overrun.
        const std::wstring base(name);
        const std::wstring bmp = base + L".bmp", jpg = base + L".jpg";
        CImage img;
        if (img.ImportFile(bmp.c_str()))
            img.ExportFile(jpg.c_str());
    });
}
