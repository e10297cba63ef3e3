// Laplacian, Laplacian of Gaussian, edge marking and the Sobel forms of the gradient object.
#include "imaging/edges/CGrad.h"

#include "Trace.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace fixtures;

namespace {

const int kLoG14[7][7] = {
    {0, -1, -1, -1, -1, -1, 0}, {-1, -1, -1, 0, -1, -1, -1}, {-1, -1, 2, 4, 2, -1, -1},
    {-1, 0, 4, 8, 4, 0, -1},    {-1, -1, 2, 4, 2, -1, -1},   {-1, -1, -1, 0, -1, -1, -1},
    {0, -1, -1, -1, -1, -1, 0},
};

// Collects the trace texts while it lives.
class TraceCapture {
public:
    TraceCapture() { m_previous = SetTraceSink(&TraceCapture::sink, this); }
    ~TraceCapture() { SetTraceSink(m_previous, nullptr); }
    const std::string& text() const { return m_text; }

private:
    static void sink(const char* text, void* self) { static_cast<TraceCapture*>(self)->m_text += text; }
    QuindleTraceSink m_previous;
    std::string m_text;
};

} // namespace

TEST(CGradLaplaceTest, LoGKernelForSigma14AndItsTrace) {
    CGrad g;
    TraceCapture trace;
    g.BuildLoGKernel(1.4f);
    EXPECT_EQ(g.m_fLoGSigma, 1.4f);
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(g.m_nLoGKernel[i][j], kLoG14[i][j]) << i << "," << j;
            sum += g.m_nLoGKernel[i][j];
        }
    }
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(trace.text().rfind("Selected Factor/Error = 0.091000/0\n", 0), 0u) << trace.text();
    EXPECT_NE(trace.text().find("   0,   -1,   -1,   -1,   -1,   -1,    0, \n"), std::string::npos);

    // The same sigma again: no rebuild, no trace.
    g.m_nLoGKernel[3][3] = 99;
    const size_t before = trace.text().size();
    g.BuildLoGKernel(1.4f);
    EXPECT_EQ(g.m_nLoGKernel[3][3], 99);
    EXPECT_EQ(trace.text().size(), before);
    // Another sigma rebuilds.
    g.BuildLoGKernel(1.0f);
    EXPECT_EQ(g.m_fLoGSigma, 1.0f);
    EXPECT_NE(g.m_nLoGKernel[3][3], 99);
    EXPECT_GT(g.m_nLoGKernel[3][3], 5);
}

TEST(CGradLaplaceTest, LoGOfFlatImageIsMidGreyAndOfAPointIsTheKernel) {
    CGrad g;
    const CImage flat = constant(15, 12, 90);
    CImage target = constant(15, 12, 9);
    g.LaplacianOfGaussian(flat, target);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x) {
            const bool computed = x >= 3 && y >= 3 && x <= 11 && y <= 8;
            ASSERT_EQ(px8(target, x, y), computed ? 128 : 9) << x << "," << y;
        }

    // 160 x k >> 4 = 10 k around a single point.
    CImage point = constant(15, 15, 0);
    px8(point, 7, 7) = 160;
    CImage out(point);
    g.LaplacianOfGaussian(point, out);
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
            ASSERT_EQ(px8(out, 7 + j, 7 + i), 128 + 10 * kLoG14[i + 3][j + 3]) << i << "," << j;

    // In place from the image itself gives the same as from a copy.
    CImage self(point);
    g.LaplacianOfGaussian(self, self);
    EXPECT_TRUE(samePixels(self, out));
}

