// Contour collection: spots traced from the tag layer of small drawn images, the keep filters, the pass
// table, full heaps and buffers, bad input, and a randomised comparison with a plain connected-component
// reference.
#include "CContours.h"

#include "contours/ContoursAlloc.h"
#include "contours/TraceCapture.h"
#include "support/PathWalk.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

// A pixel is dark when its value is strictly below the level, so with level 128 the value 200 is
// bright and 0 is dark.
constexpr BYTE kBright = 200;
constexpr BYTE kDark = 0;
constexpr int kLevel = 128;

// An 8-bit image, bright, with the given dark pixels.
CImage drawImage(int w, int h, const std::vector<std::pair<int, int>>& dark) {
    CImage img(w, h, 8);
    img.Set(kBright);
    for (auto [x, y] : dark)
        *img.GetPtrXY(x, y) = kDark;
    return img;
}

// Dark pixels in cols x rows, 3 pixels apart from (4, 4), in raster order: one boundary each.
std::vector<std::pair<int, int>> dotGrid(int cols, int rows) {
    // A step of 3 leaves two bright pixels between dots, so neighbours cannot join in either mode.
    // Raster order is also the order in which spots are stored, which lets a test match dots[i]
    // with spot i.
    std::vector<std::pair<int, int>> dots;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            dots.push_back({4 + 3 * c, 4 + 3 * r});
    return dots;
}

// Frames the image (width 1), builds its tag layer and collects it into buf.
void collect(CContours& store, int buf, const CImage& img, int mode, int minArea = 0, int maxW = 0,
             int maxH = 0, bool clear = true, int level = kLevel) {
    // The frame goes onto a copy, so a caller can collect the same image again with other
    // settings. Fill_Frame with width 1 paints the outermost line dark and the next one bright, so
    // pixels drawn in the two outer rows or columns would be lost. The tag layer is built anew for
    // each call because collecting consumes it.
    CImage framed(img);
    store.Fill_Frame(framed, 1);
    CImage tags(framed.GetWidth(), framed.GetHeight(), 8);
    store.Build_Countours_TagLayyer(framed, tags, static_cast<unsigned char>(level));
    store.Collect_Contours(buf, tags, mode, level, minArea, maxW, maxH, clear);
}

// Paths lie back to back in the heap with no end mark, so PathLen is what separates one path from
// the next.
std::vector<BYTE> codesOf(const SPOT_INFO& s) {
    return std::vector<BYTE>(s.pPath, s.pPath + s.PathLen);
}

// Replays a path from its start: it must close, and gives its box and signed area.
struct Replay {
    bool closed = false;
    int left, top, right, bottom, area = 0;
};

// Sums x times the change of y over the steps and negates the result. For the pixel with corners
// (4, 4) and (5, 5) the step down at x = 4 adds 4 and the step up at x = 5 subtracts 5, which
// gives -1 and thus area 1. A path run in the opposite sense, as around a hole, comes out
// negative.
Replay replay(const SPOT_INFO& s) {
    Replay r;
    int x = s.StartX, y = s.StartY, sum = 0;
    r.left = r.right = x;
    r.top = r.bottom = y;
    for (UINT32 i = 0; i < s.PathLen; ++i) {
        const BYTE code = s.pPath[i];
        // The tag-layer follower writes the four straight codes only.
        if (code < kCodeLeft || code > kCodeDown) {
            // The failure is recorded without leaving the function, and the code is skipped
            // without a move, so the rest of the path is still replayed.
            ADD_FAILURE() << "unexpected code " << int(code);
            continue;
        }
        // The step changes x and y in place, so the old y has to be kept first. On a vertical step
        // x stays the same, and on a horizontal one the difference is zero, so using x after the
        // step is correct.
        const int y0 = y;
        path_walk::step(code, x, y);
        sum += (y - y0) * x;
        r.left = std::min(r.left, x), r.right = std::max(r.right, x);
        r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
    }
    r.closed = x == s.StartX && y == s.StartY;
    r.area = -sum;
    return r;
}

// ---- A plain connected-component reference --------------------------------------------------------

using Blob = std::tuple<int, int, int, int, int, UINT32>; // left, top, right, bottom, area, flags

// Labels the pixels equal to value with 4- or 8-connectivity; returns one label per pixel (-1 elsewhere).
std::vector<int> label(const std::vector<int>& px, int w, int h, int value, bool eight, int& count) {
    // Flood fill with an explicit stack, so large components do not deepen the call stack. Labels
    // are numbered from 0 in raster order of each component's first pixel, and count ends as the
    // number of components.
    std::vector<int> lab(px.size(), -1);
    count = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (px[start] != value || lab[start] >= 0)
            continue;
        lab[start] = count;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0))
                        continue;
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const int q = ny * w + nx;
                    if (px[q] == value && lab[q] < 0) {
                        // The label is set when the pixel is pushed, not when it is popped.
                        // Otherwise several neighbours could push the same pixel before its turn
                        // came.
                        lab[q] = count;
                        stack.push_back(q);
                    }
                }
        }
        ++count;
    }
    return lab;
}

// Pixels enclosed by the outer boundary of a component: all pixels the outside cannot reach without
// crossing it. The outside connects with the connectivity complementary to the component's.
int filledArea(const std::vector<int>& lab, int id, int w, int h, bool componentEight) {
    // Floods from all border pixels outside the component and subtracts what was reached from the
    // image size. What remains is the component and its holes: a 3 x 3 dark square with a bright
    // centre gives 9, not 8.
    std::vector<char> seen(lab.size(), 0);
    std::vector<int> stack;
    for (int x = 0; x < w; ++x)
        for (int y : {0, h - 1})
            if (lab[y * w + x] != id && !seen[y * w + x])
                seen[y * w + x] = 1, stack.push_back(y * w + x);
    for (int y = 0; y < h; ++y)
        for (int x : {0, w - 1})
            if (lab[y * w + x] != id && !seen[y * w + x])
                seen[y * w + x] = 1, stack.push_back(y * w + x);
    // The seeds are already marked as seen and will not be counted in the loop, so the count
    // starts with them. The seen test while seeding keeps the image corners, which lie on two
    // borders, from being counted twice.
    int reached = static_cast<int>(stack.size());
    // If the component joins through corners, the outside must not, or the flood would slip
    // through a diagonal contact and reach the holes. With a component joined through edges alone,
    // the outside may pass such a contact.
    const bool outsideEight = !componentEight;
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int x = p % w, y = p / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || (!outsideEight && dx != 0 && dy != 0))
                    continue;
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const int q = ny * w + nx;
                if (lab[q] != id && !seen[q]) {
                    seen[q] = 1;
                    ++reached;
                    stack.push_back(q);
                }
            }
    }
    return w * h - reached;
}

