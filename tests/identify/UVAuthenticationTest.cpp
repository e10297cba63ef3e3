// Ultraviolet authentication on drawn cards: a reference registered on its marks moved across the card,
// the candidate areas' border margin, the grade threshold, the choice among references and states, and
// the images and banks that are refused.
#include "QuindleUV.h"

#include "support/ScratchDir.h"
#include "support/UVScenes.h"

#include "CContours.h"

#include "CrtRand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The seed hook is a plain function without arguments, so the seed reaches it through this
// variable.
unsigned g_seed = 1;
unsigned testSeed() {
    return g_seed;
}

// While an object lives, the sampling gets the given seed, which makes the random draws
// repeatable. The destructor puts back the hook that was there before; g_seed keeps its last
// value.
class SeededSampling {
public:
    explicit SeededSampling(unsigned seed) : m_old(SetCrtSeedHook(&testSeed)) { g_seed = seed; }
    ~SeededSampling() { SetCrtSeedHook(m_old); }

private:
    CrtSeedHook m_old;
};

// The reference of the seal drawn unmoved, made once.
const CUVImage& sealReference() {
    // Built on first use and then shared by the tests. Because the card is drawn unmoved, the
    // offset found later equals the dx and dy of the card searched.
    static const CUVImage ref = [] {
        CImage plain = uvscenes::drawCard(uvscenes::sealMarks(), 0, 0);
        return uvscenes::referenceOf(plain, L"Seal", 5);
    }();
    return ref;
}

// The seal's reference with its point list rebuilt in blocks of 200: hits points of the ring's outer
// edge (which find a distinct peak at every level), then 200 - hits isolated points far from any mark
// (which never do) on the seal moved by a multiple of 4 pixels, so that levels 0 to 2 see the marks
// moved exactly. Sampled at strides of 5, 10 and 20 points, every level's grade is then hits / 200 or
// more, and exactly that at full resolution when hits is a multiple of 5 (at every level for a multiple
// of 20).
CUVImage worn(int hits, const wchar_t* name, int state) {
    // Works on a copy, so the shared reference keeps its own points.
    CUVImage ref = sealReference();
    std::vector<INT32> xs, ys;
    for (size_t i = 0; i < ref.m_xs.size(); ++i) {
        // Offsets from the ring's centre; comparing squares keeps only points more than 95 pixels
        // away, the outer edge.
        const int dx = ref.m_xs[i] - 505, dy = ref.m_ys[i] - 320;
        if (dx * dx + dy * dy > 95 * 95)
            xs.push_back(ref.m_xs[i]), ys.push_back(ref.m_ys[i]);
    }
    ref.m_xs.clear(), ref.m_ys.clear();
    size_t next = 0;
    for (int block = 0; block < 10; ++block) {
        // next runs on across the blocks and wraps, so edge points are reused when there are too
        // few. At least one edge point is needed, or the remainder would divide by zero, and hits
        // must lie between 0 and 200.
        for (int i = 0; i < hits; ++i, next = (next + 1) % xs.size()) {
            ref.m_xs.push_back(xs[next]);
            ref.m_ys.push_back(ys[next]);
        }
        for (int i = 0; i < 200 - hits; ++i) {
            // A grid of 12 columns and 5 rows, 24 pixels apart: x 60 to 324, y 500 to 596. It
            // holds 60 points, enough for hits = 140; with 135 the last five of the 65 fall on the
            // first ones again.
            ref.m_xs.push_back(60 + 24 * (i % 12));
            ref.m_ys.push_back(500 + 24 * (i / 12 % 5));
        }
    }
    ref.m_name = name;
    ref.m_state = state;
    return ref;
}

// MatchFind gets only the size of the image and none of its pixels; it matches against the
// contours that the segmentation has just left in the shared store. The segmentation therefore has
// to run first, on the same image.
int registerOn(const CUVImage& reference, CImage& uv, int offset[2], float& grade, CImage& work) {
    CImage planes[3];
    fnQuindle_UV_Segmentation(uv, planes, 0);
    CUVImage ref = reference;
    return ref.MatchFind(offset, uv.GetWidth(), uv.GetHeight(), work, grade);
}

} // namespace

