// Typesetting of multi-column A4 pages with FreeType: justified serif body text in columns, a spaced
// title, an italic subtitle and captions, small header and footer lines, framed figures; each line's box
// and ink counted from the pixels the renderer darkened for it.
#include "PageRender.h"

#include "FreeTypeFace.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// If one of these faces cannot be opened, run returns false before it touches the page.
constexpr const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kSerifItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf";
constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Words of the running text: common words of English prose, some long ones and a few figures.
const wchar_t* const kWords[] = {
    L"the",
    L"of",
    L"and",
    L"to",
    L"in",
    L"a",
    L"is",
    L"that",
    L"for",
    L"it",
    L"as",
    L"was",
    L"with",
    L"be",
    L"by",
    L"on",
    L"not",
    L"he",
    L"this",
    L"are",
    L"or",
    L"his",
    L"from",
    L"at",
    L"which",
    L"but",
    L"have",
    L"an",
    L"had",
    L"they",
    L"you",
    L"were",
    L"their",
    L"one",
    L"all",
    L"we",
    L"can",
    L"her",
    L"has",
    L"there",
    L"been",
    L"if",
    L"more",
    L"when",
    L"will",
    L"would",
    L"who",
    L"so",
    L"no",
    L"measure",
    L"document",
    L"scanner",
    L"paper",
    L"surface",
    L"light",
    L"region",
    L"method",
    L"results",
    L"between",
    L"several",
    L"pattern",
    L"quality",
    L"reading",
    L"printed",
    L"columns",
    L"analysis",
    L"proportion",
    L"character",
    L"thickness",
    L"sample",
    L"distance",
    L"following",
    L"important",
    L"resolution",
    L"position",
    L"different",
    L"example",
    L"contrast",
    L"however",
    L"therefore",
    L"available",
    L"typically",
    L"considered",
    L"standard",
    L"temperature",
    L"processing",
    L"information",
    L"experiment",
    L"particular",
    L"especially",
    L"approximately",
    L"independent",
    L"measurements",
    L"1998",
    L"42",
    L"3.5",
    L"(see",
    L"below)",
    L"Table",
    L"Figure",
    L"e.g.",
    L"vol.",
    L"15%",
};
// Sentences draw from the whole table, so adding or removing a word changes the text that a seed
// gives. The title's range counts positions in the same table and has to be adjusted with it.
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
// The title takes its words from "measure" to "measurements".
constexpr int kFirstLongWord = 49, kLongWords = kWordCount - kFirstLongWord - 14;
static_assert(kLongWords > 10, "the title words");

// A small generator of its own, with unsigned arithmetic that wraps at 32 bits, so a seed gives
// the same sequence on every platform. The whole page shares one instance: an added, removed or
// reordered draw changes everything set after it.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped and 24 bits remain.
        return m_state >> 8;
    }
    // Gives 0 to n - 1. For n of zero or less it returns 0 without advancing the state.
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint32_t>(n)) : 0; }

private:
    uint32_t m_state;
};

// Changes only a to z, so a sentence that opens with a figure or a bracket keeps it as it is.
std::wstring capitalised(std::wstring w) {
    if (!w.empty() && w[0] >= L'a' && w[0] <= L'z')
        w[0] = static_cast<wchar_t>(w[0] - L'a' + L'A');
    return w;
}

std::wstring upper(std::wstring w) {
    for (wchar_t& c : w)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return w;
}

// The words of a sentence of 6 to 17 words, its first capitalised and its last closed by a full stop;
// a comma after some words.
void sentence(Random& rnd, std::vector<std::wstring>& out) {
    const int n = 6 + rnd.below(12);
    for (int i = 0; i < n; ++i) {
        std::wstring w = kWords[rnd.below(kWordCount)];
        if (i == 0)
            w = capitalised(w);
        // The comma is drawn for only from the third word to the last but one, so the other words
        // use up no random number for it.
        if (i == n - 1)
            w += L'.';
        else if (i > 1 && rnd.below(9) == 0)
            w += L',';
        // Words are appended and out is never cleared, which lets callers chain several sentences
        // into one paragraph or caption.
        out.push_back(w);
    }
}

