// Second-derivative and marking operators of the gradient object: the 3 x 3 Laplacian, the 7 x 7
// Laplacian of Gaussian with its integer kernel, edge marking by local maxima, and the Sobel forms used by
// the illumination maps (squared magnitude of float images) and by the Canny component mode.
#include "CGrad.h"

#include "GvkMisc.h"
#include "ImageAccess.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <vector>

using quindle::imaging::fillFrame;
using quindle::imaging::hasByteRows;
using quindle::imaging::readableSource;
using quindle::imaging::RowTable;

namespace {

// The source when it is not the target itself, else a copy, so the operators never read what they wrote.
const CImage& distinctSource(const CImage& src, const CImage& target, CImage& holder) {
    // The returned reference may point at holder, so a caller declares holder first and keeps it
    // alive for as long as it reads the result.
    return readableSource(src, holder, &src == &target);
}

bool sameSize(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

} // namespace

// The target is not allocated here: it must already have byte rows and the source's size,
// otherwise it is left as it was. The outermost rows and columns are not written either, since
// they lack a full 3 x 3 window.
void CGrad::Laplacian3x3(const CImage& source, CImage& target) {
    CImage holder;
    const CImage& s = distinctSource(source, target, holder);
    if (!hasByteRows(s) || !hasByteRows(target) || !sameSize(s, target))
        return;
    const int w = s.GetWidth(), h = s.GetHeight();
    RowTable<const BYTE> rows(s);
    RowTable<BYTE> out(target);
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* __restrict u = rows[y - 1];
        const BYTE* __restrict c = rows[y];
        const BYTE* __restrict d = rows[y + 1];
        BYTE* __restrict o = out[y];
        for (int x = 1; x <= w - 2; ++x) {
            const int ring = u[x - 1] + u[x] + u[x + 1] + c[x - 1] + c[x + 1] + d[x - 1] + d[x] + d[x + 1];
            // The weights sum to 0, so a flat area gives the bias 128. A pixel of 100 among eight
            // of 90 gives 800 + 128 - 720 = 208; stronger contrast saturates at 0 or 255.
            o[x] = static_cast<BYTE>(std::clamp(8 * c[x] + 128 - ring, 0, 255));
        }
    }
}

// The negated Laplacian of a Gaussian over -3..3, scaled by 1024, then the largest factor from 0.1 down
// whose rounded kernel sums closest to 0 while the centre stays above 5 (for sigma 1.4: 0.091, sum 0).
void CGrad::BuildLoGKernel(float sigma) {
    // The kernel is kept between calls and rebuilt only for a different sigma; the exact float
    // comparison holds because a caller repeats the same constant.
    if (sigma == m_fLoGSigma)
        return;
    m_fLoGSigma = sigma;
    float k[7][7];
    const float s4 = sigma * sigma * sigma * sigma;
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            const float r = static_cast<float>(i * i + j * j);
            const float t = r * 0.5f / sigma / sigma;
            // The sign turns where t = 1, at r = 2 sigma^2. For sigma 1.4 that is 3.92, so offsets
            // up to (1, 1) weigh positive and those from (0, 2) outwards negative.
            k[i + 3][j + 3] = std::exp(-t) * ((1.0f - t) * 0.31830987f / s4) * 1024.0f;
        }
    }
    // Rounds each weight before adding, because the integer kernel is what gets applied. A
    // remaining sum shifts flat areas: a sum of 2 on brightness 200 adds 400 >> 4 = 25 grey
    // levels.
    auto roundedSum = [&k](float f) {
        int sum = 0;
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                sum += gvkmisc::round(f * k[i][j]);
        return sum;
    };
    float factor = 0.1f;
    int best = 100000;
    for (float f = 0.1f; f > 0.001f; f -= 0.001f) {
        const int sum = roundedSum(f);
        // The strict comparison keeps the larger factor on a tie, as f falls. The centre test
        // stops small factors from winning merely by rounding the weights away: for sigma 1.4 the
        // unscaled centre is about 84.8, so factors below about 0.065 are refused. If no factor
        // passes, 0.1 stays in force.
        if (sum < best && gvkmisc::round(f * k[3][3]) > 5) {
            best = sum;
            factor = f;
            if (best == 0)
                break;
        }
    }
    Trace("Selected Factor/Error = %f/%d\n", factor, best);
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            m_nLoGKernel[i][j] = gvkmisc::round(factor * k[i][j]);
            Trace("%4d, ", m_nLoGKernel[i][j]);
        }
        Trace("\n");
    }
}

