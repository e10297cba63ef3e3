// Mark-to-letter passes of the Romance languages (French, Belgian, Italian, Spanish, Portuguese,
// Romanian), of the Spanish-named cards of Mexico and the Philippines, of the general European and
// operator cards, and the two exports of the family that do nothing.
#include "QuindleDiacritics.h"

#include "correction/MarkPassFrame.h"
#include "ocr/GlyphPredicates.h"

#include <cmath>

namespace {

// France and Belgium differ in three places: Belgium wants a circumflex besides the spanning mark of an
// i, asks the E's acute with the area's reference size and has no dot-or-ring question for the E.
struct FrenchRules {
    bool smallIWantsCircumflex;
    // When true, the acute question for E receives the glyph's reference size, otherwise -1.
    bool acuteBySize;
    // When true, an E that fails the acute question still becomes É if it carries a dot or ring.
    bool dotForAcute;
};

// Shared body of the French and Belgian passes, which differ only in the rules handed in. Letters
// are tried in the order A, I, E, O, and nothing is written when the gate for marks above refuses
// the field.
void runFrenchPass(MarkPassField& f, const FrenchRules& r) {
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([&](MarkGlyph& g) {
        bool marked = false;
        if (g.isEither('A')) {
            // The table has no Á, so a mark read as either grave or acute gives À. The circumflex
            // is asked only when both fail.
            if (g.graveOfLetter() || g.acuteStrict()) {
                g.writeBoth(g.pick(L"Aa", L"Àà"));
                marked = true;
            } else if (g.hat3()) {
                g.writeBoth(g.pick(L"Aa", L"Ââ"));
                marked = true;
            }
        }
        if (g.isEither('I')) {
            if (g.touchingTwoDots()) {
                // Ï goes to the glyph alone and the text keeps the plain I, unlike Î below, which
                // goes to both.
                g.writeGlyph(g.pick(L"Ii", L"Ïï"));
                marked = true;
            } else if (!marked && g.spanningMark()) {
                // A Belgian i keeps its dot, the spanning mark alone being no proof of a circumflex.
                if (!(r.smallIWantsCircumflex && g.is('i')) || g.hat9())
                    g.writeBoth(g.pick(L"Ii", L"Îî"));
                marked = true;
            }
        }
        if (g.isEither('E')) {
            // Two dots come before every other E question, so an E that passes here is never tried
            // for an acute or a circumflex.
            if (g.twoDots()) {
                // A small e is settled at once as ë. A capital is asked again for a grave and
                // becomes È if it has one, otherwise Ë.
                g.writeBoth(g.is('e') ? L'ë' : (g.graveOfLetter() ? L'È' : L'Ë'));
            } else if (!marked) {
                if (g.graveOfLetter()) {
                    g.writeBoth(g.pick(L"Ee", L"Èè"));
                } else {
                    // The grave was asked on the box as it stood. Widening comes after it and so
                    // affects only the acute, dot and hat questions that follow.
                    g.widen(2);
                    // With the French rules this is the acute question with -1, or else a dot or
                    // ring. With the Belgian rules it is the acute question with the reference
                    // size alone.
                    const bool acute = g.acuteStrict(r.acuteBySize ? g.referenceSize() : -1.0f) ||
                                       (r.dotForAcute && g.dotOrRing());
                    if (acute)
                        g.writeBoth(g.pick(L"Ee", L"Éé"));
                    else if (g.hat3())
                        g.writeBoth(g.pick(L"Ee", L"Êê"));
                }
            }
        }
        if (g.is('O') && g.hat9())
            g.writeBoth(L'Ô');
    });
}

// The rules of the Portuguese pass, after the prologue.
void portugueseGlyph(MarkGlyph& g, const wchar_t* enChars) {
    // The l and 0 rules come first and rest on neighbouring letters, not on marks, so they apply
    // whichever mark sides the field has. The mark rules after them test their own side.
    MarkPassField& f = g.field();
    const int i = g.index(), n = f.count();
    // Zero stands for a missing neighbour at either end of the field.
    const wchar_t before = i > 0 ? f.letter(i - 1) : 0;
    const wchar_t after = i + 1 < n ? f.letter(i + 1) : 0;
    // A small l with no small letter beside it is taken for a capital I. In "SlLVA" both
    // neighbours are capitals, so it becomes "SILVA"; in "Silva" the i before it keeps the l.
    if (g.is('l')) {
        bool besideSmall = bIsLowerLatin(before);
        if (bIsLowerLatin(after)) {
            if (i > 0) {
                besideSmall = true;
            } else {
                // At the start of the field a small letter after it counts only in a field without
                // capitals.
                bool anyCapital = false;
                // Any capital in the field, however far away, decides this case. "lvo SILVA"
                // contains capitals, so its first letter becomes I, while "lopes" has none and
                // keeps its l.
                const CString& t = f.text();
                for (int k = 0; k < t.GetLength() && !anyCapital; ++k)
                    anyCapital = bIsUpperLatin(t.GetAt(k));
                besideSmall = besideSmall || !anyCapital;
            }
        }
        if (!besideSmall)
            g.writeBoth(L'I');
    }
    if (g.is('0')) {
        // The index is checked before the glyph code at that index is read, which keeps the first
        // and last glyphs from reading outside the field. The code is consulted as well as the
        // letter, so a national capital counts too.
        auto capital = [&](int j, wchar_t c) {
            return j >= 0 && j < n && c != ' ' && (bIsUpperLatin(c) || bIsUpperNational(f.code(j)));
        };
        // A zero becomes O when a capital stands on at least one side, no digit on either, and the
        // field's character set allows O. "J0SE" gives "JOSE", but in "A01" the following 1 keeps
        // the zero.
        if ((capital(i - 1, before) || capital(i + 1, after)) && !bIsDigit(before) && !bIsDigit(after) &&
            bIsCharInSet(enChars, 'O'))
            g.writeBoth(L'O');
    }
    // The acute is asked first because any other mark on an A is read as a tilde. With the order
    // reversed, an acute could end as Ã.
    if (f.above() && g.isEither('A')) {
        if (g.acuteLoose())
            g.writeBoth(g.pick(L"Aa", L"Áá"));
        else if (g.anyMark())
            g.writeBoth(g.pick(L"Aa", L"Ãã"));
    }
    if (f.below() && g.isEither('C') && g.markBelow())
        g.writeBoth(g.pick(L"Cc", L"Çç"));
    if (f.above() && g.isEither('E')) {
        // The box is widened before both questions, so the acute and the hat are looked for over
        // the same wider area.
        g.widenClamped(3);
        if (g.acuteStrict())
            g.writeBoth(g.pick(L"Ee", L"Éé"));
        else if (g.hat3())
            g.writeBoth(g.pick(L"Ee", L"Êê"));
    }
    if (f.above() && g.isEither('U')) {
        g.widenClamped(3);
        if (g.acuteStrict() || g.dotOrRing())
            g.writeBoth(g.pick(L"Uu", L"Úú"));
    }
    if (g.isEither('O')) {
        // The box is saved before widening because the last O question, the one for Õ, is asked on
        // the original width.
        const RECT unwidened = g.box();
        g.widenClamped(3);
        if (f.above() && (g.acuteStrict() || g.dotOrRing())) {
            g.writeBoth(g.pick(L"Oo", L"Óó"));
            // Leaving here keeps an Ó from being tried for Q, so a mark above wins over a tail
            // below.
            return;
        }
        // An O with a tail below and no mark above is a Q.
        if (g.markBelow())
            g.writeBoth(L'Q');
        else if (g.is('O') && f.above() && g.anyMarkOn(unwidened))
            g.writeBoth(L'Õ');
    }
    if (f.above() && g.is('I') && (g.acuteLoose(g.referenceSize()) || g.dotOrRing() || g.anyMark()))
        g.writeBoth(L'Í');
}

} // namespace

