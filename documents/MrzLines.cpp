// The issuing state named by the machine-readable-zone lines read.
#include "documents/MrzLines.h"

#include "documents/MrzTextFixes.h"
#include "documents/PassportGlobals.h"
#include "identify/DocumentTemplates.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns the chain candidates of the three colour planes into one table of lines, and the texts
// read from those lines into a passport state. FilterLineCandidates thins the candidate lists,
// then GroupMRZLines merges them across the planes and sets g_MRZLineCount. FindMRZStateCode runs
// last, once g_MRZTexts holds the readings, and scores each line against the short state names
// through LookAlikePlace. Table, texts and count are shared state with one index per line, which
// is why DropLeadingMRZLines moves both arrays together.
MRZ_LINE g_MRZLines[kMaxMRZLines] = {};
MRZ_CANDIDATE g_MRZCandidates[3][kMaxMRZCandidates] = {};
int g_MRZCandidateCount[3] = {};

namespace {

struct MrzCandidate {
    // Minus one cannot be a real score: scoreName loses at most 0.4 per name character, so the
    // ratio stored here stays above it.
    double score = -1.0; // -1: empty
    int name = -1;
    int state = -1;
    int line = -1;
};

constexpr int kMrzCandidates = 8;

// Kept in descending score: the first empty slot, or the place before the first lower score (the last
// entry falls off); dropped when neither exists.
void insertMRZCandidate(MrzCandidate (&list)[kMrzCandidates], const MrzCandidate& c) {
    for (int i = 0; i < kMrzCandidates; ++i) {
        if (list[i].score == -1.0) {
            list[i] = c;
            return;
        }
        // The strict comparison leaves an equal score behind the one already held, so the name met
        // first keeps its lead.
        if (list[i].score < c.score) {
            for (int j = kMrzCandidates - 1; j > i; --j)
                list[j] = list[j - 1];
            list[i] = c;
            return;
        }
    }
}

int lineCount() {
    return g_MRZLineCount < 0 ? 0 : (g_MRZLineCount > kMaxMRZTexts ? kMaxMRZTexts : g_MRZLineCount);
}

// The character at i, 0 outside the text (which matches nothing).
wchar_t at(const CString& t, int i) {
    return i >= 0 && i < t.GetLength() ? t[i] : L'\0';
}

// The score of name from start s against text from position o: each name character ('<' to '[') takes
// the first look-alike among the next positions (four until the first character without one, two from
// then on), adds its weight and moves the position on by one; each position looked at in vain costs 0.1.
double scoreName(const CString& name, int s, const CString& text, int o) {
    double score = 0.0;
    int pos = o;
    bool missed = false;
    for (int j = s; j < name.GetLength(); ++j) {
        const wchar_t c = name[j];
        // Such a character has no look-alike row. It is passed over without cost, yet the caller
        // still divides by the full name length, so a name holding one stays below 1.
        if (c < L'<' || c > L'[')
            continue;
        const int window = missed ? 2 : 4;
        bool found = false;
        for (int p = pos; p < pos + window; ++p) {
            const int place = LookAlikePlace(c, at(text, p));
            if (place >= 0) {
                score += 1.0 - 0.2 * place;
                // The position moves by one even when the match lay further on, so later
                // characters pay again for a shift. "P<FRA" against "PXFRA" scores 1 for P, loses
                // 0.4 for '<', then gains 0.9 each for F, R and A: 3.3, a ratio of 0.66.
                ++pos;
                found = true;
                break;
            }
            score -= 0.1;
        }
        missed = missed || !found;
    }
    return score;
}

bool countsAsMRZLine(int k, int lines) {
    const CString& t = g_MRZTexts[k];
    const int n = t.GetLength();
    // The last line has no successor and so passes whatever its length. The others need a pair of
    // lengths near 36, a length of 40 or more in either line, or more than 30 characters after a
    // leading 'P'.
    const bool hasNext = k + 1 < lines;
    const int m = hasNext ? g_MRZTexts[k + 1].GetLength() : 0;
    return (std::abs(n - 36) < 2 && std::abs(m - 36) < 2) || (n == 36 && std::abs(m - 35) < 3) ||
           (std::abs(n - 35) < 3 && m == 36) || n >= 40 || !hasNext || m >= 40 ||
           (n > 30 && at(t, 0) == L'P');
}

void setStateCodeFrom(const CString& name) {
    // "P<FRA" gives "FRA"; a shorter name is padded with spaces. Just three characters are
    // written, so the rest of g_StateCode stays as it was.
    for (int i = 0; i < 3; ++i)
        g_StateCode[i] = i + 2 < name.GetLength() ? name[i + 2] : L' ';
}

void traceCode(int index, const CString& name, double score) {
    Trace(L"\n\nMRZ_Code:%3d - %ls Grad=%7.3f\n\n", index, name.GetString(), score);
}

bool isVisaStart(const CString& t) {
    if (at(t, 0) != L'V')
        return false;
    const wchar_t c = at(t, 1);
    // The zero test comes first because a text of 'V' alone yields 0 here, and a search for that
    // could match the end of the string.
    return c != 0 && CString(L"VLNCB<F").Find(c) >= 0;
}

// Whether the next line repeats the name's issuing code (characters 2 to 4) at one of the places 7 to 12:
// each character a look-alike, at least two of them exactly.
bool nextLineRepeatsCode(const CString& name, const CString& next) {
    // In a passport's second line the nationality starts at place 10, so this range allows for a
    // reading up to three characters short or two too long. The name must have at least five
    // characters, which the caller checks.
    for (int q = 7; q <= 12; ++q) {
        int exact = 0;
        bool all = true;
        for (int j = 0; j < 3 && all; ++j) {
            const int place = LookAlikePlace(name[2 + j], at(next, q + j));
            all = place >= 0;
            exact += place == 0;
        }
        if (all && exact >= 2)
            return true;
    }
    return false;
}

int ownerOfShortName(const wchar_t* wanted) {
    for (int i = 0; i < g_MRZStateNameCount && i < kMaxMRZStateNames; ++i)
        if (g_MRZStateNames[i].GetLength() < 6 && g_MRZStateNames[i].Compare(wanted) == 0)
            return i;
    return -1;
}

int candidateCount(int p) {
    const int n = g_MRZCandidateCount[p];
    return n < 0 ? 0 : (n > kMaxMRZCandidates ? kMaxMRZCandidates : n);
}

// Keeps the candidates of plane p for which keep(candidate, index) holds, in order.
template <typename Keep> void keepCandidates(int p, Keep keep) {
    const int n = candidateCount(p);
    int kept = 0;
    // Compacting in place works because kept never passes i. The index handed to keep is the one
    // from before the removal.
    for (int i = 0; i < n; ++i)
        if (keep(g_MRZCandidates[p][i], i))
            g_MRZCandidates[p][kept++] = g_MRZCandidates[p][i];
    g_MRZCandidateCount[p] = kept;
}

} // namespace

