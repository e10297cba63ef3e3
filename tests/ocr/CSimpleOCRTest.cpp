// The simple font reader: size classes, resampling, the alignment of extrema and the similarity gate,
// its database (built from the rendered font sheets, written, reloaded, hostile files), holes, and the
// reading of a rendered line.
#include "ocr/CSimpleOCR.h"

#include "CChains.h"
#include "CContours.h"
#include "QuindleFilters.h"
#include "QuindleSimpleOcr.h"
#include "contours/TraceCapture.h"
#include "ocr/SheetFolder.h"
#include "tools/render/TextRender.h"
#include "tools/sheets/FontSheets.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Used by the reading tests below to render their lines. The database fixture checks the sheets'
// fonts before any test of its suite runs, and skips the tests if one is missing.
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Both corners are inclusive, so a box from 50 to 59 is 10 pixels wide. Nothing is clipped: the
// caller keeps the box inside the image and x0 not greater than x1.
void fillBox(CImage& img, int x0, int y0, int x1, int y1, BYTE value) {
    const quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = y0; y <= y1; ++y)
        std::fill(rows[y] + x0, rows[y] + x1 + 1, value);
}

CImage whiteImage(int w, int h) {
    CImage img(w, h, 8);
    img.Set(255);
    return img;
}

// Two features made with the defaults agree in step and direction, so only their positions decide
// whether they can pair.
OCR_FEATURE feature(float pos, float step = 30.0f, float dir = 90.0f) {
    return {pos, step, dir, 3};
}

// nFeatures doubles as the write index and ends as the count. The list is not checked against the
// size of the features array, so keep it short. The samples are all 0 and their number matches
// nSamples.
OCR_SEGMENT segmentWith(std::initializer_list<OCR_FEATURE> features, int n = 128) {
    OCR_SEGMENT s;
    s.nSamples = static_cast<int16_t>(n);
    s.samples.assign(static_cast<size_t>(n), 0);
    for (const OCR_FEATURE& f : features)
        s.features[s.nFeatures++] = f;
    return s;
}

// A database of one glyph ('X' of font 0) at size class 2: one segment of 128 samples all 0, with two
// features, so that every offset of the file is known.
std::unique_ptr<CSimpleOCR> tinyDatabase() {
    auto ocr = std::make_unique<CSimpleOCR>(&mainContours);
    ocr->m_glyphCounts[0] = 1;
    // The glyph is labelled in all size classes, because the file holds a glyph record for each
    // class even when it has no segments. That is why the expected file size counts five glyph
    // records but one segment record.
    for (int s = 0; s < CSimpleOCR::kSizeClasses; ++s) {
        OCR_GLYPH& g = ocr->Glyph(0, s, 0);
        g.number = 0;
        g.code = g.code2 = 'X';
    }
    OCR_GLYPH& g = ocr->Glyph(0, 2, 0);
    // nSegments and the length of segments are kept separately and must be set together.
    g.nSegments = 1;
    g.segments = {segmentWith({feature(10), feature(70)})};
    // Class 2 goes with the 128 samples that segmentWith makes by default. The loader refuses a
    // segment whose sample count does not fit its class, as the case of 256 samples at class 2
    // shows.
    g.segments[0].sizeClass = 2;
    g.segments[0].level = 1;
    return ocr;
}

// Offsets in the tiny database's file.
constexpr size_t kFontCountAt = 2;
// The 2-byte magic and the 4-byte font count come first, so font 0's glyph count starts at byte 6
// and its records at byte 10. The counts of the other fonts come after font 0's glyphs.
constexpr size_t kGlyphCountAt = 6;
// Classes 0 and 1 have no segments in the tiny database, so their two glyph records lie back to
// back before this one.
constexpr size_t kClass2RecordAt = 10 + 2 * CSimpleOCR::kGlyphRecordBytes;
constexpr size_t kSegmentCountAt = kClass2RecordAt + 36;
constexpr size_t kSegmentAt = kClass2RecordAt + CSimpleOCR::kGlyphRecordBytes;
constexpr size_t kSampleCountAt = kSegmentAt + 24;
constexpr size_t kFeatureCountAt = kSegmentAt + 28;

