// The diacritic-mark classifier. The box's crop is equalised and smoothed, pixels that lie in a thin
// dark valley across one diagonal are marked as back (\) or forward (/) stroke pixels, the stroke pixels
// are grouped into blobs, and the blobs are read by ring tests, state rules and, for Romanian marks, by
// row-profile tests that tell a breve from a circumflex.
#include "DiacriticMarks.h"

#include "CHills_Detection.h"
#include "CImage.h"
#include "CMat.h"
#include "DocumentGlobals.h"
#include "HillsVallysThreshold.h"
#include "ImageAccess.h"
#include "QuindleColour.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

using quindle::imaging::clipInclusive;
using quindle::imaging::RowTable;

namespace {

// Grey steps a diagonal neighbour must rise above the centre, by thirty-twos of the centre's grey: one
// pixel away, and two pixels away.
constexpr int kStrongStep[8] = {16, 16, 16, 19, 24, 31, 40, 51};
// Both tables are indexed by the grey shifted right by 5, so they need 8 entries. A centre grey of
// 100 uses entry 3, steps 19 and 24. The far step is about a quarter larger than the near one
// throughout.
constexpr int kWeakStep[8] = {20, 20, 20, 24, 30, 39, 50, 64};

constexpr int kStateHolland = 18;
constexpr int kStateCzech = 9;
constexpr int kStatePoland = 35;
constexpr int kStateRomania = 37;
constexpr int kStateSweden = 43;
constexpr int kStateSlovakia = 40;
constexpr int kStateSlovenia = 41;
constexpr int kStateTurkey = 45;

// Work buffers of one thread, grown as needed and never shrunk: the classifier runs for every tag
// candidate of a page, hundreds per page. Nothing is read from them before it is written in the call.
struct ClassifierWork {
    // Crops and stroke maps by size class (the bit length of the pixel bytes), so that boxes of very
    // different sizes keep their own memory; an image is reused while its memory is at most twice the need.
    static constexpr int kClasses = 32;
    // Two separate sets, because the crop and its stroke map are in use together and usually fall
    // in the same size class.
    CImage crops[kClasses], maps[kClasses];
    std::vector<int> queueX, queueY; // the blob fill queue
    std::vector<int> groupQueue;     // the two-dot group fill
    std::vector<BYTE> seen;
};

// One instance per thread, so calls on different threads do not share buffers. Within a thread,
// the next call overwrites what the last one left.
ClassifierWork& work() {
    thread_local ClassifierWork w;
    return w;
}

// A w by h 8-bit work image of the size class of its pixel bytes, its old pixels left as they are.
CImage& workImage(CImage* images, int w, int h) {
    // Rows are padded to a multiple of 4 bytes. A 10 by 8 box takes 12 * 8 = 96 bytes, whose bit
    // length is 7, so boxes from 64 to 127 bytes share image 7.
    const unsigned bytes = static_cast<unsigned>((w + 3) & ~3) * static_cast<unsigned>(h);
    const int sizeClass = std::min(ClassifierWork::kClasses - 1, static_cast<int>(std::bit_width(bytes)));
    CImage& img = images[sizeClass];
    quindle::imaging::reallocateForOverwrite(img, w, h, 8);
    return img;
}

template <class T> T* grown(std::vector<T>& v, size_t n) {
    // Growing may move the data, so a pointer from an earlier call for the same vector must not be
    // used after a larger request. Old contents are not cleared.
    if (v.size() < n)
        v.resize(n);
    return v.data();
}

// Background level: the grey above which an eighth of the box's pixels lie, interpolated in its bin.
int backgroundLevel(const int* hist64, int total) {
    const int target = total >> 3;
    int sum = 0;
    // Walks down from the brightest bin, each bin being 4 greys wide. With 800 pixels the target
    // is 100: if bin 63 holds 40 and bin 62 holds 120, the level is 248 + 2 = 250.
    for (int i = 63; i >= 1; --i) {
        const int before = sum;
        sum += hist64[i];
        if (sum >= target && before <= target) {
            // An empty bin can meet the target when the box has fewer than 8 pixels and the target
            // is 0. Returning here avoids a division by zero.
            if (sum == before)
                return 4 * i;
            return 4 * i +
                   static_cast<int>(4.0 - 4.0 * (target - before) / static_cast<double>(sum - before));
        }
    }
    return 250;
}

void buildStrokeMap(CImage& crop, CImage& map, int& count1, int& count2) {
    const int w = crop.GetWidth(), h = crop.GetHeight();
    RowTable<const BYTE> c(static_cast<const CImage&>(crop));
    RowTable<BYTE> m(map);
    // 255 stands for no stroke. The outermost rows and columns are not visited below, since they
    // lack diagonal neighbours, and keep this value.
    for (int y = 0; y < h; ++y)
        std::memset(m[y], 255, static_cast<size_t>(w));
    count1 = count2 = 0;
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            const int v = c[y][x];
            const int s = kStrongStep[v >> 5], wk = kWeakStep[v >> 5];
            // A side passes on a strong rise one pixel away, or on a slight rise there with a
            // larger one two pixels away. For a centre of 100, a neighbour of 120 is enough, and
            // one of 105 needs at least 125 behind it. farInside is tested first, so the far pixel
            // is not read outside the crop.
            auto passes = [&](int dx, int dy, bool farInside) {
                const int n = c[y + dy][x + dx];
                if (n - v > s)
                    return true;
                return n > v && farInside && c[y + 2 * dy][x + 2 * dx] - v > wk;
            };
            const bool ul = passes(-1, -1, x > 1 && y > 1);
            const bool lr = passes(1, 1, x < w - 2 && y < h - 2);
            const bool ur = passes(1, -1, x < w - 2 && y > 1);
            const bool ll = passes(-1, 1, x > 1 && y < h - 2);
            // A valley whose brighter sides lie upper left and lower right runs along the other
            // diagonal, so p stands for a forward stroke and q for a back stroke.
            const bool p = ul && lr, q = ur && ll;
            BYTE code = 255;
            if (p && q) {
                const int s1 = (c[y - 1][x - 1] - v) + (c[y + 1][x + 1] - v);
                const int s2 = (c[y - 1][x + 1] - v) + (c[y + 1][x - 1] - v);
                // When both diagonals pass, one must be more than twice as deep as the other to
                // win. Sums of 90 and 40 give a forward stroke, 70 and 40 leave a crossing pixel.
                code = s1 > 2 * s2 ? kStrokeForward : s2 > 2 * s1 ? kStrokeBack : kStrokeBoth;
            } else if (p) {
                code = kStrokeForward;
            } else if (q) {
                code = kStrokeBack;
            }
            // Crossing pixels are in neither count, and those settled by the second pass below are
            // not added later. The caller's minimum therefore rests on clear strokes alone.
            count1 += code == kStrokeBack;
            count2 += code == kStrokeForward;
            m[y][x] = code;
        }
    }
    // A crossing pixel takes the one stroke code found among its neighbours.
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            if (m[y][x] != kStrokeBoth)
                continue;
            int ones = 0, twos = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy)
                        continue;
                    ones += m[y + dy][x + dx] == kStrokeBack;
                    twos += m[y + dy][x + dx] == kStrokeForward;
                }
            // The map is changed in place, so a pixel settled here counts as a neighbour for the
            // pixels scanned after it. A pixel with both codes around it, or neither, remains a
            // crossing.
            if (ones > 0 && twos == 0)
                m[y][x] = kStrokeBack;
            else if (ones == 0 && twos > 0)
                m[y][x] = kStrokeForward;
        }
    }
}

} // namespace

