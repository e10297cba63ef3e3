// The character cells of a read MRZ line. The zone is printed at a fixed pitch, one glyph per cell and
// every cell filled, and its filler '<' is the one glyph of the alphabet that is markedly lower than the
// capitals and digits and stands in the middle of their band. The engines read the letters and digits of
// such a line well but miscount long runs of fillers and take some of them for 'K' or 'E'. The cells
// found in the glyph image give the true count and the fillers; the reading is aligned to the cells and
// gives the letters and digits.
#include "documents/MrzLines.h"

#include "documents/MrzGlyphMatch.h"
#include "imaging/binarise/InkGroups.h"

#include "ImageAccess.h"
#include "numeric/RepeatLag.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

using quindle::imaging::RowTable;

using Blob = quindle::imaging::InkGroup;

// The 8-connected dark blobs (below 128) of an 8-bit image.
std::vector<Blob> findBlobs(const CImage& img) {
    const RowTable<const BYTE> rows(img);
    const int w = rows.width(), h = rows.height();
    std::vector<uint8_t> ink(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = rows[y][x] < 128;
    return quindle::imaging::EightConnectedGroups(ink, w, h);
}

int median(std::vector<int> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The pitch of a line of glyph pieces: the period of the columns they cover (RepeatLag; touching glyphs
// merge into one piece, but the white between most glyphs still repeats at the pitch), else the median
// step between the pieces' centres.
int linePitch(const std::vector<Blob>& pieces, int capHeight) {
    const int left = pieces.front().left, right = pieces.back().right;
    std::vector<uint8_t> on(static_cast<size_t>(right - left + 1), 0);
    for (const Blob& b : pieces)
        std::fill(on.begin() + (b.left - left), on.begin() + (b.right - left + 1), uint8_t(1));
    // OCR-B sets glyphs 2.54 mm apart, 2.4 mm high or less: 1.05 heights and more; crops squeezed to a
    // fixed height give 0.8 on the shared real lines.
    const double lag =
        quindle::numeric::RepeatLag(on, std::max(2, capHeight / 2), capHeight * 18 / 10, 4, 0.8);
    if (lag > 0.0)
        return static_cast<int>(std::lround(lag));
    std::vector<int> steps;
    for (size_t i = 1; i < pieces.size(); ++i)
        steps.push_back((pieces[i].left + pieces[i].right - pieces[i - 1].left - pieces[i - 1].right) / 2);
    return median(steps);
}

// A piece cut into parts glyphs at the column of least ink near each part's end (within a quarter of
// the pitch), each part taking the box of its own ink; parts without ink are left out.
std::vector<Blob> splitPiece(const RowTable<const BYTE>& rows, const Blob& b, int parts, int pitch) {
    const int w = b.right - b.left + 1;
    std::vector<int> ink(static_cast<size_t>(w), 0);
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
            ink[static_cast<size_t>(x - b.left)] += rows[y][x] < 128;
    std::vector<int> cuts{b.left};
    for (int j = 1; j < parts; ++j) {
        const int expected = b.left + j * w / parts;
        int best = expected;
        for (int x = std::max(cuts.back() + 1, expected - pitch / 4);
             x <= std::min(b.right - 1, expected + pitch / 4); ++x)
            if (ink[static_cast<size_t>(x - b.left)] < ink[static_cast<size_t>(best - b.left)])
                best = x;
        cuts.push_back(best);
    }
    cuts.push_back(b.right + 1);
    std::vector<Blob> out;
    for (size_t j = 0; j + 1 < cuts.size(); ++j) {
        Blob part{cuts[j + 1], b.bottom, cuts[j], b.top, 0};
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = cuts[j]; x < cuts[j + 1]; ++x)
                if (rows[y][x] < 128) {
                    part.left = std::min(part.left, x);
                    part.right = std::max(part.right, x);
                    part.top = std::min(part.top, y);
                    part.bottom = std::max(part.bottom, y);
                    ++part.area;
                }
        if (part.area > 0)
            out.push_back(part);
    }
    return out;
}

// Pieces wider than a glyph and a third of a pitch are glyphs that touch (bold print, serifs): each is cut
// into as many glyphs as pitches it spans.
std::vector<Blob> splitWidePieces(const RowTable<const BYTE>& rows, const std::vector<Blob>& pieces,
                                  int pitch) {
    std::vector<Blob> out;
    for (const Blob& b : pieces) {
        const int w = b.right - b.left + 1;
        const int parts = static_cast<int>(std::lround(static_cast<double>(w) / pitch + 0.2));
        if (3 * w <= 4 * pitch || parts < 2) {
            out.push_back(b);
            continue;
        }
        const std::vector<Blob> cut = splitPiece(rows, b, parts, pitch);
        out.insert(out.end(), cut.begin(), cut.end());
    }
    return out;
}

// The filler '<': a chevron whose left tip lies in the middle rows and whose right end is two arms, one in
// the upper and one in the lower rows: open on its right side, whatever its height (on much real print
// it stands as tall as the capitals; no capital or digit has that shape).
bool isFiller(const RowTable<const BYTE>& rows, const Blob& b, int capHeight) {
    const int h = b.bottom - b.top + 1, w = b.right - b.left + 1;
    if (h < capHeight / 3 || w < 4)
        return false;
    const int edge = std::max(1, w / 5);
    // The left tip: no ink in the upper and lower quarters of the box.
    for (int x = b.left; x < b.left + edge; ++x)
        for (int y = b.top; y <= b.bottom; ++y)
            if (rows[y][x] < 128 && (y < b.top + h / 4 || y > b.bottom - h / 4))
                return false;
    // The arms: ink in the upper and the lower fifth, none in the middle fifth, in most right columns;
    // or, on worn or slanted print whose arms end in columns apart, over the right third of the box no ink
    // in the middle tenth of its rows and ink in its upper and in its lower quarter in a third of those
    // columns or more.
    int arms = 0;
    for (int x = b.right - edge + 1; x <= b.right; ++x) {
        bool up = false, down = false, middle = false;
        for (int y = b.top; y <= b.bottom; ++y) {
            if (rows[y][x] >= 128)
                continue;
            up = up || y < b.top + h / 5;
            down = down || y > b.bottom - h / 5;
            middle = middle || (y >= b.top + 2 * h / 5 && y <= b.bottom - 2 * h / 5);
        }
        arms += up && down && !middle;
    }
    if (2 * arms >= edge)
        return true;
    const int third = std::max(1, w / 3);
    int up = 0, down = 0;
    for (int x = b.right - third + 1; x <= b.right; ++x) {
        bool upper = false, lower = false;
        for (int y = b.top; y <= b.bottom; ++y) {
            if (rows[y][x] >= 128)
                continue;
            if (y >= b.top + 9 * h / 20 && y <= b.bottom - 9 * h / 20)
                return false;
            upper = upper || y < b.top + h / 4;
            lower = lower || y > b.bottom - h / 4;
        }
        up += upper;
        down += lower;
    }
    return 3 * up >= third && 3 * down >= third;
}

struct Cell {
    Blob box;
    bool filler;
    int kind = 0; // 0 height not telling, 1 a capital's, 2 a digit's
};

// How many cells a line of n cells lacks (above 0) or has too many (below 0) against the zone's line
// length (44, 36 or 30) it is one or two off; 0 for any other count.
int offTheFormat(int n) {
    for (int length : {44, 36, 30})
        if (n != length && std::abs(n - length) <= 2)
            return length - n;
    return 0;
}

// The likeness of the zone's likest glyph to a piece of ink (-1 where it holds none).
float glyphLikeness(const CImage& img, const Blob& b) {
    OCR_RES r{};
    r.left = static_cast<int16_t>(b.left);
    r.right = static_cast<int16_t>(b.right);
    r.top = static_cast<int16_t>(b.top);
    r.bottom = static_cast<int16_t>(b.bottom);
    MRZGlyphGrid grid;
    return SampleMRZGlyph(img, r, grid) ? MatchMRZGlyph(grid).bestScore : -1.0f;
}

// Where the cells of a line are one or two off its format's length, the cutting is mended by the glyphs'
// own likeness: of too many, an end cell that no glyph matches (a sliver of the crop's edge, a speck) is
// dropped (a tuning line read with a 45th character so); of too few, the cell wider than a pitch that cut in
// two gives the two likest glyphs, each liker than the whole, is cut (two glyphs that touch: a tuning line's
// "KI" read as one cell). Counts further off are left as they are.
constexpr float kCellGlyphLikeness = 0.65f;
void mendCellCount(const CImage& img, const RowTable<const BYTE>& rows, std::vector<Cell>& cells, int pitch) {
    for (int off = offTheFormat(static_cast<int>(cells.size())); off < 0; ++off) {
        const bool front = cells.front().box.area > 0 && !cells.front().filler;
        const bool back = cells.back().box.area > 0 && !cells.back().filler;
        // The glyph grids are sampled from the ink box brought to the grid, so a sliver matches the 'I';
        // no glyph is narrower than a fifth of the pitch (the narrowest, '1' and 'I', take about half).
        const auto likeness = [&](const Blob& b) {
            return 5 * (b.right - b.left + 1) < pitch ? -1.0f : glyphLikeness(img, b);
        };
        const float atFront = front ? likeness(cells.front().box) : 2.0f;
        const float atBack = back ? likeness(cells.back().box) : 2.0f;
        if (std::min(atFront, atBack) >= kCellGlyphLikeness)
            break;
        if (atFront < atBack)
            cells.erase(cells.begin());
        else
            cells.pop_back();
    }
    for (int off = offTheFormat(static_cast<int>(cells.size())); off > 0; --off) {
        size_t at = cells.size();
        float bestGain = 0.0f;
        std::vector<Blob> bestParts;
        for (size_t j = 0; j < cells.size(); ++j) {
            const Blob& b = cells[j].box;
            if (b.area == 0 || cells[j].filler || b.right - b.left + 1 <= pitch)
                continue;
            const std::vector<Blob> parts = splitPiece(rows, b, 2, pitch);
            if (parts.size() != 2)
                continue;
            const float least = std::min(glyphLikeness(img, parts[0]), glyphLikeness(img, parts[1]));
            const float gain = least - glyphLikeness(img, b);
            if (least >= kCellGlyphLikeness && gain > bestGain) {
                bestGain = gain;
                at = j;
                bestParts = parts;
            }
        }
        if (at == cells.size())
            break;
        cells[at].box = bestParts[0];
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at) + 1, Cell{bestParts[1], false});
    }
}

