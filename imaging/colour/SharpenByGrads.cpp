// Sharpening along gradients: from every edge pixel the grey ramp is walked with and against the gradient
// direction while it stays monotonic, and each walk records multipliers (8.8 fixed point) that pull the
// ramp towards its far end; the multipliers are averaged, their holes filled and smoothed per side of 1.0,
// and applied to the image, which is then smoothed with the Gaussian.
#include "QuindleColour.h"

#include "EntryGuard.h"
#include "GvkMisc.h"
#include "ImageAccess.h"
#include "QuindleFilters.h"
#include "Trace.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using quindle::imaging::RowTable;

constexpr int kEdgeLevel = 100; // edge marks above it are edge pixels
constexpr int kMaxStart = 230;  // starts this bright or brighter are not walked
constexpr int kMinRamp = 8;     // walks whose end differs from the start by no more are not recorded
constexpr int kOne = 256;       // multiplier 1.0
constexpr int kLift = 20;       // added to brightened pixels, taken from darkened ones
constexpr int kBorder = 3;      // edge pixels this close to the border are not walked

// Steps of the halved direction codes: 0 up, then clockwise; 8 walks nowhere.
constexpr int kStepX[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
constexpr int kStepY[9] = {-1, -1, 0, 1, 1, 1, 0, -1, 0};

constexpr int kGauss[5][5] = {
    {2, 3, 4, 3, 2}, {3, 7, 10, 7, 3}, {4, 10, 12, 10, 4}, {3, 7, 10, 7, 3}, {2, 3, 4, 3, 2}};

int borderDistance(int d, int x, int y, int w, int h) {
    switch (d) {
    case 0:
        return y;
    case 1:
        return std::min(y, w - x);
    case 2:
        return w - x;
    case 3:
        return std::min(h - y, w - x);
    case 4:
        return h - y;
    case 5:
        return std::min(x, h - y);
    case 6:
        return x;
    case 7:
        return std::min(x, y);
    default:
        return 0;
    }
}

// The working images of one call: the image as given, the gradient and the edge marks as row tables, the
// multiplier sums M (16 bits, wrapping) and the counts N (8 bits, wrapping) of W x H.
class Sharpener {
public:
    Sharpener(CImage& img, CImage& grad, CImage& dir, CImage& edge, int maxLen, int minGrad, float factor)
        : m_w(img.GetWidth()), m_h(img.GetHeight()), m_img(img), m_grad(grad), m_dir(dir), m_edge(edge),
          m_maxLen(maxLen), m_minGrad(minGrad), m_factor(factor),
          m_mult(static_cast<size_t>(m_w) * static_cast<size_t>(m_h), 0), m_count(m_mult.size(), 0) {}

    void recordWalks();
    void average();
    void fillHoles();
    void smooth();
    void apply(CImage& img) const;
    void exportMultipliers(const wchar_t* path) const;

private:
    struct Sample {
        int x, y, value, grad;
    };
    size_t at(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(m_w) + x; }
    // Walks from (x, y) in direction d over at most `limit` samples (the start included); the kept
    // samples are in m_samples; returns the index of the last kept one, 0 for a dropped walk.
    int walk(int x, int y, int d, int limit);
    void record(int v, int length);

    int m_w, m_h;
    RowTable<const BYTE> m_img;
    RowTable<const uint16_t> m_grad;
    RowTable<const BYTE> m_dir, m_edge;
    int m_maxLen, m_minGrad;
    float m_factor;
    std::vector<uint16_t> m_mult;
    std::vector<uint8_t> m_count;
    std::vector<Sample> m_samples;
};

int Sharpener::walk(int x, int y, int d, int limit) {
    m_samples.clear();
    const int v = m_img[y][x], g0 = m_grad[y][x];
    m_samples.push_back({x, y, v, g0});
    int trend = 0; // -1 falling, +1 rising, 0 not yet known
    for (int k = 1; k < limit; ++k) {
        const int nx = x + k * kStepX[d], ny = y + k * kStepY[d];
        const int p = m_img[ny][nx], gk = m_grad[ny][nx];
        const int previous = m_samples.back().value;
        if ((trend < 0 && p > previous) || (trend > 0 && p < previous))
            break;
        // A stronger edge ahead owns this ramp.
        if (m_edge[ny][nx] > kEdgeLevel && gk > g0)
            return 0;
        if (trend == 0 && p != v)
            trend = p < v ? -1 : 1;
        m_samples.push_back({nx, ny, p, gk});
    }
    const int last = static_cast<int>(m_samples.size()) - 1;
    if (last > 5) {
        const int head = m_samples[0].grad + m_samples[1].grad + m_samples[2].grad;
        const int tail = m_samples[last].grad + m_samples[last - 1].grad + m_samples[last - 2].grad;
        if (tail > head)
            return 0;
    }
    return last;
}

void Sharpener::record(int v, int length) {
    const int e = m_samples[static_cast<size_t>(length)].value;
    // Multipliers are ratios of grey levels: a ramp that starts or ends at black has none.
    if (v == 0 || e == 0)
        return;
    const double t = std::clamp(v + (e - v) * static_cast<double>(m_factor), 10.0, 255.0);
    const int m0 = gvkmisc::round(256.0 * e / v);
    const int dm =
        length >= 2 ? gvkmisc::round(256.0 * (t / e - static_cast<double>(e) / v)) / (length - 1) : 0;
    for (int k = 1; k <= length; ++k) {
        const size_t i = at(m_samples[static_cast<size_t>(k)].x, m_samples[static_cast<size_t>(k)].y);
        m_mult[i] = static_cast<uint16_t>(m_mult[i] + m0 + (k - 1) * dm);
        m_count[i] = static_cast<uint8_t>(m_count[i] + 1);
    }
}

void Sharpener::recordWalks() {
    for (int y = kBorder; y <= m_h - 1 - kBorder; ++y)
        for (int x = kBorder; x <= m_w - 1 - kBorder; ++x) {
            if (m_edge[y][x] <= kEdgeLevel)
                continue;
            const int d = m_dir[y][x] >> 1;
            if (d > 8) {
                Trace("\n\n\nProblem on Shapping image !!!!  x=%4d, y=%4d, dir=%3x\n\n\n", x, y, d);
                continue;
            }
            const int v = m_img[y][x];
            if (v >= kMaxStart || m_grad[y][x] <= m_minGrad)
                continue;
            for (int dd : {d, (d + 4) % 8}) {
                const int limit = std::min(borderDistance(dd, x, y, m_w, m_h), m_maxLen);
                const int length = walk(x, y, dd, limit);
                if (std::abs(m_samples[static_cast<size_t>(length)].value - v) > kMinRamp)
                    record(v, length);
            }
        }
}

void Sharpener::average() {
    for (size_t i = 0; i < m_mult.size(); ++i)
        if (m_count[i])
            m_mult[i] = static_cast<uint16_t>(m_mult[i] / m_count[i]);
}

void Sharpener::fillHoles() {
    // In-place passes until one changes nothing. A row can change only when it or a row beside it changed
    // in the previous pass, or the row above changed in this one; the other rows are skipped.
    std::vector<char> before(static_cast<size_t>(m_h), 1), now(static_cast<size_t>(m_h), 0);
    for (bool changed = true; changed;) {
        changed = false;
        std::fill(now.begin(), now.end(), 0);
        for (int y = 1; y <= m_h - 2; ++y) {
            if (!before[y - 1] && !before[y] && !before[y + 1] && !now[y - 1])
                continue;
            for (int x = 1; x <= m_w - 2; ++x) {
                uint16_t& m = m_mult[at(x, y)];
                if (m != 0)
                    continue;
                int nHigh = 0, nLow = 0, sumHigh = 0, sumLow = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int v = m_mult[at(x + dx, y + dy)];
                        if (v > kOne)
                            ++nHigh, sumHigh += v;
                        else if (v > 0)
                            ++nLow, sumLow += v;
                    }
                if (nHigh > 0 && nLow == 0)
                    m = static_cast<uint16_t>(sumHigh / nHigh);
                else if (nLow > 0 && nHigh == 0)
                    m = static_cast<uint16_t>(sumLow / nLow);
                else
                    continue;
                now[y] = 1;
                changed = true;
            }
        }
        std::swap(before, now);
    }
}

