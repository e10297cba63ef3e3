// The stages of the photo-box finder (fnQuindle_PicFrameDetection_1): strong straight brightness edges of
// a padded 24-bit field image are marked (vertical ones directly, horizontal ones on the image turned a
// quarter turn), traced into short line pieces, linked into long lines, reduced to the two lines nearest
// each side of the box, and the rectangle of the inner pair on each axis is cut out straightened.
#pragma once

#include "CImage.h"

#include <vector>

namespace quindle::frame {

// Mark values of the mark image and kinds of the line records; a traced pixel holds one less.
constexpr BYTE kPicVertical = 210;
constexpr BYTE kPicHorizontal = 200;
// Padding added on every side before the search.
constexpr int kPicPad = 3;

// One line piece or merged line. A vertical line is x = slope y + intercept, a horizontal one
// y = slope x + intercept; along a line runs y (vertical) or x (horizontal), across the other coordinate.
struct PIC_LINE {
    int x1 = 0, y1 = 0; // start
    int x2 = 0, y2 = 0; // end
    int points = 0;
    float slope = 0.0f, intercept = 0.0f;
    int next = -1; // successor in its list, -1 for none
    int prev = -1; // predecessor, -1 for none
    int kind = kPicVertical;
};

bool isVerticalLine(const PIC_LINE& l);
// The middle of the two across coordinates (sum halved by an arithmetic shift).
int linePosition(const PIC_LINE& l);
// End minus start along the line.
int lineExtent(const PIC_LINE& l);

// Pads a 24-bit image by kPicPad pixels on every side; each pad pixel takes per channel the brightest of
// 17 samples, 4 pixels apart, along the image row or column next to it (pixels in pairs).
void padWithBorderColours(CImage& img);
// Marks in marks (8-bit, img's size) with value the pixels of strong ridges of the horizontal brightness
// gradient of the 24-bit img that continue over 5 rows above or below. Unless mode is 3, rises within
// the first 20 columns do not count.
void markEdges(const CImage& img, CImage& marks, BYTE value, int mode);
// Traces the pixels of marks holding value (vertical: downward, horizontal: rightward) into line pieces
// of more than 20 pixels that a least-squares line fits closely; every pixel visited is lowered by one.
void tracePieces(CImage& marks, BYTE value, std::vector<PIC_LINE>& pieces);
// Sorts a list by position and links pieces one after another along a line (w x h the padded image), in
// passes that allow vertical gaps below 20, 40, ... up to lastStep (the search runs all passes to 220).
void linkPieces(std::vector<PIC_LINE>& pieces, bool vertical, int w, int h, int lastStep = 220);
// The linked chains (and long lone pieces) of a list as merged lines, each fitted through the sample
// points of its pieces.
void chainPieces(std::vector<PIC_LINE>& pieces, bool vertical, int w, int h, std::vector<PIC_LINE>& merged);
// Reduces a merged list to the outer and inner frame lines of both sides of its axis (four lines when a
// double frame is found).
void selectFrameLines(std::vector<PIC_LINE>& lines, bool vertical, int w, int h);
// Cuts the inside of the frame of the inner lines (vertical[1], vertical[2], horizontal[1],
// horizontal[2]) out of the unsmoothed padded copy, straightened, into image. Both lists hold four lines.
void cutFrame(CImage& image, CImage& paddedCopy, const std::vector<PIC_LINE>& vertical,
              const std::vector<PIC_LINE>& horizontal);

// The whole search on a 24-bit image (other depths are left unchanged).
void DetectPictureFrame(CImage& image, int mode);

} // namespace quindle::frame
