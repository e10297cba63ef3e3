// The linear reader object: construction, bad images, the result text, the scan-line edges, the
// existence test, and the bar groups built from edge segments.
#include "CBarCode1D.h"

#include "barcodes/LinearBarLines.h"
#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kPaper = 235, kInk = 20;

// An 8-bit image with dark columns [from, to) on the rows between the margins.
CImage barsImage(const std::vector<std::pair<int, int>>& dark, int width, int height = 100, int margin = 16) {
    CImage img(width, height, 8);
    img.Set(kPaper);
    for (int y = margin; y < height - margin; ++y)
        for (const auto& [from, to] : dark)
            for (int x = from; x < to; ++x)
                *img.GetPtrXY(x, y) = kInk;
    return img;
}

// count bars of barPx with gapPx between them from x.
void addBars(std::vector<std::pair<int, int>>& dark, int& x, int count, int barPx, int gapPx) {
    for (int i = 0; i < count; ++i) {
        dark.emplace_back(x, x + barPx);
        x += barPx + gapPx;
    }
}

RECT whole(const CImage& img) {
    return RECT{0, 0, img.GetWidth(), img.GetHeight()};
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Edge segments from y 20 to 80 at the given x, all on top line 0 (y = 20) and bottom line 0 (y = 80),
// strengths alternating from a falling edge unless given.
struct Segment {
    int x;
    int strength;
    float darkest = kInk;
    int y0 = 20, y1 = 80;
};

void loadSegments(CBarCode1D& r, const std::vector<Segment>& segments) {
    r.m_iEdgeLines = static_cast<int>(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        EDGE_LINE& e = r.m_EdgeLines.data[i];
        e = EDGE_LINE{};
        e.x0 = e.x1 = s.x;
        e.y0 = s.y0;
        e.y1 = s.y1;
        e.next = e.group = -1;
        e.topLine = e.bottomLine = 0;
        e.strength = s.strength;
        e.slope = 0;
        e.intercept = float(s.x);
        e.count = (s.y1 - s.y0) / 4 + 1;
        e.sumX = s.x * e.count;
        e.sumY = (s.y0 + s.y1) * e.count / 2;
        e.darkest = s.darkest;
    }
}

int buildGroups(CBarCode1D& r, const std::vector<Segment>& segments) {
    loadSegments(r, segments);
    const float top[2] = {0, 20}, bottom[2] = {0, 80};
    return r.BuildBarGroups(top, 1, bottom, 1);
}

// n segments spaced by step from x, alternating falling and rising from the given sign.
std::vector<Segment> alternating(int n, int x, int step, int firstSign = -1) {
    std::vector<Segment> s;
    for (int i = 0; i < n; ++i)
        s.push_back({x + i * step, (i % 2 == 0 ? firstSign : -firstSign) * 500});
    return s;
}

int listLength(const CBarCode1D& r, int group) {
    int n = 0;
    for (int e = r.m_BarGroups.data[group].firstEdge; e >= 0 && n <= r.m_iEdgeLines;
         e = r.m_EdgeLines.data[e].next)
        ++n;
    return n;
}

// The modules drawn bars first at px pixels a module between quiet zones of 12 modules.
CImage modulesImage(const bar_lines::Modules& modules, int px, int height = 100) {
    std::vector<std::pair<int, int>> dark;
    int x = 12 * px;
    for (size_t i = 0; i < modules.size(); ++i) {
        const int w = static_cast<int>(modules[i]) * px;
        if (i % 2 == 0)
            dark.emplace_back(x, x + w);
        x += w;
    }
    return barsImage(dark, x + 12 * px, height);
}

// The same, the bars from element lightFrom on printed in the grey lightInk.
CImage fadedModulesImage(const bar_lines::Modules& modules, int px, size_t lightFrom, int lightInk) {
    CImage img = modulesImage(modules, px);
    int x = 12 * px;
    for (size_t i = 0; i < modules.size(); ++i) {
        const int w = static_cast<int>(modules[i]) * px;
        if (i % 2 == 0 && i >= lightFrom)
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int c = x; c < x + w; ++c)
                    if (*img.GetPtrXY(c, y) == kInk)
                        *img.GetPtrXY(c, y) = static_cast<BYTE>(lightInk);
        x += w;
    }
    return img;
}

struct Reading {
    int result;
    std::wstring text;
    int flags;
};

