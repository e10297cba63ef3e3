// Lines found against lines drawn: a FreeType card of three lines in two colours (also through the
// medical search, and with a delimiter chain that is pasted but not recorded), the shipped page of eight
// lines read back by Tesseract from its field images, and the eurotext page beside the checkout.
#include "QuindleDocuments.h"

#include "CContours.h"
#include "QuindleOcr.h"
#include "documents/DocumentLines.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "ocr/EngineFixtures.h"
#include "ocr/OcrDriver.h"
#include "state/IdentifyGlobals.h"
#include "state/MedicalCardGlobals.h"
#include "support/ComposedPage.h"
#include "support/DrawnCard.h"
#include "support/EditDistance.h"

#include "CImage.h"
#include "support/AoiLineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using drawn_card::Box;
using namespace ocrtest;

using DocumentLinesFoundTest = aoi_lines::AoiTableTest;

ANALYSE_PARAMS quietOptions() {
    return aoi_lines::QuietOptions();
}

Box boxOf(const RECT& r) {
    return Box{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right) - 1,
               static_cast<int>(r.bottom) - 1};
}

// The line records (kinds other than band images) of the table, in table order.
std::vector<int> lineRecords() {
    std::vector<int> lines;
    for (int i = 0; i < g_nAoiCount; ++i)
        if (g_aoiTable[i].kind != 2)
            lines.push_back(i);
    return lines;
}

// How many drawn lines a record covers with an overlap of at least half, the most records of one band
// that cover one line so, and the records that touch no line (off the text).
struct Coverage {
    int covered = 0;
    int perBand = 0;
    int offText = 0;
};
Coverage coverage(const std::vector<Box>& truth, double scale = 1.0) {
    Coverage c;
    const std::vector<int> lines = lineRecords();
    for (const Box& t : truth) {
        double best = 0.0;
        int inBand[3] = {};
        for (int i : lines) {
            Box b = boxOf(g_aoiTable[i].rect);
            b = Box{int(b.left * scale), int(b.top * scale), int(b.right * scale), int(b.bottom * scale)};
            const double o = drawn_card::iou(b, t);
            best = std::max(best, o);
            const int plane = g_aoiTable[i].plane;
            if (o >= 0.5 && plane >= 0 && plane < 3)
                c.perBand = std::max(c.perBand, ++inBand[plane]);
        }
        if (best >= 0.5)
            ++c.covered;
    }
    for (int i : lines) {
        Box b = boxOf(g_aoiTable[i].rect);
        b = Box{int(b.left * scale), int(b.top * scale), int(b.right * scale), int(b.bottom * scale)};
        bool onText = false;
        for (const Box& t : truth)
            onText = onText || drawn_card::iou(b, t) > 0.0;
        if (!onText)
            ++c.offText;
    }
    return c;
}

void expectFieldImages() {
    for (int i = 0; i < g_nAoiCount; ++i) {
        const AOI_INFO& a = g_aoiTable[i];
        if (a.kind == 2)
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(a.fieldImage.GetBitCount(), 8);
        EXPECT_EQ(a.fieldImage.GetXPelsPerMeter(), 23622);
        EXPECT_EQ(a.fieldImage.GetYPelsPerMeter(), 23622);
        bool only = true;
        for (int y = 0; y < a.fieldImage.GetHeight() && only; ++y)
            for (int x = 0; x < a.fieldImage.GetWidth(); ++x) {
                const BYTE v = *a.fieldImage.GetPtrXY(x, y);
                only = only && (v == 0 || v == 250);
            }
        EXPECT_TRUE(only);
    }
}

