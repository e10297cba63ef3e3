// The issuing state named by the MRZ lines read: an exact name at offset 0 or 1, the Taiwanese code read
// as Tunisian, visas, a near name confirmed by the nationality of the next line, and lines shorter than
// the places looked at; and the levelling of a wavy line of glyphs.
#include "documents/MrzLines.h"

#include "documents/MrzTextFixes.h"
#include "documents/PassportGlobals.h"
#include "identify/DocumentTemplates.h"

#include "CImage.h"
#include "QuindleDocuments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::wstring kLine1 = L"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
const std::wstring kLine2 = L"L898902C36UTO7408122F1204159ZE184226B<<<<<10";

class MrzLinesTest : public testing::Test {
protected:
    void SetUp() override {
        const wchar_t* names[] = {L"P<UTO", L"P<TUN", L"P<TWN", L"I<UTO", L"P<LONGER", L"VISA_CARD"};
        const int owners[] = {1, 3, 4, 5, 6, 0};
        for (int i = 0; i < 6; ++i) {
            g_MRZStateNames[i] = names[i];
            g_MRZStateNameOwners[i] = owners[i];
        }
        g_MRZStateNameCount = 6;
        g_MRZStateNamesReady = 1;
    }
    void TearDown() override {
        for (int i = 0; i < kMaxMRZStateNames; ++i)
            g_MRZStateNames[i].Empty(), g_MRZStateNameOwners[i] = 0;
        g_MRZStateNameCount = 0;
        g_MRZStateNamesReady = 0;
        setLines({});
        SetStateCode(nullptr);
    }
    static void setLines(const std::vector<std::wstring>& lines) {
        for (int k = 0; k < kMaxMRZTexts; ++k) {
            g_MRZTexts[k] = k < static_cast<int>(lines.size()) ? CString(lines[k].c_str()) : CString();
            g_MRZTextCopies[k].Empty();
        }
        for (int k = 0; k < kMaxMRZLines; ++k)
            g_MRZLines[k] = MRZ_LINE{{k, k, k}, 100 * k, 30};
        g_MRZLineCount = static_cast<int>(lines.size());
    }
    static std::wstring code() { return std::wstring(g_StateCode, 3); }
};

} // namespace

