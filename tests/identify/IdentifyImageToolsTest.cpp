// The identification image utilities: infrared and ultraviolet companion files, the sharper of two
// images against a plain reference, the PDF417 preparation and the OCR-result drawing.
#include "QuindleIdentify.h"
#include "imaging/edges/KeptImages.h"

#include "contours/TraceCapture.h"
#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

using namespace template_fixtures;

namespace {

// Vertical bands of 20 and 230, each period pixels wide and dark first: with period 5, columns 0
// to 4 hold 20 and columns 5 to 9 hold 230.
CImage stripes(int w, int h, int period) {
    CImage img(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *img.GetPtrXY(x, y) = ((x / period) % 2) ? 230 : 20;
    return img;
}

// Works on a copy, so src stays sharp; with passes 0 the copy comes back unsmoothed, as in some of
// the random trials.
CImage blurred(const CImage& src, int passes) {
    CImage img = src;
    for (int i = 0; i < passes; ++i)
        img.Smooth();
    return img;
}

// The comparison written out pixel by pixel from its description.
int referenceChoose(const CImage& a, const CImage& b, int x0, int y0, int x1, int y1) {
    // The sums below read two pixels to either side, so the rectangle is drawn in until x - 2 and
    // x + 2 both lie in the image: for width 30, x runs from 2 to 27. The smaller of the two
    // images sets the limit, since one rectangle serves both.
    x0 = std::max(x0, 2);
    y0 = std::max(y0, 2);
    x1 = std::min(x1, std::min(a.GetWidth(), b.GetWidth()) - 3);
    y1 = std::min(y1, std::min(a.GetHeight(), b.GetHeight()) - 3);
    if (x1 < x0 || y1 < y0)
        return -1;
    // One bin for each response from 0 to 1020: the largest sum is 255 + 255 + 2 * 255, and a
    // negative one goes no lower than -510.
    std::vector<long> ha(1021), hb(1021);
    for (const CImage* img : {&a, &b}) {
        std::vector<long>& h = img == &a ? ha : hb;
        auto p = [&](int x, int y) { return int(*img->GetPtrXY(x, y)); };
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // The outer pixels are added, not subtracted, so a drop from 230 to 20 scores 230
                // + 20 + 2 * 210 = 670 and a rise from 20 to 230 only |250 - 420| = 170. The signs
                // are part of the measure; a change here parts the reference from
                // fnQuindle_ChooseImg.
                const int horizontal = p(x - 2, y) + p(x + 2, y) + 2 * (p(x - 1, y) - p(x + 1, y));
                const int vertical = p(x, y - 2) + p(x, y + 2) + 2 * (p(x, y - 1) - p(x, y + 1));
                ++h[std::max(std::abs(horizontal), std::abs(vertical))];
            }
    }
    const double fifth = (x1 - x0 + 1) * double(y1 - y0 + 1) / 5.0;
    long sa = 0, sb = 0;
    // Counts from the strongest response down until one image has a fifth of the rectangle's
    // pixels at or above the bin. Both counts are raised before the test, so they are compared at
    // the same bin; equal counts give 0, the first image.
    for (int bin = 1020; bin >= 0; --bin) {
        sa += ha[bin];
        sb += hb[bin];
        if (sa >= fifth || sb >= fifth)
            break;
    }
    return sb > sa ? 1 : 0;
}

} // namespace

