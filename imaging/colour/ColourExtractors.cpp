// Colour extractors and area colour tests: a field printed in a known ink colour becomes a grey image in
// which only that ink stays dark (whole-image and area forms, per capture-device family); the share of
// yellow, red and dark red pixels of an area, the yellow-or-red frame test, the colour-presence
// histogram, the small class image and the removal of unwanted ink classes from a mask.
#include "ColourExtractors.h"

#include "ImageAccess.h"
#include "QuindleColour.h"
#include "imaging/colour/ColorClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::colour::classIndexBgr;
using quindle::imaging::RowTable;

namespace {

// The area widened by 2 on each side and clipped; the rows top .. bottom - 1 and columns left .. right - 1
// are worked on. False when no row or column is left.
struct Widened {
    int left, top, right, bottom;
};

bool widenArea(const CImage& img, const RECT& area, Widened& a) {
    // In 64 bits, so that sides near the ends of the int range do not wrap round when widened.
    a.left = static_cast<int>(std::clamp<int64_t>(int64_t(area.left) - 2, 0, img.GetWidth()));
    a.top = static_cast<int>(std::clamp<int64_t>(int64_t(area.top) - 2, 0, img.GetHeight()));
    a.right = static_cast<int>(std::clamp<int64_t>(int64_t(area.right) + 2, -1, img.GetWidth() - 1));
    a.bottom = static_cast<int>(std::clamp<int64_t>(int64_t(area.bottom) + 2, -1, img.GetHeight() - 1));
    return a.top < a.bottom && a.left < a.right;
}

inline void setGrey(BYTE* p, int v) {
    p[0] = p[1] = p[2] = static_cast<BYTE>(v);
}

// f(p) for every pixel of the rows y0 .. y1 - 1 and columns x0 .. x1 - 1.
template <typename F> void forEachPixel(CImage& img, int x0, int y0, int x1, int y1, F&& f) {
    RowTable<BYTE> rows(img);
    for (int y = y0; y < y1; ++y) {
        BYTE* p = rows[y] + 3 * x0;
        for (int x = x0; x < x1; ++x, p += 3)
            f(p);
    }
}

template <typename F> void forEachPixel(CImage& img, F&& f) {
    forEachPixel(img, 0, 0, img.GetWidth(), img.GetHeight(), f);
}

template <typename F> void forEachWidened(CImage& img, const RECT& area, F&& f) {
    Widened a;
    if (hasPixels(img, 24) && widenArea(img, area, a))
        forEachPixel(img, a.left, a.top, a.right, a.bottom, f);
}

inline int mainClass(const BYTE* p) {
    return g_ColorClassLUT[classIndexBgr(p)];
}

// Pixels of the three classes of one hue keep their darkest channel, the others their brightest.
void extractHueAoi(CImage& img, const RECT& area, int dark, int plainClass, int light) {
    Init_ColorClasses_LUT();
    forEachWidened(img, area, [=](BYTE* p) {
        const int c = mainClass(p);
        const bool ink = c == dark || c == plainClass || c == light;
        setGrey(p, ink ? std::min({p[0], p[1], p[2]}) : std::max({p[0], p[1], p[2]}));
    });
}

// Pixels of the widened area whose class is in the mask (bit c for class c); also the area's size.
long long countClassesWidened(CImage& img, const RECT& area, UINT32 classes, long long& size) {
    size = 0;
    Widened a;
    if (!hasPixels(img, 24) || !widenArea(img, area, a))
        return 0;
    Init_ColorClasses_LUT();
    size = static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
    long long count = 0;
    forEachPixel(img, a.left, a.top, a.right, a.bottom,
                 [&](BYTE* p) { count += (classes >> mainClass(p)) & 1u; });
    return count;
}

constexpr UINT32 bit(int c) {
    return 1u << c;
}

} // namespace

// ---- Extractors ----------------------------------------------------------------------------------------

void Extruct_Red_Pixels_Tulk(CImage& img) {
    if (hasPixels(img, 24))
        forEachPixel(img, [](BYTE* p) { setGrey(p, std::clamp(p[1] + p[0] - p[2], 0, 255)); });
}

void Extruct_Red_Pixels_Aoi_Tulk(CImage& img, tagRECT area) {
    forEachWidened(img, area, [](BYTE* p) { setGrey(p, std::clamp(p[1] + p[0] - p[2], 0, 255)); });
}

void Extruct_Red_Pixels_Scanner(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel(img, [](BYTE* p) {
        const int R = p[2], G = p[1], B = p[0];
        if (R > 96 && R > G + (G >> 1) && R > B + (B >> 1))
            setGrey(p, 0);
        else if (!(R == G && G == B && (R == 0 || R == 60))) // black and the 60 grey marks stay
            setGrey(p, 250);
    });
}

