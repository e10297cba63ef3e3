// The glyph-shape tests of Latin text on Thai documents: row profiles of a glyph box (first ink column,
// last ink column, ink count) read through their hills and valleys, column counts of bands of the box,
// and two tests on the light gaps and red ink edges of the field's colour image.
#include "CThaiFunctions.h"

#include "imaging/binarise/HillsValleys.h"
#include "ocr/GlyphProfiles.h"

#include "CImage.h"
#include "CMat.h"
#include "GvkMisc.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kHill = 3;
constexpr int kValley = 4;

// Reads of a 24-bit colour image; a pixel outside it, and every pixel of an image of another depth,
// reads as paper (255 in each channel).
class ColourPixels {
public:
    explicit ColourPixels(const CImage& image) : m_rows(image) {
        if (m_rows.bits() == 24 && m_rows.height() > 0)
            m_width = m_rows.width(), m_height = m_rows.height();
    }
    bool usable() const { return m_height > 0; }
    bool inside(int x, int y) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_height);
    }
    bool rowInside(int y) const { return static_cast<unsigned>(y) < static_cast<unsigned>(m_height); }
    // The third byte of the pixel (blue, green, red order).
    int red(int x, int y) const { return inside(x, y) ? m_rows[y][3 * x + 2] : 255; }
    // The sum of the three channels.
    int brightness(int x, int y) const {
        if (!inside(x, y))
            return 3 * 255;
        const BYTE* p = m_rows[y] + 3 * x;
        return p[0] + p[1] + p[2];
    }

private:
    quindle::imaging::RowTable<const BYTE> m_rows;
    int m_width = 0, m_height = 0;
};

// The colour image is centred on the grey one: colour column = grey column - dx, row = grey row - dy.
void colourOffset(const CImage& grey, const CImage& colour, int& dx, int& dy) {
    dx = (grey.GetWidth() - colour.GetWidth()) / 2;
    dy = (grey.GetHeight() - colour.GetHeight()) / 2;
}

int centreOf(const ST_HILL_VALLY& r) {
    return (r.first + r.last) / 2;
}

// The record of kind with the smallest (largest) value among recs[from .. to - 1] that pred accepts,
// the first one on ties; -1 when there is none.
template <typename Value, typename Pred>
int findExtreme(const ST_HILL_VALLY* recs, int from, int to, int kind, bool largest, Value value, Pred pred) {
    int best = -1;
    for (int k = std::max(from, 0); k < to; ++k) {
        const ST_HILL_VALLY& r = recs[k];
        if (r.kind != kind || !pred(r))
            continue;
        if (best < 0 || (largest ? value(r) > value(recs[best]) : value(r) < value(recs[best])))
            best = k;
    }
    return best;
}

float levelF(const ST_HILL_VALLY& r) {
    return r.fLevel;
}
int levelI(const ST_HILL_VALLY& r) {
    return r.level;
}
int depthI(const ST_HILL_VALLY& r) {
    return r.depth;
}

bool isInk(const GlyphPixels& px, int x, int y) {
    return px.at(x, y) < kDarkGrey;
}

// Ink per column x = 0 .. w - 1 of columns left + x over rows y0 .. y1 - 1.
std::vector<int> columnInk(const GlyphPixels& px, int left, int w, int y0, int y1) {
    std::vector<int> cols(static_cast<size_t>(std::max(w, 0)), 0);
    for (int y = y0; y < y1; ++y) {
        if (y < 0 || y >= px.height())
            continue;
        for (int x = 0; x < w; ++x)
            cols[x] += isInk(px, left + x, y);
    }
    return cols;
}

// The first inked column (w when none) and the last, searched from w - 1 down to 1 (0 when none).
void inkSpan(const std::vector<int>& cols, int& f, int& g) {
    const int w = static_cast<int>(cols.size());
    f = w;
    for (int x = 0; x < w; ++x)
        if (cols[x] > 0) {
            f = x;
            break;
        }
    g = 0;
    for (int x = w - 1; x >= 1; --x)
        if (cols[x] > 0) {
            g = x;
            break;
        }
}

