// Local-minima zones: classes of drawn strokes under both classifiers, strip levels and thresholds,
// growth, small, flat and wrong-depth images, and the band vote of the colour form.
#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "imaging/binarise/MinimaClassifier.h"

#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

CImage zones(const CImage& src, int mode, int level) {
    CImage s(src), dst;
    fnQuindle_LocateMinimasZones(s, dst, mode, level);
    return dst;
}

// The classified area: 5 <= x <= w - 7, 5 <= y <= h - 7.
bool classified(const CImage& img, int x, int y) {
    return x >= 5 && x <= img.GetWidth() - 7 && y >= 5 && y <= img.GetHeight() - 7;
}

} // namespace

// ---- A slow reference, written step by step from the definition: one pixel at a time through
// GetPtrXY, the ray walked sample by sample, the census over all eight directions.
namespace ref {

const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int rayWalk(const int d[6]) {
    int trend = 0; // 0 undecided, 1 rising, -1 falling
    for (int k = 1; k <= 5; ++k) {
        const int prev = d[k - 1];
        if (trend == 0) {
            if (k > 2)
                return 0;
            if (d[k] > prev)
                trend = 1;
            else if (d[k] < prev)
                trend = -1;
        } else if (trend == 1) {
            if (d[k] < prev)
                return prev > 10 ? prev : (d[k] + prev) >> 1;
        } else if (d[k] > prev) {
            return prev < -10 ? prev : (d[k] + prev) >> 1;
        }
    }
    return d[5];
}

int classOf(const int r[8], bool second) {
    int R = 0, F = 0, Rmax = 0, Fmax = 0;
    for (int i = 0; i < 8; ++i) {
        if (r[i] >= 10) {
            ++R;
            if (r[i] > Rmax)
                Rmax = r[i];
        }
        if (r[i] <= -10) {
            ++F;
            if (-r[i] > Fmax)
                Fmax = -r[i];
        }
    }
    if (!second) {
        if (R >= 2 && F == 0)
            return 2;
        if (R >= 2 && F <= 2 && Rmax >= 4 * Fmax)
            return 2;
        if (F >= 2 && R == 0)
            return 1;
        if (F >= 2 && R <= 2 && Fmax >= 4 * Rmax)
            return 1;
        if (R == 1 && F == 0)
            return Rmax <= 30 ? 3 : 2;
        if (F == 1 && R == 0)
            return Fmax > 30 ? 1 : 3;
    }
    int P = 0, N = 0, X = 0, O = 0, Smax = 0, Vmax = 0, Dmax = 0, b = 0;
    for (int i = 0; i < 8; ++i) {
        const int o = (i + 4) % 8;
        if (r[i] > 10 && r[o] > 10) {
            ++P;
            if (r[i] + r[o] > Smax) {
                Smax = r[i] + r[o];
                b = i;
            }
        } else if (r[i] < -10 && r[o] < -10) {
            ++N;
            Vmax = std::max(Vmax, -(r[i] + r[o]));
        } else if ((r[i] > 10 && r[o] < -10) || (r[i] < -10 && r[o] > 10)) {
            ++X;
            Dmax = std::max(Dmax, std::abs(r[o] - r[i]));
        } else {
            ++O;
        }
    }
    auto rr = [&](int k) { return r[((b + k) % 8 + 8) % 8]; };
    const int a = rr(2), c = rr(-2);
    if (N > 0 && N >= X && P == 0)
        return 1;
    if (P > 0 && P >= X && N == 0) {
        if (P != 2)
            return 2;
        if (!second) {
            if (rr(0) >= 45 && rr(4) >= 45 && Fmax < 20)
                return 2;
            if (rr(1) - a >= 20 && rr(3) - a >= 20)
                return 2;
            if (rr(-1) - c >= 20 && rr(-3) - c >= 20)
                return 2;
            if (rr(1) - a > 0 && rr(3) - a > 0 && rr(-1) - c > 0 && rr(-3) - c > 0)
                return 2;
            return 0;
        }
        return rr(0) >= 15 && rr(4) >= 15 && Fmax < 20 ? 2 : 0;
    }
    if (X > N && X > P) {
        bool decided = false;
        int cls = 0;
        if (F >= 1 && R == 5 && P == 2 && X >= 4) {
            if (a > 0 && c < 0) {
                if (2 * rr(1) > 3 * a && 2 * rr(3) > 3 * a)
                    decided = true, cls = 2;
                else if (-c > 2 * a)
                    decided = true, cls = 0;
                else if (-(rr(-3) + rr(-1) + c) >= 75 && rr(3) + rr(1) + a >= 75)
                    decided = true, cls = 0;
            } else if (a < 0 && c > 0) {
                if (2 * rr(-1) > 3 * c && 2 * rr(-3) > 3 * c)
                    decided = true, cls = 2;
                else if (-a > 2 * c)
                    decided = true, cls = 0;
                else if (rr(-3) + rr(-1) + c >= 75 && -(rr(3) + rr(1) + a) >= 75)
                    decided = true, cls = 0;
            }
        } else if (F >= 2 && R == 2 && P == 2 && X >= 4 && 2 * Smax < 3 * Dmax) {
            decided = true, cls = 0;
        }
        if (decided)
            return cls;
        if (Dmax > (3 * Smax) >> 1 && Dmax > (3 * Vmax) >> 1)
            return 0;
        if (P > 0 && N == 0)
            return 2;
        if (P == 0 && N > 0)
            return 1;
        return 0;
    }
    if (P >= N && P >= 2 && Smax > 20 && Smax > Vmax)
        return 2;
    if (O == 8)
        return 3;
    return 0;
}

int smoothAt(const std::vector<int>& v, int i, int window) {
    // The integer moving average whose window shrinks to the samples available at both ends.
    const int h = window / 2, n = static_cast<int>(v.size());
    const int from = std::max(0, i - h), to = std::min(n - 1, i + h);
    long long s = 0;
    for (int j = from; j <= to; ++j)
        s += v[static_cast<size_t>(j)];
    return static_cast<int>(s / (to - from + 1));
}

CImage zones(const CImage& src, int mode, int level) {
    const int W = src.GetWidth(), H = src.GetHeight();
    CImage dst(W, H, 8);
    dst.Set(255);
    auto g = [&](int x, int y) { return static_cast<int>(px8(src, x, y)); };
    const bool second = mode >= 64;
    const int strips = W / 32 + 1;
    std::vector<std::vector<int>> inkH(static_cast<size_t>(strips), std::vector<int>(64)),
        othH(static_cast<size_t>(strips), std::vector<int>(64));
    for (int y = 5; y <= H - 7; ++y)
        for (int x = 5; x <= W - 7; ++x) {
            int r[8];
            for (int i = 0; i < 8; ++i) {
                int d[6] = {0};
                for (int k = 1; k <= 5; ++k)
                    d[k] = g(x + k * kDx[i], y + k * kDy[i]) - g(x, y);
                r[i] = rayWalk(d);
            }
            const int cls = classOf(r, second);
            const size_t s = static_cast<size_t>(x / 32);
            const int v = g(x, y);
            if (cls == 2) {
                px8(dst, x, y) = static_cast<BYTE>(v);
                const int b = std::min(std::max(v >> 2, 1), 62);
                inkH[s][static_cast<size_t>(b - 1)] += 1;
                inkH[s][static_cast<size_t>(b)] += 2;
                inkH[s][static_cast<size_t>(b + 1)] += 1;
            } else {
                px8(dst, x, y) = cls == 1 ? 248 : cls == 3 ? 250 : 255;
                othH[s][static_cast<size_t>(v >> 2)] += 1;
            }
        }
    std::vector<int> ink(static_cast<size_t>(strips)), bg(static_cast<size_t>(strips));
    for (int s = 0; s < strips; ++s) {
        std::vector<int> si(64), so(64);
        for (int t = 0; t < 3; ++t) {
            int from = strips < 3 ? s : s == 0 ? t : s == strips - 1 ? strips - 3 + t : s - 1 + t;
            for (int b = 0; b < 64; ++b) {
                si[static_cast<size_t>(b)] += inkH[static_cast<size_t>(from)][static_cast<size_t>(b)];
                so[static_cast<size_t>(b)] += othH[static_cast<size_t>(from)][static_cast<size_t>(b)];
            }
        }
        int ti = 0, to = 0;
        for (int b = 0; b < 64; ++b)
            ti += si[static_cast<size_t>(b)], to += so[static_cast<size_t>(b)];
        ink[static_cast<size_t>(s)] = 255;
        for (int b = 0, run = 0; b < 64; ++b)
            if ((run += si[static_cast<size_t>(b)]) > ti >> 3) {
                ink[static_cast<size_t>(s)] = 4 * b;
                break;
            }
        bg[static_cast<size_t>(s)] = -4;
        for (int b = 63, run = 0; b >= 1; --b)
            if ((run += so[static_cast<size_t>(b)]) > to >> 2) {
                bg[static_cast<size_t>(s)] = 4 * b;
                break;
            }
    }
    if (strips >= 2 && W - 32 * (strips - 1) < 20) {
        ink[static_cast<size_t>(strips - 1)] = ink[static_cast<size_t>(strips - 2)];
        bg[static_cast<size_t>(strips - 1)] = bg[static_cast<size_t>(strips - 2)];
    }
    const int window = strips > 10 ? 7 : strips > 5 ? 3 : 1;
    std::vector<int> si(ink), sb(bg);
    for (int s = 0; s < strips; ++s) {
        si[static_cast<size_t>(s)] = smoothAt(ink, s, window);
        sb[static_cast<size_t>(s)] = smoothAt(bg, s, window);
    }
    for (int s = 0; s < strips; ++s) {
        int lo = 1 << 30, hi = -(1 << 30);
        for (int t = std::max(0, s - 3); t <= std::min(strips - 1, s + 3); ++t) {
            lo = std::min(lo, si[static_cast<size_t>(t)]);
            hi = std::max(hi, sb[static_cast<size_t>(t)]);
        }
        ink[static_cast<size_t>(s)] = lo;
        bg[static_cast<size_t>(s)] = std::max(hi, 0);
    }
    std::vector<int> contrast;
    for (int s = 0; s < strips; ++s)
        contrast.push_back(bg[static_cast<size_t>(s)] - ink[static_cast<size_t>(s)]);
    std::sort(contrast.rbegin(), contrast.rend());
    int k = strips / 2;
    if (k < 3)
        k = std::min(strips, 3);
    int A = 0;
    for (int i = 0; i < k; ++i)
        A += contrast[static_cast<size_t>(i)];
    A /= k;
    const int delta = level == 255 ? A >> 3 : A * level / 100;
    std::vector<int> thr(static_cast<size_t>(strips));
    for (int s = 0; s < strips; ++s) {
        const int i = ink[static_cast<size_t>(s)], b = bg[static_cast<size_t>(s)];
        if (i < b)
            thr[static_cast<size_t>(s)] = level == 255 ? b - delta : std::min((b + i) >> 1, b - delta);
        else
            thr[static_cast<size_t>(s)] = (i + b) >> 1;
    }
    for (int y = 5; y <= H - 7; ++y)
        for (int x = 5; x <= W - 7; ++x) {
            BYTE& m = px8(dst, x, y);
            const size_t s = static_cast<size_t>(x / 32);
            if (second) {
                if (m < 248)
                    m = 1;
            } else if (ink[s] < thr[s]) {
                if (m < 248)
                    m = m < thr[s] ? 1 : 255;
                else if (m == 250 && g(x, y) - ink[s] < (bg[s] - g(x, y)) >> 2)
                    m = 0;
            } else {
                m = 251;
            }
        }
    const int p = level > 250 ? level - 256 : level, t = mode % 64;
    for (int y = 2; y <= H - 4; ++y)
        for (int x = 2; x <= W - 4; ++x) {
            if (px8(dst, x, y) > 1)
                continue;
            const int c = g(x, y);
            const int limit = std::min(bg[static_cast<size_t>(x / 32)] - p, c + t - 10);
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    BYTE& m = px8(dst, x + dx, y + dy);
                    const int v = g(x + dx, y + dy);
                    if (m > 128 && v > c && v < limit)
                        m = 2;
                }
        }
    return dst;
}

} // namespace ref

