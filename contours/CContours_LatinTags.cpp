// Latin tag clearing: once the marks of a field are known, the field image handed to the OCR engine
// shows the bare Latin letters. Marks are painted light, a dot over a letter is redrawn as a clean dot
// apart from its stem, marks below the base line are cut off at the base line, and two-dot marks found
// as separate pieces are made consistent first.
#include "CContours.h"

#include "CImage.h"
#include "DocumentGlobals.h"
#include "ImageAccess.h"
#include "OCR_CdetectTags.h"
#include "Trace.h"

#include <algorithm>
#include <vector>

using quindle::imaging::hasPixels;
using quindle::imaging::RowTable;

namespace {

// The stroke tracing in ClearLatineUpperConnectedTags takes pixels below 128 as ink, so the three
// light paints read as background there and kDotPaint reads as ink.
constexpr BYTE kMarkPaint = 252;
constexpr BYTE kTagPaint = 250;
constexpr BYTE kGapPaint = 254;
constexpr BYTE kDotPaint = 33;

// All four edges are inclusive. A box lying outside the image can come out with left > right or
// top > bottom, which fill treats as empty.
struct Area {
    int left, top, right, bottom;
};

// Rounds to nearest for non-negative values: 7 at scale 1.5 gives 10.5 + 0.5 = 11.
int roundScaled(int v, float tagScale) {
    return static_cast<int>(v * tagScale + 0.5f);
}

// A candidate box in document coordinates mapped into the (possibly scaled) field image.
Area mapBox(const INT16* box, int offX, int offY, int w, int h, float tagScale) {
    Area a{std::max(0, box[0] - offX), std::max(0, box[1] - offY), std::min(w - 1, box[2] - offX),
           std::min(h - 1, box[3] - offY)};
    if (tagScale != 1.0f) {
        a.left = roundScaled(a.left, tagScale), a.top = roundScaled(a.top, tagScale);
        // Scaling up can push an edge past the image again: right 60 at scale 2 becomes 120, cut
        // to 99 when w is 100.
        a.right = std::min(w - 1, roundScaled(a.right, tagScale));
        a.bottom = std::min(h - 1, roundScaled(a.bottom, tagScale));
    }
    return a;
}

// Writes one byte per column, so the image must have 8 bits per pixel. Edges are clamped here, so
// callers may pass rectangles that stick out.
void fill(RowTable<BYTE>& pixRows, int w, int h, int l, int t, int r, int b, BYTE v) {
    l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, w - 1), b = std::min(b, h - 1);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            pixRows[y][x] = v;
}

} // namespace

