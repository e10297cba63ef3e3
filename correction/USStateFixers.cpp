// The US state fixers of driving-licence fields (California, Florida, Indiana, Nebraska, any document of
// a US passport template) and the Australian state's 'rn' repair: characters the engine confuses on these
// cards re-decided by glyph-shape tests on the field image, and date and address repairs.
#include "correction/USStateFixers.h"

#include "QuindleBinarise.h"
#include "correction/CAddrParser.h"
#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Bit of the operation mask that fnQuindle_FixNebraska_Results requires; without it that fixer
// returns before touching the field.
constexpr AOI_OperationMasks kShapeFixes = 0x400;
// Bit of the operation mask under which fnQuindle_FixIndiana_Results passes a field on to
// FixUSDate.
constexpr AOI_OperationMasks kDateField = 0x8000;

// Exact, case-sensitive comparison. A null name matches nothing, so callers may pass the field
// name unchecked, and may dereference it after a true result.
bool nameIs(const wchar_t* name, std::initializer_list<const wchar_t*> names) {
    if (!name)
        return false;
    for (const wchar_t* n : names)
        if (std::wcscmp(name, n) == 0)
            return true;
    return false;
}

// Record i takes the code; the text follows where it has that place.
void setCode(CString& text, OCR_RES* glyphs, int i, int code) {
    // The record is written without a bounds check, so i must be a valid record index; the text
    // may be shorter than the record list.
    glyphs[i].code = static_cast<uint16_t>(code);
    if (i < text.GetLength())
        text.SetAt(i, static_cast<wchar_t>(code));
}

// The text's characters at i .. i + strlen(word) - 1 are word.
bool readsAt(const CString& text, int i, const wchar_t* word) {
    const int n = static_cast<int>(std::wcslen(word));
    // The range test comes first, so callers may ask about a position near either end of the text
    // without checking it themselves.
    if (i < 0 || i + n > text.GetLength())
        return false;
    for (int k = 0; k < n; ++k)
        if (text.GetAt(i + k) != word[k])
            return false;
    return true;
}

// A '0', '1' (and for Indiana '8') between two upper-case-or-space neighbours, not both spaces, is the
// letter O, I (B).
void lettersBetweenCapitals(CString& text, OCR_RES* glyphs, int count, bool eightIsB) {
    for (int i = 1; i + 1 < count; ++i) {
        const int c = glyphs[i].code, before = glyphs[i - 1].code, after = glyphs[i + 1].code;
        // A lone digit between two spaces stays, since it may be a real number: "B0B" becomes
        // "BOB", while the 1 in "A 1 B" is kept. Neighbouring digits also protect each other: in
        // "A00B" each zero has a non-letter beside it. The first and last records are never
        // changed, as they lack a neighbour.
        if (!bIsUpperOrSpace(before) || !bIsUpperOrSpace(after) || (before == ' ' && after == ' '))
            continue;
        if (c == '0')
            setCode(text, glyphs, i, 'O');
        else if (c == '1')
            setCode(text, glyphs, i, 'I');
        else if (c == '8' && eightIsB)
            setCode(text, glyphs, i, 'B');
    }
}

// The records count .. n - 1 become copies of the last record given (a zero record when none was).
void extendRecords(OCR_RES* glyphs, int count, int n) {
    // The last record is copied before the loop writes, and a count of zero or less falls back to
    // a zeroed record instead of reading before the array.
    const OCR_RES last = count > 0 ? glyphs[count - 1] : OCR_RES{};
    for (int i = std::max(count, 0); i < n; ++i)
        glyphs[i] = last;
}

// The left and right edges of the two strokes of one row of a 'U' or 'V' box (-1: none).
struct RowStrokes {
    // From left to right, b and a bound the left stroke, and c and d bound the right one.
    int b = -1, a = -1, c = -1, d = -1;
};

} // namespace

