// The Indonesian, Maldivian and Chinese field fixers. Indonesian fields get their licence digits re-decided
// by the digit shape rules and letters the engine split or joined put back by field ('U' read for "LI",
// "11" or "TJ" for 'U', "U1" for "LA"); Maldivian fields get their lower-case i, l, t, "ri" and "rn"
// decided by height against the other letters; a Chinese 't' whose densest row is its foot is an 'l'.
#include "QuindleCorrection.h"

#include "correction/AsianGlyphProfileChecks.h"
#include "correction/AsianGlyphRunChecks.h"
#include "correction/DigitShapeRules.h"
#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphPredicates.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <cwchar>

namespace {

// The licence digit rules run on every field whose mask holds all three bits.
constexpr AOI_OperationMasks kAllDigitRules = 0x400 | 0x800 | 0x100000;
// Columns of white that part two glyphs read as one.
constexpr int kMinColumnGap = 3;

bool nameIs(const wchar_t* name, const wchar_t* s) {
    return name && std::wcscmp(name, s) == 0;
}

int widthOf(const OCR_RES& g) {
    return g.right - g.left + 1;
}
int heightOf(const OCR_RES& g) {
    return g.bottom - g.top + 1;
}

// bGlyphHasColumnGap (minimum 3) on a copy of the box.
bool hasColumnGap(const CImage& image, OCR_RES box) {
    int xEnd = 0;
    return bGlyphHasColumnGap(image, box, nullptr, xEnd, kMinColumnGap);
}

class IndonesianPass {
public:
    IndonesianPass(CImage& image, const wchar_t* name, const wchar_t* charSet, CString& text, OCR_RES* glyphs,
                   int& count, AOI_OperationMasks mask)
        : m_image(image), m_name(name), m_charSet(charSet), m_text(text), m_g(glyphs), m_count(count),
          m_mask(mask) {}

    void run() {
        const bool digits = nameIs(m_name, L"License") || (m_mask & kAllDigitRules) == kAllDigitRules;
        DigitField field{m_image, m_charSet, m_text, m_g, m_count, kFieldGlyphCapacity, 0};
        for (int i = 0; i < m_count; ++i) {
            if (digits)
                ApplyDigitRules(field, i, kIndonesianLicenceDigitRules);
            else if (nameIs(m_name, L"POB_DOB"))
                placeOrDateOfBirth(i);
            else if (nameIs(m_name, L"Religion") || nameIs(m_name, L"Name")) {
                if (m_g[i].code == 'U')
                    splitIntoLI(i);
            } else if (nameIs(m_name, L"City"))
                cityQ(i);
            else if (nameIs(m_name, L"Address"))
                address(i);
            else if (nameIs(m_name, L"Address2"))
                address2(i);
        }
    }

private:
    bool latinAt(int k) const { return k >= 0 && k < m_count && bIsLatinLetter(m_g[k].code); }
    bool digitAt(int k) const { return k >= 0 && k < m_count && bIsDigit(m_g[k].code); }
    void set(int i, int code) { SetGlyphCode(m_text, m_g, i, code); }

    void placeOrDateOfBirth(int i) {
        const int c = m_g[i].code;
        const bool inside = i >= 1 && i < m_count - 1;
        if (c == 'L' && bHasNarrowTail(m_image, m_g[i]))
            set(i, 'I');
        else if ((c == 'O' || c == 'S') && inside && (digitAt(i - 1) || digitAt(i + 1)))
            set(i, c == 'O' ? '0' : '5');
        else if (c == 'X' && bHasTallLeftStem(m_image, m_g[i]))
            set(i, 'K');
    }

    // A 'U' whose box holds two parts is an 'L' up to the gap and an 'I' after it.
    void splitIntoLI(int i) {
        int xEnd = 0;
        if (!bHasColumnGapWide(m_image, m_g[i], xEnd))
            return;
        OCR_RES stem = m_g[i];
        stem.code = 'I';
        stem.left = static_cast<int16_t>(xEnd + 1);
        set(i, 'L');
        m_g[i].right = static_cast<int16_t>(xEnd);
        InsertGlyph(m_text, m_g, m_count, i + 1, stem);
    }

    // A 'Q' wider than high is a 'C' followed by an 'I' the engine read into its tail. The 'I' is given
    // the C's right as its right and one column more as its left: it has no width of its own.
    void cityQ(int i) {
        if (m_g[i].code != 'Q' || widthOf(m_g[i]) <= heightOf(m_g[i]))
            return;
        set(i, 'C');
        OCR_RES stem = m_g[i];
        stem.code = 'I';
        stem.left = static_cast<int16_t>(m_g[i].right + 1);
        InsertGlyph(m_text, m_g, m_count, i + 1, stem);
    }

    // Glyph i takes code and the right of glyph i + 1, which goes.
    void joinAs(int i, int code) {
        set(i, code);
        m_g[i].right = m_g[i + 1].right;
        RemoveGlyph(m_text, m_g, m_count, i + 1);
    }

    // A 'U' followed by '1' between two letters, the U in one piece, is "LA". True when the pair is
    // there (changed or not): the place is done.
    bool uOneIsLA(int i) {
        if (!(m_g[i].code == 'U' && i + 1 < m_count && m_g[i + 1].code == '1' && i >= 1 && i < m_count - 2))
            return false;
        if (latinAt(i - 1) && latinAt(i + 2) && !hasColumnGap(m_image, m_g[i])) {
            set(i, 'L');
            set(i + 1, 'A');
        }
        return true;
    }

