// The Philippine driving-licence number fixer: a grid of 13 equal cells over the ink of the field, dash
// repair in the image with one re-read merged by overlap, dash-and-one pairs joined into fours, and the
// letter and digit rules of each place.
#include "QuindleCorrection.h"

#include "correction/FieldGlyphEdits.h"
#include "correction/LicenceNumberTools.h"
#include "correction/PhilippineFixers.h"
#include "numeric/Saturate.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The two dash places of the number (counted from 0).
constexpr int kDashCells[2] = {3, 6};
// Column and row counts below this do not belong to the ink extent.
constexpr int kExtentThreshold = 4;
// Fewer empty columns than this between a dash and a neighbour: the two touch.
constexpr int kTouchingColumns = 6;

using quindle::saturateToInt16;

// Geometry of the field, measured by makeGrid before the image or the records change and then read
// through const references. Cell k runs from b[k] to b[k + 1]; third and wideLimit are a third and
// four thirds of a cell. The column profile keeps the ink as first seen, even after columns are
// whitened.
struct LicenceGrid {
    std::vector<int> columns, rows;
    int b[kLicenceCells + 1] = {};
    int third = 0;
    float wideLimit = 0.0f;
    int textHeight = 0;
    int avgDigitWidth = 0, avgDigitGap = 0;
    // The cell of each place as found before any change; places beyond the first reading have none (-1).
    std::vector<int> cells;

    // The cell that shares the most columns with left..right, or -1 when no overlap is positive;
    // on a tie the lower cell stays. With bounds 10, 30, 50 a glyph from 25 to 42 shares 5 columns
    // with cell 0 and 12 with cell 1, so the answer is 1.
    int cellOf(int left, int right) const {
        int cell = -1, best = 0;
        for (int k = 0; k < kLicenceCells; ++k) {
            const int o = std::min(right, b[k + 1]) - std::max(left, b[k]);
            if (o > best)
                best = o, cell = k;
        }
        return cell;
    }
    // Looks up by place number, not by the present box, so moving a glyph's edges does not change
    // the answer.
    int cellAt(int place) const {
        return place >= 0 && place < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(place)] : -1;
    }
};

