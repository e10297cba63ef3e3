// The A4 page reader's work object: it prepares a page for one OCR read (edges into the contour store,
// binarisation against a level map built from them) and writes it into the working folder.
#pragma once

#include "CString.h"

#include <cstdint>

class CImage;

class Quindle_A4OCR {
public:
    Quindle_A4OCR() = default;
    virtual ~Quindle_A4OCR() = default;

    // Prepares the 8-bit page in place and writes it to "<working folder>\A4page.bmp" (fileName). work1
    // and work2 receive the gradients and the edges, counters (256) the edge histogram. A non-zero
    // rotation on entry asks for an orientation search against the rotation bank (Hebrew under ABBYY,
    // else English, from the configured bank paths): rotation receives the quarter turns t the page was
    // found turned by (0 when upright or undecided), and the page is turned upright (by 4 - t quarter
    // turns clockwise) before it is binarised. With ABBYY and no force, the page is written unprepared.
    void Prepare(CImage& page, CImage& work1, CImage& work2, uint32_t* counters, int& rotation,
                 CString& fileName, bool force);

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};
