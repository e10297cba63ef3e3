// Vav, yod and final nun told apart by their bottoms against the base-line letters.
#include "ocr/HebrewFinalLetters.h"

#include "ocr/HebrewLetters.h"

namespace {

struct BaseCounts {
    int raised = 0; // base-line letters whose bottom lies lower than this one's
    int sunk = 0;   // base-line letters whose bottom lies higher
    int total = 0;
};

BaseCounts baseCounts(const OCR_RES* records, int count, int i) {
    BaseCounts c;
    for (int j = 0; j < count; ++j) {
        if (j == i || !HebrewLetterHas(records[j].code, kHebrewBase))
            continue;
        // The tolerance comes from the base-line letter's own height: rows 20 to 50 give d = 6, so
        // a letter ending at row 43 counts as raised and one ending at row 57 as sunk.
        const double d = (records[j].bottom - records[j].top) * 0.2;
        if (records[j].bottom - records[i].bottom > d)
            ++c.raised;
        if (records[i].bottom - records[j].bottom > d)
            ++c.sunk;
        ++c.total;
    }
    return c;
}

bool startsWord(const CString& text, int i) {
    return i == 0 || text.GetAt(i - 1) == L' ' || text.GetAt(i - 1) == L'-';
}

// Record and text change together, because startsWord reads the text while the counts read the
// record codes.
void setLetter(OCR_RES* records, CString& text, int i, wchar_t letter) {
    records[i].code = static_cast<uint16_t>(letter);
    text.SetAt(i, letter);
}

} // namespace

void FixHebrewFinalLetters(OCR_RES* records, int count, CString& text) {
    if (!records || count <= 0)
        return;
    for (int i = 1; i < count; ++i)
        if (records[i].code == kHebrewFinalNun && !startsWord(text, i))
            setLetter(records, text, i, kHebrewVav);

    for (int i = 0; i < count; ++i) {
        const wchar_t c = records[i].code;
        if (c != kHebrewFinalNun && c != kHebrewVav)
            continue;
        const BaseCounts n = baseCounts(records, count, i);
        if (c == kHebrewFinalNun) {
            // The counts were taken before either write, so the two tests are independent. Without
            // any base-line letter 0 <= 0 holds and the final nun becomes vav.
            if (n.sunk <= 0.5 * n.total)
                setLetter(records, text, i, kHebrewVav);
            if (n.raised > 0.5 * n.total)
                setLetter(records, text, i, kHebrewYod);
        } else {
            if (n.sunk > 0.5 * n.total && startsWord(text, i))
                setLetter(records, text, i, kHebrewFinalNun);
            // This test comes last and wins when both hold: of 10 base-line letters, 6 sunk and 4
            // raised, a vav that starts a word ends as yod.
            if (n.raised >= 0.4 * n.total)
                setLetter(records, text, i, kHebrewYod);
        }
    }
}