// Writes the low byte first, the order of the file: 0x51ED becomes ED 51. The offset must leave
// room for both bytes.
void setU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Low byte first as well, so 7 becomes 07 00 00 00.
void setU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

// ---- Description

TEST(CSimpleOCRTest, SizeClassesFollowThePointCount) {
    // Outer contours are tried on both sides of three limits: 225 against 224, 161 against 160 and
    // 81 against 80 points. Inner contours follow limits of their own: 300 points give 128
    // samples, where an outer contour of 225 already gets 256.
    struct Case {
        int points;
        bool outer;
        int samples;
    } cases[] = {{225, true, 256}, {224, true, 192}, {161, true, 192},  {160, true, 128},
                 {81, true, 96},   {80, true, 64},   {300, false, 128}, {112, false, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The class goes straight into SamplesOfClass, so the table states sample counts and does
        // not depend on how the classes are numbered.
        EXPECT_EQ(CSimpleOCR::SamplesOfClass(CSimpleOCR::GetSizeClass(c.points, c.outer)), c.samples);
    }
}

TEST(CSimpleOCRTest, ResamplingInterpolatesAndWrapsOneTurnDown) {
    // One turn over 100 points, falling: at the end the first point's angle less 360 is reached.
    std::vector<float> angles(100);
    for (int i = 0; i < 100; ++i)
        angles[size_t(i)] = 360.0f - 3.6f * i;
    for (int n : {64, 128, 256}) {
        SCOPED_TRACE(n);
        std::vector<int16_t> out(static_cast<size_t>(n));
        // With n = 256, sample 255 falls at point 99.61, between the last point (3.6 degrees) and
        // the first one a turn later. Taking the first as 360 - 360 = 0 gives about 1.4.
        // Interpolating towards the raw 360 would give about 221. The tolerance of 1 leaves room
        // for the integer output.
        CSimpleOCR::ResampleDirFunction(angles.data(), 100, out.data(), n);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(out[size_t(k)], 360.0 - 360.0 * k / n, 1.0) << k;
    }
}

TEST(CSimpleOCRTest, ACircleResampledTurnsOnceSmoothly) {
    CImage img = whiteImage(120, 120);
    const quindle::imaging::RowTable<BYTE> rows(img);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if ((x - 60) * (x - 60) + (y - 60) * (y - 60) <= 35 * 35)
                rows[y][x] = 0;
    // Fills the global mainContours, which the tests share. The spots read below are those of the
    // latest call.
    SimpleOcrEdges(img);
    ASSERT_GE(mainContours.nSpots[0], 1);
    SPOT_INFO* spots = mainContours.pSpots[0];
    int outer = -1;
    for (int k = 0; k < mainContours.nSpots[0] && outer < 0; ++k)
        if (spots[k].Flags & 0x80)
            outer = k;
    ASSERT_GE(outer, 0);
    CSimpleOCR ocr(&mainContours);
    CChains chains(120, 120);
    // Fills chains for the chosen spot and returns its number of points. DescribeSegment needs
    // both, so this call comes first.
    const int p = ocr.CalcSegmentFeatures(spots, outer, chains);
    // A disc of radius 35 has a circumference of about 220, so a count of 150 or less would mean
    // that only part of the outline was followed.
    ASSERT_GT(p, 150);
    for (int n : {64, 128, 256}) {
        SCOPED_TRACE(n);
        OCR_SEGMENT seg;
        CSimpleOCR::DescribeSegment(chains, p, spots[outer], n, 0, seg);
        ASSERT_EQ(seg.samples.size(), size_t(n));
        EXPECT_EQ(seg.nFeatures, 0) << "a circle has no corners";
        // The direction in which the contour is followed is left open: the sign is taken from the
        // end samples, and the steps below are tested against it.
        const int sign = seg.samples[size_t(n - 1)] > seg.samples[0] ? 1 : -1;
        // The last sample lies one step before the full turn, so n = 64 spans 360 * 63 / 64, about
        // 354 degrees.
        EXPECT_NEAR(std::abs(seg.samples[size_t(n - 1)] - seg.samples[0]), 360.0 * (n - 1) / n, 20.0);
        // Pixel edges make the angle waver, so a step may go back by up to 3 degrees.
        for (int k = 1; k < n; ++k)
            EXPECT_GE(sign * (seg.samples[size_t(k)] - seg.samples[size_t(k - 1)]), -3) << k;
    }
}

// ---- Alignment

TEST(CSimpleOCRTest, AlignmentPairsFeaturesOrFails) {
    // Positions are in samples of 128, so 0.1 n is 12.8. In the fourth unaligned-looking set, 70
    // against 82.8 is just too far, and only the pair at 100 is left, which is not enough. In the
    // slope case the piece across the end is 128 - 120 + 2 = 10 samples long in a and 128 - 110 +
    // 12 = 30 in b. In the last case 23 is 3 away from 20 but 1 away from 24, so 24 keeps it.
    struct Case {
        const char* name;
        OCR_SEGMENT a, b;
        bool aligned;
        std::vector<std::pair<float, float>> pairs;
    } cases[] = {
        {"same features pair up",
         segmentWith({feature(10), feature(40), feature(70), feature(100)}),
         segmentWith({feature(12), feature(41), feature(69), feature(98)}),
         true,
         {{10, 12}, {40, 41}, {70, 69}, {100, 98}}},
        {"no features: aligned without pairs", segmentWith({}), segmentWith({feature(5)}), true, {}},
        {"counts 2 and 5 differ by more than half",
         segmentWith({feature(10), feature(70)}),
         segmentWith({feature(10), feature(30), feature(50), feature(70), feature(90)}),
         false,
         {}},
        {"counts 3 and 5 differ by half",
         segmentWith({feature(10), feature(50), feature(90)}),
         segmentWith({feature(10), feature(30), feature(50), feature(70), feature(90)}),
         true,
         {{10, 10}, {50, 50}, {90, 90}}},
        {"a step of the other sign, a direction 45 off or a position 0.1 n away finds no partner",
         segmentWith({feature(10), feature(40), feature(70), feature(100)}),
         segmentWith({feature(10, -30), feature(40, 30, 135), feature(70 + 12.8f), feature(100)}),
         false,
         {}},
        {"the last-to-first piece of slope 3 drops the end pairs",
         segmentWith({feature(2), feature(40), feature(70), feature(120)}),
         segmentWith({feature(12), feature(40), feature(70), feature(110)}),
         true,
         {{40, 40}, {70, 70}}},
        {"a feature claimed twice stays with the nearer",
         segmentWith({feature(20), feature(24), feature(80)}),
         segmentWith({feature(23), feature(80)}),
         true,
         {{24, 23}, {80, 80}}},
    };
    // One reader serves all cases, so AlignFeatures must replace the pairs of the call before. The
    // case without features follows one with four pairs and expects a count of 0.
    CSimpleOCR ocr(&mainContours);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ocr.AlignFeatures(c.a, c.b), c.aligned);
        if (!c.aligned)
            continue;
        ASSERT_EQ(ocr.PairCount(), static_cast<int>(c.pairs.size()));
        for (int k = 0; k < ocr.PairCount(); ++k) {
            EXPECT_FLOAT_EQ(ocr.Pairs()[k].a, c.pairs[size_t(k)].first);
            EXPECT_FLOAT_EQ(ocr.Pairs()[k].b, c.pairs[size_t(k)].second);
        }
    }
}

