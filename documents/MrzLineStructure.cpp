// The structure of a machine-readable line used to settle what an engine reads ambiguously: the fields of
// the zone formats (two lines of 44, two of 36, three of 30 characters, and the French identity card's
// second line), where only digits stand (dates, check digits), where only letters and fillers (names,
// issuing state, nationality; no name after the fillers that close the names), and the check digits
// (weights 7, 3, 1 over digits, letters A = 10 ... Z = 35 and fillers 0), which choose between a letter and
// the digit it is taken for (0/O, 1/I, 2/Z, 5/S, 6/G, 8/B) wherever a field holds both: of the readings
// its twins allow whose check digit holds, the one of digits in a number mostly of digits, else the
// nearest, and on the
// numbers line the set of them whose composite check holds too.
#include "documents/MrzLines.h"

#include "documents/MrzTextFixes.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// Letters and the digits they are taken for, pair by pair ('D' and 'Q' read for '0' as well): in OCR-B
// these are near the same shape, and a number may hold either of a pair. The weak pairs below them look
// alike only to an engine reading a glyph out of its line: where only digits (or only letters) stand they
// settle the field as well, but a number's letters are not changed on their account.
constexpr wchar_t kTwinLetters[] = L"OIZSBGDQ";
constexpr wchar_t kTwinDigits[] = L"01258600";
constexpr wchar_t kWeakLetters[] = L"ACLTU";
constexpr wchar_t kWeakDigits[] = L"40170";

wchar_t digitOf(wchar_t c) {
    const wchar_t* p = c ? std::wcschr(kTwinLetters, c) : nullptr;
    return p ? kTwinDigits[p - kTwinLetters] : c;
}

wchar_t letterOf(wchar_t c) {
    // The first letter whose twin is c (0 is 'O', not 'D' or 'Q').
    for (int i = 0; kTwinDigits[i]; ++i)
        if (kTwinDigits[i] == c)
            return kTwinLetters[i];
    return c;
}

// digitOf and letterOf with the weak pairs too, for a field where only digits, or only letters, stand.
wchar_t anyDigitOf(wchar_t c) {
    const wchar_t* p = c ? std::wcschr(kWeakLetters, c) : nullptr;
    return p ? kWeakDigits[p - kWeakLetters] : digitOf(c);
}

