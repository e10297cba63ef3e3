// Marking of dark lines and valleys along rows, columns and the two diagonals of a grey image: grey minima
// framed by two opposed gradient edges, deep valley runs flooded and thresholded per strip, and the mean
// depth of the valleys crossing each pixel.
#include "ImageAccess.h"
#include "imaging/binarise/MinimaClassifier.h"
#include "imaging/binarise/ProfileValleys.h"
#include "imaging/edges/CGrad.h"

#include "CHills_Detection.h"
#include "CStopWatch.h"
#include "QuindleColour.h"
#include "QuindleThresholds.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using quindle::imaging::RowTable;

namespace {

// One scan line in image coordinates: n pixels from (x, y) in steps of (dx, dy), y downward.
struct ScanLine {
    int x, y, dx, dy, n;
};

// The scan lines of an image in the order rows, columns (from the bottom row upward), diagonals.
// Every line lies inside the image: a diagonal that starts on a row is cut at the side it runs into,
// which matters when the image is taller than wide.
template <typename F> void forRows(int w, int h, F&& f) {
    for (int y = 0; y < h; ++y)
        f(ScanLine{0, y, 1, 0, w});
}
template <typename F> void forColumnsUp(int w, int h, F&& f) {
    for (int x = 0; x < w; ++x)
        f(ScanLine{x, h - 1, 0, -1, h});
}

// Byte address and element step of a scan line over an image of bpp bytes per pixel, channel band.
struct LineAccess {
    BYTE* p;
    int step;
};
LineAccess access(CImage& img, const ScanLine& l, int bpp, int band) {
    int rowStep = 0;
    BYTE* p = img.GetPtrXY(l.x, l.y, &rowStep);
    return {p + band, l.dx * bpp + l.dy * rowStep};
}

constexpr int kSectors = 16;

// Within one sector of target around the circle of 16 (no-direction codes never are).
bool nearSector(int sector, int target) {
    if (sector < 0 || sector >= kSectors)
        return false;
    const int d = std::abs(sector - target) % kSectors;
    return std::min(d, kSectors - d) <= 1;
}

// A grey minimum at index p is confirmed by a strong magnitude maximum within 15 samples before it whose
// direction points into the line's code opposite, and one within 15 samples after it pointing along the
// code. mag is the line's magnitude records, cursor the search position (only moving forward).
bool confirmMinimum(int p, const PROFILE_EXTREMUM* mag, int nMag, int& cursor, int code) {
    while (cursor < nMag && mag[cursor].index < p)
        ++cursor;
    const int leading = (code - 8 + kSectors) % kSectors;
    bool found = false;
    for (int j = cursor - 1; j >= std::max(cursor - 8, 0); --j) {
        if (mag[j].kind != kHillExtremum)
            continue;
        if (p - mag[j].index > 15)
            return false;
        if (static_cast<int16_t>(mag[j].level) >= 20 && nearSector(mag[j].sector, leading)) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    for (int j = cursor; j < std::min(cursor + 9, nMag); ++j) {
        if (mag[j].kind != kHillExtremum)
            continue;
        if (mag[j].index - p > 15)
            return false;
        if (static_cast<int16_t>(mag[j].level) >= 20 && nearSector(mag[j].sector, code))
            return true;
    }
    return false;
}

// The vote of band masks: dst is 0 where at least vote of the selected bands are below 10, else 255.
void voteBands(CImage* const masks[3], const bool used[3], int w, int h, CImage& dst) {
    int selected = 0;
    for (int b = 0; b < 3; ++b)
        selected += used[b];
    const int vote = selected >= 2 ? 2 : 1;
    if (!dst.Reallocate(w, h, 8))
        return;
    RowTable<BYTE> out(dst);
    RowTable<const BYTE> m0(*masks[0]), m1(*masks[1]), m2(*masks[2]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n =
                (used[0] && m0[y][x] < 10) + (used[1] && m1[y][x] < 10) + (used[2] && m2[y][x] < 10);
            out[y][x] = n >= vote ? 0 : 255;
        }
}

// Runs of a line: flat bottoms (valleys) and tops (hills) between a fall and a rise, or a rise and a
// fall; samples first .. end - 1, with the bottom or top value.
struct ValleyRun {
    int first, end, level;
    bool valley;
};

void findRuns(const BYTE* p, int step, int n, std::vector<ValleyRun>& runs) {
    runs.clear();
    enum { kNone, kRising, kFalling } state = kNone;
    int flatStart = 0;
    for (int k = 1; k < n; ++k) {
        const int v = p[static_cast<ptrdiff_t>(k) * step], prev = p[static_cast<ptrdiff_t>(k - 1) * step];
        if (v < prev) {
            if (state == kRising)
                runs.push_back({flatStart, k, prev, false});
            state = kFalling;
            flatStart = k;
        } else if (v > prev) {
            if (state == kFalling)
                runs.push_back({flatStart, k, prev, true});
            state = kRising;
            flatStart = k;
        }
    }
}

// Every pixel of a valley run at least depth below the run before or after it (the line's first or last
// sample at the ends) has its counter lowered by 60, modulo 256.
void countDeepValleys(const BYTE* p, BYTE* counter, int step, int n, std::vector<ValleyRun>& runs) {
    findRuns(p, step, n, runs);
    constexpr int kDepth = 30;
    const int count = static_cast<int>(runs.size());
    for (int r = 0; r < count; ++r) {
        const ValleyRun& v = runs[static_cast<size_t>(r)];
        if (!v.valley)
            continue;
        const int before = r > 0 ? runs[static_cast<size_t>(r - 1)].level : p[0];
        const int after =
            r + 1 < count ? runs[static_cast<size_t>(r + 1)].level : p[static_cast<ptrdiff_t>(n - 1) * step];
        if (before - v.level < kDepth && after - v.level < kDepth)
            continue;
        for (int k = v.first; k < v.end; ++k) {
            BYTE& c = counter[static_cast<ptrdiff_t>(k) * step];
            c = static_cast<BYTE>(c - 60);
        }
    }
}

// The bounded fill of one seed: pixels below g0 + 10 connected to it (4-neighbours within the row and
// the rows above and below) take the darker of their value and g0; once more than 34 pixels have been
// queued, the queued ones are only darkened.
void boundedFill(RowTable<const BYTE>& grey, RowTable<BYTE>& out, RowTable<BYTE>& fillMark, int w, int h,
                 int sx, int sy) {
    constexpr int kMaxQueued = 34;
    struct Pixel {
        int x, y;
    };
    Pixel queue[kMaxQueued + 5];
    const int g0 = grey[sy][sx];
    const int limit = g0 + 10;
    const BYTE markByte = static_cast<BYTE>(limit);
    int queued = 0;
    bool open = true;
    queue[queued++] = {sx, sy};
    fillMark[sy][sx] = markByte;
    for (int i = 0; i < queued; ++i) {
        const Pixel px = queue[i];
        BYTE& d = out[px.y][px.x];
        d = static_cast<BYTE>(std::min<int>(d, g0));
        if (!open)
            continue;
        const Pixel next[4] = {{px.x, px.y - 1}, {px.x, px.y + 1}, {px.x - 1, px.y}, {px.x + 1, px.y}};
        for (const Pixel& n : next) {
            if (n.x < 0 || n.x >= w || n.y < 0 || n.y >= h)
                continue;
            if (grey[n.y][n.x] < limit && fillMark[n.y][n.x] != limit) {
                fillMark[n.y][n.x] = markByte;
                queue[queued++] = n;
            }
        }
        if (queued > kMaxQueued)
            open = false;
    }
}

// The diagonals that start on the left column of an image, rising (dy -1) or falling (dy +1) to the
// right from (0, y): length requested, cut at the right side.
ScanLine rowDiagonal(int x, int y, int dx, int dy, int length, int w) {
    const int room = dx > 0 ? w - x : x + 1;
    return ScanLine{x, y, dx, dy, std::min(length, room)};
}

} // namespace

void fnQuindle_MarkMinimasZones(CImage& src, CImage& dst, int /*unused*/) {
    static CStopWatch stopWatch;
    stopWatch.Start();
    if (src.GetBitCount() != 8 || !src.GetBits() || src.GetWidth() < 1 || src.GetHeight() < 1)
        return;
    CImage grey(src);
    const int w = grey.GetWidth(), h = grey.GetHeight();
    CImage magnitude, direction;
    g_Grad.GradMagDir4x4(grey, magnitude, direction);
    if (!dst.Reallocate(w, h, 8))
        return;
    dst.Set(255);
    const int room = std::max(w, h);
    std::vector<PROFILE_EXTREMUM> greyRecs(static_cast<size_t>(room)), magRecs(static_cast<size_t>(room));

    auto scan = [&](const ScanLine& l, int code, BYTE mark) {
        if (l.n < 1)
            return;
        const LineAccess g = access(grey, l, 1, 0);
        int magStep = 0;
        const uint16_t* m = reinterpret_cast<const uint16_t*>(magnitude.GetPtrXY(l.x, l.y, &magStep));
        magStep = l.dx + l.dy * (magStep / 2);
        int dirStep = 0;
        const BYTE* dirBase = direction.GetPtrXY(l.x, l.y, &dirStep);
        dirStep = l.dx + l.dy * dirStep;
        int nGrey = 0, nMag = 0;
        FindLineExtrema8(g.p, 0, g.step, l.n, greyRecs.data(), &nGrey);
        FindLineExtrema16(m, 0, magStep, l.n, magRecs.data(), &nMag);
        for (int j = 0; j < nMag; ++j)
            if (magRecs[static_cast<size_t>(j)].kind == kHillExtremum)
                magRecs[static_cast<size_t>(j)].sector =
                    dirBase[static_cast<ptrdiff_t>(magRecs[static_cast<size_t>(j)].index) * dirStep];
        BYTE* out = dst.GetPtrXY(l.x, l.y);
        int cursor = 0;
        for (int k = 0; k < nGrey; ++k) {
            const PROFILE_EXTREMUM& r = greyRecs[static_cast<size_t>(k)];
            if (r.kind == kValleyExtremum && confirmMinimum(r.index, magRecs.data(), nMag, cursor, code))
                out[r.pos] = mark;
        }
    };
    forRows(w, h, [&](const ScanLine& l) { scan(l, 4, 1); });
    forColumnsUp(w, h, [&](const ScanLine& l) { scan(l, 0, 2); });
    for (int x = 0; x < w; ++x)
        scan(ScanLine{x, h - 1, 1, -1, std::min(h, w - x)}, 2, 3);
    for (int x = 0; x < w; ++x)
        scan(ScanLine{x, h - 1, -1, -1, std::min(x, h)}, 14, 4);

    dst.SetPaletteColor(1, 0xFF0000);
    dst.SetPaletteColor(2, 0x00FF00);
    dst.SetPaletteColor(3, 0x0000FF);
    dst.SetPaletteColor(4, 0xFF00FF);
    Trace("fnQuindle_MarkMinimasZones Time = %8.3f\n", stopWatch.ElapsedMicro() / 1000.0);
}

void fnQuindle_MarkMinimasZonesCol(CImage& src, CImage& dst, bool* const bands, int param) {
    if (src.GetBitCount() != 24 || !src.GetBits() || !bands)
        return;
    const int w = src.GetWidth(), h = src.GetHeight();
    CImage red, green, blue;
    Split_Image_RGB(src, red, green, blue);
    CImage marks[3];
    CImage* planes[3] = {&red, &green, &blue};
    CImage* const markPtrs[3] = {&marks[0], &marks[1], &marks[2]};
    const bool used[3] = {bands[0], bands[1], bands[2]};
    for (int b = 0; b < 3; ++b) {
        if (used[b]) {
            fnQuindle_MarkMinimasZones(*planes[b], marks[b], param);
        } else if (marks[b].Reallocate(w, h, 8)) {
            marks[b].Set(255);
        }
    }
    voteBands(markPtrs, used, w, h, dst);
}

void fnQuindle_MarkMinimasZones_2(CImage& src, CImage& dst, int /*unused*/) {
    CImage grey(src);
    const int w = grey.GetWidth(), h = grey.GetHeight();
    if (!dst.Reallocate(w, h, 8))
        return;
    dst.Set(255);
    if (grey.GetBitCount() != 8 || !grey.GetBits())
        return;
    CImage counter(w, h, 8), fillMark(w, h, 8);
    std::vector<ValleyRun> runs;
    runs.reserve(static_cast<size_t>(std::max(w, h)));

    auto count = [&](const ScanLine& l) {
        if (l.n < 1)
            return;
        const LineAccess g = access(grey, l, 1, 0);
        const LineAccess c = access(counter, l, 1, 0);
        countDeepValleys(g.p, c.p, g.step, l.n, runs);
    };
    forRows(w, h, count);
    for (int y = 11; y < h; ++y) {
        count(rowDiagonal(0, y, 1, -1, y, w));
        count(rowDiagonal(w - 1, y, -1, -1, y, w));
    }
    forColumnsUp(w, h, count);
    for (int x = 0; x < w; ++x) {
        const int right = std::min(h, w - x), left = std::min(x, h);
        if (right > 10)
            count(ScanLine{x, h - 1, 1, -1, right});
        if (left > 10)
            count(ScanLine{x, h - 1, -1, -1, left});
    }

    RowTable<const BYTE> g(grey), cnt(counter);
    RowTable<BYTE> out(dst), marks(fillMark);
    const int x0 = 5, x1 = w - 7, y0 = 5, y1 = h - 7;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (cnt[y][x] <= 135)
                boundedFill(g, out, marks, w, h, x, y);

    // Strip levels of the filled image, one histogram serving for ink and other pixels, then the first
    // finishing step of the minima zones against the source grey values.
    constexpr int kBins = 64;
    const int strips = w / 32 + 1;
    std::vector<int> hist(static_cast<size_t>(strips * kBins), 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int b = std::clamp(out[y][x] >> 2, 1, kBins - 2);
            const size_t base = static_cast<size_t>((x >> 5) * kBins);
            hist[base + static_cast<size_t>(b - 1)] += 1;
            hist[base + static_cast<size_t>(b)] += 2;
            hist[base + static_cast<size_t>(b + 1)] += 1;
        }
    const quindle::binarise::StripLevels lv = quindle::binarise::stripLevels(hist, hist, strips, w, 50);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t s = static_cast<size_t>(x >> 5);
            const int ink = lv.ink[s], thr = lv.threshold[s];
            BYTE& m = out[y][x];
            if (ink >= thr) {
                m = 251;
            } else if (m < 248) {
                m = m < thr ? 1 : 255;
            } else if (m == 250) {
                const int v = g[y][x];
                if (v - ink < (lv.background[s] - v) >> 2)
                    m = 0;
            }
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 5 || y < 5 || x > w - 7 || y > h - 7)
                out[y][x] = 255;
}

