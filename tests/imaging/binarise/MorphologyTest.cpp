// Morphology of ink images: erosion and dilation of drawn squares in the two-level and grey-level
// forms against a slow reference, thinning passes and their trace, widenings, dirt removal, and the
// depths and sizes the operations leave alone.
#include "QuindleBinarise.h"

#include "Trace.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Ink 0 on paper 250: the square covers columns and rows from..to.
CImage square(int size, int from, int to) {
    return gray(size, size,
                [=](int x, int y) { return x >= from && x <= to && y >= from && y <= to ? 0 : 250; });
}

// A picture from rows of '#' (ink 0) and '.' (paper 250).
CImage picture(const std::vector<std::string>& rows) {
    return gray(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), [&](int x, int y) {
        return rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 0 : 250;
    });
}

std::vector<std::string> rowsOf(const CImage& img) {
    std::vector<std::string> out;
    for (int y = 0; y < img.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < img.GetWidth(); ++x) {
            const int v = px8(img, x, y);
            row += v == 0 ? '#' : v == 10 ? '+' : v == 250 ? '.' : '?';
        }
        out.push_back(row);
    }
    return out;
}

// The structuring elements as listed: offsets (dx, dy) and the frame kept from the edges.
struct RefElement {
    std::vector<std::array<int, 2>> offsets;
    int margin;
};
RefElement refElement(int size) {
    RefElement e{{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}, 1};
    if (size == 2 || size == 3)
        e.offsets.insert(e.offsets.end(), {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}});
    if (size == 3) {
        e.offsets.insert(e.offsets.end(), {{2, 0}, {-2, 0}, {0, 2}, {0, -2}});
        e.margin = 2;
    }
    if (size == 4) {
        e.offsets.clear();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((dx != 0 || dy != 0) && (std::abs(dx) != 2 || std::abs(dy) != 2))
                    e.offsets.push_back({dx, dy});
        e.margin = 2;
    }
    return e;
}

// Slow reference of every element operation: op(source, element values) gives the new pixel.
CImage refElementOp(const CImage& src, int size, const std::function<int(int, const std::vector<int>&)>& op) {
    const RefElement e = refElement(size);
    CImage out(src);
    for (int y = e.margin; y < src.GetHeight() - e.margin; ++y)
        for (int x = e.margin; x < src.GetWidth() - e.margin; ++x) {
            std::vector<int> vals;
            for (const auto& o : e.offsets)
                vals.push_back(px8(src, x + o[0], y + o[1]));
            px8(out, x, y) = static_cast<BYTE>(op(px8(src, x, y), vals));
        }
    return out;
}

int minOf(int, const std::vector<int>& v) {
    int m = 255;
    for (int x : v)
        m = std::min(m, x);
    return m;
}
int maxOf(int, const std::vector<int>& v) {
    int m = 0;
    for (int x : v)
        m = std::max(m, x);
    return m;
}
int inkTouchingBackground(int c, const std::vector<int>& v) {
    for (int x : v)
        if (c < 128 && x > 128)
            return 250;
    return c;
}
int backgroundTouchingInk(int c, const std::vector<int>& v) {
    for (int x : v)
        if (c > 128 && x < 128)
            return 10;
    return c;
}

struct TraceCapture {
    std::string text;
    QuindleTraceSink previous;
    void* previousContext = nullptr;
    TraceCapture() {
        previous =
            SetTraceSink([](const char* t, void* ctx) { static_cast<TraceCapture*>(ctx)->text += t; }, this);
    }
    ~TraceCapture() { SetTraceSink(previous, previousContext); }
};

} // namespace

