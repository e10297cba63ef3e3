// The last steps of frame detection: the chosen side lines become border lines owned by the detector,
// each gets a crop position in image pixels (its distance from the image centre, which a turn about the
// centre keeps), one line per side is chosen, the image is turned by the frame's angle and cropped to
// the frame grown to the card's size, and angle and rectangle are kept in the result slot for a later
// re-apply to another image of the same card.
#include "frame/CFrameDetection.h"

#include "CContours.h"
#include "frame/FrameDumps.h"

#include "CStopWatch.h"
#include "GvkMisc.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// Colour of the chosen border lines in the frame dump (an 8-bit image takes its low byte less the side).
constexpr DWORD kFrameColour = 0xAFAF00;

constexpr float kRadToDeg = 57.29578f;
constexpr float kPositionTolerance = 0.3f;
constexpr float kPositionToleranceBig = 0.2f;
// Border lines at the bottom and right get this many pixels more, the card's edge lying past the last
// reduced pixel that saw it.
constexpr float kFarSideExtra = 8.0f;
// The crop keeps this many pixels around the frame.
constexpr int kCropMargin = 5;
// An ID-1 card at 300 DPI is about this high once cropped; a crop further off is no ID-1 card.
constexpr int kCardCropHeight = 675;
constexpr int kCardCropSlack = 20;
// A turn that moves the image's side edges by less than this (pixels) is not worth the resampling.
constexpr float kMinTurnShift = 1.5f;

// Signed angle of a line, the sense of CImage::Rotate: a horizontal line falling to the right (A > 0)
// is turned counter-clockwise by atan(A) to level it; for a vertical line the sense is reversed.
float lineAngle(float A, bool vertical) {
    const float a = std::atan(A) * kRadToDeg;
    return vertical ? -a : a;
}

// Crop position of a line (image pixels) seen from the image centre (cx, cy): the centre's coordinate
// across the line plus its signed distance to the line, positive when the foot of the perpendicular lies
// right of (below) the centre. A turn about the centre keeps it, so it holds after the rotation.
float cropPosition(const CBorderLine& l, float cx, float cy) {
    const float n = std::sqrt(1.0f + l.A * l.A);
    if (l.orientation != CBorderLine::kHorizontal)
        return cx + (l.A * cy + l.B - cx) / n; // x = A y + B
    return cy + (l.A * cx + l.B - cy) / n;     // y = A x + B
}

} // namespace

void CFrameDetection::MakeBorderLines(CContours& store) {
    const CVector<TABLE_LINE>& lines = store.tableLines[kFrameBuffer];
    const int small = std::min(m_reducedW, m_reducedH), large = std::max(m_reducedW, m_reducedH);
    const INT32 big = small > 550 && large >= 751 ? 1 : 0;
    for (int i = 0; i < lines.count; ++i) {
        for (int side = 0; side < 4; ++side) {
            if (m_best[side] != i)
                continue;
            const TABLE_LINE& l = lines[i];
            auto* b = new CBorderLine;
            b->side = side;
            b->orientation = isVerticalSide(side) ? CBorderLine::kVertical : CBorderLine::kHorizontal;
            b->rejected = 0;
            b->valid = 1;
            b->start.x = l.X1, b->start.y = l.Y1;
            b->end.x = l.X2, b->end.y = l.Y2;
            b->A = l.Slope;
            b->B = l.Intercept;
            b->big = big;
            b->length = std::hypot(b->end.x - b->start.x, b->end.y - b->start.y);
            b->strength = b->length * l.AvGrad / 100.0f;
            b->angle = lineAngle(l.Slope, isVerticalSide(side));
            b->VoteOrientation();
            m_borderLines.Add(b);
        }
    }
}

bool CFrameDetection::ComputeCropPositions(int scale, int w, int h) {
    CStopWatch watch;
    watch.Start();
    const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (int i = 0; i < m_borderLines.count; ++i) {
        CBorderLine& l = *m_borderLines[i];
        if (!l.valid)
            continue;
        l.B *= static_cast<float>(scale);
        if (l.rejected)
            continue;
        l.position = cropPosition(l, cx, cy);
        const float tol = l.big ? kPositionToleranceBig : kPositionTolerance;
        // A far side (right, bottom) within the near part of the image, or a near side beyond the far
        // part, is rejected unless the frame has the card's size; a far side's position gains 8 pixels.
        const float size = l.side == kSideLeft || l.side == kSideRight ? fw : fh;
        if (l.side == kSideRight || l.side == kSideBottom) {
            if (!m_fitsCard && size * tol > l.position)
                l.rejected = 1;
            else
                l.position = std::min(l.position, size) + kFarSideExtra;
        } else if (l.side == kSideLeft || l.side == kSideTop) {
            if (!m_fitsCard && l.position > (1.0f - tol) * size)
                l.rejected = 1;
            // A rejected left line keeps its position; a top line is clamped in any case.
            if (!l.rejected || l.side == kSideTop)
                l.position = std::max(l.position, 0.0f);
        }
    }
    if (m_debug)
        Trace("CalcCrop Time %8.3f\n", static_cast<double>(watch.ElapsedMicro()) / 1000.0);
    return m_borderLines.count > 0;
}

