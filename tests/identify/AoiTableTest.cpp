// The table of areas of interest: adding, reading back, re-reading marks, emptying, the index checks and
// the area mask of a template field.
#include "identify/AoiTable.h"

#include "QuindleIdentify.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The edges go in the order left, top, right, bottom; the index test below relies on this when it
// swaps whole rectangles in as markers.
RECT rectOf(int l, int t, int r, int b) {
    RECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

// An 8-bit image whose pixel (x, y) holds seed + x + 10 y, so copies can be told apart.
CImage patterned(int w, int h, int bits, int seed) {
    CImage img(w, h, bits);
    // Whole bytes per pixel, so the depth must be at least 8. In a 24-bit image the three bytes of
    // a pixel differ by one: patterned(5, 3, 24, 50) stores 74, 75, 76 at pixel (4, 2), from 50 +
    // 4 + 20 + b. Sums above 255 wrap.
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bpp; ++b)
                img.GetPtrXY(x, y)[b] = static_cast<BYTE>(seed + x + 10 * y + b);
    return img;
}

// Sizes and depth are compared first, since the byte comparison reads a.GetSize() bytes from both
// buffers.
bool samePixels(CImage& a, CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    // This covers the whole buffer, including the padding at the end of each row: an 8-bit row of
    // 5 pixels takes 8 bytes. A copy counts as equal only if it carries the padding too.
    return std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

// Adds a record for tests that look only at the path, the mask or the number of records. The
// images are locals that end with this call, which works because the table keeps its own copies.
void addPlain(const wchar_t* path, AOI_OperationMasks mask) {
    CImage field(2, 2, 8), colour(2, 2, 24);
    fnQuindle_Add_AOI(rectOf(0, 0, 1, 1), 0, mask, path, L"Name", L"ABC", 0, 0, 0.0f, field, colour, 1.0f, 0,
                      nullptr);
}

} // namespace

