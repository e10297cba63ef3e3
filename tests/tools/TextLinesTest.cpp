// The command-line host's line finding: the shipped page against its text, drawn pages with known rows
// (sloped ones, word gaps wider than a short glyph is high, two columns divided by a gutter), the colour
// planes of a drawn card, a stale line store, images that carry no text, and the real material beside the
// checkout: the eurotext page, a composed two-column page at 300 DPI, a card with white print on its
// header band and a portrait, and a page with more glyph outlines than the store holds by default.
#include "tools/TextLines.h"

#include "contours/TraceCapture.h"
#include "support/ComposedPage.h"

#include "CImage.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using composed_page::InkBox;
using quindle_tools::TextLine;

namespace {

using Rect = InkBox;

// Glyph boxes of one row: count boxes w x h, 5 pixels apart, with a word gap of 13 pixels after every
// fourth; the fourth glyph of every word is a short one (two thirds high, on the same baseline), so that
// the location, which links only across gaps below the height of the glyph it stands on, ends a chain
// there. Each box is lowered by slope times its distance from the first.
std::vector<Rect> glyphRow(int x0, int y0, int count, int w, int h, float slope, int wordGap = 13) {
    std::vector<Rect> boxes;
    int x = x0;
    for (int i = 0; i < count; ++i) {
        const int dy = static_cast<int>(std::lround((x - x0) * slope));
        const bool shortGlyph = i % 4 == 3;
        const int top = y0 + dy + (shortGlyph ? h / 3 : 0);
        boxes.push_back({x, top, x + w - 1, y0 + dy + h - 1});
        x += w + (shortGlyph ? wordGap : 5);
    }
    return boxes;
}

Rect enclosing(const std::vector<Rect>& boxes) {
    Rect r = boxes.front();
    for (const Rect& b : boxes) {
        r.left = std::min(r.left, b.left);
        r.top = std::min(r.top, b.top);
        r.right = std::max(r.right, b.right);
        r.bottom = std::max(r.bottom, b.bottom);
    }
    return r;
}

// Paints boxes in an 8-bit image (value) or a 24-bit image (rgb as 0xRRGGBB).
void paint(CImage& img, const std::vector<Rect>& boxes, DWORD value) {
    for (const Rect& b : boxes)
        for (int y = b.top; y <= b.bottom; ++y) {
            BYTE* p = img.GetPtrXY(b.left, y);
            for (int x = b.left; x <= b.right; ++x) {
                if (img.GetBitCount() == 8) {
                    *p++ = static_cast<BYTE>(value);
                } else {
                    *p++ = static_cast<BYTE>(value);       // blue
                    *p++ = static_cast<BYTE>(value >> 8);  // green
                    *p++ = static_cast<BYTE>(value >> 16); // red
                }
            }
        }
}

void expectLineCovers(const TextLine& line, const Rect& want) {
    EXPECT_NEAR(line.left, want.left, 1);
    EXPECT_NEAR(line.right, want.right, 1);
    EXPECT_NEAR(line.top, want.top, 1);
    EXPECT_NEAR(line.bottom, want.bottom, 1);
}

long long area(const Rect& r) {
    return static_cast<long long>(r.right - r.left + 1) * (r.bottom - r.top + 1);
}

long long intersection(const TextLine& l, const Rect& r) {
    const int w = std::min(l.right, r.right) - std::max(l.left, r.left) + 1;
    const int h = std::min(l.bottom, r.bottom) - std::max(l.top, r.top) + 1;
    return w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
}

double iou(const TextLine& l, const Rect& r) {
    const long long inter = intersection(l, r);
    return static_cast<double>(inter) /
           static_cast<double>(area({l.left, l.top, l.right, l.bottom}) + area(r) - inter);
}

// The found lines that overlap a box at all.
std::vector<TextLine> overlapping(const std::vector<TextLine>& lines, const Rect& r) {
    std::vector<TextLine> out;
    for (const TextLine& l : lines)
        if (intersection(l, r) > 0)
            out.push_back(l);
    return out;
}

int nonEmptyLines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find_first_not_of(" \t\r") != std::string::npos;
    return n;
}