Reading readWhole(const CImage& img) {
    CBarCode1D r(img);
    Reading out{r.BarCode1D_exist(img, whole(img), true), L"", 0};
    wchar_t text[64] = {};
    int capacity = 64;
    if (r.GetResultText(text, capacity) > 0)
        out.text = text;
    out.flags = r.m_iFlags;
    return out;
}

} // namespace

TEST(CBarCode1DTest, NewReaderState) {
    const CImage img(1000, 600, 8);
    CBarCode1D r(img);
    EXPECT_EQ(r.m_Type, L"None");
    EXPECT_EQ(r.m_iFlags, 0);
    EXPECT_EQ(r.m_iChecksumStatus, 2);
    EXPECT_TRUE(r.m_bCheckStartStop);
    EXPECT_FALSE(r.m_bExistTest);
    EXPECT_EQ(r.m_BarGroups.count, 1000);
    // A = 1008 x 608 rounded to 16: A / 32 segments; edge records for the 151 scan lines of every fourth
    // row.
    EXPECT_EQ(r.m_LineEdges.count, 1008 * (600 / 4 + 1));
    EXPECT_EQ(r.m_iEdgeLineCapacity, 1008 * 608 / 32);
    EXPECT_EQ(r.m_Rects.count, 10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.m_pWork) % 16, 0u);
}

