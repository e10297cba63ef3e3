// Operations on the line store: thin vertical rules painted out of an image (the ramp, the borders,
// lines reaching past the image, the one-band switch), chains cut at stored vertical lines, column
// lines beside aligned chain ends, and the horizontal runs of a line-segmentation buffer.
#include "CContours.h"

#include "contours/ChainStageFixtures.h"
#include "contours/TraceCapture.h"
#include "state/OneBandSwitch.h"

#include "QuindleDocuments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace chainstage_fixtures;
using spot_fixtures::makeStore;

namespace {

constexpr BYTE kPaper = 200, kInk = 40;

CImage plainImage(int w, int h, BYTE v = kPaper) {
    CImage img(w, h, 8);
    img.Set(v);
    return img;
}

// A kind-14 record entered by coordinates.
void addLine(CContours& store, int buf, int x0, int y0, int x1, int y1) {
    store.Add_V_line(buf, x0, y0, x1, y1);
}

// Draws a dark band three pixels wide along the segment (x0, y0)-(x1, y1), clipped to the image: the
// rule the line record stands for, drawn independently of the cleaner's own stepping.
void drawRule(CImage& img, double x0, double y0, double x1, double y1) {
    if (y1 < y0)
        std::swap(x0, x1), std::swap(y0, y1);
    for (int y = 0; y < img.GetHeight(); ++y) {
        if (y < std::min(y0, y1) || y > std::max(y0, y1))
            continue;
        const double x = y1 == y0 ? x0 : x0 + (x1 - x0) * (y + 0.5 - y0) / (y1 - y0);
        const int c = static_cast<int>(std::floor(x));
        for (int k = c - 1; k <= c + 1; ++k)
            if (k >= 0 && k < img.GetWidth())
                *img.GetPtrXY(k, y) = kInk;
    }
}

int darkPixelsInRow(const CImage& img, int y) {
    int n = 0;
    for (int x = 0; x < img.GetWidth(); ++x)
        n += *img.GetPtrXY(x, y) < 100;
    return n;
}

bool sameImage(const CImage& a, const CImage& b) {
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (*a.GetPtrXY(x, y) != *b.GetPtrXY(x, y))
                return false;
    return true;
}

// Restores the process-wide switch whatever a test leaves it at.
struct OneBandGuard {
    ~OneBandGuard() { fnQuindle_SetProcessOneBandOnly(false); }
};

std::vector<int> walkChain(CContours& store, int buf, int chain) {
    std::vector<int> out;
    for (int s = store.pChains[buf][chain].FirstSpot; s >= 0 && out.size() < 64;
         s = store.pSpots[buf][s].NextInChain)
        out.push_back(s);
    return out;
}

} // namespace

// ---- Painting thin rules out -------------------------------------------------------------------------

TEST(CContoursLineStoreOpsTest, CleanVlinesRampsOnlyAcrossDarkRules) {
    struct Case {
        const char* name;
        BYTE left, right;
        std::vector<BYTE> expected; // columns 7..13
    };
    const Case cases[] = {
        {"11 darker on both sides: ramp", 111, 140, {111, 115, 120, 125, 130, 135, 139}},
        {"10 darker on the left: left", 110, 140, {110, 150, 150, 100, 150, 150, 140}},
        {"ramp downwards", 180, 120, {180, 170, 160, 150, 140, 130, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        CImage img = plainImage(24, 12, 150);
        for (int y = 0; y < 12; ++y) {
            *img.GetPtrXY(7, y) = c.left;
            *img.GetPtrXY(10, y) = 100;
            *img.GetPtrXY(13, y) = c.right;
        }
        const CImage before(img);
        addLine(*store, 0, 10, 2, 10, 9);
        store->CleanVlines(img, 5);
        for (int y = 0; y < 12; ++y) {
            SCOPED_TRACE(y);
            // Rows 2..8 are walked; the bottom end row 9 is not.
            const bool walked = y >= 2 && y <= 8;
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ(*img.GetPtrXY(7 + k, y), walked ? c.expected[k] : *before.GetPtrXY(7 + k, y)) << k;
        }
    }
}

TEST(CContoursLineStoreOpsTest, CleanVlinesFollowsSlantedRulesInEitherDirection) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"down and right", 8, 3, 20, 40},
        {"down and left", 20, 3, 8, 40},
        {"given bottom end first", 20, 40, 8, 3},
        {"straight", 12, 3, 12, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        CImage img = plainImage(32, 48);
        drawRule(img, c.x0 + 0.5, c.y0, c.x1 + 0.5, c.y1);
        addLine(*store, 1, c.x0, c.y0, c.x1, c.y1);
        store->CleanVlines(img, 10);
        for (int y = 3; y < 40; ++y)
            EXPECT_EQ(darkPixelsInRow(img, y), 0) << y;
        EXPECT_GT(darkPixelsInRow(img, 40), 0);
    }
}

