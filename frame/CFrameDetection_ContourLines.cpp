// Border lines of the older frame pipeline from the spot contours of the region image: the spots that
// can be the card's outline are selected, the straight runs of their contours (points whose contour
// direction stays within 5 degrees) become border lines, runs of one edge are joined, each line gathers
// again every contour pixel of the buffer lying on it, and lines that do not follow a grey edge of the
// min-max image are dropped. Coordinates are pixels of the quarter-size images, y = 0 at the top.
#include "frame/CFrameDetection.h"

#include "CChains.h"
#include "CContours.h"
#include "CMat.h"
#include "contours/ChainCodeSteps.h"

#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using quindle::contours::kSteps;

constexpr float kRadToDeg = 57.29578f;
// A spot is a candidate outline with a perimeter above this, and a straight run needs this many points
// plus one to become a line.
constexpr UINT32 kMinPerimeter = 20;
constexpr size_t kMinRunPoints = 21;
// Contour directions of one run stay within this many degrees of the run's first point and of the next
// point.
constexpr float kRunDirTolerance = 5.0f;
// Minimisation passes go on while a pass shortens the path by more than this.
constexpr int64_t kMinimiseGain = 5;
// Runs of one edge merge when their slopes agree within 0.05 and their ends lie within 1.5 pixels of the
// other's line; a run shorter than a third of the other is not asked to reach it.
constexpr float kMergeSlope = 0.05f;
constexpr float kMergeDistance = 1.5f;
constexpr float kMergeLengthShare = 0.333f;
// Expansion: points within 1.5 pixels of the line; fewer than 20 leave it not valid; a vertical line is
// refitted as it collects once it holds more than 50.
constexpr float kExpandDistance = 1.5f;
constexpr size_t kMinExpandPoints = 20;
constexpr int kRefitAfter = 50;
// Validation: an edge within 2 pixels of the line at 100 positions, a gradient above 40.
constexpr size_t kTrustedSegments = 100;
constexpr int kMinEdgePositions = 100;
constexpr int kEdgeThreshold = 40;
constexpr int kNoEdge = -10;

bool dirsAgree(float a, float b) {
    const float d = std::fabs(a - b);
    return d <= kRunDirTolerance || std::fabs(d - 360.0f) <= kRunDirTolerance;
}

// The outline that the segmentation draws around the image: rows 1 and qh - 3, columns 1 and qw - 3.
struct FrameLines {
    int qw, qh;
    bool on(int x, int y) const { return x == 1 || x == qw - 3 || y == 1 || y == qh - 3; }
};

bool isHorizontal(const CBorderLine& l) {
    return l.orientation == CBorderLine::kHorizontal;
}

// Distance of p from the line across its own direction.
float offLine(const CBorderLine& l, const CPathPos& p) {
    return isHorizontal(l) ? std::fabs(l.A * p.x + l.B - p.y) : std::fabs(l.A * p.y + l.B - p.x);
}

void setEnds(CBorderLine& l) {
    l.start = l.segments.front();
    l.end = l.segments.back();
    l.length = std::hypot(l.end.x - l.start.x, l.end.y - l.start.y);
}

CPathPos contourPoint(float x, float y, float dir = 0.0f) {
    CPathPos p;
    p.x = x, p.y = y, p.dir = dir;
    return p;
}

// Offset (-3..3) of the strongest grey edge across a line at position p of a scan line read by at(i)
// (i from 0 to n - 1): the largest strict local maximum of the central differences above the threshold;
// kNoEdge when there is none.
template <class At> int edgeOffset(At at, int n, int p) {
    int g[9];
    for (int k = -4; k <= 4; ++k) {
        const int a = p + k - 1, b = p + k + 1;
        g[k + 4] = a >= 0 && b < n ? std::abs(at(b) - at(a)) : 0;
    }
    int best = kNoEdge, bestG = kEdgeThreshold;
    for (int k = -3; k <= 3; ++k) {
        const int v = g[k + 4];
        if (v > g[k + 3] && v > g[k + 5] && v > bestG) {
            bestG = v;
            best = k;
        }
    }
    return best;
}

} // namespace

