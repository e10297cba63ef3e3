// Mark-to-letter passes of the caron languages: the diacritic tags over each glyph and, where the tags
// cannot decide, probes of the glyph's pixels on the field image turn the base letters the OCR engines
// return into Č, Ć, Š, Ž, Đ, Ď, Ň, Ř, Ť, Ě, the acute vowels and Ů.
#include "QuindleDiacritics.h"

#include "correction/MarkGlyphProbes.h"
#include "correction/MarkPassFrame.h"
#include "correction/MarkSearchGeometry.h"
#include "identify/AoiTable.h"
#include "identify/LastTemplateInfo.h"
#include "ocr/GlyphPredicates.h"

namespace {

constexpr wchar_t kCCaron = 0x010C, kcCaron = 0x010D, kCAcute = 0x0106, kcAcute = 0x0107;
constexpr wchar_t kSCaron = 0x0160, ksCaron = 0x0161, kZCaron = 0x017D, kzCaron = 0x017E;
constexpr wchar_t kDStroke = 0x0110, kdStroke = 0x0111, kRCaron = 0x0158, kURing = 0x016E;
constexpr wchar_t kAAcute = 0x00C1, kaAcute = 0x00E1, kEAcute = 0x00C9, kIAcute = 0x00CD;
constexpr wchar_t kiAcute = 0x00ED, kYAcute = 0x00DD, kyAcute = 0x00FD, kUAcute = 0x00DA;
constexpr wchar_t ktCaron = 0x0165, klCaron = 0x013E;

// The field image of area fld that the pixel probes read; without a usable one the probe rules are
// skipped.
class GlyphPixels {
public:
    // Only a pointer into g_aoiTable is kept, so the table entry and its image must stay in place
    // while the pass runs.
    explicit GlyphPixels(int fld) {
        if (fld >= 0 && fld < g_nAoiCount) {
            CImage& img = g_aoiTable[fld].fieldImage;
            if (img.GetBits() && img.GetBitCount() == 8 && img.GetWidth() > 0 && img.GetHeight() > 0)
                m_field = &img;
        }
    }

    // probe() answers false both for "no" and for "no image". A rule that acts on a negated probe
    // must therefore ask has() first, or a field without an image would have its letters
    // rewritten.
    bool has() const { return m_field != nullptr; }
    // Dereferences without a test, so call it only after has().
    CImage& image() const { return *m_field; }

    // A probe on the glyph's own box of the field image (false without an image).
    template <class Probe> bool probe(const MarkGlyph& g, Probe p) const {
        const OCR_RES& r = g.glyph();
        return m_field && p(*m_field, r.left, r.top, r.right, r.bottom);
    }
    // Ć, Č, Š, Ž or the glyph code, from the glyph's pixels.
    wchar_t csz(const MarkGlyph& g) const {
        // The record's own code goes in as the default letter, so an undecided glyph gets its code
        // back and writing the result changes nothing: an undecided 6 stays 6.
        const OCR_RES& r = g.glyph();
        if (!m_field)
            return static_cast<wchar_t>(r.code);
        return static_cast<wchar_t>(ClassifyCSZWithMark(*m_field, r.left, r.top, r.right, r.bottom, r.code));
    }

private:
    CImage* m_field = nullptr;
};

bool isOldTemplate() {
    // Find gives an index or -1, so a name that begins with the marker (index 0) counts too.
    return g_LastTemplateInfo.name.Find(L"_OLD_") >= 0;
}

} // namespace

