// Segment texts laid out on a character grid: each text goes into the row of its vertical centre and the
// column of its left edge, cells as wide as the mean character.
#include "QuindleOcr.h"

#include "Trace.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Lines the caller's array is taken to hold (the segment capacity of the builders).
constexpr int kMaxLines = 2048;
constexpr int kMinLineHeight = 10;
constexpr int kMinCellWidth = 10;
constexpr float kDefaultChar = 16.0f;
// Start value of the minimum. If no segment is taken it stays, and the grid becomes a single row
// of blanks.
constexpr int kNoHeight = 10000;

} // namespace

// Measures the usable segments first, since the row height, cell width and grid size depend on all
// of them, then writes their texts. Returns the number of rows, blank ones included.
int fnQuindle_LineRes2Text_ForMedical(OCR_SEG_RESULTS* segments, int count, CString* lines) {
    if (!lines)
        return 0;
    std::vector<int> taken;
    int maxRight = 0, maxBottom = 0, minH = kNoHeight, maxH = 0, chars = 0;
    long sumH = 0, sumW = 0;
    for (int i = 0; segments && i < count; ++i) {
        const OCR_SEG_RESULTS& s = segments[i];
        const int h = s.bottom - s.top;
        // Skipping low segments also keeps minH at 10 or more, so the divisions by it are defined.
        if (s.text.GetLength() < 2 || h < kMinLineHeight)
            continue;
        taken.push_back(i);
        maxRight = std::max(maxRight, static_cast<int>(s.right));
        maxBottom = std::max(maxBottom, static_cast<int>(s.bottom));
        minH = std::min(minH, h);
        maxH = std::max(maxH, h);
        sumH += h;
        sumW += s.right - s.left;
        chars += s.text.GetLength();
    }
    const float meanW = chars ? static_cast<float>(sumW) / chars : kDefaultChar;
    const float meanH =
        chars ? static_cast<float>(sumH) * 0.5f / static_cast<float>(taken.size()) : kDefaultChar;
    Trace("Average Char W = %7.2f\n", meanW);
    Trace("Average Char H = %7.2f\n", meanH);
    Trace("Min Line H = %7d\n", minH);
    Trace("Max Line H = %7d\n", maxH);
    // The lowest segment sets the row height: maxBottom 100 and minH 20 give 6 rows, the last one
    // for a centre at 100.
    const int total = std::max(maxBottom, 0) / minH + 1;
    Trace("totalLines = %4d\n", total);
    const int n = std::min(total, kMaxLines);
    if (total > kMaxLines)
        Trace("Text grid needs %d lines, %d written\n", total, kMaxLines);
    const int cw = std::max(kMinCellWidth, static_cast<int>(meanW));
    const int columns = std::max(maxRight, 0) / cw;
    for (int k = 0; k < n; ++k)
        lines[k] = CString(std::wstring(columns + 3, L' ').c_str());
    for (int i : taken) {
        const OCR_SEG_RESULTS& s = segments[i];
        const int row = ((s.top + s.bottom) / 2) / minH;
        if (row < 0 || row >= n)
            continue;
        std::wstring line = lines[row].GetString();
        // Rounds to the nearest column: left 47 with cells of 20 gives (47 + 10) / 20 = 2.
        const int from = std::max((s.left + cw / 2) / cw, 0);
        const std::wstring text = s.text.GetString();
        // Characters past the last column are dropped. Texts sharing a row are written into the
        // same line, a later one replacing the cells it covers.
        for (int k = 0; k < static_cast<int>(text.size()) && from + k <= columns; ++k)
            line[from + k] = text[k];
        lines[row] = CString(line.c_str());
    }
    return n;
}