TEST(CSimpleOCRTest, DistanceFollowsThePiecewiseMap) {
    // B is A shifted by 20 samples, the features with it: the map undoes the shift, so the distance is
    // that of the wrap of the ramp only, far below the in-place comparison.
    OCR_SEGMENT a = segmentWith({feature(10), feature(50), feature(90)});
    OCR_SEGMENT b = segmentWith({feature(30), feature(70), feature(110)});
    for (int k = 0; k < 128; ++k) {
        a.samples[size_t(k)] = static_cast<int16_t>(k * 2);
        b.samples[size_t((k + 20) % 128)] = static_cast<int16_t>(k * 2);
    }
    CSimpleOCR ocr(&mainContours);
    // Positions 20 apart are more than 0.1 n: no pairs, compared in place.
    ASSERT_FALSE(ocr.AlignFeatures(a, b));
    // The features now lie 8 samples apart, inside the limit of 12.8, and the loop below rewrites
    // every sample of b with the same shift of 8.
    b.features[0].pos = 18, b.features[1].pos = 58, b.features[2].pos = 98;
    for (int k = 0; k < 128; ++k)
        b.samples[size_t((k + 8) % 128)] = static_cast<int16_t>(k * 2);
    ASSERT_TRUE(ocr.AlignFeatures(a, b));
    ASSERT_EQ(ocr.PairCount(), 3);
    // SegmentDistance works from the pairs held in the reader, so each call must directly follow
    // the AlignFeatures of the same two segments.
    const int mapped = ocr.SegmentDistance(a, b);
    // The same samples without features align with no pairs, which makes SegmentDistance compare
    // index by index.
    OCR_SEGMENT none = a;
    none.nFeatures = 0;
    ASSERT_TRUE(ocr.AlignFeatures(none, b));
    const int inPlace = ocr.SegmentDistance(none, b);
    EXPECT_LT(mapped * 4, inPlace);
    // The sum is worked out independently, with each difference brought into -180 to 180. For 120
    // samples the difference is 16. For the first 8 it is -240, which becomes 120. That gives 120
    // * 256 + 8 * 14400 = 145920, so the mapped distance has to stay below 36480.
    EXPECT_EQ(inPlace, [&] {
        int sum = 0;
        for (int k = 0; k < 128; ++k) {
            int d = (a.samples[size_t(k)] - b.samples[size_t(k)]) % 360;
            d = d > 180 ? d - 360 : d < -180 ? d + 360 : d;
            sum += d * d;
        }
        return sum;
    }());
}

