// The pass store of the text builders: alignment of three readings, the Hebrew pair fix, distribution
// over segments and the narrow-space pass.
#include "ocr/PassMerge.h"

#include "QuindleIdentify.h"
#include "state/IdentifyGlobals.h"
#include "support/ScriptedOcrEngine.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// In the pairs that are fused, the first letter is zayin, vav or nun and the second nun or kaf;
// mem is the one letter they are misread from.
const uint16_t kZayin = 0x05D6, kVav = 0x05D5, kNun = 0x05E0, kKaf = 0x05DB, kMem = 0x05DE;

void setPasses(const std::vector<std::vector<OCR_RES>>& passes) {
    for (int q = 0; q < kPasses; ++q) {
        const std::vector<OCR_RES> none;
        const std::vector<OCR_RES>& p = q < static_cast<int>(passes.size()) ? passes[q] : none;
        // A pass without a list gets a count of 0, which hides the glyphs an earlier test left in
        // the global store.
        g_passStore.count[q] = static_cast<int>(p.size());
        std::copy(p.begin(), p.end(), g_passStore.glyphs[q]);
    }
}

// The builders' merge: the leftmost pass's record is aligned with the others until every pass is done.
std::vector<OCR_RES> mergePasses() {
    int cursors[kPasses] = {0, 0, 0};
    std::vector<OCR_RES> out;
    // Every step should use up at least one record, so the three passes can't need more steps than
    // this. The bound turns a cursor that stands still into a failed comparison instead of an
    // endless loop.
    for (int guard = 0; guard < 3 * kPassGlyphs; ++guard) {
        int p = -1;
        FindLeftmostPass(cursors, p);
        if (p < 0)
            break;
        int pass = -1, index = -1;
        AlignPasses(p, cursors, pass, index);
        if (pass < 0)
            break;
        // The record is read after AlignPasses, because the Hebrew pair fix may have just
        // rewritten it in the store.
        out.push_back(g_passStore.glyphs[pass][index]);
    }
    return out;
}

// Top and bottom are left to ScriptedGlyph, which gives 0 and 20, as the trace line checked
// further down shows.
OCR_RES g(wchar_t c, int l, int r, float conf = 0.9f) {
    return ScriptedGlyph(c, l, r, conf);
}

// A segment table of one segment per line rectangle, in pass 0 to 2.
struct Segments {
    // The vector gets its full size here and must not grow later: the global table keeps pointers
    // to its elements.
    explicit Segments(const std::vector<RECT>& lines) : areas(lines.size()) {
        ClearSegmentPasses();
        for (size_t s = 0; s < lines.size(); ++s) {
            areas[s].lineRect = lines[s];
            for (int q = 0; q < kPasses; ++q)
                g_segmentPasses.entries[s][q].area = &areas[s];
        }
    }
    // The areas die with this object, so the table has to drop its pointers to them.
    ~Segments() { ClearSegmentPasses(); }
    std::vector<AOI_INFO> areas;
};

} // namespace

