// The table location run on drawn forms: bad pages, a clean synthetic form (frame, rules painted out,
// text kept, binarised at 128), a scanned tilted form located twice, an unruled table, a row of boxes,
// and the drawing and store exports.
#include "documents/Quindle_Tables.h"

#include "support/TableForms.h"
#include "support/TraceLog.h"

#include "QuindleDocuments.h"
#include "documents/TableRecords.h"

#include "CContours.h"
#include "CImage.h"
#include "imaging/edges/Canny.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using table_forms::drawForm;
using table_forms::Form;
using table_forms::FormLayout;

// The outcome of one locate call. frame is filled whether or not a table was found, so a test can
// also check what is exported after a failed run.
struct RunResult {
    bool found;
    float angle;
    RECT frame;
};

RunResult locate(CImage& img, bool boxes = false) {
    CImage grad, edges;
    int hist[256] = {};
    // No test expects -99, so a check for an angle of 0 passes only if the location wrote the
    // angle itself.
    float angle = -99.0f;
    // The log is built only while TABLES_TRACE is set, and the block below reads it under the same
    // condition, so the two tests of the variable must stay alike.
    std::optional<TraceLog> log;
    if (std::getenv("TABLES_TRACE"))
        log.emplace();
    const bool found = boxes ? fnOCR_LocateBoxesStructure(img, grad, edges, hist, angle)
                             : fnOCR_LocateTablesStructure(img, grad, edges, hist, angle);
    if (std::getenv("TABLES_TRACE")) {
        CImage a(8, 8, 8), b(8, 8, 8);
        // With all three flags false the drawing writes its line report to the log without
        // painting, so two 8 by 8 images are enough here.
        fnOCR_DrawTablesStructure(a, b, false, false, false);
        const Quindle_Tables& t = GlobalTables();
        for (int i = 0; i < t.m_FinalLines.count && i < 400; ++i) {
            const TABLE_LINE& l = t.m_FinalLines[i];
            // Short strokes are left out of the trace: a line is printed if it spans more than 150
            // pixels in x or in y.
            if (std::abs(l.X2 - l.X1) > 150 || std::abs(l.Y2 - l.Y1) > 150)
                std::printf("final %d kind %d or %d [%d,%d,%d,%d] m%d sf%d\n", i, l.Kind, l.Orient, l.X1,
                            l.Y1, l.X2, l.Y2, l.ShapeSteps, l.SideFlags);
        }
        std::printf("%s\n", log->text.c_str());
    }
    RECT frame{};
    fnOCR_GetTableImgFrame(frame);
    return RunResult{found, angle, frame};
}

// Dark pixels (below 128) of img inside the rectangle.
long long darkIn(CImage& img, const RECT& r) {
    long long n = 0;
    // Right and bottom belong to the rectangle. It is clipped to the page first, so a rectangle
    // partly outside is counted where it overlaps and one wholly outside gives 0.
    for (int y = std::max<int>(r.top, 0); y <= std::min<int>(r.bottom, img.GetHeight() - 1); ++y)
        for (int x = std::max<int>(r.left, 0); x <= std::min<int>(r.right, img.GetWidth() - 1); ++x)
            n += *img.GetPtrXY(x, y) < 128;
    return n;
}

// Dark pixels on the drawn rules (the grid lines of the layout).
long long ruleInk(CImage& img, const FormLayout& s, long long* area) {
    long long n = 0;
    *area = 0;
    // These are the near edges of the last rules, not their far edges. With left 200, 12 columns
    // of pitch 60 and a rule of 3, right is 920 and the last vertical covers columns 920 to 922.
    const int right = s.left + s.cols * s.colPitch, bottom = s.top + s.rows * s.rowPitch;
    for (int r = 0; r <= s.rows; ++r) {
        // The band runs on through the thickness of the last vertical rule. In the same example it
        // goes from 200 to 922, which is 723 pixels long and adds 723 * 3 = 2169 to the area.
        // Crossings are counted once in a horizontal and once in a vertical band, in the ink and
        // in the area alike.
        const RECT band{s.left, s.top + r * s.rowPitch, right + s.rule - 1,
                        s.top + r * s.rowPitch + s.rule - 1};
        n += darkIn(img, band);
        *area += static_cast<long long>(band.right - band.left + 1) * s.rule;
    }
    for (int c = 0; c <= s.cols; ++c) {
        const RECT band{s.left + c * s.colPitch, s.top, s.left + c * s.colPitch + s.rule - 1,
                        bottom + s.rule - 1};
        n += darkIn(img, band);
        *area += static_cast<long long>(band.bottom - band.top + 1) * s.rule;
    }
    return n;
}