std::string sharedFile(const std::string& relative) {
    return std::string(QUINDLE_SHARED_DATA_DIR) + "/" + relative;
}

bool importShared(CImage& img, const std::string& relative) {
    return std::filesystem::exists(sharedFile(relative)) &&
           img.ImportFile(CString(sharedFile(relative).c_str()));
}

} // namespace

TEST(TextLinesTest, ShippedPageGivesItsTextLines) {
    const std::string dir = QUINDLE_TEST_DATA_DIR;
    CImage page;
    ASSERT_TRUE(page.ImportFile(CString((dir + "/phototest.tif").c_str())));
    ASSERT_TRUE(page.ColorToGray(0));
    const int expected = nonEmptyLines(dir + "/phototest.txt");
    ASSERT_EQ(expected, 8);

    for (const int threshold : {0, 128}) {
        SCOPED_TRACE(threshold);
        const std::vector<TextLine> lines = quindle_tools::findTextLines(page, threshold);
        ASSERT_EQ(static_cast<int>(lines.size()), expected);
        // Each line matches one band of inked rows of the page, in order: its height and its whole width,
        // the trailing full stop included.
        const std::vector<Rect> bands = composed_page::inkBands(page);
        ASSERT_EQ(bands.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].planes, 1u);
            EXPECT_NEAR(lines[i].top, bands[i].top, 1);
            EXPECT_NEAR(lines[i].bottom, bands[i].bottom, 1);
            EXPECT_NEAR(lines[i].left, bands[i].left, 1);
            EXPECT_NEAR(lines[i].right, bands[i].right, 1);
            EXPECT_LT(std::fabs(lines[i].slope), 0.01f);
        }
    }
}

TEST(TextLinesTest, DrawnRowsGiveExactlyThoseRows) {
    struct Case {
        const char* name;
        float slopes[3];
    };
    const Case cases[] = {
        {"level rows", {0.0f, 0.0f, 0.0f}},
        {"middle row falling", {0.0f, 0.07f, 0.0f}},
        {"last row rising", {0.0f, 0.0f, -0.06f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page(420, 260, 8);
        page.Set(235);
        std::vector<Rect> rows[3];
        for (int r = 0; r < 3; ++r) {
            rows[r] = glyphRow(20, 30 + 80 * r, 16, 11, 18, c.slopes[r]);
            paint(page, rows[r], 30);
        }
        const std::vector<TextLine> lines = quindle_tools::findTextLines(page, 128);
        ASSERT_EQ(lines.size(), 3u);
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            expectLineCovers(lines[r], enclosing(rows[r]));
            EXPECT_NEAR(lines[r].slope, c.slopes[r], 0.01f);
        }
    }
}

TEST(TextLinesTest, PiecesJoinAcrossWordGapsButNotAcrossAGutter) {
    // Rows of glyphs 30 and 20 pixels high: a line 30 high whose glyphs average 25. Two pieces of a row
    // 23 pixels apart (less than the line is high) join on their own; with rows of text above and below
    // divided at the same place the gap is a column gutter.
    struct Case {
        const char* name;
        int rows;
        size_t linesPerRow;
    };
    const Case cases[] = {
        {"one row: a word gap", 1, 1},
        {"five rows: a gutter", 5, 2},
    };
    constexpr int kPitch = 19, kGlyphs = 12, kGap = 23;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage page(2 * kGlyphs * kPitch + kGap + 60, 200 + 44 * c.rows, 8);
        page.Set(240);
        std::vector<Rect> left[5], right[5];
        for (int r = 0; r < c.rows; ++r) {
            const int y = 30 + 44 * r;
            for (int k = 0; k < kGlyphs; ++k) {
                const int x = 20 + kPitch * k, top = k % 2 ? y + 10 : y;
                left[r].push_back({x, top, x + 13, y + 29});
                const int xr = 20 + kPitch * (kGlyphs - 1) + 14 + kGap + kPitch * k;
                right[r].push_back({xr, top, xr + 13, y + 29});
            }
            paint(page, left[r], 20);
            paint(page, right[r], 20);
        }
        ASSERT_EQ(right[0].front().left - left[0].back().right - 1, kGap);
        const std::vector<TextLine> lines = quindle_tools::findTextLines(page, 128);
        ASSERT_EQ(lines.size(), c.rows * c.linesPerRow);
        for (int r = 0; r < c.rows; ++r) {
            SCOPED_TRACE(r);
            if (c.linesPerRow == 1) {
                std::vector<Rect> all(left[r]);
                all.insert(all.end(), right[r].begin(), right[r].end());
                expectLineCovers(lines[r], enclosing(all));
            } else {
                expectLineCovers(lines[2 * r], enclosing(left[r]));
                expectLineCovers(lines[2 * r + 1], enclosing(right[r]));
            }
        }
    }
}

