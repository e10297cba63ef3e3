// The template location run on drawn cards: its guards (bit depth, resolution, tilt rule, selection mode,
// segmentation-only mode, segmentation mode 3, the one slope re-rotation) and a full run that selects
// the drawn template, fits its lines and publishes the results.
#include "QuindleIdentify.h"

#include "CStatesId.h"
#include "contours/TraceCapture.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "identify/LocateRun.h"
#include "identify/LocateRunGlobals.h"
#include "identify/MatcherLines.h"
#include "state/IdentifyGlobals.h"
#include "support/MatcherFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using matcher_fixtures::MatcherScope;
using matcher_fixtures::TemplateSet;
using quindle::identify::g_lastLocateRun;
using quindle::identify::kSegmentationOnly;

namespace {

// A white card of 1011 x 638 at 300 DPI with four dark text lines; their boxes are the fields of the
// template that drawnState makes.
struct DrawnLine {
    // The text is drawn into box, and field names the template field that is expected to find it.
    const wchar_t* text;
    RECT box;
    const wchar_t* field;
};
const DrawnLine kLines[] = {
    {L"SMITH JOHN", {380, 120, 760, 160}, L"LastName"},
    {L"123456789", {380, 220, 700, 260}, L"DocumentNumber"},
    {L"01 02 1990", {380, 320, 700, 360}, L"Birthdate"},
    {L"UTOPIA CITY", {380, 420, 800, 460}, L"PlaceOfBirth"},
};

// dx and dy move the lines but not the template fields, which come from the unshifted card. The
// larger width and height make room for such a shift.
CImage drawnCard(int bits = 24, int dx = 0, int dy = 0, int width = 1011, int height = 638) {
    CImage card(width, height, 24);
    card.Set(255);
    for (const DrawnLine& l : kLines) {
        const RECT at{l.box.left + dx, l.box.top + dy, l.box.right + dx, l.box.bottom + dy};
        card.AddText(l.text, at, 0, 0x202020, 36);
    }
    card.SetDPI(300, 300);
    // The text is drawn in colour and converted afterwards. Any value of bits other than 8 leaves
    // the card at 24 bits.
    if (bits == 8)
        card.ColorToGray();
    return card;
}

// The box of the dark pixels that the drawing of line l put into its rectangle.
RECT inkBox(const DrawnLine& l) {
    // Measuring the drawn pixels, instead of using the layout box, ties the fields to the font
    // rendering of the machine that runs the test.
    CImage card = drawnCard();
    // The start values lie outside the card on the wrong sides, so the first dark pixel sets all
    // four edges. With no dark pixel, left stays greater than right. The edges are inclusive.
    RECT ink{10000, 10000, -1, -1};
    for (int y = l.box.top; y <= l.box.bottom; ++y)
        for (int x = l.box.left; x <= l.box.right; ++x)
            if (card.GetPtrXY(x, y)[0] < 128) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.right = std::max<LONG>(ink.right, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.bottom = std::max<LONG>(ink.bottom, y);
            }
    return ink;
}

// One state of one template whose fields are the ink boxes of the drawn lines, each an anchor.
struct DrawnState {
    TemplateSet set{1};
    // segMode goes into Param3 and fitMode into Param4. Tests that only look at the preparation of
    // the image pass segMode 3, which grades no plane and selects nothing.
    explicit DrawnState(const wchar_t* name = L"Utopia", int segMode = 2, int fitMode = 1, UINT16 flags = 0) {
        STATES_LIST_ITEM& s = *set.state();
        CTemplateMem().CopyText(s.Name, name, kTemplateStringChars);
        s.Param1 = 90;
        s.Param2 = 0;
        s.Param3 = segMode;
        s.Param4 = fitMode;
        s.Flags = flags;
        for (const DrawnLine& l : kLines) {
            // Each call draws a whole card again, so building one state costs four drawings.
            const RECT r = inkBox(l);
            FIELD_INFO& f = set.field(0, r.left, r.top, r.right, r.bottom, 7, l.field);
            f.Anchor = 1;
            f.ChainMatch = 1;
        }
    }
    STATES_LIST_ITEM* state() { return set.state(); }
};

// The globals a run reads, as at load, and put back afterwards.
struct RunScope {
    // As a member, the matcher scope is built before the first reset and destroyed after the last
    // one, so both resets run while it is in force.
    MatcherScope matcher;
    RunScope() { reset(); }
    ~RunScope() { reset(); }
    static void reset() {
        // A connected device allows the slope rotation, so a value left from one case would change
        // the result of the next.
        g_nConnectedDevice = 0;
        g_nMachineType = 0;
        g_bTemplateInMemory = false;
        g_nPicFrameMode = 0;
        fnQuindle_Init_AOIs();
        ResetLastTemplateInfo(&g_LastTemplateInfo);
    }
};

void addOneArea() {
    // Plants one area, so that the count after a run tells whether the run cleared the table (0)
    // or left it alone (1).
    CImage field(4, 4, 8), colour(4, 4, 24);
    fnQuindle_Add_AOI(RECT{0, 0, 3, 3}, 0, 0, L"/r/Name.bmp", L"Name", L"A", 0, 0, 0.0f, field, colour, 1.0f,
                      0, nullptr);
}

} // namespace

