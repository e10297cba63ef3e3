// Colour-space conversions: the pixel functions between RGB and HSV, HLS, CIE XYZ and L*a*b*, and the
// whole-image operations that convert a 24-bit image in place (to HSV, HLS, L*a*b* or YCbCr and back),
// shift hue, saturation and lightness, equalise the value channel, draw the UV reference plane and reduce
// an image to a sorted palette.
#include "ColourSpaces.h"

#include "CStopWatch.h"
#include "ImageAccess.h"
#include "QuindleColour.h"
#include "QuindleFilters.h"
#include "QuindleImaging.h"
#include "Trace.h"
#include "imaging/colour/ColorClasses.h"
#include "imaging/colour/ColourSpacesRows.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Float to byte, truncated toward zero and clamped (a float outside 0..255 has no byte value).
inline BYTE truncByte(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? BYTE{255} : static_cast<BYTE>(v);
}

inline BYTE roundByte(double v) {
    v = std::floor(v + 0.5);
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? BYTE{255} : static_cast<BYTE>(v);
}

// f(p) for every pixel of a 24-bit image, p pointing at its blue byte.
template <typename F> void forEachPixel24(CImage& img, F&& f) {
    RowTable<BYTE> rows(img);
    const int w = img.GetWidth();
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* p = rows[y];
        for (int x = 0; x < w; ++x, p += 3)
            f(p);
    }
}

// The same with the leading pixels of every row converted by a SIMD row pass that gives the bytes f
// gives; f takes the rest.
template <typename Row, typename F> void forEachPixel24(CImage& img, Row&& simdRow, F&& f) {
    RowTable<BYTE> rows(img);
    const size_t w = static_cast<size_t>(img.GetWidth());
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* p = rows[y];
        size_t x = simdRow(p, w);
        for (p += 3 * x; x < w; ++x, p += 3)
            f(p);
    }
}

// The results of an expensive pixel function for the last colours it was given, one per slot of a
// 1,024-slot table addressed by a hash of the colour: documents repeat their colours (paper, print,
// the mottling of a scan), so a pixel the float lanes leave to the double-precision function is mostly
// one it has converted before.
template <void (*kPixel)(BYTE*)> class PixelMemo {
public:
    PixelMemo() { std::fill(std::begin(m_key), std::end(m_key), kEmpty); }
    void operator()(BYTE* p) {
        const uint32_t key = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
        const uint32_t slot = (key * 2654435761u) >> (32 - kBits);
        if (m_key[slot] != key) {
            kPixel(p);
            m_key[slot] = key;
            m_out[slot] = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            return;
        }
        const uint32_t out = m_out[slot];
        p[0] = static_cast<BYTE>(out), p[1] = static_cast<BYTE>(out >> 8),
        p[2] = static_cast<BYTE>(out >> 16);
    }
    // The redo of the SIMD rows: this memo as its context.
    quindle::simd::PixelRedo redo() {
        return {[](uint8_t* p, void* memo) { (*static_cast<PixelMemo*>(memo))(p); }, this};
    }

private:
    static constexpr int kBits = 10;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no colour has a key above 24 bits
    uint32_t m_key[1 << kBits];
    uint32_t m_out[1 << kBits];
};

// The same for the costly conversions (L*a*b* both ways, some 25 cycles a pixel in the SIMD rows),
// through a table of the colours already converted: documents hold few colours (paper and its mottling,
// print), so a row is mostly looked up. A row's colours not in the table are packed, each once, into a
// short row that the SIMD row pass and f convert, and then go back to their pixels and into the table.
// Every colour converts to the same bytes wherever it stands, so the table changes no result. A miss
// costs more than a conversion (a mispredicted branch, the packing, the conversion), so a row that
// misses the table for more than a sixteenth of its pixels (a photo: the card's rows miss 10-45 %)
// sends the next rows straight through the SIMD rows: kSkipRows of them, twice as many each time in a
// row up to eight times, so that a photo tries the table a few times only.
class ColourTable {
public:
    ColourTable() { std::fill(std::begin(m_slot), std::end(m_slot), Slot{kEmpty, 0}); }

