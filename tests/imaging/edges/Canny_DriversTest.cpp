// The Canny drivers on images drawn in code: spots of 8- and 24-bit sources, gradient kinds, depths that
// change nothing, the edge image alone, the repeat cache and its key, failures inside the follower, and
// the simple driver.
#include "imaging/edges/CannyFixtures.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

using canny_fixtures::Detector;
using namespace fixtures;

namespace {

// A bright square on a dark ground: one closed outline.
CImage squareImage() {
    // The square covers columns 30 to 79 and rows 20 to 69, a step of 160 grey levels; the bounds
    // expected of its spot are worked out from these limits.
    return gray(120, 90, [](int x, int y) { return x >= 30 && x < 80 && y >= 20 && y < 70 ? 200 : 40; });
}

// The same square in the red channel of a 24-bit image only.
CImage redSquare() {
    // Channels 0 and 1 are flat at 90 and channel 2 steps from 40 to 230, so a gradient that
    // misses channel 2 has nothing to find.
    CImage img(120, 90, 24);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool in = x >= 30 && x < 80 && y >= 20 && y < 70;
            px24(img, x, y, 0) = 90;
            px24(img, x, y, 1) = 90;
            px24(img, x, y, 2) = in ? 230 : 40;
        }
    return img;
}

// Several shapes, so that a run gives a handful of spots of different kinds.
CImage sceneImage() {
    // The square, the disc of radius 30 round (110, 60) and the bar below do not touch, so the
    // order of the tests does not matter. Tests that use this scene need more than one spot, for
    // instance to let a spot limit of 2 take effect.
    return gray(160, 120, [](int x, int y) {
        if (x >= 20 && x < 60 && y >= 20 && y < 60)
            return 210;
        const int dx = x - 110, dy = y - 60;
        if (dx * dx + dy * dy < 30 * 30)
            return 180;
        if (y >= 90 && y < 100 && x >= 15 && x < 70)
            return 230;
        return 35;
    });
}

// The arguments of one driver run, with the library's typical values.
struct DriverArgs {
    // Index of the spot buffer in the store that the run fills. A value outside the store gives an
    // edge image without spots.
    int buffer = 0;
    int nms = 5;
    // Upper bound for the edge threshold, taken four times for 24-bit sources: 16 bounds a grey
    // run at 16 and a colour run at 64. With 0 the threshold can rise above both.
    int cap = 0;
    int chainMode = 1;
    int stretch = 95;
    bool smooth = false;
    bool post = true;
    int kind = 4;
};

// Receives the output of one run. The histogram starts filled with a marker and the images start
// empty, so a test can tell a run that wrote its results from one that returned early. Use a new
// object for each run that is to be judged this way, since old results would look like new ones.
struct Result {
    CImage mag, edges;
    uint32_t hist[256];
    Result() { std::fill(std::begin(hist), std::end(hist), 0xDEADu); }
    // Looks at bin 0 only, which is enough because the follower hands over the histogram as a
    // whole.
    bool histWritten() const { return hist[0] != 0xDEADu; }
};

// Runs the main driver on a copy, so the caller's image can be passed again for a second,
// identical run. The spots, the threshold and the repeat key stay in the detector and carry over
// to the next call with it.
void drive(Detector& d, const CImage& original, const DriverArgs& r, Result& out) {
    CImage src(original); // the drivers stretch and smooth the source in place
    d.canny->Edges2Contours(src, out.mag, out.edges, r.buffer, out.hist, r.nms, r.cap, r.chainMode, r.stretch,
                            r.smooth, r.post, r.kind);
}

// True when a run did the work (it filled the fresh result images).
bool ranFully(const Result& r) {
    // Both parts are needed: a run for the edge image alone fills the edges but leaves the
    // histogram, so it does not count as a full run here.
    return r.edges.GetWidth() > 0 && r.histWritten();
}

} // namespace