wchar_t anyLetterOf(wchar_t c) {
    if (letterOf(c) != c)
        return letterOf(c);
    for (int i = 0; kWeakDigits[i]; ++i)
        if (kWeakDigits[i] == c)
            return kWeakLetters[i];
    return c;
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

int valueOf(wchar_t c) {
    if (isDigit(c))
        return c - L'0';
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    return 0;
}

constexpr int kWeights[3] = {7, 3, 1};

// The check digit of the characters of text at the positions of spans (from, length), the weights running
// on across the spans.
struct Span {
    int from, length;
};
wchar_t checkDigit(const CString& text, const std::vector<Span>& spans) {
    int sum = 0, i = 0;
    for (const Span& s : spans)
        for (int k = s.from; k < s.from + s.length; ++k, ++i)
            sum += valueOf(text[k]) * kWeights[i % 3];
    return static_cast<wchar_t>(L'0' + sum % 10);
}

enum class Kind { Digits, Letters, Names, Code, Free, Sex };

struct Field {
    int from, length;
    Kind kind;
    int check; // position of the field's check digit, -1 for none
};

// The line's format as far as its fields go, and the composite check of a numbers line (-1 for none)
// with the spans it covers.
struct Layout {
    std::vector<Field> fields;
    int composite = -1;
    std::vector<Span> compositeSpans;
};

// An 'O' after a digit and before a digit or another such 'O', in a field of letters and digits (a
// document or personal number), is a zero: real numbers run their zeros so ("C1USA000O000204" on the
// tuning lines, where the glyphs of the two differ by little), and numbers rarely set a letter O between
// digits (tuning lines 1.70 -> 1.64 % CER; the synthetic lines, whose numbers mix letters and digits at
// random, 0.37 -> 0.46 %).
void zerosAmongDigits(CString& text, const Field& f) {
    for (int i = f.from + 1; i + 1 < f.from + f.length; ++i)
        if (text[i] == L'O' && isDigit(text[i - 1]) && (isDigit(text[i + 1]) || text[i + 1] == L'O'))
            text.SetAt(i, L'0');
}

void forceKind(CString& text, const Field& f) {
    for (int i = f.from; i < f.from + f.length; ++i) {
        const wchar_t c = text[i];
        if (c == L'<')
            continue;
        wchar_t settled = c;
        if (f.kind == Kind::Digits)
            settled = anyDigitOf(c);
        else if (f.kind == Kind::Letters || f.kind == Kind::Names || f.kind == Kind::Code)
            settled = anyLetterOf(c);
        else if (f.kind == Kind::Sex && c != L'M' && c != L'F' && c != L'X')
            // Letters the engine takes an 'M' or an 'F' for.
            settled = std::wcschr(L"NHWK", c) ? L'M' : std::wcschr(L"EPRT", c) ? L'F' : c;
        if (settled != c)
            text.SetAt(i, settled);
    }
}

// The names of a names field: the primary identifier, two fillers, the secondary identifiers (their
// parts one filler apart), then fillers to the end. Once a run of two fillers has closed the secondary
// identifiers, no name stands after it: a letter standing alone there, fillers on both sides, is a
// filler the engine read as a letter. Longer runs of letters are left (a letter read as a filler in the
// names would otherwise cost all those after it).
void padNames(CString& text, const Field& f) {
    const int end = f.from + f.length;
    int i = f.from;
    // The primary identifier and the fillers that part it from the secondary ones.
    while (i < end && text[i] != L'<')
        ++i;
    while (i < end && text[i] == L'<')
        ++i;
    // The secondary identifiers, until two fillers in a row.
    while (i + 1 < end && !(text[i] == L'<' && text[i + 1] == L'<'))
        ++i;
    for (i += 2; i < end; ++i)
        if (text[i] != L'<' && text[i - 1] == L'<' && (i + 1 == end || text[i + 1] == L'<'))
            text.SetAt(i, L'<');
}

// An issuing state or nationality that is no issuing code: the one code that a single character's
// look-alike (what an engine reads for it) makes of it, when there is just one.
void settleCode(CString& text, const Field& f) {
    if (f.length != 3 || IsIssuingCode(text.GetString() + f.from))
        return;
    int found = -1;
    wchar_t with = 0;
    wchar_t code[4] = {text[f.from], text[f.from + 1], text[f.from + 2], 0};
    for (int i = 0; i < 3; ++i) {
        const wchar_t read = code[i];
        for (wchar_t c = L'<'; c <= L'Z'; ++c) {
            if (c == read || LookAlikePlace(c, read) < 0)
                continue;
            code[i] = c;
            if (IsIssuingCode(code)) {
                if (found >= 0)
                    return;
                found = f.from + i;
                with = c;
            }
        }
        code[i] = read;
    }
    if (found >= 0)
        text.SetAt(found, with);
}

// A reading of one field with a check digit: the characters its positions take and what that cost.
struct Choice {
    CString text; // the whole line with the field's positions set
    double cost = 0.0;
};

// What a position of a checked field may read: the reading's own character at no cost, the digit a letter
// is taken for (numbers hold digits far more often than letters), and what a second reading of the line
// gave there. A digit is not made a letter on its twin alone: specimen documents print check digits that
// do not hold, and a number read right would be spoilt.
constexpr double kToDigitCost = 0.3, kSecondReadingCost = 0.5;
// A field is settled by at most this much change, trying no more than this many positions.
constexpr double kMaxFieldCost = 2.5;
constexpr int kMaxOpenPositions = 12;
// Readings kept per field for the composite check.
constexpr size_t kKeptChoices = 16;

// The readings of a free field whose check digit holds, the cheapest first (the reading as it is, when it
// holds, costs nothing).
std::vector<Choice> fieldChoices(const CString& text, const CString* second, const Field& f) {
    std::vector<Choice> out;
    const wchar_t check = text[f.check];
    if (!isDigit(check))
        return out;
    struct Open {
        int at;
        wchar_t with;
        double cost;
    };
    std::vector<Open> open;
    for (int i = f.from; i < f.from + f.length && static_cast<int>(open.size()) < kMaxOpenPositions; ++i) {
        const wchar_t c = text[i];
        const wchar_t other = second ? (*second)[i] : c;
        if (other != c && other != L'<' && c != L'<')
            open.push_back({i, other, kSecondReadingCost});
        else if (!isDigit(c) && digitOf(c) != c)
            open.push_back({i, digitOf(c), kToDigitCost});
        else if (c != L'<' && (i == f.from || text[i - 1] == L'<') &&
                 (i + 1 == f.from + f.length || text[i + 1] == L'<'))
            // A character alone among the fillers that pad a number: a filler read as a letter.
            open.push_back({i, L'<', kSecondReadingCost});
    }
    const std::vector<Span> span{{f.from, f.length}};
    CString trial = text;
    for (unsigned mask = 0; mask < (1u << open.size()); ++mask) {
        double cost = 0.0;
        for (size_t b = 0; b < open.size(); ++b) {
            const bool take = (mask >> b) & 1u;
            trial.SetAt(open[b].at, take ? open[b].with : text[open[b].at]);
            cost += take ? open[b].cost : 0.0;
        }
        if (cost > kMaxFieldCost || checkDigit(trial, span) != check)
            continue;
        out.push_back({trial, cost});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Choice& a, const Choice& b) { return a.cost < b.cost; });
    // A letter and its digit differ by a multiple of ten only for G and 6, so two or more changes can
    // leave a check holding by chance ("O00675C001SS" holds with the O and one S taken for digits as
    // the card's "000675C00155" does). In a number mostly of digits, the reading that takes every letter
    // read for a digit for that digit comes first when it holds: one guess, that holds by chance one
    // time in ten, where the cheapest of many readings often does. (A number of letters and digits
    // mixed evenly, as the synthetic lines print, keeps its cheapest reading.)
    int plain = 0, all = 0;
    for (int i = f.from; i < f.from + f.length; ++i) {
        plain += isDigit(text[i]);
        all += text[i] != L'<';
    }
    if (2 * plain >= all) {
        CString digits = text;
        for (const Open& o : open)
            if (o.cost == kToDigitCost)
                digits.SetAt(o.at, o.with);
        for (size_t k = 1; k < out.size(); ++k)
            if (out[k].text == digits) {
                out[k].cost = -kToDigitCost;
                std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(k),
                            out.begin() + static_cast<std::ptrdiff_t>(k) + 1);
                break;
            }
    }
    if (out.size() > kKeptChoices)
        out.resize(kKeptChoices);
    return out;
}

