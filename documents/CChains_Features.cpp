// Feature extraction over a buffer of spots: each selected path is unrolled, its direction function
// computed, and its min/max points (or corners) and 64-value direction signature stored with the spot;
// on request its straight horizontal and vertical pieces become table lines, and spots whose outline is
// two or four such lines are marked as receipt lines or boxes.
#include "CChains.h"

#include "CContours.h"
#include "CVector.h"
#include "contours/ChainPathArrays.h"
#include "contours/ChainPathStages.h"
#include "documents/Quindle_Tables.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using quindle::imaging::RowTable;
namespace path_stages = quindle::contours::path_stages;

namespace {

// Corner records one buffer may take in corner mode, whatever the size of its corner array.
constexpr long long kMaxCornerRecords = 50000;
// Records MoveCornersData2SpotStruct writes per corner.
constexpr int kRecordsPerCorner = 5;
// Spot kinds of receipt outlines (the line-store kinds).
constexpr UINT16 kKindTwoVertical = 14;
constexpr UINT16 kKindTwoHorizontal = 15;
constexpr UINT16 kKindBox = 16;

CStopWatch& featureWatch() {
    static CStopWatch watch;
    return watch;
}

bool validStoreBuffer(const CContours* store, int buf) {
    return store && buf >= 0 && buf < CContours::kBuffers && store->pSpots[buf];
}

// The spots a driver may visit: at most nSpots, never beyond what the buffer holds.
int spotsToVisit(const CContours* store, int buf, int nSpots) {
    return std::clamp(nSpots, 0, std::min(store->nSpots[buf], store->maxSpotIdx[buf] + 1));
}

// Truncation toward zero of a line coordinate, clamped into [0, limit - 1]; NaN gives 0.
int clampedCoord(float v, int limit) {
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit - 1)));
}

// The object works on the given store and buffer for one call and gets its own settings back after.
class BufferScope {
public:
    BufferScope(CChains& chains, CContours* store, int buf)
        : m_chains(chains), m_store(chains.m_pContours), m_buf(chains.m_nBuf) {
        chains.m_pContours = store;
        chains.m_nBuf = buf;
    }
    ~BufferScope() {
        m_chains.m_pContours = m_store;
        m_chains.m_nBuf = m_buf;
    }
    BufferScope(const BufferScope&) = delete;
    BufferScope& operator=(const BufferScope&) = delete;

private:
    CChains& m_chains;
    CContours* m_store;
    int m_buf;
};

} // namespace

