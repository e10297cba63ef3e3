// The text-field step of the template location run: every matched text field cut, filtered, thresholded,
// cleaned and framed for the OCR engines, written into the results folder and recorded as an area of
// interest; and the decisions the template field's flag words make for it.
#pragma once

#include "QuindleTemplates.h"

#include "CImage.h"
#include "CString.h"

// The pre-processing selection of a field (FieldPreProcessing.h bits); colourField := whether red, green
// and blue extraction are all asked, which makes the field a colour field and clears bits 0 to 3.
unsigned int FieldPreProcessingSelection(const FIELD_INFO& f, bool* colourField);
// The scale the field is cut at: 2.0 with F2 bit 7, else 1.0; parameter byte 7 / 16 with F4 bit 7, which
// also sets F2 bit 7 in the field for good.
float FieldCutScale(FIELD_INFO& f);
// The radius of the minima-zone binarisation: the field value, or 60 from 64 on; 64 more with F5 bit 5
// unless the field takes the per-band level reader (F1 bit 12) or the low-level cut (F1 bit 7).
int FieldMinimaZoneRadius(const FIELD_INFO& f);
// Quarter turns clockwise of a final image of the inner size (border excluded): one (or parameter byte 12
// & 3 with F4 bit 12) for a field more than four times higher than wide and wider than 20; else 0.
int FieldQuarterTurns(const FIELD_INFO& f, int innerWidth, int innerHeight);
// The pixels per metre of a field image cut from img: the image's own when between 5900 and 47200 (the
// vertical one only when equal to the horizontal), else 11811 (300 DPI); a template resolution of 50 DPI
// or more gives both as dpi x 10000 / 254.
void FieldImageResolution(const CImage& img, int templateDpi, LONG& xPelsPerMeter, LONG& yPelsPerMeter);
// The field image file of a field name: results folder + the name with its separators and ".." turned
// into "_" (so no template field name writes outside the folder) + suffix, such as ".bmp".
CString FieldImagePath(const wchar_t* fieldName, const wchar_t* suffix);

// Whether the field is read as light text on a dark ground: always with F2 bit 1, by the test of the
// field's planes (Need_Invert over r) with F2 bit 0 alone, else never.
bool FieldIsInverted(CImage& img, const FIELD_INFO& f, RECT r);
// The filters of the framed 8-bit final image, in this order: frames, thinning, dirt, middle bars (not for
// the VORN engine, type 7), touching characters, row-histogram dirt, asterisks, widening, connection.
// segMode is the state's segmentation mode (an enlarged field's dirt size doubles in mode 2).
void FilterFinalFieldImage(const FIELD_INFO& f, CImage& fin, int segMode);

// The text-field step over the matcher's result list. image is the prepared card (its colour filters are
// applied field by field), work the working copy taken before them, state the located state and its
// selected template's flag word and parameter as the matcher gives them.
void AddTextFieldImages(CImage& image, CImage& work, const STATES_LIST_ITEM& state, int templateFlags,
                        int templateParam);
