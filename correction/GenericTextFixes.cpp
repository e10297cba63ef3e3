// The generic text fixes of a read field, the same for every country: spacing by the gaps between glyph
// boxes, the cut after a wide gap, Hebrew final letters, TOCR re-decisions of confusable glyphs, and the
// repairs of a passport's machine-readable lines ('O' against '0', the filler '<', the issuing-state code,
// 'G' against 'Q').
#include "correction/GenericTextFixes.h"

#include "QuindleDocuments.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphShapeChecks.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using quindle::imaging::RowTable;

constexpr wchar_t kSpace = L' ';
constexpr unsigned short kOptSpaceKeepDigits = 0x1;
constexpr unsigned short kOptSpaceDigitsAsLetters = 0x8000;
constexpr unsigned short kOptCutAtWideGap = 0x800;
// A full second line of a passport's machine-readable zone.
constexpr int kMrzLineLength = 44;

// The records and characters a fix may work on: the count, held to the text and to the array's room.
int fieldLength(const CString& text, const OCR_RES* glyphs, int count, int maxRes) {
    // A null array, a negative count or no room gives 0, so the loops of the callers do not run.
    // Fixes that add or remove glyphs also compare the result with the count and give up if it was
    // cut.
    if (!glyphs)
        return 0;
    return std::clamp(std::min(count, text.GetLength()), 0, std::max(maxRes, 0));
}

// Text and record must change together, as some fixes read the character from one and some from
// the other.
void setCode(CString& text, OCR_RES* glyphs, int i, wchar_t c) {
    text.SetAt(i, c);
    glyphs[i].code = static_cast<uint16_t>(c);
}

// The range runs from alef to tav and includes the final letter forms.
bool isHebrewLetter(int c) {
    return c >= 0x05D0 && c <= 0x05EA;
}

} // namespace

// Works in two passes: spaces between glyphs that stand too close are dropped, then one space is
// put into each wide gap that has none. The gap size is in pixels and comes from extra; 0 turns
// the fix off.
void fnQuindle_AdjustSpace_Results(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                   unsigned short options, unsigned char* extra) {
    if (!extra)
        return;
    bool modeA = false;
    int g = 0;
    // If both option bits are set, this one wins: the size comes from extra[0], and pairs of
    // digits get their own treatment.
    if (options & kOptSpaceKeepDigits) {
        modeA = true;
        g = extra[0];
    } else if (options & kOptSpaceDigitsAsLetters) {
        g = extra[15];
    }
    if (g == 0)
        return;
    int n = fieldLength(text, glyphs, count, maxRes);
    if (n != count)
        return;

    std::vector<bool> drop(static_cast<size_t>(n), false);
    int p = -1;
    for (int i = 0; i < n; ++i) {
        if (glyphs[i].code == kSpace)
            continue;
        if (p >= 0) {
            // Two digits need twice the gap to keep a space between them. With g = 8 and glyphs 12
            // pixels apart, a space between letters stays, while one between digits is dropped
            // because 12 is under 16.
            const int limit = modeA && bIsDigit(glyphs[p].code) && bIsDigit(glyphs[i].code) ? 2 * g : g;
            if (glyphs[i].left - glyphs[p].right < limit)
                for (int k = p + 1; k < i; ++k)
                    drop[static_cast<size_t>(k)] = true;
        }
        p = i;
    }
    CString kept;
    int m = 0;
    for (int i = 0; i < n; ++i) {
        // Text and records are packed in the same loop to stay in step. The write index never
        // passes the read index, so copying within the array loses nothing.
        if (drop[static_cast<size_t>(i)])
            continue;
        kept.AppendChar(text.GetAt(i));
        glyphs[m++] = glyphs[i];
    }
    text = kept;
    count = n = m;

    std::vector<int> gaps;
    for (int i = 0; i + 1 < n; ++i) {
        const wchar_t a = text.GetAt(i), b = text.GetAt(i + 1);
        // In the first mode a pair of digits never gets a new space, however wide the gap, so a
        // loosely printed number stays whole.
        if (a == kSpace || b == kSpace || (modeA && bIsDigit(a) && bIsDigit(b)))
            continue;
        if (glyphs[i + 1].left - glyphs[i].right >= g)
            gaps.push_back(i);
    }
    int inserted = 0;
    for (const int listed : gaps) {
        // The record array must have room for the shift, and one entry is still free after each
        // insertion. Gaps left over when room runs out get no space.
        if (count >= maxRes - 1)
            break;
        // The listed places were taken before any insertion, so each space added earlier moves the
        // later ones by one: for gaps after glyphs 2 and 5, the second is handled at 6.
        const int at = listed + inserted;
        std::copy_backward(glyphs + at + 1, glyphs + count, glyphs + count + 1);
        const OCR_RES& next = glyphs[at + 2];
        // The space takes its top and bottom from the glyph after it and fills the columns between
        // the two: with neighbours' edges at 40 and 60 it spans 41 to 59.
        OCR_RES space = next;
        space.code = kSpace;
        space.left = static_cast<int16_t>(glyphs[at].right + 1);
        space.right = static_cast<int16_t>(next.left - 1);
        glyphs[at + 1] = space;
        text.Insert(at + 1, kSpace);
        ++count;
        ++inserted;
    }
}

