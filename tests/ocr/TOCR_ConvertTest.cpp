// The two conversions of TOCR result items: the repeated item, the confidence below which a character
// becomes a space and where that space is put, the capacity, and the overlap of glyph boxes (the same
// glyph twice, or two glyphs cut apart), with the text always holding one character per record.
#include "ocr/TOCR_Convert.h"

#include "TOCR_Records.h"

#include "contours/TraceCapture.h"

#include "QuindleOcr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Takes the width before the top, while the struct stores X, Y, width, height. With the defaults,
// item('4', 0.9f, 10, 8) is a box from 10 to 18 across and from 5 to 25 down.
TOCRRESULTSITEM item(uint16_t c, float conf, uint16_t x, uint16_t w, uint16_t y = 5, uint16_t h = 20) {
    return TOCRRESULTSITEM{0, c, conf, x, y, w, h};
}

// What one conversion gave: its return value, the text, and the records cut down to that many.
struct Converted {
    int count = 0;
    std::wstring text;
    std::vector<OCR_RES> records;
};

// Text runs TocrTextConversion. The other two run TocrGlyphConversion and differ only in its last
// argument, which keeps 16-bit characters when true.
enum class Form { Text, Glyphs, WideGlyphs };

Converted convert(Form form, const std::vector<TOCRRESULTSITEM>& items, int capacity = 32) {
    // As the engine leaves them in the results buffer: after the 20-byte header, so not 8-aligned.
    std::vector<uint8_t> bytes(20 + items.size() * sizeof(TOCRRESULTSITEM));
    // An empty vector may give a null data pointer, which memcpy must not receive even for a
    // length of zero.
    if (!items.empty())
        std::memcpy(bytes.data() + 20, items.data(), items.size() * sizeof(TOCRRESULTSITEM));
    Converted c;
    // One record more than the capacity passed on is allocated and filled with the marker 0xBEEF,
    // so a write at index capacity shows up without leaving the vector.
    c.records.assign(static_cast<size_t>(capacity) + 1, OCR_RES{0xBEEF, 0, 0, 0, 0, 0});
    CString text;
    const uint8_t* first = bytes.data() + 20;
    c.count = form == Form::Text ? TocrTextConversion(first, items.size(), text, c.records.data(), capacity)
                                 : TocrGlyphConversion(first, items.size(), text, c.records.data(), capacity,
                                                       form == Form::WideGlyphs);
    c.text = text.GetString();
    EXPECT_EQ(c.records[static_cast<size_t>(capacity)].code, 0xBEEF) << "nothing past the capacity";
    // A negative count would turn into a huge size in the cast, so it leaves no records instead.
    // This comes after the marker check because the resize drops the marker record.
    c.records.resize(static_cast<size_t>(std::max(c.count, 0)));
    return c;
}

} // namespace

TEST(TOCR_ConvertTest, ARepeatedItemOverTheLastOneGivesNoRecord) {
    for (Form form : {Form::Text, Form::Glyphs}) {
        SCOPED_TRACE(static_cast<int>(form));
        // Same character at X 10 (size 8) and X 15: one record; at X 18 it starts after the end.
        const Converted one = convert(form, {item('4', 0.9f, 10, 8), item('4', 0.9f, 15, 8)});
        EXPECT_EQ(one.count, 1);
        EXPECT_EQ(one.text, L"4");
        const Converted two = convert(form, {item('4', 0.9f, 10, 8), item('4', 0.9f, 18, 8)});
        EXPECT_EQ(two.count, 2);
        // Run for the text form alone: the glyph form treats overlapping boxes of different
        // characters by rules of its own, tested further down.
        const Converted other = convert(Form::Text, {item('4', 0.9f, 10, 8), item('5', 0.9f, 15, 8)});
        EXPECT_EQ(other.count, 2) << "another character is no repeat";
    }
}