void CChains::Feature_Extruct(int buf, CImage& grad, CContours* store, int nSpots, bool withLines,
                              int maxShortLen) {
    CStopWatch& watch = featureWatch();
    watch.Start();
    if (!validStoreBuffer(store, buf))
        return;
    BufferScope scope(*this, store, buf);
    SPOT_INFO* spots = store->pSpots[buf];
    const int visit = spotsToVisit(store, buf, nSpots);
    int spotsDone = 0, cornerCount = 0, minMaxCount = 0;

    Quindle_Tables tables;
    tables.SetMinLineLength(m_nMinLineLen, m_nMinLineLen);
    tables.m_nDirTol = m_nLineAngTol;
    // In min/max mode a path's point records are written only when another path is to be written over
    // them or the extraction ends (pendingPoints of them, in the form `pending`): each path works in the
    // arrays, and the records of all but the last one would be overwritten unread.
    int current = 0, pendingPoints = 0;
    auto writePending = [&] {
        if (pendingPoints > 0)
            quindle::contours::writePointRecords(quindle::contours::featureArrays(current ^ 1), pendingPoints,
                                                 m_pPoints);
        pendingPoints = 0;
    };

    for (int k = 0; k < visit; ++k) {
        SPOT_INFO& s = spots[k];
        const bool traced = (s.Flags & SF_TRACED) && !(s.Flags & SF_POINTLIST);
        bool selected = false;
        if (m_nSelectMode)
            selected = traced || ((s.Flags & SF_OPENHEAD) && m_bTakeMarkedSpots);
        else if (m_bCornerMode)
            selected = traced;
        s.nInnerSpots = 0;
        if (!selected)
            continue;

        m_bClosedPath = (s.Flags & SF_CLOSED) ? 1 : 0;
        int n = 0;
        // Min/max mode works in the arrays, corner mode in the point records.
        quindle::contours::PathArrays& a = quindle::contours::featureArrays(current);
        const long long capBefore = m_nPointCap;
        if (m_bCornerMode)
            Path2Coords(spots, k, n);
        else
            Path2Arrays(spots, k, n, a);
        // A grown point buffer starts empty, as the records of the path before would have been lost.
        if (m_nPointCap != capBefore)
            pendingPoints = 0;
        m_nPoints = n;
        m_nSpot = k;
        if (n < 8) {
            if (!m_bCornerMode) {
                writePending();
                for (int i = 0; i < n; ++i)
                    m_pPoints[i].x = a.x[i], m_pPoints[i].y = a.y[i];
            }
            s.nCorners = 0;
            continue;
        }

        Set_VectorLength(n);
        if (m_bCornerMode) {
            CalcPathSlops(spots, k, n);
        } else {
            path_stages::smooth(a.x, a.y, n, a.xSm, a.ySm);
            path_stages::fitDirections(a.x, a.y, n, m_bClosedPath != 0, true, a.xFit, a.yFit, a.ang, k);
            path_stages::unwrapDirections(a.ang, a.ang, n);
            std::fill(a.label, a.label + n, UINT16{0});
        }

        if (withLines) {
            const int before = tables.m_LineRecs.count;
            if (m_bCornerMode)
                LocateSpotChainLines(tables, m_pPoints, &s, k, n);
            else
                tables.SplitChainIntoLines(a.x, a.y, a.ang, a.label, k, n);
            if (store->bRegisterByCenter && tables.m_LineRecs.count > before) {
                int kind = s.Kind;
                AddHVLines4Recipts(buf, grad, store, tables, before, maxShortLen, kind);
                if (kind != s.Kind) {
                    s.Kind = static_cast<UINT16>(kind);
                    // Two horizontal lines make a horizontal-line spot, two vertical ones a vertical-line
                    // spot, as the flags mean everywhere else.
                    if (kind == kKindTwoHorizontal)
                        s.Flags |= SF_HLINE;
                    else if (kind == kKindTwoVertical)
                        s.Flags |= SF_VLINE;
                    else if (kind == kKindBox)
                        s.Flags |= SF_BOX;
                }
            }
        }

        float turning = 0;
        if (m_bCornerMode)
            CalcPathSlopsGradients(turning, n);
        else
            turning = path_stages::turnsAndBisectors(a.ang, n, a.dAng, a.bisAng);
        s.Flags &= ~(SF_INNER | SF_OUTER);
        if (s.Flags & SF_CLOSED)
            s.Flags |= turning >= 0 ? SF_OUTER : SF_INNER;
        m_bOuterSpot = (s.Flags & SF_OUTER) ? 1 : 0;
        m_fSpotLeft = s.Left, m_fSpotTop = s.Top, m_fSpotRight = s.Right, m_fSpotBottom = s.Bottom;
        m_fSpotCx = s.CenterX, m_fSpotCy = s.CenterY;
        const bool outer = m_bOuterSpot != 0;

        if (!m_bCornerMode) {
            s.FirstCorner.index = minMaxCount;
            s.nCorners =
                findMinMax(quindle::contours::ArrayPoints{&a}, store->MinMaxPoints(buf), minMaxCount, 45.0f);
            path_stages::signature(a.x, a.y, a.ang, n, outer, m_fSpotCx, m_fSpotBottom, a.dirFunc, a.ordX,
                                   a.ordY, s.DirAngles, 64);
            pendingPoints = n;
            current ^= 1;
        } else {
            NormalizeDirFuncForRot(n, outer, s.DirAngles, 64);
            s.FirstCorner.pointer = store->CornerPoints(buf) + cornerCount;
            int c = Select_Corners(n, (s.Flags & SF_INNER) != 0, 60.0f);
            const long long needed = cornerCount + static_cast<long long>(kRecordsPerCorner) * c;
            if (needed > kMaxCornerRecords || needed > store->cornerCap[buf])
                c = 0;
            s.nCorners = MoveCornersData2SpotStruct(spots, k, n, c);
            // Only the records written are taken: an open spot gets none and keeps the array dense.
            cornerCount += s.nCorners;
        }
        ++spotsDone;
    }
    writePending();

    store->nCorners[0][buf] = spotsDone;
    if (m_bCornerMode)
        store->nCorners[1][buf] = cornerCount;
    else
        store->nCorners[2][buf] = minMaxCount;
    if (withLines)
        AddTableHVLines(buf, grad, tables, store, maxShortLen);
    Trace("Feature_Extruct Time = %8.3f\n", watch.ElapsedMicro() / 1000.0);
}

