// Field images cut from a drawn document by the table of areas of interest: plain copies, areas outside
// the image, the keep switch and the choice of the most contrasted band.
#include "QuindleBinarise.h"
#include "QuindleIdentify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Lowers the ring-filter surface by 10 grey levels, so that flat paper is background.
constexpr int kRingOffset = 20;

struct TempFolder {
    fs::path path;
    explicit TempFolder(const char* tag) {
        path =
            fs::temp_directory_path() / (std::string("quindle_") + tag + "_" +
                                         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::wstring file(const char* name) const { return (path / name).wstring(); }
};

RECT rectOf(int l, int t, int r, int b) {
    RECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

void addArea(RECT r, AOI_OperationMasks mask, const std::wstring& path) {
    CImage none;
    fnQuindle_Add_AOI(r, 0, mask, path.c_str(), L"Name", L"", 0, 0, 0.0f, none, none, 1.0f, 0, nullptr);
}

// Every byte of pixel (x, y) is (x * 7 + y * 13 + byte) mod 251: no two neighbours alike, never white.
CImage patterned(int w, int h, int bits) {
    CImage img(w, h, bits);
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bpp; ++b)
                img.GetPtrXY(x, y)[b] = static_cast<BYTE>((x * 7 + y * 13 + b) % 251);
    return img;
}

// A white 24-bit page with inclusive blocks of colour (blue, green, red).
struct Block {
    int x0, y0, x1, y1;
    BYTE blue, green, red;
};
CImage page(int w, int h, std::initializer_list<Block> blocks) {
    CImage img(w, h, 24);
    img.Set(255);
    for (const Block& b : blocks)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                BYTE* p = img.GetPtrXY(x, y);
                p[0] = b.blue;
                p[1] = b.green;
                p[2] = b.red;
            }
    return img;
}

bool sameBytes(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount() &&
           (a.GetSize() == 0 || std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0);
}

// Ink pixels (below 128) of an 8-bit image within the inclusive rectangle.
int inkIn(const CImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += *img.GetPtrXY(x, y) < 128;
    return n;
}

} // namespace

