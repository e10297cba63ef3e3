// Mark-to-letter passes of the Baltic languages (Latvian, Lithuanian), Polish, and the Albanian and
// Kosovar letters; the caron languages of the Balkans and Central Europe have passes of their own.
#include "QuindleDiacritics.h"

#include "correction/MarkPassFrame.h"

// There is no gate here. Each rule tests its own side of the field first, so a field without marks
// above still gets its G, K, L and N checked. The two letter sets share no letter and hold
// capitals only, so small letters stay as read.
void fnQuindle_AddLatviaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.forEachGlyph([&f](MarkGlyph& g) {
        // The two strings pair by position: E, fifth in the first, gives Ē, fifth in the second.
        // One hat question serves both carons and macrons, because the letter already settles
        // which of them is possible.
        if (const wchar_t r = g.pick(L"CSZAEIU", L"ČŠŽĀĒĪŪ"); r && f.above() && g.hat3())
            g.writeBoth(r);
        if (const wchar_t r = g.pick(L"GKLN", L"ĢĶĻŅ"); r && f.below() && g.markBelow())
            g.writeBoth(r);
    });
}

// E and U belong to both the upper and the lower rules, so the side tests and the order of the
// steps matter for them. As in the Latvian pass, only capitals are listed.
void fnQuindle_AddLithuaniaTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                          AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    f.forEachGlyph([&f](MarkGlyph& g) {
        if (f.above()) {
            // The hat question also stands in for the dot of Ė and the macron of Ū, since neither
            // letter has a caron form in this table.
            if (const wchar_t r = g.pick(L"CSZEU", L"ČŠŽĖŪ"); r && g.hat3())
                g.writeBoth(r);
            // A second chance for E: a mark that fails the hat question but passes as a dot or
            // ring still gives Ė.
            if (g.is('E') && g.dotOrRing())
                g.writeBoth(L'Ė');
        }
        if (const wchar_t r = g.pick(L"AEIU", L"ĄĘĮŲ"); r && f.below()) {
            // A narrow I seldom shares 4 columns with its ogonek, which the strict question does not ask.
            if (g.is('I') ? g.markBelowStrict() : g.markBelow())
                g.writeBoth(r);
        }
    });
}

// The unnamed character-set parameter is accepted but never read, so the set has no influence on
// the letters written.
void fnQuindle_AddPolandTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, const wchar_t*, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Either))
        return;
    // Every question is asked whichever of the two bits is set.
    f.forEachGlyph([](MarkGlyph& g) {
        // The tail is asked before the dots, so an A that would pass both questions becomes Ą, not
        // Ä.
        if (g.isEither('A')) {
            if (g.markBelow())
                g.writeBoth(g.pick(L"Aa", L"Ąą"));
            else if (g.twoDots())
                g.writeBoth(g.pick(L"Aa", L"Ää"));
        }
        if (g.isEither('E') && g.markBelow())
            g.writeBoth(g.pick(L"Ee", L"Ęę"));
        if (g.isEither('O')) {
            // The capital's box is moved before any O question, so all the questions below work on
            // the moved box. A small o keeps its own.
            if (g.is('O'))
                g.shift(-1);
            // Acute, dot and hat all lead to Ó. The question for any mark at all comes last in the
            // chain, so Ö is what remains for a mark that none of the others accepted.
            if (g.acuteStrict() || g.dotOrRing() || g.hat3())
                g.writeBoth(g.pick(L"Oo", L"Óó"));
            else if (g.markBelow()) // an O with a tail below is a Q
                g.writeBoth(L'Q');
            else if (g.anyMark())
                g.writeBoth(g.pick(L"Oo", L"Öö"));
        }
        if (g.isEither('N') && (g.acuteLoose() || g.dotOrRing()))
            g.writeBoth(g.pick(L"Nn", L"Ńń"));
        if (g.isEither('S')) {
            if (g.acuteStrict() || g.dotOrRing())
                g.writeBoth(g.pick(L"Ss", L"Śś"));
            if (g.is('S') && (g.grave(L'S') || g.hat3()))
                g.writeBoth(L'Š');
        }
        // Here a dot and an acute mean different letters, so the dot is asked first and the acute
        // only when it fails. A small z has no acute rule and can become ż or stay z.
        if (g.isEither('Z')) {
            if (g.dotOrRing())
                g.writeBoth(g.pick(L"Zz", L"Żż"));
            else if (g.is('Z') && g.acuteLoose())
                g.writeBoth(L'Ź');
        }
        // C has no dotted form in this table, so a dot is read as a short acute and both answers
        // give Ć. The N rule above works the same way.
        if (g.isEither('C') && (g.dotOrRing() || g.acuteLoose()))
            g.writeBoth(g.pick(L"Cc", L"Ćć"));
    });
}

void fnQuindle_AddAlbaniaChars_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                         CString, AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    if (!f.passesGate(MarkGate::Either))
        return;
    f.forEachGlyph([](MarkGlyph& g) {
        if (g.isEither('E') && g.twoDots())
            g.writeBoth(g.pick(L"Ee", L"Ëë"));
        if (g.isEither('C') && g.markBelow())
            g.writeBoth(g.pick(L"Cc", L"Çç"));
    });
}

void fnQuindle_AddKosovoTags_2_Results(int fld, RECT& fieldRect, CString& text, OCR_RES* glyphs, int n,
                                       AOI_OperationMasks& mask, float scale) {
    MarkPassField f(fld, fieldRect, text, glyphs, n, mask, scale);
    // Glyph only: the text keeps the base letters.
    f.forEachGlyph([&f](MarkGlyph& g) {
        // Picking from two equal strings is a membership test: the result is nonzero just for S,
        // s, E, e and C.
        if (f.above() && g.pick(L"SsEeC", L"SsEeC")) {
            // The first question that says yes closes the chain. A C under a hat has no entry in
            // the inner table, so nothing is written and the Ć question below is not asked.
            if (g.hat3()) {
                if (const wchar_t r = g.pick(L"SsEe", L"ŠšËë"))
                    g.writeGlyph(r);
            } else if (g.topMark()) {
                // Only the capitals C and E have an entry. A small e that gets here is left as
                // read, and its two dots are not asked about.
                if (const wchar_t r = g.pick(L"CE", L"ĆË"))
                    g.writeGlyph(r);
            } else if (const wchar_t r = g.pick(L"Ee", L"Ëë"); r && g.twoDots()) {
                g.writeGlyph(r);
            }
        }
        // This runs after the upper marks, so a C that passes it ends as Ç even if Ć was written
        // just before.
        if (f.below() && g.is('C') && g.markBelow())
            g.writeGlyph(L'Ç');
    });
}
