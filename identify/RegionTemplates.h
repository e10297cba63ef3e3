// The template lists of the regions: one list per region (three for Europe, one per template slot, with
// one shared count), read through the library's template reader and normalised once per list.
#pragma once

#include "QuindleTemplates.h"
#include "identify/IdentifySettings.h"

// Regions 0 to 7 and 12; Europe's slot-0 list is g_regionStates[3], its slots 1 and 2 g_europeStates.
// Regions 9 to 11 keep theirs in the document loaders' globals.
extern STATES_LIST_ITEM* g_regionStates[kRegionCount];
extern int g_regionStateCount[kRegionCount];
// Set once the region's list is normalised; cleared when another list is read or the list released.
extern int g_regionNormalised[kRegionCount];
extern STATES_LIST_ITEM* g_europeStates[2];
// The same of the two further Europe lists: each list is normalised once, whichever slot was read again.
extern int g_europeNormalised[2];

// Current region := region (-1 outside 0 to 15), then reads the region's template files for the device
// into its lists: slot 0 for regions 0 to 7 and 12, slots 0 to 2 for Europe (a slot 1 or 2 may fail
// only where its path is empty), the document loaders for regions 9 to 11. A region whose file cannot
// be read keeps no list.
void LoadRegionTemplates(int region, int device);
// Reads slot of region for the device from path into list and count through the library's reader and
// makes them its holders; false, with list and count untouched, when the read fails. ready is cleared
// unless the list handed out is the one held before (the cache still had it, prepared).
bool ReadRegionTemplateList(int region, int device, int slot, const CString& path, STATES_LIST_ITEM*& list,
                            int& count, int& ready);
// Slot 0 of region for the device (the path of its file-name set) into list and count; a failed read
// leaves them null and 0 and clears ready.
void LoadRegionSlot0(int region, int device, STATES_LIST_ITEM*& list, int& count, int& ready);
// The list and count of region 0 to 12 (Europe: slot 0), or null and 0.
STATES_LIST_ITEM* RegionStateList(int region, int& count);
// Clears bit 8 of the state's flag word, for regions 0 to 7 with the state in their list.
void ClearStateFlagBit8(int region, int state);
