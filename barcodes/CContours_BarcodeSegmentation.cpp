// The PDF417 reading driver of the contour store: the edges of an image into buffer 0, the symbol's area
// from chains of bar spots or else from the guard patterns of its rows, the row and column grid, and up
// to five binarisations of the area whose cells are read, checked, corrected and decoded into the global
// decoder. With mark1D only the linear-barcode bar lines are marked (the crop detection's use).
#include "CContours.h"

#include "QuindleThresholds.h"
#include "barcodes/CPdf417.h"
#include "imaging/binarise/ProfileValleys.h"
#include "imaging/edges/Canny.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "CString.h"
#include "ImageAccess.h"
#include "MfcCollections.h"
#include "Trace.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace {

constexpr int kBinarisationOffsets[] = {0, -3, -6, 3, 6};
constexpr int kNoArea = 40;
constexpr int kReadFailed = 4;
constexpr int kCheckFailed = 8;
constexpr int kReadClean = 1;
constexpr int kContradictingIndicators = 3000;
constexpr int kMaxDecodedUnread = 10; // with this many unread cells or more the text is not decoded
constexpr int kMaxSymbolColumns = 32; // 30 data columns and the two row indicators

CStopWatch& driverWatch() {
    static CStopWatch watch;
    return watch;
}

double millisecondsSince(const CStopWatch& watch, int startMicro) {
    return (watch.ElapsedMicro() - startMicro) / 1000.0;
}

void appendLine(CStringArray* list, const wchar_t* format, ...) {
    if (!list)
        return;
    va_list args;
    va_start(args, format);
    CString line;
    line.FormatV(format, args);
    va_end(args);
    list->Add(line);
}

// Rows of equal height: every row of a PDF417 symbol has the same height, so when the row indicators
// name a row count other than the grid's (row lines found inside a row, or lost between low rows) and
// agree with its columns, the rows are laid evenly between the first and the last row line. False when
// nothing is to be laid (the store keeps its rows).
bool layRowsEvenly(CContours& store, const CPdf417& d) {
    const int found = store.barRowCount - 1;
    const int rows = d.m_iVotedRows;
    const int indicatorColumns = d.m_bCompact ? 1 : 2;
    constexpr int kMaxRowLines = sizeof(store.barRowLines) / sizeof(store.barRowLines[0]);
    if (found < 2 || rows < 3 || rows > 90 || rows == found || rows + 1 > kMaxRowLines ||
        rows > store.barItems.count || d.m_iVotedDataColumns != store.barColCount - indicatorColumns)
        return false;
    const float top = store.barRowLines[0], bottom = store.barRowLines[found];
    for (int k = 0; k <= rows; ++k)
        store.barRowLines[k] = top + (bottom - top) * static_cast<float>(k) / static_cast<float>(rows);
    store.barRowCount = rows + 1;
    store.barGridRows = rows;
    Trace("Rows laid evenly: %d rows instead of %d\n", rows, found);
    return true;
}

// Appends " SUCCESS" or " FAILED" to the last line of the list.
void appendOutcome(CStringArray* list, bool success) {
    if (!list || list->GetSize() == 0)
        return;
    const int last = static_cast<int>(list->GetSize()) - 1;
    CString line = list->GetAt(last);
    line += success ? L" SUCCESS" : L" FAILED";
    list->SetAt(last, line);
}