// One face at one size, its strings measured and drawn in 26.6 fixed point.
class SizedFace {
public:
    bool open(const char* file, int pixelSize) {
        // A pixel width of 0 tells FreeType to use the height for both. Call this once per object,
        // since the handles would be overwritten.
        if (FT_Init_FreeType(&m_ft.library) || FT_New_Face(m_ft.library, file, 0, &m_ft.face) ||
            FT_Set_Pixel_Sizes(m_ft.face, 0, static_cast<FT_UInt>(pixelSize)))
            return false;
        // Both distances are rounded up, away from the baseline, so the band that setLine scans is
        // not cut short: an ascender of 600 units (9.4 pixels) becomes 10, and a descender of -150
        // becomes 3.
        m_ascender = static_cast<int>((m_ft.face->size->metrics.ascender + 63) >> 6);
        m_descender = static_cast<int>(-(m_ft.face->size->metrics.descender >> 6));
        m_size = pixelSize;
        return true;
    }
    int ascender() const { return m_ascender; }
    int descender() const { return m_descender; }
    int size() const { return m_size; }

    // The advance of s in 26.6 units, with kerning and `spacing` after every character but the last.
    long width(const std::wstring& s, long spacing = 0) {
        // Adds kerning, advance and spacing in the order in which draw moves its pen, so that
        // centring and justifying agree with what is drawn. Three characters get the spacing
        // twice.
        long x = 0;
        FT_UInt previous = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const FT_UInt glyph = FT_Get_Char_Index(m_ft.face, static_cast<FT_ULong>(s[i]));
            x += kerning(previous, glyph);
            if (!FT_Load_Glyph(m_ft.face, glyph, FT_LOAD_DEFAULT))
                x += m_ft.face->glyph->advance.x;
            if (i + 1 < s.size())
                x += spacing;
            previous = glyph;
        }
        return x;
    }

    // Draws s with its pen at x (26.6) on the baseline, darkening img; returns the pen after it.
    long draw(const std::wstring& s, long x, int baseline, long spacing, CImage& img) {
        // Glyph 0 stands for no predecessor, so the first character is not kerned. Kerning does
        // not carry over between words either, as each word is a call of its own.
        FT_UInt previous = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const FT_UInt glyph = FT_Get_Char_Index(m_ft.face, static_cast<FT_ULong>(s[i]));
            x += kerning(previous, glyph);
            if (FT_Load_Glyph(m_ft.face, glyph, FT_LOAD_RENDER))
                continue;
            const FT_GlyphSlot slot = m_ft.face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            // Only the drawing position is cut to whole pixels; x keeps its fraction, so rounding
            // does not add up along the line. A pen at 1000 units (15.6 pixels) draws from pixel
            // 15, and the next advance is added to 1000.
            const int x0 = static_cast<int>(x >> 6) + slot->bitmap_left, y0 = baseline - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int y = y0 + static_cast<int>(r);
                if (y < 0 || y >= img.GetHeight())
                    continue;
                BYTE* row = img.GetPtrXY(0, y);
                const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
                for (unsigned c = 0; c < bm.width; ++c) {
                    // Ink beyond the edges is dropped pixel by pixel. Taking the darker value
                    // keeps earlier ink where glyphs overlap, which works only because the page
                    // starts out white.
                    const int px = x0 + static_cast<int>(c);
                    if (px >= 0 && px < img.GetWidth())
                        row[px] = std::min<BYTE>(row[px], static_cast<BYTE>(255 - src[c]));
                }
            }
            x += slot->advance.x + (i + 1 < s.size() ? spacing : 0);
            previous = glyph;
        }
        return x;
    }

private:
    long kerning(FT_UInt previous, FT_UInt glyph) {
        FT_Vector k;
        if (previous && glyph && FT_HAS_KERNING(m_ft.face) &&
            !FT_Get_Kerning(m_ft.face, previous, glyph, FT_KERNING_DEFAULT, &k))
            return k.x;
        return 0;
    }

    // Cannot be copied, which makes SizedFace uncopyable too; the methods below therefore pass
    // faces by reference.
    FreeTypeFace m_ft;
    int m_ascender = 0, m_descender = 0, m_size = 0;
};

