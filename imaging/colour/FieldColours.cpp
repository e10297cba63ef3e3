// Colours of text and its ground through the colour classes: the field colour clustering (ground from the
// margin rows, ink by colour distance and share, near classes merged into the ink, stroke width from the
// ink's run lengths), the visible-band test of a text colour over its ground, the class map and the
// chromaticity chart of an image, and the light smoothing used before classing.
#include "QuindleColour.h"

#include "ColorClasses.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using quindle::colour::classIndex;
using quindle::colour::classIndexBgr;
using quindle::imaging::RowTable;

namespace {

constexpr int kClasses = eNOCOL + 1; // 25, eNOCOL included
constexpr int kMaxFieldSide = 256;
constexpr int kMinFieldHeight = 8;
constexpr int kMarginX = 2, kMarginY = 5;
// Share units: 200 stands for all the pixels of the area.
constexpr int kShareScale = 200;

// ---- Statistics of the classes -------------------------------------------------------------------------

// Gathering form of COLOR_CLASS_STAT: a count and 64-bit sums (a field of 256 x 256 pixels sums squares up
// to 4.3e9, beyond 32 bits).
struct ClassSums {
    int64_t count;
    int64_t sum[6]; // red, green, blue, red², green², blue²
};

void addPixel(ClassSums& s, const BYTE* bgr) {
    const int r = bgr[2], g = bgr[1], b = bgr[0];
    ++s.count;
    s.sum[0] += r, s.sum[1] += g, s.sum[2] += b;
    s.sum[3] += r * r, s.sum[4] += g * g, s.sum[5] += b * b;
}

// Sums to means and the count to a share of area pixels.
COLOR_CLASS_STAT toStat(const ClassSums& s, int64_t area) {
    COLOR_CLASS_STAT out{};
    if (s.count <= 0)
        return out;
    INT32* f = &out.Red;
    for (int i = 0; i < 6; ++i)
        f[i] = static_cast<INT32>(s.sum[i] / s.count);
    out.Share = area > 0 ? static_cast<INT32>(s.count * kShareScale / area) : 0;
    return out;
}

const INT32* colours(const COLOR_CLASS_STAT& s) {
    return &s.Red;
}
INT32* colours(COLOR_CLASS_STAT& s) {
    return &s.Red;
}

float ColorClass_MaxChannelDiff(const COLOR_CLASS_STAT& a, const COLOR_CLASS_STAT& b) {
    const int d = std::max({std::abs(a.Red - b.Red), std::abs(a.Green - b.Green), std::abs(a.Blue - b.Blue)});
    return 0.033f * static_cast<float>(d);
}

int ColorClass_DistSq(const COLOR_CLASS_STAT& a, const COLOR_CLASS_STAT& b) {
    const int dr = a.Red - b.Red, dg = a.Green - b.Green, db = a.Blue - b.Blue;
    return dr * dr + dg * dg + db * db;
}

bool ColorClass_IsDarker(const COLOR_CLASS_STAT& a, const COLOR_CLASS_STAT& b) {
    return a.Red + a.Green + a.Blue < b.Red + b.Green + b.Blue;
}

// into takes the share-weighted mean of both colours and the sum of the shares; from keeps its colours
// with share 0.
void ColorClass_MergeStats(COLOR_CLASS_STAT& from, COLOR_CLASS_STAT& into) {
    const int64_t total = int64_t(from.Share) + into.Share;
    if (total > 0) {
        const INT32* f = colours(from);
        INT32* t = colours(into);
        for (int i = 0; i < 6; ++i)
            t[i] = static_cast<INT32>((int64_t(f[i]) * from.Share + int64_t(t[i]) * into.Share) / total);
    }
    into.Share = static_cast<INT32>(total);
    from.Share = 0;
}

void relabel(BYTE* map, size_t n, BYTE from, BYTE to) {
    for (size_t i = 0; i < n; ++i)
        map[i] = map[i] == from ? to : map[i];
}

// Classes near the ink join it (or take its place when they are larger and more ink-like); the others go
// to the ground. Finally the ink takes the class its mean colour has in the table.
void MergeInkClasses(BYTE* map, size_t n, COLOR_CLASS_STAT* stats, int ground, int& ink) {
    const bool inkDarker = ColorClass_IsDarker(stats[ink], stats[ground]);
    struct Relabel {
        int from, to;
    };
    Relabel relabels[kClasses];
    int nRelabels = 0;
    // Ink and ground this far apart (about 30 per channel) are two clearly different colours.
    if (ColorClass_DistSq(stats[ink], stats[ground]) > 2700) {
        for (int k = 0; k < kClasses; ++k) {
            if (stats[k].Share <= 0 || k == ink || k == ground)
                continue;
            const int dG = ColorClass_DistSq(stats[k], stats[ground]);
            const int dI = ColorClass_DistSq(stats[k], stats[ink]);
            if (dI < (7 * dG) >> 3) {
                const bool moreInkLike = inkDarker ? ColorClass_IsDarker(stats[k], stats[ink])
                                                   : ColorClass_IsDarker(stats[ink], stats[k]);
                if (stats[k].Share > stats[ink].Share / 2 && moreInkLike) {
                    relabels[nRelabels++] = {ink, k};
                    if (dI < dG / 2)
                        ColorClass_MergeStats(stats[ink], stats[k]);
                    ink = k;
                } else {
                    relabels[nRelabels++] = {k, ink};
                    if (dI < dG / 2)
                        ColorClass_MergeStats(stats[k], stats[ink]);
                }
            } else {
                relabels[nRelabels++] = {k, ground};
                stats[ground].Share += stats[k].Share;
                stats[k].Share = 0;
            }
        }
    }
    for (int i = 0; i < nRelabels; ++i)
        relabel(map, n, static_cast<BYTE>(relabels[i].from), static_cast<BYTE>(relabels[i].to));

    const int c =
        g_ColorClassLUT[classIndex(std::clamp(stats[ink].Red, 0, 255), std::clamp(stats[ink].Green, 0, 255),
                                   std::clamp(stats[ink].Blue, 0, 255))];
    if (c != ink) {
        stats[c] = stats[ink];
        stats[ink].Share = 0;
        const BYTE a = static_cast<BYTE>(ink), b = static_cast<BYTE>(c);
        for (size_t i = 0; i < n; ++i)
            map[i] = map[i] == a ? b : (map[i] == b ? a : map[i]);
        ink = c;
    }
}

// Typical run length of class ink along the rows and columns of the class map: the mean length of the
// runs in the most populated window of three neighbouring two-pixel length bins.
float inkStrokeWidth(const BYTE* map, int cw, int ch, int ink) {
    const int L = std::max(cw, ch) / 2;
    std::vector<int> runs(static_cast<size_t>(L) + 1, 0), lengths(static_cast<size_t>(L) + 1, 0);
    const BYTE cls = static_cast<BYTE>(ink);
    auto count = [&](int len) {
        len = std::min(len, 1000);
        const int bin = std::min(len / 2, L);
        ++runs[static_cast<size_t>(bin)];
        lengths[static_cast<size_t>(bin)] += len;
    };
    // The runs of n lines of len pixels each: line i starts at i * lineStep, its pixels are step apart.
    auto countRuns = [&](int n, int len, size_t lineStep, size_t step) {
        for (int i = 0; i < n; ++i) {
            const size_t start = size_t(i) * lineStep;
            int run = 0;
            for (int k = 0; k < len; ++k) {
                if (map[start + size_t(k) * step] == cls) {
                    ++run;
                } else if (run) {
                    count(run);
                    run = 0;
                }
            }
            if (run)
                count(run);
        }
    };
    countRuns(ch, cw, size_t(cw), 1); // rows
    countRuns(cw, ch, 1, size_t(cw)); // columns
    // Single pixels and pairs are mostly noise and edges: they count half.
    runs[0] /= 2;
    lengths[0] /= 2;

    float width = 0.0f;
    int bestC3 = 0, bestRuns = 0;
    for (int i = 0; i < L; ++i) {
        int c3 = runs[size_t(i)] + runs[size_t(i) + 1];
        int s3 = lengths[size_t(i)] + lengths[size_t(i) + 1];
        if (i > 0)
            c3 += runs[size_t(i) - 1], s3 += lengths[size_t(i) - 1];
        if ((c3 > bestC3 || runs[size_t(i)] > bestRuns) && c3 > 0) {
            width = static_cast<float>(s3) / static_cast<float>(c3);
            bestC3 = c3;
        }
        bestRuns = std::max(bestRuns, runs[size_t(i)]);
    }
    return width;
}

void softSmoothRows(const BYTE* __restrict up, const BYTE* __restrict mid, const BYTE* __restrict down,
                    BYTE* __restrict out, int from, int to, int bpp) {
    for (int i = from; i < to; ++i) {
        const int diag = up[i - bpp] + up[i + bpp] + down[i - bpp] + down[i + bpp];
        const int direct = up[i] + down[i] + mid[i - bpp] + mid[i + bpp];
        out[i] = static_cast<BYTE>((diag + 2 * direct + 20 * mid[i]) >> 5);
    }
}

} // namespace

