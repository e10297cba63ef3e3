// The whole-image colour conversions (SIMD rows; the way back from L*a*b* through tables) against the
// pixel loop they replaced (kept here as the slow reference, calling the pixel functions): every one of
// the 2^24 byte triples through each conversion both ways, images of awkward widths for the row tails,
// and the shared card.
#include "QuindleColour.h"
#include "imaging/colour/ColorClasses.h"
#include "imaging/colour/ColourSpaces.h"

#include "ImageAccess.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using equality::sameImage;
using quindle::imaging::RowTable;
using namespace quindle::colour;

BYTE roundByte(double v) {
    v = std::floor(v + 0.5);
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? BYTE{255} : static_cast<BYTE>(v);
}

BYTE truncByte(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? BYTE{255} : static_cast<BYTE>(v);
}

void referencePixels(CImage& img, const std::function<void(BYTE*)>& f) {
    RowTable<BYTE> rows(img);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            f(rows[y] + 3 * x);
}

struct Conversion {
    const char* name;
    void (*ours)(CImage&);
    std::function<void(BYTE*)> reference;
};

const Conversion kConversions[] = {
    {"to HSV", Image_RGB_2_HSV,
     [](BYTE* p) {
         float h, s, v;
         RGB2HSV(p[2], p[1], p[0], h, s, v);
         p[2] = truncByte(h), p[1] = truncByte(s), p[0] = truncByte(v);
     }},
    {"from HSV", Image_HSV_2_RGB,
     [](BYTE* p) {
         float r, g, b;
         HSV2RGB(r, g, b, p[2], p[1], p[0]);
         p[2] = truncByte(r), p[1] = truncByte(g), p[0] = truncByte(b);
     }},
    {"to HLS", Image_RGB_2_HLS,
     [](BYTE* p) {
         float h, l, s;
         RGB2HLS(p[2], p[1], p[0], h, l, s);
         p[2] = truncByte(h), p[1] = truncByte(s), p[0] = truncByte(l);
     }},
    {"from HLS", Image_HLS_2_RGB,
     [](BYTE* p) {
         float r, g, b;
         HLS2RGB(r, g, b, p[2], p[0], p[1]);
         p[2] = truncByte(r), p[1] = truncByte(g), p[0] = truncByte(b);
     }},
    {"to L*a*b*", image_RGB_2_Lab,
     [](BYTE* p) {
         double X, Y, Z, L, a, b;
         RGB2XYZ(p[2], p[1], p[0], X, Y, Z);
         XYZ2Lab(X, Y, Z, L, a, b);
         p[2] = roundByte(2.5 * L), p[1] = roundByte(a + 127.0), p[0] = roundByte(b + 127.0);
     }},
    {"from L*a*b*", image_Lab_2_RGB,
     [](BYTE* p) {
         double X, Y, Z;
         Lab2XYZ(p[2] / 2.5, p[1] - 127.0, p[0] - 127.0, X, Y, Z);
         XYZ2RGB(X, Y, Z, p[2], p[1], p[0]);
     }},
    {"to YCbCr", image_RGB_2_YCbCr,
     [](BYTE* p) {
         const float r = p[2], g = p[1], b = p[0];
         const float Y = 16.0f + 0.183f * r + 0.614f * g + 0.062f * b;
         const float Cb = 128.0f - 0.101f * r - 0.339f * g + 0.439f * b;
         const float Cr = 128.0f + 0.439f * r - 0.399f * g - 0.040f * b;
         p[2] = truncByte(Y), p[1] = truncByte(Cb), p[0] = truncByte(Cr);
     }},
    {"from YCbCr", image_YCbCr_2_RGB,
     [](BYTE* p) {
         const float y = 1.164f * (p[2] - 16.0f), cb = p[1] - 128.0f, cr = p[0] - 128.0f;
         p[2] = truncByte(y + 1.793f * cr);
         p[1] = truncByte(y - 0.213f * cb - 0.533f * cr);
         p[0] = truncByte(y + 2.112f * cb);
     }},
};

// Every byte triple once: 4096 x 4096 pixels, or (under the sanitizers, which run the unoptimised
// reference many times slower) every eighth, which still takes every branch.
CImage everyTriple() {
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kStep = 8;
#else
    constexpr int kStep = 1;
#endif
    CImage img(4096, 4096 / kStep, 24);
    RowTable<BYTE> rows(img);
    uint32_t v = kStep - 1;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < 4096; ++x, v += kStep) {
            rows[y][3 * x] = static_cast<BYTE>(v);
            rows[y][3 * x + 1] = static_cast<BYTE>(v >> 8);
            rows[y][3 * x + 2] = static_cast<BYTE>(v >> 16);
        }
    return img;
}