// Sets one page per object: run opens the faces, clears the page and then places the header,
// title, subtitle, columns and footer. Each text line goes through setLine, which draws it and
// records its box. The layout and the page are held by reference and must outlive the object.
class Typesetter {
public:
    Typesetter(const PageLayout& layout, RenderedPage& page) : m_layout(layout), m_page(page) {}

    bool run();

private:
    // Rounds to the nearest pixel: 10 points at 300 dpi are 41.67, so 42.
    int px(double points) const { return static_cast<int>(std::lround(points * m_layout.dpi / 72.0)); }
    int inches(double in) const { return static_cast<int>(std::lround(in * m_layout.dpi)); }

    // Draws the words from x0 with gap (26.6) between them on the baseline and records the line.
    void setLine(SizedFace& face, const std::vector<std::wstring>& words, long x0, long gap, long spacing,
                 int baseline, PageLineKind kind);
    // A line of words centred between left and right.
    void centred(SizedFace& face, const std::vector<std::wstring>& words, long spacing, long wordGap,
                 int left, int right, int baseline, PageLineKind kind);
    // The words broken into lines of at most width pixels; the last line of a paragraph is not justified.
    std::vector<std::vector<std::wstring>> breakLines(SizedFace& face, const std::vector<std::wstring>& words,
                                                      int width, int indent);
    // Fills column c from top to bottom with paragraphs (and the figure when it falls in this column).
    void fillColumn(int c, int top, int bottom, bool figure);
    // The bounds are inclusive and nothing is clipped, so the rectangle must lie wholly inside the
    // image.
    void drawFigure(int left, int top, int right, int bottom);

    const PageLayout& m_layout;
    RenderedPage& m_page;
    // The seed here is only a placeholder; run replaces it with the layout's before the first
    // draw.
    Random m_rnd{1};
    SizedFace m_body, m_title, m_subtitle, m_caption, m_small;
    // The four entries are the reason why run refuses more than four columns.
    int m_columnLeft[4] = {}, m_columnWidth = 0;
};

void Typesetter::setLine(SizedFace& face, const std::vector<std::wstring>& words, long x0, long gap,
                         long spacing, int baseline, PageLineKind kind) {
    CImage& img = m_page.img;
    long x = x0;
    for (size_t i = 0; i < words.size(); ++i) {
        x = face.draw(words[i], x, baseline, spacing, img);
        // The gap is also added after the last word, so x ends one gap beyond the text and the
        // scan below reaches that much further right.
        x += gap;
    }
    // The line's ink: the pixels darker than 128 in the band the face draws in (ascender to descender),
    // from its first pen position to its last with an em of slack on either side for overhanging glyphs.
    // The line pitches leave the bands of neighbouring lines apart.
    const int top = std::max(baseline - face.ascender(), 0);
    const int bottom = std::min(baseline + face.descender(), img.GetHeight() - 1);
    const int left = std::max(static_cast<int>(x0 >> 6) - face.size(), 0);
    const int right = std::min(static_cast<int>(x >> 6) + face.size(), img.GetWidth() - 1);
    // The box starts inside out, with left and top at the image size and right and bottom at -1,
    // so the first dark pixel sets all four sides. They end up inclusive.
    PageLine line{img.GetWidth(), img.GetHeight(), -1, -1, 0, kind};
    for (int y = top; y <= bottom; ++y) {
        const BYTE* row = img.GetPtrXY(0, y);
        for (int xx = left; xx <= right; ++xx)
            if (row[xx] < 128) {
                line.left = std::min(line.left, xx), line.right = std::max(line.right, xx);
                line.top = std::min(line.top, y), line.bottom = std::max(line.bottom, y);
                ++line.ink;
            }
    }
    // A line without a single dark pixel is not recorded, so its inside-out box never reaches the
    // caller.
    if (line.ink > 0)
        m_page.lines.push_back(line);
}