TEST(CSimpleOCRTest, SimilarityMustExceedTheGate) {
    // A glyph of 128 zeros without features is compared in place: a work glyph of constant value v is
    // at floor(D / n) = v * v, similarity 1 - v / 180. At v = 54 that is exactly 0.7, which is refused.
    auto ocr = tinyDatabase();
    ocr->Glyph(0, 2, 0).segments[0].nFeatures = 0;
    struct Case {
        int value;
        wchar_t expected;
    } cases[] = {{54, 0}, {53, L'X'}, {0, L'X'}, {90, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new work glyph for each case keeps the candidates of the previous case out of the
        // result.
        OCR_GLYPH work;
        work.nSegments = 1;
        work.segments = {segmentWith({})};
        // Must be the class in which the tiny database has its segment.
        work.segments[0].sizeClass = 2;
        std::fill(work.segments[0].samples.begin(), work.segments[0].samples.end(), int16_t(c.value));
        EXPECT_EQ(ocr->ClassifyGlyph(work), c.expected);
        if (c.expected) {
            // A value of 53 gives 1 - 53 / 180, about 0.706, just above the gate. The scores are
            // written into the work glyph by ClassifyGlyph and are checked only for accepted
            // cases.
            EXPECT_FLOAT_EQ(work.candScores[0], 1.0f - c.value / 180.0f);
            EXPECT_EQ(work.candFonts[0], 0);
        }
    }
}

// ---- Database file

TEST(CSimpleOCRTest, LoaderRefusesBadHeadsAndHostileCounts) {
    auto source = tinyDatabase();
    const std::vector<uint8_t> good = source->SerializeDataBase();
    // In order: magic and font count, one 4-byte glyph count for each of 8 fonts, five glyph
    // records, one segment record, and 128 samples of 2 bytes. If this fails, the offsets used
    // below no longer point at their fields.
    ASSERT_EQ(good.size(),
              6 + 8 * 4 + 5 * CSimpleOCR::kGlyphRecordBytes + CSimpleOCR::kSegmentRecordBytes + 256);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    std::vector<Case> cases;
    // Each case changes a fresh copy of the good bytes, so a refusal has one cause.
    auto with = [&](const char* name, auto change, int result) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({name, b, result});
    };
    with(
        "wrong magic", [](auto& b) { setU16(b, 0, 0x51ED); }, -2);
    with(
        "7 fonts", [](auto& b) { setU32(b, kFontCountAt, 7); }, -3);
    with(
        "101 glyphs", [](auto& b) { setU32(b, kGlyphCountAt, 101); }, -3);
    with(
        "2 glyphs the file does not hold", [](auto& b) { setU32(b, kGlyphCountAt, 2); }, -3);
    with(
        "11 segments", [](auto& b) { setU16(b, kSegmentCountAt, 11); }, -3);
    with(
        "2 segments the file does not hold", [](auto& b) { setU16(b, kSegmentCountAt, 2); }, -3);
    with(
        "100 samples, no size class's", [](auto& b) { setU16(b, kSampleCountAt, 100); }, -3);
    // 256 is a valid count for another class, so the loader has to compare the count with the
    // segment's class and not just with the list of valid counts.
    with(
        "256 samples at class 2", [](auto& b) { setU16(b, kSampleCountAt, 256); }, -3);
    with(
        "17 features", [](auto& b) { setU16(b, kFeatureCountAt, 17); }, -3);
    with(
        "one byte short", [](auto& b) { b.pop_back(); }, -3);
    with(
        "cut in the head", [](auto& b) { b.resize(4); }, -3);
    // One byte cannot hold the magic, so this counts as a foreign file (-2). The four bytes of the
    // case before hold the magic but not the whole font count, which gives -3.
    with(
        "one byte", [](auto& b) { b.resize(1); }, -2);
    // The control case: the untouched bytes load, so the refusals above come from the changes.
    with(
        "unchanged", [](auto&) {}, 0);

    SheetFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("db.bin", c.bytes);
        // A new reader for each case, because a load with an id already loaded reads nothing.
        CSimpleOCR ocr(&mainContours);
        // Gives the reader a glyph in font 3, which the tiny database leaves empty. A refused load
        // must keep it, and a successful one must drop it to serialize to the good bytes.
        ocr.m_glyphCounts[3] = 1;
        ocr.Glyph(3, 0, 0).code = 'Q';
        const std::vector<uint8_t> before = ocr.SerializeDataBase();
        // Has to exist before the load, whose messages it collects.
        TraceCapture trace;
        ASSERT_EQ(ocr.LoadDataBase(folder.path("db.bin"), 1), c.result);
        if (c.result == 0) {
            EXPECT_EQ(ocr.SerializeDataBase(), good);
            EXPECT_EQ(ocr.Glyph(0, 2, 0).segments.at(0).nFeatures, 2);
        } else {
            EXPECT_EQ(ocr.SerializeDataBase(), before) << "the glyphs held before stay";
            EXPECT_TRUE(trace.contains(c.result == -2 ? "is not an OcrDatabase file"
                                                      : "Bad OcrDataBaseVersion: OcrDBase is not loaded !!"));
        }
    }
    CSimpleOCR ocr(&mainContours);
    TraceCapture trace;
    EXPECT_EQ(ocr.LoadDataBase(folder.path("missing.bin"), 1), -1);
    EXPECT_TRUE(trace.contains("Can not load EngOcrDB file: "));
}

