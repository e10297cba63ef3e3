// Bar evidence: the linear reader's own scan-line derivative every fourth row (and every fourth column),
// its peaks, and the peaks that continue a straight track of peaks of the same polarity through the six
// scan lines before them (a pixel from the track's line). The linear reader measures a bar group only of
// more than ten edges tracked over five scan lines, and the PDF417 guard patterns give eighteen straight
// edges; a photograph of a texture, whose edges are short and bend, gives a few.
#include "barcodes/BarEvidence.h"

#include "ImageAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quindle::barcodes {

namespace {

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

constexpr int kLineStep = 4;   // rows between scan lines, as the linear reader takes them
constexpr int kTrackLines = 6; // scan lines of a track: edges more than 20 rows long
constexpr int kFirstReach = 2; // pixels a track's second peak may lie from its first
constexpr int kReach = 1;      // pixels a further peak may lie from the track's straight line
constexpr int kMinTracks = 11; // tracks on one scan line: a bar group of more than ten edges
// Peaks of the derivative count from this height, well under the linear reader's 40: a crop that the
// reader reads may be smoothed over four rows, and a symbol of narrow modules is read widened, where its
// peaks rise.
constexpr int kMinPeak = 24;

struct Track {
    int first; // position of the track's first peak
    int last;  // position of its last peak
    int lines; // scan lines from the first peak to the last, both counted
    int sign;  // 1 rising, -1 falling
    int next;  // where its straight line crosses the next scan line (predicted), set as it is stored
};

// Where the track's straight line through its first and its last peak crosses the next scan line.
int predicted(const Track& t) {
    if (t.lines < 2)
        return t.last;
    const int steps = t.lines - 1;
    const int shift = (t.last - t.first) * t.lines;
    return t.first + (shift >= 0 ? (shift + steps / 2) / steps : -((-shift + steps / 2) / steps));
}

// The scan-line derivative of the linear reader, 2 (v[i + 1] - v[i - 1]) + v[i + 2] - v[i - 2], at 2 to
// n - 3. It fits 16 bits (at most 3 x 255 either way); the buffers never alias, so the loop and the
// one below run eight or sixteen positions at a time.
void derivative(const BYTE* __restrict v, int16_t* __restrict d, int n) {
    for (int i = 2; i < n - 2; ++i)
        d[i] = static_cast<int16_t>(2 * (v[i + 1] - v[i - 1]) + v[i + 2] - v[i - 2]);
}

// mark[i] at 4 to n - 5: 1 where the derivative peaks rising above kMinPeak (above its neighbours two
// away, not below those one away), 2 where it peaks falling, else 0.
void markPeaks(const int16_t* __restrict d, BYTE* __restrict mark, int n) {
    constexpr int16_t kRise = kMinPeak, kFall = -kMinPeak;
    for (int i = 4; i < n - 4; ++i) {
        const int16_t g = d[i];
        const int16_t a2 = d[i - 2], b2 = d[i + 2], a1 = d[i - 1], b1 = d[i + 1];
        const BYTE rising = (g > kRise) & (g > a2) & (g > b2) & (g >= a1) & (g >= b1);
        const BYTE falling = (g < kFall) & (g < a2) & (g < b2) & (g <= a1) & (g <= b1);
        mark[i] = static_cast<BYTE>(rising | (falling << 1));
    }
}

// The peaks of one scan line's derivative and the tracks that they continue, line after line.
class TrackCounter {
public:
    explicit TrackCounter(int n)
        : m_n(n), m_d(static_cast<size_t>(std::max(n, 0)), 0),
          m_mark(static_cast<size_t>(std::max(n, 0)), 0) {}

    // Takes the next scan line of n grey values; returns the tracks of kTrackLines lines or more that its
    // peaks continue.
    int take(const BYTE* v) {
        const int n = m_n;
        derivative(v, m_d.data(), n);
        // The peaks marked branch-free over the whole line (1 rising, 2 falling), then visited eight
        // positions at a time: most positions hold none.
        BYTE* mark = m_mark.data();
        markPeaks(m_d.data(), mark, n);
        m_next.clear();
        int count = 0;
        size_t from = 0; // the first track whose last peak may lie near the current peak
        int lastPeak = -2, lastSign = 0;
        for (int i = 0; i < n; ++i) {
            if ((i & 7) == 0 && i + 8 <= n) {
                uint64_t word;
                std::memcpy(&word, mark + i, 8);
                if (word == 0) {
                    i += 7;
                    continue;
                }
            }
            if (mark[i] == 0)
                continue;
            const int sign = mark[i] == 1 ? 1 : -1;
            // A sharp step peaks alike on the two pixels beside it: one edge.
            if (lastPeak == i - 1 && lastSign == sign)
                continue;
            lastPeak = i, lastSign = sign;
            while (from < m_tracks.size() && m_tracks[from].last < i - 4 * kFirstReach)
                ++from;
            int take = -1, nearest = kFirstReach + 1;
            for (size_t t = from; t < m_tracks.size() && m_tracks[t].last <= i + 4 * kFirstReach; ++t) {
                const Track& track = m_tracks[t];
                if (track.sign != sign || track.lines == 0)
                    continue;
                const int off = std::abs(track.next - i);
                if (off < nearest && (track.lines < 2 || off <= kReach)) {
                    nearest = off;
                    take = static_cast<int>(t);
                }
            }
            if (take < 0) {
                m_next.push_back({i, i, 1, sign, i});
                continue;
            }
            Track t = m_tracks[static_cast<size_t>(take)];
            m_tracks[static_cast<size_t>(take)].lines = 0; // taken
            t.last = i;
            ++t.lines;
            t.next = predicted(t);
            m_next.push_back(t);
            count += t.lines >= kTrackLines;
        }
        // The peaks came in order, so the tracks they continue stay ordered by their last peak.
        m_tracks.swap(m_next);
        return count;
    }

private:
    int m_n;
    std::vector<int16_t> m_d;
    std::vector<BYTE> m_mark; // peaks; the four positions at either end stay 0
    std::vector<Track> m_tracks, m_next;
};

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
    // Each direction is measured until one scan line shows a bar group's tracks: the readers ask no more
    // of it than whether that many were seen.
    TrackCounter alongRows(w);
    for (int k = 0; k < rowLines && e.acrossRows < kMinTracks; ++k)
        e.acrossRows = std::max(e.acrossRows, alongRows.take(rows[2 + k * kLineStep]));
    // The columns every fourth pixel, gathered row by row into lines of their own, a block of them at a
    // time as the measure goes on.
    constexpr int kBlock = 16;
    std::vector<BYTE> columns(static_cast<size_t>(kBlock) * static_cast<size_t>(h));
    TrackCounter alongColumns(h);
    for (int k0 = 0; k0 < columnLines && e.acrossColumns < kMinTracks; k0 += kBlock) {
        const int n = std::min(kBlock, columnLines - k0);
        for (int y = 0; y < h; ++y) {
            const BYTE* r = rows[y] + 2 + k0 * kLineStep;
            BYTE* out = columns.data() + y;
            for (int k = 0; k < n; ++k)
                out[static_cast<size_t>(k) * static_cast<size_t>(h)] = r[k * kLineStep];
        }
        for (int k = 0; k < n && e.acrossColumns < kMinTracks; ++k)
            e.acrossColumns =
                std::max(e.acrossColumns,
                         alongColumns.take(columns.data() + static_cast<size_t>(k) * static_cast<size_t>(h)));
    }
    return e;
}

} // namespace quindle::barcodes
