// The colour preparation of a cut field: the signed skew byte, the enlargement by the scale byte, and the
// order of the stretches against a plain reference.
#include "identify/FieldPreProcessing.h"

#include "QuindleImaging.h"
#include "imaging/edges/CGrad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The remaining members, the parameter bytes among them, start at zero, so a test sets just the
// bytes its flags make use of.
FIELD_INFO fieldOf(UINT16 f1, UINT16 f2, UINT16 f3, UINT16 f4) {
    FIELD_INFO f{};
    f.Flags1 = f1;
    f.Flags2 = f2;
    f.Flags3 = f3;
    f.Flags4 = f4;
    return f;
}

// A grey 24-bit field with a soft gradient and a dark bar, so that stretches and smoothing change it.
CImage greyField(int w, int h) {
    // At a width of 80 the paper runs from 140 to 199, and at a height of 40 the bar of 90 fills
    // rows 13 to 19. No value is near 0 or 255, which leaves a stretch room to act.
    CImage img(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = img.GetPtrXY(x, y);
            const BYTE v = static_cast<BYTE>(y >= h / 3 && y < h / 2 ? 90 : 140 + (x * 60) / w);
            p[0] = p[1] = p[2] = v;
        }
    return img;
}

// Rows are compared one by one over their pixels, so padding at the end of a row does not count.
// The three bytes per pixel are fixed: both images must be 24-bit.
bool same(const CImage& a, const CImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetPtrXY(0, y), b.GetPtrXY(0, y), static_cast<size_t>(a.GetWidth()) * 3) != 0)
            return false;
    return true;
}

} // namespace

TEST(FieldPreProcessingTest, TheSkewByteIsSignedDegrees) {
    // 250 read as a signed byte is 250 - 256 = -6 degrees, with a tangent of about -0.105. Over 95
    // columns that makes 9.98 rows, hence row 30 at column 95 for a line that starts at row 40.
    EXPECT_NEAR(FieldSkewShear(250), std::tan(-6 * 3.14159265358979 / 180), 1e-9);
    EXPECT_NEAR(FieldSkewShear(5), std::tan(5 * 3.14159265358979 / 180), 1e-9);
    EXPECT_DOUBLE_EQ(FieldSkewShear(0), 0.0);

    // A drawn horizontal line of a 24-bit field slants upward by 6 degrees: 10 rows over 95 columns.
    CImage field(100, 60, 24);
    field.Set(255);
    for (int x = 0; x < 100; ++x)
        std::memset(field.GetPtrXY(x, 40), 0, 3);
    FIELD_INFO f = fieldOf(0, 0, 0, 0x4);
    f.Params[2] = 250;
    RECT rect{0, 0, 99, 59};
    unsigned int sel = 0;
    ApplyFieldPreProcessing(field, nullptr, &rect, &f, 2, &sel);
    // Looks for the darkest pixel rather than a black one, so a line softened by the shear is
    // still found. Among equals the topmost row wins, and a wholly white column gives -1.
    auto darkestRow = [&](int x) {
        int best = 0, row = -1;
        for (int y = 0; y < 60; ++y)
            if (255 - field.GetPtrXY(x, y)[0] > best) {
                best = 255 - field.GetPtrXY(x, y)[0];
                row = y;
            }
        return row;
    };
    EXPECT_NEAR(darkestRow(0), 40, 1);
    EXPECT_NEAR(darkestRow(95), 30, 1);
}

TEST(FieldPreProcessingTest, TheScaleByteEnlargesFieldAndColourCut) {
    struct Case {
        const char* name;
        UINT16 f4;
        int colourW, colourH;
    };
    const Case cases[] = {
        {"both enlarged", 0x80, 250, 75},
        {"colour export: the colour cut keeps its size", 0x80 | 0x4000, 100, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage field = greyField(100, 30), colour = greyField(100, 30);
        FIELD_INFO f = fieldOf(0, 0x80, 0, c.f4);
        // The byte acts as a divisor in percent: 100 / 40 = 2.5, so 100 x 30 becomes 250 x 75.
        f.Params[7] = 40;
        RECT rect{10, 20, 109, 49};
        unsigned int sel = 0;
        ApplyFieldPreProcessing(field, &colour, &rect, &f, 2, &sel);
        EXPECT_EQ(field.GetWidth(), 250);
        EXPECT_EQ(field.GetHeight(), 75);
        EXPECT_EQ(colour.GetWidth(), c.colourW);
        EXPECT_EQ(colour.GetHeight(), c.colourH);
        // The rectangle no longer gives the place on the page: it is moved to the origin and takes
        // the new size with inclusive edges, 0..249 and 0..74.
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 249);
        EXPECT_EQ(rect.bottom, 74);
    }
}

TEST(FieldPreProcessingTest, StretchesFollowTheFlagWords) {
    struct Case {
        const char* name;
        UINT16 f1, f3;
        // The lambdas capture nothing, so they convert to plain function pointers and fit in the
        // table.
        void (*reference)(CImage&);
    };
    // The two filters do not commute, so the order counts. With both flags the stretch comes first
    // and the light one is dropped; F3 bit 1 alone smooths first and then stretches with 95 in
    // place of 255.
    const Case cases[] = {
        {"F1 bit 13 and F3 bit 1: one stretch, then the Gaussian", 0x2000, 0x2,
         [](CImage& img) {
             fnQuindle_HistogramStratch(img, 0.02f, 255);
             g_Grad.DoGaussianSmooth(img);
         }},
        {"F3 bit 1 alone: the Gaussian, then the light stretch", 0, 0x2,
         [](CImage& img) {
             g_Grad.DoGaussianSmooth(img);
             fnQuindle_HistogramStratch(img, 0.02f, 95);
         }},
        {"F1 bit 13 alone: one stretch", 0x2000, 0,
         [](CImage& img) { fnQuindle_HistogramStratch(img, 0.02f, 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both images come from the same generator, and the comparison is byte for byte: an extra,
        // absent or swapped step would fail it.
        CImage field = greyField(80, 40), expected = greyField(80, 40);
        FIELD_INFO f = fieldOf(c.f1, 0, c.f3, 0);
        RECT rect{0, 0, 79, 39};
        unsigned int sel = 0;
        ApplyFieldPreProcessing(field, nullptr, &rect, &f, 2, &sel);
        c.reference(expected);
        EXPECT_TRUE(same(field, expected));
    }
}

TEST(FieldPreProcessingTest, NullArgumentsChangeNothing) {
    CImage field = greyField(20, 10), before = greyField(20, 10);
    FIELD_INFO f = fieldOf(0, 0x80, 0, 0);
    RECT rect{0, 0, 19, 9};
    unsigned int sel = 0;
    // The null colour cut is not what is tested, since other tests prepare a field without one.
    // The three calls leave out the rectangle, the field information and the last argument in
    // turn.
    ApplyFieldPreProcessing(field, nullptr, nullptr, &f, 2, &sel);
    ApplyFieldPreProcessing(field, nullptr, &rect, nullptr, 2, &sel);
    ApplyFieldPreProcessing(field, nullptr, &rect, &f, 2, nullptr);
    EXPECT_TRUE(same(field, before));
}
