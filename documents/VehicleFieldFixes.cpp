// Field fixers of the UK and German vehicle documents: the printed labels in front of the UK address
// lines, and on the German page the spaces inside fixed-pitch boxes, ß read as "f3" or "a6e", letters and
// digits confused by the field's content, and extra glyphs off the box grid.
#include "documents/VehicleFieldFixes.h"

#include "QuindleDocuments.h"
#include "ocr/GlyphPredicates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quindle::vehicle_fixes {

namespace {

// Corrects the text of UK and German vehicle records by editing their glyph arrays. The rules read
// and change glyph codes or drop glyphs in place, and the text is then rebuilt from the glyphs.
// The UK entry strips printed labels from three address fields. The German entry closes gaps
// inside boxes, drops glyphs off the box grid, applies the digit rule to every field and then the
// rule chosen by the field name. Later steps work on the codes left by earlier ones, so their
// order matters.
constexpr wchar_t kSharpS = 0x00DF;

// A record without a glyph array counts as empty, which lets the loops below skip it without a
// test of their own.
int glyphCount(const OCR_SEG_RESULTS& rec) {
    return rec.pGlyphs ? rec.nGlyphs : 0;
}

// The code of glyph i, 0 outside the field (0 is none of the classes the rules test).
int codeAt(const OCR_SEG_RESULTS& rec, int i) {
    return i >= 0 && i < glyphCount(rec) ? rec.pGlyphs[i].code : 0;
}

bool lowerAt(const OCR_SEG_RESULTS& rec, int i) {
    return bIsLowerLatin(codeAt(rec, i));
}

bool upperAt(const OCR_SEG_RESULTS& rec, int i) {
    return bIsUpperLatin(codeAt(rec, i));
}

void setCode(OCR_SEG_RESULTS& rec, int i, int code) {
    rec.pGlyphs[i].code = static_cast<uint16_t>(code);
}

bool eitherNeighbour(const OCR_SEG_RESULTS& rec, int i, bool (*test)(int)) {
    return test(codeAt(rec, i - 1)) || test(codeAt(rec, i + 1));
}

int centreOf(const OCR_RES& g) {
    return (g.left + g.right) / 2;
}

// Removes glyphs 0 .. last and every space after them; an emptied field keeps one space glyph (the
// record of its first glyph, so the box stays on the field).
void removeHeadAndSpaces(OCR_SEG_RESULTS& rec, int last) {
    // Needs at least one glyph. The copy is taken first because the removals below shift other
    // glyphs into slot 0.
    const OCR_RES first = rec.pGlyphs[0];
    for (int k = 0; k <= last && glyphCount(rec) > 0; ++k)
        RemoveGlyph(rec, 0);
    while (glyphCount(rec) > 0 && rec.pGlyphs[0].code == ' ')
        RemoveGlyph(rec, 0);
    if (glyphCount(rec) == 0) {
        rec.pGlyphs[0] = first;
        rec.pGlyphs[0].code = ' ';
        rec.nGlyphs = 1;
    }
}

// "1" or "2" beside a lower-case letter is the letter l or z; "9" beside one is g.
bool fixDigitsBesideLower(OCR_SEG_RESULTS& rec) {
    bool changed = false;
    for (int i = 0; i < glyphCount(rec); ++i) {
        const int c = codeAt(rec, i);
        if ((c == '1' || c == '2') && eitherNeighbour(rec, i, bIsLowerLatin)) {
            setCode(rec, i, c == '1' ? 'l' : 'z');
            changed = true;
        }
    }
    // A second pass, so that a 9 also sees the letters made by the first: in "91a" the 1 becomes
    // l, and only then does the 9 have a lower-case neighbour and become g.
    for (int i = 0; i < glyphCount(rec); ++i)
        if (codeAt(rec, i) == '9' && eitherNeighbour(rec, i, bIsLowerLatin)) {
            setCode(rec, i, 'g');
            changed = true;
        }
    return changed;
}

// Spaces narrower than a box and "f3", "l3", "j3" narrower than a ß: the first a reading of the boxes'
// gap, the second the engines' reading of ß.
bool joinInsideBoxes(OCR_SEG_RESULTS& rec, int pitch) {
    // For a pitch of 29 the limits are 23 pixels for the gap around a space and 36 for the width
    // of the pair.
    const int gap = (4 * pitch) / 5;
    const int sharpWidth = (5 * pitch) / 4;
    bool changed = false;
    if (glyphCount(rec) < 3)
        return false;
    // The bounds keep a glyph on both sides of i. After a removal i stays where it is, because the
    // next glyph has moved into its place and needs the same tests.
    for (int i = 1; i < glyphCount(rec) - 1;) {
        const OCR_RES* g = rec.pGlyphs;
        const int c = g[i].code;
        if (c == ' ' && g[i + 1].left - g[i - 1].right < gap) {
            RemoveGlyph(rec, i);
            changed = true;
            continue;
        }
        if ((c == 'f' || c == 'l' || c == 'j') && g[i + 1].code == '3' &&
            g[i + 1].right - g[i].left < sharpWidth) {
            // Dropping the first glyph of the pair moves the 3 to position i, so the ß takes over
            // the record and box of the 3.
            RemoveGlyph(rec, i);
            setCode(rec, i, kSharpS);
            changed = true;
            continue;
        }
        ++i;
    }
    return changed;
}

// "f" after a lower-case letter and before "3" is ß; the "3" goes.
bool fixSharpFromF3(OCR_SEG_RESULTS& rec, int i) {
    if (codeAt(rec, i) != 'f' || !lowerAt(rec, i - 1) || codeAt(rec, i + 1) != '3')
        return false;
    setCode(rec, i, kSharpS);
    RemoveGlyph(rec, i + 1);
    return true;
}

// "6" or "0" between "a" and "e" is ß.
bool fixSharpBetweenAE(OCR_SEG_RESULTS& rec, int i) {
    const int c = codeAt(rec, i);
    if ((c != '6' && c != '0') || codeAt(rec, i - 1) != 'a' || codeAt(rec, i + 1) != 'e')
        return false;
    setCode(rec, i, kSharpS);
    return true;
}

bool mapRange(OCR_SEG_RESULTS& rec, int from, int to, const char* in, const char* out) {
    bool changed = false;
    for (int i = from; i < to && i < glyphCount(rec); ++i) {
        const int c = codeAt(rec, i);
        // Code 0 would match the terminator of the list in strchr. Codes above 127 would be
        // narrowed to a char and could match by accident: 0x0153 would be taken for S (0x53).
        if (c <= 0 || c > 127)
            continue;
        if (const char* at = std::strchr(in, c)) {
            setCode(rec, i, out[at - in]);
            changed = true;
        }
    }
    return changed;
}

} // namespace