// Each side of the found frame lies on the drawn outer rule, 3 pixels of slack on either side of it.
void expectFrameOnTheRules(const RECT& frame, const FormLayout& s) {
    const int right = s.left + s.cols * s.colPitch, bottom = s.top + s.rows * s.rowPitch;
    // For a rule of 3 pixels starting at 200 the accepted positions are 197 to 205.
    auto onRule = [&](LONG v, int start, const char* side) {
        EXPECT_GE(v, start - 3) << side;
        EXPECT_LE(v, start + s.rule - 1 + 3) << side;
    };
    onRule(frame.left, s.left, "left");
    onRule(frame.top, s.top, "top");
    onRule(frame.right, right, "right");
    onRule(frame.bottom, bottom, "bottom");
}

bool fontMissing() {
    return !FontAvailable(kDejaVuSansFont);
}

TEST(Quindle_TablesLocateTest, WrongDepthLeavesThePageAndReturnsThePreviousFlag) {
    // Both values are tried because a fixed result of true or false would pass with one of them.
    for (const BYTE previous : {0, 1}) {
        GlobalTables().m_bStructureFound = previous;
        CImage colour(300, 200, 24);
        colour.Set(77);
        TraceLog log;
        EXPECT_EQ(locate(colour).found, previous == 1);
        EXPECT_EQ(colour.GetBitCount(), 24);
        EXPECT_EQ(*colour.GetPtrXY(10, 10), 77);
        EXPECT_TRUE(log.has("Locate Tables Time = "));
    }
    // The depth is right this time, so it is the size of the page that makes the location hand
    // back the flag set beforehand. The image that was never created follows with the flag at 0.
    CImage huge(8200, 16, 8);
    GlobalTables().m_bStructureFound = 1;
    EXPECT_TRUE(locate(huge).found);
    CImage none;
    GlobalTables().m_bStructureFound = 0;
    EXPECT_FALSE(locate(none).found);
}

TEST(Quindle_TablesLocateTest, CleanFormIsFoundClearedAndBinarised) {
    if (fontMissing())
        GTEST_SKIP() << "DejaVu Sans not installed";
    FormLayout s;
    Form f = drawForm(s);
    fnOCR_TablesCol2Gray(f.img);
    bool scanned = true, twoLevel = true;
    fnOCR_GetTableImgType(scanned, twoLevel);
    const RunResult r = locate(f.img);
    ASSERT_TRUE(r.found);
    EXPECT_FLOAT_EQ(r.angle, 0.0f);
    expectFrameOnTheRules(r.frame, s);
    long long area = 0;
    const long long left = ruleInk(f.img, s, &area);
    // Less than 2 percent of the rule area may still be dark: of 2169 pixels 43 may remain, 44 may
    // not.
    EXPECT_LT(left * 50, area) << left << " of " << area;
    // The page is black and white.
    for (int y = 0; y < f.img.GetHeight(); y += 37)
        for (int x = 0; x < f.img.GetWidth(); x += 41) {
            // Ink ends as 10 and paper as 248, not 0 and 255. The two lie on either side of 128,
            // so darkIn still counts exactly the ink.
            const int v = *f.img.GetPtrXY(x, y);
            ASSERT_TRUE(v == 10 || v == 248) << x << "," << y << " " << v;
        }
    long long textLeft = 0;
    // The first s.cols cells are left out of the sum, as in the noisy form test. The unruled form,
    // drawn without a header, sums all its cells.
    for (size_t c = static_cast<size_t>(s.cols); c < f.cells.size(); ++c)
        textLeft += darkIn(f.img, f.cells[c]);
    EXPECT_GE(textLeft * 100, f.textInk * 95) << textLeft << " of " << f.textInk;
}