// Works in two stages: the tags are asked about C, S, Z and z, then glyphs without a mark go
// through a switch on the letter that relies mostly on pixel probes. An old template skips the
// first stage, and its C and S are settled in the switch instead. Results go to the glyph record
// only, and the text keeps the letters as read.
void fnQuindle_AddCroatiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    // The empty field leaves here, before MeanCapitalHeight is handed the raw array.
    if (!f.passesGate(MarkGate::Above) || f.count() == 0)
        return;
    const bool old = isOldTemplate();
    // Measured once before any code is rewritten, so all E glyphs of the field meet the same
    // threshold.
    const float capitalHeight = MeanCapitalHeight(glyphs, n);
    const GlyphPixels px(fld);
    f.forEachGlyph([&](MarkGlyph& g) {
        const wchar_t c = g.letter();
        bool marked = false;
        if (!old && (c == 'C' || c == 'S' || c == 'Z' || c == 'z')) {
            if (g.hat3()) {
                marked = true;
                // A small z falls into the last branch as well and becomes the capital Ž.
                g.writeGlyph(c == 'C' ? kCCaron : c == 'S' ? kSCaron : kZCaron);
            } else if (g.topMark()) {
                marked = true;
                if (c == 'C')
                    g.writeGlyph(kCAcute);
                else if (c != 'S')
                    g.writeGlyph(kZCaron);
            } else if (g.dotOrRing()) {
                // A Z with only a dot or ring keeps its code, yet being marked it does not reach
                // the pixel rule for Z below. For C and S the mark makes no difference there,
                // since their cases act on old templates only.
                marked = true;
                if (c == 'C')
                    g.writeGlyph(kCAcute);
            }
        }
        if (marked)
            return;
        switch (c) {
        case '2':
            if (px.probe(g, bHasTwoLowDarkBands))
                g.writeGlyph(kZCaron);
            break;
        case '6':
            if (px.has() && !px.probe(g, bIsBarredShapeWithInkAbove))
                g.writeGlyph(px.csz(g));
            break;
        case 'C':
            if (!old)
                break;
            // The pixels come first: a mark grown together with the letter gives Ć when the top
            // rows hold a single run, else Č. Without an image the probe is false and the tags
            // decide.
            if (px.probe(g, bHasMergedTopMark))
                g.writeGlyph(px.probe(g, bTopRowsSingleRun) ? kCAcute : kCCaron);
            else if (g.hat3())
                g.writeGlyph(kCCaron);
            else if (g.topMark())
                g.writeGlyph(kCAcute);
            break;
        case 'E':
            // Both conditions are needed: the columns do not look like an E, and the box is taller
            // than the mean capital. With a mean of 30.0, a glyph from 22 to 52 (height 30) stays
            // E and one from 21 to 52 may change.
            if (px.has() && !px.probe(g, bHasEvenThreeRunColumns) &&
                static_cast<float>(g.glyph().bottom - g.glyph().top) > capitalHeight)
                g.writeGlyph(px.csz(g));
            break;
        case 'G':
            if (px.has() && !px.probe(g, bHasTwoThenThreeRunColumns))
                g.writeGlyph(kCCaron);
            break;
        case 'I':
            if (px.has() && !px.probe(g, bHasCentralStem))
                g.writeGlyph(px.csz(g));
            break;
        case 'S':
            if (!old)
                break;
            // The caron tag is asked only when the profile does look like an S or there is no
            // image. Once csz() has been called its answer stands, even if it is the unchanged
            // code.
            if (px.has() && !px.probe(g, bIsThreeBarColumnProfile))
                g.writeGlyph(px.csz(g));
            else if (g.hat3())
                g.writeGlyph(kSCaron);
            break;
        case 'Z':
            // Serves both template kinds. On a new template a Z arrives here only after the caron
            // question was answered no, so the second branch matters for old ones.
            if (px.has() && !px.probe(g, bIsThreeRunColumnProfileLoose))
                g.writeGlyph(px.csz(g));
            else if (g.hat3())
                g.writeGlyph(kZCaron);
            break;
        case 'M':
            if (px.has() && !px.probe(g, bLowerHalfTwoRuns))
                g.writeGlyph(px.csz(g));
            break;
        case 'A':
            if (px.has() && !px.probe(g, bBottomRowsTwoRuns))
                g.writeGlyph(px.csz(g));
            break;
        case 'B':
            // Without an image, or with few split columns, the B stands. Otherwise it is taken for
            // another letter: three dark row bands give Đ, and failing that the top rows choose
            // between Ć and Č.
            if (!px.has() || px.probe(g, bFewSplitColumns))
                break;
            if (px.probe(g, bHasThreeDarkRowBands))
                g.writeGlyph(kDStroke);
            else
                g.writeGlyph(px.probe(g, bTopRowsSingleRun) ? kCAcute : kCCaron);
            break;
        case 'D':
            if (px.probe(g, bHasThreeDarkRowBands))
                g.writeGlyph(kDStroke);
            break;
        case 'd':
            // No tag or pixel question is asked for this letter.
            g.writeGlyph(kCAcute);
            break;
        default:
            break;
        }
    });
}