// Tells U from V by how much of the box width the lowest rows fill: a U stays wide down to its
// base, a V narrows to a point. Stroke edges are collected row by row, average stroke widths come
// from the second quarter of the height, and the bottom band is then measured against a full-width
// block. Returns true when the code really changed; a box that is too small, or a result between
// the two limits, leaves the glyph alone.
bool FixU_V_ByBottomWidth(const CImage& image, OCR_RES& glyph) {
    const GlyphPixels px(image);
    const int L = glyph.left, T = glyph.top, R = glyph.right;
    const int h = std::min(glyph.bottom - T + 1, kMaxGlyphRows);
    if (!px.usable() || h < 4 || R - L < 2)
        return false;
    std::vector<RowStrokes> rows(static_cast<size_t>(h));
    int merged = -1, lastInk = T;
    for (int r = 0; r < h; ++r) {
        const int y = T + r;
        RowStrokes& s = rows[static_cast<size_t>(r)];
        for (int x = L; x < R; ++x)
            if (px.at(x, y) < kDarkGrey) {
                s.b = x;
                break;
            }
        if (s.b >= 0)
            for (int x = s.b + 1; x <= R; ++x)
                if (px.at(x, y) > kDarkGrey) {
                    // A stroke starts at a pixel darker than kDarkGrey and ends before one lighter
                    // than it, so a pixel exactly at the threshold continues a stroke but cannot
                    // start one.
                    s.a = x - 1;
                    break;
                }
        for (int x = R; x > L; --x)
            if (px.at(x, y) < kDarkGrey) {
                s.d = x;
                break;
            }
        if (s.d >= 0)
            for (int x = s.d - 1; x >= L; --x)
                if (px.at(x, y) > kDarkGrey) {
                    s.c = x + 1;
                    break;
                }
        // When the row holds a single run, the scan from the right ends at that run's left edge,
        // which puts c before a. In the lower half this means the two strokes have met; the inner
        // edges are then dropped and the first such row is remembered.
        if (r > h / 2 && s.c < s.a) {
            s.a = s.c = -1;
            if (merged < 0)
                merged = r;
        }
        if (s.b >= 0 || s.d >= 0 || px.at(R, y) < kDarkGrey)
            lastInk = r;
    }
    double mb = 0, ma = 0, mc = 0, md = 0;
    int used = 0;
    for (int r = h / 4; r < h / 2; ++r) {
        const RowStrokes& s = rows[static_cast<size_t>(r)];
        // Rows without a left stroke edge would pull the averages towards -1, so they are left
        // out.
        if (s.a < 0)
            continue;
        mb += s.b, ma += s.a, mc += s.c, md += s.d;
        ++used;
    }
    if (used == 0)
        return false;
    mb /= used, ma /= used, mc /= used, md /= used;
    const double wL = ma - mb, W = md - mb, wR = md - mc;
    // The band height follows the pen thickness: two strokes averaging 4 pixels give k = 6, so
    // seven rows are summed.
    const int k = static_cast<int>(0.75 * (wR + wL));
    const int Z = lastInk;
    if (Z - k < 1 || k < 0 || Z >= h)
        return false;
    double S = 0;
    // S adds up the outer width, from left edge to right edge, of the band's rows.
    for (int r = Z - k; r <= Z; ++r)
        S += rows[static_cast<size_t>(r)].d - rows[static_cast<size_t>(r)].b + 1;
    // N is the area from the row where the strokes met down to the last ink row, at full letter
    // width. With W = 20, Z = 29 and strokes meeting at row 25, N is 100, and seven rows about 20
    // wide give S = 140: a U. Strokes meeting at row 18 give N = 240, and seven rows averaging 8
    // give S = 56, below 96: a V.
    const double N = (Z - merged + 1) * W;
    const int before = glyph.code;
    if (S > 0.6 * N)
        glyph.code = 'U';
    else if (S < 0.4 * N)
        glyph.code = 'V';
    else
        return false;
    return glyph.code != before;
}

