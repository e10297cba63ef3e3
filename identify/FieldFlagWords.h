// The bits of a template field's five flag words (Flags1 to Flags5) that the text-field step reads: the
// cut path the field takes, its colour filters, inks and clean-ups, its mark searches and its final filters.
#pragma once

#include "QuindleTemplates.h"

namespace quindle::field_words {

// Flags1.
constexpr UINT16 kF1DelMidBars = 1u << 0;       // final image: middle bars removed
constexpr UINT16 kF1RemoveFrames = 1u << 1;     // final image: frames removed
constexpr UINT16 kF1WidenSpacing = 1u << 2;     // final image: spatial widening
constexpr UINT16 kF1ConnectStrokes = 1u << 3;   // final image: broken strokes connected
constexpr UINT16 kF1Dirt9 = 1u << 4;            // final image: dirt up to size 9 cleared
constexpr UINT16 kF1LowLevelCut = 1u << 7;      // the low-level cut instead of the plane paths
constexpr UINT16 kF1Dirt20 = 1u << 8;           // final image: dirt up to size 20 cleared
constexpr UINT16 kF1ReDo = 1u << 10;            // a "_ReDo" image of the field is written
constexpr UINT16 kF1ClearLinearDots = 1u << 11; // linear dots cleared from the mask
constexpr UINT16 kF1BandLevels = 1u << 12;      // bands binarised by the per-band level reader
constexpr UINT16 kF1Stretch = 1u << 13;         // pre-processed path (contrast stretch)

// Flags2.
constexpr UINT16 kF2AutoInvert = 1u << 0;      // light text on a dark ground decided by the planes
constexpr UINT16 kF2Inverted = 1u << 1;        // always light text on a dark ground
constexpr UINT16 kF2WidenChainImage = 1u << 3; // the chain image widened around the field
constexpr UINT16 kF2HillsStretch = 1u << 4;    // pre-processing: stretch between histogram hills
constexpr UINT16 kF2ExtractBlack = 1u << 5;    // black ink extracted; minima zones marked by colour
constexpr UINT16 kF2KeepTopDirt = 1u << 6;     // no dirt removal at the top
constexpr UINT16 kF2Enlarged = 1u << 7;        // cut at an enlarged scale (pre-processed path)
constexpr UINT16 kF2KeepBottomDirt = 1u << 11; // no dirt removal at the bottom
constexpr UINT16 kF2ExtractRed = 1u << 12;     // red ink extracted (green and blue on the next bits)
constexpr UINT16 kF2ExtractGreen = 1u << 13;
constexpr UINT16 kF2ExtractBlue = 1u << 14;
constexpr UINT16 kF2ColourMark91 = 1u << 15; // minima zones marked with code 0x91 instead of 0x11

// Flags3.
constexpr UINT16 kF3Thinning = 1u << 0;
constexpr UINT16 kF3Gaussian = 1u << 1; // pre-processed path; masks merged over the whole cut
constexpr UINT16 kF3RemoveAsterisks = 1u << 2;
constexpr UINT16 kF3EdgeDirt = 1u << 3;        // larger dirt cleared at the mask's top and bottom
constexpr UINT16 kF3CleanTopRows = 1u << 4;    // edge rows cleaned at the top; histogram dirt's top
constexpr UINT16 kF3CleanBottomRows = 1u << 5; // the same at the bottom
constexpr UINT16 kF3MarksAbove = 1u << 6;      // marks above the letters searched and cleared
constexpr UINT16 kF3MarksBelow = 1u << 7;      // marks below the letters searched and cleared
constexpr UINT16 kF3TallChars = 1u << 8;       // tall characters cut first; strict mark rectangle
constexpr UINT16 kF3HistogramDirt = 1u << 9;   // final image: dirt removal by row histogram
constexpr UINT16 kF3FilterColoured = 1u << 10; // pre-processed path (coloured pixels filtered)
constexpr UINT16 kF3FilterRed = 1u << 11;
constexpr UINT16 kF3FilterBlue = 1u << 13;
constexpr UINT16 kF3FilterYellow = 1u << 14;
constexpr UINT16 kF3FilterBlack = 1u << 15;

// Flags4.
constexpr UINT16 kF4DirtFromParam = 1u << 1;      // final dirt size from parameter byte 1
constexpr UINT16 kF4Skew = 1u << 2;               // pre-processed path (skew)
constexpr UINT16 kF4RemoveVerticalLine = 1u << 3; // a vertical line removed (parameter byte 3)
constexpr UINT16 kF4ScaleByte = 1u << 7;          // cut scale from parameter byte 7 / 16
constexpr UINT16 kF4MinimaZones = 1u << 9;        // minima-zone binarisation; area widened by 3
constexpr UINT16 kF4DirtSecondParam = 1u << 10;   // final dirt removal takes parameter byte 10
constexpr UINT16 kF4TurnsFromParam = 1u << 12;    // a vertical field turned by parameter byte 12 & 3
constexpr UINT16 kF4AmplifyRidges = 1u << 13;     // vertical ridges amplified (parameter byte 13)
constexpr UINT16 kF4ColourExport = 1u << 14;      // colour image exported with margins, no colour cut

// Flags5.
constexpr UINT32 kF5DisconnectChars = 1u << 3;  // final image: touching characters disconnected
constexpr UINT32 kF5WideMinimaRadius = 1u << 5; // minima-zone radius 64 larger
constexpr UINT32 kF5CleanEdgeRows = 1u << 8;    // edge-row cleaning (with kF3CleanTopRows / BottomRows)

} // namespace quindle::field_words
