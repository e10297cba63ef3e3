// The first PDF417 area mechanism of the contour store: chains of bar spots lying side by side are
// confirmed by the guard patterns of five binarised scan lines across them; the chosen area becomes the
// symbol rectangle with top and bottom lines fitted through the chain's spots.
#include "CContours.h"

#include "barcodes/CPdf417.h"
#include "barcodes/Pdf417AreaVote.h"
#include "numeric/Median.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "QuindleThresholds.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxAreas = 10;
constexpr int kMaxChainSpots = 300;
constexpr int kMaxRecords = 5;

using quindle::barcodes::ScanRecord;

bool chainEnd(int next, int self, int count) {
    return next < 0 || next == self || next >= count;
}

float median(std::vector<float> v) {
    return *Median_Float(v.data(), static_cast<int>(v.size()), static_cast<int>(v.size() / 2));
}

} // namespace

bool quindle::barcodes::voteScanRecords(const ScanRecord* records, int nRecords, VotedArea& area) {
    area = VotedArea();
    if (!records || nRecords < 2)
        return false;
    if (nRecords == 2) {
        const ScanRecord &a = records[0], &b = records[1];
        if (a.reversed != b.reversed || std::fabs(a.dataLeft - b.dataLeft) >= 5 ||
            std::fabs(a.dataRight - b.dataRight) >= 5 || std::fabs(a.cwWidth - b.cwWidth) >= 5)
            return false;
        area = {a.spot, (a.dataLeft + b.dataLeft) / 2, (a.dataRight + b.dataRight) / 2,
                (a.cwWidth + b.cwWidth) / 2, a.reversed};
        return true;
    }
    std::vector<float> modules, lefts, rights, spotIds;
    int compact = 0, reversed = 0;
    for (int r = 0; r < nRecords; ++r) {
        const ScanRecord& rec = records[r];
        for (float m : {rec.leftModule, rec.rightModule})
            if (!rec.compact || m > 1.1f)
                modules.push_back(m);
        compact += rec.compact;
        reversed += rec.reversed;
        spotIds.push_back(static_cast<float>(rec.spot));
    }
    if (modules.size() < 2)
        return false;
    const float module = median(modules);
    for (int r = 0; r < nRecords; ++r) {
        const ScanRecord& rec = records[r];
        const float lq = rec.leftModule / module, rq = rec.rightModule / module;
        if (!rec.leftMerged || (lq > 0.9f && lq < 1.1f))
            lefts.push_back(rec.dataLeft);
        if (!rec.rightMerged || (rq > 0.9f && rq < 1.1f))
            rights.push_back(rec.dataRight);
    }
    // A side with too few values: a compact majority takes the single value there is; with none the
    // area is dropped.
    const auto side = [&](const std::vector<float>& v, float& out) {
        if (v.size() >= 3)
            out = median(v);
        else if (v.size() == 2)
            out = (v[0] + v[1]) / 2;
        else if (v.size() == 1 && 2 * compact >= nRecords)
            out = v[0];
        else
            return false;
        return true;
    };
    if (!side(lefts, area.dataLeft) || !side(rights, area.dataRight))
        return false;
    area.spot = static_cast<int>(median(spotIds));
    area.cwWidth = 17 * module;
    area.reversed = 2 * reversed >= nRecords;
    return true;
}

void CContours::Add_Bar_Area(int spot, float dataLeft, float dataRight, float cwWidth, bool reversed) {
    if (barAreaCount >= kMaxAreas)
        return;
    const int k = barAreaCount++;
    barAreaSpot[k] = spot;
    barAreaDataLeft[k] = dataLeft;
    barAreaDataRight[k] = dataRight;
    barAreaCwWidth[k] = cwWidth;
    barAreaReversed[k] = reversed;
}