void fnQuindle_AddFranceTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    // The values fill the fields in declaration order, so reordering the struct would silently
    // change both passes. France takes a spanning mark alone for î and accepts a dot as an acute.
    runFrenchPass(f, {false, false, true});
}

void fnQuindle_AddBelgicTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    runFrenchPass(f, {true, true, false});
}

void fnQuindle_AddItalyTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                      AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        // Only the capital A is widened, and this must come before the grave and acute questions
        // that use the box.
        if (g.is('A'))
            g.widen(2);
        // The grave is tried first for every vowel and the acute only when it fails, so a mark
        // that would pass both gives the grave letter.
        if (const wchar_t r = g.pick(L"aeiouAEIOU", L"àèìòùÀÈÌÒÙ"); r && g.graveOfCode())
            g.writeBoth(r);
        else if (const wchar_t a = g.pick(L"aeiouAEIOU", L"áéíóúÁÉÍÓÚ"); a && g.acuteStrict())
            g.writeBoth(a);
    });
}

void fnQuindle_AddSpainTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                      AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        // A capital A is widened by 1 and 4, a capital E or O by 0 and 4. Small letters, U and N
        // are asked on the box they came with.
        if (g.is('E') || g.is('O') || g.is('A'))
            g.widen(g.is('A') ? 1 : 0, 4);
        if (g.isEither('N') && g.anyMark())
            g.writeBoth(g.pick(L"Nn", L"Ññ"));
        // A small u is left alone.
        if (const wchar_t r = g.pick(L"EeOoAaU", L"ÉéÓóÁáÚ"); r) {
            // The acute takes precedence. Only E has a second choice, È; an O, A or U without an
            // acute stays as read.
            if (g.acuteStrict())
                g.writeBoth(r);
            else if (g.isEither('E') && g.graveOfLetter())
                g.writeBoth(g.pick(L"Ee", L"Èè"));
        }
    });
}