void Extruct_Red_Pixels_Aoi_Scanner(CImage& img, tagRECT area) {
    forEachWidened(img, area, [](BYTE* p) {
        const int R = p[2], G = p[1], B = p[0];
        if (R > 96 && R > G + (G >> 2) && R > B + (B >> 1))
            return;
        if (R <= 90 && G >= 90 && B >= 90)
            return;
        setGrey(p, 250);
    });
}

void Extruct_Green_Pixels(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel(img, [](BYTE* p) {
        const int R = p[2], G = p[1], B = p[0];
        if (G > 96 && G > R + (R >> 1) && G > B + (B >> 1))
            setGrey(p, 0);
        else if (R != 0 || G != 0 || B != 0)
            setGrey(p, 250);
    });
}

void Extruct_Blue_Pixels(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel(img, [](BYTE* p) {
        const int R = p[2], G = p[1], B = p[0];
        if (B > 96 && B > R && B > G + (G >> 2))
            setGrey(p, 0);
        else if (R != 0 || G != 0 || B != 0)
            setGrey(p, 250);
    });
}

void Extruct_Blue_Pixels_Aoi_Tulk(CImage& img, tagRECT area) {
    extractHueAoi(img, area, eDARKBLUE, eBLUE, eLIGHTBLUE);
}

void Extruct_Blue_Pixels_Aoi_Scanner(CImage& img, tagRECT area) {
    extractHueAoi(img, area, eDARKBLUE, eBLUE, eLIGHTBLUE);
}

void Extruct_Green_Pixels_Aoi_Tulk(CImage& img, tagRECT area) {
    extractHueAoi(img, area, eDARKGREEN, eGREEN, eLIGHTGRN);
}

void Extruct_Green_Pixels_Aoi_Scanner(CImage& img, tagRECT area) {
    extractHueAoi(img, area, eDARKGREEN, eGREEN, eLIGHTGRN);
}

void Extruct_Black_Pixels_Aoi(CImage& img, tagRECT area) {
    forEachWidened(img, area, [](BYTE* p) { setGrey(p, std::max({p[0], p[1], p[2]})); });
}

void Extruct_Black_Pixels(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    const CImage colour(img);
    const int w = img.GetWidth(), h = img.GetHeight();
    if (!img.Reallocate(w, h, 8))
        return;
    img.SetDPI(colour.GetDPI(), colour.GetDPI());
    RowTable<const BYTE> src(colour);
    RowTable<BYTE> dst(img);
    for (int y = 0; y < h; ++y) {
        const BYTE* s = src[y];
        BYTE* d = dst[y];
        for (int x = 0; x < w; ++x, s += 3)
            d[x] = std::max({s[0], s[1], s[2]});
    }
}

void Extruct_Black_Pixels_New(CImage& img, float percent) {
    if (!hasPixels(img, 24))
        return;
    Init_ColorClasses_LUT();
    const int w = img.GetWidth(), h = img.GetHeight();
    const float p = 2.0f * std::min(percent, 50.0f);
    constexpr int kStripWidth = 32, kBins = 256, kBinWidth = 192;
    const int strips = w / kStripWidth + 1;
    // The mask and distance images of the method, as plain arrays of the image's size.
    std::vector<BYTE> mask(static_cast<size_t>(w) * h, 0);
    std::vector<int> distance(static_cast<size_t>(w) * h, 0);
    std::vector<int> hist(static_cast<size_t>(strips) * kBins, 0);
    const int mR = g_ColorClassMeans[eBLACK][0], mG = g_ColorClassMeans[eBLACK][1],
              mB = g_ColorClassMeans[eBLACK][2];
    RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        const BYTE* px = rows[y];
        for (int x = 0; x < w; ++x, px += 3) {
            const int c = mainClass(px);
            if (c != eBLACK && c != eDARKBLUE)
                continue;
            const int dR = px[2] - mR, dG = px[1] - mG, dB = px[0] - mB;
            const int d = dR * dR + dG * dG + dB * dB;
            const size_t at = static_cast<size_t>(y) * w + x;
            mask[at] = 255;
            distance[at] = d;
            if (d / kBinWidth < kBins)
                ++hist[static_cast<size_t>(x / kStripWidth) * kBins + d / kBinWidth];
        }
    }
    // Per strip the distances that cut a sixteenth off each end of its histogram. A strip without any
    // black pixel has none and gives its neighbours nothing.
    std::vector<int> low(static_cast<size_t>(strips), -1), high(static_cast<size_t>(strips), -1);
    for (int s = 0; s < strips; ++s) {
        const int* hs = &hist[static_cast<size_t>(s) * kBins];
        long long total = 0;
        for (int b = 0; b < kBins; ++b)
            total += hs[b];
        if (total == 0)
            continue;
        const long long limit = total >> 4;
        long long run = 0;
        for (int b = 0; b < kBins; ++b)
            if ((run += hs[b]) > limit) {
                low[static_cast<size_t>(s)] = kBinWidth * b;
                break;
            }
        run = 0;
        for (int b = kBins - 1; b >= 0; --b)
            if ((run += hs[b]) > limit) {
                high[static_cast<size_t>(s)] = kBinWidth * b;
                break;
            }
    }
    std::vector<int> threshold(static_cast<size_t>(strips), 0);
    for (int s = 0; s < strips; ++s) {
        int lo = -1, hi = -1;
        for (int t = std::max(s - 1, 0); t <= std::min(s + 1, strips - 1); ++t) {
            if (low[static_cast<size_t>(t)] < 0)
                continue;
            lo = lo < 0 ? low[static_cast<size_t>(t)] : std::min(lo, low[static_cast<size_t>(t)]);
            hi = std::max(hi, high[static_cast<size_t>(t)]);
        }
        if (lo < 0)
            continue; // no black pixel near: nothing in this strip passes a threshold of 0
        const double span = (100.0 - p) * std::sqrt(static_cast<double>(std::max(hi - lo, 0))) / 100.0;
        threshold[static_cast<size_t>(s)] = lo + static_cast<int>(span * span);
    }
    for (int y = 0; y < h; ++y) {
        BYTE* px = rows[y];
        for (int x = 0; x < w; ++x, px += 3) {
            const size_t at = static_cast<size_t>(y) * w + x;
            if (mask[at] == 255 && distance[at] < threshold[static_cast<size_t>(x / kStripWidth)])
                setGrey(px, std::min(distance[at] / 64, 255));
            else
                setGrey(px, 255);
        }
    }
}