// Uses up the stroke map: pixels are set to 255 as they are collected, so anything else that needs
// the map has to read it before. The return value is the number of blobs stored, at most maxBlobs.
int LabelStrokeBlobs(CImage& crop, CImage& strokeMap, MARK_BLOB* blobs, int maxBlobs, int level) {
    const int w = strokeMap.GetWidth(), h = strokeMap.GetHeight();
    // The two images are read with the same coordinates, so sizes that differ give no blobs.
    if (w <= 0 || h <= 0 || crop.GetWidth() != w || crop.GetHeight() != h || maxBlobs <= 0)
        return 0;
    RowTable<BYTE> m(strokeMap);
    RowTable<const BYTE> c(static_cast<const CImage&>(crop));
    const size_t area = static_cast<size_t>(w) * h;
    int* queueX = grown(work().queueX, area);
    int* queueY = grown(work().queueY, area);
    int kept = 0;
    for (int y = 0; y < h && kept < maxBlobs; ++y) {
        for (int x = 0; x < w && kept < maxBlobs; ++x) {
            const BYTE code = m[y][x];
            if (code >= 128)
                continue;
            int head = 0, tail = 0;
            queueX[tail] = x, queueY[tail++] = y;
            // A pixel is cleared when it is queued, not when it is taken out. It thus enters the
            // queue once at most, and a queue as long as the image area cannot overflow.
            m[y][x] = 255;
            long long sumG = 0, sumX = 0, sumY = 0;
            int minX = x, maxX = x, minY = y, maxY = y;
            while (head < tail) {
                const int px = queueX[head], py = queueY[head++];
                sumG += c[py][px], sumX += px, sumY += py;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        // The fill goes over all eight neighbours but stays within one stroke
                        // code, so touching strokes of different direction become separate blobs.
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || m[ny][nx] != code)
                            continue;
                        m[ny][nx] = 255;
                        queueX[tail] = nx, queueY[tail++] = ny;
                    }
            }
            const int count = tail;
            // Single pixels and faint blobs are dropped without using a slot. The mean grey must
            // be more than 40 below the background: with level 250, a mean of 209 is kept and 210
            // is not.
            if (count < 2 || level - static_cast<int>(sumG / count) <= 40)
                continue;
            MARK_BLOB& b = blobs[kept++];
            b.type = code;
            b.count = count;
            b.grey = static_cast<int>(sumG / count);
            b.level = level;
            b.cx = static_cast<int>(sumX / count);
            b.cy = static_cast<int>(sumY / count);
            // The ends are corners of the bounding box, not traced pixels. For both stroke
            // directions a is the lower end and b the upper one, which the merge and ring tests
            // depend on.
            if (code == kStrokeBack) {
                b.ax = maxX, b.ay = maxY, b.bx = minX, b.by = minY;
            } else if (code == kStrokeForward) {
                b.ax = minX, b.ay = maxY, b.bx = maxX, b.by = minY;
            } else if (maxX - minX < maxY - minY) {
                b.ax = b.bx = (minX + maxX) / 2, b.ay = minY, b.by = maxY;
            } else {
                b.ay = b.by = (minY + maxY) / 2, b.ax = minX, b.bx = maxX;
            }
        }
    }
    return kept;
}