TEST(CSimpleOCRTest, ALoadWithTheSameIdReadsNothing) {
    SheetFolder folder;
    folder.write("db.bin", tinyDatabase()->SerializeDataBase());
    CSimpleOCR ocr(&mainContours);
    ASSERT_EQ(ocr.LoadDataBase(folder.path("db.bin"), CSimpleOCR::kRunId), 0);
    // With the file gone, the next load can return 0 only by not opening it.
    std::filesystem::remove(std::filesystem::path(folder.path("db.bin").ToUtf8()));
    TraceCapture trace;
    EXPECT_EQ(ocr.LoadDataBase(folder.path("db.bin"), CSimpleOCR::kRunId), 0);
    EXPECT_EQ(trace.text(), "");
    EXPECT_EQ(ocr.Glyph(0, 2, 0).code, 'X');
    // A different id does go to the file, and -1 confirms that it is really missing.
    EXPECT_EQ(ocr.LoadDataBase(folder.path("db.bin"), CSimpleOCR::kRunId + 1), -1);
}

// ---- Holes

TEST(CSimpleOCRTest, ThreeHolesAreNotHolesOfTheirGlyph) {
    struct Case {
        int holes;
        int linked;
        bool marked;
    } cases[] = {{1, 1, true}, {2, 2, true}, {3, 3, false}, {4, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holes);
        CImage img = whiteImage(300, 150);
        // The holes are 10 pixels wide with bars of 10 between them. Their heights fall from 21
        // rows by one each, so their order by size is known.
        fillBox(img, 40, 40, 40 + 20 * c.holes + 10, 90, 0);
        for (int h = 0; h < c.holes; ++h)
            fillBox(img, 50 + 20 * h, 55, 59 + 20 * h, 75 - h, 255); // the first hole the largest
        SimpleOcrEdges(img);
        CSimpleOCR ocr(&mainContours);
        // Links and marks are cleared before the search sets them.
        ocr.ResetSpotsHoles(0);
        ocr.FindAllSpotsHoles(0, 300 * 150 / 9);
        SPOT_INFO* spots = mainContours.pSpots[0];
        int outer = -1;
        // The box starts at x = 40 and the first hole at 50, so the limit of 41 selects the box.
        for (int k = 0; k < mainContours.nSpots[0]; ++k)
            if ((spots[k].Flags & SF_OUTER) && spots[k].Left <= 41)
                outer = k;
        ASSERT_GE(outer, 0);
        int linked = 0;
        for (INT16 h : spots[outer].InnerSpot)
            if (h >= 0) {
                ++linked;
                // Three holes stay linked to their spot but lose the mark 0x100. A negative entry
                // in InnerSpot is an empty slot.
                EXPECT_EQ((spots[h].Flags & 0x100) != 0, c.marked);
            }
        EXPECT_EQ(linked, c.linked);
        if (c.holes == 4) { // the smallest hole is not taken
            EXPECT_LT(spots[spots[outer].InnerSpot[2]].Bottom - spots[spots[outer].InnerSpot[2]].Top, 22);
        }
    }
}

