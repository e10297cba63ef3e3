// Mark-to-letter passes of the caron languages: the diacritic tags over each glyph and, where the tags
// cannot decide, probes of the glyph's pixels on the field image turn the base letters the OCR engines
// return into Č, Ć, Š, Ž, Đ, Ď, Ň, Ř, Ť, Ě, the acute vowels and Ů.
#include "QuindleDiacriticsCaron.h"

#include "correction/GlyphPredicates.h"
#include "correction/MarkGlyphProbes.h"
#include "correction/MarkSearchGeometry.h"
#include "identify/AoiTable.h"
#include "identify/LastTemplateInfo.h"
#include "ocr/OCR_CdetectTags.h"

namespace {

constexpr wchar_t kCCaron = 0x010C, kcCaron = 0x010D, kCAcute = 0x0106, kcAcute = 0x0107;
constexpr wchar_t kSCaron = 0x0160, ksCaron = 0x0161, kZCaron = 0x017D, kzCaron = 0x017E;
constexpr wchar_t kDStroke = 0x0110, kdStroke = 0x0111, kDCaron = 0x010E, kdCaron = 0x010F;
constexpr wchar_t kNCaron = 0x0147, knCaron = 0x0148, kRCaron = 0x0158, krCaron = 0x0159;
constexpr wchar_t kTCaron = 0x0164, ktCaron = 0x0165, kECaron = 0x011A, keCaron = 0x011B;
constexpr wchar_t kAAcute = 0x00C1, kaAcute = 0x00E1, kEAcute = 0x00C9, keAcute = 0x00E9;
constexpr wchar_t kIAcute = 0x00CD, kiAcute = 0x00ED, kYAcute = 0x00DD, kyAcute = 0x00FD;
constexpr wchar_t kUAcute = 0x00DA, kuAcute = 0x00FA, koAcute = 0x00F3, kURing = 0x016E;
constexpr wchar_t klCaron = 0x013E;

// The glyph loop of one pass: the field, its glyphs and the mark questions on the current search box.
class FieldWalk {
public:
    FieldWalk(int fld, const RECT& fieldRect, CString& text, OCR_RES* glyphs, int n, AOI_OperationMasks mask,
              float scale)
        : m_text(text), m_glyphs(glyphs), m_n(n), m_mask(mask), m_scale(scale), m_originX(fieldRect.left),
          m_originY(fieldRect.top) {
        // The probes read the area's field image; without a usable one the probe rules are skipped.
        if (fld >= 0 && fld < g_nAoiCount) {
            CImage& img = g_aoiTable[fld].fieldImage;
            if (img.GetBits() && img.GetBitCount() == 8 && img.GetWidth() > 0 && img.GetHeight() > 0)
                m_field = &img;
        }
    }

    int count() const { return m_n; }
    bool hasImage() const { return m_field != nullptr; }
    CImage& image() const { return *m_field; }

    // Starts glyph i with a fresh search box.
    void begin(int i) {
        m_i = i;
        box = MapGlyphToSearchBox(&m_glyphs[i], m_originX, m_originY, m_mask, nullptr, m_scale);
    }
    wchar_t letter() const { return letterAt(m_i); }
    wchar_t letterAt(int i) const { return i >= 0 && i < m_n ? m_text.GetAt(i) : 0; }
    const OCR_RES& glyph() const { return m_glyphs[m_i]; }
    int index() const { return m_i; }

    void writeGlyph(wchar_t c) { m_glyphs[m_i].code = static_cast<uint16_t>(c); }
    void writeBoth(wchar_t c) {
        writeGlyph(c);
        m_text.SetAt(m_i, c);
    }

    bool hat3() const { return g_detectTags.HasHatMark(&box, kTagCaron); }
    bool topMark(bool skipDots) const { return g_detectTags.HasMarkAtCharTop(&box, skipDots); }
    bool acuteStrict() const { return g_detectTags.HasAcuteMark(&box, false, -1.0f); }
    bool acuteLoose() const { return g_detectTags.HasAcuteMark(&box, true, -1.0f); }
    bool dotOrRing() const { return g_detectTags.HasDotOrRingMark(&box); }

