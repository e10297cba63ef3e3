// The geometry of a magnetic-ink band: the height of its characters and their pitch, measured on the ink
// of the band, and the factors that bring the band to 300 DPI E-13B print (characters 0.117 in high,
// 0.125 in apart), the geometry for which the pitch fit, the 10-pixel ink rule, the cells and the
// templates are made. The pitch is the lag of the strongest autocorrelation of the columns that hold
// ink, among the lags a character's height allows.
#include "imaging/binarise/InkGroups.h"
#include "ocr/CChecksOCR.h"

#include "numeric/RepeatLag.h"

#include "CImage.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Groups of ink smaller than this (specks, dust) and lower than kMinPieceHeight say nothing of the height.
constexpr int kMinPieceArea = 8;
constexpr int kMinPieceHeight = 4;
// The pitch is looked for between these multiples of the character height. E-13B sets 0.125 in apart
// characters 0.117 in high (1.07); crops resized to a fixed height give real lines from 0.85 to 1.6
// (of the tuning lines), and lines set at three quarters of the height at the full pitch 1.4. Twice the
// pitch lies beyond the range wherever the pitch is above 0.9 of the height; below, the first peak
// (kPeakShare) is taken.
constexpr double kMinPitchPerHeight = 0.7, kMaxPitchPerHeight = 1.8;
// The pitch wants this many characters' worth of columns; a word shows its own pitch from
// kWordPitchPeriods of the line's pitch on.
constexpr int kMinPitchPeriods = 4;
constexpr double kWordPitchPeriods = 5.0;
constexpr double kMaxScaledPixels = 1 << 26;
// A word's own height counts where it lies within these shares of the line's: beyond, its groups are
// broken strokes or blots.
constexpr double kMinWordHeight = 0.8, kMaxWordHeight = 1.25;
// The first local peak of the autocorrelation this close to the highest is the pitch (the highest can be
// a multiple of it).
constexpr double kPeakShare = 0.8;
// Print within a tenth of the size reads as it is: the fit's pitches and the templates' slack cover it.
constexpr double kKeepSize = 0.1;

// The height of the tallest groups: the median of the groups near the upper quartile of all groups'
// heights. The digits, which stand at the full height, are most of a line's groups; the symbols and
// broken strokes are lower, merged or blotted characters no taller.
int heightOfTallGroups(std::vector<int> heights) {
    if (heights.size() < 3)
        return 0;
    std::sort(heights.begin(), heights.end());
    const int upper = heights[heights.size() * 3 / 4];
    std::vector<int> near;
    for (int v : heights)
        if (4 * v >= 3 * upper && 4 * v <= 5 * upper)
            near.push_back(v);
    return near[near.size() / 2];
}

double factorFor(double measured, double at300) {
    if (measured <= 0.0)
        return 1.0;
    const double s = at300 / measured;
    if (std::fabs(s - 1.0) <= kKeepSize)
        return 1.0;
    return std::clamp(s, CChecksOCR::kMinBandScale, CChecksOCR::kMaxBandScale);
}

} // namespace

