// Check boxes of the table finder: squares of 21 to 49 pixels found from pairs of short parallel vertical
// segments closed by top and bottom sides (or lying between two rows), boxes filled with ink, tables of
// boxes arranged by column and row profiles with the answer of every row, and the box or the vertical
// lines best matching a host's rectangle.
#include "documents/Quindle_Tables.h"

#include "documents/CCoordsSort.h"

#include "CImage.h"
#include "CString.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Bounds three things in LocateCheckBoxes: the height of a side segment, its sideways drift
// between both ends, and the reach handed to the search for top and bottom lines.
constexpr int kMaxBoxSide = 50;
// Smallest and largest distance between two parallel sides that can form a box; both limits are
// themselves accepted.
constexpr int kMinBoxPitch = 21;
constexpr int kMaxBoxPitch = 49;

int midX(const TABLE_LINE& l) {
    return (l.X1 + l.X2) / 2;
}

} // namespace

// Tells whether a stored box shares at least a quarter of the candidate's area, measured on the
// candidate and not on the stored box. A candidate of 0..30 by 0..30 needs 31 * 31 / 4 = 240: a
// same-sized box shifted right by 15 shares 15 * 30 = 450 and blocks it, one shifted by 23 shares
// 210 and does not.
bool Quindle_Tables::OverlapsBox(const RECT& rect) const {
    const long long need =
        static_cast<long long>(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1) / 4;
    for (int i = 0; i < m_Boxes.count; ++i) {
        const TABLE_BOX& b = m_Boxes[i];
        const long long w = std::min<long long>(b.right, rect.right) - std::max<long long>(b.left, rect.left);
        const long long h = std::min<long long>(b.bottom, rect.bottom) - std::max<long long>(b.top, rect.top);
        if (w > 0 && h > 0 && w * h >= need)
            return true;
    }
    return false;
}

