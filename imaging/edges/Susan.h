// The SUSAN low-level operators (Smallest Univalue Segment Assimilating Nucleus, S. M. Smith and J. M.
// Brady): structure-preserving smoothing, the USAN response over a circular mask, and edge detection from
// the USAN area with its fixed 37-pixel mask, on 8-bit grey images.
#pragma once

#include "CGrad.h"

#include <cstdint>

class Susan : public CGrad {
public:
    static constexpr int kMaxMaskPoints = 225;
    // Geometric threshold of the edge detector: three quarters of the largest USAN of the 37-pixel mask.
    static constexpr int kEdgeMaxNo = 2650;

    Susan();
    ~Susan() override;

    // Brightness similarity table: entry d (-256..256) = (byte)(100 exp(-|(d / t)^form|)), in single
    // precision; nothing is done when (t, form, third) is the key last built.
    void SetupBrightnessLut(float t, float form, int third);
    // The table entry of brightness difference d (-256..256).
    BYTE Brightness(int d) const { return m_brightness[d + 256]; }

    // Circular mask of radius max(1, radius): the points (round(rho cos a), round(rho sin a)) for rho =
    // 1.0, 1.1, ... up to the radius and a = 0, 2, 4, ... degrees, each once, sorted by dy then dx, without
    // the centre, at most kMaxMaskPoints; offsets dy x span + dx. Nothing when radius and span are the key.
    void MakeCircularMask(float radius, int span);
    int MaskPointCount() const { return m_nMaskPoints; }
    int MaskDx(int i) const { return m_maskDx[i]; }
    int MaskDy(int i) const { return m_maskDy[i]; }
    int MaskOffset(int i) const { return m_maskOffset[i]; }
    // How often the mask was built (for the cache tests).
    int MaskBuilds() const { return m_nMaskBuilds; }

    // out (8-bit, the image's size, set to 0 first) = (maxNo - u) / divisor where the USAN u over the
    // circular mask is below maxNo = (int)((100 n + 100) x 0.716); pixels within round(radius) of a border
    // stay 0. Uses the brightness table and the mask as they are. 8-bit images only.
    void PrincipleMask(CImage& image, CImage& out);
    // The SUSAN edge detector: response16 (16-bit, the image's size) receives maxNo - USAN where the USAN
    // of the 37-pixel mask is at most maxNo (0 elsewhere and on a three-pixel frame); mid (8-bit, set to
    // 100 first) receives 1 for edges found by the centre of gravity and 2 for those found by the
    // symmetry moments, both after non-maximum suppression across the edge. 8-bit images only.
    // About 29 ms (the whole edge recipe) on a band of 1011 x 638 (TiltRotateBench, one thread).
    void Edges(CImage& image, CImage& response16, CImage& mid, int maxNo);
    // Drawing mode 0 first sets the 8 neighbours of every edge pixel (mid below 8) to 255; then every edge
    // pixel of image becomes 0. Both images 8-bit of one size.
    void EdgeDraw(CImage& image, CImage& mid, int drawingMode);
    // SUSAN smoothing in place with a Gaussian spatial weight of distance dt (3 x 3 flat variant on
    // request). Too large a dt, or a mask larger than the image, is traced and leaves the image as it was.
    // About 33 ms with dt 1.4 (a 7 x 7 window) on a band of 1011 x 638 (TiltRotateBench, one thread).
    void Smoothing(CImage& image, int t, bool threeByThree, float dt);
    // Mean of the fourth and fifth of the 8 neighbours of (x, y) in sorted order.
    static int Median8(const BYTE* above, const BYTE* row, const BYTE* below, int x);

    // The USAN response recipe: out becomes 8-bit of the image's size, the circular mask of radius, the
    // brightness table (t, form 6), then PrincipleMask. principle false does nothing (no such recipe).
    void MaskImage(CImage& image, CImage& out, int t, bool principle, float radius);
    // The edge recipe: the circular mask of radius, the brightness table (t, form 3), Edges into out and
    // a work mid image, out converted to 8-bit (response / 11), and image made white with the edges black.
    void EdgeImage(CImage& image, CImage& out, int t, bool principle, float radius);

private:
    BYTE m_brightness[513];
    float m_lutT = -1.0f;
    float m_lutForm = -1.0f;
    int m_lutThird = -1;
    int m_nMaxNo = kEdgeMaxNo;
    float m_maskRadius = -1.0f;
    int m_maskSpan = -1;
    int m_nMaskPoints = 0;
    int m_maskOffset[kMaxMaskPoints] = {};
    int m_maskDx[kMaxMaskPoints] = {};
    int m_maskDy[kMaxMaskPoints] = {};
    int m_nMaskBuilds = 0;
};

// The library's SUSAN object, alive from load to unload.
extern Susan g_Susan;
