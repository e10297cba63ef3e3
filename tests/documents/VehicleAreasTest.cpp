// Vehicle-document records of the table of areas of interest: the writer, the host's reader, the joins
// of the UK V5 field pairs, the removal of a record and the text-band trim.
#include "documents/VehicleAreas.h"

#include "ContourRecords.h"
#include "QuindleDocuments.h"
#include "QuindleTemplates.h"
#include "identify/AoiTable.h"

#include "support/AoiLineFixtures.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using VehicleAreasTest = aoi_lines::AoiTableTest;

BYTE at(const CImage& img, int x, int y) {
    return *img.GetPtrXY(x, y);
}

CImage filled(int w, int h, BYTE v) {
    CImage img(w, h, 8);
    img.Set(v);
    return img;
}

// A template field whose strings live in the fixture.
struct Field {
    wchar_t name[32] = L"RegNo";
    wchar_t charSet[32] = L"0123456789";
    // The constructor points info at the two arrays above, so the Field has to stay alive while
    // info is read through them.
    FIELD_INFO info{};
    Field(UINT16 f1 = 0, UINT16 f2 = 0, UINT16 f3 = 0, UINT16 f4 = 0) {
        info.Name = name;
        info.CharSet = charSet;
        info.Flags1 = f1;
        info.Flags2 = f2;
        info.Flags3 = f3;
        info.Flags4 = f4;
        // Each parameter is its index plus one, so a shifted or partial copy shows up: params[0]
        // must be 1 and params[15] must be 16.
        for (int i = 0; i < 16; ++i)
            info.Params[i] = static_cast<UINT8>(i + 1);
    }
};

// Only the field index, plane, image and path vary here. The rectangle is the same for each
// record, which is where a later check for a right edge of 3 comes from.
void addArea(int fieldIndex, int plane, CImage image, const wchar_t* path = L"") {
    Field f;
    fnQuindle_Add_DVLA_AOI(RECT{1, 2, 3, 4}, 0, path, &f.info, fieldIndex, plane, nullptr, image);
}

// (field index, plane) of every record, in table order.
std::vector<std::pair<int, int>> tableFields() {
    // Reading stops at g_nAoiCount, so a slot left behind by a removal is not reported.
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < g_nAoiCount; ++i)
        out.emplace_back(g_aoiTable[i].fieldIndex, g_aoiTable[i].plane);
    return out;
}

} // namespace

TEST_F(VehicleAreasTest, RecordTakesTheFieldAndTheChain) {
    // The flag words mix bits that map into the record's mask with bits that must not. The later
    // check compares the whole mask, so a stray bit fails as surely as a missing one.
    Field f(0x8000, (1 << 7) | (1 << 9) | (1 << 10) | 0x0001, (1 << 6) | (1 << 7), 0xBEEF);
    CHAIN_INFO c{};
    c.GradAv = 42.5f;
    c.avTopY = 10;
    c.avBotY = 30;
    c.LineTop = 8;
    c.LineBottom = 33;
    c.TopYAtCenter = 9.5f;
    c.Left = 77;
    c.HeightWidthRatio = 2.0f;
    CImage glyphs = filled(20, 10, 0);
    fnQuindle_Add_DVLA_AOI(RECT{5, 6, 25, 16}, 3, L"/r/RegNo_1.bmp", &f.info, 4, 1, &c, glyphs);
    ASSERT_EQ(g_nAoiCount, 1);
    AOI_INFO* r = nullptr;
    ASSERT_EQ(fnQuindle_GetNext_DVLA_AOI(0, r), 0);
    // The reader hands out the address of the table slot itself, not a copy, so later changes to
    // the table show through this pointer.
    ASSERT_EQ(r, &g_aoiTable[0]);
    EXPECT_EQ(r->rect.left, 5);
    EXPECT_EQ(r->lineRect.bottom, 16);
    EXPECT_EQ(std::wstring(r->imagePath.GetString()), L"/r/RegNo_1.bmp");
    EXPECT_EQ(std::wstring(r->fieldName.GetString()), L"RegNo");
    EXPECT_EQ(std::wstring(r->charSet.GetString()), L"0123456789");
    // F3 bit 7 and F2 bit 0 set no bit of the vehicle mask; neither do the plane enables.
    EXPECT_EQ(r->opMask, 0x200u | 0x400u | 0x800u | 0x1000u | 0x100000u);
    EXPECT_EQ(r->kind, 3);
    EXPECT_EQ(r->fieldIndex, 4);
    EXPECT_EQ(r->plane, 1);
    EXPECT_EQ(r->flags4, 0xBEEF);
    EXPECT_EQ(r->params[0], 1);
    EXPECT_EQ(r->params[15], 16);
    EXPECT_EQ(r->fieldImage.GetWidth(), 20);
    EXPECT_FLOAT_EQ(r->refGradient, 42.5f);
    // The sizes follow from the chain: 20 is avBotY 30 less avTopY 10, and 25 is LineBottom 33
    // less LineTop 8.
    EXPECT_FLOAT_EQ(r->charHeight, 20.0f);
    EXPECT_FLOAT_EQ(r->charWidth, 25.0f);
    EXPECT_FLOAT_EQ(r->topOffset, 0.0f); // 8 - 9.5 is held at 0
    // 30 less the centre top of 9.5 gives 20.5.
    EXPECT_FLOAT_EQ(r->bottomOffset, 20.5f);
    EXPECT_FLOAT_EQ(r->scale, 2.0f);
    EXPECT_EQ(r->lineValue, 4);
    EXPECT_EQ(r->lineValue2, 0);
    EXPECT_EQ(r->lineInt2, 77);

    // Without a chain the scale is 1 and a null field gives empty strings and mask.
    fnQuindle_Add_DVLA_AOI(RECT{}, 0, nullptr, nullptr, 9, 2, nullptr, glyphs);
    ASSERT_EQ(fnQuindle_GetNext_DVLA_AOI(1, r), 1);
    EXPECT_FLOAT_EQ(r->scale, 1.0f);
    EXPECT_TRUE(r->fieldName.IsEmpty());
    EXPECT_TRUE(r->imagePath.IsEmpty());
    EXPECT_EQ(r->opMask, 0u);
    EXPECT_EQ(r->params[3], 0);
}