// The boundaries the collector must find in a framed image (frame width 1): every dark component but
// the frame, and every bright component but the ring inside the frame, as corner boxes with signed areas.
std::vector<Blob> referenceBlobs(const CImage& framed, int mode) {
    // Works on the framed image, since the frame decides which components are skipped. Dark and
    // bright pixels are labelled in separate rounds, each with its own connectivity.
    const int w = framed.GetWidth(), h = framed.GetHeight();
    std::vector<int> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[y * w + x] = *framed.GetPtrXY(x, y) < kLevel ? 1 : 0;
    std::vector<Blob> blobs;
    for (int value : {1, 0}) {
        // Mode 0 joins dark pixels through edges only, so bright pixels join through corners; mode 1
        // the other way round.
        const bool eight = (value == 1) == (mode == 1);
        int count = 0;
        const std::vector<int> lab = label(px, w, h, value, eight, count);
        // Pixel (0, 0) belongs to the dark frame and pixel (1, 1) to the bright ring inside it.
        // Bright areas connected to that ring share its label and are skipped with it, so only
        // enclosed bright components are left as holes.
        const int skip = value == 1 ? lab[0] : lab[1 * w + 1];
        for (int id = 0; id < count; ++id) {
            if (id == skip)
                continue;
            int l = w, t = h, r = -1, b = -1;
            for (int p = 0; p < w * h; ++p)
                if (lab[p] == id) {
                    l = std::min(l, p % w), r = std::max(r, p % w);
                    t = std::min(t, p / w), b = std::max(b, p / w);
                }
            const int area = filledArea(lab, id, w, h, eight);
            // Converts pixel bounds to the collector's corner coordinates, where pixel (x, y)
            // reaches from corner (x - 1, y - 1) to corner (x, y). Pixel (5, 5) therefore gives
            // the box 4, 4, 5, 5.
            blobs.emplace_back(l - 1, t - 1, r, b, value == 1 ? area : -area, value == 1 ? 0x91u : 0x89u);
        }
    }
    // Dark components were added before bright ones, while the collector stores both kinds mixed
    // in raster order. Sorting both lists makes them comparable and still keeps duplicates
    // visible.
    std::sort(blobs.begin(), blobs.end());
    return blobs;
}

std::vector<Blob> storedBlobs(const CContours& store, int buf) {
    std::vector<Blob> blobs;
    for (int i = 0; i < store.nSpots[buf]; ++i) {
        const SPOT_INFO& s = store.pSpots[buf][i];
        blobs.emplace_back(s.Left, s.Top, s.Right, s.Bottom, s.Area, s.Flags);
    }
    std::sort(blobs.begin(), blobs.end());
    return blobs;
}

// The two outer rows and columns stay bright because the frame is painted over them. Dark pixels
// get varying values below kLevel. The standard does not fix the algorithm of
// bernoulli_distribution, so a seed may give another image with another library, and expectations
// should be computed rather than written down as numbers.
CImage randomImage(int w, int h, unsigned seed, double darkShare) {
    std::mt19937 rng(seed);
    std::bernoulli_distribution dark(darkShare);
    CImage img(w, h, 8);
    img.Set(kBright);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
            if (dark(rng))
                *img.GetPtrXY(x, y) = static_cast<BYTE>(rng() % kLevel);
    return img;
}

} // namespace

class CContoursCollectTest : public ::testing::Test {
protected:
    // GoogleTest creates a new fixture for each test, so every test starts with a new store.
    // Within one test the store keeps its state, and a later collect() builds on it unless clear
    // is true.
    std::unique_ptr<CContours> store = std::make_unique<CContours>();
};

TEST_F(CContoursCollectTest, SingleDarkPixelGivesOneOuterSpotOfFourCodes) {
    CImage img = drawImage(12, 12, {{5, 5}});
    collect(*store, 0, img, 0);
    ASSERT_EQ(store->nSpots[0], 1);
    const SPOT_INFO& s = store->pSpots[0][0];
    // The path starts at the pixel's top left corner (4, 4) and takes one step along each side,
    // with the dark pixel on its left. The corner coordinates also explain the box from 4 to 5 and
    // the centre at 4.5.
    EXPECT_EQ(codesOf(s), std::vector<BYTE>({kCodeDown, kCodeRight, kCodeUp, kCodeLeft}));
    EXPECT_EQ(s.Area, 1);
    EXPECT_EQ(s.Flags, 0x91u);
    EXPECT_EQ(s.Left, 4);
    EXPECT_EQ(s.Right, 5);
    EXPECT_EQ(s.Top, 4);
    EXPECT_EQ(s.Bottom, 5);
    EXPECT_EQ(s.StartX, 4);
    EXPECT_EQ(s.StartY, 4);
    EXPECT_EQ(s.Level, kLevel);
    EXPECT_EQ(s.Pass, 0);
    EXPECT_EQ(s.Kind, 0);
    EXPECT_EQ(s.NextInChain, -1);
    EXPECT_EQ(s.PrevInChain, -1);
    EXPECT_FLOAT_EQ(s.CenterX, 4.5f);
    EXPECT_FLOAT_EQ(s.CenterY, 4.5f);
    // The first path begins at the start of the heap, and each code takes one byte, so four bytes
    // are in use afterwards.
    EXPECT_EQ(s.pPath, store->pHeap[0]);
    EXPECT_EQ(store->heapInd[0], 4);
    EXPECT_EQ(store->imgWidth, 12);
    EXPECT_EQ(store->imgHeight, 12);
}