TEST(CannyDriversTest, DrawnSquareBecomesOneClosedSpot) {
    Detector d;
    Result r;
    drive(d, squareImage(), DriverArgs{}, r);
    ASSERT_EQ(d.count(0), 1);
    const SPOT_INFO& s = d.spots(0)[0];
    EXPECT_EQ(s.Kind, Canny::kKindClosed);
    EXPECT_EQ(s.Level, 1);
    // The steps lie between columns 29 and 30 and between 79 and 80, so the tolerance of 1 accepts
    // an outline on either side of each step. Top and bottom work the same way with rows 19/20 and
    // 69/70.
    EXPECT_NEAR(s.Left, 29, 1);
    EXPECT_NEAR(s.Right, 79, 1);
    EXPECT_NEAR(s.Top, 19, 1);
    EXPECT_NEAR(s.Bottom, 69, 1);
    EXPECT_GT(s.GradAv, 100.0f);
    EXPECT_EQ(d.store->imgWidth, 120);
    EXPECT_EQ(d.store->imgHeight, 90);
    EXPECT_EQ(r.mag.GetBitCount(), 16);
    EXPECT_EQ(r.edges.GetWidth(), 120);
    // Following uses up every candidate: each becomes part of a chain or is cleared. One spot
    // leaves exactly one start mark.
    EXPECT_EQ(countValue(r.edges, Canny::kCandidate), 0);
    EXPECT_EQ(countValue(r.edges, Canny::kChainStart), 1);
    EXPECT_TRUE(r.histWritten());
    // 10 is the threshold that results when there are no candidates, so a higher value shows that
    // it was derived from the image.
    EXPECT_GT(d.canny->m_nEdgeThreshold, 10);
    EXPECT_TRUE(d.canny->m_bJoinedSpotFeatures);
}

TEST(CannyDriversTest, GradientKindsOfColourAndGreySources) {
    struct Case {
        const char* name;
        bool colour;
        int kind;
        bool found;
    };
    // The supported kinds depend on the depth: kind 0 finds the grey square but nothing in the
    // colour one.
    const Case cases[] = {
        {"24-bit kind 4", true, 4, true},  {"24-bit kind 7", true, 7, true},
        {"24-bit kind 6", true, 6, false}, {"24-bit kind 0", true, 0, false},
        {"8-bit kind 0", false, 0, true},  {"8-bit kind 8", false, 8, true},
        {"8-bit kind 9", false, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        Result r;
        DriverArgs run;
        run.kind = c.kind;
        drive(d, c.colour ? redSquare() : squareImage(), run, r);
        if (c.found) {
            ASSERT_GE(d.count(0), 1);
            EXPECT_EQ(d.spots(0)[0].Kind, Canny::kKindClosed);
        } else {
            // No gradient: an empty edge image of the aligned source size and no spots.
            EXPECT_EQ(d.count(0), 0);
            // A width of 120 needs no padding, so the aligned size equals the source size and all
            // 120 * 90 pixels must be 0.
            EXPECT_EQ(r.edges.GetWidth(), 120);
            EXPECT_EQ(countValue(r.edges, 0), 120 * 90);
            EXPECT_EQ(d.canny->m_nEdgeThreshold, 10);
        }
    }
}

TEST(CannyDriversTest, CapBoundsTheThresholdFourTimesForColour) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "24-bit" : "8-bit");
        Detector d;
        Result r;
        DriverArgs run;
        drive(d, colour ? redSquare() : squareImage(), run, r);
        // The uncapped threshold has to exceed 64, the larger of the two bounds; otherwise the
        // second run could pass without the cap having any effect.
        ASSERT_GT(d.canny->m_nEdgeThreshold, 64);
        run.cap = 16;
        drive(d, colour ? redSquare() : squareImage(), run, r);
        EXPECT_EQ(d.canny->m_nEdgeThreshold, colour ? 64 : 16);
    }
}

TEST(CannyDriversTest, UnsupportedDepthsChangeNothing) {
    for (int bits : {1, 4, 16, 32}) {
        SCOPED_TRACE(bits);
        Detector d;
        Result first;
        // Leaves one spot in buffer 0, so that the count after the rejected run shows that the
        // buffer was not even emptied.
        drive(d, squareImage(), DriverArgs{}, first);
        ASSERT_EQ(d.count(0), 1);
        CImage src = noise(64, 48, bits, 3), before(src);
        Result r;
        // Small images with a known fill make any reallocation or write by the driver visible.
        r.mag.Reallocate(8, 8, 16);
        r.edges.Reallocate(8, 8, 8);
        r.edges.Set(77);
        // Called directly and not through drive, which would pass a copy and hide a change to the
        // source. Stretching and smoothing are both asked for, so a driver that got as far as
        // these steps would alter the pixels.
        d.canny->Edges2Contours(src, r.mag, r.edges, 0, r.hist, 5, 0, 1, 95, true, true, 4);
        EXPECT_EQ(d.count(0), 1);
        EXPECT_TRUE(samePixels(src, before));
        EXPECT_EQ(r.edges.GetWidth(), 8);
        EXPECT_EQ(px8(r.edges, 3, 3), 77);
        EXPECT_FALSE(r.histWritten());
    }
}