// Twin-tolerant: how many of text[from .. from + n - 1] are digits or letters read for digits.
bool mostlyDigits(const CString& text, int from, int n) {
    int digits = 0;
    for (int i = from; i < from + n; ++i)
        digits += isDigit(text[i]) || digitOf(text[i]) != text[i];
    return 2 * digits > n && !(text[from] == L'<' && text[from + 1] == L'<');
}

// Digits no letter is taken for: a line of names holds none, whatever the engine made of its letters.
int plainDigits(const CString& text) {
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        n += isDigit(text[i]) && letterOf(text[i]) == text[i];
    return n;
}

// How well a line of 30 fits the second line of three (dates at 0 and 8 with their checks, the sex,
// the nationality's letters) rather than the first (a document code and issuing state of letters and
// fillers at 0 to 4, the document number at 5): the share of each one's places whose characters are of
// their kind, a twin counting half.
bool secondOfThreeFits(const CString& text) {
    auto digitPlace = [&](int i) { return isDigit(text[i]) ? 1.0 : digitOf(text[i]) != text[i] ? 0.5 : 0.0; };
    auto letterPlace = [&](int i) {
        const wchar_t c = text[i];
        return (c >= L'A' && c <= L'Z') || c == L'<' ? 1.0 : letterOf(c) != c ? 0.5 : 0.0;
    };
    double second = 0.0, first = 0.0;
    for (int i = 0; i < 15; ++i)
        second += i == 7 ? (std::wcschr(L"MFX<", text[i]) ? 1.0 : 0.0) : digitPlace(i);
    for (int i = 15; i < 18; ++i)
        second += letterPlace(i);
    for (int i = 0; i < 5; ++i)
        first += letterPlace(i);
    for (int i = 5; i < 15; ++i)
        first += digitPlace(i);
    return second / 18.0 >= first / 15.0;
}

