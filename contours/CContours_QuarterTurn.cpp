// Quarter-turn rotation of a buffer: every record of the buffer turned in place, paths by their start
// point and a code table, so that the store describes the image turned clockwise.
#include "CContours.h"

#include "contours/ContourPaint.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Chain code after t clockwise quarter turns, for the codes 129 to 138 (t - 1 by code - 129); the
// saddle codes 133 and 134 stay.
constexpr BYTE kTurnedCode[3][10] = {
    {131, 132, 130, 129, 133, 134, 136, 138, 135, 137},
    {130, 129, 132, 131, 133, 134, 138, 137, 136, 135},
    {132, 131, 129, 130, 133, 134, 137, 135, 138, 136},
};

// Integer point turn in the arithmetic of T (results cast to T, which wraps).
template <typename T> void turnPoint(int t, T& x, T& y, int w, int h) {
    const int ox = x, oy = y;
    switch (t) {
    case 1:
        x = static_cast<T>(h - 1 - oy);
        y = static_cast<T>(ox);
        break;
    case 2:
        x = static_cast<T>(w - 1 - ox);
        y = static_cast<T>(h - 1 - oy);
        break;
    case 3:
        x = static_cast<T>(oy);
        y = static_cast<T>(w - 1 - ox);
        break;
    default:
        break;
    }
}

// Side bits left (0), right (1), top (2), bottom (3): one quarter turn moves left to top, top to right,
// right to bottom and bottom to left.
UINT16 turnSides(UINT16 flags, int t) {
    for (int i = 0; i < t; ++i) {
        const UINT16 l = flags & 1, r = (flags >> 1) & 1, tp = (flags >> 2) & 1, b = (flags >> 3) & 1;
        flags = static_cast<UINT16>((flags & ~0xF) | b | (tp << 1) | (l << 2) | (r << 3));
    }
    return flags;
}

float wordAsFloat(INT32 word) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

INT32 floatAsWord(float f) {
    INT32 word;
    std::memcpy(&word, &f, sizeof word);
    return word;
}

void turnWorkPoint(int t, INT32& wx, INT32& wy, int w, int h) {
    float x = wordAsFloat(wx), y = wordAsFloat(wy);
    CContours::RotatePt90ClockWise(t, x, y, w, h);
    wx = floatAsWord(x);
    wy = floatAsWord(y);
}

// A quarter turn of a step (dx, dy) is (-dy, dx).
void turnStep(int t, INT8& dx, INT8& dy) {
    for (int i = 0; i < t; ++i) {
        const int ox = dx, oy = dy;
        dx = static_cast<INT8>(-oy);
        dy = static_cast<INT8>(ox);
    }
}

void turnTableLine(TABLE_LINE& line, int t, int w, int h) {
    CContours::RotatePt90ClockWise(t, line.X1, line.Y1, w, h);
    CContours::RotatePt90ClockWise(t, line.X2, line.Y2, w, h);
    if (line.Kind == kLineDir0 || line.Kind == kLineDir90) {
        const int dx = line.X2 - line.X1;
        line.Slope = static_cast<float>(line.Y2 - line.Y1) / (dx == 0 ? 1.0f : static_cast<float>(dx));
        line.Intercept = static_cast<float>(line.Y1) - static_cast<float>(line.X1) * line.Slope;
    }
    turnWorkPoint(t, line.Work[1], line.Work[2], w, h);
    turnWorkPoint(t, line.Work[3], line.Work[4], w, h);
    line.SideFlags = turnSides(line.SideFlags, t);
    const int steps = std::min<int>(line.ShapeSteps, 128);
    for (int i = 0; i < steps; ++i)
        turnStep(t, line.Shape[i][0], line.Shape[i][1]);
}

void turnCounters(SPOT_INFO& s, int t) {
    if (t & 1) {
        std::swap(s.nHorz, s.nVert);
        std::swap(s.nDiagDown, s.nDiagUp);
    }
    const UINT16 up = s.nUp, right = s.nRight, down = s.nDown, left = s.nLeft;
    switch (t) {
    case 1:
        s.nUp = left, s.nRight = up, s.nDown = right, s.nLeft = down;
        break;
    case 2:
        s.nUp = down, s.nDown = up, s.nLeft = right, s.nRight = left;
        break;
    case 3:
        s.nUp = right, s.nLeft = up, s.nDown = left, s.nRight = down;
        break;
    default:
        break;
    }
}

