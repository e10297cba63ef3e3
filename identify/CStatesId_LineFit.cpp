// Fitting the text lines to the selected template's fields, second half: made-up lines for required
// fields and for boxes the run found by other means, matched lines stretched or cut to their field's
// edges by the field kind, and the card's tilt estimated from where the matched lines end in their fields.
#include "CStatesId.h"

#include "CMat.h"
#include "identify/LineEdges.h"
#include "identify/MatcherFields.h"
#include "identify/MatcherLines.h"

#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using quindle::identify::moveBottom;
using quindle::identify::moveTop;
using quindle::identify::widenInner;

constexpr double kRadToDeg = 57.29577951308232;

// A required field whose second flag word has all of bits 12 to 14 gets its made-up line even when no
// contour lies near it.
constexpr UINT16 kLineWithoutContour = 0x7000;
// Bits 6 and 7 of the third flag word: a line that already fills the field's height is not stretched.
constexpr UINT16 kKeepFullHeight = 0x00C0;
constexpr UINT8 kRequiredField = 3;

// A made-up line of the box with the strength, not linked to a field.
CHAIN_INFO madeUpLine(int l, int t, int r, int b, float strength) {
    CHAIN_INFO c = lineOfBox(l, t, r, b);
    c.GradAv = strength;
    c.ChainFlags = kLineMadeUp;
    lineFieldIndex(c) = -1;
    return c;
}

