// Colour-pixel filters: pixels of a 24-bit image recognised as coloured print, by a fixed rule on their
// channels or by their colour class, are painted with a local estimate of the paper colour (running
// maxima per channel), so that only the dark ink stays. Whole-image and area forms.
#include "QuindleColour.h"

#include "CMat.h"
#include "CStopWatch.h"
#include "ImageAccess.h"
#include "Trace.h"
#include "imaging/colour/ColorClasses.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using quindle::colour::classIndexBgr;
using quindle::imaging::clipInclusive;
using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

double elapsedMs(const CStopWatch& watch) {
    return watch.ElapsedMicro() / 1000.0;
}

// ---- Whole-image filters -------------------------------------------------------------------------------

// Every pixel that matches rule(R, G, B) takes, per channel, the maximum over the columns x - 5 .. x + 4
// (the last column never read) of every second row from y - 4 to y + 4, read from the image as the scan
// has left it. Returns the number of pixels replaced.
template <typename Rule> long long filterWholeImage(CImage& img, Rule rule) {
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    long long count = 0;
    for (int y = 0; y < h; ++y) {
        BYTE* p = rows[y];
        const int y0 = std::max(y - 4, 0), y1 = std::min(y + 4, h - 1);
        for (int x = 0; x < w; ++x, p += 3) {
            if (!rule(int{p[2]}, int{p[1]}, int{p[0]}))
                continue;
            // An image one pixel wide has no column before its last: its one column is read.
            const int x0 = std::max(x - 5, 0), x1 = std::max(std::min(x + 4, w - 2), x0);
            int m0 = 0, m1 = 0, m2 = 0;
            for (int yy = y0; yy <= y1; yy += 2) {
                const BYTE* q = rows[yy] + 3 * x0;
                for (int xx = x0; xx <= x1; ++xx, q += 3) {
                    m0 = std::max(m0, int{q[0]});
                    m1 = std::max(m1, int{q[1]});
                    m2 = std::max(m2, int{q[2]});
                }
            }
            p[0] = static_cast<BYTE>(m0), p[1] = static_cast<BYTE>(m1), p[2] = static_cast<BYTE>(m2);
            ++count;
        }
    }
    return count;
}

// The timed frame of the whole-image filters: share of replaced pixels in percent, traced with message.
template <typename Rule>
float runWholeImageFilter(CImage& img, CStopWatch& watch, const char* message, Rule rule) {
    watch.Start();
    if (!hasPixels(img, 24))
        return 0.0f;
    const long long count = filterWholeImage(img, rule);
    const float share = static_cast<float>(count) /
                        (static_cast<float>(img.GetWidth()) * static_cast<float>(img.GetHeight())) * 100.0f;
    Trace(message, share);
    Trace("Time %8.3f\n", elapsedMs(watch));
    return share;
}

// ---- Area filters --------------------------------------------------------------------------------------

// How an area filter estimates the paper colour of each column.
enum class Background {
    Widened,     // maxima over the rows top + 3 .. bottom - 3, widened over 9 columns
    AllRows,     // maxima over all rows of the area
    EverySecond, // maxima as Widened but only in every second column, widened over 5 columns
};

// The area clipped to the image; false when no pixel would be replaced (no column before the right one,
// or no row).
bool clipArea(const CImage& img, const RECT& area, int& left, int& top, int& right, int& bottom) {
    return clipInclusive(area, img.GetWidth(), img.GetHeight(), left, top, right, bottom) && left < right;
}

// Per-column background (three channels per column, blue first) of the columns left .. right - 1.
std::vector<int> columnBackground(const RowTable<BYTE>& rows, int left, int top, int right, int bottom,
                                  Background kind) {
    const int n = right - left + 1;
    std::vector<int> maxima(3 * static_cast<size_t>(n), 0);
    int r0 = top, r1 = bottom;
    if (kind != Background::AllRows) {
        r0 = top + 3, r1 = bottom - 3;
        // An area under 7 rows has no inner rows: its maxima would stay 0 and matched pixels would be
        // painted black. Such an area takes its maxima from all its rows.
        if (r0 > r1)
            r0 = top, r1 = bottom;
    }
    const int colStep = kind == Background::EverySecond ? 2 : 1;
    for (int y = r0; y <= r1; ++y) {
        const BYTE* p = rows[y] + 3 * left;
        for (int i = 0; i < n - 1; i += colStep)
            for (int c = 0; c < 3; ++c)
                maxima[3 * i + c] = std::max(maxima[3 * i + c], int{p[3 * i + c]});
    }
    if (kind == Background::AllRows)
        return maxima;
    const int reach = kind == Background::Widened ? 4 : 2;
    std::vector<int> widened(maxima.size(), 0);
    for (int i = 0; i < n; ++i) {
        const int j0 = std::max(i - reach, 0), j1 = std::min(i + reach, n - 1);
        for (int j = j0; j <= j1; ++j)
            for (int c = 0; c < 3; ++c)
                widened[3 * i + c] = std::max(widened[3 * i + c], maxima[3 * j + c]);
    }
    return widened;
}