TEST_F(DocumentLinesFoundTest, DrawnCardLinesAreFoundOncePerLine) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawn_card::draw(1000, 630, drawn_card::threeLines(), card, kDejaVuSansFont));
    ANALYSE_PARAMS o = quietOptions();
    ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(card.img, &o), 0);
    const Coverage c = coverage(card.truth);
    EXPECT_EQ(c.covered, 3);
    EXPECT_EQ(c.perBand, 1);
    EXPECT_EQ(c.offText, 0);
    ASSERT_GE(g_nAoiCount, 3);
    for (int b = 0; b < 3; ++b) {
        const AOI_INFO& band = g_aoiTable[g_nAoiCount - 3 + b];
        EXPECT_EQ(band.kind, 2);
        EXPECT_EQ(band.plane, b);
    }
    expectFieldImages();

    // The medical search finds the same lines on the card, doubled.
    fnQuindle_Init_AOIs();
    // Card print is small: the medical search takes characters of up to 3,584 pixels after doubling.
    std::vector<drawn_card::Line> small = drawn_card::threeLines();
    for (drawn_card::Line& l : small)
        l.pixelSize = l.pixelSize / 2;
    drawn_card::draw(1000, 630, small, card, kDejaVuSansFont);
    fnQuindle_LocateLines4Medical(card.img, &o);
    ASSERT_TRUE(IsMedicalImageZoomed());
    const Coverage m = coverage(card.truth, 0.5);
    EXPECT_EQ(m.covered, 3);
    EXPECT_EQ(m.perBand, 1);
    EXPECT_EQ(m.offText, 0);
    expectFieldImages();
}

// A line whose chain is a delimiter (one spot of a full stop's kind, 19) is cut and pasted into its band
// image, but gets no record.
TEST_F(DocumentLinesFoundTest, DelimiterChainsArePastedButNotRecorded) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawn_card::draw(1000, 630, drawn_card::threeLines(), card, kDejaVuSansFont));
    ANALYSE_PARAMS o = quietOptions();
    ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(card.img, &o), 0);
    int chain = -1;
    for (int i = 0; i < g_nAoiCount && chain < 0; ++i)
        if (g_aoiTable[i].kind != 2 && g_aoiTable[i].plane == 0)
            chain = g_aoiTable[i].chainIndex;
    ASSERT_GE(chain, 0);
    CHAIN_INFO& c = mainContours.pChains[0][chain];
    c.nChars = 1;
    mainContours.pSpots[0][c.FirstSpot].Kind = 19;
    ASSERT_TRUE(mainContours.IsItDelimiterChain(0, chain));

    LineCutRun run;
    run.z = 1;
    for (int b = 0; b < 3; ++b)
        run.bands[b] = &g_bandImg[b];
    StartComposition(run, card.img.GetWidth(), card.img.GetHeight());
    SetSpotLimit(250);
    std::vector<int> recorded;
    CutBandLines(run, 1, card.img.GetWidth(), card.img.GetHeight(),
                 [&](int, int ci, int, LineCut&) { recorded.push_back(ci); });
    EXPECT_FALSE(recorded.empty());
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), chain), 0);
    int ink = 0;
    for (int y = c.Top; y <= c.Bottom; ++y)
        for (int x = c.Left; x <= c.Right; ++x)
            ink += *run.composed[0].GetPtrXY(x, y) == 0;
    EXPECT_GT(ink, 100);
}

TEST_F(DocumentLinesFoundTest, DiagnosticsWriteFieldsBandsAndMapsToTheResultsFolder) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawn_card::draw(1000, 630, drawn_card::threeLines(), card, kDejaVuSansFont));
    TempFolder dir;
    const CString saved = g_resultsFolder;
    CString folder = dir.wide() + L"/";
    fnQuindle_Set_Results_Folder(folder);
    ANALYSE_PARAMS o = quietOptions();
    o.flags[1] = true;
    o.flags[4] = false;
    const int result = fnQuindle_LocateLines4BusinessCards(card.img, &o);
    CString back = saved;
    fnQuindle_Set_Results_Folder(back);
    ASSERT_EQ(result, 0);
    for (int i : lineRecords()) {
        char name[64];
        std::snprintf(name, sizeof(name), "Buf%02d_Chain%04d.bmp", g_aoiTable[i].plane,
                      g_aoiTable[i].chainIndex);
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;
        EXPECT_EQ(g_aoiTable[i].imagePath, Wide(dir.file(name)));
    }
    for (const char* name : {"all_col0.bmp", "all_col2.bmp", "cnt_col1.bmp"})
        EXPECT_TRUE(fs::exists(dir.file(name))) << name;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::wstring squeeze(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s)
        if (!std::iswspace(c))
            out += c;
    return out;
}

// The page as the locator takes it: 24 bits.
bool colourPage(const std::string& path, CImage& page) {
    if (!page.ImportFile(Wide(path)))
        return false;
    if (page.GetBitCount() != 24)
        page.DitherTo24Bit();
    return page.GetBitCount() == 24;
}

