// Repair of dot-printer text: the separate dots of each character are found as isolated grey minima and
// joined to their nearest neighbours by black lines at the usual dot spacing.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

#include <utility>
#include <vector>

// One dot of the print.
struct PRINT_DOT {
    INT32 x, y;
    INT32 Near[3];  // nearest, second and third nearest dot, -1 for none
    UINT8 Drawn[3]; // the line to that neighbour has been drawn
    INT32 Dist[3];  // distance to that neighbour, truncated
};

// The working object of one call; each plane starts afresh in Process.
class CDotPrinter {
public:
    // Darkest grey a dot centre may have, and the brightness that counts as background on a line.
    static constexpr int kMaxDotValue = 140;
    static constexpr int kBrightValue = 180;

    explicit CDotPrinter(bool draw) : m_bDraw(draw) {}
    virtual ~CDotPrinter() = default;

    // Repairs one 8-bit plane in place.
    void Process(CImage& plane);
    void DetectDots(CImage& plane);
    bool IsNewDot(int x, int y) const;
    void LinkDots();
    // Index of the nearest dot to dot i other than the two excluded ones and the dots closer than 2
    // pixels, -1 when none; dist receives its distance.
    int FindNearest(int i, int excluded1, int excluded2, double& dist) const;
    void DrawStrokes(CImage& plane);

    const std::vector<PRINT_DOT>& Dots() const { return m_dots; }
    int Spacing() const { return m_nSpacing; }

private:
    bool inRange(const PRINT_DOT& p, int q) const;
    void drawLine(PRINT_DOT& p, int slot);

    CImage m_work;
    bool m_bDraw;
    std::vector<PRINT_DOT> m_dots;
    std::vector<std::pair<int, int>> m_histogram; // (distance, count), ascending distance
    int m_nSpacing = -1;
};

// Pixels above 180 on the digital line from p to q, both ends included; pixels outside the image are
// skipped. 8-bit images.
int CountBrightOnLine(const CImage& img, const PRINT_DOT& p, const PRINT_DOT& q);
