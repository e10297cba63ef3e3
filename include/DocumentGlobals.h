// The current document of an identification run as the tag finder and the mark classifier see it: its
// document group, its state within the group's state list and the issuing state of a passport.
#pragma once

#include "QuindleExport.h"
#include "QuindleIdentify.h"

// Document group (region index) of the current run; 10 = passports; -1 before any run.
QUINDLE_API extern int g_docGroup;
// Index of the current state within the document group's state list; -1 before any run.
QUINDLE_API extern int g_docState;
// Issuing-state index of the current passport (used in place of g_docState in group 10); -1 for none.
QUINDLE_API extern int g_passportState;

// The state whose rules apply: the passport's issuing state in group 10, else the current state.
inline int workingDocState() {
    return g_docGroup == 10 ? g_passportState : g_docState;
}
