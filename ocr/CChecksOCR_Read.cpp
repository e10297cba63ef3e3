// Reading one magnetic-ink band: the band of the candidate rectangle, stripe levels and ink mask, removal
// of specks and vertical strokes, column ink counts, the pitch and phase fit of each word, the cell rows,
// the matches (again after thin print is thickened), the trim of poor end cells and the choice among the
// colour channels.
#include "ocr/CChecksOCR.h"

#include "QuindleOcrReaders.h"
#include "ocr/ReaderCells.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// Stripes of the level estimate, and the columns around each stripe that its histogram covers.
constexpr int kStripe = 16;
constexpr int kStripeBefore = 16;
constexpr int kStripeAfter = 48;
// Pixels counted from the dark end (and from the light end) of a stripe's histogram to its levels.
constexpr int kDarkPixels = 256;
constexpr int kLightPixels = 64;
// A column holds ink from this count on.
constexpr int kInkColumn = 10;
// A word ends after more than this many columns without ink.
constexpr int kWordGap = 36;
// The fit: pitches tried, the gap window between characters, the columns before the first ink.
constexpr int kMaxPitch = 39;
constexpr int kMinPitch = 33;
constexpr int kGapWindow = 9;
constexpr int kLeadIn = 28;
constexpr int kTailBack = 20;
constexpr int kMinWordColumns = 44;
constexpr int kGapMark = 1000;
// The fit follows a pitch that changes along a word (a check photographed at a slant sets its characters
// closer at one end than at the other): from the best single pitch and phase, the run of gaps whose steps
// lie within kFollowSpread of that pitch and change by at most a column from one character to the next
// (each change costing kFollowTurnCost) with the least mean cost, when it costs less. Words shorter than
// kFollowMinPeriods pitches keep the single pitch.
constexpr int kFollowSpread = 6;
constexpr double kFollowTurnCost = 2.0;
constexpr int kFollowMinPeriods = 3;
// Cells keep a match below kTrimScore at their ends; the line needs a third of its characters below
// kGoodScore. A space stands for more than kSpaceGap columns between two boxes.
constexpr int kTrimScore = 50;
constexpr int kGoodScore = 40;
constexpr int kSpaceGap = 28;
// A cell counts for the quality gate, and is kept by the trim of the line's ends, as one the database
// matches when its class also stands clear of the next best by this much: real print (bold, blotted or
// thin) lies farther from any template than kGoodScore and kTrimScore, but its class is still plain. On
// the tuning lines 83 in 100 cells read right stand clear by 10 or more, 28 in 100 read wrong.
constexpr int kMatchMargin = 10;

// Thin print (worn ribbons, light toner, a crop made smaller) lies far from templates sampled from print
// of every weight, and bold print less so: its weight, the ink of its clearly matched cells against their
// templates' (at least kMinWeightCells of them and half of the line's cells, so that a line the database
// does not read, such as one upside down, keeps its print), is brought up, a pixel across or down at a time
// and at most kMaxWeightSteps times, when it lies more than kWeightSlack below. Held out by halves of the
// tuning lines (by bank), this takes the characters read wrong from 4.5 % to 2.2 %; thinning bold print as
// well gives 2.4 %, as its strokes break before its closed counters open.
constexpr int kMaxWeightSteps = 6;
constexpr int kMinWeightCells = 3;
constexpr double kWeightSlack = 0.15;

int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

void CChecksOCR::WidenToStripes(int64_t& left, int64_t& right) {
    const int64_t width = right - left + 1;
    if (width % kStripe != 0) {
        const int64_t d = kStripe - width % kStripe;
        left -= d / 2;
        right += d - d / 2;
    }
}

