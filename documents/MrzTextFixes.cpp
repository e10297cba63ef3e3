// Issuing codes, look-alike scoring and card kinds of machine-readable-zone texts.
#include "documents/MrzTextFixes.h"

#include "DocumentGlobals.h"
#include "QuindleDocuments.h"
#include "QuindleOcr.h"
#include "identify/DocumentTemplates.h"
#include "identify/EuropStateCodes.h"
#include "identify/LastTemplateInfo.h"

#include "Trace.h"

#include <cstring>
#include <cwchar>

// Holds the tables of issuing codes, likely misreadings and card kinds, and the functions that
// test zone texts against them. LookAlikePlace is the common base: lookAlikeWeight and
// SettleMRZCardStart build on it here, and the state search in MrzLines.cpp scores with it.
// bIsItPassport judges the shared g_MRZTexts, while fnQuindle_FixMRZ_Results matches a first line
// to a card kind and leaves the result in g_MRZCardIndex and g_LastTemplateInfo. That last match
// uses a smaller table of alternatives with its own weights, built on first use.
int g_MRZLineCount = 0;
// Place in kCardKinds of the kind found last, or -1 for none.
int g_MRZCardIndex = -1;

namespace {

struct IssuingCode {
    const char* code;
    int index;
};

// ISO 3166 codes and those of travel documents, in search order (PRK stands twice).
constexpr const char* kIssuingCodes[] = {
    "AFG", "ALB", "DZA", "ASM", "AND", "AGO", "AIA", "ATA", "ATG", "ARG", "ARM", "ABW", "AUS", "AUT", "AZE",
    "BHS", "BHR", "BGD", "BRB", "BLR", "BEL", "BLZ", "BEN", "BMU", "BTN", "BOL", "BIH", "BWA", "BVT", "BRA",
    "IOT", "BRN", "BGR", "BFA", "BDI", "KHM", "CMR", "CAN", "CPV", "CYM", "CAF", "TCD", "CHL", "CHN", "CXR",
    "CCK", "COL", "COM", "COG", "COK", "CRI", "CIV", "HRV", "HRU", "CUB", "CYP", "CZE", "PRK", "COD", "DNK",
    "DJI", "DMA", "DOM", "TMP", "ECU", "EGY", "SLV", "GNQ", "ERI", "EST", "ETH", "FLK", "FRO", "FJI", "FIN",
    "FRA", "FXX", "GUF", "PYF", "GAB", "GMB", "GEO", "D<<", "GHA", "GIB", "GRC", "GRL", "GRD", "GLP", "GUM",
    "GTM", "GIN", "GNB", "GUY", "HTI", "HMD", "VAT", "HND", "HKG", "HUN", "ISL", "IND", "IDN", "IRN", "IRQ",
    "IRL", "ISR", "ITA", "JAM", "JPN", "JOR", "KAZ", "KEN", "KIR", "RKS", "KWT", "KGZ", "LAO", "LVA", "LBN",
    "LSO", "LBR", "LBY", "LIE", "LTU", "LUX", "MDG", "MWI", "MYS", "MDV", "MLI", "MLT", "MHL", "MNE", "MTQ",
    "MRT", "MUS", "MYT", "MEX", "FSM", "MCO", "MNG", "MSR", "MAR", "MOZ", "MMR", "NAM", "NRU", "NPL", "NLD",
    "ANT", "NTZ", "NCL", "NZL", "NIC", "NER", "NGA", "NIU", "NFK", "MNP", "NOR", "OMN", "PAK", "PLW", "PAN",
    "PNG", "PRY", "PER", "PHL", "PCN", "POL", "PRT", "PRI", "QAT", "KOR", "PRK", "MDA", "REU", "ROM", "RUS",
    "RWA", "SHN", "KNA", "LCA", "SPM", "VCT", "WSM", "SMR", "STP", "SAU", "SEN", "SYC", "SLE", "SGP", "SRB",
    "SVK", "SVN", "SLB", "SOM", "ZAF", "SGS", "ESP", "LKA", "SDN", "SUR", "SJM", "SWZ", "SWE", "CHE", "SYR",
    "TWN", "TJK", "THA", "MKD", "TGO", "TKL", "TON", "TTO", "TUN", "TUR", "TKM", "TCA", "TUV", "UGA", "UKR",
    "ARE", "GBR", "GBD", "GBN", "GBO", "GBP", "GBS", "TZA", "USA", "UMI", "URY", "UZB", "VUT", "VEN", "VNM",
    "VGB", "VIR", "WLF", "ESH", "YEM", "ZAR", "ZMB", "ZWE", "UNO", "UNA", "XXA", "XXB", "XXC", "XXX"};
constexpr int kIssuingCodeCount = sizeof(kIssuingCodes) / sizeof(kIssuingCodes[0]);
// Fixes the size of the table, so a code added or lost by accident stops the build; a wanted
// change must alter this number too.
static_assert(kIssuingCodeCount == 254);

// The codes with a European country index; every other code has none (-1). "AGO" is kept at 11 as the
// stored tables have it.
constexpr IssuingCode kEuropeanIssuers[] = {
    {"AGO", 11}, {"AUT", 2},  {"BIH", 5},  {"BGR", 6},  {"HRV", 7},  {"HRU", 7},  {"CZE", 9},
    {"DNK", 10}, {"NOR", 34}, {"FRA", 14}, {"FXX", 14}, {"GUF", 14}, {"PYF", 14}, {"D<<", 15},
    {"RKS", 25}, {"LVA", 26}, {"MNE", 33}, {"CHE", 44}, {"POL", 35}, {"PRT", 36}, {"ROM", 37},
    {"SRB", 39}, {"SVK", 40}, {"SVN", 41}, {"ESP", 42}, {"SWE", 43}, {"TUR", 45}};

// A code that is in kIssuingCodes but has no row here gives -1 as well.
int issuingIndexOf(const char* code) {
    for (const IssuingCode& e : kEuropeanIssuers)
        if (std::strncmp(e.code, code, 3) == 0)
            return e.index;
    return -1;
}

// What an engine may read for the characters '<' to '[' (index c - '<'), the character itself first;
// place i weighs 1.0 - 0.2 i.
constexpr const char* kLookAlikes[32] = {
    "<C", "=",  ">", "?",   "@", "A4",  "B8", "CG<", "DO0", "E",  "FE", "G6", "H", "I1", "J",  "KR",
    "L",  "MW", "N", "O0D", "P", "QO0", "RK", "S5",  "T",   "UV", "VU", "WM", "X", "Y",  "Z2", nullptr};

// Expected 'O' read as 'D' is place 2 of "O0D" and weighs 0.6; a reading that is no look-alike
// costs 0.1. An expected character outside the table neither gains nor costs anything.
double lookAlikeWeight(char expected, wchar_t read) {
    if (expected < '<' || expected > '[')
        return 0.0;
    const int place = LookAlikePlace(static_cast<wchar_t>(expected), read);
    return place >= 0 ? 1.0 - 0.2 * place : -0.1;
}

struct EuropeStateCode {
    const char* code;
    int index;
};

// The row order decides when a text holds several codes, and the empty code ends the search. The
// -2 of "EL" and "MT" is handed on as it stands, distinct from the -1 for no match.
constexpr EuropeStateCode kEuropeStateCodes[] = {
    {"AT", 2},  {"BE", 4},  {"BG", 6},  {"CY", 8},  {"CZ", 9},  {"DE", 15}, {"DK", 10}, {"EE", 12},
    {"EL", -2}, {"ES", 42}, {"FI", 13}, {"FR", 14}, {"HU", 19}, {"IR", 20}, {"IT", 24}, {"LT", 28},
    {"LU", 29}, {"LV", 26}, {"MT", -2}, {"NL", 18}, {"NO", 34}, {"PL", 35}, {"PT", 36}, {"RO", 37},
    {"SE", 43}, {"SI", 41}, {"SK", 40}, {"UK", 11}, {"", -1}};

// The card kinds of an MRZ-only read: the first characters of the zone and the kind they stand for.
struct CardKind {
    // Mostly five characters, but "ID<ESP" has six, so code that walks the table must take the
    // length from the string.
    const wchar_t* start;
    const wchar_t* name;
};

// g_MRZCardIndex is a place in this table, so inserting or moving a row changes which kind a given
// number means.
constexpr CardKind kCardKinds[] = {
    {L"IDBEL", L"BELGIUM_ID_BACK"},
    {L"IDBIH", L"BOSNIA_ID_BACK"},
    {L"IDBGR", L"BULGARIA_ID_BACK"},
    {L"IOHRV", L"CROATIA_ID_BACK"},
    {L"IDFRA", L"FRANCE_ID"},
    {L"IDD<<", L"GERMANNY_ID"},
    {L"ITNLD", L"HOLAND_ID"},
    {L"I<NLD", L"HOLAND_ID_OLD"},
    {L"I<HUN", L"HUNGARY_ID"},
    {L"CIITA", L"ITALY_ID_NEW"},
    {L"I<POL", L"POLASKA_ID_BACK"},
    {L"IDROM", L"ROMANIA_ID"},
    {L"IDROU", L"ROMANIA_ID"},
    {L"ID<ESP", L"SPAIN_ID_OLD"},
    {L"IDESP", L"SPAIN_ID"},
    {L"IXESP", L"SPAIN_IDX"},
    {L"IDCHE", L"SWISS_ID"},
    // Passports, each with the kind of its own country; the stored kind names hold none for Thailand,
    // the Czech Republic and Portugal, which get names of the same pattern.
    {L"P<ARG", L"ARGENTINA_PASSPORT"},
    {L"P<AUS", L"AUSTRALIA_PASSPORT"},
    {L"P<AUT", L"AUSTRIA_PASSPORT"},
    {L"P<THA", L"THAILAND_PASSPORT"},
    {L"P<BEL", L"BELGIUM_PASSPORT"},
    {L"P<BIH", L"BOSNIA_PASSPORT"},
    {L"P<BGR", L"BULGARIA_PASSPORT"},
    {L"P<CAN", L"CANADA_PASSPORT"},
    {L"P<CHN", L"CHINA_PASSPORT"},
    {L"P<CRI", L"COSTARICA_PASSPORT"},
    {L"P<HRV", L"CROATIA_PASSPORT"},
    {L"P<CYP", L"CYPRUS_PASSPORT"},
    {L"P<CZE", L"CZECH_PASSPORT"},
    {L"P<DNK", L"DENEMARK_PASSPORT"},
    {L"P<SLV", L"ELSALVADORE_PASSPORT"},
    {L"P<GBR", L"ENGLAND_PASSPORT"},
    {L"P<FRA", L"FRANCE_PASSPORT"},
    {L"P<D<<", L"GERMANNY_PASSPORT"},
    {L"P<GRC", L"GREEK_PASSPORT"},
    {L"P<GTM", L"GUATEMALA_PASSPORT"},
    {L"P<NLD", L"HOLAND_PASSPORT"},
    {L"P<HND", L"HONDURAS_PASSPORT"},
    {L"P<HUN", L"HUNGARY_PASSPORT"},
    {L"P<IRN", L"IRAN_PASSPORT"},
    {L"P<IRL", L"IRELAND_PASSPORT"},
    {L"P<ISR", L"ISRAEL_PASSPORT"},
    {L"P<ITA", L"ITALY_PASSPORT"},
    {L"P<JPN", L"JAPAN_PASSPORT"},
    {L"PMKOR", L"KOREA_PASSPORT"},
    {L"P<LVA", L"LATVIA_PASSPORT"},
    {L"P<LTU", L"LITHUANIA_PASSPORT"},
    {L"P<LUX", L"LUXEMBOURG_PASSPORT"},
    {L"P<MKD", L"MACEDOINE_PASSPORT"},
    {L"P<MEX", L"MEXICO_PASSPORT"},
    {L"P<NIC", L"NICARAGUA_PASSPORT"},
    {L"PVNOR", L"NORWAY_PASSPORT"},
    {L"P<PRY", L"PARAGUAY_PASSPORT"},
    {L"P<POL", L"POLASKA_PASSPORT"},
    {L"P<PRT", L"PORTUGAL_PASSPORT"},
    {L"PGROU", L"ROMANIA_PASSPORT"},
    {L"PSROU", L"ROMANIA_PASSPORT"}};
constexpr int kCardKindCount = sizeof(kCardKinds) / sizeof(kCardKinds[0]);
static_assert(kCardKindCount == 58);

// The characters an engine may read for one expected character, with their weights.
struct CardAlternatives {
    wchar_t c = 0;
    wchar_t alt[11] = {};
    // Runs parallel to alt. Its eight places, not the eleven of alt, limit how many alternatives a
    // character can have.
    float weight[8] = {};
    int count = 0;
};

CardAlternatives g_MRZCardAlternatives[256];
// Set once the table is filled; fnQuindle_FixMRZ_Results checks it so that the filling happens a
// single time.
bool g_MRZCardAlternativesBuilt = false;

void buildCardAlternatives() {
    // Each character first stands for itself alone at full weight; the calls below then replace
    // the rows of the four that are easily confused.
    for (int c = 0; c < 256; ++c) {
        CardAlternatives& a = g_MRZCardAlternatives[c];
        a = CardAlternatives{};
        a.c = static_cast<wchar_t>(c);
        a.alt[0] = a.c;
        a.weight[0] = 1.0f;
        a.count = 1;
    }
    auto set = [](wchar_t c, std::initializer_list<std::pair<wchar_t, float>> alts) {
        CardAlternatives& a = g_MRZCardAlternatives[c];
        // Drops the default entry, which is why each list names the character itself again.
        a.count = 0;
        for (const auto& [ch, w] : alts) {
            a.alt[a.count] = ch;
            a.weight[a.count] = w;
            ++a.count;
        }
    };
    set(L'0', {{L'0', 1.0f}, {L'O', 0.8f}});
    set(L'1', {{L'1', 1.0f}, {L'I', 0.8f}});
    set(L'I', {{L'I', 1.0f}, {L'1', 0.8f}, {L'T', 0.5f}});
    set(L'O', {{L'O', 1.0f}, {L'0', 0.8f}});
    g_MRZCardAlternativesBuilt = true;
}

// The first position from..to-1 (within the text) whose character is an alternative of c; its weight is
// added to score. -1 when there is none.
int findAlternative(const CString& text, wchar_t c, int from, int to, double& score) {
    // The table has 256 rows, so a character beyond them must be turned away before it is used as
    // an index.
    if (c < 0 || c > 255)
        return -1;
    const CardAlternatives& a = g_MRZCardAlternatives[c];
    const int end = to < text.GetLength() ? to : text.GetLength();
    // Positions come before weights: looking for 'O' in "0O" stops at the '0' with 0.8 and does
    // not go on to the exact letter.
    for (int p = from; p < end; ++p)
        for (int k = 0; k < a.count; ++k)
            if (text[p] == a.alt[k]) {
                score += a.weight[k];
                return p;
            }
    return -1;
}

} // namespace