// ---- Area colour tests ---------------------------------------------------------------------------------

float Is_Aoi_Yellow(CImage& img, tagRECT area) {
    long long size = 0;
    const long long count =
        countClassesWidened(img, area, bit(eYELLOW) | bit(eDARKYEL) | bit(eLIGHTYELL), size);
    return count > 0 ? static_cast<float>(count) / static_cast<float>(size) : 0.0f;
}

bool Is_Aoi_RED(CImage& img, tagRECT area, float limit) {
    long long size = 0;
    const long long count = countClassesWidened(img, area, bit(eRED) | bit(eDARKRED) | bit(eLIGHTRED), size);
    return count > 0 && static_cast<double>(count) > static_cast<double>(size) * limit;
}

int IsRegionDarkRed(CImage& img, tagRECT area, float limit) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (!hasPixels(img, 24) || w < 2 || h < 2)
        return 0;
    // An area beside or above or below the image answers at once.
    if (area.left >= w || area.right < 0 || area.top >= h || area.bottom < 0)
        return 0;
    const int left = std::clamp<int>(area.left, 0, w - 2), right = std::min<int>(area.right, w - 2);
    const int top = std::clamp<int>(area.top, 0, h - 2), bottom = std::min<int>(area.bottom, h - 2);
    if (top >= bottom || left >= right)
        return 0;
    Init_ColorClasses_LUT();
    long long count = 0;
    forEachPixel(img, left, top, right, bottom, [&](BYTE* p) { count += mainClass(p) == eDARKRED; });
    const double size = static_cast<double>(right - left) * (bottom - top);
    return count > 0 && static_cast<double>(count) > size * limit ? 2 : 0;
}

bool Is_Frame_YellowOrRed(CImage& img, RECT* area) {
    if (area == nullptr || !hasPixels(img, 24))
        return false;
    Init_ColorClasses_LUT();
    const int w = img.GetWidth(), h = img.GetHeight();
    const int x0 = std::max<int>(area->left - 5, 0), y0 = std::max<int>(area->top - 5, 0);
    const int x1 = std::min<int>(area->right + 5, w - 1), y1 = std::min<int>(area->bottom + 5, h - 1);
    if (y0 > y1)
        return false;
    // The rows of the top and bottom bands and the columns of the left and right bands, each visited
    // once where the bands would overlap.
    std::vector<int> ys, xs;
    if (y1 < y0 + 10) {
        for (int y = y0; y <= y1; ++y)
            ys.push_back(y);
    } else {
        for (int y = y0; y <= y0 + 9; ++y)
            ys.push_back(y);
        for (int y = std::max(y1 - 8, y0 + 10); y <= y1; ++y)
            ys.push_back(y);
    }
    if (x0 + 10 >= w) {
        for (int x = 0; x < w; ++x)
            xs.push_back(x);
    } else {
        for (int x = 0; x <= x0 + 9; ++x)
            xs.push_back(x);
        for (int x = std::max(x1 - 9, x0 + 10); x <= w - 2; ++x)
            xs.push_back(x);
    }
    RowTable<BYTE> rows(img);
    long long count = 0;
    for (const int y : ys)
        for (const int x : xs) {
            const int c = mainClass(rows[y] + 3 * x);
            count += c == eYELLOW || c == eLIGHTYELL || c == eRED || c == eLIGHTRED;
        }
    // A quarter of the pixels of a 5-pixel frame around the whole image.
    const long long frame = static_cast<long long>(h) * w - static_cast<long long>(h - 10) * (w - 10);
    return count > (frame >> 2);
}