bool CChecksOCR::BandRect(const RECT& rc, int imageWidth, int imageHeight, RECT& band) {
    if (imageWidth <= 0 || imageHeight <= 0)
        return false;
    int64_t L = 2 * int64_t(rc.left) - 90, T = 2 * int64_t(rc.top) - 10;
    int64_t R = 2 * int64_t(rc.right) + 90, B = 2 * int64_t(rc.bottom) + 10;
    if (R < L || B < T)
        return false;
    WidenToStripes(L, R);
    // Shifted inside the image, keeping the width; a band wider than the image is cut to it.
    if (L < 0) {
        R -= L;
        L = 0;
    }
    if (R >= imageWidth) {
        L -= R - imageWidth + 1;
        R = imageWidth - 1;
    }
    L = std::max<int64_t>(L, 0);
    // Rows beyond the image repeat its first or last row; more than 10 of them add nothing.
    T = std::max<int64_t>(T, -10);
    B = std::min<int64_t>(B, int64_t(imageHeight) - 1 + 10);
    if (T > B || T > imageHeight - 1 || B < 0)
        return false;
    band = {LONG(L), LONG(T), LONG(R), LONG(B)};
    return true;
}

void CChecksOCR::AllocColumnsMem(int width) {
    FreeColumnsMem();
    const size_t n = size_t(std::max(width, 0)) + 10;
    m_darkLevel.assign(n, 0);
    m_lightLevel.assign(n, 0);
    m_threshold.assign(n, 0);
    m_inkCount.assign(n, 0);
    m_gain.assign(n, 0);
    m_columnsWidth = std::max(width, 0);
}

void CChecksOCR::FreeColumnsMem() {
    std::vector<BYTE>().swap(m_darkLevel);
    std::vector<BYTE>().swap(m_lightLevel);
    std::vector<BYTE>().swap(m_threshold);
    std::vector<int>().swap(m_inkCount);
    std::vector<int>().swap(m_gain);
    m_columnsWidth = 0;
}

void CChecksOCR::CalcColumnsLevels(const CImage& band) {
    const RowTable<const BYTE> rows(band);
    const int w = band.GetWidth(), h = band.GetHeight();
    const int nStripes = (w + kStripe - 1) / kStripe;
    std::vector<int> lo(nStripes), hi(nStripes);
    int maxContrast = 0;
    // The histogram of the columns round each stripe, slid along: the columns that enter are added, those
    // that leave taken out.
    int hist[128] = {};
    int coveredFrom = 0, covered = 0; // the histogram holds columns coveredFrom .. covered - 1
    auto addColumns = [&](int from, int to, int step) {
        for (int y = 0; y < h; ++y) {
            const BYTE* row = rows[y];
            for (int x = from; x < to; ++x)
                hist[row[x] >> 1] += step;
        }
    };
    for (int s = 0; s < nStripes; ++s) {
        const int x0 = s * kStripe;
        const int xa = std::max(0, x0 - kStripeBefore), xb = std::min(w, x0 + kStripeAfter);
        addColumns(std::max(covered, xa), xb, 1);
        addColumns(coveredFrom, std::min(xa, covered), -1);
        coveredFrom = xa;
        covered = std::max(covered, xb);
        lo[s] = 240;
        for (int b = 0, acc = 0; b < 120; ++b) {
            acc += hist[b];
            if (acc >= kDarkPixels) {
                lo[s] = 2 * b;
                break;
            }
        }
        hi[s] = 17;
        for (int b = 127, acc = 0; b >= 9; --b) {
            acc += hist[b];
            if (acc >= kLightPixels) {
                hi[s] = 2 * b + 1;
                break;
            }
        }
        maxContrast = s == 0 ? hi[s] - lo[s] : std::max(maxContrast, hi[s] - lo[s]);
    }
    const int h2 = floorDiv(maxContrast, 2);
    for (int s = 0; s < nStripes; ++s) {
        const int contrast = hi[s] - lo[s];
        int dark, threshold;
        if (contrast < h2) {
            // A stripe without print: its dark level is where print would lie at the band's contrast.
            dark = hi[s] - floorDiv(3 * h2, 2);
            threshold = dark + floorDiv(h2, 2);
        } else {
            dark = lo[s];
            threshold = lo[s] + floorDiv(contrast, 4);
        }
        // The stretch needs 0 <= dark < light.
        dark = std::clamp(dark, 0, hi[s] - 1);
        threshold = std::clamp(threshold, 0, 255);
        for (int x = s * kStripe; x < std::min(w, (s + 1) * kStripe); ++x) {
            m_darkLevel[x] = BYTE(dark);
            m_lightLevel[x] = BYTE(hi[s]);
            m_threshold[x] = BYTE(threshold);
            m_gain[x] = 65280 / (hi[s] - dark);
            m_inkCount[x] = 0;
        }
    }
}