TEST(CannyDriversTest, BufferOutsideTheStoreMakesTheEdgeImageOnly) {
    for (int buffer : {-1, 4, 100}) {
        SCOPED_TRACE(buffer);
        Detector d;
        Result first;
        // Fills buffer 0 first: a run for a buffer outside the store still empties buffer 0, and
        // the zero count below would prove nothing on a new store.
        drive(d, sceneImage(), DriverArgs{}, first);
        ASSERT_GT(d.count(0), 1);
        Result r;
        DriverArgs run;
        run.buffer = buffer;
        drive(d, sceneImage(), run, r);
        EXPECT_EQ(d.count(0), 0);
        EXPECT_GT(countValue(r.edges, Canny::kCandidate), 100); // suppression without following
        // The histogram is delivered by the follower, which does not run here.
        EXPECT_FALSE(r.histWritten());
    }
}

TEST(CannyDriversTest, RepeatedRunWithTheSwitchOnReturnsAtOnce) {
    Detector d;
    d.canny->SetPreventRepeatContoursSw(true);
    Result a, b;
    drive(d, sceneImage(), DriverArgs{}, a);
    const int spots = d.count(0);
    ASSERT_GT(spots, 1);
    // A copy of the record, so its path pointer can be compared after the second call; a repeat
    // leaves both the count and the stored path in place.
    const SPOT_INFO first = d.spots(0)[0];
    drive(d, sceneImage(), DriverArgs{}, b);
    EXPECT_FALSE(ranFully(b));
    EXPECT_EQ(b.mag.GetWidth(), 0);
    EXPECT_EQ(d.count(0), spots);
    EXPECT_EQ(d.spots(0)[0].pPath, first.pPath);

    // Cap 0 and cap 32 share the key.
    Result c;
    DriverArgs cap32;
    cap32.cap = 32;
    drive(d, sceneImage(), cap32, c);
    EXPECT_FALSE(ranFully(c));

    // With the switch off every run is a full run.
    d.canny->SetPreventRepeatContoursSw(false);
    Result e;
    drive(d, sceneImage(), DriverArgs{}, e);
    EXPECT_TRUE(ranFully(e));
    // ... and the key it left behind is void, so the next run with the switch on runs fully too.
    d.canny->SetPreventRepeatContoursSw(true);
    Result f;
    drive(d, sceneImage(), DriverArgs{}, f);
    EXPECT_TRUE(ranFully(f));
    EXPECT_EQ(d.count(0), spots);
}

// Each case makes one full run, applies one change to the arguments, the image, the detector or
// the store, and runs again. A change that is missing from the key would make the second run
// return with stale spots.
TEST(CannyDriversTest, AnythingThatChangesTheResultForcesAFullRun) {
    struct Case {
        const char* name;
        std::function<void(DriverArgs&, CImage&, Canny&, CContours&)> change;
    };
    const Case cases[] = {
        {"sampled byte", [](DriverArgs&, CImage& img, Canny&, CContours&) { img.GetPtrXY(7, 3)[0] ^= 0x40; }},
        {"nms threshold", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.nms = 8; }},
        {"cap", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.cap = 16; }},
        {"chain-length mode", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.chainMode = 2; }},
        {"stretch level", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.stretch = 90; }},
        {"gradient kind", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.kind = 7; }},
        {"smoothing", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.smooth = true; }},
        {"post-processing", [](DriverArgs& r, CImage&, Canny&, CContours&) { r.post = false; }},
        {"bit depth",
         [](DriverArgs&, CImage& img, Canny&, CContours&) {
             // Grey values are copied into all three channels, so the picture looks the same and
             // the depth is what differs.
             CImage colour(img.GetWidth(), img.GetHeight(), 24);
             for (int y = 0; y < img.GetHeight(); ++y)
                 for (int x = 0; x < img.GetWidth(); ++x)
                     for (int ch = 0; ch < 3; ++ch)
                         px24(colour, x, y, ch) = px8(img, x, y);
             img = colour;
         }},
        {"spot limit", [](DriverArgs&, CImage&, Canny& c, CContours&) { c.m_nMaxSpots = 2; }},
        {"table-line mode", [](DriverArgs&, CImage&, Canny& c, CContours&) { c.m_bTableLines = true; }},
        {"store minimum length", [](DriverArgs&, CImage&, Canny&, CContours& s) { s.minChainLen = 40; }},
        {"buffer emptied by others", [](DriverArgs&, CImage&, Canny&, CContours& s) { s.nSpots[0] = 0; }},
        {"store re-sized", [](DriverArgs&, CImage&, Canny&, CContours& s) { s.ReInitializMem(1500, 1024); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        d.canny->SetPreventRepeatContoursSw(true);
        CImage img = sceneImage();
        DriverArgs run;
        Result a;
        drive(d, img, run, a);
        ASSERT_TRUE(ranFully(a));
        c.change(run, img, *d.canny, *d.store);
        Result b;
        drive(d, img, run, b);
        EXPECT_TRUE(ranFully(b));
        EXPECT_GT(d.count(0), 0);
    }
}