void FilterLineCandidates(int pageHeight, int maxLines) {
    int total = 0;
    long sumHeight = 0;
    double sumWidth = 0.0;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < candidateCount(p); ++i) {
            sumHeight += g_MRZCandidates[p][i].height;
            sumWidth += g_MRZCandidates[p][i].width;
            ++total;
        }
    if (total == 0)
        return;
    // Both means cover all three planes and are not taken again after removals, so a plane is
    // measured against its neighbours as well.
    const int meanHeight = static_cast<int>(sumHeight / total);
    const double meanWidth = sumWidth / total;
    for (int p = 0; p < 3; ++p)
        if (candidateCount(p) > maxLines)
            keepCandidates(p, [&](const MRZ_CANDIDATE& c, int) { return c.height <= 2 * meanHeight; });
    // With a mean height of 20 and a mean width of 900 this is min(60, 90), so 60.
    const int gap = std::min(3 * meanHeight, static_cast<int>(0.1 * meanWidth));
    for (int p = 0; p < 3; ++p) {
        if (candidateCount(p) <= maxLines)
            continue;
        // Each pass that does not leave the loop removes the topmost candidate, so it ends. With
        // maxLines 3, five scores under 0.25 and one of 0.4, the 0.4 goes first, then the top one
        // twice, leaving three.
        for (;;) {
            int good = 0;
            for (int i = 0; i < candidateCount(p); ++i)
                good += g_MRZCandidates[p][i].score < 0.25f;
            if (good < maxLines)
                break;
            keepCandidates(p, [](const MRZ_CANDIDATE& c, int) { return !(c.score > 0.25f); });
            if (candidateCount(p) <= maxLines)
                break;
            keepCandidates(p, [](const MRZ_CANDIDATE&, int i) { return i > 0; });
        }
    }
    for (int p = 0; p < 3; ++p) {
        const int n = candidateCount(p);
        for (int k = 0; k + 1 < n; ++k) {
            const int d = g_MRZCandidates[p][k + 1].centreY - g_MRZCandidates[p][k].centreY;
            if (d <= gap && std::abs(d - gap) < pageHeight) {
                // Centres 100, 700 and 740 with a gap of 60 first meet the test at k = 1, so the
                // one at 100 goes. The break must follow, since n and k describe the list before
                // the removal.
                keepCandidates(p, [k](const MRZ_CANDIDATE&, int i) { return i >= k; });
                break;
            }
        }
    }
}

