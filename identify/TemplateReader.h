// The library's one template file reader, shared by the region loader and the passport and vehicle-
// document loaders, and the holders of the lists it hands out.
#pragma once

#include "QuindleTemplates.h"

// Built at load with an empty cache; its destructor frees the cache at unload.
extern CTemplateFile g_TemplateFile;

// Makes a library global that keeps a list of a CTemplateFile's cache (and its count, and optionally a
// flag saying the list was prepared) a holder: when the cache releases that list, the holder becomes
// null, the count 0 and the flag 0 with it, so that nothing keeps a freed list. Registering the same
// holder again changes nothing; holders are globals and stay registered until unload.
void RegisterTemplateListHolder(STATES_LIST_ITEM** list, int* count, int* readyFlag);
