// The Qatari and Moroccan field fixers: the digits of the Qatari licence number, expiry date and identity
// number re-decided by the runs their walks cross, their densest rows and the slope of a seven's stroke;
// a Moroccan '8' whose upper half is open on the left is a '6'.
#include "QuindleCorrection.h"

#include "correction/AsianGlyphProfileChecks.h"
#include "correction/AsianGlyphRunChecks.h"
#include "correction/FieldGlyphEdits.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"

#include <algorithm>
#include <cwchar>

namespace {

constexpr AOI_OperationMasks kLetterRules = 0x400;
constexpr int kMinColumnGap = 3;

bool nameIs(const wchar_t* name, const wchar_t* s) {
    return name && std::wcscmp(name, s) == 0;
}

int heightOf(const OCR_RES& g) {
    return g.bottom - g.top + 1;
}
int centreOf(const OCR_RES& g) {
    return (g.left + g.right) / 2;
}
int middleRowOf(const OCR_RES& g) {
    return (g.top + g.bottom) / 2;
}

// The runs crossed down the centre column from y0.
int centreColumnRuns(const CImage& image, const OCR_RES& g, int y0) {
    int x = centreOf(g), y = y0;
    return CountDarkRunsAlongLine(image, g, x, y, 0, 1, false);
}
// The runs crossed along the middle row from 2 columns left of the box to its right.
int middleRowRuns(const CImage& image, const OCR_RES& box) {
    int x = box.left - 2, y = middleRowOf(box);
    return CountDarkRunsAlongLine(image, box, x, y, 1, 0, false);
}

class QatariPass {
public:
    QatariPass(CImage& image, CString& text, OCR_RES* glyphs, int& count)
        : m_image(image), m_text(text), m_g(glyphs), m_count(count) {}

    void licence() {
        for (int i = 0; i < m_count; ++i) {
            OCR_RES& g = m_g[i];
            if (g.code == '5') {
                // A five crosses its top bar, its middle bar and its bowl: fewer than 2 runs is a one.
                if (centreColumnRuns(m_image, g, g.top - 2) < 2)
                    set(i, '1');
                continue;
            }
            if (g.code == '0' && i < m_count - 1) {
                OCR_RES both = g;
                both.right = m_g[i + 1].right;
                // A zero read as its left side and a second glyph: one side alone, both sides together.
                if (middleRowRuns(m_image, g) == 1 && middleRowRuns(m_image, both) == 2) {
                    g.right = m_g[i + 1].right;
                    RemoveGlyph(m_text, m_g, m_count, i + 1);
                }
                continue;
            }
            if (g.code == '3')
                threeWithLeftSide(i);
            oneWithLowFoot(i);
        }
    }

    void expires() {
        for (int i = 0; i < m_count; ++i) {
            OCR_RES& g = m_g[i];
            if (g.code == '-' && i + 1 < m_count && m_g[i + 1].code == '3') {
                const OCR_RES& three = m_g[i + 1];
                OCR_RES pair = three;
                pair.left = g.left;
                int xEnd = 0;
                // A four whose open top reads as a dash joined to a three.
                if (!bGlyphHasColumnGap(m_image, pair, nullptr, xEnd, kMinColumnGap) &&
                    centreColumnRuns(m_image, three, three.top) < 3) {
                    RemoveGlyph(m_text, m_g, m_count, i);
                    set(i, '4');
                }
                continue;
            }
            if (i == 5 && g.code == '8' && m_g[i - 1].code == '-') {
                if (centreColumnRuns(m_image, g, g.top - 2) == 2 || middleRowRuns(m_image, g) == 2)
                    set(i, '0');
                continue;
            }
            oneWithLowFoot(i);
        }
    }

    void idNumber() {
        for (int i = 0; i < m_count; ++i)
            if (m_g[i].code == '7' && !bHasSteepDiagonal(m_image, m_g[i], nullptr))
                set(i, '3');
    }

private:
    void set(int i, int code) { SetGlyphCode(m_text, m_g, i, code); }

    // An 8 read as a 3: rows of the second quarter that cross two runs from just inside the left edge.
    // The counter needs h/8 such rows more than rows that do not, so a 3 lower than 8 rows is always an 8.
    void threeWithLeftSide(int i) {
        const OCR_RES g = m_g[i];
        const int mid = middleRowOf(g), need = heightOf(g) / 8;
        DarkRunList runs;
        int counter = 0;
        for (int y = (g.top + mid) / 2; y <= mid; ++y) {
            if (CollectDarkRunsAlongLine(m_image, g, runs, g.left + 2, y, 1, 0) >= 2)
                ++counter;
            else
                counter = std::max(0, counter - 1);
            if (counter >= need) {
                set(i, '8');
                return;
            }
        }
    }

    // A four read as a one: its densest row (the crossbar) in the lower half, over twice the densest row
    // of the upper part.
    void oneWithLowFoot(int i) {
        if (m_g[i].code != '1')
            return;
        OCR_RES box = m_g[i];
        int rows[kHistogramEntries] = {};
        GlyphRowDarkHistogram(m_image, rows, box);
        const int h = box.bottom - box.top + 1;
        const int p = FindHistogramMaxIndex(rows, 0, h - 1);
        const int q = FindHistogramMaxIndex(rows, 0, h / 2 - 2);
        if (p >= h / 2 - 1 && rows[p] > 2 * rows[q])
            set(i, '4');
    }

    CImage& m_image;
    CString& m_text;
    OCR_RES* m_g;
    int& m_count;
};

} // namespace

void fnQuindle_FixQatar_Results(CImage& fieldImage, wchar_t* fieldName, const wchar_t* /*charSet*/,
                                CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks /*mask*/) {
    if (!glyphs || count <= 0)
        return;
    QatariPass pass(fieldImage, text, glyphs, count);
    if (nameIs(fieldName, L"Licence") || nameIs(fieldName, L"License"))
        pass.licence();
    else if (nameIs(fieldName, L"Expires"))
        pass.expires();
    else if (nameIs(fieldName, L"ID_Number"))
        pass.idNumber();
}

void fnQuindle_FixMorocco_Results(CImage& fieldImage, wchar_t* /*fieldName*/, const wchar_t* /*charSet*/,
                                  CString& text, OCR_RES* glyphs, int& count, AOI_OperationMasks mask) {
    if (!glyphs || count <= 0 || !(mask & kLetterRules))
        return;
    for (int i = 0; i < count; ++i)
        if (glyphs[i].code == '8' && Classify8or6ByUpperRows(fieldImage, glyphs[i]) == '6')
            SetGlyphCode(text, glyphs, i, '6');
}