// The fields of the line, by its length and the places of its dates; false for no line of the zone
// formats.
bool layoutOf(const CString& text, Layout& layout) {
    const int n = text.GetLength();
    // The document code, a letter (the engine reads an 'I' as '1' now and then).
    const wchar_t code = n > 0 ? letterOf(text[0]) : 0;
    constexpr int kNamesDigits = 0;
    layout = Layout{};
    std::vector<Field>& fields = layout.fields;
    // The numbers line of the two-line formats: number, check, nationality, birth, check, sex, expiry,
    // check, then the personal number and its check with the composite (44), or optional data and the
    // composite (36). A visa's line has optional data in their place: its checks fail for every reading
    // the twins allow, and nothing is changed by them there.
    if ((n == 44 || n == 36) && mostlyDigits(text, 13, 6) && mostlyDigits(text, 21, 6)) {
        fields = {{0, 9, Kind::Free, 9},     {9, 1, Kind::Digits, -1},  {10, 3, Kind::Code, -1},
                  {13, 6, Kind::Digits, 19}, {19, 1, Kind::Digits, -1}, {20, 1, Kind::Sex, -1},
                  {21, 6, Kind::Digits, 27}, {27, 1, Kind::Digits, -1}};
        // The personal number's check digit (a filler when the number is all fillers) and the composite
        // are digits as the other checks are.
        if (n == 44) {
            fields.push_back({28, 14, Kind::Free, 42});
            fields.push_back({42, 2, Kind::Digits, -1});
            layout.compositeSpans = {{0, 10}, {13, 7}, {21, 22}};
        } else {
            fields.push_back({28, 7, Kind::Free, -1});
            fields.push_back({35, 1, Kind::Digits, -1});
            layout.compositeSpans = {{0, 10}, {13, 7}, {21, 14}};
        }
        layout.composite = n - 1;
        return true;
    }
    // The second line of the French identity card (36 characters, after a first line "IDFRA" with the
    // surname): the card number of 12 and its check, the given names, the birth date and its check, the
    // sex and a check over both lines (not checked here).
    if (n == 36 && mostlyDigits(text, 27, 6) && !mostlyDigits(text, 13, 6) && !mostlyDigits(text, 21, 6) &&
        mostlyDigits(text, 0, 12)) {
        fields = {{0, 12, Kind::Free, 12},   {12, 1, Kind::Digits, -1}, {13, 14, Kind::Letters, -1},
                  {27, 6, Kind::Digits, 33}, {33, 1, Kind::Digits, -1}, {34, 1, Kind::Sex, -1},
                  {35, 1, Kind::Digits, -1}};
        return true;
    }
    // A line of 30 may be the first or the second of three; a document number of digits (the first)
    // looks like two dates (the second) to a count of digits alone, so where both could be the line is
    // the one whose own fields its characters fit better.
    const bool second30 = n == 30 && mostlyDigits(text, 0, 6) && mostlyDigits(text, 8, 6);
    const bool first30 = n == 30 && code && std::wcschr(L"IAC", code) && mostlyDigits(text, 5, 9);
    if (second30 && (!first30 || secondOfThreeFits(text))) {
        // The second line of three: birth, check, sex, expiry, check, nationality, optional data,
        // composite (over the first line too: not checked here).
        fields = {{0, 6, Kind::Digits, 6},  {6, 1, Kind::Digits, -1},  {7, 1, Kind::Sex, -1},
                  {8, 6, Kind::Digits, 14}, {14, 1, Kind::Digits, -1}, {15, 3, Kind::Code, -1},
                  {29, 1, Kind::Digits, -1}};
        return true;
    }
    if (first30) {
        // The first line of three: document code, issuing state, document number and its check.
        fields = {{0, 1, Kind::Letters, -1},
                  {2, 3, Kind::Code, -1},
                  {5, 9, Kind::Free, 14},
                  {14, 1, Kind::Digits, -1}};
        return true;
    }
    // A names line: the two-line formats' first (document code P, V, I, A or C, then the issuing state
    // and the names) and the third line of three (the names alone).
    if ((n == 44 || n == 36) && code && std::wcschr(L"PVIAC", code) && plainDigits(text) <= kNamesDigits) {
        fields = {{0, 1, Kind::Letters, -1}, {2, 3, Kind::Code, -1}, {5, n - 5, Kind::Names, -1}};
        return true;
    }
    if (n == 30 && !mostlyDigits(text, 0, 6) && text.Find(L"<<") > 0 && plainDigits(text) <= kNamesDigits) {
        fields = {{0, 30, Kind::Names, -1}};
        return true;
    }
    return false;
}

