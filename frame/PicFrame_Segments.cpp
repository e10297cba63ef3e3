// Photo-box finder, first stages: the pad in the border's bright colours, the marking of strong straight
// edges (a 7-tap derivative of the channel sum along the row, summed over three rows, kept at ridges that
// continue over five rows) and the tracing of marked pixels into short least-squares line pieces.
#include "frame/PicFrameLines.h"

#include "CMat.h"
#include "ImageAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quindle::frame {

namespace {

using quindle::imaging::RowTable;

// Pad samples: 17 samples, 4 pixels apart, from 32 before to 32 after the pad pixel's position; samples
// closer than the pad to the padded border are skipped.
constexpr int kPadSampleStep = 4;
constexpr int kPadSampleReach = 32;
// Ridge strength of a marked edge: the three-row sum of the derivative magnitudes.
constexpr int kRidgeMin = 840;
// Rises of brightness within this many columns of the left border do not count (unless mode 3).
constexpr int kLeftRiseColumns = 20;
constexpr int kRiseMode = 3;
// A ridge pixel is kept when ridge pixels continue over this many rows above or below it.
constexpr int kContinuityRows = 5;
// A trace becomes a piece when it has more pixels than this and fits its line closely.
constexpr int kMinTracePixels = 20;
constexpr float kMaxTraceMse = 1.0f;
constexpr float kMaxTraceResidualPerPixel = 0.09f;

// The brightest channels of the samples along one row (alongX) or column at position pos of the padded
// image; false when no sample lies far enough from the border.
bool brightestAlong(const RowTable<BYTE>& rows, int w, int h, bool alongX, int line, int pos, BYTE out[3]) {
    const int n = alongX ? w : h;
    bool any = false;
    int best[3] = {0, 0, 0};
    for (int d = -kPadSampleReach; d <= kPadSampleReach; d += kPadSampleStep) {
        const int p = pos + d;
        if (p < kPicPad || p > n - 1 - kPicPad)
            continue;
        const BYTE* px = alongX ? rows[line] + 3 * p : rows[p] + 3 * line;
        for (int c = 0; c < 3; ++c)
            best[c] = std::max(best[c], static_cast<int>(px[c]));
        any = true;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<BYTE>(best[c]);
    return any;
}

void setPixel(const RowTable<BYTE>& rows, int x, int y, const BYTE v[3]) {
    std::memcpy(rows[y] + 3 * x, v, 3);
}

} // namespace

bool isVerticalLine(const PIC_LINE& l) {
    return l.kind == kPicVertical;
}

int linePosition(const PIC_LINE& l) {
    return isVerticalLine(l) ? (l.x1 + l.x2) >> 1 : (l.y1 + l.y2) >> 1;
}

int lineExtent(const PIC_LINE& l) {
    return isVerticalLine(l) ? l.y2 - l.y1 : l.x2 - l.x1;
}

void padWithBorderColours(CImage& img) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (img.GetBitCount() != 24 || w < 1 || h < 1)
        return;
    const RECT padded{-kPicPad, -kPicPad, w + kPicPad - 1, h + kPicPad - 1};
    if (!img.Crop(padded, 255))
        return;
    const int pw = img.GetWidth(), ph = img.GetHeight();
    const RowTable<BYTE> rows(img);
    BYTE v[3];
    // Top and bottom pads from the image's second and last rows, left and right pads from its second and
    // last columns; both pixels of a pair take the value of the first.
    for (int x = 0; x < pw; x += 2) {
        if (brightestAlong(rows, pw, ph, true, kPicPad + 1, x, v))
            for (int y = 0; y < kPicPad; ++y)
                for (int k = x; k < std::min(x + 2, pw); ++k)
                    setPixel(rows, k, y, v);
        if (brightestAlong(rows, pw, ph, true, ph - 1 - kPicPad, x, v))
            for (int y = ph - kPicPad; y < ph; ++y)
                for (int k = x; k < std::min(x + 2, pw); ++k)
                    setPixel(rows, k, y, v);
    }
    for (int y = 0; y < ph; y += 2) {
        if (brightestAlong(rows, pw, ph, false, kPicPad + 1, y, v))
            for (int k = y; k < std::min(y + 2, ph); ++k)
                for (int x = 0; x < kPicPad; ++x)
                    setPixel(rows, x, k, v);
        if (brightestAlong(rows, pw, ph, false, pw - 1 - kPicPad, y, v))
            for (int k = y; k < std::min(y + 2, ph); ++k)
                for (int x = pw - kPicPad; x < pw; ++x)
                    setPixel(rows, x, k, v);
    }
}