constexpr wchar_t kLookAlikeLetters[] = L"OZBGS";
constexpr wchar_t kLookAlikeDigits[] = L"02865";

// Whether a character's height class says something: capitals and digits that have no look-alike of the
// other kind ('Q' and 'J' reach below the others and say nothing).
bool plainLetter(wchar_t c) {
    return c >= L'A' && c <= L'Z' && !std::wcschr(kLookAlikeLetters, c) && c != L'Q' && c != L'J';
}
bool plainDigit(wchar_t c) {
    return c >= L'0' && c <= L'9' && !std::wcschr(kLookAlikeDigits, c);
}

// Where the face's digits stand taller than its capitals, the glyph cells fall into two clear heights:
// the widest step between their sorted heights is 3 pixels or more, wider than the spread on either side
// of it, with 3 cells at least on each side. Then kind 2 marks the taller cells, 1 the lower; otherwise
// every kind stays 0.
void classifyHeights(std::vector<Cell>& cells) {
    std::vector<int> heights;
    for (const Cell& c : cells)
        if (!c.filler && c.box.area > 0)
            heights.push_back(c.box.bottom - c.box.top + 1);
    if (heights.size() < 6)
        return;
    std::sort(heights.begin(), heights.end());
    size_t step = 0;
    for (size_t i = 1; i < heights.size(); ++i)
        if (heights[i] - heights[i - 1] > heights[step] - (step > 0 ? heights[step - 1] : heights[0]))
            step = i;
    if (step < 3 || heights.size() - step < 3)
        return;
    const int gap = heights[step] - heights[step - 1];
    const int lowSpread = heights[step - 1] - heights.front(), highSpread = heights.back() - heights[step];
    if (gap < 3 || gap <= lowSpread || gap <= highSpread)
        return;
    const int threshold = heights[step - 1] + gap / 2;
    for (Cell& c : cells)
        if (!c.filler && c.box.area > 0)
            c.kind = c.box.bottom - c.box.top + 1 > threshold ? 2 : 1;
}