    template <typename Row, typename F> void convertRows(CImage& img, Row&& simdRow, F&& f) {
        RowTable<BYTE> rows(img);
        const size_t w = static_cast<size_t>(img.GetWidth());
        std::vector<uint8_t> fresh(3 * w);   // the new colours of a row, packed
        std::vector<uint32_t> freshKey(w);   // and their keys
        std::vector<uint32_t> missAt(w);     // the pixels not found, by column
        std::vector<uint32_t> missColour(w); // and the index of their colour in fresh
        int skip = 0, photoRows = 0;
        for (int y = 0; y < rows.height(); ++y) {
            BYTE* p = rows[y];
            if (skip > 0) {
                --skip;
                size_t x = simdRow(p, w);
                for (BYTE* q = p + 3 * x; x < w; ++x, q += 3)
                    f(q);
                continue;
            }
            size_t misses = 0, news = 0;
            for (size_t x = 0; x < w; ++x) {
                BYTE* q = p + 3 * x;
                const uint32_t key = q[0] | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16;
                Slot& slot = m_slot[slotOf(key)];
                const uint32_t out = slot.out;
                if (slot.key == key && !(out & kPending)) {
                    q[0] = static_cast<BYTE>(out), q[1] = static_cast<BYTE>(out >> 8),
                    q[2] = static_cast<BYTE>(out >> 16);
                    continue;
                }
                uint32_t colour;
                if (slot.key == key) {
                    colour = out & ~kPending; // met before in this row
                } else {
                    colour = static_cast<uint32_t>(news);
                    std::copy(q, q + 3, fresh.data() + 3 * news);
                    freshKey[news++] = key;
                    slot = {key, kPending | colour};
                }
                missAt[misses] = static_cast<uint32_t>(x);
                missColour[misses++] = colour;
            }
            if (news == 0)
                continue;
            size_t x = simdRow(fresh.data(), news);
            for (uint8_t* q = fresh.data() + 3 * x; x < news; ++x, q += 3)
                f(q);
            for (size_t i = 0; i < misses; ++i)
                std::copy_n(fresh.data() + 3 * missColour[i], 3, p + 3 * missAt[i]);
            for (size_t i = 0; i < news; ++i) {
                Slot& slot = m_slot[slotOf(freshKey[i])];
                // A later new colour of the row may have taken the slot: it keeps it.
                if (slot.key == freshKey[i]) {
                    const uint8_t* q = fresh.data() + 3 * i;
                    slot.out = q[0] | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16;
                }
            }
            if (16 * misses > w)
                skip = kSkipRows << std::min(photoRows++, 3);
            else
                photoRows = 0;
        }
    }

private:
    static constexpr int kBits = 12;                  // 4,096 colours, 32 KB: within the L1 cache
    static constexpr int kSkipRows = 31;              // a photo's rows after its first try
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;   // no colour has a key above 24 bits
    static constexpr uint32_t kPending = 0x80000000u; // a new colour of the row, with its index
    static uint32_t slotOf(uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }
    struct Slot {
        uint32_t key, out;
    };
    Slot m_slot[1 << kBits];
};

double elapsedMs(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// sRGB companding, both ways, on 0..1.
double linearise(double c) {
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}
double compand(double c) {
    return c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
}

// The pow calls of the companding are most of a conversion's cost, so both directions go through tables
// built once. Forward: the linear value (times 100) of each byte. Back: the byte of a linear value is the
// number of thresholds at or below it, where threshold k is the smallest double whose companded value
// rounds to k or more (found by bisection down to adjacent doubles), so the table gives exactly the byte
// that rounding the formula gives.
struct CompandTables {
    double linear100[256];
    float linearF[256];    // the linear values on 0..1, for the float lanes
    double threshold[256]; // entries 1..255 used, increasing
    CompandTables() {
        for (int v = 0; v < 256; ++v) {
            linear100[v] = linearise(v / 255.0) * 100.0;
            linearF[v] = static_cast<float>(linearise(v / 255.0));
        }
        for (int k = 1; k < 256; ++k) {
            double lo = -1.0, hi = 2.0; // byte 0 at lo, 255 at hi
            for (;;) {
                const double mid = lo + (hi - lo) / 2.0;
                if (mid <= lo || mid >= hi)
                    break;
                (roundByte(compand(mid) * 255.0) >= k ? hi : lo) = mid;
            }
            threshold[k] = hi;
        }
    }
    // The largest k with threshold[k] <= linear (0 when none): a branch-free binary search, since the
    // channels of neighbouring pixels fall on unpredictable sides of the thresholds.
    BYTE toByte(double linear) const {
        int k = 0;
        for (int step = 128; step > 0; step >>= 1)
            k += (threshold[k + step] <= linear) ? step : 0;
        return static_cast<BYTE>(k);
    }
};

const CompandTables& compandTables() {
    static const CompandTables tables;
    return tables;
}

// The D65 white of the L*a*b* conversions, on the 0..100 scale of RGB2XYZ.
constexpr double kWhiteX = 95.047, kWhiteY = 100.0, kWhiteZ = 108.883;

inline double labF(double t) {
    return t > 0.008856 ? std::cbrt(t) : (903.3 * t + 16.0) / 116.0;
}
inline double labFInverse(double t) {
    const double t3 = t * t * t;
    return t3 > 0.008856 ? t3 : (116.0 * t - 16.0) / 903.3;
}

} // namespace

