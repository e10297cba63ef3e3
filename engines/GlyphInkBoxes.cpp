// Glyph boxes refitted to the ink: inked column runs of each word shared out among its characters by
// their usual widths (a small dynamic programme), touching letters cut at their thinnest column.
#include "GlyphInkBoxes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <string>

namespace quindle::engines {

namespace {

// The test is strict, so a grey of 127 is ink and 128 is paper. Column counts and row counts share
// this limit, so a column counted as inked also yields a row when its box is drawn.
constexpr uint8_t kInkBelow = 128;
// How far past the engine's word box a word's ink is looked for, in pixels.
constexpr int kWordReach = 3;
// How far from where the usual widths put it a cut between touching letters may move, in pixels.
constexpr int kCutReach = 3;

// Starts as neighbouring columns that each hold ink. Once two runs are merged it can also span the
// blank columns between them, which add nothing to ink, the count of dark pixels.
struct Run {
    int from = 0, to = 0; // inclusive
    long ink = 0;
};

// The four tables run in parallel: the place of the letter in bases picks the accented form. 'u'
// is at index 9, so with mark 0x308 it gives 'ü'. Returns 0 when the pair has no entry.
wchar_t composed(wchar_t base, wchar_t mark) {
    static const wchar_t bases[] = L"AEIOUaeiou";
    static const wchar_t diaeresis[] = L"ÄËÏÖÜäëïöü";
    static const wchar_t acute[] = L"ÁÉÍÓÚáéíóú";
    static const wchar_t grave[] = L"ÀÈÌÒÙàèìòù";
    // A zero base must be turned away first, because wcschr would match the terminator of the
    // table and return an index past the last letter.
    const wchar_t* at = base ? std::wcschr(bases, base) : nullptr;
    if (!at)
        return 0;
    const size_t k = static_cast<size_t>(at - bases);
    switch (mark) {
    case 0x308:
        return diaeresis[k];
    case 0x301:
        return acute[k];
    case 0x300:
        return grave[k];
    default:
        return 0;
    }
}

// Covers the whole Unicode block of combining diacritical marks, far more than the three marks
// that composed can join. The caller drops the rest and keeps the bare letter.
bool combining(wchar_t c) {
    return c >= 0x300 && c <= 0x36F;
}

// Returns a string literal, so the caller owns nothing; null means the character is no ligature
// and stays as it is.
const wchar_t* ligature(wchar_t c) {
    switch (c) {
    case 0xFB00:
        return L"ff";
    case 0xFB01:
        return L"fi";
    case 0xFB02:
        return L"fl";
    case 0xFB03:
        return L"ffi";
    case 0xFB04:
        return L"ffl";
    case 0xFB05:
    case 0xFB06:
        return L"st";
    default:
        return nullptr;
    }
}

// Characters written in parts that stand apart: their box takes every part.
bool inParts(wchar_t c) {
    // The range takes the accented Latin-1 letters, whose marks can stand clear of the letter. The
    // exclusions, such as 0xD8 and 0xDF, are shapes without a detached mark, and the two
    // arithmetic signs are treated apart: 0xF7 has dots, 0xD7 does not.
    return std::wcschr(L"ij:;!?=\"%\x00F7\x00A1\x00BF", c) != nullptr ||
           (c >= 0xC0 && c <= 0xFF && c != 0xC6 && c != 0xD0 && c != 0xD7 && c != 0xD8 && c != 0xDE &&
            c != 0xDF && c != 0xE6 && c != 0xF0 && c != 0xF8 && c != 0xFE);
}

// A character's usual width against an average letter.
double usualWidth(wchar_t c) {
    // Only the ratios matter, since both users divide by the sum of the widths and scale to
    // pixels.
    if (std::wcschr(L"iljtfrI1!.,:;'|()[]", c))
        return 0.45;
    if (std::wcschr(L"mwMW", c))
        return 1.5;
    return 1.0;
}

// The symbols of one word fitted to the columns [x0, x1] over the rows [top, bottom].
class WordFit {
public:
    // The image is held by reference and must outlive the object. The rows must lie inside it, as
    // the pixel loops check no bounds.
    WordFit(const GreyImage& image, int top, int bottom) : m_image(image), m_top(top), m_bottom(bottom) {}

