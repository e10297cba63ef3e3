// UV reference images and banks: records written and read back from drawn marks, the refusals of the
// reader, the bank's arrangement operations and its files.
#include "QuindleUV.h"

#include "support/ScratchDir.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

namespace {

// A reference of w x h with marks (blue, green, red bytes) at the listed points.
CUVImage drawnReference(int w, int h, const std::vector<std::pair<int, int>>& points, BYTE b, BYTE g,
                        BYTE r) {
    // Every point must lie inside w x h, because the loop writes through GetPtrXY with no range
    // check of its own.
    CUVImage image;
    image.m_width = w, image.m_height = h;
    image.m_colour.Reallocate(w, h, 24);
    // Black is the unmarked state. A pixel whose three bytes are all zero is not listed by the
    // reader, so only the drawn points come back as marks.
    image.m_colour.Set(0);
    for (const auto& [x, y] : points) {
        BYTE* px = image.m_colour.GetPtrXY(x, y);
        px[0] = b, px[1] = g, px[2] = r;
    }
    return image;
}

// The right and bottom ends are excluded. block(40, 40, 120, 90, 4) gives x 40 to 116 and y 40 to
// 88, so 20 x 13 = 260 points, row by row.
std::vector<std::pair<int, int>> block(int x0, int y0, int x1, int y1, int step) {
    std::vector<std::pair<int, int>> points;
    for (int y = y0; y < y1; y += step)
        for (int x = x0; x < x1; x += step)
            points.push_back({x, y});
    return points;
}

// Returns the reader's own result, or -1 when the temporary file or the write fails, so a failed
// preparation cannot pass for a refusal, which is 0.
int roundTrip(CUVImage& image, CUVImage& back) {
    std::FILE* f = std::tmpfile();
    if (!f || image.ToFile(f) != 1)
        return -1;
    // The write leaves the stream at its end, and C requires a repositioning between writing and
    // reading on one stream.
    std::rewind(f);
    const int r = back.FromFile(f);
    std::fclose(f);
    return r;
}

TEST(CUVImageTest, RecordsReadBack) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> points;
        BYTE b, g, r;
        int read;
        // The planes count red, green, blue, the reverse of the pixel bytes: marks with only the
        // red byte set leave planes 1 and 2 empty.
        bool empty[3];
        // Goes from the origin of the group's first cell to the origin of its last one, not to its
        // far edge. Cells are 32 pixels wide: x 40 to 116 spans cells 1 to 3, giving 32 and 96,
        // and y 40 to 88 spans cells 1 to 2, giving 32 and 64.
        RECT rect;
    };
    const Case cases[] = {
        // Two groups: a big block of cells 1..3 x 1..2 and a small one; the big one gives the reference.
        {"red block",
         [] {
             // The two extra points fall into cells (6, 4) and (7, 4), neighbours that form a
             // group of their own, far from the block.
             auto p = block(40, 40, 120, 90, 4);
             p.push_back({200, 150});
             p.push_back({232, 150});
             return p;
         }(),
         0,
         0,
         200,
         1,
         {0, 1, 1},
         RECT{32, 32, 96, 64}},
        {"all planes", block(0, 0, 70, 70, 5), 10, 20, 30, 1, {0, 0, 0}, RECT{0, 0, 64, 64}},
        {"isolated cells", {{5, 5}, {100, 5}, {5, 100}}, 0, 0, 9, 0, {0, 0, 0}, RECT{0, 0, 0, 0}},
        {"no marks", {}, 0, 0, 0, 0, {0, 0, 0}, RECT{0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUVImage image = drawnReference(256, 180, c.points, c.b, c.g, c.r);
        image.m_name = L"Seal";
        image.m_state = 7;
        CUVImage back;
        EXPECT_EQ(roundTrip(image, back), c.read);
        // A refused record has no reference to compare. The isolated points sit in cells (0, 0),
        // (3, 0) and (0, 3), none beside another, so no group forms.
        if (!c.read)
            continue;
        EXPECT_EQ(back.m_name, CString(L"Seal"));
        EXPECT_EQ(back.m_state, 7);
        // Marks outside the winning group stay in the lists: the red block case expects 260 + 2 =
        // 262.
        EXPECT_EQ(back.m_xs.size(), c.points.size());
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(back.m_bEmpty[p], c.empty[p]) << p;
        EXPECT_EQ(back.m_refRect.left, c.rect.left);
        EXPECT_EQ(back.m_refRect.top, c.rect.top);
        EXPECT_EQ(back.m_refRect.right, c.rect.right);
        EXPECT_EQ(back.m_refRect.bottom, c.rect.bottom);
        EXPECT_EQ(back.m_refX, (c.rect.left + c.rect.right) / 2);
        const auto [x, y] = c.points[0];
        // The mask keeps one byte per pixel, the strongest of the three colours: 10, 20, 30 gives
        // 30.
        EXPECT_EQ(*back.m_mask.GetPtrXY(x, y), std::max({c.b, c.g, c.r}));
        CImage out;
        EXPECT_EQ(back.ExportToImage(out), 1);
        EXPECT_EQ(out.GetPtrXY(x, y)[2], c.r);
    }
    // An image that was never filled, and a null file, are refused with 0.
    CUVImage small;
    CImage out;
    EXPECT_EQ(small.ExportToImage(out), 0);
    EXPECT_EQ(small.ImportContours(), 0);
    EXPECT_EQ(small.ToFile(nullptr), 0);
    EXPECT_EQ(small.FromFile(nullptr), 0);
}

// An image record written by hand: name, region, state, size, pixel records and the terminator.
std::vector<INT32> handRecord(int w, int h, const std::vector<std::array<INT32, 5>>& pixels) {
    std::vector<INT32> words = {0, 0, 2, w, h}; // no name, region 0, state 2, width, height
    // A record is x, y and three colour values. The end mark is also five words long, so the list
    // can be read in equal steps.
    for (const auto& p : pixels)
        words.insert(words.end(), p.begin(), p.end());
    words.insert(words.end(), {-1, -1, -1, -1, -1});
    return words;
}

int readWords(const std::vector<INT32>& words, CUVImage& image) {
    std::FILE* f = std::tmpfile();
    if (!f)
        return -1;
    std::fwrite(words.data(), sizeof(INT32), words.size(), f);
    std::rewind(f);
    const int r = image.FromFile(f);
    std::fclose(f);
    return r;
}

TEST(CUVImageTest, BlackPixelRecordsMarkNothing) {
    // Marked pixels in cell (0, 0) only, black records in cells (1, 0) and (2, 1): the black records
    // must not join a group the written copy would not have.
    CUVImage alone;
    EXPECT_EQ(readWords(handRecord(80, 70, {{1, 1, 0, 2, 9}, {70, 40, 0, 0, 0}, {40, 0, 0, 0, 0}}), alone),
              0);

    // Among real marks they change nothing: the same reference and lists as without them.
    const std::vector<std::array<INT32, 5>> marks = {{5, 5, 0, 0, 200}, {40, 40, 0, 0, 200}};
    // The two marks lie in cells (0, 0) and (1, 1), which touch only at a corner. That is enough
    // for a group, so the plain record reads with 1.
    std::vector<std::array<INT32, 5>> withBlack = marks;
    // The black record goes between the marks, so a reader that stored it would lengthen the lists
    // and shift the second mark.
    withBlack.insert(withBlack.begin() + 1, {100, 100, 0, 0, 0});
    CUVImage plain, mixed;
    ASSERT_EQ(readWords(handRecord(128, 128, marks), plain), 1);
    ASSERT_EQ(readWords(handRecord(128, 128, withBlack), mixed), 1);
    EXPECT_EQ(mixed.m_xs, plain.m_xs);
    EXPECT_EQ(mixed.m_ys, plain.m_ys);
    EXPECT_EQ(mixed.m_refRect.right, plain.m_refRect.right);
    EXPECT_EQ(mixed.m_refRect.bottom, plain.m_refRect.bottom);
    CUVImage again;
    EXPECT_EQ(roundTrip(mixed, again), 1);
}

class UVBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bank is a global with a configured file name. The old name is saved before the
        // scratch path replaces it, and TearDown puts it back while the scratch directory still
        // exists.
        fnQuindle_Get_UVBank_FullName(0, m_old);
        CString path = m_dir.path("UsaUV.bin");
        fnQuindle_Set_UVBank_FullName(0, path);
        g_UVAuthenticate.DeleteAll();
        // -1 means that no region is loaded. Without it LoadBank could take the region for loaded
        // and never open the file.
        g_UVAuthenticate.m_loadedRegion = -1;
    }
    void TearDown() override {
        fnQuindle_Set_UVBank_FullName(0, m_old);
        g_UVAuthenticate.DeleteAll();
        g_UVAuthenticate.m_loadedRegion = -1;
    }
    ScratchDir m_dir;
    CString m_old;
};

