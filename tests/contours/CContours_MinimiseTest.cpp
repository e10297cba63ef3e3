// Length minimisation of spot paths: the merge of step pairs into king's moves, the counting pass that
// drops an implied closing step, the length bounds, the flag, and the walk along joined spots.
#include "CContours.h"

#include "support/SpotFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace spot_fixtures;

namespace {

// Plain reference of one merge pass into a separate array, straight from the rule: a pair merges
// when its two steps add up to one non-zero 8-neighbour step and neither is a diagonal twice.
int stepDx(BYTE c) {
    // The default covers up and down as well as bytes that are no step at all, so a zero here does
    // not prove that the byte is a vertical move.
    switch (c) {
    case kCodeLeft:
    case kCodeUpLeft:
    case kCodeDownLeft:
        return -1;
    case kCodeRight:
    case kCodeUpRight:
    case kCodeDownRight:
        return 1;
    default:
        return 0;
    }
}
int stepDy(BYTE c) {
    switch (c) {
    case kCodeUp:
    case kCodeUpLeft:
    case kCodeUpRight:
        return -1;
    case kCodeDown:
    case kCodeDownLeft:
    case kCodeDownRight:
        return 1;
    default:
        return 0;
    }
}
bool isStep(BYTE c) {
    // The eight directions occupy 129 to 138 with a gap at 133 and 134, so a plain range check
    // would let two other bytes through.
    return c >= 129 && c <= 138 && c != 133 && c != 134;
}
BYTE refMerge(BYTE a, BYTE b) {
    // Zero means "no merge". Bytes that are not steps have to be refused first, because their
    // offsets read as 0, 0 and they would otherwise vanish into the step beside them.
    if (!isStep(a) || !isStep(b))
        return 0;
    const bool diagA = stepDx(a) && stepDy(a), diagB = stepDx(b) && stepDy(b);
    const int dx = stepDx(a) + stepDx(b), dy = stepDy(a) + stepDy(b);
    // Right and up add to (1, -1) and become up-right; up-right and down add to (1, 0) and become
    // right. Right and right reach two pixels, and left and right cancel out, so neither pair
    // merges.
    if ((diagA && diagB) || (dx == 0 && dy == 0) || std::abs(dx) > 1 || std::abs(dy) > 1)
        return 0;
    static const BYTE table[3][3] = {{kCodeUpLeft, kCodeUp, kCodeUpRight},
                                     {kCodeLeft, 0, kCodeRight},
                                     {kCodeDownLeft, kCodeDown, kCodeDownRight}};
    return table[dy + 1][dx + 1];
}
std::vector<BYTE> refPass(const std::vector<BYTE>& src) {
    std::vector<BYTE> out;
    size_t k = 0;
    while (k < src.size()) {
        // The pass is greedy from left to right and a merged step is not looked at again until the
        // next pass. DDDRRRUUULLL therefore turns into DD3R9U7LL, nine codes, where 3, 9 and 7 are
        // the diagonals down-right, up-right and up-left.
        if (k + 1 < src.size() && refMerge(src[k], src[k + 1])) {
            out.push_back(refMerge(src[k], src[k + 1]));
            k += 2;
        } else {
            out.push_back(src[k]);
            ++k;
        }
    }
    return out;
}
std::vector<BYTE> refCount(const std::vector<BYTE>& m) {
    std::vector<BYTE> out;
    int dx = 0, dy = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        out.push_back(m[i]);
        dx += stepDx(m[i]);
        dy += stepDy(m[i]);
        // The test can first succeed after the last but one code, so at most one code is dropped.
        // In DD3R9U7LL the first eight codes end at (1, 0), next to the start, so the final L is
        // implied and left out. An open path that ends further away keeps all its codes.
        if (i + 2 >= m.size() && std::abs(dx) <= 1 && std::abs(dy) <= 1)
            break;
    }
    return out;
}

struct Counts {
    int horz, vert, diagDown, diagUp;
};

void expectCounts(const SPOT_INFO& s, Counts c) {
    EXPECT_EQ(s.nHorz, c.horz);
    EXPECT_EQ(s.nVert, c.vert);
    EXPECT_EQ(s.nDiagDown, c.diagDown);
    EXPECT_EQ(s.nDiagUp, c.diagUp);
}

} // namespace