TEST(MorphologyTest, ErosionAndDilationOfASmallSquare) {
    struct Case {
        const char* name;
        std::function<void(CImage&)> op;
        std::vector<std::string> want;
    };
    // A 4 x 4 square of ink on paper, in a 10 x 10 image.
    const Case cases[] = {
        {"ImageErosion(img): the outer ring of the ink goes",
         [](CImage& i) { ImageErosion(i); },
         {"..........", "..........", "..........", "..........", "....##....", "....##....", "..........",
          "..........", "..........", ".........."}},
        {"ImageErosion(img, 1): a ring of added ink along the axes",
         [](CImage& i) { ImageErosion(i, 1); },
         {"..........", "..........", "...++++...", "..+####+..", "..+####+..", "..+####+..", "..+####+..",
          "...++++...", "..........", ".........."}},
        {"ImageErosion(img, 2): the full ring",
         [](CImage& i) { ImageErosion(i, 2); },
         {"..........", "..........", "..++++++..", "..+####+..", "..+####+..", "..+####+..", "..+####+..",
          "..++++++..", "..........", ".........."}},
        {"ImageDilation(img, 2): the ink shrinks by one ring",
         [](CImage& i) { ImageDilation(i, 2); },
         {"..........", "..........", "..........", "..........", "....##....", "....##....", "..........",
          "..........", "..........", ".........."}},
        {"ImageDilation(img, 3): two steps along the axes empty a 4 x 4 square",
         [](CImage& i) { ImageDilation(i, 3); },
         {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
          "..........", "..........", ".........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = square(10, 3, 6);
        c.op(img);
        EXPECT_EQ(rowsOf(img), c.want);
    }

    // The four elements around one ink pixel, by the ink that ImageErosion adds.
    const std::vector<std::string> grown[4] = {
        {".........", ".........", ".........", "....+....", "...+#+...", "....+....", ".........",
         ".........", "........."},
        {".........", ".........", ".........", "...+++...", "...+#+...", "...+++...", ".........",
         ".........", "........."},
        {".........", ".........", "....+....", "...+++...", "..++#++..", "...+++...", "....+....",
         ".........", "........."},
        {".........", ".........", "...+++...", "..+++++..", "..++#++..", "..+++++..", "...+++...",
         ".........", "........."},
    };
    for (int size = 1; size <= 4; ++size) {
        SCOPED_TRACE("element " + std::to_string(size));
        CImage dot = square(9, 4, 4);
        ImageErosion(dot, size);
        EXPECT_EQ(rowsOf(dot), grown[size - 1]);
    }
}

TEST(MorphologyTest, ElementOperationsAgreeWithTheSlowReference) {
    std::mt19937 rng(11);
    // Two-level images (ink 0, paper 250, some 128 that is neither), grey images, and sizes that fall
    // back to the four-neighbour element.
    const CImage twoLevel = gray(53, 37, [&](int, int) { return rng() % 3 ? 250 : 0; });
    const CImage grey = gray(53, 37, [&](int, int) { return static_cast<int>(rng() % 256); });
    for (int size : {0, 1, 2, 3, 4, 5, -1}) {
        SCOPED_TRACE("size " + std::to_string(size));
        CImage img(twoLevel);
        ImageDilation(img, size);
        EXPECT_TRUE(samePixels(img, refElementOp(twoLevel, size, inkTouchingBackground)));
        img = twoLevel;
        ImageErosion(img, size);
        EXPECT_TRUE(samePixels(img, refElementOp(twoLevel, size, backgroundTouchingInk)));
        // More than two levels: ImageDilation and ImageErosion become the maximum and minimum filters.
        img = grey;
        ImageDilation(img, size);
        EXPECT_TRUE(samePixels(img, refElementOp(grey, size, maxOf)));
        img = grey;
        ImageErosion(img, size);
        EXPECT_TRUE(samePixels(img, refElementOp(grey, size, minOf)));
        img = twoLevel;
        ImageErosionGrayLevel(img, size, 0);
        EXPECT_TRUE(samePixels(img, refElementOp(twoLevel, size, minOf)));
        img = twoLevel;
        ImageDilationGrayLevel(img, size, 0);
        EXPECT_TRUE(samePixels(img, refElementOp(twoLevel, size, maxOf)));
    }
    CImage img(twoLevel);
    ImageErosion(img);
    EXPECT_TRUE(samePixels(img, refElementOp(twoLevel, 1, inkTouchingBackground)));

    // 128 is neither ink nor background: beside ink it removes nothing.
    CImage two = gray(7, 7, [](int x, int) { return x == 3 ? 128 : 0; });
    ImageDilation(two, 2);
    EXPECT_TRUE(samePixels(two, gray(7, 7, [](int x, int) { return x == 3 ? 128 : 0; })));
}

TEST(MorphologyTest, ThinningPasses) {
    // A bar 11 x 5 of ink in a 17 x 11 image.
    const CImage bar =
        gray(17, 11, [](int x, int y) { return x >= 3 && x <= 13 && y >= 3 && y <= 7 ? 0 : 250; });
    {
        TraceCapture trace;
        CImage img(bar);
        ImageThinning(img, 20);
        // The pass that removes nothing ends the loop and is counted.
        const std::string::size_type at = trace.text.find("Total Iterations = ");
        ASSERT_NE(at, std::string::npos);
        const int passes = std::atoi(trace.text.c_str() + at + 19);
        EXPECT_GE(passes, 2);
        EXPECT_LT(passes, 20);
        // Thinned: a second run removes nothing and counts one pass.
        trace.text.clear();
        CImage again(img);
        ImageThinning(again, 9);
        EXPECT_EQ(trace.text, "Total Iterations = 1\n");
        EXPECT_TRUE(samePixels(again, img));
        // The skeleton keeps ink, removes only ink (250), and lies inside the bar.
        int ink = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 17; ++x) {
                const int v = px8(img, x, y);
                if (px8(bar, x, y) == 250) {
                    EXPECT_EQ(v, 250);
                }
                ink += v == 0;
            }
        EXPECT_GT(ink, 3);
        EXPECT_LT(ink, 11 * 5 / 2) << ::testing::PrintToString(rowsOf(img));
        // Running the same number of passes one at a time gives the same result.
        CImage stepwise(bar);
        for (int k = 0; k < passes; ++k)
            ImageThinning(stepwise, 1);
        EXPECT_TRUE(samePixels(stepwise, img));
    }
    {
        // No trace at 8 passes or fewer.
        TraceCapture trace;
        CImage img(bar);
        ImageThinning(img, 8);
        EXPECT_EQ(trace.text, "");
    }

    // One pass against its definition: every ink pixel inside the two-pixel frame with 2..6 ink
    // neighbours in one run whose ring two steps out along the axes is one run of more than 2 pixels.
    std::mt19937 rng(4);
    const CImage noisy =
        gray(40, 30, [&](int x, int y) { return (rng() % 4 && (x / 6 + y / 5) % 2) ? 0 : 250; });
    CImage want(noisy);
    auto ink = [&](int x, int y) { return px8(noisy, x, y) < 128 ? 1 : 0; };
    auto runs = [](const int b[8], int* count) {
        int a = 0;
        *count = 0;
        for (int i = 0; i < 8; ++i) {
            *count += b[i];
            a += b[i] == 0 && b[(i + 1) % 8] == 1;
        }
        return a;
    };
    for (int y = 2; y <= 30 - 3; ++y)
        for (int x = 2; x <= 40 - 3; ++x) {
            if (!ink(x, y))
                continue;
            const int b[8] = {ink(x, y - 1), ink(x + 1, y - 1), ink(x + 1, y), ink(x + 1, y + 1),
                              ink(x, y + 1), ink(x - 1, y + 1), ink(x - 1, y), ink(x - 1, y - 1)};
            const int c[8] = {ink(x, y - 2), ink(x + 1, y - 1), ink(x + 2, y), ink(x + 1, y + 1),
                              ink(x, y + 2), ink(x - 1, y + 1), ink(x - 2, y), ink(x - 1, y - 1)};
            int B, B2;
            const int A = runs(b, &B), A2 = runs(c, &B2);
            if (B >= 2 && B <= 6 && A == 1 && A2 == 1 && B2 > 2)
                px8(want, x, y) = 250;
        }
    CImage got(noisy);
    ImageThinning(got, 1);
    EXPECT_TRUE(samePixels(got, want));
}

TEST(MorphologyTest, SimpleThinningAlternatesImages) {
    // The reference keeps two images and alternates between them, as the definition reads.
    auto reference = [](const CImage& src, int passes) {
        CImage a(src), b(src);
        CImage* in = &a;
        CImage* out = &b;
        for (int p = 0; p < passes; ++p) {
            int removed = 0;
            for (int y = 1; y <= src.GetHeight() - 2; ++y)
                for (int x = 1; x <= src.GetWidth() - 2; ++x) {
                    const int v = px8(*in, x, y);
                    px8(*out, x, y) = static_cast<BYTE>(v);
                    if (v >= 128)
                        continue;
                    auto n = [&](int dx, int dy) { return px8(*in, x + dx, y + dy) < 129 ? 1 : 0; };
                    const int bits[8] = {n(0, -1), n(1, -1), n(1, 0),  n(1, 1),
                                         n(0, 1),  n(-1, 1), n(-1, 0), n(-1, -1)};
                    int B = 0, A = 0;
                    for (int i = 0; i < 8; ++i) {
                        B += bits[i];
                        A += bits[i] == 0 && bits[(i + 1) % 8] == 1;
                    }
                    if (B >= 2 && B <= 6 && A == 1) {
                        px8(*out, x, y) = 250;
                        ++removed;
                    }
                }
            std::swap(in, out);
            if (removed == 0)
                break;
        }
        return *in;
    };
    std::mt19937 rng(8);
    const CImage blobs = gray(35, 28, [&](int x, int y) {
        if (x == 9 && y == 9)
            return 128; // a neighbour that counts as ink, itself not removable
        return ((x / 7 + y / 6) % 2 && rng() % 5) ? 0 : 250;
    });
    for (int passes : {1, 2, 3, 10}) {
        SCOPED_TRACE(passes);
        CImage got(blobs);
        ImageThinning0(got, passes);
        EXPECT_TRUE(samePixels(got, reference(blobs, passes)));
    }
}

TEST(MorphologyTest, Widenings) {
    // One ink pixel becomes a plus; the frame pixels are not widened from.
    CImage dot = picture({".......", ".......", ".......", "...#...", ".......", ".......", "#......"});
    ImageWidenning(dot);
    EXPECT_EQ(rowsOf(dot), (std::vector<std::string>{".......", ".......", "...#...", "..###..", "...#...",
                                                     ".......", "#......"}));

    // The rectangle form widens the pixels with left <= x < right, top <= y < bottom; a rectangle past the
    // edges is kept one pixel inside them.
    const CImage two = picture({"......", ".#..#.", "......", "......", "......"});
    CImage aoi(two);
    RECT left{0, 0, 3, 5};
    ImageWidenning_AOI(aoi, left);
    EXPECT_EQ(rowsOf(aoi), (std::vector<std::string>{".#....", "###.#.", ".#....", "......", "......"}));
    CImage all(two), plain(two);
    RECT huge{-100, -100, 1000, 1000};
    ImageWidenning_AOI(all, huge);
    ImageWidenning(plain);
    EXPECT_TRUE(samePixels(all, plain));
    CImage none(two);
    RECT inverted{4, 4, 1, 1};
    ImageWidenning_AOI(none, inverted);
    EXPECT_TRUE(samePixels(none, two));

    // Across the stroke: a vertical stroke widens sideways unless another stroke lies two and three
    // pixels away; a horizontal one widens up and down.
    // Columns 3 <= x <= width - 4 are widened from: the stroke at 10 is not.
    CImage vert =
        picture({".............", "...#....#.#..", "...#....#.#..", "...#....#.#..", "............."});
    ImageWidenningSpacial(vert);
    EXPECT_EQ(rowsOf(vert), (std::vector<std::string>{".............", "..###..##.#..", "..###..##.#..",
                                                      "..###..##.#..", "............."}));
    CImage horiz = picture({"..........", "..........", "...####...", "..........", ".........."});
    ImageWidenningSpacial(horiz);
    EXPECT_EQ(rowsOf(horiz), (std::vector<std::string>{"..........", "...####...", "...####...", "...####...",
                                                       ".........."}));
}

TEST(MorphologyTest, DirtRemoval) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        int minSize, height;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"8-connected: the diagonal pair is one group of 2 and stays, the lone pixel goes",
         {"#.......", ".#...##.", "......#.", "...#...."},
         2,
         0,
         {"#.......", ".#...##.", "......#.", "........"}},
        {"4-connected: the diagonal pair falls apart into two groups of 1",
         {"#.......", ".#...##.", "......#.", "...#...."},
         2,
         1,
         {"........", ".....##.", "......#.", "........"}},
        {"height: groups spanning fewer rows than height - 6 go",
         {"#..#", "#..#", "#...", "#...", "...."},
         0,
         9,
         {"#...", "#...", "#...", "#...", "...."}},
        {"a blob at the right edge does not continue at the left of the next row",
         {".....##", "##.....", "......."},
         3,
         0,
         {".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = picture(c.in);
        ImageClrDirth(img, c.minSize, c.height);
        EXPECT_EQ(rowsOf(img), c.want);
    }

    // ImageClrDirth(img, 0, 30): a 4-connected group whose rows differ by 23 or less goes, 24 stays.
    CImage tall =
        gray(6, 30, [](int x, int y) { return (x == 1 && y <= 23) || (x == 4 && y <= 24) ? 0 : 250; });
    ImageClrDirth(tall, 0, 30);
    EXPECT_EQ(px8(tall, 1, 0), 250);
    EXPECT_EQ(px8(tall, 4, 0), 0);

    // Dirt is below 32: 32..127 is ink for the morphology but never dirt.
    CImage grey = gray(5, 5, [](int x, int y) {
        return x == 2 && y == 2 ? 31 : x == 0 && y == 0 ? 32 : 250;
    });
    ImageClrDirth(grey, 5, 0);
    EXPECT_EQ(px8(grey, 2, 2), 250);
    EXPECT_EQ(px8(grey, 0, 0), 32);
}