void CChecksOCR::RemoveSmallSpots(CImage& mask, int minSize) {
    if (!hasPixels(mask, 8))
        return;
    const RowTable<BYTE> rows(mask);
    const int w = mask.GetWidth(), h = mask.GetHeight();
    const size_t limit = size_t(36) * size_t(h);
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<int> stack, group;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            if (rows[y][x] >= 128 || seen[at])
                continue;
            group.clear();
            stack.assign(1, int(at));
            seen[at] = 1;
            int minRow = y, maxRow = y;
            while (!stack.empty() && group.size() < limit) {
                const int p = stack.back();
                stack.pop_back();
                group.push_back(p);
                const int px = p % w, py = p / w;
                minRow = std::min(minRow, py);
                maxRow = std::max(maxRow, py);
                const int nx[4] = {px - 1, px + 1, px, px};
                const int ny[4] = {py, py, py - 1, py + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h)
                        continue;
                    const int q = ny[k] * w + nx[k];
                    if (!seen[q] && rows[ny[k]][nx[k]] < 128) {
                        seen[q] = 1;
                        stack.push_back(q);
                    }
                }
            }
            // What was found but not gathered belongs to another group, examined when the scan meets it.
            for (int p : stack)
                seen[p] = 0;
            if (int(group.size()) < minSize || (minRow <= 1 && maxRow >= h - 2))
                for (int p : group)
                    rows[p / w][p % w] = 250;
        }
    }
}

bool CChecksOCR::CheckColumnsStatistics(int width) {
    int hist[32] = {};
    for (int x = 0; x < width; ++x)
        ++hist[std::min(m_inkCount[x] / 2, 31)];
    m_background = 62;
    for (int b = 0, acc = 0; b < 32; ++b) {
        acc += hist[b];
        if (acc >= width / 8) {
            m_background = 2 * b;
            break;
        }
    }
    m_inkLevel = 0;
    for (int b = 31, acc = 0; b >= 0; --b) {
        acc += hist[b];
        if (acc >= width / 12) {
            m_inkLevel = 2 * b;
            break;
        }
    }
    return m_background < 10 && m_inkLevel >= 11;
}

int CChecksOCR::LocateCharsCells(int s0, int width) {
    int* ink = m_inkCount.data();
    int s = std::max(s0, 0);
    while (s < width && ink[s] < kInkColumn)
        ++s;
    const int o = std::max(s - kLeadIn, 0);
    int end = width;
    for (int x = s, run = 0; x < width; ++x) {
        run = ink[x] < kInkColumn ? run + 1 : 0;
        if (run > kWordGap) {
            end = x;
            break;
        }
    }
    const int E = end - kTailBack;

    // Cost of a phase: the mean distance of the gap windows' ink counts from the background level, kept
    // as the fraction sum / gaps so that costs compare exactly.
    auto phaseCost = [&](int P, int f, int& gaps, int64_t& sum) {
        gaps = 0;
        sum = 0;
        for (int g = f; g < E; g += P) {
            ++gaps;
            for (int c = g; c < std::min(g + kGapWindow, E); ++c)
                sum += std::abs(ink[c] - m_background);
        }
    };
    // The lowest cost wins, the first found (higher pitch, then lower phase) on equal costs.
    bool found = false;
    int bestPitch = 0, bestPhase = 0, bestGaps = 0;
    int64_t bestSum = 0;
    for (int P = kMaxPitch; P >= kMinPitch; --P) {
        for (int f = o; f < o + P; ++f) {
            int gaps;
            int64_t sum;
            phaseCost(P, f, gaps, sum);
            // A phase with no gap before the word's end is no candidate.
            if (gaps == 0)
                continue;
            if (!found || sum * bestGaps < bestSum * gaps) {
                found = true;
                bestPitch = P;
                bestPhase = f;
                bestGaps = gaps;
                bestSum = sum;
            }
        }
    }
    m_wordLimit = E;
    if (!found)
        return E;
    m_pitch = bestPitch;
    m_firstGap = bestPhase;
    m_nGaps = bestGaps;
    std::vector<int> gaps(static_cast<size_t>(bestGaps));
    for (int j = 0; j < bestGaps; ++j)
        gaps[size_t(j)] = bestPhase + j * bestPitch;
    followPitch(ink, o, E, bestPitch, bestSum, bestGaps, gaps);
    for (size_t j = 0; j + 1 < gaps.size() && m_nCells < kMaxCells; ++j) {
        m_cells[m_nCells++] = {gaps[j] + kGapWindow - 1, 0, gaps[j + 1], 0};
        ink[gaps[j]] = kGapMark;
    }
    for (int c = o; c < E; ++c)
        if (ink[c] != kGapMark)
            ink[c] = 0;
    return E;
}