template <typename Rule> void filterArea(CImage& img, const RECT& area, Background kind, Rule rule) {
    int left, top, right, bottom;
    if (!hasPixels(img, 24) || !clipArea(img, area, left, top, right, bottom))
        return;
    RowTable<BYTE> rows(img);
    const std::vector<int> bg = columnBackground(rows, left, top, right, bottom, kind);
    for (int y = top; y <= bottom; ++y) {
        BYTE* p = rows[y] + 3 * left;
        for (int i = 0; i < right - left; ++i, p += 3)
            if (rule(int{p[2]}, int{p[1]}, int{p[0]}))
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<BYTE>(bg[3 * i + c]);
    }
}

} // namespace

float Filter_Green_Pixels(CImage& img) {
    static CStopWatch watch;
    return runWholeImageFilter(img, watch, "Green Filter Precents = %6.1f\n", [](int R, int G, int B) {
        return (G > 80 && G - R > 15 && G - B > 15) || (G - R > 30 && G - B > 30);
    });
}

float Filter_Brown_Pixels(CImage& img) {
    static CStopWatch watch;
    return runWholeImageFilter(img, watch, "Brown Filter Precents = %6.1f\n",
                               [](int R, int G, int B) { return G - B > 40 && R - B > 40; });
}

float Filter_DarkBrown_Pixels(CImage& img) {
    static CStopWatch watch;
    return runWholeImageFilter(img, watch, "Brown Filter Precents = %6.1f\n",
                               [](int R, int G, int B) { return G - B > 25 && R - B > 25; });
}

float Filter_Cyan_Pixels(CImage& img) {
    static CStopWatch watch;
    return runWholeImageFilter(img, watch, "Cyan Filter Precents = %6.1f\n", [](int R, int G, int B) {
        return B - R > 20 && G - R > 20 && std::abs(G - B) <= 9;
    });
}

float Filter_DarkCyan_Pixels(CImage& img) {
    static CStopWatch watch;
    return runWholeImageFilter(img, watch, "Dark Cyan Filter Precents = %6.1f\n", [](int R, int G, int B) {
        return G > R && G > B && B > R && G - R > 10 && G > 160;
    });
}

float Filter_Blue_Pixels(CImage& img) {
    static CStopWatch watch;
    return runWholeImageFilter(img, watch, "Blue Filter Precents = %6.1f\n",
                               [](int R, int G, int B) { return B - G > 25 && B - R > 60; });
}

void Filter_Yellow_Pixels(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    // Maxima of every second column over every third row; the other columns stay 0.
    std::vector<int> maxima(3 * static_cast<size_t>(w), 0);
    for (int y = 0; y < h; y += 3) {
        const BYTE* p = rows[y];
        for (int x = 0; x < w; x += 2)
            for (int c = 0; c < 3; ++c)
                maxima[3 * x + c] = std::max(maxima[3 * x + c], int{p[3 * x + c]});
    }
    std::vector<BYTE> bg(3 * static_cast<size_t>(w), 0);
    for (int x = 0; x < w; ++x)
        for (int j = std::max(x - 2, 0); j <= std::min(x + 2, w - 1); ++j)
            for (int c = 0; c < 3; ++c)
                bg[3 * x + c] = std::max(bg[3 * x + c], static_cast<BYTE>(maxima[3 * j + c]));
    for (int y = 0; y < h; ++y) {
        BYTE* p = rows[y];
        for (int x = 0; x < w; ++x, p += 3) {
            const int R = p[2], G = p[1], B = p[0];
            if (G - B > 15 && R - B > 15 && std::abs(G - R) < 15)
                p[0] = bg[3 * x], p[1] = bg[3 * x + 1], p[2] = bg[3 * x + 2];
        }
    }
}

void Filter_Black_Pixels_Aoi(CImage& img, tagRECT area) {
    filterArea(img, area, Background::Widened, [](int R, int G, int B) {
        return (R + G + B) / 3 < 192 && std::abs(R - G) < 16 && std::abs(B - G) < 21;
    });
}

void Filter_Red_Pixels_Aoi(CImage& img, tagRECT area) {
    filterArea(img, area, Background::Widened, [](int R, int G, int B) { return R - G > 25 && R - B > 35; });
}

void Filter_Red_Pixels_Aoi_Tulk(CImage& img, tagRECT area) {
    Init_ColorClasses_LUT();
    filterArea(img, area, Background::Widened, [](int R, int G, int B) {
        const int cls = g_ColorClassLUT[quindle::colour::classIndex(R, G, B)];
        return cls == eRED || cls == eLIGHTRED || cls == eDARKRED;
    });
}