int CContours::Find_Bar_Area(int buf, CImage& img) {
    barAreaCount = 0;
    if (!validBuf(buf) || !pSpots[buf] || img.GetBitCount() != 8 || img.GetWidth() <= 0)
        return 0;
    try {
        CPdf417& d = g_Pdf417;
        SPOT_INFO* spots = pSpots[buf];
        const int count = nSpots[buf];
        std::vector<BYTE> line(static_cast<size_t>(img.GetWidth()));
        for (int i = 0; i < count; ++i) {
            if (spots[i].Kind != 10)
                continue;
            int n = 0, right = 0;
            double sumY = 0, sumH = 0;
            for (int k = i; n < kMaxChainSpots; ++n) {
                right = std::max<int>(right, spots[k].Right);
                sumY += spots[k].CenterY;
                sumH += spots[k].Bottom - spots[k].Top;
                const int next = spots[k].NextInChain;
                if (chainEnd(next, k, count)) {
                    ++n;
                    break;
                }
                k = next;
            }
            if (n < 5) {
                spots[i].Kind = 7;
                continue;
            }
            const int left = spots[i].Left;
            const int meanY = static_cast<int>(std::lround(sumY / n));
            const int step = std::max(static_cast<int>(sumH / n / 10), 2);
            if (right <= left + 50)
                continue;
            d.m_iStartX = img.GetWidth();
            d.m_iStopX = 0;
            d.m_fStartWidth = d.m_fStopWidth = 0;
            ScanRecord records[kMaxRecords];
            int nRecords = 0;
            bool taken = false;
            const int x1 = std::min(right, img.GetWidth() - 1);
            if (x1 <= left)
                continue;
            for (int k = -2; k <= 2 && !taken; ++k) {
                const int y = meanY + k * step;
                if (y < 0 || y >= img.GetHeight())
                    continue;
                try {
                    CutLines_ByVallys(img, left, x1, y, line.data(), 0);
                    d.InitLineRuns(line.data(), x1 - left + 1);
                } catch (...) {
                    Trace("initialize crashed\n");
                    continue;
                }
                bool counts = false;
                try {
                    counts = d.IsIt_Pdf(true) && d.m_iStopX > d.m_iStartX;
                } catch (...) {
                    Trace("IsIt_Pdf crashed\n");
                    continue;
                }
                if (!counts)
                    continue;
                if (d.m_bOneSideOnly && !d.m_bCompact)
                    return -1;
                try {
                    spots[i].Kind = 11;
                    if (barAreaCount >= kMaxAreas)
                        continue;
                    const bool rev = d.m_bReversed != 0;
                    const float leftDiv = rev ? 15.0f : 17.0f, rightDiv = rev ? 17.0f : 15.0f;
                    float module = (d.m_fStartWidth / leftDiv + d.m_fStopWidth / rightDiv) / 2;
                    if (d.m_bCompact)
                        module = (rev ? d.m_fStopWidth : d.m_fStartWidth) / 17;
                    const float dataLeft = static_cast<float>(left + d.m_iStartX) + d.m_fStartWidth;
                    const float dataRight = static_cast<float>(left + d.m_iStopX);
                    if (!d.m_bPatternMerged && !d.m_bCompact) {
                        Add_Bar_Area(i, dataLeft, dataRight, 17 * module, rev);
                        taken = true;
                        continue;
                    }
                    if (nRecords < kMaxRecords)
                        records[nRecords++] = {i,
                                               rev,
                                               dataLeft,
                                               dataRight,
                                               17 * module,
                                               d.m_bStartMerged != 0,
                                               d.m_bStopMerged != 0,
                                               d.m_bCompact != 0,
                                               d.m_fStartWidth / leftDiv,
                                               d.m_fStopWidth / rightDiv};
                } catch (...) {
                    Trace("FindBar crash at ln = %d\n", k);
                }
            }
            quindle::barcodes::VotedArea area;
            if (!taken && quindle::barcodes::voteScanRecords(records, nRecords, area))
                Add_Bar_Area(area.spot, area.dataLeft, area.dataRight, area.cwWidth, area.reversed);
        }
    } catch (...) {
        quindle::ReportEntryException({__FILE__, __LINE__, __TIMESTAMP__, "Find_Bar_Area"});
        return 0;
    }
    return 0;
}