TEST_F(CContoursCollectTest, BrightPixelInADarkSquareGivesAnInnerSpot) {
    std::vector<std::pair<int, int>> square;
    for (int y = 4; y <= 6; ++y)
        for (int x = 4; x <= 6; ++x)
            if (x != 5 || y != 5)
                square.push_back({x, y});
    CImage img = drawImage(12, 12, square);
    collect(*store, 1, img, 0);
    ASSERT_EQ(store->nSpots[1], 2);
    const SPOT_INFO& outer = store->pSpots[1][0];
    const SPOT_INFO& inner = store->pSpots[1][1];
    // The outer boundary encloses the bright centre as well, so the area is 9 although eight
    // pixels are dark. The hole is reported separately with a negative area.
    EXPECT_EQ(outer.Area, 9);
    EXPECT_EQ(outer.Flags, 0x91u);
    EXPECT_EQ(std::tie(outer.Left, outer.Top, outer.Right, outer.Bottom),
              std::make_tuple(UINT16(3), UINT16(3), UINT16(6), UINT16(6)));
    EXPECT_EQ(inner.Area, -1);
    EXPECT_EQ(inner.Flags, 0x89u);
    EXPECT_EQ(std::tie(inner.Left, inner.Top, inner.Right, inner.Bottom),
              std::make_tuple(UINT16(4), UINT16(4), UINT16(5), UINT16(5)));
    EXPECT_EQ(inner.PathLen, 4u);
}

TEST_F(CContoursCollectTest, CornerTouchingPixelsAreSeparateInMode0AndJoinedInMode1) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> dark;
    };
    // The two diagonals produce different windows in the tag layer, mask 6 with code 133 and mask
    // 9 with code 134, so each needs its own case.
    const Case cases[] = {{"falling diagonal", {{5, 5}, {6, 6}}}, {"rising diagonal", {{6, 5}, {5, 6}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = drawImage(12, 12, c.dark);
        collect(*store, 0, img, 0);
        ASSERT_EQ(store->nSpots[0], 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(store->pSpots[0][i].Area, 1);
            EXPECT_EQ(store->pSpots[0][i].PathLen, 4u);
            EXPECT_TRUE(replay(store->pSpots[0][i]).closed);
        }

        collect(*store, 0, img, 1);
        ASSERT_EQ(store->nSpots[0], 1);
        const SPOT_INFO& s = store->pSpots[0][0];
        // In mode 1 a single path passes the shared corner twice. The eight codes are the four
        // sides of each pixel, and the area is the sum of both.
        EXPECT_EQ(s.PathLen, 8u);
        EXPECT_EQ(s.Area, 2);
        EXPECT_EQ(s.Flags, 0x91u);
        const Replay r = replay(s);
        EXPECT_TRUE(r.closed);
        EXPECT_EQ(r.area, 2);
        EXPECT_EQ(std::tie(s.Left, s.Top, s.Right, s.Bottom),
                  std::make_tuple(UINT16(4), UINT16(4), UINT16(6), UINT16(6)));
    }
}

TEST_F(CContoursCollectTest, AreaAndSizeFiltersDecideWhichBoundariesAreKept) {
    // 100 pixels in one row, so the area is 100 and the corner box is 100 wide and 1 high.
    std::vector<std::pair<int, int>> line;
    for (int x = 10; x < 110; ++x)
        line.push_back({x, 8});
    const CImage img = drawImage(120, 20, line);
    struct Case {
        const char* name;
        int minArea, maxW, maxH;
        int expect;
    };
    // A boundary stays when its area is strictly greater than the minimum, so 100 against 100
    // fails. One that is too small can still be kept by its size: with minimum 200 the width of
    // 100 passes the limit 50 but not 150. In the last case the width exceeds maxW = 10 and the
    // boundary is dropped all the same, because the size limits do not apply at that value.
    const Case cases[] = {
        {"area 100 beats minimum 10", 10, 0, 0, 1},
        {"area 100 fails minimum 200", 200, 0, 0, 0},
        {"minimum 100 needs more than 100", 100, 0, 0, 0},
        {"wider than 50 keeps it", 200, 50, 50, 1},
        {"narrower than 150 and lower than 50 drops it", 200, 150, 50, 0},
        {"size limits need maxW above 10", 200, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collect(*store, 0, img, 0, c.minArea, c.maxW, c.maxH);
        ASSERT_EQ(store->nSpots[0], c.expect);
        if (c.expect) {
            EXPECT_EQ(store->pSpots[0][0].Area, 100);
        }
    }
}

TEST_F(CContoursCollectTest, AppendingCollectionRecordsItsPassAfterTheFirst) {
    CImage img = drawImage(20, 12, {{4, 4}, {8, 4}, {12, 4}});
    *img.GetPtrXY(8, 4) = 150; // dark only at the higher level
    // At level 120 the pixel of value 150 counts as bright, so the first pass finds two spots. At
    // level 180 it is dark and the second pass finds all three, including the first two again.
    collect(*store, 2, img, 0, 0, 0, 0, true, 120);
    collect(*store, 2, img, 0, 0, 0, 0, false, 180);
    ASSERT_EQ(store->nSpots[2], 2 + 3);
    // Entry p holds the index of the first spot of pass p, and the entry after the last pass holds
    // the end, here 5. The spots of pass p therefore lie from entry p up to, but not including,
    // entry p + 1.
    EXPECT_EQ(store->passFirstSpot[2][0], 0);
    EXPECT_EQ(store->passFirstSpot[2][1], 2);
    EXPECT_EQ(store->passFirstSpot[2][2], 5);
    for (int p = 3; p < CContours::kPassEntries; ++p)
        EXPECT_EQ(store->passFirstSpot[2][p], -1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store->pSpots[2][i].Pass, i < 2 ? 0 : 1);
        EXPECT_EQ(store->pSpots[2][i].Level, i < 2 ? 120 : 180);
    }
    // Paths of both passes lie back to back in the heap.
    for (int i = 0; i + 1 < 5; ++i)
        EXPECT_EQ(store->pSpots[2][i].pPath + store->pSpots[2][i].PathLen, store->pSpots[2][i + 1].pPath);
}

TEST_F(CContoursCollectTest, EmptyImageGivesNoSpotsAndTracesTheCount) {
    TraceCapture trace;
    CImage img = drawImage(30, 20, {});
    // The frame is dark too, but its boundaries are not stored, so an image without dark pixels
    // gives zero spots.
    collect(*store, 0, img, 0);
    EXPECT_EQ(store->nSpots[0], 0);
    EXPECT_TRUE(trace.contains("Level=128 Spots=0 - leftMem=1048576-(0)\n")) << trace.text();
}

TEST_F(CContoursCollectTest, SpotsMatchAConnectedComponentReference) {
    struct Case {
        int w, h;
        unsigned seed;
        double share;
    };
    const Case cases[] = {{40, 30, 1, 0.3}, {40, 30, 2, 0.5},  {64, 48, 3, 0.45},
                          {33, 57, 4, 0.6}, {120, 90, 5, 0.4}, {17, 9, 6, 0.5}};
    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "seed " << c.seed << " mode " << mode);
            CImage img = randomImage(c.w, c.h, c.seed, c.share);
            CImage framed(img);
            // The reference needs the framed image, while collect() frames its own copy of img.
            // Both must use frame width 1 or the two lists would differ.
            store->Fill_Frame(framed, 1);
            const std::vector<Blob> expect = referenceBlobs(framed, mode);
            // Keeps the expected number below the default capacity of 4,000 spots. Beyond it the
            // collector would drop boundaries, and the comparison would fail for the wrong reason.
            ASSERT_LT(expect.size(), 4000u);

            collect(*store, 0, img, mode);
            ASSERT_EQ(storedBlobs(*store, 0), expect);

            int used = 0;
            for (int i = 0; i < store->nSpots[0]; ++i) {
                const SPOT_INFO& s = store->pSpots[0][i];
                const Replay r = replay(s);
                ASSERT_TRUE(r.closed) << i;
                EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
                          std::make_tuple(int(s.Left), int(s.Top), int(s.Right), int(s.Bottom)));
                EXPECT_EQ(r.area, s.Area);
                // Raster order of the first corner, which is the top-left-most one.
                EXPECT_EQ(s.StartY, s.Top);
                if (i > 0) {
                    const SPOT_INFO& p = store->pSpots[0][i - 1];
                    // The comparison is strict: start corners increase row by row and then column
                    // by column, and no two spots of a collection share one.
                    EXPECT_LT(std::make_pair(p.StartY, p.StartX), std::make_pair(s.StartY, s.StartX));
                    EXPECT_EQ(p.pPath + p.PathLen, s.pPath);
                }
                used += static_cast<int>(s.PathLen);
            }
            // One byte per code and no gaps, so the used part of the heap equals the sum of all
            // path lengths, including those of the holes.
            EXPECT_EQ(store->heapInd[0], used);
        }
    }
}