    // Probes on the glyph's own box of the field image (false without an image).
    template <class Probe> bool probe(Probe p) const {
        const OCR_RES& g = glyph();
        return m_field && p(*m_field, g.left, g.top, g.right, g.bottom);
    }
    // Ć, Č, Š, Ž or the glyph code, from the glyph's pixels.
    wchar_t csz() const {
        const OCR_RES& g = glyph();
        if (!m_field)
            return static_cast<wchar_t>(g.code);
        return static_cast<wchar_t>(ClassifyCSZWithMark(*m_field, g.left, g.top, g.right, g.bottom, g.code));
    }

    RECT box{};

private:
    CString& m_text;
    OCR_RES* m_glyphs;
    int m_n;
    AOI_OperationMasks m_mask;
    float m_scale;
    int m_originX, m_originY;
    CImage* m_field = nullptr;
    int m_i = 0;
};

bool marksAbove(AOI_OperationMasks mask) {
    return (mask & kAoiOpMarksAbove) != 0;
}

bool isOldTemplate() {
    return g_LastTemplateInfo.name.Find(L"_OLD_") >= 0;
}

} // namespace

void fnQuindle_AddCroatiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale) {
    if (!marksAbove(mask) || !glyphs || n < 1)
        return;
    const bool old = isOldTemplate();
    const float capitalHeight = MeanCapitalHeight(glyphs, n);
    FieldWalk w(fld, fieldRect, text, glyphs, n, mask, scale);
    for (int i = 0; i < n; ++i) {
        w.begin(i);
        const wchar_t c = w.letter();
        bool marked = false;
        if (!old && (c == 'C' || c == 'S' || c == 'Z' || c == 'z')) {
            if (w.hat3()) {
                marked = true;
                w.writeGlyph(c == 'C' ? kCCaron : c == 'S' ? kSCaron : kZCaron);
            } else if (w.topMark(true)) {
                marked = true;
                if (c == 'C')
                    w.writeGlyph(kCAcute);
                else if (c != 'S')
                    w.writeGlyph(kZCaron);
            } else if (w.dotOrRing()) {
                marked = true;
                if (c == 'C')
                    w.writeGlyph(kCAcute);
            }
        }
        if (marked)
            continue;
        switch (c) {
        case '2':
            if (w.probe(bHasTwoLowDarkBands))
                w.writeGlyph(kZCaron);
            break;
        case '6':
            if (w.hasImage() && !w.probe(bIsBarredShapeWithInkAbove))
                w.writeGlyph(w.csz());
            break;
        case 'C':
            if (!old)
                break;
            if (w.probe(bHasMergedTopMark))
                w.writeGlyph(w.probe(bTopRowsSingleRun) ? kCAcute : kCCaron);
            else if (w.hat3())
                w.writeGlyph(kCCaron);
            else if (w.topMark(true))
                w.writeGlyph(kCAcute);
            break;
        case 'E':
            if (w.hasImage() && !w.probe(bHasEvenThreeRunColumns) &&
                static_cast<float>(w.glyph().bottom - w.glyph().top) > capitalHeight)
                w.writeGlyph(w.csz());
            break;
        case 'G':
            if (w.hasImage() && !w.probe(bHasTwoThenThreeRunColumns))
                w.writeGlyph(kCCaron);
            break;
        case 'I':
            if (w.hasImage() && !w.probe(bHasCentralStem))
                w.writeGlyph(w.csz());
            break;
        case 'S':
            if (!old)
                break;
            if (w.hasImage() && !w.probe(bIsThreeBarColumnProfile))
                w.writeGlyph(w.csz());
            else if (w.hat3())
                w.writeGlyph(kSCaron);
            break;
        case 'Z':
            if (w.hasImage() && !w.probe(bIsThreeRunColumnProfileLoose))
                w.writeGlyph(w.csz());
            else if (w.hat3())
                w.writeGlyph(kZCaron);
            break;
        case 'M':
            if (w.hasImage() && !w.probe(bLowerHalfTwoRuns))
                w.writeGlyph(w.csz());
            break;
        case 'A':
            if (w.hasImage() && !w.probe(bBottomRowsTwoRuns))
                w.writeGlyph(w.csz());
            break;
        case 'B':
            if (!w.hasImage() || w.probe(bFewSplitColumns))
                break;
            if (w.probe(bHasThreeDarkRowBands))
                w.writeGlyph(kDStroke);
            else
                w.writeGlyph(w.probe(bTopRowsSingleRun) ? kCAcute : kCCaron);
            break;
        case 'D':
            if (w.probe(bHasThreeDarkRowBands))
                w.writeGlyph(kDStroke);
            break;
        case 'd':
            w.writeGlyph(kCAcute);
            break;
        default:
            break;
        }
    }
}

