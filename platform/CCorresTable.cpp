// Correspondence tables by window coincidence: each non-zero pixel of the reference's window votes, for
// every displacement, whether the image holds a non-zero pixel where that displacement puts it.
#include "CCorresTable.h"

#include "ImageAccess.h"

#include <algorithm>

void CCorresTable::Init(int radius, int window) {
    m_radius = std::max(radius, 0);
    m_window = std::max(window, 0);
    m_scores.assign(size_t(GetSide()) * size_t(GetSide()), 0.0f);
}

void CCorresTable::BuildTable(const CImage& reference, const CImage& image, CPoint point, CPoint offset) {
    using quindle::imaging::hasPixels;
    using quindle::imaging::RowTable;
    if (!hasPixels(reference, 8) || !hasPixels(image, 8))
        return;
    const RowTable<const BYTE> ref(reference), img(image);
    const int rw = ref.width(), rh = ref.height(), iw = img.width(), ih = img.height();
    m_marks.clear();
    for (int qy = -m_window; qy <= m_window; ++qy) {
        const int y = point.y + qy;
        if (y < 0 || y >= rh)
            continue;
        const BYTE* row = ref[y];
        for (int qx = -m_window; qx <= m_window; ++qx) {
            const int x = point.x + qx;
            if (x >= 0 && x < rw && row[x])
                m_marks.push_back(CPoint(qx, qy));
        }
    }
    const int n = m_radius, side = GetSide();
    // Per mark and displacement row, one image row is read over the displacement columns, clipped to
    // the image: score[r][c] += image(x0 + c, y) != 0.
    for (const CPoint& q : m_marks) {
        const int x0 = point.x + offset.x + q.x - n;
        const int c0 = std::max(0, -x0), c1 = std::min(side, iw - x0);
        if (c0 >= c1)
            continue;
        for (int r = 0; r < side; ++r) {
            const int y = point.y + offset.y + q.y + r - n;
            if (y < 0 || y >= ih)
                continue;
            const BYTE* __restrict src = img[y] + (x0 + c0);
            float* __restrict dst = m_scores.data() + size_t(r) * size_t(side) + c0;
            for (int c = 0; c < c1 - c0; ++c)
                dst[c] += src[c] != 0 ? 1.0f : 0.0f;
        }
    }
}

void CCorresTable::SumTables(const CCorresTable& other, CCorresTable& out) const {
    if (other.m_radius != m_radius) {
        if (&out != this)
            out = *this;
        return;
    }
    if (&out != this && &out != &other)
        out.Init(m_radius, m_window);
    const size_t n = m_scores.size();
    const float* a = m_scores.data();
    const float* b = other.m_scores.data();
    float* o = out.m_scores.data();
    for (size_t i = 0; i < n; ++i)
        o[i] = a[i] + b[i];
}