TEST(AoiTableTest, AddedRecordsReadBackInOrder) {
    // The table is global and outlives a test, so each test that uses it empties it first.
    fnQuindle_Init_AOIs();
    // A layout pipeline left values in record 0; adding an identification area keeps them.
    g_aoiTable[0].lineRect = rectOf(7, 8, 9, 10);
    g_aoiTable[0].lineText = L"old line";
    g_aoiTable[0].reDoMode = 5;
    // Unlike the three values above, these two do not survive the add: lineValue becomes 0 and
    // charHeight 14, so the 99 and 3 left here must be gone below.
    g_aoiTable[0].lineValue = 99;
    g_aoiTable[0].charHeight = 3.0f;

    // Both records get images of different sizes and seeds, so a field image mixed up with a
    // colour image, or with the other record's, fails the comparison.
    CImage field = patterned(5, 3, 8, 1), colour = patterned(5, 3, 24, 50);
    // The values 1 to 16 are distinct and not zero, so a short, shifted or cleared copy shows.
    unsigned char block[16];
    for (int k = 0; k < 16; ++k)
        block[k] = static_cast<unsigned char>(k + 1);
    fnQuindle_Add_AOI(rectOf(10, 20, 30, 40), 3, 0x20005u, L"/r/Name.bmp", L"Name", L"ABC", 7, 2, 12.5f,
                      field, colour, 2.0f, 0x1234, block);
    CImage field2 = patterned(4, 4, 8, 9), colour2 = patterned(4, 4, 24, 90);
    fnQuindle_Add_AOI(rectOf(1, 2, 3, 4), 0, 0, L"/r/Expires.bmp", L"Expires", nullptr, 8, 1, 4.0f, field2,
                      colour2, 1.0f, 0, nullptr);

    AOI_INFO* r = nullptr;
    // A successful call answers the index it was given, 0 here and 1 for the next record; -1 is
    // the refusal.
    ASSERT_EQ(fnQuindle_GetNext_AOIp(0, &r), 0);
    EXPECT_EQ(r->kind, 3);
    EXPECT_EQ(r->lineValue, 0);
    EXPECT_EQ(r->charHeight, 14.0f);
    EXPECT_EQ(r->charWidth, 14.0f);
    EXPECT_EQ(r->scale, 2.0f);
    EXPECT_EQ(r->lineRect.left, 7);
    EXPECT_EQ(r->lineRect.bottom, 10);
    EXPECT_EQ(r->lineText, L"old line");
    EXPECT_EQ(r->reDoMode, 5);
    EXPECT_TRUE(samePixels(r->colourImage, colour));

    CString path, name, chars;
    // The outputs start with values that differ from the expected ones, so one that the call does
    // not write fails its check.
    int index = -5, plane = -5;
    RECT rect{};
    float grad = 0.0f;
    CImage outField, outColour;
    AOI_OperationMasks mask = 0;
    unsigned short flags4 = 0;
    unsigned char outBlock[16];
    std::memset(outBlock, 0xEE, sizeof(outBlock));
    ASSERT_EQ(fnQuindle_GetNext_AOI(0, path, name, chars, index, plane, rect, grad, outField, mask, flags4,
                                    outBlock),
              0);
    EXPECT_EQ(path, L"/r/Name.bmp");
    EXPECT_EQ(name, L"Name");
    EXPECT_EQ(chars, L"ABC");
    EXPECT_EQ(index, 7);
    EXPECT_EQ(plane, 2);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 30);
    EXPECT_EQ(rect.bottom, 40);
    EXPECT_EQ(grad, 12.5f);
    EXPECT_EQ(mask, 0x20005u);
    EXPECT_EQ(flags4, 0x1234);
    EXPECT_EQ(std::memcmp(outBlock, block, 16), 0);
    EXPECT_TRUE(samePixels(outField, field));

    // The colour form also gives the colour image; a null block is skipped.
    ASSERT_EQ(fnQuindle_GetNext_AOI(1, path, name, chars, index, plane, rect, grad, outField, outColour, mask,
                                    flags4, nullptr),
              1);
    EXPECT_EQ(path, L"/r/Expires.bmp");
    // Record 1 was added with a null character list. It must read back as empty, not as the "ABC"
    // that this variable still holds from record 0.
    EXPECT_TRUE(chars.IsEmpty());
    EXPECT_EQ(index, 8);
    EXPECT_TRUE(samePixels(outField, field2));
    EXPECT_TRUE(samePixels(outColour, colour2));
    // Record 1 was added with a null block: 16 zero bytes.
    ASSERT_EQ(fnQuindle_GetNext_AOIp(1, &r), 1);
    for (unsigned char b : r->params)
        EXPECT_EQ(b, 0);

    // The table holds copies: changing the caller's image afterwards changes no record.
    field.Set(0);
    EXPECT_FALSE(samePixels(g_aoiTable[0].fieldImage, field));
}