void Typesetter::centred(SizedFace& face, const std::vector<std::wstring>& words, long spacing, long wordGap,
                         int left, int right, int baseline, PageLineKind kind) {
    long width = 0;
    for (size_t i = 0; i < words.size(); ++i)
        width += face.width(words[i], spacing) + (i + 1 < words.size() ? wordGap : 0);
    // Shifting the sum by 5 instead of 6 halves it on the way to 26.6 units: 225 + 2256 = 2481
    // gives 79392, which is pixel 1240.5. A text wider than the space sticks out equally on both
    // sides.
    const long x0 = (static_cast<long>(left + right) << 5) - width / 2;
    // Mind the order: setLine takes the word gap before the letter spacing, centred the other way
    // round. Both are long, so the compiler would not notice a swap.
    setLine(face, words, x0, wordGap, spacing, baseline, kind);
}

std::vector<std::vector<std::wstring>>
Typesetter::breakLines(SizedFace& face, const std::vector<std::wstring>& words, int width, int indent) {
    // There is one line from the start, so an empty word list yields a single empty line.
    std::vector<std::vector<std::wstring>> lines(1);
    const long space = face.width(L" "), limit = static_cast<long>(width) << 6;
    // The indent is charged to the first line only, as used restarts at 0 for the others.
    // fillColumn has to shift the first line by the same amount.
    long used = static_cast<long>(indent) << 6;
    for (const std::wstring& w : words) {
        const long ww = face.width(w);
        // With a limit of 6400 units, 5800 used, a space of 200 and a word of 500, the sum of 6500
        // starts a new line. A word wider than the column stays on a line of its own, since an
        // empty line is never broken.
        if (!lines.back().empty() && used + space + ww > limit) {
            lines.emplace_back();
            used = 0;
        }
        used += (lines.back().empty() ? 0 : space) + ww;
        lines.back().push_back(w);
    }
    return lines;
}

void Typesetter::drawFigure(int left, int top, int right, int bottom) {
    CImage& img = m_page.img;
    const int frame = std::max(px(0.6), 1);
    for (int y = top; y <= bottom; ++y) {
        BYTE* row = img.GetPtrXY(0, y);
        for (int x = left; x <= right; ++x) {
            const bool edge = y < top + frame || y > bottom - frame || x < left + frame || x > right - frame;
            // The frame at 40 and the curve at 30 would pass setLine's test for ink (below 128),
            // the filling at 225 would not. Text bands must therefore keep clear of the figure.
            row[x] = edge ? 40 : 225;
        }
    }
    // A plotted curve inside: a dark line of a point's width.
    const int thick = std::max(px(1.0), 1);
    // Gives 0 to 6.27, nearly a full turn of the sine. This draw also shifts the random numbers
    // for all text after the figure.
    const double phase = m_rnd.below(628) / 100.0;
    for (int x = left + 4 * frame; x <= right - 4 * frame; ++x) {
        const double t = double(x - left) / double(right - left);
        // The swing is at most 0.3 of the height to either side of the middle and shrinks to half
        // of that at the right edge, so the curve stays inside the frame without a bounds check. A
        // figure 400 rows high swings by up to 120.
        const int cy = (top + bottom) / 2 +
                       static_cast<int>(0.3 * (bottom - top) * std::sin(6.0 * t + phase) * (1.0 - 0.5 * t));
        for (int y = cy - thick / 2; y <= cy + thick / 2; ++y)
            *img.GetPtrXY(x, y) = 30;
    }
}