void Filter_Green_Pixels_Aoi(CImage& img, tagRECT area) {
    filterArea(img, area, Background::AllRows, [](int R, int G, int B) { return G - B > 30 && G - R > 30; });
}

void Filter_Blue_Pixels_Aoi(CImage& img, tagRECT area) {
    filterArea(img, area, Background::AllRows, [](int R, int G, int B) { return B - G > 30 && B - R > 30; });
}

void Filter_Yellow_Pixels_Aoi(CImage& img, tagRECT area) {
    filterArea(img, area, Background::EverySecond,
               [](int R, int G, int B) { return G - B > 15 && R - B > 15 && std::abs(G - R) < 15; });
}

void Filter_Colored_Pixels(CImage& img) {
    if (!hasPixels(img, 24))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> rows(img);
    int hist[3][256] = {};
    for (int y = 0; y < h; ++y) {
        const BYTE* p = rows[y];
        for (int x = 0; x < w; ++x, p += 3)
            ++hist[0][p[0]], ++hist[1][p[1]], ++hist[2][p[2]];
    }
    // Paper colour per channel: the brightest hill of the smoothed histogram when it has two or more.
    CMat mat;
    int paper[3];
    for (int c = 0; c < 3; ++c) {
        int smooth[256];
        mat.SmoothInt(hist[c], smooth, 256, 7);
        HIST_HILL hills[16];
        int bestIndex = 0, bestValue = 0;
        const int n = mat.FindHistHills(smooth, 255, hills, 16, &bestIndex, &bestValue);
        paper[c] = n >= 2 ? std::clamp(hills[n - 1].position, 0, 255) : 250;
    }
    // Colour limits by brightness level (R + G + B) / 96: colours must differ more in dark pixels.
    static constexpr int kT1[8] = {60, 55, 50, 40, 35, 30, 30, 30};
    static constexpr int kT2[8] = {60, 50, 40, 35, 30, 28, 24, 20};
    for (int y = 0; y < h; ++y) {
        BYTE* p = rows[y];
        for (int x = 0; x < w; ++x, p += 3) {
            const int R = p[2], G = p[1], B = p[0];
            const int level = (R + G + B) / 96;
            // Dark warm pixels (brown-black ink) stay.
            if (level < 4 && R > G && G > B && std::abs(G - R) < kT1[level])
                continue;
            if (std::abs(G - B) > kT2[level] || std::abs(R - B) > kT1[level] || std::abs(G - R) > kT1[level])
                p[0] = static_cast<BYTE>(paper[0]), p[1] = static_cast<BYTE>(paper[1]),
                p[2] = static_cast<BYTE>(paper[2]);
        }
    }
}

void Filter_SelectedColors_Aoi(CImage& img, tagRECT area, int* classes, int count) {
    if (!hasPixels(img, 24) || classes == nullptr || count <= 0)
        return;
    Init_ColorClasses_LUT();
    UINT32 selected = 0;
    for (int i = 0; i < count; ++i)
        if (classes[i] >= 0 && classes[i] < 32)
            selected |= 1u << classes[i];
    const int w = img.GetWidth(), h = img.GetHeight();
    const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
    const int right = std::min<int>(area.right, w - 1), bottom = std::min<int>(area.bottom, h - 1);
    if (top > bottom)
        return;
    RowTable<BYTE> rows(img);
    auto isSelected = [&](const BYTE* p) { return (selected >> g_ColorClassLUT[classIndexBgr(p)]) & 1u; };
    auto mean = [](const BYTE* p) { return (p[0] + p[1] + p[2]) / 3; };
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x < right; ++x) {
            BYTE* p = rows[y] + 3 * x;
            if (!isSelected(p))
                continue;
            const int m = mean(p);
            // The nearest brighter pixel of another class above and below, from 3 rows away, at most 40.
            const BYTE* upper = nullptr;
            int dUp = 3;
            for (int k = 0, n = std::min(y - 3, 40); k < n; ++k, ++dUp) {
                const BYTE* q = rows[y - 3 - k] + 3 * x;
                if (!isSelected(q) && mean(q) > m) {
                    upper = q;
                    break;
                }
            }
            if (upper == nullptr)
                continue;
            const BYTE* lower = nullptr;
            int dDown = 3;
            for (int k = 0, n = std::min(h - y - 4, 40); k < n; ++k, ++dDown) {
                const BYTE* q = rows[y + 3 + k] + 3 * x;
                if (!isSelected(q) && mean(q) > m) {
                    lower = q;
                    break;
                }
            }
            if (lower == nullptr)
                continue;
            // The nearer colour weighs more.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>((upper[c] * dDown + lower[c] * dUp) / (dUp + dDown));
        }
    }
}