TEST(TextLinesTest, ColourCardRowsAreListedOnceWithThePlanesWhereTheirInkIsDark) {
    // Black ink is dark in every plane; pure red ink only in the green and blue planes; pure blue ink
    // only in the red and green planes.
    CImage card(360, 220, 24);
    card.Set(240);
    const std::vector<Rect> black = glyphRow(20, 20, 12, 10, 16, 0.0f);
    const std::vector<Rect> red = glyphRow(20, 90, 12, 10, 16, 0.0f);
    const std::vector<Rect> blue = glyphRow(20, 160, 12, 10, 16, 0.0f);
    paint(card, black, 0x101010);
    paint(card, red, 0xFF0000);
    paint(card, blue, 0x0000FF);

    for (const int threshold : {0, 128}) {
        SCOPED_TRACE(threshold);
        const std::vector<TextLine> lines = quindle_tools::findTextLines(card, threshold);
        ASSERT_EQ(lines.size(), 3u);
        const std::vector<Rect> want = {enclosing(black), enclosing(red), enclosing(blue)};
        const unsigned planes[3] = {7u, 6u, 3u};
        const char* const names[3] = {"red+green+blue", "green+blue", "red+green"};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            expectLineCovers(lines[k], want[k]);
            EXPECT_EQ(lines[k].planes, planes[k]);
            EXPECT_EQ(quindle_tools::planeNames(lines[k].planes, true), names[k]);
        }
    }
    EXPECT_EQ(quindle_tools::planeNames(1u, false), "grey");
}

TEST(TextLinesTest, LightPrintOnADarkBandIsFound) {
    // Narrow white glyphs (strokes) on a grey band across the top of a light card, dark ones below it.
    CImage card(480, 200, 24);
    card.Set(225);
    const Rect band{0, 0, 479, 69};
    paint(card, {band}, 0x506070);
    const std::vector<Rect> light = glyphRow(30, 25, 24, 4, 20, 0.0f);
    const std::vector<Rect> dark = glyphRow(30, 120, 24, 4, 20, 0.0f);
    paint(card, light, 0xF8F8F8);
    paint(card, dark, 0x202020);
    const std::vector<TextLine> lines = quindle_tools::findTextLines(card, 0);
    ASSERT_EQ(lines.size(), 2u);
    expectLineCovers(lines[0], enclosing(light));
    expectLineCovers(lines[1], enclosing(dark));
    EXPECT_EQ(lines[0].planes, 7u);
    EXPECT_EQ(lines[1].planes, 7u);
}

TEST(TextLinesTest, RulesLeftFromAnEarlierImageDoNotSplitLines) {
    CImage page(420, 80, 8);
    page.Set(235);
    const std::vector<Rect> row = glyphRow(20, 30, 16, 11, 18, 0.0f);
    paint(page, row, 30);
    // A stored vertical rule through the first word gap, as an earlier image's table would leave it.
    for (int b = 0; b < 3; ++b) {
        VLINE_INFO& rule = mainContours.vLines[b][0];
        rule = VLINE_INFO{};
        rule.Kind = kVLineVertical;
        rule.Xc = rule.X0 = rule.X1 = row[3].right + 6;
        rule.Y0 = 0;
        rule.Y1 = 79;
        rule.Spot = -1;
        mainContours.nVLines[b] = 1;
    }
    const std::vector<TextLine> lines = quindle_tools::findTextLines(page, 128);
    ASSERT_EQ(lines.size(), 1u);
    expectLineCovers(lines[0], enclosing(row));
}

