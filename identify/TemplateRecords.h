// The records of the document templates are part of the exported interface.
#pragma once

#include "QuindleTemplates.h"
