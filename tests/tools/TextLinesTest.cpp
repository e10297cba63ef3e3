// The command-line host's text-line sequence: the shipped page against its text, drawn pages with known
// rows (one of them sloped, with word gaps wider than a glyph), colour planes of a card, a stale line
// store, and images that carry no text.
#include "tools/TextLines.h"

#include "CImage.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using quindle_tools::TextLine;

namespace {

struct Rect {
    int left, top, right, bottom;
};

// Glyph boxes of one row: count boxes w x h, 5 pixels apart with a word gap of 24 pixels (wider than a
// glyph is high) after every fourth; each box is lowered by slope times its distance from the first.
std::vector<Rect> glyphRow(int x0, int y0, int count, int w, int h, float slope) {
    std::vector<Rect> boxes;
    int x = x0;
    for (int i = 0; i < count; ++i) {
        const int dy = static_cast<int>(std::lround((x - x0) * slope));
        boxes.push_back({x, y0 + dy, x + w - 1, y0 + dy + h - 1});
        x += w + ((i % 4 == 3) ? 24 : 5);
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

// Bands of rows holding ink (grey below 128) in an 8-bit image, separated by rows without ink: for a
// page of one text column these are its text lines.
std::vector<Rect> inkBands(const CImage& img) {
    std::vector<Rect> bands;
    bool open = false;
    for (int y = 0; y < img.GetHeight(); ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        int first = -1, last = -1;
        for (int x = 0; x < img.GetWidth(); ++x)
            if (row[x] < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first >= 0 && !open) {
            bands.push_back({first, y, last, y});
            open = true;
        } else if (first >= 0) {
            Rect& b = bands.back();
            b.left = std::min(b.left, first);
            b.right = std::max(b.right, last);
            b.bottom = y;
        } else {
            open = false;
        }
    }
    return bands;
}

int nonEmptyLines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find_first_not_of(" \t\r") != std::string::npos;
    return n;
}

} // namespace

TEST(TextLinesTest, ShippedPageGivesItsTextLines) {
    const std::string dir = QUINDLE_TEST_DATA_DIR;
    CImage page;
    ASSERT_TRUE(page.ImportFile(CString((dir + "/phototest.tif").c_str())));
    ASSERT_TRUE(page.ColorToGray(0));
    const int expected = nonEmptyLines(dir + "/phototest.txt");
    ASSERT_EQ(expected, 8);

    const std::vector<TextLine> lines = quindle_tools::findTextLines(page, 128);
    ASSERT_EQ(static_cast<int>(lines.size()), expected);
    // Each line matches one band of inked rows of the page, in order: its height, and all of the band's
    // width but a trailing full stop (which is too small to be a character).
    const std::vector<Rect> bands = inkBands(page);
    ASSERT_EQ(bands.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].plane, 0);
        EXPECT_NEAR(lines[i].top, bands[i].top, 1);
        EXPECT_NEAR(lines[i].bottom, bands[i].bottom, 1);
        EXPECT_NEAR(lines[i].left, bands[i].left, 1);
        EXPECT_LE(lines[i].right, bands[i].right);
        EXPECT_GE(lines[i].right, bands[i].right - 12);
        EXPECT_LT(std::fabs(lines[i].slope), 0.01f);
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

TEST(TextLinesTest, ColourCardRowsShowInThePlanesWhereTheirInkIsDark) {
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

    const std::vector<TextLine> lines = quindle_tools::findTextLines(card, 128);
    const std::vector<Rect> expected[3] = {
        {enclosing(black), enclosing(blue)},
        {enclosing(black), enclosing(red), enclosing(blue)},
        {enclosing(black), enclosing(red)},
    };
    size_t k = 0;
    for (int plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE(plane);
        for (const Rect& want : expected[plane]) {
            ASSERT_LT(k, lines.size());
            EXPECT_EQ(lines[k].plane, plane);
            expectLineCovers(lines[k], want);
            ++k;
        }
    }
    EXPECT_EQ(k, lines.size());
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
        rule.Xc = rule.X0 = rule.X1 = row[3].right + 12;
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
        EXPECT_TRUE(quindle_tools::findTextLines(img, 128).empty());
        if (c.bits == 8 || c.bits == 24) {
            for (int y = 0; y < img.GetHeight(); ++y)
                for (int x = 0; x < img.GetWidth() * c.bits / 8; ++x)
                    ASSERT_EQ(img.GetPtrXY(0, y)[x], before.GetPtrXY(0, y)[x]);
        }
        quindle_tools::drawTextLines(img);
    }
}