// Follows the outline of a '6' from its upper left and judges how the top arm leans and ends. True
// means the digit may stay a six, and that is also the answer for an image that is not 8-bit or a
// box without area. The caller's image is changed: specks inside the box are lightened, and later
// tests on the same image see that.
bool bIsTrueSixByContour(CImage& image, const OCR_RES& glyph) {
    if (image.GetBitCount() != 8 || !quindle::imaging::hasByteRows(image))
        return true;
    const int L = glyph.left, T = glyph.top, R = glyph.right, B = glyph.bottom;
    if (R <= L || B <= T)
        return true;
    {
        // Isolated dark pixels, decided on the image as it was, then lightened.
        const GlyphPixels px(image);
        std::vector<std::pair<int, int>> isolated;
        for (int y = std::max(T, 0); y <= std::min(B, px.height() - 1); ++y)
            for (int x = std::max(L, 0); x <= std::min(R, px.width() - 1); ++x) {
                if (px.at(x, y) >= kDarkGrey)
                    continue;
                const int light = (px.at(x - 1, y) > 200) + (px.at(x + 1, y) > 200) +
                                  (px.at(x, y - 1) > 200) + (px.at(x, y + 1) > 200);
                // Three light neighbours out of four mark a speck. The positions are gathered
                // first and written afterwards, because lightening a pixel during the scan would
                // change the neighbour count of the next one.
                if (light >= 3)
                    isolated.emplace_back(x, y);
            }
        const quindle::imaging::RowTable<BYTE> rows(image);
        for (auto [x, y] : isolated)
            rows[y][x] = 245;
    }
    const GlyphPixels px(image);
    const int upper = T + (B - T) / 3;
    // The walk starts one row above the first dark pixel of the left column within the upper
    // third, or at the end of that third when the column is light there.
    int sy = upper;
    for (int y = T; y < upper; ++y)
        if (px.at(L, y) < kDarkGrey) {
            sy = y - 1;
            break;
        }
    int sx = R;
    for (int x = L; x < R; ++x)
        if (px.at(x, sy) < kDarkGrey) {
            sx = x;
            break;
        }
    // Room for twice the box perimeter; all three arrays share this size, and it is also the limit
    // given to the contour scan.
    const int maxPoints = 4 * ((B - T) + (R - L));
    std::vector<int> xs(static_cast<size_t>(maxPoints)), ys(xs.size()), dirs(xs.size());
    const int n = fnQuindle_SimpleScanCont(image, sx, sy, xs.data(), ys.data(), dirs.data(), maxPoints, 2, 5);
    const auto x = [&](int k) { return xs[static_cast<size_t>(k)]; };
    const auto y = [&](int k) { return ys[static_cast<size_t>(k)]; };
    const auto dir = [&](int k) { return dirs[static_cast<size_t>(k)]; };
    int K = n;
    for (int k = 1, run = 0; k < n; ++k) {
        // K is the third step in a row with direction 2 or 3, so the points just before that run
        // lie at K - 3 and K - 4.
        run = (dir(k) == 2 || dir(k) == 3) ? run + 1 : 0;
        if (run == 3) {
            K = k;
            break;
        }
    }
    // A contour too short to hold the points before K: the base answer at the first point.
    int J = 0, E = -1;
    if (K >= 4) {
        // J is the tip of the arm: at first the higher of the two points before the turn, later
        // moved to a point at least two rows above Y if the outline climbs further.
        J = y(K - 3) < y(K - 4) ? K - 3 : K - 4;
        const int Y = std::min(y(K - 2), y(K - 3));
        int stop = n;
        for (int k = K, run = 0; k < n; ++k) {
            const int d = dir(k);
            if (d >= 3 && d <= 6) {
                if (++run == 3) {
                    stop = k;
                    break;
                }
                continue;
            }
            run = 0;
            if ((d == 0 || d == 1 || d == 7) && Y - y(k) >= 2)
                J = k;
        }
        // E is the point just before the run of three steps with directions 3 to 6 that ended the
        // loop, or the third point from the end when no such run came.
        E = stop - 3;
    }
    // The starting value of 1 passes the 0.55 limit below, so an outline that rises three rows or
    // less counts as a six unless a later test had more to go on.
    float r1 = 1.0f;
    if (n > 0 && y(0) - y(J) > 3)
        r1 = static_cast<float>(x(J) - x(0)) / static_cast<float>(y(0) - y(J));
    // A six leans: climbing 10 rows while moving 6 columns right gives r1 = 0.6 and passes, while
    // 3 columns give 0.3 and fail. A scan that returned no points also passes, since J and the
    // limit are both 0.
    const bool base = J >= 3 * n / 4 || r1 > 0.55f;
    if (E < 0 || E >= n)
        return base;
    const int dx = x(E) - x(J);
    // An arm that runs more than 3 columns past its tip and drops even slightly is taken as the
    // curved top of a six: 10 columns with a drop of 1 row give 0.1, above 0.05.
    if (dx > 3 && static_cast<float>(y(E) - y(J)) / static_cast<float>(dx) >= 0.05f)
        return true;
    return base;
}

// Looks for ink right of the centre in each row of the upper half. One empty row is tolerated; two
// or more mean the upper right is open, as in a '6' but not in an '8'. An unusable image counts as
// having ink, so the caller leaves the digit as it is.
bool bHasUpperRightInk(const CImage& image, const OCR_RES& glyph) {
    const GlyphPixels px(image);
    if (!px.usable())
        return true;
    const int L = glyph.left, T = glyph.top, R = glyph.right, B = glyph.bottom;
    int empty = 0;
    for (int y = T; y < (T + B) / 2; ++y) {
        bool ink = false;
        for (int x = (L + R) / 2; x < R && !ink; ++x)
            ink = px.at(x, y) < kDarkGrey;
        empty += !ink;
    }
    return empty < 2;
}

