// Histogram hills and the grey threshold read from them, on hand-computed histograms and on images
// whose grey histogram is drawn in code.
#include "CMat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSentinel = -777;

std::vector<HIST_HILL> sentinelHills(int n) {
    std::vector<HIST_HILL> v(n);
    for (HIST_HILL& h : v) {
        int* f = reinterpret_cast<int*>(&h);
        for (int i = 0; i < 12; ++i)
            f[i] = kSentinel;
    }
    return v;
}

// An 8-bit image of one row holding count[b] pixels of grey 4*b + offset for every bin b.
CImage imageOfBins(const std::vector<int>& count, int offset = 0) {
    int total = 0;
    for (int c : count)
        total += c;
    CImage img(total, 1, 8);
    BYTE* row = img.GetPtrXY(0, 0);
    int x = 0;
    for (size_t b = 0; b < count.size(); ++b)
        for (int i = 0; i < count[b]; ++i)
            row[x++] = static_cast<BYTE>(4 * b + offset);
    return img;
}

CImage uniformImage(int w, int h, BYTE grey) {
    CImage img(w, h, 8);
    img.Set(grey);
    return img;
}

} // namespace

TEST(CMatHillsTest, HistHillOfATriangleHasItsFlanksAndMasses) {
    // Background of 5 and a triangle rising by 10 per bin to 110 at bin 20.
    std::vector<int> hist(50, 5);
    for (int t = 0; t <= 10; ++t)
        hist[10 + t] = hist[30 - t] = 10 + 10 * t;
    std::vector<HIST_HILL> out = sentinelHills(4);
    int bestIndex = -1, bestValue = 0;
    CMat mat;
    ASSERT_EQ(mat.FindHistHills(hist.data(), 50, out.data(), 4, &bestIndex, &bestValue), 1);
    const HIST_HILL& h = out[0];
    EXPECT_EQ(h.height, 110);
    EXPECT_EQ(h.position, 20);
    EXPECT_EQ(h.leftWidth, 6);     // bins 15..19 reach half the peak (55)
    EXPECT_EQ(h.risePosition, 11); // first bin of the steepest rise (20 per two bins)
    EXPECT_EQ(h.leftSlope, 2);     // 55 / 20
    EXPECT_EQ(h.leftMass, 33);     // (55 + 100 + 90 + 80 + 70 + 60) * 100 / 1355
    EXPECT_EQ(h.rightWidth, 6);
    EXPECT_EQ(h.fallPosition, 21);
    EXPECT_EQ(h.rightSlope, 2);
    EXPECT_EQ(h.rightMass, 33);
    EXPECT_EQ(h.mass, 66);
    EXPECT_EQ(h.area, kSentinel); // not a field of this finder
    EXPECT_EQ(bestValue, 110);
    EXPECT_EQ(bestIndex, 0);

    // The best value carries over calls: a higher earlier best keeps bestIndex untouched.
    bestIndex = -1;
    bestValue = 500;
    mat.FindHistHills(hist.data(), 50, out.data(), 4, &bestIndex, &bestValue);
    EXPECT_EQ(bestIndex, -1);
    EXPECT_EQ(bestValue, 500);
}