LicenceGrid makeGrid(const CImage& image, const OCR_RES* glyphs, int count) {
    LicenceGrid g;
    const int W = std::max(image.GetWidth(), 0), H = std::max(image.GetHeight(), 0);
    g.columns.assign(static_cast<size_t>(W), 0);
    g.rows.assign(static_cast<size_t>(H), 0);
    ImageDarkProfiles(image, g.columns.data(), g.rows.data());
    int x0 = 10, x1 = W - 10, y0 = 10, y1 = H - 10;
    TrimHistogramEnds(g.columns.data(), W, kExtentThreshold, x0, x1);
    TrimHistogramEnds(g.rows.data(), H, kExtentThreshold, y0, y1);
    g.textHeight = y1 - y0;
    // With ink from column 10 to 270 a cell is 20 wide: third becomes 7, wideLimit about 26.7, and
    // dash cell 3 runs from 70 to 90.
    const float cw = static_cast<float>(x1 - x0) / kLicenceCells;
    g.b[0] = x0;
    // Each bound is rounded from k * cw. Adding up a rounded width would drift: a span of 200 has
    // cells of 15.38, and 13 steps of 15 would end 5 columns short.
    for (int k = 1; k < kLicenceCells; ++k)
        g.b[k] = static_cast<int>(std::lround(k * cw)) + x0;
    g.b[kLicenceCells] = x1;
    g.third = static_cast<int>(std::lround(cw * 0.3333f));
    g.wideLimit = cw * 1.3333f;
    long widthSum = 0, gapSum = 0;
    int widthN = 0, gapN = 0;
    // Glyph 0 is the letter place and stays out of both averages; gaps count from glyph 2 on, so
    // the space after the letter is left out too. The glyph before a counted gap may be a dash.
    for (int i = 1; i < count; ++i) {
        if (!bIsDigit(glyphs[i].code))
            continue;
        widthSum += glyphs[i].right - glyphs[i].left;
        ++widthN;
        if (i >= 2) {
            gapSum += glyphs[i].left - glyphs[i - 1].right;
            ++gapN;
        }
    }
    // Without digits both averages are 0, and characterPass then takes a glyph of positive width
    // as wide.
    g.avgDigitWidth = widthN ? static_cast<int>(widthSum / widthN) : 0;
    g.avgDigitGap = gapN ? static_cast<int>(gapSum / gapN) : 0;
    g.cells.assign(static_cast<size_t>(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
        g.cells[static_cast<size_t>(i)] = g.cellOf(glyphs[i].left, glyphs[i].right);
    return g;
}

// Separates dashes from the digits they were read with, in the image; true when the image changed.
bool repairDashes(CImage& image, CString& text, OCR_RES* glyphs, int count, const LicenceGrid& g) {
    const int W = static_cast<int>(g.columns.size());
    const int* col = g.columns.data();
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        for (const int d : kDashCells) {
            OCR_RES& gl = glyphs[i];
            // A glyph belongs to a dash place when it covers more than a third of a cell there;
            // smaller overlaps are neighbours reaching in. A very wide glyph can cover both places
            // and is then treated for each.
            const int o = std::min<int>(gl.right, g.b[d + 1]) - std::max<int>(gl.left, g.b[d]);
            if (o <= g.third)
                continue;
            if (static_cast<float>(gl.right - gl.left) > g.wideLimit) {
                // A dash and a digit read as one glyph.
                if (g.b[d] - gl.left <= gl.right - g.b[d + 1]) {
                    int cut = g.b[d + 1];
                    FindDashCutColumn(image, gl, cut, 1);
                    WhitenColumnBand(image, cut, 3);
                    KeepDensestRowBand(image, gl.left, gl.top, cut, gl.bottom);
                } else {
                    int cut = g.b[d];
                    FindDashCutColumn(image, gl, cut, 2);
                    WhitenColumnBand(image, cut, 3);
                    KeepDensestRowBand(image, cut, gl.top, gl.right, gl.bottom);
                }
                changed = true;
            } else if (gl.code == ' ') {
                // This changes the record but not the image, so it asks for no re-read. The gap
                // tests below already see the new dash in the same pass.
                if (ClassifyDashBar(image, gl) == '-')
                    SetGlyphCode(text, glyphs, i, '-');
            } else if (gl.code == '-') {
                int cut = 0;
                bool cutFound = false;
                // The left neighbour is tried first and the right one only if that fails, so a
                // dash gets at most one cut here. The box copy spans dash and neighbour for the
                // search; the records keep their edges until the re-read is merged.
                if (i > 0 &&
                    bFewEmptyColumnsBetween(col, W, glyphs[i - 1].left, gl.right, kTouchingColumns)) {
                    OCR_RES box = glyphs[i - 1];
                    box.right = gl.right;
                    cut = g.b[d];
                    FindDashCutColumn(image, box, cut, 2);
                    cutFound = true;
                } else if (i + 1 < count &&
                           bFewEmptyColumnsBetween(col, W, gl.left, glyphs[i + 1].right, kTouchingColumns)) {
                    OCR_RES box = glyphs[i + 1];
                    box.left = gl.left;
                    cut = g.b[d + 1];
                    FindDashCutColumn(image, box, cut, 1);
                    cutFound = true;
                }
                if (cutFound) {
                    WhitenColumnBand(image, cut, 3);
                    changed = true;
                }
            }
        }
        const OCR_RES& dash = glyphs[i];
        if (dash.code != '-')
            continue;
        // The next glyph starts more than a third of a cell away, yet there is ink in between: the
        // dash is cut loose from that ink at its right edge. The test starts 3 columns past the
        // dash so that its own rim is not counted.
        if (i + 1 < count && glyphs[i + 1].left > dash.right + g.third &&
            bGapHoldsInk(col, W, dash.right + 3, glyphs[i + 1].left, g.textHeight)) {
            WhitenColumnBand(image, dash.right, 5);
            changed = true;
        }
        if (i > 0 && glyphs[i - 1].right < dash.left - g.third &&
            bGapHoldsInk(col, W, glyphs[i - 1].right, dash.left - 3, g.textHeight)) {
            WhitenColumnBand(image, dash.left, 5);
            changed = true;
        }
    }
    return changed;
}

// A dash and a one read in one cell are a four (only when the reading has a place too many).
void joinDashAndOne(CString& text, OCR_RES* glyphs, int& count, const LicenceGrid& g) {
    if (count < 14)
        return;
    for (int i = 1; i < count; ++i) {
        const int c = g.cellAt(i);
        // Both places must have come from the same cell of the first reading. A place without a
        // cell gives -1 and is passed over, otherwise two unknown cells would compare as equal.
        if (c < 0 || g.cellAt(i - 1) != c || glyphs[i - 1].code != '-' || glyphs[i].code != '1')
            continue;
        SetGlyphCode(text, glyphs, i - 1, '4');
        // The right edge is taken over before the one is removed. The glyph that moves into place
        // i needs no look at its predecessor, which is now a four and no dash.
        glyphs[i - 1].right = glyphs[i].right;
        RemoveGlyph(text, glyphs, count, i);
    }
}

// Peak of the column profile as a share; callers read more than 0.8 as one upright stroke, which
// makes a '1'. The start value 0 stays below that limit.
float columnPeakShare(const CImage& image, const OCR_RES& glyph) {
    float pos = 0.0f, ratio = 0.0f;
    GlyphProfilePeak(image, glyph, nullptr, pos, ratio, true);
    return ratio;
}

// Repairs the letter place. The second chain works on the code the first one left, so a G is
// checked against C whether the engine read it or it was just set from a space. A space is
// considered only if it is taller than wide and at least as wide as an average digit.
void placeZero(CImage& image, OCR_RES* glyphs, CString& text, const LicenceGrid& g) {
    OCR_RES& gl = glyphs[0];
    if (gl.code == '1' && bIsBackSlanted(image, gl)) {
        SetGlyphCode(text, glyphs, 0, 'N');
    } else if (gl.code == ' ' && gl.bottom - gl.top > gl.right - gl.left &&
               gl.right - gl.left >= g.avgDigitWidth && Choose_G_or_C(image, gl) == 'G') {
        SetGlyphCode(text, glyphs, 0, 'G');
    }
    if (gl.code == 'G') {
        if (Choose_G_or_C(image, gl) == 'C')
            SetGlyphCode(text, glyphs, 0, 'C');
    } else if (gl.code == '7' && bIsLeftEdgeVertical(image, gl)) {
        SetGlyphCode(text, glyphs, 0, 'F');
    }
}

// A '-' put at place 6 after a pair of ones at place 5 was joined into '0'.
void insertSecondDash(CString& text, OCR_RES* glyphs, int& count, const LicenceGrid& g) {
    OCR_RES dash;
    if (count > 6) {
        dash = glyphs[6];
    } else {
        // Nothing follows the joined '0': the dash starts right of it.
        dash = glyphs[5];
        dash.left = saturateToInt16(glyphs[5].right + 1);
    }
    dash.code = '-';
    // The dash borrows the left edge and the rows of the glyph it pushes aside and is one average
    // gap wide. With that glyph at 120 and a gap of 8 the dash covers 120 to 128, and the old
    // glyph, now at place 7, is moved to start at 130.
    dash.right = saturateToInt16(dash.left + g.avgDigitGap);
    if (!InsertGlyph(text, glyphs, count, 6, dash))
        return;
    if (count > 7) {
        glyphs[7].left = saturateToInt16(glyphs[6].right + 2);
        if (count > 8)
            glyphs[7].right = saturateToInt16(glyphs[8].left - 1);
    }
}

// Walks the places from left to right in two stages: repairs that depend on whether the glyph is
// wide, then rules for the character now at that place. Glyphs may be inserted or removed on the
// way, so count is read afresh at each step, and references name array slots, not particular
// glyphs.
void characterPass(CImage& image, CString& text, OCR_RES* glyphs, int& count, const LicenceGrid& g) {
    const int* col = g.columns.data();
    const int W = static_cast<int>(g.columns.size());
    int skip = -1;
    for (int i = 0; i < count; ++i) {
        if (i == skip) {
            skip = -1;
            continue;
        }
        if (i == 0) {
            placeZero(image, glyphs, text, g);
            continue;
        }
        OCR_RES& gl = glyphs[i];
        const OCR_RES& prev = glyphs[i - 1];
        const int w = gl.right - gl.left, gap = gl.left - prev.right;
        // An unusually broad glyph, or a large gap before it, hints that a neighbour was swallowed
        // or lost; the wide branch looks for it, while the other branch only swaps look-alike
        // characters.
        const bool wide = w > 2 * g.avgDigitWidth || gap > g.avgDigitWidth;
        if (!wide) {
            switch (gl.code) {
            case 'F':
                if (bIsSevenShape(image, gl))
                    SetGlyphCode(text, glyphs, i, '7');
                break;
            case 'D':
                SetGlyphCode(text, glyphs, i, '0');
                break;
            case '7':
                if (columnPeakShare(image, gl) > 0.8f) {
                    SetGlyphCode(text, glyphs, i, '1');
                } else if (gl.left < prev.right) {
                    // The overlap with the previous glyph is cut off first, so that its ink cannot
                    // close the row gap being looked for.
                    OCR_RES box = gl;
                    box.left = saturateToInt16(prev.right + 1);
                    int yEnd = 0;
                    if (bGlyphHasRowGap(image, box, nullptr, yEnd, 3))
                        SetGlyphCode(text, glyphs, i, '2');
                }
                break;
            case 'I':
            case 'l':
                SetGlyphCode(text, glyphs, i, '1');
                break;
            default:
                break;
            }
        } else {
            switch (gl.code) {
            case '0': {
                if (static_cast<float>(w) > g.wideLimit)
                    FitGlyphToGridCell(gl, col, W, g.b);
                int c = 0;
                if (bHasFiveAtRight(image, gl, c)) {
                    OCR_RES five = gl;
                    five.code = '5';
                    five.left = saturateToInt16(c);
                    // The zero is shortened only once the five is in the array; if it is full, the
                    // zero keeps its whole box. For c = 140 the zero ends at 135 and the five
                    // starts at 140. The new five is skipped on the next step.
                    if (InsertGlyph(text, glyphs, count, i + 1, five)) {
                        glyphs[i].right = saturateToInt16(std::max<int>(glyphs[i].left, c - 5));
                        skip = i + 1;
                    }
                } else if (Classify3or0(image, gl) == '3') {
                    SetGlyphCode(text, glyphs, i, '3');
                    // Skips the common rules, so this 3 is not tested against 8.
                    continue;
                }
                break;
            }
            case 'F': {
                int c = 0;
                if (bHasZeroAtLeft(image, gl, c)) {
                    OCR_RES zero = gl;
                    zero.code = '0';
                    zero.right = saturateToInt16(std::max<int>(gl.left, c - 5));
                    // The zero takes slot i and pushes the F to i + 1, where the next step
                    // examines it with its new left edge.
                    if (InsertGlyph(text, glyphs, count, i, zero))
                        glyphs[i + 1].left = saturateToInt16(c);
                }
                break;
            }
            case '4': {
                OCR_RES box = gl;
                box.left = saturateToInt16(prev.right + 1);
                box.right = saturateToInt16(gl.left - 1);
                if (bIsSevenShape(image, box)) {
                    box.code = '7';
                    InsertGlyph(text, glyphs, count, i, box);
                }
                break;
            }
            case ' ':
                if (columnPeakShare(image, gl) > 0.8f)
                    SetGlyphCode(text, glyphs, i, '1');
                break;
            default:
                break;
            }
        }
        // The rules of every place from 1 on, on the character now there.
        OCR_RES& cur = glyphs[i];
        const bool hasNext = i + 1 < count;
        // The P starts before its own cell does, so part of its ink belongs to the place of the
        // one: "1P" is read as "02". The bound on i + 1 keeps the index inside b, which has one
        // entry more than there are cells.
        if (cur.code == '1' && hasNext && glyphs[i + 1].code == 'P' && i + 1 <= kLicenceCells &&
            glyphs[i + 1].left < g.b[i + 1]) {
            SetGlyphCode(text, glyphs, i, '0');
            SetGlyphCode(text, glyphs, i + 1, '2');
        }
        switch (cur.code) {
        case 'S':
            SetGlyphCode(text, glyphs, i, '5');
            break;
        case 'G': {
            const int v = ClassifyGas6or0(image, cur);
            if (v)
                SetGlyphCode(text, glyphs, i, v);
            break;
        }
        case '4':
            if (hasNext && bIsDigit(glyphs[i + 1].code)) {
                OCR_RES box = cur;
                box.right = glyphs[i + 1].right;
                int xEnd = 0;
                // A 4 and a digit with no column gap between them are one character, a 0. The
                // right edge is copied before the removal, which would lose it.
                if (!bGlyphHasColumnGap(image, box, nullptr, xEnd, 3)) {
                    SetGlyphCode(text, glyphs, i, '0');
                    cur.right = glyphs[i + 1].right;
                    RemoveGlyph(text, glyphs, count, i + 1);
                }
            }
            break;
        case 'O':
            SetGlyphCode(text, glyphs, i, '0');
            break;
        case '3':
            if (bThreeIsEight(image, cur))
                SetGlyphCode(text, glyphs, i, '8');
            break;
        case '1':
            if (hasNext && glyphs[i + 1].code == '1') {
                OCR_RES box = cur;
                box.right = glyphs[i + 1].right;
                int xEnd = 0;
                // Two ones are the sides of a single 0 when a gap is found and the second one
                // starts no further than an average gap beyond its end.
                if (bGlyphHasColumnGap(image, box, nullptr, xEnd, 3) &&
                    glyphs[i + 1].left - xEnd <= g.avgDigitGap) {
                    SetGlyphCode(text, glyphs, i, '0');
                    cur.right = glyphs[i + 1].right;
                    RemoveGlyph(text, glyphs, count, i + 1);
                    if (i == 5 && (count <= 6 || glyphs[6].code != '-'))
                        insertSecondDash(text, glyphs, count, g);
                }
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

int MergeReReadGlyphs(OCR_RES* res, int n, const OCR_RES* nr, int m, CString& text, int capacity) {
    int count = std::max(n, 0);
    for (int j = 0; j < m && count >= 1; ++j) {
        if (nr[j].code == ' ')
            continue;
        int k = -1;
        for (int t = 0; t < count; ++t) {
            const int o = std::min(res[t].right, nr[j].right) - std::max(res[t].left, nr[j].left);
            // Covering more than half of either glyph is enough, so a narrow new glyph still finds
            // the broad old one it came from. The first old glyph that qualifies is taken.
            if (o > 0 && (o > (res[t].right - res[t].left) / 2 || o > (nr[j].right - nr[j].left) / 2)) {
                k = t;
                break;
            }
        }
        if (k < 0)
            continue;
        if (j + 1 < m) {
            const int oldW = res[k].right - res[k].left, newW = nr[j].right - nr[j].left;
            const int pairNew = nr[j + 1].right - nr[j].left;
            const int diff = std::abs(oldW - newW);
            // Old glyph 100..140, new ones 100..118 and 122..140: the first alone is 22 columns
            // off, the pair 0, so the pair replaces it. On the next round the second half meets
            // its own copy and changes nothing. In a full array the old glyph stays.
            if (std::abs(oldW - pairNew) < diff) {
                if (count < capacity) {
                    std::copy_backward(res + k + 1, res + count, res + count + 1);
                    ++count;
                    res[k] = nr[j];
                    res[k + 1] = nr[j + 1];
                }
                continue;
            }
            // The new glyph fits two old ones together better than one, so the re-reading has
            // merged them; the old pair is kept.
            if (k + 1 < count && std::abs(newW - (res[k + 1].right - res[k].left)) < diff)
                continue;
        }
        if (res[k].code != nr[j].code && nr[j].confidence > res[k].confidence)
            res[k].code = nr[j].code;
    }
    text.Empty();
    for (int i = 0; i < count; ++i)
        text += static_cast<wchar_t>(res[i].code);
    return count;
}

void fnQuindle_Fix_DL_Philippines_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* enChars,
                                          CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks) {
    if (!glyphs || fieldImage.GetBitCount() != 8)
        return;
    count = std::clamp(count, 0, kFieldGlyphCapacity);
    // The grid has to be taken before repairDashes whitens columns, since the extent and the
    // averages come from the ink as first read.
    const LicenceGrid grid = makeGrid(fieldImage, glyphs, count);
    if (count == 0)
        return;
    if (repairDashes(fieldImage, text, glyphs, count, grid)) {
        CString reText;
        std::vector<OCR_RES> reGlyphs(kFieldGlyphCapacity);
        int reCount = 0;
        ReDo_Ocr_For_GliphPart(fieldImage, fieldName, enChars, reText, reGlyphs.data(), reCount);
        reCount = std::clamp(reCount, 0, kFieldGlyphCapacity);
        // The re-reading goes into buffers of its own and is merged by overlap, so old glyphs it
        // does not cover survive.
        count = MergeReReadGlyphs(glyphs, count, reGlyphs.data(), reCount, text, kFieldGlyphCapacity);
    }
    joinDashAndOne(text, glyphs, count, grid);
    characterPass(fieldImage, text, glyphs, count, grid);
}