// Looks for the signs of a '5' in a glyph read as '6', and returns false only when both the
// upper-left stem and the run counts agree. An image that cannot be read keeps the six.
bool bIsFloridaSixShape(const CImage& image, const OCR_RES& glyph) {
    const GlyphPixels px(image);
    if (!px.usable())
        return true;
    const int L = glyph.left, T = glyph.top, R = glyph.right, B = glyph.bottom;
    const int w = R - L + 1, h3 = (B - T + 1) / 3, cx = (L + R) / 2;
    OCR_RES part = glyph;
    part.right = static_cast<int16_t>(cx);
    part.bottom = static_cast<int16_t>(std::min(T + h3, px.height() - 1));
    int hist[kHistogramEntries] = {};
    GlyphColumnDarkHistogram(image, hist, part);
    const int peak = FindHistogramMaxIndex(hist, 0, std::min(w / 2 - 1, kMaxGlyphRows - 1));
    const int partHeight = part.bottom - part.top + 1;
    // A '5' has a nearly straight stem at its upper left. With a box 30 rows high the part spans
    // 11 rows, so its darkest column needs 9 dark pixels to go on; with 8 the digit stays a six.
    if (partHeight < 1 || static_cast<float>(hist[peak]) / static_cast<float>(partHeight) < 0.8f)
        return true;

    DarkRunList runs;
    // c1 ends up as the run count of the last row scanned. Its start value of 2 makes a box too
    // low for the loop count as a six.
    int c1 = 2, previous = -1, lastTwoSecond = -1;
    bool seenOneLeft = false;
    for (int y = T + 1; y < T + h3; ++y) {
        const int n = CollectDarkRunsAlongLine(image, glyph, runs, L, y, 1, 0);
        c1 = n;
        if (n >= 2) {
            const DarkRun &first = runs[0], &second = runs[1];
            // The pattern of a six whose arm comes down on the right: two solid runs with a clear
            // gap, the second near the right edge, after another two-run row and an earlier single
            // run starting in the left half. Leaving the loop here keeps c1 at 2 or more, which
            // forces the result to true.
            if (first.length >= 2 && second.length >= 2 && second.start - first.end >= 2 &&
                R - second.end < w / 4 && previous == 2 && seenOneLeft && lastTwoSecond >= 0 &&
                lastTwoSecond < 3 * second.length && 7 * second.length > first.length)
                break;
        }
        if (n == 1 && runs[0].start <= cx)
            seenOneLeft = true;
        if (n == 2)
            lastTwoSecond = runs[1].length;
        previous = n;
    }
    int c2 = 0;
    for (int x = cx - 1; x <= cx + 1; ++x) {
        // The walk gets copies of the coordinates, so the loop's own x stays under its control.
        int wx = x, wy = T;
        c2 = CountDarkRunsAlongLine(image, glyph, wx, wy, 0, 1, false);
        if (c2 >= 3)
            break;
    }
    // For a five, the top third must end in a single run, and one of the three centre columns must
    // cross at least three strokes: top bar, middle and base.
    return !(c1 == 1 && c2 >= 3);
}

// Counts the letters of word that occur anywhere in text, regardless of order, and divides by the
// text length. For "NONE" against "NDNE" that is 3 of 4, which passes; against "CORRECTIVE" it is
// 2 of 10, which fails. A repeated letter of word counts each time, so the ratio can exceed 1.
// Empty text returns early and avoids the division by zero.
bool bTextHoldsHalfOf(const CString& text, const char* word) {
    if (text.IsEmpty() || !word)
        return false;
    int found = 0;
    for (const char* c = word; *c; ++c)
        found += text.Find(static_cast<wchar_t>(static_cast<unsigned char>(*c))) >= 0;
    return static_cast<double>(found) / text.GetLength() >= 0.5;
}