TEST_F(MrzLinesTest, AnExactNameAtOffset0Or1GivesItsOwnerAndCode) {
    for (const std::wstring& first : {kLine1, L"K" + kLine1.substr(0, 43)}) {
        setLines({first, kLine2});
        EXPECT_EQ(FindMRZStateCode(), 1) << first;
        EXPECT_EQ(code(), L"UTO");
        EXPECT_EQ(std::wstring(g_MRZTextCopies[0].GetString()), first);
    }
    // Digits of a name line read as letters first.
    setLines({L"P<UT0ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kLine2});
    EXPECT_EQ(FindMRZStateCode(), 1);
    EXPECT_EQ(std::wstring(g_MRZTexts[0].GetString()), kLine1);
    // At offset 2 the name is no longer exact; the next line still confirms it.
    setLines({L"KK" + kLine1.substr(0, 42), kLine2});
    EXPECT_EQ(FindMRZStateCode(), 1);
    EXPECT_EQ(code(), L"UTO");
}

TEST_F(MrzLinesTest, TunisiaWithTaiwanInTheSecondLineIsTaiwan) {
    setLines(
        {L"P<TUNCHEN<<MEI<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", L"A12345678<7TWN8001014F2501012<<<<<<<<<<<<<<02"});
    EXPECT_EQ(FindMRZStateCode(), 4);
    EXPECT_EQ(code(), L"TWN");
    // Without TWN in the second line the Tunisian name stands.
    setLines(
        {L"P<TUNCHEN<<MEI<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", L"A12345678<7TUN8001014F2501012<<<<<<<<<<<<<<02"});
    EXPECT_EQ(FindMRZStateCode(), 3);
    EXPECT_EQ(code(), L"TUN");
}

TEST_F(MrzLinesTest, AVisaLineReturnsMinus2AndDropsTheLinesAboveIt) {
    const std::wstring visa = L"VVUTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
    setLines({L"XXXX", visa, kLine2});
    EXPECT_EQ(FindMRZStateCode(), -2);
    ASSERT_EQ(g_MRZLineCount, 2);
    EXPECT_EQ(std::wstring(g_MRZTexts[0].GetString()), visa);
    EXPECT_EQ(g_MRZLines[0].centreY, 100);
    EXPECT_EQ(g_MRZLines[1].centreY, 200);
    EXPECT_EQ(code(), L"   ");

    // A 'V' line that does not count ends the search: a visa of two long lines, else nothing.
    setLines({L"V<UTO<<<<<<<<<<<<<<<<<<<<<<<<<", L"1234567890123456789012345678901234567"});
    EXPECT_EQ(FindMRZStateCode(), -1);
    EXPECT_EQ(g_MRZLineCount, 2);
}

TEST_F(MrzLinesTest, NearNamesNeedTheirCodeInTheNextLine) {
    // "P<UIO": T read as I, no exact name; UTO stands at places 10 to 12 of the next line.
    setLines({L"P<UIOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kLine2});
    EXPECT_EQ(FindMRZStateCode(), 1);
    EXPECT_EQ(code(), L"UTO");
    // Nor there: no state.
    setLines(
        {L"P<UIOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", L"L898902C36XXX7408122F1204159ZE184226B<<<<<10"});
    EXPECT_EQ(FindMRZStateCode(), -1);
    EXPECT_EQ(code(), L"   ");
    // A next line too short to hold the places looked at is read only within itself.
    setLines({L"P<UIOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", L"L8989"});
    EXPECT_EQ(FindMRZStateCode(), -1);
    // Short and empty lines, and no lines at all.
    for (const std::vector<std::wstring>& lines :
         std::vector<std::vector<std::wstring>>{{L""}, {L"P"}, {L"", L""}, {}}) {
        setLines(lines);
        EXPECT_EQ(FindMRZStateCode(), -1);
    }
}

namespace {

// Black blocks of 14 x 24 pixels at a pitch of 20, their tops riding a sine wave of 6 pixels.
CImage wavyLine(int glyphs) {
    CImage img(20 * glyphs + 20, 60, 8);
    img.Set(255);
    for (int g = 0; g < glyphs; ++g) {
        const int top = 18 + static_cast<int>(std::lround(6.0 * std::sin(g * 0.6)));
        for (int y = top; y < top + 24; ++y)
            for (int x = 10 + 20 * g; x < 24 + 20 * g; ++x)
                *img.GetPtrXY(x, y) = 0;
    }
    return img;
}

// The centre row of each column band of ink, left to right.
std::vector<int> glyphCentres(const CImage& img) {
    std::vector<int> centres;
    int top = -1, bottom = -1;
    for (int x = 0; x < img.GetWidth(); ++x) {
        int t = -1, b = -1;
        for (int y = 0; y < img.GetHeight(); ++y)
            if (*img.GetPtrXY(x, y) == 0)
                b = y, t = t < 0 ? y : t;
        if (t >= 0 && top < 0)
            top = t, bottom = b;
        if (t < 0 && top >= 0) {
            centres.push_back((top + bottom) / 2);
            top = -1;
        }
    }
    return centres;
}

} // namespace

TEST(MrzLineLevelTest, AWavyLineIsLevelledAndOtherDepthsAreLeft) {
    CImage img = wavyLine(12);
    ASSERT_EQ(glyphCentres(img).size(), 12u);
    fnQuindle_CentarlizeNonLinearLines(img, 0);
    const std::vector<int> centres = glyphCentres(img);
    ASSERT_EQ(centres.size(), 12u);
    for (int c : centres)
        EXPECT_EQ(c, centres[0]);
    EXPECT_NEAR(centres[0], 30, 1);

    // A lower glyph (a comma-like stroke of 6 rows) follows its in-range neighbours.
    CImage mixed = wavyLine(6);
    for (int y = 40; y < 46; ++y)
        for (int x = 130; x < 134; ++x)
            *mixed.GetPtrXY(x, y) = 0;
    fnQuindle_CentarlizeNonLinearLines(mixed, 0);
    EXPECT_EQ(glyphCentres(mixed).size(), 7u);

    CImage colour(40, 20, 24);
    colour.Set(0);
    const CImage before = colour;
    fnQuindle_CentarlizeNonLinearLines(colour, 0);
    EXPECT_EQ(std::memcmp(colour.GetBits(), before.GetBits(), colour.GetSize()), 0);
    CImage empty(30, 10, 8);
    empty.Set(255);
    fnQuindle_CentarlizeNonLinearLines(empty, 1); // no glyphs: nothing to level, no fault
    EXPECT_EQ(glyphCentres(empty).size(), 0u);
}

namespace {

MRZ_CANDIDATE candidate(int chain, int left, int right, int centreY, int height, float score = 0.1f) {
    return MRZ_CANDIDATE{chain, right - left + 1, height, left, right, centreY, 44, score, 0, 0};
}

void setCandidates(const std::vector<std::vector<MRZ_CANDIDATE>>& planes) {
    for (int p = 0; p < 3; ++p) {
        g_MRZCandidateCount[p] = 0;
        if (p < static_cast<int>(planes.size()))
            for (const MRZ_CANDIDATE& c : planes[p])
                g_MRZCandidates[p][g_MRZCandidateCount[p]++] = c;
    }
}

std::vector<int> chainsOf(int plane) {
    std::vector<int> out;
    for (int i = 0; i < g_MRZCandidateCount[plane]; ++i)
        out.push_back(g_MRZCandidates[plane][i].chain);
    return out;
}

} // namespace

TEST(MrzLineGroupingTest, ChainsOfThePlanesThatOverlapFormOneLine) {
    // Two lines seen in all three planes, the second plane a little lower; a stray chain in plane 2 far
    // to the right of nothing else.
    setCandidates({{candidate(10, 100, 1200, 700, 30), candidate(11, 100, 1200, 760, 30)},
                   {candidate(20, 110, 1190, 704, 30), candidate(21, 110, 1190, 764, 30)},
                   {candidate(30, 90, 1210, 698, 30), candidate(31, 90, 1210, 758, 30),
                    candidate(32, 1300, 1320, 500, 30)}});
    ASSERT_EQ(GroupMRZLines(), 3);
    EXPECT_EQ(g_MRZLineCount, 3);
    // Sorted top first: the stray line, then the two MRZ lines.
    EXPECT_EQ(g_MRZLines[0].chain[2], 32);
    EXPECT_EQ(g_MRZLines[0].chain[0], -1);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(g_MRZLines[k].chain[0], 9 + k);
        EXPECT_EQ(g_MRZLines[k].chain[1], 19 + k);
        EXPECT_EQ(g_MRZLines[k].chain[2], 29 + k);
        EXPECT_EQ(g_MRZLines[k].height, 31);
    }
    // The centre y ends as the middle of the last overlap.
    EXPECT_EQ(g_MRZLines[1].centreY, (698 - 15 + 700 + 15) / 2);

    // Eighteen candidates that overlap nothing fill the table exactly and go no further.
    std::vector<std::vector<MRZ_CANDIDATE>> apart(3);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < kMaxMRZCandidates; ++i)
            apart[p].push_back(candidate(100 * p + i, 100, 1200, 40 * (6 * p + i), 20));
    setCandidates(apart);
    ASSERT_EQ(GroupMRZLines(), kMaxMRZLines);
    for (int k = 0; k < kMaxMRZLines; ++k)
        EXPECT_EQ(g_MRZLines[k].centreY, 40 * k);
    g_MRZLineCount = 0;
}

TEST(MrzLineGroupingTest, FilteringDropsTallCandidatesPoorScoresAndLinesAboveTheZone) {
    // Plane 0: a tall title above two MRZ lines; plane 1: two good lines and two poor ones above;
    // plane 2: a lone line far above the two lines of the zone.
    setCandidates({{candidate(1, 100, 1200, 200, 200), candidate(2, 100, 1200, 700, 30),
                    candidate(3, 100, 1200, 760, 30)},
                   {candidate(11, 100, 1200, 300, 30, 0.6f), candidate(12, 100, 1200, 400, 30, 0.7f),
                    candidate(13, 100, 1200, 700, 30, 0.1f), candidate(14, 100, 1200, 760, 30, 0.2f)},
                   {candidate(21, 100, 1200, 300, 30), candidate(22, 100, 1200, 700, 30),
                    candidate(23, 100, 1200, 760, 30)}});
    FilterLineCandidates(880, 2);
    EXPECT_EQ(chainsOf(0), std::vector<int>({2, 3}));
    EXPECT_EQ(chainsOf(1), std::vector<int>({13, 14}));
    EXPECT_EQ(chainsOf(2), std::vector<int>({22, 23}));

    // Empty planes are left alone.
    setCandidates({});
    FilterLineCandidates(880, 2);
    EXPECT_EQ(g_MRZCandidateCount[0], 0);
}
