// The folder of the host executable.
#pragma once

#include "CString.h"
#include "QuindleExport.h"

// The folder of the running executable (from /proc/self/exe), ending in '/'; empty when the system does
// not tell it.
QUINDLE_API CString GetApplicationDir();