// The location turns Canny's repeat switch on for itself only: after it, a reader that re-sizes the store
// and runs Canny on the same page gets its edges, and a host's own setting of the switch is kept.
TEST(Quindle_TablesLocateTest, TheRepeatSwitchIsTheHostsAgainAfterALocation) {
    if (fontMissing())
        GTEST_SKIP() << "DejaVu Sans not installed";
    // The store keeps its highest usable index, so one is added to get the sizes that
    // ReInitializeMem takes when the test puts the store back at its end.
    const int spots = mainContours.maxSpotIdx[0] + 1, chains = mainContours.maxChainIdx[0] + 1;
    for (const bool hostSetting : {false, true}) {
        SCOPED_TRACE(hostSetting);
        FormLayout s;
        Form f = drawForm(s);
        fnOCR_TablesCol2Gray(f.img);
        // The copy must be taken before the location, which repaints f.img. The later Canny run
        // needs the page as it was.
        CImage page(f.img);
        g_Canny.SetPreventRepeatContoursSw(hostSetting);
        ASSERT_TRUE(locate(f.img).found);
        EXPECT_EQ(g_Canny.PreventRepeatContoursSw(), hostSetting);
        // The second edge run is checked with the switch off, the setting under which the same
        // page has to give its edges again.
        if (hostSetting)
            continue;
        mainContours.ReInitializMem(5000, 2048);
        CImage grad, edges;
        uint32_t hist[256] = {};
        g_Canny.Edges2Contours(page, grad, edges, 0, hist, 5, 16, 1, 0, false, true, 4);
        EXPECT_GT(mainContours.nSpots[0], 20);
    }
    g_Canny.SetPreventRepeatContoursSw(false);
    mainContours.ReInitializMem(spots, chains);
}

TEST(Quindle_TablesLocateTest, ScannedTiltedFormIsLocatedTwice) {
    if (fontMissing())
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct Case {
        float tilt;
        bool retried;
    };
    // Tilts of 1.5 degrees either way must lead to a rotation and a second pass, while 0.3 degrees
    // must be accepted as it lies.
    for (const Case c : {Case{1.5f, true}, Case{-1.5f, true}, Case{0.3f, false}}) {
        SCOPED_TRACE(c.tilt);
        FormLayout s;
        s.blurPasses = 1;
        s.noise = 12;
        s.seed = 5;
        s.tiltDeg = c.tilt;
        Form f = drawForm(s);
        fnOCR_TablesCol2Gray(f.img);
        // Both flags start at the opposite of what is expected, so the checks show that the call
        // really wrote them.
        bool scanned = false, twoLevel = true;
        fnOCR_GetTableImgType(scanned, twoLevel);
        ASSERT_TRUE(scanned);
        EXPECT_FALSE(twoLevel);
        TraceLog log;
        const RunResult r = locate(f.img);
        ASSERT_TRUE(r.found);
        // The logged rotation is the sign that a second pass took place.
        EXPECT_EQ(log.has("Rotate Image by:"), c.retried);
        if (c.retried) {
            // The size of the angle is compared and not its sign, so both tilts accept 1.4 to 1.6.
            // The frame can then be held against the upright layout, because the page has been
            // turned back.
            EXPECT_NEAR(std::fabs(r.angle), 1.5f, 0.1f);
            expectFrameOnTheRules(r.frame, s);
            long long area = 0;
            EXPECT_LT(ruleInk(f.img, s, &area) * 50, area);
        } else {
            // A small tilt is reported as 0. The frame is not compared here: at 0.3 degrees a rule
            // still drifts about 5 pixels in 1000, more than the slack of 3.
            EXPECT_FLOAT_EQ(r.angle, 0.0f);
        }
    }
}

TEST(Quindle_TablesLocateTest, SyntheticPageIsBinarisedAt128) {
    FormLayout s;
    s.text = false;
    s.header = false;
    Form f = drawForm(s);
    // The two patches sit on either side of the threshold: 127 must turn to ink (10) and 128 to
    // paper (248).
    table_forms::fill(f.img, 700, 700, 799, 799, 127);
    table_forms::fill(f.img, 1200, 700, 1299, 799, 128);
    // The tables object is shared by all the tests, so the flag is set by hand to keep an earlier
    // scanned form from deciding how this page is binarised.
    GlobalTables().m_bScannedImage = 0;
    const RunResult r = locate(f.img);
    EXPECT_TRUE(r.found);
    EXPECT_FLOAT_EQ(r.angle, 0.0f);
    EXPECT_EQ(*f.img.GetPtrXY(750, 750), 10);
    EXPECT_EQ(*f.img.GetPtrXY(1250, 750), 248);
}