void Color_Histogram(CImage& img, int& yellow, int& cyan) {
    yellow = 0;
    cyan = 0;
    if (!hasPixels(img, 24))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    constexpr int kSide = 64;
    std::vector<int> cells(kSide * kSide * kSide, 0);
    RowTable<BYTE> rows(img);
    for (int y = 0; y < h; ++y) {
        const BYTE* p = rows[y];
        for (int x = 0; x + 1 < w; ++x, p += 3)
            ++cells[(p[2] >> 2) * 4096 + (p[1] >> 2) * 64 + (p[0] >> 2)];
    }
    const long long pixels = static_cast<long long>(w) * h;
    const long long minimum = h < 100 ? std::max<long long>(pixels >> 10, 10) : pixels >> 16;
    for (int r = 0; r < kSide; ++r)
        for (int g = 0; g < kSide; ++g)
            for (int b = 0; b < kSide; ++b) {
                const int count = cells[r * 4096 + g * 64 + b];
                if (count < minimum || count == 0)
                    continue;
                // A peak: no cell of the 5 x 5 x 5 block around it (wrapping at the ends) counts more.
                bool peak = true;
                for (int dr = -2; dr <= 2 && peak; ++dr)
                    for (int dg = -2; dg <= 2 && peak; ++dg)
                        for (int db = -2; db <= 2 && peak; ++db) {
                            const int at = ((r + dr) & 63) * 4096 + ((g + dg) & 63) * 64 + ((b + db) & 63);
                            peak = cells[at] <= count;
                        }
                if (!peak)
                    continue;
                const int R = 4 * r + 2, G = 4 * g + 2, B = 4 * b + 2;
                if (G - B > 20 && R - B > 25 && std::abs(G - R) <= 14)
                    yellow = 1;
                if (G - R > 10 && B - R > 10 && std::abs(G - B) <= 9)
                    cyan = 1;
            }
}

bool CreateSmallColorsImg(CImage& src, CImage& dst) {
    const int bits = src.GetBitCount();
    const int w = src.GetWidth() / 8, h = src.GetHeight() / 8;
    if ((bits != 8 && bits != 24) || w < 1 || h < 1 || src.GetBits() == nullptr)
        return false;
    Init_ColorClasses_LUT();
    CImage small(src);
    if (!small.Scale(w, h) || !dst.Reallocate(w, h, 8))
        return false;
    RowTable<const BYTE> s(small);
    RowTable<BYTE> d(dst);
    const int step = bits / 8;
    for (int y = 0; y < h; ++y) {
        const BYTE* p = s[y];
        BYTE* q = d[y];
        for (int x = 0; x < w; ++x, p += step)
            q[x] = step == 3 ? g_ColorClassLUT[classIndexBgr(p)]
                             : g_ColorClassLUT[quindle::colour::classIndex(p[0], p[0], p[0])];
    }
    return true;
}

void fnQuindle_MarkColorsOnMinimaZone(CImage& colour, CImage& mask, unsigned long classes) {
    const int bits = colour.GetBitCount();
    if ((bits != 8 && bits != 24) || mask.GetBitCount() != 8 || colour.GetBits() == nullptr ||
        mask.GetBits() == nullptr)
        return;
    Init_ColorClasses_LUT();
    // Only the part of the mask that the colour image covers.
    const int w = std::min(mask.GetWidth(), colour.GetWidth()),
              h = std::min(mask.GetHeight(), colour.GetHeight());
    const int step = bits / 8;
    RowTable<const BYTE> c(colour);
    RowTable<BYTE> m(mask);
    for (int y = 0; y < h; ++y) {
        const BYTE* p = c[y];
        BYTE* q = m[y];
        for (int x = 0; x < w; ++x, p += step) {
            if (q[x] >= 128)
                continue;
            const int cls = step == 3 ? g_ColorClassLUT[classIndexBgr(p)]
                                      : g_ColorClassLUT[quindle::colour::classIndex(p[0], p[0], p[0])];
            if (((classes >> (cls % 32)) & 1ul) == 0)
                q[x] = 250;
        }
    }
}
