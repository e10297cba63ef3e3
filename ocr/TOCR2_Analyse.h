// The in-process TOCR driver (engine type 2): loads "TOCRRdll.dll" into this process and calls it
// directly; its glyph read keeps each character's full 16 bits in the text.
#pragma once

#include "ocr/TOCR_Driver.h"

class TOCR2_Analyse : public TocrDriver {
public:
    explicit TOCR2_Analyse(const CString& folder);
};

// The folder the last TOCR2_Analyse was made with; empty (the application folder) at load.
extern CString g_tocr2Folder;
