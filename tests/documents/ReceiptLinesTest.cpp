// The receipt line locator on FreeType receipts (DejaVu Sans Mono) drawn on a narrow 24-bit page: lines
// found against the drawn runs, the deskew rule, the one-band switch, a vertical rule painted out of the
// bands, the two character sets, the field images read back by Tesseract, and real receipts with line
// boxes when the shared data holds them.
#include "QuindleDocuments.h"

#include "CContours.h"
#include "QuindleOcr.h"
#include "documents/DocumentLines.h"
#include "documents/ReceiptLines.h"
#include "identify/AoiTable.h"
#include "ocr/EngineFixtures.h"
#include "ocr/OcrDriver.h"
#include "state/IdentifyGlobals.h"
#include "support/AoiLineFixtures.h"
#include "support/DrawnCard.h"
#include "support/EditDistance.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using drawn_card::Box;
using namespace ocrtest;

constexpr const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

using ReceiptLinesTest = aoi_lines::AoiTableTest;

// Restores the one-band switch whatever a test leaves.
struct OneBandOff {
    ~OneBandOff() { fnQuindle_SetProcessOneBandOnly(false); }
};

// A till receipt: a shop header, item lines with their price at the right edge (two runs each, split by
// a wide gap) and a total. Each run is one drawn line, its ink box one truth box.
std::vector<drawn_card::Line> receiptRuns() {
    const wchar_t* items[][2] = {{L"MILK 2L", L"1.89"},     {L"BREAD WHOLE", L"2.45"}, {L"EGGS X12", L"3.10"},
                                 {L"APPLES 1KG", L"2.99"},  {L"COFFEE 250G", L"4.75"}, {L"RICE 1KG", L"1.60"},
                                 {L"TEA BAGS 80", L"2.20"}, {L"BUTTER", L"1.95"}};
    std::vector<drawn_card::Line> runs;
    runs.push_back({L"CORNER MARKET", 30, 90, 40, 0x000000});
    runs.push_back({L"12 HIGH STREET", 26, 100, 95, 0x000000});
    int y = 170;
    for (const auto& item : items) {
        runs.push_back({item[0], 26, 30, y, 0x000000});
        runs.push_back({item[1], 26, 440, y, 0x000000});
        y += 58;
    }
    runs.push_back({L"TOTAL", 30, 30, y + 20, 0x000000});
    runs.push_back({L"20.93", 30, 420, y + 20, 0x000000});
    return runs;
}

bool drawReceipt(drawn_card::Card& card) {
    return drawn_card::draw(560, 820, receiptRuns(), card, kMonoFont, 240, 4);
}

// A line record's rectangle is its field image's place: the chain's box with the cut's margins, 15
// pixels at either end (5 beyond the chain and 10 of field margin) and 5 above and below. The ink box
// of the line is that rectangle less the margins.
Box boxOf(const RECT& r) {
    return Box{static_cast<int>(r.left) + 15, static_cast<int>(r.top) + 5, static_cast<int>(r.right) - 16,
               static_cast<int>(r.bottom) - 6};
}

std::vector<int> lineRecords() {
    std::vector<int> lines;
    for (int i = 0; i < g_nAoiCount; ++i)
        if (g_aoiTable[i].kind != 2)
            lines.push_back(i);
    return lines;
}

// Runs covered by one record of overlap 0.5 or more, and records that cover no run so.
struct Coverage {
    int covered = 0;
    int records = 0;
    int coveringNone = 0;
};
Coverage coverage(const std::vector<Box>& truth) {
    Coverage c;
    const std::vector<int> lines = lineRecords();
    c.records = static_cast<int>(lines.size());
    std::vector<bool> useful(lines.size(), false);
    for (const Box& t : truth) {
        bool hit = false;
        for (size_t k = 0; k < lines.size(); ++k)
            if (drawn_card::iou(boxOf(g_aoiTable[lines[k]].rect), t) >= 0.5) {
                hit = true;
                useful[k] = true;
            }
        c.covered += hit;
    }
    c.coveringNone = static_cast<int>(std::count(useful.begin(), useful.end(), false));
    return c;
}

