// The Canny object: settings after construction, the Gaussian kernel and its trace, the square-root
// table against a plain interpolation, the ring table and the global instance.
#include "imaging/edges/CannyFixtures.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using canny_fixtures::Detector;

TEST(CannyTest, ConstructionSetsDefaultsAndTracesTheKernel) {
    // The capture has to exist before the detector, because the constructor builds the default
    // kernel and traces it at that moment.
    TraceCapture trace;
    Detector d;
    const Canny& c = *d.canny;
    EXPECT_EQ(c.m_nMaxSpots, 4000);
    EXPECT_EQ(c.m_nKernelSize, 7);
    EXPECT_EQ(c.m_nKernelHalf, 3);
    EXPECT_FLOAT_EQ(c.m_fKernelSigma, 1.4f);
    // The weights add up to 256, so a weighted sum can be brought back to pixel range with a shift
    // by 8 bits.
    const int want[7] = {7, 27, 57, 74, 57, 27, 7};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c.m_Kernel[i], want[i]) << i;
    // Each weight is printed four characters wide and followed by one space, so the line ends in a
    // space before the newline.
    EXPECT_EQ(trace.text(), "   7   27   57   74   57   27    7 \n");
    EXPECT_FALSE(c.m_bBigImage);
    EXPECT_FALSE(c.m_bTableLines);
    EXPECT_FALSE(c.m_bPreventRepeat);
    EXPECT_FALSE(c.m_bNmsReady);
    EXPECT_EQ(c.m_nNmsSpan, -1);
    EXPECT_EQ(c.m_nTableLineParam, 0);
    EXPECT_EQ(c.m_bCornerFeatures, 0);
    EXPECT_EQ(c.m_nMinLineLength, 25);
    EXPECT_EQ(c.m_nLineAngle, 20);
    EXPECT_EQ(c.m_nSpotSelect, 1);
    EXPECT_EQ(c.m_pContours, d.store.get());
    EXPECT_EQ(c.m_nTableKey, 0); // the CGrad square-root table of its own object
    // No image measures -1, so a fresh key cannot equal the size of a real one.
    for (const CANNY_RUN_KEY& k : c.m_RepeatKeys) {
        EXPECT_EQ(k.width, -1);
        EXPECT_EQ(k.height, -1);
    }
}

TEST(CannyTest, KernelIsBuiltOnlyWhenItChanges) {
    Detector d;
    // Created after the detector here, so the constructor's own kernel line stays out of the
    // capture.
    TraceCapture trace;
    // Same sigma and size as the constructor used: the existing kernel is kept and nothing is
    // traced.
    d.canny->MakeGaussianKernel(1.4f, 7);
    EXPECT_EQ(trace.text(), "");

    d.canny->MakeGaussianKernel(1.0f, 5);
    EXPECT_EQ(d.canny->m_nKernelSize, 5);
    EXPECT_EQ(d.canny->m_nKernelHalf, 2);
    int sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += d.canny->m_Kernel[i];
    // The weights are whole numbers, so rounding may move their sum slightly off 256.
    EXPECT_NEAR(sum, 256, 2);
    EXPECT_EQ(d.canny->m_Kernel[0], d.canny->m_Kernel[4]);
    EXPECT_FALSE(trace.text().empty());

    // Sizes the kernel array cannot hold build nothing.
    trace.clear();
    for (int size : {0, -3, Canny::kKernelMax + 1}) {
        d.canny->MakeGaussianKernel(2.0f, size);
        // The size is still 5 from the last accepted call, so a refused size leaves the earlier
        // kernel in force.
        EXPECT_EQ(d.canny->m_nKernelSize, 5) << size;
    }
    EXPECT_EQ(trace.text(), "");
}

TEST(CannyTest, MagnitudeTableIsTheInterpolatedSquareRoot) {
    Detector d;
    const BYTE* t = d.canny->m_MagTable;
    EXPECT_EQ(t[0], 0);
    // Halfway between the knots 0 and 16 the line from 0 to 4 gives 2, although the true root of
    // 8, about 2.83, would round to 3.
    EXPECT_EQ(t[8], 2);
    EXPECT_EQ(t[16], 4);
    EXPECT_EQ(t[256], 16);
    // 65025 is 255 squared, the last index checked below.
    EXPECT_EQ(t[65025], 255);
    // Exact at every knot, the rounded straight line between knots.
    for (int k = 0; k + 16 <= Canny::kMagTableSize; k += 16) {
        const double a = std::sqrt(double(k)), b = std::sqrt(double(k + 16));
        for (int j = 0; j < 16 && k + j <= 65025; ++j)
            ASSERT_EQ(t[k + j], std::lround(a + j * (b - a) / 16)) << k + j;
    }
}

TEST(CannyTest, RingTableHoldsThePixelsAlongEachDirection) {
    Detector d;
    for (int dir = 0; dir < Canny::kDirections; ++dir) {
        SCOPED_TRACE(dir);
        const NMS_RING* r = d.canny->m_Rings[dir];
        EXPECT_EQ(r[3].count, 0);
        if (dir % 2 == 0) {
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(r[i].count, 1);
                // Even codes: ring i + 1 is (i + 1) times the first step.
                EXPECT_EQ(r[i].step[0][0], (i + 1) * r[0].step[0][0]);
                EXPECT_EQ(r[i].step[0][1], (i + 1) * r[0].step[0][1]);
            }
        } else {
            // Odd codes lie 22.5 degrees off an axis or diagonal. Such a ray passes between two
            // pixels at distances 1 and 3 but close to a single one at distance 2.
            EXPECT_EQ(r[0].count, 2);
            EXPECT_EQ(r[1].count, 1);
            EXPECT_EQ(r[2].count, 2);
        }
    }
    // Code 0 points up, 4 right, 8 down, 12 left.
    EXPECT_EQ(d.canny->m_Rings[0][0].step[0][1], -1);
    EXPECT_EQ(d.canny->m_Rings[4][0].step[0][0], 1);
    EXPECT_EQ(d.canny->m_Rings[8][0].step[0][1], 1);
    EXPECT_EQ(d.canny->m_Rings[12][0].step[0][0], -1);
    // Code 5 is one step from right towards down. Three columns out the ray has dropped about 1.24
    // rows, between (3, 1) and (3, 2); the second is checked here.
    EXPECT_EQ(d.canny->m_Rings[5][2].step[1][0], 3);
    EXPECT_EQ(d.canny->m_Rings[5][2].step[1][1], 2);
}

TEST(CannyTest, GlobalDetectorIsBoundToTheMainStore) {
    // Compares addresses, so a different store with equal contents would fail.
    EXPECT_EQ(g_Canny.m_pContours, &mainContours);
}