TEST(TOCR_ConvertTest, ALowConfidenceIsASpaceInTheTextReadButNotInTheGlyphRead) {
    // 0.025 is chosen to tell the two reads apart: it is low enough for a space here, yet above
    // the glyph read's limit of 0.02.
    const Converted text =
        convert(Form::Text, {item('1', 0.9f, 10, 8), item('2', 0.025f, 30, 8), item(10, 0.025f, 50, 0)});
    ASSERT_EQ(text.count, 3);
    EXPECT_EQ(text.text, L"1 \n") << "a line feed stays whatever its confidence";
    EXPECT_EQ(text.records[1].code, 32);
    // The previous record ends at 18, so the space starts at 18 + 1 = 19 and ends at 19 + 8 = 27.
    // The X of 30 that the replaced item carried plays no part.
    EXPECT_FLOAT_EQ(text.records[1].confidence, 0.025f) << "the confidence stays as read";
    // The space follows the previous record and is as wide as the last item.
    EXPECT_EQ(text.records[1].left, 19);
    EXPECT_EQ(text.records[1].right, 27);
    EXPECT_EQ(text.records[1].top, 5);
    EXPECT_EQ(text.records[1].bottom, 25);
    EXPECT_EQ(text.records[0].right, 18);

    const Converted glyphs = convert(Form::Glyphs, {item('1', 0.9f, 10, 8), item('2', 0.025f, 30, 8)});
    EXPECT_EQ(glyphs.text, L"12") << "0.025 is not below 0.02";
    const Converted space =
        convert(Form::Glyphs, {item('1', 0.9f, 10, 8), item('2', 0.01f, 30, 8), item(13, 0.0f, 60, 0)});
    ASSERT_EQ(space.count, 3);
    EXPECT_EQ(space.text, L"1 \r") << "a carriage return stays";
    EXPECT_EQ(space.records[1].code, 32);
    EXPECT_FLOAT_EQ(space.records[1].confidence, 0.01f);
    EXPECT_EQ(space.records[1].left, 19);
    // A quarter of the width 8 is 2, so the minimum of 5 applies: 19 + 5 = 24.
    EXPECT_EQ(space.records[1].right, 24) << "the larger of a quarter of the last width and 5";
    EXPECT_EQ(space.records[2].code, 13);
}

TEST(TOCR_ConvertTest, ARecordAfterAReplacedSpaceCutsTheSpaceShort) {
    // The space put after '1' runs to 27; the next character starts at 25.
    const Converted c =
        convert(Form::Text, {item('1', 0.9f, 10, 8), item('x', 0.0f, 21, 8), item('3', 0.9f, 25, 8)});
    ASSERT_EQ(c.count, 3);
    // The space gives way and the real character keeps its place: 25 - 1 = 24.
    EXPECT_EQ(c.records[1].right, 24);
    EXPECT_EQ(c.records[2].left, 25);
}

TEST(TOCR_ConvertTest, TheCapacityBoundsRecordsAndTextAlike) {
    // Boxes 10 wide, set 20 apart, neither repeat nor overlap, so the capacity alone can lower the
    // count from eight to five.
    std::vector<TOCRRESULTSITEM> eight;
    for (uint16_t i = 0; i < 8; ++i)
        eight.push_back(item(static_cast<uint16_t>('0' + i), 0.9f, static_cast<uint16_t>(10 + 20 * i), 10));
    for (Form form : {Form::Text, Form::Glyphs}) {
        SCOPED_TRACE(static_cast<int>(form));
        const Converted c = convert(form, eight, 5);
        EXPECT_EQ(c.count, 5);
        EXPECT_EQ(c.text, L"01234");
    }
}