void markEdges(const CImage& img, CImage& marks, BYTE value, int mode) {
    const int w = img.GetWidth(), h = img.GetHeight();
    if (img.GetBitCount() != 24 || marks.GetBitCount() != 8 || marks.GetWidth() != w ||
        marks.GetHeight() != h || w < 7 || h < 3)
        return;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint16_t> mag(n, 0);
    std::vector<int> sum(static_cast<size_t>(w));
    const RowTable<const BYTE> src(img);
    for (int y = 0; y < h; ++y) {
        const BYTE* p = src[y];
        for (int x = 0; x < w; ++x, p += 3)
            sum[static_cast<size_t>(x)] = p[0] + p[1] + p[2];
        const int* s = sum.data();
        uint16_t* g = mag.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int c = 3; c < w - 3; ++c) {
            int d = 4 * (s[c + 1] - s[c - 1]) + 2 * (s[c + 2] - s[c - 2]) + (s[c + 3] - s[c - 3]);
            if (mode != kRiseMode && d > 0 && c < kLeftRiseColumns)
                d = 0;
            g[c] = static_cast<uint16_t>(std::abs(d));
        }
    }
    std::vector<int> acc(n, 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            acc[i] = mag[i - static_cast<size_t>(w)] + mag[i] + mag[i + static_cast<size_t>(w)];
        }
    std::vector<BYTE> ridge(n, 0);
    for (int y = 1; y < h - 1; ++y) {
        const int* a = acc.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        BYTE* r = ridge.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int c = 3; c < w - 3; ++c) {
            const int v = a[c];
            r[c] = v > kRidgeMin && v >= a[c - 1] && v >= a[c + 1] && v > a[c - 2] && v > a[c + 2] &&
                   v > a[c - 3] && v > a[c + 3];
        }
    }
    auto ridgeNear = [&](int x, int y) {
        const BYTE* r = ridge.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        return r[x - 1] | r[x] | r[x + 1];
    };
    const RowTable<BYTE> out(marks);
    for (int y = 1 + kContinuityRows; y < h - 1 - kContinuityRows; ++y)
        for (int c = 3; c < w - 3; ++c) {
            if (!ridge[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(c)])
                continue;
            bool above = true, below = true;
            for (int k = 1; k <= kContinuityRows; ++k) {
                above = above && ridgeNear(c, y - k);
                below = below && ridgeNear(c, y + k);
            }
            if (above || below)
                out[y][c] = value;
        }
}

void tracePieces(CImage& marks, BYTE value, std::vector<PIC_LINE>& pieces) {
    const int w = marks.GetWidth(), h = marks.GetHeight();
    if (marks.GetBitCount() != 8 || w < 3 || h < 3)
        return;
    const bool vertical = value == kPicVertical;
    const RowTable<BYTE> rows(marks);
    // Steps tried in order: down-right, down, down-left (vertical); up-right, right, down-right.
    static constexpr int kVerticalSteps[3][2] = {{1, 1}, {0, 1}, {-1, 1}};
    static constexpr int kHorizontalSteps[3][2] = {{1, -1}, {1, 0}, {1, 1}};
    const auto& steps = vertical ? kVerticalSteps : kHorizontalSteps;
    std::vector<int> tx, ty;
    CMat mat;

    auto trace = [&](int x, int y) {
        tx.clear();
        ty.clear();
        for (;;) {
            --rows[y][x];
            tx.push_back(x);
            ty.push_back(y);
            bool moved = false;
            for (const auto& s : steps) {
                const int nx = x + s[0], ny = y + s[1];
                if (nx >= 0 && nx < w && ny >= 0 && ny < h && rows[ny][nx] == value) {
                    x = nx, y = ny;
                    moved = true;
                    break;
                }
            }
            if (!moved)
                break;
        }
        const int n = static_cast<int>(tx.size());
        if (n <= kMinTracePixels)
            return;
        // Fitted in the line's own form: across against along.
        CVector<int> along, across;
        along.SetSize(n);
        across.SetSize(n);
        std::memcpy(along.GetData(), (vertical ? ty : tx).data(), sizeof(int) * static_cast<size_t>(n));
        std::memcpy(across.GetData(), (vertical ? tx : ty).data(), sizeof(int) * static_cast<size_t>(n));
        float slope = 0, intercept = 0, maxSq = 0;
        mat.LinearRegressionInt(along, across, &slope, &intercept, n);
        const float mse = mat.FitErrorInt(along, across, slope, intercept, &maxSq);
        const int dx = std::abs(tx.back() - tx.front()), dy = std::abs(ty.back() - ty.front());
        if (mse > kMaxTraceMse || maxSq > kMaxTraceResidualPerPixel * static_cast<float>(std::max(dx, dy)))
            return;
        PIC_LINE l;
        l.x1 = tx.front(), l.y1 = ty.front();
        l.x2 = tx.back(), l.y2 = ty.back();
        l.points = n;
        l.slope = slope;
        l.intercept = intercept;
        l.kind = value;
        pieces.push_back(l);
    };

    if (vertical) {
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                if (rows[y][x] == value)
                    trace(x, y);
    } else {
        for (int x = 1; x < w - 1; ++x)
            for (int y = 1; y < h - 1; ++y)
                if (rows[y][x] == value)
                    trace(x, y);
    }
}

} // namespace quindle::frame
