// The whole-image barcode location on the real barcode images of the shared data folder, each image read
// as it stands and turned half a turn, armed, all formats: a reading is right when one result of the
// store has the expected text by the shared comparison rules (PDF417 bytes as code page 437, NUL as LF).
// The count per folder is printed beside ZXing::ReadBarcode's (tryHarder, every format) when the tests have
// ZXing, and may not fall below the first run's. Skipped without the shared data.
#include "barcodes/BarcodeSettings.h"
#include "barcodes/Pdf417Compaction.h"
#include "support/BarcodeSamples.h"

#include "QuindleBarcodes.h"

#include <gtest/gtest.h>

#if QUINDLE_TEST_ZXING
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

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

// The expected text as this reader gives PDF417 bytes: code page 437, NUL as LF.
std::wstring asPdf417Bytes(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        out += c == 0 ? L'\n' : (c >= 0x80 && c < 0x100 ? g_Cp437ToUnicode[c] : c);
    return out;
}

bool anyRight(const std::string& kind, const std::wstring& expected, const std::vector<std::wstring>& read) {
    for (const std::wstring& r : read)
        if (barcode_samples::sameText(kind, expected, r) ||
            (kind == "pdf417" && barcode_samples::sameText(kind, asPdf417Bytes(expected), r)))
            return true;
    return false;
}

#if QUINDLE_TEST_ZXING
std::vector<std::wstring> zxingTexts(const CImage& image, int quarterTurns) {
    CImage img = image;
    if (quarterTurns)
        img.Rotate90ClockWise(quarterTurns);
    if (!img.ColorToGray() || img.GetBitCount() != 8)
        return {};
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<unsigned char> rows(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        std::copy(row, row + w, rows.begin() + long(y) * w);
    }
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(rows.data(), w, h, ZXing::ImageFormat::Lum), hints);
    if (!r.isValid())
        return {};
    return {CString(r.text().c_str()).str()};
}
#endif

} // namespace

TEST(LocatBarCodes_SamplesTest, SharedFoldersBesideZxing) {
    if (barcode_samples::folder("pdf417").empty())
        GTEST_SKIP() << "no shared barcode images";
#if defined(__SANITIZE_ADDRESS__)
    // Some 300 whole-image locations take minutes in the unoptimised sanitizer build; the drawn scenes
    // and the fuzz seeds take the location through it there.
    GTEST_SKIP() << "the counts are taken in the optimised build";
#endif
    struct Folder {
        const char* kind;
        int atLeast; // readings right (images at 0 and 180 degrees), from the first run
    };
    const Folder folders[] = {{"code128", 2}, {"code39", 0},  {"itf", 7},   {"ean13", 11},
                              {"upca", 4},    {"codabar", 6}, {"pdf417", 2}};
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.kind);
        const auto samples = barcode_samples::samples(f.kind);
        int right = 0, readings = 0, zxing = 0;
        for (const auto& s : samples) {
            CImage img;
            ASSERT_TRUE(img.ImportFile(CString(s.path.c_str()))) << s.name;
            for (int turns : {0, 2}) {
                ++readings;
                right += anyRight(f.kind, s.text, locatedTexts(img, turns));
#if QUINDLE_TEST_ZXING
                zxing += anyRight(f.kind, s.text, zxingTexts(img, turns));
#endif
            }
        }
#if QUINDLE_TEST_ZXING
        std::printf("[ barcodes ] located %-8s %2d of %2d readings right; ZXing %2d\n", f.kind, right,
                    readings, zxing);
#else
        (void)zxing;
        std::printf("[ barcodes ] located %-8s %2d of %2d readings right\n", f.kind, right, readings);
#endif
        EXPECT_GE(right, f.atLeast);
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