// A look-alike read in a glyph cell of known height takes the kind its height says: 'O', 'Z', 'B', 'G',
// 'S' for a capital, '0', '2', '8', '6', '5' for a digit ('I' and '1' differ too little in height).
void settleLookAlikesByHeight(CString& text, std::vector<OCR_RES>& records, const std::vector<Cell>& cells,
                              std::vector<unsigned char>& changed) {
    const int m = static_cast<int>(cells.size());
    for (int j = 0; j < m; ++j) {
        if (cells[j].kind == 0)
            continue;
        const wchar_t c = text[j];
        const wchar_t* letter = c ? std::wcschr(kLookAlikeLetters, c) : nullptr;
        const wchar_t* digit = c ? std::wcschr(kLookAlikeDigits, c) : nullptr;
        wchar_t settled = c;
        if (letter && cells[j].kind == 2)
            settled = kLookAlikeDigits[letter - kLookAlikeLetters];
        else if (digit && cells[j].kind == 1)
            settled = kLookAlikeLetters[digit - kLookAlikeDigits];
        if (settled != c) {
            changed[static_cast<size_t>(j)] = 1;
            text.SetAt(j, settled);
            records[static_cast<size_t>(j)].code = settled;
        }
    }
}

// The ink of one glyph cell, row by row.
struct CellInk {
    int width = 0, height = 0, ink = 0;
    std::vector<unsigned char> bits;
};