int emptyColumns(const std::vector<int>& cols, int from, int to) {
    int e = 0;
    for (int x = std::max(from, 0); x < to && x < static_cast<int>(cols.size()); ++x)
        e += cols[x] == 0;
    return e;
}

// Hills and valleys of an int profile of n values, into recs (resized to hold them). The tests analyse a
// few profiles per glyph, so they call the analyser's function without building its line tables.
int intHills(const std::vector<int>& profile, int n, int row, std::vector<ST_HILL_VALLY>& recs) {
    recs.assign(static_cast<size_t>(std::max(n, 0)) + 1, ST_HILL_VALLY{});
    if (n < 1)
        return 0;
    return quindle::binarise::fillHillsValleys(profile.data(), row, recs.data(), 1, n);
}

// Fills the row function f (one entry per row) from the recorded rows: a recorded row takes its own
// value, the rows between it and the recorded row before take fill(row, record row). The rows before the
// first record are filled the same way from row 0 on. Returns the last recorded row (0 without one).
template <typename Own, typename Fill>
int fillRowFunction(std::vector<int>& f, const std::vector<char>& recorded, Own own, Fill fill) {
    int previous = -1, last = 0;
    for (int i = 0; i < static_cast<int>(recorded.size()); ++i) {
        if (!recorded[i])
            continue;
        f[i] = own(i);
        for (int k = previous + 1; k < i; ++k)
            f[k] = fill(k, i);
        previous = i;
        last = i;
    }
    return last;
}

} // namespace

CThaiFunctions::CThaiFunctions() = default;
CThaiFunctions::CThaiFunctions(const CThaiFunctions& other) = default;
CThaiFunctions& CThaiFunctions::operator=(const CThaiFunctions& other) = default;
CThaiFunctions::~CThaiFunctions() = default;

void CThaiFunctions::releaseProfiles() {
    m_WidthHills = {};
    m_LeftHills = {};
    m_RightHills = {};
    m_LeftProfile = {};
    m_RightProfile = {};
    m_WidthProfile = {};
    m_nWidthHills = m_nLeftHills = m_nRightHills = 0;
}

void CThaiFunctions::CheckTopBotGliph(CImage& img, int left, int right, int& top, int& bottom) {
    if (left >= right)
        return;
    const GlyphPixels px(img);
    const int h = px.height();
    auto sharedInk = [&](int y, int y2) {
        int c = 0;
        for (int x = left; x < right; ++x)
            c += isInk(px, x, y) && isInk(px, x, y2);
        return c;
    };
    for (int y = top - 1; y >= 1; --y) {
        if (sharedInk(y, y + 1) < 2)
            break;
        top = y;
    }
    for (int y = bottom + 1; y < h - 1; ++y) {
        if (sharedInk(y, y - 1) < 2)
            break;
        bottom = y;
    }
}