// Gives 0 for the character itself, a higher place for a less likely reading and -1 for none. Only
// '<' to '[' can be expected, so an expected digit has no match, though a digit may well be the
// reading.
int LookAlikePlace(wchar_t expected, wchar_t read) {
    if (expected < L'<' || expected > L'[')
        return -1;
    const char* alikes = kLookAlikes[expected - L'<'];
    // The row of '[' is a null pointer, so this test has to stay. The limit of five keeps the
    // weight 1.0 - 0.2 i at 0.2 or more.
    if (alikes)
        for (int i = 0; alikes[i] && i < 5; ++i)
            if (static_cast<wchar_t>(static_cast<unsigned char>(alikes[i])) == read)
                return i;
    return -1;
}

// Replaces the first five characters by the one card start they resemble: "I0FRA" becomes "IDFRA",
// as '0' is a look-alike of 'D'. True means the text was changed; a start that is already exact,
// resembles nothing or resembles two different starts is left alone.
bool SettleMRZCardStart(CString& text) {
    constexpr int kStart = 5;
    if (text.GetLength() < kStart)
        return false;
    const CardKind* found = nullptr;
    for (const CardKind& k : kCardKinds) {
        // The comparisons below cover exactly five characters, so a longer start such as "ID<ESP"
        // takes no part.
        if (std::wcslen(k.start) != kStart)
            continue;
        bool alike = true;
        for (int i = 0; i < kStart && alike; ++i)
            alike = LookAlikePlace(k.start[i], text[i]) >= 0;
        if (!alike)
            continue;
        if (std::wcsncmp(k.start, text.GetString(), kStart) == 0)
            return false;
        // Two different starts fit equally well here, and choosing by table order would be a
        // guess.
        if (found && std::wcscmp(found->start, k.start) != 0)
            return false;
        found = &k;
    }
    if (!found)
        return false;
    for (int i = 0; i < kStart; ++i)
        text.SetAt(i, found->start[i]);
    return true;
}