TEST(Quindle_TablesLocateTest, UnruledTableHasNoFrameAndKeepsItsText) {
    if (fontMissing())
        GTEST_SKIP() << "DejaVu Sans not installed";
    FormLayout s;
    s.ruled = false;
    s.header = false;
    Form f = drawForm(s);
    fnOCR_TablesCol2Gray(f.img);
    const RunResult r = locate(f.img);
    EXPECT_FALSE(r.found);
    // The frame is read even though nothing was found, so one kept from an earlier form would show
    // up here.
    EXPECT_EQ(r.frame.right - r.frame.left, 0);
    EXPECT_EQ(r.frame.bottom - r.frame.top, 0);
    long long textLeft = 0;
    for (const RECT& c : f.cells)
        textLeft += darkIn(f.img, c);
    EXPECT_GE(textLeft * 100, f.textInk * 95) << textLeft << " of " << f.textInk;
}

TEST(Quindle_TablesLocateTest, BoxModeCropsToTheRowOfBoxes) {
    FormLayout s;
    s.width = 2300; // two-level pages narrower than 2200 are enlarged
    s.height = 600;
    s.left = 200;
    s.top = 250;
    s.rows = 1;
    s.cols = 12;
    // Boxes wider than a check box (49 pixels), whose sides stay plain verticals.
    s.rowPitch = 60;
    s.colPitch = 60;
    s.rule = 3;
    s.text = false;
    s.header = false;
    Form f = drawForm(s);
    fnOCR_TablesCol2Gray(f.img);
    const RunResult r = locate(f.img, true);
    ASSERT_TRUE(r.found);
    // The row stays in the coordinates of the page before the crop, which is why it is compared
    // with the drawn 200 and 920 while the image itself has shrunk.
    const RECT& row = GlobalTables().m_rcBoxRow;
    EXPECT_NEAR(row.left, 200, 4);
    EXPECT_NEAR(row.right, 200 + 12 * 60, 4);
    // Both ends belong to the row, hence the added 1: a row from 200 to 922 leaves an image 723
    // pixels wide.
    EXPECT_EQ(f.img.GetWidth(), row.right - row.left + 1);
    EXPECT_EQ(f.img.GetHeight(), row.bottom - row.top + 1);
}

TEST(Quindle_TablesLocateTest, StoreAndDrawingExports) {
    FormLayout s;
    s.text = false;
    Form f = drawForm(s);
    GlobalTables().m_bScannedImage = 0;
    // The result is not needed. The run fills the line store that the exports below read and then
    // empty.
    locate(f.img);
    CImage img(s.width, s.height, 8), img2(s.width, s.height, 8);
    TraceLog log;
    // With every flag false the report must reach the log and both images must stay blank, which
    // the loop below samples on every third row.
    fnOCR_DrawTablesStructure(img, img2, false, false, false);
    EXPECT_TRUE(log.has("Total final lines = "));
    EXPECT_TRUE(log.has("has been canceled"));
    long long drawn = 0;
    for (int y = 0; y < s.height; y += 3)
        for (int x = 0; x < s.width; ++x)
            drawn += *img.GetPtrXY(x, y) != 0 || *img2.GetPtrXY(x, y) != 0;
    EXPECT_EQ(drawn, 0);
    // With the flags on, the drawing also gives the image a palette whose entry 254 has full
    // green.
    fnOCR_DrawTablesStructure(img, img2, true, true, true);
    EXPECT_EQ(img.GetPaletteColor(254).rgbGreen, 0xFF);
    EXPECT_GT(GlobalTables().m_LineRecs.count, 0);
    // The entries hold distinct values so that a write to the second one would be noticed. The
    // call must leave that entry alone and still empty m_LineRecs, which was checked to be filled
    // just before.
    HV_LINE untouched[2] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    fnOCR_CopyHVLines(untouched, 2);
    EXPECT_EQ(untouched[1].x0, 6);
    EXPECT_EQ(GlobalTables().m_LineRecs.count, 0);
    fnOCR_ClearTablesStructure();
    EXPECT_EQ(GlobalTables().m_FinalLines.count, 0);
    RECT noBox = {0, 0, 5, 5};
    // The store has been cleared by now, so no box can match and the answer is -1.
    EXPECT_EQ(fnOCR_ValidateBestMatchCheckBox(noBox), -1);
    fnOCR_ExtructTablesGlyph(img, 3);
}