// Takes each short vertical segment as one side of a box and tries its parallels as the other side
// until one qualifies. A pair qualifies through horizontal lines closing it above or below, or,
// failing that, through rows that meet all four segment ends.
void Quindle_Tables::LocateCheckBoxes(CImage& img) {
    m_Boxes.RemoveAll();
    // Tables hold indexes into m_Boxes, so they cannot outlive the list that is rebuilt here.
    m_Tables.RemoveAll();
    std::vector<int> tops, bottoms, parallels, members;
    std::vector<float> topD, bottomD, parD;
    float lastFill = 0.0f; // fill measure of the latest side test of this run
    for (int i = 0; i < m_LineRecs.count; ++i) {
        const TABLE_LINE si = m_LineRecs[i];
        if (si.Orient != kVertical)
            continue;
        const int hI = si.Y2 - si.Y1;
        if (std::abs(si.X2 - si.X1) > kMaxBoxSide || hI > kMaxBoxSide || !HasLineContrast(img, i))
            continue;
        FindBoxSideLines(si.X1, si.Y1, kLineDir0 | kLineDir180, kMaxBoxSide, tops, topD);
        FindBoxSideLines(si.X2, si.Y2, kLineDir0 | kLineDir180, kMaxBoxSide, bottoms, bottomD);
        FindParallels(i, false, parallels, parD);
        members.clear();
        for (size_t k = 0; k < parallels.size(); ++k) {
            if (parD[k] < kMinBoxPitch || parD[k] > kMaxBoxPitch)
                continue;
            const int pi = parallels[k];
            const TABLE_LINE& p = m_LineRecs[pi];
            // Averages the outer x of the upper and lower ends, so slanted sides get one position.
            // Sides 100..102 and 130..132 give lx = 101 and rx = 131, whichever of the two is the
            // starting segment.
            const int lx = (std::min(si.X1, p.X1) + std::min(si.X2, p.X2)) / 2;
            const int rx = (std::max(si.X1, p.X1) + std::max(si.X2, p.X2)) / 2;
            const int hp = p.Y2 - p.Y1 + 1;
            const int h = std::max(si.Y2, p.Y2) - std::min(si.Y1, p.Y1);
            bool found = false;
            float fill = lastFill;
            // The partner's height must lie within about a quarter of the first segment's: hI = 30
            // admits hp from 22 to 37 after integer division.
            if (hp >= 3 * hI / 4 && hp <= 5 * hI / 4 && hp < kMaxBoxSide) {
                // Inverted sentinels mark an empty range. With no line found, tx1 - tx0 + 1 is
                // -2147483647, which still fits an int and is raised to 0 below; larger sentinels
                // would overflow.
                int tx0 = 1 << 30, tx1 = -(1 << 30), bx0 = 1 << 30, bx1 = -(1 << 30);
                for (const int t : tops) {
                    const TABLE_LINE& s = m_LineRecs[t];
                    // A closing line may overshoot the box by up to 5 pixels on either side; a
                    // longer one, such as a table row running through, does not count as a side of
                    // the box.
                    if (s.X1 > lx - 6 && s.X2 < rx + 6) {
                        tx0 = std::min<int>(tx0, s.X1);
                        tx1 = std::max<int>(tx1, s.X2);
                        members.push_back(t);
                    }
                }
                for (const int b : bottoms) {
                    const TABLE_LINE& s = m_LineRecs[b];
                    if (s.X1 > lx - 6 && s.X2 < rx + 6) {
                        bx0 = std::min<int>(bx0, s.X1);
                        bx1 = std::max<int>(bx1, s.X2);
                        members.push_back(b);
                    }
                }
                // Parallels of nearly the same height lying less than 6 pixels inside lx or rx are
                // taken as the inner edges of the side strokes, and their offset is removed from
                // the width to be covered.
                int innerLeft = 0, innerRight = 0;
                for (const int j : parallels) {
                    const TABLE_LINE& q = m_LineRecs[j];
                    if (std::abs((q.Y2 - q.Y1 + 1) - h) >= 11)
                        continue;
                    const int mx = midX(q);
                    if (mx > lx && mx - lx < 6)
                        innerLeft = mx - lx;
                    if (mx < rx && rx - mx < 6)
                        innerRight = rx - mx;
                }
                // With lx = 100, rx = 130 and inner edges at 103 and 127 this is 31 - 3 - 3 = 25,
                // so a cover of 18 pixels is enough.
                const int inner = rx - lx + 1 - innerLeft - innerRight;
                const int topCover = std::max(tx1 - tx0 + 1, 0);
                const int bottomCover = std::max(bx1 - bx0 + 1, 0);
                // Span from the leftmost to the rightmost end over both sides, so two broken sides
                // can complete each other: a top of 100..112 and a bottom of 115..128 cover 13 and
                // 14 alone but 29 together.
                const int unionCover = std::max(std::max(tx1, bx1) - std::min(tx0, bx0) + 1, 0);
                // This is the weight of the box in the profiles of LocateCBTables. Full top and
                // bottom sides of 30 pixels give 60 / 40 = 1.5.
                fill = lastFill = static_cast<float>(topCover + bottomCover) / 40.0f;
                const int need = 3 * inner / 4;
                found = topCover >= need || bottomCover >= need || unionCover >= need;
            }
            // Second chance for a pair without closing lines, also reached when the height test
            // failed: both upper ends must be within 5 pixels of the row above and both lower ends
            // within 5 of the row below.
            if (!found) {
                int rowTop = 0, rowBottom = 0;
                const int x = (si.X1 + si.X2 + p.X1 + p.X2) / 4;
                // Without rows in the band there is nothing to sit between.
                if (FindRowsAround(x, (si.Y1 + p.Y1) / 2, (si.Y2 + p.Y2) / 2, &rowTop, &rowBottom) > 0)
                    found = std::abs(si.Y1 - rowTop) <= 5 && std::abs(p.Y1 - rowTop) <= 5 &&
                            std::abs(si.Y2 - rowBottom) <= 5 && std::abs(p.Y2 - rowBottom) <= 5;
            }
            if (!found)
                continue;
            const RECT box = {lx, std::min(si.Y1, p.Y1), rx, std::max(si.Y2, p.Y2)};
            // The partner of a finished box comes up as a starting segment in its own turn and
            // finds the same square again; this test keeps the square from being stored twice.
            if (!OverlapsBox(box)) {
                const int bh = box.bottom - box.top;
                // Also collects the other edges lying along the two sides, so that they are marked
                // as parts of the box together with the pair.
                for (const int j : parallels) {
                    const TABLE_LINE& q = m_LineRecs[j];
                    if (std::abs((q.Y2 - q.Y1) - bh) < 11 &&
                        (std::abs(midX(q) - lx) <= 5 || std::abs(midX(q) - rx) <= 5))
                        members.push_back(j);
                }
                TABLE_BOX rec;
                std::memset(&rec, 0, sizeof(rec));
                rec.left = box.left;
                rec.top = box.top;
                rec.right = box.right;
                rec.bottom = box.bottom;
                rec.links[0] = rec.links[1] = rec.links[2] = -1;
                rec.checked = 0;
                rec.fill = fill;
                m_Boxes.Add(rec);
                // Only Kind changes. The outer loop selects by Orient, so marked segments are
                // still visited.
                m_LineRecs[i].Kind = kBoxSide;
                m_LineRecs[pi].Kind = kBoxSide;
                for (const int m : members)
                    m_LineRecs[m].Kind = kBoxSide;
            }
            // A segment yields at most one box: the search ends at the first partner that
            // qualifies, even if the square was already stored.
            break;
        }
    }
}