TEST(CGradLaplaceTest, Laplacian3x3AroundAPointClampsBothWays) {
    struct Case {
        int v, centre, ring;
    };
    const Case cases[] = {{10, 208, 118}, {255, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        CGrad g;
        CImage src = constant(9, 9, 0);
        px8(src, 4, 4) = static_cast<BYTE>(c.v);
        CImage target = constant(9, 9, 3);
        g.Laplacian3x3(src, target);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
                int want = 128;
                if (x == 0 || y == 0 || x == 8 || y == 8)
                    want = 3;
                else if (x == 4 && y == 4)
                    want = c.centre;
                else if (std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1)
                    want = c.ring;
                ASSERT_EQ(px8(target, x, y), want) << x << "," << y;
            }
    }
    // A target of another size is left alone.
    CGrad g;
    const CImage src = noise(9, 9, 8, 1);
    CImage small = constant(5, 5, 3);
    g.Laplacian3x3(src, small);
    EXPECT_TRUE(samePixels(small, constant(5, 5, 3)));
}

TEST(CGradLaplaceTest, MarkEdgesKeepsMaximaHalvesDarkPixels) {
    CGrad g;
    CImage img = gray(12, 10, [](int x, int) { return x == 5 ? 200 : 20; });
    px8(img, 8, 4) = 8;
    px8(img, 9, 7) = 10;
    px8(img, 0, 0) = 4; // the frame keeps its values
    g.MarkEdges(img, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            int want;
            if (x < 2 || y < 2 || x > 9 || y > 7)
                want = (x == 0 && y == 0) ? 4 : (x == 5 ? 200 : 20);
            else if (x == 8 && y == 4)
                want = 4;
            else if (x == 9 && y == 7)
                want = 5;
            else
                want = x == 5 ? 250 : 0;
            ASSERT_EQ(px8(img, x, y), want) << x << "," << y;
        }
}

TEST(CGradLaplaceTest, SquaredSobelOfFloatRamp) {
    CGrad g;
    CImage src(10, 8, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            reinterpret_cast<float*>(src.GetPtrXY(0, y))[x] = 3.0f * x + 0.5f;
    CImage target;
    g.SobelMag2_Float(src, target);
    ASSERT_EQ(target.GetBitCount(), 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inner = x >= 2 && y >= 2 && x <= 7 && y <= 5;
            // gx = 4 x 6 per unit step of 3 over two columns: 24, squared.
            ASSERT_EQ(reinterpret_cast<const float*>(target.GetPtrXY(0, y))[x], inner ? 576.0f : 0.0f)
                << x << "," << y;
        }
    // Only float images.
    CImage grey = noise(10, 8, 8, 1), kept(4, 4, 32);
    g.SobelMag2_Float(grey, kept);
    EXPECT_EQ(kept.GetWidth(), 4);
}

TEST(CGradLaplaceTest, SobelComponentsKeepTheirSigns) {
    CGrad g;
    CGrad tables;
    tables.InitSqrtTable();
    struct Case {
        const char* name;
        CImage src;
        int x, y, gx, gy;
    };
    const Case cases[] = {
        {"brighter to the right", verticalStep(12, 9, 6, 0, 100), 5, 4, 400, 0},
        {"brighter below: gy is upper minus lower", horizontalStep(12, 9, 5, 0, 100), 6, 4, 0, -400},
        {"brighter above", horizontalStep(12, 9, 5, 100, 0), 6, 5, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage mag, gx, gy;
        g.SobelMagAndComponents(c.src, mag, gx, gy);
        ASSERT_EQ(mag.GetBitCount(), 8);
        ASSERT_EQ(gx.GetBitCount(), 16);
        EXPECT_EQ(static_cast<int16_t>(px16(gx, c.x, c.y)), c.gx);
        EXPECT_EQ(static_cast<int16_t>(px16(gy, c.x, c.y)), c.gy);
        EXPECT_EQ(px8(mag, c.x, c.y), tables.m_pByteTable[(400 * 400) >> 5]);
        // The one-pixel frame is 0 in all three.
        EXPECT_EQ(px8(mag, 0, c.y), 0);
        EXPECT_EQ(px16(gx, c.x, 0), 0);
        EXPECT_EQ(px16(gy, 11, c.y), 0);
    }
}

TEST(CGradLaplaceTest, RunningGradLeavesTheImage) {
    CGrad g;
    const CImage before = noise(11, 7, 8, 2);
    CImage img(before);
    g.RunningGrad(img, 5);
    EXPECT_TRUE(samePixels(img, before));
}