void fnQuindle_AddBosniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    if (!marksAbove(mask) || !glyphs || n < 1)
        return;
    FieldWalk w(fld, fieldRect, text, glyphs, n, mask, scale);
    for (int i = 0; i < n; ++i) {
        w.begin(i);
        const wchar_t c = w.letter();
        bool marked = false;
        if (c == 'C' || c == 'S' || c == 'Z') {
            if (w.hat3()) {
                w.writeGlyph(c == 'C' ? kCCaron : c == 'S' ? kSCaron : kZCaron);
                marked = true;
            } else if (c == 'C' && w.topMark(true)) {
                w.writeBoth(kCAcute);
                marked = true;
            }
        } else if (c == 'c' || c == 's' || c == 'z') {
            if (w.hat3()) {
                if (c == 'c')
                    w.writeGlyph(i == n - 1 ? kcAcute : kcCaron);
                else
                    w.writeGlyph(c == 's' ? ksCaron : kzCaron);
                marked = true;
            }
        }
        if (marked)
            continue;
        if (c == 'Z' && w.hasImage() && !w.probe(bIsThreeRunColumnProfileLoose))
            w.writeGlyph(w.csz());
        else if (c == 'D' && w.hasImage() && bHasLeftCrossbar(w.image(), &w.glyph()))
            w.writeGlyph(kDStroke);
    }
}