// The readings of the line's checked free fields whose own checks hold, and among their combinations
// the cheapest one whose composite check holds too (or, when none does, the cheapest of each field).
void settleByChecks(CString& text, const CString* second, const Layout& layout) {
    std::vector<std::vector<Choice>> choices;
    std::vector<const Field*> checked;
    for (const Field& f : layout.fields)
        if (f.kind == Kind::Free && f.check >= 0) {
            std::vector<Choice> c = fieldChoices(text, second, f);
            if (c.empty())
                continue;
            choices.push_back(std::move(c));
            checked.push_back(&f);
        }
    if (checked.empty())
        return;
    auto apply = [&](CString& line, const std::vector<size_t>& pick) {
        for (size_t i = 0; i < checked.size(); ++i) {
            const Field& f = *checked[i];
            for (int k = f.from; k < f.from + f.length; ++k)
                line.SetAt(k, choices[i][pick[i]].text[k]);
        }
    };
    std::vector<size_t> pick(checked.size(), 0);
    if (layout.composite >= 0 && isDigit(text[layout.composite])) {
        // Every combination of the kept readings, the cheapest whose composite holds.
        std::vector<size_t> trial(checked.size(), 0), best;
        double bestCost = 0.0;
        for (;;) {
            CString line = text;
            apply(line, trial);
            double cost = 0.0;
            for (size_t i = 0; i < trial.size(); ++i)
                cost += choices[i][trial[i]].cost;
            if (checkDigit(line, layout.compositeSpans) == text[layout.composite] &&
                (best.empty() || cost < bestCost)) {
                best = trial;
                bestCost = cost;
            }
            size_t i = 0;
            while (i < trial.size() && ++trial[i] == choices[i].size())
                trial[i++] = 0;
            if (i == trial.size())
                break;
        }
        if (!best.empty())
            pick = best;
    }
    apply(text, pick);
}

} // namespace