    void address(int i) {
        const int c = m_g[i].code;
        const int next = i + 1 < m_count ? m_g[i + 1].code : 0;
        if (c == '1' && next == '1' && i >= 1 && i < m_count - 2) {
            if (latinAt(i - 1) && latinAt(i + 2) && !hasColumnGap(m_image, m_g[i]))
                joinAs(i, 'U');
            return;
        }
        if (c == 'T' && next == 'J' && !hasColumnGap(m_image, m_g[i])) {
            joinAs(i, 'U');
            return;
        }
        if (c == 'S' && i < m_count - 1) {
            if (next == '/')
                set(i, '5');
            return;
        }
        if (c == 'U' && next == 'C') {
            if (!hasColumnGap(m_image, m_g[i])) {
                set(i, 'L');
                set(i + 1, 'K');
            }
            return;
        }
        if (uOneIsLA(i))
            return;
        if (c == 'U') {
            splitIntoLI(i);
            return;
        }
        if (c == 'X' && bHasTallLeftStem(m_image, m_g[i]))
            set(i, 'K');
    }

    void address2(int i) {
        if (uOneIsLA(i))
            return;
        if (m_g[i].code == '1' && i >= 1 && i < m_count - 1 && latinAt(i - 1) && latinAt(i + 1))
            set(i, heightOf(m_g[i]) > 2 * widthOf(m_g[i]) ? 'I' : 'L');
    }

    CImage& m_image;
    const wchar_t* m_name;
    const wchar_t* m_charSet;
    CString& m_text;
    OCR_RES* m_g;
    int& m_count;
    AOI_OperationMasks m_mask;
};

} // namespace

void fnQuindle_FixIndonesia_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* charSet,
                                    CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || count <= 0)
        return;
    IndonesianPass(fieldImage, fieldName, charSet, text, glyphs, count, mask).run();
}

void fnQuindle_FixMaldives_Results(CImage& fieldImage, wchar_t* /*fieldName*/, CString& text, OCR_RES* glyphs,
                                   int& count, const wchar_t* charSet) {
    if (!glyphs || count <= 0)
        return;
    OCR_RES* g = glyphs;
    long topSum = 0;
    int letters = 0;
    for (int i = 0; i < count; ++i)
        if (bIsLatinLetter(g[i].code)) {
            topSum += g[i].top;
            ++letters;
        }
    const int averageTop = letters ? static_cast<int>(topSum / letters) : 0;
    const auto tall = [&](int i) { return g[i].top < averageTop; };
    const auto shortOne = [&](int i) { return g[i].top > averageTop; };
    // An i with its dot shows a row gap (or a dip at the dot's foot); a tall one without is an l.
    const auto solid = [&](int i) {
        int yEnd = 0;
        return !bGlyphHasRowGapOrDip(fieldImage, g[i], nullptr, yEnd, kMinColumnGap);
    };

    for (int i = 0; i < count; ++i) {
        const int c = g[i].code;
        if (c == 'r' && i + 1 < count && (g[i + 1].code == 'i' || g[i + 1].code == 'n')) {
            OCR_RES pair = g[i];
            pair.right = g[i + 1].right;
            if (!hasColumnGap(fieldImage, pair)) {
                const int joined = g[i + 1].code == 'i' ? 'n' : 'm';
                SetGlyphCode(text, g, i, joined);
                g[i].right = g[i + 1].right;
                RemoveGlyph(text, g, count, i + 1);
            }
        } else if (c == 'i' && tall(i)) {
            if (solid(i)) {
                SetGlyphCode(text, g, i, 'l');
                continue;
            }
        } else if (c == 'l') {
            if (shortOne(i) || hasColumnGap(fieldImage, g[i]))
                SetGlyphCode(text, g, i, 'i');
        } else if (c == 't' && shortOne(i)) {
            SetGlyphCode(text, g, i, 'i');
        } else if (c == 'I') {
            if (i == 0)
                continue;
            if (tall(i) && solid(i)) {
                SetGlyphCode(text, g, i, 'l');
                continue;
            }
        }
        // Lower case goes on after lower case, where the field's set has the small letter.
        if (i > 0 && bIsLowerLatin(g[i - 1].code) && bIsUpperLatin(g[i].code) &&
            bIsCharInSet(charSet, ToLowerLatin(g[i].code)))
            SetGlyphCode(text, g, i, ToLowerLatin(g[i].code));
    }
}

void fnQuindle_FixChina_Results(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* /*charSet*/,
                                CString& text, OCR_RES* glyphs, int& count) {
    if (!glyphs || count <= 0)
        return;
    int rows[kHistogramEntries] = {};
    for (int i = 0; i < count; ++i) {
        if (glyphs[i].code != 't')
            continue;
        OCR_RES box = glyphs[i];
        GlyphRowDarkHistogram(fieldImage, rows, box);
        const int h2 = box.bottom - box.top;
        if (h2 < 1)
            continue;
        // The densest row of a 't' is its crossbar, high up; an 'l' with a foot is densest at the bottom.
        if (FindHistogramMaxIndex(rows, 0, h2) > (3 * h2 + 3) / 4)
            SetGlyphCode(text, glyphs, i, 'l');
    }
}