TEST(TextLinesTest, ImagesWithoutTextGiveNoLines) {
    struct Case {
        const char* name;
        int w, h, bits;
    };
    const Case cases[] = {
        {"empty image", 0, 0, 0},    {"one pixel", 1, 1, 8},      {"one row", 300, 1, 8},
        {"blank page", 200, 100, 8}, {"1-bit page", 200, 100, 1}, {"blank card", 120, 80, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img;
        if (c.bits)
            img = CImage(c.w, c.h, c.bits);
        if (c.bits == 8 || c.bits == 24)
            img.Set(230);
        const CImage before(img);
        for (const int threshold : {0, 128}) {
            const std::vector<TextLine> lines = quindle_tools::findTextLines(img, threshold);
            EXPECT_TRUE(lines.empty());
            quindle_tools::drawTextLines(img, lines);
        }
        if (c.bits == 8 || c.bits == 24) {
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int x = 0; x < img.GetWidth() * c.bits / 8; ++x)
                    ASSERT_EQ(img.GetPtrXY(0, y)[x], before.GetPtrXY(0, y)[x]);
        }
    }
}

TEST(TextLinesTest, DrawingMarksEachLineInItsPlanesColour) {
    CImage card(60, 40, 24);
    card.Set(255);
    quindle_tools::drawTextLines(card, {{5u, 10, 10, 40, 20, 0.0f}});
    const BYTE* corner = card.GetPtrXY(10, 10);
    EXPECT_EQ(corner[2], 255); // red
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[0], 255);                // blue
    EXPECT_EQ(card.GetPtrXY(25, 15)[1], 255); // inside: untouched
}

// ---- Real material beside the checkout ---------------------------------------------------------------

TEST(TextLinesTest, EurotextLinesAreOneBoxEach) {
    CImage page;
    if (!importShared(page, "pages/eurotext.tif"))
        GTEST_SKIP() << "no shared pages";
    ASSERT_TRUE(page.ColorToGray(0));
    const int expected = nonEmptyLines(sharedFile("pages/eurotext.txt"));
    ASSERT_EQ(expected, 12);
    const std::vector<TextLine> lines = quindle_tools::findTextLines(page);
    ASSERT_EQ(static_cast<int>(lines.size()), expected);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const TextLine& l = lines[i];
        if (i > 0) {
            EXPECT_GT(l.top, lines[i - 1].top);
        }
        // From the left margin of the text to the last ink of the line, a full stop included: no line is
        // cut after a word. The ink is looked for between a fifth of the box from its top and bottom,
        // which the neighbouring lines do not reach.
        EXPECT_LT(l.left, 110);
        int lastInk = -1;
        const int fifth = (l.bottom - l.top + 1) / 5;
        for (int y = l.top + fifth; y <= l.bottom - fifth; ++y)
            for (int x = page.GetWidth() - 1; x > lastInk; --x)
                if (page.GetPtrXY(x, y)[0] < 128) {
                    lastInk = x;
                    break;
                }
        EXPECT_GE(l.right, lastInk - 2);
        EXPECT_LE(l.right, lastInk + 2);
    }
}