TEST(UVRegistrationTest, MovedMarksRegisterWithinAPixel) {
    ASSERT_GT(sealReference().m_width, 0);
    // The seal's marks lie in the blue plane alone, index 2.
    EXPECT_TRUE(sealReference().m_bEmpty[0] && sealReference().m_bEmpty[1] && !sealReference().m_bEmpty[2]);
    struct Case {
        int dx, dy;
        unsigned seed;
    };
    // One move with three seeds shows that the result does not hang on which points are drawn; the
    // others vary direction and distance, including no move at all.
    const Case cases[] = {{37, -21, 1}, {37, -21, 2}, {37, -21, 99}, {-52, 33, 3}, {0, 0, 4}, {71, 12, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " seed " << c.seed);
        SeededSampling seeded(c.seed);
        CImage uv = uvscenes::drawCard(uvscenes::sealMarks(), c.dx, c.dy);
        int offset[2] = {-1, -1};
        float grade = 0;
        CImage work;
        ASSERT_EQ(registerOn(sealReference(), uv, offset, grade, work), 1);
        EXPECT_LE(std::abs(offset[0] - c.dx), 1);
        EXPECT_LE(std::abs(offset[1] - c.dy), 1);
        EXPECT_GE(grade, 0.7f);
        EXPECT_EQ(work.GetWidth(), uv.GetWidth());
        EXPECT_EQ(work.GetBitCount(), 8);
        // The same seed draws the same samples.
        int again[2];
        float gradeAgain = 0;
        ASSERT_EQ(registerOn(sealReference(), uv, again, gradeAgain, work), 1);
        EXPECT_EQ(again[0], offset[0]);
        EXPECT_EQ(again[1], offset[1]);
        // Exact equality is meant: with the same seed both runs take the same points.
        EXPECT_EQ(gradeAgain, grade);
    }
}

