// Flags of the medical-card pipeline read by the settings getters.
#pragma once

// Set by the medical-card line locator when it shrank a large card image before locating its lines;
// false at load (and while no medical-card pipeline has run).
extern bool g_bMedicalNeedScaleDown;