void Sharpener::smooth() {
    // Each side of 1.0 is smoothed on its own: planes of the values below 1.0 (non-zero) and above it, with
    // their presence, are filtered row by row for all columns at once, and each pixel then takes the mean
    // of its own side. Values of exactly 1.0 and 0 belong to neither side.
    const size_t n = m_mult.size();
    std::vector<int32_t> lowV(n), lowW(n), highV(n), highW(n);
    for (size_t i = 0; i < n; ++i) {
        const int v = m_mult[i];
        const int low = static_cast<unsigned>(v - 1)<static_cast<unsigned>(kOne - 1), high = v> kOne;
        lowV[i] = low * v, lowW[i] = low;
        highV[i] = high * v, highW[i] = high;
    }
    const int w = m_w;
    std::vector<int32_t> sumLow(static_cast<size_t>(w)), wLow(sumLow.size()), sumHigh(sumLow.size()),
        wHigh(sumLow.size());
    for (int y = 2; y <= m_h - 3; ++y) {
        std::fill(sumLow.begin(), sumLow.end(), 0);
        std::fill(wLow.begin(), wLow.end(), 0);
        std::fill(sumHigh.begin(), sumHigh.end(), 0);
        std::fill(wHigh.begin(), wHigh.end(), 0);
        for (int dy = -2; dy <= 2; ++dy) {
            const size_t base = at(0, y + dy);
            for (int dx = -2; dx <= 2; ++dx) {
                const int k = kGauss[dy + 2][dx + 2];
                const int32_t* __restrict lv = lowV.data() + base + dx;
                const int32_t* __restrict lw = lowW.data() + base + dx;
                const int32_t* __restrict hv = highV.data() + base + dx;
                const int32_t* __restrict hw = highW.data() + base + dx;
                int32_t* __restrict sl = sumLow.data();
                int32_t* __restrict ol = wLow.data();
                int32_t* __restrict sh = sumHigh.data();
                int32_t* __restrict oh = wHigh.data();
                for (int x = 2; x <= w - 3; ++x) {
                    sl[x] += k * lv[x];
                    ol[x] += k * lw[x];
                    sh[x] += k * hv[x];
                    oh[x] += k * hw[x];
                }
            }
        }
        uint16_t* out = &m_mult[at(0, y)];
        const size_t row = at(0, y);
        for (int x = 2; x <= w - 3; ++x) {
            if (lowW[row + x])
                out[x] = static_cast<uint16_t>(sumLow[x] / wLow[x]);
            else if (highW[row + x])
                out[x] = static_cast<uint16_t>(sumHigh[x] / wHigh[x]);
        }
    }
}