// The merging pass runs before the pixel check, so kinds are changed and tags registered even when
// there is nothing to paint. The painting pass relies on the merged kinds. bPairsOnly limits box
// clearing to two-dot marks, but single dots are redrawn either way.
void CContours::ClearLatinUpperTags2(int fieldId, CImage& img, int offX, int offY, bool bPairsOnly, int,
                                     float tagScale) {
    // 1. Two dots that overlap other marks make them part of the two-dot mark.
    for (int j = 0; j < nTagCands; ++j) {
        TAG_CANDIDATE& tj = tagCands[j];
        if (tj.Kind != kTagDiaeresis)
            continue;
        // A candidate converted at a higher index than j gets its own turn as tj later and can
        // draw in further neighbours; one at a lower index has already been passed.
        for (int m = 0; m < nTagCands; ++m) {
            TAG_CANDIDATE& tm = tagCands[m];
            if (m == j || tm.Kind == kTagDiaeresis)
                continue;
            // Only columns are compared, and strictly: spans 10-20 and 20-30 merely touch and stay
            // separate.
            if (!(std::max(tj.Box[0], tm.Box[0]) < std::min(tj.Box[2], tm.Box[2])))
                continue;
            tm.Kind = kTagDiaeresis;
            const RECT box{std::min(tj.Box[0], tm.Box[0]), tj.Box[1], std::max(tj.Box[2], tm.Box[2]),
                           tj.Box[3] + 30};
            // A MarkSpot indexes the spots of its own buffer, so both marks can be named together
            // only when the buffers match. Otherwise tm's spot is passed twice with tm's buffer.
            if (tj.bufN == tm.bufN)
                g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, 1, 0, kTagDiaeresis, tj.bufN,
                                    static_cast<int16_t>(tj.MarkSpot), static_cast<int16_t>(tm.MarkSpot));
            else
                g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, 1, 0, kTagDiaeresis, tm.bufN,
                                    static_cast<int16_t>(tm.MarkSpot), static_cast<int16_t>(tm.MarkSpot));
        }
    }
    if (!hasPixels(img, 8))
        return;

    // 2. Painting.
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> pixRows(img);
    for (int i = 0; i < nTagCands; ++i) {
        const TAG_CANDIDATE& e = tagCands[i];
        if (e.Kind == kTagDiaeresis || (!bPairsOnly && e.Kind != 0 && e.Kind != kTagDot)) {
            const Area a = mapBox(e.Box, offX, offY, w, h, tagScale);
            fill(pixRows, w, h, a.left, a.top, a.right, a.bottom, kMarkPaint);
        }
        if (e.Kind != kTagDot)
            continue;
        // Mapped at scale 1 because the centre is scaled separately below.
        const Area a = mapBox(e.Box, offX, offY, w, h, 1.0f);
        int cx = std::max((a.left + a.right) >> 1, 2), cy = std::max((a.top + a.bottom) >> 1, 2);
        int margin = 1;
        if (tagScale != 1.0f) {
            cx = static_cast<int>(cx * tagScale + 0.99f);
            cy = static_cast<int>(cy * tagScale + 0.99f);
            if (tagScale > 1.0f)
                margin = 2;
        }
        // With h = 40, margin 1 accepts cy from 2 to 38 and margin 2 from 3 to 37. A rejected dot
        // gets no gap either.
        if (!(margin < cy && cy < h - margin))
            continue;
        // The inner max keeps the upper bound from dropping below 3 on narrow images, since
        // std::clamp is undefined when its bounds are reversed.
        cx = std::clamp(cx, 3, std::max(3, w - 3));
        // Stamps a 5x5 block without its corners, 21 pixels, centred one column left of cx: cx =
        // 10 covers columns 7 to 11.
        for (int dy = -2; dy <= 2; ++dy) {
            const int y = cy + dy;
            if (y < 0 || y >= h)
                continue;
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = cx - 1 + dx;
                if ((dx == -2 || dx == 2) && (dy == -2 || dy == 2))
                    continue;
                if (x >= 0 && x < w)
                    pixRows[y][x] = kDotPaint;
            }
        }
        if (!validBuf(e.bufN) || !pSpots[e.bufN] || e.MarkSpot >= nSpots[e.bufN] ||
            e.CharSpot >= nSpots[e.bufN])
            continue;
        const int d = static_cast<int>(4 * tagScale + 0.5f);
        int yb = std::max(0, pSpots[e.bufN][e.MarkSpot].Bottom - offY);
        int yt = std::max(0, pSpots[e.bufN][e.CharSpot].Top - offY);
        if (tagScale != 1.0f) {
            yb = std::min(h - 1, roundScaled(yb, tagScale));
            yt = std::min(h - 1, roundScaled(yt, tagScale));
        }
        // With the mark ending at row 12 and the letter starting at row 15, the distance 3 is too
        // small, so two light rows are painted. They start at cy + 3, directly below the stamp's
        // last row, cy + 2.
        if (yt - yb < 5) {
            fill(pixRows, w, h, cx - d, cy + 3, cx + d, cy + 4, kGapPaint);
        }
    }
}

void CContours::ClearLatinLowerTags2(int, CImage& img, int offX, int offY, bool, int baseY, float tagScale) {
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> pixRows(img);
    // One row above the base line, in image rows: baseY 120 with offY 100 gives 19, or 38 at scale
    // 2.
    int cutRow = std::max(0, baseY - offY - 1);
    if (tagScale != 1.0f)
        cutRow = roundScaled(cutRow, tagScale);
    for (int i = 0; i < nLowTagCands; ++i) {
        const TAG_CANDIDATE& e = lowTagCands[i];
        if (e.Kind == 0)
            continue;
        const Area a = mapBox(e.Box, offX, offY, w, h, tagScale);
        // Starting no higher than cutRow keeps the part of the box above it; a box ending above
        // cutRow paints nothing.
        fill(pixRows, w, h, a.left, std::max(a.top, cutRow), a.right, a.bottom, kMarkPaint);
    }
}

// Spot coordinates are used without an offset or scale, so the image must share the spots'
// coordinate system. Unlike the other clearing methods, this one also handles several bytes per
// pixel.
void CContours::ClearLatineTags(CImage& img, int) {
    if (img.GetBitCount() < 8 || img.GetWidth() <= 0 || img.GetHeight() <= 0 || !img.GetBits())
        return;
    const int w = img.GetWidth(), h = img.GetHeight(), bpp = img.GetBitCount() / 8;
    RowTable<BYTE> pixRows(img);
    for (int i = 0; i < nTagCands; ++i) {
        // Each candidate's mark spot lives in the buffer the candidate was found in.
        const TAG_CANDIDATE& e = tagCands[i];
        if (!validBuf(e.bufN) || !pSpots[e.bufN] || e.MarkSpot >= nSpots[e.bufN])
            continue;
        const SPOT_INFO& s = pSpots[e.bufN][e.MarkSpot];
        if (((s.Flags & SF_UPTAG) >> 16) <= 1)
            continue;
        const int l = std::max<int>(s.Left, 0), r = std::min<int>(s.Right, w - 1);
        const int t = std::max<int>(s.Top, 0), b = std::min<int>(s.Bottom, h - 1);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                for (int c = 0; c < bpp; ++c)
                    pixRows[y][x * bpp + c] = kTagPaint;
    }
}

