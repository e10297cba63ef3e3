// Settings of the identification pipeline that other subsystems read: the results folder, the prefix of
// every field image and diagnostic image the library writes.
#pragma once

#include "CString.h"

// The results folder, used as a prefix (the host ends it with a separator); "\results\" at load.
extern CString g_resultsFolder;
