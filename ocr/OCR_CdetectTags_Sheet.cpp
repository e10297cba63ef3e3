// The analysis of a tag sheet (accented letters in two groups of four columns and up to ten rows): the
// grid from the ink profiles, the mark over each letter chosen among the sheet's contours, and the
// drawing of both.
#include "OCR_CdetectTags.h"

#include "CContours.h"
#include "QuindleSimpleOcr.h"
#include "contours/ContourPaint.h"
#include "ocr/CSimpleOCR.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

namespace {

// Finds the letter grid of a tag sheet, picks the contours that lie highest in each cell and draws
// both on the sheet. fnOCR_Create_SimpleOcr_TagsDataBase runs the steps, which share the m_sheet
// members and depend on their order. LocateSheetGrid sets the row boxes, ResetSheetGrid takes the
// group edges from them and empties the cells, and AssignSpotToSheetCell then enters one contour
// at a time. MarkSheetCellSpots stamps the chosen contours before the drawing looks for them.
constexpr int kBackground = 254;  // a column or row mean below this holds ink
constexpr int kMinRowHeight = 20; // a row of the grid is higher than this
// The Kind stamped on chosen contours and later given to Draw_Selected_Contours to find them
// again.
constexpr UINT16 kSelected = 17;

struct Run {
    int first, end; // end: the first index after the run
};

// A run must be longer than minLength: with 20, a run of 21 is kept and one of 20 dropped. A run
// that reaches the last index ends there.
std::vector<Run> inkRuns(const std::vector<int>& means, int minLength) {
    std::vector<Run> runs;
    const int n = static_cast<int>(means.size());
    for (int i = 0; i < n;) {
        if (means[static_cast<size_t>(i)] >= kBackground) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < n && means[static_cast<size_t>(i)] < kBackground)
            ++i;
        if (i - first > minLength)
            runs.push_back({first, i});
    }
    return runs;
}

// Keeps the greatest distance in slot 0 and in slot 1 another within e of it. With e = 5, offers
// of 20 and 23 leave 23 and 20; then 30 takes slot 0 and clears slot 1, as 20 is too far off. A
// later 27 goes to slot 1, where a newcomer within e replaces the holder without comparison. taken
// reports a change of slot 0 only.
void offer(int32_t dist[2], int32_t spot[2], int d, int e, int id, bool& taken) {
    if (d > dist[0]) {
        if (d - dist[0] <= e)
            dist[1] = dist[0], spot[1] = spot[0];
        dist[0] = d, spot[0] = id;
        if (d - dist[1] > e)
            dist[1] = 0, spot[1] = -1;
        taken = true;
    } else if (dist[0] - d <= e) {
        dist[1] = d, spot[1] = id;
    }
}

} // namespace

