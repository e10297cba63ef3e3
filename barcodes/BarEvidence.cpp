// Bar evidence: the linear reader's own scan-line derivative every fourth row (and every fourth column),
// its peaks, and the peaks that continue a straight track of peaks of the same polarity through the scan
// lines before them, tracked with the reader's own tolerances (two pixels from the track's line, one scan
// line missed). The linear reader measures a bar group only of more than ten such tracks of five scan
// lines, on the section or on a crop of it, and the PDF417 guard patterns give eighteen; a photograph of a
// texture, whose edges are short and bend, gives a few.
#include "barcodes/BarEvidence.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quindle::barcodes {

namespace {

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

constexpr int kLineStep = 4;   // rows between scan lines, as the linear reader takes them
constexpr int kTrackLines = 6; // points of a track, as the linear reader keeps its edge segments
constexpr int kReach = 2;      // pixels a peak may lie from its track's line
constexpr int kMaxMisses = 0;  // scan lines a track may miss
constexpr int kStraightReach = 1;
constexpr int kMinTracks = 11; // tracks on one scan line: a bar group of more than ten edges
// Peaks of the derivative count from this height, well under the linear reader's 40: a crop that the
// reader reads may be smoothed over four rows, and a symbol of narrow modules is read widened, where its
// peaks rise.
constexpr int kMinPeak = 24;

struct Track {
    int first = 0;  // position of the track's first peak
    int last = 0;   // position of its last peak
    int points = 0; // scan lines with a peak
    int span = 0;   // scan lines from the first peak to the last
    int misses = 0; // scan lines missed since the last peak
    int sign = 0;   // 1 rising, -1 falling
    bool taken = false;
};

struct Peak {
    int x;
    int sign;
};

// Where the track's line through its first and its last peak crosses the next scan line.
int predicted(const Track& t) {
    if (t.span == 0)
        return t.last;
    const int shift = (t.last - t.first) * (t.span + t.misses + 1);
    const int half = t.span / 2;
    return t.first + (shift >= 0 ? (shift + half) / t.span : -((-shift + half) / t.span));
}

// Tracks through consecutive scan lines of n grey values each (the lines one after another in values);
// the most tracks of kTrackLines points or more that the peaks of one line continue.
int straightTracks(const std::vector<BYTE>& values, int lines, int n) {
    std::vector<Track> tracks, next;
    std::vector<Peak> peaks;
    std::vector<int> d(static_cast<size_t>(n), 0);
    int best = 0;
    for (int k = 0; k < lines; ++k) {
        const BYTE* v = values.data() + static_cast<size_t>(k) * static_cast<size_t>(n);
        for (int i = 2; i < n - 2; ++i)
            d[i] = 2 * (v[i + 1] - v[i - 1]) + v[i + 2] - v[i - 2];
        peaks.clear();
        for (int i = 4; i < n - 4; ++i) {
            const int g = d[i];
            int sign = 0;
            if (g > kMinPeak && g > d[i - 2] && g > d[i + 2] && g >= d[i - 1] && g >= d[i + 1])
                sign = 1;
            else if (g < -kMinPeak && g < d[i - 2] && g < d[i + 2] && g <= d[i - 1] && g <= d[i + 1])
                sign = -1;
            // A sharp step peaks alike on the two pixels beside it: one edge.
            if (sign != 0 && !(!peaks.empty() && peaks.back().x == i - 1 && peaks.back().sign == sign))
                peaks.push_back({i, sign});
        }
        next.clear();
        int count = 0;
        size_t from = 0; // the first track whose last peak may lie near the current peak
        for (const Peak& p : peaks) {
            while (from < tracks.size() && tracks[from].last < p.x - 4 * kReach)
                ++from;
            Track* take = nullptr;
            int nearest = kReach + 1;
            for (size_t t = from; t < tracks.size() && tracks[t].last <= p.x + 4 * kReach; ++t) {
                Track& track = tracks[t];
                if (track.taken || track.sign != p.sign)
                    continue;
                const int off = std::abs(predicted(track) - p.x);
                if (off < nearest && (track.points < 2 || off <= kStraightReach)) {
                    nearest = off;
                    take = &track;
                }
            }
            if (!take) {
                next.push_back({p.x, p.x, 1, 0, 0, p.sign, false});
                continue;
            }
            take->taken = true;
            Track t = *take;
            t.span += t.misses + 1;
            t.misses = 0;
            t.last = p.x;
            t.taken = false;
            ++t.points;
            next.push_back(t);
            count += t.points >= kTrackLines;
        }
        for (const Track& t : tracks) {
            if (t.taken || t.misses >= kMaxMisses || t.points < 2)
                continue;
            next.push_back(t);
            ++next.back().misses;
        }
        std::sort(next.begin(), next.end(), [](const Track& a, const Track& b) { return a.last < b.last; });
        tracks.swap(next);
        best = std::max(best, count);
    }
    return best;
}

} // namespace

bool BarEvidence::uprightBars() const {
    return !measured || acrossRows >= kMinTracks;
}

bool BarEvidence::lyingBars() const {
    return !measured || acrossColumns >= kMinTracks;
}

BarEvidence measureBarEvidence(const CImage& grey) {
    BarEvidence e;
    if (!hasPixels(grey, 8))
        return e;
    const RowTable<const BYTE> rows(grey);
    const int w = rows.width(), h = rows.height();
    const int rowLines = (h - 2 + kLineStep - 1) / kLineStep;
    const int columnLines = (w - 2 + kLineStep - 1) / kLineStep;
    if (rowLines < kTrackLines || columnLines < kTrackLines || w < 9 || h < 9)
        return e;
    e.measured = true;
    std::vector<BYTE> values(static_cast<size_t>(rowLines) * static_cast<size_t>(w));
    for (int k = 0; k < rowLines; ++k)
        std::copy(rows[2 + k * kLineStep], rows[2 + k * kLineStep] + w,
                  values.begin() + static_cast<std::ptrdiff_t>(k) * w);
    e.acrossRows = straightTracks(values, rowLines, w);
    values.assign(static_cast<size_t>(columnLines) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const BYTE* r = rows[y];
        for (int k = 0; k < columnLines; ++k)
            values[static_cast<size_t>(k) * static_cast<size_t>(h) + static_cast<size_t>(y)] =
                r[2 + k * kLineStep];
    }
    e.acrossColumns = straightTracks(values, columnLines, h);
    return e;
}

} // namespace quindle::barcodes