// A dark vertical rule two pixels wide from top to bottom of the page at column x.
void drawRule(CImage& img, int x) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int dx = 0; dx < 2; ++dx) {
            BYTE* p = img.GetPtrXY(x + dx, y);
            p[0] = p[1] = p[2] = 30;
        }
}

TEST_F(ReceiptLinesTest, DrawnReceiptRunsAreEachFoundByOneRecord) {
    QUINDLE_SKIP_WITHOUT_FONT(kMonoFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawReceipt(card));
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    fnQuindle_LocateLines4Receipt(card.img, &o);
    const Coverage c = coverage(card.truth);
    EXPECT_GE(c.covered, static_cast<int>(std::ceil(0.95 * card.truth.size())));
    EXPECT_LE(c.coveringNone, static_cast<int>(0.05 * c.records));
    EXPECT_LT(std::fabs(o.value3), 0.3f);

    // Three band records end the table, with the card character set; lines carry the vertical bar.
    ASSERT_GE(g_nAoiCount, 3 + c.records);
    for (int b = 0; b < 3; ++b) {
        const AOI_INFO& band = g_aoiTable[g_nAoiCount - 3 + b];
        EXPECT_EQ(band.kind, 2);
        EXPECT_EQ(band.plane, b);
        EXPECT_EQ(band.chainIndex, -1);
        EXPECT_EQ(std::wstring(band.charSet.GetString()).find(L'|'), std::wstring::npos);
        EXPECT_EQ(band.fieldImage.GetWidth(), card.img.GetWidth());
    }
    for (int i : lineRecords()) {
        SCOPED_TRACE(i);
        const AOI_INFO& a = g_aoiTable[i];
        EXPECT_NE(std::wstring(a.charSet.GetString()).find(L'|'), std::wstring::npos);
        EXPECT_EQ(a.fieldImage.GetBitCount(), 8);
        EXPECT_EQ(a.fieldImage.GetXPelsPerMeter(), 23622);
        EXPECT_EQ(a.rect.left, a.lineRect.left);
        EXPECT_EQ(a.rect.bottom, a.lineRect.bottom);
        bool binary = true;
        for (int y = 0; y < a.fieldImage.GetHeight(); ++y)
            for (int x = 0; x < a.fieldImage.GetWidth(); ++x) {
                const BYTE v = *a.fieldImage.GetPtrXY(x, y);
                binary = binary && (v == 0 || v == 250);
            }
        EXPECT_TRUE(binary);
    }
    EXPECT_EQ(mainContours.bReceiptMode, 0);
}

// A receipt turned by 2 degrees is rotated once and searched again: the output angle, the sum of both
// passes, undoes the tilt and a fresh search of the result finds it level. Half a degree's slope (0.4
// degrees) is below the deskew limit: the image stays as given.
TEST_F(ReceiptLinesTest, OnlyATiltAboveTheLimitIsDeskewed) {
    QUINDLE_SKIP_WITHOUT_FONT(kMonoFont);
    EXPECT_FALSE(ReceiptNeedsDeskew(0.0087f));
    EXPECT_TRUE(ReceiptNeedsDeskew(-0.0088f));
    EXPECT_FALSE(ReceiptNeedsDeskew(std::tan(0.4f / kReceiptDegPerRad)));

    drawn_card::Card card;
    ASSERT_TRUE(drawReceipt(card));
    CImage tilted(card.img);
    ASSERT_TRUE(tilted.Rotate(2.0f, 240, 1.0f));
    ANALYSE_PARAMS o = aoi_lines::QuietOptions(0, 7.0f);
    fnQuindle_LocateLines4Receipt(tilted, &o);
    EXPECT_NEAR(std::fabs(o.value3), 2.0f, 0.35f);
    ANALYSE_PARAMS again = aoi_lines::QuietOptions();
    CImage level(tilted);
    fnQuindle_LocateLines4Receipt(level, &again);
    EXPECT_LT(std::fabs(again.value3), 0.35f);
    EXPECT_GE(coverage(card.truth).covered, static_cast<int>(std::ceil(0.9 * card.truth.size())));

    CImage slight(card.img);
    ASSERT_TRUE(slight.Rotate(0.4f, 240, 1.0f));
    const CImage before(slight);
    ANALYSE_PARAMS s = aoi_lines::QuietOptions(0, 7.0f);
    fnQuindle_LocateLines4Receipt(slight, &s);
    EXPECT_LT(std::fabs(s.value3), 0.5f);
    bool same = slight.GetWidth() == before.GetWidth() && slight.GetHeight() == before.GetHeight();
    for (int y = 0; y < slight.GetHeight() && same; ++y)
        same = std::equal(slight.GetPtrXY(0, y), slight.GetPtrXY(0, y) + 3 * slight.GetWidth(),
                          before.GetPtrXY(0, y));
    EXPECT_TRUE(same);
}