// Repairs a month/day/year date in two stages: first a missing or misread slash is restored by
// position, then the three parts are checked against their ranges and corrected digit by digit.
// Text and records must have the same length, because positions are used for both.
void FixUSDate(CImage& /*image*/, const wchar_t* fieldName, CString& text, OCR_RES* glyphs, int& count,
               AOI_OperationMasks /*mask*/) {
    if (!glyphs || count < 1 || text.GetLength() != count)
        return;
    const auto at = [&](int i) { return static_cast<int>(text.GetAt(i)); };
    int digits = 0, slashes = 0, q = -1;
    for (int i = 0; i < count; ++i) {
        digits += bIsDigit(at(i));
        if (at(i) == '/') {
            ++slashes;
            q = i;
        }
    }
    // A slash is easily read as 1 or 7. The digit required on both sides also keeps p inside the
    // text; callers pass 2 or 5, so p - 1 is valid.
    const auto slashRead = [&](int p) {
        return p + 1 < count && (at(p) == '1' || at(p) == '7') && bIsDigit(at(p - 1)) && bIsDigit(at(p + 1));
    };
    if (slashes == 1) {
        // Full length with one slash too few means the other was read as a digit: "12/1511985"
        // becomes "12/15/1985".
        if (digits == 9 && count == 10) {
            for (int p : {2, 5})
                if (p != q && slashRead(p)) {
                    setCode(text, glyphs, p, '/');
                    break;
                }
        } else if (digits == 8 && count == 9) {
            // One character short means the slash was lost and must be inserted: "1215/1985" gets
            // it at place 2, "12/151985" at place 5.
            const int p = q == 4 ? 2 : q == 2 ? 5 : -1;
            if (p > 0 && p + 1 < count && bIsDigit(at(p - 1)) && bIsDigit(at(p)) && bIsDigit(at(p + 1))) {
                OCR_RES slash = glyphs[p];
                slash.code = '/';
                InsertGlyph(text, glyphs, count, p, slash);
            }
            // Here the year has lost a digit and the first slash was misread: "12115/985" becomes
            // "12/15/985", and the year step below completes it to 1985. The count is tested again
            // because an insertion may have just changed it.
            if (count == 9 && q == 5 && slashRead(2))
                setCode(text, glyphs, 2, '/');
        }
    }

    std::vector<std::wstring> parts(1);
    for (int i = 0; i < text.GetLength(); ++i) {
        if (at(i) == '/')
            parts.emplace_back();
        else if (bIsDigit(at(i)))
            parts.back().push_back(static_cast<wchar_t>(at(i)));
    }
    // Characters other than digits and slashes are dropped from the parts, but without exactly
    // three parts the field keeps what it has so far.
    if (parts.size() != 3)
        return;
    // The value of a digit string, held below a million so that a long run of digits cannot overflow.
    const auto value = [](const std::wstring& s) {
        long v = 0;
        for (wchar_t c : s)
            v = std::min(v * 10 + (c - L'0'), 1000000L);
        return v;
    };
    std::wstring &m = parts[0], &d = parts[1], &y = parts[2];
    const long mv = value(m), dv = value(d), yv = value(y);
    const bool monthOk = mv >= 1 && mv <= 12, dayOk = dv >= 1 && dv <= 31, yearOk = yv >= 1900 && yv <= 2049;
    // A date already in range returns before the rebuild, so its text and records are left as they
    // are.
    if (monthOk && dayOk && yearOk)
        return;
    if (!monthOk && !m.empty()) {
        // Each part is touched only when its own value is out of range. A leading 8 or 3 is taken
        // for 0 and a leading 7 for 1: "85" becomes "05" and "72" becomes "12". "80" first turns
        // into "00", which is no month, and so ends as "08".
        if (m[0] == L'8' || m[0] == L'3')
            m[0] = L'0';
        else if (m[0] == L'7')
            m[0] = L'1';
        if (m == L"00")
            m = L"08";
    }
    if (!dayOk && !d.empty()) {
        // The same idea for days, with 9 in place of 3, because a leading 3 is valid in 30 and 31:
        // "95" becomes "05" and "75" becomes "15".
        if (d[0] == L'8' || d[0] == L'9')
            d[0] = L'0';
        else if (d[0] == L'7')
            d[0] = L'1';
    }
    if (!yearOk) {
        if (y.size() == 3) {
            // A three-digit year lost its first digit: "015" has the value 15 and becomes "2015",
            // "985" becomes "1985". Values from 100 to 900 fit neither case and stay.
            if (yv < 100)
                y.insert(y.begin(), L'2');
            else if (yv > 900)
                y.insert(y.begin(), L'1');
        } else if (y.size() == 4 && y[0] != L'1' && y[0] != L'2' && nameIs(fieldName, {L"Expires"})) {
            // Only an expiry date may have a wrong first digit replaced by 2; for other fields the
            // century would be a guess.
            y[0] = L'2';
        }
        // Runs after the steps above so that it also sees a 2 they have just put in. The second
        // digit becomes 0 and a 7 in third place becomes 1, so "2075" ends as "2015".
        if (!y.empty() && y[0] == L'2') {
            if (y.size() >= 2)
                y[1] = L'0';
            if (y.size() >= 3 && y[2] == L'7')
                y[2] = L'1';
        }
    }
    CString rebuilt((m + L"/" + d + L"/" + y).c_str());
    if (rebuilt.GetLength() > kFieldGlyphCapacity)
        rebuilt = rebuilt.Left(kFieldGlyphCapacity);
    const int n = rebuilt.GetLength();
    // The rebuilt date can be longer than the reading, for instance by the added year digit, so
    // the new records are filled while count still holds the old number.
    extendRecords(glyphs, count, n);
    text = rebuilt;
    count = n;
    for (int i = 0; i < n; ++i)
        glyphs[i].code = static_cast<uint16_t>(text.GetAt(i));
}

