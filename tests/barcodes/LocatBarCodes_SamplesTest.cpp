// The whole-image barcode location on the real barcode images of the shared data folder, each image read
// as it stands and turned half a turn, armed, all formats: a reading is right when one result of the
// store has the expected text by the shared comparison rules (PDF417 bytes as code page 437, NUL as LF).
// The count per folder is printed and held by a floor; the peer's counts and both readers' times are in
// the benchmark of the same images (bench/barcodes/BarcodeSamplesBench.cpp). Skipped without the shared
// data.
#include "barcodes/BarcodeSettings.h"
#include "support/BarcodeSamples.h"

#include "QuindleBarcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> locatedTexts(const CImage& image, int quarterTurns) {
    CImage img = image;
    if (quarterTurns)
        img.Rotate90ClockWise(quarterTurns);
    fnQuindle_SetAutoComputeBarcodes(true);
    fnQuindle_LocatBarCodes(img, 0, false);
    std::vector<std::wstring> out;
    CString code, type;
    int kind = 0;
    while (fnQuindle_GetNextBarcode(code, type, kind))
        out.push_back(code.str());
    ResetBarcodeResults();
    fnQuindle_SetAutoComputeBarcodes(false);
    return out;
}

} // namespace

TEST(LocatBarCodes_SamplesTest, SharedFolders) {
    if (barcode_samples::folder("pdf417").empty())
        GTEST_SKIP() << "no shared barcode images";
#if defined(__SANITIZE_ADDRESS__)
    // Some 300 whole-image locations take minutes in the unoptimised sanitizer build; the drawn scenes
    // and the fuzz seeds take the location through it there.
    GTEST_SKIP() << "the counts are taken in the optimised build";
#endif
    struct Folder {
        const char* kind;
        int floor; // readings right (images at 0 and 180 degrees) that may not be lost: those read today
    };
    const Folder folders[] = {{"code128", 12}, {"code39", 8},   {"itf", 23},   {"ean13", 19},
                              {"upca", 8},     {"codabar", 22}, {"pdf417", 27}};
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.kind);
        const auto samples = barcode_samples::samples(f.kind);
        int right = 0, readings = 0;
        for (const auto& s : samples) {
            CImage img;
            ASSERT_TRUE(img.ImportFile(CString(s.path.c_str()))) << s.name;
            for (int turns : {0, 2}) {
                ++readings;
                right += barcode_samples::anyRight(f.kind, s.text, locatedTexts(img, turns));
            }
        }
        std::printf("[ barcodes ] located %-8s %2d of %2d readings right\n", f.kind, right, readings);
        EXPECT_GE(right, f.floor) << "below the floor";
    }
    // Images in which nothing must be found.
    const std::string dir = barcode_samples::folder("falsepositives");
    ASSERT_FALSE(dir.empty());
    int images = 0, read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        CImage img;
        if (!img.ImportFile(CString(entry.path().string().c_str())))
            continue;
        ++images;
        for (int turns : {0, 2})
            read += !locatedTexts(img, turns).empty();
    }
    std::printf("[ barcodes ] located false positives: %d readings in %d images\n", read, images);
    EXPECT_EQ(read, 0);
}