bool CFrameDetection::ChooseBorderLines() {
    bool any = false;
    for (int side = 0; side < 4; ++side) {
        m_chosen[side] = -1;
        float best = 0.0f;
        for (int i = 0; i < m_borderLines.count; ++i) {
            const CBorderLine& l = *m_borderLines[i];
            if (l.valid && !l.rejected && l.side == side && l.strength > best) {
                best = l.strength;
                m_chosen[side] = i;
            }
        }
        any = any || m_chosen[side] >= 0;
    }
    return any;
}

bool CFrameDetection::RotateToFrame(CImage& image) {
    if (m_borderLines.count == 0)
        return false;
    const int slot = m_slot == 1 ? 1 : 0;
    float angle = 0.0f;
    if (m_detect) {
        float sideStrength[4] = {}, sideAngle[4] = {};
        int sides = 0;
        const CBorderLine* strongest = nullptr;
        for (int side = 0; side < 4; ++side) {
            const CBorderLine* best = nullptr;
            for (int i = 0; i < m_borderLines.count; ++i) {
                const CBorderLine& l = *m_borderLines[i];
                if (l.valid && !l.rejected && l.side == side && l.strength > 0.0f &&
                    (!best || l.strength > best->strength))
                    best = &l;
            }
            if (!best)
                continue;
            ++sides;
            sideStrength[side] = best->strength;
            sideAngle[side] = best->angle;
            if (!strongest || best->strength > strongest->strength)
                strongest = best;
        }
        if (!strongest)
            return false;
        bool useStrongest = sides < 3;
        if (!useStrongest) {
            float weighted = 0.0f, total = 0.0f;
            for (int side = 0; side < 4; ++side) {
                weighted += sideStrength[side] * sideAngle[side];
                total += sideStrength[side];
            }
            angle = weighted / total;
            useStrongest = angle == -90.0f;
        }
        if (useStrongest)
            angle = lineAngle(strongest->A, strongest->orientation != CBorderLine::kHorizontal);
    } else {
        angle = m_angle[slot];
    }
    Trace("FrameDetection rot Angle = %7.2f\n", static_cast<double>(angle));
    const float shift = std::fabs(std::tan(angle / kRadToDeg) * static_cast<float>(image.GetWidth())) / 2.0f;
    if (shift > kMinTurnShift)
        image.Rotate(angle, m_type == 0 ? 16 : 255, 1.0f);
    m_angle[slot] = angle;
    return true;
}

void CFrameDetection::DrawBorderLine(const CBorderLine& line, CImage& image, DWORD colour) {
    if (!line.valid)
        return;
    const int bits = image.GetBitCount();
    if (bits != 8 && bits != 24)
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    auto put = [&](int x, int y) {
        BYTE* p = image.GetPtrXY(x, y);
        if (!p)
            return;
        if (bits == 8) {
            p[0] = static_cast<BYTE>((colour - static_cast<DWORD>(line.side)) & 0xFF);
        } else {
            p[0] = static_cast<BYTE>(colour & 0xFF);
            p[1] = static_cast<BYTE>((colour >> 8) & 0xFF);
            p[2] = static_cast<BYTE>((colour >> 16) & 0xFF);
        }
    };
    if (line.orientation == CBorderLine::kHorizontal) {
        for (int x = 0; x < w; ++x) {
            const int y = gvkmisc::round(line.A * static_cast<float>(x) + line.B);
            if (y >= 1 && y < h)
                put(x, y);
        }
    } else {
        for (int y = 0; y < h; ++y) {
            const int x = gvkmisc::round(line.A * static_cast<float>(y) + line.B);
            if (x >= 1 && x < w)
                put(x, y);
        }
    }
}

void CFrameDetection::growToExpected(RECT& r, int width, int height, int W, int H, float expW, float expH,
                                     int scale) const {
    // One axis: lo and hi the rectangle's ends, room toward the margins, size the axis' image size; the
    // first test on lo is lo > 3 horizontally and lo >= 3 vertically.
    auto grow = [](LONG& lo, LONG& hi, int have, float expected, int marginLo, int marginHi, int size,
                   bool loInclusive) {
        if (!(expected > static_cast<float>(have)))
            return;
        int need = static_cast<int>(expected - static_cast<float>(have) + 0.5f);
        int roomLo = std::max<int>(lo - marginLo, 0), roomHi = std::max<int>(marginHi - hi, 0);
        while (need > 0 && (roomLo > 0 || roomHi > 0)) {
            if (roomLo > 0) {
                --lo, --roomLo, --need;
                if (need == 0)
                    break;
            }
            if (roomHi > 0)
                ++hi, --roomHi, --need;
        }
        if (need > 0) {
            if (hi < size - 3) {
                if (loInclusive ? lo >= 3 : lo > 3) {
                    const int half = need / 2;
                    if (lo < half) {
                        hi += need - lo;
                        lo = 0;
                    } else {
                        lo -= half;
                        hi += half;
                    }
                } else {
                    hi += need;
                }
            } else {
                lo -= need;
            }
        }
        lo = std::max<LONG>(lo, 0);
        if (hi >= size)
            hi = size - 1;
    };
    grow(r.left, r.right, width, expW, m_marginL * scale, m_marginR * scale, W, false);
    grow(r.top, r.bottom, height, expH, m_marginT * scale, m_marginB * scale, H, true);
}