void fnQuindle_MarkMinimasZones_3(CImage& src, CImage& dst, int /*unused*/) {
    static CStopWatch stopWatch;
    stopWatch.Start();
    CImage img(src);
    const int w = img.GetWidth(), h = img.GetHeight();
    const int bpp = img.GetBitCount() / 8;
    if (!dst.Reallocate(w, h, 8))
        return;
    dst.Set(0);
    CImage acc(w, h, 16);
    CHills_Detection hills(w, h);
    std::vector<ST_HILL_VALLY> recs(static_cast<size_t>(std::max(w, h)));
    RowTable<uint16_t> sums(acc);
    RowTable<BYTE> counts(dst);

    if (img.GetBits()) {
        for (int band = 0; band < bpp; ++band) {
            auto scan = [&](const ScanLine& l) {
                if (l.n < 1)
                    return;
                const LineAccess a = access(img, l, bpp, band);
                // A line with a single extreme gets no depth from the analyser: it counts as 0 rather
                // than as what an earlier line left in the record.
                recs[0].depth = 0;
                const int n = hills.FillHillsVallys(a.p, 0, recs.data(), a.step, l.n);
                for (int r = 0; r < n; ++r) {
                    const ST_HILL_VALLY& v = recs[static_cast<size_t>(r)];
                    if (v.kind != 4)
                        continue;
                    const int k = (v.first + v.last) >> 1;
                    const int x = l.x + k * l.dx, y = l.y + k * l.dy;
                    sums[y][x] = static_cast<uint16_t>(sums[y][x] + static_cast<uint16_t>(v.depth));
                    counts[y][x] = static_cast<BYTE>(counts[y][x] + 1);
                }
            };
            forRows(w, h, scan);
            for (int y = 11; y < h; ++y)
                scan(rowDiagonal(0, y, 1, -1, y, w));
            for (int y = 0; y < h - 10; ++y)
                scan(rowDiagonal(0, y, 1, 1, h - y, w));
            forColumnsUp(w, h, scan);
            for (int x = 0; x < w - 10; ++x) {
                scan(ScanLine{x, h - 1, 1, -1, std::min(h, w - x)});
                scan(ScanLine{x, 0, 1, 1, std::min(h, w - x)});
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = counts[y][x];
            counts[y][x] = c > 2 ? static_cast<BYTE>((sums[y][x] / c) & 0xFF) : 0;
        }
    Trace("fnQuindle_MarkMinimasZones Time = %8.3f\n", stopWatch.ElapsedMicro() / 1000.0);
}
