// Integral-image thresholds: a pixel is ink when it is darker than the mean of a large window around it
// plus a margin (the means from one summed-area table, as in Bradley and Roth's adaptive threshold);
// the gradient form keeps only flat dark pixels and grows them into pixels of moderate gradient.
#include "imaging/binarise/IntegralThresholds.h"

#include "CChains.h"
#include "CContours.h"
#include "ImageAccess.h"
#include "imaging/edges/CGrad.h"

#include "CStopWatch.h"
#include "GvkMisc.h"
#include "QuindleThresholds.h"
#include "Trace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace quindle::binarise {

namespace {

constexpr int kGroup = 16;
constexpr int kBins = 128;
// Groups of columns pooled into one histogram window: the group and the four before it.
constexpr int kPooledGroups = 5;

bool isFloatImage(const CImage& img, int w, int h) {
    return img.GetBitCount() == 32 && img.GetBits() && img.GetWidth() >= w && img.GetHeight() >= h;
}

// The grey level below which an eighth of the window's magnitudes lie, scanned from the top: one above
// the first bin (from the highest used one down to 8) at which the count from the top exceeds an
// eighth of the total; 8 when none does.
int windowLevel(const uint32_t* hist) {
    uint64_t total = 0;
    int highest = -1;
    for (int b = 0; b < kBins; ++b) {
        total += hist[b];
        if (hist[b])
            highest = b;
    }
    const uint64_t eighth = total >> 3;
    uint64_t sum = 0;
    for (int b = std::min(highest + 1, kBins - 1); b >= 8; --b) {
        sum += hist[b];
        if (sum > eighth)
            return b + 1;
    }
    return 8;
}

void copyColumnLimits(uint16_t* low, uint16_t* high, int from, int to, int source) {
    for (int x = from; x <= to; ++x) {
        low[x] = low[source];
        high[x] = high[source];
    }
}

// Marks 200 where value < mean + margin and the gradient is below the column's low limit, else 0, for
// x = from .. to. Both tests are evaluated and joined without a branch, so the loop vectorises.
// Kept out of line: inlined into the caller, g++ loses the restrict promises and keeps the loop scalar.
[[gnu::noinline]] void markRow(const float* __restrict value, const float* __restrict mean,
                               const uint16_t* __restrict grad, const uint16_t* __restrict low,
                               BYTE* __restrict mark, int from, int to, float margin) {
    for (int x = from; x <= to; ++x) {
        const int dark = value[x] < mean[x] + margin;
        const int flat = grad[x] < low[x];
        mark[x] = static_cast<BYTE>((dark & flat) * 200);
    }
}

} // namespace

int integralKernelSize(int given, int m) {
    int size = given;
    if (size == 0)
        size = m > 60 ? (2 * m - 60) / 3 : (2 * m - 40) / 3;
    return std::clamp(size, 10, 60);
}