TEST(CContoursLineStoreOpsTest, CleanVlinesLeavesLinesItMayNotTouch) {
    struct Case {
        const char* name;
        int x0, y0, x1, y1, minLen;
        bool cleaned;
    };
    constexpr int kW = 30;
    const Case cases[] = {
        {"left end in column 4", 4, 2, 4, 20, 5, true},
        {"left end in column 3", 3, 2, 3, 20, 5, false},
        {"right end in column width - 5", kW - 5, 2, kW - 5, 20, 5, true},
        {"right end in column width - 4", kW - 5, 2, kW - 4, 20, 5, false},
        {"one end beyond the left border", -40, 2, 10, 20, 5, false},
        {"length equal to minLen", 10, 2, 10, 20, 18, true},
        {"length below minLen", 10, 2, 10, 20, 19, false},
        {"no rows, minLen 0", 10, 6, 10, 6, 0, false},
        {"no rows, negative minLen", 10, 6, 14, 6, -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        CImage img = plainImage(kW, 24);
        drawRule(img, std::clamp(c.x0, 0, kW - 1) + 0.5, 0, std::clamp(c.x1, 0, kW - 1) + 0.5, 23);
        const CImage before(img);
        addLine(*store, 0, c.x0, c.y0, c.x1, c.y1);
        store->CleanVlines(img, c.minLen);
        EXPECT_EQ(!sameImage(img, before), c.cleaned);
    }
}

TEST(CContoursLineStoreOpsTest, CleanVlinesWalksOnlyTheRowsInsideTheImage) {
    // Lines given by coordinates are not clipped to the image; the rows above and below it must not be
    // written, and a line that starts above the image keeps its course on the rows inside.
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
    };
    constexpr int kH = 20;
    const Case cases[] = {
        {"past both ends", 12, -30, 12, kH + 30},        {"slanted, from above the top", 6, -16, 22, kH + 4},
        {"slanted, past the bottom", 22, 0, 6, 2 * kH},  {"wholly above the image", 12, -60, 12, -10},
        {"wholly below the image", 12, kH, 12, kH + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        CImage img = plainImage(30, kH);
        drawRule(img, c.x0 + 0.5, c.y0, c.x1 + 0.5, c.y1);
        const CImage before(img);
        addLine(*store, 0, c.x0, c.y0, c.x1, c.y1);
        store->CleanVlines(img, 10);
        for (int y = 0; y < kH; ++y) {
            const bool onLine = y >= c.y0 && y < c.y1;
            if (onLine)
                EXPECT_EQ(darkPixelsInRow(img, y), 0) << y;
            else
                EXPECT_EQ(darkPixelsInRow(img, y), darkPixelsInRow(before, y)) << y;
        }
    }
}

TEST(CContoursLineStoreOpsTest, CleanVlinesTakesBuffersByTheOneBandSwitch) {
    OneBandGuard guard;
    struct Case {
        const char* name;
        bool oneBand;
        std::vector<bool> cleaned; // the rules of buffers 0, 1, 2, 3
    };
    const Case cases[] = {
        {"three bands", false, {true, true, true, false}},
        {"one band", true, {true, false, false, false}},
    };
    const int columns[] = {8, 16, 24, 32};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        CImage img = plainImage(40, 30);
        for (int b = 0; b < 4; ++b) {
            drawRule(img, columns[b] + 0.5, 0, columns[b] + 0.5, 29);
            addLine(*store, b, columns[b], 0, columns[b], 29);
        }
        fnQuindle_SetProcessOneBandOnly(c.oneBand);
        EXPECT_EQ(g_bProcessOneBandOnly, c.oneBand);
        store->CleanVlines(img, 10);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(*img.GetPtrXY(columns[b], 10) != kInk, c.cleaned[size_t(b)]) << b;
    }
}