    // Gives each symbol a box from the ink, left to right, so the symbols must be in reading
    // order. Without symbols, columns or ink it returns early and the boxes stay as they were.
    void fit(std::vector<Symbol>& symbols, int x0, int x1) {
        const size_t n = symbols.size();
        if (n == 0 || x1 < x0)
            return;
        columnInk(x0, x1, m_top, m_bottom, m_columns);
        std::vector<Run> runs = inkRuns(x0);
        if (runs.empty())
            return;
        const int height = m_bottom - m_top + 1;
        // The limit grows with the square of the height: 40 rows give 1600 / 200 = 8 dark pixels,
        // while 12 rows give 0 and fall back to 2.
        const long speck = std::max(2, height * height / 200);
        // Specks go only while there are more runs than symbols, so a faint full stop survives
        // when the counts already agree. The faintest goes first, and the loop ends once even that
        // one is too heavy to be a speck.
        while (runs.size() > n) {
            auto least = std::min_element(runs.begin(), runs.end(),
                                          [](const Run& a, const Run& b) { return a.ink < b.ink; });
            if (least->ink >= speck)
                break;
            runs.erase(least);
        }
        // Runs still in excess are parts of one character, so the closest pair is merged, the
        // leftmost on a tie. With two symbols and runs 10-14, 20-24 and 27-30, the distances are 6
        // and 3, and the last two become 20-30. Afterwards there is at least one symbol for each
        // run, which shareOut needs.
        while (runs.size() > n) {
            size_t best = 0;
            for (size_t k = 1; k + 1 < runs.size(); ++k)
                if (runs[k + 1].from - runs[k].to < runs[best + 1].from - runs[best].to)
                    best = k;
            runs[best].to = runs[best + 1].to;
            runs[best].ink += runs[best + 1].ink;
            runs.erase(runs.begin() + static_cast<ptrdiff_t>(best) + 1);
        }
        const std::vector<size_t> shares = shareOut(symbols, runs);
        size_t at = 0;
        for (size_t r = 0; r < runs.size(); ++r) {
            cutRun(symbols, at, shares[r], runs[r], x0);
            at += shares[r];
        }
    }

private:
    void columnInk(int x0, int x1, int top, int bottom, std::vector<int>& out) const {
        out.assign(static_cast<size_t>(x1 - x0 + 1), 0);
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* row = m_image.pixels.data() + static_cast<size_t>(y) * m_image.width;
            for (int x = x0; x <= x1; ++x)
                out[static_cast<size_t>(x - x0)] += row[x] < kInkBelow;
        }
    }

