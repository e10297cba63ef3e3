// Three exposures of one card fused into an image without saturated pixels: the bytes that are nearly
// but not quite saturated in the brightest exposure give a straight line of byte value against
// exposure; each pixel saturated in the brightest exposure is rebuilt from a darker one at the highest
// exposure that the line keeps below saturation. The saturation map marks those exposures.
#include "QuindleCameraImages.h"

#include "EntryGuard.h"
#include "Trace.h"

#include "CMat.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using quindle::imaging::RowTable;

namespace {

// The saturation-map table and the two exposures it was built from (zero at load, which the zero
// table matches).
struct FusionTable {
    BYTE entry[256 * 256] = {};
    float a = 0, b = 0;
};

// The function-local static is built on first use and is the one table shared by all calls in the
// process, so its 64 KB stay off the stack.
FusionTable& fusionTable() {
    static FusionTable table;
    return table;
}

// Fixed-point exposures are kept well inside int, so the table's products cannot overflow.
constexpr int kFixedLimit = 1 << 22;

// Converts to 1/256 units, truncating toward zero: 1.5 gives 384. The comparison is negated so
// that NaN, which fails every comparison, takes the lower limit and never reaches the cast.
int fixed256(float v) {
    const double f = static_cast<double>(v) * 256.0;
    if (!(f > -kFixedLimit))
        return -kFixedLimit;
    return f < kFixedLimit ? static_cast<int>(f) : kFixedLimit;
}

void rebuildTable(FusionTable& t, float a, float b) {
    // With both values held to 2^22, d is at most 2^23 in size, and 2^23 * 254 plus tb still fits
    // a 32-bit int. Raising kFixedLimit would break that.
    const int d = fixed256(b) - fixed256(a);
    const int ta = fixed256(a), tb = fixed256(b);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            int v;
            if (c > r)
                v = (d * (255 - c) / (c - r) + tb) & 0xFF;
            else
                v = ta > 255 ? 255 : ta & 0xFF;
            t.entry[r * 256 + c] = static_cast<BYTE>(v);
        }
    t.a = a;
    t.b = b;
}

// The pointer tests must come before the first dereference. Equal sizes matter because the callers
// walk all three images with one x and y.
bool usableSet(CImage* const images[3]) {
    if (!images || !images[0] || !images[1] || !images[2])
        return false;
    const CImage& ref = *images[0];
    if (ref.GetBitCount() != 24 || !ref.GetBits())
        return false;
    for (int i = 1; i < 3; ++i)
        if (images[i]->GetWidth() != ref.GetWidth() || images[i]->GetHeight() != ref.GetHeight() ||
            images[i]->GetBitCount() != 24 || !images[i]->GetBits())
            return false;
    return true;
}

// Callers act from a count of two, so a pixel with a single byte at 255 is left as the brightest
// exposure shows it.
inline int saturatedBytes(const BYTE* s) {
    return (s[0] == 255) + (s[1] == 255) + (s[2] == 255);
}

void saturationMap(CImage* const images[3], const float* params, CImage& out) {
    if (!usableSet(images) || !params)
        return;
    const int w = images[0]->GetWidth(), h = images[0]->GetHeight();
    FusionTable& table = fusionTable();
    // The entries depend on these two exposures alone, so repeated calls with the same pair reuse
    // them.
    if (params[0] != table.a || params[1] != table.b)
        rebuildTable(table, params[0], params[1]);
    // The images may include out; what they hold is read before out is re-made.
    CImage map(w, h, 8);
    const int cap = fixed256(params[2]);
    {
        const RowTable<const BYTE> r0(*images[0]), r1(*images[1]), r2(*images[2]);
        const RowTable<BYTE> m(map);
        for (int y = 0; y < h; ++y) {
            const BYTE *p0 = r0[y], *p1 = r1[y], *p2 = r2[y];
            BYTE* q = m[y];
            for (int x = 0; x < w; ++x, p0 += 3, p1 += 3, p2 += 3) {
                // 255 marks a pixel that needs no darker exposure.
                if (saturatedBytes(p2) < 2) {
                    q[x] = 255;
                    continue;
                }
                int v = cap & 0xFF;
                // The smallest entry among the saturated bytes wins. The byte of images[1] picks
                // the row and that of images[0] the column, as rebuildTable lays them out.
                for (int k = 0; k < 3; ++k)
                    if (p2[k] == 255)
                        v = std::min<int>(v, table.entry[p1[k] * 256 + p0[k]]);
                q[x] = static_cast<BYTE>(v < cap ? v : 255);
            }
        }
    }
    out.Reallocate(w, h, 24);
    map.ExportFile(L"\\results\\mapImg.bmp");
}

// The negated test sends NaN to 0 as well, and both bounds are checked before the cast, which is
// undefined for values outside int. Fractions are cut: 254.9 gives 254.
inline BYTE clampByte(float v) {
    if (!(v > 0))
        return 0;
    return v > 255 ? 255 : static_cast<BYTE>(static_cast<int>(v));
}