CellInk cellInk(const RowTable<const BYTE>& rows, const Blob& b) {
    CellInk c;
    c.width = b.right - b.left + 1;
    c.height = b.bottom - b.top + 1;
    c.bits.assign(static_cast<size_t>(c.width) * c.height, 0);
    for (int y = 0; y < c.height; ++y) {
        const BYTE* row = rows[b.top + y];
        unsigned char* out = c.bits.data() + static_cast<size_t>(y) * c.width;
        for (int x = 0; x < c.width; ++x) {
            out[x] = row[b.left + x] < 128;
            c.ink += out[x];
        }
    }
    return c;
}

// The share of the two cells' ink that differs, at the best shift of up to 2 pixels either way; the
// search stops at limit. On the shared OCR-B line crops two prints of one character differ by 0.06 at
// most, two different characters (the nearest: 'B' and 'E', 'P' and 'R') by 0.15 at least.
double inkDistance(const CellInk& a, const CellInk& b, double limit) {
    const int total = a.ink + b.ink;
    if (total == 0)
        return 1.0;
    int best = total;
    for (int sy = -2; sy <= 2; ++sy)
        for (int sx = -2; sx <= 2; ++sx) {
            int common = 0;
            for (int y = 0; y < a.height; ++y) {
                const int by = y + sy;
                if (by < 0 || by >= b.height)
                    continue;
                const unsigned char* ra = a.bits.data() + static_cast<size_t>(y) * a.width;
                const unsigned char* rb = b.bits.data() + static_cast<size_t>(by) * b.width;
                const int x0 = std::max(0, -sx), x1 = std::min(a.width, b.width - sx);
                for (int x = x0; x < x1; ++x)
                    common += ra[x] & rb[x + sx];
            }
            best = std::min(best, total - 2 * common);
        }
    const double d = static_cast<double>(best) / total;
    return d < limit ? d : limit;
}

int findRoot(std::vector<int>& parent, int i) {
    while (parent[static_cast<size_t>(i)] != i)
        i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    return i;
}

// One line is printed in one face at one size, so the glyph cells of one character are near copies of
// each other while those of two characters differ clearly: cells whose ink lies within 0.1 (between the
// two figures above) form a group. The group of each cell (-1 for fillers and cells without ink).
std::vector<int> likeCellGroups(const RowTable<const BYTE>& rows, const std::vector<Cell>& cells) {
    constexpr double kSameGlyph = 0.10;
    const int m = static_cast<int>(cells.size());
    std::vector<int> glyphCells;
    std::vector<CellInk> inks;
    for (int j = 0; j < m; ++j)
        if (!cells[j].filler && cells[j].box.area > 0) {
            glyphCells.push_back(j);
            inks.push_back(cellInk(rows, cells[j].box));
        }
    const int g = static_cast<int>(glyphCells.size());
    std::vector<int> parent(static_cast<size_t>(g));
    for (int i = 0; i < g; ++i)
        parent[static_cast<size_t>(i)] = i;
    for (int i = 0; i < g; ++i)
        for (int k = i + 1; k < g; ++k) {
            const CellInk &a = inks[static_cast<size_t>(i)], &b = inks[static_cast<size_t>(k)];
            if (std::abs(a.width - b.width) > 3 || std::abs(a.height - b.height) > 3)
                continue;
            if (inkDistance(a, b, 1.0) < kSameGlyph)
                parent[static_cast<size_t>(findRoot(parent, i))] = findRoot(parent, k);
        }
    std::vector<int> group(static_cast<size_t>(m), -1);
    for (int i = 0; i < g; ++i)
        group[static_cast<size_t>(glyphCells[static_cast<size_t>(i)])] = findRoot(parent, i);
    return group;
}

