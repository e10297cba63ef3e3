#include "QuindleCameraImages.h"

#include "WinPath.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Three exposures (1, 2 and 4) of a scene of byte radiances: each byte is radiance x exposure, kept to
// 255. Every pixel not listed has radiance 60 in all bytes (240 in the brightest exposure, inside the
// 201 .. 254 sample range), which makes the fitted line value = 60 x exposure.
struct Scene {
    CImage img[3];
    CImage* ptrs[3];
    float params[3] = {1.0f, 2.0f, 4.0f};

    Scene(int w, int h) {
        for (int i = 0; i < 3; ++i) {
            img[i] = CImage(w, h, 24);
            ptrs[i] = &img[i];
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(x, y, 60, 60, 60);
    }
    void set(int x, int y, int b, int g, int r) {
        const int rad[3] = {b, g, r};
        for (int i = 0; i < 3; ++i) {
            BYTE* p = img[i].GetPtrXY(x, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<BYTE>(std::min(255.0f, rad[k] * params[i]));
        }
    }
};

class ScratchResults {
public:
    ScratchResults()
        : m_dir(std::filesystem::temp_directory_path() / ("quindle_fusion_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir / "results");
        SetPathBase(m_dir.wstring().c_str());
    }
    ~ScratchResults() {
        SetPathBase(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path file(const char* name) const { return m_dir / "results" / name; }

private:
    std::filesystem::path m_dir;
};

} // namespace

TEST(ExposureFusionTest, SaturatedPixelsComeFromDarkerExposures) {
    Scene s(40, 30);
    // Blue and green saturate in the brightest exposure only: rebuilt from the middle one at the exposure
    // where its blue (200 at exposure 2) reaches 255 on the line (slope 60): 2 + 55 / 60.
    s.set(5, 5, 100, 90, 20);
    // Blue and green saturate in the middle exposure too: rebuilt from the darkest one, up to the
    // exposure where its blue (150 at exposure 1) reaches 255: 1 + 105 / 60.
    s.set(6, 5, 150, 140, 10);
    // One saturated byte is not enough.
    s.set(7, 5, 100, 20, 20);
    CImage out;
    fnQuindle_EnhanceImages_0(s.ptrs, s.params, out);
    ASSERT_EQ(out.GetWidth(), 40);
    ASSERT_EQ(out.GetBitCount(), 24);
    const struct {
        int x;
        int bgr[3];
    } expected[] = {{5, {255, 235, 95}}, {6, {255, 245, 115}}, {7, {255, 80, 80}}, {0, {240, 240, 240}}};
    for (const auto& e : expected)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out.GetPtrXY(e.x, 5)[k], e.bgr[k], 1) << e.x << " byte " << k;
}

TEST(ExposureFusionTest, UnsaturatedBrightestExposureIsCopied) {
    CImage imgs[3] = {fixtures::noise(33, 21, 24, 1), fixtures::noise(33, 21, 24, 2),
                      fixtures::noise(33, 21, 24, 3)};
    for (int y = 0; y < 21; ++y)
        for (int i = 0; i < 33 * 3; ++i) {
            BYTE& v = imgs[2].GetPtrXY(0, y)[i];
            v = std::min<BYTE>(v, 254);
        }
    CImage* ptrs[3] = {&imgs[0], &imgs[1], &imgs[2]};
    float params[3] = {0.5f, 1.0f, 2.0f};
    CImage out;
    fnQuindle_EnhanceImages_0(ptrs, params, out);
    for (int y = 0; y < 21; ++y)
        EXPECT_EQ(std::memcmp(out.GetPtrXY(0, y), imgs[2].GetPtrXY(0, y), 33 * 3), 0) << y;
    // out may be one of the exposures.
    fnQuindle_EnhanceImages_0(ptrs, params, imgs[0]);
    EXPECT_EQ(std::memcmp(imgs[0].GetPtrXY(0, 7), imgs[2].GetPtrXY(0, 7), 33 * 3), 0);
}

TEST(ExposureFusionTest, MismatchedSetsLeaveTheOutput) {
    CImage a = fixtures::noise(20, 20, 24, 1), b = fixtures::noise(20, 20, 24, 2),
           c = fixtures::noise(20, 20, 24, 3);
    CImage small = fixtures::noise(20, 19, 24, 4), grey = fixtures::noise(20, 20, 8, 5);
    float params[3] = {1, 2, 4};
    struct Case {
        const char* name;
        CImage* imgs[3];
        float* params;
    };
    const Case cases[] = {
        {"other size", {&a, &b, &small}, params},
        {"8-bit", {&grey, &b, &c}, params},
        {"missing image", {&a, nullptr, &c}, params},
        {"no parameters", {&a, &b, &c}, nullptr},
    };
    ScratchResults scratch;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CImage out = fixtures::noise(5, 5, 8, 9);
        const CImage before = out;
        fnQuindle_EnhanceImages_0(k.imgs, k.params, out);
        EXPECT_TRUE(fixtures::samePixels(out, before));
        fnQuindle_EnhanceImages(k.imgs, k.params, out);
        EXPECT_TRUE(fixtures::samePixels(out, before));
        EXPECT_FALSE(std::filesystem::exists(scratch.file("mapImg.bmp")));
    }
    fnQuindle_EnhanceImages_0(nullptr, params, a);
}

TEST(ExposureFusionTest, SaturationMapFromTheExposureTable) {
    // Exposures 0.25 and 0.5 give the table D = 64, Ta = 64, Tb = 128; the cap 0.75 is 192.
    Scene s(16, 8);
    s.params[0] = 0.25f;
    s.params[1] = 0.5f;
    s.params[2] = 0.75f;
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                std::memset(s.img[i].GetPtrXY(x, y), 100, 3);
    auto put = [&](int x, const int(&bytes)[3][3]) {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                s.img[i].GetPtrXY(x, 2)[k] = static_cast<BYTE>(bytes[i][k]);
    };
    // Darkest byte at most the middle one: Ta = 64.
    put(1, {{100, 100, 9}, {200, 200, 9}, {255, 255, 9}});
    // Darkest 200 over middle 100: (64 x 55 / 100 + 128) = 163.
    put(2, {{200, 200, 9}, {100, 100, 9}, {255, 255, 9}});
    // One saturated byte: not saturated.
    put(3, {{100, 100, 9}, {200, 200, 9}, {255, 9, 9}});
    ScratchResults scratch;
    CImage out;
    fnQuindle_EnhanceImages(s.ptrs, s.params, out);
    EXPECT_EQ(out.GetWidth(), 16);
    EXPECT_EQ(out.GetHeight(), 8);
    EXPECT_EQ(out.GetBitCount(), 24);
    CImage map;
    ASSERT_NE(map.ImportFile(scratch.file("mapImg.bmp").wstring().c_str()), 0);
    ASSERT_EQ(map.GetBitCount(), 8);
    EXPECT_EQ(fixtures::px8(map, 1, 2), 64);
    EXPECT_EQ(fixtures::px8(map, 2, 2), 163);
    EXPECT_EQ(fixtures::px8(map, 3, 2), 255);
    EXPECT_EQ(fixtures::px8(map, 0, 0), 255);
}