// The pixel loop runs once per conversion (it is what takes long in the sanitizer build); every SIMD
// target is held to its result.
void expectEveryTargetAsThePixelLoop(const CImage& src, const Conversion& c) {
    CImage expect(src);
    referencePixels(expect, c.reference);
    simd_targets::forEachSimdTarget([&] {
        CImage ours(src);
        c.ours(ours);
        EXPECT_TRUE(sameImage(ours, expect)) << c.name;
    });
}

TEST(ColourSpacesRowsTest, EveryTripleConvertsAsThePixelLoopDoes) {
    const CImage all = everyTriple();
    for (const Conversion& c : kConversions)
        expectEveryTargetAsThePixelLoop(all, c);
}

TEST(ColourSpacesRowsTest, AwkwardWidthsAndTheCardConvertAsThePixelLoopDoes) {
    simd_targets::forEachSimdTarget([&] {
        for (const Conversion& c : kConversions) {
            for (const equality::Size s : equality::awkwardSizes()) {
                const CImage src = equality::randomImage(s.w, s.h, 24, static_cast<uint32_t>(s.w * 3 + s.h));
                CImage ours(src), expect(src);
                c.ours(ours);
                referencePixels(expect, c.reference);
                ASSERT_TRUE(sameImage(ours, expect)) << c.name << " " << s.w << "x" << s.h;
            }
            if (equality::sharedCard(true).GetBits()) {
                CImage ours(equality::sharedCard(true)), expect(ours);
                c.ours(ours);
                referencePixels(expect, c.reference);
                EXPECT_TRUE(sameImage(ours, expect)) << c.name << " card";
            }
        }
    });
}

// Colours repeated across an image, as on paper: the L*a*b* conversions keep the double-precision results
// of the pixels too close to call for later pixels of the same colour, and two colours that share a
// slot of that memo must not take each other's results.
TEST(ColourSpacesRowsTest, RepeatedColoursConvertAsThePixelLoopDoes) {
    CImage src(509, 300, 24);
    RowTable<BYTE> rows(src);
    for (int y = 0; y < src.GetHeight(); ++y)
        for (int x = 0; x < src.GetWidth(); ++x) {
            // 3,000 colours spread over the cube, each about 50 times.
            const uint32_t v =
                ((static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y) * 104729u) % 3000u) * 5591u %
                16777216u;
            rows[y][3 * x] = static_cast<BYTE>(v);
            rows[y][3 * x + 1] = static_cast<BYTE>(v >> 8);
            rows[y][3 * x + 2] = static_cast<BYTE>(v >> 16);
        }
    for (const Conversion& c : kConversions)
        if (std::string(c.name).find("L*a*b*") != std::string::npos)
            expectEveryTargetAsThePixelLoop(src, c);
}

} // namespace

namespace {

// A document's colours, as the L*a*b* conversions' table of converted colours meets them: mottled paper
// (a few hundred colours, repeated within a row before the row's new colours are converted) with
// print, a photo across the middle rows (more new colours a row than the table takes, so the rows after
// it go straight through the SIMD rows), and paper again below it, read from the table.
TEST(ColourSpacesRowsTest, DocumentColoursConvertAsThePixelLoopDoes) {
    CImage src(700, 150, 24);
    RowTable<BYTE> rows(src);
    uint32_t seed = 99;
    for (int y = 0; y < src.GetHeight(); ++y)
        for (int x = 0; x < src.GetWidth(); ++x) {
            BYTE* p = rows[y] + 3 * x;
            const bool photo = y >= 50 && y < 100 && x >= 200 && x < 550;
            const bool print = !photo && (x / 7 + y / 5) % 4 == 0;
            for (int ch = 0; ch < 3; ++ch) {
                seed = seed * 1103515245u + 12345u;
                const BYTE noise = static_cast<BYTE>(seed >> 16);
                p[ch] = photo ? noise : static_cast<BYTE>((print ? 30 : 236) + (noise & 7));
            }
        }
    for (const Conversion& c : kConversions)
        if (std::string(c.name).find("L*a*b*") != std::string::npos)
            expectEveryTargetAsThePixelLoop(src, c);
}

} // namespace