// The reading that two thirds of the read cells of each group of two or more give (0 for none), per cell.
std::vector<wchar_t> groupReadings(const std::vector<int>& group, const CString& text,
                                   const std::vector<OCR_RES>& records) {
    const int m = static_cast<int>(group.size());
    std::vector<wchar_t> reading(static_cast<size_t>(m), 0);
    std::vector<bool> done(static_cast<size_t>(m), false);
    for (int j = 0; j < m; ++j) {
        const int id = group[static_cast<size_t>(j)];
        if (id < 0 || done[static_cast<size_t>(j)])
            continue;
        wchar_t codes[64];
        int votes[64], kinds = 0, members = 0;
        for (int k = j; k < m; ++k) {
            if (group[static_cast<size_t>(k)] != id)
                continue;
            done[static_cast<size_t>(k)] = true;
            ++members;
            const wchar_t c = text[k];
            // A filler counts even where the alignment left the cell unread: it is a glyph cell only
            // because its shape was not told.
            if (records[static_cast<size_t>(k)].confidence == 0.0f && c != L'<')
                continue;
            int v = 0;
            while (v < kinds && codes[v] != c)
                ++v;
            if (v == kinds && kinds < 64)
                codes[kinds] = c, votes[kinds++] = 0;
            if (v < kinds)
                ++votes[v];
        }
        if (members < 2 || kinds == 0)
            continue;
        int lead = 0, cast = 0;
        for (int v = 0; v < kinds; ++v) {
            cast += votes[v];
            if (votes[v] > votes[lead])
                lead = v;
        }
        // Two thirds of the votes: a reading slipped by one cell along a stretch gives a group the
        // readings of its neighbours, seldom one of them twice as often as the others.
        if (3 * votes[lead] < 2 * cast)
            continue;
        for (int k = j; k < m; ++k)
            if (group[static_cast<size_t>(k)] == id)
                reading[static_cast<size_t>(k)] = codes[lead];
    }
    return reading;
}

// Each cell of a group takes the group's reading; an unread one counts as read then.
void settleByLikeCells(const std::vector<wchar_t>& groupReading, CString& text,
                       std::vector<OCR_RES>& records) {
    for (size_t j = 0; j < groupReading.size(); ++j) {
        if (!groupReading[j])
            continue;
        text.SetAt(static_cast<int>(j), groupReading[j]);
        OCR_RES& r = records[j];
        r.code = groupReading[j];
        if (r.confidence == 0.0f)
            r.confidence = 1.0f;
    }
}

// Whether c and d are a letter and the digit it is taken for ('O' and '0', 'I' and '1', 'S' and '5', 'Z' and
// '2', 'B' and '8', 'G' and '6'): the engine reads one such glyph as both now and then.
bool besideTwin(wchar_t c, wchar_t d) {
    static constexpr wchar_t kTwins[][2] = {{L'O', L'0'}, {L'I', L'1'}, {L'S', L'5'},
                                            {L'Z', L'2'}, {L'B', L'8'}, {L'G', L'6'}};
    for (const auto& t : kTwins)
        if ((c == t[0] && d == t[1]) || (c == t[1] && d == t[0]))
            return true;
    return false;
}

