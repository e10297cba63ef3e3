// Erosion and dilation in SIMD rows (a ring of original rows, every tap of the element in one pass,
// memory order) against the copy-and-fold loop they replaced, kept here as the slow reference: all
// elements and operations, grey and two-level images of awkward sizes and the shared card.
#include "QuindleBinarise.h"

#include "ImageAccess.h"
#include "support/EqualityImages.h"
#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using equality::sameImage;
using quindle::imaging::RowTable;

std::vector<std::array<int, 2>> referenceOffsets(int size, int& margin) {
    std::vector<std::array<int, 2>> o = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    margin = 1;
    if (size == 2 || size == 3) {
        o.insert(o.end(), {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}});
        if (size == 3) {
            o.insert(o.end(), {{2, 0}, {-2, 0}, {0, 2}, {0, -2}});
            margin = 2;
        }
    } else if (size == 4) {
        o.clear();
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((dx || dy) && !(std::abs(dx) == 2 && std::abs(dy) == 2))
                    o.push_back({dx, dy});
        margin = 2;
    }
    return o;
}

enum class Op { Min, Max, InkTouchingBackground, BackgroundTouchingInk };

// The element pass as it was: every neighbour read from a copy of the image.
void referenceElement(CImage& img, int size, Op op) {
    int m = 1;
    const auto offsets = referenceOffsets(size, m);
    const int W = img.GetWidth(), H = img.GetHeight();
    if (W <= 2 * m || H <= 2 * m)
        return;
    const CImage copy(img);
    const RowTable<const BYTE> src(copy);
    const RowTable<BYTE> dst(img);
    for (int y = m; y < H - m; ++y)
        for (int x = m; x < W - m; ++x) {
            int acc = op == Op::Min ? 255 : 0;
            for (const auto& o : offsets) {
                const int s = src[y + o[1]][x + o[0]];
                acc = op == Op::Min                     ? std::min(acc, s)
                      : op == Op::Max                   ? std::max(acc, s)
                      : op == Op::InkTouchingBackground ? (acc | (s > 128))
                                                        : (acc | (s < 128));
            }
            const int c = src[y][x];
            if (op == Op::Min || op == Op::Max)
                dst[y][x] = static_cast<BYTE>(acc);
            else if (op == Op::InkTouchingBackground)
                dst[y][x] = static_cast<BYTE>(c < 128 && acc ? 250 : c);
            else
                dst[y][x] = static_cast<BYTE>(c > 128 && acc ? 10 : c);
        }
}

