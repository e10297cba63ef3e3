// The text chains of a passport page in the three colour planes of the contour store.
#pragma once

class CImage;

// The passport search joins same-line chains with its own pass (3.5 pitches, partial gradients) and
// cancels low-contrast chains in mode 3 above 30; the MRZ-only road with the plain pass (2.5) and mode 2.
enum class PassportChainRoad { Passport, MrzOnly };

// Splits the 24-bit page into its three planes (plane 0 red, 1 green, 2 blue), finds each plane's edges
// into buffer p (at most 1500 spots a pass for the passport search, 2500 for the MRZ-only road, buffers
// of 1500 spots and 1024 chains), locates, joins and filters the character chains and measures the
// planes' slopes (the store's AvSlope). lowRes lowers the low-contrast population limit from 50 to 10.
void LocatePassportPageChains(CImage& page, PassportChainRoad road, bool lowRes);
// The two stages of it: the edges and character chains of each plane with internal chains cancelled
// (the spots then carry the direction functions that the orientation vote reads), and the joining,
// filtering and slope measuring of those chains.
void LocatePassportPageCharacters(CImage& page, PassportChainRoad road);
void JoinPassportPageChains(PassportChainRoad road, bool lowRes);

// The common start of both locators on a page: the image type (lowRes receives the low-resolution
// verdict), glyph scale 1, the OCR statistics reset, and a resolution more than 10 from 300 DPI on either
// axis set to 300. True when the page was already at 300 DPI.
bool PreparePassportPage(CImage& page, bool& lowRes);