// Shifts the later glyphs down and lowers the count. The text is left as it was, so the caller has
// to follow with RebuildFieldText.
void RemoveGlyph(OCR_SEG_RESULTS& rec, int i) {
    const int n = glyphCount(rec);
    if (i < 0 || i >= n)
        return;
    for (int k = i; k + 1 < n; ++k)
        rec.pGlyphs[k] = rec.pGlyphs[k + 1];
    rec.nGlyphs = n - 1;
}

void RebuildFieldText(OCR_SEG_RESULTS& rec) {
    const int n = glyphCount(rec);
    std::wstring text;
    text.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<wchar_t>(rec.pGlyphs[i].code));
    rec.text = CString(text);
}

// Strips a printed label made of a, b and c, in that order, from the front of a field. Only c must
// be found, at position 5 at the latest; a or b may have been lost in reading. With C, 1, 2 the
// text "C1.2 12 High" has c at position 3, so glyphs 0 to 3 and the space go and "12 High" stays.
bool StripLeadingLabel(OCR_SEG_RESULTS& rec, wchar_t a, wchar_t b, wchar_t c) {
    const int n = glyphCount(rec);
    int posA = -1, posB = -1, posC = -1;
    for (int i = 0; i < n; ++i) {
        const int code = rec.pGlyphs[i].code;
        // The first letter or digit foreign to the label ends the search, so the address itself is
        // not searched. Spaces and punctuation are passed over.
        if (bIsAlphaNum(code) && code != a && code != b && code != c)
            break;
        if (code == a && posA < 0)
            posA = i;
        if (b == c) {
            // With one character for both places, the first two occurrences are b and c.
            if (code == b && (posB < 0 || posC < 0)) {
                // The first hit lands in posC and the second moves it to posB, so a single 1 is
                // still accepted as c.
                posB = posC;
                posC = i;
            }
        } else {
            if (code == b && posB < 0)
                posB = i;
            if (code == c && posC < 0)
                posC = i;
        }
    }
    if (posC < 0 || posC > 5 || posA >= posC || posB >= posC)
        return false;
    removeHeadAndSpaces(rec, posC);
    return true;
}