TEST_F(CContoursCollectTest, FullHeapKeepsTheSpotsAlreadyStored) {
    TraceCapture trace;
    const CImage img = randomImage(64, 48, 11, 0.45);
    collect(*store, 0, img, 0);
    const int all = store->nSpots[0];
    ASSERT_GT(all, 20);
    // The records are copied because the store's memory is freed and set up again below. After
    // that only the numbers in the copies may be used, not their pPath pointers.
    std::vector<SPOT_INFO> full(store->pSpots[0], store->pSpots[0] + all);
    int prefixCodes = 0;
    for (int i = 0; i < 10; ++i)
        prefixCodes += static_cast<int>(full[i].PathLen);

    // A heap that holds the first ten boundaries and a few bytes more, but not the eleventh.
    const int heapBytes = prefixCodes + static_cast<int>(full[10].PathLen) - 1;
    store->Free_Contours_Mem();
    store->Init_Contours_Mem(heapBytes, 4000, 1024, 100);
    collect(*store, 0, img, 0);
    // A later boundary may be short enough for the bytes that remain, yet exactly ten spots are
    // expected: after the first path that does not fit, nothing more is stored. This keeps the
    // result a plain prefix of the full collection.
    ASSERT_EQ(store->nSpots[0], 10);
    EXPECT_EQ(store->passFirstSpot[0][1], 10);
    EXPECT_EQ(store->heapInd[0], prefixCodes);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const SPOT_INFO& s = store->pSpots[0][i];
        EXPECT_EQ(std::tie(s.Left, s.Top, s.Right, s.Bottom, s.Area),
                  std::tie(full[i].Left, full[i].Top, full[i].Right, full[i].Bottom, full[i].Area));
        EXPECT_TRUE(replay(s).closed);
    }
    EXPECT_TRUE(trace.contains("chain-code heap of buffer 0 is full")) << trace.text();

    // An appending collection stores what still fits and keeps the earlier spots too.
    collect(*store, 0, img, 0, 0, 0, 0, false);
    // The second pass starts again with the first boundaries of the image, and the remaining bytes
    // may or may not hold some of them. The number is therefore only bounded, while the pass table
    // and the earlier spots are checked exactly.
    EXPECT_GE(store->nSpots[0], 10);
    EXPECT_LT(store->nSpots[0], all);
    EXPECT_EQ(store->passFirstSpot[0][1], 10);
    EXPECT_EQ(store->passFirstSpot[0][2], store->nSpots[0]);
    EXPECT_LE(store->heapInd[0], heapBytes);
    EXPECT_EQ(store->pSpots[0][9].Area, full[9].Area);
}

TEST_F(CContoursCollectTest, BoundaryLongerThanTheHeapIsNotWrittenPastIt) {
    std::vector<std::pair<int, int>> block;
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 25; ++x)
            block.push_back({x, y});
    CImage img = drawImage(30, 30, block);
    store->Free_Contours_Mem();
    store->Init_Contours_Mem(40, 4000, 1024, 100); // the block's boundary has 80 codes
    collect(*store, 0, img, 0);
    EXPECT_EQ(store->nSpots[0], 0);
    // The follower meets the end of the heap halfway along the path. The codes of the unfinished
    // path must not count as used, so the whole 40 bytes are free again.
    EXPECT_EQ(store->heapInd[0], 0);
    EXPECT_EQ(store->heapLeft[0], 40);
}