TEST(CBarCode1DTest, ImagesThatAreNotRead) {
    struct Case {
        const char* name;
        CImage image;
        int readerWidth, readerHeight;
    };
    std::vector<std::pair<int, int>> dark;
    int x = 20;
    addBars(dark, x, 30, 6, 6);
    const CImage bars = barsImage(dark, 400);
    CImage colour = bars;
    colour.DitherTo24Bit();
    const Case cases[] = {
        {"24-bit bars", colour, 400, 100},
        {"blank", barsImage({}, 400), 400, 100},
        {"larger than the reader was made for", bars, 200, 100},
        {"empty", CImage(), 400, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D r(CImage(c.readerWidth, c.readerHeight, 8));
        r.m_Text = L"kept";
        EXPECT_EQ(r.BarCode1D_exist(c.image, whole(c.image), true), 0);
        EXPECT_EQ(r.m_Text, L"kept");
    }
}

// A reader takes over the arrays a larger reader of the same thread left, written with other bars: it
// reads as a reader on a fresh thread does, and its arrays count only what its own image needs.
TEST(CBarCode1DTest, ReaderAfterALargerOneReadsAsAFreshOne) {
    std::vector<int> values{104};
    for (char c : std::string("Quindle-64"))
        values.push_back(c - 32);
    const CImage symbols[] = {modulesImage(bar_lines::code128(values), 3),
                              modulesImage(bar_lines::code128(values), 2)}; // 2 px: the widened second read
    std::vector<Reading> fresh;
    std::thread([&] {
        for (const CImage& img : symbols)
            fresh.push_back(readWhole(img));
    }).join();
    ASSERT_EQ(fresh[0].text, L"Quindle-64");

    std::mt19937 random(7);
    std::vector<std::pair<int, int>> dark;
    for (int x = 20; x < 1580;) {
        const int w = 1 + int(random() % 9);
        dark.emplace_back(x, x + w);
        x += w + 1 + int(random() % 9);
    }
    const CImage clutter = barsImage(dark, 1600, 800, 0);
    for (size_t i = 0; i < std::size(symbols); ++i) {
        SCOPED_TRACE(i);
        {
            CBarCode1D large(clutter);
            large.BarCode1D_exist(clutter, whole(clutter), true);
        }
        const Reading again = readWhole(symbols[i]);
        EXPECT_EQ(again.result, fresh[i].result);
        EXPECT_EQ(again.text, fresh[i].text);
        EXPECT_EQ(again.flags, fresh[i].flags);
    }
    CBarCode1D small(CImage(200, 100, 8));
    EXPECT_EQ(small.m_LineEdges.count, 208 * (100 / 4 + 1));
    EXPECT_EQ(small.m_iEdgeLineCapacity, 208 * 112 / 32);
    EXPECT_EQ(small.BarCode1D_exist(symbols[0], whole(symbols[0]), true), 0);
}

TEST(CBarCode1DTest, ResultTextCapacities) {
    const CImage img(16, 16, 8);
    struct Case {
        const char* name;
        bool read;
        int capacity;
        int copied;
        std::wstring text;
    };
    const Case cases[] = {
        {"nothing read", false, 10, 0, L"xxxxxxxx"},          {"room to spare", true, 10, 6, L"ABC123"},
        {"cut to the capacity less one", true, 4, 3, L"ABC"}, {"capacity one", true, 1, 0, L""},
        {"capacity zero", true, 0, 0, L"xxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D r(img);
        r.m_Text = L"ABC123";
        r.m_bSuccess = c.read;
        wchar_t buffer[9] = L"xxxxxxxx";
        int capacity = c.capacity;
        EXPECT_EQ(r.GetResultText(buffer, capacity), c.copied);
        const bool untouched = !c.read || c.capacity == 0;
        EXPECT_EQ(capacity, untouched ? c.capacity : c.copied);
        EXPECT_EQ(std::wstring(buffer), c.text);
    }
}

// The edge tests next to both ends of the computed range count the derivative outside it as 0, and do
// not read outside the row.
TEST(CBarCode1DTest, EdgesAtTheEndsOfTheRangeReadNothingOutsideIt) {
    const int width = 64;
    CImage img(width, 20, 8);
    img.Set(kPaper);
    const int xStart = 2, xEnd = 12;
    // The computed derivative: a rising edge at the first and a falling edge at the last position; all
    // around it (where nothing was computed) larger values that would hide both.
    std::vector<INT16> row(static_cast<size_t>(xEnd - 2), 0);
    std::vector<INT16> padded(static_cast<size_t>(width), 900);
    for (int x = xStart; x < xEnd; ++x)
        padded[size_t(x - 2)] = row[size_t(x - 2)] = 0;
    row[0] = padded[0] = 300;
    row[xEnd - 3] = padded[size_t(xEnd - 3)] = -300;
    padded[size_t(xEnd - 2)] = padded[size_t(xEnd - 1)] = -900;
    CBarCode1D r(img);
    std::vector<LINE_EDGE> edges(static_cast<size_t>(width));
    int step = 0;
    img.GetPtrXY(0, 0, &step);
    for (const std::vector<INT16>* d : {&row, &padded}) {
        int first = -1;
        float score = -1;
        const int n =
            r.FindLineEdges(img.GetPtrXY(0, 10), step, d->data(), edges.data(), xStart, xEnd, first, score);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(first, xStart);
        EXPECT_EQ(edges[xStart].kind, 1);
        EXPECT_EQ(edges[xStart].next, xEnd - 1);
        EXPECT_EQ(edges[xEnd - 1].kind, 2);
    }
}

TEST(CBarCode1DTest, ScanLineEdgesOfDrawnBars) {
    // Bars 8 px wide with 8 px spaces; the derivative peaks tie and the first of the two is the edge.
    std::vector<std::pair<int, int>> dark;
    int x = 40;
    addBars(dark, x, 4, 8, 8);
    const CImage img = barsImage(dark, 200);
    CBarCode1D r(img);
    r.m_bExistTest = true;
    r.BarCode1D_exist(img, whole(img), true);
    const int line = 10; // y = 44
    const int stride = (200 + 15) & ~15;
    const LINE_EDGE* edges = r.m_LineEdges.data + line * stride;
    std::vector<int> xs, kinds;
    for (int e = r.m_FirstEdge.data[line]; e != kNoLineEdge; e = edges[e].next) {
        xs.push_back(edges[e].x);
        kinds.push_back(edges[e].kind);
    }
    EXPECT_EQ(xs, (std::vector<int>{39, 47, 55, 63, 71, 79, 87, 95}));
    EXPECT_EQ(kinds, (std::vector<int>{2, 1, 2, 1, 2, 1, 2, 1}));
    EXPECT_FLOAT_EQ(edges[47].darkest, float(kInk));
    EXPECT_EQ(edges[39].strength, -2 * (kPaper - kInk) - (kPaper - kInk));
    // Rows above and below the bars, where the vertical derivative is strong, have no edges.
    EXPECT_EQ(r.m_FirstEdge.data[2], kNoLineEdge); // y = 12
}

TEST(CBarCode1DTest, StableRunOfScanLineScores) {
    struct Case {
        const char* name;
        std::vector<float> scores;
        int run;
    };
    const Case cases[] = {
        {"no lines", {}, 0},
        {"three lines agreeing with the first", {0, 0, 2, 2.1f, 1.9f, 2, 0, 0}, 3},
        {"four", {0, 0, 2, 2.1f, 1.9f, 2, 2.2f, 0}, 4},
        {"a miss inside the run", {2, 2, 2, 0, 2, 2}, 4},
        {"four misses end the run", {2, 2, 2, 0, 0, 0, 0, 2, 2}, 2},
        {"scores too small to compare", {0.05f, 0.05f, 0.05f, 0.05f, 0.05f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CBarCode1D::StableRun(c.scores.data(), int(c.scores.size())), c.run);
    }
}

TEST(CBarCode1DTest, ExistenceTestNeedsFourStableLines) {
    // Bars tall enough for scan lines y = 24 .. y = 24 + 4 (k - 1): the first line sets the reference,
    // the other k - 1 agree with it.
    for (int agreeing : {3, 4, 8}) {
        SCOPED_TRACE(agreeing);
        std::vector<std::pair<int, int>> dark;
        int x = 20;
        addBars(dark, x, 20, 6, 6);
        CImage img(300, 140, 8);
        img.Set(kPaper);
        const int top = 22, bottom = 22 + 4 * agreeing + 5;
        for (int y = top; y < bottom; ++y)
            for (const auto& [from, to] : dark)
                for (int px = from; px < to; ++px)
                    *img.GetPtrXY(px, y) = kInk;
        CBarCode1D r(img);
        r.m_bExistTest = true;
        const int flags = r.BarCode1D_exist(img, whole(img), true);
        EXPECT_EQ(flags, agreeing >= 4 ? 1 : 0);
        EXPECT_EQ(r.m_iFlags, flags);
        EXPECT_EQ(r.m_iEdgeLines, 0) << "no segments in the existence test";
    }
}

TEST(CBarCode1DTest, TenBarsAreNeverMeasuredElevenAre) {
    // A group of 10 or 11 edges on the left, far from a larger group that makes the fitted lines; a
    // group that is measured is decoded, and each decoding traces its final reading.
    for (int edges : {10, 11}) {
        SCOPED_TRACE(edges);
        std::vector<std::pair<int, int>> dark;
        int x = 30;
        addBars(dark, x, 5, 6, 8);
        if (edges == 11) {
            dark.emplace_back(x, x + 150); // its falling edge is the eleventh
            x += 150 + 12;
        } else {
            x += 150;
        }
        addBars(dark, x, 20, 6, 6);
        const CImage img = barsImage(dark, x + 40);
        CBarCode1D r(img);
        TraceCapture trace;
        r.BarCode1D_exist(img, whole(img), true);
        ASSERT_GE(r.m_iBarGroups, 2);
        EXPECT_EQ(r.m_BarGroups.data[0].barCount, edges);
        EXPECT_EQ(occurrences(trace.text(), "*** FINAL"), edges == 11 ? 2u : 1u);
    }
}

TEST(CBarCode1DTest, GapsDivideGroups) {
    struct Case {
        const char* name;
        int leftEdges; // odd: the edge before the gap is falling
        int gap;
        int groups;
    };
    const Case cases[] = {
        {"50 px", 12, 50, 1},
        {"70 px after a falling edge", 11, 70, 1},
        {"70 px after a rising edge", 12, 70, 2},
        {"80 px after a falling edge", 11, 80, 2},
        {"80 px after a rising edge", 12, 80, 2},
    };
    const CImage img(800, 100, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D r(img);
        std::vector<Segment> s = alternating(c.leftEdges, 100, 10);
        const int after = 100 + (c.leftEdges - 1) * 10 + c.gap;
        for (const Segment& e : alternating(12, after, 10, c.leftEdges % 2 == 0 ? -1 : 1))
            s.push_back(e);
        ASSERT_EQ(buildGroups(r, s), c.groups);
        if (c.groups == 2) {
            EXPECT_EQ(r.m_BarGroups.data[0].barCount, c.leftEdges);
            EXPECT_EQ(listLength(r, 0), c.leftEdges);
            EXPECT_EQ(r.m_BarGroups.data[1].barCount, 12);
            EXPECT_EQ(r.m_BarGroups.data[1].firstEdge, c.leftEdges);
            EXPECT_EQ(r.m_EdgeLines.data[c.leftEdges].group, 1);
            EXPECT_EQ(r.m_BarGroups.data[0].xMax, 100 + (c.leftEdges - 1) * 10);
        } else {
            EXPECT_EQ(listLength(r, 0), c.leftEdges + 12);
        }
    }
}

TEST(CBarCode1DTest, GroupEdgeListIsCleaned) {
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        int barCount, listed;
    };
    // Light edges of a faint contrast (a derivative of 90: 30 grey levels) see no bar; as light but of
    // print contrast (a derivative of 500) they are bars printed light.
    const auto lightRun = [](int length, int strength = 90) {
        std::vector<Segment> s = alternating(20, 100, 6);
        for (int i = 5; i < 5 + length; ++i) {
            s[size_t(i)].darkest = 200;
            s[size_t(i)].strength = s[size_t(i)].strength > 0 ? strength : -strength;
        }
        return s;
    };
    // Edges 6 px apart, so that cutting a run opens no gap that divides the group.
    std::vector<Segment> shortEdge = alternating(20, 100, 6);
    shortEdge[7].y0 = 40;
    shortEdge[7].y1 = 52;
    std::vector<Segment> allShort = alternating(20, 100, 6);
    for (Segment& e : allShort) {
        e.y0 = 40;
        e.y1 = 52;
    }
    std::vector<Segment> split = alternating(20, 100, 6);
    split.insert(split.begin() + 8, Segment{144, split[7].strength}); // tracked twice, 2 px apart
    const Case cases[] = {
        {"a light edge and 7 more are cut", lightRun(8), 13, 12},
        {"a light edge and 6 more stay", lightRun(7), 20, 20},
        {"light edges of print contrast stay", lightRun(8, 500), 20, 20},
        {"an edge far shorter than the bars is dropped", shortEdge, 20, 19},
        {"an edge tracked twice is merged", split, 21, 20},
        // Read, such a group answers "Failed to read": bars were found.
        {"every edge far shorter than the bars: the group stays without edges", allShort, 20, 0},
    };
    const CImage img(800, 100, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBarCode1D r(img);
        ASSERT_EQ(buildGroups(r, c.segments), 1);
        EXPECT_EQ(r.m_BarGroups.data[0].barCount, c.barCount);
        EXPECT_EQ(listLength(r, 0), c.listed);
        EXPECT_NEAR(r.m_BarGroups.data[0].barHeight, 60.0f, 1e-4);
    }
}

// A symbol whose right half is printed light (its bars far lighter than the light-edge grey) is read when
// its edges have the contrast of print, and not when they are as faint as noise.
TEST(CBarCode1DTest, BarsPrintedLightAreReadFaintOnesAreNot) {
    struct Case {
        const char* name;
        int lightInk; // grey of the right half's bars on paper of 235
        bool read;
    };
    const Case cases[] = {
        {"right half at 185: 50 grey levels of contrast", 185, true},
        {"right half at 215: 20 grey levels", 215, false},
    };
    const bar_lines::Modules modules = bar_lines::ean13("4006381333931");
    const size_t rightHalf = 3 + 24 + 5; // guard, six digits of four elements, middle guard
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = readWhole(fadedModulesImage(modules, 3, rightHalf, c.lightInk));
        EXPECT_EQ(r.result == 2 && r.text.find(L"4006381333931") != std::wstring::npos, c.read)
            << r.result << " " << std::string(r.text.begin(), r.text.end());
    }
}

TEST(CBarCode1DTest, TwoRisingEdgesSplitTheBarLine) {
    const CImage img(800, 100, 8);
    CBarCode1D r(img);
    std::vector<Segment> s = alternating(24, 100, 10);
    s[13].strength = s[12].strength; // edges 12 and 13 both falling
    ASSERT_EQ(buildGroups(r, s), 1);
    TraceCapture trace;
    r.MakeBarLine(0);
    EXPECT_TRUE(trace.contains("Group splitting at line 13\n"));
    EXPECT_EQ(r.m_BarLine.count, 12);
    ASSERT_EQ(r.m_iBarGroups, 2);
    EXPECT_EQ(r.m_BarGroups.data[0].barCount, 13);
    EXPECT_EQ(r.m_BarGroups.data[1].barCount, 11);
    EXPECT_EQ(r.m_BarGroups.data[1].firstEdge, 13);
    EXPECT_EQ(r.m_BarGroups.data[0].xMax, 220);
    EXPECT_EQ(r.m_BarGroups.data[1].xMin, 230);
    // Elements alternate dark and light from the first bar; spaces and bars of 10 px.
    EXPECT_EQ(r.m_BarLine.colour.data[0], 0);
    EXPECT_EQ(r.m_BarLine.colour.data[1], 1);
    EXPECT_FLOAT_EQ(r.m_BarLine.widths.data[0], 10.0f);
    EXPECT_FLOAT_EQ(r.m_fNarrowDark, 10.0f);
}
