// CRectSplit: the union of overlapping rectangles kept as disjoint pieces, each new rectangle cut into
// at most four bands around the first held piece it meets.
#include "CRectSplit.h"

#include <algorithm>

CRectSplit::CRectSplit(int capacity)
    : m_pieces(new Piece[std::max(capacity, 0)]), m_capacity(std::max(capacity, 0)) {}

CRectSplit::~CRectSplit() {
    delete[] m_pieces;
}

void CRectSplit::Clear() {
    m_count = 0;
    m_minLeft = 100000;
    m_maxRight = 0;
}

void CRectSplit::Add(int start, int l, int t, int r, int b, float value) {
    m_minLeft = std::min(m_minLeft, l);
    m_maxRight = std::max(m_maxRight, r);
    addPiece(std::max(start, 0), l, t, r, b, value);
}

void CRectSplit::addPiece(int start, int l, int t, int r, int b, float value) {
    if (l > r || t > b)
        return;
    int j = start;
    while (j < m_count) {
        const Piece& p = m_pieces[j];
        if (l <= p.right && r >= p.left && t <= p.bottom && b >= p.top)
            break;
        ++j;
    }
    if (j == m_count) {
        if (m_count < m_capacity)
            m_pieces[m_count++] = Piece{l, t, r, b, value};
        return;
    }
    // The parts lie outside piece j, and no piece before j meets the rectangle, so their search goes on
    // after j.
    const Piece held = m_pieces[j];
    const int rowTop = std::max(t, held.top);
    const int rowBottom = std::min(b, held.bottom);
    addPiece(j + 1, l, t, r, held.top - 1, value);
    addPiece(j + 1, l, held.bottom + 1, r, b, value);
    addPiece(j + 1, l, rowTop, held.left - 1, rowBottom, value);
    addPiece(j + 1, held.right + 1, rowTop, r, rowBottom, value);
}

long long CRectSplit::UnionArea() const {
    long long area = 0;
    for (int i = 0; i < m_count; ++i) {
        const Piece& p = m_pieces[i];
        area += static_cast<long long>(p.right - p.left + 1) * (p.bottom - p.top + 1);
    }
    return area;
}

float CRectSplit::MeanOfUpperValues() const {
    if (m_count == 0)
        return 0.0f;
    float lo = m_pieces[0].value, hi = lo;
    for (int i = 1; i < m_count; ++i) {
        lo = std::min(lo, m_pieces[i].value);
        hi = std::max(hi, m_pieces[i].value);
    }
    const float mid = (lo + hi) / 2.0f;
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < m_count; ++i)
        if (m_pieces[i].value >= mid) {
            sum += m_pieces[i].value;
            ++n;
        }
    return static_cast<float>(sum / n);
}