void SoftSmooth(CImage& img) {
    const int bits = img.GetBitCount();
    const int w = img.GetWidth(), h = img.GetHeight();
    if ((bits != 8 && bits != 24) || !img.GetBits() || h < 3 || w < 3)
        return;
    const int bpp = bits / 8;
    const CImage copy(img);
    RowTable<const BYTE> src(copy);
    RowTable<BYTE> dst(img);
    for (int y = 1; y < h - 1; ++y)
        softSmoothRows(src[y - 1], src[y], src[y + 1], dst[y], bpp, (w - 1) * bpp, bpp);
}

float Field_Colors_Clustering(CImage& img24, RECT* field, COLOR_CLASS_STAT stats[25], int* ground,
                              UINT32* ink, bool smooth) {
    if (!field || !stats || !ground || !ink)
        return -1.0f;
    // In 64 bits: a rectangle with corners near the ends of the int range must not wrap round.
    const int64_t h = int64_t(field->bottom) - field->top + 1, w = int64_t(field->right) - field->left + 1;
    if (h < kMinFieldHeight || w > kMaxFieldSide || h > kMaxFieldSide)
        return -1.0f;
    // A field without columns, or one that misses the image, has nothing to measure (and no area to share
    // by).
    if (w < 1 || img24.GetBitCount() != 24 || !img24.GetBits())
        return -1.0f;
    const int64_t left = field->left, top = field->top, right = field->right, bottom = field->bottom;
    const int bx0 = static_cast<int>(std::clamp<int64_t>(left - kMarginX, 0, img24.GetWidth()));
    const int by0 = static_cast<int>(std::clamp<int64_t>(top - kMarginY, 0, img24.GetHeight()));
    const int bx1 = static_cast<int>(std::clamp<int64_t>(right + kMarginX, -1, img24.GetWidth() - 1));
    const int by1 = static_cast<int>(std::clamp<int64_t>(bottom + kMarginY, -1, img24.GetHeight() - 1));
    const int cw = bx1 - bx0 + 1, ch = by1 - by0 + 1;
    // The field's own rows and columns inside the margin box.
    const int fx0 = static_cast<int>(std::max<int64_t>(left, bx0) - bx0);
    const int fx1 = static_cast<int>(std::min<int64_t>(right, bx1) - bx0);
    const int fy0 = static_cast<int>(std::max<int64_t>(top, by0) - by0);
    const int fy1 = static_cast<int>(std::min<int64_t>(bottom, by1) - by0);
    if (cw <= 0 || ch <= 0 || fx0 > fx1 || fy0 > fy1)
        return -1.0f;
    // Normally w x h; smaller only where the field runs off the image.
    const int64_t fieldArea = int64_t(fx1 - fx0 + 1) * (fy1 - fy0 + 1);
    const int64_t outsideArea = int64_t(cw) * ch - fieldArea;

    ClassSums inside[kClasses] = {}, outside[kClasses] = {};
    std::memset(stats, 0, sizeof(COLOR_CLASS_STAT) * kClasses);
    CImage copy;
    Copy_ImgRect_2_Img(img24, copy, RECT{bx0, by0, bx1, by1});
    if (copy.GetBitCount() != 24 || copy.GetWidth() != cw || copy.GetHeight() != ch)
        return -1.0f;
    std::vector<BYTE> map(size_t(cw) * ch, eNOCOL);
    if (smooth)
        SoftSmooth(copy);
    *ground = -1;
    *ink = static_cast<UINT32>(-1);

    RowTable<const BYTE> rows(copy);
    for (int y = 0; y < ch; ++y) {
        const BYTE* p = rows[y];
        BYTE* m = &map[size_t(y) * cw];
        const bool fieldRow = y >= fy0 && y <= fy1;
        for (int x = 0; x < cw; ++x, p += 3) {
            const BYTE cls = g_ColorClassLUT[classIndexBgr(p)];
            m[x] = cls;
            addPixel(fieldRow && x >= fx0 && x <= fx1 ? inside[cls] : outside[cls], p);
        }
    }

    // Ground: the class most frequent in the three top and three bottom rows, the margin above and below
    // the text.
    int edgeCounts[kClasses] = {};
    for (int y = 0; y < ch; ++y) {
        if (y >= 3 && y < ch - 3)
            continue;
        for (int x = 0; x < cw; ++x)
            ++edgeCounts[map[size_t(y) * cw + x]];
    }
    int grnd = 0;
    for (int k = 1; k < kClasses; ++k)
        if (edgeCounts[k] > edgeCounts[grnd])
            grnd = k;
    const COLOR_CLASS_STAT groundOutside = toStat(outside[grnd], outsideArea);

    float score[kClasses] = {};
    for (int k = 0; k < kClasses; ++k) {
        stats[k] = toStat(inside[k], fieldArea);
        if (inside[k].count > 0 && k != grnd)
            score[k] =
                ColorClass_MaxChannelDiff(stats[k], groundOutside) * static_cast<float>(stats[k].Share);
    }
    // The ground's colour is taken where it is undisturbed by ink: in the margin.
    std::memcpy(colours(stats[grnd]), colours(groundOutside), 6 * sizeof(INT32));

    // Ink: the class that differs most from the ground, weighted by its share. Over a light ground the
    // light greys are paper shades, unless they and the ground fill nearly the whole field.
    int inkCls = eNOCOL;
    float best = 0.0f;
    const bool lightGround = grnd == eGRAY3 || grnd == eWHITE;
    for (int k = 0; k < kClasses; ++k) {
        if (lightGround && (k == eGRAY3 || k == eWHITE) && k != grnd &&
            stats[grnd].Share + stats[k].Share < 180)
            continue;
        if (k != grnd && score[k] > best)
            best = score[k], inkCls = k;
    }
    // Without an ink class there is nothing to merge: the phantom statistics of eNOCOL would otherwise be
    // looked up as black and could overwrite a black ground.
    if (inkCls != eNOCOL)
        MergeInkClasses(map.data(), map.size(), stats, grnd, inkCls);

    *ground = grnd;
    *ink = static_cast<UINT32>(inkCls);
    return inkStrokeWidth(map.data(), cw, ch, inkCls);
}