TEST(MinimaZonesTest, OnePixelDarkLineOnFlatPaper) {
    // Paper 200, a horizontal line of 100 at row 20. The line pixels rise in the six directions leaving
    // the line and stay level along it: a local minimum under both classifiers, darker than the strip
    // threshold (ink 96, background 200, threshold min(148, 200 - 41)), so ink 1. Growth finds nothing
    // brighter than the line below its limit (100 + 20 - 10).
    const CImage img = gray(64, 40, [](int, int y) { return y == 20 ? 100 : 200; });
    struct Case {
        const char* name;
        int mode;
        int beside; // rows 18, 19, 21, 22: the paper sees the line one or two steps away
        int paper;
    };
    // First classifier: three falling rays make the paper next to the line a local maximum (248); the
    // rest of the paper is flat (250), too bright to join the ink. Second classifier: the paper beside
    // the line forms no opposite pair and is flat.
    const Case cases[] = {{"first classifier", 20, 248, 250}, {"second classifier", 64 + 20, 250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage m = zones(img, c.mode, 40);
        ASSERT_EQ(m.GetBitCount(), 8);
        ASSERT_EQ(m.GetWidth(), 64);
        ASSERT_EQ(m.GetHeight(), 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                int want = 255;
                if (classified(m, x, y))
                    want = y == 20 ? 1 : (y >= 18 && y <= 22) ? c.beside : c.paper;
                ASSERT_EQ(px8(m, x, y), want) << x << "," << y;
            }
    }
}

TEST(MinimaZonesTest, VerticalAndDiagonalLinesAreInk) {
    struct Case {
        const char* name;
        std::function<bool(int, int)> onLine;
    };
    const Case cases[] = {
        {"vertical", [](int x, int) { return x == 30; }},
        {"diagonal", [](int x, int y) { return x == y + 10; }},
    };
    for (const Case& c : cases)
        for (int mode : {20, 84}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            const CImage img = gray(64, 48, [&](int x, int y) { return c.onLine(x, y) ? 90 : 210; });
            const CImage m = zones(img, mode, 40);
            int ink = 0, lineInside = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    if (!classified(m, x, y)) {
                        ASSERT_EQ(px8(m, x, y), 255);
                        continue;
                    }
                    const bool line = c.onLine(x, y);
                    lineInside += line;
                    if (px8(m, x, y) < 10) {
                        ++ink;
                        ASSERT_TRUE(line) << "ink off the line at " << x << "," << y;
                    }
                }
            EXPECT_EQ(ink, lineInside);
        }
}