bool StripLeadingPrefix(OCR_SEG_RESULTS& rec, const char* prefix) {
    const int n = glyphCount(rec);
    const int length = static_cast<int>(std::strlen(prefix));
    if (length > n)
        return false;
    for (int i = 0; i < length; ++i)
        if (rec.pGlyphs[i].code != static_cast<unsigned char>(prefix[i]))
            return false;
    removeHeadAndSpaces(rec, length);
    return true;
}

bool FixGEEnginePower(OCR_SEG_RESULTS& rec) {
    if (glyphCount(rec) < 4)
        return false;
    // The power is printed after the "K" of the key: the first glyph is that letter whatever was read.
    // A changed first glyph counts as a change, so the text follows the record.
    bool changed = codeAt(rec, 0) != 'K';
    setCode(rec, 0, 'K');
    changed |= mapRange(rec, 1, glyphCount(rec), "oOsS", "0055");
    return changed;
}

bool FixGEUpperO(OCR_SEG_RESULTS& rec) {
    bool changed = false;
    // Runs left to right on the changed codes: "A00" becomes "AOO", as the second zero sees the
    // new O, but "00A" becomes "0OA".
    for (int i = 0; i < glyphCount(rec); ++i)
        if (codeAt(rec, i) == '0' && eitherNeighbour(rec, i, bIsUpperLatin)) {
            setCode(rec, i, 'O');
            changed = true;
        }
    return changed;
}

// Only the first three glyphs are mapped: "SOZ" becomes "507".
bool FixGEKey3(OCR_SEG_RESULTS& rec) {
    return mapRange(rec, 0, 3, "SLIOZ", "55507");
}

bool FixGEChassisCheck(OCR_SEG_RESULTS& rec) {
    const int n = glyphCount(rec);
    bool other = false;
    for (int i = 0; i < n; ++i)
        other |= codeAt(rec, i) != 'I';
    if (!other)
        return false;
    return mapRange(rec, 0, n, "I", " ");
}

bool FixGEHolderName(OCR_SEG_RESULTS& rec) {
    bool changed = false;
    for (int i = 0; i < glyphCount(rec); ++i) {
        if (codeAt(rec, i) == 'I' && lowerAt(rec, i - 1) && lowerAt(rec, i + 1)) {
            setCode(rec, i, 'l');
            changed = true;
        } else {
            changed |= fixSharpFromF3(rec, i);
        }
        changed |= fixSharpBetweenAE(rec, i);
    }
    return changed;
}

