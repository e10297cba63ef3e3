// The reading of cut MRZ lines on a representative part of the shared line crops (bench/documents/
// MrzRealLinesBench.cpp reads them all): the clean-up and reading of the line reader and the field
// correction of a passport's first line on every tenth synthetic crop, and the road of a host that cut
// its lines itself (an area handed in and read in the MRZ-lines group, through the exported interface
// only) on every sixteenth real line of the measuring part and on four blotted lines of the tuning part.
// Skipped without ../shared/data.
#include "documents/MrzLines.h"

#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CImage.h"
#include "identify/IdentifySettings.h"
#include "support/EditDistance.h"
#include "support/MrzHostRoad.h"
#include "support/ScratchDir.h"
#include "support/TesseractFolder.h"
#include "tools/sheets/RealLineSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Floors of the character error rates (per cent) of the parts read here: what the reading reaches
// (0.27 % and 5.98 %), rounded up. The synthetic lines' check digits are random, so where a check digit
// chooses between twins it can choose the one the line does not hold (R2OTFHF31 reads R20TFHF31, whose
// check digit is the one printed).
constexpr double kSyntheticFloor = 0.3;
constexpr double kRealFloor = 6.0;

const wchar_t kMrzAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";

std::wstring readTruth(const fs::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return std::wstring(s.begin(), s.end());
}

// A results folder and a Tesseract working folder of the test's own.
struct TesseractReads {
    ScratchDir dir;
    CString savedFolder = g_resultsFolder;
    bool ok = false;
    TesseractReads() {
        CString results = dir.path("") + L"/";
        fnQuindle_Set_Results_Folder(results);
        ok = StartTesseractIn(dir);
    }
    ~TesseractReads() {
        fnQuindle_CloseOcr();
        fnQuindle_Set_Results_Folder(savedFolder);
        fnQuindle_SetGroupNo_stateNum(0, 0);
    }
};

} // namespace

TEST(MrzLineReadAccuracyTest, SyntheticLineCropsReadWithinTheirFloor) {
    const fs::path folder = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz";
    std::vector<fs::path> crops;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("lines-", 0) == 0 && e.path().extension() == ".tif")
                crops.push_back(e.path());
        }
    if (crops.empty())
        GTEST_SKIP() << "no shared MRZ line crops";
    std::sort(crops.begin(), crops.end());
    std::vector<fs::path> part;
    for (size_t i = 0; i < crops.size(); i += 10)
        part.push_back(crops[i]);
    crops = part;
    TesseractReads tess;
    ASSERT_TRUE(tess.ok);
    fnQuindle_SetGroupNo_stateNum(10, 0);

    size_t chars = 0, ours = 0, plain = 0;
    for (const fs::path& crop : crops) {
        fs::path truthFile = crop;
        truthFile.replace_extension(".gt.txt");
        const std::wstring truth = readTruth(truthFile);
        CImage image;
        ASSERT_TRUE(image.ImportFile(CString(crop.string().c_str()))) << crop;

        // Tesseract alone on the crop as it is.
        CString text;
        std::vector<OCR_RES> glyphs(512);
        CImage none;
        fnQuindle_Analyse_File(CString(crop.string().c_str()), kMrzAlphabet, text, glyphs.data(), none, false,
                               128, true, nullptr);
        text.Remove(L' ');
        plain += text_distance::editDistance(text.GetString(), truth);

        // The line reader's clean-up and reading, then the correction of a passport's first line.
        // The line cut of a page holds 20 pixels of paper on each side of the line.
        CImage colour;
        {
            const int pad = 20;
            CImage grey(image.GetWidth() + 2 * pad, image.GetHeight(), 8);
            RECT r{-pad, 0, image.GetWidth() + pad - 1, image.GetHeight() - 1};
            image.Crop(r, 255, &grey);
            colour = grey;
        }
        colour.DitherTo24Bit();
        CString read;
        int count = ReadMRZLineCut(colour, 0, kMrzAlphabet, read, glyphs.data(), kMRZLineGlyphs);
        RECT rect{0, 0, colour.GetWidth() - 1, colour.GetHeight() - 1};
        wchar_t field[] = L"InfoLine1";
        fnQuindle_FixFldText_AddDiacritics(-1, field, read, kMrzAlphabet, glyphs.data(), count, rect, 0, 0,
                                           nullptr);
        const size_t d = text_distance::editDistance(read.GetString(), truth);
        ours += d;
        chars += truth.size();
        if (d > 0)
            std::printf("  %s: %ls\n     truth %ls\n", crop.filename().string().c_str(), read.GetString(),
                        truth.c_str());
    }
    const double cer = 100.0 * ours / chars, cerPlain = 100.0 * plain / chars;
    std::printf("MRZ line crops: %zu, %zu characters; CER %.2f %% (Tesseract alone %.2f %%)\n", crops.size(),
                chars, cer, cerPlain);
    // A floor of what the reading reaches on these crops.
    EXPECT_LE(cer, kSyntheticFloor);
}