void fnQuindle_AddBosniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    const GlyphPixels px(fld);
    f.forEachGlyph([&](MarkGlyph& g) {
        const wchar_t c = g.letter();
        bool marked = false;
        if (c == 'C' || c == 'S' || c == 'Z') {
            if (g.hat3()) {
                g.writeGlyph(c == 'C' ? kCCaron : c == 'S' ? kSCaron : kZCaron);
                marked = true;
            } else if (c == 'C' && g.topMark()) {
                // The one rule of this pass that changes the text along with the glyph record.
                g.writeBoth(kCAcute);
                marked = true;
            }
        } else if (c == 'c' || c == 's' || c == 'z') {
            if (g.hat3()) {
                // The place in the field picks the letter: in a field of five glyphs a c at index
                // 4 becomes ć, one at index 2 č. The end of a word inside the field does not
                // count, so a c before a space becomes č.
                if (c == 'c')
                    g.writeGlyph(g.index() == f.count() - 1 ? kcAcute : kcCaron);
                else
                    g.writeGlyph(c == 's' ? ksCaron : kzCaron);
                marked = true;
            }
        }
        if (marked)
            return;
        // Z arrives here only without a caron tag. The crossbar probe takes the glyph record
        // instead of four coordinates, so it is called directly and needs has() before image().
        if (c == 'Z' && px.has() && !px.probe(g, bIsThreeRunColumnProfileLoose))
            g.writeGlyph(px.csz(g));
        else if (c == 'D' && px.has() && bHasLeftCrossbar(px.image(), &g.glyph()))
            g.writeGlyph(kDStroke);
    });
}