TEST_F(UVBankTest, ArrangementOperations) {
    CUVAuthenticate& bank = g_UVAuthenticate;
    EXPECT_EQ(bank.MoveUp(nullptr), 0);
    CUVImage* a = bank.AddNew();
    EXPECT_EQ(bank.MoveUp(a), 0); // fewer than 2 images
    CUVImage* b = bank.AddNew();
    // The order is now c, a, b. MoveDn(c) makes it a, c, b and MoveUp(b) then a, b, c; the first
    // image cannot go up nor the last one down.
    CUVImage* c = bank.InsertNewAt(0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(bank.InsertNewAt(5), nullptr);
    EXPECT_EQ(bank[0], c);
    EXPECT_EQ(bank.MoveUp(c), 0);
    EXPECT_EQ(bank.MoveDn(b), 0);
    EXPECT_EQ(bank.MoveDn(c), 1);
    EXPECT_EQ(bank[1], c);
    EXPECT_EQ(bank.MoveUp(b), 1);
    EXPECT_EQ(bank[1], b);
    CUVImage outside;
    EXPECT_EQ(bank.DeleteItem(&outside), 0);
    EXPECT_EQ(bank.MoveUp(&outside), 0);
    c->m_state = 4;
    CUVImage* copy = bank.Paste(c);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_state, 4);
    EXPECT_EQ(bank.DeleteItem(a), 1);
    EXPECT_EQ(bank.GetSize(), 3);
    // The assertion also ends the loop: a failed AddNew would leave the size unchanged and the
    // condition true for ever.
    while (bank.GetSize() < kUVMaxImages)
        ASSERT_NE(bank.AddNew(), nullptr);
    EXPECT_EQ(bank.AddNew(), nullptr);
    EXPECT_EQ(bank.Paste(b), nullptr);
    EXPECT_EQ(bank.InsertNewAt(0), nullptr);
}