// Sets checked where ink reaches more than half of the inner columns and more than half of the
// inner rows. A cross or diagonal passes; a flat dash fills many columns but few rows and fails.
// The flag is only set here, and starts at 0 in LocateCheckBoxes.
void Quindle_Tables::MarkCheckedBoxes(CImage& img) {
    if (!quindle::imaging::hasPixels(img, 8))
        return;
    quindle::imaging::RowTable<const BYTE> rows(img);
    const int w = img.GetWidth(), h = img.GetHeight();
    std::vector<char> colInk;
    for (int i = 0; i < m_Boxes.count; ++i) {
        TABLE_BOX& b = m_Boxes[i];
        // The inset keeps the box's own strokes out of the count. A box from 100 to 130 is read
        // over 104..125.
        const int x0 = std::max(b.left + 4, 0), x1 = std::min(b.right - 5, w - 1);
        const int y0 = std::max(b.top + 4, 0), y1 = std::min(b.bottom - 5, h - 1);
        if (x1 < x0 || y1 < y0)
            continue;
        colInk.assign(static_cast<size_t>(x1 - x0 + 1), 0);
        int inkRows = 0;
        for (int y = y0; y <= y1; ++y) {
            const BYTE* row = rows[y];
            bool any = false;
            for (int x = x0; x <= x1; ++x)
                if (row[x] < 128) {
                    any = true;
                    colInk[static_cast<size_t>(x - x0)] = 1;
                }
            inkRows += any;
        }
        int inkCols = 0;
        for (const char c : colInk)
            inkCols += c;
        const int bw = b.right - b.left, bh = b.bottom - b.top;
        // The limits come from the full box size even if the page edge cut the area read. A box 30
        // wide needs more than 23 / 2 = 11 inked columns, so at least 12.
        if (inkCols > (bw - 7) / 2 && inkRows > (bh - 7) / 2)
            b.checked = 1;
    }
}

