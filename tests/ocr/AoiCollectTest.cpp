// Candidate text areas: colour compatibility, line-measure consistency, growth, absorption, joining and
// splitting.
#include "ocr/SegmentLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void box(OCR_SEG_RESULTS& s, int l, int t, int r, int b, int glyphs = 0) {
    s.left = l, s.top = t, s.right = r, s.bottom = b;
    s.nGlyphs = glyphs;
}

struct Segments {
    explicit Segments(int n) : s(new OCR_SEG_RESULTS[n]) {}
    ~Segments() {
        // The tests set glyph counts without arrays.
        for (int i = 0; i < 64; ++i)
            s[i].nGlyphs = 0;
        delete[] s;
    }
    OCR_SEG_RESULTS* s;
};

} // namespace

TEST(AoiCollectTest, ColoursCompatible) {
    struct Case {
        BYTE a[4], b[4];
        bool expected;
    } cases[] = {
        {{3, 0, 0, 0}, {3, 200, 200, 200}, true},         // one class
        {{0, 0, 0, 0}, {4, 200, 0, 0}, true},             // black with dark blue
        {{1, 100, 100, 100}, {4, 110, 110, 120}, true},   // distance 500 < 700
        {{1, 100, 100, 100}, {4, 116, 100, 100}, true},   // distance 256
        {{1, 100, 100, 100}, {4, 120, 110, 110}, true},   // distance 600, a byte 20 apart
        {{4, 100, 100, 100}, {1, 130, 100, 100}, false},  // distance 900, bytes 30 apart
        {{8, 100, 100, 100}, {10, 110, 110, 110}, true},  // red with blue: bytes within 16
        {{8, 100, 100, 100}, {10, 120, 100, 100}, false}, // distance 400 does not count
        {{21, 0, 0, 0}, {1, 0, 0, 0}, true},              // from 21 up: bytes only
        {{21, 0, 0, 0}, {1, 40, 0, 0}, false},
        {{2, 0, 0, 0}, {8, 250, 250, 250}, true},  // dark red with red
        {{8, 0, 0, 0}, {0, 250, 250, 250}, false}, // red with black: bytes only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a[0]) << "/" << int(c.b[0]) << " " << int(c.b[1]));
        EXPECT_EQ(ColoursCompatible(c.a, c.b), c.expected);
    }
}

TEST(AoiCollectTest, LineMeasureConsistent) {
    Segments segs(64);
    struct Case {
        std::vector<float> measures;
        bool expected;
    } cases[] = {
        {{5.0f}, true},              // one member
        {{1.0f, 1.5f, 1.9f}, true},  // all level
        {{1.0f, 1.0f, 2.5f}, false}, // mean 1.0: 0 to 2.0
        {{1.9f, 1.9f, 2.3f}, true},  // mean 1.9: 0 to 2.375
        {{4.0f, 4.0f, 4.9f}, false}, // only level members are summed: 0 to 2.0
    };
    for (const Case& c : cases) {
        std::vector<BYTE> members;
        for (size_t k = 0; k < c.measures.size(); ++k) {
            segs.s[k].lineMeasure = c.measures[k];
            members.push_back(BYTE(k));
        }
        SCOPED_TRACE(c.measures.back());
        EXPECT_EQ(LineMeasureConsistent(segs.s, members.data(), int(members.size())), c.expected);
    }
}

TEST(AoiCollectTest, LinesOfOneColumnGrowIntoOneArea) {
    Segments segs(64);
    box(segs.s[0], 10, 10, 200, 30, 5);
    box(segs.s[1], 12, 34, 198, 54, 5);
    box(segs.s[2], 10, 58, 190, 78, 5);
    box(segs.s[3], 400, 10, 600, 30, 5); // another column
    for (int i = 0; i < 4; ++i)
        segs.s[i].textBottomOffset = 20.0f;
    RECT_AOI areas[8];
    const int n = fnQuindle_CollectAois(segs.s, 4, areas, 8);
    ASSERT_EQ(n, 3); // two text areas and the magnetic-ink area
    EXPECT_EQ(areas[0].nMembers, 3);
    EXPECT_EQ(areas[0].bottom, 78);
    EXPECT_EQ(areas[1].nMembers, 1);
    EXPECT_EQ(areas[2].flags, kAoiMicr);
    EXPECT_EQ(areas[2].right, 4);
}

TEST(AoiCollectTest, SeparationSplitsWhereTheSpacingChanges) {
    Segments segs(64);
    // Four lines 10 tall: gaps of 2, 2 then 30.
    box(segs.s[0], 0, 0, 100, 10);
    box(segs.s[1], 0, 12, 100, 22);
    box(segs.s[2], 0, 24, 100, 34);
    box(segs.s[3], 0, 64, 100, 74);
    RECT_AOI areas[8] = {};
    areas[0].nMembers = 4;
    for (int k = 0; k < 4; ++k)
        areas[0].members[k] = BYTE(k);
    areas[0].bottom = 74;
    areas[0].right = 100;
    EXPECT_EQ(fnQuindle_SeparateAois(areas, 1, 8, segs.s, 4), 2);
    EXPECT_EQ(areas[0].nMembers, 3);
    EXPECT_EQ(areas[0].bottom, 34);
    EXPECT_EQ(areas[1].nMembers, 1);
    EXPECT_EQ(areas[1].top, 64);
    // Three members are never split.
    RECT_AOI three[8] = {};
    three[0].nMembers = 3;
    three[0].members[0] = 1, three[0].members[1] = 2, three[0].members[2] = 3;
    EXPECT_EQ(fnQuindle_SeparateAois_New(three, 1, 8, segs.s, 4), 1);
    EXPECT_EQ(three[0].nMembers, 3);
}

TEST(AoiCollectTest, ConnectJoinsCoveredAreasOfOneKind) {
    RECT_AOI areas[4] = {};
    auto set = [](RECT_AOI& a, int l, int t, int r, int b, int member, uint32_t flags = 0) {
        a.left = l, a.top = t, a.right = r, a.bottom = b;
        a.nMembers = 1;
        a.members[0] = BYTE(member);
        a.flags = flags;
    };
    set(areas[0], 0, 0, 100, 50, 0);
    set(areas[1], 10, 10, 60, 40, 1);                 // inside the first
    set(areas[2], 20, 20, 70, 45, 2, kAoiSecondKind); // of the second kind
    EXPECT_EQ(fnQuindle_ConnectAois(areas, 3), 2);
    EXPECT_EQ(areas[0].nMembers, 2);
    EXPECT_EQ(areas[1].flags, kAoiSecondKind);
}

TEST(AoiCollectTest, SegmentsBeyondAMemberByteJoinNoArea) {
    const int n = 300;
    auto segs = std::make_unique<OCR_SEG_RESULTS[]>(n);
    for (int i = 0; i < n; ++i)
        box(segs[i], 1000 + 10 * i, 1000, 1005 + 10 * i, 1010); // far apart, one area each
    // Segment 256 lies right under segment 0, where it would join its area.
    box(segs[0], 10, 10, 200, 30, 5);
    box(segs[256], 12, 34, 198, 54, 5);
    segs[0].textBottomOffset = segs[256].textBottomOffset = 20.0f;
    std::vector<RECT_AOI> areas(n + 1);
    const int found = fnQuindle_CollectAois(segs.get(), n, areas.data(), n + 1);
    ASSERT_EQ(found, 257);
    EXPECT_EQ(areas[0].nMembers, 1);
    EXPECT_EQ(areas[0].bottom, 30);
    for (int i = 0; i < n; ++i)
        segs[i].nGlyphs = 0;
}