void fnQuindle_AddCzechTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                      CString enChars, AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    // Runs before the gate, so the case of short capitals is corrected even in a field whose mask
    // asks for no marks above.
    f.lowerShortCapitals(enChars.GetString());
    if (!f.passesGate(MarkGate::Above))
        return;
    const GlyphPixels px(fld);
    static constexpr wchar_t kMarkLetters[] = L"RrIiUEeAaCSYyNZzcTD";
    f.forEachGlyph([&](MarkGlyph& g) {
        const int i = g.index();
        const wchar_t c = g.letter();
        // The walk runs left to right and writes into the text, so the left neighbour is the
        // letter as already rewritten and the right one is still as read. Beyond the field both
        // are 0.
        const bool upperNeighbour = bIsUpperLatin(g.neighbour(-1)) || bIsUpperLatin(g.neighbour(1));
        const bool fiveAsS = c == '5' && upperNeighbour;
        // An l needs one capital beside it, an i needs one on each side: in "KiM" the i is treated
        // as I, in "Kil" it is not.
        const bool lAsI =
            (c == 'l' && upperNeighbour) || (c == 'i' && i >= 1 && i <= f.count() - 2 &&
                                             bIsUpperLatin(g.neighbour(-1)) && bIsUpperLatin(g.neighbour(1)));
        bool marked = false;
        bool settled = false;
        if (bIsCharInSet(kMarkLetters, c) || fiveAsS || lAsI) {
            // Done before the first question, so every later question about this glyph sees the
            // box 1 pixel wider on the left and 3 on the right.
            if (c == 'I' || lAsI)
                g.widen(1, 3);
            // Caron.
            if (g.hat3()) {
                marked = true;
                wchar_t r = g.pick(L"CIcSZzEeRrNTD", L"ČÍčŠŽžĚěŘřŇŤĎ");
                if (fiveAsS)
                    r = kSCaron;
                if (r) {
                    g.writeBoth(r);
                    settled = true;
                }
            }
            // A mark at the letter's top; a single dot counts except over a U.
            if (!settled && (c == 'U' ? g.topMark() : g.topMarkWithDots())) {
                marked = true;
                wchar_t r = 0;
                switch (lAsI ? L'I' : c) {
                case 'R':
                    // Reached only after the caron question failed for this R, so an acute-shaped
                    // mark is accepted as its caron.
                    if (g.acuteStrict())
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
                    // The wider box also serves the ring question further down, which is asked
                    // when this acute test fails.
                    g.widen(0, 4);
                    if (g.acuteStrict())
                        r = kUAcute;
                    break;
                case 'I':
                    r = kIAcute;
                    break;
                case 'z':
                    r = kzCaron;
                    break;
                case 'i':
                    // The dot of an ordinary i satisfies the top-mark question by itself, so an
                    // acute must be confirmed before í is written.
                    if (g.acuteLoose())
                        r = kiAcute;
                    break;
                default:
                    break;
                }
                if (r) {
                    g.writeBoth(r);
                    settled = true;
                }
            }
            if (!settled && c == 'I' && g.acuteLoose()) {
                g.writeBoth(kIAcute);
                settled = true;
            }
            // Asked last, so a U with a confirmed acute is already Ú and only an unsettled one can
            // become Ů.
            if (!settled && g.dotOrRing()) {
                marked = true;
                if (c == 'C')
                    g.writeBoth(kCAcute);
                else if (c == 'U')
                    g.writeBoth(kURing);
                else if (c == 'I')
                    g.writeBoth(kIAcute);
            }
        }
        if (marked || settled || !px.has())
            return;
        // Neither digit is in kMarkLetters, so the pixels alone decide. The 6 also needs a Latin
        // letter beside it: it may change in "A6" but not in "461". The 2 has no such condition.
        if (c == '2' && px.probe(g, bHasTwoLowDarkBands))
            g.writeBoth(kZCaron);
        else if (c == '6' && !px.probe(g, bIsBarredShapeWithInkAbove) &&
                 (bIsLatinLetter(g.neighbour(-1)) || bIsLatinLetter(g.neighbour(1))))
            g.writeBoth(px.csz(g));
    });
}