void MapDigitsToLetters(CString& text) {
    // Indexed by the digit. Several digits share a letter (2, 3 and 7 give 'Z', 0 and 9 give 'O'),
    // so the change cannot be undone from the text. The length stays the same.
    static constexpr wchar_t kLetters[] = L"OIZZASGZBO";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9')
            text.SetAt(i, kLetters[c - L'0']);
    }
}

// The result -1 covers both an unknown code and a known one without a European index;
// IsIssuingCode tells them apart.
int FindIssuingCodeIndex(const wchar_t* s) {
    // Checked from left to right, so a string shorter than three characters is not read past its
    // end.
    if (!s || !s[0] || !s[1] || !s[2])
        return -1;
    for (const char* code : kIssuingCodes)
        if (s[0] == static_cast<wchar_t>(code[0]) && s[1] == static_cast<wchar_t>(code[1]) &&
            s[2] == static_cast<wchar_t>(code[2]))
            return issuingIndexOf(code);
    return -1;
}

// Looks at the first three characters only, so it can be pointed into the middle of a line. Case
// matters, and the fillers of "D<<" count as part of the code.
bool IsIssuingCode(const wchar_t* s) {
    if (!s || !s[0] || !s[1] || !s[2])
        return false;
    for (const char* code : kIssuingCodes)
        if (s[0] == static_cast<wchar_t>(code[0]) && s[1] == static_cast<wchar_t>(code[1]) &&
            s[2] == static_cast<wchar_t>(code[2]))
            return true;
    return false;
}

