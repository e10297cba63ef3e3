// State of the vehicle-document entry points (the entries themselves are exported from
// QuindleDocuments.h).
#pragma once

struct STATES_LIST_ITEM;

// The state a host brings through fnQuindle_DVLATemplate, used in place of the list entry of the kind
// while that call runs; null otherwise.
extern STATES_LIST_ITEM* g_DVLAHostState;
// The template chosen by the last run: -1 from a template load on, at the start of each run (the German
// kind excepted) and after a search that found none.
extern int g_LastDVLATemplate;
// Set by the first preparation after a template load, which asks for every floating-point fault but
// inexact to trap. The request is only recorded: a trapped fault would be a signal that none of the
// entries' catch blocks sees, so the calling thread's traps are left as they are.
extern bool g_DVLAFloatTrapsRequested;
// A failure point for tests, null in normal runs: when set, it is called as a run of a _Mem entry starts
// its work (after the refusals, fileRead false) and as a _File entry starts reading its file (fileRead
// true), so that whatever it throws takes the entries' exception road.
extern void (*g_DVLAFailurePoint)(int kind, bool fileRead);
