// A set of disjoint rectangles with a value each: every rectangle added is cut around those already held,
// so that the set covers the union of everything added and its area is that of the union.
#pragma once

#include "WinTypes.h"

class CRectSplit {
public:
    // One held rectangle, inclusive pixel coordinates.
    struct Piece {
        INT32 left, top, right, bottom;
        float value;
    };

    explicit CRectSplit(int capacity);
    CRectSplit(const CRectSplit&) = delete;
    CRectSplit& operator=(const CRectSplit&) = delete;
    virtual ~CRectSplit();

    // Count 0, smallest left 100000, largest right 0.
    void Clear();
    // Adds the inclusive rectangle l..r, t..b with its value, cut around the held rectangles from
    // position start on (those before start are taken not to meet it). The parts of it that no held
    // rectangle covers are appended, in the order above, below, left, right of the first held rectangle
    // it meets; a part finding the set full is dropped. An empty rectangle adds nothing but still widens
    // the smallest left and largest right.
    void Add(int start, int l, int t, int r, int b, float value);
    // Sum of the held rectangles' areas: the area of the union of what was added (less what was
    // dropped).
    long long UnionArea() const;
    // The mean of the held values that are at least (smallest + largest) / 2; 0 for an empty set.
    float MeanOfUpperValues() const;

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    const Piece& At(int i) const { return m_pieces[i]; }
    int SmallestLeft() const { return m_minLeft; }
    int LargestRight() const { return m_maxRight; }

private:
    void addPiece(int start, int l, int t, int r, int b, float value);

    Piece* m_pieces;
    int m_count = 0;
    int m_capacity;
    int m_minLeft = 100000;
    int m_maxRight = 0;
};
