// The process-wide colour-class tables and their class means, and the colour helpers around them. The
// exported builders and class tools are declared in QuindleColour.h.
#pragma once

#include "QuindleColour.h"
#include "WinTypes.h"

namespace quindle::colour {

constexpr int kClassTableSize = 32768;

// Table index of a colour: 5 bits per channel, red in the top five of the fifteen bits, then green, then
// blue.
inline int classIndex(int red, int green, int blue) {
    return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
}

// Index of a stored 24-bit pixel (bytes blue, green, red).
inline int classIndexBgr(const BYTE* p) {
    return classIndex(p[2], p[1], p[0]);
}

// Hue, saturation and value of a colour, all on 0..255 scales (hue in steps of 255/6 per sextant).
void RGB2HSV(float red, float green, float blue, float& hue, float& saturation, float& value);

} // namespace quindle::colour

// The main table (from hue, saturation and value) and the basic table (red, green, blue, yellow, white
// from channel differences): one class byte per 15-bit colour, all zero until built. Readers index them
// directly after calling the builder.
extern BYTE g_ColorClassLUT[quindle::colour::kClassTableSize];
extern BYTE g_BasicColorClassLUT[quindle::colour::kClassTableSize];

// Mean colour of each class's table cells (cells taken as 8r, 8g, 8b): red, green, blue and the number of
// cells; 32 records of which the first 25 are used. Filled by the build of the main table.
extern INT32 g_ColorClassMeans[32][4];

// The class names "eBLACK" to "eNCOLORS" in class order.
extern const wchar_t* const g_ColorClassNames[eNCOLORS + 1];