bool fnQuindle_IsItVisibleBand(int band, unsigned char* text, unsigned char* ground, float contrast,
                               int& weight) {
    weight = 0;
    if (!text || !ground || band < 0 || band > 2)
        return false;
    const int tc = text[0], gc = ground[0];
    if (tc == 255 || gc == 255)
        return true;

    int d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = std::abs(int(text[i + 1]) - int(ground[i + 1]));
    const int dB = d[band];
    const int dMin = std::min({d[0], d[1], d[2]}), dMax = std::max({d[0], d[1], d[2]});
    const int gMin = std::min({ground[1], ground[2], ground[3]});
    const int gMax = std::max({ground[1], ground[2], ground[3]});
    auto W = [&](int cap) {
        const int v = static_cast<int>(contrast - 3.0f + static_cast<float>(dB) * 0.01f);
        return std::min(std::max(v, 0), cap);
    };
    const float L = contrast <= 3.0f ? 30.0f : (contrast < 10.0f ? 30.0f + (contrast - 3.0f) : 60.0f);
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    const bool darkGround =
        gc == eBLACK || gc == eGRAY || gc == eDARKRED || gc == eDARKBLUE || gc == eDARKGREEN;
    const bool darkText =
        tc == eBLACK || tc == eGRAY || tc == eDARKRED || tc == eDARKBLUE || tc == eDARKGREEN;
    const bool reached = static_cast<float>(dB) >= L;

    if (static_cast<float>(dMin) > L) {
        // Strong difference: decided by the hues of text and ground.
        weight = W(35);
        if (gc >= eNOCOL)
            return true;
        if (darkGround) {
            switch (tc) {
            case eRED:
                return band == 0;
            case eMAGENTA:
                return band == 0 || band == 2;
            case eBLUE:
                return band == 2 || (band == 0 && d[0] > 45);
            case eCYAN:
                return band == 1 || band == 2;
            case eGREEN:
                return band == 1;
            case eYELLOW:
                return band == 0 || band == 1;
            default:
                return true;
            }
        }
        if (in(gc, eYELLOW, eWHITE)) {
            switch (tc) {
            case eRED:
                if (gMin >= 250)
                    weight = 0;
                return band == 1 || band == 2;
            case eMAGENTA:
                return band == 1;
            case eBLUE:
                if (gMin >= 250)
                    weight = 0;
                return band == 0 || band == 1;
            case eCYAN:
                return band == 0;
            case eGREEN:
                if (gMin >= 250)
                    weight = 0;
                return band == 0 || band == 2;
            case eYELLOW:
                return band == 2;
            default:
                if (gMin >= 250 || (gMax - gMin <= 3 && gMin >= 246))
                    weight = 0;
                return true;
            }
        }
        return true;
    }

    // The fallback for pairs the hue rules do not settle: a clear difference in the band, or in every
    // channel.
    auto fallback = [&] {
        weight = dB < 40 ? -10 : 10;
        if (dMin > 60)
            return true;
        if (dMin >= dMax)
            return dB > 30;
        return dB > dMin;
    };
    // Visible with weight W(cap) once the band reaches the limit.
    auto byLimit = [&](int cap) {
        if (!reached)
            return false;
        weight = W(cap);
        return true;
    };

    if (static_cast<float>(dMax) < L) {
        // Weak difference: only the band that differs most can show the text.
        if (dB != dMax)
            return false;
        const int v = static_cast<int>(contrast - 3.0f + static_cast<float>(dB) * 0.01f - 15.0f);
        weight = std::min(std::max(v, -10), 10);
        return true;
    }

    // Partial difference: some channels differ by the limit, others not.
    if (gc >= eNOCOL || tc >= eNOCOL)
        return fallback();
    if (darkGround) {
        if (darkText)
            return byLimit(20);
        if (in(tc, eRED, eYELLOW))
            return byLimit(30);
        if (in(tc, eLIGHTRED, eWHITE))
            return byLimit(35);
        return fallback();
    }
    if (in(gc, eRED, eGREEN)) {
        if (darkText)
            return byLimit(35);
        if (in(tc, eRED, eGREEN))
            return byLimit(30);
        if (tc == eYELLOW || in(tc, eGRAY1, eWHITE))
            return byLimit(25);
        return fallback();
    }
    if (in(gc, eYELLOW, eWHITE)) {
        if (!reached)
            return false;
        if (in(tc, eBLACK, eDARKYEL) || tc == eRED || tc == eBLUE || tc == eGREEN)
            weight = gMin >= 250 ? 0 : W(in(tc, eBLACK, eDARKYEL) ? 35 : 20);
        else if (tc == eMAGENTA || tc == eCYAN || tc == eYELLOW)
            weight = W(20);
        return true; // light text classes: visible with weight 0
    }
    return fallback(); // grounds of dark magenta, dark cyan and dark yellow
}

