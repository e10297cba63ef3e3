// Colour-template matching: every template fitted to the text lines of all three planes at once with
// the colour fit's field roles, its offset searched from its anchor fields, optionally over 16 scales by
// hill climbing, and its grade adjusted by the colour classes under its colour-check fields.
#include "CStatesId.h"

#include "DocumentGlobals.h"
#include "QuindleColour.h"
#include "identify/AnchorOffsets.h"

#include "CImage.h"
#include "Trace.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kScaleSteps = 16;
constexpr int kFirstScaleStep = 8; // scale 1.0
constexpr float kScaleBase = 0.8f;
constexpr float kScaleStep = 0.025f;
// The hill climb looks this many steps to either side.
constexpr int kClimbReach = 2;
// Further starts of the climb (0.85 and 1.125): with the reach of 2 around each and around 1.0, every
// step but 0.925 is graded, and that one lies within the reach of an anchor at 0.95.
constexpr int kRestartSteps[] = {2, 13};
// A graded step keeps a non-zero entry even when its grade is 0.
constexpr float kGradedZero = 0.01f;
// The lines of a field whose overlap is at least a quarter of its width, or this wide, give the mean
// character height.
constexpr int kWideOverlapPx = 64;
// Role 4: a side of the lines this far from the field's edge costs.
constexpr int kSideSlackPx = 30;
// A field that must lie inside the image and does not.
constexpr double kOutsideImageCost = 50000.0;
// Mean strength of a field's lines above which ink in an empty field counts as full, and at or above
// which ink in a role-3 field counts as covered.
constexpr float kStrongInk = 50.0f;
constexpr float kInkStrength = 25.0f;
// Scaled colour matches on the regions' card images (regions 0 to 6) rescale by the image size.
constexpr int kLastCardRegion = 6;
constexpr int kRefWidthTolerancePx = 2;

float stepScale(int s) {
    return kScaleBase + kScaleStep * static_cast<float>(s);
}

int baseFieldOf(const STATE_INFO& t) {
    return static_cast<int>((t.Flags >> 10) & 0x3F);
}

const wchar_t* baseFieldName(const STATE_INFO& t, int base) {
    return base < usedFields(t) && t.Fields[base].Name ? t.Fields[base].Name : nullptr;
}

// The line may anchor the field: a special-kind line only a field whose second flag word has bit 0 or
// 1, any other line only a field without bit 1.
bool mayAnchor(const CHAIN_INFO& c, const FIELD_INFO& f) {
    if (c.ChainFlags & kLineSpecialKind)
        return (f.Flags2 & 0x3) != 0;
    return (f.Flags2 & 0x2) == 0;
}

// Expected colours of a colour-check field (second flag word bits 12 to 15), in the order asked for.
struct ExpectedColour {
    UINT16 bit;
    int colourClass;
};
constexpr ExpectedColour kExpected[] = {{0x1000, eRED}, {0x2000, eGREEN}, {0x4000, eBLUE}, {0x8000, eYELLOW}};

} // namespace

