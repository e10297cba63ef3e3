// The structure of a machine-readable line used to settle what an engine reads ambiguously: the fields of
// the three zone formats (two lines of 44, two of 36, three of 30 characters), where only digits stand
// (dates, check digits), where only letters and fillers (names, issuing state, nationality), and the
// check digits (weights 7, 3, 1 over digits, letters A = 10 ... Z = 35 and fillers 0), which choose
// between a letter and the digit it is taken for (0/O, 1/I, 5/S, 8/B, 2/Z, 6/G) where a check fails.
#include "documents/MrzLines.h"

#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kTwinLetters[] = L"OIZSBGDQ";
constexpr wchar_t kTwinDigits[] = L"01258600";

wchar_t digitOf(wchar_t c) {
    const wchar_t* p = std::wcschr(kTwinLetters, c);
    return c && p ? kTwinDigits[p - kTwinLetters] : c;
}

wchar_t letterOf(wchar_t c) {
    // The first letter whose twin is c (0 is 'O', not 'D' or 'Q').
    for (int i = 0; kTwinDigits[i]; ++i)
        if (kTwinDigits[i] == c)
            return kTwinLetters[i];
    return c;
}

int valueOf(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    return 0;
}

// The check digit of text[from .. from + n - 1].
wchar_t checkDigit(const CString& text, int from, int n) {
    static constexpr int kWeights[3] = {7, 3, 1};
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += valueOf(text[from + i]) * kWeights[i % 3];
    return static_cast<wchar_t>(L'0' + sum % 10);
}

enum class Kind { Digits, Letters, Free };

struct Field {
    int from, length;
    Kind kind;
    int check; // position of the field's check digit, -1 for none
};

void forceKind(CString& text, const Field& f) {
    for (int i = f.from; i < f.from + f.length; ++i) {
        const wchar_t c = text[i];
        if (c == L'<')
            continue;
        const wchar_t settled = f.kind == Kind::Digits ? digitOf(c) : f.kind == Kind::Letters ? letterOf(c) : c;
        if (settled != c)
            text.SetAt(i, settled);
    }
}

// A free field (document or personal number) whose check digit fails: the one change of a letter to its
// digit twin, or of a digit to its letter twin, that makes it hold is taken when it is the only one.
void settleByCheck(CString& text, const Field& f) {
    if (f.check < 0 || text[f.check] == L'<' || checkDigit(text, f.from, f.length) == text[f.check])
        return;
    int found = -1;
    wchar_t with = 0;
    for (int i = f.from; i < f.from + f.length; ++i) {
        const wchar_t c = text[i];
        const wchar_t twin = c >= L'0' && c <= L'9' ? letterOf(c) : digitOf(c);
        if (twin == c)
            continue;
        text.SetAt(i, twin);
        const bool holds = checkDigit(text, f.from, f.length) == text[f.check];
        text.SetAt(i, c);
        if (holds) {
            if (found >= 0)
                return;
            found = i;
            with = twin;
        }
    }
    if (found >= 0)
        text.SetAt(found, with);
}

bool mostlyDigits(const CString& text, int from, int n) {
    int digits = 0;
    for (int i = from; i < from + n; ++i)
        digits += (text[i] >= L'0' && text[i] <= L'9') || (text[i] && std::wcschr(kTwinLetters, text[i]));
    return 2 * digits > n && !(text[from] == L'<' && text[from + 1] == L'<');
}

// The fields of the line, by its length and the places of its dates; false for no line of the zone
// formats.
bool fieldsOf(const CString& text, std::vector<Field>& fields) {
    const int n = text.GetLength();
    fields.clear();
    // The numbers line of the two-line formats: number, check, nationality, birth, check, sex, expiry,
    // check, then the personal number (44) or optional data (36) and the composite check.
    if ((n == 44 || n == 36) && mostlyDigits(text, 13, 6) && mostlyDigits(text, 21, 6)) {
        fields = {{0, 9, Kind::Free, 9},       {9, 1, Kind::Digits, -1},  {10, 3, Kind::Letters, -1},
                  {13, 6, Kind::Digits, 19},   {19, 1, Kind::Digits, -1}, {21, 6, Kind::Digits, 27},
                  {27, 1, Kind::Digits, -1},   {n - 1, 1, Kind::Digits, -1}};
        if (n == 44) {
            fields.push_back({28, 14, Kind::Free, 42});
            fields.push_back({42, 1, Kind::Digits, -1});
        }
        return true;
    }
    // The second line of three: birth, check, sex, expiry, check, nationality, optional data, composite.
    if (n == 30 && mostlyDigits(text, 0, 6) && mostlyDigits(text, 8, 6)) {
        fields = {{0, 6, Kind::Digits, 6},  {6, 1, Kind::Digits, -1},  {8, 6, Kind::Digits, 14},
                  {14, 1, Kind::Digits, -1}, {15, 3, Kind::Letters, -1}, {29, 1, Kind::Digits, -1}};
        return true;
    }
    // The first line of three: document code, issuing state, document number and its check.
    if (n == 30 && (text[0] == L'I' || text[0] == L'A' || text[0] == L'C') && mostlyDigits(text, 5, 9)) {
        fields = {{2, 3, Kind::Letters, -1}, {5, 9, Kind::Free, 14}, {14, 1, Kind::Digits, -1}};
        return true;
    }
    // A names line: the two-line formats' first (document code P, V, I, A or C, then the issuing state
    // and the names) and the third line of three (the names alone).
    if ((n == 44 || n == 36) && std::wcschr(L"PVIAC", text[0]) && text[0]) {
        fields = {{2, n - 2, Kind::Letters, -1}};
        return true;
    }
    if (n == 30 && !mostlyDigits(text, 0, 6) && text.Find(L"<<") > 0) {
        fields = {{0, 30, Kind::Letters, -1}};
        return true;
    }
    return false;
}

} // namespace

void FixMRZLineByStructure(CString& text, OCR_RES* glyphs, int count) {
    std::vector<Field> fields;
    if (!fieldsOf(text, fields))
        return;
    const CString before = text;
    for (const Field& f : fields)
        if (f.kind != Kind::Free)
            forceKind(text, f);
    for (const Field& f : fields)
        if (f.kind == Kind::Free)
            settleByCheck(text, f);
    for (int i = 0; glyphs && i < count && i < text.GetLength(); ++i)
        if (text[i] != before[i])
            glyphs[i].code = text[i];
}