// Turns a '6' into a '4' in date fields by checking where the ink in its centre column ends
// compared with the lowest digit of the field.
void fnQuindle_FixUSA_Results(CImage& image, wchar_t* fieldName, CString& text, OCR_RES* glyphs, int count) {
    if (!glyphs || count < 1 || !nameIs(fieldName, {L"Issued", L"Birthdate", L"Expires"}))
        return;
    int base = glyphs[0].bottom;
    for (int i = 1; i < count; ++i)
        if (bIsDigit(glyphs[i].code))
            base = std::max(base, static_cast<int>(glyphs[i].bottom));
    DarkRunList runs;
    for (int i = 0; i < count; ++i) {
        const OCR_RES& g = glyphs[i];
        if (g.code != '6')
            continue;
        const int n = CollectDarkRunsAlongLine(image, g, runs, (g.left + g.right) / 2, g.top, 0, 1);
        // The bowl of a six reaches the base line, while a four's crossbar ends above it. With
        // base 40, a last run ending at 33 gives '4', and one ending at 38 keeps the six.
        if (n >= 2 && std::abs(runs.back().end - base) > 4)
            setCode(text, glyphs, i, '4');
    }
}

void fnQuindle_FixCalifornia_Results(CImage& image, wchar_t* fieldName, CString& text, OCR_RES* glyphs,
                                     int count, AOI_OperationMasks /*mask*/) {
    if (!glyphs || count < 1)
        return;
    // FixU_V_ByBottomWidth changes the record alone; setCode then brings the text into line.
    for (int i = 0; i < count; ++i)
        if ((glyphs[i].code == 'U' || glyphs[i].code == 'V') && FixU_V_ByBottomWidth(image, glyphs[i]))
            setCode(text, glyphs, i, glyphs[i].code);
    lettersBetweenCapitals(text, glyphs, count, false);
    // The word repairs index both text and records, so they stay within the shorter of the two.
    const int n = std::min(count, text.GetLength());
    if (nameIs(fieldName, {L"Address"})) {
        for (int i = 0; i < n; ++i) {
            if (text.GetAt(i) != L' ')
                continue;
            // The word must stand alone, with a space before it and a space or the end of the
            // field after it, so that a longer name starting with the same letters is not altered.
            if (readsAt(text, i + 1, L"AUE") && ((i + 4 < n && text.GetAt(i + 4) == L' ') || i == n - 4))
                setCode(text, glyphs, i + 2, 'V');
            if (readsAt(text, i + 1, L"BLUD") && ((i + 5 < n && text.GetAt(i + 5) == L' ') || i == n - 5))
                setCode(text, glyphs, i + 3, 'V');
        }
    } else if (nameIs(fieldName, {L"StateZip"})) {
        for (int i = 0; i + 9 < n; ++i)
            if (text.GetAt(i) == L'S' && text.GetAt(i + 9) == L' ' && readsAt(text, i, L"SUNNYUALE"))
                setCode(text, glyphs, i + 5, 'V');
    }
}