// The chain's line heights and field box after a half turn: every y measured from the other side and
// the top and bottom of each pair exchanged. After an odd number of turns these horizontal-line
// measures have no meaning; they stay as they are until the chain parameters are computed again.
void halfTurnChainLines(CHAIN_INFO& c, int w, int h) {
    auto flipY = [h](INT16 y) { return static_cast<INT16>(h - 1 - y); };
    auto flipYf = [h](float y) { return static_cast<float>(h) - y - 1.0f; };
    const INT16 lineTop = c.LineTop, avTop = c.avTopY;
    c.LineTop = flipY(c.LineBottom);
    c.LineBottom = flipY(lineTop);
    c.avTopY = flipY(c.avBotY);
    c.avBotY = flipY(avTop);
    const float topC = c.TopYAtCenter, topModeC = c.TopModeYAtCenter;
    c.TopYAtCenter = flipYf(c.BotYAtCenter);
    c.BotYAtCenter = flipYf(topC);
    c.TopModeYAtCenter = flipYf(c.BotModeYAtCenter);
    c.BotModeYAtCenter = flipYf(topModeC);
    c.CenterX = static_cast<float>(w) - c.CenterX - 1.0f;
    // LTRB: top and bottom at Left, top and bottom at Right; the old right side becomes the new left.
    const INT16 topL = c.LTRB[0], botL = c.LTRB[1], topR = c.LTRB[2], botR = c.LTRB[3];
    c.LTRB[0] = flipY(botR);
    c.LTRB[1] = flipY(topR);
    c.LTRB[2] = flipY(botL);
    c.LTRB[3] = flipY(topL);
}

template <typename T> void orderPair(T& a, T& b) {
    if (b < a)
        std::swap(a, b);
}

void turnRectLow16(int t, LONG& x, LONG& y, int w, int h) {
    UINT16 lx = static_cast<UINT16>(x & 0xFFFF), ly = static_cast<UINT16>(y & 0xFFFF);
    CContours::RotatePt90ClockWise(t, lx, ly, w, h);
    x = static_cast<LONG>((static_cast<UINT32>(x) & 0xFFFF0000u) | lx);
    y = static_cast<LONG>((static_cast<UINT32>(y) & 0xFFFF0000u) | ly);
}

} // namespace

void CContours::RotatePt90ClockWise(int t, INT16& x, INT16& y, int w, int h) {
    turnPoint(t, x, y, w, h);
}

void CContours::RotatePt90ClockWise(int t, INT32& x, INT32& y, int w, int h) {
    INT16 sx = static_cast<INT16>(x), sy = static_cast<INT16>(y);
    if (t < 1 || t > 3)
        return;
    turnPoint(t, sx, sy, w, h);
    x = sx;
    y = sy;
}

void CContours::RotatePt90ClockWise(int t, UINT16& x, UINT16& y, int w, int h) {
    turnPoint(t, x, y, w, h);
}

void CContours::RotatePt90ClockWise(int t, BYTE& x, BYTE& y, int w, int h) {
    turnPoint(t, x, y, w, h);
}

void CContours::RotatePt90ClockWise(int t, float& x, float& y, int w, int h) {
    const float ox = x, oy = y;
    switch (t) {
    case 1:
        x = static_cast<float>(h) - oy - 1.0f;
        y = ox;
        break;
    case 2:
        x = static_cast<float>(w) - ox - 1.0f;
        y = static_cast<float>(h) - oy - 1.0f;
        break;
    case 3:
        x = oy;
        y = static_cast<float>(w - 1) - ox;
        break;
    default:
        break;
    }
}