TEST_F(CContoursCollectTest, FullBufferDropsFurtherBoundariesButConsumesThem) {
    // Buffer 3 gets a sixteenth of the spots: 2 records.
    store->Free_Contours_Mem();
    store->Init_Contours_Mem(4096, 32, 16, 16);
    // The field holds the highest valid index, not the number of spots, so 1 means room for two.
    ASSERT_EQ(store->maxSpotIdx[3], 1);
    CImage img = drawImage(30, 12, {{4, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 4}});
    // Frame, tag layer and collection are called one by one here instead of through collect(),
    // because the test inspects the tag layer afterwards.
    store->Fill_Frame(img, 1);
    CImage tags(30, 12, 8);
    store->Build_Countours_TagLayyer(img, tags, kLevel);
    store->Collect_Contours(3, tags, 0, kLevel, 0, 0, 0, true);
    EXPECT_EQ(store->nSpots[3], 2);
    // Only the two stored paths take heap space, four bytes each. The second belongs to the pixel
    // at x = 8, hence Left = 7 in the next check.
    EXPECT_EQ(store->heapInd[3], 8);
    EXPECT_EQ(store->pSpots[3][1].Left, 7);
    // Tags of the dropped boundaries must be cleared like those of the stored ones, or the raster
    // scan would meet them again. The ranges cover the windows that do not touch the dark frame:
    // in a 30 x 12 image these start at columns 1 to 27 and rows 1 to 9.
    for (int y = 1; y <= 9; ++y)
        for (int x = 1; x <= 27; ++x)
            ASSERT_EQ(*tags.GetPtrXY(x, y), 0) << x << "," << y;
}