void estimateGradientLimits(CImage& gradient) {
    if (gradient.GetBitCount() != 16 || !gradient.GetBits() || gradient.GetHeight() < 2)
        return;
    const int w = gradient.GetWidth(), h = gradient.GetHeight();
    const int groups = w / kGroup;
    RowTable<uint16_t> rows(gradient);

    // 32-bit counters: a column group of a tall page holds more than 65,535 samples. Each group counts
    // into four interleaved tables, so that runs of equal magnitudes (flat paper) do not wait on one
    // counter.
    constexpr int kTables = 4;
    std::vector<uint32_t> counts(static_cast<size_t>(groups) * kTables * kBins, 0);
    for (int y = 10; y <= h - 11; ++y) {
        const uint16_t* __restrict g = rows[y];
        for (int grp = 0; grp < groups; ++grp) {
            uint32_t* __restrict hg = counts.data() + static_cast<size_t>(grp) * kTables * kBins;
            const uint16_t* __restrict gg = g + grp * kGroup;
            for (int x = 0; x < kGroup; x += kTables)
                for (int t = 0; t < kTables; ++t)
                    ++hg[t * kBins + std::min<int>(gg[x + t], kBins - 1)];
        }
    }
    std::vector<std::array<uint32_t, kBins>> hist(static_cast<size_t>(groups));
    for (int grp = 0; grp < groups; ++grp)
        for (int b = 0; b < kBins; ++b) {
            const uint32_t* hg = counts.data() + static_cast<size_t>(grp) * kTables * kBins;
            hist[static_cast<size_t>(grp)][static_cast<size_t>(b)] =
                hg[b] + hg[kBins + b] + hg[2 * kBins + b] + hg[3 * kBins + b];
        }

    uint16_t* low = rows[0];
    uint16_t* high = rows[1];
    std::array<uint32_t, kBins> window;
    for (int grp = kPooledGroups; grp < groups; ++grp) {
        window.fill(0);
        for (int k = grp - kPooledGroups + 1; k <= grp; ++k)
            for (int b = 0; b < kBins; ++b)
                window[static_cast<size_t>(b)] += hist[static_cast<size_t>(k)][static_cast<size_t>(b)];
        const int q = windowLevel(window.data());
        const uint16_t lowLimit = static_cast<uint16_t>(std::max(q / 3, 5));
        const uint16_t highLimit = static_cast<uint16_t>(std::max(q / 2, 7));
        for (int x = grp * kGroup; x < grp * kGroup + kGroup; ++x) {
            low[x] = lowLimit;
            high[x] = highLimit;
        }
    }

    // The first five groups take the limits of column 81 and the columns from the last group on those
    // of column 16 G - 18; a copy whose source column lies outside the image is not made.
    if (w > 81)
        copyColumnLimits(low, high, 0, 79, 81);
    const int tailSource = kGroup * groups - 18;
    if (tailSource >= 0 && tailSource < w)
        copyColumnLimits(low, high, std::max(kGroup * groups - 16, 0), w - 1, tailSource);
}

void markAndGrow(CImage& value, CImage& mean, CImage& mean7, CImage& gradient, float margin, CImage& mark) {
    if (mark.GetBitCount() != 8 || !mark.GetBits())
        return;
    const int w = mark.GetWidth(), h = mark.GetHeight();
    if (!isFloatImage(value, w, h) || !isFloatImage(mean, w, h) || !isFloatImage(mean7, w, h) ||
        gradient.GetBitCount() != 16 || gradient.GetWidth() < w || gradient.GetHeight() < h || h < 2)
        return;
    RowTable<const float> s(value), a(mean), c7(mean7);
    RowTable<const uint16_t> g(gradient);
    RowTable<BYTE> m(mark);
    const std::vector<uint16_t> low(g[0], g[0] + w), high(g[1], g[1] + w);

    for (int y = 2; y <= h - 3; ++y)
        markRow(s[y], a[y], g[y], low.data(), m[y], 2, w - 3, margin);

    // Breadth-first growth: every pixel enters the queue at most once (its mark goes from 0 to 10 as
    // it does), so one index per pixel is room enough.
    std::vector<int> queue;
    queue.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    auto enqueue = [&](int x, int y) {
        BYTE& v = m[y][x];
        if (v == 0) {
            v = 10;
            queue.push_back(y * w + x);
        }
    };
    for (int y = 10; y <= h - 11; ++y) {
        BYTE* __restrict row = m[y];
        const BYTE* up = m[y - 1];
        const BYTE* down = m[y + 1];
        for (int x = 10; x <= w - 11; ++x) {
            // Most marked pixels lie inside the marked region, with no unmarked 4-neighbour.
            if (row[x] != 200 || (row[x + 1] && row[x - 1] && up[x] && down[x]))
                continue;
            enqueue(x + 1, y);
            enqueue(x - 1, y);
            enqueue(x, y - 1);
            enqueue(x, y + 1);
        }
    }
    for (size_t i = 0; i < queue.size(); ++i) {
        const int x = queue[i] % w, y = queue[i] / w;
        const float v = s[y][x];
        if (g[y][x] > high[static_cast<size_t>(x)] || !(v < a[y][x] + margin) || c7[y][x] < v)
            continue;
        m[y][x] = 128;
        if (x + 1 < w - 10)
            enqueue(x + 1, y);
        if (x - 1 > 10)
            enqueue(x - 1, y);
        if (y - 1 > 10)
            enqueue(x, y - 1);
        if (y + 1 < h - 10)
            enqueue(x, y + 1);
    }
}

} // namespace quindle::binarise