TEST(CContoursLineStoreOpsTest, CleanVlinesIgnoresOtherRecordsAndOtherImages) {
    auto store = makeStore();
    // A horizontal line and a box over the same column are not vertical rules.
    VLINE_INFO& h = store->vLines[0][store->nVLines[0]++];
    h = VLINE_INFO{kVLineHorizontal, 3, 100.0f, 0, 10, 10, 2, 10, 20, 0};
    VLINE_INFO& box = store->vLines[0][store->nVLines[0]++];
    box = VLINE_INFO{kVLineBox, 4, 100.0f, 0, 0, 10, 2, 10, 20, 0};
    CImage img = plainImage(24, 24);
    drawRule(img, 10.5, 0, 10.5, 23);
    const CImage before(img);
    store->CleanVlines(img, 5);
    EXPECT_TRUE(sameImage(img, before));

    // A real rule on images of other depths, an empty image and a corrupt record count.
    addLine(*store, 0, 10, 2, 10, 20);
    for (int bits : {1, 24, 32}) {
        SCOPED_TRACE(bits);
        CImage other(24, 24, bits);
        const CImage copy(other);
        store->CleanVlines(other, 5);
        EXPECT_TRUE(sameImage(other, copy));
    }
    CImage empty;
    store->CleanVlines(empty, 5);
    store->nVLines[0] = 100000;
    store->nVLines[1] = -7;
    store->CleanVlines(img, 5);
    EXPECT_EQ(darkPixelsInRow(img, 10), 0);
}

// ---- Cutting chains at stored vertical lines -------------------------------------------------------

namespace {

// Eight glyphs 8 x 15 at pitch 14 from x = 10 (glyph i covers 10 + 14i .. 17 + 14i), rows 20..34, in a
// buffer whose store holds vertical lines through the gaps after glyphs 5 and 2, in that order.
struct CutFixture {
    std::unique_ptr<CContours> store = makeStore();
    ChainBuilder chains{*store, 0};
    int chain = chains.line(10, 20, 8, 8, 15, 14);
    std::vector<int> glyphs = walkChain(*store, 0, chain);

    static int gapAfter(int glyph) { return 21 + 14 * glyph; }
    void addRule(int afterGlyph, int y0 = 0, int y1 = 60) {
        addVLine(*store, 0, gapAfter(afterGlyph), y0, y1, 5);
    }
    // The glyph numbers of each chain, in chain order.
    std::vector<std::vector<int>> parts() {
        std::vector<std::vector<int>> out;
        for (int c = 0; c < store->nChains[0]; ++c) {
            std::vector<int> nums;
            for (int s : walkChain(*store, 0, c))
                nums.push_back(static_cast<int>(std::find(glyphs.begin(), glyphs.end(), s) - glyphs.begin()));
            out.push_back(nums);
        }
        return out;
    }
};

} // namespace

TEST(CContoursLineStoreOpsTest, ChainsCrossedByTwoLinesAreCutTwice) {
    for (int byCentre : {0, 1}) {
        SCOPED_TRACE(byCentre ? "registered by centre" : "registered by box");
        CutFixture f;
        ASSERT_EQ(f.glyphs.size(), 8u);
        f.store->bRegisterByCenter = byCentre;
        f.addRule(5);
        f.addRule(2);
        f.store->Separate_ChainsVLines(false);
        // The first line found cuts off glyphs 6 and 7; the left part is cut again at the second line.
        const std::vector<std::vector<int>> expected = {{0, 1, 2}, {6, 7}, {3, 4, 5}};
        EXPECT_EQ(f.parts(), expected);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(f.chains.chain(c).Stat, kChainValid) << c;
        EXPECT_EQ(f.chains.chain(0).Left, f.store->pSpots[0][f.glyphs[0]].Left);
        EXPECT_EQ(f.chains.chain(0).Right, f.store->pSpots[0][f.glyphs[2]].Right);
        EXPECT_EQ(f.chains.chain(1).Left, f.store->pSpots[0][f.glyphs[6]].Left);
        EXPECT_EQ(f.chains.chain(2).Right, f.store->pSpots[0][f.glyphs[5]].Right);
        EXPECT_EQ(f.chains.chain(2).nChars, 3);
    }
}