// Largest first, so that blobs[0] and blobs[1] are the two biggest. The order of blobs with equal
// counts is not kept.
void SortBlobsByCount(MARK_BLOB* blobs, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (blobs[i].count < blobs[j].count)
                std::swap(blobs[i], blobs[j]);
}

void MergeStrokeBlobs(MARK_BLOB* blobs, int* n) {
    const int count = *n;
    for (int i = 0; i < count; ++i) {
        MARK_BLOB& a = blobs[i];
        if (a.type != kStrokeBack && a.type != kStrokeForward)
            continue;
        // As a grows, later blobs are compared with its new ends, so a chain of pieces can join in
        // one round. A blob already passed over is not tried again for the same a.
        for (int j = i + 1; j < count; ++j) {
            MARK_BLOB& b = blobs[j];
            if (b.type != a.type)
                continue;
            bool joined = false;
            if (a.type == kStrokeForward) {
                // The lower end of b must start 0 to 2 columns right of and 0 to 2 rows above the
                // upper end of a. With a ending at (10, 5) and b starting at (11, 4), they join
                // and a now reaches to b's upper end. The next branch tests the opposite order.
                if (b.ax - a.bx >= 0 && b.ax - a.bx <= 2 && a.by - b.ay >= 0 && a.by - b.ay <= 2) {
                    a.bx = b.bx, a.by = b.by, joined = true;
                } else if (a.ax - b.bx >= 0 && a.ax - b.bx <= 2 && b.by - a.ay >= 0 && b.by - a.ay <= 2) {
                    a.ax = b.ax, a.ay = b.ay, joined = true;
                }
            } else {
                if (a.bx - b.ax >= 0 && a.bx - b.ax <= 2 && a.by - b.ay >= 0 && a.by - b.ay <= 2) {
                    a.bx = b.bx, a.by = b.by, joined = true;
                } else if (b.bx - a.ax >= 0 && b.bx - a.ax <= 2 && b.by - a.ay >= 0 && b.by - a.ay <= 2) {
                    a.ax = b.ax, a.ay = b.ay, joined = true;
                }
            }
            if (joined) {
                // The centre becomes the middle of the new ends and the counts add up, but grey
                // and level remain those of a.
                a.cx = (a.ax + a.bx) >> 1;
                a.cy = (a.ay + a.by) >> 1;
                a.count += b.count;
                // Type 4 marks an absorbed blob. It matches no stroke code, so the loops above
                // skip it until the compaction below drops it. The remaining blobs keep their
                // order, though a joined one may now be larger than those before it.
                b.type = 4;
            }
        }
    }
    int out = 0;
    for (int i = 0; i < count; ++i)
        if (blobs[i].type != 4)
            blobs[out++] = blobs[i];
    *n = out;
}