void Typesetter::fillColumn(int c, int top, int bottom, bool figure) {
    const int left = m_columnLeft[c], width = m_columnWidth;
    const int pitch = px(12.5);
    // A share of the page height, so the figure keeps its proportion at any resolution: 596 rows
    // of 3507 at 300 dpi.
    const int figureHeight = static_cast<int>(0.17 * m_page.img.GetHeight());
    // The figure stands after the first few paragraphs of its column, or at its top.
    int figureAt = figure ? m_rnd.below(3) : -1;
    // One ascender below top, so that the band of the first line begins at top.
    int baseline = top + m_body.ascender();
    // The loop has no end condition: it is left by the return below once a line no longer fits.
    // That point is reached because each paragraph has at least six words and so moves the
    // baseline down.
    for (int paragraph = 0;; ++paragraph) {
        if (paragraph == figureAt) {
            const int figTop = baseline - m_body.ascender();
            const int figBottom = figTop + figureHeight;
            // Keeps three caption pitches free below the figure. If they are not there, the column
            // goes without its figure and this turn sets an ordinary paragraph instead.
            if (figBottom + 3 * px(10) > bottom) {
                figureAt = -1;
            } else {
                drawFigure(left, figTop, left + width - 1, figBottom);
                int capBase = figBottom + inches(0.08) + m_caption.ascender();
                // The number comes from the column, not from the order of figures: a lone figure
                // in the third column is "Figure 3.".
                std::vector<std::wstring> words = {L"Figure", std::to_wstring(1 + c) + L"."};
                sentence(m_rnd, words);
                sentence(m_rnd, words);
                auto lines = breakLines(m_caption, words, width, 0);
                // At most two lines of the caption are set and the remaining words are dropped,
                // which bounds the height the figure takes.
                for (size_t k = 0; k < lines.size() && k < 2; ++k, capBase += px(10))
                    setLine(m_caption, lines[k], static_cast<long>(left) << 6, m_caption.width(L" "), 0,
                            capBase, PageLineKind::kCaption);
                // The loop leaves capBase one pitch beyond the last caption line, so that pitch is
                // taken off again: from 1000, two lines at a pitch of 42 leave 1084, and the last
                // baseline was 1042.
                baseline = capBase - px(10) + m_caption.descender() + inches(0.15) + m_body.ascender();
                // The figure uses up this paragraph number, so the test above cannot match a
                // second time.
                continue;
            }
        }
        std::vector<std::wstring> words;
        const int sentences = 1 + m_rnd.below(4);
        for (int s = 0; s < sentences; ++s)
            sentence(m_rnd, words);
        const int indent = px(15);
        const auto lines = breakLines(m_body, words, width, indent);
        for (size_t k = 0; k < lines.size(); ++k) {
            // Tested for each line, so the last paragraph may be cut off in the middle at the foot
            // of the column.
            if (baseline + m_body.descender() > bottom)
                return;
            const long space = m_body.width(L" ");
            const long x0 = (static_cast<long>(left) + (k == 0 ? indent : 0)) << 6;
            long gap = space;
            // The last line of a paragraph keeps its natural gap. The second test avoids a
            // division by zero for a line of one word.
            if (k + 1 < lines.size() && lines[k].size() > 1) {
                long used = 0;
                for (const std::wstring& w : lines[k])
                    used += m_body.width(w);
                // What the column has left for gaps once the words, and on the first line the
                // indent, are taken off.
                const long room = (static_cast<long>(left + width) << 6) - x0 - used;
                // In a column of 38400 units, five words using 32000 leave 6400 for four gaps, so
                // 1600 each, or 25 pixels. The plain space is the lower bound, also where an
                // overlong word makes room negative.
                gap = std::max(space, room / static_cast<long>(lines[k].size() - 1));
            }
            setLine(m_body, lines[k], x0, gap, 0, baseline, PageLineKind::kBody);
            baseline += pitch;
        }
        baseline += pitch / 2;
    }
}