bool FixGEAddress(OCR_SEG_RESULTS& rec) {
    bool changed = false;
    // A leading 8 before a capital is read as B, but only with at least five glyphs, so short
    // entries keep their digit.
    if (glyphCount(rec) >= 5 && codeAt(rec, 0) == '8' && upperAt(rec, 1)) {
        setCode(rec, 0, 'B');
        changed = true;
    }
    for (int i = 0; i < glyphCount(rec); ++i) {
        const int c = codeAt(rec, i);
        if (fixSharpFromF3(rec, i) || fixSharpBetweenAE(rec, i)) {
            changed = true;
        } else if (c == 'l' && upperAt(rec, i - 1) && upperAt(rec, i + 1)) {
            setCode(rec, i, 'I');
            // Covers a ß read as a bare 3, as in "Stra3e". The pair "f3" is caught earlier, when
            // the loop stands on the f.
            changed = true;
        } else if (c == '3' && bIsLatinLetter(codeAt(rec, i - 1)) && lowerAt(rec, i + 1)) {
            setCode(rec, i, kSharpS);
            changed = true;
        } else if (c == '7' && lowerAt(rec, i - 1) && lowerAt(rec, i + 1)) {
            setCode(rec, i, 'z');
            changed = true;
        }
    }
    return changed;
}

bool FixGETyreSize(OCR_SEG_RESULTS& rec) {
    bool changed = false;
    int slash = -1;
    for (int i = 0; i < glyphCount(rec) && slash < 0; ++i)
        if (codeAt(rec, i) == '/')
            slash = i;
    // A tyre size such as 205/55 R16 has its slash at position 3; what stands before the width is noise.
    if (slash > 3) {
        for (int k = 0; k < slash - 3; ++k)
            RemoveGlyph(rec, 0);
        slash = 3;
        changed = true;
    }
    const int lastS = slash >= 0 ? slash + 5 : 4;
    changed |= mapRange(rec, 0, lastS + 1, "S", "5");
    changed |= mapRange(rec, 0, glyphCount(rec), "I", "1");
    return changed;
}

// Splits a registration at its first dash into district, letters and digits and maps lookalikes by
// part. In "8-A0 123S" the dash is at 1, the letters start at 2 and the digits at 5, which gives
// "B-AO 1235". A field without a dash is left alone.
bool FixGERegNo(OCR_SEG_RESULTS& rec) {
    int dash = -1;
    for (int i = 0; i < glyphCount(rec) && dash < 0; ++i)
        if (codeAt(rec, i) == '-')
            dash = i;
    if (dash < 0)
        return false;
    bool changed = false;
    // "-/" is a 7 read in two pieces; "/" between a letter and a digit is a 7 too.
    for (int i = dash + 1; i < glyphCount(rec); ++i) {
        if (codeAt(rec, i) == '-' && codeAt(rec, i + 1) == '/') {
            rec.pGlyphs[i + 1].code = '7';
            // The 7 takes the left edge of the dash, so its box spans both pieces and the later
            // pitch measurement sees the whole character.
            rec.pGlyphs[i + 1].left = rec.pGlyphs[i].left;
            RemoveGlyph(rec, i);
            changed = true;
        } else if (codeAt(rec, i) == '/' && upperAt(rec, i - 1) && bIsDigit(codeAt(rec, i + 1))) {
            setCode(rec, i, '7');
            changed = true;
        }
    }
    // Comes after the loop above, since a "-/" pair right behind the dash would otherwise be
    // dropped instead of becoming a 7.
    while (dash + 1 < glyphCount(rec) && !bIsAlphaNum(codeAt(rec, dash + 1))) {
        RemoveGlyph(rec, dash + 1);
        changed = true;
    }
    const int letters = dash + 1;
    const int n = glyphCount(rec);
    int digits = n;
    for (int i = letters; i < n; ++i)
        if (codeAt(rec, i) == ' ') {
            digits = i + 1;
            break;
        }
    // Without a space to separate the parts, the digits start at the first digit that follows a
    // letter: in "M-AB12" at position 4. If that fails too, everything after the dash is treated
    // as letters.
    if (digits == n)
        for (int i = letters + 1; i < n; ++i)
            if (bIsLatinLetter(codeAt(rec, i - 1)) && bIsDigit(codeAt(rec, i))) {
                digits = i;
                break;
            }
    changed |= mapRange(rec, 0, dash, "80", "BO");
    changed |= mapRange(rec, letters, digits, "80", "BO");
    changed |= mapRange(rec, digits, n, "OoSs", "0055");
    return changed;
}