void CChecksOCR::followPitch(const int* ink, int o, int E, int pitch, int64_t sum, int count,
                             std::vector<int>& gaps) const {
    if (E - o < kFollowMinPeriods * pitch || count < 2)
        return;
    const int n = E - o;
    std::vector<int> cost(static_cast<size_t>(n));
    for (int x = 0; x < n; ++x) {
        int c = 0;
        for (int k = o + x; k < std::min(o + x + kGapWindow, E); ++k)
            c += std::abs(ink[k] - m_background);
        cost[size_t(x)] = c;
    }
    const int pMin = pitch - kFollowSpread, pMax = pitch + kFollowSpread, nd = pMax - pMin + 1;
    constexpr double kNone = 1e30;
    // best[x][d]: the least sum of (cost - mean) over the gaps of a run ending with a gap at o + x whose
    // step from the gap before was pMin + d (a first gap counts for any step).
    std::vector<double> best(size_t(n) * size_t(nd), kNone);
    std::vector<int> from(size_t(n) * size_t(nd), -1);
    auto at = [&](int x, int d) -> double& { return best[size_t(x) * size_t(nd) + size_t(d)]; };
    double mean = double(sum) / count;
    for (int round = 0; round < 2; ++round) {
        std::fill(best.begin(), best.end(), kNone);
        std::fill(from.begin(), from.end(), -1);
        for (int x = 0; x < std::min(pitch, n); ++x)
            for (int d = 0; d < nd; ++d)
                at(x, d) = cost[size_t(x)] - mean;
        int endX = -1, endD = -1;
        double endValue = kNone;
        for (int x = 0; x < n; ++x)
            for (int d = 0; d < nd; ++d) {
                const double v = at(x, d);
                if (v >= kNone)
                    continue;
                // A run ends where no gap at its step fits before the word's end.
                if (x + pMin + d >= n && v < endValue) {
                    endValue = v;
                    endX = x;
                    endD = d;
                }
                for (int e = std::max(0, d - 1); e <= std::min(nd - 1, d + 1); ++e) {
                    const int y = x + pMin + e;
                    if (y >= n)
                        continue;
                    const double u = v + cost[size_t(y)] - mean + (e != d ? kFollowTurnCost : 0.0);
                    if (u < at(y, e)) {
                        at(y, e) = u;
                        from[size_t(y) * size_t(nd) + size_t(e)] = x * nd + d;
                    }
                }
            }
        if (endX < 0)
            return;
        std::vector<int> run;
        int64_t runSum = 0;
        for (int state = endX * nd + endD; state >= 0; state = from[size_t(state)]) {
            run.push_back(o + state / nd);
            runSum += cost[size_t(state / nd)];
        }
        std::reverse(run.begin(), run.end());
        const double runMean = double(runSum) / double(run.size());
        if (runMean >= mean - 1e-9)
            return;
        gaps = std::move(run);
        mean = runMean;
    }
}