namespace quindle::colour {

void HSV2RGB(float& red, float& green, float& blue, float hue, float saturation, float value) {
    if (saturation == 0.0f) {
        red = green = blue = value;
        return;
    }
    const float x = hue * 0.02347418f; // hue / 42.6
    // Hues 0..255 give sectors 0..5; the clamp only keeps other floats in a defined sector.
    const int sector = std::clamp(static_cast<int>(std::floor(x)), 0, 5);
    const float chroma = value * saturation / 255.0f;
    const float low = value - chroma;
    switch (sector) {
    case 0:
        red = value, blue = low, green = low + chroma * x;
        break;
    case 1:
        green = value, blue = low, red = low + chroma * (2.0f - x);
        break;
    case 2:
        green = value, red = low, blue = low + chroma * (x - 2.0f);
        break;
    case 3:
        blue = value, red = low, green = low + chroma * (4.0f - x);
        break;
    case 4:
        blue = value, green = low, red = low + chroma * (x - 4.0f);
        break;
    default:
        red = value, green = low, blue = low + chroma * (6.0f - x);
        break;
    }
}

void RGB2HLS(float red, float green, float blue, float& hue, float& lightness, float& saturation) {
    const float mx = std::max({red, green, blue});
    const float mn = std::min({red, green, blue});
    lightness = ((mx + mn) * 255.0f + 255.0f) / 510.0f;
    if (mx == mn) {
        saturation = 0.0f;
        hue = 170.0f;
        return;
    }
    const float d = mx - mn;
    if (lightness <= 127.0f)
        saturation = (d * 255.0f + (mx + mn) / 2.0f) / (mx + mn);
    else
        saturation = (d * 255.0f + (510.0f - mx - mn) / 2.0f) / (510.0f - mx - mn);
    const float rd = ((mx - red) * 42.0f + d / 2.0f) / d;
    const float gd = ((mx - green) * 42.0f + d / 2.0f) / d;
    const float bd = ((mx - blue) * 42.0f + d / 2.0f) / d;
    float h;
    if (red == mx)
        h = bd - gd;
    else if (green != mx)
        h = 170.0f + gd - rd;
    else
        h = 85.0f + rd - bd;
    if (h < 0.0f)
        h += 255.0f;
    if (h > 255.0f)
        h -= 255.0f;
    hue = h;
}

float HueToRGB(float m1, float m2, float hue) {
    if (hue < 0.0f)
        hue += 255.0f;
    if (hue > 255.0f)
        hue -= 255.0f;
    if (hue < 42.0f)
        return m1 + ((m2 - m1) * hue + 21.0f) / 42.0f;
    if (hue < 127.0f)
        return m2;
    if (hue < 170.0f)
        return m1 + ((m2 - m1) * (170.0f - hue) + 21.0f) / 42.0f;
    return m1;
}

void HLS2RGB(float& red, float& green, float& blue, float hue, float lightness, float saturation) {
    if (saturation == 0.0f) {
        red = green = blue = lightness * 255.0f / 255.0f;
        return;
    }
    const float m2 = lightness <= 127.0f
                         ? ((saturation + 255.0f) * lightness + 127.0f) / 255.0f
                         : lightness + saturation - (lightness * saturation + 127.0f) / 255.0f;
    const float m1 = 2.0f * lightness - m2;
    red = (HueToRGB(m1, m2, hue + 85.0f) * 255.0f + 127.0f) / 255.0f;
    green = (HueToRGB(m1, m2, hue) * 255.0f + 127.0f) / 255.0f;
    blue = (HueToRGB(m1, m2, hue - 85.0f) * 255.0f + 127.0f) / 255.0f;
}

void RGB2XYZ(BYTE red, BYTE green, BYTE blue, double& X, double& Y, double& Z) {
    const CompandTables& t = compandTables();
    const double r = t.linear100[red], g = t.linear100[green], b = t.linear100[blue];
    X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
}

void XYZ2RGB(double X, double Y, double Z, BYTE& red, BYTE& green, BYTE& blue) {
    const double r = (3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z) / 100.0;
    const double g = (-0.969266 * X + 1.8760108 * Y + 0.041556 * Z) / 100.0;
    const double b = (0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z) / 100.0;
    const CompandTables& t = compandTables();
    red = t.toByte(r), green = t.toByte(g), blue = t.toByte(b);
}

void XYZ2Lab(double X, double Y, double Z, double& L, double& a, double& b) {
    const double fx = labF(X / kWhiteX), fy = labF(Y / kWhiteY), fz = labF(Z / kWhiteZ);
    L = 116.0 * fy - 16.0;
    a = 500.0 * (fx - fy);
    b = 200.0 * (fy - fz);
}

void Lab2XYZ(double L, double a, double b, double& X, double& Y, double& Z) {
    const double fy = (L + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    X = labFInverse(fx) * kWhiteX;
    Y = labFInverse(fy) * kWhiteY;
    Z = labFInverse(fz) * kWhiteZ;
}

} // namespace quindle::colour

using namespace quindle::colour;

void Image_RGB_2_HSV(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel24(img, quindle::simd::rgbToHsvRow, [](BYTE* p) {
        float h, s, v;
        RGB2HSV(p[2], p[1], p[0], h, s, v);
        p[2] = truncByte(h), p[1] = truncByte(s), p[0] = truncByte(v);
    });
}

void Image_HSV_2_RGB(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel24(img, quindle::simd::hsvToRgbRow, [](BYTE* p) {
        float r, g, b;
        HSV2RGB(r, g, b, p[2], p[1], p[0]);
        p[2] = truncByte(r), p[1] = truncByte(g), p[0] = truncByte(b);
    });
}

void Image_RGB_2_HLS(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel24(img, quindle::simd::rgbToHlsRow, [](BYTE* p) {
        float h, l, s;
        RGB2HLS(p[2], p[1], p[0], h, l, s);
        p[2] = truncByte(h), p[1] = truncByte(s), p[0] = truncByte(l);
    });
}

void Image_HLS_2_RGB(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel24(img, quindle::simd::hlsToRgbRow, [](BYTE* p) {
        float r, g, b;
        HLS2RGB(r, g, b, p[2], p[0], p[1]);
        p[2] = truncByte(r), p[1] = truncByte(g), p[0] = truncByte(b);
    });
}

void Image_Colors_Shift(CImage& img, int hueShift, int saturationShift, int lightnessShift) {
    if (!hasPixels(img, 24))
        return;
    // Saturation and lightness saturate at the ends of their scales.
    auto shifted = [](float v, int shift) {
        v += static_cast<float>(shift);
        return v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v);
    };
    forEachPixel24(img, [&](BYTE* p) {
        float h, l, s;
        RGB2HLS(p[2], p[1], p[0], h, l, s);
        h += static_cast<float>(hueShift);
        if (h > 255.0f)
            h -= 255.0f;
        if (h < 0.0f)
            h += 255.0f;
        s = shifted(s, saturationShift);
        l = shifted(l, lightnessShift);
        float r, g, b;
        HLS2RGB(r, g, b, h, l, s);
        p[2] = truncByte(r), p[1] = truncByte(g), p[0] = truncByte(b);
    });
}