void FixMRZLineByStructure(CString& text, OCR_RES* glyphs, int count, const CString* second) {
    Layout layout;
    if (!layoutOf(text, layout))
        return;
    const CString before = text;
    for (const Field& f : layout.fields)
        if (f.kind != Kind::Free)
            forceKind(text, f);
    for (const Field& f : layout.fields)
        if (f.kind == Kind::Free)
            zerosAmongDigits(text, f);
    for (const Field& f : layout.fields)
        if (f.kind == Kind::Code)
            settleCode(text, f);
        else if (f.kind == Kind::Names)
            padNames(text, f);
    // A first line (document code, then the issuing state) whose start the card table names.
    if (layout.fields.front().from == 0 && layout.fields.front().length == 1)
        SettleMRZCardStart(text);
    CString other;
    if (second && second->GetLength() == text.GetLength()) {
        other = *second;
        for (const Field& f : layout.fields)
            if (f.kind != Kind::Free)
                forceKind(other, f);
    }
    settleByChecks(text, other.IsEmpty() ? nullptr : &other, layout);
    for (int i = 0; glyphs && i < count && i < text.GetLength(); ++i)
        if (text[i] != before[i])
            glyphs[i].code = text[i];
}

bool MRZLineChecksHold(const CString& text) {
    Layout layout;
    if (!layoutOf(text, layout))
        return true;
    for (const Field& f : layout.fields)
        if (f.check >= 0 && checkDigit(text, {{f.from, f.length}}) != text[f.check])
            return false;
    return layout.composite < 0 || checkDigit(text, layout.compositeSpans) == text[layout.composite];
}

std::vector<int> MRZDigitPlacesReadOtherwise(const CString& text) {
    std::vector<int> places;
    Layout layout;
    if (!layoutOf(text, layout))
        return places;
    for (const Field& f : layout.fields)
        if (f.kind == Kind::Digits)
            for (int i = f.from; i < f.from + f.length; ++i)
                if (!isDigit(text[i]) && text[i] != L'<')
                    places.push_back(i);
    std::sort(places.begin(), places.end());
    return places;
}

CString MRZPlaceKinds(const CString& text) {
    Layout layout;
    if (!layoutOf(text, layout))
        return CString();
    CString kinds;
    for (int i = 0; i < text.GetLength(); ++i)
        kinds += L'A';
    for (const Field& f : layout.fields)
        for (int i = f.from; i < f.from + f.length && i < kinds.GetLength(); ++i)
            kinds.SetAt(i, f.kind == Kind::Digits ? L'D' : f.kind == Kind::Free ? L'A' : L'L');
    return kinds;
}

void MendMRZDigitChecksByGlyphs(CString& text, const std::vector<MRZGlyphMatch>& likeness, float maxLoss) {
    Layout layout;
    if (static_cast<int>(likeness.size()) != text.GetLength() || !layoutOf(text, layout))
        return;
    for (const Field& f : layout.fields) {
        if (f.kind != Kind::Digits || f.check < 0 || !isDigit(text[f.check]))
            continue;
        const std::vector<Span> span{{f.from, f.length}};
        if (checkDigit(text, span) == text[f.check])
            continue;
        // The one digit changed, in the field or its check, that makes the check hold and costs its
        // cell's glyph likeness least.
        int at = -1;
        wchar_t with = 0;
        float least = maxLoss;
        CString trial = text;
        for (int i = f.from; i <= f.from + f.length; ++i) {
            const int place = i < f.from + f.length ? i : f.check;
            const MRZGlyphMatch& m = likeness[static_cast<size_t>(place)];
            const float was = m.scoreOf(text[place]);
            if (m.best == 0 || was <= -1.0f || !isDigit(text[place]))
                continue;
            for (wchar_t d = L'0'; d <= L'9'; ++d) {
                const float loss = was - m.scoreOf(d);
                if (d == text[place] || loss > least)
                    continue;
                trial.SetAt(place, d);
                if (checkDigit(trial, span) == trial[f.check]) {
                    least = loss;
                    at = place;
                    with = d;
                }
                trial.SetAt(place, text[place]);
            }
        }
        if (at >= 0)
            text.SetAt(at, with);
    }
}