// Aligns the reading to the cells (one character a cell): out and records take the aligned reading.
// edited marks the glyph cells next to a place where the reading and the cells disagree: a letter or
// digit dropped there, a glyph cell left unread, a filler read in a glyph cell or the reverse.
void alignToCells(const CString& text, const OCR_RES* glyphs, int count, const std::vector<Cell>& cells,
                  const std::vector<wchar_t>& hints, CString& out, std::vector<OCR_RES>& records,
                  std::vector<unsigned char>& edited) {
    // Align the reading to the cells: a filler cell takes '<' at no cost, a glyph cell any character but
    // '<' at no cost (2 for a plain capital in a digit-tall cell or a plain digit in a capital's, 2 more
    // for a character other than the cell's hint); a letter or digit in a filler cell costs 6, a filler
    // in a glyph cell, a dropped character or an unread glyph cell 4 (3 beside a filler, where the engine
    // loses its count, 2 between two fillers, where it is most often a filler whose shape was not told),
    // an unread filler cell 1 (the engine drops fillers). Where the reading holds more
    // characters than the cells, the engine's usual inventions (a 'K' or 'E' in a run of fillers, a 'Z'
    // beside a '2', an 'I' beside a '1', an 'S' beside a '3', a letter beside its digit twin) are dropped
    // first: they cost 3.
    const int n = text.GetLength(), m = static_cast<int>(cells.size());
    std::vector<int> cost(static_cast<size_t>(n + 1) * (m + 1));
    auto at = [&](int i, int j) -> int& { return cost[static_cast<size_t>(i) * (m + 1) + j]; };
    auto mismatch = [&](int i, int j) {
        if ((text[i] == L'<') != cells[j].filler)
            return cells[j].filler ? 6 : 4;
        const wchar_t c = text[i];
        const int kindCost =
            (cells[j].kind == 2 && plainLetter(c)) || (cells[j].kind == 1 && plainDigit(c)) ? 2 : 0;
        return kindCost + (hints[static_cast<size_t>(j)] && hints[static_cast<size_t>(j)] != c ? 2 : 0);
    };
    auto drop = [&](int i) {
        const wchar_t c = text[i];
        const wchar_t before = i > 0 ? text[i - 1] : 0, after = i + 1 < n ? text[i + 1] : 0;
        auto beside = [&](wchar_t d) { return before == d || after == d; };
        const bool fillerRun = beside(L'<') || beside(L'K') || beside(L'E') || after == 0;
        const bool invention = ((c == L'K' || c == L'E') && fillerRun) || (c == L'Z' && beside(L'2')) ||
                               (c == L'I' && beside(L'1')) || (c == L'S' && beside(L'3')) ||
                               besideTwin(c, before) || besideTwin(c, after);
        return invention ? 3 : 4;
    };
    auto skip = [&](int j) {
        if (cells[j].filler)
            return 1;
        const bool fillerBefore = j > 0 && cells[j - 1].filler,
                   fillerAfter = j + 1 < m && cells[j + 1].filler;
        return fillerBefore && fillerAfter ? 2 : fillerBefore || fillerAfter ? 3 : 4;
    };
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j) {
            if (i == 0)
                at(i, j) = j == 0 ? 0 : at(0, j - 1) + skip(j - 1);
            else if (j == 0)
                at(i, j) = at(i - 1, 0) + drop(i - 1);
            else
                at(i, j) = std::min({at(i - 1, j - 1) + mismatch(i - 1, j - 1), at(i - 1, j) + drop(i - 1),
                                     at(i, j - 1) + skip(j - 1)});
        }
    std::vector<int> reading(static_cast<size_t>(m), -1);
    edited.assign(static_cast<size_t>(m), 0);
    auto mark = [&](int from, int to) {
        for (int j = std::max(0, from); j <= std::min(m - 1, to); ++j)
            edited[static_cast<size_t>(j)] = !cells[j].filler;
    };
    // A letter or digit dropped (or a glyph cell left unread) between cells j - 1 and j may lie anywhere
    // in the stretch of glyph cells around the gap: the alignment knows the fillers, not which of the
    // letters between them the engine added or lost. Between two fillers, the stretches on either side.
    auto markRun = [&](int from, int step) {
        for (int c = from; c >= 0 && c < m && !cells[c].filler; c += step)
            mark(c, c);
    };
    auto markAround = [&](int j) {
        const bool leftGlyph = j > 0 && !cells[j - 1].filler, rightGlyph = j < m && !cells[j].filler;
        if (leftGlyph)
            markRun(j - 1, -1);
        if (rightGlyph)
            markRun(j, 1);
        if (leftGlyph || rightGlyph)
            return;
        int left = j - 1, right = j;
        while (left >= 0 && cells[left].filler)
            --left;
        while (right < m && cells[right].filler)
            ++right;
        markRun(left, -1);
        markRun(right, 1);
    };
    {
        int i = n, j = m;
        while (i > 0 && j > 0) {
            if (at(i, j) == at(i - 1, j - 1) + mismatch(i - 1, j - 1)) {
                if ((text[i - 1] == L'<') != cells[j - 1].filler)
                    mark(j - 2, j);
                reading[static_cast<size_t>(j - 1)] = i - 1;
                --i, --j;
            } else if (at(i, j) == at(i - 1, j) + drop(i - 1)) {
                if (text[i - 1] != L'<' && drop(i - 1) > 3)
                    markAround(j);
                --i;
            } else {
                if (!cells[j - 1].filler)
                    markAround(j - 1);
                --j;
            }
        }
        for (; i > 0; --i)
            if (text[i - 1] != L'<' && drop(i - 1) > 3)
                markAround(0);
        for (; j > 0; --j)
            if (!cells[j - 1].filler)
                markAround(j - 1);
    }
    out.Empty();
    records.assign(static_cast<size_t>(m), OCR_RES{});
    for (int j = 0; j < m; ++j) {
        const int i = reading[static_cast<size_t>(j)];
        wchar_t c = L'<';
        float confidence = 1.0f;
        if (!cells[j].filler && i >= 0 && text[i] != L'<') {
            c = text[i];
            if (i < count)
                confidence = glyphs[i].confidence;
        } else if (!cells[j].filler) {
            // A glyph cell the reading has no letter for keeps what the reading gave there, or a filler;
            // its confidence 0 marks it unread.
            c = i >= 0 ? text[i] : L'<';
            confidence = 0.0f;
        }
        out += c;
        OCR_RES& r = records[static_cast<size_t>(j)];
        r = OCR_RES{};
        r.code = c;
        r.confidence = confidence;
        r.left = static_cast<int16_t>(cells[j].box.left);
        r.top = static_cast<int16_t>(cells[j].box.top);
        r.right = static_cast<int16_t>(cells[j].box.right);
        r.bottom = static_cast<int16_t>(cells[j].box.bottom);
    }
}

} // namespace