bool bIsRingOfFourStrokes(MARK_BLOB* blobs, int n, int w, int) {
    if (n < 4)
        return false;
    int k1 = 0, k2 = 0, lo = 1000, hi = 0;
    for (int i = 0; i < n; ++i) {
        if (blobs[i].type != kStrokeBack && blobs[i].type != kStrokeForward)
            continue;
        (blobs[i].type == kStrokeBack ? k1 : k2)++;
        lo = std::min(lo, blobs[i].count);
        hi = std::max(hi, blobs[i].count);
    }
    const int allowed = g_docState == kStateTurkey ? 5 : g_docState == kStateCzech ? 2 : 1;
    // Two strokes of each direction are needed, with sizes that differ by no more than the
    // allowance of the document state. Crossing blobs are left out of both checks.
    if (k1 != 2 || k2 != 2 || hi - lo > allowed)
        return false;
    int e1maxX = 0, e1maxS = 0, e1minX = 0, e1minS = 100;
    int e2maxX = 0, e2maxS = 0, e2minX = 0, e2minS = 100;
    for (int i = 0; i < n; ++i) {
        const MARK_BLOB& b = blobs[i];
        const int xs[2] = {b.ax, b.bx}, ys[2] = {b.ay, b.by};
        for (int e = 0; e < 2; ++e) {
            if (b.type == kStrokeBack) {
                // The sum x + y is largest at the lower right and smallest at the upper left. For
                // forward strokes x is mirrored within the width, so that the same comparison
                // finds the lower left and the upper right.
                const int s = xs[e] + ys[e];
                if (s > e1maxS)
                    e1maxS = s, e1maxX = xs[e];
                if (s < e1minS)
                    e1minS = s, e1minX = xs[e];
            } else if (b.type == kStrokeForward) {
                const int s = (w - 1 - xs[e]) + ys[e];
                if (s > e2maxS)
                    e2maxS = s, e2maxX = xs[e];
                if (s < e2minS)
                    e2minS = s, e2minX = xs[e];
            }
        }
    }
    // Compares columns alone: the outer ends of the two directions must agree within 1 column on
    // the right side and on the left side, as the sides of a closed ring do.
    return std::abs(e1maxX - e2minX) <= 1 && std::abs(e1minX - e2maxX) <= 1;
}