TEST(UVRegistrationTest, ImagesWithoutTheMarksDoNotRegister) {
    SeededSampling seeded(1);
    struct Case {
        const char* name;
        std::vector<uvscenes::Mark> marks;
    };
    const Case cases[] = {
        {"marks only within 30 pixels of the border", uvscenes::borderMarks()},
        {"another state's marks", uvscenes::barMarks()},
        {"no marks", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage uv = uvscenes::drawCard(c.marks, 0, 0);
        // Values other than zero, so the checks below prove that a refusal clears both the offset
        // and the grade.
        int offset[2] = {5, 5};
        float grade = 1;
        CImage work;
        EXPECT_EQ(registerOn(sealReference(), uv, offset, grade, work), 0);
        EXPECT_EQ(offset[0], 0);
        EXPECT_EQ(offset[1], 0);
        EXPECT_EQ(grade, 0.0f);
    }
}

TEST(UVRegistrationTest, TheGradeIsTheShareOfSampledPointsWithADistinctPeak) {
    SeededSampling seeded(3);
    // Multiples of 4, as the points of worn need: 36, -20 halves to 18, -10 and then to 9, -5
    // without a remainder.
    CImage uv = uvscenes::drawCard(uvscenes::sealMarks(), 36, -20);
    struct Case {
        int hits;
        float grade;
    };
    // At a stride of 5 each block of 200 gives 40 samples: 170 hits make 34 of 40, or 0.85, 145
    // make 29 of 40, or 0.725, and 140 make 28 of 40, which at 0.7 still registers.
    for (const Case& c : {Case{200, 1.0f}, Case{170, 0.85f}, Case{145, 0.725f}, Case{140, 0.7f}}) {
        SCOPED_TRACE(c.hits);
        int offset[2];
        float grade = 0;
        CImage work;
        ASSERT_EQ(registerOn(worn(c.hits, L"Worn", 1), uv, offset, grade, work), 1);
        EXPECT_EQ(grade, c.grade);
    }
    int offset[2];
    float grade = 0;
    CImage work;
    EXPECT_EQ(registerOn(worn(135, L"Worn", 1), uv, offset, grade, work), 0) << "0.675 is below 0.7";
}

class UVAuthenticationTest : public ::testing::Test {
protected:
    // The old path is read before it is replaced, so that TearDown can put it back; region 0 then
    // points to a bank file in the scratch folder.
    void SetUp() override {
        fnQuindle_Get_UVBank_FullName(0, m_old);
        CString path = m_dir.path("UsaUV.bin");
        fnQuindle_Set_UVBank_FullName(0, path);
        reset();
    }
    void TearDown() override {
        fnQuindle_Set_UVBank_FullName(0, m_old);
        reset();
    }
    // Emptying the list is not enough: the region mark must go back to -1 too, or the empty list
    // would still count as region 0's loaded bank.
    static void reset() {
        g_UVAuthenticate.DeleteAll();
        g_UVAuthenticate.m_loadedRegion = -1;
    }
    // Region 0's bank held in memory, as if loaded.
    static void holdBank(const std::vector<CUVImage>& refs) {
        reset();
        for (const CUVImage& r : refs)
            g_UVAuthenticate.Paste(const_cast<CUVImage*>(&r));
        // Set last, because reset has just put it to -1.
        g_UVAuthenticate.m_loadedRegion = 0;
    }
    ScratchDir m_dir;
    CString m_old;
    // Seeds every draw in these tests with 11, so that grades compared for a tie come from the
    // same sampling.
    SeededSampling m_seeded{11};
};

TEST_F(UVAuthenticationTest, EveryReferenceOfTheStateIsTriedFromTheBankFile) {
    CImage plain = uvscenes::drawCard(uvscenes::barMarks(), 0, 0);
    const CUVImage bars = uvscenes::referenceOf(plain, L"Bars", 3);
    // Bars goes in first, so a search over all states has to go past a reference that does not
    // match before it reaches the seal.
    for (const CUVImage* r : {&bars, &sealReference()})
        g_UVAuthenticate.Paste(const_cast<CUVImage*>(r));
    ASSERT_EQ(g_UVAuthenticate.CreateBank(0), 0);
    // Drops the references from memory, so the two counted after the searches can only have come
    // from the file.
    reset();

    CImage uv = uvscenes::drawCard(uvscenes::sealMarks(), 37, -21);
    struct Case {
        int state;
        int result;
        const wchar_t* name;
    };
    // State -1 searches every reference, 5 is the seal's own, 3 has only the bars, which are not
    // on this card, and 8 has no reference at all.
    for (const Case& c :
         {Case{-1, 5, L"Seal"}, Case{5, 5, L"Seal"}, Case{3, -1, L"None"}, Case{8, -1, L"None"}}) {
        SCOPED_TRACE(c.state);
        CString name = L"x";
        EXPECT_EQ(fnQuindle_AuthenticateState(uv, 0, c.state, name), c.result);
        EXPECT_EQ(name, CString(c.name));
    }
    EXPECT_EQ(g_UVAuthenticate.GetSize(), 2);

    CImage border = uvscenes::drawCard(uvscenes::borderMarks(), 0, 0);
    CString name;
    EXPECT_EQ(fnQuindle_AuthenticateState(border, 0, -1, name), -1);
    EXPECT_EQ(name, CString(L"None"));
}

TEST_F(UVAuthenticationTest, TheGreatestGradeWinsTheEarlierOnATieAndSevenTenthsIsNotEnough) {
    CImage uv = uvscenes::drawCard(uvscenes::sealMarks(), 36, -20);
    // The same points under another name and state give the same grade, which makes a true tie.
    CUVImage copy = sealReference();
    copy.m_name = L"Copy";
    copy.m_state = 4;
    struct Case {
        const char* name;
        std::vector<CUVImage> bank;
        int result;
        const wchar_t* found;
    };
    // In a tie the result follows the bank order: 4 when the copy is first, 5 when the seal is.
    // The limit here is stricter than in MatchFind: a grade of exactly 0.7 registers there but
    // does not authenticate.
    const Case cases[] = {
        {"the greater grade, though later", {worn(170, L"Worn", 1), sealReference()}, 5, L"Seal"},
        {"equal grades keep the earlier", {copy, sealReference()}, 4, L"Copy"},
        {"equal grades, the other order", {sealReference(), copy}, 5, L"Seal"},
        {"a best grade of exactly 0.7", {worn(140, L"Worn", 1)}, -1, L"None"},
        {"a best grade of 0.725", {worn(145, L"Worn", 1)}, 1, L"Worn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdBank(c.bank);
        CString name;
        EXPECT_EQ(g_UVAuthenticate.AuthenticateState(uv, 0, -1, name), c.result);
        EXPECT_EQ(name, CString(c.found));
    }
}

TEST_F(UVAuthenticationTest, RefusedImagesAndBanksGiveNone) {
    holdBank({sealReference()});
    CImage uv = uvscenes::drawCard(uvscenes::sealMarks(), 37, -21);
    CImage planes[3];
    fnQuindle_UV_Segmentation(uv, planes, 0);
    // The seal's contours are now in the store; their count, which must not be zero, is the mark
    // for telling whether a refused image touched it.
    const int spots = mainContours.nSpots[2];
    ASSERT_GT(spots, 0);

    // Neither depth leaves the store's earlier contours to be read as the image's.
    CImage bits1(uv.GetWidth(), uv.GetHeight(), 1), empty;
    for (CImage* img : {&bits1, &empty}) {
        CString name = L"x";
        EXPECT_EQ(g_UVAuthenticate.AuthenticateState(*img, 0, -1, name), -1);
        EXPECT_EQ(name, CString(L"None"));
        EXPECT_EQ(mainContours.nSpots[2], spots) << "the store is left alone";
    }
    CImage grey(uv.GetWidth(), uv.GetHeight(), 8);
    // An all-black 8-bit image is not turned away like the two above: it is segmented, which
    // replaces the seal's contours with none, so nothing is left to match.
    grey.Set(0);
    CString name;
    EXPECT_EQ(g_UVAuthenticate.AuthenticateState(grey, 0, -1, name), -1) << "buffer 2 still held the seal";
    EXPECT_EQ(mainContours.nSpots[2], 0);

    // Region 9 has no bank path; the held bank is dropped.
    name = L"x";
    EXPECT_EQ(fnQuindle_AuthenticateState(uv, 9, -1, name), -1);
    EXPECT_EQ(name, CString(L"None"));
    EXPECT_EQ(g_UVAuthenticate.m_status, kUVStatusName);
}

TEST(UVRegistrationTest, ANewReferenceDrawsTheStoresContours) {
    CImage uv = uvscenes::drawCard(uvscenes::sealMarks(), 0, 0);
    CImage planes[3];
    fnQuindle_UV_Segmentation(uv, planes, 0);
    CUVImage fresh;
    // The size is set by hand, because ImportContours takes no image, only the contours that the
    // segmentation left in the store.
    fresh.m_width = uv.GetWidth(), fresh.m_height = uv.GetHeight();
    ASSERT_EQ(fresh.ImportContours(), 1);
    CImage out;
    ASSERT_EQ(fresh.ExportToImage(out), 1);
    ASSERT_EQ(out.GetBitCount(), 24);
    int blue = 0, other = 0;
    for (int y = 0; y < out.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x) {
            const BYTE* px = out.GetPtrXY(x, y);
            // Pixels are stored blue, green, red, so byte 0 counts the drawn contours, and a value
            // in byte 1 or 2 would mean that another plane was drawn.
            blue += px[0] == 255;
            other += px[1] != 0 || px[2] != 0;
        }
    EXPECT_GT(blue, 1000) << "the contours of the blue plane";
    EXPECT_EQ(other, 0);
}