// Positions of the kept rules of the last run: the mid positions of final lines (not cancelled) of one
// orientation spanning more than a quarter of the frame, edges of one rule (within 8 pixels) averaged.
std::vector<float> keptRules(bool vertical, const RECT& frame) {
    // The lines come from the shared store, so this must be called before the next location
    // replaces them.
    const Quindle_Tables& t = GlobalTables();
    std::vector<float> pos;
    const int span = vertical ? frame.bottom - frame.top : frame.right - frame.left;
    for (int i = 0; i < t.m_FinalLines.count; ++i) {
        const TABLE_LINE& l = t.m_FinalLines[i];
        if (l.Kind == Quindle_Tables::kCancelled)
            continue;
        const bool v = l.Orient == Quindle_Tables::kVertical;
        if (v != vertical || (!v && l.Orient != Quindle_Tables::kHorizontal))
            continue;
        // In a frame 1000 pixels wide a line of 250 is kept and one of 249 is dropped.
        if ((vertical ? l.Y2 - l.Y1 : l.X2 - l.X1) * 4 < span)
            continue;
        // A line that slopes a little is reduced to the middle of its two ends.
        pos.push_back(vertical ? (l.X1 + l.X2) * 0.5f : (l.Y1 + l.Y2) * 0.5f);
    }
    std::sort(pos.begin(), pos.end());
    std::vector<float> rules;
    size_t k = 0;
    // Grouping relies on the sorted order and measures from the first position of a group, not
    // from the previous one. Positions 100, 102 and 109 give the rules 101 and 109, since 109 is 9
    // away from 100. The first position always joins its own group, so the divisor is never 0 and
    // k always advances.
    while (k < pos.size()) {
        size_t j = k;
        float sum = 0.0f;
        while (j < pos.size() && pos[j] - pos[k] <= 8.0f)
            sum += pos[j++];
        rules.push_back(sum / static_cast<float>(j - k));
        k = j;
    }
    return rules;
}

// Overlap of two rectangles as intersection over union, with both edges counted as inside. Two 100
// by 100 cells shifted by 5 pixels give 9500 / 10500 = 0.905 and pass the 0.9 limit; shifted by 6
// they give 0.887 and fail.
double iou(const RECT& a, const RECT& b) {
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left) + 1.0;
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1.0;
    // This must come before the product, since two negative extents would multiply to a positive
    // overlap.
    if (w <= 0 || h <= 0)
        return 0.0;
    const double area = [](const RECT& r) { return (r.right - r.left + 1.0) * (r.bottom - r.top + 1.0); }(a) +
                        [](const RECT& r) { return (r.right - r.left + 1.0) * (r.bottom - r.top + 1.0); }(b);
    return w * h / (area - w * h);
}