void fnQuindle_AddCzechTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                      CString enChars, AOI_OperationMasks& mask, float scale) {
    if (!glyphs || n < 1)
        return;
    LowerShortCapitals(text, glyphs, n, enChars.GetString());
    if (!marksAbove(mask))
        return;
    FieldWalk w(fld, fieldRect, text, glyphs, n, mask, scale);
    static constexpr wchar_t kMarkLetters[] = L"RrIiUEeAaCSYyNZzcTD";
    for (int i = 0; i < n; ++i) {
        w.begin(i);
        const wchar_t c = w.letter();
        const bool upperNeighbour = bIsUpperLatin(w.letterAt(i - 1)) || bIsUpperLatin(w.letterAt(i + 1));
        const bool fiveAsS = c == '5' && upperNeighbour;
        const bool lAsI = (c == 'l' && upperNeighbour) ||
                          (c == 'i' && i >= 1 && i <= n - 2 && bIsUpperLatin(w.letterAt(i - 1)) &&
                           bIsUpperLatin(w.letterAt(i + 1)));
        bool marked = false;
        bool settled = false;
        if (bIsCharInSet(kMarkLetters, c) || fiveAsS || lAsI) {
            if (c == 'I' || lAsI) {
                w.box.left -= 1;
                w.box.right += 3;
            }
            // Caron.
            if (w.hat3()) {
                marked = true;
                wchar_t r = 0;
                switch (c) {
                case 'C':
                    r = kCCaron;
                    break;
                case 'I':
                    r = kIAcute;
                    break;
                case 'c':
                    r = kcCaron;
                    break;
                case 'S':
                    r = kSCaron;
                    break;
                case 'Z':
                    r = kZCaron;
                    break;
                case 'z':
                    r = kzCaron;
                    break;
                case 'E':
                    r = kECaron;
                    break;
                case 'e':
                    r = keCaron;
                    break;
                case 'R':
                    r = kRCaron;
                    break;
                case 'r':
                    r = krCaron;
                    break;
                case 'N':
                    r = kNCaron;
                    break;
                case 'T':
                    r = kTCaron;
                    break;
                case 'D':
                    r = kDCaron;
                    break;
                default:
                    break;
                }
                if (fiveAsS)
                    r = kSCaron;
                if (r) {
                    w.writeBoth(r);
                    settled = true;
                }
            }
            // A mark at the letter's top.
            if (!settled && w.topMark(c == 'U')) {
                marked = true;
                wchar_t r = 0;
                switch (lAsI ? L'I' : c) {
                case 'R':
                    if (w.acuteStrict())
                        r = kRCaron;
                    break;
                case 'A':
                    r = kAAcute;
                    break;
                case 'a':
                    r = kaAcute;
                    break;
                case 'C':
                    r = kCAcute;
                    break;
                case 'E':
                    r = kEAcute;
                    break;
                case 'Y':
                    r = kYAcute;
                    break;
                case 'y':
                    r = kyAcute;
                    break;
                case 'U':
                    w.box.right += 4;
                    if (w.acuteStrict())
                        r = kUAcute;
                    break;
                case 'I':
                    r = kIAcute;
                    break;
                case 'z':
                    r = kzCaron;
                    break;
                case 'i':
                    if (w.acuteLoose())
                        r = kiAcute;
                    break;
                default:
                    break;
                }
                if (r) {
                    w.writeBoth(r);
                    settled = true;
                }
            }
            if (!settled && c == 'I' && w.acuteLoose()) {
                w.writeBoth(kIAcute);
                settled = true;
            }
            if (!settled && w.dotOrRing()) {
                marked = true;
                if (c == 'C')
                    w.writeBoth(kCAcute);
                else if (c == 'U')
                    w.writeBoth(kURing);
                else if (c == 'I')
                    w.writeBoth(kIAcute);
            }
        }
        if (marked || settled || !w.hasImage())
            continue;
        if (c == '2' && w.probe(bHasTwoLowDarkBands))
            w.writeBoth(kZCaron);
        else if (c == '6' && !w.probe(bIsBarredShapeWithInkAbove) &&
                 (bIsLatinLetter(w.letterAt(i - 1)) || bIsLatinLetter(w.letterAt(i + 1))))
            w.writeBoth(w.csz());
    }
}