bool bIsItPassport() {
    Trace("Total States = %d\n", kIssuingCodeCount);
    const int lines =
        g_MRZLineCount < 0 ? 0 : (g_MRZLineCount > kMaxMRZTexts ? kMaxMRZTexts : g_MRZLineCount);
    // Counted over all lines together. With fewer than four the answer is false, but the loop
    // below still runs to copy the texts.
    int fillers = 0;
    for (int k = 0; k < lines; ++k)
        for (int i = 0; i < g_MRZTexts[k].GetLength(); ++i)
            fillers += g_MRZTexts[k][i] == L'<';
    for (int k = 0; k < lines; ++k) {
        const CString& t = g_MRZTexts[k];
        const int n = t.GetLength();
        g_MRZTextCopies[k] = t;
        if (fillers < 4)
            continue;
        // Characters past the end of the line read as 0, which matches nothing.
        auto at = [&](int i) { return i >= 0 && i < n ? t[i] : L'\0'; };
        const bool longLine = n > 39;
        const bool nextLong = k + 1 < lines && g_MRZTexts[k + 1].GetLength() >= 40;
        // Without a line of 40 or more here or next, only a 'P' line of over 30 characters is
        // accepted; other short lines are passed over.
        if (!longLine && !nextLong) {
            if (n > 30 && at(0) == L'P')
                return true;
            continue;
        }
        // The second form allows for one stray character before "P<".
        if (at(0) == L'P' || (at(1) == L'P' && at(2) == L'<'))
            return true;
        // An identity card's "ID", also with its letters read as '1', 'O' or '0', settles the
        // answer at once, and later lines are not looked at.
        if ((at(0) == L'I' || at(0) == L'1') && (at(1) == L'D' || at(1) == L'O' || at(1) == L'0'))
            return false;
        for (const char* code : kIssuingCodes) {
            double best = 0.0;
            int bestStart = 0;
            // The code normally starts at place 2, after the document type; the range allows for
            // characters lost or added before it.
            for (int q = 0; q <= 3; ++q) {
                double score = 0.0;
                for (int j = 0; j < 3; ++j)
                    score += lookAlikeWeight(code[j], at(q + j));
                if (q == 0 || score > best)
                    best = score, bestStart = q;
            }
            // In effect all three characters must be exact: a single second-place look-alike gives
            // 2.8 / 3 = 0.93, which is too low.
            if (best / 3.0 >= 0.98) {
                const int q = bestStart;
                // Here the character between the 'I' and the code decides: a filler gives true,
                // anything else false.
                if (q >= 2 && at(q - 2) == L'I')
                    return at(q - 1) == L'<';
                return true;
            }
        }
    }
    Trace("bIsItPassport failed \n");
    return false;
}