TEST(MinimaZonesTest, FlatGreyAndTinyImages) {
    // Flat grey: every classified pixel is flat, there is no minimum, so the ink level is 255 and no
    // strip has contrast: 251 under the first classifier; the second leaves the flat marks.
    for (int mode : {0, 64}) {
        SCOPED_TRACE(mode);
        const CImage m = zones(constant(80, 30, 128), mode, 40);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(px8(m, x, y), classified(m, x, y) ? (mode ? 250 : 251) : 255) << x << "," << y;
    }

    // Under 12 pixels in either direction nothing is classified; 12 x 12 classifies the one pixel
    // (5, 5). Strip counts of width / 32 + 1 also cover widths that are multiples of 32.
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{11, 40}, Case{40, 11}, Case{1, 1}, Case{12, 12}, Case{32, 12}, Case{64, 14}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const CImage noisy = noise(c.w, c.h, 8, 3);
        const CImage m = zones(noisy, 20, 40);
        ASSERT_EQ(m.GetWidth(), c.w);
        ASSERT_EQ(m.GetHeight(), c.h);
        // Outside the classified area only growth (2) may change the background, and only from seeds.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (!classified(m, x, y)) {
                    const bool reach = x >= 3 && x <= c.w - 5 && y >= 3 && y <= c.h - 5;
                    ASSERT_TRUE(px8(m, x, y) == 255 || (reach && px8(m, x, y) == 2)) << x << "," << y;
                }
    }
}

