// The simple font reader's database builder: the glyphs of a font sheet (one row, apart from each other)
// with its top and base lines, each glyph described at the five size classes from a copy scaled so that
// its longest contour has about the class's sample count.
#include "ocr/CSimpleOCR.h"

#include "CChains.h"
#include "CContours.h"
#include "QuindleSimpleOcr.h"
#include "contours/ContourPaint.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT32 kGlyphFlag = 0x80;
constexpr UINT32 kUsedFlag = 0x40;
constexpr BYTE kInk = 220;  // a glyph column holds a pixel darker than this
constexpr BYTE kDark = 160; // the glyph's bottom row holds a pixel darker than this
// White border added round each cut-out, in pixels of the unscaled glyph, so the ink stays clear
// of the image border in the scaled copies too: at a scale of 0.15 the 20 pixels still leave about
// 3.
constexpr int kMargin = 20;
constexpr int kMaxScaleRounds = 8;

// Closed contours of each character of the sheet, as a well-drawn glyph has them.
int expectedContours(wchar_t c) {
    // The number only decides whether CreateDataBase exports a picture of a glyph with too few
    // contours, such as an 8 with two; the glyph is described all the same. A separate dot counts
    // as a contour, hence 2 for i and j.
    switch (c) {
    case L'8':
    case L'B':
        return 3;
    case L'0':
    case L'4':
    case L'6':
    case L'9':
    case L'A':
    case L'D':
    case L'O':
    case L'P':
    case L'Q':
    case L'R':
    case L'a':
    case L'b':
    case L'd':
    case L'e':
    case L'g':
    case L'i':
    case L'j':
    case L'o':
    case L'p':
    case L'q':
        return 2;
    default:
        return 1;
    }
}

CImage scaledCopy(const CImage& glyph, float scale) {
    CImage out(glyph);
    out.Scale(std::max(1, static_cast<int>(glyph.GetWidth() * scale + 0.5f)),
              std::max(1, static_cast<int>(glyph.GetHeight() * scale + 0.5f)));
    return out;
}

} // namespace

// Returns the greatest summed PathLen of a linked group of spots, and 0 when no spot carries
// kGlyphFlag. CreateDataBase uses this sum as the glyph's contour length when it chooses and
// corrects the scale.
int CSimpleOCR::GetMaxSpotsGroupLength(SPOT_INFO* spots, int nSpots) {
    int best = 0;
    for (int k = 0; k < nSpots; ++k) {
        SPOT_INFO& head = spots[k];
        if (!(head.Flags & kGlyphFlag))
            continue;
        // Level bounds how many links are followed, with at least the head itself counted, so
        // links that form a ring cannot loop for ever. A head of Level 3 with path lengths 60, 30
        // and 10 gives 100.
        const int limit = head.Level > 1 ? head.Level : 1;
        int sum = 0;
        for (int cur = k, taken = 0; cur >= 0 && cur < nSpots && taken < limit; ++taken) {
            spots[cur].Flags |= kUsedFlag;
            sum += static_cast<int>(spots[cur].PathLen);
            cur = spots[cur].StartLink;
        }
        best = std::max(best, sum);
    }
    return best;
}