bool OCR_CdetectTags::LocateSheetGrid(CImage& sheet) {
    if (!quindle::imaging::hasPixels(sheet, 8))
        return false;
    const quindle::imaging::RowTable<const BYTE> rows(sheet);
    const int width = sheet.GetWidth(), height = sheet.GetHeight();
    std::vector<int> columns(static_cast<size_t>(width), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            columns[static_cast<size_t>(x)] += rows[y][x];
    // The division rounds down, so little ink is enough: in 1000 rows of 255, four black pixels
    // give 253, which counts as ink, and three give 254, which does not.
    for (int& c : columns)
        c /= height;
    const std::vector<Run> bands = inkRuns(columns, 0);
    const int nBands = static_cast<int>(bands.size());
    for (int r = 0; r < kSheetRows - 1; ++r) {
        SHEET_ROW& row = m_sheetRows[r];
        if (nBands >= 1)
            row.a.left = bands[0].first;
        if (nBands >= 4)
            row.a.right = bands[3].end;
        if (nBands >= 5)
            row.b.left = bands[4].first;
        if (nBands >= 8)
            row.b.right = bands[7].end;
    }
    // Two groups of four columns need eight bands. The edges found so far are already stored at
    // this point, so after false the grid must not be used.
    if (nBands < 8)
        return false;

    const int groups[2][2] = {{bands[0].first, bands[3].end}, {bands[4].first, bands[7].end}};
    for (int g = 0; g < 2; ++g) {
        // The run's end is one past its last ink column and the loop below includes it, so the
        // clip keeps the read inside the row when the ink touches the right edge.
        const int x0 = groups[g][0], x1 = std::min(groups[g][1], width - 1);
        std::vector<int> means(static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y) {
            int sum = 0;
            for (int x = x0; x <= x1; ++x)
                sum += rows[y][x];
            means[static_cast<size_t>(y)] = sum / (groups[g][1] - x0 + 1);
        }
        const std::vector<Run> runs = inkRuns(means, kMinRowHeight);
        const int nRows = std::min<int>(static_cast<int>(runs.size()), kSheetRows);
        for (int r = 0; r < nRows; ++r) {
            RECT& box = g == 0 ? m_sheetRows[r].a : m_sheetRows[r].b;
            box.top = runs[static_cast<size_t>(r)].first;
            box.bottom = runs[static_cast<size_t>(r)].end;
        }
        // The count of the second group is the one that the later steps use for both groups.
        if (g == 1)
            m_sheetRowCount = nRows;
    }
    return true;
}

// Needs the boxes of LocateSheetGrid, since the group edges are copied from row 0. Distance 0 and
// spot -1 mean an empty slot; distances left from an earlier sheet would otherwise compete with
// the new contours.
void OCR_CdetectTags::ResetSheetGrid() {
    m_sheetX[0] = m_sheetRows[0].a.left, m_sheetX[1] = m_sheetRows[0].a.right;
    m_sheetX[2] = m_sheetRows[0].b.left, m_sheetX[3] = m_sheetRows[0].b.right;
    for (int r = 0; r < std::clamp(m_sheetRowCount, 0, kSheetRows); ++r) {
        SHEET_ROW& row = m_sheetRows[r];
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k) {
                row.distA[c][k] = row.distB[c][k] = 0;
                row.spotA[c][k] = row.spotB[c][k] = -1;
            }
    }
}

void OCR_CdetectTags::AssignSpotToSheetCell(int spot, int left, int top, int right, int bottom) {
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const int nRows = std::clamp(m_sheetRowCount, 0, kSheetRows);
    for (int g = 0; g < 2; ++g) {
        const int x0 = m_sheetX[2 * g], x1 = m_sheetX[2 * g + 1];
        // The centre must lie strictly between the edges, which also keeps the divisor below from
        // being zero.
        if (!(x0 < cx && cx < x1))
            continue;
        // With edges 100 and 500, a centre at 310 gives 4 * 210 / 400 = 2, the third column.
        const int c = std::min(3, 4 * (cx - x0) / (x1 - x0));
        for (int r = 0; r < nRows; ++r) {
            SHEET_ROW& row = m_sheetRows[r];
            const RECT& box = g == 0 ? row.a : row.b;
            if (!(box.top < cy && cy < box.bottom))
                continue;
            bool taken = false;
            // The distance is measured up from the row's bottom, so the highest centre wins and a
            // mark beats the letter under it. In a row 80 high the tolerance is 10: dots at 65 and
            // 63 are both kept, and a letter at 30 drops out.
            offer(g == 0 ? row.distA[c] : row.distB[c], g == 0 ? row.spotA[c] : row.spotB[c], box.bottom - cy,
                  (box.bottom - box.top) / 8, spot, taken);
            if (taken)
                break;
        }
    }
}