float CStatesId::ColourFitQuality(int dx, int dy, STATE_INFO* tpl, int side, bool widthPenalty) {
    if (!tpl)
        return 0.0f;
    double total = 0.0, covered = 0.0;
    const int imgW = mainContours.imgWidth, imgH = mainContours.imgHeight;
    for (int i = 0; i < usedFields(*tpl); ++i) {
        const FIELD_INFO& fi = tpl->Fields[i];
        if (!fieldOnAnyPlane(fi))
            continue;
        const FieldBox f = fieldAt(fi, dx, dy);
        const int W = f.width(), H = f.height();
        const double A = static_cast<double>(f.area());

        bool haveBest = false, linesFound = false;
        double v = 0.0;
        float u = 0.0f;
        int minLeft = 100000, maxRight = 0;
        for (int p = 0; p < kMatcherPlanes; ++p) {
            if (!fi.PlaneEnable[p])
                continue;
            const PlaneLines pl = planeLines(p);
            m_split.Clear();
            int pMinLeft = 100000, pMaxRight = 0, nFed = 0;
            double heightSum = 0.0;
            for (int j = 0; j < pl.count; ++j) {
                const CHAIN_INFO& c = pl.lines[j];
                if (!lineCounts(c))
                    continue;
                if (c.Left > f.r || c.Right < f.l || c.Top > f.b || c.Bottom < f.t)
                    continue;
                const int twiceMid = c.Top + c.Bottom;
                if (twiceMid <= 2 * f.t || twiceMid >= 2 * f.b)
                    continue;
                const int ol = std::max<int>(c.Left, f.l), or_ = std::min<int>(c.Right, f.r);
                m_split.Add(0, ol, std::max<int>(c.Top, f.t), or_, std::min<int>(c.Bottom, f.b), c.GradAv);
                if (or_ - ol + 1 >= W / 4 || or_ - ol + 1 >= kWideOverlapPx) {
                    heightSum += c.LineBottom - c.LineTop;
                    ++nFed;
                }
                pMinLeft = std::min<int>(pMinLeft, c.Left);
                pMaxRight = std::max<int>(pMaxRight, c.Right);
            }
            double value = 0.0;
            if (nFed > 0) {
                const double m = heightSum / nFed + 1.0;
                value = static_cast<double>(m_split.UnionArea()) * (m > H ? H / m : 1.0);
            }
            const bool anyLine = m_split.Count() > 0;
            if (anyLine && side == 0 && pMinLeft > f.l)
                value -= static_cast<double>(pMinLeft - f.l) * H;
            if (anyLine && side == 2 && pMaxRight < f.r)
                value -= static_cast<double>(f.r - pMaxRight) * H;
            if (!haveBest || value > v) {
                haveBest = true;
                v = value;
                u = m_split.MeanOfUpperValues();
                minLeft = pMinLeft;
                maxRight = pMaxRight;
                linesFound = anyLine;
            }
        }
        v = std::min(v, A);
        if (widthPenalty && linesFound && maxRight - minLeft + 1 > W)
            v *= static_cast<double>(W) / (maxRight - minLeft + 1);

        switch (fieldRole(fi)) {
        case 0:
            if (!((fi.Flags & 0x10) && v == 0.0))
                total += A;
            covered += v;
            break;
        case 1:
        case 2:
            if (v > 0.0 && u > kStrongInk)
                v = A;
            covered -= fieldRole(fi) == 1 ? v : 50.0 * v;
            break;
        case 3:
            if (v < static_cast<double>(f.area() / 32)) {
                total += 10.0 * A;
            } else {
                total += A;
                if (u >= kInkStrength)
                    covered += v;
                else
                    covered -= 10.0 * A;
            }
            break;
        case 4: {
            total += A;
            double cost = 0.0;
            if (linesFound) {
                if (std::abs(minLeft - f.l) > kSideSlackPx)
                    cost += 10.0 * std::abs(minLeft - f.l) * (H - 1);
                if (std::abs(maxRight - f.r) > kSideSlackPx)
                    cost += 10.0 * std::abs(maxRight - f.r) * (H - 1);
            }
            covered += v - cost;
            break;
        }
        case 5:
            total += A;
            covered += v;
            if (linesFound && minLeft < f.l)
                covered -= static_cast<double>(f.l - minLeft) * (H - 1);
            if (linesFound && maxRight > f.r)
                covered -= static_cast<double>(maxRight - f.r) * (H - 1);
            break;
        default:
            break;
        }
        if (fi.Flags & 0x8) {
            const int twiceMidX = f.l + f.r;
            if (twiceMidX < 0 || twiceMidX > 2 * imgW || f.t < 0 || f.b > imgH)
                covered -= kOutsideImageCost;
        }
    }
    return total != 0.0 ? static_cast<float>(covered / total) : 0.0f;
}

float CStatesId::ColourOffsetSearch(int /*t*/, STATE_INFO* tpl, int* dx, int* dy, int side,
                                    bool widthPenalty) {
    AnchorOffset best;
    if (tpl) {
        best = bestAnchorOffset(
            *tpl, [](const FIELD_INFO& f, int p) { return f.PlaneEnable[p] != 0; }, mayAnchor,
            [&](int ox, int oy) { return ColourFitQuality(ox, oy, tpl, side, widthPenalty); });
        storeBaseField(tpl, best.found ? best.field : kNoBaseField);
    }
    if (dx)
        *dx = best.dx;
    if (dy)
        *dy = best.dy;
    return best.fit;
}

float CStatesId::ScaledColourOffsetSearch(int t, STATE_INFO* tpl, int* dx, int* dy, float sx, float sy,
                                          int side, bool widthPenalty) {
    if (!tpl)
        return ColourOffsetSearch(t, nullptr, dx, dy, side, widthPenalty);
    m_scaledCopy = *tpl;
    scaleFieldRects(m_scaledCopy, sx, sy);
    const float q = ColourOffsetSearch(t, &m_scaledCopy, dx, dy, side, widthPenalty);
    storeBaseField(tpl, baseFieldOf(m_scaledCopy));
    return q;
}