// Fills m_sheetBoxes from left to right, one box per unbroken run of inked columns, and derives
// the top and base lines from where those boxes start and end. The boxes and lines hold for this
// sheet until the next call, so the caller must use them before it loads another font.
int CSimpleOCR::LocateFontSheetChars(const CImage& sheet) {
    if (!quindle::imaging::hasPixels(sheet, 8))
        return 0;
    const quindle::imaging::RowTable<const BYTE> rows(sheet);
    const int width = sheet.GetWidth(), height = sheet.GetHeight();
    std::vector<BYTE> inked(static_cast<size_t>(width), 0);
    m_sheetFirstRow = -1, m_sheetLastRow = -1;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = rows[y];
        for (int x = 0; x < width; ++x)
            if (row[x] < kInk) {
                inked[static_cast<size_t>(x)] = 1;
                if (m_sheetFirstRow < 0)
                    m_sheetFirstRow = y;
                m_sheetLastRow = y;
            }
    }
    // Counts how many glyphs begin or end on each row. The extra entries let the smoothing below
    // read row y + 1 for the last row without a bounds test.
    std::vector<int> histogram(static_cast<size_t>(height) + 2, 0);
    int count = 0;
    // A blank column is what separates two glyphs, so the dot of an i shares the run of its stem
    // and stays in one box. The limit on count keeps writes inside m_sheetBoxes.
    for (int x = 0; x < width && count < kMaxGlyphs;) {
        if (!inked[static_cast<size_t>(x)]) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < width && inked[static_cast<size_t>(x)])
            ++x;
        const int right = x;
        // Columns run from left up to but not including right, while top and bottom lie one row
        // outside the glyph: ink on rows 40 to 80 gives top 39 and bottom 81.
        int top = -1, bottom = height;
        for (int y = 0; y < height && top < 0; ++y)
            for (int c = left; c < right && top < 0; ++c)
                if (rows[y][c] < kInk)
                    top = y - 1;
        // The bottom uses the stricter kDark, so a pale fringe under the glyph, say of grey 200,
        // does not push its lower edge down, although such a pixel is enough to mark a column as
        // inked.
        for (int y = height - 1; y >= 0 && bottom == height; --y)
            for (int c = left; c < right && bottom == height; ++c)
                if (rows[y][c] < kDark)
                    bottom = y + 1;
        if (bottom == height)
            bottom = top + 2; // no dark pixel: a faint glyph one row high
        m_sheetBoxes[count] = {static_cast<float>(left), static_cast<float>(right), static_cast<float>(top),
                               static_cast<float>(bottom)};
        if (top + 1 >= 0 && top + 1 < height)
            ++histogram[static_cast<size_t>(top + 1)];
        if (bottom - 1 >= 0 && bottom - 1 < height)
            ++histogram[static_cast<size_t>(bottom - 1)];
        ++count;
    }
    // Summing three neighbouring rows lets glyphs whose edges differ by a pixel vote for the same
    // line.
    std::vector<int> smooth(static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        smooth[static_cast<size_t>(y)] = (y > 0 ? histogram[static_cast<size_t>(y - 1)] : 0) +
                                         histogram[static_cast<size_t>(y)] +
                                         histogram[static_cast<size_t>(y + 1)];
    int peakRow[3] = {0, 0, 0}, peakValue[3] = {0, 0, 0};
    for (int y = 10; y <= height - 11; ++y) {
        const int v = smooth[static_cast<size_t>(y)];
        // A peak must exceed the nine rows above it and be no lower than the nine below, so a flat
        // top counts once, at its uppermost row. If all the votes lie on row 40, rows 39 to 41 are
        // equal after smoothing and row 39 is taken. The loop's range keeps y - 9 and y + 9 inside
        // the sheet.
        bool peak = true;
        for (int d = 1; d <= 9 && peak; ++d)
            peak = v > smooth[static_cast<size_t>(y - d)] && v >= smooth[static_cast<size_t>(y + d)];
        if (!peak)
            continue;
        // Keeps the three strongest peaks by replacing the weakest one held. The uppermost of them
        // then becomes the top line and the lowest the base line, whatever their order of
        // strength.
        int smallest = 0;
        for (int k = 1; k < 3; ++k)
            if (peakValue[k] < peakValue[smallest])
                smallest = k;
        if (v > peakValue[smallest])
            peakRow[smallest] = y, peakValue[smallest] = v;
    }
    m_topLine = static_cast<float>(*std::min_element(peakRow, peakRow + 3));
    m_baseLine = static_cast<float>(*std::max_element(peakRow, peakRow + 3));
    m_lineHeight = m_baseLine - m_topLine;
    Trace(L"TopAvPos = %f\n", m_topLine);
    Trace(L"BotAvPos = %f\n", m_baseLine);
    return count;
}

// Must run before AddGlyphSegment, which writes into the segments allocated here and widens the
// box that starts as the main spot's. It leaves the relative metrics alone, because CreateDataBase
// has already set them.
void CSimpleOCR::InitGlyphRecord(OCR_GLYPH& g, int number, wchar_t code, const SPOT_INFO& main,
                                 int nSegments) {
    g.number = static_cast<uint16_t>(number);
    g.code = g.code2 = static_cast<uint16_t>(code);
    g.left = main.Left, g.right = main.Right, g.top = main.Top, g.bottom = main.Bottom;
    g.nAbove = g.nBelow = 0;
    g.nSegments = static_cast<uint16_t>(nSegments);
    g.segments.assign(static_cast<size_t>(nSegments), OCR_SEGMENT{});
}