bool bIsRingOfTouchingStrokes(MARK_BLOB* blobs, int n) {
    if (g_docState != kStateSweden || n < 4 || n > 8)
        return false;
    int touch1 = 0, touch2 = 0;
    for (int i = 0; i < n; ++i) {
        const MARK_BLOB& a = blobs[i];
        if (a.type != kStrokeBack && a.type != kStrokeForward)
            continue;
        const int other = a.type == kStrokeBack ? kStrokeForward : kStrokeBack;
        bool touches = false;
        for (int j = 0; j < n && !touches; ++j) {
            const MARK_BLOB& b = blobs[j];
            if (b.type != other)
                continue;
            const int ax[2] = {a.ax, a.bx}, ay[2] = {a.ay, a.by}, bx[2] = {b.ax, b.bx}, by[2] = {b.ay, b.by};
            bool sameX = false, sameY = false, nextY = false, nextX = false;
            for (int p = 0; p < 2; ++p)
                for (int q = 0; q < 2; ++q) {
                    sameX = sameX || ax[p] == bx[q];
                    sameY = sameY || ay[p] == by[q];
                    nextY = nextY || std::abs(ay[p] - by[q]) == 1;
                    nextX = nextX || std::abs(ax[p] - bx[q]) == 1;
                }
            // The flags are gathered over the four pairs of ends. With a shared column, ends one
            // row apart are required. Without one, a shared row and ends one column apart will do.
            touches = sameX ? nextY : (sameY && nextX);
        }
        if (touches)
            (a.type == kStrokeBack ? touch1 : touch2)++;
    }
    // Exactly two touching strokes of each direction make the ring. Strokes that touch nothing are
    // allowed beside them, up to the limit of 8 blobs.
    return touch1 == 2 && touch2 == 2;
}