    std::vector<Run> inkRuns(int x0) const {
        std::vector<Run> runs;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i])
                continue;
            const int x = x0 + static_cast<int>(i);
            if (runs.empty() || runs.back().to != x - 1)
                runs.push_back({x, x, 0});
            runs.back().to = x;
            runs.back().ink += m_columns[i];
        }
        return runs;
    }

    // How many symbols each run takes, in order, each at least one: the widths the symbols' usual widths
    // give, scaled to the word's ink, as close as may be to the runs' widths.
    static std::vector<size_t> shareOut(const std::vector<Symbol>& symbols, const std::vector<Run>& runs) {
        // Needs between 1 and n runs; with more runs than symbols no sharing would exist and the
        // walk back would have no valid path.
        const size_t n = symbols.size(), m = runs.size();
        std::vector<double> weight(n);
        double weights = 0, inkWidth = 0;
        for (size_t i = 0; i < n; ++i)
            weights += weight[i] = usualWidth(symbols[i].text.empty() ? L'?' : symbols[i].text[0]);
        for (const Run& r : runs)
            inkWidth += r.to - r.from + 1;
        // Pixels per unit of usual width. For "im" the weights are 0.45 + 1.5 = 1.95, so 39 inked
        // columns give a scale of 20 and expected widths of 9 and 30.
        const double scale = inkWidth / weights;
        constexpr double kNone = std::numeric_limits<double>::infinity();
        // cost[u][k]: the first u runs holding the first k symbols; from[u][k]: symbols before run u - 1.
        std::vector<std::vector<double>> cost(m + 1, std::vector<double>(n + 1, kNone));
        std::vector<std::vector<size_t>> from(m + 1, std::vector<size_t>(n + 1, 0));
        cost[0][0] = 0;
        for (size_t u = 1; u <= m; ++u) {
            const double width = runs[u - 1].to - runs[u - 1].from + 1;
            // The bounds leave at least one symbol for each run before and after this one: with 5
            // symbols and 3 runs, the first run may end after symbol 1, 2 or 3.
            for (size_t k = u; k + (m - u) <= n; ++k)
                for (size_t j = u - 1; j < k; ++j) {
                    if (cost[u - 1][j] == kNone)
                        continue;
                    double expected = 0;
                    for (size_t i = j; i < k; ++i)
                        expected += weight[i] * scale;
                    // Squared errors make one bad misfit dearer than several small ones. For "abc"
                    // over runs of 20 and 10 columns the scale is 10: sharing 2 + 1 costs 0, while
                    // 1 + 2 costs 100 + 100.
                    const double c = cost[u - 1][j] + (width - expected) * (width - expected);
                    if (c < cost[u][k]) {
                        cost[u][k] = c;
                        from[u][k] = j;
                    }
                }
        }
        std::vector<size_t> shares(m, 1);
        size_t k = n;
        // Walks back from all n symbols in the last run; from tells how many lie before each run,
        // and the difference is its share. The shares therefore add up to n.
        for (size_t u = m; u >= 1; --u) {
            shares[u - 1] = k - from[u][k];
            k = from[u][k];
        }
        return shares;
    }

    // Symbols [at, at + count) share the run: cut at the thinnest column near each share's end.
    void cutRun(std::vector<Symbol>& symbols, size_t at, size_t count, const Run& run, int x0) {
        const int width = run.to - run.from + 1;
        if (count == 0)
            return;
        // With fewer columns than symbols, one column each is impossible, so they all receive the
        // box of the whole run.
        if (width < static_cast<int>(count)) {
            for (size_t i = 0; i < count; ++i)
                box(symbols[at + i], run.from, run.to);
            return;
        }
        double total = 0;
        for (size_t i = 0; i < count; ++i)
            total += usualWidth(symbols[at + i].text.empty() ? L'?' : symbols[at + i].text[0]);
        int left = run.from;
        double share = 0;
        for (size_t i = 0; i + 1 < count; ++i) {
            share += usualWidth(symbols[at + i].text.empty() ? L'?' : symbols[at + i].text[0]);
            const int guess = run.from + static_cast<int>(width * share / total);
            // Every symbol keeps one column at least.
            const int lowest = left + 1, highest = run.to - static_cast<int>(count - i - 1);
            // The cut may move a third of the narrower neighbour's usual width, kCutReach at least; of the
            // thinnest columns there, the one nearest the guess.
            const double narrower =
                std::min(usualWidth(symbols[at + i].text.empty() ? L'?' : symbols[at + i].text[0]),
                         usualWidth(symbols[at + i + 1].text.empty() ? L'?' : symbols[at + i + 1].text[0]));
            // Two equal letters in a run of 60 columns are guessed to meet 30 columns in, and the
            // cut may move 60 / 2 / 3 = 10 columns either way.
            const int reach = std::max(kCutReach, static_cast<int>(width * narrower / total / 3));
            const int lo = std::max(lowest, guess - reach), hi = std::min(highest, guess + reach);
            // When the run has just as many columns as symbols, highest falls one below lowest;
            // the inner max keeps the bounds valid for clamp. The search below is then empty and
            // each symbol gets one column.
            int cut = std::clamp(guess, lowest, std::max(lowest, highest));
            for (int x = lo; x <= hi; ++x) {
                const int ink = m_columns[static_cast<size_t>(x - x0)],
                          best = m_columns[static_cast<size_t>(cut - x0)];
                if (ink < best || (ink == best && std::abs(x - guess) < std::abs(cut - guess)))
                    cut = x;
            }
            // The cut column itself opens the next symbol, so neighbouring shares never overlap.
            box(symbols[at + i], left, cut - 1);
            left = cut;
        }
        box(symbols[at + count - 1], left, run.to);
    }

    // The symbol's box over the columns [from, to]: the row run holding the most ink, or every row run
    // for a character written in parts; then the columns inked in those rows.
    void box(Symbol& s, int from, int to) const {
        const wchar_t c = s.text.empty() ? L'?' : s.text[0];
        int bestTop = -1, bestBottom = -1, top = -1;
        long bestInk = -1, ink = 0;
        int first = -1, last = -1;
        // The extra pass below m_bottom reads no pixels and counts no ink; it closes a row run
        // that reaches the last row.
        for (int y = m_top; y <= m_bottom + 1; ++y) {
            long rowInk = 0;
            if (y <= m_bottom) {
                const uint8_t* row = m_image.pixels.data() + static_cast<size_t>(y) * m_image.width;
                for (int x = from; x <= to; ++x)
                    rowInk += row[x] < kInkBelow;
            }
            if (rowInk) {
                if (top < 0)
                    top = y, ink = 0;
                ink += rowInk;
                if (first < 0)
                    first = y;
                last = y;
            } else if (top >= 0) {
                if (ink > bestInk)
                    bestInk = ink, bestTop = top, bestBottom = y - 1;
                top = -1;
            }
        }
        // A share can fall wholly on blank columns inside a merged run; its symbol then keeps its
        // earlier box.
        if (first < 0)
            return;
        // Without this an 'i' would keep its stem and lose its dot, because the stem holds more
        // ink.
        if (inParts(c))
            bestTop = first, bestBottom = last;
        // Starts inside out so that the first dark pixel sets both sides. Columns inked only in
        // the rejected rows drop out here, so the box may be narrower than the share.
        int left = to + 1, right = from - 1;
        for (int y = bestTop; y <= bestBottom; ++y) {
            const uint8_t* row = m_image.pixels.data() + static_cast<size_t>(y) * m_image.width;
            for (int x = from; x <= to; ++x)
                if (row[x] < kInkBelow) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        }
        s.box = Box{left, bestTop, right, bestBottom};
    }

    const GreyImage& m_image;
    int m_top, m_bottom;
    // Dark pixels per column of the word being fitted, with index 0 at its x0. Refilled by each
    // fit and read by cutRun, which is why x0 is passed along.
    std::vector<int> m_columns;
};

