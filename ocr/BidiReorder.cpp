// Right-to-left text from visual into logical order: the reordering of the Unicode Bidirectional
// Algorithm (UAX #9 with explicit embeddings and overrides, without isolates) run with a right-to-left
// base level, so that a line given in display order comes back in reading order. The classes come from
// the library's own 2,048-entry table rather than the Unicode Character Database: brackets, braces, the
// circumflex, underscore, grave accent, bar and tilde double as explicit codes and separators, and the
// controls U+0010 to U+0014 are the explicit codes. Only the first paragraph is reordered; U+0015 ends a
// line; embeddings stop at level 61; only parentheses and angle brackets are mirrored.
#include "QuindleOcr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwchar>

namespace {

enum BidiClass : uint8_t { ON, L, R, AN, EN, AL, NSM, CS, ES, ET, BN, S, WS, B, RLO, RLE, LRO, LRE, PDF };

constexpr int kTableSize = 2048;
// Texts of this length or longer are left as they are.
constexpr int kMaxChars = 500;
constexpr int kMaxLevel = 61;
constexpr int kBaseLevel = 1;
// A line ends after this character.
constexpr wchar_t kLineSeparator = 0x0015;

struct ClassRange {
    uint16_t first, last;
    BidiClass cls;
};

constexpr ClassRange kRanges[] = {
    {0x0000, 0x0003, BN},  {0x0004, 0x0004, L},   {0x0005, 0x0005, R},   {0x0006, 0x0008, BN},
    {0x0009, 0x0009, S},   {0x000A, 0x000A, B},   {0x000B, 0x000B, S},   {0x000C, 0x000C, WS},
    {0x000D, 0x000D, B},   {0x000E, 0x000F, BN},  {0x0010, 0x0010, LRO}, {0x0011, 0x0011, LRE},
    {0x0012, 0x0012, PDF}, {0x0013, 0x0013, RLO}, {0x0014, 0x0014, RLE}, {0x0015, 0x0015, WS},
    {0x0016, 0x0016, L},   {0x0017, 0x0017, R},   {0x0018, 0x001B, BN},  {0x001C, 0x001E, B},
    {0x001F, 0x001F, S},   {0x0020, 0x0020, WS},  {0x0021, 0x0022, ON},  {0x0023, 0x0025, ET},
    {0x0026, 0x002A, ON},  {0x002B, 0x002B, ES},  {0x002C, 0x002C, CS},  {0x002D, 0x002D, ES},
    {0x002E, 0x002E, CS},  {0x002F, 0x002F, ES},  {0x0030, 0x0039, EN},  {0x003A, 0x003A, CS},
    {0x003B, 0x0040, ON},  {0x0041, 0x005A, L},   {0x005B, 0x005B, LRE}, {0x005C, 0x005C, ON},
    {0x005D, 0x005D, RLE}, {0x005E, 0x005E, PDF}, {0x005F, 0x005F, S},   {0x0060, 0x0060, NSM},
    {0x0061, 0x007A, L},   {0x007B, 0x007B, LRO}, {0x007C, 0x007C, B},   {0x007D, 0x007D, RLO},
    {0x007E, 0x007E, BN},  {0x007F, 0x00BF, ON},  {0x00C0, 0x01FF, L},   {0x0200, 0x03FF, ON},
    {0x0400, 0x050F, L},   {0x0510, 0x052F, ON},  {0x0530, 0x058F, L},   {0x0590, 0x05CF, ON},
    {0x05D0, 0x05EF, AL},  {0x05F0, 0x05FF, ON},  {0x0600, 0x06FF, R},   {0x0700, 0x07FF, ON},
};

constexpr std::array<BidiClass, kTableSize> makeTable() {
    std::array<BidiClass, kTableSize> t{};
    for (const ClassRange& r : kRanges)
        for (int c = r.first; c <= r.last; ++c)
            t[c] = r.cls;
    return t;
}

constexpr std::array<BidiClass, kTableSize> kClassTable = makeTable();

constexpr bool tableCoversEveryCode() {
    int next = 0;
    for (const ClassRange& r : kRanges) {
        if (r.first != next || r.last < r.first)
            return false;
        next = r.last + 1;
    }
    return next == kTableSize;
}
static_assert(tableCoversEveryCode(), "the class ranges cover 0 to 2047 once, in order");

// A character from U+0800 up takes the class of its code modulo 2,048.
BidiClass tableClass(wchar_t c) {
    return kClassTable[static_cast<uint32_t>(c) & (kTableSize - 1)];
}

bool isExplicit(BidiClass c) {
    return c == RLO || c == RLE || c == LRO || c == LRE || c == PDF;
}

bool hasHebrewBlock(const wchar_t* text, int n) {
    for (int i = 0; i < n; ++i)
        if (text[i] >= 0x0590 && text[i] <= 0x05FF)
            return true;
    return false;
}

BidiClass directionOfLevel(int level) {
    return (level & 1) ? R : L;
}

struct Paragraph {
    int n = 0;
    BidiClass cls[kMaxChars];
    int level[kMaxChars];
};

// Rules X1 to X9: embedding levels, overrides, and the explicit codes and BN set aside (class BN).
void resolveExplicit(Paragraph& p) {
    struct Entry {
        int level;
        BidiClass override; // ON: none
    };
    Entry stack[kMaxLevel + 2];
    int depth = 0;
    stack[0] = {kBaseLevel, ON};
    int overflow = 0;
    for (int i = 0; i < p.n; ++i) {
        const BidiClass c = p.cls[i];
        const Entry& top = stack[depth];
        if (c == RLE || c == RLO || c == LRE || c == LRO) {
            const bool rtl = c == RLE || c == RLO;
            const int next = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
            p.level[i] = top.level;
            p.cls[i] = BN;
            if (next <= kMaxLevel && overflow == 0)
                stack[++depth] = {next, c == RLO ? R : c == LRO ? L : ON};
            else
                ++overflow;
            continue;
        }
        if (c == PDF) {
            p.level[i] = top.level;
            p.cls[i] = BN;
            if (overflow > 0)
                --overflow;
            else if (depth > 0)
                --depth;
            continue;
        }
        p.level[i] = top.level;
        if (c != BN && top.override != ON)
            p.cls[i] = top.override;
    }
}

// Rules W1 to W7, N1, N2, I1 and I2 over one level run: idx holds its characters in order, the ones set
// aside (BN) already left out; sos and eos are the directions at its two ends.
void resolveRun(Paragraph& p, const int* idx, int m, BidiClass sos, BidiClass eos) {
    BidiClass* c = p.cls;
    const int level = p.level[idx[0]];
    // W1: a non-spacing mark takes the class of the character before it (sos at the start).
    for (int k = 0; k < m; ++k)
        if (c[idx[k]] == NSM)
            c[idx[k]] = k == 0 ? sos : c[idx[k - 1]];
    // W2: a European number after Arabic letters is an Arabic number. W3: AL becomes R.
    BidiClass lastStrong = sos;
    for (int k = 0; k < m; ++k) {
        BidiClass& x = c[idx[k]];
        if (x == L || x == R || x == AL)
            lastStrong = x;
        else if (x == EN && lastStrong == AL)
            x = AN;
    }
    for (int k = 0; k < m; ++k)
        if (c[idx[k]] == AL)
            c[idx[k]] = R;
    // W4: one separator between two numbers of the same kind joins them.
    for (int k = 1; k + 1 < m; ++k) {
        BidiClass& x = c[idx[k]];
        const BidiClass before = c[idx[k - 1]], after = c[idx[k + 1]];
        if (x == ES && before == EN && after == EN)
            x = EN;
        else if (x == CS && before == after && (before == EN || before == AN))
            x = before;
    }
    // W5: terminators next to a European number become European numbers.
    for (int k = 0; k < m;) {
        if (c[idx[k]] != ET) {
            ++k;
            continue;
        }
        int end = k;
        while (end < m && c[idx[end]] == ET)
            ++end;
        const bool nextToNumber = (k > 0 && c[idx[k - 1]] == EN) || (end < m && c[idx[end]] == EN);
        if (nextToNumber)
            for (int j = k; j < end; ++j)
                c[idx[j]] = EN;
        k = end;
    }
    // W6: the separators and terminators left are neutrals.
    for (int k = 0; k < m; ++k) {
        BidiClass& x = c[idx[k]];
        if (x == ES || x == ET || x == CS)
            x = ON;
    }
    // W7: a European number after left-to-right text is left-to-right.
    lastStrong = sos;
    for (int k = 0; k < m; ++k) {
        BidiClass& x = c[idx[k]];
        if (x == L || x == R)
            lastStrong = x;
        else if (x == EN && lastStrong == L)
            x = L;
    }
    // N1, N2: neutrals between text of one direction take it (numbers count as right-to-left); the
    // others take the embedding direction.
    auto strongOf = [&](BidiClass x) { return x == L ? L : (x == R || x == EN || x == AN) ? R : ON; };
    for (int k = 0; k < m;) {
        if (strongOf(c[idx[k]]) != ON) {
            ++k;
            continue;
        }
        int end = k;
        while (end < m && strongOf(c[idx[end]]) == ON)
            ++end;
        const BidiClass before = k == 0 ? sos : strongOf(c[idx[k - 1]]);
        const BidiClass after = end == m ? eos : strongOf(c[idx[end]]);
        const BidiClass take = before == after ? before : directionOfLevel(level);
        for (int j = k; j < end; ++j)
            c[idx[j]] = take;
        k = end;
    }
    // I1, I2: implicit levels.
    for (int k = 0; k < m; ++k) {
        const BidiClass x = c[idx[k]];
        int& lv = p.level[idx[k]];
        if ((lv & 1) == 0) {
            if (x == R)
                lv += 1;
            else if (x == AN || x == EN)
                lv += 2;
        } else if (x == L || x == EN || x == AN) {
            lv += 1;
        }
    }
}

void resolveImplicit(Paragraph& p) {
    // Runs and their ends are found on the embedding levels, before a run's implicit levels change them.
    int idx[kMaxChars], embedding[kMaxChars];
    int m = 0;
    for (int i = 0; i < p.n; ++i)
        if (p.cls[i] != BN) {
            embedding[m] = p.level[i];
            idx[m++] = i;
        }
    for (int start = 0; start < m;) {
        const int level = embedding[start];
        int end = start;
        while (end < m && embedding[end] == level)
            ++end;
        const int before = start == 0 ? kBaseLevel : embedding[start - 1];
        const int after = end == m ? kBaseLevel : embedding[end];
        resolveRun(p, idx + start, end - start, directionOfLevel(std::max(level, before)),
                   directionOfLevel(std::max(level, after)));
        start = end;
    }
}

wchar_t mirrored(wchar_t ch) {
    switch (ch) {
    case L'(':
        return L')';
    case L')':
        return L'(';
    case L'<':
        return L'>';
    case L'>':
        return L'<';
    default:
        return ch;
    }
}

// Rules L1 and L2 over the line text[first..last), with the unmapped table classes.
void reorderLine(wchar_t* text, int* level, int first, int last) {
    // L1: separators, and the whitespace and set-aside codes before a separator or the line end, take
    // the base level; set-aside codes elsewhere take the level of the character before them.
    bool atBase[kMaxChars];
    bool trailing = true;
    for (int i = last - 1; i >= first; --i) {
        const BidiClass c = tableClass(text[i]);
        if (c == S || c == B)
            trailing = true;
        else if (!(c == WS || c == BN || isExplicit(c)))
            trailing = false;
        atBase[i] = c == S || c == B || trailing;
        if (atBase[i])
            level[i] = kBaseLevel;
    }
    for (int i = first; i < last; ++i) {
        const BidiClass c = tableClass(text[i]);
        if (!atBase[i] && (c == BN || isExplicit(c)))
            level[i] = i > first ? level[i - 1] : kBaseLevel;
    }
    int highest = 0, lowestOdd = kMaxLevel + 2;
    for (int i = first; i < last; ++i) {
        if (level[i] & 1)
            text[i] = mirrored(text[i]);
        highest = std::max(highest, level[i]);
        if (level[i] & 1)
            lowestOdd = std::min(lowestOdd, level[i]);
    }
    // L2: from the highest level down to the lowest odd one, reverse every run at that level or above.
    for (int lv = highest; lv >= lowestOdd; --lv) {
        for (int i = first; i < last;) {
            if (level[i] < lv) {
                ++i;
                continue;
            }
            int end = i;
            while (end < last && level[end] >= lv)
                ++end;
            std::reverse(text + i, text + end);
            std::reverse(level + i, level + end);
            i = end;
        }
    }
}

} // namespace

void fnQuindle_BidiVisual2Logical(wchar_t* text) {
    if (!text)
        return;
    const int n = static_cast<int>(std::wcslen(text));
    if (n == 0 || n >= kMaxChars || !hasHebrewBlock(text, n))
        return;
    Paragraph p;
    p.n = n;
    for (int i = 0; i < n; ++i) {
        const BidiClass c = tableClass(text[i]);
        if (c == B) {
            // The first paragraph separator ends what is reordered; it belongs to the paragraph.
            p.cls[i] = BN;
            p.n = i + 1;
            break;
        }
        p.cls[i] = (c == S || c == WS) ? ON : c;
    }
    resolveExplicit(p);
    resolveImplicit(p);
    for (int first = 0; first < p.n;) {
        int last = first;
        while (last < p.n && text[last] != kLineSeparator)
            ++last;
        if (last < p.n)
            ++last; // the separator belongs to its line
        reorderLine(text, p.level, first, last);
        first = last;
    }
}

void fnQuindle_BidiVisual2Logical(CString& text) {
    wchar_t* buffer = text.GetBuffer(kMaxChars);
    fnQuindle_BidiVisual2Logical(buffer);
    text.ReleaseBuffer(-1);
}