TEST(MorphologyTest, OtherDepthsAndTinyImagesAreLeftAlone) {
    const std::vector<std::pair<const char*, std::function<void(CImage&)>>> ops = {
        {"ImageThinning", [](CImage& i) { ImageThinning(i, 10); }},
        {"ImageThinning0", [](CImage& i) { ImageThinning0(i, 10); }},
        {"ImageErosion", [](CImage& i) { ImageErosion(i); }},
        {"ImageErosion 2", [](CImage& i) { ImageErosion(i, 2); }},
        {"ImageDilation 4", [](CImage& i) { ImageDilation(i, 4); }},
        {"ImageErosionGrayLevel", [](CImage& i) { ImageErosionGrayLevel(i, 3, 0); }},
        {"ImageDilationGrayLevel", [](CImage& i) { ImageDilationGrayLevel(i, 1, 0); }},
        {"ImageWidenning", [](CImage& i) { ImageWidenning(i); }},
        {"ImageWidenning_AOI",
         [](CImage& i) {
             RECT r{0, 0, 50, 50};
             ImageWidenning_AOI(i, r);
         }},
        {"ImageWidenningSpacial", [](CImage& i) { ImageWidenningSpacial(i); }},
        {"ImageClrDirth", [](CImage& i) { ImageClrDirth(i, 100, 0); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        for (int bits : {1, 24, 32}) {
            const CImage src = noise(23, 17, bits, 7);
            CImage img(src);
            op(img);
            EXPECT_TRUE(samePixels(img, src)) << bits << "-bit";
        }
        CImage empty;
        op(empty);
        EXPECT_EQ(empty.GetBits(), nullptr);
        // Images too small for any inside pixel: nothing is read or written outside them.
        for (int w = 1; w <= 4; ++w)
            for (int h = 1; h <= 4; ++h) {
                CImage img = noise(w, h, 8, static_cast<unsigned>(w * 7 + h));
                op(img);
                EXPECT_EQ(img.GetWidth(), w);
            }
    }
    // A 1 x 1 or 3 x 3 image keeps its pixels under the element operations.
    const CImage tiny = gray(3, 3, [](int x, int y) { return (x + y) % 2 ? 0 : 250; });
    CImage t(tiny);
    ImageDilation(t, 3);
    EXPECT_TRUE(samePixels(t, tiny));
}
