// The ABBYY pass value.
#include "ocr/AbbyyPassValue.h"

int g_nAbbyyPass = 0;
