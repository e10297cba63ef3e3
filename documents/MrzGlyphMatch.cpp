// OCR-B glyph grids matched on the cells of a machine-readable line.
#include "documents/MrzGlyphMatch.h"

#include "ImageAccess.h"
#include "QuindleOcr.h"

#include "CImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

const wchar_t kMRZGlyphChars[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";

namespace {

constexpr int kGlyphs = 37;
constexpr int kCells = kMRZGlyphCols * kMRZGlyphRows;

// The glyphs of OCR-B (the Debian font, rendered and sampled by quindle_mrz_glyphs) in kMRZGlyphWeights
// stroke weights, each weight's grids in the order of kMRZGlyphChars.
const uint8_t kGrids[][kCells] = {
#include "documents/MrzGlyphGrids.inc"
};
constexpr int kWeights = int(sizeof(kGrids) / sizeof(kGrids[0])) / kGlyphs;
static_assert(kWeights * kGlyphs == int(sizeof(kGrids) / sizeof(kGrids[0])), "a grid per glyph and weight");

// Each grid square is sampled at kSub x kSub points.
constexpr int kSub = 4;

// A grid blurred over three by three squares (bold and thin print, and ink a square off, still meet the
// glyph's strokes), less its mean, scaled to unit length; all zero for a grid of one level.
using Centred = std::array<float, kCells>;
Centred centred(const uint8_t* v) {
    Centred out{};
    double mean = 0.0;
    for (int y = 0; y < kMRZGlyphRows; ++y)
        for (int x = 0; x < kMRZGlyphCols; ++x) {
            int sum = 0, count = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(kMRZGlyphRows - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(kMRZGlyphCols - 1, x + 1); ++xx) {
                    sum += v[yy * kMRZGlyphCols + xx];
                    ++count;
                }
            out[size_t(y * kMRZGlyphCols + x)] = float(sum) / float(count);
            mean += out[size_t(y * kMRZGlyphCols + x)];
        }
    mean /= kCells;
    double norm = 0.0;
    for (float& f : out) {
        f = float(f - mean);
        norm += double(f) * f;
    }
    norm = std::sqrt(norm);
    for (float& f : out)
        f = norm > 0.0 ? float(f / norm) : 0.0f;
    return out;
}

float dot(const Centred& a, const Centred& b) {
    float sum = 0.0f;
    for (int i = 0; i < kCells; ++i)
        sum += a[size_t(i)] * b[size_t(i)];
    return sum;
}

const std::vector<Centred>& centredGrids() {
    static const std::vector<Centred> grids = [] {
        std::vector<Centred> g;
        for (const auto& grid : kGrids)
            g.push_back(centred(grid));
        return g;
    }();
    return grids;
}

} // namespace

bool SampleMRZGlyph(const CImage& line, const OCR_RES& cell, MRZGlyphGrid& grid) {
    grid.fill(0);
    if (!quindle::imaging::hasPixels(line, 8))
        return false;
    const quindle::imaging::RowTable<const BYTE> rows(line);
    const int x0 = std::max<int>(0, cell.left), x1 = std::min<int>(rows.width() - 1, cell.right);
    const int y0 = std::max<int>(0, cell.top), y1 = std::min<int>(rows.height() - 1, cell.bottom);
    int left = rows.width(), right = -1, top = rows.height(), bottom = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (rows[y][x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < left)
        return false;
    // The ink box is brought to the whole grid, across and down apart: real print is set narrower or
    // wider than the font draws it (crops squeezed to a fixed height, other printers' pitches).
    const double stepY = double(bottom - top + 1) / kMRZGlyphRows;
    const double stepX = double(right - left + 1) / kMRZGlyphCols;
    for (int gy = 0; gy < kMRZGlyphRows; ++gy)
        for (int gx = 0; gx < kMRZGlyphCols; ++gx) {
            int ink = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                const int y = std::min(bottom, top + int((gy + (sy + 0.5) / kSub) * stepY));
                for (int sx = 0; sx < kSub; ++sx) {
                    const int x = std::min(right, left + int((gx + (sx + 0.5) / kSub) * stepX));
                    ink += rows[y][x] < 128;
                }
            }
            grid[size_t(gy * kMRZGlyphCols + gx)] = uint8_t(ink * 255 / (kSub * kSub));
        }
    return true;
}

float MRZGlyphMatch::scoreOf(wchar_t c) const {
    for (int i = 0; i < kGlyphs; ++i)
        if (kMRZGlyphChars[i] == c)
            return scores[size_t(i)];
    return -1.0f;
}

MRZGlyphMatch MatchMRZGlyph(const MRZGlyphGrid& grid) {
    const Centred cell = centred(grid.data());
    const std::vector<Centred>& grids = centredGrids();
    MRZGlyphMatch m;
    for (int t = 0; t < kGlyphs; ++t) {
        // The likeness of a glyph is that of its likest weight.
        float s = -1.0f;
        for (int w = 0; w < kWeights; ++w)
            s = std::max(s, dot(cell, grids[size_t(w * kGlyphs + t)]));
        m.scores[size_t(t)] = s;
        if (s > m.bestScore) {
            m.next = m.best;
            m.nextScore = m.bestScore;
            m.best = kMRZGlyphChars[t];
            m.bestScore = s;
        } else if (s > m.nextScore) {
            m.next = kMRZGlyphChars[t];
            m.nextScore = s;
        }
    }
    return m;
}