void CChecksOCR::FindCellsTopBottom(const CImage& mask, int firstCell) {
    const RowTable<const BYTE> rows(mask);
    const int w = mask.GetWidth(), h = mask.GetHeight();
    std::vector<int> rowInk(size_t(h) + 2, 0);
    // Rows outside the band hold no ink.
    auto sum3 = [&](int y) { return rowInk[size_t(y)] + rowInk[size_t(y) + 1] + rowInk[size_t(y) + 2]; };
    for (int i = firstCell; i < m_nCells; ++i) {
        Cell& cell = m_cells[i];
        const int xa = std::max(0, cell.left - 36), xb = std::min(w - 1, cell.right + 36);
        for (int y = 0; y < h; ++y) {
            int n = 0;
            for (int x = xa; x <= xb; ++x)
                n += rows[y][x] < 128;
            rowInk[size_t(y) + 1] = n;
        }
        const int lo = h / 4, hi = h - h / 4 - 1;
        int c = lo, best = -1;
        for (int y = lo; y <= hi; ++y) {
            if (sum3(y) > best) {
                best = sum3(y);
                c = y;
            }
        }
        int top = c, topSum = sum3(c);
        for (int y = c - 1; y >= 1; --y)
            if (sum3(y) < topSum) {
                top = y;
                topSum = sum3(y);
            }
        int bottom = c, bottomSum = sum3(c);
        for (int y = c + 1; y <= h - 2; ++y)
            if (sum3(y) < bottomSum) {
                bottom = y;
                bottomSum = sum3(y);
            }
        cell.top = top;
        cell.bottom = bottom;
    }
}

void CChecksOCR::ExtendShortCells() {
    for (int i = 0; i < m_nCells; ++i) {
        Cell& cell = m_cells[i];
        if (cell.bottom - cell.top + 1 >= kTemplateHeight)
            continue;
        int top = cell.top, bottom = cell.bottom;
        for (int j = std::max(0, i - 2); j <= std::min(m_nCells - 1, i + 2); ++j) {
            top = std::min(top, m_cells[j].top);
            bottom = std::max(bottom, m_cells[j].bottom);
        }
        cell.top = top;
        cell.bottom = bottom;
    }
}

int CChecksOCR::ReadMicrLine(CImage& band, wchar_t* chars, int* scores, RECT* boxes, int maxChars) {
    m_nCells = 0;
    chars[0] = 0;
    if (!hasPixels(band, 8))
        return 0;
    const int w = band.GetWidth(), h = band.GetHeight();
    if (m_columnsWidth < w)
        AllocColumnsMem(w);
    CalcColumnsLevels(band);

    CImage mask(w, h, 8);
    {
        const RowTable<BYTE> src(band), dst(mask);
        for (int y = 0; y < h; ++y) {
            BYTE* __restrict b = src[y];
            BYTE* __restrict m = dst[y];
            for (int x = 0; x < w; ++x) {
                const int p = b[x];
                m[x] = p > m_threshold[x] ? 255 : 0;
                const int v = std::max(p - int(m_darkLevel[x]), 0) * m_gain[x] >> 8;
                b[x] = BYTE(std::min(v, 255));
            }
        }
    }
    band.Smooth();
    RemoveSmallSpots(mask, 10);
    {
        const RowTable<const BYTE> rows(mask);
        for (int y = 1; y < h - 1; ++y)
            for (int x = 0; x < w; ++x)
                m_inkCount[x] += rows[y][x] < 128;
    }
    if (!CheckColumnsStatistics(w))
        return 0;

    for (int s0 = 0;;) {
        const int first = m_nCells;
        const int E = LocateCharsCells(s0, w);
        FindCellsTopBottom(mask, first);
        if (E + kLeadIn <= s0 || w - (E + kLeadIn) < kMinWordColumns)
            break;
        s0 = E + kLeadIn;
    }
    ExtendShortCells();

    const int n = std::min(m_nCells, std::max(maxChars, 0));
    auto recognise = [&] {
        for (int i = 0; i < n; ++i) {
            RecognizeChar(band, m_cells[i], chars[i], scores[i], &m_cells[i].margin);
            const Cell& c = m_cells[i];
            boxes[i] = {c.left, c.top, c.right, c.bottom};
        }
    };
    recognise();
    // Thin print is brought to the templates' weight, measured on the cells the database matches
    // clearly, and its cells are matched again.
    std::vector<int> classes(static_cast<size_t>(std::max(n, 0)), -1);
    for (int i = 0; i < n; ++i)
        if ((scores[i] < kGoodScore || m_cells[i].margin >= kMatchMargin) && scores[i] < kNoMatch)
            classes[size_t(i)] = int(std::find(m_codes, m_codes + kClasses, chars[i]) - m_codes);
    if (MatchPrintWeight(band, classes.data(), n))
        recognise();
    const int count =
        quindle::ocr::KeepGoodSpan(chars, scores, boxes, m_cells, n, [](int score, const Cell& c) {
            return score < kTrimScore || c.margin >= kMatchMargin;
        });
    m_nCells = count;
    chars[count] = 0;
    return count;
}