TEST_F(UVBankTest, FilesAndUpdate) {
    CUVAuthenticate& bank = g_UVAuthenticate;
    for (int state : {0, 2, 5}) {
        CUVImage* image = bank.AddNew();
        *image = drawnReference(128, 96, block(10, 10, 90, 70, 6), 0, 150, 0);
        // State and region follow the assignment, so that it cannot overwrite them.
        image->m_state = state;
        image->m_region = 0;
    }
    ASSERT_EQ(bank.CreateBank(0), 0);
    // Emptying the bank and forgetting the region makes the next step work from the file alone.
    bank.DeleteAll();
    bank.m_loadedRegion = -1;
    ASSERT_EQ(fnQuindle_Update_UVBank(0, 2), 0);
    bank.DeleteAll();
    bank.m_loadedRegion = -1;
    ASSERT_EQ(fnQuindle_Load_UVBank(0), 0);
    ASSERT_EQ(bank.GetSize(), 3);
    // The update with 2 raises the states from 2 upwards by one: 0 stays, 2 becomes 3 and 5
    // becomes 6.
    const int expected[3] = {0, 3, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bank[i]->m_state, expected[i]);
        EXPECT_EQ(bank[i]->m_region, 0);
        EXPECT_TRUE(bank[i]->m_bEmpty[0]);
        EXPECT_FALSE(bank[i]->m_bEmpty[1]);
    }
    // Loading the loaded region touches no file.
    m_dir.remove("UsaUV.bin");
    EXPECT_EQ(bank.LoadBank(0), 0);
    EXPECT_EQ(bank.GetSize(), 3);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: no file
        int result;
        int status;
        int images;
    };
    const std::vector<uint8_t> head = {0xAA, 0x94, 1, 0, 0, 0, 0, 0, 0, 0};
    // Appends the record count to the head, lowest byte first: 101 becomes 0x65, 0, 0, 0.
    const auto withCount = [&](int32_t n, size_t extra) {
        std::vector<uint8_t> b = head;
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(n >> (8 * i)));
        b.insert(b.end(), extra, 0);
        return b;
    };
    const Case cases[] = {
        {"count 0", withCount(0, 0), 0, 0, 0},
        {"no file", {}, -1, kUVStatusOpen, 0},
        {"cut head", std::vector<uint8_t>(head.begin(), head.begin() + 6), -1, kUVStatusRead, 0},
        {"record missing", withCount(1, 0), -1, kUVStatusRead, 0},
        {"101 records", withCount(101, 0), -1, kUVStatusRead, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful case leaves region 0 loaded, and the next LoadBank(0) would then skip the
        // file under test.
        bank.m_loadedRegion = -1;
        bank.m_status = 0;
        if (c.bytes.empty())
            m_dir.remove("UsaUV.bin");
        else
            m_dir.write("UsaUV.bin", c.bytes);
        EXPECT_EQ(bank.LoadBank(0), c.result);
        EXPECT_EQ(bank.m_status, c.status);
        EXPECT_EQ(bank.GetSize(), c.images);
        // A failed load must leave the region unset, so that a later call tries the file again.
        EXPECT_EQ(bank.m_loadedRegion, c.result == 0 ? 0 : -1);
    }
    bank.m_loadedRegion = -1;
    EXPECT_EQ(bank.LoadBank(9), -1);
    EXPECT_EQ(bank.m_status, kUVStatusName);
    EXPECT_EQ(bank.CreateBank(16), -1);
    EXPECT_EQ(bank.m_status, kUVStatusName);
}

} // namespace
