// Edge tracking of the linear reader: the edges of consecutive scan lines are linked into straight edge
// segments by predicting each track's next x from its drift so far.
#include "CBarCode1D.h"

#include "numeric/Rounding.h"

#include "Trace.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kLineStep = 4;
// A track ends after this many scan lines without an edge.
constexpr int kMaxMisses = 2;
// Tracks shorter than this make no edge segment.
constexpr int kMinTrackPoints = 5;
// Mean strengths below this count in the histogram that sets the minimum edge strength.
constexpr int kStrengthBins = 768;

struct Track {
    int kind;
    int count;
    int misses;
    int strengthSum;
    float darkestSum;
    int x0, y0; // first point
    int x1, y1; // last point
    float sumX; // of the edges' positions between pixels
    int sumY;
    int predicted; // x expected on the current line
};

struct LineEdgeRef {
    int x;
    float pos;
    int kind;
    int strength;
    float darkest;
    bool taken;
};

int predictedX(const Track& t) {
    const int displacement = t.x1 - t.x0;
    return t.x0 + RoundDoubleToInt(double(displacement) * (t.count + 1) / t.count);
}

} // namespace

int CBarCode1D::TrackEdgeLines(int firstY, int lines) {
    int segments = 0;
    int histogram[kStrengthBins] = {};
    const auto endTrack = [&](const Track& t) {
        if (t.count < kMinTrackPoints || t.y1 <= t.y0 || segments >= m_iEdgeLineCapacity)
            return;
        EDGE_LINE& e = m_EdgeLines.data[segments++];
        e.x0 = t.x0;
        e.y0 = t.y0;
        e.x1 = t.x1;
        e.y1 = t.y1;
        e.next = e.group = e.topLine = e.bottomLine = -1;
        e.strength = t.strengthSum / t.count;
        e.slope = float(t.x1 - t.x0) / float(t.y1 - t.y0);
        e.intercept = (t.sumX - float(t.sumY) * e.slope) / float(t.count);
        e.sumX = t.sumX;
        e.sumY = t.sumY;
        e.count = t.count;
        e.darkest = t.darkestSum / float(t.count);
        const int s = std::abs(e.strength);
        if (s < kStrengthBins)
            ++histogram[s];
    };

    const int stride = (m_iWidth + 15) & ~15;
    std::vector<Track> tracks, nextTracks;
    std::vector<LineEdgeRef> edges;
    for (int k = 0; k < lines; ++k) {
        const int y = firstY + kLineStep * k;
        const LINE_EDGE* row = m_LineEdges.data + static_cast<long long>(k) * stride;
        edges.clear();
        for (int i = m_FirstEdge.data[k]; i != kNoLineEdge;) {
            if (i < 0 || i >= m_iWidth) {
                Trace("??hvind2 out of range: %d\n", i);
                break;
            }
            const LINE_EDGE& e = row[i];
            edges.push_back({e.x, e.pos, e.kind, e.strength, e.darkest, false});
            i = e.next;
        }

        for (Track& t : tracks)
            t.predicted = predictedX(t);
        std::sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
            return a.predicted != b.predicted ? a.predicted < b.predicted : a.x0 < b.x0;
        });
        nextTracks.clear();
        for (size_t ti = 0; ti < tracks.size(); ++ti) {
            Track& t = tracks[ti];
            const int tolerance = 2 * t.misses + 2;
            const auto from = std::lower_bound(edges.begin(), edges.end(), t.predicted - tolerance,
                                               [](const LineEdgeRef& e, int x) { return e.x < x; });
            LineEdgeRef* best = nullptr;
            for (auto it = from; it != edges.end() && it->x <= t.predicted + tolerance; ++it) {
                if (it->taken || it->kind != t.kind)
                    continue;
                if (!best || std::abs(it->x - t.predicted) < std::abs(best->x - t.predicted))
                    best = &*it;
            }
            if (best) {
                // The next track of the same kind may claim the edge with a closer prediction.
                for (size_t u = ti + 1; u < tracks.size(); ++u) {
                    if (tracks[u].kind != t.kind)
                        continue;
                    if (std::abs(tracks[u].predicted - best->x) < std::abs(t.predicted - best->x))
                        best = nullptr;
                    break;
                }
            }
            if (best) {
                best->taken = true;
                ++t.count;
                t.misses = 0;
                t.strengthSum += best->strength;
                t.darkestSum += best->darkest;
                t.x1 = best->x;
                t.y1 = y;
                t.sumX += best->pos;
                t.sumY += y;
                nextTracks.push_back(t);
            } else if (++t.misses < kMaxMisses && t.count > 1) {
                nextTracks.push_back(t);
            } else {
                endTrack(t);
            }
        }
        for (const LineEdgeRef& e : edges)
            if (!e.taken)
                nextTracks.push_back({e.kind, 1, 0, e.strength, e.darkest, e.x, y, e.x, y, e.pos, y, e.x});
        std::sort(nextTracks.begin(), nextTracks.end(),
                  [](const Track& a, const Track& b) { return a.x1 != b.x1 ? a.x1 < b.x1 : a.x0 < b.x0; });
        tracks.swap(nextTracks);
    }
    for (const Track& t : tracks)
        endTrack(t);

    // The minimum strength: half the strength below which 15 % of the segments lie.
    const float target = float(segments) * 15.0f / 100.0f;
    int bins = 0;
    for (float sum = 0; sum < target && bins < kStrengthBins; ++bins)
        sum += float(histogram[bins]);
    m_iMinEdgeStrength = static_cast<int>(bins * 0.5f + 0.5f);
    return segments;
}
