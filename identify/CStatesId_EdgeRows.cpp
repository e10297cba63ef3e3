// Field-edge cleaning: a ruled line or box edge just above (or below) a field's text is found as a peak
// of the row profile of light-under-dark (dark-under-light) transitions around the field's edge in the
// cut-out field image, and the rows beyond it are whitened.
#include "CStatesId.h"

#include "identify/MatcherFields.h"

#include "CImage.h"
#include "CMat.h"
#include "ImageAccess.h"

#include <algorithm>
#include <vector>

namespace {

// Rows examined: from this many above the edge row to kRowsPast past it.
constexpr int kRowsBefore = 20;
constexpr int kRowsPast = 10;
constexpr int kDarkMax = 128; // 128 or less is dark
constexpr int kSmoothWindow = 3;
constexpr int kExtremaRadius = 3;

enum : int { kMaximum = 1, kMinimum = 2 };

// The row (profile index) that edge cleaning whitens to, or -1: the peak walk over the extrema of the
// smoothed transition profile.
int findEdgeRow(const std::vector<float>& prof, const std::vector<EXTREMUM_INFO>& ext, float scale) {
    const int n = static_cast<int>(ext.size());
    int globalMax = -1;
    for (int k = 0; k < n; ++k)
        if (ext[k].type == kMaximum && (globalMax < 0 || ext[k].value > ext[globalMax].value))
            globalMax = k;
    if (globalMax < 0)
        return -1;
    auto nextMin = [&](int k) {
        for (int j = k + 1; j < n; ++j)
            if (ext[j].type == kMinimum)
                return j;
        return -1;
    };
    auto prevMin = [&](int k) {
        for (int j = k - 1; j >= 0; --j)
            if (ext[j].type == kMinimum)
                return j;
        return -1;
    };
    // No rise from position a up to b (a < b) of the profile, or no fall.
    auto neverRises = [&](int a, int b) {
        for (int i = a + 1; i <= b; ++i)
            if (prof[i] > prof[i - 1])
                return false;
        return true;
    };
    auto neverFalls = [&](int a, int b) {
        for (int i = a + 1; i <= b; ++i)
            if (prof[i] < prof[i - 1])
                return false;
        return true;
    };

    int considered = 0, candidate = -1;
    for (int k = 0; k < n; ++k) {
        if (ext[k].type != kMaximum)
            continue;
        const int v = ext[k].value;
        const int after = nextMin(k), before = prevMin(k);
        bool acceptable = false;
        if (after >= 0) {
            const bool belowBefore = before >= 0 && v < 2 * ext[before].value;
            if (v < 2 * ext[after].value && (belowBefore || scale > 2.0f))
                continue;
            acceptable = neverRises(ext[k].position, ext[after].position);
        } else if (before < 0) {
            if (k != n - 1)
                continue;
            // Walking left, the first place where the profile rises again must stay below half the peak.
            acceptable = true;
            for (int i = ext[k].position; i > 0; --i)
                if (prof[i - 1] > prof[i]) {
                    acceptable = !(2.0f * prof[i] > static_cast<float>(v));
                    break;
                }
        } else {
            if (v < 2 * ext[before].value)
                continue;
            acceptable = neverFalls(ext[before].position, ext[k].position);
        }
        ++considered;
        if (candidate < 0) {
            if (acceptable)
                candidate = k;
        } else if (scale == 2.0f) {
            break;
        }
    }
    if (candidate < 0)
        return -1;
    int row = ext[candidate].position;
    if (considered == 1 && candidate != globalMax) {
        const int after = nextMin(candidate);
        if (after >= 0)
            row = ext[after].position;
    } else if (considered == 2 && candidate == globalMax) {
        for (int j = candidate - 1; j >= 0; --j)
            if (ext[j].type == kMaximum) {
                row = ext[j].position;
                break;
            }
    }
    if (considered >= 2 && row < ext[globalMax].position)
        return row;
    return -1;
}

// Cleans one edge: rows first..last of the image (clipped to it) counted over columns cl..cr.
void cleanEdge(CImage& field, int first, int last, int cl, int cr, bool top, float scale) {
    // Every examined row is compared with the row above it, so row 0 is never examined.
    first = std::max(first, 1);
    last = std::min(last, field.GetHeight() - 1);
    const int n = last - first + 1;
    if (n < 1 || cl > cr)
        return;
    quindle::imaging::RowTable<BYTE> rows(field);
    std::vector<float> counts(static_cast<size_t>(n)), prof(static_cast<size_t>(n));
    for (int y = first; y <= last; ++y) {
        const BYTE* here = rows[y];
        const BYTE* above = rows[y - 1];
        int c = 0;
        for (int x = cl; x <= cr; ++x) {
            const bool lightHere = here[x] > kDarkMax, lightAbove = above[x] > kDarkMax;
            c += top ? (lightHere && !lightAbove) : (!lightHere && lightAbove);
        }
        counts[static_cast<size_t>(y - first)] = static_cast<float>(c);
    }
    CMat mat;
    mat.SmoothPadded(counts.data(), prof.data(), n, kSmoothWindow, 2, 0.0f);
    std::vector<EXTREMUM_INFO> ext(static_cast<size_t>(2 * n + 2));
    ext.resize(static_cast<size_t>(mat.FindLocalExtremaPadded(prof.data(), n, ext.data(), kExtremaRadius)));
    const int row = findEdgeRow(prof, ext, scale);
    if (row < 0)
        return;
    const int at = first + row;
    const int width = field.GetWidth();
    if (top) {
        for (int y = 0; y < at; ++y)
            std::fill(rows[y], rows[y] + width, BYTE{255});
    } else {
        // The mirror of the top cleaning, which whitens down to the row above the found edge: from that
        // row down.
        for (int y = at - 1; y < field.GetHeight(); ++y)
            std::fill(rows[y], rows[y] + width, BYTE{255});
    }
}

} // namespace

void CStatesId::CleanFieldEdgeRows(CImage& field, RECT* columns, RECT* source, bool scaled, float scale,
                                   int index, bool top, bool bottom) {
    if (!columns || !source || !quindle::imaging::hasPixels(field, 8) || index < 0 ||
        index >= usedFields(m_workTemplate))
        return;
    const FieldBox f = fieldAt(m_workTemplate.Fields[index], m_dx, m_dy);
    float topDist = static_cast<float>(f.t - source->top);
    float bottomDist = static_cast<float>(source->bottom - f.b);
    float sourceHeight = static_cast<float>(source->bottom - source->top + 1);
    if (scaled) {
        topDist *= scale;
        bottomDist *= scale;
        sourceHeight *= scale;
    }
    const int H = field.GetHeight();
    const int margin = (H - static_cast<int>(sourceHeight)) / 2;
    const int tr = std::min(H - 1, margin + static_cast<int>(topDist));
    const int br = std::max(H - margin - static_cast<int>(bottomDist) - 1, 0);
    const int cl = std::max<int>(columns->left, 0);
    const int cr = std::min<int>(columns->right, field.GetWidth() - 1);
    if (top)
        cleanEdge(field, tr - kRowsBefore, std::min(br, tr + kRowsPast), cl, cr, true, scale);
    if (bottom)
        cleanEdge(field, std::max(br - kRowsBefore, tr), br + kRowsPast, cl, cr, false, scale);
}