int GroupMRZLines() {
    for (MRZ_LINE& line : g_MRZLines)
        line.chain[0] = line.chain[1] = line.chain[2] = -1;
    int count = 0;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < candidateCount(p); ++i) {
            MRZ_CANDIDATE& c = g_MRZCandidates[p][i];
            // The marks have to be clear on entry; nothing here resets them, so grouping the same
            // lists twice gives no lines the second time.
            if (c.used)
                continue;
            // Every candidate starts a line at most once, so three full planes fill the table at most.
            if (count >= kMaxMRZLines)
                break;
            c.used = 1;
            MRZ_LINE& line = g_MRZLines[count];
            line.chain[p] = c.chain;
            line.centreY = c.centreY;
            // Rounded to an odd number, 20 becoming 21, so that the centre row has equally many
            // rows on both sides.
            line.height = 2 * (c.height / 2) + 1;
            const int half = c.height / 2;
            for (int q = 0; q < 3; ++q)
                for (int j = 0; j < candidateCount(q); ++j) {
                    MRZ_CANDIDATE& d = g_MRZCandidates[q][j];
                    if (d.used)
                        continue;
                    if (std::max(c.left, d.left) >= std::min(c.right, d.right))
                        continue;
                    const int lo = std::max(c.centreY - half, d.centreY - half);
                    const int hi = std::min(c.centreY + half, d.centreY + half);
                    // Both bands use the half height of c, the candidate that started the line.
                    // With height 20, centres up to 10 apart join and 11 apart do not. Testing
                    // against c and not the moved line centre keeps successive joins from
                    // drifting.
                    if (!(lo < hi) || hi - lo + 1 <= half)
                        continue;
                    d.used = 1;
                    line.chain[q] = d.chain;
                    line.centreY = (lo + hi) / 2;
                }
            ++count;
        }
    // FindMRZStateCode takes line k + 1 as the one below line k, so the order from top to bottom
    // matters.
    std::stable_sort(g_MRZLines, g_MRZLines + count,
                     [](const MRZ_LINE& a, const MRZ_LINE& b) { return a.centreY < b.centreY; });
    g_MRZLineCount = count;
    return count;
}

void DropLeadingMRZLines(int k) {
    const int lines = g_MRZLineCount;
    if (k <= 0 || lines <= 0)
        return;
    if (k > lines)
        k = lines;
    for (int i = 0; i + k < lines; ++i) {
        // The two arrays have limits of their own, so each move is checked separately. Entries
        // past the new count keep their old contents.
        if (i + k < kMaxMRZLines)
            g_MRZLines[i] = g_MRZLines[i + k];
        if (i + k < kMaxMRZTexts)
            g_MRZTexts[i] = g_MRZTexts[i + k];
    }
    g_MRZLineCount = lines - k;
}