// Works on a target the caller has already sized, and leaves a frame three pixels wide untouched,
// where the 7 x 7 window would leave the image.
void CGrad::LaplacianOfGaussian(const CImage& source, CImage& target) {
    CImage holder;
    const CImage& s = distinctSource(source, target, holder);
    if (!hasByteRows(s) || !hasByteRows(target) || !sameSize(s, target))
        return;
    BuildLoGKernel(1.4f);
    const int w = s.GetWidth(), h = s.GetHeight();
    if (w < 7 || h < 7)
        return;
    RowTable<const BYTE> rows(s);
    RowTable<BYTE> out(target);
    std::vector<int> acc(static_cast<size_t>(w));
    for (int y = 3; y <= h - 4; ++y) {
        // The accumulators are reused from row to row and must start at 0 each time.
        std::fill(acc.begin(), acc.end(), 0);
        int* __restrict a = acc.data();
        // The weights are the outer loops and the columns the inner one, so each nonzero weight
        // makes one simple pass over a source row and zero weights cost nothing.
        for (int i = 0; i < 7; ++i) {
            const BYTE* __restrict r = rows[y + i - 3];
            for (int j = 0; j < 7; ++j) {
                const int kij = m_nLoGKernel[i][j];
                if (kij == 0)
                    continue;
                // a[x] gathers the window centred on x: column x + j - 3.
                for (int x = 3; x <= w - 4; ++x)
                    a[x] += kij * r[x + j - 3];
            }
        }
        BYTE* __restrict o = out[y];
        for (int x = 3; x <= w - 4; ++x)
            o[x] = static_cast<BYTE>(std::clamp((a[x] >> 4) + 128, 0, 255));
    }
}

// Rewrites the image in place, except for a frame two pixels wide. Neighbours are read from a
// copy, since the marks already written would otherwise take part in later comparisons.
void CGrad::MarkEdges(CImage& image, int threshold) {
    if (!hasByteRows(image))
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    const CImage copy(image);
    RowTable<const BYTE> rows(copy);
    RowTable<BYTE> out(image);
    for (int y = 2; y <= h - 3; ++y) {
        const BYTE* u = rows[y - 1];
        const BYTE* c = rows[y];
        const BYTE* d = rows[y + 1];
        BYTE* o = out[y];
        for (int x = 2; x <= w - 3; ++x) {
            const int v = c[x];
            // Pixels at or below the threshold stay visible at half brightness, at most 127, so
            // they cannot be confused with the mark 250.
            if (v <= threshold) {
                o[x] = static_cast<BYTE>(v >> 1);
                continue;
            }
            // A peak along one of the four directions is enough. Both comparisons are strict, so a
            // ridge two equal pixels wide, such as 10 50 50 10, is no peak across its width.
            const bool peak = (v > c[x - 1] && v > c[x + 1]) || (v > u[x] && v > d[x]) ||
                              (v > u[x - 1] && v > d[x + 1]) || (v > u[x + 1] && v > d[x - 1]);
            // 250 is the first overlay entry of the palette.
            o[x] = peak ? 250 : 0;
        }
    }
}

void CGrad::RunningGrad(CImage& image, int /*param*/) {
    if (image.GetBitCount() != 8)
        return;
    // The operator's two work images; nothing is written into the image.
    CImage work1(image.GetWidth(), image.GetHeight(), 8);
    CImage work2(image.GetWidth(), image.GetHeight(), 8);
}