CChecksOCR::BandGeometry CChecksOCR::MeasureGeometry(const CImage& band) {
    BandGeometry g;
    if (!hasPixels(band, 8))
        return g;
    const int w = band.GetWidth(), h = band.GetHeight();
    if (m_columnsWidth < w)
        AllocColumnsMem(w);
    CalcColumnsLevels(band);
    const RowTable<const BYTE> rows(band);
    // Ink as the reading's mask takes it: at or below the column's threshold.
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = rows[y][x] <= m_threshold[size_t(x)];
    // Every 8-connected group of ink; a group reaching from the top rows to the bottom rows is a frame or
    // a stroke across the band, no character.
    std::vector<quindle::imaging::InkGroup> groups;
    std::vector<int> heights;
    for (const quindle::imaging::InkGroup& gr : quindle::imaging::EightConnectedGroups(ink, w, h)) {
        const int height = gr.bottom - gr.top + 1;
        if (gr.area >= kMinPieceArea && height >= kMinPieceHeight && !(gr.top <= 1 && gr.bottom >= h - 2)) {
            heights.push_back(height);
            groups.push_back(gr);
        }
    }
    g.charHeight = heightOfTallGroups(heights);
    g.scaledWidth = w;
    g.scaledHeight = h;
    g.segments.assign(1, BandSegment{0, w - 1, 1.0, 1.0, 0, w - 1, h});
    if (g.charHeight <= 0)
        return g;
    // The columns of the groups that are parts of characters (a third of their height or more): their
    // pattern repeats at the pitch.
    std::vector<uint8_t> on(size_t(w), 0);
    for (const quindle::imaging::InkGroup& gr : groups)
        if (3 * (gr.bottom - gr.top + 1) >= g.charHeight && gr.bottom - gr.top + 1 <= 2 * g.charHeight)
            std::fill(on.begin() + gr.left, on.begin() + gr.right + 1, uint8_t(1));
    const int minLag = int(std::floor(kMinPitchPerHeight * g.charHeight));
    const int maxLag = int(std::ceil(kMaxPitchPerHeight * g.charHeight));
    auto pitchOf = [&](int from, int to) {
        while (from <= to && !on[size_t(from)])
            ++from;
        while (to >= from && !on[size_t(to)])
            --to;
        if (to <= from)
            return 0.0;
        return quindle::numeric::RepeatLag(std::vector<uint8_t>(on.begin() + from, on.begin() + to + 1),
                                           minLag, maxLag, kMinPitchPeriods, kPeakShare);
    };
    g.pitch = pitchOf(0, w - 1);
    g.yScale = factorFor(g.charHeight, kCharHeight300);
    // A line whose pitch cannot be told (a few characters) keeps E-13B's proportions. One that can is
    // brought to a whole number of columns: the fit tries whole pitches only, and a pitch a half column
    // off drifts by a character's gap along a line of 36.
    g.xScale = g.pitch > 0.0 ? std::clamp(kFitPitch / g.pitch, kMinBandScale, kMaxBandScale) : g.yScale;
    // The fields of a line are often printed apart, at pitches a fifth apart on one crop: each word (ink
    // apart from the next by more than a pitch of white) long enough to show its own pitch is brought to
    // the fit's pitch by its own factor, the band cut between words in the middle of their white.
    std::vector<std::pair<int, int>> words;
    const int wordGap = int(std::lround(g.pitch > 0.0 ? g.pitch : kPitch300 / kCharHeight300 * g.charHeight));
    for (int x = 0, last = -1; x < w; ++x) {
        if (!on[size_t(x)])
            continue;
        if (words.empty() || x - last > wordGap)
            words.emplace_back(x, x);
        words.back().second = x;
        last = x;
    }
    std::vector<BandSegment> segments;
    for (size_t i = 0; i < words.size(); ++i) {
        BandSegment seg;
        seg.left = i == 0 ? 0 : (words[i - 1].second + words[i].first + 1) / 2;
        seg.right = i + 1 == words.size() ? w - 1 : (words[i].second + words[i + 1].first + 1) / 2 - 1;
        const double own =
            g.pitch > 0.0 && words[i].second - words[i].first + 1 >= kWordPitchPeriods * g.pitch
                ? pitchOf(words[i].first, words[i].second)
                : 0.0;
        seg.xScale = own > 0.0 ? std::clamp(kFitPitch / own, kMinBandScale, kMaxBandScale) : g.xScale;
        // The word's own height, where its groups tell one near the line's.
        std::vector<int> ownHeights;
        for (const quindle::imaging::InkGroup& gr : groups)
            if (gr.left >= words[i].first && gr.right <= words[i].second)
                ownHeights.push_back(gr.bottom - gr.top + 1);
        const int ownHeight = heightOfTallGroups(ownHeights);
        seg.yScale = ownHeight >= kMinWordHeight * g.charHeight && ownHeight <= kMaxWordHeight * g.charHeight
                         ? factorFor(ownHeight, kCharHeight300)
                         : g.yScale;
        segments.push_back(seg);
    }
    if (segments.empty())
        segments.push_back(BandSegment{0, w - 1, g.xScale, g.yScale, 0, 0, 1});
    // A scaled band holds no more pixels than kMaxScaledPixels.
    double scaledColumns = 0.0;
    for (const BandSegment& seg : segments)
        scaledColumns += (seg.right - seg.left + 1) * seg.xScale;
    double tallest = g.yScale;
    for (const BandSegment& seg : segments)
        tallest = std::max(tallest, seg.yScale);
    const double grow = scaledColumns * h * tallest;
    const double shrink = grow > kMaxScaledPixels ? std::sqrt(kMaxScaledPixels / grow) : 1.0;
    g.yScale *= shrink;
    g.xScale *= shrink;
    int out = 0;
    g.scaledHeight = std::max(1, int(std::lround(h * tallest * shrink)));
    for (BandSegment& seg : segments) {
        seg.xScale *= shrink;
        seg.yScale *= shrink;
        seg.outLeft = out;
        out += std::max(1, int(std::lround((seg.right - seg.left + 1) * seg.xScale)));
        seg.outRight = out - 1;
        seg.outHeight = std::clamp(int(std::lround(h * seg.yScale)), 1, g.scaledHeight);
    }
    g.segments = std::move(segments);
    g.scaledWidth = out;
    return g;
}