TEST(AoiTableTest, IndicesOutsideTheTableAreRefused) {
    fnQuindle_Init_AOIs();
    addPlain(L"a", 0x1);
    addPlain(L"b", 0x2);
    addPlain(L"c", 0x4);
    AOI_INFO* r = nullptr;
    // With three records, 2 is the last valid index, and both pointer forms accept it.
    EXPECT_EQ(fnQuindle_GetNext_AOIp(2, &r), 2);
    EXPECT_EQ(fnQuindle_GetNext_Medical_AOI(2, &r), 2);

    // The value 3 equals the number of records and catches a bound that is off by one. The
    // extremes of int catch a check that does arithmetic on the index before comparing it.
    for (int i : {3, 4, 2047, 2048, 100000, INT_MAX, -1, -2048, INT_MIN}) {
        SCOPED_TRACE(i);
        // Only an address to compare with, not a record, and it is not dereferenced. If p still
        // equals it, the refused call wrote no pointer.
        AOI_INFO* sentinel = reinterpret_cast<AOI_INFO*>(&r);
        AOI_INFO* p = sentinel;
        EXPECT_EQ(fnQuindle_GetNext_AOIp(i, &p), -1);
        EXPECT_EQ(fnQuindle_GetNext_Medical_AOI(i, &p), -1);
        EXPECT_EQ(p, sentinel);

        // Recognisable values for the outputs: a refused call must leave those compared below as
        // they are, the size of the image included.
        CString path = L"keep";
        CString name, chars;
        int index = 77, plane = 78;
        RECT rect = rectOf(1, 1, 1, 1);
        float grad = 5.0f;
        CImage field(3, 3, 8), colour(3, 3, 24);
        AOI_OperationMasks mask = 0xABCu;
        unsigned short flags4 = 9;
        unsigned char block[16] = {42};
        EXPECT_EQ(
            fnQuindle_GetNext_AOI(i, path, name, chars, index, plane, rect, grad, field, mask, flags4, block),
            -1);
        EXPECT_EQ(fnQuindle_GetNext_AOI(i, path, name, chars, index, plane, rect, grad, field, colour, mask,
                                        flags4, block),
                  -1);
        EXPECT_EQ(path, L"keep");
        EXPECT_EQ(index, 77);
        EXPECT_EQ(field.GetWidth(), 3);
        EXPECT_EQ(mask, 0xABCu);
        EXPECT_EQ(block[0], 42);

        int mode = 31;
        // Set again so that this check stands alone: EXPECT does not stop the test, and a call
        // above might have changed the mask.
        mask = 0xABCu;
        fnQuindle_SetOpMaskVal(i, mask, mode);
        EXPECT_EQ(mask, 0xABCu);
        EXPECT_EQ(mode, 31);
    }
    // Index 0 is valid here, so the -1 comes from the null output pointer alone.
    EXPECT_EQ(fnQuindle_GetNext_AOIp(0, nullptr), -1);

    int mode = 0;
    AOI_OperationMasks mask = 0;
    // Written directly, because adding a record does not set the mode.
    g_aoiTable[1].reDoMode = 4;
    // In spite of its name, the call copies the record's mask and mode out into the arguments.
    // Both start at 0, so 0x2 and 4 can only come from record 1.
    fnQuindle_SetOpMaskVal(1, mask, mode);
    EXPECT_EQ(mask, 0x2u);
    EXPECT_EQ(mode, 4);
}

TEST(AoiTableTest, EmptyingShrinksImagesAndEndsIteration) {
    fnQuindle_Init_AOIs();
    for (int k = 0; k < 3; ++k) {
        // Fields 20, 21 and 22 pixels wide, so that the shrinking to 1 x 1 can be seen.
        CImage field = patterned(20 + k, 10, 8, k), colour(4, 4, 24);
        fnQuindle_Add_AOI(rectOf(0, 0, 5, 5), 0, 0, L"p", L"n", L"c", k, 0, 0.0f, field, colour, 1.0f, 0,
                          nullptr);
    }
    // This second call is the one under test: it must reset the count and the images of the
    // records just added.
    fnQuindle_Init_AOIs();
    AOI_INFO* r = nullptr;
    EXPECT_EQ(fnQuindle_GetNext_AOIp(0, &r), -1);
    CString a, b, c;
    int i1 = 0, i2 = 0;
    RECT rect{};
    float g = 0.0f;
    CImage f;
    AOI_OperationMasks m = 0;
    unsigned short w = 0;
    EXPECT_EQ(fnQuindle_GetNext_AOI(0, a, b, c, i1, i2, rect, g, f, m, w, nullptr), -1);
    // Walks the whole array, not just the three records used. ASSERT ends the test at the first
    // bad record instead of reporting one failure for each.
    for (const AOI_INFO& rec : g_aoiTable) {
        ASSERT_EQ(rec.fieldImage.GetWidth(), 1);
        ASSERT_EQ(rec.fieldImage.GetHeight(), 1);
        ASSERT_EQ(rec.fieldImage.GetBitCount(), 8);
    }
}

TEST(AoiTableTest, AreasPastTheLastRecordAreDropped) {
    fnQuindle_Init_AOIs();
    for (int k = 0; k < kMaxAois; ++k)
        addPlain(L"x", 0);
    EXPECT_EQ(g_nAoiCount, kMaxAois);
    // The table is full, so this add must change neither the count nor, as the path check below
    // shows, the last record.
    addPlain(L"one too many", 0);
    EXPECT_EQ(g_nAoiCount, kMaxAois);
    AOI_INFO* r = nullptr;
    EXPECT_EQ(fnQuindle_GetNext_AOIp(kMaxAois - 1, &r), kMaxAois - 1);
    EXPECT_EQ(r->imagePath, L"x");
    EXPECT_EQ(fnQuindle_GetNext_AOIp(kMaxAois, &r), -1);
    fnQuindle_Init_AOIs();
}

