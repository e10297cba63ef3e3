// The pass value the ABBYY driver reads to choose its recognition settings: 1 for the fields of a template
// location run; the field-text correction sets other values for its second readings.
#pragma once

// 0 at load.
extern int g_nAbbyyPass;