void CThaiFunctions::Find_Y_Histograms_And_LocateMinMax(CImage& img) {
    releaseProfiles();
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    if (W < 1 || H < 1)
        return;
    const GlyphPixels px(img);
    std::vector<int> first(H, -1), last(H, -1), count(H, 0);
    for (int r = 0; r < H; ++r)
        for (int x = 0; x < W; ++x)
            if (isInk(px, m_nLeft + x, m_nTop + r)) {
                if (first[r] < 0)
                    first[r] = x;
                last[r] = x;
                ++count[r];
            }

    // The edge an empty row stands at: the middle of the last inked row of the upper half (from row 2),
    // then of the row before it as the rows are smoothed.
    float m = -1.0f;
    for (int r = 2; r < H / 2; ++r)
        if (count[r] > 0)
            m = 0.5f * static_cast<float>(first[r] + last[r]);

    m_LeftProfile.assign(H, 0.0f);
    m_RightProfile.assign(H, 0.0f);
    m_WidthProfile.assign(H, 0.0f);
    m_LeftProfile[0] = m_RightProfile[0] = m;
    for (int r = 1; r <= H - 2; ++r) {
        if (count[r] == 0) {
            m_LeftProfile[r] = m_RightProfile[r] = m;
            continue;
        }
        float sl = 0, sr = 0, sw = 0;
        int k = 0;
        for (int rr = r - 1; rr <= r + 1; ++rr)
            if (count[rr] > 0) {
                sl += static_cast<float>(first[rr]);
                sr += static_cast<float>(last[rr]);
                sw += static_cast<float>(count[rr]);
                ++k;
            }
        m_LeftProfile[r] = sl / static_cast<float>(k);
        m_RightProfile[r] = sr / static_cast<float>(k);
        m_WidthProfile[r] = sw / static_cast<float>(k);
        m = 0.5f * (m_LeftProfile[r] + m_RightProfile[r]);
    }
    if (H >= 2) {
        m_LeftProfile[H - 1] = m_LeftProfile[H - 2];
        m_RightProfile[H - 1] = m_RightProfile[H - 2];
        m_WidthProfile[H - 1] = m_WidthProfile[H - 2];
    }

    const size_t room = static_cast<size_t>(H) + 1;
    m_WidthHills.assign(room, ST_HILL_VALLY{});
    m_LeftHills.assign(room, ST_HILL_VALLY{});
    m_RightHills.assign(room, ST_HILL_VALLY{});
    m_nWidthHills = quindle::binarise::fillHillsValleys(m_WidthProfile.data(), 0, m_WidthHills.data(), 1, H);
    m_nLeftHills = quindle::binarise::fillHillsValleys(m_LeftProfile.data(), 0, m_LeftHills.data(), 1, H);
    m_nRightHills = quindle::binarise::fillHillsValleys(m_RightProfile.data(), 0, m_RightHills.data(), 1, H);
}

void CThaiFunctions::Print_HillVallyVect(ST_HILL_VALLY* recs, int count, wchar_t* title) {
    Trace(L"%s\n", title ? title : L"");
    for (int k = 0; recs && k < count; ++k) {
        const ST_HILL_VALLY& r = recs[k];
        Trace("%s%7.1f  [%3d-%3d-%3d]\n", r.kind == kHill ? "H:" : "V:", static_cast<double>(r.fLevel),
              r.gradPos, centreOf(r), r.nextGradPos);
    }
    Trace("\n");
}

int CThaiFunctions::Build_Th_Func(int* f, int n) {
    if (!f || n <= 0)
        return 0;
    int s = 0;
    while (s < n && f[s] == 0)
        ++s;
    if (s == n)
        return 0;
    for (int k = 0; k < s; ++k)
        f[k] = f[s];
    int p = s;
    for (int q = s + 1; q < n; ++q) {
        if (f[q] == 0)
            continue;
        for (int j = 1; j < q - p; ++j)
            f[p + j] = f[p] + gvkmisc::round(static_cast<double>(j) * (f[q] - f[p]) / (q - p));
        p = q;
    }
    for (int k = p + 1; k < n; ++k)
        f[k] = f[p];
    return 1;
}