int AlignMRZLineToCells(CImage& glyphImage, CString& text, OCR_RES* glyphs, int count, int maxGlyphs,
                        std::vector<MRZ_CELL_NOTE>* notes) {
    if (notes)
        notes->clear();
    if (glyphImage.GetBitCount() != 8 || !glyphs || maxGlyphs <= 0 || text.IsEmpty())
        return count;
    std::vector<Blob> blobs = findBlobs(glyphImage);
    if (blobs.size() < 10)
        return count;
    // The capital height: the tallest blobs that are not frames or lines.
    std::vector<int> heights;
    for (const Blob& b : blobs)
        if (b.area >= 20)
            heights.push_back(b.bottom - b.top + 1);
    std::sort(heights.begin(), heights.end());
    if (heights.size() < 10)
        return count;
    const int capHeight = heights[heights.size() * 9 / 10];
    if (capHeight < 8)
        return count;
    // The band of the capitals: the blobs of about the capital height.
    std::vector<int> tops, bottoms;
    for (const Blob& b : blobs) {
        const int bh = b.bottom - b.top + 1;
        if (b.area >= 20 && bh >= capHeight * 85 / 100 && bh <= capHeight * 115 / 100) {
            tops.push_back(b.top);
            bottoms.push_back(b.bottom);
        }
    }
    if (tops.size() < 5)
        return count;
    const int bandTop = median(tops), bandBottom = median(bottoms);
    // Glyph pieces: blobs inside the band (dirt above or below it and specks are left out), merged where
    // they overlap across.
    std::vector<Blob> pieces;
    const int minArea = std::max(6, capHeight / 2);
    for (const Blob& b : blobs)
        if (b.area >= minArea && b.bottom >= bandTop && b.top <= bandBottom &&
            b.bottom - b.top + 1 <= capHeight * 13 / 10)
            pieces.push_back(b);
    std::sort(pieces.begin(), pieces.end(), [](const Blob& a, const Blob& b) { return a.left < b.left; });
    std::vector<Blob> merged;
    for (const Blob& b : pieces) {
        if (!merged.empty() && b.left <= merged.back().right) {
            Blob& m = merged.back();
            m.right = std::max(m.right, b.right);
            m.top = std::min(m.top, b.top);
            m.bottom = std::max(m.bottom, b.bottom);
            m.area += b.area;
        } else
            merged.push_back(b);
    }
    if (merged.size() < 10)
        return count;
    const RowTable<const BYTE> rows(glyphImage);
    const int pitch = linePitch(merged, capHeight);
    if (pitch < 4)
        return count;
    merged = splitWidePieces(rows, merged, pitch);
    // Cells along the pitch: pieces whose centres lie less than half a pitch apart join; a gap of two
    // pitches or more between inked cells holds fillers the binarisation lost.
    std::vector<Cell> cells;
    for (const Blob& b : merged) {
        if (!cells.empty()) {
            Blob& m = cells.back().box;
            const int step = (b.left + b.right - m.left - m.right) / 2;
            if (step < pitch / 2) {
                m.left = std::min(m.left, b.left);
                m.right = std::max(m.right, b.right);
                m.top = std::min(m.top, b.top);
                m.bottom = std::max(m.bottom, b.bottom);
                m.area += b.area;
                continue;
            }
            // A lost filler needs the white room of one, about a pitch: where a line's pitch widens
            // along it (a zone photographed at a slant), the glyphs at its wider end stand two pitches
            // apart with much less white between them (a tuning line read with 3 fillers too many).
            const int lost = static_cast<int>(std::lround(static_cast<double>(step) / pitch)) - 1;
            const int from = (m.left + m.right) / 2;
            const bool room = 10 * (b.left - m.right - 1) >= 9 * lost * pitch;
            for (int g = 1; g <= lost && room && step >= pitch * 16 / 10; ++g) {
                const int x = from + g * step / (lost + 1);
                cells.push_back({{x - pitch / 3, bandTop, x + pitch / 3, bandBottom, 0}, true});
            }
        }
        cells.push_back({b, false});
    }
    if (cells.empty())
        return count;
    mendCellCount(glyphImage, rows, cells, pitch);
    if (static_cast<int>(cells.size()) > maxGlyphs || cells.size() > 60 || cells.empty())
        return count;
    for (Cell& c : cells)
        if (c.box.area > 0)
            c.filler = isFiller(rows, c.box, capHeight);
    classifyHeights(cells);
    std::vector<wchar_t> hints(cells.size(), 0);
    CString out;
    std::vector<OCR_RES> records;
    std::vector<unsigned char> doubtful;
    alignToCells(text, glyphs, count, cells, hints, out, records, doubtful);
    settleLookAlikesByHeight(out, records, cells, doubtful);
    // The groups of like cells then say which character most of them hold; a second alignment that
    // holds to those readings puts letters the engine added or lost in the right place.
    const std::vector<int> group = likeCellGroups(rows, cells);
    hints = groupReadings(group, out, records);
    // A group that reads as fillers is one: on a worn or blurred print the filler's shape is not always
    // told.
    bool newFillers = false;
    for (size_t j = 0; j < cells.size(); ++j)
        if (hints[j] == L'<') {
            newFillers = newFillers || !cells[j].filler;
            cells[j].filler = true;
            hints[j] = 0;
        }
    // The heights of the glyph cells alone then.
    if (newFillers) {
        for (Cell& c : cells)
            c.kind = 0;
        classifyHeights(cells);
    }
    alignToCells(text, glyphs, count, cells, hints, out, records, doubtful);
    settleLookAlikesByHeight(out, records, cells, doubtful);
    const std::vector<wchar_t> settled = groupReadings(group, out, records);
    settleByLikeCells(settled, out, records);
    if (notes) {
        // A cell its group settles is not in doubt.
        notes->assign(cells.size(), MRZ_CELL_NOTE{});
        for (size_t j = 0; j < cells.size(); ++j)
            (*notes)[j] = MRZ_CELL_NOTE{doubtful[j] != 0 && !settled[j], cells[j].filler ? 0 : cells[j].kind,
                                        cells[j].filler};
    }
    text = out;
    std::copy(records.begin(), records.end(), glyphs);
    return static_cast<int>(cells.size());
}