namespace {

// One step of a grey erosion of an 8-bit image, along rows (across) or along columns (down): every pixel
// takes the darkest of itself and its two neighbours, so that the ink of every stroke grows by a pixel on
// both sides in that direction.
void thickenStep(CImage& band, bool across) {
    const int w = band.GetWidth(), h = band.GetHeight();
    if (w < 3 || h < 3)
        return;
    const RowTable<BYTE> rows(band);
    if (across) {
        std::vector<BYTE> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            BYTE* r = rows[y];
            std::copy_n(r, w, line.data());
            for (int x = 1; x + 1 < w; ++x)
                r[x] = std::min({line[size_t(x) - 1], line[size_t(x)], line[size_t(x) + 1]});
        }
        return;
    }
    std::vector<BYTE> above(rows[0], rows[0] + w), here(static_cast<size_t>(w));
    for (int y = 1; y + 1 < h; ++y) {
        std::copy_n(rows[y], w, here.data());
        const BYTE* below = rows[y + 1];
        for (int x = 0; x < w; ++x)
            rows[y][x] = std::min({above[size_t(x)], here[size_t(x)], below[x]});
        above.swap(here);
    }
}

} // namespace

double CChecksOCR::CellInkShare(const CImage& band, const Cell& c) {
    const RowTable<const BYTE> rows(band);
    const int l = std::max(c.left, 0), r = std::min(c.right, band.GetWidth() - 1);
    const int t = std::max(c.top, 0), b = std::min(c.bottom, band.GetHeight() - 1);
    if (r < l || b < t)
        return 0.0;
    int dark = 0;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            dark += rows[y][x] < 128;
    return double(dark) / double((r - l + 1) * (b - t + 1));
}