void fnSorbrelFaceCorrection(CImage& img, int hueShift, int saturationShift, int lightnessShift,
                             bool stretch) {
    if (hueShift != 0 || saturationShift != 0 || lightnessShift != 0)
        Image_Colors_Shift(img, hueShift, saturationShift, lightnessShift);
    if (stretch)
        fnQuindle_HistogramStratch(img, 0.1f, 95);
}

namespace {

void labPixel(BYTE* p) {
    double X, Y, Z, L, a, b;
    RGB2XYZ(p[2], p[1], p[0], X, Y, Z);
    XYZ2Lab(X, Y, Z, L, a, b);
    p[2] = roundByte(2.5 * L), p[1] = roundByte(a + 127.0), p[0] = roundByte(b + 127.0);
}

} // namespace

void image_RGB_2_Lab(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    PixelMemo<labPixel> memo;
    const quindle::simd::PixelRedo redo = memo.redo();
    const float* linear = compandTables().linearF;
    const auto table = std::make_unique<ColourTable>();
    table->convertRows(
        img, [&](uint8_t* p, size_t n) { return quindle::simd::rgbToLabRow(p, n, linear, redo); }, memo);
}

namespace {

// The way back from stored L*a*b* bytes, with what depends on one byte taken from 256-entry tables
// holding the very doubles Lab2XYZ computes (fy of L, a / 500, b / 200, and Y itself), and the byte of a
// linear value found from a bucket of 1/4096: no two thresholds of the companding lie within one
// bucket (their spacing is at least 1 / (255 x 12.92), above 1/4096), so the bucket's byte and one
// comparison with the next threshold give exactly what the bisection of toByte gives.
struct LabBackTables {
    static constexpr int kBuckets = quindle::simd::LabBackLanes::kBuckets;
    double fy[256], aStep[256], bStep[256], y[256];
    BYTE bucketByte[kBuckets];
    double nextThreshold[257];         // threshold k + 1 after byte k; beyond 255 none is reached
    quindle::simd::LabBackLanes lanes; // the same buckets and thresholds for the float lanes
    LabBackTables() {
        const CompandTables& t = compandTables();
        for (int v = 0; v < 256; ++v) {
            fy[v] = (v / 2.5 + 16.0) / 116.0;
            aStep[v] = (v - 127.0) / 500.0;
            bStep[v] = (v - 127.0) / 200.0;
            y[v] = labFInverse(fy[v]) * kWhiteY;
        }
        for (int b = 0; b < kBuckets; ++b)
            bucketByte[b] = t.toByte(static_cast<double>(b) / kBuckets);
        for (int k = 0; k < 255; ++k)
            nextThreshold[k] = t.threshold[k + 1];
        nextThreshold[255] = nextThreshold[256] = HUGE_VAL;
        for (int b = 0; b < kBuckets; ++b)
            lanes.entry[b] = laneEntry(t, b);
    }
    // The entry of bucket b for the float lanes (see LabBackLanes), in units of the bucket.
    uint32_t laneEntry(const CompandTables& t, int b) const {
        const int k = bucketByte[b];
        auto inBuckets = [b](double threshold) { return threshold * kBuckets - b; };
        const bool inside = k < 255 && inBuckets(t.threshold[k + 1]) < 1.0;
        const uint32_t at =
            inside ? static_cast<uint32_t>(std::floor(inBuckets(t.threshold[k + 1]) * 4096.0)) : 8191;
        auto thirtySeconds = [](double gap) {
            return static_cast<uint32_t>(std::clamp(std::floor(gap * 32.0), 0.0, 31.0));
        };
        const uint32_t below = k > 0 ? thirtySeconds(-inBuckets(t.threshold[k])) : 31;
        const int after = k + 1 + inside; // the first threshold past the bucket's end
        const uint32_t above = after <= 255 ? thirtySeconds(inBuckets(t.threshold[after]) - 1.0) : 31;
        return static_cast<uint32_t>(k) | at << 8 | below << 21 | above << 26;
    }
    BYTE toByte(double linear) const {
        const int b = !(linear >= 0.0) ? 0
                      : linear >= 1.0  ? kBuckets - 1
                                       : static_cast<int>(linear * kBuckets);
        const int k = bucketByte[b];
        return static_cast<BYTE>(k + (linear >= nextThreshold[k] && k < 255));
    }
};

const LabBackTables& labBackTables() {
    static const LabBackTables tables;
    return tables;
}

// Lab2XYZ and XYZ2RGB of (p[2] / 2.5, p[1] - 127, p[0] - 127), term for term.
void labBackPixel(BYTE* p) {
    const LabBackTables& t = labBackTables();
    const double fy = t.fy[p[2]];
    const double X = labFInverse(t.aStep[p[1]] + fy) * kWhiteX;
    const double Y = t.y[p[2]];
    const double Z = labFInverse(fy - t.bStep[p[0]]) * kWhiteZ;
    const double r = (3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z) / 100.0;
    const double g = (-0.969266 * X + 1.8760108 * Y + 0.041556 * Z) / 100.0;
    const double b = (0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z) / 100.0;
    p[2] = t.toByte(r), p[1] = t.toByte(g), p[0] = t.toByte(b);
}

} // namespace

