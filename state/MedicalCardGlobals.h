// The flag of the medical-card pipeline that the settings getters and the text builders read.
#pragma once

// Set by the medical-card line locator when it doubled a small card image before locating its lines (the
// read-once text builders then halve the boxes they write, and fnQuindle_MedicalNeedScaleDown answers
// it); cleared at the start of every search; false at load.
extern bool g_bMedicalImageZoomed;