TEST(Quindle_TablesLocateTest, CellsOfNoisyTiltedForms) {
    if (fontMissing())
        GTEST_SKIP() << "DejaVu Sans not installed";
    struct Case {
        float tilt;
        unsigned seed;
        int noise, blur;
    };
    const Case cases[] = {{1.5f, 11, 12, 1}, {-1.0f, 12, 16, 1}, {0.2f, 13, 10, 2}, {0.8f, 14, 20, 1}};
    // The counts run over all four forms, so the limits at the end hold for the total and not for
    // each form.
    long long drawnCells = 0, foundGood = 0, foundCells = 0, invented = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tilt);
        FormLayout s;
        s.tiltDeg = c.tilt;
        s.seed = c.seed;
        s.noise = c.noise;
        s.blurPasses = c.blur;
        Form f = drawForm(s);
        fnOCR_TablesCol2Gray(f.img);
        const RunResult r = locate(f.img);
        ASSERT_TRUE(r.found);
        const std::vector<float> ys = keptRules(false, r.frame), xs = keptRules(true, r.frame);
        std::vector<RECT> found;
        // Neighbouring rules enclose a cell, so 4 horizontal and 3 vertical rules give 3 * 2 = 6
        // cells. Writing a + 1 < size keeps the unsigned count from wrapping when there are no
        // rules.
        for (size_t a = 0; a + 1 < ys.size(); ++a)
            for (size_t b = 0; b + 1 < xs.size(); ++b)
                found.push_back(RECT{static_cast<LONG>(xs[b]), static_cast<LONG>(ys[a]),
                                     static_cast<LONG>(xs[b + 1]), static_cast<LONG>(ys[a + 1])});
        foundCells += static_cast<long long>(found.size());
        for (const RECT& d : f.cells) {
            ++drawnCells;
            for (const RECT& g : found)
                if (iou(d, g) >= 0.9) {
                    ++foundGood;
                    // A drawn cell counts once, however many found cells match it.
                    break;
                }
        }
        // The opposite direction: a found cell that matches no drawn cell counts as invented.
        for (const RECT& g : found) {
            bool matched = false;
            for (const RECT& d : f.cells)
                matched = matched || iou(d, g) >= 0.9;
            invented += !matched;
        }
        long long area = 0;
        const long long ink = ruleInk(f.img, s, &area);
        EXPECT_LT(ink * 50, area) << ink << " of " << area;
        long long textLeft = 0;
        for (size_t k = static_cast<size_t>(s.cols); k < f.cells.size(); ++k) {
            RECT inner = f.cells[k];
            textLeft += darkIn(f.img, inner);
        }
        EXPECT_GE(textLeft * 100, f.textInk * 95) << textLeft << " of " << f.textInk;
    }
    std::printf("cells found at IoU 0.9: %lld of %lld drawn; %lld of %lld found invented\n", foundGood,
                drawnCells, invented, foundCells);
    EXPECT_GE(foundGood * 100, drawnCells * 98);
    // At most 1 percent may be invented, so with fewer than 100 found cells not a single one may
    // be.
    EXPECT_LE(invented * 100, foundCells);
}

// Real tables, when the shared material holds them: tables/<name>.<png|jpg|tif> with <name>.cells.txt
// beside it, one given cell a line as "left top right bottom". Reports the share of given cells lying
// inside exactly one found cell (3 pixels of slack).
TEST(Quindle_TablesLocateTest, RealTablesCellsReport) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(QUINDLE_SHARED_DATA_DIR) / "tables";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << dir << " not available";
    long long given = 0, inOne = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const fs::path p = e.path();
        const std::string ext = p.extension().string();
        if (ext != ".png" && ext != ".jpg" && ext != ".tif")
            continue;
        std::ifstream cellsFile(p.parent_path() / (p.stem().string() + ".cells.txt"));
        if (!cellsFile)
            continue;
        CImage img;
        const std::string path = p.string();
        if (!img.ImportFile(std::wstring(path.begin(), path.end()).c_str()))
            continue;
        fnOCR_TablesCol2Gray(img);
        // A page that is not 8-bit after the conversion is passed over before its cells are read,
        // so it does not lower the share.
        if (img.GetBitCount() != 8)
            continue;
        const RunResult r = locate(img);
        std::vector<RECT> found;
        // When no table is found the list stays empty, yet the given cells of that page are still
        // counted below and lower the share.
        if (r.found) {
            const std::vector<float> ys = keptRules(false, r.frame), xs = keptRules(true, r.frame);
            for (size_t a = 0; a + 1 < ys.size(); ++a)
                for (size_t b = 0; b + 1 < xs.size(); ++b)
                    found.push_back(RECT{static_cast<LONG>(xs[b]), static_cast<LONG>(ys[a]),
                                         static_cast<LONG>(xs[b + 1]), static_cast<LONG>(ys[a + 1])});
        }
        long x0, y0, x1, y1;
        while (cellsFile >> x0 >> y0 >> x1 >> y1) {
            ++given;
            int holders = 0;
            for (const RECT& g : found)
                holders += g.left - 3 <= x0 && g.top - 3 <= y0 && x1 <= g.right + 3 && y1 <= g.bottom + 3;
            // A given cell cut by a found rule usually fits in no found cell, and one within the
            // slack of two neighbours has two holders. Neither counts.
            inOne += holders == 1;
        }
    }
    if (given == 0)
        GTEST_SKIP() << "no table images with cells in " << dir;
    // The share is printed and not held against a limit, so real tables never fail this test by a
    // low figure.
    std::printf("real tables: %lld of %lld given cells (%.1f %%) inside exactly one found cell\n", inOne,
                given, 100.0 * static_cast<double>(inOne) / static_cast<double>(given));
}

} // namespace