wchar_t CThaiFunctions::CheckIf_i_l_Or_t_By_Glyph(CImage& img) {
    Find_Y_Histograms_And_LocateMinMax(img);
    const int H = m_nBottom - m_nTop;
    wchar_t result = 0;
    if (m_LeftProfile.empty()) {
        releaseProfiles();
        return result;
    }
    // The lower stem's left edge: a rising count for a foot that turns right (a 't'), falling for one
    // that turns left. Rows whose r + 2 lies below the box are not counted.
    int s = 0;
    for (int r = H - H / 4; r < H - H / 16; ++r) {
        if (r - 2 < 0 || r + 2 > H - 1)
            continue;
        const float d = m_LeftProfile[r + 2] - m_LeftProfile[r - 2];
        if (d > 1.0f)
            ++s;
        else if (d < -2.0f)
            --s;
    }

    bool dotGap = false;
    for (int r = 2; r < H / 2; ++r)
        if (m_WidthProfile[r] == 0.0f)
            dotGap = true;
    if (s < 1 && dotGap) {
        releaseProfiles();
        return L'i';
    }

    const ST_HILL_VALLY* lh = m_LeftHills.data();
    if (m_nLeftHills > 2 && lh[0].kind == kValley && lh[0].nextGradPos < H - gvkmisc::round(0.8 * H)) {
        const float b = std::max(1.0f, lh[0].fLevel);
        bool stem = true;
        for (int k = 1; k < m_nLeftHills; ++k)
            if (lh[k].kind == kValley && centreOf(lh[k]) < 0.8 * H && lh[k].fLevel < 1.5f * b)
                stem = false;
        if (stem) {
            releaseProfiles();
            return L'l';
        }
    }

    const ST_HILL_VALLY* wh = m_WidthHills.data();
    const int nw = m_nWidthHills;
    const int u = findExtreme(wh, 0, nw, kValley, false, levelF,
                              [&](const ST_HILL_VALLY& r) { return centreOf(r) < H / 2; });
    const int l = findExtreme(wh, 0, nw, kValley, false, levelF,
                              [&](const ST_HILL_VALLY& r) { return centreOf(r) >= H / 2; });
    if (u >= 1 && l > u) {
        const ST_HILL_VALLY& U = wh[u];
        const ST_HILL_VALLY& L = wh[l];
        const int mIdx = findExtreme(wh, 0, nw, kHill, true, levelF, [&](const ST_HILL_VALLY& r) {
            return r.first > U.last && r.first < L.first;
        });
        const int tIdx = findExtreme(wh, 0, nw, kHill, true, levelF,
                                     [&](const ST_HILL_VALLY& r) { return r.first < U.first; });
        if (s > H / 10) {
            result = L't';
        } else if (mIdx >= 0 && tIdx >= 0 && wh[mIdx].fLevel > 0.0f) {
            const float vU = U.fLevel, vL = L.fLevel, vM = wh[mIdx].fLevel, vT = wh[tIdx].fLevel;
            const float a = std::max(2.75f, (vU + vL) * 0.2f);
            const float c = std::max(3.0f, (vU + vL) * 0.25f);
            bool go = true;
            if (vT / vM >= 1.2f)
                go = vU / vM < 0.5f && vU > 4.0f;
            if (go && vT - vU > a && vM - vU > c)
                result = L'i';
        }
    }
    releaseProfiles();
    return result;
}

bool CThaiFunctions::CheckIf_Close_d(CImage& img) {
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    const GlyphPixels px(img);
    const std::vector<int> cols = columnInk(px, m_nLeft, W, m_nBottom - H / 4, m_nBottom);
    int f = 0, g = 0;
    inkSpan(cols, f, g);
    const int e = emptyColumns(cols, f, g);
    return e <= (g - f + 1) / 4;
}

bool CThaiFunctions::CheckIf_d_or_cl(CImage& img, int pitch) {
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    if (W >= pitch || W < 1 || H < 1)
        return false;
    const GlyphPixels px(img);
    const std::vector<int> cols = columnInk(px, m_nLeft, W, m_nTop, m_nBottom);
    int f = 0, g = 0;
    inkSpan(cols, f, g);
    if (f >= g)
        return true;
    return emptyColumns(cols, f, g) < 2;
}

wchar_t CThaiFunctions::CheckIf_t_or_r(CImage& img) {
    Find_Y_Histograms_And_LocateMinMax(img);
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    auto upper = [&](const ST_HILL_VALLY& r) { return centreOf(r) < H / 2; };
    const int a = findExtreme(m_LeftHills.data(), 0, m_nLeftHills, kValley, false, levelF,
                              [&](const ST_HILL_VALLY& r) { return upper(r) && r.fLevel < W; });
    const int b = findExtreme(m_RightHills.data(), 0, m_nRightHills, kHill, true, levelF, upper);
    const int e = findExtreme(m_WidthHills.data(), 0, m_nWidthHills, kHill, true, levelF, upper);
    wchar_t result = 0;
    if (a >= 0 && b >= 0 && e >= 0 && m_WidthHills[e].fLevel > 0.8f * W && m_LeftHills[a].fLevel < 0.1f * W) {
        const float mean =
            (centreOf(m_LeftHills[a]) + centreOf(m_RightHills[b]) + centreOf(m_WidthHills[e])) / 3.0f;
        result = mean < 0.125f * H ? L'r' : L't';
    }
    releaseProfiles();
    return result;
}