void fuse(CImage* const images[3], const float* params, CImage& out) {
    if (!usableSet(images) || !params)
        return;
    const int w = images[0]->GetWidth(), h = images[0]->GetHeight();
    // The brightest exposure's bytes from 201 to 254 tell how each exposure renders one byte.
    int64_t count[3] = {};
    // Indexed by exposure, then by byte position. One count per position serves all three
    // exposures, because images[2] alone decides which bytes are taken.
    int64_t sum[3][3] = {};
    {
        const RowTable<const BYTE> r0(*images[0]), r1(*images[1]), r2(*images[2]);
        for (int y = 0; y < h; ++y) {
            const BYTE *p0 = r0[y], *p1 = r1[y], *p2 = r2[y];
            for (int i = 0; i < 3 * w; ++i)
                if (p2[i] >= 201 && p2[i] <= 254) {
                    const int k = i % 3;
                    ++count[k];
                    sum[0][k] += p0[i];
                    sum[1][k] += p1[i];
                    sum[2][k] += p2[i];
                }
        }
    }
    CVector<float> xs, ys;
    for (int i = 0; i < 3; ++i) {
        float mean[3];
        for (int k = 0; k < 3; ++k) {
            // The 1.0 only fills the trace line and avoids dividing by zero; a position without
            // samples adds no point, so the line is fitted through at most nine.
            mean[k] = count[k] ? static_cast<float>(sum[i][k]) / count[k] : 1.0f;
            if (count[k]) {
                xs.Add(params[i]);
                ys.Add(mean[k]);
            }
        }
        Trace("Rav:%7.2f  Gav:%7.2f Bav:%7.2f\n", mean[2], mean[1], mean[0]);
    }
    float slope = 0, intercept = 0;
    CMat().LinearRegression(xs, ys, &slope, &intercept, -1);
    Trace("Colors A & B = %7.2f , %7.2f\n", slope, intercept);

    // A separate image is filled because out may be one of the three inputs, which are read to the
    // end.
    CImage fused(w, h, 24);
    {
        const RowTable<const BYTE> r0(*images[0]), r1(*images[1]), r2(*images[2]);
        const RowTable<BYTE> o(fused);
        const float top = params[2];
        for (int y = 0; y < h; ++y) {
            const BYTE *p0 = r0[y], *p1 = r1[y], *p2 = r2[y];
            BYTE* q = o[y];
            for (int x = 0; x < w; ++x, p0 += 3, p1 += 3, p2 += 3, q += 3) {
                float t = top;
                if (saturatedBytes(p2) >= 2) {
                    for (int k = 0; k < 3; ++k) {
                        if (p2[k] != 255)
                            continue;
                        // This choice is made per byte: the middle exposure if it still has detail
                        // there, otherwise the darkest.
                        const bool fromMiddle = p1[k] < 255;
                        const float v = fromMiddle ? p1[k] : p0[k];
                        const float e = fromMiddle ? params[1] : params[0];
                        // The line is shifted to pass through this pixel's own value, so only the
                        // fitted slope counts and the intercept is merely traced. With slope 50, v
                        // 120 and e 2 the offset is 20, and 255 is reached at exposure 4.7. The
                        // minimum over the saturated bytes keeps each of them from passing 255.
                        t = std::min(t, (255 - (v - slope * e)) / slope);
                    }
                }
                if (t < top) {
                    // Unlike the choice above, this one holds for the whole pixel: all three bytes
                    // come from one exposure and are raised by the same amount. Continuing the
                    // example, 120 becomes about 255 and a neighbouring byte of 60 about 195.
                    const bool middleSaturated = p1[0] == 255 || p1[1] == 255 || p1[2] == 255;
                    const BYTE* src = middleSaturated ? p0 : p1;
                    const float e = middleSaturated ? params[0] : params[1];
                    for (int k = 0; k < 3; ++k)
                        q[k] = clampByte(src[k] + (t - e) * slope);
                } else {
                    std::memcpy(q, p2, 3);
                }
            }
        }
    }
    // Reached only after the row tables are gone; on the early return above, out keeps its
    // contents.
    out = std::move(fused);
}

} // namespace

void fnQuindle_EnhanceImages(CImage* const images[3], float* const params, CImage& out) {
    QUINDLE_GUARDED_ENTRY_VOID("EnhanceImages", [&] { saturationMap(images, params, out); });
}

// Does not use the saturation-map table, so it needs no earlier call of fnQuindle_EnhanceImages.
void fnQuindle_EnhanceImages_0(CImage* const images[3], float* const params, CImage& out) {
    QUINDLE_GUARDED_ENTRY_VOID("EnhanceImages_0", [&] { fuse(images, params, out); });
}