void CContours::Rotate_Spots90ClockWise(int buf, int turns, int w, int h) {
    if (!validBuf(buf) || turns <= 0)
        return;
    const int t = turns % 4;
    const int count = pSpots[buf] ? std::clamp(nSpots[buf], 0, maxSpotIdx[buf] + 1) : 0;
    if (t == 0 || count == 0)
        return;

    CVector<TABLE_LINE>& lines = tableLines[buf];
    for (int i = 0; i < lines.GetSize(); ++i)
        turnTableLine(lines[i], t, w, h);

    // The turn works in place, so a full heap does not stop it: stopping would leave the table lines
    // turned and the spots not.
    const BYTE* heapBegin = pHeap[buf];
    const BYTE* heapEnd = heapBegin ? heapBegin + std::max(heapSize[buf], 0) : nullptr;
    for (int k = 0; k < count; ++k) {
        SPOT_INFO& s = pSpots[buf][k];
        RotatePt90ClockWise(t, s.StartX, s.StartY, w, h);
        RotatePt90ClockWise(t, s.EndX, s.EndY, w, h);
        RotatePt90ClockWise(t, s.OrgX, s.OrgY, w, h);
        RotatePt90ClockWise(t, s.Left, s.Top, w, h);
        RotatePt90ClockWise(t, s.Right, s.Bottom, w, h);
        orderPair(s.Left, s.Right);
        orderPair(s.Top, s.Bottom);
        const UINT32 turnsSoFar = (s.Flags & SF_TURNS) >> 12;
        s.Flags = (s.Flags & ~SF_TURNS) | (((turnsSoFar + static_cast<UINT32>(t)) & 3u) << 12);
        turnCounters(s, t);
        RotatePt90ClockWise(t, s.CenterX, s.CenterY, w, h);

        // Only a path that lies inside the buffer's heap is rewritten.
        if (s.pPath && heapBegin && s.pPath >= heapBegin && s.pPath <= heapEnd &&
            static_cast<size_t>(heapEnd - s.pPath) >= s.PathLen) {
            for (UINT32 i = 0; i < s.PathLen; ++i) {
                const BYTE c = s.pPath[i];
                if (c >= kCodeLeft && c <= kCodeDownRight)
                    s.pPath[i] = kTurnedCode[t - 1][c - kCodeLeft];
            }
        }
        for (float& a : s.DirAngles) {
            a += 90.0f * static_cast<float>(t);
            while (a > 360.0f)
                a -= 360.0f;
        }

        // Records outside this buffer's corner array are not touched.
        const long long at = quindle::contours::cornerRecordIndex(*this, buf, s);
        if (at < 0)
            continue;
        if (cornerByPointer) {
            CORNER_POINT* recs = CornerPoints(buf) + at;
            for (int r = 0; r < s.nCorners; r += 5)
                RotatePt90ClockWise(t, recs[r].x, recs[r].y, w, h);
        } else {
            PATH_MINMAX* recs = MinMaxPoints(buf) + at;
            for (int r = 0; r < s.nCorners; ++r)
                RotatePt90ClockWise(t, recs[r].X, recs[r].Y, w, h);
        }
    }

    if (pChains[buf]) {
        const int last = std::min(nChains[buf], maxChainIdx[buf] + 1);
        for (int c = std::max(firstChain[buf], 0); c < last; ++c) {
            CHAIN_INFO& ch = pChains[buf][c];
            RotatePt90ClockWise(t, ch.Left, ch.Top, w, h);
            RotatePt90ClockWise(t, ch.Right, ch.Bottom, w, h);
            orderPair(ch.Left, ch.Right);
            orderPair(ch.Top, ch.Bottom);
            if (t & 1)
                std::swap(ch.AvHeight, ch.AvWidth);
            else
                halfTurnChainLines(ch, w, h);
        }
    }

    RotatePt90ClockWise(t, barLineEnds[2], barLineEnds[0], w, h);
    RotatePt90ClockWise(t, barLineEnds[3], barLineEnds[1], w, h);

    const int nLines = std::clamp(nVLines[buf], 0, kMaxVLines);
    for (int i = 0; i < nLines; ++i) {
        VLINE_INFO& v = vLines[buf][i];
        RotatePt90ClockWise(t, v.Xc, v.Yc, w, h);
        RotatePt90ClockWise(t, v.X0, v.Y0, w, h);
        RotatePt90ClockWise(t, v.X1, v.Y1, w, h);
        if (v.X1 < v.X0) {
            std::swap(v.X0, v.X1);
            std::swap(v.Y0, v.Y1);
        }
        if (t & 1) {
            if (v.Kind == kVLineVertical)
                v.Kind = kVLineHorizontal;
            else if (v.Kind == kVLineHorizontal)
                v.Kind = kVLineVertical;
            if (std::abs(v.Y1 - v.Y0) <= 2)
                v.Kind = kVLineHorizontal;
            if (std::abs(v.X1 - v.X0) <= 2)
                v.Kind = kVLineVertical;
        }
    }

    CVector<CAND_SPOT_INFO>& cands = delimiters[buf];
    for (int i = 0; i < cands.GetSize(); ++i) {
        CAND_SPOT_INFO& d = cands[i];
        RotatePt90ClockWise(t, d.right, d.bottom, w, h);
        RotatePt90ClockWise(t, d.left, d.top, w, h);
        RotatePt90ClockWise(t, d.cx, d.cy, w, h);
    }

    if (buf == 0) {
        for (int i = 0; i < tagAoiRects.GetSize(); ++i) {
            RECT& r = tagAoiRects[i];
            turnRectLow16(t, r.left, r.top, w, h);
            turnRectLow16(t, r.right, r.bottom, w, h);
        }
        for (int i = 0; i < barLines.GetSize(); ++i) {
            SLine& l = barLines[i];
            RotatePt90ClockWise(t, l.x1, l.y1, w, h);
            RotatePt90ClockWise(t, l.x2, l.y2, w, h);
        }
    }
}