wchar_t CThaiFunctions::CheckIf_h_or_k(CImage& img) {
    Find_Y_Histograms_And_LocateMinMax(img);
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    const ST_HILL_VALLY* rh = m_RightHills.data();
    const int n = m_nRightHills;
    const int l = findExtreme(rh, 0, n, kHill, true, levelF, [&](const ST_HILL_VALLY& r) {
        return r.fLevel > 0.7f * W && centreOf(r) >= 3 * H / 4;
    });
    const int u = findExtreme(rh, 0, n, kHill, true, levelF, [&](const ST_HILL_VALLY& r) {
        return r.fLevel > 0.7f * W && centreOf(r) < 3 * H / 4;
    });
    wchar_t result = 0;
    if (l >= 0 && u >= 0 && u < l) {
        const int v = findExtreme(rh, u, l, kValley, false, levelF,
                                  [&](const ST_HILL_VALLY& r) { return r.fLevel < W; });
        if (v >= 0 && rh[u].fLevel > 0.0f && rh[l].fLevel > 0.0f) {
            const float rU = rh[v].fLevel / rh[u].fLevel, rL = rh[v].fLevel / rh[l].fLevel;
            if (rU > 0.3f && rU < 0.8f && rL > 0.3f && rL < 0.8f) {
                // Rows round the crotch, walked from its right edge to column 1: an 'h' crosses its
                // bowl's leg and its stem (two runs) on every row, a 'k' meets the joined arms once.
                const GlyphPixels px(img);
                const int start = static_cast<int>(rh[v].fLevel);
                const int yc = m_nTop + centreOf(rh[v]);
                bool k = start <= 0;
                for (int y = yc - 3; y <= yc + 3 && !k; ++y) {
                    int runs = 0;
                    bool inRun = false;
                    for (int x = start; x >= 1; --x) {
                        const int g = px.at(m_nLeft + x, y);
                        if (g < kDarkGrey)
                            inRun = true;
                        else if (g > kDarkGrey && inRun) {
                            ++runs;
                            inRun = false;
                        }
                    }
                    if (runs <= 1)
                        k = true;
                }
                if (k)
                    result = L'k';
            }
        }
    }
    releaseProfiles();
    return result;
}

wchar_t CThaiFunctions::CheckIf_O_or_Q(CImage& img) {
    Find_Y_Histograms_And_LocateMinMax(img);
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    const ST_HILL_VALLY* rh = m_RightHills.data();
    const int n = m_nRightHills;
    const int u = findExtreme(rh, 0, n, kHill, true, levelF, [&](const ST_HILL_VALLY& r) {
        return r.fLevel > 0.6f * W && centreOf(r) < 3 * H / 4;
    });
    const int v = findExtreme(rh, 0, n, kValley, false, levelF,
                              [&](const ST_HILL_VALLY& r) { return r.fLevel < W && centreOf(r) > H / 2; });
    wchar_t result = 0;
    if (u >= 0 && v >= 0 && H >= 2) {
        const float before = v > 0 ? rh[v - 1].fLevel : m_RightProfile[1];
        const float after = v + 1 < n ? rh[v + 1].fLevel : m_RightProfile[H - 2];
        const float d = std::max(4.0f, 0.075f * W);
        if (before - rh[v].fLevel > d && after - rh[v].fLevel > d)
            result = L'Q';
    }
    releaseProfiles();
    return result;
}