TEST_F(VehicleAreasTest, ReaderRefusesIndicesOutsideTheTable) {
    addArea(0, 0, filled(4, 4, 0));
    // The sentinel's address shows that a refused index leaves the caller's pointer untouched.
    // Index 1 is just past the only record, and 2048 is the table's capacity.
    AOI_INFO sentinel;
    for (const int index : {1, -1, 2048, -2048}) {
        SCOPED_TRACE(index);
        AOI_INFO* out = &sentinel;
        EXPECT_EQ(fnQuindle_GetNext_DVLA_AOI(index, out), -1);
        EXPECT_EQ(out, &sentinel);
    }
}

TEST_F(VehicleAreasTest, FullTableIgnoresFurtherRecords) {
    CImage small = filled(1, 1, 0);
    for (int i = 0; i < 2048; ++i)
        addArea(i, 0, small);
    ASSERT_EQ(g_nAoiCount, 2048);
    // The extra record has field index 5000, so overwriting the last slot would show in the check
    // below even if the count stayed right.
    addArea(5000, 0, small);
    EXPECT_EQ(g_nAoiCount, 2048);
    EXPECT_EQ(g_aoiTable[2047].fieldIndex, 2047);
}

TEST_F(VehicleAreasTest, JoinedImageHoldsBothValuesCentred) {
    ScratchDir dir;
    const CString path = dir.path("RegNo_0.bmp");
    CImage first = filled(100, 30, 100);
    *first.GetPtrXY(0, 0) = 1;
    // The two images differ in size, grey value and corner pixel, so each check below can tell
    // which image a pixel came from.
    CImage second = filled(60, 40, 50); // dark on every row: nothing to trim
    *second.GetPtrXY(0, 0) = 2;
    addArea(0, 0, first, path);
    addArea(1, 0, second, L"");
    fnQuindle_Connect_DVLA_Fields();
    ASSERT_EQ(g_nAoiCount, 1);
    const CImage& joined = g_aoiTable[0].fieldImage;
    // The width is 100 + 20 + 60, with a white gap of 20 columns between the values. The height is
    // the larger of 30 and 40, so the first image starts at row (40 - 30) / 2 = 5 and ends at row
    // 34.
    ASSERT_EQ(joined.GetWidth(), 180);
    ASSERT_EQ(joined.GetHeight(), 40);
    EXPECT_EQ(at(joined, 0, 5), 1);
    EXPECT_EQ(at(joined, 99, 34), 100);
    EXPECT_EQ(at(joined, 0, 4), 255);
    EXPECT_EQ(at(joined, 0, 35), 255);
    for (int x = 100; x < 120; ++x)
        ASSERT_EQ(at(joined, x, 20), 255) << x;
    EXPECT_EQ(at(joined, 120, 0), 2);
    EXPECT_EQ(at(joined, 179, 39), 50);
    // Record 0 keeps its own rectangle and fields; its file is the joined image.
    EXPECT_EQ(g_aoiTable[0].rect.right, 3);
    EXPECT_EQ(g_aoiTable[0].fieldIndex, 0);
    // Reading the file back proves that the join also rewrote the image at the first record's
    // path, not just the one in memory.
    CImage onDisk;
    ASSERT_NE(onDisk.ImportFile(path), 0);
    EXPECT_EQ(onDisk.GetWidth(), 180);
    EXPECT_EQ(onDisk.GetHeight(), 40);
}

