// Mark-to-letter passes of the umlaut languages: German, Swiss, Austrian, Dutch, Swedish and Finnish,
// Norwegian and Danish, Icelandic, Estonian, Hungarian and Turkish. Besides two dots, several read an
// umlaut from the height of a capital over its neighbours (the engine often drops the dots but keeps the
// taller box).
#include "QuindleDiacritics.h"

#include "correction/MarkPassFrame.h"

#include <cwchar>

namespace {

constexpr wchar_t kUmlautFrom[] = L"AOUE";
constexpr wchar_t kUmlautTo[] = L"ÄÖÜË";

// Ä, Ö, Ü (Ë) of the letter in either case, 0 for another letter.
wchar_t umlautCapital(const MarkGlyph& g) {
    const wchar_t c = g.letter();
    const wchar_t upper = MarkGlyph::isLowerCode(c) ? static_cast<wchar_t>(c - 32) : c;
    for (int k = 0; kUmlautFrom[k]; ++k)
        if (kUmlautFrom[k] == upper)
            return kUmlautTo[k];
    return 0;
}

// The letter's case applied to a Latin-1 capital.
wchar_t withLetterCase(const MarkGlyph& g, wchar_t upperResult) {
    return g.isSmall() ? static_cast<wchar_t>(MarkGlyph::smallOf(upperResult)) : upperResult;
}

bool capitalTallerThanNeighbours(const MarkGlyph& g, TallCapitalForm form) {
    return !MarkGlyph::isLowerCode(g.code()) && g.isTallCapital(form);
}

// The German-language umlaut step shared by the Swiss, Austrian and German passes: an A, O or U under two
// dots (or, where `dotCounts`, a dot or ring), or a capital taller than its neighbours. Answers whether
// it wrote a letter.
bool germanUmlaut(MarkGlyph& g, bool dotCounts) {
    if (!(g.isEither('A') || g.isEither('O') || g.isEither('U')))
        return false;
    if (g.twoDots() || (dotCounts && g.dotOrRing()) ||
        capitalTallerThanNeighbours(g, TallCapitalForm::Pair)) {
        g.writeBoth(g.umlautWithCase(umlautCapital(g)));
        return true;
    }
    return false;
}

// The prologue of the Austrian and German passes: the authority field keeps its capitals as read.
void lowerCapitalsUnlessAuthority(MarkPassField& f, const wchar_t* enChars, const wchar_t* fldName) {
    if (fldName && (std::wcscmp(fldName, L"Autority1") == 0 || std::wcscmp(fldName, L"Authority") == 0))
        return;
    f.lowerShortCapitalsInWords(enChars);
}

void runGermanPass(MarkPassField& f, const wchar_t* enChars, const wchar_t* fldName, bool german) {
    if (!f.passesGate(MarkGate::Above))
        return;
    lowerCapitalsUnlessAuthority(f, enChars, fldName);
    f.forEachGlyph([german](MarkGlyph& g) {
        if (!germanUmlaut(g, german) && german && g.isEither('O') && g.acuteLoose())
            g.writeBoth(L'Ó');
    });
}

bool isNorwegianCapitalSet(const CString& enChars) {
    static const wchar_t* const kSets[] = {L"0ABCDEFGHIJKLMNOPQRSTUVWXYZ ", L"&0ABCDEFGHIJKLMNOPQRSTUVWXYZ ",
                                           L"&0ABCDEFGHIJKLMNOPQRSTUVWXYZ- "};
    for (const wchar_t* s : kSets)
        if (std::wcscmp(enChars.GetString(), s) == 0)
            return true;
    return false;
}

} // namespace

void fnQuindle_AddSwissTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                      AOI_OperationMasks& mask, float scale, const wchar_t*, wchar_t*) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.isEither('E')) {
            if (g.graveOfCode()) {
                g.writeBoth(g.pick(L"Ee", L"Èè"));
            } else {
                if (g.is('e'))
                    g.widen(1, 0);
                if (g.acuteStrict())
                    g.writeBoth(g.pick(L"Ee", L"Éé"));
            }
        }
        germanUmlaut(g, true);
    });
}

void fnQuindle_AddAustriaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale, const wchar_t* enChars,
                                        wchar_t* fldName) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    runGermanPass(f, enChars, fldName, false);
}

void fnQuindle_AddGETags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                   AOI_OperationMasks& mask, float scale, const wchar_t* enChars,
                                   wchar_t* fldName) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    runGermanPass(f, enChars, fldName, true);
}

void fnQuindle_AddHollandTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale, const wchar_t* enChars) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Either))
        return;
    f.lowerShortCapitalsInWords(enChars);
    f.forEachGlyph([&f](MarkGlyph& g) {
        if (f.above()) {
            if ((g.isEither('E') || g.isEither('O') || g.isEither('U')) &&
                (g.twoDots() || capitalTallerThanNeighbours(g, TallCapitalForm::Pair)))
                g.writeBoth(g.umlautWithCase(umlautCapital(g)));
            if (g.isEither('E')) {
                if (g.acuteLoose())
                    g.writeGlyph(g.pick(L"Ee", L"Éé"));
            } else if (g.isEither('C') && g.hat3()) {
                g.writeGlyph(g.pick(L"Cc", L"Čč"));
            }
        }
        if (const wchar_t r = g.pick(L"SsCc", L"ŞşÇç"); r && f.below() && g.markBelow())
            g.writeGlyph(r);
    });
}