void CChains::Feature_Extruct_4_Rot(int buf, CContours* store, int spot, int turns) {
    if (!validStoreBuffer(store, buf) || spot < 0 || spot >= spotsToVisit(store, buf, store->nSpots[buf]))
        return;
    SPOT_INFO* spots = store->pSpots[buf];
    SPOT_INFO& s = spots[spot];
    int n = 0;
    Path2Coords(spots, spot, n);
    if (n < 1)
        return;
    m_fSpotLeft = s.Left, m_fSpotTop = s.Top, m_fSpotRight = s.Right, m_fSpotBottom = s.Bottom;
    m_fSpotCx = s.CenterX, m_fSpotCy = s.CenterY;
    Rotate_Coordinates(turns, n);
    Set_VectorLength(n);
    CalcPathSlops(spots, spot, n);
    NormalizeDirFuncForRot(n, (s.Flags & SF_OUTER) != 0, s.DirAngles, 64);
}

int CChains::Feature_Extruct_4_Tables(int buf, CContours* store, int spot) {
    if (!validStoreBuffer(store, buf) || spot < 0 || spot >= spotsToVisit(store, buf, store->nSpots[buf]))
        return 0;
    int n = 0;
    Path2Coords4AllSpots(store->pSpots[buf], spot, n);
    if (n < 1)
        return 0;
    SmoothXYCoordinates(n);
    Set_VectorLength(n);
    CalcPathSlopsSm(store->pSpots[buf], spot, n);
    return n;
}

void CChains::LocateSpotChainLines(Quindle_Tables& tables, CHAIN_COORD_PARAMS* points, SPOT_INFO* spotRec,
                                   int spot, int n) {
    tables.SplitChainIntoLines(points, spotRec, spot, n);
}

void CChains::CalcLineAvGrad(TABLE_LINE& line, CImage& grad) {
    const int width = grad.GetWidth(), height = grad.GetHeight();
    if (width <= 0 || height <= 0 || !grad.GetBits())
        return;
    line.X1 = static_cast<INT16>(std::clamp<int>(line.X1, 0, width - 1));
    line.X2 = static_cast<INT16>(std::clamp<int>(line.X2, 0, width - 1));
    line.Y1 = static_cast<INT16>(std::clamp<int>(line.Y1, 0, height - 1));
    line.Y2 = static_cast<INT16>(std::clamp<int>(line.Y2, 0, height - 1));
    // The gradient is read as 16-bit samples; another depth gives no measure.
    if (grad.GetBitCount() != 16)
        return;
    const RowTable<const UINT16> rows(grad);
    auto sample = [&](int x, int y) { return rows[y][x]; };
    long long sum = 0, count = 0;
    if (line.Kind == kLineDir0 || line.Kind == kLineDir180) {
        for (int x = std::min(line.X1, line.X2); x <= std::max(line.X1, line.X2); ++x, ++count)
            sum += sample(x, clampedCoord(line.Slope * static_cast<float>(x) + line.Intercept, height));
    } else if (line.Kind == kLineDir90 || line.Kind == kLineDir270) {
        for (int y = std::min(line.Y1, line.Y2); y <= std::max(line.Y1, line.Y2); ++y, ++count)
            sum += sample(clampedCoord(line.Slope * static_cast<float>(y) + line.Intercept, width), y);
    } else {
        return;
    }
    line.AvGrad = count ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f;
}