std::string narrow(const wchar_t* s) {
    std::string out;
    for (; s && *s; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

} // namespace

void CStatesId::AddMissingFieldChains() {
    if (m_selected < 0)
        return;
    for (int i = 0; i < usedFields(m_workTemplate); ++i) {
        const FIELD_INFO& fi = m_workTemplate.Fields[i];
        if (fi.Kind != kRequiredField)
            continue;
        bool matched = false;
        for (int p = 0; p < kMatcherPlanes && !matched; ++p) {
            if (!fi.PlaneEnable[p])
                continue;
            const PlaneLines pl = planeLines(p);
            for (int k = 0; k < pl.count && !matched; ++k)
                matched = pl.lines[k].Stat == kLineMatched && lineFieldIndex(pl.lines[k]) == i;
        }
        if (matched)
            continue;
        const FieldBox f = fieldAt(fi, m_dx, m_dy);
        for (int p = 0; p < kMatcherPlanes; ++p) {
            if (fi.PlaneEnable[p] != 1 || !mainContours.pChains[p] ||
                mainContours.nChains[p] > mainContours.maxChainIdx[p])
                continue;
            CHAIN_INFO c = madeUpLine(f.l, f.t, f.r, f.b, 50.0f);
            const int first = mainContours.FindNearestFirstSpot(p, f.l, f.t, f.r, f.b);
            if (first >= 0) {
                int last = first;
                c.FirstSpot = static_cast<INT16>(first);
                c.nChars = static_cast<INT16>(
                    mainContours.FindNearestChainSpots(p, first, f.l, f.t, f.r, f.b, last));
                c.LastSpot = static_cast<INT16>(last);
            } else if ((fi.Flags2 & kLineWithoutContour) == kLineWithoutContour) {
                c.FirstSpot = c.LastSpot = 0;
                c.nChars = 1;
            } else {
                continue;
            }
            c.Stat = kLineMatched;
            c.TemplateValue = 0.3f;
            lineFieldIndex(c) = static_cast<INT16>(i);
            const int at = appendLine(p, c);
            if (at < 0)
                continue;
            if (m_nResults < kMaxMatchResults) {
                MATCH_RESULT& e = m_results[m_nResults++];
                e.field = i;
                e.plane = static_cast<INT16>(p);
                e.altPlane = -1;
                e.chain[0] = e.chain[1] = e.chain[2] = -1;
                e.chain[p] = at;
                e.score = 1.0f;
                if (m_nResults < kMaxMatchResults) {
                    m_results[m_nResults].field = -1;
                    m_results[m_nResults].chain[0] = m_results[m_nResults].chain[1] =
                        m_results[m_nResults].chain[2] = -1;
                }
            }
            break;
        }
    }
}

void CStatesId::AddBoxChain(int l, int t, int r, int b) {
    for (int p = 0; p < kMatcherPlanes; ++p) {
        CHAIN_INFO c = madeUpLine(l, t, r, b, 150.0f);
        c.Stat = kLineValid;
        c.nChars = 1;
        c.FirstSpot = c.LastSpot = static_cast<INT16>(mainContours.FindNearestFirstSpot(p, l, t, r, b));
        appendLine(p, c);
    }
}

void CStatesId::StretchChainsToFieldEdges() {
    for (int p = 0; p < kMatcherPlanes; ++p) {
        const PlaneLines pl = planeLines(p);
        for (int k = 0; k < pl.count; ++k) {
            CHAIN_INFO& c = pl.lines[k];
            if (c.Stat == kLineValid) {
                c.Stat = kLineNotInUse;
                continue;
            }
            if (!lineUsable(c) || c.Stat != kLineMatched)
                continue;
            lineSavedTop(c) = c.avTopY;
            lineSavedBottom(c) = c.avBotY;
            c.Stat = kLineValid;
            const bool wide = lineWidth(c) > lineHeight(c);
            const int field = FindBestFieldForChain(c.Left, wide ? c.avTopY : c.Top, c.Right,
                                                    wide ? c.avBotY : c.Bottom, nullptr);
            lineFieldIndex(c) = static_cast<INT16>(field);
            if (field < 0)
                continue;
            const FIELD_INFO& fi = m_workTemplate.Fields[field];
            const FieldBox f = fieldAt(fi, m_dx, m_dy);
            if (fi.Kind & 0x1) {
                c.Left = static_cast<INT16>(std::min<int>(c.Left, f.l));
                c.Right = static_cast<INT16>(std::max<int>(c.Right, f.r));
            }
            if ((fi.Kind & 0x2) && !((fi.Flags3 & kKeepFullHeight) &&
                                     lineHeight(c) > 0.8f * static_cast<float>(f.b - f.t) + 4.0f)) {
                if (c.Top > f.t - 2)
                    moveTop(c, f.t - 2);
                if (c.Bottom < f.b + 2)
                    moveBottom(c, f.b + 2);
                widenInner(c, (c.Top + c.Bottom) / 2);
            }
            if (fi.Kind & 0x4) {
                if (f.l - c.Left > 10) {
                    const float shift = static_cast<float>(f.l - c.Left) * c.Slope;
                    c.Left = static_cast<INT16>(f.l - 10);
                    c.LTRB[0] = static_cast<INT16>(std::lround(c.LTRB[0] + shift));
                    c.LTRB[1] = static_cast<INT16>(std::lround(c.LTRB[1] + shift));
                }
                if (c.Right - f.r > 10) {
                    const float shift = static_cast<float>(c.Right - f.r) * c.Slope;
                    c.Right = static_cast<INT16>(f.r + 10);
                    c.LTRB[2] = static_cast<INT16>(std::lround(c.LTRB[2] - shift));
                    c.LTRB[3] = static_cast<INT16>(std::lround(c.LTRB[3] - shift));
                }
            }
            if (fi.Kind & 0x8) {
                if (f.t - c.Top > 4)
                    moveTop(c, f.t - 4);
                if (c.Bottom - f.b > 4)
                    moveBottom(c, f.b + 4);
                widenInner(c, (f.t - 2 + f.b + 2) / 2);
            }
        }
    }
}

bool CStatesId::EstimateImageAngle(float* angleDeg) {
    CVector<float> ys, offsets;
    for (int i = 0; i < usedFields(m_workTemplate); ++i) {
        const FIELD_INFO& fi = m_workTemplate.Fields[i];
        if (!fieldOnAnyPlane(fi) || fi.Right - fi.Left < fi.Bottom - fi.Top)
            continue;
        Trace("fld:%2d - %-20s - %1d\n", i, narrow(fi.Name).c_str(), fi.ChainMatch);
        int minLeft = 10000, maxRight = 0;
        for (int p = 0; p < kMatcherPlanes; ++p) {
            const PlaneLines pl = planeLines(p);
            for (int k = 0; k < pl.count; ++k) {
                const CHAIN_INFO& c = pl.lines[k];
                if (!lineUsable(c) || c.Stat == kLineNotInUse || lineFieldIndex(c) != i)
                    continue;
                minLeft = std::min<int>(minLeft, c.Left);
                maxRight = std::max<int>(maxRight, c.Right);
            }
        }
        // A field that no line reached tells nothing about the tilt.
        if (minLeft > maxRight)
            continue;
        const float y = 0.5f * static_cast<float>(fi.Top + fi.Bottom + 2 * m_dy);
        const float atLeft = static_cast<float>(fi.Left - (minLeft - m_dx));
        const float atRight = static_cast<float>(fi.Right - (maxRight - m_dx));
        Trace("fld:%2d - minP[%7.1f,%7.1f] maxP[%7.1f,%7.1f]\n", i, y, atLeft, y, atRight);
        ys.Add(y);
        offsets.Add(atLeft);
        ys.Add(y);
        offsets.Add(atRight);
    }
    const float reference =
        (mainContours.AvSlope[0] + mainContours.AvSlope[1] + mainContours.AvSlope[2]) / 3.0f;
    float slope = 0.0f, intercept = 0.0f;
    if (ys.count > 0)
        CMat().LinearRegression(ys, offsets, &slope, &intercept, 0);
    const float angle = static_cast<float>(
        std::atan(std::fabs(slope) > std::fabs(reference) ? reference : slope) * kRadToDeg);
    Trace("iamge Angle = %8.2f\n", angle);
    if (angleDeg)
        *angleDeg = angle;
    return std::fabs(angle) > 5.0f;
}
