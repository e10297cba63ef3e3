// The camera library's correspondence table: scores for the displacements of one point of a reference
// mask against an image mask, by counting the mask pixels that coincide in a small window.
#pragma once

#include "CImage.h"
#include "CRect.h"

#include <vector>

// A table of radius n holds (2n + 1) x (2n + 1) float scores, row by row: row r is the displacement
// r - n in y, column c the displacement c - n in x. The window radius w sets the neighbourhood compared
// around the point: (2w + 1) x (2w + 1) pixels.
class CCorresTable {
public:
    CCorresTable() = default;
    CCorresTable(int radius, int window) { Init(radius, window); }

    // Sizes the table for radius (at least 0) and window (at least 0) and zeroes every score.
    void Init(int radius, int window);

    // Scores every displacement d of the table around point + offset: the number of non-zero pixels q of
    // the reference's window around point whose pixel at point + offset + d + (q - point) in the image
    // is non-zero too. Pixels outside either image count as zero. Both images must be 8-bit; for any
    // other image the table is left all zero, which a caller reads as no evidence. Scores are added to
    // what the table holds, so a table is Init'ed before each point. Ties of a straight stroke lie
    // along the stroke; an isolated point of the reference or an empty image window scores zero.
    // About 1.8 us at radius 10, 0.8 us at radius 5 and 0.2 us at radius 1 for a point on a two-pixel
    // stroke with window 2 (UVRegistrationBench).
    void BuildTable(const CImage& reference, const CImage& image, CPoint point, CPoint offset);

    // out := this + other, score by score (out may be other or this). Tables of different radii leave
    // out as this table.
    void SumTables(const CCorresTable& other, CCorresTable& out) const;

    int GetRadius() const { return m_radius; }
    int GetSide() const { return 2 * m_radius + 1; }
    const float* GetScores() const { return m_scores.data(); }
    float GetScore(int row, int col) const { return m_scores[size_t(row) * size_t(GetSide()) + size_t(col)]; }

private:
    int m_radius = 0;
    int m_window = 0;
    std::vector<float> m_scores = std::vector<float>(1, 0.0f);
    std::vector<CPoint> m_marks; // the reference window's non-zero pixels, relative to the point
};