namespace {

using namespace quindle::binarise;

// Work images of one run: the integral image and the three means.
struct IntegralMeans {
    CImage integral, large, mean7, value;
};

// The integral image of src, the large and the 7-window mean, and the pixel value: src as floats when
// asked, else the 3-window mean.
void buildMeans(CImage& src, int kernel, bool valueIsSource, IntegralMeans& out) {
    mainContours.IntegralImage(src, out.integral);
    mainContours.AvlImage(out.integral, out.large, kernel);
    mainContours.AvlImage(out.integral, out.mean7, 7);
    if (valueIsSource)
        mainContours.WORD2floatImg(src, out.value);
    else
        mainContours.AvlImage(out.integral, out.value, 3);
}

// The diagnostic colour image of the three float images: blue the pixel value, green the 7-window mean,
// red the large mean, each rounded.
void exportMeans(IntegralMeans& means, int w, int h) {
    CImage colour(w, h, 24);
    RowTable<const float> s(means.value), c7(means.mean7), a(means.large);
    RowTable<BYTE> out(colour);
    auto byte = [](float v) { return static_cast<BYTE>(std::clamp(gvkmisc::round(v), 0, 255)); };
    for (int y = 0; y < h; ++y) {
        BYTE* o = out[y];
        for (int x = 0; x < w; ++x) {
            o[3 * x] = byte(s[y][x]);
            o[3 * x + 1] = byte(c7[y][x]);
            o[3 * x + 2] = byte(a[y][x]);
        }
    }
    colour.ExportFile(L"\\results\\Intgal_avImage.bmp");
}

void setWorkImages(int w, int h, CImage& gradient, CImage& direction) {
    if (direction.Reallocate(w, h, 8))
        direction.Set(255);
    gradient.Reallocate(w, h, 16);
}

// The source takes the pixels of the mark image (same size and depth); its palette and resolution stay.
void replacePixels(CImage& src, const CImage& mark) {
    std::copy(mark.GetBits(), mark.GetBits() + mark.GetSize(), src.GetBits());
}

constexpr COLORREF kContourPalette[16] = {0x009090, 0x8000FF, 0xFFFF00, 0x00C000, 0x0064FF, 0xC880C8,
                                          0x80C8C8, 0x20C0E8, 0xFF0080, 0x00FFFF, 0x0000E6, 0xC00000,
                                          0xFA9600, 0x60FAC8, 0x609C80, 0x9C6080};

// The bContours branch: the dark-pixel map into contours of buffer 0 at three levels, minimised, with
// their chain features; the paths drawn into the source with nSelect.
void contourBranch(CImage& src, CImage& gradient, CImage& direction, IntegralContorsParams& params,
                   IntegralMeans& means) {
    CStopWatch branchWatch;
    const int w = src.GetWidth(), h = src.GetHeight();
    CImage map(w, h, 8);
    if (params.bSmoothGrad) {
        const float factor = params.nSelect == 1   ? params.fFactor2
                             : params.nSelect == 2 ? params.fFactor3
                                                   : params.fFactor1;
        mainContours.CreateLowLevelsMap_ByGrad(means.value, means.large, gradient, map, factor);
    } else {
        mainContours.CreateLowLevelsMap(means.value, means.large, map, params.fFactor1, params.fFactor2,
                                        params.fFactor3);
    }
    CImage tags(map), framed(map);
    mainContours.Fill_Frame(framed, 1);
    const BYTE levels[3] = {210, 160, 96};
    for (int i = 0; i < 3; ++i) {
        mainContours.Build_Countours_TagLayyer(framed, tags, levels[i]);
        mainContours.Collect_Contours(0, tags, 1, levels[i], 7, 0, 0, i == 0);
    }
    mainContours.PrepareSimpleCountours(0);
    mainContours.Minimize_All_Spots(0);

    CChains chains(w, h);
    chains.InitChains(w, h);
    chains.m_nImgStride = direction.GetSpan() / 2;
    chains.m_nImgWidth = w;
    chains.m_nImgHeight = h;
    chains.m_pContours = &mainContours;
    chains.m_fMinChainGrad = 20.0f;
    chains.Feature_Extruct(0, direction, &mainContours, mainContours.nSpots[0], false, 100);

    Trace("Edge By Dynamic Integral -  Time = %8.3f\n", branchWatch.ElapsedMicro() / 1000.0);
    src.CropImageBotGrayLevels(16);
    if (params.nSelect >= 0)
        mainContours.Draw_All_Contours_IntegralChains(0, src, static_cast<unsigned char>(params.nSelect));
    for (int i = 0; i < 16; ++i)
        src.SetPaletteColor(i, kContourPalette[i]);
}

} // namespace