// The run for the edge image empties buffer 0. If the key of the first run survived, the last run
// would be taken for a repeat and return with an empty buffer.
TEST(CannyDriversTest, EdgeImageRunNeverLeavesAKeyForBufferZero) {
    Detector d;
    d.canny->SetPreventRepeatContoursSw(true);
    Result a;
    drive(d, sceneImage(), DriverArgs{}, a);
    const int spots = d.count(0);
    ASSERT_GT(spots, 1);
    DriverArgs edgesOnly;
    edgesOnly.buffer = -1;
    // The second pass has the same arguments as the first and must still deliver an image.
    for (int i = 0; i < 2; ++i) {
        Result e;
        drive(d, sceneImage(), edgesOnly, e);
        EXPECT_GT(e.edges.GetWidth(), 0); // an edge image is never a repeat
        EXPECT_EQ(d.count(0), 0);
    }
    Result b;
    drive(d, sceneImage(), DriverArgs{}, b);
    EXPECT_TRUE(ranFully(b));
    EXPECT_EQ(d.count(0), spots);
}

TEST(CannyDriversTest, SimpleDriverRunVoidsTheKeyOfItsBuffer) {
    // A separate detector with the switch left alone supplies the spots that a full run gives.
    Detector ref;
    Result rr;
    drive(ref, sceneImage(), DriverArgs{}, rr);

    Detector d;
    d.canny->SetPreventRepeatContoursSw(true);
    Result a;
    drive(d, sceneImage(), DriverArgs{}, a);
    CImage src = sceneImage(), mag, edges;
    // Same source and same buffer, but the spots now come from the raster follower. A main run
    // that returned early after this would leave those in place of its own.
    d.canny->Edges2ContoursSimp(src, mag, edges, 0, nullptr, 5, 4);
    Result b;
    drive(d, sceneImage(), DriverArgs{}, b);
    EXPECT_TRUE(ranFully(b));
    ASSERT_EQ(d.count(0), ref.count(0));
    for (int i = 0; i < d.count(0); ++i) {
        EXPECT_EQ(d.spots(0)[i].Kind, ref.spots(0)[i].Kind) << i;
        EXPECT_EQ(d.spots(0)[i].PathLen, ref.spots(0)[i].PathLen) << i;
    }
}

TEST(CannyDriversTest, BuffersKeepTheirOwnKeys) {
    Detector d;
    d.canny->SetPreventRepeatContoursSw(true);
    DriverArgs r0, r1;
    r1.buffer = 1;
    Result a0, a1, b0, b1;
    // The runs are interleaved on purpose: with one key for all buffers, the run for buffer 1
    // would replace the key of buffer 0 and b0 would be a full run.
    drive(d, sceneImage(), r0, a0);
    drive(d, squareImage(), r1, a1);
    drive(d, sceneImage(), r0, b0);
    drive(d, squareImage(), r1, b1);
    EXPECT_TRUE(ranFully(a0));
    EXPECT_TRUE(ranFully(a1));
    EXPECT_FALSE(ranFully(b0));
    EXPECT_FALSE(ranFully(b1));
    EXPECT_EQ(d.count(1), 1);
}

TEST(CannyDriversTest, RepeatKeyChecksumSamplesEveryEleventhByteOfEverySeventhRow) {
    // Offsets start at 7 and rows at 3. The next offset after 29 is 40 and the next row after 17
    // is 24, both outside this 40 x 20 image, so nine bytes are summed; the two set below give 5 +
    // 6 = 11.
    CImage img(40, 20, 8);
    EXPECT_EQ(Canny::SampleChecksum(img), 0);
    // Sampled: offsets 7, 18, 29 of rows 3, 10, 17.
    img.GetPtrXY(7, 3)[0] = 5;
    img.GetPtrXY(29, 17)[0] = 6;
    img.GetPtrXY(8, 3)[0] = 100; // not sampled
    img.GetPtrXY(7, 4)[0] = 100; // not sampled
    EXPECT_EQ(Canny::SampleChecksum(img), 11);
    // Three rows end before row 3, the first one sampled, so the sum is 0 although every pixel is
    // 9.
    CImage flat(40, 3, 8);
    flat.Set(9);
    EXPECT_EQ(Canny::SampleChecksum(flat), 0);
    // 24-bit sources are sampled in their first width bytes.
    CImage colour(12, 8, 24);
    colour.GetPtrXY(0, 3)[11] = 4; // byte 11: between the sampled offsets
    colour.GetPtrXY(6, 3)[0] = 50; // byte 18: beyond the first 12 bytes
    EXPECT_EQ(Canny::SampleChecksum(colour), 0);
    colour.GetPtrXY(2, 3)[1] = 4; // byte 7
    EXPECT_EQ(Canny::SampleChecksum(colour), 4);
}