// The steps depend on their order: stray marks are removed from dates before the digits are
// judged, and the change from '8' to '6' comes last.
void fnQuindle_FixFlorida_Results(CImage& image, wchar_t* fieldName, const wchar_t* /*charSet*/,
                                  CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks /*mask*/) {
    if (!glyphs || count < 1)
        return;
    if (nameIs(fieldName, {L"Expires", L"Birthdate", L"Issued"}) && text.GetLength() == count) {
        int digits = 0, widths = 0;
        for (int i = 0; i < count; ++i)
            if (bIsDigit(glyphs[i].code)) {
                ++digits;
                widths += glyphs[i].right - glyphs[i].left;
            }
        if (digits > 4) {
            const int a = widths / digits, first = glyphs[0].left;
            const int s = glyphs[count - 1].right - first;
            int p1 = first + s / 3, p2 = first + 2 * s / 3;
            if (digits > 6) {
                // With more than six digits the date is treated as four pairs, each 2.4 digit
                // widths, with the remaining width shared by the two separators. For a = 10 and s
                // = 120, g is 24 and rest is 24, which puts the slashes at 30 and 66 from the
                // left, not at the thirds 40 and 80.
                const int g = static_cast<int>(2.4 * a), rest = s - 4 * g;
                p1 = first + g + rest / 4;
                p2 = first + 2 * g + 3 * rest / 4;
            }
            const int half = a / 2;
            const auto overlaps = [&](const OCR_RES& r, int p) {
                return r.left < p + half && r.right > p - half;
            };
            for (int i = 0; i < count;) {
                // A mark that is not a digit survives only near an expected slash. The index stays
                // put after a removal because the next glyph has moved into its place, while p1
                // and p2 were fixed beforehand and do not shift.
                if (!bIsDigit(glyphs[i].code) && !overlaps(glyphs[i], p1) && !overlaps(glyphs[i], p2))
                    RemoveGlyph(text, glyphs, count, i);
                else
                    ++i;
            }
        }
    }
    const bool licence = nameIs(fieldName, {L"License"});
    for (int i = 0; i < count; ++i) {
        const int c = glyphs[i].code;
        if (licence) {
            // The first character is left alone, so a leading letter of the licence number
            // survives; after it, S and A are read as digits.
            if (i >= 1 && (c == 'S' || c == 'A'))
                setCode(text, glyphs, i, c == 'S' ? '5' : '4');
        } else if (c == '6' &&
                   !(bIsTrueSixByContour(image, glyphs[i]) && bIsFloridaSixShape(image, glyphs[i]))) {
            setCode(text, glyphs, i, '5');
        }
    }
    if (nameIs(fieldName, {L"Address"}))
        for (int i = 0; i < count; ++i) {
            // An S followed by T is kept, which protects "ST" and "1ST". Otherwise a digit on
            // either side makes it a 5, and a 5 made here counts as a digit for the next glyph.
            if (glyphs[i].code != 'S' || (i + 1 < count && glyphs[i + 1].code == 'T'))
                continue;
            if ((i >= 1 && bIsDigit(glyphs[i - 1].code)) || (i + 1 < count && bIsDigit(glyphs[i + 1].code)))
                setCode(text, glyphs, i, '5');
        }
    for (int i = 0; i < count; ++i)
        if (glyphs[i].code == '8' && !bHasUpperRightInk(image, glyphs[i]))
            setCode(text, glyphs, i, '6');
}

void fnQuindle_FixIndiana_Results(CImage& image, wchar_t* fieldName, const wchar_t* charSet, CString& text,
                                  OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || count < 0)
        return;
    lettersBetweenCapitals(text, glyphs, count, true);
    if (nameIs(fieldName, {L"Restrictions", L"Endorsment"})) {
        // These two fields usually need just one word, so a reading that shares enough letters
        // with NONE is replaced whole; any other text keeps its letter repairs. Either way the
        // date and address steps are skipped.
        if (bTextHoldsHalfOf(text, "NONE")) {
            extendRecords(glyphs, count, 4);
            text = L"NONE";
            count = 4;
            for (int i = 0; i < 4; ++i)
                glyphs[i].code = static_cast<uint16_t>(text.GetAt(i));
        }
        return;
    }
    // This runs for any field carrying the date bit, whatever its name.
    if (mask & kDateField)
        FixUSDate(image, fieldName, text, glyphs, count, mask);
    if (nameIs(fieldName, {L"Address"})) {
        std::string narrow;
        for (const wchar_t* c = fieldName; *c; ++c)
            narrow.push_back(static_cast<char>(*c <= 0xFF ? *c : L'?'));
        CAddrParser().Parse(image, narrow.c_str(), charSet, text, glyphs, count, mask);
    }
}

