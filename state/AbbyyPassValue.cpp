// The ABBYY pass value.
#include "state/AbbyyPassValue.h"

int g_nAbbyyPass = 0;