TEST(DoLocateTemplateTest, SelectionModeFromTheStateFlags) {
    struct Case {
        UINT16 flags;
        int mode;
    };
    // Mode 1 is the default when neither bit is set. 0x10 alone gives 0, and 0x20 gives 2 whether
    // or not 0x10 is set with it.
    const Case cases[] = {{0x00, 1}, {0x10, 0}, {0x20, 2}, {0x30, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(quindle::identify::selectionModeOf(c.flags), c.mode);
    }
}

TEST(DoLocateTemplateTest, ResolutionAndTiltGuards) {
    struct Case {
        const char* name;
        int dpi;
        int wantDpi;
    };
    // 296 is 4 away from 300 and stays; 311 is 11 away and is replaced.
    const Case cases[] = {
        {"200 becomes 300", 200, 300}, {"296 is kept", 296, 296}, {"311 becomes 300", 311, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st(L"Utopia", 3);
        CImage card = drawnCard();
        card.SetDPI(c.dpi, c.dpi);
        DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
        int x = 0, y = 0;
        card.GetDPI(x, y);
        EXPECT_EQ(x, c.wantDpi);
        EXPECT_EQ(y, c.wantDpi);
        // The globals keep the resolution the caller handed in, not the normalised one: for the
        // first case they hold 200 while the card now says 300.
        EXPECT_EQ(g_nInputDpiX, c.dpi);
        EXPECT_EQ(g_nInputDpiY, c.dpi);
    }
}

TEST(DoLocateTemplateTest, TheRunStopsOnAnImageThatIsNot24BitsUnlessSpanish) {
    struct Case {
        const char* name;
        const wchar_t* state;
        bool reached;
    };
    const Case cases[] = {{"grey card", L"Utopia", false}, {"grey Spanish card", L"SpainPolice", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st(c.state, 3);
        addOneArea();
        // An area and two indices of 4 stand for the leftovers of an earlier card. They have to be
        // gone even when the run stops at the bit depth.
        g_LastTemplateInfo.index = 4;
        GlobalIdClass.m_publishedIndex = 4;
        CImage card = drawnCard(8);
        DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
        EXPECT_EQ(g_lastLocateRun.reachedSegmentation, c.reached);
        EXPECT_TRUE(g_bTemplateProcess);
        // Nothing of an earlier card is left for this one.
        EXPECT_EQ(g_nAoiCount, 0);
        EXPECT_EQ(g_LastTemplateInfo.index, -1);
        // The validation after the run must not take the earlier card's template for this one.
        EXPECT_EQ(GlobalIdClass.m_publishedIndex, -1);
        if (c.reached) {
            EXPECT_EQ(card.GetBitCount(), 24);
            // The drawn card is 1011 x 638, so an odd number of quarter turns makes the old height
            // the new width.
            EXPECT_EQ(card.GetWidth(), 638); // three quarter turns
            EXPECT_EQ(g_nPicFrameMode, 5);
        }
    }
}

TEST(DoLocateTemplateTest, SegmentationOnlyAndModeThreeGradeNothingAndKeepTheAreas) {
    struct Case {
        const char* name;
        // segMode is stored in the state, while mode is passed as an argument of the run.
        int segMode, mode;
        int segmentations, graded;
        bool areasKept;
    };
    const Case cases[] = {
        {"segmentation only", 2, kSegmentationOnly, 1, 3, true},
        {"segmentation mode 3", 3, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st(L"Utopia", c.segMode);
        addOneArea();
        CImage card = drawnCard();
        DoLocateTemplate(card, st.state(), 0, 0, c.mode, nullptr, nullptr);
        // Both runs segment once and select nothing, but they differ in the rest: segmentation
        // only still grades three planes and leaves the planted area, while segmentation mode 3
        // grades none and clears it.
        EXPECT_EQ(g_lastLocateRun.segmentations, c.segmentations);
        EXPECT_EQ(g_lastLocateRun.planesGraded, c.graded);
        EXPECT_EQ(g_nAoiCount, c.areasKept ? 1 : 0);
        EXPECT_EQ(g_lastLocateRun.selected, -1);
    }
}

TEST(DoLocateTemplateTest, TheDrawnTemplateIsSelectedAndItsLinesFitted) {
    RunScope scope;
    DrawnState st;
    CImage card = drawnCard();
    TraceCapture trace;
    DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
    // The remaining checks read what a selection publishes, so the test ends here without one and
    // prints the captured trace.
    ASSERT_EQ(g_lastLocateRun.selected, 0) << trace.text();
    EXPECT_EQ(g_LastTemplateInfo.index, 0);
    EXPECT_EQ(GlobalIdClass.m_publishedIndex, 0);
    // The fields were measured on an identical card, so the offset should be zero; 3 pixels are
    // allowed for the fit.
    EXPECT_NEAR(GlobalIdClass.m_dx, 0, 3);
    EXPECT_NEAR(GlobalIdClass.m_dy, 0, 3);
    // Every field has a matched line inside it.
    GlobalIdClass.ResetMatchResults();
    int plane = 0, level = 0, n = 0;
    RECT box{};
    FIELD_INFO* field = nullptr;
    CHAIN_INFO* line = nullptr;
    CString name;
    while (GlobalIdClass.GetNextMatchedField(&plane, &box, &field, &line, name, &level) >= 0) {
        SCOPED_TRACE(std::wstring(name.GetString()).size());
        // The two checks together ask for a horizontal overlap of line and field; neither needs to
        // contain the other.
        EXPECT_GE(box.right, field->Left);
        EXPECT_LE(box.left, field->Right);
        ++n;
    }
    // One match for each entry of kLines.
    EXPECT_EQ(n, 4);
}

TEST(DoLocateTemplateTest, ASmallTiltIsStoredButNotCorrected) {
    struct Case {
        int width;
        float deg;
        bool rotates;
    };
    // 600 x tan 0.2 x 0.5 = 1.05 pixels; 1011 x tan 0.2 x 0.5 = 1.76.
    const Case cases[] = {{600, 0.2f, false}, {1011, 0.2f, true}, {600, -0.3f, true}, {600, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.deg));
        // The function takes the tangent, not degrees, and ignores its sign: -0.3 degrees on 600
        // pixels moves the ends by 1.57 and rotates, while 1.05 does not.
        EXPECT_EQ(quindle::identify::tiltRotates(c.width, std::tan(c.deg * 3.14159265f / 180.0f)), c.rotates);
    }
}

TEST(DoLocateTemplateTest, TheOffsetOfAShiftedCardIsFound) {
    RunScope scope;
    DrawnState st;
    // The lines move 20 right and 15 down on a larger card, while the fields stay where the
    // unshifted card has them. A positive offset therefore means that the card lies right of and
    // below the template.
    CImage card = drawnCard(24, 20, 15, 1100, 700);
    DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
    ASSERT_EQ(g_lastLocateRun.selected, 0);
    EXPECT_NEAR(GlobalIdClass.m_dx, 20, 3);
    EXPECT_NEAR(GlobalIdClass.m_dy, 15, 3);
}

TEST(DoLocateTemplateTest, TheSlopeOfTheLinesTurnsTheCardOnceAtMost) {
    struct Case {
        const char* name;
        UINT32 firstTemplateFlags;
        int device;
        int segmentations;
    };
    // Either bit 0 of the first template's flags or a connected device is enough to allow the
    // turn. The count is 2 when the card is segmented again after it, and a second turn would make
    // it 3.
    const Case cases[] = {
        {"allowed by the first template", 0x1, 0, 2},
        {"allowed by the device", 0x0, 1, 2},
        {"not allowed", 0x0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st;
        st.set[0].Flags = c.firstTemplateFlags;
        g_nConnectedDevice = c.device;
        CImage card = drawnCard();
        card.Rotate(3.0f);
        DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
        EXPECT_EQ(g_lastLocateRun.segmentations, c.segmentations);
        if (c.segmentations == 2) {
            // Only the size of the angle is checked, not its direction. The card was turned by 3
            // degrees, so the correction must exceed half of that.
            EXPECT_GT(std::fabs(g_lastLocateRun.slopeRotationDeg), 1.5f);
            EXPECT_EQ(g_lastLocateRun.selected, 0);
        }
    }
}

TEST(DoLocateTemplateTest, TheInfraredImageGoesIntoTheRedBandWhenTheStateAsksForIt) {
    struct Case {
        const char* name;
        UINT16 flags;
        bool copied;
        UINT16 flagsAfter;
    };
    // Bit 8 asks for the copy. Alone it works for one run and is cleared in the caller's state;
    // with bit 9 beside it both bits stay, and the next run copies again.
    const Case cases[] = {
        {"bit 8 set, bit 9 clear", 0x0100, true, 0x0000},
        {"bits 8 and 9 set", 0x0300, true, 0x0300},
        {"bit 8 clear", 0x0000, false, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st(L"Utopia", 2, 1, c.flags);
        CImage card = drawnCard();
        // The value 77 differs from the white card's 255, so planes 0 and 1 differ at a background
        // pixel only if the infrared went into plane 0.
        CImage ir(1011, 638, 8);
        ir.Set(77);
        DoLocateTemplate(card, st.state(), 0, 0, 0, &ir, nullptr);
        // The red plane the segmentation worked on carries the infrared; the card handed back is the
        // working copy taken before the copy.
        EXPECT_EQ(g_bandImg[0].GetPtrXY(5, 5)[0] != g_bandImg[1].GetPtrXY(5, 5)[0], c.copied);
        // Byte 2 is red in the pixel order, the one that would show 77 if the copy reached the
        // caller's card.
        EXPECT_EQ(card.GetPtrXY(5, 5)[2], 255);
        EXPECT_EQ(card.GetPtrXY(5, 5)[1], 255);
        EXPECT_EQ(st.state()->Flags, c.flagsAfter);
    }
}

TEST(DoLocateTemplateTest, AnInMemoryRunLeavesTheMatcherOnTheCallersTemplates) {
    RunScope scope;
    DrawnState st;
    g_bTemplateInMemory = true;
    CImage card = drawnCard();
    fnQuindle_LocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
    g_bTemplateInMemory = false;
    EXPECT_EQ(g_lastLocateRun.selected, 0);
    // The matcher holds the address of the caller's templates, not a copy, so the state has to
    // outlive the use of these pointers.
    EXPECT_EQ(GlobalIdClass.m_pTemplates, st.state()->Templates);
    EXPECT_EQ(GlobalIdClass.m_nTemplates, 1);
    EXPECT_EQ(GlobalIdClass.m_publishedIndex, 0);
    EXPECT_EQ(GlobalIdClass.m_publishedTemplate, &st.state()->Templates[0]);
}

TEST(DoLocateTemplateTest, AMeasuredTiltIsStoredAsItsTangentAndCorrectedOnlyWhenItMovesTheEnds) {
    struct Case {
        const char* name;
        int width;
        float deg;
        bool rotated;
    };
    const Case cases[] = {{"0.2 degrees on 600 pixels", 600, 0.2f, false},
                          {"1 degree on 600 pixels", 600, 1.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st(L"Utopia", 3);
        // A light card on a dark scanner bed, turned by the angle.
        CImage scan(c.width, 420, 24);
        scan.Set(20);
        // Rows 40 to 379 become light from x = 30 on, leaving 30 dark pixels on both sides: a
        // width of 600 gives 540 light pixels, or 1620 bytes per row.
        for (int y = 40; y < 380; ++y)
            std::memset(scan.GetPtrXY(30, y), 225, static_cast<size_t>(c.width - 60) * 3);
        scan.Rotate(c.deg, 20, 1.0f);
        scan.SetDPI(300, 300);
        DoLocateTemplate(scan, st.state(), 0, 1, 0, nullptr, nullptr);
        // The sign is dropped, and the measured angle may be off by 0.15 degrees.
        EXPECT_NEAR(std::fabs(g_lastLocateRun.tiltDeg), c.deg, 0.15f);
        // The tangent is stored whether or not the image is turned. By the rule of half the width,
        // 0.2 degrees moves the ends by about 1.05 pixels and is left, while 1 degree moves them
        // by about 5.2 and is corrected.
        EXPECT_FLOAT_EQ(g_fIdFineAngle, std::tan(g_lastLocateRun.tiltDeg * 3.14159265f / 180.0f));
        EXPECT_EQ(g_lastLocateRun.tiltRotated, c.rotated);
    }
}

TEST(DoLocateTemplateTest, TheSelectedTemplateMaySmoothTheImageAfterTheFit) {
    struct Case {
        const char* name;
        UINT32 flags;
    };
    const Case cases[] = {{"no post-fit work", 0x0}, {"bit 2 smooths the planes into the image", 0x4}};
    // Kept outside the loop, because the planes of both runs are compared after it.
    CImage planes[2];
    for (int k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        RunScope scope;
        DrawnState st;
        // These are the flags of the template, which apply once it is selected, not the flags of
        // the state.
        st.set[0].Flags = c.flags;
        CImage card = drawnCard();
        const CImage before(card);
        DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
        ASSERT_EQ(g_lastLocateRun.selected, 0);
        // A copy is needed here, since the next run fills the global band images again.
        planes[k] = g_bandImg[1];
        // The fields are cut from the smoothed image; the card handed back is the working copy.
        EXPECT_EQ(std::memcmp(card.GetBits(), before.GetBits(), card.GetSize()), 0);
    }
    // The comparison below uses the first plane's size for both buffers, so unequal sizes must end
    // the test first.
    ASSERT_EQ(planes[0].GetSize(), planes[1].GetSize());
    EXPECT_NE(std::memcmp(planes[0].GetBits(), planes[1].GetBits(), planes[0].GetSize()), 0);
}

TEST(DoLocateTemplateTest, BadInputEndsTheRunQuietly) {
    RunScope scope;
    DrawnState st;
    CImage empty;
    DoLocateTemplate(empty, st.state(), 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(g_lastLocateRun.selected, -1);
    CImage tiny(1, 1, 24);
    // A card of one pixel also serves as its own infrared image.
    DoLocateTemplate(tiny, st.state(), 1, 1, 0, &tiny, nullptr);
    EXPECT_EQ(g_lastLocateRun.selected, -1);
    EXPECT_EQ(g_nAoiCount, 0);
    CImage card = drawnCard();
    // A null state has to be accepted by both entry points, and neither may select a template.
    DoLocateTemplate(card, nullptr, 1, 1, 0, nullptr, nullptr);
    fnQuindle_LocateTemplate(card, nullptr, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(g_lastLocateRun.selected, -1);
}

TEST(DoLocateTemplateTest, StateFlagsPrepareThePlanesBeforeSegmentation) {
    struct Case {
        const char* name;
        UINT16 flags;
        int background; // of plane 1 where the card is white
    };
    const Case cases[] = {{"planes as split", 0x0, 255}, {"bit 0 inverts every plane", 0x1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunScope scope;
        // Segmentation mode 3 grades nothing, so the planes can be checked without depending on a
        // match.
        DrawnState st(L"Utopia", 3, 1, c.flags);
        CImage card = drawnCard();
        DoLocateTemplate(card, st.state(), 0, 0, 0, nullptr, nullptr);
        // The pixel (5, 5) lies left of and above all the text boxes, so it shows plain card: 255
        // as split, 0 once inverted.
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(g_bandImg[p].GetPtrXY(5, 5)[0], c.background);
    }
}