void CStatesId::ColourCheck(CImage* image, int dx, int dy, STATE_INFO* tpl, float* grade, float sx,
                            float sy) {
    if (!image || !tpl || !grade)
        return;
    Init_BasicColorClasses_LUT();
    UINT32 counts[eNCOLORS] = {};
    bool anyCheckField = false;
    UINT16 asked = 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    for (int i = 0; i < usedFields(*tpl); ++i) {
        const FIELD_INFO& f = tpl->Fields[i];
        if (fieldRole(f) != 7)
            continue;
        anyCheckField = true;
        asked |= f.Flags2 & 0xF000;
        RECT r{std::max(scaledCoord(f.Left, sx) + dx, 0), std::max(scaledCoord(f.Top, sy) + dy, 0),
               std::min(scaledCoord(f.Right, sx) + dx, w - 1),
               std::min(scaledCoord(f.Bottom, sy) + dy, h - 1)};
        if (r.left <= r.right && r.top <= r.bottom)
            ColorClasses_Histogram_Aoi(*image, &r, counts);
    }
    if (!anyCheckField)
        return;
    int expected = -1;
    for (const ExpectedColour& e : kExpected)
        if (asked & e.bit) {
            expected = e.colourClass;
            break;
        }
    if (expected >= 0) {
        const int dominant = Get_Dominant_ColorClass(counts);
        if (dominant == expected)
            *grade += 0.1f;
        else if (dominant != eWHITE)
            *grade -= 0.1f;
    }
    if (*grade < 0.0f)
        *grade = 0.0f;
}

int CStatesId::MatchColorTemplate(int side, bool widthPenalty, float threshold, bool useSubset,
                                  CImage* image) {
    m_quality = 0.0f;
    m_selected = -1;
    Init_BasicColorClasses_LUT();
    int best = -1;
    float bestQ = 0.0f;
    for (int t = 0; t < m_nTemplates; ++t) {
        if (useSubset && !inSubset(t))
            continue;
        STATE_INFO& tpl = m_pTemplates[t];
        int dx = 0, dy = 0;
        float q = std::min(ColourOffsetSearch(t, &tpl, &dx, &dy, side, widthPenalty), 1.0f);
        ColourCheck(image, dx, dy, &tpl, &q, 1.0f, 1.0f);
        m_grade[t][0] = q;
        m_gradeDx[t][0] = static_cast<float>(dx);
        m_gradeDy[t][0] = static_cast<float>(dy);
        const int base = baseFieldOf(tpl);
        if (const wchar_t* name = baseFieldName(tpl, base))
            Trace(L"Match 5 Template #%2d: Q=%8.4f  delX=%4d   delY=%4d   baseFld=%4d / %s\n", t + 1, q, dx,
                  dy, base, name);
        else
            Trace("Match 5 Template #%2d: Q=%8.4f  delX=%4d   delY=%4d   baseFld=%4d / XXXXXXX\n", t + 1, q,
                  dx, dy, base);
        if (best < 0 || q > bestQ) {
            best = t;
            bestQ = q;
        }
    }
    if (best < 0) {
        Trace("Best color Template = %1d: delX=%4d delY=%4d\n", 1, 0, 0);
        return -1;
    }
    const int bdx = static_cast<int>(m_gradeDx[best][0]), bdy = static_cast<int>(m_gradeDy[best][0]);
    Trace("Best color Template = %1d: delX=%4d delY=%4d\n", best + 1, bdx, bdy);
    if (!(bestQ > threshold))
        return -1;
    m_quality = bestQ;
    m_dx = bdx;
    m_dy = bdy;
    selectTemplate(best);
    return best;
}

