// The one-band switch: when set, the receipt search works on one grey band (buffer 0) instead of the
// three colour planes, and the vertical-line cleaning of the contour store cleans buffer 0 only.
#pragma once

// False at load; set only through fnQuindle_SetProcessOneBandOnly, and kept until changed.
extern bool g_bProcessOneBandOnly;
