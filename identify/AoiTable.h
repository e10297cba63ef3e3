// The process-wide table of areas of interest as the library's own code reaches it, with the re-reading
// and template-process state kept beside it and the rule that turns a template field into an area mask.
#pragma once

#include "QuindleIdentify.h"
#include "identify/TemplateRecords.h"

constexpr int kMaxAois = 2048;
// Characters of the last re-do name, the terminator included.
constexpr int kReDoNameChars = 260;

// Records 0 .. g_nAoiCount - 1 are valid; the others keep what their last use left.
extern AOI_INFO g_aoiTable[kMaxAois];
extern int g_nAoiCount;
// The path last given to fnQuindle_SetReDo_Aoi (read by the field-text correction).
extern wchar_t g_lastReDoName[kReDoNameChars];
// The template-process flag answered by fnQuindle_IsItTemplateProcess.
extern bool g_bTemplateProcess;

// The operation mask of a text field of a template: its plane enables and the flag-word bits the readers
// need (the mask bit 26 of picture fields is the caller's to add).
AOI_OperationMasks AoiOperationMaskFromField(const FIELD_INFO& field);

// The base name of the image file of a field: the field name with every separator ('\\', '/', ':') and
// every ".." turned into '_', so that no name taken from a template file writes outside the results
// folder.
CString FieldFileStem(const wchar_t* fieldName);
// The first area whose image file's base name is the file stem of fieldName, case ignored; -1 for none.
int FindFieldArea(const wchar_t* fieldName);