// A chain of rules in which c is read again after each step that may write. Since writeBoth
// changes the text, a letter already turned into Č or Š no longer matches the later rules.
void fnQuindle_AddSloveniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                         AOI_OperationMasks& mask, const wchar_t* enChars, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.lowerShortCapitalsInWords(enChars);
    if (!f.passesGate(MarkGate::Above))
        return;
    const GlyphPixels px(fld);
    f.forEachGlyph([&](MarkGlyph& g) {
        const int i = g.index();
        const int last = f.count() - 1;
        wchar_t c = g.letter();
        // Asked once, for the letter as read, and reused by the small-letter rule below.
        const bool hat = (c == 'C' || c == 'S' || c == 'Z' || c == 'c' || c == 's' || c == 'z') && g.hat3();
        if (hat && (c == 'C' || c == 'S' || c == 'Z')) {
            // An S takes its case from its neighbours: after a small letter, or before one when it
            // is not the first glyph, it becomes š. "koS" gives š, while the S of "Sola" at index
            // 0 gives Š.
            if (c == 'C')
                g.writeBoth(kCCaron);
            else if (c == 'Z')
                g.writeBoth(kZCaron);
            else if ((i > 0 && bIsLowerLatin(g.neighbour(-1))) ||
                     (i > 0 && i < last && bIsLowerLatin(g.neighbour(1))))
                g.writeBoth(ksCaron);
            else
                g.writeBoth(kSCaron);
        }
        c = g.letter();
        if (!hat) {
            if (c == 'S') {
                if (g.topMark() || px.probe(g, bIsTopHeavyThreeRunProfile))
                    g.writeBoth(kSCaron);
            } else if (c == 'C') {
                // A mark at the top wins over the pixels. Without one, a C becomes Č only when an
                // image exists and its columns do not favour two runs.
                if (g.topMark())
                    g.writeBoth(kCAcute);
                else if (px.has() && !px.probe(g, bColumnsFavourTwoRuns))
                    g.writeBoth(kCCaron);
            }
        }
        c = g.letter();
        // Must come before the crossbar rule: a d with an acute is Ć from here on and is no longer
        // tested for đ.
        if (c == 'd' && g.acuteStrict())
            g.writeBoth(kCAcute);
        c = g.letter();
        if (c == 'c' || c == 's' || c == 'z') {
            if (hat)
                g.writeBoth(c == 'c' ? kcCaron : c == 's' ? ksCaron : kzCaron);
            else if (c == 'c' && g.acuteLoose())
                g.writeBoth(kcAcute);
        }
        c = g.letter();
        // The barred letters go into the glyph record only, and the text keeps D or d. The small
        // letter uses the looser band test.
        if (c == 'D' && px.probe(g, bHasThreeDarkRowBands))
            g.writeGlyph(kDStroke);
        else if (c == 'd' && px.probe(g, bHasThreeDarkRowBandsLoose))
            g.writeGlyph(kdStroke);
    });
}

void fnQuindle_AddSlovakiaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                         AOI_OperationMasks& mask, const wchar_t* enChars, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.lowerShortCapitalsInWords(enChars);
    if (!f.passesGate(MarkGate::Above))
        return;
    const GlyphPixels px(fld);
    f.forEachGlyph([&](MarkGlyph& g) {
        const int i = g.index();
        const wchar_t c = g.letter();
        // An L inside a word with a small letter on either side becomes l, as in "VeLa". The first
        // glyph and one after a space stay capital. The rule returns at once, so such an l is not
        // tested for ľ.
        if (c == 'L' && i >= 1 && g.neighbour(-1) != ' ' &&
            (bIsLowerLatin(g.neighbour(-1)) || (i < f.count() - 1 && bIsLowerLatin(g.neighbour(1))))) {
            g.writeBoth(L'l');
            return;
        }
        // The later rules read the letter as read and may overwrite an earlier result.
        if (const wchar_t r = g.pick(L"CDNSZcdnsz", L"ČĎŇŠŽčďňšž"); r) {
            // Only the capital S has a pixel fallback when the caron tag is missing; the other
            // letters keep their code here.
            if (g.hat3())
                g.writeGlyph(r);
            else if (c == 'S' && px.has() && !px.probe(g, bIsThreeBarColumnProfile))
                g.writeGlyph(kSCaron);
        }
        if ((c == 'A' || c == 'I' || c == 'Y') && g.topMark())
            g.writeGlyph(c == 'A' ? kAAcute : c == 'I' ? kIAcute : kYAcute);
        // The s and t of this list were also open to other rules: s gives š here as under the
        // caron above, and t gets one more try with the loose acute below.
        if (const wchar_t r = g.pick(L"ayetuos", L"áýéťúóš"); r && g.topMark())
            g.writeGlyph(r);
        // These letters do not get their result from the top-mark question alone: i and l depend
        // on the loose acute, and s can still become š through a dot or ring.
        if (c == 'i' && g.acuteLoose())
            g.writeGlyph(kiAcute);
        else if (c == 't' && g.acuteLoose())
            g.writeGlyph(ktCaron);
        else if (c == 'l' && g.acuteLoose())
            g.writeGlyph(klCaron);
        else if (c == 's' && g.dotOrRing())
            g.writeGlyph(ksCaron);
    });
}