TEST_F(ReceiptLinesTest, OneBandSwitchRecordsBufferZeroAndOneBand) {
    QUINDLE_SKIP_WITHOUT_FONT(kMonoFont);
    OneBandOff restore;
    drawn_card::Card card;
    ASSERT_TRUE(drawReceipt(card));
    fnQuindle_SetProcessOneBandOnly(true);
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    fnQuindle_LocateLines4Receipt(card.img, &o);
    int bands = 0;
    for (int i = 0; i < g_nAoiCount; ++i) {
        EXPECT_EQ(g_aoiTable[i].plane, 0) << i;
        bands += g_aoiTable[i].kind == 2;
    }
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(g_aoiTable[g_nAoiCount - 1].kind, 2);
    EXPECT_GE(coverage(card.truth).covered, static_cast<int>(std::ceil(0.95 * card.truth.size())));

    // An 8-bit page is one band as it is, with or without the switch.
    fnQuindle_SetProcessOneBandOnly(false);
    CImage grey(card.img);
    ASSERT_TRUE(grey.ColorToGray());
    fnQuindle_Init_AOIs();
    fnQuindle_LocateLines4Receipt(grey, nullptr);
    ASSERT_GE(g_nAoiCount, 1);
    for (int i = 0; i < g_nAoiCount; ++i)
        EXPECT_EQ(g_aoiTable[i].plane, 0) << i;
    EXPECT_GE(coverage(card.truth).covered, static_cast<int>(std::ceil(0.95 * card.truth.size())));
}

// A rule crossing every line is painted out of the band images before the lines are cut: no field
// image, and so no composed band image, carries its column of ink.
TEST_F(ReceiptLinesTest, VerticalRuleIsGoneFromTheBandImages) {
    QUINDLE_SKIP_WITHOUT_FONT(kMonoFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawReceipt(card));
    const int ruleX = 380;
    drawRule(card.img, ruleX);
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    fnQuindle_LocateLines4Receipt(card.img, &o);
    EXPECT_GE(coverage(card.truth).covered, static_cast<int>(std::ceil(0.9 * card.truth.size())));
    ASSERT_GE(g_nAoiCount, 3);
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        const CImage& band = g_bandImg[b];
        int dark = 0;
        for (int y = 0; y < band.GetHeight(); ++y)
            dark += *band.GetPtrXY(ruleX, y) < 120;
        EXPECT_LT(dark, band.GetHeight() / 10);
        const CImage& composed = g_aoiTable[g_nAoiCount - 3 + b].fieldImage;
        int ink = 0;
        for (int y = 0; y < composed.GetHeight(); ++y)
            ink += *composed.GetPtrXY(ruleX, y) == 0 || *composed.GetPtrXY(ruleX + 1, y) == 0;
        EXPECT_LT(ink, 40);
    }
}

std::wstring squeeze(const std::wstring& s) {
    std::wstring out;
    for (wchar_t ch : s)
        if (!std::iswspace(ch))
            out += ch;
    return out;
}

