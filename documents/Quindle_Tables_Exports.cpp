// The exported face of the table finder: page preparation and the getters of the global finder.
#include "documents/Quindle_Tables.h"

#include "QuindleDocuments.h"
#include "QuindleImaging.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

namespace {

// Two-level pages narrower than this are scaled to the finder's working size.
constexpr int kSmallTwoLevelWidth = 2200;
constexpr int kWorkWidth = 2550;
constexpr int kWorkHeight = 4200;
// The block grid covers this many pixels per side; larger pages skip the preparation in
// fnOCR_TablesCol2Gray.
constexpr int kMaxSide = Quindle_Tables::kBlocksPerRow * Quindle_Tables::kBlockSize;

} // namespace

// Works on the page in place. A page that is not 8-bit after the grey conversion, has no pixels or
// exceeds kMaxSide in either direction is handed back without the threshold search or any level
// change.
void fnOCR_TablesCol2Gray(CImage& img) {
    CStopWatch watch;
    Trace("\n");
    if (img.GetBitCount() == 24)
        img.ColorToGray(0);
    Quindle_Tables& t = GlobalTables();
    if (img.GetBitCount() == 8 && img.GetBits() && img.GetWidth() <= kMaxSide &&
        img.GetHeight() <= kMaxSide) {
        const bool scanned = t.FindLowHighThresholds(img, true);
        if (t.m_bTwoLevelImage) {
            // A wide two-level page passes unchanged: neither the histogram stretch nor the clamp
            // is applied to two-level pages.
            if (img.GetWidth() < kSmallTwoLevelWidth) {
                img.Scale(kWorkWidth, kWorkHeight);
                img.ColorToGray(0);
            }
        } else if (scanned) {
            fnQuindle_HistogramStratch(img, 0.02f, 255);
        } else {
            t.ClampGrayLevels(img);
        }
    }
    Trace("Tables Color 2 Gray Time = %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

// Reads the shared finder, so the answer belongs to whichever page last set the flags.
void fnOCR_GetTableImgType(bool& scanned, bool& twoLevel) {
    const Quindle_Tables& t = GlobalTables();
    scanned = t.m_bScannedImage != 0;
    twoLevel = t.m_bTwoLevelImage != 0;
}

// The results stay in the shared finder between the two calls, so locating has to come first.
void fnOCR_LocateCBTablesStructure(CString& name, CImage& img, int rowsPerTable, int columnsPerTable) {
    Quindle_Tables& t = GlobalTables();
    t.LocateCBTables(img, rowsPerTable, columnsPerTable);
    t.PrintQResults(name);
}

int fnOCR_ValidateBestMatchCheckBox(RECT& rect) {
    return GlobalTables().BestMatchBox(rect);
}

int fnOCR_CropRectByVerticalLines(RECT& rect) {
    return GlobalTables().CropRectByVerticalLines(rect);
}

namespace {

// Shared body of the two exports below; mode is the sole difference, 0 for tables and 1 for boxes.
// The watch gives microseconds, divided by 1000 for the trace.
bool locate(CImage& img, CImage& grad, CImage& edges, int* hist, float& angle, int mode) {
    CStopWatch watch;
    const bool found = GlobalTables().LocateStructure(img, grad, edges, hist, angle, mode);
    Trace("Locate Tables Time = %8.3f\n", watch.ElapsedMicro() / 1000.0);
    return found;
}

} // namespace

bool fnOCR_LocateTablesStructure(CImage& img, CImage& grad, CImage& edges, int* hist, float& angle) {
    return locate(img, grad, edges, hist, angle, 0);
}

bool fnOCR_LocateBoxesStructure(CImage& img, CImage& grad, CImage& edges, int* hist, float& angle) {
    return locate(img, grad, edges, hist, angle, 1);
}

// Returns 1 whether or not a frame was found; the rectangle is whatever the finder holds at that
// moment.
int fnOCR_GetTableImgFrame(RECT& frame) {
    frame = GlobalTables().m_rcTableFrame;
    return 1;
}

void fnOCR_DrawTablesStructure(CImage& img, CImage& img2, bool contours, bool lines, bool segments) {
    GlobalTables().DrawStructure(img, img2, contours, lines, segments);
}

void fnOCR_ClearTablesLines() {
    GlobalTables().ClearLines();
}

void fnOCR_ClearTablesStructure() {
    GlobalTables().ClearLines();
}

void fnOCR_CopyHVLines(HV_LINE* /*lines*/, int /*count*/) {
    GlobalTables().m_LineRecs.RemoveAll();
}

void fnOCR_ExtructTablesGlyph(CImage& /*img*/, int /*value*/) {}