Box unionOf(const Box& a, const Box& b) {
    return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

} // namespace

// Leaves one character in each symbol, which the fitting counts on: it matches symbols with ink
// runs and looks only at a symbol's first character.
void SplitSymbolsIntoCharacters(std::vector<Line>& lines) {
    for (Line& line : lines)
        for (Word& word : line.words) {
            std::vector<Symbol> out;
            out.reserve(word.symbols.size());
            for (Symbol& s : word.symbols) {
                std::wstring chars;
                for (wchar_t c : s.text) {
                    if (const wchar_t* spelt = ligature(c)) {
                        chars += spelt;
                    } else if (combining(c)) {
                        // A mark joins the character before it in the same symbol, or else the
                        // last symbol kept in this word. At the start of a word it has no base and
                        // is dropped.
                        std::wstring* base = !chars.empty() ? &chars
                                             : !out.empty() ? &out.back().text
                                                            : nullptr;
                        if (base && !base->empty())
                            if (const wchar_t letter = composed(base->back(), c))
                                base->back() = letter;
                    } else {
                        chars += c;
                    }
                }
                if (chars.empty())
                    continue;
                if (chars.size() == 1) {
                    s.text = chars;
                    out.push_back(std::move(s));
                    continue;
                }
                const int n = static_cast<int>(chars.size());
                const int width = s.box.right - s.box.left + 1;
                for (int k = 0; k < n; ++k) {
                    Symbol part;
                    part.text = std::wstring(1, chars[static_cast<size_t>(k)]);
                    part.confidence = s.confidence;
                    part.box = s.box;
                    // Multiplying before dividing spreads the remainder: 10 columns from 100 in
                    // three parts give 100-102, 103-105 and 106-109. The max below keeps a part
                    // one column wide when there are fewer columns than characters.
                    part.box.left = s.box.left + width * k / n;
                    part.box.right = std::max(part.box.left, s.box.left + width * (k + 1) / n - 1);
                    out.push_back(std::move(part));
                }
            }
            word.symbols = std::move(out);
        }
    // Words go before lines, because dropping words can leave a line empty.
    for (Line& line : lines)
        std::erase_if(line.words, [](const Word& w) { return w.symbols.empty(); });
    std::erase_if(lines, [](const Line& l) { return l.words.empty(); });
}

void FitSymbolsToInk(const GreyImage& image, std::vector<Line>& lines) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height)
        return;
    for (Line& line : lines) {
        // One spare row on each side catches ink the line box cuts off. All words of the line
        // share these rows.
        const int top = std::clamp(line.box.top - 1, 0, image.height - 1);
        const int bottom = std::clamp(line.box.bottom + 1, top, image.height - 1);
        WordFit fit(image, top, bottom);
        // The loop overwrites each word's box, yet the limits of the next word must come from its
        // neighbour's original box, hence the copy.
        std::vector<Box> engineBoxes;
        for (const Word& w : line.words)
            engineBoxes.push_back(w.box);
        for (size_t i = 0; i < line.words.size(); ++i) {
            int x0 = std::max(0, engineBoxes[i].left - kWordReach);
            int x1 = std::min(image.width - 1, engineBoxes[i].right + kWordReach);
            // The reach stops at the neighbours' boxes: with one word ending at 50 and the next
            // starting at 52, the first searches up to 51 and the second from 51.
            if (i > 0)
                x0 = std::max(x0, engineBoxes[i - 1].right + 1);
            if (i + 1 < line.words.size())
                x1 = std::min(x1, engineBoxes[i + 1].left - 1);
            Word& word = line.words[i];
            fit.fit(word.symbols, x0, x1);
            if (!word.symbols.empty()) {
                // Seeded with a real box, since a default one could stretch the union. A word
                // without symbols keeps its own box and still counts towards the line's.
                word.box = word.symbols.front().box;
                for (const Symbol& s : word.symbols)
                    word.box = unionOf(word.box, s.box);
            }
        }
        if (!line.words.empty()) {
            line.box = line.words.front().box;
            for (const Word& w : line.words)
                line.box = unionOf(line.box, w.box);
        }
    }
}

} // namespace quindle::engines