TEST(MrzLineReadAccuracyTest, RealLinesReadThroughTheHostRoadWithinTheirFloor) {
    const std::vector<real_lines::Line> lines =
        real_lines::EveryNth(real_lines::ListLines(std::string(QUINDLE_SHARED_DATA_DIR) + "/mrz/real",
                                                   real_lines::Part::Measuring, true),
                             16);
    if (lines.empty())
        GTEST_SKIP() << "no shared real MRZ lines";
    TesseractReads tess;
    ASSERT_TRUE(tess.ok);
    size_t chars = 0, errors = 0;
    for (const real_lines::Line& l : lines) {
        CImage crop;
        ASSERT_TRUE(crop.ImportFile(CString(l.imagePath.c_str()))) << l.imagePath;
        const CString read = mrz_host::ReadLine(g_resultsFolder, crop, 0);
        const std::wstring truth(l.text.begin(), l.text.end());
        errors += text_distance::editDistance(read.GetString(), truth);
        chars += truth.size();
    }
    const double cer = 100.0 * errors / chars;
    std::printf("real MRZ lines through the host road: %zu, %zu characters; CER %.2f %%\n", lines.size(),
                chars, cer);
    EXPECT_LE(cer, kRealFloor);
}

// Tuning lines of print the engine misreads wholesale (blotted, bold or upscaled glyphs: 23, 12, 12 and 11
// characters wrong before the reading matched the cells against the zone's own glyphs) read through the
// host road; each is held at the edits it is read with now.
TEST(MrzLineReadAccuracyTest, BlottedLinesAreReadThroughTheZonesGlyphs) {
    const struct {
        const char* name;
        int line; // the line's place in its zone, as the host hands it in
        size_t edits;
    } cases[] = {
        {"9_2.png-4", 4, 7},
        {"USA-GREEN-CARD_Green_Card_USCIS_Redesigned_Green_Card_PRC_Back_Front_CUT__1_.jpg-1", 1, 1},
        {"images_-_2019-04-08T193534.277.jpg-1", 1, 2},
        {"images_-_2019-04-08T195037.701.jpg-1", 1, 4},
    };
    const fs::path folder = fs::path(QUINDLE_SHARED_DATA_DIR) / "mrz" / "real";
    if (!fs::exists(folder / (std::string(cases[0].name) + ".tif")))
        GTEST_SKIP() << "no shared real MRZ lines";
    TesseractReads tess;
    ASSERT_TRUE(tess.ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImage crop;
        ASSERT_TRUE(crop.ImportFile(CString((folder / (std::string(c.name) + ".tif")).string().c_str())));
        const std::wstring truth = readTruth(folder / (std::string(c.name) + ".gt.txt"));
        ASSERT_FALSE(truth.empty());
        const CString read = mrz_host::ReadLine(g_resultsFolder, crop, c.line);
        EXPECT_LE(text_distance::editDistance(read.GetString(), truth), c.edits) << read.GetString();
    }
}