void Sharpener::apply(CImage& img) const {
    RowTable<BYTE> rows(img);
    for (int y = 1; y <= m_h - 2; ++y) {
        BYTE* row = rows[y];
        for (int x = 1; x <= m_w - 2; ++x) {
            const int m = m_mult[at(x, y)];
            if (m == 0)
                continue;
            const int q = (m * row[x] + 128) >> 8;
            row[x] = static_cast<BYTE>(std::clamp(m < kOne ? q - kLift : q + kLift, 0, 255));
        }
    }
}

void Sharpener::exportMultipliers(const wchar_t* path) const {
    // A bitmap holds 8 bits: half the multiplier, so that 1.0 shows as middle grey.
    CImage view(m_w, m_h, 8);
    RowTable<BYTE> rows(view);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x)
            rows[y][x] = static_cast<BYTE>(std::min(m_mult[at(x, y)] >> 1, 255));
    view.ExportFile(path);
}

bool sharpenImageByGrads(CImage& img, CImage& grad, CImage& dir, CImage& edge, int maxLen, int minGrad,
                         float factor) {
    if (img.GetBitCount() != 8 || !quindle::imaging::hasByteRows(img))
        return false;
    const int w = img.GetWidth(), h = img.GetHeight();
    if (w > edge.GetWidth() || h > edge.GetHeight() || w > grad.GetWidth() || h > grad.GetHeight() ||
        grad.GetBitCount() != 16 || !grad.GetBits())
        return false;
    if (img.GetSpan() != edge.GetSpan() || !edge.GetBits()) {
        Trace("\n\n\nProblem on Shapping image !!!!\n\n\n");
        return false;
    }
    // The direction codes are read at every edge pixel: they must cover the image.
    if (dir.GetBitCount() != 8 || !dir.GetBits() || w > dir.GetWidth() || h > dir.GetHeight())
        return false;

    Sharpener sharpener(img, grad, dir, edge, maxLen, minGrad, factor);
    sharpener.recordWalks();
    sharpener.average();
    sharpener.exportMultipliers(L"\\results\\multImg_0.bmp");
    sharpener.fillHoles();
    sharpener.exportMultipliers(L"\\results\\multImg_1.bmp");
    sharpener.smooth();
    sharpener.exportMultipliers(L"\\results\\multImg_2.bmp");
    sharpener.apply(img);
    fnQuindle_DoGaussianSmooth(img);
    return true;
}

} // namespace

bool fnQuindle_SharppenImageByGrads(CImage& img, CImage& grad, CImage& dir, CImage& edge, int maxLen,
                                    int minGrad, float factor) {
    return QUINDLE_GUARDED_ENTRY("SharppenImageByGrads", false, [&] {
        return sharpenImageByGrads(img, grad, dir, edge, maxLen, minGrad, factor);
    });
}