void image_Lab_2_RGB(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    PixelMemo<labBackPixel> memo;
    const quindle::simd::PixelRedo redo = memo.redo();
    const quindle::simd::LabBackLanes& lanes = labBackTables().lanes;
    const auto table = std::make_unique<ColourTable>();
    table->convertRows(
        img, [&](uint8_t* p, size_t n) { return quindle::simd::labToRgbRow(p, n, lanes, redo); }, memo);
}

void image_RGB_2_YCbCr(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel24(img, quindle::simd::rgbToYCbCrRow, [](BYTE* p) {
        const float r = p[2], g = p[1], b = p[0];
        const float Y = 16.0f + 0.183f * r + 0.614f * g + 0.062f * b;
        const float Cb = 128.0f - 0.101f * r - 0.339f * g + 0.439f * b;
        const float Cr = 128.0f + 0.439f * r - 0.399f * g - 0.040f * b;
        p[2] = truncByte(Y), p[1] = truncByte(Cb), p[0] = truncByte(Cr);
    });
}

void image_YCbCr_2_RGB(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    forEachPixel24(img, quindle::simd::yCbCrToRgbRow, [](BYTE* p) {
        const float y = 1.164f * (p[2] - 16.0f), cb = p[1] - 128.0f, cr = p[0] - 128.0f;
        p[2] = truncByte(y + 1.793f * cr);
        p[1] = truncByte(y - 0.213f * cb - 0.533f * cr);
        p[0] = truncByte(y + 2.112f * cb);
    });
}