bool Typesetter::run() {
    const int dpi = m_layout.dpi;
    // Checked before anything else, because the columns index a fixed array and divide the width
    // further down.
    if (m_layout.columns < 1 || m_layout.columns > 4 || dpi < 72 || dpi > 1200)
        return false;
    if (!m_body.open(kSerif, px(10)) || !m_title.open(kSansBold, px(18)) ||
        !m_subtitle.open(kSerifItalic, px(11)) || !m_caption.open(kSerifItalic, px(8)) ||
        !m_small.open(kSans, px(7)))
        return false;
    // Seeded before the first random draw, so that the same layout and fonts give the same page
    // again.
    m_rnd = Random(m_layout.seed);
    const int w = static_cast<int>(std::lround(8.27 * dpi)), h = static_cast<int>(std::lround(11.69 * dpi));
    m_page.img = CImage(w, h, 8);
    // The page must be white before any text is set, as draw only ever darkens.
    m_page.img.Set(255);
    m_page.img.SetDPI(dpi, dpi);
    // Lets the caller reuse a page without keeping the lines of an earlier run.
    m_page.lines.clear();
    const int margin = inches(0.75), top = inches(0.6), bottom = h - inches(0.6);

    const std::vector<std::wstring> header = {L"Proceedings", L"of",      L"the",
                                              L"Northern",    L"Imaging", L"Society",
                                              L"-",           L"Volume",  std::to_wstring(3 + m_layout.seed),
                                              L"(2024)"};
    const long smallGap = m_small.width(L" ");
    centred(m_small, header, 0, smallGap, margin, w - margin, top + m_small.ascender(),
            PageLineKind::kHeader);

    // The title: three or four words in capitals, a third of an em between letters, an em between words.
    std::vector<std::wstring> title;
    const int titleWords = 3 + m_rnd.below(2);
    // At 300 dpi the title is 75 pixels high: 4800 units, so 1600 (25 pixels) between letters and
    // 4800 between words.
    const long letter = (static_cast<long>(m_title.size()) << 6) / 3, wordGap = long(m_title.size()) << 6;
    long titleWidth = 0;
    for (int i = 0; i < titleWords; ++i) {
        const std::wstring word = upper(kWords[kFirstLongWord + m_rnd.below(kLongWords)]);
        const long more = m_title.width(word, letter) + (title.empty() ? 0 : wordGap);
        // A word that would pass the margins ends the title early and is dropped, though its
        // random number is spent. The first word is taken whatever its width, so the title is
        // never empty.
        if (!title.empty() && titleWidth + more > static_cast<long>(w - 2 * margin) << 6)
            break;
        titleWidth += more;
        title.push_back(word);
    }
    int baseline = top + inches(0.45) + m_title.ascender();
    centred(m_title, title, letter, wordGap, margin, w - margin, baseline, PageLineKind::kTitle);
    std::vector<std::wstring> sub;
    sentence(m_rnd, sub);
    // A sentence of more than nine words is cut here and loses its full stop with its last word.
    sub.resize(std::min<size_t>(sub.size(), 9));
    baseline += m_title.descender() + inches(0.2) + m_subtitle.ascender();
    centred(m_subtitle, sub, 0, m_subtitle.width(L" "), margin, w - margin, baseline,
            PageLineKind::kSubtitle);

    const int gutter = inches(0.3);
    // For three columns at 300 dpi: (2481 - 450 - 180) / 3 = 617 pixels, with the columns starting
    // at 225, 932 and 1639.
    m_columnWidth = (w - 2 * margin - (m_layout.columns - 1) * gutter) / m_layout.columns;
    for (int c = 0; c < m_layout.columns; ++c)
        m_columnLeft[c] = margin + c * (m_columnWidth + gutter);
    const int bodyTop = baseline + m_subtitle.descender() + inches(0.35);
    // The footer's baseline is fixed before the columns are filled, because their lower end is
    // measured up from it.
    const int footerBase = bottom - m_small.descender();
    const int bodyBottom = footerBase - m_small.ascender() - inches(0.3);
    // Figures in distinct columns, from a column chosen by the seed on.
    const int first = m_rnd.below(m_layout.columns);
    // The columns must be filled from left to right: setLine scans past the right end of a line,
    // where the next column has to be still blank. On the left, the gutter is wider than the em it
    // looks back.
    for (int c = 0; c < m_layout.columns; ++c) {
        // The distance from the first chosen column, wrapping round. With three columns, first = 2
        // and two figures, column 2 gets 0 and column 0 gets 1, so these two have figures and
        // column 1, at 2, has none. More figures than columns still give one per column.
        const int k = (c - first + m_layout.columns) % m_layout.columns;
        fillColumn(c, bodyTop, bodyBottom, k < m_layout.figures);
    }
    const std::vector<std::wstring> footer = {
        L"Page", std::to_wstring(m_layout.seed), L"of", L"24", L"-", L"Printed", L"on", L"recycled",
        L"paper"};
    centred(m_small, footer, 0, smallGap, margin, w - margin, footerBase, PageLineKind::kFooter);
    return true;
}

} // namespace

// When this returns false, page is as the caller passed it, since the layout check and the opening
// of the fonts come before the first change to it.
bool RenderPage(const PageLayout& layout, RenderedPage& page) {
    Typesetter t(layout, page);
    return t.run();
}