TEST(CSimpleOCRTest, SegmentLevelsAroundTheMainContour) {
    // With a tolerance of 5, a segment is above (4) when it ends at 45 or higher up: 45 passes and
    // 46 does not. It is below (8) when it starts past about 95: 96 passes and 94 does not.
    // Everything else is level 2.
    OCR_SEGMENT main;
    main.top = 50, main.bottom = 100;
    struct Case {
        const char* name;
        uint16_t top, bottom;
        int level;
    } cases[] = {{"a dot above, the tolerance clear", 30, 45, 4},
                 {"above but nearer than the tolerance", 30, 46, 2},
                 {"inside", 60, 90, 2},
                 {"ending on the main bottom", 60, 100, 2},
                 {"below, starting within the tolerance", 96, 110, 8},
                 {"below, starting more than the tolerance above the bottom", 94, 110, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_SEGMENT seg;
        seg.top = c.top, seg.bottom = c.bottom;
        EXPECT_EQ(CSimpleOCR::ClassifySegmentLevel(main, seg, 5), c.level);
    }
}

// ---- Built database and reading

class SimpleOcrDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // All fonts are checked before the folder is made, so a null s_folder tells SetUp that a
        // font is missing.
        for (const ocr_sheets::FontSheet& s : ocr_sheets::kBasicEngSheets)
            if (!FontAvailable(s.fontFile))
                return;
        s_folder = new SheetFolder;
        for (const ocr_sheets::FontSheet& s : ocr_sheets::kBasicEngSheets) {
            CImage sheet;
            ASSERT_TRUE(ocr_sheets::MakeFontSheet(s.fontFile, ocr_sheets::kFontCellHeight, sheet));
            ASSERT_TRUE(s_folder->putSheet(sheet, s.file));
        }
        // Runs after all sheets are written, since it builds the database from them.
        fnOCR_Create_SimpleOcr_DataBase(s_folder->path("EngOcrDB.bin"));
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
        // The database name is global and the tests point it into the folder just deleted, so it
        // is set to another path here.
        fnQuindle_Set_OcrDB_FullName(L"\\MyBin\\EngOcrDB.bin");
    }
    void SetUp() override {
        if (!s_folder)
            GTEST_SKIP() << "a font of the sheets is missing";
        // Catches a setup that stopped at a failed assertion after the folder was made.
        ASSERT_TRUE(s_folder->exists("EngOcrDB.bin"));
    }
    // Shared by the suite so that the sheets and the database are made once.
    static SheetFolder* s_folder;
};
SheetFolder* SimpleOcrDatabaseTest::s_folder = nullptr;