// Finds columns as peaks of a horizontal profile, then rows as peaks of a vertical profile built
// from the boxes on those columns, and cuts the rows into groups of rowsPerTable. Boxes must have
// been located before; new tables are appended to m_Tables.
void Quindle_Tables::LocateCBTables(CImage& img, int rowsPerTable, int columnsPerTable) {
    const int a = rowsPerTable, b = columnsPerTable;
    // The counts index the fixed arrays of CB_TABLE, so larger ones must be refused here.
    if (a < 1 || a > CB_TABLE::kMaxRows || b < 1 || b > CB_TABLE::kMaxCols)
        return;
    const int W = img.GetWidth(), H = img.GetHeight();
    if (W <= 0 || H <= 0)
        return;
    // One bin more than W / 4 and H / 4 so that the last column and row have a bin.
    std::vector<float> colProfile(static_cast<size_t>(W / 4 + 1), 0.0f),
        rowProfile(static_cast<size_t>(H / 4 + 1), 0.0f);
    long long sumW = 0, sumH = 0;
    int n = 0;
    for (int i = 0; i < m_Boxes.count; ++i) {
        const TABLE_BOX& bx = m_Boxes[i];
        const int cx = (bx.left + bx.right) / 2;
        // Only boxes centred in the left half of the page shape the columns and the average size.
        if (cx >= W / 2)
            continue;
        // Each box weighs most at its centre and fades to both sides, so aligned boxes add up to a
        // sharp peak. A box from 100 to 130 with fill 1.5 gives bin 28, which holds its centre
        // 115, 1.5 * (1/4 + 1/3 + 1/2 + 1) = 3.125.
        for (int x = std::max(bx.left, 0); x < std::min(bx.right, W); ++x)
            colProfile[static_cast<size_t>(x / 4)] += bx.fill / static_cast<float>(std::abs(x - cx) + 1);
        sumW += bx.right - bx.left;
        sumH += bx.bottom - bx.top;
        ++n;
    }
    // Dividing by n + 1 avoids a division by zero when no box contributed and puts the averages a
    // little low: three boxes 32 wide give 96 / 4 = 24.
    const int avgW = static_cast<int>(sumW / (n + 1)), avgH = static_cast<int>(sumH / (n + 1));
    std::vector<int> cols;
    // In this loop avgW counts bins of 4 pixels, both for the margins and for the window in which
    // a peak must not be exceeded.
    for (int bin = avgW; bin <= W / 4 - avgW - 1 && static_cast<int>(cols.size()) < b; ++bin) {
        const float v = colProfile[static_cast<size_t>(bin)];
        if (!(v > static_cast<float>(a / 2)))
            continue;
        bool peak = true;
        for (int d = 1; d <= avgW && peak; ++d) {
            if (bin - d >= 0 && colProfile[static_cast<size_t>(bin - d)] > v)
                peak = false;
            if (bin + d < static_cast<int>(colProfile.size()) && colProfile[static_cast<size_t>(bin + d)] > v)
                peak = false;
        }
        if (peak)
            cols.push_back(4 * bin);
    }
    // The code below reads cols.front() and cols.back(), which need at least one column.
    if (cols.empty())
        return;
    for (int i = 0; i < m_Boxes.count; ++i) {
        const TABLE_BOX& bx = m_Boxes[i];
        const int cx = (bx.left + bx.right) / 2, cy = (bx.top + bx.bottom) / 2;
        bool near = false;
        for (const int c : cols)
            near = near || std::abs(cx - c) < avgW;
        if (!near)
            continue;
        for (int y = std::max(bx.top, 0); y < std::min(bx.bottom, H); ++y)
            rowProfile[static_cast<size_t>(y / 4)] += bx.fill / static_cast<float>(std::abs(y - cy) + 1);
    }
    const int reach = avgH / 4;
    const int nBins = static_cast<int>(rowProfile.size());
    // Bins outside the profile read as 0, so the peak test can look past both ends.
    auto rp = [&](int r) { return r >= 0 && r < nBins ? rowProfile[static_cast<size_t>(r)] : 0.0f; };
    std::vector<int> rows;
    // The cap of 4 * a rows limits one call to four tables.
    for (int r = reach; r <= H / 4 - reach - 1 && static_cast<int>(rows.size()) < 4 * a; ++r) {
        const float v = rp(r);
        if (!(v > 1.0f))
            continue;
        // The two nearest bins on each side may equal the peak; those farther out, up to reach,
        // must be lower.
        bool peak = rp(r - 1) <= v && rp(r + 1) <= v && rp(r - 2) <= v && rp(r + 2) <= v;
        for (int d = 3; d <= reach && peak; ++d)
            peak = rp(r - d) < v && rp(r + d) < v;
        if (!peak)
            continue;
        rows.push_back(4 * r);
        // Together with the loop's own step the next bin tested is r + 5, 20 pixels further down.
        r += 4;
    }
    const int nRows = static_cast<int>(rows.size());
    int index = 0;
    // A group needs gaps of at most 5 * avgH inside and at least that much before the next row;
    // with avgH = 20 both limits are 100 pixels. A failed group slides on by one row, an accepted
    // one is skipped whole.
    for (int t = 0; t + a <= nRows;) {
        bool close = true;
        for (int k = t + 1; k < t + a && close; ++k)
            close = rows[static_cast<size_t>(k)] - rows[static_cast<size_t>(k - 1)] <= 5 * avgH;
        const int last = rows[static_cast<size_t>(t + a - 1)];
        // After the last row an assumed next row at 6 * avgH lets the final group pass the
        // distance test.
        const int next = t + a < nRows ? rows[static_cast<size_t>(t + a)] : last + 6 * avgH;
        if (!close || next - last < 5 * avgH) {
            ++t;
            continue;
        }
        CB_TABLE tab;
        std::memset(&tab, 0, sizeof(tab));
        // Columns not found keep position 0; the table still declares b of them.
        const int lastCol = cols.back();
        tab.left = cols.front() - 2 * avgW;
        tab.top = rows[static_cast<size_t>(t)] - avgH;
        tab.right = lastCol + 2 * avgW;
        tab.bottom = last + avgH;
        tab.index = index++;
        tab.nRows = a;
        tab.nCols = b;
        for (int r = 0; r < a; ++r)
            tab.rowY[r] = rows[static_cast<size_t>(t + r)];
        for (int c = 0; c < b && c < static_cast<int>(cols.size()); ++c)
            tab.colX[c] = cols[static_cast<size_t>(c)];
        for (int r = 0; r < a; ++r)
            for (int c = 0; c < b; ++c) {
                // -1 marks a cell without a box. The column may miss the box by avgW, but the row
                // must lie within it; the first match in m_Boxes order is kept.
                tab.boxes[r][c] = -1;
                for (int i = 0; i < m_Boxes.count; ++i) {
                    const TABLE_BOX& bx = m_Boxes[i];
                    if (bx.left - avgW <= tab.colX[c] && tab.colX[c] <= bx.right + avgW &&
                        bx.top <= tab.rowY[r] && tab.rowY[r] <= bx.bottom) {
                        tab.boxes[r][c] = i;
                        break;
                    }
                }
            }
        m_Tables.Add(tab);
        t += a;
    }
}