TEST(CMatHillsTest, HistHillsAreApartAndNeverAtTheEnds) {
    CMat mat;
    int bestIndex = 0, bestValue = 0;
    struct Case {
        const char* name;
        std::vector<int> hist;
        std::vector<int> positions;
    };
    std::vector<int> rising(40, 5), twoPeaks(60, 5), closePeaks(60, 5), sparse(40, 0);
    for (int i = 0; i < 14; ++i)
        sparse[i] = 5; // 15 bins of at least 5 with the peak: one slot keeps 10,000,000
    for (int i = 0; i < 40; ++i)
        rising[i] = 5 + 10 * i; // highest at the last bin: no lower right side
    twoPeaks[15] = 200, twoPeaks[14] = twoPeaks[16] = 100;
    twoPeaks[40] = 300, twoPeaks[39] = twoPeaks[41] = 150;
    closePeaks[20] = 200, closePeaks[28] = 190; // eight bins apart: the second is skipped
    sparse[25] = 600000; // below the lifted noise of (10,000,000 + 70 + 600,000 + 8) >> 4
    std::vector<int> spike = sparse;
    spike[25] = 700000;
    const Case cases[] = {
        {"rising to the last bin", rising, {}},        {"two peaks", twoPeaks, {15, 40}},
        {"peaks eight bins apart", closePeaks, {20}},  {"sparse histogram", sparse, {}},
        {"spike above the lifted noise", spike, {25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HIST_HILL> out = sentinelHills(8);
        const int n = mat.FindHistHills(c.hist.data(), static_cast<int>(c.hist.size()), out.data(), 8,
                                        &bestIndex, &bestValue);
        std::vector<int> got;
        for (int i = 0; i < n; ++i)
            got.push_back(out[i].position);
        EXPECT_EQ(got, c.positions);
    }
    // maxHills limits what is stored; nothing is written past it.
    std::vector<HIST_HILL> one = sentinelHills(2);
    EXPECT_EQ(mat.FindHistHills(twoPeaks.data(), 60, one.data(), 1, &bestIndex, &bestValue), 1);
    EXPECT_EQ(one[1].position, kSentinel);
}

TEST(CMatHillsTest, ImageHillOfOneGreyValue) {
    struct Case {
        BYTE grey;
        int position;
    };
    const Case cases[] = {{100, 100}, {0, 0}, {3, 0}, {130, 128}, {251, 248}, {252, 248}, {255, 248}};
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.grey));
        CImage img = uniformImage(10, 10, c.grey);
        const CRect rect(0, 0, 10, 10);
        std::vector<HIST_HILL> out = sentinelHills(4);
        ASSERT_EQ(mat.FindImageHistHills(img, &rect, out.data(), 4), 1);
        EXPECT_EQ(out[0].position, c.position);
        EXPECT_EQ(out[0].area, 100);
        EXPECT_EQ(out[0].leftSlope, kSentinel);
    }
    // Grey 100 in detail: smoothed bins 10, 20, 40, 20, 10; noise (11 x 100 + 100) >> 4 = 75; the
    // half level 57 lies above both flank bins, which are taken as the first two below it.
    CImage img = uniformImage(10, 10, 100);
    const CRect rect(0, 0, 10, 10);
    std::vector<HIST_HILL> out = sentinelHills(4);
    mat.FindImageHistHills(img, &rect, out.data(), 4);
    EXPECT_EQ(out[0].height, 40);
    EXPECT_EQ(out[0].leftWidth, 12);
    EXPECT_EQ(out[0].rightWidth, 12);
    EXPECT_EQ(out[0].mass, 100);
}

TEST(CMatHillsTest, ImageHillWideningStopsAtTheThirdBinBelowHalf) {
    // 1000 pixels in bin 30 over 10 pixels in each of bins 20..40: smoothed 406 at the peak, flanks 208,
    // 109, then 10s; the noise (16 smallest bins) is 7, so the half level is 206.
    std::vector<int> count(64, 0);
    for (int b = 20; b <= 40; ++b)
        count[b] = 10;
    count[30] = 1000;
    CImage img = imageOfBins(count);
    const CRect rect(0, 0, img.GetWidth(), 1);
    std::vector<HIST_HILL> out = sentinelHills(4);
    CMat mat;
    ASSERT_EQ(mat.FindImageHistHills(img, &rect, out.data(), 4), 1);
    EXPECT_EQ(out[0].position, 120);
    EXPECT_EQ(out[0].height, 406);
    EXPECT_EQ(out[0].leftWidth, 16); // 208 (above half), 109 and 10 (first two below), then stop
    EXPECT_EQ(out[0].rightWidth, 16);
    EXPECT_EQ(out[0].mass, 406 + 2 * (208 + 109 + 10));
    EXPECT_EQ(out[0].area, 1200);
}

TEST(CMatHillsTest, ImageFindersRejectOtherDepthsAndClipTheRectangle) {
    CMat mat;
    CImage colour(8, 8, 24);
    const CRect rect(0, 0, 8, 8);
    std::vector<HIST_HILL> out = sentinelHills(4);
    EXPECT_EQ(mat.FindImageHistHills(colour, &rect, out.data(), 4), 0);
    EXPECT_EQ(mat.FindImageHistHillsSmooth(colour, &rect, out.data(), 4), 0);
    EXPECT_EQ(mat.FindImageHistHillsByDerivative(colour, &rect, out.data(), 4, 2), 0);
    EXPECT_EQ(out[0].height, kSentinel);

    CImage grey = uniformImage(8, 8, 100);
    const CRect empty(3, 3, 3, 6);
    EXPECT_EQ(mat.FindImageHistHills(grey, &empty, out.data(), 4), 0);
    EXPECT_EQ(mat.FindImageHistHillsSmooth(grey, &empty, out.data(), 4), 0);
    EXPECT_EQ(mat.FindImageHistHillsByDerivative(grey, &empty, out.data(), 4, 2), 0);
    EXPECT_EQ(mat.FindImageHistHills(grey, nullptr, out.data(), 4), 0);

    // A rectangle reaching outside the image counts only the pixels inside it.
    const CRect outside(-5, -5, 4, 20);
    ASSERT_EQ(mat.FindImageHistHills(grey, &outside, out.data(), 4), 1);
    EXPECT_EQ(out[0].area, 4 * 8);
    ASSERT_EQ(mat.FindImageHistHillsSmooth(grey, &outside, out.data(), 4), 1);
    EXPECT_EQ(out[0].area, 4 * 8);
    ASSERT_GE(mat.FindImageHistHillsByDerivative(grey, &outside, out.data(), 4, 2), 1);
    EXPECT_EQ(out[0].position, 100);
    EXPECT_EQ(out[0].area, 4 * 8);
}