// The binarisation of a symbol rectangle's rows (CutLines_ByVallys of each, over the rectangle widened
// by 5 columns), with the extrema of each row's profile found once: they do not depend on the offset,
// and the reading binarises the same rectangle at up to five offsets.
class SymbolRowCuts {
public:
    void binarise(CImage& grey, CImage& out, const int* rect, int offset) {
        const int w = grey.GetWidth(), h = grey.GetHeight();
        if (w <= 0 || h <= 0 || grey.GetBitCount() != 8)
            return;
        if (out.GetWidth() != w || out.GetHeight() != h || out.GetBitCount() != 8)
            out = CImage(w, h, 8);
        out.Set(255);
        const int x0 = std::max(rect[0] - 5, 0);
        const int x1 = std::min(rect[1] + 5, w - 1);
        const int top = std::max(rect[2], 0);
        const int bottom = std::min(rect[3], h - 4);
        if (x1 < x0)
            return;
        measure(grey, top, bottom);
        m_work.resize(static_cast<size_t>(w));
        m_thr.resize(static_cast<size_t>(w));
        for (int y = top; y <= bottom; ++y) {
            const size_t k = static_cast<size_t>(y - top);
            const BYTE* row = grey.GetPtrXY(0, y);
            std::copy(row, row + w, m_work.data());
            BinarizeBetweenExtrema(m_recs.data() + m_first[k], m_count[k], m_work.data(), w, m_thr.data(),
                                   offset);
            std::copy(m_work.data() + x0, m_work.data() + x1 + 1, out.GetPtrXY(x0, y));
        }
    }

private:
    // The extrema of rows top to bottom, unless they are those of the last call.
    void measure(CImage& grey, int top, int bottom) {
        const Key key{grey.GetBits(), grey.GetWidth(), grey.GetHeight(), top, bottom};
        if (m_measured && key == m_key)
            return;
        m_key = key;
        m_measured = true;
        m_recs.clear();
        m_first.clear();
        m_count.clear();
        const int w = grey.GetWidth();
        std::vector<PROFILE_EXTREMUM> row(static_cast<size_t>(w));
        // The two bands of four rows of each row's profile slide down with the row: rows y - 4 to y - 1
        // (rows 0 to 3 for the first four rows) and rows y to y + 3 (bottom lies four rows above the
        // image's last), each the sum RowCutExtrema takes.
        std::vector<unsigned int> above(static_cast<size_t>(w)), below(static_cast<size_t>(w));
        const quindle::imaging::RowTable<const BYTE> rows(grey);
        for (int y = top; y <= bottom; ++y) {
            if (y == top) {
                SumRowBand(grey, above.data(), y - 4, w, 4);
                SumRowBand(grey, below.data(), y, w, 4);
            } else {
                const BYTE* in = rows[y + 3];
                const BYTE* out = rows[y - 1];
                for (int x = 0; x < w; ++x)
                    below[size_t(x)] += unsigned(in[x]) - unsigned(out[x]);
                if (y >= 5) {
                    const BYTE* inA = rows[y - 1];
                    const BYTE* outA = rows[y - 5];
                    for (int x = 0; x < w; ++x)
                        above[size_t(x)] += unsigned(inA[x]) - unsigned(outA[x]);
                }
            }
            const int n = BandCutExtrema(above.data(), below.data(), w, row.data());
            m_first.push_back(static_cast<int>(m_recs.size()));
            m_count.push_back(n);
            m_recs.insert(m_recs.end(), row.begin(), row.begin() + n);
        }
        // BinarizeBetweenExtrema is handed a pointer into the records even for a row without any.
        if (m_recs.empty())
            m_recs.resize(1);
    }

    struct Key {
        const BYTE* bits;
        int width, height, top, bottom;
        bool operator==(const Key&) const = default;
    };
    bool m_measured = false;
    Key m_key{};
    std::vector<PROFILE_EXTREMUM> m_recs;
    std::vector<int> m_first, m_count;
    std::vector<unsigned char> m_work;
    std::vector<float> m_thr;
};

} // namespace

void CContours::BarCode2BW(CImage& grey, CImage& out, int offset) {
    SymbolRowCuts cuts;
    cuts.binarise(grey, out, barSymbolRect, offset);
}