double CChecksOCR::PrintWeight(const CImage& band, const int* classes, int n) const {
    std::vector<double> ratios;
    for (int i = 0; i < n; ++i) {
        if (classes[i] < 0 || classes[i] >= kClasses)
            continue;
        int dark = 0;
        for (BYTE v : m_records[classes[i]].pixels)
            dark += v < 128;
        if (dark > 0)
            ratios.push_back(CellInkShare(band, m_cells[i]) * kTemplateBytes / dark);
    }
    if (ratios.size() < size_t(kMinWeightCells) || 2 * int(ratios.size()) < n)
        return 1.0;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

bool CChecksOCR::MatchPrintWeight(CImage& band, const int* classes, int n) const {
    double weight = PrintWeight(band, classes, n);
    if (weight >= 1.0 - kWeightSlack)
        return false;
    CImage best(band);
    double bestOff = 1.0 - weight;
    bool changed = false;
    for (int step = 0; step < kMaxWeightSteps; ++step) {
        thickenStep(band, step % 2 == 0);
        weight = PrintWeight(band, classes, n);
        const double off = std::fabs(weight - 1.0);
        if (off >= bestOff)
            break;
        bestOff = off;
        best = band;
        changed = true;
    }
    band = std::move(best);
    return changed;
}

void CChecksOCR::DrawCells(CImage& img, const RECT& bandRect, bool rotated, int channel) const {
    if (!hasPixels(img, 24) || channel < 0 || channel > 2)
        return;
    const RowTable<BYTE> rows(img);
    const int w = img.GetWidth(), h = img.GetHeight();
    // Cells of a scaled band lie where m_geometry took their columns and rows from.
    const bool scaled = !m_geometry.segments.empty();
    for (int i = 0; i < m_nCells; ++i) {
        const Cell& m = m_cells[i];
        const Cell c = scaled ? Cell{BandColumn(m_geometry, m.left), BandRow(m_geometry, m.left, m.top),
                                     BandColumn(m_geometry, m.right), BandRow(m_geometry, m.left, m.bottom)}
                              : m;
        int l, t, r, b;
        if (rotated) {
            l = bandRect.right - c.right;
            r = bandRect.right - c.left;
            t = bandRect.bottom - c.bottom;
            b = bandRect.bottom - c.top;
        } else {
            l = bandRect.left + c.left;
            r = bandRect.left + c.right;
            t = bandRect.top + c.top;
            b = bandRect.top + c.bottom;
        }
        l = std::clamp(l, 0, w - 1);
        r = std::clamp(r, 0, w - 1);
        t = std::clamp(t, 0, h - 1);
        b = std::clamp(b, 0, h - 1);
        for (int x = l; x <= r; ++x) {
            rows[t][3 * x + channel] = 0;
            rows[b][3 * x + channel] = 0;
        }
        for (int y = t; y <= b; ++y) {
            rows[y][3 * l + channel] = 0;
            rows[y][3 * r + channel] = 0;
        }
    }
}

int CChecksOCR::AssembleText(const ChannelReading* reads, int nChannels, wchar_t* text, int maxChars) {
    int chosen = 0, good = 0, total = 0;
    for (int k = 0; k < nChannels; ++k) {
        const ChannelReading& r = reads[k];
        if (r.count > reads[chosen].count)
            chosen = k;
        total += r.count;
        for (int i = 0; i < r.count; ++i)
            good += r.scores[i] < kGoodScore || r.margins[i] >= kMatchMargin;
    }
    if (good < total / 3 || good == 0)
        return 0;
    const ChannelReading& best = reads[chosen];
    if (best.count == 0) {
        text[0] = 0;
        return 0;
    }
    const int capacity = std::max(maxChars, 0);
    int written = 0;
    for (int i = 0; i < best.count; ++i) {
        const RECT& box = best.boxes[i];
        wchar_t code = best.chars[i];
        int score = best.scores[i];
        for (int k = 0; k < nChannels; ++k) {
            if (k == chosen)
                continue;
            const ChannelReading& other = reads[k];
            for (int j = 0; j < other.count; ++j) {
                if (other.boxes[j].left < box.right && other.boxes[j].right > box.left) {
                    if (other.scores[j] < score) {
                        code = other.chars[j];
                        score = other.scores[j];
                    }
                    break;
                }
            }
        }
        if (i > 0 && box.left - best.boxes[i - 1].right > kSpaceGap && written < capacity)
            text[written++] = L' ';
        if (written < capacity)
            text[written++] = code;
    }
    text[written] = 0;
    return written;
}

namespace {

// Channel k of the band rectangle of img, turned by half a turn when rotated; rows outside the image
// repeat its first or last row.
void fillBand(const CImage& img, const RECT& r, bool rotated, int channel, CImage& band) {
    const int bw = r.right - r.left + 1, bh = r.bottom - r.top + 1;
    band.Reallocate(bw, bh, 8);
    const RowTable<const BYTE> src(img);
    const RowTable<BYTE> dst(band);
    const int step = img.GetBitCount() / 8;
    for (int y = 0; y < bh; ++y) {
        const int sy = std::clamp(int(rotated ? r.bottom - y : r.top + y), 0, img.GetHeight() - 1);
        const BYTE* s = src[sy] + channel;
        BYTE* d = dst[y];
        if (rotated)
            for (int x = 0; x < bw; ++x)
                d[x] = s[step * (r.right - x)];
        else
            for (int x = 0; x < bw; ++x)
                d[x] = s[step * (r.left + x)];
    }
}

// The band of one channel, or of the mean of the three of a 24-bit image.
void fillGreyBand(const CImage& img, const RECT& r, bool rotated, CImage& band) {
    fillBand(img, r, rotated, 0, band);
    if (img.GetBitCount() != 24)
        return;
    CImage other;
    std::vector<int> sum(size_t(band.GetWidth()) * size_t(band.GetHeight()));
    for (int k = 0; k < 3; ++k) {
        fillBand(img, r, rotated, k, other);
        const RowTable<const BYTE> rows(other);
        for (int y = 0; y < other.GetHeight(); ++y)
            for (int x = 0; x < other.GetWidth(); ++x)
                sum[size_t(y) * size_t(other.GetWidth()) + size_t(x)] += rows[y][x];
    }
    const RowTable<BYTE> rows(band);
    for (int y = 0; y < band.GetHeight(); ++y)
        for (int x = 0; x < band.GetWidth(); ++x)
            rows[y][x] = BYTE(sum[size_t(y) * size_t(band.GetWidth()) + size_t(x)] / 3);
}

constexpr int kAreaColour = 0xff4000;
constexpr int kSegmentColour = 0xf0f010;

// The rectangle grown by grow pixels on every side, kept within one pixel beyond the image so that the
// sides outside it are simply not drawn.
void frameGrown(CImage& img, int left, int top, int right, int bottom, int grow, int colour) {
    auto side = [grow](int v, int sign, int limit) {
        return int(std::clamp<int64_t>(int64_t(v) + sign * grow, -1, limit));
    };
    const int w = img.GetWidth(), h = img.GetHeight();
    img.FrameRectangle(side(left, -1, w), side(top, -1, h), side(right, 1, w), side(bottom, 1, h), colour);
}

} // namespace

int fnOCR_Read_Micr(CImage& img, RECT rc, int rotated, wchar_t* text, int maxChars) {
    return QUINDLE_GUARDED_ENTRY("Read_Micr", 0, [&]() -> int {
        if (!text)
            return 0;
        const int bits = img.GetBitCount();
        if (!hasPixels(img) || (bits != 8 && bits != 24))
            return 0;
        RECT bandRect;
        if (!CChecksOCR::BandRect(rc, img.GetWidth(), img.GetHeight(), bandRect))
            return 0;
        const int nChannels = bits / 8;
        std::vector<CChecksOCR::ChannelReading> reads(static_cast<size_t>(nChannels));
        CChecksOCR& ocr = g_checksOCR;
        CImage band;
        // The rules of the reading hold for 300 DPI print; a band of smaller or larger print is brought
        // to that geometry first, every channel by the factor its grey mean measures.
        fillGreyBand(img, bandRect, rotated != 0, band);
        ocr.m_geometry = ocr.MeasureGeometry(band);
        CImage scaled;
        for (int k = 0; k < nChannels; ++k) {
            fillBand(img, bandRect, rotated != 0, k, band);
            CChecksOCR::ScaleBand(band, ocr.m_geometry, scaled);
            band = std::move(scaled);
            ocr.AllocColumnsMem(band.GetWidth());
            CChecksOCR::ChannelReading& r = reads[size_t(k)];
            r.count = ocr.ReadMicrLine(band, r.chars, r.scores, r.boxes, CChecksOCR::kMaxLineChars);
            for (int i = 0; i < r.count; ++i)
                r.margins[i] = ocr.m_cells[i].margin;
            ocr.DrawCells(img, bandRect, rotated != 0, k);
            ocr.FreeColumnsMem();
        }
        return CChecksOCR::AssembleText(reads.data(), nChannels, text, maxChars);
    });
}

void fnOCR_Draw_ChecksResults(CImage& img, OCR_SEG_RESULTS* segs, int nSegs, RECT_AOI* areas, int nAreas) {
    QUINDLE_GUARDED_ENTRY_VOID("Draw_ChecksResults", [&] {
        if (!hasPixels(img))
            return;
        for (int i = 0; areas && i < nAreas; ++i) {
            const RECT_AOI& a = areas[i];
            frameGrown(img, a.left, a.top, a.right, a.bottom, 0, kAreaColour);
            frameGrown(img, a.left, a.top, a.right, a.bottom, 1, kAreaColour);
        }
        for (int i = 0; segs && i < nSegs; ++i) {
            const OCR_SEG_RESULTS& s = segs[i];
            if (!s.micrFlag)
                continue;
            frameGrown(img, s.left, s.top, s.right, s.bottom, 3, kSegmentColour);
            frameGrown(img, s.left, s.top, s.right, s.bottom, 4, kSegmentColour);
        }
    });
}
