// The linear reader on the real barcode images of the shared data folder, read whole at 0 and 180
// degrees; the count read right per folder is printed and held by a floor, what the reader reads today.
// Skipped without the shared data.
#include "CBarCode1D.h"

#include "support/BarcodeSamples.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The text the reader reads in the image turned by quarterTurns, empty when it reads nothing.
std::wstring readWhole(const CImage& image, int quarterTurns) {
    CImage img = image;
    if (quarterTurns)
        img.Rotate90ClockWise(quarterTurns);
    CBarCode1D reader(img);
    const RECT all{0, 0, img.GetWidth(), img.GetHeight()};
    return reader.BarCode1D_exist(img, all, true) == 2 ? reader.m_Text.str() : std::wstring();
}

bool loadGrey(const std::string& path, CImage& img) {
    return img.ImportFile(CString(path.c_str())) && img.ColorToGray() && img.GetBitCount() == 8;
}

} // namespace

TEST(CBarCode1D_SamplesTest, SharedLinearFolders) {
    if (barcode_samples::folder("code128").empty())
        GTEST_SKIP() << "no shared barcode images";
    struct Folder {
        const char* kind;
        int floor; // readings right (images at 0 and 180 degrees) that may not be lost: those read today
    };
    const Folder folders[] = {{"code128", 12}, {"code39", 8}, {"itf", 19},
                              {"ean13", 14},   {"upca", 8},   {"codabar", 21}};
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.kind);
        const auto samples = barcode_samples::samples(f.kind);
        int right = 0, readings = 0;
        for (const auto& s : samples) {
            CImage img;
            ASSERT_TRUE(loadGrey(s.path, img)) << s.name;
            for (int turns : {0, 2}) {
                ++readings;
                if (barcode_samples::sameText(f.kind, s.text, readWhole(img, turns)))
                    ++right;
            }
        }
        std::printf("[ barcodes ] %-8s %2d of %2d readings right (%zu images at 0 and 180 degrees)\n", f.kind,
                    right, readings, samples.size());
        EXPECT_GE(right, f.floor) << "below the floor";
    }
}

// Images in which nothing must be decoded: the count of those read is printed.
TEST(CBarCode1D_SamplesTest, SharedFalsePositives) {
    const std::string dir = barcode_samples::folder("falsepositives");
    if (dir.empty())
        GTEST_SKIP() << "no shared barcode images";
    int images = 0, read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        CImage img;
        if (!loadGrey(entry.path().string(), img))
            continue;
        ++images;
        for (int turns : {0, 2})
            read += !readWhole(img, turns).empty();
    }
    std::printf("[ barcodes ] false positives: %d readings in %d images at 0 and 180 degrees\n", read,
                images);
    EXPECT_GT(images, 0);
    EXPECT_EQ(read, 0);
}

TEST(CBarCode1D_SamplesTest, ComparisonRules) {
    struct Case {
        const char* kind;
        std::wstring expected, read;
        bool same;
    };
    const Case cases[] = {
        {"ean13", L"4006381333931", L"4006381333931 ", true},
        {"upca", L"0036602301467", L" 036602301467 ", true},
        {"ean13", L"036602301467", L" 036602301467 ", true},
        {"codabar", L"A1234B", L"a1234n", true},
        {"codabar", L"C12D", L"c12e", true},
        {"codabar", L"D12C", L"d12*", true},
        {"codabar", L"A12A", L"a12n", false},
        {"code128", std::wstring(L"AB\x1D") + L"C", L"AB]C", true},
        {"code39", L" WWW.CITRONSOFT.COM ", L"WWW.CITRONSOFT.COM", true},
        {"code39", L"ABC", L"ABD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind));
        EXPECT_EQ(barcode_samples::sameText(c.kind, c.expected, c.read), c.same);
    }
}