// Measures the box pitch as the most frequent distance between neighbouring glyphs, in bins of two
// pixels up to 127. Edge distances are entered from both glyphs of a pair, so they weigh twice as
// much as the centre distances.
float EstimateGlyphPitch(const OCR_SEG_RESULTS& rec) {
    constexpr int kBins = 64;
    int counts[kBins] = {};
    double sums[kBins] = {};
    const auto add = [&](int d) {
        const int b = d / 2;
        if (b < 0 || b >= kBins)
            return;
        ++counts[b];
        sums[b] += d;
    };
    const int n = glyphCount(rec);
    const OCR_RES* g = rec.pGlyphs;
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n) {
            add(g[i + 1].left - g[i].left);
            add(g[i + 1].right - g[i].right);
        }
        if (i > 0) {
            add(g[i].left - g[i - 1].left);
            add(g[i].right - g[i - 1].right);
            add(centreOf(g[i]) - centreOf(g[i - 1]));
            // Half the distance over two glyphs evens out the shift of a badly cut middle one.
            if (i + 1 < n)
                add((centreOf(g[i + 1]) - centreOf(g[i - 1])) / 2);
        }
    }
    int mode = 0;
    for (int b = 1; b < kBins; ++b)
        if (counts[b] > counts[mode])
            mode = b;
    int count = 0;
    double sum = 0.0;
    // The neighbouring bins join the mean, because a pitch near a bin edge is split: 28, 29, 29,
    // 30 and 31 fall into bins 14 and 15 and give 29.4. Fewer than four distances give 0, meaning
    // no estimate.
    for (int b = mode - 1; b <= mode + 1; ++b)
        if (b >= 0 && b < kBins) {
            count += counts[b];
            sum += sums[b];
        }
    return count < 4 ? 0.0f : static_cast<float>(sum / count);
}

// Drops surplus glyphs from a field printed in boxes of equal width: it counts the boxes between
// the first and last glyph, fits a grid and keeps the glyph nearest to each box. It only acts when
// there are more glyphs than boxes.
bool AlignGlyphsToPitch(OCR_SEG_RESULTS& rec, float pitch, bool estimate) {
    const int n = glyphCount(rec);
    if (n < 4)
        return false;
    // With estimate set the given pitch plays no part, and an estimate of 0 ends the alignment.
    const float p = estimate ? EstimateGlyphPitch(rec) : pitch;
    if (!(p > 0.0f))
        return false;
    const OCR_RES* g = rec.pGlyphs;
    const double cellsSpanned = (centreOf(g[n - 1]) - centreOf(g[0])) / static_cast<double>(p);
    const double whole = std::floor(cellsSpanned + 0.5);
    // The span has to be close to a whole number of boxes, or the pitch does not suit the field.
    // Centres at 100 and 390 with a pitch of 29 span 10 steps, hence 11 boxes, and a twelfth glyph
    // would be surplus.
    if (std::fabs(cellsSpanned - whole) > 0.33)
        return false;
    const int cells = std::min(n, static_cast<int>(whole) + 1);
    if (n <= cells)
        return false;

    // The grid origin that puts the centres nearest to the cell centres.
    const int firstLeft = g[0].left;
    const int originEnd = firstLeft + static_cast<int>(0.7f * p);
    int origin = firstLeft;
    double best = 0.0;
    for (int o = firstLeft; o < originEnd; ++o) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = (centreOf(g[i]) - o) / static_cast<double>(p);
            double f = x - std::trunc(x);
            // Measures the distance to the nearest grid point, so 3.9 steps count as 0.1 off and
            // not 0.9. The origin with the least sum of squares wins, the leftmost on a tie.
            if (f > 0.5)
                f = 1.0 - f;
            sum += f * f;
        }
        if (o == firstLeft || sum < best) {
            best = sum;
            origin = o;
        }
    }

    // The choice is collected apart, because writing into the array while still searching it would
    // overwrite glyphs that later boxes need.
    std::vector<OCR_RES> kept(static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c) {
        // Computed from the box number each time, so the rounding does not add up along the field.
        const int target = origin + static_cast<int>(c * p);
        int nearest = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs(centreOf(g[i]) - target) < std::abs(centreOf(g[nearest]) - target))
                nearest = i;
        kept[static_cast<size_t>(c)] = g[nearest];
    }
    for (int c = 0; c < cells; ++c)
        rec.pGlyphs[c] = kept[static_cast<size_t>(c)];
    rec.nGlyphs = cells;
    // The text is rebuilt here, so callers need no rebuild of their own after an alignment.
    RebuildFieldText(rec);
    return false;
}

} // namespace quindle::vehicle_fixes

