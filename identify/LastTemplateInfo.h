// The record of the template chosen by the last location run, read by the host through the last-template
// getters (QuindleIdentify.h).
#pragma once

#include "QuindleIdentify.h"

struct LAST_TEMPLATE_INFO {
    INT32 index = -1; // -1 for none
    // 1; the line-info flag (1 when a field name holds "LINEINFO", "LINE1", "LINE2" or "LINE3", else 3);
    // the barcode flag (1 when a field name holds "BARCODE", else 3).
    INT32 front[3] = {};
    // Bits 17-18, 19-20 and 21-22 of the template flag word.
    INT32 back[3] = {};
    CString name;         // the template's name
    CString typeName;     // its document type name
    float quality = 0.0f; // the matcher's selection quality
};

extern LAST_TEMPLATE_INFO g_LastTemplateInfo;

// Index -1, the six data values 0, both names empty, quality 0.
void ResetLastTemplateInfo(LAST_TEMPLATE_INFO* info);
// Reset, index := i; for a template i of the state also its name, quality, type name and the front and
// back data.
void SetLastTemplateInfo(LAST_TEMPLATE_INFO* info, STATES_LIST_ITEM* state, int i);