TEST(CContoursLineStoreOpsTest, ChainsAreLeftWholeWhereNoCutApplies) {
    struct Case {
        const char* name;
        std::function<void(CutFixture&)> setup;
        std::vector<std::vector<int>> expected;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        {"no line", [](CutFixture&) {}, {all}},
        {"line too short for the chain's height", [](CutFixture& f) { f.addRule(3, 15, 36); }, {all}},
        {"line beside the chain", [](CutFixture& f) { addVLine(*f.store, 0, 150, 0, 60, 5); }, {all}},
        {"horizontal line through the chain first",
         [](CutFixture& f) {
             VLINE_INFO& h = f.store->vLines[0][f.store->nVLines[0]++];
             h = VLINE_INFO{kVLineHorizontal, 5, 100.0f, 0, 27, 0, 27, 150, 27, 0};
             f.addRule(3);
         },
         {all}},
        {"chain not valid",
         [](CutFixture& f) {
             f.chains.chain(f.chain).Stat = kChainMerged;
             f.addRule(3);
         },
         {all}},
        {"chain before firstChain",
         [](CutFixture& f) {
             f.store->firstChain[0] = 1;
             f.addRule(3);
         },
         {all}},
        // With no room for another record the chain must keep all its spots and links: dividing it first
        // would leave glyphs 4..7 in no chain.
        {"chain array full",
         [](CutFixture& f) {
             f.store->maxChainIdx[0] = 1;
             f.addRule(3);
         },
         {all}},
        {"room for one cut only",
         [](CutFixture& f) {
             f.store->maxChainIdx[0] = 2;
             f.addRule(5);
             f.addRule(2);
         },
         {{0, 1, 2, 3, 4, 5}, {6, 7}}},
        {"line in another buffer's store",
         [](CutFixture& f) { addVLine(*f.store, 2, f.gapAfter(3), 0, 60, 5); },
         {{0, 1, 2, 3}, {4, 5, 6, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutFixture f;
        f.store->Clear_V_Lines(2);
        const int capacity = f.store->maxChainIdx[0];
        c.setup(f);
        f.store->Separate_ChainsVLines(true);
        EXPECT_EQ(f.parts(), c.expected);
        f.store->maxChainIdx[0] = capacity;
    }
}

// ---- Column lines beside aligned chain ends ---------------------------------------------------------

namespace {

struct ColumnLine {
    int x0, y0, x1, y1;
    bool operator==(const ColumnLine&) const = default;
};

std::vector<ColumnLine> storedLines(const CContours& store, int buf) {
    std::vector<ColumnLine> out;
    for (int k = 0; k < store.nVLines[buf]; ++k) {
        const VLINE_INFO& v = store.vLines[buf][k];
        EXPECT_EQ(v.Kind, kVLineVertical);
        EXPECT_EQ(v.Spot, -1);
        out.push_back({v.X0, v.Y0, v.X1, v.Y1});
    }
    return out;
}

void PrintTo(const ColumnLine& l, std::ostream* os) {
    *os << "(" << l.x0 << "," << l.y0 << ")-(" << l.x1 << "," << l.y1 << ")";
}

} // namespace

TEST(CContoursLineStoreOpsTest, ImaginaryLinesStandBesideAlignedChainEnds) {
    struct Line {
        int left, top, glyphs, h;
    };
    struct Case {
        const char* name;
        float slope;
        std::vector<Line> text;
        std::vector<ColumnLine> expected;
    };
    // Glyphs 8 wide at pitch 14: a line of n glyphs from left ends at left + 14 (n - 1) + 7.
    const Case cases[] = {
        {"left ends in one column",
         0.0f,
         {{40, 20, 3, 15}, {40, 50, 5, 15}, {40, 80, 8, 15}},
         {{30, 12, 30, 102}}},
        {"left and right ends in columns",
         0.0f,
         {{40, 20, 4, 15}, {40, 50, 4, 15}},
         {{30, 12, 30, 72}, {99, 12, 99, 72}}},
        {"column along the text slope",
         0.2f,
         {{40, 20, 3, 15}, {34, 50, 5, 15}, {28, 80, 8, 15}},
         {{30, 12, 18, 102}}},
        {"sloped column, level text", 0.0f, {{40, 20, 3, 15}, {34, 50, 5, 15}, {28, 80, 8, 15}}, {}},
        {"much smaller text is not in the column", 0.0f, {{40, 20, 3, 15}, {40, 50, 5, 9}}, {}},
        {"a wide gap ends the column",
         0.0f,
         {{40, 20, 3, 15}, {40, 50, 5, 15}, {40, 110, 8, 15}},
         {{30, 12, 30, 72}}},
        {"a single line of text", 0.0f, {{40, 20, 3, 15}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        ChainBuilder chains(*store, 1);
        for (const Line& l : c.text)
            chains.line(l.left, l.top, l.glyphs, 8, l.h, 14);
        store->m_AvSlope = c.slope;
        TraceCapture trace;
        store->AddImaginaryVlines(1, 160, 200);
        EXPECT_EQ(storedLines(*store, 1), c.expected);
        EXPECT_EQ(trace.contains("vLine St At:   40,  27 [H=15]\n"), !c.expected.empty()) << trace.text();
        EXPECT_EQ(store->vlGridRows, 10);
        EXPECT_EQ(store->vlGridCols, 12);
    }
}

TEST(CContoursLineStoreOpsTest, ImaginaryLineGridIsBoundedBySizeAndCells) {
    struct Case {
        const char* name;
        int height, width, rows, cols;
    };
    const Case cases[] = {
        {"card", 638, 1011, 39, 63},      {"page", 3508, 2480, 128, 155},
        {"very wide", 100, 9000, 6, 256}, {"smaller than a cell", 15, 15, 0, 0},
        {"negative", -64, -64, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        ChainBuilder chains(*store, 0);
        // Chains beyond the grid, and 40 chains on one cell (a cell keeps 32 ends).
        chains.line(3000, 3000, 3, 8, 15, 14);
        for (int i = 0; i < 40; ++i)
            chains.line(40 + (i % 3), 20 + (i % 5), 2, 8, 12, 14);
        store->AddImaginaryVlines(0, c.height, c.width);
        EXPECT_EQ(store->vlGridRows, c.rows);
        EXPECT_EQ(store->vlGridCols, c.cols);
        EXPECT_LE(store->nVLines[0], 64);
    }
    auto store = makeStore();
    store->AddImaginaryVlines(7, 160, 200);
    store->AddImaginaryVlines(-1, 160, 200);
    EXPECT_EQ(store->nVLines[0], 0);
}

TEST(CContoursLineStoreOpsTest, LocateVlineNeedsASecondPointAndMarksItsStart) {
    // A 3 x 3 grid of cells; cells are row-major with 32 records each.
    auto store = makeStore();
    store->vlGridRows = 3;
    store->vlGridCols = 3;
    std::vector<VLINE_POINT> grid(9 * CContours::kVLineCellPoints);
    auto cell = [&](int r, int q) { return grid.data() + (r * 3 + q) * CContours::kVLineCellPoints; };
    auto put = [&](int r, int q, UINT16 x, UINT16 y) {
        VLINE_POINT* c = cell(r, q);
        const int n = c[0].n;
        c[n] = VLINE_POINT{0, x, y, 12, 10, -1};
        c[0].n = static_cast<UINT16>(n + 1);
        return &c[n];
    };
    VLINE_POINT* start = put(0, 1, 20, 8);

    TraceCapture trace;
    EXPECT_FALSE(store->LocateVline(0, 10, grid.data(), start, 4, 0, 1));
    EXPECT_EQ(start->line, 4);
    EXPECT_EQ(store->nVLines[0], 0);
    EXPECT_FALSE(trace.contains("vLine"));

    // A matching point two cells down and one to the left.
    VLINE_POINT* next = put(2, 0, 17, 36);
    VLINE_POINT* far = put(2, 2, 40, 36); // beyond the column's tolerance
    start->line = -1;
    EXPECT_TRUE(store->LocateVline(0, 10, grid.data(), start, 5, 0, 1));
    EXPECT_EQ(start->line, 5);
    EXPECT_EQ(next->line, 5);
    EXPECT_EQ(far->line, -1);
    ASSERT_EQ(store->nVLines[0], 1);
    const VLINE_INFO& v = store->vLines[0][0];
    EXPECT_EQ((ColumnLine{v.X0, v.Y0, v.X1, v.Y1}), (ColumnLine{30, -4, 27, 48}));
    EXPECT_TRUE(trace.contains("vLine St At:   20,   8 [H=12]\nvLine Next:   17,  36 [H=12]\n"))
        << trace.text();

    // A start row past the grid, and no grid.
    VLINE_POINT lone{1, 20, 8, 12, 10, -1};
    EXPECT_FALSE(store->LocateVline(0, 10, grid.data(), &lone, 6, 3, 1));
    EXPECT_EQ(lone.line, 6);
    EXPECT_FALSE(store->LocateVline(0, 10, nullptr, &lone, 7, 0, 1));
    EXPECT_FALSE(store->LocateVline(0, 10, grid.data(), nullptr, 7, 0, 1));
}

// ---- Horizontal runs --------------------------------------------------------------------------------

namespace {

// Pieces of a line-segmentation buffer; add them in order of their Top, as the collector stores them.
struct RunFixture {
    std::unique_ptr<CContours> store = makeStore();
    SpotFactory spots{*store, 0};

    int piece(int l, int t, int r, int b) {
        const int i = spots.rect(l, t, r, b);
        spots.spot(i).Kind = kSpotHLinePiece;
        return i;
    }
    // n pieces 20 wide, gap apart, rows t..b.
    std::vector<int> dashes(int x, int t, int b, int n, int gap = 10) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(piece(x + i * (20 + gap), t, x + i * (20 + gap) + 19, b));
        return ids;
    }
    SPOT_INFO& s(int i) { return spots.spot(i); }
    std::vector<int> run(int head) {
        std::vector<int> out;
        for (int k = head; k >= 0 && out.size() < 64; k = s(k).NextInChain)
            out.push_back(k);
        return out;
    }
};

} // namespace

TEST(CContoursLineStoreOpsTest, PiecesLinkIntoRunsWithinGapAndRowLimits) {
    struct Case {
        const char* name;
        int gap, top2, bottom2; // the second piece; the first covers rows 10..12 (centre 11)
        bool linked;
    };
    const Case cases[] = {
        {"gap 100", 100, 10, 12, true},
        {"gap 101", 101, 10, 12, false},
        {"gap 0", 0, 10, 12, true},
        {"overlapping in x", -1, 10, 12, false},
        {"top at the centre + 3", 5, 14, 16, true},
        {"top past the centre + 3", 5, 15, 17, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        const int a = f.piece(0, 10, 19, 12);
        const int b = f.piece(19 + c.gap, c.top2, 39 + c.gap, c.bottom2);
        f.store->Locate_HLines_Chains(0);
        EXPECT_EQ(f.s(a).NextInChain, c.linked ? b : -1);
        EXPECT_EQ(f.s(b).PrevInChain, c.linked ? a : -1);
        EXPECT_FLOAT_EQ(f.s(a).GradAv, c.linked ? 2.0f : 1.0f);
    }

    // A nearer piece wins over the first one found; a piece above the band, however close, does not.
    RunFixture f;
    const int above = f.piece(22, 0, 40, 6);
    const int a = f.piece(0, 10, 19, 12);
    const int farther = f.piece(60, 10, 80, 12);
    const int nearer = f.piece(30, 11, 50, 13);
    f.store->Locate_HLines_Chains(0);
    EXPECT_EQ(f.run(a), (std::vector<int>{a, nearer, farther}));
    EXPECT_EQ(f.s(above).PrevInChain, -1);
}

TEST(CContoursLineStoreOpsTest, LongRunsMarkTheirFirstPiece) {
    struct Case {
        const char* name;
        int pieces;
        UINT16 headKind;
        int runs;
    };
    const Case cases[] = {
        {"four pieces", 4, kSpotHLinePiece, 0},
        {"five pieces", 5, kSpotHLineRun, 1},
        {"nine pieces", 9, kSpotHLineRun, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        const std::vector<int> ids = f.dashes(5, 40, 42, c.pieces);
        f.store->nHLineChains = 77;
        f.store->Locate_HLines_Chains(0);
        EXPECT_EQ(f.run(ids[0]), ids);
        EXPECT_EQ(f.s(ids[0]).Kind, c.headKind);
        EXPECT_FLOAT_EQ(f.s(ids[0]).GradAv, static_cast<float>(c.pieces));
        for (size_t i = 1; i < ids.size(); ++i)
            EXPECT_EQ(f.s(ids[i]).Kind, kSpotHLinePiece) << i;
        EXPECT_EQ(f.store->nHLineChains, c.runs);
    }

    // Two lines of a table, and a buffer without spots.
    RunFixture f;
    f.dashes(5, 40, 42, 6);
    f.dashes(5, 80, 82, 7);
    f.store->Locate_HLines_Chains(0);
    EXPECT_EQ(f.store->nHLineChains, 2);
    RunFixture empty;
    empty.store->nHLineChains = 3;
    empty.store->Locate_HLines_Chains(0);
    EXPECT_EQ(empty.store->nHLineChains, 0);
    empty.store->Locate_HLines_Chains(9);
    EXPECT_EQ(empty.store->nHLineChains, 0);
}

TEST(CContoursLineStoreOpsTest, RunReachingAnEarlierRunTakesItOver) {
    RunFixture f;
    // The right part (rows 10..12) comes first in index order and is a long run of its own.
    const std::vector<int> right = f.dashes(200, 10, 12, 5);
    const std::vector<int> left = f.dashes(110, 11, 13, 3);
    f.store->Locate_HLines_Chains(0);
    std::vector<int> all = left;
    all.insert(all.end(), right.begin(), right.end());
    EXPECT_EQ(f.run(left[0]), all);
    EXPECT_EQ(f.s(right[0]).Kind, kSpotHLinePiece);
    EXPECT_EQ(f.s(left[0]).Kind, kSpotHLineRun);
    EXPECT_FLOAT_EQ(f.s(left[0]).GradAv, 8.0f);
    EXPECT_EQ(f.store->nHLineChains, 1);
}

TEST(CContoursLineStoreOpsTest, PieceGoesToTheRunWhoseRowIsNearer) {
    // Run p (centre row 6) takes piece x (centre 7) first; the later run q (overlapping p in x, so not
    // p's neighbour) reaches x too and takes it over only when its row is nearer x's.
    struct Case {
        const char* name;
        int qTop; // q covers rows qTop..qTop + 2
        bool moves;
    };
    const Case cases[] = {
        {"q on x's row", 6, true},
        {"q farther from x than p", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        const int p = f.piece(0, 2, 20, 10);
        const int x = f.piece(60, 6, 80, 8);
        const int q = f.piece(15, c.qTop, 50, c.qTop + 2);
        f.store->Locate_HLines_Chains(0);
        if (c.moves) {
            EXPECT_EQ(f.run(q), (std::vector<int>{q, x}));
            EXPECT_EQ(f.s(p).NextInChain, -1);
            EXPECT_FLOAT_EQ(f.s(q).GradAv, 2.0f);
        } else {
            EXPECT_EQ(f.run(p), (std::vector<int>{p, x}));
            // The losing run ends without a link into the other run.
            EXPECT_EQ(f.s(q).NextInChain, -1);
            EXPECT_FLOAT_EQ(f.s(q).GradAv, 1.0f);
        }
        EXPECT_EQ(f.s(x).PrevInChain, c.moves ? q : p);
    }
}

TEST(CContoursLineStoreOpsTest, RunWalksStopAtLoopsInTheLinks) {
    // Links left over from an earlier stage form a loop x -> y -> x behind the contested piece x; the
    // walk that takes x over counts each spot once and ends.
    RunFixture f;
    const int p = f.piece(0, 2, 20, 10);
    const int x = f.piece(60, 6, 80, 8);
    const int y = f.piece(90, 6, 110, 8);
    const int q = f.piece(15, 6, 50, 8);
    f.s(p).NextInChain = static_cast<INT16>(x);
    f.s(x).PrevInChain = static_cast<INT16>(p);
    f.s(x).NextInChain = static_cast<INT16>(y);
    f.s(y).PrevInChain = static_cast<INT16>(x);
    f.s(y).NextInChain = static_cast<INT16>(x);
    f.store->Locate_HLines_Chains(0);
    EXPECT_EQ(f.s(x).PrevInChain, q);
    EXPECT_FLOAT_EQ(f.s(q).GradAv, 3.0f);
}

namespace {

// The runs by the plain rules, every neighbour search scanning the buffer from its first spot.
struct RunResult {
    std::vector<int> prev, next, kind;
    std::vector<float> length;
    int runs = 0;
};

RunResult referenceRuns(std::vector<SPOT_INFO> s) {
    const int n = static_cast<int>(s.size());
    int runs = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i].Kind != 7 || s[i].PrevInChain != -1)
            continue;
        std::vector<bool> reached(size_t(n), false);
        reached[size_t(i)] = true;
        int count = 1, cur = i;
        for (;;) {
            int best = -1, bestGap = 200;
            for (int j = 0; j < n; ++j) {
                if (s[j].Bottom < s[cur].CenterY - 3.0)
                    continue;
                if (s[j].Top > s[cur].CenterY + 3.0)
                    break;
                if (s[j].Left >= s[cur].Right && (s[j].Kind == 7 || s[j].Kind == 10) && !reached[size_t(j)] &&
                    s[j].Left - s[cur].Right < bestGap)
                    bestGap = s[j].Left - s[cur].Right, best = j;
            }
            if (best < 0 || bestGap > 100)
                break;
            const int p = s[best].PrevInChain;
            if (p != -1) {
                if (std::fabs(s[best].CenterY - s[p].CenterY) > std::fabs(s[best].CenterY - s[cur].CenterY)) {
                    s[cur].NextInChain = INT16(best), s[p].NextInChain = -1, s[best].PrevInChain = INT16(cur);
                    for (int k = best; k >= 0 && !reached[size_t(k)]; k = s[k].NextInChain)
                        reached[size_t(k)] = true, ++count;
                }
                break;
            }
            s[cur].NextInChain = INT16(best), s[best].PrevInChain = INT16(cur);
            if (s[best].NextInChain != -1) {
                if (s[best].Kind == 10)
                    s[best].Kind = 7, --runs;
                count += int(s[best].GradAv);
                break;
            }
            ++count, reached[size_t(best)] = true, cur = best;
        }
        if (count >= 5)
            s[i].Kind = 10, ++runs;
        s[i].GradAv = float(count);
    }
    RunResult r;
    for (const SPOT_INFO& x : s) {
        r.prev.push_back(x.PrevInChain), r.next.push_back(x.NextInChain), r.kind.push_back(x.Kind);
        r.length.push_back(x.PrevInChain == -1 ? x.GradAv : 0.0f);
    }
    r.runs = runs;
    return r;
}

} // namespace

TEST(CContoursLineStoreOpsTest, RunsMatchAPlainScanOnACrowdedBuffer) {
    // The inside of an image frame first (a spot as tall as the image), then some 270 pieces in order of
    // their Top: dashes of varied length and gap on drifting rows, as a y-gradient image of a form gives.
    RunFixture f;
    f.piece(2, 2, 500, 300);
    struct P {
        int l, t, r, b;
    };
    std::vector<P> pieces;
    unsigned seed = 12345;
    auto rnd = [&](int m) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % unsigned(m));
    };
    for (int row = 0; row < 20; ++row) {
        for (int x = 5; x < 490;) {
            const int w = 3 + rnd(25), t = 10 + row * 14 + rnd(5);
            pieces.push_back({x, t, x + w, t + 1 + rnd(3)});
            x += w + rnd(row % 4 == 0 ? 130 : 30);
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const P& a, const P& b) { return a.t < b.t; });
    for (const P& p : pieces)
        f.piece(p.l, p.t, p.r, p.b);
    const int n = f.store->nSpots[0];
    ASSERT_GT(n, 250);
    const RunResult expected =
        referenceRuns(std::vector<SPOT_INFO>(f.store->pSpots[0], f.store->pSpots[0] + n));
    f.store->Locate_HLines_Chains(0);
    RunResult actual;
    for (int i = 0; i < n; ++i) {
        const SPOT_INFO& x = f.s(i);
        actual.prev.push_back(x.PrevInChain), actual.next.push_back(x.NextInChain),
            actual.kind.push_back(x.Kind);
        actual.length.push_back(x.PrevInChain == -1 ? x.GradAv : 0.0f);
    }
    EXPECT_EQ(actual.prev, expected.prev);
    EXPECT_EQ(actual.next, expected.next);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.length, expected.length);
    EXPECT_EQ(f.store->nHLineChains, expected.runs);
    EXPECT_GT(expected.runs, 5);
}