TEST_F(VehicleAreasTest, OnlyPairsInOrderOnOnePlaneWithinReachAreJoined) {
    using Fields = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        Fields records;
        Fields after;
    };
    // Records 2 .. 28 of the reach cases belong to field 20, which pairs with nothing.
    Fields reachMoves{{0, 0}, {1, 0}}, reachStays{{0, 0}};
    for (int i = 0; i < 27; ++i)
        reachMoves.emplace_back(20, 0);
    for (int i = 0; i < 29; ++i)
        reachStays.emplace_back(20, 0);
    // This copy must be taken before fields 2 and 3 are appended. Dropping the first entry
    // shortens the list by the one joined record, and the new front, field 1, is then set back to
    // field 0, which survives the join.
    Fields reachMovesAfter(reachMoves.begin() + 1, reachMoves.end());
    reachMovesAfter.front() = {0, 0};
    reachMoves.push_back({2, 0}); // index 29, inside the reach
    reachMoves.push_back({3, 0}); // index 30, moves into reach once 1 is removed
    reachMovesAfter.push_back({2, 0});
    // The copy is taken before field 1 is appended, and the same entry is then added to both
    // lists, because nothing may be joined here.
    Fields reachStaysAfter = reachStays;
    reachStays.push_back({1, 0}); // index 30
    reachStaysAfter.push_back({1, 0});
    // A first field such as 0, 2, 6 or 8 takes the next number as its partner. The partner must
    // come later in the table and on the same plane, but other records may lie between them, as
    // with 2, 6, 3, 7.
    Case cases[] = {
        {"one pair on planes 0 and 2", {{0, 0}, {1, 0}, {0, 2}, {1, 2}}, {{0, 0}, {0, 2}}},
        {"second field first", {{1, 0}, {0, 0}}, {{1, 0}, {0, 0}}},
        {"different planes", {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"all five pairs", {{8, 1}, {9, 1}, {2, 0}, {6, 0}, {3, 0}, {7, 0}}, {{8, 1}, {2, 0}, {6, 0}}},
        {"odd fields are not first fields", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}},
        {"the 31st record does not pair", reachStays, reachStaysAfter},
        {"a join brings the 31st into reach", reachMoves, reachMovesAfter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is global, so it is emptied for each case; leftover records would shift the
        // indices that the reach cases depend on.
        fnQuindle_Init_AOIs();
        for (const auto& [field, plane] : c.records)
            addArea(field, plane, filled(10, 10, 0));
        fnQuindle_Connect_DVLA_Fields();
        EXPECT_EQ(tableFields(), c.after);
    }
}

TEST_F(VehicleAreasTest, RemovalKeepsOrderAndWholeRecords) {
    for (int i = 0; i < 5; ++i) {
        // Flags4 and the image width both carry the record's number, so a removal that moved only
        // part of a record would leave the two disagreeing.
        Field f(0, 0, 0, static_cast<UINT16>(100 + i));
        CImage img = filled(10 + i, 5, 0);
        fnQuindle_Add_DVLA_AOI(RECT{}, 0, L"", &f.info, i, 0, nullptr, img);
    }
    // The return value is the new count. Old record 3 moves down into slot 2, hence flags 103 and
    // width 13 there.
    EXPECT_EQ(RemoveDVLAArea(2), 4);
    EXPECT_EQ(tableFields(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {3, 0}, {4, 0}}));
    EXPECT_EQ(g_aoiTable[2].flags4, 103);
    EXPECT_EQ(g_aoiTable[2].fieldImage.GetWidth(), 13);
    EXPECT_EQ(g_aoiTable[3].fieldImage.GetWidth(), 14);
    EXPECT_EQ(RemoveDVLAArea(3), 3);  // the last record
    EXPECT_EQ(RemoveDVLAArea(99), 2); // beyond the last: the count still drops
    // A negative index removes nothing and returns the unchanged count.
    EXPECT_EQ(RemoveDVLAArea(-1), 2);
    EXPECT_EQ(tableFields(), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
}

TEST(VehicleAreasTrimTest, TextBandAroundTheMiddleRow) {
    struct Case {
        const char* name;
        int height;
        int inkTop, inkBottom; // rows with ink (inclusive); -1 for none
        int top, bottom;       // expected rows kept
    } cases[] = {
        {"text on rows 10 to 30", 40, 10, 30, 9, 31},
        {"blank middle keeps the size", 40, -1, -1, 0, 39},
        {"ink to the edges keeps the size", 40, 0, 39, 0, 39},
        {"a band of an eighth keeps the size", 40, 18, 21, 0, 39},
        {"a band over an eighth is cut", 40, 17, 21, 16, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = filled(30, c.height, 255);
        // An inkTop of -1 ends the loop at once and leaves the page blank. Otherwise each row gets
        // a single dark pixel in columns 7 to 11, so one pixel must be enough to count as ink, and
        // column 0 stays free for the marker.
        for (int y = c.inkTop; y >= 0 && y <= c.inkBottom; ++y)
            *img.GetPtrXY(7 + y % 5, y) = 0;
        *img.GetPtrXY(0, c.top) = 200; // a light marker on the first row kept
        TrimToTextBand(img);
        EXPECT_EQ(img.GetWidth(), 30);
        EXPECT_EQ(img.GetHeight(), c.bottom - c.top + 1);
        // The height alone would not show where the cut began; finding the marker in the top row
        // does.
        EXPECT_EQ(at(img, 0, 0), 200);
    }
    // A 24-bit image is left at its full height.
    CImage colour(10, 40, 24);
    TrimToTextBand(colour);
    EXPECT_EQ(colour.GetHeight(), 40);
}