int CFrameDetection::CropToFrame(CImage& image, int scale, bool trim) {
    if (m_borderLines.count == 0)
        return 0;
    const int slot = m_slot == 1 ? 1 : 0;
    const int W = image.GetWidth(), H = image.GetHeight();
    RECT r{0, 0, W, H};
    if (m_detect) {
        for (int side = 0; side < 4; ++side) {
            const int i = m_chosen[side];
            if (i < 0 || i >= m_borderLines.count)
                continue;
            const LONG pos = gvkmisc::round(m_borderLines[i]->position);
            (side == kSideLeft    ? r.left
             : side == kSideTop   ? r.top
             : side == kSideRight ? r.right
                                  : r.bottom) = pos;
        }
        r.left = std::max<LONG>(r.left - kCropMargin, 0);
        r.top = std::max<LONG>(r.top - kCropMargin, 0);
        r.right = std::min<LONG>(r.right + kCropMargin, W);
        r.bottom = std::min<LONG>(r.bottom + kCropMargin, H);
        const int width = r.right - r.left + 1, height = r.bottom - r.top + 1;
        const bool landscape = m_tightLandscape || (!m_tightPortrait && width > height);
        const float expW = landscape ? m_cardW + 12.0f : m_cardH + 8.0f;
        const float expH = landscape ? m_cardH + 8.0f : m_cardW + 12.0f;
        growToExpected(r, width, height, W, H, expW, expH, scale);
        if (trim && m_tightLandscape) {
            // The trimmed scanner's bed shows a strip below the card: a crop of about a card's height
            // lying low loses its bottom rows, taller ones more.
            const int hh = r.bottom - r.top;
            if (hh >= 656 && hh <= 685 && r.bottom >= 701 && r.bottom <= 799 && r.top >= 41 && r.top <= 94)
                r.bottom -= 10;
            if (hh >= 750)
                r.bottom -= 100;
            else if (hh >= 690)
                r.bottom -= 40;
            r.top += 10;
        }
        m_rect[slot] = r;
        m_detectSize[slot][0] = W;
        m_detectSize[slot][1] = H;
    } else {
        const int storedW = m_detectSize[slot][0], storedH = m_detectSize[slot][1];
        // A slot that never held a detection has no rectangle to scale.
        if (storedW <= 0 || storedH <= 0)
            return 0;
        r = m_rect[slot];
        if (W != storedW) {
            const double fx = static_cast<double>(W) / storedW, fy = static_cast<double>(H) / storedH;
            r.left = static_cast<LONG>(r.left * fx), r.right = static_cast<LONG>(r.right * fx);
            r.top = static_cast<LONG>(r.top * fy), r.bottom = static_cast<LONG>(r.bottom * fy);
        }
    }
    image.Crop(r, 255);

    const RECT& s = m_rect[slot];
    const int n = (s.top != 0) + (s.left != 0) + (s.bottom != H) + (s.right != W);
    Trace("FrameDet-Crop: [%4d,%4d - %4d,%4d]\n", static_cast<int>(s.left), static_cast<int>(s.top),
          static_cast<int>(s.right), static_cast<int>(s.bottom));
    return std::abs(s.bottom - s.top - kCardCropHeight) > kCardCropSlack ? 0 : n;
}

int CFrameDetection::ReapplyStoredFrame(CImage& image, bool trim) {
    const int slot = m_slot == 1 ? 1 : 0;
    if (m_detectSize[slot][0] <= 0 || m_detectSize[slot][1] <= 0 || m_borderLines.count == 0)
        return 0;
    RotateToFrame(image);
    CropToFrame(image, 8, trim);
    return 1;
}

void CFrameDetection::EndFrameSearch(CImage& image, FrameDumps& dumps, int elapsedMicro) {
    if (dumps.on()) {
        for (int side = 0; side < 4; ++side)
            if (m_chosen[side] >= 0)
                DrawBorderLine(*m_borderLines[m_chosen[side]], image, kFrameColour);
        dumps.write(image, L"Frame");
    }
    m_timeMs = static_cast<float>(elapsedMicro) / 1000.0f;
    Trace("FrameDetection Time %8.3f\n", static_cast<double>(m_timeMs));
}