// Looks for slanted strokes joined to a letter: each ink pixel in a band above topY is followed
// upwards, and the sideways drift of its edges decides the kind. A recognised stroke is registered
// and painted out, so the remaining rows of the scan no longer meet it. With bDouble the image has
// twice the document resolution.
void CContours::ClearLatineUpperConnectedTags(int fieldId, CImage& img, int offX, int offY, bool bDouble,
                                              int bufN, int topY) {
    if (!hasPixels(img, 8))
        return;
    const int w = img.GetWidth(), h = img.GetHeight();
    RowTable<BYTE> pixRows(img);
    int y0 = topY - offY;
    if (bDouble)
        y0 *= 2;
    std::vector<int> starts, ends;
    // For y0 = 50 this scans rows 48 up to 39.
    for (int r = y0 - 2; r >= y0 - 11 && r >= 3; --r) {
        if (r >= h)
            continue;
        for (int x = 2; x <= w - 3; ++x) {
            if (pixRows[r][x] >= 128)
                continue;
            // Trace the stroke upwards, one run per row.
            starts.clear(), ends.clear();
            int prevStart = x;
            for (int yy = r, j = 0; yy > 2; --yy, ++j) {
                // The search reaches one column further left with each row: from prevStart 40 at j
                // = 3 it begins at column 33.
                int sx = std::max(0, prevStart - 4 - j);
                while (sx < w - 2 && pixRows[yy][sx] >= 128)
                    ++sx;
                if (sx >= w - 2)
                    break;
                int ex = sx;
                // ex stops on the first light column, so recorded ends are exclusive. A value of
                // exactly 128 cannot start a run but does extend one.
                while (ex < w - 2 && pixRows[yy][ex] <= 128)
                    ++ex;
                if (ex >= w - 2)
                    break;
                starts.push_back(sx), ends.push_back(ex);
                prevStart = sx;
            }
            int k = static_cast<int>(starts.size());
            if (k == 0)
                continue;
            int sx0 = *std::min_element(starts.begin(), starts.end());
            int sx1 = *std::max_element(ends.begin(), ends.end());
            int right = 0, left = 0;
            // Rows are stored bottom to top, so growing values mean a lean to the right. Starts
            // 40, 41, 42 with ends 44, 45, 46 give right = 4 and left = 0.
            for (int q = 0; q + 1 < k; ++q) {
                const int pairs[2][2] = {{starts[q], starts[q + 1]}, {ends[q], ends[q + 1]}};
                for (const auto& p : pairs) {
                    if (p[0] == 0 || p[1] == 0)
                        continue;
                    right += p[1] > p[0];
                    left += p[1] < p[0];
                }
            }
            // Painting needs image units, while the tag box needs the halved document units.
            const int tracedX0 = sx0, tracedX1 = sx1, tracedK = k;
            if (bDouble)
                k /= 2, sx0 /= 2, sx1 /= 2;
            const RECT box{offX + sx0, topY - k, offX + sx1, topY + 20};
            // Each pair of rows casts at most two votes: 8 undoubled rows need 8 of 14, and 3 rows
            // can never reach the minimum of 5.
            const int minRows = std::max(5, k);
            int kind = 0;
            if (right >= minRows && left <= 2) {
                Trace("RightTag - fld:%2d - [%4d,%4d,%4d,%4d] R:%3d, L:%3d\n", fieldId, box.left, box.top,
                      box.right, box.bottom, right, left);
                kind = kTagAcute;
            } else if (left >= minRows && right <= 2) {
                Trace("LeftTag - fld:%2d - [%4d,%4d,%4d,%4d] R:%3d, L:%3d\n", fieldId, box.left, box.top,
                      box.right, box.bottom, right, left);
                kind = kTagGrave;
            }
            if (kind) {
                g_detectTags.AddTag(static_cast<uint16_t>(fieldId), &box, 1, 0, static_cast<uint8_t>(kind),
                                    static_cast<uint8_t>(bufN), -1, -1);
                fill(pixRows, w, h, tracedX0, r - tracedK, tracedX1, r, kMarkPaint);
            }
            // Skips the columns just traced; the max keeps x from moving back when the stroke
            // ended further left, which could loop forever.
            x = std::max(x, tracedX1);
        }
    }
}