bool referenceGreyLevel(const CImage& img) {
    const RowTable<const BYTE> rows(img);
    const BYTE a = rows[0][0];
    BYTE b = a;
    for (int y = 0; y < img.GetHeight() && b == a; ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (rows[y][x] != a) {
                b = rows[y][x];
                break;
            }
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (rows[y][x] != a && rows[y][x] != b)
                return true;
    return false;
}

// The image cut into two levels (ink lo, paper hi), with one stray third level when asked: in the last
// pixel, or in the middle one (middle), which a wide image reaches through its blocks of vectors.
CImage twoLevels(const CImage& src, BYTE lo, BYTE hi, bool stray, bool middle = false) {
    CImage img(src);
    RowTable<BYTE> rows(img);
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            rows[y][x] = rows[y][x] < 128 ? lo : hi;
    if (stray && middle)
        rows[img.GetHeight() / 2][img.GetWidth() / 2] = 77;
    else if (stray)
        rows[img.GetHeight() - 1][img.GetWidth() - 1] = 77;
    return img;
}

// Every element operation, at every element size, against the copy-and-fold reference on src.
// With references given, the passes are held to them instead of running the reference loops again.
void checkElementPasses(const CImage& src, std::vector<CImage>* references = nullptr) {
    struct Call {
        const char* name;
        std::function<void(CImage&, int)> ours, reference;
    };
    const Call calls[] = {
        {"grey erosion", [](CImage& i, int s) { ImageErosionGrayLevel(i, s, 230); },
         [](CImage& i, int s) { referenceElement(i, s, Op::Min); }},
        {"grey dilation", [](CImage& i, int s) { ImageDilationGrayLevel(i, s, 230); },
         [](CImage& i, int s) { referenceElement(i, s, Op::Max); }},
        {"erosion by level", [](CImage& i, int s) { ImageErosion(i, s); },
         [](CImage& i, int s) {
             referenceElement(i, s, referenceGreyLevel(i) ? Op::Min : Op::BackgroundTouchingInk);
         }},
        {"dilation by level", [](CImage& i, int s) { ImageDilation(i, s); },
         [](CImage& i, int s) {
             referenceElement(i, s, referenceGreyLevel(i) ? Op::Max : Op::InkTouchingBackground);
         }},
        {"ink erosion", [](CImage& i, int) { ImageErosion(i); },
         [](CImage& i, int) { referenceElement(i, 1, Op::InkTouchingBackground); }},
    };
    const bool kept = references && !references->empty();
    size_t k = 0;
    for (const Call& c : calls)
        for (const int size : {0, 1, 2, 3, 4, 7}) {
            CImage a(src);
            c.ours(a, size);
            if (!kept) {
                CImage b(src);
                c.reference(b, size);
                if (references)
                    references->push_back(b);
                ASSERT_TRUE(sameImage(a, b)) << c.name << ", element " << size;
            } else {
                ASSERT_LT(k, references->size()) << "the first target stopped early";
                ASSERT_TRUE(sameImage(a, (*references)[k++])) << c.name << ", element " << size;
            }
        }
}

TEST(MorphologyRowsTest, ElementPassesEqualTheCopyAndFoldLoop) {
    simd_targets::forEachSimdTarget([&] {
        for (const equality::Size s : equality::awkwardSizes()) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
            const CImage grey =
                equality::randomImage(s.w, s.h, 8, static_cast<uint32_t>(s.w * 5 + s.h), true);
            checkElementPasses(grey);
            checkElementPasses(twoLevels(grey, 0, 250, false));
            checkElementPasses(twoLevels(grey, 128, 129, false)); // both levels on the edges of the tests
            checkElementPasses(twoLevels(grey, 10, 200, true));
        }
        SCOPED_TRACE("wide");
        checkElementPasses(twoLevels(equality::randomImage(301, 9, 8, 301, true), 0, 250, true, true));
        // A third level met after marks were made, with neither mark value among the levels.
        checkElementPasses(twoLevels(equality::randomImage(301, 9, 8, 302, true), 20, 200, true, true));
        // Both levels on the side an erosion marks, so its marks could not be undone: paper 200 with rows
        // of 150 around a row holding a third level, 77.
        CImage light = twoLevels(equality::randomImage(301, 9, 8, 303, true), 200, 200, false);
        RowTable<BYTE> lightRows(light);
        for (int x = 0; x < 301; ++x)
            lightRows[3][x] = lightRows[4][x] = lightRows[5][x] = 150;
        lightRows[4][100] = 77;
        checkElementPasses(light);
        // Paper alone up to a row holding ink and a third level: the marks made beside that row are undone.
        CImage paper = twoLevels(equality::randomImage(301, 9, 8, 304, true), 200, 200, false);
        RowTable<BYTE> rows(paper);
        rows[4][10] = 20;
        rows[4][200] = 77;
        checkElementPasses(paper);
    });
}

// The shared card as it is, cut into two levels, and cut with a stray third level in its middle: one test
// each, since a card takes the reference loops long in the sanitizer build.
class MorphologyRowsCardTest : public testing::TestWithParam<int> {};

TEST_P(MorphologyRowsCardTest, ElementPassesEqualTheCopyAndFoldLoop) {
    const CImage& card = equality::sharedCard(false);
    if (!card.GetBits())
        GTEST_SKIP() << "no shared card";
    const CImage src = GetParam() == 0 ? card : twoLevels(card, 0, 250, GetParam() == 2, true);
    // The reference loops run once, on the first target; the other targets are held to their results.
    std::vector<CImage> references;
    simd_targets::forEachSimdTarget([&] { checkElementPasses(src, &references); });
}

std::string cardVariantName(const testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"Grey", "TwoLevels", "StrayLevel"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Variants, MorphologyRowsCardTest, testing::Values(0, 1, 2), cardVariantName);

} // namespace