void CFrameDetection::SelectCandidateContours(CContours& store, int buf, int qw, int qh) const {
    CStopWatch watch;
    if (buf < 0 || buf >= CContours::kBuffers || !store.pSpots[buf])
        return;
    SPOT_INFO* spots = store.pSpots[buf];
    const int count = std::min(store.nSpots[buf], store.maxSpotIdx[buf] + 1);
    for (int i = 0; i < count; ++i) {
        SPOT_INFO& s = spots[i];
        const bool outline = s.Left == 1 && s.Top == 1 && s.Right == qw - 3 && s.Bottom == qh - 3;
        s.Kind = s.PathLen > kMinPerimeter && s.Right - s.Left >= 2 && s.Bottom - s.Top >= 2 && !outline;
    }
    for (int i = 0; i < count; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Kind != 1)
            continue;
        // Repeated until a pass gains little; each pass sets the minimised flag.
        for (;;) {
            const int64_t before = s.PathLen;
            store.Minimaize_Contours_Length(buf, i);
            if (!(s.Flags & SF_MINIMISED) || before - static_cast<int64_t>(s.PathLen) <= kMinimiseGain)
                break;
            s.Flags &= ~SF_MINIMISED;
        }
    }

    // A spot that runs along the image border on all four sides (or three, nearly) is the scanner bed
    // around the card unless it cuts far into the image and covers clearly less than the whole frame.
    enum Border { kNone = -1, kL, kR, kT, kB };
    const int innerR = qw - 4, innerB = qh - 4;
    for (int i = 0; i < count; ++i) {
        SPOT_INFO& s = spots[i];
        if (s.Area <= 0)
            continue;
        const int gaps[4] = {s.Left - 2, innerR - s.Right, s.Top - 2, innerB - s.Bottom};
        int touched = 0, positive = 0;
        for (int g : gaps) {
            touched += g < 1;
            positive += std::max(g, 0);
        }
        if (!(touched == 4 || (touched == 3 && positive <= 4)))
            continue;
        int x = s.StartX, y = s.StartY;
        int x0 = 0, y0 = 0, c0 = kNone, lastBorder = -1;
        int depthH = 0, depthV = 0, inside = 0;
        bool prevInside = false;
        const UINT32 len = s.pPath ? s.PathLen : 0;
        for (UINT32 k = 0; k < len; ++k) {
            const bool in = x > 2 && x < innerR && y > 2 && y < innerB;
            if (in) {
                if (c0 == kL || c0 == kR)
                    depthH = std::max(depthH, std::abs(x - x0));
                else if (c0 == kT || c0 == kB)
                    depthV = std::max(depthV, std::abs(y - y0));
            } else {
                const int c = x <= 2 ? kL : x >= innerR ? kR : y <= 2 ? kT : kB;
                if (prevInside && lastBorder >= 0)
                    inside += static_cast<int>(k) - lastBorder;
                if (c0 != kNone && c != c0) {
                    const bool fromSide = c0 == kL || c0 == kR, toSide = c == kL || c == kR;
                    if (fromSide && !toSide)
                        depthV = std::max(depthV, y - y0);
                    else if (!fromSide && toSide && x - x0 > depthH)
                        depthH = x - x0;
                }
                x0 = x, y0 = y, c0 = c;
                lastBorder = static_cast<int>(k);
            }
            prevInside = in;
            const BYTE code = s.pPath[k];
            x += kSteps.dx[code];
            y += kSteps.dy[code];
        }
        if (depthH < qw / 2 && depthV < qh / 2) {
            s.Kind = 0;
            continue;
        }
        if (inside < 11)
            continue;
        const double P = 2.0 * (qw + qh) - 24.0;
        const double F = static_cast<double>(qw - 6) * (qh - 6);
        if (P <= 0.0 || F <= 0.0)
            continue;
        const double e = P - static_cast<double>(s.PathLen) + inside;
        const double d = (F - s.Area) / F;
        if (e / inside < 0.12 && e / P < 0.03 && d < 0.1)
            s.Kind = 0;
        else if (d < 0.05)
            s.Kind = 0;
    }

    // A selected spot inside another selected one is a detail of the card, not its outline.
    for (int a = 0; a < count; ++a) {
        const SPOT_INFO& A = spots[a];
        if (A.Kind != 1)
            continue;
        for (int b = 0; b < count; ++b) {
            SPOT_INFO& B = spots[b];
            if (b != a && B.Kind == 1 && B.Left > A.Left && B.Right < A.Right && B.Top > A.Top &&
                B.Bottom < A.Bottom)
                B.Kind = 0;
        }
    }
    if (m_debug)
        Trace("CandidateContours Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

void CFrameDetection::FitBorderLine(CBorderLine& line) {
    if (!line.valid || line.segments.empty())
        return;
    const int n = static_cast<int>(line.segments.size());
    CVector<float> along, across;
    along.SetSize(n);
    across.SetSize(n);
    const bool horizontal = isHorizontal(line);
    for (int i = 0; i < n; ++i) {
        const CPathPos& p = line.segments[static_cast<size_t>(i)];
        along[i] = horizontal ? p.x : p.y;
        across[i] = horizontal ? p.y : p.x;
    }
    CMat().LinearRegression(along, across, &line.A, &line.B, 0);
    const float a = std::atan(line.A) * kRadToDeg;
    line.angle = horizontal ? a : -a;
}

void CFrameDetection::AddContourRuns(const CHAIN_COORD_PARAMS* pts, int n, int qw, int qh) {
    const FrameLines frame{qw, qh};
    const int first = m_borderLines.count;
    auto run = std::make_unique<CBorderLine>();
    float d0 = 0.0f;
    auto closeRun = [&] {
        if (run->segments.size() >= kMinRunPoints) {
            setEnds(*run);
            run->VoteOrientation();
            FitBorderLine(*run);
            m_borderLines.Add(run.release());
            run = std::make_unique<CBorderLine>();
        } else {
            run->segments.clear();
        }
    };
    for (int k = 0; k < n; ++k) {
        const CHAIN_COORD_PARAMS& p = pts[k];
        const float next = pts[(k + 1) % n].ang;
        const bool continues = !frame.on(static_cast<int>(p.x), static_cast<int>(p.y)) &&
                               (run->segments.empty() || dirsAgree(p.ang, d0)) && dirsAgree(p.ang, next);
        if (continues) {
            if (run->segments.empty())
                d0 = p.ang;
            run->segments.push_back(contourPoint(p.x, p.y, p.ang));
        } else {
            closeRun();
        }
    }
    closeRun();

    // Consecutive runs of this spot along one edge, cut apart by a kink of the contour.
    for (int a = first; a + 1 < m_borderLines.count;) {
        CBorderLine& L1 = *m_borderLines[a];
        CBorderLine& L2 = *m_borderLines[a + 1];
        const bool joins =
            L1.orientation == L2.orientation && std::fabs(L1.A - L2.A) < kMergeSlope &&
            (L2.length < kMergeLengthShare * L1.length || offLine(L2, L1.start) <= kMergeDistance) &&
            (L1.length < kMergeLengthShare * L2.length || offLine(L1, L2.end) <= kMergeDistance);
        if (!joins) {
            ++a;
            continue;
        }
        L1.segments.insert(L1.segments.end(), L2.segments.begin(), L2.segments.end());
        L1.end = L2.end;
        L1.length = std::hypot(L1.end.x - L1.start.x, L1.end.y - L1.start.y);
        FitBorderLine(L1);
        delete m_borderLines[a + 1];
        m_borderLines.RemoveAt(a + 1, 1);
    }
}

bool CFrameDetection::FindContourLines(CContours& store, int qw, int qh) {
    CStopWatch watch;
    const int buf = m_buffer;
    if (buf >= 0 && buf < CContours::kBuffers && store.pSpots[buf]) {
        SPOT_INFO* spots = store.pSpots[buf];
        const int count = std::min(store.nSpots[buf], store.maxSpotIdx[buf] + 1);
        CChains chains(qw, qh);
        for (int i = 0; i < count; ++i) {
            if (spots[i].Kind != 1)
                continue;
            int n = 0;
            chains.Path2CoordsSimp(spots, i, n);
            if (n <= 0)
                continue;
            chains.Set_VectorLength(n);
            chains.CalcPathSlopsSimp(spots, i, n);
            AddContourRuns(chains.GetChainsParRef(), n, qw, qh);
        }
    }
    if (m_debug)
        Trace("ContoursLines Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
    return m_borderLines.count > 0;
}

void CFrameDetection::ExpandBorderLines(CContours& store, int qw, int qh) {
    CStopWatch watch;
    const int buf = m_buffer;
    const bool haveSpots = buf >= 0 && buf < CContours::kBuffers && store.pSpots[buf];
    const SPOT_INFO* spots = haveSpots ? store.pSpots[buf] : nullptr;
    const int count = haveSpots ? std::min(store.nSpots[buf], store.maxSpotIdx[buf] + 1) : 0;
    const FrameLines frame{qw, qh};
    std::vector<std::pair<int, int>> points; // (x, y)
    for (int li = 0; li < m_borderLines.count; ++li) {
        CBorderLine& line = *m_borderLines[li];
        if (!line.valid)
            continue;
        line.segments.clear();
        points.clear();
        const bool horizontal = isHorizontal(line);
        float A = line.A, B = line.B;
        bool accepted[256] = {};
        if (horizontal) {
            if (std::fabs(A) > 0.7f) {
                accepted[A < 0.0f ? kCodeDownLeft : kCodeUpLeft] = true;
                accepted[A < 0.0f ? kCodeUpRight : kCodeDownRight] = true;
            } else {
                accepted[kCodeLeft] = accepted[kCodeRight] = true;
            }
        } else {
            accepted[kCodeUp] = accepted[kCodeDown] = true;
            if (A < -0.2f)
                accepted[kCodeDownLeft] = accepted[kCodeUpRight] = true;
            else if (A > 0.2f)
                accepted[kCodeUpLeft] = accepted[kCodeDownRight] = true;
        }
        // Running sums of the vertical refit: x on y.
        double n = 0, sy = 0, sx = 0, syy = 0, sxy = 0;
        for (int si = 0; si < count; ++si) {
            const SPOT_INFO& s = spots[si];
            if (!horizontal && s.Kind != 1)
                continue;
            const BYTE* path = s.pPath;
            const int len = path ? static_cast<int>(s.PathLen) : 0;
            int x = s.StartX, y = s.StartY;
            for (int k = 0; k < len; ++k) {
                const BYTE code = path[k];
                if (accepted[code] && !frame.on(x, y)) {
                    if (horizontal) {
                        const auto at = [&](int d) { return accepted[path[((k + d) % len + len) % len]]; };
                        if ((at(-1) || at(-2)) && (at(1) || at(2)) &&
                            std::fabs(A * static_cast<float>(x) + B - static_cast<float>(y)) <
                                kExpandDistance)
                            points.emplace_back(x, y);
                    } else if (std::fabs(A * static_cast<float>(y) + B - static_cast<float>(x)) <
                               kExpandDistance) {
                        points.emplace_back(x, y);
                        n += 1.0;
                        sx += x;
                        sy += y;
                        syy += static_cast<double>(y) * y;
                        sxy += static_cast<double>(x) * y;
                        const double det = n * syy - sy * sy;
                        if (n > kRefitAfter && std::fabs(det) > 1e-10) {
                            A = static_cast<float>((n * sxy - sx * sy) / det);
                            B = static_cast<float>((sx - static_cast<double>(A) * sy) / n);
                        }
                    }
                }
                x += kSteps.dx[code];
                y += kSteps.dy[code];
            }
        }
        if (points.size() < kMinExpandPoints) {
            line.valid = 0;
            continue;
        }
        line.A = A, line.B = B;
        for (const auto& [px, py] : points)
            line.segments.push_back(contourPoint(static_cast<float>(px), static_cast<float>(py)));
        FitBorderLine(line);
        // One mean point per column (row), in increasing order.
        auto key = [horizontal](const std::pair<int, int>& p) { return horizontal ? p.first : p.second; };
        std::stable_sort(points.begin(), points.end(),
                         [&](const auto& a, const auto& b) { return key(a) < key(b); });
        line.segments.clear();
        for (size_t i = 0; i < points.size();) {
            size_t j = i;
            double mx = 0, my = 0;
            for (; j < points.size() && key(points[j]) == key(points[i]); ++j)
                mx += points[j].first, my += points[j].second;
            const double m = static_cast<double>(j - i);
            line.segments.push_back(contourPoint(static_cast<float>(mx / m), static_cast<float>(my / m)));
            i = j;
        }
        setEnds(line);
    }
    if (m_debug)
        Trace("ExpandLines Time %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

void CFrameDetection::ValidateBorderLines(const CImage& minMax) {
    if (minMax.GetBitCount() != 8 || !minMax.GetBits())
        return;
    const int W = minMax.GetWidth(), H = minMax.GetHeight();
    std::vector<int> known;
    std::vector<BYTE> edge;
    for (int li = 0; li < m_borderLines.count; ++li) {
        CBorderLine& line = *m_borderLines[li];
        if (!line.valid)
            continue;
        const bool horizontal = isHorizontal(line);
        const int along = horizontal ? W : H, across = horizontal ? H : W;
        if (line.segments.size() > kTrustedSegments ||
            (std::fabs(line.A) < 0.005f && (line.B <= 2.5f || line.B >= static_cast<float>(across) - 2.5f)))
            continue;
        known.assign(static_cast<size_t>(along), INT_MIN);
        for (const CPathPos& p : line.segments) {
            const int c = truncCoord((horizontal ? p.x : p.y) + 0.5f);
            if (c >= 0 && c < along)
                known[static_cast<size_t>(c)] = nearestCoord(horizontal ? p.y : p.x);
        }
        edge.assign(static_cast<size_t>(along), 0);
        for (int c = 1; c <= along - 2; ++c) {
            const int k = known[static_cast<size_t>(c)];
            const int crossing = k != INT_MIN ? k : truncCoord(line.A * static_cast<float>(c) + line.B);
            if (crossing <= 3 || crossing >= across - 4)
                continue;
            const int off =
                horizontal ? edgeOffset([&](int i) { return static_cast<int>(minMax.GetPtrXY(c, i)[0]); },
                                        across, crossing)
                           : edgeOffset([&](int i) { return static_cast<int>(minMax.GetPtrXY(i, c)[0]); },
                                        across, crossing);
            edge[static_cast<size_t>(c)] = std::abs(off) < 2;
        }
        int count = 0;
        for (int c = 3; c <= along - 5; ++c) {
            if (!edge[static_cast<size_t>(c)])
                continue;
            int near = 0;
            for (int d = -3; d <= 3; ++d)
                near += edge[static_cast<size_t>(c + d)];
            count += near >= 4;
        }
        if (count < kMinEdgePositions || along - 4 < 4)
            line.valid = 0;
    }
}

void CFrameDetection::DrawContourLines(CImage& img, BYTE pointColour, BYTE lineColour) const {
    if (img.GetBitCount() != 8)
        return;
    for (int i = 0; i < m_borderLines.count; ++i)
        DrawBorderLine(*m_borderLines[i], img, lineColour);
    for (int i = 0; i < m_borderLines.count; ++i) {
        const CBorderLine& line = *m_borderLines[i];
        if (!line.valid)
            continue;
        for (const CPathPos& p : line.segments)
            if (BYTE* px = img.GetPtrXY(nearestCoord(p.x), nearestCoord(p.y)))
                *px = pointColour;
    }
}