// Nothing is loaded into g_simpleOCR here: the test relies on the build in SetUpTestSuite having
// left its glyphs there.
TEST_F(SimpleOcrDatabaseTest, BuiltFromTheSheetsAndReadBack) {
    for (int f = 0; f < CSimpleOCR::kFonts; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(g_simpleOCR.m_glyphCounts[f], CSimpleOCR::kSheetGlyphs);
        // Most glyphs are built at every size; B has its two holes at the middle sizes.
        int built = 0;
        for (int s = 0; s < CSimpleOCR::kSizeClasses; ++s)
            for (int g = 0; g < CSimpleOCR::kSheetGlyphs; ++g)
                built += g_simpleOCR.Glyph(f, s, g).nSegments > 0;
        // At most 19 of a font's glyph and size combinations may be missing.
        EXPECT_GT(built, 5 * CSimpleOCR::kSheetGlyphs - 20);
        const OCR_GLYPH& b = g_simpleOCR.Glyph(f, 2, 11);
        EXPECT_EQ(b.code, 'B');
        // The outline and two holes. The hole has 64 samples where the outline has 128, as sample
        // counts differ between inner and outer contours.
        EXPECT_EQ(b.nSegments, 3);
        EXPECT_EQ(b.segments[0].nSamples, 128);
        EXPECT_EQ(b.segments[1].nSamples, 64);
        EXPECT_EQ(b.segments[1].level, 2);
        EXPECT_NEAR(g_simpleOCR.Glyph(f, 0, 24).relHeight, 1.0, 0.1) << "O stands between the lines";
    }
    const std::vector<uint8_t> bytes = s_folder->read("EngOcrDB.bin");
    EXPECT_EQ(bytes, g_simpleOCR.SerializeDataBase());
    // A separate reader shows that the file alone restores the glyphs, without help from what the
    // build left in memory.
    CSimpleOCR loaded(&mainContours);
    ASSERT_EQ(loaded.LoadDataBase(s_folder->path("EngOcrDB.bin"), 3), 0);
    EXPECT_EQ(loaded.SerializeDataBase(), bytes);
}