void fnQuindle_DoColorMapImg(CImage& img) {
    const int bits = img.GetBitCount();
    if ((bits != 8 && bits != 24) || !img.GetBits())
        return;
    Init_ColorClasses_LUT();
    CImage map(img.GetWidth(), img.GetHeight(), 8);
    RECT all{0, 0, img.GetWidth() - 1, img.GetHeight() - 1};
    ColorClasses_MapImage(img, map, &all);
    img = std::move(map);
}

void fnQuindle_DoColorMap2DImg(CImage& img) {
    if (img.GetBitCount() != 24 || !img.GetBits())
        return;
    constexpr int kSide = 512;
    std::vector<BYTE> used(size_t(kSide) * kSide, 0);
    {
        RowTable<const BYTE> rows(img);
        const int w = img.GetWidth();
        for (int y = 0; y < img.GetHeight(); ++y) {
            const BYTE* p = rows[y];
            for (int x = 0; x < w; ++x, p += 3) {
                const int b1 = p[0] + 1, g1 = p[1] + 1, r1 = p[2] + 1;
                const int row = r1 < g1 ? 256 * r1 / g1 : 511 - 256 * g1 / r1;
                const int col = b1 < g1 ? 256 * b1 / g1 : 511 - 256 * g1 / b1;
                used[size_t(row) * kSide + col] = 1;
            }
        }
    }
    if (!img.Reallocate(kSide, kSide, 24))
        return;
    RowTable<BYTE> rows(img);
    for (int r = 0; r < kSide; ++r) {
        BYTE* p = rows[r];
        for (int c = 0; c < kSide; ++c, p += 3) {
            int red = 255, green = 255, blue = 255;
            if (used[size_t(r) * kSide + c]) {
                // The chart: each cell shows the colour of its chromaticity at full brightness.
                if (r < 256 && c < 256) {
                    red = (255 * r) >> 8, green = 255, blue = (255 * c) >> 8;
                } else if (r < 256) {
                    red = (r * (511 - c)) >> 8, green = 511 - c, blue = 255;
                } else if (c < 256) {
                    red = 255, green = 511 - r, blue = ((511 - r) * c) >> 8;
                } else if (c >= r) {
                    red = 255 * (511 - c) / (512 - r), green = 511 - c, blue = 255;
                } else {
                    red = 255, green = 511 - r, blue = 255 * (511 - r) / (512 - c);
                }
            }
            p[0] = static_cast<BYTE>(blue), p[1] = static_cast<BYTE>(green), p[2] = static_cast<BYTE>(red);
        }
    }
}