int EuropStateFromText(CString& text, OCR_RES* records, int& count) {
    CString compact;
    int kept = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == L' ')
            continue;
        // Records move together with their characters so that both keep the same index. Text
        // beyond the count has no record, and its characters are kept without one.
        if (records && i < count) {
            if (kept != i)
                records[kept] = records[i];
            ++kept;
        }
        compact += text[i];
    }
    if (records)
        count = kept;
    text = compact;
    // Table order beats text order: "DEAT" gives the index of "AT", since that row comes first.
    // The pair may stand anywhere in the text, even where a space divided it before.
    for (const EuropeStateCode& row : kEuropeStateCodes) {
        if (!row.code[0])
            break;
        for (int i = 0; i + 1 < text.GetLength(); ++i)
            if (text[i] == static_cast<wchar_t>(row.code[0]) &&
                text[i + 1] == static_cast<wchar_t>(row.code[1])) {
                Trace("Europ State Found: %s - %d\n", row.code, row.index);
                return row.index;
            }
    }
    return -1;
}

int FindEuropStateByCode(CString& fieldFile, CImage& fieldImage) {
    CString text;
    OCR_RES records[5] = {};
    const int read = fnQuindle_Analyse_File(fieldFile.GetString(), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ<>'.,", text,
                                            records, fieldImage, false, 5, true, nullptr);
    // Limited to the five records that exist; a negative result from the reader counts as none.
    int count = read < 0 ? 0 : (read > 5 ? 5 : read);
    return EuropStateFromText(text, records, count);
}