void CChecksOCR::ScaleBand(const CImage& band, const BandGeometry& g, CImage& out) {
    if (g.segments.size() == 1 && g.segments[0].outHeight == g.scaledHeight) {
        out = band;
        if (g.scaledWidth != band.GetWidth() || g.scaledHeight != band.GetHeight())
            out.Scale(g.scaledWidth, g.scaledHeight);
        return;
    }
    out.Reallocate(g.scaledWidth, g.scaledHeight, 8);
    const RowTable<const BYTE> rows(band);
    CImage piece;
    for (const BandSegment& seg : g.segments) {
        const int pw = seg.right - seg.left + 1;
        piece.Reallocate(pw, band.GetHeight(), 8);
        for (int y = 0; y < band.GetHeight(); ++y)
            std::copy_n(rows[y] + seg.left, pw, piece.GetPtrXY(0, y));
        piece.Scale(seg.outRight - seg.outLeft + 1, seg.outHeight);
        // A lower piece stands in the middle of the band, its first and last rows repeated above and
        // below it, as the band repeats the image's rows beyond it.
        const int top = SegmentTop(g, seg);
        for (int y = 0; y < g.scaledHeight; ++y)
            std::copy_n(piece.GetPtrXY(0, std::clamp(y - top, 0, seg.outHeight - 1)), piece.GetWidth(),
                        out.GetPtrXY(seg.outLeft, y));
    }
}

int CChecksOCR::SegmentTop(const BandGeometry& g, const BandSegment& seg) {
    return (g.scaledHeight - seg.outHeight) / 2;
}

const CChecksOCR::BandSegment* CChecksOCR::SegmentAt(const BandGeometry& g, int scaledX) {
    for (const BandSegment& seg : g.segments)
        if (scaledX <= seg.outRight)
            return &seg;
    return g.segments.empty() ? nullptr : &g.segments.back();
}

int CChecksOCR::BandColumn(const BandGeometry& g, int scaledX) {
    const BandSegment* seg = SegmentAt(g, scaledX);
    return seg ? seg->left + int(std::floor((scaledX - seg->outLeft) / seg->xScale)) : scaledX;
}

int CChecksOCR::BandRow(const BandGeometry& g, int scaledX, int scaledY) {
    const BandSegment* seg = SegmentAt(g, scaledX);
    return seg ? int(std::floor((scaledY - SegmentTop(g, *seg)) / seg->yScale)) : scaledY;
}

int CChecksOCR::MeasureCharHeight(const CImage& band) {
    return MeasureGeometry(band).charHeight;
}
