// The preparation of one cut field image, still in colour, before it is thresholded: slant, enlargement,
// ink extraction and filtering by colour, contrast stretch, all as the template field's flag words ask.
#pragma once

#include "QuindleTemplates.h"

#include "CImage.h"

// Pre-processing selection bits: ink extraction of red, green, blue (bits 0 to 2), black ink (bit 3),
// red, blue and coloured ink filtered (bits 8, 10, 15).
constexpr unsigned int kSelExtractRed = 0x1;
constexpr unsigned int kSelExtractGreen = 0x2;
constexpr unsigned int kSelExtractBlue = 0x4;
constexpr unsigned int kSelExtractBlack = 0x8;
constexpr unsigned int kSelFilterRed = 0x100;
constexpr unsigned int kSelFilterBlue = 0x400;
constexpr unsigned int kSelFilterYellow = 0x1000;
constexpr unsigned int kSelFilterColoured = 0x8000;

// The scale at which the current text field is cut (2.0 for an enlarged field, parameter byte 7 / 16 when
// the field takes its scale from there, else 1.0): read by the mark searches and the area record. 1.0 at
// load.
extern float g_fFieldScale;

// The skew of a field image by its signed parameter byte: the byte counts degrees of slant, so that the
// small values the templates hold give small slants (250 is -6 degrees); the shear factor of SkewY.
double FieldSkewShear(unsigned char skewByte);

// Prepares field in place; colourCut (may be null) is enlarged with it. rect receives the field image's
// own rectangle. skewIndex is the parameter byte of the vertical skew (0 to 15; 2 for every caller);
// selection the bits above. Nothing happens for a null field record, rect or selection.
void ApplyFieldPreProcessing(CImage& field, CImage* colourCut, RECT* rect, FIELD_INFO* f, int skewIndex,
                             unsigned int* selection);

// Red ink filtered over area: the colour-class filter on scanner images (device 0) and French cards, the
// plain one on the images of the other devices.
void FilterRedInk(CImage& img, RECT area);
// Red, green or blue ink (band 0, 1, 2) extracted over area, by the variant of the capture device.
void ExtractInk(CImage& img, RECT area, int band);