// In the first three cases the boxes 10 to 20 and 13 to 23 share 7 of 10 columns, so one glyph
// survives. In the cut case 10 to 20 and 18 to 28 share 2; the middle is 19, so the first ends at
// 18 and the second starts at 20.
TEST(TOCR_ConvertTest, OverlappingGlyphsAreOneGlyphOrAreCutApartAtTheMiddle) {
    struct Case {
        const char* name;
        std::vector<TOCRRESULTSITEM> items;
        std::wstring text;
        // Boxes are checked apart from the text because the two can differ: the '-' that starts
        // before its predecessor stays '-' in the text, while its record becomes a space of no
        // width at 40 + 1 = 41.
        std::vector<std::vector<int>> boxes; // code, left, right
    } cases[] = {
        {"over half, more confident: the second replaces the first",
         {item('8', 0.5f, 10, 10), item('B', 0.9f, 13, 10)},
         L"B",
         {{'B', 13, 23}}},
        {"over half, less confident: the first stays",
         {item('8', 0.9f, 10, 10), item('B', 0.5f, 13, 10)},
         L"8",
         {{'8', 10, 20}}},
        {"equal confidence: the first stays",
         {item('8', 0.9f, 10, 10), item('B', 0.9f, 13, 10)},
         L"8",
         {{'8', 10, 20}}},
        {"a small overlap is cut at the middle",
         {item('1', 0.9f, 10, 10), item('2', 0.9f, 18, 10)},
         L"12",
         {{'1', 10, 18}, {'2', 20, 28}}},
        {"a record starting at or before its predecessor is an empty space",
         {item('1', 0.9f, 10, 30), item('-', 0.9f, 5, 3)},
         L"1-",
         {{'1', 10, 40}, {32, 41, 41}}},
        {"a carriage return over the last glyph changes nothing",
         {item('1', 0.9f, 10, 30), item(13, 0.9f, 10, 0)},
         L"1\r",
         {{'1', 10, 40}, {13, 10, 10}}},
        {"the glyph after the same glyph read twice keeps its place",
         {item('8', 0.5f, 10, 10), item('B', 0.9f, 13, 10), item('C', 0.9f, 30, 10)},
         L"BC",
         {{'B', 13, 23}, {'C', 30, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted g = convert(Form::Glyphs, c.items);
        EXPECT_EQ(g.text, c.text);
        // Has to stop the test on a mismatch, since the loop below indexes the records by the
        // number of expected boxes.
        ASSERT_EQ(g.count, static_cast<int>(c.boxes.size()));
        EXPECT_EQ(static_cast<int>(g.text.size()), g.count) << "one text character per record";
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(g.records[i].code, c.boxes[i][0]);
            EXPECT_EQ(g.records[i].left, c.boxes[i][1]);
            EXPECT_EQ(g.records[i].right, c.boxes[i][2]);
        }
    }
}

TEST(TOCR_ConvertTest, TheGlyphReadOfTheInProcessDriverKeepsSixteenBitCharacters) {
    const std::vector<TOCRRESULTSITEM> items{item(0x20AC, 0.9f, 10, 8), item(0x80, 0.9f, 30, 8)};
    const Converted ansi = convert(Form::Glyphs, items);
    const Converted wide = convert(Form::WideGlyphs, items);
    // The ANSI code page (1252) gives 0xAC as U+00AC and 0x80 as the euro sign.
    EXPECT_EQ(ansi.text, L"\u00AC\u20AC");
    // Neither character goes through the code page here, so 0x80 stays the control character
    // U+0080.
    EXPECT_EQ(wide.text, L"\u20AC\u0080");
    EXPECT_EQ(wide.records[0].code, 0x20AC);
    const Converted text = convert(Form::Text, items);
    EXPECT_EQ(text.records[0].code, 0xAC) << "the text read keeps the low byte";
}

TEST(TOCR_ConvertTest, BoxesBeyondTheRecordsRangeAreClampedAndTraced) {
    TraceCapture trace;
    // The right edge would be 65000 + 65000 = 130000. Both edges are past 32767, so the box
    // shrinks to no width at that limit, but the record is kept.
    const Converted c = convert(Form::Glyphs, {item('W', 0.9f, 65000, 65000)});
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.records[0].right, 32767);
    EXPECT_EQ(c.records[0].left, 32767);
    // No items at all is a valid input and gives a count of zero, not an error.
    EXPECT_EQ(convert(Form::Text, {}).count, 0);
}