// The symbol area from the guard-pattern locator: its rectangle, its top and bottom lines along the
// located rows, and area 0 from the two guards.
void CContours::Take_Located_Area(const CPdf417& d) {
    int corners[8];
    d.Get_Corners(corners);
    d.Get_Bounding_Rect(barSymbolRect[0], barSymbolRect[2], barSymbolRect[1], barSymbolRect[3]);
    const float slope = -d.m_fSkew;
    barTopSlope = barBotSlope = slope;
    barTopIntercept = static_cast<float>(corners[5]) - slope * static_cast<float>(corners[4]);
    barBotIntercept = static_cast<float>(corners[7]) - slope * static_cast<float>(corners[6]);
    barMeanSlope = slope;
    // The start guard is 17 modules wide and the stop guard 18, of which the locator measures 15 before
    // the closing bar; a reversed symbol shows them the other way round.
    const float startModules = d.m_bReversed ? 15.0f : 17.0f;
    const float stopModules = d.m_bReversed ? 17.0f : 15.0f;
    barAreaSpot[0] = -1;
    barAreaDataLeft[0] = static_cast<float>(d.m_iStartX) + d.m_fStartWidth;
    barAreaDataRight[0] = static_cast<float>(d.m_iStopX);
    barAreaCwWidth[0] = 17.0f * (d.m_fStartWidth / startModules + d.m_fStopWidth / stopModules) / 2.0f;
    barAreaReversed[0] = d.m_bReversed;
}