TEST_F(SimpleOcrDatabaseTest, ALineInASheetFontAtAnotherSizeIsRead) {
    struct Case {
        const char* font;
        int pixelSize;
        const wchar_t* text;
    } cases[] = {{kLiberationSans, 70, L"HELLO world 2024"},
                 {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 60,
                  L"B A K E R 1789"}}; // the serifs of KE touch
    fnQuindle_Set_OcrDB_FullName(s_folder->path("EngOcrDB.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        CImage line;
        ASSERT_TRUE(RenderText(c.text, c.font, c.pixelSize, line, 20));
        fnQuindle_Do_Simple_Ocr(line, false, false, false);
        // Holds pointers into the spots of mainContours, which the next reading overwrites, so the
        // list lives for one case only.
        std::vector<const SPOT_INFO*> read;
        for (int k = 0; k < mainContours.nSpots[0]; ++k) {
            const SPOT_INFO& s = mainContours.pSpots[0][k];
            if ((s.Flags & SF_OUTER) && !(s.Flags & 0x100))
                read.push_back(&s);
        }
        // Spots are not taken to be in reading order, so they are sorted by their left edge.
        std::sort(read.begin(), read.end(), [](auto* a, auto* b) { return a->Left < b->Left; });
        std::wstring expected;
        for (const wchar_t* p = c.text; *p; ++p)
            if (*p != L' ')
                expected += *p;
        // Must stop the test on a mismatch, as the loop below indexes both sequences. The first
        // text has 14 characters without its spaces, and each must give one spot.
        ASSERT_EQ(read.size(), expected.size());
        for (size_t k = 0; k < read.size(); ++k) {
            SCOPED_TRACE(k);
            // Case pairs of one shape (o O, w W, ...) differ only in size, which the reader ignores.
            EXPECT_EQ(std::toupper(read[k]->OcrChar), std::toupper(expected[k]));
            EXPECT_GT(read[k]->OcrScore, 0.7f);
        }
    }
}

TEST_F(SimpleOcrDatabaseTest, ASpotMarkedAsAHoleGetsNoConfidence) {
    CImage line;
    ASSERT_TRUE(RenderText(L"-- 0 --", kLiberationSans, 70, line, 20));
    fnQuindle_Set_OcrDB_FullName(s_folder->path("EngOcrDB.bin"));
    fnQuindle_Do_Simple_Ocr(line, false, false, false);
    SPOT_INFO* spots = mainContours.pSpots[0];
    int hole = -1;
    for (int k = 0; k < mainContours.nSpots[0]; ++k)
        if (spots[k].Flags & 0x100)
            hole = k;
    ASSERT_GE(hole, 0);
    OCR_GLYPH work;
    CChains chains(line.GetWidth(), line.GetHeight());
    // RecognizeSpot is called directly here, so the work glyph it uses has to be supplied.
    g_simpleOCR.m_pWork = &work;
    // Read as a glyph of its own, the inner contour of a 0 is an o-like shape.
    spots[hole].Flags &= ~0x100u;
    // Empties the first hole slot, so that the contour is read without holes of its own.
    spots[hole].InnerSpot[0] = -1;
    g_simpleOCR.RecognizeSpot(spots, hole, chains);
    EXPECT_GT(spots[hole].OcrScore, 0.7f);
    // The spot still has its score above 0.7, so the 0 expected below must be written by the
    // second call.
    spots[hole].Flags |= 0x100;
    g_simpleOCR.RecognizeSpot(spots, hole, chains);
    EXPECT_EQ(spots[hole].OcrScore, 0.0f);
    // work is local while g_simpleOCR outlives the test, so the pointer must not stay. The checks
    // since it was set are EXPECT, which do not return early and skip this line.
    g_simpleOCR.m_pWork = nullptr;
}

TEST_F(SimpleOcrDatabaseTest, OtherDepthsAreOnlyKept) {
    CImage line;
    ASSERT_TRUE(RenderText(L"HELLO", kLiberationSans, 70, line, 20));
    CImage colour(line);
    ASSERT_TRUE(colour.DitherTo24Bit());
    // Clears the count left by earlier tests, so that any contour search on the 24-bit image would
    // show.
    mainContours.nSpots[0] = 0;
    fnQuindle_Do_Simple_Ocr(colour, true, false, false);
    EXPECT_EQ(mainContours.nSpots[0], 0);
    CImage kept;
    fnQuindle_img_ResLay(kept);
    EXPECT_EQ(kept.GetBitCount(), 24);
    EXPECT_EQ(kept.GetWidth(), line.GetWidth());
}

TEST_F(SimpleOcrDatabaseTest, ByChainsReadsTheSpotsOfTheTextLinesAndDraws) {
    CImage line;
    ASSERT_TRUE(RenderText(L"HELLO 2024", kLiberationSans, 70, line, 20));
    fnQuindle_Set_OcrDB_FullName(s_folder->path("EngOcrDB.bin"));
    fnQuindle_Do_Simple_Ocr(line, true, true, false);
    std::wstring read;
    std::vector<const SPOT_INFO*> spots;
    // Holes and unread spots have a score of 0 and drop out here.
    for (int k = 0; k < mainContours.nSpots[0]; ++k)
        if (mainContours.pSpots[0][k].OcrScore > 0)
            spots.push_back(&mainContours.pSpots[0][k]);
    std::sort(spots.begin(), spots.end(), [](auto* a, auto* b) { return a->Left < b->Left; });
    for (const SPOT_INFO* s : spots)
        read += static_cast<wchar_t>(std::toupper(s->OcrChar));
    EXPECT_EQ(read, L"HELLO2024");
    // The palette is read from the image that was passed in, so the call is expected to change its
    // argument.
    const RGBQUAD entry = line.GetPaletteColor(255);
    EXPECT_EQ(entry.rgbRed, 0xe0);
    EXPECT_EQ(entry.rgbGreen, 0x20);
    EXPECT_EQ(entry.rgbBlue, 0x10);
}