bool CThaiFunctions::CheckIf_m_Or_rn(CImage& grey, CImage& colour) {
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    if (W < 1 || H < 1)
        return false;
    const int k = std::max(H / 4, 8);
    const GlyphPixels px(grey);
    const std::vector<int> band = columnInk(px, m_nLeft, W, m_nTop, m_nTop + k);
    for (int x = W / 4; x <= W - W / 4 - 1; ++x)
        if (band[x] == 0)
            return false; // the two shapes do not touch at the top

    int dx = 0, dy = 0;
    colourOffset(grey, colour, dx, dy);
    const ColourPixels cp(colour);
    std::vector<int> profile(W);
    std::vector<ST_HILL_VALLY> recs;
    struct Gap {
        int row;
        int centre;
    };
    std::vector<Gap> gaps;
    const int x0 = m_nLeft - dx;
    const int maxSpread = gvkmisc::round(0.2 * W);
    for (int y = m_nTop - dy; y < m_nTop - dy + k; ++y) {
        if (!cp.rowInside(y))
            continue;
        for (int x = 0; x < W; ++x)
            profile[x] = cp.brightness(x0 + x, y);
        const int n = intHills(profile, W, y, recs);
        if (n < 3)
            continue;
        for (int i = 0; i < n; ++i) {
            const ST_HILL_VALLY& r = recs[i];
            if (r.kind != kHill)
                continue;
            const double before = i > 0 ? recs[i - 1].level : profile[0];
            const double after = i + 1 < n ? recs[i + 1].level : profile[W - 1];
            const int c = centreOf(r);
            if ((r.level > 1.5 * before || r.grad > 50.0f) && (r.level > 1.5 * after || r.nextGrad > 50.0f) &&
                c > W / 3 && c < W - W / 3 && r.nextGradPos - r.gradPos < maxSpread)
                gaps.push_back({y, c});
        }
    }

    // Gap lines: a light gap followed down the rows, one row at a time, drifting at most one column.
    for (size_t i = 0; i < gaps.size(); ++i) {
        if (gaps[i].centre == 0)
            continue;
        const int firstCentre = gaps[i].centre, firstRow = gaps[i].row;
        int lastCentre = firstCentre, lastRow = firstRow, hills = 1;
        for (size_t j = i + 1; j < gaps.size(); ++j) {
            if (gaps[j].centre == 0 || gaps[j].row != lastRow + 1 ||
                std::abs(gaps[j].centre - lastCentre) > 1)
                continue;
            lastRow = gaps[j].row;
            lastCentre = gaps[j].centre;
            ++hills;
            gaps[j].centre = 0;
        }
        if (hills <= 2 || hills < k / 2)
            continue;
        // The brightness of the line's column above, inside and below it (pixels outside the colour
        // image are not read).
        const int x = (firstCentre + lastCentre) / 2 + x0;
        long long sum[3] = {0, 0, 0};
        int cnt[3] = {0, 0, 0};
        for (int y = m_nTop - dy - 5; y <= m_nTop - dy + k + 4; ++y) {
            if (!cp.inside(x, y))
                continue;
            int part = -1;
            if (y < firstRow - 2)
                part = 0;
            else if (y > firstRow && y < lastRow)
                part = 1;
            else if (y > lastRow + 2)
                part = 2;
            if (part < 0)
                continue;
            sum[part] += cp.brightness(x, y);
            ++cnt[part];
        }
        if (cnt[0] > 0 && cnt[1] > 0 && cnt[2] > 0) {
            const double above = static_cast<double>(sum[0]) / cnt[0];
            const double inside = static_cast<double>(sum[1]) / cnt[1];
            const double below = static_cast<double>(sum[2]) / cnt[2];
            if (above > inside && below > inside)
                return false;
        }
    }
    return true;
}