TEST(CMatHillsTest, SmoothFinderWidensOverThreeSmoothingPasses) {
    // 1000 pixels of grey 100 smooth into 8 24 48 80 120 144 152 144 ... around bin 25; noise is
    // (1000 + 3 x 1000) / 16 = 250, half 201, so bins 24 and 23 are taken and 22 ends the walk.
    CImage img = uniformImage(25, 40, 100);
    const CRect rect(0, 0, 25, 40);
    std::vector<HIST_HILL> out = sentinelHills(4);
    CMat mat;
    ASSERT_EQ(mat.FindImageHistHillsSmooth(img, &rect, out.data(), 4), 1);
    EXPECT_EQ(out[0].height, 152);
    EXPECT_EQ(out[0].position, 100);
    EXPECT_EQ(out[0].leftWidth, 12);
    EXPECT_EQ(out[0].rightWidth, 12);
    EXPECT_EQ(out[0].mass, 152 + 2 * (144 + 120));
    EXPECT_EQ(out[0].area, 1000);

    // Pure white smooths into a slope rising to bin 63, which is never searched: no hill.
    CImage white = uniformImage(25, 40, 255);
    EXPECT_EQ(mat.FindImageHistHillsSmooth(white, &rect, out.data(), 4), 0);
}

TEST(CMatHillsTest, DerivativeFinderReportsBothPopulations) {
    std::vector<int> count(64, 0);
    count[10] = 600; // dark ink at grey 40
    count[50] = 900; // paper at grey 200
    CImage img = imageOfBins(count);
    const CRect rect(0, 0, img.GetWidth(), 1);
    std::vector<HIST_HILL> out = sentinelHills(8);
    CMat mat;
    ASSERT_EQ(mat.FindImageHistHillsByDerivative(img, &rect, out.data(), 8, 2), 2);
    EXPECT_EQ(out[0].position, 40);
    EXPECT_EQ(out[1].position, 200);
    // Each hill spans the rise and fall of the derivative around it (bins 7..13 and 47..53) and holds
    // their share of the total: 504 and 756 of 1500.
    EXPECT_EQ(out[0].leftWidth, 16);
    EXPECT_EQ(out[0].rightWidth, 16);
    EXPECT_EQ(out[1].leftWidth, 16);
    EXPECT_EQ(out[0].mass, 33);
    EXPECT_EQ(out[1].mass, 50);
    EXPECT_EQ(out[0].area, 1500);
    EXPECT_EQ(out[0].leftSlope, kSentinel);

    // One population only: no second hill (the 5 % tails lie within 32 bins).
    CImage single = uniformImage(10, 10, 100);
    const CRect r10(0, 0, 10, 10);
    out = sentinelHills(8);
    ASSERT_EQ(mat.FindImageHistHillsByDerivative(single, &r10, out.data(), 8, 2), 1);
    EXPECT_EQ(out[0].position, 100);
    EXPECT_EQ(out[1].position, kSentinel);
}