void fnQuindle_AddSwidenTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.forEachGlyph([](MarkGlyph& g) {
        const wchar_t umlaut = umlautCapital(g);
        if (!umlaut)
            return;
        if (g.twoDots()) {
            g.writeBoth(withLetterCase(g, umlaut));
        } else if (g.dotOrRing()) {
            const wchar_t r = g.isEither('A') ? (g.ring() ? L'Å' : L'Ä') : g.isEither('E') ? L'É' : umlaut;
            g.writeBoth(withLetterCase(g, r));
        } else {
            // Without a mark a capital taller than its neighbours: A is taken for Å, an E stays E.
            if (capitalTallerThanNeighbours(g, TallCapitalForm::Swedish) && !g.isEither('E'))
                g.writeBoth(withLetterCase(g, g.isEither('A') ? L'Å' : umlaut));
            if (g.is('E') && g.topMark())
                g.writeBoth(L'É');
        }
    });
}

void fnQuindle_AddNorwayChars_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        CString enChars, AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    // In these capital sets a 0 read among the letters is the slashed Ø, which the engine returns as 0.
    if (isNorwegianCapitalSet(enChars))
        for (int i = 0; i < f.count(); ++i)
            if (f.letter(i) == '0')
                f.writeBoth(i, L'Ø');
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.isEither('A') && g.dotOrRing())
            g.writeBoth(g.pick(L"Aa", L"Åå"));
        else if (g.isEither('O') && g.twoDots())
            g.writeBoth(g.pick(L"Oo", L"Öö"));
    });
}

void fnQuindle_AddIslandTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale, const wchar_t*) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        bool done = false;
        if (g.is('o') || g.is('y'))
            g.widen(1);
        else if (g.is('u'))
            g.shift(-1);
        if (const wchar_t r = g.pick(L"AEOUYaeouy", L"ÁÉÓÚÝáéóúý"); r && g.acuteStrict()) {
            done = g.isEither('O');
            g.writeBoth(r);
        }
        if (g.isEither('I') && g.acuteLoose()) {
            done = done || g.is('I');
            g.writeBoth(g.pick(L"Ii", L"Íí"));
        }
        if (!done && g.isEither('O') && g.twoDots()) {
            done = g.is('o');
            g.writeBoth(g.pick(L"Oo", L"Öö"));
        }
        if (const wchar_t r = g.pick(L"oIu", L"óÍú"); !done && r && g.dotOrRing())
            g.writeBoth(r);
    });
}

void fnQuindle_AddEstoniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    // Glyph only: the text keeps the base letters, so each step reads the letter as the engine gave it.
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.isEither('S') || g.isEither('Z') || g.isEither('O')) {
            if (g.hat3()) {
                // A small o under a hat is left as read.
                if (!g.is('o'))
                    g.writeGlyph(g.pick(L"SsZzO", L"ŠšŽžÕ"));
                return;
            }
        }
        if (const wchar_t r = g.pick(L"AaOoUu", L"ÄäÖöÜü"); r && g.twoDots()) {
            g.writeGlyph(r);
            return;
        }
        if (g.isEither('O') && g.anyMark())
            g.writeGlyph(g.pick(L"Oo", L"Õõ"));
    });
}

void fnQuindle_AddHungaryTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale, const wchar_t*) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.is('O'))
            g.shift(-1);
        if (const wchar_t r = g.pick(L"AaEeOoUu", L"ÁáÉéÓóÚú"); r && (g.acuteStrict() || g.dotOrRing()))
            g.writeBoth(r);
        else if (g.is('O') && g.twoDots())
            g.writeBoth(L'Ö');
    });
}

void fnQuindle_AddTurkeyTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.isEither('G') && (g.hat3() || g.twoDots()))
            g.writeGlyph(g.pick(L"Gg", L"Ğğ"));
        if (const wchar_t r = g.pick(L"SsCc", L"ŞşÇç"); r && g.markBelow())
            g.writeGlyph(r);
        if ((g.isEither('O') || g.isEither('U')) &&
            (g.twoDots() || capitalTallerThanNeighbours(g, TallCapitalForm::Turkish)))
            g.writeBoth(withLetterCase(g, umlautCapital(g)));
        // A dotted capital I comes back as I, or as T when its dot joins the top of the stem.
        if ((g.isEither('I') || g.isEither('T')) && g.dotOrRing()) {
            const bool t = g.isEither('T');
            g.writeGlyph(L'İ');
            if (t)
                g.writeText(L'I');
        }
    });
}