void fnQuindle_RemoveCharsAfterSpace(CString& text, OCR_RES* glyphs, int& count, int maxRes,
                                     unsigned short options, unsigned char* extra) {
    if (!extra || !(options & kOptCutAtWideGap) || extra[11] == 0)
        return;
    const int g = extra[11];
    const int n = fieldLength(text, glyphs, count, maxRes);
    if (n != count)
        return;
    // One Hebrew letter is enough to have the whole field treated as right to left.
    const bool hebrew =
        std::any_of(glyphs, glyphs + n, [](const OCR_RES& r) { return isHebrewLetter(r.code); });
    int q = -1;
    if (hebrew) {
        // Hebrew reads from the right, so the walk starts at the last glyph and the part right of
        // the first wide gap is kept. Boxes at most two pixels wide are passed over, so a speck
        // can neither bridge a gap nor start one.
        for (int i = n - 1; i >= 0; --i) {
            if (glyphs[i].code == kSpace || glyphs[i].right - glyphs[i].left <= 1)
                continue;
            if (q >= 0 && glyphs[q].left - glyphs[i].right > g) {
                text = text.Mid(q);
                std::copy(glyphs + q, glyphs + n, glyphs);
                count = text.GetLength();
                return;
            }
            q = i;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (glyphs[i].code == kSpace)
            continue;
        // The gap must exceed g: with g = 30 and a right edge at 100, a glyph starting at 131 is
        // cut off and one at 130 is kept. Spaces inside the gap go too, since the text ends at the
        // last glyph before it.
        if (q >= 0 && glyphs[i].left - glyphs[q].right > g) {
            text = text.Left(q + 1);
            count = text.GetLength();
            return;
        }
        q = i;
    }
}

void fnQuindle_FixHebChars(CString& text, OCR_RES* glyphs, int& count, int maxRes, unsigned short /*options*/,
                           unsigned char* /*extra*/) {
    const int n = fieldLength(text, glyphs, count, maxRes);
    for (int i = 1; i < n; ++i) {
        const wchar_t c = text.GetAt(i), before = text.GetAt(i - 1);
        // The text runs from left to right in image order, so a word's final letter stands first,
        // after a space or hyphen. Elsewhere final nun becomes its look-alike vav and final mem
        // becomes samekh. Index 0 has nothing before it and is not touched.
        if ((c != 0x05DF && c != 0x05DD) || before == kSpace || before == L'-')
            continue;
        setCode(text, glyphs, i, c == 0x05DF ? wchar_t(0x05D5) : wchar_t(0x05E1));
    }
}

void fnQuindle_FixTocrChars(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& image,
                            AOI_OperationMasks* mask, unsigned short /*options*/, unsigned char* /*extra*/) {
    if (!mask || !(*mask & kAoiOpShapeFixes))
        return;
    const int n = fieldLength(text, glyphs, count, maxRes);
    for (int i = 0; i < n; ++i) {
        const wchar_t c = text.GetAt(i);
        OCR_RES& r = glyphs[i];
        if (c == L'Z' || c == L'J' || c == L'1' || c == L'3') {
            // The shape checks change only the record, so the text is brought into line
            // afterwards. The second check runs only if the first left the code as it was.
            Fix3_AsJor1(image, r, *mask);
            if (r.code == c)
                Fix3_Z_ByLowerHalf(image, r, *mask);
            if (r.code != c)
                text.SetAt(i, static_cast<wchar_t>(r.code));
        }
        // c is still the character first read, so a '1' goes through the checks above and this
        // choice as well. A result of 0 changes nothing.
        if (c == L'7' || c == L'1') {
            const int chosen = Choose1or7(image, r, *mask);
            if (chosen != 0 && chosen != c)
                setCode(text, glyphs, i, static_cast<wchar_t>(chosen));
        }
    }
}

void fnQuindle_Fix_0_O_Problem(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& /*image*/,
                               AOI_OperationMasks* mask, unsigned short /*options*/,
                               unsigned char* /*extra*/) {
    if (!mask || !(*mask & kAoiOpShapeFixes))
        return;
    const int n = fieldLength(text, glyphs, count, maxRes);
    const auto upperNotO = [&](int i) {
        const wchar_t c = text.GetAt(i);
        return bIsUpperLatin(c) && c != L'O';
    };
    for (int i = 0; i < n; ++i) {
        if (text.GetAt(i) != L'O')
            continue;
        // An 'O' stays only beside a capital other than 'O', and not in the first or the last two
        // places. Zeros misread in a row therefore cannot vouch for each other: "1OO2" becomes
        // "1002".
        const bool keep = i > 0 && i < n - 2 && (upperNotO(i - 1) || upperNotO(i + 1));
        if (!keep)
            setCode(text, glyphs, i, L'0');
    }
}

void fnQuindle_Fix_Arrows_Problem(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& image,
                                  AOI_OperationMasks* /*mask*/, unsigned short /*options*/,
                                  unsigned char* /*extra*/) {
    // The columns are measured on 8-bit pixels, one byte each, and a line that already has all 44
    // characters needs no filler.
    if (image.GetBitCount() != 8 || count == kMrzLineLength)
        return;
    const int n = fieldLength(text, glyphs, count, maxRes);
    if (n != count || n < 2)
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    const int bins = width / 2 + 1;
    std::vector<int> binCount(static_cast<size_t>(bins), 0), binSum(static_cast<size_t>(bins), 0);
    int top = height, bottom = 0;
    for (int i = 1; i < n; ++i) {
        const int dl = glyphs[i].left - glyphs[i - 1].left, dr = glyphs[i].right - glyphs[i - 1].right;
        const int dm = (dl + dr) / 2;
        if (dl >= 0 && dr >= 0 && dm >= 0) {
            // Each pair of neighbours votes with its left, right and mean distance. Bins are two
            // pixels wide, so 20 and 21 share bin 10 and small jitter does not split the vote.
            for (const int pitch : {dl, dr, dm}) {
                const int bin = pitch >> 1;
                if (bin < bins) {
                    ++binCount[static_cast<size_t>(bin)];
                    binSum[static_cast<size_t>(bin)] += pitch;
                }
            }
        }
        top = std::min(top, static_cast<int>(glyphs[i].top));
        bottom = std::max(bottom, static_cast<int>(glyphs[i].bottom));
    }
    int fullest = -1;
    for (int b = 0; b < bins - 1; ++b)
        if (binCount[static_cast<size_t>(b)] > 0 &&
            (fullest < 0 || binCount[static_cast<size_t>(b)] > binCount[static_cast<size_t>(fullest)]))
            fullest = b;
    if (fullest < 0)
        return;
    // The pitch is the rounded-down mean of the fullest bin: 20, 21 and 21 give 62 / 3 = 20. On a
    // tie the smaller bin wins.
    const int pitch = binSum[static_cast<size_t>(fullest)] / binCount[static_cast<size_t>(fullest)];

    std::vector<int> ink(static_cast<size_t>(width), 0);
    const RowTable<const BYTE> rows(image);
    for (int y = std::max(top, 0); y < std::min(bottom, rows.height()); ++y) {
        const BYTE* row = rows[y];
        for (int x = 0; x < width; ++x)
            ink[static_cast<size_t>(x)] += row[x] < kDarkGrey;
    }
    const int m = std::min((bottom - top) / 2, 4);
    for (int x = 0; x < width;) {
        if (ink[static_cast<size_t>(x)] < m) {
            ++x;
            continue;
        }
        const int start = x;
        int end = x + 1;
        while (end < width && ink[static_cast<size_t>(end)] > m)
            ++end;
        x = end + 1;
        // Runs too narrow for a filler are skipped. With a pitch of 21 the limit is 7, so a run
        // needs at least seven columns, as end lies one past its last column.
        if (end - start + 1 <= pitch / 3)
            continue;
        bool overlaps = false;
        int nearest = -1;
        for (int i = 0; i < count; ++i) {
            if (glyphs[i].left < end && glyphs[i].right > start)
                overlaps = true;
            else if (glyphs[i].right < start && (nearest < 0 || glyphs[i].right > glyphs[nearest].right))
                nearest = i;
        }
        // A filler is added only where no box covers the ink and the closest glyph on the left is
        // itself '<', so ink after a letter is never guessed at. An added filler counts as a
        // neighbour for the next run.
        if (overlaps || nearest < 0 || glyphs[nearest].code != L'<' || count >= maxRes)
            continue;
        std::copy_backward(glyphs + nearest + 1, glyphs + count, glyphs + count + 1);
        glyphs[nearest + 1] = glyphs[nearest];
        glyphs[nearest + 1].left = static_cast<int16_t>(start);
        glyphs[nearest + 1].right = static_cast<int16_t>(end);
        text.Insert(nearest + 1, L'<');
        if (++count == kMrzLineLength)
            return;
    }
}

void fnQuindle_FixStateCode(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& /*image*/,
                            AOI_OperationMasks* /*mask*/, unsigned short /*options*/,
                            unsigned char* /*extra*/) {
    const int n = fieldLength(text, glyphs, count, maxRes);
    // The search reaches start 12 and the repair looks one past the three letters, at index 15, so
    // 16 characters are the least that can be read.
    if (n < 16)
        return;
    const wchar_t* ref = fnQuindle_GetStateCodeP();
    int best = 10, bestHits = 0;
    for (int p = 8; p <= 12; ++p) {
        int hits = 0;
        for (int k = 0; k < 3; ++k)
            hits += text.GetAt(p + k) == ref[k];
        const int dist = std::abs(p - 10), bestDist = std::abs(best - 10);
        // The code belongs at index 10, but a lost or extra glyph shifts it. More matching letters
        // win; on a tie the start nearer to 10 does, and no match at all changes nothing.
        if (hits > bestHits || (hits == bestHits && hits > 0 && dist < bestDist))
            best = p, bestHits = hits;
    }
    // With two of three letters right, the third is replaced only if it is a known confusion for
    // the expected one: "E5P" against "ESP" becomes "ESP", while "EXP" stays.
    if (bestHits == 2) {
        static const wchar_t kRepairs[][2] = {{L'5', L'S'}, {L'1', L'I'}, {L'0', L'O'}, {L'C', L'<'}};
        for (int k = 0; k < 3; ++k) {
            const wchar_t read = text.GetAt(best + k);
            for (const auto& pair : kRepairs)
                if (read != ref[k] && read == pair[0] && ref[k] == pair[1])
                    setCode(text, glyphs, best + k, ref[k]);
        }
    }
    // The neighbours of the state code are the check digit before it and the first digit of the
    // birth date after it, so an 'O' there can only be a zero.
    if (bestHits >= 2) {
        if (text.GetAt(best - 1) == L'O')
            setCode(text, glyphs, best - 1, L'0');
        if (text.GetAt(best + 3) == L'O')
            setCode(text, glyphs, best + 3, L'0');
    }
}

bool bIsQNotG(const CImage& field, const OCR_RES& glyph) {
    // No pixels or no box tell nothing about the glyph: it stays a 'G'.
    if (!GlyphPixels(field).usable() || glyph.right < glyph.left || glyph.top > glyph.bottom)
        return false;
    // Looks at the second quarter of the height: for top 10 and bottom 50, rows 20 to 30. There a
    // 'G' is open on the right and many rows cross only its left stroke, while a closed 'Q'
    // crosses two, so at most two single-stroke rows mean 'Q'.
    const int mid = (glyph.top + glyph.bottom) / 2, q = (mid + glyph.top) / 2;
    DarkRunList runs;
    int oneRunRows = 0;
    for (int y = q; y <= mid; ++y)
        oneRunRows += CollectDarkRunsAlongLine(field, glyph, runs, glyph.left - 1, y, 1, 0) == 1;
    return oneRunRows <= 2;
}

void fnQuindle_Fix_G_Q_Problem(CString& text, OCR_RES* glyphs, int& count, int maxRes, CImage& image,
                               AOI_OperationMasks* mask, unsigned short /*options*/,
                               unsigned char* /*extra*/) {
    if (!mask || !(*mask & kAoiOpShapeFixes))
        return;
    const int n = fieldLength(text, glyphs, count, maxRes);
    for (int i = 0; i < n; ++i)
        if (text.GetAt(i) == L'G' && bIsQNotG(image, glyphs[i]))
            setCode(text, glyphs, i, L'Q');
}