// Rows grow downwards; 4 means above the main contour, 8 below it and 2 inside or overlapping.
// With the main contour on rows 20 to 60 and tolerance 4, a dot on rows 5 to 15 gives 4, one on
// rows 5 to 18 is too close and gives 2, and a mark on rows 56 to 70 gives 8.
int CSimpleOCR::ClassifySegmentLevel(const OCR_SEGMENT& main, const OCR_SEGMENT& seg, int tolerance) {
    if (seg.top < main.top && seg.bottom + tolerance <= main.top)
        return 4;
    if (seg.bottom <= main.bottom || seg.top + tolerance < main.bottom)
        return 2;
    return 8;
}

void CSimpleOCR::AddGlyphSegment(OCR_GLYPH& g, int k, SPOT_INFO* spots, int spot, int n, CChains& chains) {
    OCR_SEGMENT& seg = g.segments[static_cast<size_t>(k)];
    // CalcSegmentFeatures leaves the angles and extrema in chains, where DescribeSegment reads
    // them, so the two calls must stay together: the next spot overwrites that content. The size
    // class comes from segment 0, which the caller has to set beforehand.
    const int p = CalcSegmentFeatures(spots, spot, chains);
    DescribeSegment(chains, p, spots[spot], n, g.segments[0].sizeClass, seg);
    g.left = std::min(g.left, seg.left), g.right = std::max(g.right, seg.right);
    g.top = std::min(g.top, seg.top), g.bottom = std::max(g.bottom, seg.bottom);
}

void CSimpleOCR::PrintSegmentFeatures(const OCR_SEGMENT& seg) const {
    static const wchar_t* const kTypes[] = {L"UNDEFINED_PO", L"DOWN_SLOPE", L"UP_SLOPE", L"MAXIMA_PO",
                                            L"MINIMA_PO"};
    for (int i = 0; i < std::min<int>(seg.nFeatures, kMaxFeatures); ++i) {
        const OCR_FEATURE& f = seg.features[i];
        const wchar_t* type = f.type >= 0 && f.type <= 4 ? kTypes[f.type] : L"UNDEFINED_PO";
        Trace(L"%2d) %7.2f %7.2f %7.2f %s\n", i, f.pos, f.step, f.dir, type);
    }
}