// Every record's field image read by Tesseract: the texts of the records that cover a run, in run order,
// are within 5 % character error of the drawn text.
TEST_F(ReceiptLinesTest, FieldImagesReadBackByTesseract) {
    QUINDLE_SKIP_WITHOUT_FONT(kMonoFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawReceipt(card));
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    fnQuindle_LocateLines4Receipt(card.img, &o);
    const std::vector<drawn_card::Line> runs = receiptRuns();
    std::vector<AOI_INFO*> found(runs.size(), nullptr);
    for (size_t t = 0; t < runs.size(); ++t) {
        double best = 0.5;
        for (int i : lineRecords()) {
            const double v = drawn_card::iou(boxOf(g_aoiTable[i].rect), card.truth[t]);
            if (v >= best) {
                best = v;
                found[t] = &g_aoiTable[i];
            }
        }
    }

    TempFolder dir;
    fs::create_directory(dir.file("configs"));
    fs::create_symlink(EnginesDir() + "/tesseract.exe", dir.file("tesseract.exe"));
    ASSERT_TRUE(fnQuindle_InitOcr(kOcrTesseract, dir.wide()));
    fnQuindle_SelectOcrLanguage(0);
    std::wstring read, expected;
    for (size_t t = 0; t < runs.size(); ++t) {
        expected += runs[t].text;
        if (!found[t])
            continue;
        const CString file = dir.wideFile("run" + std::to_string(t) + ".bmp");
        ASSERT_TRUE(found[t]->fieldImage.ExportFile(file));
        CString text;
        OCR_RES records[256];
        CImage none;
        fnQuindle_Analyse_File(file.GetString(), nullptr, text, records, none, false, 256, false, nullptr);
        read += text.GetString();
    }
    fnQuindle_CloseOcr();
    read = squeeze(read);
    expected = squeeze(expected);
    const double cer = static_cast<double>(text_distance::editDistance(read, expected)) / expected.size();
    EXPECT_LT(cer, 0.05) << std::string(read.begin(), read.end());
}

// Real receipts, when the shared data holds them: each image beside a ".txt" of line boxes, one
// "left,top,right,bottom[,...]" per line (the SROIE form gives four corner points: their extent is
// taken). Recall and precision at overlap 0.5 are reported; recall below 80 % fails.
TEST_F(ReceiptLinesTest, RealReceiptsLineRecall) {
    const fs::path dir = fs::path(QUINDLE_SHARED_DATA_DIR) / "receipts";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << dir << " not available";
    int truthLines = 0, hit = 0, records = 0, useful = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path p = entry.path();
        const std::string ext = p.extension().string();
        if (ext != ".jpg" && ext != ".png" && ext != ".tif" && ext != ".bmp")
            continue;
        fs::path boxes = p;
        boxes.replace_extension(".txt");
        std::FILE* f = std::fopen(boxes.c_str(), "r");
        if (!f)
            continue;
        std::vector<Box> truth;
        char line[4096];
        while (std::fgets(line, sizeof(line), f)) {
            int v[8];
            const int n = std::sscanf(line, "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                                      &v[5], &v[6], &v[7]);
            if (n == 8)
                truth.push_back(Box{std::min({v[0], v[2], v[4], v[6]}), std::min({v[1], v[3], v[5], v[7]}),
                                    std::max({v[0], v[2], v[4], v[6]}), std::max({v[1], v[3], v[5], v[7]})});
            else if (n >= 4)
                truth.push_back(Box{v[0], v[1], v[2], v[3]});
        }
        std::fclose(f);
        CImage img;
        if (truth.empty() || !img.ImportFile(Wide(p.string())))
            continue;
        if (img.GetBitCount() != 24)
            img.DitherTo24Bit();
        fnQuindle_Init_AOIs();
        ANALYSE_PARAMS o = aoi_lines::QuietOptions();
        fnQuindle_LocateLines4Receipt(img, &o);
        const Coverage c = coverage(truth);
        truthLines += static_cast<int>(truth.size());
        hit += c.covered;
        records += c.records;
        useful += c.records - c.coveringNone;
    }
    if (truthLines == 0)
        GTEST_SKIP() << "no receipt with line boxes in " << dir;
    const double recall = static_cast<double>(hit) / truthLines;
    const double precision = records ? static_cast<double>(useful) / records : 0.0;
    std::printf("receipt lines: recall %.3f precision %.3f over %d lines\n", recall, precision, truthLines);
    EXPECT_GE(recall, 0.8);
}