void CChains::AddShortLines(CVector<TABLE_LINE>& lines, int i, int& total, int& kindMask, int* list,
                            int& nList, int maxLen) {
    if (i < 0 || i >= lines.count)
        return;
    const TABLE_LINE& l = lines[i];
    const int length = l.LastPoint <= l.FirstPoint ? (l.PathPoints - l.FirstPoint) + l.LastPoint + 1
                                                   : l.LastPoint - l.FirstPoint + 1;
    total += length;
    kindMask |= l.Kind;
    if (length > 50 && length < maxLen && list && nList < 4)
        list[nList++] = i;
}

void CChains::AddHVLines4Recipts(int buf, CImage& grad, CContours* store, Quindle_Tables& tables, int first,
                                 int maxLen, int& kind) {
    CVector<TABLE_LINE>& lines = tables.m_LineRecs;
    if (first < 0 || first >= lines.count)
        return;
    const int nNew = lines.count - first;
    int total = 0, mask = 0, nList = 0;
    int list[4] = {};
    if (nNew == 2 || nNew == 4)
        for (int i = first; i < lines.count; ++i)
            AddShortLines(lines, i, total, mask, list, nList, maxLen);
    int newKind = kind;
    if (nNew == 2 && mask == (kLineDir0 | kLineDir180))
        newKind = kKindTwoHorizontal;
    else if (nNew == 2 && mask == (kLineDir90 | kLineDir270))
        newKind = kKindTwoVertical;
    else if (nNew == 4 && mask == (kLineDir0 | kLineDir90 | kLineDir180 | kLineDir270))
        newKind = kKindBox;
    // The lines must cover seven eighths of the path.
    if (total < (lines[first].PathPoints * 7) >> 3)
        return;
    kind = newKind;
    for (int k = 0; k < nList; ++k) {
        CalcLineAvGrad(lines[list[k]], grad);
        if (store)
            store->Add_HV_line(buf, lines[list[k]], maxLen);
    }
}

void CChains::AddTableHVLines(int buf, CImage& grad, Quindle_Tables& tables, CContours* store, int minLen) {
    if (!store || buf < 0 || buf >= CContours::kBuffers)
        return;
    CVector<TABLE_LINE>& lines = tables.m_LineRecs;
    for (int i = 0; i < lines.count; ++i) {
        CalcLineAvGrad(lines[i], grad);
        store->Add_HV_line(buf, lines[i], minLen);
        store->tableLines[buf].Add(lines[i]);
    }
}

void CChains::AddNonCloseHVlines(int buf, CImage& grad, CContours* store, int nSpots, bool /*flag*/,
                                 int minLen) {
    if (!validStoreBuffer(store, buf))
        return;
    minLen = std::max(minLen, 12);
    SPOT_INFO* spots = store->pSpots[buf];
    const int visit = spotsToVisit(store, buf, nSpots);
    Quindle_Tables tables;
    for (int k = 0; k < visit; ++k) {
        SPOT_INFO& s = spots[k];
        if (s.Flags & SF_CLOSED)
            continue;
        s.Level = 1;
        // The path is open: the slope kernels clamp at its ends.
        m_bClosedPath = 0;
        int n = 0;
        Path2Coords(spots, k, n);
        if (n < minLen)
            continue;
        Set_VectorLength(n);
        CalcPathSlopsK4_N3(spots, k, n);
        LocateSpotChainLines(tables, m_pPoints, &s, k, n);
    }
    AddTableHVLines(buf, grad, tables, store, minLen);
}