void CContours::SetBarCodeRect(int buf, int width, int height) {
    if (!validBuf(buf) || !pSpots[buf] || barAreaCount <= 0)
        return;
    SPOT_INFO* spots = pSpots[buf];
    const int count = nSpots[buf];
    const auto inside = [](const SPOT_INFO& a, const SPOT_INFO& b) {
        return a.Left >= b.Left && a.Right <= b.Right && a.Top >= b.Top && a.Bottom <= b.Bottom;
    };
    for (int k = 1; k < barAreaCount;) {
        const bool same = std::fabs(barAreaDataLeft[k] - barAreaDataLeft[0]) < 5 &&
                          std::fabs(barAreaDataRight[k] - barAreaDataRight[0]) < 5 &&
                          std::fabs(barAreaCwWidth[k] - barAreaCwWidth[0]) < 5 &&
                          barAreaReversed[k] == barAreaReversed[0] && barAreaSpot[k] != barAreaSpot[0];
        if (!same) {
            ++k;
            continue;
        }
        const int s0 = barAreaSpot[0], sk = barAreaSpot[k];
        if (s0 >= 0 && s0 < count && sk >= 0 && sk < count && !inside(spots[s0], spots[sk]))
            barAreaSpot[0] = sk;
        for (int j = k; j + 1 < barAreaCount; ++j) {
            barAreaSpot[j] = barAreaSpot[j + 1];
            barAreaDataLeft[j] = barAreaDataLeft[j + 1];
            barAreaDataRight[j] = barAreaDataRight[j + 1];
            barAreaCwWidth[j] = barAreaCwWidth[j + 1];
            barAreaReversed[j] = barAreaReversed[j + 1];
        }
        --barAreaCount;
    }
    const int first = barAreaSpot[0];
    if (first < 0 || first >= count)
        return;
    int left = spots[first].Left, right = spots[first].Right, top = spots[first].Top,
        bottom = spots[first].Bottom;
    std::vector<float> xs, tops, bottoms;
    for (int k = first, n = 0; n < kMaxChainSpots; ++n) {
        const SPOT_INFO& s = spots[k];
        left = std::min<int>(left, s.Left);
        right = std::max<int>(right, s.Right);
        top = std::min<int>(top, s.Top);
        bottom = std::max<int>(bottom, s.Bottom);
        xs.push_back(s.CenterX);
        tops.push_back(s.Top);
        bottoms.push_back(s.Bottom);
        if (chainEnd(s.NextInChain, k, count))
            break;
        k = s.NextInChain;
    }
    if (xs.size() > 4) {
        std::vector<float> x2 = xs;
        FindBestLine_LinarRegration(xs.data(), tops.data(), static_cast<int>(xs.size()), barTopSlope,
                                    barTopIntercept);
        FindBestLine_LinarRegration(x2.data(), bottoms.data(), static_cast<int>(x2.size()), barBotSlope,
                                    barBotIntercept);
    }
    barSymbolRect[0] = std::max(left, 0);
    barSymbolRect[1] = std::min(right, width - 1);
    barSymbolRect[2] = std::max(top, 0);
    barSymbolRect[3] = std::min(bottom, height - 1);
}

int CContours::Find_Bar_Area2(CImage& /*img*/) {
    // Its test of the straight-line groups never accepts a group, so no area is ever recorded.
    barAreaCount = 0;
    return 0;
}

void CContours::LineRotate(float angle, SLine& line, int width, int height) {
    const float cx = static_cast<float>(width / 2), cy = static_cast<float>(height / 2);
    const float c = std::cos(angle), s = std::sin(angle);
    const auto turn = [&](float& x, float& y) {
        const float dx = x - cx, dy = y - cy;
        x = dx * c - dy * s + cx;
        y = dy * c + dx * s + cy;
    };
    turn(line.x1, line.y1);
    turn(line.x2, line.y2);
}