// The ink lines of a page: its 8-bit copy's ink bands, a band twice the typical height or more (two
// lines whose descenders and ascenders touch) taken as two lines of half its height.
std::vector<Box> inkLines(const CImage& page) {
    CImage grey(page);
    grey.ColorToGray();
    std::vector<Box> bands;
    std::vector<int> heights;
    for (const composed_page::InkBox& b : composed_page::inkBands(grey))
        if (b.bottom - b.top >= 8) {
            bands.push_back(Box{b.left, b.top, b.right, b.bottom});
            heights.push_back(b.bottom - b.top);
        }
    if (bands.empty())
        return bands;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int typical = heights[heights.size() / 2];
    std::vector<Box> lines;
    for (const Box& b : bands) {
        if (b.bottom - b.top < 2 * typical) {
            lines.push_back(b);
            continue;
        }
        const int mid = (b.top + b.bottom) / 2;
        lines.push_back(Box{b.left, b.top, b.right, mid});
        lines.push_back(Box{b.left, mid + 1, b.right, b.bottom});
    }
    return lines;
}

// The field images of the line records read one by one with Tesseract, top to bottom.
std::wstring readLines(const TempFolder& dir) {
    std::vector<int> lines = lineRecords();
    // One record per line: the band with the record of most characters wins.
    std::sort(lines.begin(), lines.end(), [](int a, int b) {
        const RECT &ra = g_aoiTable[a].rect, &rb = g_aoiTable[b].rect;
        return ra.top + ra.bottom < rb.top + rb.bottom;
    });
    std::wstring text;
    std::vector<RECT> taken;
    for (int i : lines) {
        const RECT r = g_aoiTable[i].rect;
        bool overlapping = false;
        for (const RECT& t : taken)
            overlapping = overlapping || (std::min(r.bottom, t.bottom) > std::max(r.top, t.top) &&
                                          std::min(r.right, t.right) > std::max(r.left, t.left));
        if (overlapping)
            continue;
        taken.push_back(r);
        const CString file = dir.wideFile("line" + std::to_string(i) + ".bmp");
        EXPECT_TRUE(g_aoiTable[i].fieldImage.ExportFile(file));
        CString read;
        OCR_RES records[512];
        CImage none;
        fnQuindle_Analyse_File(file.GetString(), nullptr, read, records, none, false, 512, false, nullptr);
        text += read.GetString();
    }
    return text;
}

TEST_F(DocumentLinesFoundTest, ShippedPageLinesAreReadBackByTesseract) {
    CImage page;
    ASSERT_TRUE(colourPage(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif", page));
    const std::vector<Box> truth = inkLines(page);
    ASSERT_EQ(truth.size(), 8u);
    ANALYSE_PARAMS o = quietOptions();
    ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(page, &o), 0);
    const Coverage c = coverage(truth);
    EXPECT_EQ(c.covered, 8);
    EXPECT_EQ(c.perBand, 1);
    EXPECT_EQ(c.offText, 0);
    expectFieldImages();

    TempFolder dir;
    fs::create_directory(dir.file("configs"));
    fs::create_symlink(EnginesDir() + "/tesseract.exe", dir.file("tesseract.exe"));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, dir.wide()));
    fnQuindle_SelectOcrLanguage(0);
    const std::wstring read = squeeze(readLines(dir));
    fnQuindle_CloseOcr();
    const std::wstring expected =
        squeeze(TextOf(Wide(readFile(std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.txt"))));
    const double cer = static_cast<double>(text_distance::editDistance(read, expected)) / expected.size();
    EXPECT_LT(cer, 0.05) << std::string(read.begin(), read.end());
}

TEST_F(DocumentLinesFoundTest, EurotextPageLinesAreFound) {
    const std::string path = std::string(QUINDLE_SHARED_DATA_DIR) + "/pages/eurotext.tif";
    CImage page;
    if (!fs::exists(path) || !colourPage(path, page))
        GTEST_SKIP() << path << " not available";
    const std::vector<Box> truth = inkLines(page);
    ASSERT_EQ(truth.size(), 12u);
    ANALYSE_PARAMS o = quietOptions();
    ASSERT_EQ(fnQuindle_LocateLines4BusinessCards(page, &o), 0);
    const Coverage c = coverage(truth);
    EXPECT_GE(c.covered, 11);
    EXPECT_EQ(c.offText, 0);
}

} // namespace
