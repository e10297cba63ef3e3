// Tag candidates: a dot over a letter, two dots, a mark too strong to be a tag, the full table, a mark
// below the base line, the decomposed-character check, and the whole output of the search over a printed
// page under the rules of every state that has rules of its own.
#include "CContours.h"

#include "ChainLocFixtures.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"
#include "QuindleFilters.h"
#include "imaging/edges/KeptImages.h"
#include "support/OutputDigest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace chainloc_fixtures;

namespace {

class TagCandidatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_detectTags.ClearTags();
        m_group = g_docGroup, m_state = g_docState;
        g_docGroup = 0, g_docState = 3; // a state without rules of its own
        store = makeStore();
        factory = std::make_unique<SpotFactory>(*store, 0);
        store->Clear_TagsCandidate();
        img = CImage(200, 100, 24);
        img.Set(220);
    }
    void TearDown() override {
        g_detectTags.ClearTags();
        g_docGroup = m_group, g_docState = m_state;
    }

    // A letter on (l, 30)-(l + 10, 50) and spots with straight direction functions (dots by shape).
    int letter(int l, float grad = 100) { return spot(l, 30, l + 10, 50, grad); }
    int spot(int l, int t, int r, int b, float grad = 100) {
        const int i = factory->rect(l, t, r, b, kOuter, grad);
        SPOT_INFO& s = factory->spot(i);
        s.Level = 1;
        for (int k = 0; k < 64; ++k)
            s.DirAngles[k] = k * 5.625f;
        return i;
    }
    void find(bool above = true, bool below = false) {
        RECT field{10, 28, 190, 52};
        store->Find_RectTagsCandidate(0, 5, img, above, below, field, 30, 50, false, 30);
    }
    unsigned upTag(int s) { return (store->pSpots[0][s].Flags & SF_UPTAG) >> 16; }

    std::unique_ptr<CContours> store;
    std::unique_ptr<SpotFactory> factory;
    CImage img;
    int m_group = -1, m_state = -1;
};

} // namespace

TEST_F(TagCandidatesTest, OneDotOverALetter) {
    const int l = letter(20);
    const int d = spot(24, 24, 26, 26);
    find();
    ASSERT_EQ(store->nTagCands, 1);
    EXPECT_EQ(store->tagCands[0].Kind, kTagDot);
    EXPECT_EQ(store->tagCands[0].MarkSpot, d);
    EXPECT_EQ(store->tagCands[0].CharSpot, l);
    EXPECT_EQ(store->tagCands[0].Box[0], 23);
    EXPECT_EQ(store->tagCands[0].Box[3], 27);
    ASSERT_EQ(g_detectTags.GetCount(), 1);
    const TAG_INFO& t = g_detectTags.GetTags()[0];
    EXPECT_EQ(t.kind, kTagDot);
    EXPECT_EQ(t.box.bottom, 26 + 30); // reaches 30 pixels below the dot
    EXPECT_EQ(t.fieldId, 5);
    EXPECT_EQ(t.spot, d);
    EXPECT_EQ(upTag(d), 1u);
}

TEST_F(TagCandidatesTest, TwoDotsOverOneLetter) {
    letter(20);
    const int d1 = spot(21, 24, 23, 26), d2 = spot(27, 24, 29, 26);
    find();
    ASSERT_EQ(store->nTagCands, 2);
    EXPECT_EQ(upTag(d1), 2u);
    EXPECT_EQ(upTag(d2), 2u);
    // The pair pass meets the pair twice and adds one tag each time, spots exchanged.
    ASSERT_EQ(g_detectTags.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g_detectTags.GetTags()[i].kind, kTagDiaeresis);
        EXPECT_EQ(g_detectTags.GetTags()[i].box.left, 21);
        EXPECT_EQ(g_detectTags.GetTags()[i].box.right, 29);
        EXPECT_EQ(g_detectTags.GetTags()[i].box.bottom, 50); // clipped to the base line
    }
    EXPECT_EQ(g_detectTags.GetTags()[0].spot, d1);
    EXPECT_EQ(g_detectTags.GetTags()[1].spot, d2);
}