void fnQuindle_AddPortugalTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                         AOI_OperationMasks& mask, const wchar_t* enChars, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    // Capitals are lowered across the whole field before the glyph loop, because the l and 0 rules
    // judge a glyph by the case of its neighbours. There is no gate, since those two rules need no
    // marks.
    f.lowerShortCapitals(enChars);
    f.forEachGlyph([enChars](MarkGlyph& g) { portugueseGlyph(g, enChars); });
}

void fnQuindle_AddRomaniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, const wchar_t* enChars, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.lowerShortCapitals(enChars);
    f.forEachGlyph([&f, enChars](MarkGlyph& g) {
        if (g.is('L') && bIsCharInSet(enChars, 'l')) {
            // A glyph more than two and a half times as tall as wide is the small l.
            const OCR_RES& r = f.glyph(g.index());
            // The edges are inclusive, hence the added 1: left 100 and right 109 make a width of
            // 10. The limit is then 25, so a height of 26 gives l and a height of 25 stays L.
            const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
            if (static_cast<int>(std::floor(2.5 * w)) < h) {
                g.writeBoth(L'l');
                // This ends the work on this glyph only; the loop goes on with the next one.
                return;
            }
        }
        // The digit 1 is let in because a narrow i may be read as one. Under a circumflex it
        // becomes î, otherwise it stays 1.
        if (g.is('A') || g.is('a') || g.is('I') || g.is('i') || g.is('1')) {
            if (!g.is('A') && !g.is('I'))
                g.widen(2);
            // A tries the first hat question for Ă, and the second for Â only if that fails. I, i
            // and 1 go straight to the second.
            if (g.isEither('A') && g.hat3())
                g.writeBoth(g.pick(L"Aa", L"Ăă"));
            else if (g.hat9())
                g.writeBoth(g.pick(L"AaIi1", L"ÂâÎîî"));
        }
        // Only the glyph receives the cedilla letter; the text keeps S or T.
        if (const wchar_t r = g.pick(L"SsTt", L"ŞşŢţ"); r && g.markBelow(g.referenceSize()))
            g.writeGlyph(r);
    });
}

void fnQuindle_AddMexicoTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.isEither('N') && g.anyMark())
            g.writeBoth(g.pick(L"Nn", L"Ññ"));
    });
}

void fnQuindle_AddPhilippinesTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                            AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        // The capital's box is moved by 3 before the tilde question. This is the one difference
        // from the Mexican pass.
        if (g.is('N'))
            g.shift(3);
        if (g.isEither('N') && g.anyMark())
            g.writeBoth(g.pick(L"Nn", L"Ññ"));
    });
}

void fnQuindle_AddGeneralTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                        AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Either))
        return;
    f.forEachGlyph([&f](MarkGlyph& g) {
        // The gate lets a field through for either side, so each side is tested again here. A
        // field with marks below only is never asked about hats, acutes or dots.
        if (f.above()) {
            if (g.is('O') && g.hat9())
                g.writeBoth(L'Ô');
            if (g.is('C') && g.hat3())
                g.writeBoth(L'Č');
            if (g.is('U') && g.acuteStrict())
                g.writeBoth(L'Ú');
            // The two-dot rule covers small letters as well, unlike the other rules of this pass,
            // which look at capitals.
            if (const wchar_t r = g.pick(L"OoAa", L"ÖöÄä"); r && g.twoDots())
                g.writeBoth(r);
        }
        if (f.below() && g.is('C') && g.markBelow())
            g.writeBoth(L'Ç');
    });
}

void fnQuindle_AddT_Mobile_Tags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                          AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Above))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        if (!g.is('C'))
            return;
        // The hat is asked first, and the more general top mark gives Ć only when no hat was
        // found.
        if (g.hat3())
            g.writeBoth(L'Č');
        else if (g.topMark())
            g.writeBoth(L'Ć');
    });
}

// Text and glyphs come back exactly as they were passed in.
void fnQuindle_SetFranceNames(int, wchar_t*, CString&, OCR_RES*, int) {}

void fnQuindle_AddFld_Diacritics(int, int, int, RECT, CString&, OCR_RES*, int, CString, AOI_OperationMasks) {}