// A label searched without automatic orientation is read as it lies, like a receipt, with the shipping
// form of the line cut: the drawn runs are found, the line records carry the vertical bar and the band
// records follow. With automatic orientation and no readable label bank nothing is done.
TEST_F(ReceiptLinesTest, ShippingLabelAsItLies) {
    QUINDLE_SKIP_WITHOUT_FONT(kMonoFont);
    drawn_card::Card card;
    ASSERT_TRUE(drawReceipt(card));
    ANALYSE_PARAMS o = aoi_lines::QuietOptions(5, 7.0f);
    CString bank(L"/nonexistent/ShipBank.bin");
    fnQuindle_LocateLines4Ship(card.img, &o, bank);
    EXPECT_EQ(o.value2, 0);
    EXPECT_LT(std::fabs(o.value3), 0.3f);
    const Coverage c = coverage(card.truth);
    EXPECT_GE(c.covered, static_cast<int>(std::ceil(0.95 * card.truth.size())));
    EXPECT_LE(c.coveringNone, static_cast<int>(0.05 * c.records));
    ASSERT_GE(g_nAoiCount, 3);
    for (int i : lineRecords())
        EXPECT_NE(std::wstring(g_aoiTable[i].charSet.GetString()).find(L'|'), std::wstring::npos);
    EXPECT_EQ(g_aoiTable[g_nAoiCount - 1].kind, 2);
    EXPECT_EQ(mainContours.bReceiptMode, 0);

    fnQuindle_Init_AOIs();
    const CImage before(card.img);
    ANALYSE_PARAMS turned = aoi_lines::QuietOptions(5, 7.0f);
    turned.flags[3] = true;
    fnQuindle_LocateLines4Ship(card.img, &turned, bank);
    EXPECT_EQ(g_nAoiCount, 0);
    EXPECT_EQ(turned.value2, 5);
    EXPECT_FLOAT_EQ(turned.value3, 7.0f);
    bool same = true;
    for (int y = 0; y < before.GetHeight() && same; ++y)
        same = std::equal(before.GetPtrXY(0, y), before.GetPtrXY(0, y) + 3 * before.GetWidth(),
                          card.img.GetPtrXY(0, y));
    EXPECT_TRUE(same);
}

// Thin, light print broken every third column leaves field contours mostly open: the shipping cut
// binarises those lines by local minima, into binary field images that still hold ink.
TEST_F(ReceiptLinesTest, ThinOpenPrintTakesTheMinimaPath) {
    constexpr const char* kLightFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";
    QUINDLE_SKIP_WITHOUT_FONT(kLightFont);
    std::vector<drawn_card::Line> runs = receiptRuns();
    for (drawn_card::Line& r : runs)
        r.colour = 0x909090;
    drawn_card::Card card;
    ASSERT_TRUE(drawn_card::draw(560, 820, runs, card, kLightFont, 240, 8));
    for (int y = 0; y < card.img.GetHeight(); ++y)
        for (int x = 0; x < card.img.GetWidth(); x += 3) {
            BYTE* p = card.img.GetPtrXY(x, y);
            p[0] = p[1] = p[2] = 240;
        }
    ANALYSE_PARAMS o = aoi_lines::QuietOptions();
    CString bank(L"/nonexistent/ShipBank.bin");
    fnQuindle_LocateLines4Ship(card.img, &o, bank);
    ASSERT_GE(lineRecords().size(), 1u);

    // The same cut again over the chains the search left.
    LineCutRun run;
    run.ship = true;
    run.z = 1;
    run.slope = std::tan(o.value3 / kReceiptDegPerRad);
    for (int b = 0; b < 3; ++b)
        run.bands[b] = &g_bandImg[b];
    StartComposition(run, card.img.GetWidth(), card.img.GetHeight());
    int minima = 0, inked = 0;
    CutBandLines(run, 3, card.img.GetWidth(), card.img.GetHeight(), [&](int, int, int, LineCut& cut) {
        if (!cut.byMinima)
            return;
        ++minima;
        int ink = 0;
        bool binary = true;
        for (int y = 0; y < cut.out.GetHeight(); ++y)
            for (int x = 0; x < cut.out.GetWidth(); ++x) {
                const BYTE v = *cut.out.GetPtrXY(x, y);
                ink += v == 0;
                binary = binary && (v == 0 || v == 250);
            }
        EXPECT_TRUE(binary);
        inked += ink > 20;
    });
    EXPECT_GE(minima, 1);
    EXPECT_GE(inked, 1);
}

} // namespace
