// The steps the business-card and medical-card line locators share: the chain search of one colour band,
// the average slope of the found lines, the cut of one chain into a straightened binary field image
// pasted into its band's composed image, and the band records that end a run.
#pragma once

#include "QuindleIdentify.h"
#include "QuindleOcr.h"

#include "CImage.h"
#include "CString.h"

#include <functional>

// The characters the OCR may return for a document line: printable ASCII without '`', '|' and '~'.
extern const wchar_t kDocumentLineCharSet[];
// The same with the vertical bar, for receipt and shipping-label lines (till print uses it as a rule).
extern const wchar_t kReceiptLineCharSet[];
// Resolution of every field image the document pipelines cut: 600 DPI.
constexpr LONG kFieldPelsPerMeter = 23622;

// The options of a run as the pipelines read them (a null record reads as all off).
struct DocumentRunOptions {
    bool drawResults = false;
    bool diagnostics = false;
    bool rotateOutput = false;
    bool autoOrientation = false;
    bool noBandImages = false;
    int optionWord = 0;
};
DocumentRunOptions ReadRunOptions(const ANALYSE_PARAMS* params);
// Option-word bit: chains of one line are not joined.
constexpr int kOptionNoSameLineJoin = 0x8000;

// The Canny detector's edge-follower settings.
void SetEdgeFollower(bool on, int lineParam, int minLength, int angle);
// The Canny spot limit, and the contour store sized for 4000 spots and 1024 chains.
void SetSpotLimit(int spots);

// The Canny run on a band into its buffer, with the pipelines' common arguments (threshold 5, glyph
// scale 1, stretch level 95, no smoothing, following on, gradient kind 4).
void BandEdges(CImage& band, int buffer);

// The average slope s of the valid chains of buffers 0 to bands - 1 (chains straying more than 10
// degrees from it cancelled, and s found again, until none strays); 0 when no buffer has slope weight.
float AverageChainSlope(int bands);

// The work of the line cut of one run.
struct LineCutRun {
    CImage* bands[3] = {}; // the band images the lines are cut from
    CImage composed[3];    // per band: the field images pasted at their places, ground 250
    CImage mapComposed[3]; // per band with diagnostics: the threshold maps pasted likewise
    float slope = 0.0f;    // average slope s
    float angleDeg = 0.0f; // A = atan(s) in degrees
    int z = 1;             // glyph scale of the composed images
    bool diagnostics = false;
    // Medical form: weight 10, never halved; open spots added to the chain; no zoom or crop; stretch
    // above line height 70; field Canny at glyph scale 2; hills of radius 8 with no synthesised ones;
    // offset from the inversion only; the newer dirt removal; no map paste.
    bool medical = false;
    // Receipt form: weight 20, never halved; no zoom or crop; stretch above line height 70 with the
    // field Canny always at stretch level 95 and glyph scale 2; grey values, hills (radius 8, none
    // synthesised) and the receipt threshold map only inside the inner window (10, 5) - (W - 10, H - 5);
    // threshold factors 80 (128 inverted) with confidence 10; offset from the inversion only; no dirt
    // removal; the map pasted with diagnostics.
    bool receipt = false;
    // Shipping-label form: the receipt form with the field Canny at size 32, fields whose contours are
    // mostly open binarised by local minima, a strong line's weight raised, and a light dirt removal.
    bool ship = false;
};

// The field image of one line and where it went.
struct LineCut {
    CImage out;            // 8-bit, 250 paper, 0 ink, 600 DPI
    RECT placed{};         // in the composed image: (X, Y, X + Wo, Y + Ho)
    float height = 0.0f;   // average character height h
    int spread = 0;        // spread measure m
    CString name;          // "%sBuf%02d_Chain%04d.bmp"
    bool byMinima = false; // (shipping form) binarised by local minima
};

// Allocates the composed images (z x the image size, all 250; the map compositions with diagnostics).
void StartComposition(LineCutRun& run, int width, int height);
// Cuts chain c of buffer b (valid) into cut and pastes it; false when the band does not show the line or
// (medical) the field's grey histogram is flat, nothing pasted then.
bool CutChainLine(LineCutRun& run, int b, int c, int imgWidth, int imgHeight, LineCut& cut);

// Cuts every valid chain of buffers 0 to bands - 1, from each buffer's first new chain; each line cut
// that is not a delimiter chain and has a field number goes to record (buffer, chain, field number, cut).
void CutBandLines(LineCutRun& run, int bands, int imgWidth, int imgHeight,
                  const std::function<void(int, int, int, LineCut&)>& record);

// The kind of a business-card line record: 3 for a large line, (h >= 50 or m >= 75) and m >= 15, else 0.
int BusinessLineKind(float h, int m);

// The record of band b's composed image (kind 2, rectangles the image, chain -1) with the delimiters
// painted; written to "%sall_col%d.bmp" unless noBandImages.
void AddBandRecord(LineCutRun& run, int b, const CImage& source, bool noBandImages, CImage* colourImage);