// spots must be the array of buffer 0, because the ids are checked against that buffer's count.
// Empty slots hold -1 and are passed over.
void OCR_CdetectTags::MarkSheetCellSpots(SPOT_INFO* spots) {
    if (!spots)
        return;
    int n = 0;
    quindle::contours::spotCount(mainContours, 0, n);
    auto mark = [&](int id) {
        if (id >= 0 && id < n)
            spots[id].Kind = kSelected;
    };
    for (int r = 0; r < std::clamp(m_sheetRowCount, 0, kSheetRows); ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k) {
                mark(m_sheetRows[r].spotA[c][k]);
                mark(m_sheetRows[r].spotB[c][k]);
            }
}

void OCR_CdetectTags::DrawSheetGrid(CImage& img, int paletteIndex, COLORREF colour) {
    for (int r = 0; r < kSheetRows - 1; ++r) {
        const SHEET_ROW& row = m_sheetRows[r];
        img.FrameRectangle(row.a.left, row.a.top, row.a.right, row.a.bottom, paletteIndex);
        img.FrameRectangle(row.b.left, row.b.top, row.b.right, row.b.bottom, paletteIndex);
    }
    // The colour belongs to the palette index, so whatever else on the sheet uses that index
    // changes colour too.
    img.SetPaletteColor(paletteIndex, colour);
}

void fnOCR_Create_SimpleOcr_TagsDataBase(CImage& sheet) {
    QUINDLE_GUARDED_ENTRY_VOID("Create_SimpleOcr_TagsDataBase", [&] {
        // The grid lives in the simple font reader.
        OCR_CdetectTags& grid = g_simpleOCR;
        if (!grid.LocateSheetGrid(sheet))
            return;
        SimpleOcrEdges(sheet);
        // Must follow LocateSheetGrid, whose edges it copies, and come before the first contour is
        // assigned.
        grid.ResetSheetGrid();
        int n = 0;
        quindle::contours::spotCount(mainContours, 0, n);
        SPOT_INFO* spots = mainContours.pSpots[0];
        for (int k = 0; k < n; ++k) {
            SPOT_INFO& s = spots[k];
            if (!(s.Flags & SF_TRACED))
                continue;
            int left = s.Left, right = s.Right, top = s.Top, bottom = s.Bottom;
            int perimeter = 0;
            // A Level of 0 or less still lets the contour itself through; a Level of 3 joins up to
            // three linked contours, this one included.
            const int limit = s.Level > 1 ? s.Level : 1;
            // Follows StartLink and widens the box over the linked contours. The limit ends a
            // chain that loops back, and the range test ends one whose link is no valid index.
            for (int cur = k, taken = 0; cur >= 0 && cur < n && taken < limit; ++taken) {
                SPOT_INFO& t = spots[cur];
                left = std::min<int>(left, t.Left), right = std::max<int>(right, t.Right);
                top = std::min<int>(top, t.Top), bottom = std::max<int>(bottom, t.Bottom);
                t.Flags |= SF_POINTLIST;
                perimeter += static_cast<int>(t.PathLen) + 1;
                cur = t.StartLink;
            }
            Trace("%3d) x0:%4d y0:%4d x1:%4d y1:%4d Per:%3d A:%3d\n", k, left, top, right, bottom, perimeter,
                  (right - left + 1) * (bottom - top + 1));
            // The cell gets the joined box but the index of the first contour, so that is the one
            // stamped later.
            grid.AssignSpotToSheetCell(k, left, top, right, bottom);
        }
        grid.MarkSheetCellSpots(spots);
        // A COLORREF has red in its low byte, so this is a red, the next a yellow and the grid's
        // 0xff0000 a blue.
        sheet.SetPaletteColor(252, 0x1020e0);
        sheet.SetPaletteColor(253, 0x10e0e0);
        grid.DrawSheetGrid(sheet, 251, 0xff0000);
        mainContours.Draw_Selected_Contours(0, 13, 0, sheet, 252, 252);
        // Draws in index 253 the contours that MarkSheetCellSpots stamped, so it has to come after
        // that call.
        mainContours.Draw_Selected_Contours(0, kSelected, 0, sheet, 253, 253);
    });
}