// Traces one answer per row, counted from the right: a check in column 2 of 5 gives 5 - 2 + 1 = 4.
// Two or more checks print X. Without a check, a single missing box is taken as the answer,
// several give cols + 5, and none gives 0.
void Quindle_Tables::PrintQResults(CString& name) {
    Trace(L">>>QResults: %ls:   ", name.GetString());
    for (int ti = 0; ti < m_Tables.count; ++ti) {
        const CB_TABLE& t = m_Tables[ti];
        const int cols = std::clamp(t.nCols, 0, CB_TABLE::kMaxCols);
        for (int r = 0; r < std::clamp(t.nRows, 0, CB_TABLE::kMaxRows); ++r) {
            int e = 0, pe = 0, k = 0, pk = 0;
            for (int c = 0; c < cols; ++c) {
                const int bi = t.boxes[r][c];
                // Catches the -1 of empty cells as well as indexes beyond the present box list.
                if (bi < 0 || bi >= m_Boxes.count) {
                    ++e;
                    pe = c + 1;
                } else if (m_Boxes[bi].checked) {
                    ++k;
                    pk = c + 1;
                }
            }
            if (k >= 2) {
                Trace("X,");
                continue;
            }
            int answer = 0;
            if (k == 1)
                answer = cols - pk + 1;
            else if (e == 1)
                answer = cols - pe + 1;
            else if (e > 1)
                answer = cols + 5;
            Trace("%1d,", answer);
        }
        Trace(",,,");
    }
    Trace("\n");
}

// Replaces rect with the box sharing the largest area with it and returns 1 if that box is
// checked, 0 if not. Without an overlap it returns -1 and leaves rect alone. Boxes that merely
// touch do not count, and the first of equal areas is kept.
int Quindle_Tables::BestMatchBox(RECT& rect) const {
    int best = -1;
    long long bestArea = 0;
    for (int i = 0; i < m_Boxes.count; ++i) {
        const TABLE_BOX& b = m_Boxes[i];
        if (!(b.left < rect.right && b.right > rect.left && b.top < rect.bottom && b.bottom > rect.top))
            continue;
        const long long area =
            (std::min<long long>(b.right, rect.right) - std::max<long long>(b.left, rect.left)) *
            (std::min<long long>(b.bottom, rect.bottom) - std::max<long long>(b.top, rect.top));
        if (best < 0 || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best < 0)
        return -1;
    const TABLE_BOX& b = m_Boxes[best];
    rect = RECT{b.left, b.top, b.right, b.bottom};
    return b.checked ? 1 : 0;
}

// Narrows rect to vertical lines on both sides of its centre. Returns 0 without a final grid;
// otherwise 1, even if no line was found and rect stays as it was.
int Quindle_Tables::CropRectByVerticalLines(RECT& rect) const {
    if (!m_pFinalGrid)
        return 0;
    std::vector<int> lines;
    std::vector<float> xs;
    FindVerticalsAcross(rect, lines, xs);
    const int cx = (rect.left + rect.right) / 2;
    LONG left = rect.left, right = rect.right;
    // The left bound takes the last line before the centre, the right bound the first one after
    // it. For a rectangle from 100 to 200 with lines at 110, 130, 170 and 190 in that order the
    // result is 130..170.
    for (const float xf : xs) {
        const int x = static_cast<int>(xf);
        if (rect.left < x && x < cx)
            left = x;
        // Since x must be below rect.right, right == rect.right means that no right line has been
        // taken yet.
        if (cx < x && x < rect.right && right == rect.right)
            right = x;
    }
    // Written after the loop because its tests need the original bounds.
    rect.left = left;
    rect.right = right;
    return 1;
}