void CGrad::SobelMag2_Float(const CImage& source, CImage& target) {
    CImage holder;
    // Must precede the reallocation below, which would otherwise discard the pixels when source
    // and target are the same image.
    const CImage& s = distinctSource(source, target, holder);
    if (s.GetBitCount() != 32 || !s.GetBits())
        return;
    const int w = s.GetWidth(), h = s.GetHeight();
    if (!target.Reallocate(w, h, 32, 0))
        return;
    RowTable<const float> rows(s);
    RowTable<float> out(target);
    for (int y = 1; y <= h - 2; ++y) {
        const float* __restrict u = rows[y - 1];
        const float* __restrict c = rows[y];
        const float* __restrict d = rows[y + 1];
        float* __restrict o = out[y];
        for (int x = 1; x <= w - 2; ++x) {
            const float gx = 2.0f * (c[x + 1] - c[x - 1]) + u[x + 1] + d[x + 1] - u[x - 1] - d[x - 1];
            const float gy = 2.0f * (d[x] - u[x]) + d[x - 1] + d[x + 1] - u[x - 1] - u[x + 1];
            // The squared length is stored without a root, so a component pair of 3 and 4 gives
            // 25.
            o[x] = gx * gx + gy * gy;
        }
    }
    fillFrame<float>(target, w, 2, 0.0f);
}

void CGrad::SobelMagAndComponents(const CImage& source, CImage& magnitude, CImage& gxImage, CImage& gyImage) {
    CImage holder;
    const CImage* s = &source;
    // Any of the three outputs may be the source, so all are checked before they are reallocated.
    if (&source == &magnitude || &source == &gxImage || &source == &gyImage) {
        holder = source;
        s = &holder;
    }
    if (!hasByteRows(*s))
        return;
    const int w = s->GetWidth(), h = s->GetHeight();
    // Comes before m_pByteTable is read below, so that the loop looks up the prepared table.
    InitSqrtTable();
    // The reallocations run in order and stop at the first failure, so earlier outputs may already
    // have been replaced when the method returns.
    if (!magnitude.Reallocate(w, h, 8, 0) || !gxImage.Reallocate(w, h, 16, 0) ||
        !gyImage.Reallocate(w, h, 16, 0))
        return;
    RowTable<const BYTE> rows(*s);
    RowTable<BYTE> mRows(magnitude);
    RowTable<int16_t> xRows(gxImage), yRows(gyImage);
    const BYTE* table = m_pByteTable;
    for (int y = 1; y <= h - 2; ++y) {
        const BYTE* __restrict u = rows[y - 1];
        const BYTE* __restrict c = rows[y];
        const BYTE* __restrict d = rows[y + 1];
        BYTE* __restrict m = mRows[y];
        int16_t* __restrict px = xRows[y];
        int16_t* __restrict py = yRows[y];
        for (int x = 1; x <= w - 2; ++x) {
            const int gx = 2 * (c[x + 1] - c[x - 1]) + u[x + 1] + d[x + 1] - u[x - 1] - d[x - 1];
            // Upper minus lower, the opposite sign to gy in SobelMag2_Float; the magnitude is
            // unaffected, but readers of gyImage depend on it.
            const int gy = 2 * (u[x] - d[x]) + u[x - 1] + u[x + 1] - d[x - 1] - d[x + 1];
            // Each component is within -1020..1020, so the index is at most 2,080,800 >> 5 =
            // 65,025. Components 40 and 0 give index 50.
            m[x] = table[std::min((gx * gx + gy * gy) >> 5, 65535)];
            px[x] = static_cast<int16_t>(gx);
            py[x] = static_cast<int16_t>(gy);
        }
    }
    fillFrame<BYTE>(magnitude, w, 1, 0);
    fillFrame<int16_t>(gxImage, w, 1, 0);
    fillFrame<int16_t>(gyImage, w, 1, 0);
}