void fnQuindle_FixNebraska_Results(CImage& image, wchar_t* /*fieldName*/, const wchar_t* /*charSet*/,
                                   CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!(mask & kShapeFixes) || !glyphs)
        return;
    // Re-decides '6', '9' and a leading blank by counting the dark runs met along a few chosen
    // rows and columns.
    const GlyphPixels px(image);
    if (!px.usable())
        return;
    DarkRunList runs;
    for (int i = 0; i < count; ++i) {
        const OCR_RES g = glyphs[i];
        const int L = g.left, T = g.top, R = g.right, B = g.bottom, cx = (L + R) / 2;
        if (g.code == '6') {
            int y = T - 1;
            for (int x = cx - 1; x <= cx + 1; ++x) {
                int wx = x;
                // A six crosses three strokes at its centre. The first centre column with fewer
                // ends the test, and '4' is set only if y is at least 3 rows above the box bottom.
                if (CountDarkRunsAlongLine(image, g, wx, y, 0, 1, true) < 3) {
                    if (B - y >= 3)
                        setCode(text, glyphs, i, '4');
                    break;
                }
            }
        } else if (g.code == '9') {
            // The row lies three quarters of the way down, row 30 for a box from 0 to 40. A nine
            // has just its tail there; two runs, or a first run at least half the box width, point
            // to the closed lower bowl of an eight.
            const int n = CollectDarkRunsAlongLine(image, g, runs, L - 1, ((T + B) / 2 + B) / 2, 1, 0);
            if (n > 0 && (n == 2 || 2 * runs[0].length >= R - L + 1))
                setCode(text, glyphs, i, '8');
        } else if (i == 0 && g.code == ' ') {
            OCR_RES shrunk = g;
            int hist[kHistogramEntries] = {};
            // The shrink works on a copy, and only its success matters here: it shows that the
            // blank really holds ink.
            if (!bShrinkGlyphBoxToInk(image, shrunk, hist))
                continue;
            if (CollectDarkRunsAlongLine(image, g, runs, cx, T, 0, 1) != 2)
                continue;
            const int mid = (T + B) / 2;
            bool oneRun = false, twoRuns = false;
            // The shape of a G: top and bottom strokes in the centre column, one stroke in some
            // row just above the middle, and two just below it where the spur begins. The second
            // search runs only after the first has succeeded.
            for (int y = std::max(mid - 5, 0); y <= mid && !oneRun; ++y)
                oneRun = CollectDarkRunsAlongLine(image, g, runs, L, y, 1, 0) == 1;
            for (int y = mid; oneRun && y <= std::min(px.height() - 1, mid + 5) && !twoRuns; ++y)
                twoRuns = CollectDarkRunsAlongLine(image, g, runs, L, y, 1, 0) == 2;
            if (oneRun && twoRuns)
                setCode(text, glyphs, 0, 'G');
        }
    }
}

// Joins a lower-case 'r' and 'n' into 'm' when the image shows no gap between them. Text and
// records must match in length, since the pair is found in the text and measured in the records.
void fnQuindle_FixCT_Results(CImage& image, wchar_t* /*fieldName*/, CString& text, OCR_RES* glyphs,
                             int& count, AOI_OperationMasks /*mask*/) {
    if (!glyphs || text.GetLength() != count)
        return;
    for (int i = 0; i + 1 < count;) {
        if (text.GetAt(i) != L'r' || text.GetAt(i + 1) != L'n') {
            ++i;
            continue;
        }
        const OCR_RES r = glyphs[i], n = glyphs[i + 1];
        OCR_RES pair = r;
        pair.right = n.right;
        pair.top = std::min(r.top, n.top);
        pair.bottom = std::max(r.bottom, n.bottom);
        int xEnd = 0;
        // A gap that ends no more than 3 pixels past the right edge of the 'r' separates two real
        // letters. The pair is then skipped whole, as its 'n' cannot start another.
        if (pair.right - pair.left < 1 ||
            (bGlyphHasColumnGap(image, pair, nullptr, xEnd, 3) && xEnd <= r.right + 3)) {
            i += 2;
            continue;
        }
        // The 'n' is removed first, which leaves place i untouched; the remaining record then
        // takes the new code and is widened to the old right edge of the 'n'.
        RemoveGlyph(text, glyphs, count, i + 1);
        setCode(text, glyphs, i, 'm');
        glyphs[i].right = n.right;
        ++i;
    }
}