bool bIsTwoDotMark(CImage& strokeMap) {
    if (strokeMap.GetBitCount() != 8)
        return false;
    const int w = strokeMap.GetWidth(), h = strokeMap.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    RowTable<const BYTE> m(static_cast<const CImage&>(strokeMap));
    const size_t area = static_cast<size_t>(w) * h;
    BYTE* seen = grown(work().seen, area);
    // The buffer is reused between calls and may hold old flags, so the part needed now is
    // cleared.
    std::memset(seen, 0, area);
    int* queue = grown(work().groupQueue, area);
    int groups = 0, sizes[3] = {};
    // Stops at the third group, because the mark must have exactly two. Even one stray stroke
    // pixel standing apart makes the test fail.
    for (int y = 0; y < h && groups < 3; ++y)
        for (int x = 0; x < w && groups < 3; ++x) {
            if (m[y][x] >= 128 || seen[static_cast<size_t>(y) * w + x])
                continue;
            int head = 0, tail = 0;
            queue[tail++] = y * w + x;
            seen[static_cast<size_t>(y) * w + x] = 1;
            while (head < tail) {
                const int p = queue[head++], px = p % w, py = p / w;
                const int nx[4] = {px - 1, px + 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
                for (int k = 0; k < 4; ++k) {
                    // Groups here join over the four direct neighbours and ignore the stroke
                    // direction, unlike the labeller, so a dot made of both kinds of stroke counts
                    // as one group. The map itself is left unchanged.
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                        continue;
                    const size_t at = static_cast<size_t>(ny[k]) * w + nx[k];
                    if (seen[at] || m[ny[k]][nx[k]] >= 128)
                        continue;
                    seen[at] = 1;
                    queue[tail++] = static_cast<int>(at);
                }
            }
            sizes[groups++] = tail;
        }
    return groups == 2 && sizes[0] >= 6 && sizes[1] >= 6;
}

bool bHasVerticalBarWithStroke(MARK_BLOB* blobs, int n) {
    bool bar = false, stroke = false;
    for (int i = 0; i < n; ++i) {
        if (blobs[i].ax != blobs[i].bx)
            continue;
        // Equal end columns on a crossing blob mean an upright bar, while on a back or forward
        // blob they mean a stroke one pixel wide. Both must occur, in any order.
        bar = bar || blobs[i].type == kStrokeBoth;
        stroke = stroke || blobs[i].type == kStrokeBack || blobs[i].type == kStrokeForward;
    }
    return bar && stroke;
}

int ClassifyRomanianTallMark(CImage& crop) {
    // The threshold runs on the crop itself, and the rows read below are the result. The caller
    // returns directly afterwards and does not use the crop again.
    HillsVallysThreshold(crop, 20);
    const int w = crop.GetWidth(), h = crop.GetHeight();
    if (w <= 0 || h <= 0 || crop.GetBitCount() != 8)
        return 7;
    CHills_Detection hills(w, 1);
    std::vector<ST_HILL_VALLY> out(static_cast<size_t>(w) + 1);
    RowTable<BYTE> rows(crop);
    for (int y = 0; y < h; ++y) {
        const int n = hills.FillHillsVallys(rows[y], y, out.data(), 1, w);
        // One row that splits into exactly this sequence of three is enough for 9. If the scan
        // ends without such a row, the answer is 7, as for an unusable crop.
        if (n == 3 && out[0].kind == 4 && out[0].level == 0 && out[1].kind == 3 && out[1].level == 200 &&
            out[2].kind == 4 && out[2].level == 0)
            return 9;
    }
    return 7;
}

int ClassifyBreveOrCircumflex(CImage& crop, int h, int w) {
    // The height comes before the width in the parameters, the other way round from most calls
    // here. A crop smaller than the stated size gives 9, the same as a scan that finds nothing.
    if (crop.GetWidth() < w || crop.GetHeight() < h || w <= 0)
        return 9;
    CMat mat;
    RowTable<const BYTE> rows(static_cast<const CImage&>(crop));
    std::vector<int> profile(static_cast<size_t>(w));
    std::vector<EXTREMUM_INFO> ext(2 * static_cast<size_t>(w) + 2);
    // Reads the upper half from the middle to the top. For a height of 10 these are rows 4 to 0,
    // and for a height of 1 there are none, so the answer is 9.
    for (int y = h / 2 - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            profile[static_cast<size_t>(x)] = rows[y][x];
        const int n = mat.FindLocalExtremaInt(profile.data(), w, ext.data(), 4);
        int found = 0;
        for (int k = 0; k < n; ++k)
            found += ext[static_cast<size_t>(k)].value <= 200 && ext[static_cast<size_t>(k)].position >= 2 &&
                     ext[static_cast<size_t>(k)].position <= w - 3;
        if (found >= 3)
            return 3;
    }
    return 9;
}

int ClassifyDiacriticMark(CImage& img, int band, RECT* box, int* level, bool cutFromChar, bool tallNarrow) {
    // Set before the first check, so the caller has a usable level even when the function returns
    // early.
    if (level)
        *level = 250;
    if (!box || img.GetWidth() <= 0 || img.GetHeight() <= 0 || !img.GetBits() || img.GetBitCount() < 8)
        return 0;
    // The callers' boxes come from spot boxes widened by a pixel or so; nothing outside the image is read.
    int x0, y0, x1, y1;
    if (!clipInclusive(*box, img.GetWidth(), img.GetHeight(), x0, y0, x1, y1))
        return 0;
    const RECT r{x0, y0, x1, y1};
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    const int bpp = img.GetBitCount() / 8;
    // In 24-bit images the bytes lie in the order blue, green, red, so band 0 reads byte 2. The
    // band is clamped to 0..2, and it has no effect at other depths, where the first byte is read.
    const int byteIndex = bpp == 3 ? 2 - std::clamp(band, 0, 2) : 0;

    ClassifierWork& buffers = work();
    CImage& crop = workImage(buffers.crops, w, h);
    CImage& strokeMap = workImage(buffers.maps, w, h);
    int hist64[64] = {};
    {
        RowTable<const BYTE> src(static_cast<const CImage&>(img));
        RowTable<BYTE> dst(crop);
        for (int y = 0; y < h; ++y) {
            const BYTE* s = src[r.top + y] + static_cast<size_t>(r.left) * bpp + byteIndex;
            for (int x = 0; x < w; ++x) {
                const BYTE v = s[x * bpp];
                dst[y][x] = v;
                ++hist64[v >> 2];
            }
        }
    }
    fnQuindle_HistogramEqualization(crop);
    crop.Smooth(RECT{0, 0, w - 1, h - 1});
    // The histogram was filled while copying, before equalisation and smoothing, so the background
    // level describes the raw greys of the box.
    const int bg = backgroundLevel(hist64, w * h);
    if (level)
        *level = bg;

    int count1 = 0, count2 = 0;
    buildStrokeMap(crop, strokeMap, count1, count2);
    // At least 3 clear pixels of one direction are needed before any blobs are built.
    if (count1 <= 2 && count2 <= 2)
        return 0;

    const int state = workingDocState();
    // The two-dot test reads the stroke map before the blob labeller consumes it.
    const bool twoDots = (state == kStateSweden || state == kStateHolland) && bIsTwoDotMark(strokeMap);
    MARK_BLOB blobs[kMaxMarkBlobs] = {};
    int n = LabelStrokeBlobs(crop, strokeMap, blobs, kMaxMarkBlobs, bg);
    if (n == 0)
        return 0;
    SortBlobsByCount(blobs, n);
    // The rings are tested on unmerged blobs, because they count exactly two strokes of each
    // direction and a merge could join two of them.
    if (bIsRingOfFourStrokes(blobs, n, w, h) || bIsRingOfTouchingStrokes(blobs, n))
        return 7;
    // Once two dots are seen, the answer is final. The largest blob may have at most 10 pixels and
    // at most twice the second: sizes 8 and 4 give 5, sizes 12 and 10 give 0.
    if (twoDots)
        return (n > 1 && blobs[0].count <= 2 * blobs[1].count && blobs[0].count <= 10) ? 5 : 0;
    if (state == kStateRomania && n >= 3 && n <= 5) {
        if (tallNarrow)
            return ClassifyRomanianTallMark(crop);
        if (bHasVerticalBarWithStroke(blobs, n))
            return 0;
        if (n >= 4)
            return ClassifyBreveOrCircumflex(crop, h, w);
        int t1 = 0, t2 = 0;
        // Exactly three blobs are left at this point, since four and five have already returned.
        // If no direction has two of them, the mark goes on to the general shape rules.
        for (int i = 0; i < 3; ++i) {
            t1 += blobs[i].type == kStrokeBack;
            t2 += blobs[i].type == kStrokeForward;
        }
        if (t1 == 2 || t2 == 2)
            return ClassifyBreveOrCircumflex(crop, h, w);
    }
    // From here on n is the merged count, which the state rules below rely on.
    MergeStrokeBlobs(blobs, &n);
    // Reached with more than five blobs before the merge, as four and five were settled above and
    // a merge cannot raise the count.
    if (state == kStateRomania && n == 4) {
        int t1 = 0, t2 = 0;
        for (int i = 0; i < 4; ++i) {
            t1 += blobs[i].type == kStrokeBack;
            t2 += blobs[i].type == kStrokeForward;
        }
        if (t1 == 2 && t2 == 2)
            return ClassifyBreveOrCircumflex(crop, h, w);
    }
    int kind = ClassifyMarkShape(blobs, n, w / 2, h / 2);
    if (state == kStateRomania) {
        if (tallNarrow)
            return kind;
        // For a mark cut out of a character, a ring result is not accepted as it stands but
        // decided again from the row profiles. This has to come before the next test, which would
        // return the 7.
        if (cutFromChar && kind == 7)
            return ClassifyBreveOrCircumflex(crop, h, w);
        if (kind == 3 || kind == 7 || kind == 9)
            return kind;
        return ClassifyBreveOrCircumflex(crop, h, w);
    }
    if (state == kStateSlovenia) {
        if (kind == 7)
            kind = 3;
    } else if (state == kStateCzech || state == kStateSlovakia) {
        // Here n tells two strokes apart from one: kind 1 made of two blobs becomes 3, while a
        // single stroke keeps kind 1.
        if (kind == 1 && n == 2)
            kind = 3;
    }
    if (state == kStatePoland) {
        // The same kind 1 is turned into 7 for two blobs in one document group and for a single
        // blob in the other. In other groups it stays 1.
        if (g_docGroup == 10 && kind == 1 && n == 2)
            kind = 7;
        else if (g_docGroup == 3 && kind == 1 && n == 1)
            kind = 7;
    }
    return kind;
}
