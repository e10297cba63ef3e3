// The value table of the watermark blend.
#pragma once

#include "WinTypes.h"

namespace quindle::colour {

// table[v] for the level c: the identity when |c| < 0.01, else the contrast halved about the middle grey
// 127.5 and that middle moved to (1 + k) x 127.5, k = c / 2 kept within -0.5..0.5.
void buildWaterMarkTable(float level, BYTE table[256]);

} // namespace quindle::colour