TEST(IdentifyImageToolsTest, InfraredAndUltravioletCompanionsSitBeforeTheFirstDotOfTheFileName) {
    ScratchDir dir;
    const std::string deep = "v1.2/" + std::string(120, 'd') + "/" + std::string(120, 'e'); // past 260
    std::filesystem::create_directories(WideToUtf8(dir.path(deep).str()));
    CImage mark(3, 2, 8);
    ASSERT_TRUE(mark.ExportFile(dir.path("v1.2/card_IR.bmp")));
    ASSERT_TRUE(mark.ExportFile(dir.path("scan_UV.bmp")));
    std::filesystem::rename(WideToUtf8(dir.path("scan_UV.bmp").str()), WideToUtf8(dir.path("scan_UV").str()));
    ASSERT_TRUE(mark.ExportFile(dir.path("page_IR.front.bmp")));
    ASSERT_TRUE(mark.ExportFile(dir.path(deep + "/x_UV.bmp")));
    struct Case {
        const char* file;
        bool ir, uv;
    } cases[] = {
        {"v1.2/card.bmp", true, false}, // the folder's dot is not the name's
        {"scan", false, true},          // no dot: at the end
        {"page.front.bmp", true, false},
        {"missing.bmp", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CImage ir, uv;
        // The pointers start crossed over and non-null, so the checks hold only if the call itself
        // sets each to its own image or to null.
        CImage* irOut = &uv;
        CImage* uvOut = &ir;
        CString path = dir.path(c.file);
        TraceCapture trace;
        fnQuindle_Get_IR_UV_fNames(const_cast<wchar_t*>(path.GetString()), ir, uv, &irOut, &uvOut);
        EXPECT_TRUE(trace.contains("Open Image 4 Process: "));
        EXPECT_EQ(irOut, c.ir ? &ir : nullptr);
        EXPECT_EQ(uvOut, c.uv ? &uv : nullptr);
        if (c.ir) {
            EXPECT_EQ(ir.GetWidth(), 3);
        }
    }
    CImage ir, uv;
    CImage* irOut = &ir;
    CString longPath = dir.path(deep + "/x.bmp");
    ASSERT_GT(longPath.GetLength(), 260);
    // The long folder holds a UV file only. No pointer is asked back for it, yet uv must still be
    // loaded.
    fnQuindle_Get_IR_UV_fNames(const_cast<wchar_t*>(longPath.GetString()), ir, uv, &irOut, nullptr);
    EXPECT_EQ(irOut, nullptr);
    EXPECT_EQ(uv.GetWidth(), 3);
    fnQuindle_Get_IR_UV_fNames(nullptr, ir, uv, &irOut, nullptr);
    EXPECT_EQ(irOut, nullptr);
}

TEST(IdentifyImageToolsTest, ChooseImgAnswers1WhenTheSecondImageIsTheSharpOne) {
    const CImage sharp = stripes(60, 40, 5);
    const CImage soft = blurred(sharp, 3);
    // Copies, because the call can replace the images it is given, as the colour case below shows.
    CImage a = soft, b = sharp;
    EXPECT_EQ(fnQuindle_ChooseImg(a, b, 0, 0, 59, 39), 1);
    a = sharp;
    b = soft;
    EXPECT_EQ(fnQuindle_ChooseImg(a, b, 0, 0, 59, 39), 0);
    a = sharp;
    b = sharp;
    EXPECT_EQ(fnQuindle_ChooseImg(a, b, 0, 0, 59, 39), 0); // a tie keeps the first

    // Colour images are compared in their green layer, which replaces them.
    CImage colourSoft = soft, colourSharp = sharp;
    ASSERT_TRUE(colourSoft.DitherTo24Bit());
    ASSERT_TRUE(colourSharp.DitherTo24Bit());
    EXPECT_EQ(fnQuindle_ChooseImg(colourSoft, colourSharp, 0, 0, 100, 100), 1);
    EXPECT_EQ(colourSoft.GetBitCount(), 8);
    EXPECT_EQ(colourSharp.GetBitCount(), 8);
}

TEST(IdentifyImageToolsTest, ChooseImgMatchesThePlainReference) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        const int w = 8 + int(rng() % 50), h = 8 + int(rng() % 40);
        // b is up to 4 columns wider and up to 2 rows shorter than a, so the clamping has to look
        // at both images.
        CImage a(w, h, 8), b(w + int(rng() % 5), h - int(rng() % 3), 8);
        for (CImage* img : {&a, &b})
            for (int y = 0; y < img->GetHeight(); ++y)
                for (int x = 0; x < img->GetWidth(); ++x)
                    *img->GetPtrXY(x, y) = static_cast<BYTE>(rng() % 256);
        a = blurred(a, int(rng() % 3));
        b = blurred(b, int(rng() % 3));
        // The corner starts between -4 and 7 and the far side may run past the image; where
        // nothing is left, both answers must be -1.
        const int x0 = int(rng() % 12) - 4, y0 = int(rng() % 12) - 4;
        const int x1 = x0 + int(rng() % 60), y1 = y0 + int(rng() % 50);
        const int expected = referenceChoose(a, b, x0, y0, x1, y1);
        EXPECT_EQ(fnQuindle_ChooseImg(a, b, x0, y0, x1, y1), expected);
    }
}

TEST(IdentifyImageToolsTest, ChooseImgRefusesOtherDepthsAndEmptyRectangles) {
    CImage a = stripes(30, 30, 3), b = stripes(30, 30, 4);
    CImage bits(30, 30, 1), empty;
    EXPECT_EQ(fnQuindle_ChooseImg(a, bits, 0, 0, 29, 29), -1);
    EXPECT_EQ(fnQuindle_ChooseImg(empty, b, 0, 0, 29, 29), -1);
    EXPECT_EQ(bits.GetBitCount(), 1);
    EXPECT_EQ(fnQuindle_ChooseImg(a, b, 20, 0, 10, 29), -1);
    EXPECT_EQ(fnQuindle_ChooseImg(a, b, 28, 0, 40, 29), -1); // nothing left after clamping
    CImage tiny(4, 4, 8);
    // With 4 columns the last usable x is 1, below the first usable one, 2.
    EXPECT_EQ(fnQuindle_ChooseImg(a, tiny, 0, 0, 29, 29), -1);
}

TEST(IdentifyImageToolsTest, Pdf417PreparationAndOcrDrawing) {
    const CImage kept = g_resImg;
    CImage colour(40, 30, 24);
    EXPECT_FALSE(fnQuindle_Locate_PDF417(colour));
    EXPECT_EQ(g_resImg.GetWidth(), kept.GetWidth());
    CImage grey = stripes(40, 30, 6);
    {
        TraceCapture trace;
        // False comes back for both depths; the trace and the image left in g_resImg show that the
        // grey one was processed.
        EXPECT_FALSE(fnQuindle_Locate_PDF417(grey));
        EXPECT_TRUE(trace.contains("Locate PDF Time = "));
    }
    EXPECT_EQ(g_resImg.GetWidth(), grey.GetWidth());
    EXPECT_EQ(g_resImg.GetHeight(), grey.GetHeight());
    g_resImg = kept;

    CImage canvas(50, 20, 24);
    fnQuindle_DrawOcrResults(canvas);
    EXPECT_EQ(canvas.GetBitCount(), 8);
    EXPECT_EQ(canvas.GetWidth(), 50);
    EXPECT_EQ(canvas.GetPaletteColor(255).rgbRed, 255);
    EXPECT_EQ(canvas.GetPaletteColor(255).rgbBlue, 255);
    SaveOrLoadString(1, CString(L"x"), 2);
}