int CStatesId::MatchColorTemplateScaled(int side, bool widthPenalty, float threshold, bool useSubset,
                                        CImage* image) {
    m_quality = 0.0f;
    m_selected = -1;
    Init_BasicColorClasses_LUT();
    int best = -1, bestDx = 0, bestDy = 0;
    float bestQ = 0.0f, bestScale = 1.0f;
    int tie[2] = {-1, -1};
    for (int t = 0; t < m_nTemplates; ++t) {
        if (useSubset && !inSubset(t))
            continue;
        STATE_INFO& tpl = m_pTemplates[t];
        float table[kScaleSteps] = {};
        auto grade = [&](int s) {
            const float sc = stepScale(s);
            int dx = 0, dy = 0;
            const float q =
                std::min(ScaledColourOffsetSearch(t, &tpl, &dx, &dy, sc, sc, side, widthPenalty), 1.0f);
            m_grade[t][0] = q;
            m_gradeDx[t][0] = static_cast<float>(dx);
            m_gradeDy[t][0] = static_cast<float>(dy);
            const int base = baseFieldOf(tpl);
            if (const wchar_t* name = baseFieldName(tpl, base))
                Trace(L"Scale:%5.3f  Template #%2d: Q=%8.4f  delX=%4d   delY=%4d   baseFld=%4d / %s\n", sc,
                      t + 1, q, dx, dy, base, name);
            else
                Trace("Scale:%5.3f  Template #%2d: Q=%8.4f  delX=%4d   delY=%4d   baseFld=%4d / XXXXXXX\n",
                      sc, t + 1, q, dx, dy, base);
            table[s] = q != 0.0f ? q : kGradedZero;
            if (q > bestQ) {
                best = t;
                bestQ = q;
                bestDx = dx;
                bestDy = dy;
                bestScale = sc;
                tie[0] = tie[1] = -1;
            } else if (q == bestQ && q > 0.0f && dx == bestDx && dy == bestDy && sc == bestScale &&
                       t != best) {
                tie[0] = best;
                tie[1] = t;
            }
        };
        // Steps at distance 0, 1, 2 from the current one, the lower side first at each distance.
        static constexpr int kLook[] = {0, -1, 1, -2, 2};
        static_assert(sizeof(kLook) / sizeof(kLook[0]) == 2 * kClimbReach + 1, "look at both sides");
        auto climb = [&](int cur) {
            for (;;) {
                bool graded = false;
                for (int d : kLook) {
                    const int s = cur + d;
                    if (s >= 0 && s < kScaleSteps && table[s] == 0.0f) {
                        grade(s);
                        graded = true;
                        break;
                    }
                }
                if (graded)
                    continue;
                int next = -1;
                for (int d : kLook) {
                    const int s = cur + d;
                    if (s >= 0 && s < kScaleSteps && table[s] > table[cur]) {
                        next = s;
                        break;
                    }
                }
                if (next < 0)
                    return;
                cur = next;
            }
        };
        // An offset is only proposed by a line within about 5 % of its anchor field's width, so the fit of
        // a card scaled by more than that is flat (or a chance fit of other lines) around 1.0, and a climb
        // from 1.0 alone stops short of it: the climb also starts from two steps whose reach covers the
        // rest of the range.
        climb(kFirstScaleStep);
        for (const int start : kRestartSteps)
            if (table[start] == 0.0f)
                climb(start);
    }
    if (tie[0] >= 0) {
        const float tiedQ = bestQ;
        for (int k : tie) {
            float g = tiedQ;
            ColourCheck(image, bestDx, bestDy, &m_pTemplates[k], &g, bestScale, bestScale);
            if (g > bestQ) {
                best = k;
                bestQ = g;
            }
        }
    }
    Trace("Match 4 Best color Template = %1d Q=%8.5f: delX=%4d delY=%4d scaleX=%.2f scaleY=%.2f\n", best + 1,
          bestQ, bestDx, bestDy, bestScale, bestScale);
    if (best < 0 || !(bestQ > threshold))
        return -1;

    m_scaleX = m_scaleY = bestScale;
    m_dx = bestDx;
    m_dy = bestDy;
    STATE_INFO& chosen = m_pTemplates[best];
    const int refWidth = chosen.RefWidth != 0 ? chosen.RefWidth : 1009;
    // Fields that RescaleTemplates already brought to the image's size are not scaled by it again.
    if (image && g_docGroup >= 0 && g_docGroup <= kLastCardRegion && !m_rescaled[best] &&
        std::abs(image->GetWidth() - refWidth) > kRefWidthTolerancePx) {
        const float bySize = static_cast<float>(std::max(image->GetWidth(), image->GetHeight())) / refWidth;
        m_scaleX *= bySize;
        m_scaleY *= bySize;
    }
    m_quality = bestQ;
    if (m_scaleX != 1.0f || m_scaleY != 1.0f)
        scaleFieldRects(chosen, m_scaleX, m_scaleY);
    selectTemplate(best);
    return best;
}