int FindMRZStateCode() {
    for (int i = 0; i < 3; ++i)
        g_StateCode[i] = L' ';
    MrzCandidate candidates[kMrzCandidates];
    const int lines = lineCount();
    int visaLine = -1;
    for (int k = 0; k < lines; ++k) {
        CString& t = g_MRZTexts[k];
        // Copied before MapDigitsToLetters can change t, so the copy keeps the digits as read.
        g_MRZTextCopies[k] = t;
        if (!countsAsMRZLine(k, lines)) {
            // A 'V' line of unfitting length ends the scan and is judged after the loop by its
            // lengths and code.
            if (at(t, 0) == L'V') {
                visaLine = k;
                break;
            }
            continue;
        }
        if (at(t, 0) == L'P' || at(t, 0) == L'F')
            MapDigitsToLetters(t);
        if (isVisaStart(t)) {
            DropLeadingMRZLines(k);
            return -2;
        }
        // The second start allows for one stray character before the name. All names are tried at
        // the line start first.
        for (int o = 0; o <= 1; ++o)
            for (int i = 0; i < g_MRZStateNameCount && i < kMaxMRZStateNames; ++i) {
                const CString& name = g_MRZStateNames[i];
                const int len = name.GetLength();
                if (len == 0 || len >= 6)
                    continue;
                double best = 0.0;
                // Up to half of the name may be skipped, at a price: one skipped character of five
                // leaves at most 4 / 5 = 0.8.
                for (int s = 0; s < (len + 1) / 2; ++s) {
                    const double score = scoreName(name, s, t, o);
                    if (s == 0 || score > best)
                        best = score;
                }
                const double ratio = best / len;
                // Comparing exactly is sound, as a full match adds whole ones: five characters
                // give 5.0 / 5. Any look-alike or shift falls below that.
                if (ratio == 1.0) {
                    setStateCodeFrom(name);
                    int taken = i;
                    // U and W are easily confused, so "TUN" on the first of two lines gives way
                    // when the second line holds "TWN". The owner changes only if the name "P<TWN"
                    // is in the table.
                    if (CString(g_StateCode).Compare(L"TUN") == 0 && k == 0 && lines == 2 &&
                        g_MRZTexts[1].Find(L"TWN") >= 0) {
                        g_StateCode[1] = L'W';
                        const int twn = ownerOfShortName(L"P<TWN");
                        if (twn >= 0)
                            taken = twn;
                    }
                    traceCode(taken, g_MRZStateNames[taken], ratio);
                    return g_MRZStateNameOwners[taken];
                }
                insertMRZCandidate(candidates, {ratio, i, g_MRZStateNameOwners[i], k});
            }
    }
    if (visaLine >= 0) {
        const CString& t = g_MRZTexts[visaLine];
        const int n = t.GetLength();
        const int second = lines > 1 ? g_MRZTexts[1].GetLength() : 0;
        const CString code = t.Mid(2, 3);
        if ((n >= 41 && second > 40) || (n == 36 && second == 36 && code.Compare(L"GBR") == 0) ||
            (n == 31 && second == 36 && code.Compare(L"ITA") == 0)) {
            DropLeadingMRZLines(visaLine);
            return -2;
        }
        return -1;
    }
    const double top = candidates[0].score;
    if (!(top > 0.0))
        return -1;
    for (const MrzCandidate& c : candidates) {
        // The list is in descending order with its empty slots last, so the first entry too far
        // below the top ends the search.
        if (c.score == -1.0 || top - c.score > 0.05)
            break;
        const CString& name = g_MRZStateNames[c.name];
        if (name.GetLength() < 5 || name[0] != L'P' || c.line + 1 >= lines)
            continue;
        const CString& t = g_MRZTexts[c.line];
        const CString& next = g_MRZTexts[c.line + 1];
        const bool startsId =
            (at(t, 0) == L'I' && at(t, 1) == L'D') || (at(t, 1) == L'I' && at(t, 2) == L'D');
        // A near name is not accepted on a line starting with "ID", even after one stray
        // character, nor where both lines have fewer than 40 characters.
        if (startsId || (t.GetLength() < 40 && next.GetLength() < 40))
            continue;
        if (nextLineRepeatsCode(name, next)) {
            setStateCodeFrom(name);
            traceCode(c.name, name, c.score);
            return c.state;
        }
    }
    return -1;
}
