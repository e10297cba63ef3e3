// Glyph-shape tests for Latin text on Thai-issued documents: they decide, from the field image itself,
// between the letters that the OCR engines confuse on these fonts (i, l or t; d or c l; d or r i; t or r;
// h or k; O or Q; m or r n). Each test looks at one box of the field image (8-bit grey, ink below 128)
// or, for the colour tests, of the field's 24-bit colour image centred on it.
#pragma once

#include "CHills_Detection.h"
#include "QuindleExport.h"

#include <vector>

class CImage;

// Set the box (m_nLeft, m_nTop, m_nRight, m_nBottom, field-image pixels) before each test: the tests
// examine columns left .. right - 1 and rows top .. bottom - 1, and below W = right - left and
// H = bottom - top. Pixels outside the image read as paper. The profile arrays live between
// Find_Y_Histograms_And_LocateMinMax and the end of the test that built them; copies are deep.
class QUINDLE_API CThaiFunctions {
public:
    CThaiFunctions();
    CThaiFunctions(const CThaiFunctions& other);
    CThaiFunctions& operator=(const CThaiFunctions& other);
    virtual ~CThaiFunctions();

    void SetBox(int left, int top, int right, int bottom) {
        m_nLeft = left, m_nTop = top, m_nRight = right, m_nBottom = bottom;
    }

    // Grows a glyph's vertical extent to the ink rows around it: top moves up (to row 1 at most) while a
    // row and the row below it share ink in at least 2 of the columns left .. right - 1, bottom moves
    // down (to the last row but one) likewise. Nothing happens when left >= right.
    void CheckTopBotGliph(CImage& img, int left, int right, int& top, int& bottom);
    // Per row of the box the first and last ink column and the ink count, smoothed over the inked
    // neighbouring rows, and the hills and valleys of the three profiles.
    void Find_Y_Histograms_And_LocateMinMax(CImage& img);
    // Traces the title and one line per record ("H:" hill, "V:" valley, value, slope position, centre,
    // next-slope position).
    void Print_HillVallyVect(ST_HILL_VALLY* recs, int count, wchar_t* title);
    // Fills the zero entries of f[0 .. n - 1] by linear interpolation between its non-zero entries (held
    // flat before the first and after the last); 0 when f has none, else 1.
    int Build_Th_Func(int* f, int n);

    // 'i', 'l', 't' or 0, from the dot gap, the left stem and the width profile.
    wchar_t CheckIf_i_l_Or_t_By_Glyph(CImage& img);
    // True when the lowest quarter of the box is closed (a 'd' whose bowl meets its stem).
    bool CheckIf_Close_d(CImage& img);
    // True when a box narrower than pitch holds ink without two empty columns inside it: one letter,
    // 'd', rather than "cl". A pitch of 0 gives false.
    bool CheckIf_d_or_cl(CImage& img, int pitch);
    // 't', 'r' or 0, from the top of the left edge, the right edge and the widest row.
    wchar_t CheckIf_t_or_r(CImage& img);
    // 'k' or 0, from the crotch in the right edge and the runs left of it.
    wchar_t CheckIf_h_or_k(CImage& img);
    // 'Q' or 0: a notch in the right edge low in the glyph, made by the tail.
    wchar_t CheckIf_O_or_Q(CImage& img);
    // True for an 'm', false for an 'r' and an 'n' side by side: the joined box's top band and the light
    // gaps of the colour image's rows.
    bool CheckIf_m_Or_rn(CImage& grey, CImage& colour);
    // True when the red ink edge of the colour image shows an 'i', 'l' or 't' stem notch below a hill of
    // the darkest valleys; used by no operation of the library.
    bool CheckIf_i_l_Or_t_By_Color(CImage& grey, CImage& colour);

    std::vector<ST_HILL_VALLY> m_WidthHills;
    std::vector<ST_HILL_VALLY> m_LeftHills;
    std::vector<ST_HILL_VALLY> m_RightHills;
    std::vector<float> m_LeftProfile;  // per row: the first ink column (relative to the box's left)
    std::vector<float> m_RightProfile; // per row: the last ink column
    std::vector<float> m_WidthProfile; // per row: the number of ink pixels
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    int m_nWidthHills = 0;
    int m_nLeftHills = 0;
    int m_nRightHills = 0;

private:
    void releaseProfiles();
};