void fnQuindle_AddSloveniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                         AOI_OperationMasks& mask, const wchar_t* enChars, float scale) {
    if (!glyphs || n < 1)
        return;
    LowerShortCapitalsInWords(text, glyphs, n, enChars);
    if (!marksAbove(mask))
        return;
    FieldWalk w(fld, fieldRect, text, glyphs, n, mask, scale);
    for (int i = 0; i < n; ++i) {
        w.begin(i);
        wchar_t c = w.letter();
        const bool hat = (c == 'C' || c == 'S' || c == 'Z' || c == 'c' || c == 's' || c == 'z') && w.hat3();
        if (hat && (c == 'C' || c == 'S' || c == 'Z')) {
            if (c == 'C')
                w.writeBoth(kCCaron);
            else if (c == 'Z')
                w.writeBoth(kZCaron);
            else if ((i > 0 && bIsLowerLatin(w.letterAt(i - 1))) ||
                     (i > 0 && i < n - 1 && bIsLowerLatin(w.letterAt(i + 1))))
                w.writeBoth(ksCaron);
            else
                w.writeBoth(kSCaron);
        }
        c = w.letter();
        if (!hat) {
            if (c == 'S') {
                if (w.topMark(true) || w.probe(bIsTopHeavyThreeRunProfile))
                    w.writeBoth(kSCaron);
            } else if (c == 'C') {
                if (w.topMark(true))
                    w.writeBoth(kCAcute);
                else if (w.hasImage() && !w.probe(bColumnsFavourTwoRuns))
                    w.writeBoth(kCCaron);
            }
        }
        c = w.letter();
        if (c == 'd' && w.acuteStrict())
            w.writeBoth(kCAcute);
        c = w.letter();
        if (c == 'c' || c == 's' || c == 'z') {
            if (hat)
                w.writeBoth(c == 'c' ? kcCaron : c == 's' ? ksCaron : kzCaron);
            else if (c == 'c' && w.acuteLoose())
                w.writeBoth(kcAcute);
        }
        c = w.letter();
        if (c == 'D' && w.probe(bHasThreeDarkRowBands))
            w.writeGlyph(kDStroke);
        else if (c == 'd' && w.probe(bHasThreeDarkRowBandsLoose))
            w.writeGlyph(kdStroke);
    }
}

void fnQuindle_AddSlovakiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                         AOI_OperationMasks& mask, const wchar_t* enChars, float scale) {
    if (!glyphs || n < 1)
        return;
    LowerShortCapitalsInWords(text, glyphs, n, enChars);
    if (!marksAbove(mask))
        return;
    FieldWalk w(fld, fieldRect, text, glyphs, n, mask, scale);
    for (int i = 0; i < n; ++i) {
        w.begin(i);
        const wchar_t c = w.letter();
        if (c == 'L' && i >= 1 && w.letterAt(i - 1) != ' ' &&
            (bIsLowerLatin(w.letterAt(i - 1)) || (i < n - 1 && bIsLowerLatin(w.letterAt(i + 1))))) {
            w.writeBoth(L'l');
            continue;
        }
        // The later rules read the letter as read and may overwrite an earlier result.
        switch (c) {
        case 'C':
        case 'D':
        case 'N':
        case 'S':
        case 'Z':
            if (w.hat3())
                w.writeGlyph(c == 'C'   ? kCCaron
                             : c == 'D' ? kDCaron
                             : c == 'N' ? kNCaron
                             : c == 'S' ? kSCaron
                                        : kZCaron);
            else if (c == 'S' && w.hasImage() && !w.probe(bIsThreeBarColumnProfile))
                w.writeGlyph(kSCaron);
            break;
        case 'c':
        case 'd':
        case 'n':
        case 's':
        case 'z':
            if (w.hat3())
                w.writeGlyph(c == 'c'   ? kcCaron
                             : c == 'd' ? kdCaron
                             : c == 'n' ? knCaron
                             : c == 's' ? ksCaron
                                        : kzCaron);
            break;
        default:
            break;
        }
        if ((c == 'A' || c == 'I' || c == 'Y') && w.topMark(true))
            w.writeGlyph(c == 'A' ? kAAcute : c == 'I' ? kIAcute : kYAcute);
        if (bIsCharInSet(L"ayetuos", c) && w.topMark(true)) {
            static constexpr wchar_t kFrom[] = L"ayetuos";
            static constexpr wchar_t kTo[] = {kaAcute, kyAcute, keAcute, ktCaron, kuAcute, koAcute, ksCaron};
            for (int k = 0; k < 7; ++k)
                if (kFrom[k] == c)
                    w.writeGlyph(kTo[k]);
        }
        if (c == 'i' && w.acuteLoose())
            w.writeGlyph(kiAcute);
        else if (c == 't' && w.acuteLoose())
            w.writeGlyph(ktCaron);
        else if (c == 'l' && w.acuteLoose())
            w.writeGlyph(klCaron);
        else if (c == 's' && w.dotOrRing())
            w.writeGlyph(ksCaron);
    }
}
