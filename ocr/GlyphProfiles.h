// Ink profiles and run walks over a glyph box of a field image (8-bit grey, ink dark, rows top-down):
// the column and row histograms of dark pixels, their peak and first inked run, the gap tests built on
// them, and the walks that count or collect the dark runs crossed along a line or a slope.
#pragma once

#include "ImageAccess.h"

#include <vector>

class CImage;
struct OCR_RES;

// A pixel below this is ink; one at kLightGrey or above is background. Grey values in between continue
// a run that has started.
constexpr int kDarkGrey = 128;
constexpr int kLightGrey = 250;
// Histograms cover at most this many columns (rows) of a box; the arrays callers pass hold one entry
// more (FindFirstNonZeroRun may read entry 512).
constexpr int kMaxGlyphRows = 512;
constexpr int kHistogramEntries = kMaxGlyphRows + 1;

// Clipped reads of a field image: a pixel outside the image, and every pixel of an image that is not
// 8-bit, reads as white (255), so a walk that starts left of or above a glyph at the image border sees
// background there.
class GlyphPixels {
public:
    explicit GlyphPixels(const CImage& image) : m_rows(image) {
        if (m_rows.bits() != 8 || m_rows.empty())
            m_width = m_height = 0;
        else
            m_width = m_rows.width(), m_height = m_rows.height();
    }
    // False for an image that is not 8-bit or has no pixels: it has no rows then.
    bool usable() const { return m_height > 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }
    int at(int x, int y) const { return inside(x, y) ? m_rows[y][x] : 255; }
    // Row y, which must lie in the image.
    const BYTE* row(int y) const { return m_rows[y]; }

private:
    quindle::imaging::RowTable<const BYTE> m_rows;
    int m_width = 0, m_height = 0;
};

// One dark run of a walk: the coordinate along the walk (column of a walk that moves along columns, row
// of a vertical walk) of its first dark pixel and of the pixel that ended it, and end - start.
struct DarkRun {
    int start;
    int end;
    int length;
};
using DarkRunList = std::vector<DarkRun>;

// hist[k] = the number of pixels below 128 in column left + k of the box (rows top to bottom, inclusive),
// k = 0 .. right - left. A box wider than 512 columns is cut to its first 512, and glyph.right is moved to
// the cut. Nothing happens (hist untouched) for a box of fewer than 2 columns or with top > bottom, or a
// null hist. Pixels outside the image count as light.
void GlyphColumnDarkHistogram(const CImage& image, int* hist, OCR_RES& glyph);
// The same per row: hist[k] counts row top + k over columns left to right; a box taller than 512 rows is
// cut to its first 512 (glyph.bottom moved); nothing happens for fewer than 2 rows or left > right.
void GlyphRowDarkHistogram(const CImage& image, int* hist, OCR_RES& glyph);
// columns[x] and rows[y]: the pixels below 128 of each column and each row of the whole image. The arrays
// hold width and height entries (either may be null); they are zeroed first, and stay zero for an image
// that is not 8-bit.
void ImageDarkProfiles(const CImage& image, int* columns, int* rows);
// The index of the largest entry of hist[from .. to], the last one on ties; 0 when from > to. A negative
// from counts from 0.
int FindHistogramMaxIndex(const int* hist, int from, int to);
// The first run of non-zero entries of hist[from .. to], scanning no further than index min(n, 512) (hist
// holds min(n, 512) + 1 entries). A range longer than 512 is cut to from .. from + 511. from and to
// receive the run's first and last index, both 0 when from > to or when no scanned entry is non-zero. A
// run still open at the end of the scan ends at its last index.
void FindFirstNonZeroRun(const int* hist, int n, int& from, int& to);
// The column histogram of the box and its first run of inked columns: xEnd = left + the run's last index;
// true when right - xEnd >= minGap (an empty box has its run at 0). A box of fewer than 2 columns or
// with top > bottom gives false with xEnd = right. hist may be null (a work array is used); right may be
// cut as by GlyphColumnDarkHistogram.
bool bGlyphHasColumnGap(const CImage& image, OCR_RES& glyph, int* hist, int& xEnd, int minGap);
// The same over rows: yEnd = top + the first inked run's last index, true when bottom - yEnd >= minGap.
bool bGlyphHasRowGap(const CImage& image, OCR_RES& glyph, int* hist, int& yEnd, int minGap);

// Walks from (x, y) in steps (dx, dy) while x stays in [min(x, left), max(x, right)] and y does not pass
// the row limit: bottom when dx is not 0, else bottom + 5 clipped to the image's last row (a start row
// past the limit gives 0). An upward walk also ends once it has left the image, a zero step walks
// nowhere. A run starts at a pixel below 128 and is counted at the next pixel of 250 or more; a run still
// open at the end is not counted. With record, each counted run writes back its last position (the step
// before the light pixel): x for a walk with dx != 0, y for a vertical walk.
int CountDarkRunsAlongLine(const CImage& image, const OCR_RES& glyph, int& x, int& y, int dx, int dy,
                           bool record);
// The same walk, collecting the runs into runs (emptied first) instead of writing back; a walk that moves
// along columns also closes a run at its last column, max(x, right), dark or not. Gives the number of
// runs.
int CollectDarkRunsAlongLine(const CImage& image, const OCR_RES& glyph, DarkRunList& runs, int x, int y,
                             int dx, int dy);
// As CollectDarkRunsAlongLine with fractional steps: each step first adds (dx, dy) to the position, which
// starts at (x, y), then reads the pixel at the truncated position. The run coordinate is the truncated x
// when dx > dy, else the truncated y; a non-zero dx limits the walk to bottom. Steps that are not finite,
// or both below 1/1000 in size, walk nowhere.
int CollectDarkRunsAlongSlope(const CImage& image, const OCR_RES& glyph, DarkRunList& runs, int x, int y,
                              float dx, float dy);