void fnQuindle_GetPassportState(CString& text, CString& out) {
    static constexpr const wchar_t* kNames[] = {L"BELGIUM", L"ENGLAND", L"FRANCE", L"GERMANY",
                                                L"NORWAY",  L"ROMANIA", L"SPAIN",  L"SWISS"};
    out = L"NO_ACCENTS";
    for (const wchar_t* name : kNames) {
        const int len = static_cast<int>(std::wcslen(name));
        // A name counts only when at least one more character follows it: "SPAIN_ID" gives
        // "SPAIN", while "SPAIN" alone leaves "NO_ACCENTS". The first name in the list that fits
        // wins.
        for (int p = text.Find(name); p >= 0; p = text.Find(name, p + 1))
            if (p + len < text.GetLength()) {
                out = name;
                return;
            }
    }
}

void fnQuindle_FixMRZ_Results(wchar_t* field, CString& text, OCR_RES* /*glyphs*/, int /*count*/) {
    // A null field is ruled out before the comparison. Leaving here keeps the card index and
    // template name of the previous call.
    if (g_docState == g_VisaStateIndex || !field || std::wcscmp(field, L"InfoLine1") != 0)
        return;
    if (!g_MRZCardAlternativesBuilt)
        buildCardAlternatives();
    struct Candidate {
        int index;
        double score;
    };
    Candidate kept[16];
    int nKept = 0;
    for (int i = 0; i < kCardKindCount; ++i) {
        const wchar_t* code = kCardKinds[i].start;
        const int len = static_cast<int>(std::wcslen(code));
        double best = 0.0;
        // Starting at the second or third character of the code allows for a lost beginning. From
        // the third, a five-character code can just reach 3.0, with its remaining characters all
        // exact.
        for (int s = 0; s < 3 && s < len; ++s) {
            double score = 0.0;
            int p = findAlternative(text, code[s], 0, 8, score);
            if (p >= 0)
                for (int k = s + 1; k < len; ++k) {
                    const int p2 = findAlternative(text, code[k], p + 1, 8, score);
                    if (p2 > 0) {
                        // Jumping over characters costs 0.2 per place moved, while a code
                        // character not found costs nothing but its own gain. "IDFRA" in "IDXFRA"
                        // finds F two places on and scores 5 - 0.4 = 4.6.
                        if (p2 - p > 1)
                            score -= 0.2 * (p2 - p);
                        p = p2;
                    }
                }
            if (score > best)
                best = score;
            if (best == len)
                break;
        }
        if (best < 3.0)
            continue;
        // Brings other lengths to the same scale: a full "ID<ESP" scores 6 * 5 / 6 = 5. The
        // threshold above applies to the unscaled score.
        if (len != 5)
            best = best * 5.0 / len;
        if (nKept < 16) {
            kept[nKept++] = {i, best};
            continue;
        }
        int lowest = 0;
        for (int k = 1; k < nKept; ++k)
            if (kept[k].score < kept[lowest].score)
                lowest = k;
        kept[lowest] = {i, best};
    }
    g_MRZCardIndex = -1;
    double top = 0.0;
    for (int k = 0; k < nKept; ++k)
        if (g_MRZCardIndex < 0 || kept[k].score > top)
            g_MRZCardIndex = kept[k].index, top = kept[k].score;
    g_LastTemplateInfo.name =
        g_MRZCardIndex >= 0 ? CString(kCardKinds[g_MRZCardIndex].name) : CString(L"UNKNOWN_CARD");
}