bool CThaiFunctions::CheckIf_i_l_Or_t_By_Color(CImage& grey, CImage& colour) {
    const int W = m_nRight - m_nLeft, H = m_nBottom - m_nTop;
    const ColourPixels cp(colour);
    if (W < 1 || H < 1 || !cp.usable())
        return false;
    int dx = 0, dy = 0;
    colourOffset(grey, colour, dx, dy);
    const int x0 = m_nLeft - dx, y0 = m_nTop - dy;
    const int K = std::max(H - H / 4, 8);
    // The row functions cover the box rows and, for boxes lower than the band, the band rows too.
    const int rows = std::max(H, K);
    const int window = std::max(1, H / 12);
    CMat mat;

    auto red3 = [&](int x, int y) { return cp.red(x, y - 1) + cp.red(x, y) + cp.red(x, y + 1); };

    // The darkest valley of each band row's red profile (three rows summed).
    std::vector<char> recorded(rows, 0);
    std::vector<int> c(rows, 0), v(rows, 0), s(rows, 0);
    std::vector<int> profile(W);
    std::vector<ST_HILL_VALLY> recs;
    for (int i = 0; i < K; ++i) {
        const int yi = y0 + i;
        for (int x = 0; x < W; ++x)
            profile[x] = red3(x0 + x, yi);
        const int n = intHills(profile, W, yi, recs);
        const int d =
            findExtreme(recs.data(), 0, n, kValley, false, levelI, [](const ST_HILL_VALLY&) { return true; });
        if (d < 0)
            continue;
        recorded[i] = 1;
        c[i] = centreOf(recs[d]);
        v[i] = recs[d].level;
        s[i] = recs[d].gradPos;
    }

    std::vector<int> y1(rows, 0);
    const int n = fillRowFunction(
        y1, recorded, [&](int i) { return v[i]; }, [&](int k, int i) { return red3(x0 + c[i], y0 + k); });
    std::vector<int> y1s(rows, 0);
    mat.SmoothInt(y1.data(), y1s.data(), n, window);
    std::vector<ST_HILL_VALLY> hills1;
    const int n1 = intHills(y1s, n, 0, hills1);
    const int hr = findExtreme(hills1.data(), 0, n1, kHill, true, depthI,
                               [](const ST_HILL_VALLY& r) { return r.depth > 0; });

    // The ink edge of each recorded row: under the threshold drawn from the hill and its two
    // neighbours, or the steepest slope of its valley.
    std::vector<int> e(rows, 0);
    bool threshold = false;
    if (hr > 0 && hr < n1 - 1) {
        const ST_HILL_VALLY& r = hills1[hr];
        threshold = r.first > H / 6 && r.last < H / 2 && r.nextGradPos - r.gradPos < H / 4;
    }
    if (threshold) {
        const ST_HILL_VALLY& before = hills1[hr - 1];
        const ST_HILL_VALLY& hill = hills1[hr];
        const ST_HILL_VALLY& after = hills1[hr + 1];
        const int a = before.level, b = after.level, h = hill.level;
        std::vector<int> t(rows, 0);
        t[centreOf(before)] = a / 3 + (h - a) / 6;
        t[gvkmisc::round((hill.first + hill.last) * 0.5)] = h / 3 - (h - a) / 6;
        t[centreOf(after)] = h / 3 - std::abs(h - b) / 6;
        Build_Th_Func(t.data(), rows);
        for (int i = 0; i < rows; ++i) {
            if (!recorded[i])
                continue;
            e[i] = c[i];
            for (int x = 0; x < W; ++x)
                if (cp.red(x0 + x, y0 + i) <= t[i]) {
                    e[i] = x;
                    break;
                }
        }
    } else {
        for (int i = 0; i < rows; ++i)
            e[i] = s[i];
    }

    std::vector<int> y2(rows, 0);
    fillRowFunction(
        y2, recorded, [&](int i) { return e[i]; }, [&](int, int i) { return e[i]; });
    std::vector<int> y2s(rows, 0);
    mat.SmoothInt(y2.data(), y2s.data(), n, window);
    std::vector<ST_HILL_VALLY> hills2;
    const int n2 = intHills(y2s, n, 0, hills2);
    const int vv = findExtreme(hills2.data(), 0, n2, kValley, true, depthI,
                               [](const ST_HILL_VALLY& r) { return r.depth > 0; });
    if (vv < 0)
        return false;
    // Without a hill the notch stands on its own: the hill's centre counts as 0 and its next slope as
    // the end of the function.
    const double hillCentre = hr >= 0 ? (hills1[hr].first + hills1[hr].last) * 0.5 : 0.0;
    const int hillNext = hr >= 0 ? hills1[hr].nextGradPos : n;
    const ST_HILL_VALLY& V = hills2[vv];
    return V.depth > 5 && (V.first + V.last) * 0.5 > hillCentre && hillNext > V.gradPos;
}
