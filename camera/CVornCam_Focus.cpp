// Camera focus from the chart's printed lines: in each colour band the profile between neighbouring cell
// centres of a chart row crosses one dark line, whose two edges give its sharpness (the steepest weighted
// rise beside the minimum). Cells far from the middle weigh more; weak cells and weak rows are counted.
#include "CVornCam_Utils.h"

#include "ChartPixels.h"
#include "EntryGuard.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::camera::ChannelView;

namespace {

// Weight of an edge rise measured over a distance of d samples: 1 / sqrt(d + 1).
float g_focusDistanceWeights[32];
bool g_focusWeightsReady = false;
bool g_focusZeroSegmentDumped = false;

const float* distanceWeights() {
    if (!g_focusWeightsReady) {
        for (int d = 0; d < 32; ++d)
            g_focusDistanceWeights[d] = 1.0f / std::sqrt(static_cast<float>(d) + 1.0f);
        g_focusWeightsReady = true;
    }
    return g_focusDistanceWeights;
}

// What one row of the chart gave in one band.
struct RowValues {
    float entries[10] = {};      // 0: before the first cell; c + 1: the segment from cell c
    float maximum = 0.0f;        // of every positive value
    float minimum = 10000.0f;    // of every positive value
    float midMinimum = 10000.0f; // of the segments from cells 2 to 6
};

// The samples of one byte of the pixels along a segment (see SampleSegmentProfile).
int sampleProfile(const ChannelView& p, float x1, float y1, float x2, float y2, std::vector<int>& profile) {
    profile.clear();
    const int w = p.width(), h = p.height();
    const auto inside = [&](float x, float y) {
        return x >= 0.0f && y >= 0.0f && x < static_cast<float>(w) && y < static_cast<float>(h);
    };
    if (p.empty() || !inside(x1, y1) || !inside(x2, y2))
        return 0;
    // The coordinate across the run is kept in fixed point with 9 fraction bits.
    const bool alongY = y2 - y1 > x2 - x1;
    const float runStart = alongY ? y1 : x1, runEnd = alongY ? y2 : x2;
    const float crossStart = alongY ? x1 : y1, crossEnd = alongY ? x2 : y2;
    const int limit = alongY ? h : w, crossLimit = alongY ? w : h;
    const int from = std::max(static_cast<int>(runStart), 0);
    const int to = std::min(static_cast<int>(runEnd + 0.9f), limit - 1);
    if (alongY && to < 1)
        return 0;
    const float run = runEnd - runStart;
    const int step = run != 0.0f ? static_cast<int>(512.0f * (crossEnd - crossStart) / run) : 0;
    int fixed = static_cast<int>(512.0f * crossStart);
    for (int i = from; i <= to; ++i, fixed += step) {
        const int across = fixed / 512;
        if (across < 0 || across >= crossLimit)
            break;
        profile.push_back(alongY ? p(across, i) : p(i, across));
    }
    return static_cast<int>(profile.size());
}

} // namespace

int CVornCam_Utils::SampleSegmentProfile(const CImage& band, float x1, float y1, float x2, float y2,
                                         std::vector<int>& profile) {
    profile.clear();
    if (band.GetBitCount() != 8)
        return 0;
    return sampleProfile(ChannelView(band, 0), x1, y1, x2, y2, profile);
}

float CVornCam_Utils::EdgeSharpness(const int* p, int n, bool last) {
    if (!p || n < 14)
        return -1.0f;
    const float* weights = distanceWeights();
    // The darkest strict minimum (against the samples two away) in the middle, or near the end.
    const int from = std::max(last ? n - 14 : n / 2 - 7, 2);
    const int to = std::min(last ? n - 1 : n / 2 + 6, n - 3);
    int m = -1, best = 255;
    for (int i = from; i <= to; ++i)
        if (p[i] < best && p[i] < p[i - 2] && p[i] < p[i + 2]) {
            best = p[i];
            m = i;
        }
    if (m < 0)
        return -1.0f;

    // On each side up to 19 samples out: the rise over the minimum and the steepest central difference.
    int edges[2] = {m, m};
    int rises[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const int dir = side == 0 ? -1 : 1;
        int steepest = -1;
        for (int k = 1; k <= 19; ++k) {
            const int j = m + dir * k;
            if (j <= 1 || j >= n - 1)
                break;
            rises[side] = std::max(rises[side], p[j] - p[m]);
            const int slope = std::abs(p[j + 1] - p[j - 1]);
            if (slope > steepest) {
                steepest = slope;
                edges[side] = j;
            }
        }
    }
    if (rises[0] < 25 || rises[1] < 25)
        return -1.0f;

    float sharpness = 0.0f;
    for (int e : edges) {
        float bestWeighted = -1.0f, edgeSharpness = 0.0f;
        for (int k = 1; k <= 10; ++k) {
            for (int j = 1; j <= 10; ++j) {
                if (e + k > n - 1 || e - j < 1)
                    continue;
                const int diff = std::abs(p[e + k] - p[e - j]);
                const float weighted = static_cast<float>(diff) * weights[k + j];
                if (weighted > bestWeighted) {
                    bestWeighted = weighted;
                    edgeSharpness = static_cast<float>(diff) / static_cast<float>(k + j + 1);
                }
            }
        }
        sharpness += edgeSharpness;
    }
    return sharpness / 2.0f;
}