TEST(CMatHillsTest, DerivativeFinderPairsALoneHill) {
    // Each fixture has one maximum of the smoothed histogram; the second hill comes from the extrema of
    // its derivative (positions in bins: rise = maximum, fall = minimum) or from the 5 % tails.
    struct Case {
        const char* name;
        std::vector<int> count;
        int radius;
        int newIndex; // record of the added hill; the found hill is the other one
        int position, leftWidth, rightWidth;
        int foundPosition;
    };
    std::vector<int> rightFall(64, 0), leftRise(64, 0), leftPair(64, 0), tails(64, 0);
    rightFall[13] = 1000; // falls at 16 and 58 right of the hill: centre (16 + 3 x 58) / 4 = 47
    for (int b = 14; b <= 58; ++b)
        rightFall[b] = 20;
    leftRise[50] = 1000; // rises at 4 and 47 left of the hill: centre (3 x 4 + 47) / 4 = 14
    for (int b = 5; b < 50; ++b)
        leftRise[b] = 20;
    leftPair[40] = 900; // a rise at 31 and a fall at 33 left of the hill's own rise
    leftPair[34] = 300;
    tails[50] = 1000; // a ramp: no extremum of the derivative besides the hill's own
    for (int b = 5; b < 50; ++b)
        tails[b] = 2 * (b - 4);
    const Case cases[] = {
        {"second fall right", rightFall, 2, 1, 188, 124, 44, 52},
        {"second rise left", leftRise, 2, 0, 56, 40, 132, 200},
        {"rise and fall left", leftPair, 2, 0, 128, 4, 4, 160},
        {"dark tail", tails, 6, 0, 64, 4, 4, 196},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage img = imageOfBins(c.count);
        const CRect rect(0, 0, img.GetWidth(), 1);
        std::vector<HIST_HILL> out = sentinelHills(8);
        ASSERT_EQ(mat.FindImageHistHillsByDerivative(img, &rect, out.data(), 8, c.radius), 2);
        const HIST_HILL& added = out[c.newIndex];
        EXPECT_EQ(added.position, c.position);
        EXPECT_EQ(added.leftWidth, c.leftWidth);
        EXPECT_EQ(added.rightWidth, c.rightWidth);
        EXPECT_EQ(added.area, img.GetWidth());
        EXPECT_EQ(out[1 - c.newIndex].position, c.foundPosition);

        // With room for one record the second hill is not written past it.
        std::vector<HIST_HILL> one = sentinelHills(2);
        EXPECT_EQ(mat.FindImageHistHillsByDerivative(img, &rect, one.data(), 1, c.radius), 1);
        EXPECT_EQ(one[0].position, c.foundPosition);
        EXPECT_EQ(one[1].position, kSentinel);
    }
}

TEST(CMatHillsTest, ThresholdChoosesTheBackgroundHill) {
    auto hill = [](int position, int height, int mass, int lw, int rw) {
        HIST_HILL h;
        std::memset(&h, 0, sizeof h);
        h.position = position, h.height = height, h.mass = mass, h.leftWidth = lw, h.rightWidth = rw;
        return h;
    };
    struct Case {
        const char* name;
        std::vector<HIST_HILL> hills;
        int inverted, factor;
        int threshold, confidence;
    };
    const int kUnset = 99;
    const Case cases[] = {
        {"empty", {}, 0, 128, 255, kUnset},
        {"one narrow heavy hill", {hill(200, 50, 50, 4, 8)}, 0, 128, 196, -10},
        {"one wide hill", {hill(200, 50, 50, 12, 8)}, 0, 128, 188, 10},
        {"light hill", {hill(200, 50, 30, 4, 8)}, 0, 128, 196, 6},
        {"two hills normal", {hill(60, 10, 20, 8, 8), hill(200, 40, 70, 16, 8)}, 0, 150, 182, 10},
        {"two hills inverted", {hill(60, 10, 20, 8, 16), hill(200, 40, 70, 16, 8)}, 1, 150, 177, kUnset},
        {"three: brightest",
         {hill(30, 5, 10, 8, 8), hill(150, 30, 40, 8, 8), hill(220, 40, 50, 16, 8)},
         0,
         128,
         204,
         10},
        {"three: heavier second",
         {hill(30, 5, 10, 8, 8), hill(150, 30, 60, 24, 8), hill(220, 20, 20, 16, 8)},
         0,
         128,
         126,
         10},
        {"three inverted: heavier dark second",
         {hill(20, 5, 10, 8, 8), hill(90, 30, 60, 8, 32), hill(220, 20, 20, 16, 8)},
         1,
         128,
         133,
         kUnset},
        {"three inverted: first",
         {hill(20, 50, 70, 8, 8), hill(90, 30, 20, 8, 32), hill(220, 20, 10, 16, 8)},
         1,
         128,
         227,
         kUnset},
    };
    CMat mat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int confidence = kUnset;
        EXPECT_EQ(mat.ThresholdFromHills(c.hills.data(), static_cast<int>(c.hills.size()), c.inverted,
                                         c.factor, &confidence),
                  c.threshold);
        EXPECT_EQ(confidence, c.confidence);
    }
}