void SorbrelPostProcess(CImage& img) {
    if (img.GetBitCount() == 8) {
        fnQuindle_HistogramEqualization(img);
        return;
    }
    if (!hasPixels(img, 24))
        return;
    Image_RGB_2_HSV(img);
    CImage hue, saturation, value;
    Split_Image_RGB(img, hue, saturation, value);
    fnQuindle_HistogramEqualization(value);
    Combine_Images_2RGB(hue, saturation, value, img);
    Image_HSV_2_RGB(img);
}

void fnQuindle_UVcol_Space(CImage& img) {
    if (!img.Reallocate(256, 256, 24))
        return;
    RowTable<BYTE> rows(img);
    for (int y = 0; y < 256; ++y) {
        BYTE* p = rows[y];
        for (int x = 0; x < 256; ++x, p += 3)
            p[0] = static_cast<BYTE>(x), p[1] = 128, p[2] = static_cast<BYTE>(y);
    }
}

void MapBasicColors(CImage& img) {
    if (hasPixels(img, 24))
        img.DitherTo8Bit();
}

void Image_Clustering(CImage& img) {
    static CStopWatch watch;
    watch.Start();
    // A 24-bit image is reduced to the dither palette first; an 8-bit image has its own palette sorted.
    if (hasPixels(img, 24))
        img.DitherTo8Bit();
    RGBQUAD* palette = img.GetColors();
    if (img.GetBitCount() != 8 || palette == nullptr || img.GetWidth() <= 0 || img.GetHeight() <= 0)
        return;
    const int n = std::min(img.GetNumColors(), 256);
    int key[256];
    BYTE order[256]; // order[i]: the old index of the entry now at position i
    for (int k = 0; k < n; ++k) {
        const RGBQUAD& c = palette[k];
        key[k] = c.rgbRed * c.rgbRed + c.rgbGreen * c.rgbGreen + c.rgbBlue * c.rgbBlue;
        order[k] = static_cast<BYTE>(k);
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (key[j] < key[i]) {
                std::swap(palette[i], palette[j]);
                std::swap(key[i], key[j]);
                std::swap(order[i], order[j]);
            }
    BYTE newIndex[256];
    for (int k = 0; k < 256; ++k)
        newIndex[k] = static_cast<BYTE>(k); // indices beyond the palette keep their value
    for (int i = 0; i < n; ++i)
        newIndex[order[i]] = static_cast<BYTE>(i);
    RowTable<BYTE> rows(img);
    const int w = img.GetWidth();
    for (int y = 0; y < rows.height(); ++y) {
        BYTE* p = rows[y];
        for (int x = 0; x < w; ++x)
            p[x] = newIndex[p[x]];
    }
    fnQuindle_KeepResImg(img);
    Trace("Time %8.3f\n", elapsedMs(watch));
}