TEST(PassMergeTest, MostConfidentReadingOfOnePlaceWins) {
    struct Case {
        const char* name;
        float c0, c1, c2;
        int pass;
    } cases[] = {{"the strictly highest", 0.9f, 0.8f, 0.95f, 2},
                 {"equal confidences keep the current pass", 0.9f, 0.9f, 0.9f, 0},
                 {"a later pass only when strictly higher", 0.7f, 0.9f, 0.9f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPasses({{g('B', 0, 9, c.c0)}, {g('8', 1, 10, c.c1)}, {g('E', 0, 9, c.c2)}});
        int cursors[kPasses] = {0, 0, 0};
        int p = -1;
        FindLeftmostPass(cursors, p);
        // Passes 0 and 2 both start at column 0; the tie goes to the lower pass.
        ASSERT_EQ(p, 0);
        int pass = -1, index = -1;
        AlignPasses(p, cursors, pass, index);
        EXPECT_EQ(pass, c.pass);
        EXPECT_EQ(index, 0);
        // The cursors of the losing passes move too. Otherwise their readings of the same place
        // would come out as further glyphs.
        EXPECT_EQ(cursors[0], 1);
        EXPECT_EQ(cursors[1], 1);
        EXPECT_EQ(cursors[2], 1);
        FindLeftmostPass(cursors, p);
        EXPECT_EQ(p, -1);
    }
}

TEST(PassMergeTest, RecordsOfOtherPassesThatOverlapLittleAreNotMatched) {
    // Pass 1 reads one glyph where pass 0 has two; the second overlaps pass 1's record by less than a
    // third and stays a glyph of its own.
    setPasses({{g('r', 0, 9, 0.9f), g('n', 12, 21, 0.9f)}, {g('m', 0, 13, 0.95f)}});
    // The r lies wholly under the m and loses to its 0.95. The n shares only columns 12 and 13
    // with it, 2 of its 10, so its cursor stays and the next step returns it.
    const std::vector<OCR_RES> merged = mergePasses();
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].code, 'm');
    EXPECT_EQ(merged[1].code, 'n');
}