TEST(TextLinesTest, ComposedTwoColumnPageGivesEveryLineOnceAndNoneAcrossTheGutter) {
    composed_page::Page page;
    if (!composed_page::build(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif", 2, 2, 60, 6, page))
        GTEST_SKIP() << "no shipped page";
    ASSERT_GE(page.img.GetHeight(), 3300);
    ASSERT_EQ(page.columnLeft[1] - page.columnRight[0] - 1, 60);
    const std::vector<TextLine> lines = quindle_tools::findTextLines(page.img);
    size_t truth = 0;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(page.lines[c].size(), 48u);
        truth += page.lines[c].size();
        for (size_t k = 0; k < page.lines[c].size(); ++k) {
            SCOPED_TRACE(k);
            const std::vector<TextLine> found = overlapping(lines, page.lines[c][k]);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_GE(iou(found[0], page.lines[c][k]), 0.8);
        }
    }
    EXPECT_EQ(lines.size(), truth);
    for (const TextLine& l : lines)
        EXPECT_FALSE(l.left <= page.columnRight[0] && l.right >= page.columnLeft[1])
            << l.left << "," << l.top << " - " << l.right << "," << l.bottom;
}

TEST(TextLinesTest, CardHeaderInLightPrintFieldsOnceNothingOnTheEyes) {
    CImage card;
    if (!importShared(card, "cards/id_card_td1_a_front.png"))
        GTEST_SKIP() << "no shared cards";
    ASSERT_EQ(card.GetBitCount(), 24);
    const std::vector<TextLine> lines = quindle_tools::findTextLines(card);
    struct Want {
        const char* text;
        Rect box; // the printed line as it stands on the card
    };
    const Want header[] = {
        {"BIRDYLAND REPUBLIK", {222, 13, 556, 36}},
        {"REPUBLIC OF / REPUBLIQUE DE BIRDYLAND", {222, 43, 548, 59}},
        {"PERSONALAUSWEIS", {222, 68, 521, 92}},
        {"IDENTITY CARD / CARTE D'IDENTITE", {222, 99, 519, 113}},
    };
    const Want fields[] = {
        {"Family name", {358, 179, 527, 206}},
        {"Given names (line 1)", {358, 245, 628, 274}},
        {"Birth date", {674, 367, 811, 388}},
    };
    for (const Want& w : header) {
        SCOPED_TRACE(w.text);
        const std::vector<TextLine> found = overlapping(lines, w.box);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_GE(iou(found[0], w.box), 0.5);
    }
    for (const Want& w : fields) {
        SCOPED_TRACE(w.text);
        const std::vector<TextLine> found = overlapping(lines, w.box);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_GE(iou(found[0], w.box), 0.8);
        // Dark print shows in every plane, and is listed once for all of them.
        EXPECT_EQ(found[0].planes, 7u);
    }
    const Rect eyes{100, 385, 280, 425};
    for (const TextLine& l : overlapping(lines, eyes))
        ADD_FAILURE() << "a line on the portrait's eyes: " << l.left << "," << l.top << " - " << l.right
                      << "," << l.bottom;
}

TEST(TextLinesTest, PageWithMoreGlyphOutlinesThanTheDefaultStoreKeepsThemAll) {
    // Eurotext set three times across and five times down a page at 300 DPI: about 8,000 outlines.
    composed_page::Page page;
    if (!std::filesystem::exists(sharedFile("pages/eurotext.tif")) ||
        !composed_page::build(sharedFile("pages/eurotext.tif"), 1, 3, 40, 5, page))
        GTEST_SKIP() << "no shared pages";
    CImage tags(page.img.GetWidth(), page.img.GetHeight(), 8);
    auto collect = [&]() {
        CImage framed(page.img);
        mainContours.Fill_Frame(framed, 2);
        mainContours.Build_Countours_TagLayyer(framed, tags, 128);
        mainContours.Collect_Contours(0, tags, 1, 128, 10, 0, 0, true);
        return mainContours.nSpots[0];
    };
    // All of them, in a store far larger than the page needs.
    mainContours.ReInitializMem(12000, 4096);
    const int all = collect();
    ASSERT_GT(all, CContours::kDefaultSpots);

    // The store the host sizes for the page keeps every one.
    const quindle_tools::text_lines_detail::StoreSize size =
        quindle_tools::text_lines_detail::storeSizeFor(page.img.GetWidth(), page.img.GetHeight());
    EXPECT_GT(size.spots, all);
    mainContours.ReInitializMem(size.spots, size.chains);
    EXPECT_EQ(collect(), all);

    // The default store keeps 4,000 and traces how many it dropped.
    mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);
    TraceCapture trace;
    EXPECT_EQ(collect(), CContours::kDefaultSpots);
    char dropped[128];
    std::snprintf(dropped, sizeof dropped, "buffer 0 is full with 4000 spots; %d boundaries were not stored",
                  all - CContours::kDefaultSpots);
    EXPECT_TRUE(trace.contains(dropped)) << trace.text();

    // The host finds the page's lines whatever the store held before: 12 lines in each of 15 blocks.
    const std::vector<TextLine> lines = quindle_tools::findTextLines(page.img);
    EXPECT_EQ(lines.size(), 180u);
    mainContours.ReInitializMem(CContours::kDefaultSpots, CContours::kDefaultChains);
}
