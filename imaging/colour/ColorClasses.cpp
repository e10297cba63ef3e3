// Colour classes: the two 32,768-entry class tables built once on first use (the main one from hue,
// saturation, value and a curved achromatic boundary, the basic one from channel differences), the class
// map of an image, the basic-class histogram of an area and the dominant class of a histogram.
#include "ColorClasses.h"

#include "CStopWatch.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using quindle::colour::classIndex;
using quindle::colour::classIndexBgr;
using quindle::colour::kClassTableSize;
using quindle::imaging::clipInclusive;
using quindle::imaging::RowTable;

// Plain zero-initialised storage: usable before and after every global constructor.
BYTE g_ColorClassLUT[kClassTableSize];
BYTE g_BasicColorClassLUT[kClassTableSize];
INT32 g_ColorClassMeans[32][4];

const wchar_t* const g_ColorClassNames[eNCOLORS + 1] = {
    L"eBLACK",    L"eGRAY",     L"eDARKRED",   L"eDARKMAG",   L"eDARKBLUE", L"eDARKCYAN",  L"eDARKGREEN",
    L"eDARKYEL",  L"eRED",      L"eMAGENTA",   L"eBLUE",      L"eCYAN",     L"eGREEN",     L"eYELLOW",
    L"eLIGHTRED", L"eLIGHTMAG", L"eLIGHTBLUE", L"eLIGHTCYAN", L"eLIGHTGRN", L"eLIGHTYELL", L"eGRAY1",
    L"eGRAY2",    L"eGRAY3",    L"eWHITE",     L"eNOCOL",     L"eNCOLORS"};

namespace {

// Set after a table is complete. The library serves one caller at a time, so the builds need no lock.
bool g_mainTableBuilt = false;
bool g_basicTableBuilt = false;

// Lightness variants are 6 classes away from the plain hue classes 8..13.
constexpr int kLightStep = 6;

int mainClass(int r5, int g5, int b5) {
    const int R = 8 * r5, G = 8 * g5, B = 8 * b5;
    const int mean = (R + G + B) / 3;
    float H, S, V;
    quindle::colour::RGB2HSV(static_cast<float>(R), static_cast<float>(G), static_cast<float>(B), H, S, V);

    // Achromatic boundary: the saturation below which a colour of value V still reads as grey. It is
    // high for dark colours, lowest around V = 110 and rises again towards white.
    const float greyLimit = 0.0224f * V * V - 0.00004f * V * V * V - 3.807f * V + 248.0f;
    if (S <= greyLimit) {
        if (mean < 72)
            return eBLACK;
        if (mean < 128)
            return eGRAY;
        if (mean < 160)
            return eGRAY1;
        if (mean < 192)
            return eGRAY2;
        if (mean < 224)
            return eGRAY3;
        return eWHITE;
    }
    if (V <= 72.0f)
        return eBLACK;

    int cls = eRED;
    if (H < 25.0f) {
        cls = eRED;
    } else if (H < 60.0f) {
        // Dark yellows look olive or grey rather than yellow.
        if (V >= 160.0f)
            cls = eYELLOW;
        else
            return mean < 128 ? eGRAY : eGRAY1;
    } else if (H < 105.0f) {
        cls = eGREEN;
    } else if (H < 140.0f) {
        cls = eCYAN;
    } else if (H < 185.0f) {
        cls = eBLUE;
    } else if (H < 230.0f) {
        cls = eMAGENTA;
    }
    const bool bright = V >= 128.0f && !(S > 196.0f && V < 164.0f);
    if (bright && (V > 212.0f || V - S > 128.0f))
        cls += kLightStep;
    else if (!bright)
        cls -= kLightStep;
    return cls;
}

int basicClass(int r, int g, int b) {
    if (g > r + 2 && g > b + 2)
        return eGREEN;
    if (r > g + 2 && r >= b + 1)
        return eRED;
    if (b >= g + 1 && b >= r + 1)
        return eBLUE;
    if (g > b + 4 && r > b + 4)
        return std::abs(g - r) <= 2 ? eYELLOW : eWHITE;
    return eWHITE;
}

// Display colours of the classes in class maps (red, green, blue).
constexpr BYTE kClassDisplay[eNOCOL + 1][3] = {
    {0, 0, 0},       {128, 128, 128}, {64, 0, 0},      {64, 0, 64},     {0, 0, 64},
    {0, 64, 64},     {0, 64, 0},      {64, 64, 0},     {128, 0, 0},     {128, 0, 128},
    {0, 0, 128},     {0, 128, 128},   {0, 128, 0},     {128, 128, 0},   {240, 0, 0},
    {240, 0, 240},   {0, 0, 240},     {0, 240, 240},   {0, 240, 0},     {240, 240, 0},
    {144, 144, 144}, {176, 176, 176}, {208, 208, 208}, {240, 240, 240}, {241, 192, 16}};

} // namespace