TEST(FieldExtractionTest, MaskZeroCopiesTheShiftedRectangle) {
    struct Case {
        const char* name;
        int bits;
        RECT rect;
        float dx, dy;
        int left, top, right, bottom; // the clipped rectangle, after the shift
    };
    // The shift is truncated: 2.7 -> 2, -1.5 -> -1. The copy spans left .. right - 1, top .. bottom - 1.
    const Case cases[] = {
        {"8 bits", 8, rectOf(10, 5, 29, 14), 2.7f, -1.5f, 12, 4, 31, 13},
        {"24 bits", 24, rectOf(10, 5, 29, 14), 0.0f, 0.0f, 10, 5, 29, 14},
        {"clipped at the edges", 8, rectOf(-5, -8, 200, 100), 0.0f, 0.0f, 0, 0, 59, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp("fieldcopy");
        fnQuindle_Init_AOIs();
        const std::wstring out = tmp.file("Name.bmp");
        addArea(c.rect, 0, out);
        CImage img = patterned(60, 40, c.bits);
        const CImage before(img);
        Extruct_AOIs_from_image_New(img, c.dx, c.dy, 0, 1);
        EXPECT_TRUE(sameBytes(img, before));

        CImage field;
        ASSERT_NE(field.ImportFile(out.c_str()), 0);
        ASSERT_EQ(field.GetWidth(), c.right - c.left);
        ASSERT_EQ(field.GetHeight(), c.bottom - c.top);
        ASSERT_EQ(field.GetBitCount(), c.bits);
        const int bytes = (c.right - c.left) * c.bits / 8;
        for (int y = 0; y < field.GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(field.GetPtrXY(0, y), img.GetPtrXY(c.left, c.top + y), bytes), 0)
                << "row " << y;
    }
    fnQuindle_Init_AOIs();
}

TEST(FieldExtractionTest, AreasOutsideTheImageWriteNoFile) {
    struct Case {
        const char* name;
        RECT rect;
        float dx, dy;
        AOI_OperationMasks mask;
        int bits;
    };
    const Case cases[] = {
        {"wholly left", rectOf(-30, 5, -10, 20), 0.0f, 0.0f, 0, 24},
        {"shifted out to the left", rectOf(5, 5, 20, 20), -25.0f, 0.0f, 0x7, 24},
        {"wholly below", rectOf(5, 45, 20, 60), 0.0f, 0.0f, 0x2, 24},
        {"shifted out below", rectOf(5, 5, 20, 20), 0.0f, 41.0f, 0, 8},
        {"one column after clipping", rectOf(59, 5, 80, 20), 0.0f, 0.0f, 0, 8},
        {"one row", rectOf(5, 7, 20, 7), 0.0f, 0.0f, 0x2, 24},
        // The band steps need a colour image; a grey one gives the area no image at all.
        {"band mask on a grey image", rectOf(5, 5, 20, 20), 0.0f, 0.0f, 0x2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp("fieldout");
        fnQuindle_Init_AOIs();
        // A good area first, so that a skipped area cannot write its image instead.
        addArea(rectOf(2, 2, 12, 12), 0, tmp.file("Good.bmp"));
        addArea(c.rect, c.mask, tmp.file("Out.bmp"));
        CImage img = patterned(60, 40, c.bits);
        const CImage before(img);
        Extruct_AOIs_from_image_New(img, c.dx, c.dy, 0, 1);
        EXPECT_FALSE(fs::exists(tmp.path / "Out.bmp"));
        EXPECT_TRUE(fs::exists(tmp.path / "Good.bmp") || c.dx != 0.0f || c.dy != 0.0f);
        EXPECT_TRUE(sameBytes(img, before));
    }
    fnQuindle_Init_AOIs();

    CImage empty;
    Extruct_AOIs_from_image_New(empty, 0.0f, 0.0f, 0, 1);
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(FieldExtractionTest, KeepDecidesWhetherPreparedFieldsArePasted) {
    // Dark red-and-green text in the area (10..49, 10..29); a dark mark far outside it.
    const CImage source =
        page(100, 60, {{15, 14, 24, 25, 255, 0, 0}, {32, 14, 41, 25, 255, 0, 0}, {80, 45, 90, 55, 0, 0, 0}});
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        TempFolder tmp("fieldkeep");
        fnQuindle_Init_AOIs();
        addArea(rectOf(10, 10, 49, 29), 0x1 | 0x2 | 0x40 | 0x80 | 0x100, tmp.file("A.bmp"));
        addArea(rectOf(10, 10, 49, 29), 0x1, tmp.file("B.bmp"));
        CImage img(source);
        Extruct_AOIs_from_image_New(img, 0.0f, 0.0f, kRingOffset, keep);

        for (const char* name : {"A.bmp", "B.bmp"}) {
            SCOPED_TRACE(name);
            CImage field;
            ASSERT_NE(field.ImportFile(tmp.file(name).c_str()), 0);
            // The widened area, 46 x 26, as an 8-bit mask with the text as ink.
            EXPECT_EQ(field.GetWidth(), 46);
            EXPECT_EQ(field.GetHeight(), 26);
            EXPECT_EQ(field.GetBitCount(), 8);
            EXPECT_GT(inkIn(field, 3 + 5 + 2, 3 + 4 + 2, 3 + 14 - 2, 3 + 15 - 2), 0);
            EXPECT_EQ(inkIn(field, 3 + 16, 3, 3 + 19, 22), 0); // the gap between the two blocks
        }
        if (keep == 0) {
            EXPECT_TRUE(sameBytes(img, source));
        } else {
            // The text stays dark, the white gap between the blocks stays white, and beyond the reach of
            // the thresholds (the area widened by 3 and then by the ring filter's 4) the page is as it was.
            EXPECT_EQ(img.GetPtrXY(20, 20)[2], 0);
            EXPECT_EQ(img.GetPtrXY(28, 20)[0], 255);
            EXPECT_EQ(img.GetPtrXY(28, 20)[2], 255);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 100; ++x)
                    if (x < 3 || x > 56 || y < 3 || y > 36) {
                        ASSERT_EQ(std::memcmp(img.GetPtrXY(x, y), source.GetPtrXY(x, y), 3), 0)
                            << x << "," << y;
                    }
        }
    }
    fnQuindle_Init_AOIs();
}

TEST(FieldExtractionTest, BestBandKeepsOnlyTheMostContrastedBand) {
    // Strong text in the red band (byte 2) at the left, fainter marks in the blue band (byte 0) at the
    // right of the same area.
    const CImage source = page(100, 60, {{14, 14, 25, 27, 255, 255, 0}, {32, 14, 43, 27, 120, 255, 255}});
    struct Case {
        const char* name;
        AOI_OperationMasks mask;
        bool redInk, blueInk;
    };
    const Case cases[] = {
        {"both bands", 0x4 | 0x1, true, true},
        {"best of both", 0x4 | 0x1 | 0x100, true, false},
        {"blue alone", 0x4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp("fieldband");
        fnQuindle_Init_AOIs();
        addArea(rectOf(10, 10, 49, 31), c.mask, tmp.file("F.bmp"));
        CImage img(source);
        Extruct_AOIs_from_image_New(img, 0.0f, 0.0f, kRingOffset, 0);
        CImage field;
        ASSERT_NE(field.ImportFile(tmp.file("F.bmp").c_str()), 0);
        // Field column = page column - 7, row = page row - 7.
        EXPECT_EQ(inkIn(field, 14 - 7 + 2, 14 - 7 + 2, 25 - 7 - 2, 27 - 7 - 2) > 0, c.redInk);
        EXPECT_EQ(inkIn(field, 32 - 7 + 2, 14 - 7 + 2, 43 - 7 - 2, 27 - 7 - 2) > 0, c.blueInk);
    }
    fnQuindle_Init_AOIs();
}

TEST(FieldExtractionTest, FieldsCutAtTheImageCornerArePastedWhereTheyWereCut) {
    // The widened area of (1, 1)..(20, 20) is clipped to start at (0, 0): the pasted field must start there
    // too, so the block keeps its place and no ink lands up and left of it.
    const CImage source = page(60, 40, {{5, 5, 10, 10, 255, 255, 0}});
    TempFolder tmp("fieldcorner");
    fnQuindle_Init_AOIs();
    addArea(rectOf(1, 1, 20, 20), 0x1, tmp.file("C.bmp"));
    CImage img(source);
    Extruct_AOIs_from_image_New(img, 0.0f, 0.0f, kRingOffset, 1);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool inBlock = x >= 5 && x <= 10 && y >= 5 && y <= 10;
            const bool blockEdge = x == 5 || x == 10 || y == 5 || y == 10;
            if (inBlock && !blockEdge) {
                ASSERT_LT(img.GetPtrXY(x, y)[2], 128) << x << "," << y;
            }
            if (!inBlock) {
                ASSERT_GE(img.GetPtrXY(x, y)[2], 128) << x << "," << y;
            }
        }
    fnQuindle_Init_AOIs();
}