// For each font, cuts the sheet into glyphs, finds for each size class a scale at which the
// contour length suits the class, and stores the contours' description in the reader's own records
// before writing them all out. The records in memory are replaced even if no file gets written.
bool CSimpleOCR::CreateDataBase(const wchar_t* outPath) {
    CStopWatch watch;
    FreeFontsData();
    // The loaded database has just been cleared, so its id must be forgotten too; otherwise
    // LoadDataBase would take a request for that id as already met.
    m_loadedId = -1;
    float widths[kFonts][kSheetGlyphs] = {};
    bool any = false;
    for (int f = 0; f < kFonts; ++f) {
        Trace(L"Loading font: %s\n", kFontSheets[f]);
        CImage sheet;
        // A sheet that cannot be read leaves its font with a glyph count of 0. The font keeps its
        // place in the saved file, so the indices of the others do not move.
        if (!sheet.ImportFile(kFontSheets[f]))
            continue;
        if (sheet.GetBitCount() != 8)
            sheet.ColorToGray(0);
        const int found = LocateFontSheetChars(sheet);
        Trace(L"%d chars has been found\n", found);
        // Characters are assigned by position alone: the box with index c is taken as kCharset[c].
        // A glyph split by a blank column, or two that touch, therefore shifts the code of every
        // glyph after it on that sheet.
        const int count = std::min(found, kSheetGlyphs);
        m_glyphCounts[f] = count;
        const int64_t sheetArea = static_cast<int64_t>(sheet.GetWidth()) * sheet.GetHeight();
        for (int c = 0; c < count; ++c) {
            const SheetBox& box = m_sheetBoxes[c];
            const wchar_t code = kCharset[c];
            RECT cut = {static_cast<LONG>(box.left) - 2, static_cast<LONG>(box.top) - 2,
                        static_cast<LONG>(box.right) + 2, static_cast<LONG>(box.bottom) + 2};
            CImage piece;
            sheet.Crop(cut, 255, &piece);
            CImage glyph(piece.GetWidth() + 2 * kMargin, piece.GetHeight() + 2 * kMargin, 8);
            {
                const quindle::imaging::RowTable<BYTE> dst(glyph);
                const quindle::imaging::RowTable<const BYTE> src(piece);
                for (int y = 0; y < dst.height(); ++y)
                    std::fill(dst[y], dst[y] + dst.width(), BYTE{255});
                for (int y = 0; y < src.height(); ++y)
                    std::copy(src[y], src[y] + src.width(), dst[y + kMargin] + kMargin);
            }
            widths[f][c] = box.right - box.left;
            // Edges are traced on a copy, so that glyph remains the untouched source of all the
            // scaled copies below.
            CImage edgesOf(glyph);
            SimpleOcrEdges(edgesOf);
            int nSpots = 0;
            quindle::contours::spotCount(mainContours, 0, nSpots);
            const int longest = GetMaxSpotsGroupLength(mainContours.pSpots[0], nSpots);
            Trace(L"F%1d C%1d - sptLen=%d\n", f, c, longest);

            for (int s = 0; s < kSizeClasses; ++s) {
                OCR_GLYPH& g = Glyph(f, s, c);
                // The record is reset and labelled before any test can skip this size. A skipped
                // size then has no segments, and ClassifyGlyph passes over it, though it still
                // counts as a glyph and is written to the file.
                g = OCR_GLYPH{};
                g.number = static_cast<uint16_t>(c);
                g.code = g.code2 = static_cast<uint16_t>(code);
                // Without two distinct lines there is nothing to divide by. With the top line at
                // 39, the base line at 79 and a box from 59 to 81, relTop is 0.5, relBottom 1.05
                // and relHeight 0.55.
                if (m_lineHeight > 0) {
                    g.relTop = (box.top - m_topLine) / m_lineHeight;
                    g.relBottom = (box.bottom - m_topLine) / m_lineHeight;
                    g.relHeight = (box.bottom - box.top) / m_lineHeight;
                    g.relWidth = (box.right - box.left) / m_lineHeight;
                }
                const int target = SamplesOfClass(s);
                if (longest <= 0)
                    continue;
                // The limits can stop a glyph from reaching a class, which the next test detects.
                // A length of 100 would need 2.56 for 256 samples, gets 1.5 and ends near 150,
                // which is class 2, so class 0 stays empty for it.
                float scale = std::clamp(static_cast<float>(target) / longest, 0.15f, 1.5f);
                if (GetSizeClass(static_cast<int>(longest * scale), true) != s)
                    continue;
                CImage scaled = scaledCopy(glyph, scale);
                SimpleOcrEdges(scaled);
                quindle::contours::spotCount(mainContours, 0, nSpots);
                int length = GetMaxSpotsGroupLength(mainContours.pSpots[0], nSpots);
                // The traced length need not grow exactly with the scale, so a contour that came
                // out short is enlarged by the missing factor: 100 of 128 gives a ratio of 0.78
                // and a scale 1.28 times larger. A ratio of 0.25 or less is not pursued, and a
                // contour that is too long is accepted, since resampling brings it to the target
                // count anyway.
                for (int round = 0; round < kMaxScaleRounds; ++round) {
                    const float ratio = static_cast<float>(length) / target;
                    if (!(ratio > 0.25f && ratio < 0.93f))
                        break;
                    scale /= ratio;
                    scaled = scaledCopy(glyph, scale);
                    SimpleOcrEdges(scaled);
                    quindle::contours::spotCount(mainContours, 0, nSpots);
                    length = GetMaxSpotsGroupLength(mainContours.pSpots[0], nSpots);
                }
                if (length < 49) {
                    wchar_t name[64];
                    std::swprintf(name, 64, L"\\Fonts\\Prob_F%1d_C%1d_S%1d.bmp", f, c, s);
                    scaled.ExportFile(name);
                    Trace(L"       Problem\n");
                }

                // Fetched after the last edge pass, because each pass leaves a new set of spots in
                // mainContours. No further pass may come before the segments below have been
                // described.
                SPOT_INFO* spots = mainContours.pSpots[0];
                ResetSpotsHoles(0);
                FindAllSpotsHoles(0, static_cast<int>(std::min<int64_t>(sheetArea, INT32_MAX)));
                int picked[kMaxSegments];
                int nPicked = 0;
                for (int k = 0; k < nSpots && nPicked < kMaxSegments; ++k)
                    if (spots[k].Flags & kGlyphFlag)
                        picked[nPicked++] = k;
                auto area = [&](int k) {
                    return static_cast<int64_t>(spots[k].Right - spots[k].Left + 1) *
                           (spots[k].Bottom - spots[k].Top + 1);
                };
                // The contour with the largest bounding box becomes segment 0, the main one, which
                // is the contour ClassifyGlyph compares. The stable sort keeps spots with equal
                // boxes in their original order.
                std::stable_sort(picked, picked + nPicked, [&](int a, int b) { return area(a) > area(b); });
                if (nPicked < expectedContours(code)) {
                    CImage shown = scaledCopy(glyph, scale);
                    shown.ColorToGray(0);
                    wchar_t name[64];
                    std::swprintf(name, 64, L"\\Fonts\\ProbS_F%1d_C%1lc_S%1d.bmp", f, code, s);
                    shown.ExportFile(name);
                }
                if (nPicked == 0)
                    continue;
                CChains chains(scaled.GetWidth(), scaled.GetHeight());
                InitGlyphRecord(g, c, code, spots[picked[0]], nPicked);
                g.segments[0].sizeClass = static_cast<uint16_t>(s);
                // A tenth of the main contour's height, rounded, but at least 2 rows: a height of
                // 64 gives 6, a height of 65 gives 7.
                const int tolerance = std::max(2, (spots[picked[0]].Bottom - spots[picked[0]].Top + 6) / 10);
                for (int k = 0; k < nPicked; ++k) {
                    // The main contour gets the class's full sample count and the others half,
                    // such as 256 and 128; readGlyph refuses any other count. The box filled in
                    // here is what ClassifySegmentLevel needs just below.
                    AddGlyphSegment(g, k, spots, picked[k], k == 0 ? target : target / 2, chains);
                    OCR_SEGMENT& seg = g.segments[static_cast<size_t>(k)];
                    seg.sizeClass = static_cast<uint16_t>(s);
                    seg.level =
                        k == 0 ? 1
                               : static_cast<uint16_t>(ClassifySegmentLevel(g.segments[0], seg, tolerance));
                    if (seg.level == 4)
                        ++g.nAbove;
                    else if (seg.level == 8)
                        ++g.nBelow;
                }
                if (g.nAbove || g.nBelow)
                    Trace(
                        L"Top or Bot Spots has been Detected : FontN=%1d CharN=%1lc Scale=%1d  TopSpots=%2d  "
                        L"BotSpots=%2d\n",
                        f, code, s, g.nAbove, g.nBelow);
                any = true;
            }
        }
    }
    m_pSpots = nullptr;
    // If no glyph could be described, nothing is written and a file already at outPath is left as
    // it is.
    const bool written = any && SaveDataBase(outPath);
    Trace(L"Total Time %8.3f\n", watch.ElapsedMicro() / 1000.0);

    // Widths relative to the width of O, per character over the fonts: traced, not stored.
    const int o = 24; // index of 'O' in the sheet order
    for (int c = 0; c < kSheetGlyphs; ++c) {
        float lo = 1e9f, hi = 0, sum = 0;
        int n = 0;
        for (int f = 0; f < kFonts; ++f) {
            // Skips fonts that lack this character or have no O to compare with. With an O 40
            // pixels wide, a glyph of 10 pixels traces as 0.25.
            if (c >= m_glyphCounts[f] || widths[f][o] <= 0)
                continue;
            const float w = widths[f][c] / widths[f][o];
            lo = std::min(lo, w), hi = std::max(hi, w), sum += w, ++n;
        }
        if (n > 0)
            Trace(L"%c: %6.3f - %6.3f : Av=%6.3f\n", kCharset[c], lo, hi, sum / n);
    }
    return written;
}

// The result of CreateDataBase is dropped here, so the caller is not told whether a file was
// written.
void fnOCR_Create_SimpleOcr_DataBase(CString outPath) {
    QUINDLE_GUARDED_ENTRY_VOID("Create_SimpleOcr_DataBase", [&] { g_simpleOCR.CreateDataBase(outPath); });
}