TEST(CContoursMinimiseTest, SquaresAndOpenPathUnderBothOperations) {
    struct Case {
        const char* name;
        const char* path;
        bool repeated; // Minimaize_Contours_Length_New
        const char* expected;
        Counts counts;
    };
    // Up-left and down-right count together as nDiagDown, up-right and down-left as nDiagUp:
    // DD3R9U7L has R and L horizontal, D, D and U vertical, 3 and 7 down, 9 up. The counts
    // describe the shortened path, after the implied step is gone.
    const Case cases[] = {
        // 2 x 2 square: the final left step is implied, the path already ends next to its start.
        {"2x2 square, one pass", "DDRRUULL", false, "D397", {0, 1, 2, 1}},
        {"3x3 square, one pass", "DDDRRRUUULLL", false, "DD3R9U7L", {2, 3, 2, 1}},
        {"3x3 square, repeated", "DDDRRRUUULLL", true, "DD3R9U7L", {2, 3, 2, 1}},
        {"open path, one pass", "DRUURRRRR", false, "3U9RRRR", {4, 1, 1, 1}},
        // The second pass merges the first diagonal with the up step after it.
        {"open path, repeated", "DRUURRRRR", true, "R9RRRR", {5, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        const int heapUsed = [&] {
            addRawSpot(*store, 0, 10, 10, codes(c.path));
            return store->heapInd[0];
        }();
        SPOT_INFO& s = store->pSpots[0][0];
        int endX0, endY0;
        // The end point has to be taken before the call, since the path is rewritten in place.
        walkEnd(s, endX0, endY0);
        if (c.repeated)
            store->Minimaize_Contours_Length_New(0, 0);
        else
            store->Minimaize_Contours_Length(0, 0);
        EXPECT_EQ(pathOf(s), codes(c.expected));
        EXPECT_EQ(s.PathLen, codes(c.expected).size());
        expectCounts(s, c.counts);
        EXPECT_TRUE(s.Flags & SF_MINIMISED);
        EXPECT_EQ(s.StartX, 10);
        EXPECT_EQ(s.StartY, 10);
        EXPECT_EQ(store->heapInd[0], heapUsed) << "the path is shortened in place";
        // Only open paths keep their end point; a closed one may lose its last step and stop a
        // pixel short. The choice hangs on the word "open" in the case name, so a new open case
        // needs it too.
        if (std::string(c.name).find("open") != std::string::npos) {
            int endX, endY;
            walkEnd(s, endX, endY);
            EXPECT_EQ(endX, endX0);
            EXPECT_EQ(endY, endY0);
            EXPECT_EQ(endX - 10, 6);
            EXPECT_EQ(endY - 10, -1);
        }
    }
}

TEST(CContoursMinimiseTest, LengthBoundsOnlyFlag) {
    struct Case {
        const char* name;
        size_t codes;
        bool repeated;
    };
    // Five and eight are the longest lengths left alone at the lower end: the random test below
    // expects six codes to be processed by the single pass and nine by the repeated one.
    const Case cases[] = {
        {"5 codes, one pass", 5, false},
        {"100,000 codes, one pass", 100000, false},
        {"8 codes, repeated", 8, true},
        {"100,000 codes, repeated", 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        // Alternating right and down steps would merge everywhere if the path were shortened.
        std::vector<BYTE> path(c.codes);
        for (size_t i = 0; i < path.size(); ++i)
            path[i] = (i & 1) ? kCodeDown : kCodeRight;
        addRawSpot(*store, 0, 5, 5, path);
        SPOT_INFO& s = store->pSpots[0][0];
        // A marker value: if it survives, the step counts were not rewritten for a path outside
        // the bounds.
        s.nHorz = 77;
        if (c.repeated)
            store->Minimaize_Contours_Length_New(0, 0);
        else
            store->Minimaize_Contours_Length(0, 0);
        EXPECT_EQ(pathOf(s), path);
        EXPECT_EQ(s.nHorz, 77);
        EXPECT_TRUE(s.Flags & SF_MINIMISED);
    }
}

TEST(CContoursMinimiseTest, FlaggedSpotIsLeftAlone) {
    auto store = makeStore();
    addRawSpot(*store, 0, 3, 3, codes("DDDRRRUUULLL"));
    SPOT_INFO& s = store->pSpots[0][0];
    s.Flags |= SF_MINIMISED;
    store->Minimaize_Contours_Length(0, 0);
    store->Minimaize_Contours_Length_New(0, 0);
    EXPECT_EQ(pathOf(s), codes("DDDRRRUUULLL"));

    // A second minimisation of a minimised path changes nothing either.
    addRawSpot(*store, 0, 3, 3, codes("DRUURRRRR"));
    // The first call gives 3U9RRRR and sets the flag. Without the flag the repeated operation
    // would go on to merge 3 and U into R and arrive at R9RRRR.
    store->Minimaize_Contours_Length(0, 1);
    store->Minimaize_Contours_Length(0, 1);
    store->Minimaize_Contours_Length_New(0, 1);
    EXPECT_EQ(pathOf(store->pSpots[0][1]), codes("3U9RRRR"));
}

TEST(CContoursMinimiseTest, BytesOtherThanStepsAreCarriedOverUncounted) {
    auto store = makeStore();
    // Nine codes in all, just enough for the repeated operation. The byte 200 keeps its place and
    // separates the steps on either side, and only the R before the U merges, into 9. Eight bytes
    // remain, of which seven are counted.
    std::vector<BYTE> path = codes("DD");
    path.push_back(200);
    const std::vector<BYTE> tail = codes("RRRUUU");
    path.insert(path.end(), tail.begin(), tail.end());
    addRawSpot(*store, 0, 20, 20, path);
    store->Minimaize_Contours_Length_New(0, 0);
    std::vector<BYTE> expected = codes("DD");
    expected.push_back(200);
    const std::vector<BYTE> rest = codes("RR9UU");
    expected.insert(expected.end(), rest.begin(), rest.end());
    const SPOT_INFO& s = store->pSpots[0][0];
    EXPECT_EQ(pathOf(s), expected);
    expectCounts(s, {2, 4, 0, 1});
    EXPECT_EQ(s.nHorz + s.nVert + s.nDiagDown + s.nDiagUp, static_cast<int>(s.PathLen) - 1);
}

TEST(CContoursMinimiseTest, InPlacePassesMatchSeparateBufferReference) {
    std::mt19937 rng(12345);
    const BYTE alphabet[] = {kCodeLeft,    kCodeRight,    kCodeUp,        kCodeDown,    kCodeUpLeft,
                             kCodeUpRight, kCodeDownLeft, kCodeDownRight, kCodeSaddle1, 7};
    auto store = makeStore();
    for (int trial = 0; trial < 300; ++trial) {
        // The fixed seed gives the same paths on each run, so a failing trial number can be
        // reproduced.
        SCOPED_TRACE(trial);
        const size_t n = 6 + rng() % 200;
        std::vector<BYTE> path(n);
        for (BYTE& b : path)
            b = alphabet[rng() % (trial % 3 == 0 ? 10 : 4)];
        // Clearing the buffer makes the two new spots numbers 0 and 1 again. Each operation gets
        // its own copy, because it overwrites the path.
        store->Heap_Clear(0);
        addRawSpot(*store, 0, 100, 100, path);
        addRawSpot(*store, 0, 100, 100, path);
        store->Minimaize_Contours_Length(0, 0);
        store->Minimaize_Contours_Length_New(0, 1);

        EXPECT_EQ(pathOf(store->pSpots[0][0]), refCount(refPass(path)));
        std::vector<BYTE> repeated = path;
        // Shorter paths are left untouched by the repeated operation, so the reference must skip
        // the closing-step rule for them as well.
        if (n >= 9) {
            for (;;) {
                std::vector<BYTE> next = refPass(repeated);
                // Each merge shortens the path by one code, so an unchanged length means nothing
                // merged and further passes would not help. The closing step is judged once, after
                // the last pass.
                if (next.size() >= repeated.size())
                    break;
                repeated = next;
            }
            repeated = refCount(repeated);
        }
        EXPECT_EQ(pathOf(store->pSpots[0][1]), repeated);
    }
}

TEST(CContoursMinimiseTest, NewerOperationFollowsEndLinksForLevelSpots) {
    struct Case {
        const char* name;
        int level;
        bool aLinked; // spot a leads on to spot b
        bool expected[3];
    };
    // The expected values follow the walk: spot 0, then spot 2 (called a), then spot 1 (b). Level
    // limits how many spots are visited, counting the first, and a missing end link stops the walk
    // sooner, as with level 5 where only two are reached.
    const Case cases[] = {
        {"level 3", 3, true, {true, true, true}},
        {"level 2", 2, true, {true, true, false}},
        {"level 5, a has no end link", 5, false, {true, true, false}},
        {"level 2, a has no end link", 2, false, {true, true, false}},
        {"level 1", 1, true, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore();
        // The sequence runs spot 0 -> spot 2 -> spot 1, so the walk is not the index order.
        for (int i = 0; i < 3; ++i)
            addRawSpot(*store, 0, 10, 10, codes("DDDRRRUUULLL"));
        SPOT_INFO* s = store->pSpots[0];
        s[0].Level = static_cast<UINT16>(c.level);
        s[0].EndLink = 2;
        s[2].EndLink = c.aLinked ? 1 : -1;
        // This closes the ring, so with level 3 it is the level and not a missing link that ends
        // the walk.
        s[1].EndLink = 0;
        store->Minimaize_Contours_Length_New(0, 0);
        EXPECT_EQ((s[0].Flags & SF_MINIMISED) != 0, c.expected[0]);
        EXPECT_EQ((s[2].Flags & SF_MINIMISED) != 0, c.expected[1]);
        EXPECT_EQ((s[1].Flags & SF_MINIMISED) != 0, c.expected[2]);
        EXPECT_EQ(s[0].EndLink, 2) << "links stay for spots with a level";
    }
}

TEST(CContoursMinimiseTest, LevelZeroDropsBothLinksEvenWhenMinimised) {
    auto store = makeStore();
    addRawSpot(*store, 0, 10, 10, codes("DDDRRRUUULLL"));
    addRawSpot(*store, 0, 10, 10, codes("DDDRRRUUULLL"));
    SPOT_INFO* s = store->pSpots[0];
    s[0].EndLink = 1;
    s[0].StartLink = 1;
    s[1].EndLink = 0;
    s[1].StartLink = 0;
    // Spot 1 is flagged beforehand to show that the links are reset even though its path is then
    // skipped; its length stays 12 while spot 0 goes down to 8.
    s[1].Flags |= SF_MINIMISED;
    store->Minimaize_Contours_Length_New(0, 0);
    store->Minimaize_Contours_Length_New(0, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s[i].EndLink, -1);
        EXPECT_EQ(s[i].StartLink, -1);
    }
    EXPECT_EQ(s[0].PathLen, 8u);
    EXPECT_EQ(s[1].PathLen, 12u) << "already flagged: only the links change";
}

TEST(CContoursMinimiseTest, LongJoinedSequenceAndLinksOutOfRange) {
    auto store = makeStore();
    const int n = 300; // longer than any fixed list of joined spots
    for (int i = 0; i < n; ++i)
        addRawSpot(*store, 0, 10, 10, codes("DDDRRRUUULLL"));
    SPOT_INFO* s = store->pSpots[0];
    for (int i = 0; i < n; ++i)
        s[i].EndLink = static_cast<INT16>(i + 1 < n ? i + 1 : 0); // a closed ring
    // The level equals the ring size, so the walk has to visit each spot exactly once before the
    // last link leads back to spot 0.
    s[0].Level = n;
    store->Minimaize_Contours_Length_New(0, 0);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(s[i].PathLen, 8u) << i;

    // A link past the spot count ends the walk instead of reading a record that is not there.
    auto other = makeStore();
    addRawSpot(*other, 0, 10, 10, codes("DDDRRRUUULLL"));
    other->pSpots[0][0].Level = 4;
    other->pSpots[0][0].EndLink = 3999;
    other->Minimaize_Contours_Length_New(0, 0);
    EXPECT_EQ(other->pSpots[0][0].PathLen, 8u);
    // Spot 7, spot -1 and buffer 9 do not exist here. Nothing is checked afterwards: the calls
    // only have to return without touching memory outside the store.
    other->Minimaize_Contours_Length_New(0, 7);
    other->Minimaize_Contours_Length(0, -1);
    other->Minimaize_Contours_Length(9, 0);
}

TEST(CContoursMinimiseTest, AllSpotsOfABuffer) {
    auto store = makeStore();
    addRawSpot(*store, 1, 10, 10, codes("DDDRRRUUULLL"));
    addRawSpot(*store, 1, 30, 10, codes("DRUURRRRR"));
    addRawSpot(*store, 1, 50, 10, codes("DDRRUULL"));
    // The results are those of the repeated operation: the open path reaches R9RRRR rather than
    // 3U9RRRR, and the eight-code square is too short for it and stays as it was, though still
    // flagged.
    store->Minimize_All_Spots(1);
    const SPOT_INFO* s = store->pSpots[1];
    EXPECT_EQ(pathOf(s[0]), codes("DD3R9U7L"));
    EXPECT_EQ(pathOf(s[1]), codes("R9RRRR"));
    EXPECT_EQ(pathOf(s[2]), codes("DDRRUULL"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s[i].Flags & SF_MINIMISED);
}