// Only the first record with the path is considered. For "/r/A.bmp" with mode 3 that is record 0,
// which lacks the re-read bit, so the answer is 0 although record 4 has the same path and the bit.
TEST(AoiTableTest, ReDoRequestsMarkOnlyAreasThatMayBeReadAgain) {
    struct Case {
        const char* name;
        const wchar_t* path;
        int mode;
        // 1 when a record was marked for reading again, 0 when none was.
        int answer;
        int markedRecord; // -1: no record changes
    };
    // Records: 0 "/r/A.bmp" without the re-read bit, 1 "/r/B.bmp" with it, 2 "/r/B.bmp" with it again,
    // 3 "/r/C.bmp" with it, 4 "/r/A.bmp" with it (shadowed by record 0).
    const Case cases[] = {
        {"mode below 2 records the name only", L"/r/B.bmp", 1, 0, -1},
        {"area without the re-read bit", L"/r/A.bmp", 3, 0, -1},
        {"first of two equal paths", L"/r/B.bmp", 2, 1, 1},
        {"single match", L"/r/C.bmp", 7, 1, 3},
        {"case counts", L"/r/c.bmp", 7, 0, -1},
        {"prefix is no match", L"/r/C.bm", 7, 0, -1},
        {"no such path", L"/r/D.bmp", 7, 0, -1},
        {"null path", nullptr, 7, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh records, since a marked record would carry its request bit
        // into the next case.
        fnQuindle_Init_AOIs();
        addPlain(L"/r/A.bmp", 0x1);
        addPlain(L"/r/B.bmp", 0x1 | kAoiOpReDoAllowed);
        addPlain(L"/r/B.bmp", 0x2 | kAoiOpReDoAllowed);
        addPlain(L"/r/C.bmp", kAoiOpReDoAllowed);
        addPlain(L"/r/A.bmp", kAoiOpReDoAllowed);
        // The re-do mode is not written by adding a record: an earlier case may have left one.
        AOI_OperationMasks before[5];
        int modeBefore[5];
        for (int k = 0; k < 5; ++k) {
            before[k] = g_aoiTable[k].opMask;
            modeBefore[k] = g_aoiTable[k].reDoMode;
        }

        EXPECT_EQ(fnQuindle_SetReDo_Aoi(c.path, c.mode), c.answer);
        // The path is kept even when the request is refused, and a null path leaves an empty name.
        EXPECT_STREQ(g_lastReDoName, c.path ? c.path : L"");
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            // With markedRecord at -1 this is false for every k, so all five records must be
            // unchanged.
            if (k == c.markedRecord) {
                // The request bit is added to the mask and the other bits stay: record 1 keeps 0x1
                // and its re-read bit.
                EXPECT_EQ(g_aoiTable[k].opMask, before[k] | kAoiOpReDoRequested);
                EXPECT_EQ(g_aoiTable[k].reDoMode, c.mode);
            } else {
                EXPECT_EQ(g_aoiTable[k].opMask, before[k]);
                EXPECT_EQ(g_aoiTable[k].reDoMode, modeBefore[k]);
            }
        }
    }
    fnQuindle_Init_AOIs();
}

TEST(AoiTableTest, LongReDoPathsAreCutToTheNameBuffer) {
    fnQuindle_Init_AOIs();
    // The path must be longer than the name buffer. If kReDoNameChars grew past 400, this test
    // would still pass but no longer show the cut.
    const std::wstring longPath(400, L'q');
    addPlain(longPath.c_str(), kAoiOpReDoAllowed);
    // The record is still found by its full path; only the kept name is cut.
    EXPECT_EQ(fnQuindle_SetReDo_Aoi(longPath.c_str(), 2), 1);
    // One place of the buffer goes to the terminating zero.
    EXPECT_EQ(std::wstring(g_lastReDoName), longPath.substr(0, kReDoNameChars - 1));
    fnQuindle_Init_AOIs();
}