namespace quindle::colour {

void RGB2HSV(float red, float green, float blue, float& hue, float& saturation, float& value) {
    const float V = std::max({red, green, blue});
    const float delta = V - std::min({red, green, blue});
    saturation = V != 0.0f ? delta / V * 255.0f : 0.0f;
    float H = 0.0f;
    if (static_cast<double>(delta) >= 0.1) {
        if (red == V)
            H = (green - blue) / delta;
        else if (green == V)
            H = (blue - red) / delta + 2.0f;
        else
            H = (red - green) / delta + 4.0f;
    }
    H *= 42.51f;
    if (H < 0.0f)
        H += 255.0f;
    hue = H;
    value = V;
}

} // namespace quindle::colour

void Init_ColorClasses_LUT() {
    if (g_mainTableBuilt)
        return;
    CStopWatch watch; // the build is timed, as the other table builds are, but not reported
    std::memset(g_ColorClassMeans, 0, sizeof g_ColorClassMeans);
    for (int i = 0; i < kClassTableSize; ++i) {
        const int r = (i >> 10) & 31, g = (i >> 5) & 31, b = i & 31;
        const int cls = mainClass(r, g, b);
        g_ColorClassLUT[i] = static_cast<BYTE>(cls);
        INT32* m = g_ColorClassMeans[cls];
        m[0] += 8 * r, m[1] += 8 * g, m[2] += 8 * b, m[3] += 1;
    }
    for (auto& m : g_ColorClassMeans)
        if (m[3] > 0)
            m[0] /= m[3], m[1] /= m[3], m[2] /= m[3];
    (void)watch.ElapsedMicro();
    g_mainTableBuilt = true;
}

void Init_BasicColorClasses_LUT() {
    if (g_basicTableBuilt)
        return;
    for (int i = 0; i < kClassTableSize; ++i)
        g_BasicColorClassLUT[i] = static_cast<BYTE>(basicClass((i >> 10) & 31, (i >> 5) & 31, i & 31));
    g_basicTableBuilt = true;
}

void ColorClasses_MapImage(CImage& src, CImage& dst, RECT* area) {
    CStopWatch watch;
    if (dst.GetBitCount() != 8 || !dst.GetBits())
        return;
    for (int c = 0; c <= eNOCOL; ++c)
        dst.SetPaletteColor(c, RGB(kClassDisplay[c][0], kClassDisplay[c][1], kClassDisplay[c][2]));
    dst.Set(eNOCOL);

    // Any depth but 8 and 24 bits is left unmapped: read as 3-byte pixels it would run past the rows of a
    // 16-bit image and misread the others.
    const int bits = src.GetBitCount();
    int x0, y0, x1, y1;
    if (area && src.GetBits() && (bits == 8 || bits == 24) &&
        clipInclusive(*area, std::min(src.GetWidth(), dst.GetWidth()),
                      std::min(src.GetHeight(), dst.GetHeight()), x0, y0, x1, y1)) {
        RowTable<const BYTE> sRows(src);
        RowTable<BYTE> dRows(dst);
        for (int y = y0; y <= y1; ++y) {
            const BYTE* __restrict s = sRows[y];
            BYTE* __restrict d = dRows[y];
            if (bits == 8) {
                for (int x = x0; x <= x1; ++x)
                    d[x] = g_ColorClassLUT[classIndex(s[x], s[x], s[x])];
            } else {
                for (int x = x0; x <= x1; ++x)
                    d[x] = g_ColorClassLUT[classIndexBgr(s + 3 * x)];
            }
        }
    }
    Trace("Colors Mapping Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

int Get_Dominant_ColorClass(const UINT32 counts[25]) {
    if (!counts)
        return eWHITE;
    int best = eWHITE;
    UINT32 bestCount = 0;
    for (int c = 0; c <= eNOCOL; ++c) {
        if (c != eWHITE && counts[c] > bestCount)
            best = c, bestCount = counts[c];
    }
    return best;
}

void ColorClasses_Histogram_Aoi(CImage& img24, RECT* area, UINT32 counts[25]) {
    int x0, y0, x1, y1;
    if (!area || !counts || img24.GetBitCount() != 24 || !img24.GetBits() ||
        !clipInclusive(*area, img24.GetWidth(), img24.GetHeight(), x0, y0, x1, y1))
        return;
    RowTable<const BYTE> rows(img24);
    for (int y = y0; y <= y1; ++y) {
        const BYTE* p = rows[y] + 3 * x0;
        for (int x = x0; x <= x1; ++x, p += 3)
            ++counts[g_BasicColorClassLUT[classIndexBgr(p)]];
    }
}