TEST(MinimaZonesTest, BadInputGivesAllBackground) {
    // A 24-bit source: the destination takes its size, all 255.
    CImage colour = noise(40, 30, 24, 1);
    CImage dst = constant(3, 3, 7);
    fnQuindle_LocateMinimasZones(colour, dst, 20, 40);
    ASSERT_EQ(dst.GetWidth(), 40);
    ASSERT_EQ(dst.GetHeight(), 30);
    ASSERT_EQ(dst.GetBitCount(), 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(px8(dst, x, y), 255);

    // An empty source gives an empty destination.
    CImage empty;
    fnQuindle_LocateMinimasZones(empty, dst, 20, 40);
    EXPECT_EQ(dst.GetWidth(), 0);
    EXPECT_EQ(dst.GetBits(), nullptr);

    // Source and destination may be one image: the mask is made from a copy.
    const CImage line = gray(64, 40, [](int, int y) { return y == 20 ? 100 : 200; });
    CImage same(line);
    fnQuindle_LocateMinimasZones(same, same, 20, 40);
    EXPECT_TRUE(samePixels(same, zones(line, 20, 40)));
}

TEST(MinimaZonesTest, GrowthTakesSlightlyBrighterNeighbours) {
    // Dark ink (100) down to row 20, one row of a brighter edge at row 21, then paper. Row 20 is a local
    // minimum (ink 1, a seed); the edge row rises toward the paper and falls toward the ink, an edge
    // pixel (255). A seed takes the pixels of its 5 x 5 square brighter than itself and below
    // min(background - level, seed + tolerance - 10); a level of 251..255 counts as -5..-1 there, so the
    // limit may rise above the background.
    struct Case {
        const char* name;
        int paper, edge, mode, level;
        bool row21, row22; // grown (2)
    };
    const Case cases[] = {
        {"tolerance 40: limit 130 takes the edge", 200, 115, 40, 40, true, false},
        {"tolerance 20: limit 110 takes nothing", 200, 115, 20, 40, false, false},
        {"level 255: limit background + 1 takes the paper", 140, 115, 63, 255, true, true},
        {"level 40: limit background - 40 takes nothing", 140, 115, 63, 40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CImage img = gray(64, 40, [&](int, int y) {
            return y <= 20 ? 100 : y == 21 ? c.edge : c.paper;
        });
        const CImage m = zones(img, c.mode, c.level);
        for (int x = 3; x <= 64 - 5; ++x) {
            ASSERT_EQ(px8(m, x, 20) <= 1, classified(m, x, 20)) << x;
            ASSERT_EQ(px8(m, x, 21) == 2, c.row21) << x;
            ASSERT_EQ(px8(m, x, 22) == 2, c.row22) << x;
            ASSERT_NE(px8(m, x, 23), 2) << "beyond the square of every seed";
        }
        // Seeds exist only inside the classified area, so nothing grows at x < 3 or x > w - 5.
        for (int y = 0; y < 40; ++y)
            for (int x : {0, 1, 2, 64 - 4, 64 - 1})
                ASSERT_NE(px8(m, x, y), 2);
    }
}

TEST(MinimaZonesTest, ColourBandsVote) {
    // A dark line in the red band only (and a fainter one in green only, lower down).
    CImage img(64, 48, 24);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            px24(img, x, y, 0) = 200;
            px24(img, x, y, 1) = y == 30 ? 120 : 200;
            px24(img, x, y, 2) = y == 15 ? 90 : 200;
        }
    struct Case {
        const char* name;
        bool flags[3]; // blue, green, red
        bool redLine, greenLine;
    };
    const Case cases[] = {
        {"red alone: vote 1", {false, false, true}, true, false},
        {"green alone", {false, true, false}, false, true},
        {"red and green: two votes needed", {false, true, true}, false, false},
        {"red and blue: the red line alone is not enough", {true, false, true}, false, false},
        {"no band", {false, false, false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool flags[3] = {c.flags[0], c.flags[1], c.flags[2]};
        CImage dst;
        fnQuindle_LocateMinimasZonesCol(img, dst, flags, 20, 40);
        ASSERT_EQ(dst.GetBitCount(), 8);
        ASSERT_EQ(dst.GetWidth(), 64);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool ink =
                    classified(dst, x, y) && ((y == 15 && c.redLine) || (y == 30 && c.greenLine));
                ASSERT_EQ(px8(dst, x, y), ink ? 0 : 255) << x << "," << y;
            }
    }
    // Both lines in two bands each pass the vote of two.
    CImage both(img);
    for (int x = 0; x < 64; ++x) {
        px24(both, x, 15, 1) = 90;
        px24(both, x, 30, 2) = 120;
    }
    bool rg[3] = {false, true, true};
    CImage dst;
    fnQuindle_LocateMinimasZonesCol(both, dst, rg, 20, 40);
    EXPECT_EQ(px8(dst, 30, 15), 0);
    EXPECT_EQ(px8(dst, 30, 30), 0);

    // Not 24-bit: the destination is not touched. No flags at all: all background.
    CImage grey = constant(40, 40, 100), untouched = constant(5, 5, 9);
    fnQuindle_LocateMinimasZonesCol(grey, untouched, rg, 20, 40);
    EXPECT_TRUE(samePixels(untouched, constant(5, 5, 9)));
    fnQuindle_LocateMinimasZonesCol(img, dst, nullptr, 20, 40);
    EXPECT_EQ(px8(dst, 30, 15), 255);
}

TEST(MinimaZonesTest, WideImagesAndCardBands) {
    // Wider than the 128 strips of 32 columns: the strip tables grow with the image.
    const CImage wide = gray(4200, 20, [](int x, int y) { return y == 10 && x % 7 ? 60 : 190; });
    const CImage m = zones(wide, 20, 40);
    EXPECT_EQ(px8(m, 4100, 10), 1);
    EXPECT_EQ(px8(m, 4095, 10), 248) << "a gap in the line";
    EXPECT_EQ(px8(m, 4100, 13), 250);

    // A real card band: ink is found, and only inside the classified area.
    const std::filesystem::path card =
        std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards" / "id_card_td1_a_front.png";
    if (!std::filesystem::exists(card))
        GTEST_SKIP() << "no shared data";
    CImage img;
    ASSERT_NE(img.ImportFile(card.wstring().c_str()), 0);
    ASSERT_EQ(img.GetBitCount(), 24);
    CImage r, g, b;
    Split_Image_RGB(img, r, g, b);
    const CImage band = zones(g, 20, 40);
    int ink = 0;
    for (int y = 0; y < band.GetHeight(); ++y)
        for (int x = 0; x < band.GetWidth(); ++x) {
            const int v = px8(band, x, y);
            if (!classified(band, x, y)) {
                ASSERT_TRUE(v == 255 || v == 2);
            }
            ink += v < 10;
        }
    EXPECT_GT(ink, band.GetWidth() * band.GetHeight() / 100);
    EXPECT_LT(ink, band.GetWidth() * band.GetHeight() / 2);
}

TEST(MinimaZonesTest, RayValuesFollowTheWalk) {
    // Every difference pattern over a small alphabet, which covers flat, level and turning steps.
    const int values[] = {-40, -11, -10, -3, 0, 4, 10, 11, 30};
    int d[6] = {0};
    for (int a : values)
        for (int b : values)
            for (int c : values)
                for (int e : values)
                    for (int f : values) {
                        d[1] = a, d[2] = b, d[3] = c, d[4] = e, d[5] = f;
                        ASSERT_EQ(quindle::binarise::minimaRayValue(a, b, c, e, f), ref::rayWalk(d))
                            << a << " " << b << " " << c << " " << e << " " << f;
                    }
}

TEST(MinimaZonesTest, AgreesWithTheSlowReference) {
    struct Case {
        std::string name;
        CImage img;
    };
    std::vector<Case> cases;
    // Noise of several contrasts, small blocky shapes and strokes; widths that leave partial strips.
    for (int amp : {12, 40, 255}) {
        std::mt19937 rng(static_cast<unsigned>(amp));
        cases.push_back({"noise " + std::to_string(amp), gray(157, 41, [&](int, int) {
                             return 128 + static_cast<int>(rng() % static_cast<unsigned>(amp)) - amp / 2;
                         })});
    }
    cases.push_back({"blocks", gray(200, 60, [](int x, int y) {
                         return ((x / 3 + y / 4) % 5 == 0 ? 60 : 190) + ((x * 7 + y * 13) % 11);
                     })});
    cases.push_back({"strokes", gray(97, 50, [](int x, int y) {
                         const bool ink = (x % 9 == 4) || (y % 13 == 6 && x > 20) || ((x + y) % 17 == 0);
                         return ink ? 70 + (x % 5) * 8 : 205 - (y % 3) * 9;
                     })});
    cases.push_back({"wide step", gray(330, 30, [](int x, int) { return x < 150 ? 40 : 220; })});
    const std::filesystem::path card =
        std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards" / "id_card_td1_a_front.png";
    CImage file;
    if (std::filesystem::exists(card) && file.ImportFile(card.wstring().c_str()) &&
        file.GetBitCount() == 24) {
        CImage r, g, b, cut;
        Split_Image_RGB(file, r, g, b);
        const RECT box{100, 200, 419, 359};
        g.Crop(box, 255, &cut);
        cases.push_back({"card crop", cut});
    }
    struct Params {
        int mode, level;
    };
    for (const Case& c : cases)
        for (const Params pr : {Params{20, 40}, Params{25, 25}, Params{0, 255}, Params{84, 40},
                                Params{64 + 60, 253}, Params{63, 100}}) {
            SCOPED_TRACE(c.name + " mode " + std::to_string(pr.mode) + " level " + std::to_string(pr.level));
            const CImage got = zones(c.img, pr.mode, pr.level);
            const CImage want = ref::zones(c.img, pr.mode, pr.level);
            for (int y = 0; y < got.GetHeight(); ++y)
                for (int x = 0; x < got.GetWidth(); ++x)
                    ASSERT_EQ(px8(got, x, y), px8(want, x, y)) << x << "," << y;
        }
}