float CVornCam_Utils::CalcCameraFocus(CImage& img, int& problems, int traceRows, int mode) {
    problems = 0;
    int negatives = 0, dorn = 0, measured = 0;
    double valueSum = 0.0, weightSum = 0.0;
    const bool colour = img.GetBitCount() == 24 && img.GetWidth() > 0 && img.GetHeight() > 0 && img.GetBits();
    if (!m_bChartLocated)
        negatives = 1000;
    else if (!colour)
        return -1.0f;
    if (m_bChartLocated) {
        const int w = img.GetWidth(), h = img.GetHeight();
        // The red, green and blue bands, read in place (bytes 2, 1 and 0 of each pixel).
        const ChannelView bands[3] = {ChannelView(img, 2), ChannelView(img, 1), ChannelView(img, 0)};
        std::vector<int> profile;
        const auto inside = [&](float x, float y) {
            return x >= 0.0f && y >= 0.0f && x <= static_cast<float>(w - 1) && y <= static_cast<float>(h - 1);
        };
        for (const ChannelView& band : bands) {
            float bandRowMinima[kChartSide];
            float largestRowMinimum = 0.0f;
            for (int r = 0; r < kChartSide; ++r) {
                RowValues row;
                const int dr = r - 4;
                float stepX = 0.0f, stepY = 0.0f;
                int done = 0;
                for (int c = 0; c < kChartSide; ++c) {
                    const int dc = c - 4;
                    const SPoint a = m_cells[r * kChartSide + c].centre;
                    SPoint b;
                    if (c < kChartSide - 1) {
                        b = m_cells[r * kChartSide + c + 1].centre;
                        stepX += (b.x - a.x) / 8.0f;
                        stepY += (b.y - a.y) / 8.0f;
                    } else {
                        b.x = std::min(a.x + stepX / 2.0f + 16.0f, static_cast<float>(w - 1));
                        b.y = std::min(a.y + stepY / 2.0f, static_cast<float>(h - 1));
                    }
                    if (!inside(a.x, a.y) || !inside(b.x, b.y))
                        break;
                    if (a.x == b.x && a.y == b.y && !g_focusZeroSegmentDumped) {
                        g_focusZeroSegmentDumped = true;
                        img.ExportFile(L"\\Results\\ZeroRect.jpg");
                    }
                    const int n = sampleProfile(band, a.x, a.y, b.x, b.y, profile);
                    const float weight = 0.5f * (1.0f + 0.05f * static_cast<float>(dc * dc + dr * dr));
                    const float v = EdgeSharpness(profile.data(), n, c == kChartSide - 1) * weight;
                    ++done;
                    if (v <= 0.0f) {
                        ++negatives;
                        continue;
                    }
                    row.maximum = std::max(row.maximum, v);
                    row.minimum = std::min(row.minimum, v);
                    if (c >= 2 && c <= 6)
                        row.midMinimum = std::min(row.midMinimum, v);
                    row.entries[c + 1] = v;
                    valueSum += v;
                    weightSum += weight;
                    ++measured;
                }
                if (done == kChartSide) {
                    // The line before the first cell, unweighted.
                    const SPoint a = m_cells[r * kChartSide].centre;
                    const int n = sampleProfile(band, std::max(a.x - stepX, 0.0f),
                                                std::max(a.y - stepY, 0.0f), a.x, a.y, profile);
                    const float v = EdgeSharpness(profile.data(), n, false);
                    if (v > 0.0f) {
                        row.maximum = std::max(row.maximum, v);
                        row.minimum = std::min(row.minimum, v);
                        row.entries[0] = v;
                    }
                }
                if (traceRows) {
                    for (float e : row.entries)
                        Trace("%f ", e);
                    Trace("\n");
                }
                bandRowMinima[r] = row.midMinimum;
                // A row without a measured middle value says nothing about the band's level.
                if (row.midMinimum < 10000.0f)
                    largestRowMinimum = std::max(largestRowMinimum, row.midMinimum);
                if (mode < 3) {
                    for (int i = 2; i <= 7; ++i)
                        if (row.entries[i] > 0.0f && row.entries[i] < row.maximum / 2.0f)
                            ++problems;
                } else if (mode == 3) {
                    if (row.minimum < 0.55f * row.maximum && row.minimum < 10.0f)
                        ++dorn;
                }
            }
            if (mode < 3) {
                for (int r = 1; r <= 7; ++r)
                    if (bandRowMinima[r] > 0.0f && bandRowMinima[r] < largestRowMinimum / 2.0f)
                        ++problems;
                Trace("Dorn: %d\n", dorn);
            }
        }
    }
    Trace("Neg: %d, Problematic focus: %d, Dorn problematic focus: %d\n", negatives, problems, dorn);
    if (mode == 3)
        problems = 0;
    if (dorn > 15)
        problems = 81;
    if (measured > 16)
        return static_cast<float>(0.05 * valueSum / weightSum);
    return negatives > 100 ? -1.0f : 0.0f;
}

float fnQuindle_CalcCameraFocus(CImage& img, int& problems, int traceRows, int /*unused*/, int mode) {
    problems = 0;
    return QUINDLE_GUARDED_ENTRY("CalcCameraFocus", -1.0f, [&] {
        return g_VornCamUtils.CalcCameraFocus(img, problems, traceRows, mode);
    });
}