TEST_F(CContoursCollectTest, BufferKeepsAsManySpotsAsItsCapacityAndTracesTheDropped) {
    // 4,800 dark pixels, one boundary each, more than the default capacity of 4,000 spots.
    const std::vector<std::pair<int, int>> dots = dotGrid(120, 40);
    const CImage img = drawImage(370, 130, dots);
    const int total = static_cast<int>(dots.size());
    struct Case {
        const char* name;
        int spots; // capacity asked of ReInitializMem
        int kept;  // spots the collection keeps
    };
    const Case cases[] = {
        {"default capacity", 4000, 4000},
        {"sized for the image", 6000, total},
        {"sized exactly", total, total},
        {"sized one short", total - 1, total - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capacity is set before the trace capture starts, and the capture is new for each
        // case. A message from an earlier case can therefore not satisfy or spoil the checks
        // below.
        store->ReInitializMem(c.spots, 1024);
        TraceCapture trace;
        collect(*store, 0, img, 0);
        EXPECT_EQ(store->nSpots[0], c.kept);
        EXPECT_EQ(store->passFirstSpot[0][1], c.kept);
        // Spots are stored in raster order, so the last one kept belongs to the dot with the same
        // index. Its left corner is one less than the dot's column. This shows that the surplus is
        // dropped at the end and not somewhere in between.
        EXPECT_EQ(replay(store->pSpots[0][c.kept - 1]).left, dots[static_cast<size_t>(c.kept - 1)].first - 1);
        char dropped[160];
        std::snprintf(dropped, sizeof dropped,
                      "buffer 0 is full with %d spots; %d boundaries were not stored\n", c.kept,
                      total - c.kept);
        if (c.kept < total) {
            EXPECT_TRUE(trace.contains(dropped)) << trace.text();
            // Traced once for the call, however many boundaries found the buffer full.
            EXPECT_EQ(trace.text().find("is full"), trace.text().rfind("is full"));
        } else {
            EXPECT_FALSE(trace.contains("is full")) << trace.text();
        }
    }
}

TEST_F(CContoursCollectTest, CollectionKeepsNoMoreSpotsThanLinksCanAddress) {
    // 34,000 dark pixels in a buffer of room for 40,000 spots: chains link spots by 16-bit indices, so
    // the collection stops at 32,768 spots and traces the rest.
    const CImage img = drawImage(610, 520, dotGrid(200, 170));
    store->Free_Contours_Mem();
    // Each dot needs four codes, so 160,000 bytes are enough for 40,000 dots. Neither the heap nor
    // the buffer is then the limit that stops this collection.
    store->Init_Contours_Mem(4 * 40000, 40000, 1024, 100);
    TraceCapture trace;
    collect(*store, 0, img, 0);
    EXPECT_EQ(store->nSpots[0], CContours::kMaxCollectedSpots);
    // The highest index, 32767, is the largest value of the 16-bit links, which also need -1 to
    // mean no link. A larger limit would produce spots that no chain could refer to.
    EXPECT_EQ(CContours::kMaxCollectedSpots - 1, std::numeric_limits<INT16>::max());
    EXPECT_TRUE(trace.contains("buffer 0 is full with 32768 spots; 1232 boundaries were not stored\n"))
        << trace.text();
}

TEST_F(CContoursCollectTest, BitPlaneFollowerTracesTheBoundariesAFullBufferDropped) {
    // Three rings of bit-0 pixels, each walked by its direction values; buffer 3 holds two spots.
    store->Free_Contours_Mem();
    store->Init_Contours_Mem(4096, 32, 16, 16);
    CImage img(40, 16, 8), dirs(40, 16, 8);
    dirs.Set(255);
    for (const int x0 : {4, 14, 24}) {
        // Each entry holds the column offset, the row offset and the direction value. The
        // directions lead once around the 3 x 3 ring, and the rings are 10 columns apart, so no
        // walk can run into the next ring.
        const int ring[8][3] = {{0, 0, 8}, {1, 0, 8}, {2, 0, 12}, {2, 1, 12},
                                {2, 2, 0}, {1, 2, 0}, {0, 2, 4},  {0, 1, 4}};
        for (const auto& s : ring) {
            *img.GetPtrXY(x0 + s[0], 6 + s[1]) = 1;
            *dirs.GetPtrXY(x0 + s[0], 6 + s[1]) = static_cast<BYTE>(s[2]);
        }
    }
    TraceCapture trace;
    store->Collect_Int_Contours(3, img, dirs, 0, 0, 0, 0, 0, true, false);
    EXPECT_EQ(store->nSpots[3], 2);
    // The third ring is still followed after the buffer is full, which is how it gets into the
    // count of boundaries not stored.
    EXPECT_TRUE(trace.contains("Collect_Int_Contours: buffer 3 is full with 2 spots; 1 boundaries were not "
                               "stored\n"))
        << trace.text();
}

TEST_F(CContoursCollectTest, PassesBeyondThePassTableAreNotRecordedOutsideIt) {
    TraceCapture trace;
    CImage img = drawImage(12, 12, {{5, 5}});
    // Marker values in the tables of all four buffers. Buffer 1 is collected 25 times, and the
    // other three tables must still hold 777 at the end, so a write that runs into a neighbouring
    // table shows.
    for (int b = 0; b < 4; ++b)
        std::fill(store->passFirstSpot[b], store->passFirstSpot[b] + CContours::kPassEntries, 777);
    store->imgWidth = 4242;
    collect(*store, 1, img, 0);
    for (int pass = 1; pass < 25; ++pass)
        collect(*store, 1, img, 0, 0, 0, 0, false);
    EXPECT_EQ(store->nSpots[1], 25);
    // Each pass adds exactly one spot, so pass p starts at spot p and every entry equals its own
    // index. Passes past the table still store their spots with the right Pass value, as the last
    // check shows for pass 24.
    for (int p = 0; p < CContours::kPassEntries; ++p)
        EXPECT_EQ(store->passFirstSpot[1][p], p) << p;
    for (int b : {0, 2, 3})
        for (int p = 0; p < CContours::kPassEntries; ++p)
            EXPECT_EQ(store->passFirstSpot[b][p], 777);
    EXPECT_EQ(store->imgWidth, 12); // written by the tag builder only
    EXPECT_TRUE(trace.contains("beyond the pass table")) << trace.text();
    EXPECT_EQ(store->pSpots[1][24].Pass, 24);
}

TEST_F(CContoursCollectTest, UnframedImageTouchingTheBorderStaysInsideTheTagLayer) {
    for (unsigned seed : {21u, 22u, 23u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CImage img(37, 23, 8);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                *img.GetPtrXY(x, y) = (rng() % 2) ? kBright : kDark;
        // Tag layer built in place, so its last row and column keep grey values.
        store->Build_Countours_TagLayyer(img, img, kLevel);
        for (int mode : {0, 1}) {
            // Collecting clears tags, so each mode gets its own copy of the layer.
            CImage tags(img);
            store->Collect_Contours(0, tags, mode, kLevel, 0, 0, 0, true);
            for (int i = 0; i < store->nSpots[0]; ++i) {
                const SPOT_INFO& s = store->pSpots[0][i];
                // A corner is named by the top left pixel of its 2 x 2 window. In an image of 37 x
                // 23 pixels the last window starts at (35, 21), so a larger coordinate would come
                // from the grey values in the last row or column.
                ASSERT_LE(s.Right, 35);
                ASSERT_LE(s.Bottom, 21);
            }
        }
    }
}

TEST_F(CContoursCollectTest, TagCodesFollowTheDarkPixelsOfEachWindow) {
    // Window 2k holds mask k: bit 0 top right, bit 1 top left, bit 2 bottom right, bit 3 bottom left.
    const BYTE expect[16] = {0, 130, 131, 130, 132, 132, 133, 132, 129, 134, 131, 130, 129, 129, 131, 0};
    // Two rows give a single row of windows. Window 2k covers columns 2k and 2k + 1, so the
    // patterns share no pixel. The windows at odd columns mix two patterns and are not checked.
    CImage img(33, 2, 8);
    img.Set(kBright);
    for (int k = 0; k < 16; ++k) {
        if (k & 1)
            *img.GetPtrXY(2 * k + 1, 0) = kDark;
        if (k & 2)
            *img.GetPtrXY(2 * k, 0) = kDark;
        if (k & 4)
            *img.GetPtrXY(2 * k + 1, 1) = kDark;
        if (k & 8)
            *img.GetPtrXY(2 * k, 1) = kDark;
    }
    CImage tags(33, 2, 8);
    store->Build_Countours_TagLayyer(img, tags, kLevel);
    // Masks 0 and 15 expect code 0: a window that is all bright or all dark has no boundary
    // passing through it.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(*tags.GetPtrXY(2 * k, 0), expect[k]) << "mask " << k;
}

TEST_F(CContoursCollectTest, TagLayerInPlaceAndWithoutWorkRowsMatchesASeparateLayer) {
    const CImage img = randomImage(45, 29, 31, 0.5);
    CImage source(img), tags(45, 29, 8);
    // The value 99 marks pixels the builder leaves alone. A window needs a right and a lower
    // neighbour, so the last row and column must keep it.
    tags.Set(99);
    store->Build_Countours_TagLayyer(source, tags, kLevel);
    CImage inPlace(img);
    store->Build_Countours_TagLayyer(inPlace, inPlace, kLevel);
    // Without its work rows the builder codes window by window; in place as well.
    CImage plain(45, 29, 8), plainInPlace(img);
    plain.Set(99);
    // The failure covers both builder calls and is switched off before the comparison. If it
    // stayed on, it could reach later tests as well.
    quindle::contours::failAllocationsAfter(0);
    store->Build_Countours_TagLayyer(source, plain, kLevel);
    store->Build_Countours_TagLayyer(plainInPlace, plainInPlace, kLevel);
    quindle::contours::failAllocationsAfter(-1);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 45; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool written = x < 44 && y < 28;
            const BYTE t = *tags.GetPtrXY(x, y);
            ASSERT_EQ(t, written ? *inPlace.GetPtrXY(x, y) : 99);
            ASSERT_EQ(*plain.GetPtrXY(x, y), t);
            // In the last row and column an in-place layer keeps the image's own values, not 99.
            // The two in-place results are therefore compared with each other instead of with the
            // separate layers.
            ASSERT_EQ(*plainInPlace.GetPtrXY(x, y), *inPlace.GetPtrXY(x, y));
        }
}

TEST_F(CContoursCollectTest, CutImageAndFramesPaintTheExpectedPixels) {
    CImage img(6, 5, 8);
    // The values grow by 40 per column and 1 per row, up to 204, so they fit a byte. With level
    // 100 the cut falls between column 2 (at most 84) and column 3 (at least 120).
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            *img.GetPtrXY(x, y) = static_cast<BYTE>(40 * x + y);
    store->Cut_Image(img, 100);
    EXPECT_EQ(store->imgWidth, 6);
    EXPECT_EQ(store->imgHeight, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(*img.GetPtrXY(x, y), 40 * x + y < 100 ? 0 : 250);
    store->Cut_Image(img, 0);
    EXPECT_EQ(*img.GetPtrXY(0, 0), 250);
    // The pixel holds 250 from the previous cut. A level of 300 must turn it to 0; reduced to a
    // byte the level would be 44, and the pixel would stay bright.
    store->Cut_Image(img, 300);
    EXPECT_EQ(*img.GetPtrXY(5, 4), 0);

    struct Case {
        const char* name;
        int n;
        bool simple;
        std::vector<const char*> rows; // '0' 0, 'F' 255, 'e' 240, '.' untouched (100)
    };
    // Fill_Frame paints n lines of 0 and then one line of 255 inside them, which is why width 0
    // still paints a line. Fill_SimpleFrame paints n lines in total, the outermost with 240, so
    // width 0 leaves the image as it was.
    const Case cases[] = {
        {"frame 1", 1, false, {"0000000", "0FFFFF0", "0F...F0", "0F...F0", "0FFFFF0", "0000000"}},
        {"frame 0", 0, false, {"FFFFFFF", "F.....F", "F.....F", "F.....F", "F.....F", "FFFFFFF"}},
        {"frame 2", 2, false, {"0000000", "0000000", "00FFF00", "00FFF00", "0000000", "0000000"}},
        {"simple frame 2", 2, true, {"eeeeeee", "e00000e", "e0...0e", "e0...0e", "e00000e", "eeeeeee"}},
        {"simple frame 0 paints nothing",
         0,
         true,
         {".......", ".......", ".......", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage f(7, 6, 8);
        f.Set(100);
        if (c.simple)
            store->Fill_SimpleFrame(f, c.n);
        else
            store->Fill_Frame(f, c.n);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x) {
                const char k = c.rows[y][x];
                const int want = k == '0' ? 0 : k == 'F' ? 255 : k == 'e' ? 240 : 100;
                ASSERT_EQ(*f.GetPtrXY(x, y), want) << x << "," << y;
            }
    }
}

TEST_F(CContoursCollectTest, PrepareSimpleCountoursRegistersSpotsInTheGrid) {
    CImage img = drawImage(40, 30, {{5, 5}, {20, 12}, {33, 25}});
    collect(*store, 0, img, 0);
    ASSERT_EQ(store->nSpots[0], 3);
    for (int byCenter : {0, 1}) {
        SCOPED_TRACE(byCenter);
        store->bRegisterByCenter = byCenter;
        // A value unlike the expected one, so the check for Level 1 below proves that the call
        // really sets it in both rounds.
        store->pSpots[0][1].Level = 9;
        store->PrepareSimpleCountours(0);
        // Cells are 8 x 8 pixels and a partial cell counts: 30 rows need 4 cells, 40 columns need
        // 5.
        EXPECT_EQ(store->nRows, 4);
        EXPECT_EQ(store->nCols, 5);
        EXPECT_EQ(store->nItems, 3u);
        EXPECT_EQ(store->pSpots[0][1].Level, 1);
        for (int i = 0; i < 3; ++i) {
            const SPOT_INFO& s = store->pSpots[0][i];
            const int x = byCenter ? (s.Left + s.Right) >> 1 : s.Left;
            const int y = byCenter ? (s.Top + s.Bottom) >> 1 : s.Bottom;
            // A spot is registered at its left edge and bottom, or at the middle of its box when
            // bRegisterByCenter is set. The pixel (20, 12) has Left 19 and Bottom 12, which gives
            // row 1 and column 2.
            const UINT32* cell = store->rows[y >> 3][x >> 3];
            ASSERT_NE(cell, nullptr);
            // The first number of a cell is its count and the spot indices follow. The second
            // round must find 1 again, so the grid is filled anew by each call and not added to.
            EXPECT_EQ(cell[0], 1u);
            EXPECT_EQ(cell[1], static_cast<UINT32>(i));
        }
    }
}

TEST_F(CContoursCollectTest, FillContourQuePaintsAndQueuesThePath) {
    CImage img = drawImage(12, 10, {{5, 5}});
    collect(*store, 0, img, 0);
    CImage canvas(12, 10, 8);
    // Four entries more than the path needs, preset to -1, so a write behind the fourth point
    // would show.
    int queue[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(store->FillContourQue(0, 0, canvas, 77, queue), 4);
    const int span = canvas.GetSpan();
    // The start corner and the corners after the first three steps. The fourth step returns to the
    // start, which is not queued twice.
    const std::pair<int, int> points[] = {{4, 4}, {4, 5}, {5, 5}, {5, 4}};
    for (int i = 0; i < 4; ++i) {
        auto [x, y] = points[i];
        // Queue entries are offsets into the pixel memory, where the bottom row comes first. For
        // (4, 5) in an image of 10 rows this is 4 * span + 4.
        EXPECT_EQ(queue[i], (10 - 1 - y) * span + x);
        EXPECT_EQ(*canvas.GetPtrXY(x, y), 77);
    }
    EXPECT_EQ(queue[4], -1);

    SCOPED_TRACE("bad input");
    CImage colour(12, 10, 24);
    EXPECT_EQ(store->FillContourQue(0, 0, colour, 77, queue), 0);
    EXPECT_EQ(store->FillContourQue(0, 1, canvas, 77, queue), 0);
    EXPECT_EQ(store->FillContourQue(0, -1, canvas, 77, queue), 0);
    EXPECT_EQ(store->FillContourQue(4, 0, canvas, 77, queue), 0);
    CImage tiny(3, 3, 8); // the path lies partly off this image
    EXPECT_EQ(store->FillContourQue(0, 0, tiny, 77, queue), 0);
}

TEST_F(CContoursCollectTest, BadInputChangesNothingAndStaysInBounds) {
    CImage img = drawImage(12, 12, {{5, 5}});
    collect(*store, 0, img, 0);
    ASSERT_EQ(store->nSpots[0], 1);

    SCOPED_TRACE("colour tag layer");
    CImage colour(12, 12, 24);
    colour.Set(kCodeDown);
    // The call asks for the buffer to be cleared, but the unsuitable tag layer is rejected before
    // that happens, so the earlier spot survives.
    store->Collect_Contours(0, colour, 0, kLevel, 0, 0, 0, true);
    EXPECT_EQ(store->nSpots[0], 1);

    SCOPED_TRACE("colour source and short tag image");
    CImage tags(12, 12, 8);
    tags.Set(5);
    store->Build_Countours_TagLayyer(colour, tags, kLevel);
    EXPECT_EQ(*tags.GetPtrXY(3, 3), 5);
    EXPECT_EQ(store->imgWidth, 12);
    CImage grey = drawImage(20, 20, {{5, 5}});
    // The source is valid but larger than the tag image. No tag is written, yet imgWidth becomes
    // 20, so the size is recorded even when no layer results. The colour source above changed
    // neither.
    store->Build_Countours_TagLayyer(grey, tags, kLevel);
    EXPECT_EQ(*tags.GetPtrXY(3, 3), 5);
    EXPECT_EQ(store->imgWidth, 20);

    SCOPED_TRACE("colour image is not cut");
    CImage colourCopy(colour);
    store->Cut_Image(colourCopy, 100);
    EXPECT_EQ(std::memcmp(colourCopy.GetBits(), colour.GetBits(), colour.GetSize()), 0);

    SCOPED_TRACE("empty images");
    CImage empty;
    store->Cut_Image(empty, 100);
    store->Fill_Frame(empty, 1);
    store->Fill_SimpleFrame(empty, 2);
    store->Build_Countours_TagLayyer(empty, empty, kLevel);
    store->Collect_Contours(2, empty, 0, kLevel, 0, 0, 0, true);
    EXPECT_EQ(store->nSpots[2], 0);
    // An empty image is recorded with width 0, unlike the colour image, which left the old width
    // in place.
    EXPECT_EQ(store->imgWidth, 0);

    SCOPED_TRACE("frames wider than the image");
    CImage small(3, 2, 8);
    small.Set(100);
    // The next three calls have no expectation of their own. They are there to run with widths
    // that exceed the image or are negative, and a write outside the pixels would have to show as
    // a crash or in a memory checker.
    store->Fill_Frame(small, 5);
    store->Fill_SimpleFrame(small, 5);
    store->Fill_Frame(small, -1);

    SCOPED_TRACE("buffer out of range");
    CImage t2(12, 12, 8);
    // Buffer indices run from 0 to 3. Indices outside that range must return without touching any
    // buffer, which the spot in buffer 0 confirms at the end.
    store->Collect_Contours(4, t2, 0, kLevel, 0, 0, 0, true);
    store->Collect_Contours(-1, t2, 0, kLevel, 0, 0, 0, true);
    store->Collect_Int_Contours(7, t2, t2, 0, 0, 0, 0, 0, true, false);
    store->PrepareSimpleCountours(9);
    EXPECT_EQ(store->nSpots[0], 1);
}

TEST_F(CContoursCollectTest, BitPlaneFollowerTracesARingGuidedByDirections) {
    // A 3 x 3 ring of bit-0 pixels around (11, 11), walked clockwise by its direction values
    // (8 right, 12 down, 0 left, 4 up); (15, 15) has bit 3 set as well and is not part of the plane.
    CImage img(24, 24, 8), dirs(24, 24, 8);
    dirs.Set(255);
    struct Step {
        int x, y, dir;
    };
    const Step ring[] = {{10, 10, 8}, {11, 10, 8}, {12, 10, 12}, {12, 11, 12},
                         {12, 12, 0}, {11, 12, 0}, {10, 12, 4},  {10, 11, 4}};
    for (const Step& s : ring) {
        *img.GetPtrXY(s.x, s.y) = 1;
        *dirs.GetPtrXY(s.x, s.y) = static_cast<BYTE>(s.dir);
    }
    *img.GetPtrXY(15, 15) = 9;
    *dirs.GetPtrXY(15, 15) = 4;
    store->Collect_Int_Contours(1, img, dirs, 0, 0, 0, 0, 0, true, false);
    ASSERT_EQ(store->nSpots[1], 1);
    const SPOT_INFO& s = store->pSpots[1][0];
    // Eight pixels give seven codes, because the step back to the start is not stored. Paths of
    // this follower therefore do not close when replayed, unlike those from the tag layer.
    EXPECT_EQ(codesOf(s), std::vector<BYTE>(
                              {kCodeRight, kCodeRight, kCodeDown, kCodeDown, kCodeLeft, kCodeLeft, kCodeUp}));
    EXPECT_EQ(s.Area, 9);
    EXPECT_EQ(s.Flags, 0x89u);
    // The box is given in pixel coordinates, 10 to 12, not in corners as with the tag layer, where
    // the same ring would start at 9. The area still counts all nine pixels including the centre.
    EXPECT_EQ(std::tie(s.Left, s.Top, s.Right, s.Bottom),
              std::make_tuple(UINT16(10), UINT16(10), UINT16(12), UINT16(12)));
    EXPECT_EQ(s.Pass, 1);
    EXPECT_EQ(s.Level, 1);
    EXPECT_EQ(s.EndLink, 0);
    EXPECT_EQ(s.StartLink, 0);
    EXPECT_EQ(*img.GetPtrXY(11, 10), 0); // consumed
    EXPECT_EQ(*img.GetPtrXY(15, 15), 9);
}

TEST_F(CContoursCollectTest, BitPlaneFollowerTracesAnOpenWalkAndDropsIt) {
    TraceCapture trace;
    CImage img(24, 24, 8), dirs(24, 24, 8);
    dirs.Set(255);
    // Value 4 sets bit 2, which is the plane asked for in the call. Apart from the start pixel,
    // every direction value stays 255.
    const std::pair<int, int> ring[] = {{10, 10}, {11, 10}, {12, 10}, {12, 11},
                                        {12, 12}, {11, 12}, {10, 12}, {10, 11}};
    for (auto [x, y] : ring)
        *img.GetPtrXY(x, y) = 4; // bit 2
    *dirs.GetPtrXY(10, 10) = 4;
    store->Collect_Int_Contours(0, img, dirs, 0, 2, 0, 0, 0, true, false);
    EXPECT_EQ(store->nSpots[0], 0);
    // The walk stops at (12, 10) instead of returning to (10, 10). An open path is reported with
    // its two ends and its length, but not stored, so the summary line counts zero spots.
    EXPECT_TRUE(trace.contains("Non Close Cont:  [Sx=  10, Ey= 10] -> [Sx=  12, Ey= 10] - sptLen=   7\n"))
        << trace.text();
    EXPECT_TRUE(trace.contains("Level=2 Spots=0")) << trace.text();
}