TEST(PassMergeTest, HebrewPairOfOnePassBecomesTheMemOfAnother) {
    struct Case {
        const char* name;
        uint16_t a, b;
        float memConfidence;
        std::vector<uint16_t> merged;
    } cases[] = {
        {"zayin and nun, mem at 0.7", kZayin, kNun, 0.7f, {kMem}},
        {"vav and nun", kVav, kNun, 0.7f, {kMem}},
        {"nun and nun", kNun, kNun, 0.6f, {kMem}},
        {"zayin and kaf", kZayin, kKaf, 0.7f, {kMem}},
        {"mem at 0.5 leaves the two letters", kZayin, kNun, 0.5f, {kZayin, kNun}},
        {"another pair is not fused", kVav, kKaf, 0.9f, {kMem, kKaf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mem covers both letters. At 0.7 it is less certain than their 0.8 and would lose a
        // plain comparison, so a result of mem shows that the pair was fused. In the last case
        // nothing is fused: mem at 0.9 simply beats the vav, and the kaf is left over.
        setPasses({{g(c.a, 0, 9, 0.8f), g(c.b, 10, 19, 0.8f)}, {g(kMem, 0, 19, c.memConfidence)}});
        std::vector<uint16_t> codes;
        for (const OCR_RES& r : mergePasses())
            codes.push_back(r.code);
        EXPECT_EQ(codes, c.merged);
    }
}

TEST(PassMergeTest, PairSplitByAnotherPassIsFusedThere) {
    // The current pass reads mem, pass 1 zayin and nun under it: pass 1's pair becomes one mem spanning
    // both, and its cursor moves past both.
    setPasses({{g(kMem, 0, 19, 0.9f)}, {g(kZayin, 0, 9, 0.95f), g(kNun, 10, 19, 0.95f)}});
    int cursors[kPasses] = {0, 0, 0};
    int pass = -1, index = -1;
    // Called without FindLeftmostPass, to fix pass 0 as the current one.
    AlignPasses(0, cursors, pass, index);
    EXPECT_EQ(pass, 1);
    // Pass 1 wins with 0.95 against 0.9. The fused letter is kept in the second record of the
    // pair, so the index is 1 and not 0.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(g_passStore.glyphs[1][1].code, kMem);
    EXPECT_EQ(g_passStore.glyphs[1][1].left, 0);
    EXPECT_EQ(cursors[1], 2);
}

TEST(PassMergeTest, HebrewPairFixItself) {
    OCR_RES pair[2] = {g(kZayin, 0, 9), g(kNun, 10, 19)};
    EXPECT_TRUE(FixHebrewPair(pair, g(kMem, 0, 19, 0.6f)));
    // Only the second record changes: it takes the code of the mem and the left edge of the first.
    // The first stays a zayin, so a caller has to step over it.
    EXPECT_EQ(pair[1].code, kMem);
    EXPECT_EQ(pair[1].left, 0);
    EXPECT_EQ(pair[0].code, kZayin);
    OCR_RES latin[2] = {g('A', 0, 9), g(kNun, 10, 19)};
    EXPECT_FALSE(FixHebrewPair(latin, g(kMem, 0, 19, 0.9f)));
    // A valid pair alone is not enough; the third argument must be a mem. On refusal the records
    // keep their edges.
    OCR_RES notMem[2] = {g(kZayin, 0, 9), g(kNun, 10, 19)};
    EXPECT_FALSE(FixHebrewPair(notMem, g(kKaf, 0, 19, 0.9f)));
    EXPECT_EQ(notMem[1].left, 10);
}

TEST(PassMergeTest, SortByCentreAndCountNonSpace) {
    std::vector<OCR_RES> r = {g('C', 20, 29), g('A', 0, 9), g(' ', 10, 12), g('B', 13, 19)};
    // The centres are A 4.5, space 11, B 16 and C 24.5.
    SortByCentre(r.data(), 4);
    std::wstring order;
    for (const OCR_RES& x : r)
        order += static_cast<wchar_t>(x.code);
    EXPECT_EQ(order, L"A BC");
    EXPECT_EQ(CountNonSpace(r.data(), 4), 3);
    EXPECT_EQ(CountNonSpace(r.data(), 0), 0);
    EXPECT_EQ(CountNonSpace(nullptr, 4), 0);
}

TEST(PassMergeTest, DistributionPicksTheSegmentCoveringMostOfEachRecord) {
    // Two lines one above the other, rows 0 to 29 and 30 to 59, both ending at column 99.
    Segments seg({{0, 0, 99, 29}, {0, 30, 99, 59}});
    std::vector<OCR_RES> pass0 = {ScriptedGlyph('A', 0, 9, 0.9f, 2, 20),
                                  ScriptedGlyph('B', 12, 20, 0.9f, 35, 55),
                                  ScriptedGlyph(13, 0, 0, 1.0f, 0, 0),
                                  // Mostly in the second line.
                                  ScriptedGlyph('C', 30, 39, 0.9f, 25, 50),
                                  // In neither line.
                                  ScriptedGlyph('D', 200, 209, 0.9f, 2, 20)};
    // A pass may have a null pointer as long as its count is 0.
    OCR_RES* results[kPasses] = {pass0.data(), nullptr, nullptr};
    const int counts[kPasses] = {static_cast<int>(pass0.size()), 0, 0};
    // Scaling starts at this index. 99 lies beyond the five records, so none of them is scaled.
    const int firstNew[kPasses] = {99, 0, 0};
    DistributeToSegments(results, counts, firstNew, 2);
    const SegmentPass& a = g_segmentPasses.entries[0][0];
    const SegmentPass& b = g_segmentPasses.entries[1][0];
    ASSERT_EQ(a.count, 1);
    EXPECT_EQ(a.list[0].code, 'A');
    // C covers rows 25 to 50: 5 of them in the first line and 21 in the second. The record with
    // code 13 and D, whose column 200 is outside both lines, end up in no list.
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(b.list[0].code, 'B');
    EXPECT_EQ(b.list[1].code, 'C');
    EXPECT_EQ(b.needsSort, 0);
}

TEST(PassMergeTest, DistributionScalesNewRecordsAndDropsNarrowSpaces) {
    Segments seg({{0, 0, 199, 59}});
    // The scale is a global shared with other tests, so it is put back straight after the call,
    // before the results are checked.
    const int savedScale = g_nGliphsScale;
    g_nGliphsScale = 2;
    // Records from index 2 on are in glyph-scale pixels (half size).
    std::vector<OCR_RES> pass0 = {g('A', 0, 9),   g('B', 11, 20), g('C', 12, 16), g(' ', 16, 16),
                                  g('D', 17, 21), g(' ', 24, 26), g('-', 30, 34)};
    OCR_RES* results[kPasses] = {pass0.data(), nullptr, nullptr};
    const int counts[kPasses] = {static_cast<int>(pass0.size()), 0, 0};
    // A and B are already in full pixels; from C on, the coordinates are multiplied by 2.
    const int firstNew[kPasses] = {2, 0, 0};
    DistributeToSegments(results, counts, firstNew, 1);
    g_nGliphsScale = savedScale;
    const SegmentPass& e = g_segmentPasses.entries[0][0];
    std::wstring codes;
    for (int i = 0; i < e.count; ++i)
        codes += static_cast<wchar_t>(e.list[i].code);
    // The space between C and D (scaled: a gap of 3 against widths of 9) goes; the one before '-' (no
    // letter or digit) stays.
    EXPECT_EQ(codes, L"ABCD -");
    // C goes from 12 to 16 in the input and from 24 to 32 in the list: both edges are simply
    // doubled.
    EXPECT_EQ(e.list[2].left, 24);
    EXPECT_EQ(e.list[2].right, 32);
    EXPECT_EQ(pass0[2].left, 12); // the caller's records are not changed
}

TEST(PassMergeTest, SegmentListHoldsAtMost500Records) {
    Segments seg({{0, 0, 32000, 59}});
    std::vector<OCR_RES> pass1;
    // One record more than a list holds, on a pitch of 12. The last ends at 12 x 500 + 9 = 6,009,
    // well inside the segment, so only the limit can keep it out.
    for (int i = 0; i < 501; ++i)
        pass1.push_back(g('A' + i % 26, 12 * i, 12 * i + 9));
    OCR_RES* results[kPasses] = {nullptr, pass1.data(), nullptr};
    const int counts[kPasses] = {0, 501, 0};
    const int firstNew[kPasses] = {0, 501, 0};
    DistributeToSegments(results, counts, firstNew, 1);
    const SegmentPass& e = g_segmentPasses.entries[0][1];
    EXPECT_EQ(e.count, 500);
    // The first 500 are kept in order, and the last one is dropped.
    EXPECT_EQ(e.list[499].left, 12 * 499);
}

TEST(PassMergeTest, OverlappingNeighboursAreFlaggedOrCutApart) {
    // A and B share columns 8 to 10, c lies wholly inside B, and D touches nothing.
    std::vector<OCR_RES> pass0 = {g('A', 0, 10), g('B', 8, 20), g('c', 11, 15), g('D', 22, 30)};
    OCR_RES* results[kPasses] = {pass0.data(), nullptr, nullptr};
    const int counts[kPasses] = {4, 0, 0};
    const int firstNew[kPasses] = {4, 0, 0};
    {
        Segments seg({{0, 0, 99, 59}});
        DistributeToSegments(results, counts, firstNew, 1);
        // The plain distribution only flags the overlap and leaves the edges as they came.
        EXPECT_EQ(g_segmentPasses.entries[0][0].needsSort, 1);
        EXPECT_EQ(g_segmentPasses.entries[0][0].list[1].left, 8);
    }
    {
        // A new table empties the lists of the first block. The same input can be used again, as
        // its records were not changed.
        Segments seg({{0, 0, 99, 59}});
        TraceCapture trace;
        DistributeToSegmentsSplit(results, counts, firstNew, 1);
        const SegmentPass& e = g_segmentPasses.entries[0][0];
        // A and B are cut at (10 + 8) / 2 = 9; c lies inside B's right end and is sorted by its centre.
        ASSERT_EQ(e.count, 4);
        // The cut column 9 belongs to neither glyph: A ends at 8 and B starts at 10.
        EXPECT_EQ(e.list[0].right, 8);
        // B came before c, but after the cut its centre is (10 + 20) / 2 = 15 against 13 for c, so
        // the two change places.
        EXPECT_EQ(e.list[1].code, 'c');
        EXPECT_EQ(e.list[2].code, 'B');
        EXPECT_EQ(e.list[2].left, 10);
        EXPECT_EQ(e.needsSort, 0);
        EXPECT_TRUE(trace.contains("fld:  0 - Need sort !!\n"));
        EXPECT_TRUE(trace.contains("fld:  0 - After sort !!\n"));
        // This line belongs to the listing before the sort: B is still at index 1 with its edge
        // already cut, while afterwards it is at index 2. 042 is the code of B in hexadecimal.
        EXPECT_TRUE(trace.contains("   1) [  10,   0 -   20,  20] - 042  0.900000\n"));
    }
}

TEST(PassMergeTest, NarrowSpacesAreTakenOut) {
    // Six glyphs 10 wide on a pitch of 12 (gaps of 3), 20 high, then a space and two more glyphs after a
    // word gap W: the threshold is max(20 x 0.25, 3 x 2 + 1) = 7, and the space spans W + 1.
    auto line = [](int W, wchar_t before, wchar_t after) {
        std::vector<OCR_RES> r;
        for (int i = 0; i < 6; ++i)
            r.push_back(g(static_cast<wchar_t>('A' + i), 12 * i, 12 * i + 9));
        // The sixth glyph ends at column 69. Its code is replaced so that each case can choose the
        // kinds of character on both sides of the space.
        r.back().code = before;
        // For W = 0 the next glyph starts at 69, so max keeps the space from ending before it
        // begins.
        r.push_back(g(' ', 70, std::max(70, 69 + W)));
        r.push_back(g(after, 69 + W, 78 + W));
        // The last glyph follows at the usual pitch of 12, so W is the only unusual gap in the
        // line.
        r.push_back(g(after, 81 + W, 90 + W));
        return r;
    };
    struct Case {
        const char* name;
        int W;
        wchar_t before, after;
        bool removed;
    } cases[] = {
        {"a narrow gap between letters", 5, 'F', 'G', true},
        {"a space as wide as the threshold stays", 6, 'F', 'G', false},
        {"no word gap below the threshold: nothing is taken out", 7, 'F', 'G', false},
        {"between digits the limit is half the mean gap", 5, '1', '2', false},
        {"touching digits", 0, '1', '2', true},
        {"a letter and a digit keep their space", 0, 'F', '2', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<OCR_RES> pass0 = line(c.W, c.before, c.after);
        OCR_RES* results[kPasses] = {pass0.data(), nullptr, nullptr};
        const int counts[kPasses] = {static_cast<int>(pass0.size()), 0, 0};
        // The call changes the caller's records in place, so the old edges are saved first.
        const OCR_RES space = pass0[6];
        RemoveNarrowSpaces(results, counts);
        // A removed space stays in the array, as the counts can't change: it gets code 127 and
        // moves 10,000 columns to the right, out of the line. Between digits the limit is half the
        // mean gap of 3, or 1.5, so W = 5 keeps its space there and W = 0 loses it.
        EXPECT_EQ(pass0[6].code, c.removed ? 127 : 32);
        EXPECT_EQ(pass0[6].left, space.left + (c.removed ? 10000 : 0));
        EXPECT_EQ(pass0[6].right, space.right + (c.removed ? 10000 : 0));
    }
}

TEST(PassMergeTest, PassesOfFiveRecordsAreNeverMeasured) {
    // The space covers just column 21, yet it keeps its code, since a pass of five records is left
    // alone whatever its gaps are.
    std::vector<OCR_RES> p = {g('A', 0, 9), g('B', 11, 20), g(' ', 21, 21), g('C', 22, 31), g('D', 33, 42)};
    // Each pass has its own copy, because a change is made in the records themselves and would
    // otherwise show in all three.
    std::vector<OCR_RES> q = p, r = p;
    OCR_RES* results[kPasses] = {p.data(), q.data(), r.data()};
    const int counts[kPasses] = {5, 5, 5};
    RemoveNarrowSpaces(results, counts);
    EXPECT_EQ(p[2].code, ' ');
    EXPECT_EQ(q[2].code, ' ');
}