TEST_F(TagCandidatesTest, ContrastUnlikeTheLetterIsNoTag) {
    struct Case {
        const char* name;
        float markGrad;
        int expected;
    };
    const Case cases[] = {{"similar", 120, 1}, {"2.5 times stronger", 250, 0}, {"a third", 33, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        letter(20, 100);
        spot(24, 24, 26, 26, c.markGrad);
        find();
        EXPECT_EQ(store->nTagCands, c.expected);
    }
}

TEST_F(TagCandidatesTest, FullTableRecordsNoMoreButFlagsTheSpot) {
    letter(20);
    const int d = spot(24, 24, 26, 26);
    store->nTagCands = CContours::kMaxTagCands;
    find();
    EXPECT_EQ(store->nTagCands, CContours::kMaxTagCands);
    EXPECT_EQ(upTag(d), 1u);
    EXPECT_EQ(g_detectTags.GetCount(), 0);
}

TEST_F(TagCandidatesTest, NeitherSideChangesNothing) {
    letter(20);
    spot(24, 24, 26, 26);
    find(false, false);
    EXPECT_EQ(store->nTagCands, 0);
    EXPECT_EQ(store->nLowTagCands, 0);
    EXPECT_EQ(g_detectTags.GetCount(), 0);
}

TEST_F(TagCandidatesTest, CedillaBelowTheBaseLine) {
    letter(20);
    const int c = spot(23, 52, 26, 56);
    find(false, true);
    ASSERT_EQ(store->nLowTagCands, 1);
    EXPECT_EQ(store->lowTagCands[0].Kind, kTagSetAside);
    EXPECT_EQ((store->pSpots[0][c].Flags & SF_LOWTAG) >> 19, 3u);
    ASSERT_EQ(g_detectTags.GetCount(), 1);
    const TAG_INFO& t = g_detectTags.GetTags()[0];
    EXPECT_EQ(t.kind, kTagSetAside);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(t.flag, 1);
    // The letter passes find it as a mark below the letter.
    const RECT ch{20, 30, 30, 50};
    EXPECT_TRUE(g_detectTags.HasMarkBelow(&ch, -1, false));
}

TEST_F(TagCandidatesTest, DecomposedCharacter) {
    const int big = letter(20), inner = spot(22, 32, 28, 40), mark = spot(23, 34, 25, 36);
    store->tagCands[0] = {0, kTagAcute, static_cast<UINT16>(mark), static_cast<UINT16>(inner), {}};
    store->nTagCands = 1;
    // The earlier pair lies inside the new letter's box: withdrawn.
    int kind = kTagAcute;
    store->bCheckForDecomposedChar(store->pSpots[0], big, spot(24, 20, 26, 22), kind);
    EXPECT_EQ(kind, kTagAcute);
    EXPECT_EQ(store->tagCands[0].Kind, 0);
    // A new mark inside an earlier letter's box is part of it.
    store->tagCands[0] = {0, kTagAcute, static_cast<UINT16>(mark), static_cast<UINT16>(big), {}};
    store->bCheckForDecomposedChar(store->pSpots[0], inner, mark, kind);
    EXPECT_EQ(kind, 0);
}

namespace {

// A printed image through the character location of its lines (spots and chains of one buffer), kept
// so that every case starts from the same spots: their records and their chain codes, which the search
// shortens in place.
class PageSpots {
public:
    bool load(const std::string& path) {
        if (!std::filesystem::exists(path))
            return false;
        CImage page;
        if (!page.ImportFile(std::wstring(path.begin(), path.end()).c_str()) || !page.ColorToGray())
            return false;
        g_docGroup = 0, g_docState = 3, g_passportState = -1;
        g_detectTags.ClearTags();
        img = page;
        CImage grad, edges;
        mainContours.ReInitializMem(4000, 1024);
        fnQuindle_LocateCharsViaGradOptimized(img, grad, edges, nullptr, false, false);
        buf = g_curLayer;
        const int n = mainContours.nSpots[buf];
        spots.assign(mainContours.pSpots[buf], mainContours.pSpots[buf] + n);
        for (const SPOT_INFO& s : spots)
            paths.emplace_back(s.pPath, s.pPath + (s.pPath ? s.PathLen : 0));
        return n > 0;
    }
    void restore() const {
        std::copy(spots.begin(), spots.end(), mainContours.pSpots[buf]);
        for (size_t i = 0; i < spots.size(); ++i)
            std::copy(paths[i].begin(), paths[i].end(), spots[i].pPath);
        mainContours.nSpots[buf] = static_cast<INT32>(spots.size());
        mainContours.Clear_TagsCandidate();
        g_detectTags.ClearTags();
    }

    CImage img;
    int buf = 0;
    std::vector<SPOT_INFO> spots;
    std::vector<std::vector<BYTE>> paths;
};

// Both candidate tables and every tag handed to the store.
void addSearchOutput(OutputDigest& d) {
    auto table = [&](int n, const TAG_CANDIDATE* t) {
        d.add(n);
        for (int e = 0; e < n; ++e) {
            d.add(t[e].bufN), d.add(t[e].Kind), d.add(t[e].MarkSpot), d.add(t[e].CharSpot);
            for (INT16 v : t[e].Box)
                d.add(v);
        }
    };
    table(mainContours.nTagCands, mainContours.tagCands);
    table(mainContours.nLowTagCands, mainContours.lowTagCands);
    d.add(g_detectTags.GetCount());
    for (int t = 0; t < g_detectTags.GetCount(); ++t) {
        const TAG_INFO& g = g_detectTags.GetTags()[t];
        d.add(g.box.left), d.add(g.box.top), d.add(g.box.right), d.add(g.box.bottom);
        d.add(g.kind), d.add(g.active), d.add(g.flag), d.add(g.bufN), d.add(g.fieldId), d.add(g.spot),
            d.add(g.spot2);
    }
}

// The two tag fields and the path length of every spot.
void addSpotOutput(OutputDigest& d, int buf) {
    for (int i = 0; i < mainContours.nSpots[buf]; ++i) {
        const SPOT_INFO& s = mainContours.pSpots[buf][i];
        d.add(s.Flags & (SF_UPTAG | SF_LOWTAG | SF_MINIMISED));
        d.add(s.PathLen);
    }
}

} // namespace

// The search of every line of the page, above and below, with and without the top-line test and the
// chain top, under each state whose rules differ (in the passport group with another current state
// beside it). The expected outputs hold the search's whole result on real print: any change in a state's
// rules, in the order of the steps or in what is written shows as another output. States with the same
// rules (32 and 39) give the same output.
TEST(TagCandidatesPageTest, WholeOutputOfEveryStateHolds) {
    struct Case {
        int group, state, current;
        int tags;        // tags handed to the store over all searches
        uint64_t output; // digest of the tables, the tags and the spots' tag fields
    };
    const Case cases[] = {
        {0, 3, 3, 75, 0x1bf999176b2162e1ull},     {0, 2, 2, 75, 0xabb42f93b9bbd8e1ull},
        {0, 4, 4, 10, 0x1a660bdb4c18607full},     {0, 5, 5, 75, 0x0522e595a5c96c8bull},
        {0, 7, 7, 77, 0xd32c00e0187d8b25ull},     {0, 8, 8, 93, 0xa92169de1306cc71ull},
        {0, 9, 9, 75, 0xf93b692558378a4cull},     {0, 14, 14, 75, 0x9e671bd5b50b1281ull},
        {0, 15, 15, 71, 0x75f1c6a6e99aa931ull},   {0, 18, 18, 75, 0x6a88da29c540e2b1ull},
        {0, 21, 21, 75, 0x59be2e5eacf6ab61ull},   {0, 25, 25, 75, 0x59dce5dc04dc4b51ull},
        {0, 28, 28, 77, 0xd0748e9fd2abd893ull},   {0, 30, 30, 66, 0xed100378cff8e693ull},
        {0, 32, 32, 75, 0x6c028f6b2d657181ull},   {0, 34, 34, 75, 0x2c4281bf5e17e9b7ull},
        {0, 35, 35, 69, 0x0ec973dab27145f5ull},   {0, 36, 36, 59, 0x700aca67797d5d61ull},
        {0, 37, 37, 61, 0x4fd599a2c6653fb9ull},   {0, 39, 39, 75, 0x6c028f6b2d657181ull},
        {0, 40, 40, 81, 0xb80d580b9f5d6124ull},   {0, 41, 41, 75, 0x37aea9dedf0e6d3dull},
        {0, 42, 42, 77, 0xa6da3fbb8aa8484eull},   {0, 43, 43, 70, 0x2b799b8f404c6a52ull},
        {0, 44, 44, 76, 0x32804db45a16c67dull},   {0, 45, 45, 81, 0x1aaa710ed8bcf01dull},
        {10, 3, 2, 86, 0x59a8a7c9716f1727ull},    {10, 2, 4, 111, 0xeefa286016a29ee5ull},
        {10, 4, 5, 10, 0x1a660bdb4c18607full},    {10, 5, 7, 59, 0xdb5e3cf7c80a32aaull},
        {10, 7, 8, 86, 0xe9725fe0261b1cf7ull},    {10, 8, 9, 86, 0x59a8a7c9716f1727ull},
        {10, 9, 14, 81, 0xe936375b0982b646ull},   {10, 14, 15, 86, 0x81831be80b461fefull},
        {10, 15, 18, 81, 0x4389a60d22444af4ull},  {10, 18, 21, 86, 0x8bbc30855581fbcfull},
        {10, 21, 25, 86, 0x91e6a3906850df87ull},  {10, 25, 28, 66, 0x983d525da540a4c4ull},
        {10, 28, 30, 86, 0x247184a4aa330276ull},  {10, 30, 32, 59, 0x9ea6f473b3ad4042ull},
        {10, 32, 34, 86, 0xdb5a9fbe5ab8bc3eull},  {10, 34, 35, 66, 0xff96193db582e008ull},
        {10, 35, 36, 62, 0x6937b160e112cbd1ull},  {10, 36, 37, 63, 0x3ac083696c5aade9ull},
        {10, 37, 39, 71, 0x948ba8b5c33d7972ull},  {10, 39, 40, 86, 0x98e73eb28459a0adull},
        {10, 40, 41, 103, 0x7fbb72461f3f77a1ull}, {10, 41, 42, 86, 0x56340fb89b2cdaf7ull},
        {10, 42, 43, 59, 0x9e6ecbb2d36f7d6cull},  {10, 43, 44, 67, 0x99edd3270954a0f5ull},
        {10, 44, 45, 91, 0x41665185deb828a8ull},  {10, 45, 3, 86, 0xe9725fe0261b1cf7ull},
    };
    const int group = g_docGroup, state = g_docState, passport = g_passportState;
    const std::string images[] = {QUINDLE_SHARED_DATA_DIR "/pages/eurotext.tif"};
    constexpr int kCases = static_cast<int>(std::size(cases));
    OutputDigest digests[kCases];
    int tags[kCases] = {};
    for (const std::string& image : images) {
        PageSpots page;
        if (!page.load(image)) {
            g_docGroup = group, g_docState = state, g_passportState = passport;
            GTEST_SKIP() << "no " << image << " in the shared data";
        }
        SCOPED_TRACE(image);
        CHAIN_INFO* chains = mainContours.pChains[page.buf];
        ASSERT_NE(chains, nullptr);
        for (int n = 0; n < kCases; ++n) {
            const Case& c = cases[n];
            page.restore();
            g_docGroup = c.group, g_docState = c.current, g_passportState = c.group == 10 ? c.state : -1;
            // Each line is searched with its reference top moved up and down (the position bands of the
            // states), with and without the top-line test, and with the chain top at the line's box, at
            // the reference top and absent; the tables and the store are emptied after each search.
            struct Variant {
                int shift;
                bool topLineTest;
                int chainTop; // 0: the line's box, 1: the reference top, 2: none
            };
            const Variant variants[] = {{0, false, 0},  {-4, false, 1}, {4, true, 0},
                                        {-8, false, 2}, {8, true, 1},   {-12, true, 0}};
            int lines = 0;
            for (int k = std::max(mainContours.firstChain[page.buf], 0); k < mainContours.nChains[page.buf];
                 ++k) {
                const CHAIN_INFO& ch = chains[k];
                if (ch.Stat != kChainValid)
                    continue;
                ++lines;
                for (const Variant& v : variants) {
                    RECT box{ch.Left, ch.Top, ch.Right, ch.Bottom};
                    const int top = static_cast<int>(ch.TopModeYAtCenter + 0.5f) + v.shift;
                    const int chainTop = v.chainTop == 0 ? ch.Top : v.chainTop == 1 ? top : -1;
                    CImage img(page.img);
                    mainContours.Find_RectTagsCandidate(page.buf, k, img, true, true, box, top,
                                                        static_cast<int>(ch.BotModeYAtCenter + 0.5f),
                                                        v.topLineTest, chainTop);
                    addSearchOutput(digests[n]);
                    tags[n] += g_detectTags.GetCount();
                    mainContours.Clear_TagsCandidate();
                    g_detectTags.ClearTags();
                }
            }
            ASSERT_GT(lines, 5);
            addSpotOutput(digests[n], page.buf);
        }
    }
    int marked = 0;
    for (int n = 0; n < kCases; ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.state) + "/" +
                     std::to_string(c.current));
        EXPECT_EQ(tags[n], c.tags);
        EXPECT_EQ(digests[n].h, c.output);
        marked += tags[n] > 0;
    }
    EXPECT_EQ(marked, static_cast<int>(std::size(cases))) << "a state found no mark on the page";
    g_docGroup = group, g_docState = state, g_passportState = passport;
    g_detectTags.ClearTags();
}
