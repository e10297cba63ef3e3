// Per-band binarisation of card field images: each selected colour band is edge-detected into buffer 3 of
// the bound contour store, a level image is painted from the edge contours, and pixels darker than their
// level by more than a margin become ink (0), the others background (255).
#pragma once

#include "CMat.h"
#include "ContourRecords.h"
#include "QuindleTemplates.h"

#include "CImage.h"
#include "WinTypes.h"

class CContours;

class CNormalIDhandling {
public:
    static constexpr int kHistEntries = 4096;
    // The contour buffer the bands are edge-detected into.
    static constexpr int kBuffer = 3;

    // Keeps the store (mainContours for every caller); the edge detector writes into its own store.
    explicit CNormalIDhandling(CContours* contours);
    CNormalIDhandling(const CNormalIDhandling&) = delete;
    CNormalIDhandling& operator=(const CNormalIDhandling&) = delete;
    virtual ~CNormalIDhandling();

    // image (24-bit) becomes the masks of its bands: red, green and blue are binarised with the margins
    // levels[0], levels[1], levels[2] where selected (bands[2] red, bands[1] green, bands[0] blue) and are
    // 255 elsewhere. params (a template field, may be null) asks for the round-spot marking. Other depths
    // are left unchanged.
    void BinarizeByBands(CImage& image, int levels[3], BYTE bands[3], FIELD_INFO* params);
    // One 8-bit band in place: 0 where the (stretched) band lies more than level below the level image
    // painted along its edge contours, else 255. bandIndex is not used. Other depths are left unchanged.
    void BinarizeBand(CImage& band, int level, FIELD_INFO* params, int bandIndex);
    // MarkRoundSpot for every spot of the buffer, wide when params asks for the wider marking.
    void MarkRoundSpots(int buffer, CImage& band, FIELD_INFO* params);
    // A tall, round, smooth outer spot (an "O" over most of the field height) gets an ellipse of
    // background (250) in its middle, so that its hole does not turn into ink.
    void MarkRoundSpot(CImage& band, SPOT_INFO* spot, bool wide);

    // The round-spot switches of a template field: bit 15 of its fourth flag word enables the marking,
    // bit 7 of the parameter block's first byte (the byte after that word) selects the wider one.
    static bool roundSpotMarking(const FIELD_INFO* params) { return params && (params->Flags4 & 0x8000); }
    static bool wideRoundSpots(const FIELD_INFO* params) { return params && (params->Params[0] & 0x80); }

    CMat m_Mat;
    CImage m_MagImg;   // magnitude image of the Canny run
    CImage m_EdgeImg;  // edge image of the Canny run
    CImage m_LevelImg; // level image (8-bit, band size), reused between bands
    int m_Hist[kHistEntries];
    CImage m_Bands[3]; // red, green, blue
    CContours* m_pContours;
};