bool CContours::Image_Segmentation_For_BarCode(CImage& img, unsigned char /*threshold*/, int& flags,
                                               bool mark1D) {
    CStopWatch& watch = driverWatch();
    CPdf417& d = g_Pdf417;
    CStringArray* const debug = pBarDebugList;
    try {
        const int start = watch.ElapsedMicro();
        const int bits = img.GetBitCount();
        const int w = img.GetWidth(), h = img.GetHeight();
        if (w <= 0 || h <= 0 || (bits != 8 && bits != 24))
            return false;
        CImage magnitude, edges;
        if (!bBarEdgesReady) {
            CImage source(img);
            g_Canny.Edges2Contours(source, magnitude, edges, 0, nullptr, 5, 32, 1, 95, false, false, 4);
        }
        if (mark1D) {
            Mark_1DBarcode_Spots(w, h);
            return true;
        }
        const double edgesMs = millisecondsSince(watch, start);
        // The guard-pattern locator reads the image as it was given.
        CImage located(img);

        Trace("Free barcode's memory\n");
        Free_BarCode_Mem();
        Trace("Mark_Hspots\n");
        // The edge chaining leaves its chain number and spot count in the link fields; bar chains are
        // built from unlinked spots, so those values are cleared first.
        ClearSpotLinks(0);
        Mark_Hspots_Chains(0);

        const bool searched = flags <= 0;
        bool bySpots = false;
        CImage vectors;
        if (searched) {
            const int areaStart = watch.ElapsedMicro();
            barAreaCount = 0;
            Find_Bar_Area(0, img);
            bySpots = barAreaCount > 0;
            if (bySpots)
                Trace("Found barcode using first mechanism\n");
            if (debug) {
                appendLine(debug, L"# Edges computed in %7.2f miliseconds.", edgesMs);
                appendLine(debug, L"# Barcode area was found using first method in %7.2f miliseconds.",
                           millisecondsSince(watch, areaStart));
                appendOutcome(debug, bySpots);
            }
            vectors = CImage(w, h, 8);
            vectors.Set(0);
            Draw_HV_vects_OnImage(0, vectors);
            if (!bySpots) {
                const int locateStart = watch.ElapsedMicro();
                const int located2 = d.Locate_By_Patterns(located, vectors);
                barAreaCount = located2;
                if (located2 <= 0) {
                    barAreaCount = 0;
                    flags = kNoArea;
                    return true;
                }
                Trace("Found Pdf417 using second mechanism\n");
                appendLine(debug, L"# ***** Barcode area computed using second method in %7.2f miliseconds.",
                           millisecondsSince(watch, locateStart));
                appendOutcome(debug, true);
                Take_Located_Area(d);
            }
        }

        // Finds the grid of the area found (when a mechanism ran in this call), checks its size and reads
        // it at up to five binarisation offsets; the answer of the whole reading.
        const auto readArea = [&](bool spotsArea) -> bool {
            const bool hadArea = barAreaCount > 0;
            if (hadArea) {
                Trace("Find number of rows and columns.");
                if (searched) {
                    if (spotsArea) {
                        SetBarCodeRect(0, w, h);
                        FindBar_LinesRows(0, w, h, vectors, img);
                    } else {
                        FindBar_LinesRows_New(0, vectors, img);
                    }
                }
                Trace("Rows: %d, Cols: %d\n", barRowCount - 1, barColCount);
                appendLine(debug, L"Rows: %2d", barRowCount - 1);
                appendLine(debug, L"Cols: %2d", barColCount - 2);
                if (barRowCount < 2 || barColCount < 3)
                    barAreaCount = 0;
            }
            // The legal sizes of the standard: 3 to 90 rows and 1 to 30 data columns, 3 to 32 columns with
            // the two row indicators.
            const int symbolRows = barRowCount - 1;
            if (barAreaCount <= 0 || symbolRows < 3 || symbolRows > 90 || barColCount < 3 ||
                barColCount > kMaxSymbolColumns) {
                if (hadArea)
                    Trace("Illegal Pdf417 size: %d (should be < 90 and > 3) %d (should be < 30 and > 3)\n",
                          symbolRows, barColCount);
                Free_BarCode_Mem();
                barAreaCount = 0;
                return false;
            }

            CImage bin;
            SymbolRowCuts cuts;
            bool passed = false;
            int unread = 0;
            int used = 0;
            for (const int offset : kBinarisationOffsets) {
                ++used;
                cuts.binarise(img, bin, barSymbolRect, offset);
                Init_BarCode_Mem();
                unread = Collect_BarCode_tSeq(0, bin, true, true);
                if (unread == kContradictingIndicators && layRowsEvenly(*this, d)) {
                    Free_BarCode_Mem();
                    Init_BarCode_Mem();
                    unread = Collect_BarCode_tSeq(0, bin, true, true);
                }
                if (unread == kContradictingIndicators) {
                    flags = kReadFailed;
                    Free_BarCode_Mem();
                    return false;
                }
                // 1000 (row indicators that do not agree) counts as that many unread cells.
                if (unread < 0)
                    unread = 0;
                appendLine(debug, L"# known errors in reading %d before EC computation", unread);
                d.Copy_Codewords_In(barItems);
                int status = 0;
                if (unread == 0 && d.Check_EC(false)) {
                    passed = true;
                    status = 1;
                }
                const int correctable = d.m_iEcLevel >= 0 ? (1 << d.m_iEcLevel) : 0;
                if (!passed && unread <= correctable) {
                    const bool corrected = d.CorrectErrors(barGridRows, barGridCols, barItems);
                    CString line;
                    line.Format(L"# Error correction %s\n", corrected ? L"success" : L"fail");
                    if (debug)
                        debug->Add(line);
                    if (corrected) {
                        passed = true;
                        status = 4;
                        unread = 0;
                    }
                }
                if (!passed && unread >= 1 && unread <= 10 && d.Solve_Erasures()) {
                    d.Copy_Codewords_Out(barItems);
                    passed = true;
                    status = 2;
                }
                if (!passed && unread == 0 && d.Try_Candidates()) {
                    d.Copy_Codewords_Out(barItems);
                    passed = true;
                    status = 3;
                }
                appendLine(debug, L"# EC status: %d", status);
                if (passed) {
                    flags = kReadClean;
                    d.Decode_Text(barGridRows, barGridCols, barItems);
                } else if (unread < kMaxDecodedUnread) {
                    flags = unread == 0 ? kCheckFailed : kReadFailed;
                    d.Decode_Text(barGridRows, barGridCols, barItems);
                } else {
                    flags = kReadFailed;
                }
                Free_BarCode_Mem();
                if (passed || unread == 0)
                    break;
            }
            appendLine(debug, L"# Finished computation using %d thresholds", used);
            return passed || unread == 0;
        };

        return readArea(bySpots);
    } catch (...) {
        Free_BarCode_Mem();
        Trace("2D barcode exception\n");
        return false;
    }
}