void fnQuindle_LocateMinimasZones_Int(CImage& src, CImage& gradient, CImage& direction,
                                      IntegralContorsParams& params) {
    static CStopWatch stopWatch;
    stopWatch.Start();
    const int w = src.GetWidth(), h = src.GetHeight();
    setWorkImages(w, h, gradient, direction);
    if (!hasPixels(src, 8))
        return;

    if (params.bSmoothGrad || params.bGradient) {
        g_Grad.DoGaussianSmooth(src);
        g_Grad.GradMagDir3x3(src, gradient, direction);
    }
    const int margin = gvkmisc::round(params.fFactor2);
    const int kernel = integralKernelSize(params.nKernelSize, std::min(w, h));
    Trace("Kernal Size = %d\n", kernel);

    IntegralMeans means;
    buildMeans(src, kernel, params.bSmoothGrad != 0, means);
    exportMeans(means, w, h);

    if (params.bGradient) {
        estimateGradientLimits(gradient);
        gradient.ExportFile(L"\\results\\Intgal_gradImg.bmp");
        direction.ExportFile(L"\\results\\Intgal_angImg.bmp");
        CImage mark(w, h, 8);
        markAndGrow(means.value, means.large, means.mean7, gradient, static_cast<float>(margin), mark);
        mark.ExportFile(L"\\results\\Intgal_mskImg.bmp");
        replacePixels(src, mark);
    } else if (params.bContours) {
        contourBranch(src, gradient, direction, params, means);
    } else if (params.bLowLevels) {
        mainContours.CreateLowLevelsMap(means.value, means.large, src, params.fFactor1, params.fFactor2,
                                        params.fFactor3);
    } else if (params.bHighLowLevels) {
        mainContours.CreateHighLowLevelsMap(means.value, means.large, src, params.fFactor1, params.fFactor2,
                                            params.fFactor3);
    }
    Trace("Dynamic Thresholds Integral -  Time = %8.3f\n", stopWatch.ElapsedMicro() / 1000.0);
}

void fnQuindle_LocateMinimasZones_NewIntImg(CImage& src, CImage& work16, CImage& work8, int kernelSize,
                                            float margin) {
    static CStopWatch stopWatch;
    stopWatch.Start();
    const int w = src.GetWidth(), h = src.GetHeight();
    setWorkImages(w, h, work16, work8);
    if (!hasPixels(src, 8))
        return;

    g_Grad.DoGaussianSmooth(src);
    const int kernel = integralKernelSize(kernelSize, h);
    IntegralMeans means;
    buildMeans(src, kernel, true, means);
    estimateGradientLimits(work16);
    CImage mark(w, h, 8);
    markAndGrow(means.value, means.large, means.mean7, work16, margin, mark);
    replacePixels(src, mark);
    src.UnaryOperation(7, RECT{0, 0, w - 1, h - 1}, 0.0f);
    Trace("Dynamic Thresholds Integral -  Time = %8.3f\n", stopWatch.ElapsedMicro() / 1000.0);
}