TEST(CannyDriversTest, FailureInsideTheFollowerIsTracedAndNotThrown) {
    // 33 concentric square outlines share one centre; a store that registers spots by their centre
    // overflows the grid cell at the 33rd.
    const CImage rings = gray(400, 400, [](int x, int y) {
        // The larger of the two axis distances gives square rings, here in bands 3 pixels wide: r
        // from 3 to 5 is bright, 6 to 8 dark, 9 to 11 bright, and all beyond 104 is dark.
        const int r = std::max(std::abs(x - 200), std::abs(y - 200));
        return r > 104 ? 30 : ((r / 3) % 2 ? 220 : 30);
    });
    // Line number and time stamp are matched by form only, so edits to the driver source do not
    // break the test. The day may be padded with a blank.
    const std::regex format(
        "Exception On File:Canny_Drivers\\.cpp   Line:[0-9]+   Modify:[A-Z][a-z]{2} [A-Z][a-z]{2} "
        "[ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}   Description:(Edges2Contours|"
        "Edges2ContoursSimp)\n");
    Detector d;
    d.store->bRegisterByCenter = 1;
    d.canny->SetPreventRepeatContoursSw(true);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TraceCapture trace;
        Result r;
        EXPECT_NO_THROW(drive(d, rings, DriverArgs{}, r));
        EXPECT_TRUE(std::regex_search(trace.text(), format)) << trace.text();
        // The pattern accepts either driver's name; this pins the message to the main driver.
        EXPECT_TRUE(trace.contains("Description:Edges2Contours\n"));
        // The spots stored before the failure stay; the failed run left no key, so the second run is a
        // full run that fails the same way.
        EXPECT_EQ(d.count(0), 32);
    }
    TraceCapture trace;
    CImage src(rings), mag, edges;
    EXPECT_NO_THROW(d.canny->Edges2ContoursSimp(src, mag, edges, 0, nullptr, 5, 4));
    EXPECT_TRUE(trace.contains("Description:Edges2ContoursSimp\n")) << trace.text();
}

// Covers how the simple driver differs from the main one: 24-bit kind 6 finds spots here, and a
// 16-bit source empties the buffer where the main driver leaves it as it was.
TEST(CannyDriversTest, SimpleDriverBuffersDepthsAndKinds) {
    struct Case {
        const char* name;
        int bits, buffer, kind;
        bool spots;
    };
    const Case cases[] = {
        {"8-bit kind 4", 8, 1, 4, true}, {"8-bit kind 6", 8, 1, 6, false}, {"24-bit kind 6", 24, 2, 6, true},
        {"buffer 3", 8, 3, 4, false},    {"16-bit", 16, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detector d;
        Result first;
        DriverArgs fill;
        // Buffer 3 lies outside the store and the driver then empties buffer 0, so that is the one
        // to fill beforehand and to look at afterwards.
        fill.buffer = c.buffer == 3 ? 0 : c.buffer;
        drive(d, sceneImage(), fill, first);
        // There must be spots to remove, or an empty buffer after the run would not show that the
        // driver cleared it.
        ASSERT_GT(d.count(fill.buffer), 0);
        CImage src;
        if (c.bits == 24)
            src = redSquare();
        else if (c.bits == 16)
            src = noise(120, 90, 16, 5);
        else
            src = squareImage();
        CImage mag, edges;
        uint32_t hist[256] = {};
        d.canny->Edges2ContoursSimp(src, mag, edges, c.buffer, hist, 5, c.kind);
        // The buffer (buffer 0 for one outside 0..2) is emptied and refilled by the raster follower.
        EXPECT_EQ(d.count(fill.buffer) > 0, c.spots);
        if (c.spots) {
            EXPECT_EQ(d.spots(fill.buffer)[0].Kind, Canny::kKindClosed);
        }
    }
}
