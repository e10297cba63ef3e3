// Ring-filter thresholds for text on uneven backgrounds: around the points of a 3-pixel grid the
// brightest value on a ring at distances 6 and 12 (the local paper) and the darkest on part of it (the
// local ink) give a threshold level, interpolated between the grid points; pixels above the surface
// become background 250, the others ink 0.
#pragma once

#include "CImage.h"
#include "WinTypes.h"

// The process-wide ring table: entries of (dx, dy, byte offset = dy * span + dx * bytes per pixel), the
// offsets addressing memory rows, so an entry reaches image pixel (x + dx, y - dy). The first half
// alternates points at radius * scale (even positions) and at radius (odd positions); the second half
// mirrors it entry by entry. It is kept with the four values it was built for.
struct RingFilterTable {
    static constexpr int kMaxEntries = 120;
    int entries[kMaxEntries][3];
    int count;
    int radius, span, bytesPerPixel;
    float scale;
    bool built;
    unsigned builds; // how often the table has been rebuilt since load
};

// Rebuilds the ring table unless it was last built for these four values.
void RingFilter_Table(int radius, int span, int bytesPerPixel, float scale);
// The ring table as last built (count 0 before the first build).
const RingFilterTable& RingFilter_CurrentTable();

// Threshold levels of the grid region x0..x1, y0..y1 (clipped to the image) into byte byteOffset of
// level's pixels; work is scratch. src, level and work must share size and depth (8 bits and more),
// otherwise nothing is written. Column x1 is never written; a region of fewer than 4 rows gets values at
// its grid points only. offset lowers the surface by offset / 2.
void RingFilter_Surface(CImage& src, CImage& level, CImage& work, int x0, int y0, int x1, int y1,
                        int byteOffset, int offset);

// The ring threshold of a whole 8-bit image (inverted first when invert) into dst, which must be 8-bit of
// src's size: 250 where the surface lies below the pixel, else 0, and the first and last columns 250.
// The area is not read. Other images change nothing.
// About 6.4 ms on the green band of a 1011 x 638 card (RingFilterBench, one thread); OpenCV's mean
// adaptiveThreshold with a 25-pixel window: about 1.1 ms. The colour form over all three bands of the
// whole card: about 29 ms.
void RingFilter_Threshold(CImage& src, CImage& dst, RECT* area, int offset, bool invert);

// The ring threshold of an area of an 8-bit image: the area widened by 4 on each side and clipped to the
// image gets the surface in dst (8-bit of src's size); its rows from the second to the last and its
// columns but the last become 250 or 0. dst outside the widened area is not touched.
void RingFilter_Threshold_Aoi(CImage& src, CImage& dst, RECT* area, int offset);

// The ring threshold of the selected bands (bands[0] blue, [1] green, [2] red byte) of a 24-bit image
// over the area widened by 4 and clipped, into the same bytes of dst (24-bit of img's size); each band
// inverted first when invert. Bytes of unselected bands and pixels outside the widened area are not
// touched.
void RingFilter_Threshold_Aoi_Col(CImage& img, CImage& dst, RECT* area, int offset, bool* bands, bool invert);