using namespace quindle::vehicle_fixes;

void fnQuindle_FixUKV5(int n, OCR_SEG_RESULTS* records) {
    if (!records)
        return;
    for (int r = 0; r < n; ++r) {
        OCR_SEG_RESULTS& rec = records[r];
        const CString& name = rec.fieldName;
        bool stripped = false;
        if (name.Compare(L"Address1") == 0) {
            // The second form covers a C read as 0. The alternatives stop at the first one that
            // strips, so one label is removed at most.
            stripped = StripLeadingLabel(rec, 'C', '1', '2') || StripLeadingLabel(rec, '0', '1', '2');
        } else if (name.Compare(L"Address2") == 0) {
            stripped = StripLeadingLabel(rec, 'C', '1', '1') || StripLeadingPrefix(rec, "011") ||
                       StripLeadingPrefix(rec, "0 11") || StripLeadingPrefix(rec, "0 1 1") ||
                       StripLeadingPrefix(rec, "0 100 ");
        } else if (name.Compare(L"Address3") == 0) {
            stripped = StripLeadingLabel(rec, 'C', '1', '3') || StripLeadingLabel(rec, '0', '1', '3');
        }
        if (stripped)
            RebuildFieldText(rec);
    }
}

void fnQuindle_FixGermanV5(int n, OCR_SEG_RESULTS* records, int pitch) {
    if (!records)
        return;
    for (int r = 0; r < n; ++r) {
        OCR_SEG_RESULTS& rec = records[r];
        // Spaces and split ß go first, since their surplus glyphs would disturb the pitch estimate
        // in the alignment that follows.
        if (joinInsideBoxes(rec, pitch))
            RebuildFieldText(rec);
        AlignGlyphsToPitch(rec, static_cast<float>(pitch), true);
        bool changed = fixDigitsBesideLower(rec);

        const CString& name = rec.fieldName;
        const auto is = [&](const wchar_t* s) { return name.Compare(s) == 0; };
        if (is(L"EnginePower")) {
            changed |= FixGEEnginePower(rec);
        } else if (is(L"RegNo")) {
            if (FixGERegNo(rec)) {
                RebuildFieldText(rec);
                // The registration rules may have merged or removed glyphs, so the grid is fitted
                // again. The text is rebuilt beforehand because the alignment leaves it alone when
                // no glyph is surplus.
                AlignGlyphsToPitch(rec, static_cast<float>(pitch), true);
            }
        } else if (is(L"Fld1_Ln2")) {
            changed |= FixGEUpperO(rec);
        } else if (is(L"Address1") || is(L"Address2") || is(L"Address3")) {
            changed |= FixGEAddress(rec);
        } else if (is(L"Key3")) {
            changed |= FixGEKey3(rec);
        } else if (is(L"ChassisNoCtrl")) {
            changed |= FixGEChassisCheck(rec);
        } else if (is(L"CarHolder") || is(L"CarHolder2")) {
            changed |= FixGEHolderName(rec);
        } else if (is(L"FrontTiers1") || is(L"FrontTiers2") || is(L"RearTiers1") || is(L"RearTiers2")) {
            changed |= FixGETyreSize(rec);
        }
        if (changed)
            RebuildFieldText(rec);
    }
}