TEST(AoiTableTest, TemplateFieldBitsBecomeAreaBits) {
    struct Case {
        const char* name;
        // Changes a zeroed FIELD_INFO in one respect, so each expected mask shows what that bit
        // alone passes on. Plane 0 is set to 5, since any value other than zero enables a plane.
        void (*set)(FIELD_INFO&);
        AOI_OperationMasks expected;
    };
    const Case cases[] = {
        {"plane 0", [](FIELD_INFO& f) { f.PlaneEnable[0] = 5; }, 0x1},
        {"plane 1", [](FIELD_INFO& f) { f.PlaneEnable[1] = 1; }, 0x2},
        {"plane 2", [](FIELD_INFO& f) { f.PlaneEnable[2] = 1; }, 0x4},
        {"F2 bit 9", [](FIELD_INFO& f) { f.Flags2 = 1u << 9; }, 0x400},
        {"F2 bit 10", [](FIELD_INFO& f) { f.Flags2 = 1u << 10; }, 0x800},
        {"F2 bit 7 enlarged", [](FIELD_INFO& f) { f.Flags2 = 1u << 7; }, 0x1000},
        {"F3 bit 6 marks above", [](FIELD_INFO& f) { f.Flags3 = 1u << 6; }, 0x2000},
        {"F3 bit 7 marks below", [](FIELD_INFO& f) { f.Flags3 = 1u << 7; }, 0x4000},
        {"F1 bit 14", [](FIELD_INFO& f) { f.Flags1 = 1u << 14; }, 0x8000},
        {"F1 bit 9", [](FIELD_INFO& f) { f.Flags1 = 1u << 9; }, 0x10000},
        {"F1 bit 10 re-read", [](FIELD_INFO& f) { f.Flags1 = 1u << 10; }, 0x20000},
        {"F4 bit 9 minima", [](FIELD_INFO& f) { f.Flags4 = 1u << 9; }, 0x40000},
        {"F1 bit 15", [](FIELD_INFO& f) { f.Flags1 = 1u << 15; }, 0x100000},
        {"F5 bit 1 identity mark", [](FIELD_INFO& f) { f.Flags5 = 1u << 1; }, 0x200000},
        {"F5 bit 4 keyword", [](FIELD_INFO& f) { f.Flags5 = 1u << 4; }, 0x400000},
        {"F5 bit 6", [](FIELD_INFO& f) { f.Flags5 = 1u << 6; }, 0x800000},
        {"F5 bit 7", [](FIELD_INFO& f) { f.Flags5 = 1u << 7; }, 0x1000000},
        {"F5 bit 8", [](FIELD_INFO& f) { f.Flags5 = 1u << 8; }, 0x2000000},
        // Every other bit of the flag words passes nothing on.
        {"other bits",
         [](FIELD_INFO& f) {
             // The complement is computed in 32 bits and the cast keeps the 16 that the field
             // holds. Flags5 is wider and needs no cast.
             f.Flags1 = static_cast<UINT16>(~((1u << 9) | (1u << 10) | (1u << 14) | (1u << 15)));
             f.Flags2 = static_cast<UINT16>(~((1u << 7) | (1u << 9) | (1u << 10)));
             f.Flags3 = static_cast<UINT16>(~((1u << 6) | (1u << 7)));
             f.Flags4 = static_cast<UINT16>(~(1u << 9));
             f.Flags5 = ~((1u << 1) | (1u << 4) | (1u << 6) | (1u << 7) | (1u << 8));
             f.Flags = 0xFF;
             f.Kind = 0xFF;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FIELD_INFO f{};
        c.set(f);
        EXPECT_EQ(AoiOperationMaskFromField(f), c.expected);
    }
    // With everything set, the result is the expected values of the table combined: 0x7 from the
    // planes, 0xFC00 from 0x400 up to 0x8000, and 0x3F70000 from the rest.
    FIELD_INFO all{};
    all.PlaneEnable[0] = all.PlaneEnable[1] = all.PlaneEnable[2] = 1;
    all.Flags1 = all.Flags2 = all.Flags3 = all.Flags4 = 0xFFFF;
    all.Flags5 = 0xFFFFFFFFu;
    // Bits 3 to 9, 19, 26 and 27 to 31 never come from the template field.
    EXPECT_EQ(AoiOperationMaskFromField(all), 0x03F7FC07u);
}
