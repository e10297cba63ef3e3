// The vehicle-document template file of the tests: written into a scratch folder from the description
// data/templates/dvla.txt that the build writes templates/DVLA.dat from (six states in kind order, one
// template each), optionally changed field by field first, and read back as a state list owned by the
// fixture.
#pragma once

#include "CStatesId.h"
#include "QuindleTemplates.h"
#include "identify/TemplateReader.h"
#include "tools/TemplateText.h"

#include "identify/TemplateFixtures.h"
#include "support/DescribedTemplateFile.h"
#include "support/ScratchDir.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace vehicle_templates {

inline std::string descriptionText() {
    return described_templates::fileText(QUINDLE_TEST_DATA_DIR "/../../data/templates/dvla.txt");
}

// Writes dir/DVLA.dat (edit may change the built list first); true when written.
inline bool writeFile(const ScratchDir& dir, CString& file,
                      const std::function<void(STATES_LIST_ITEM*, int)>& edit = {}) {
    file = dir.path("DVLA.dat");
    return described_templates::writeText(descriptionText(), file, edit);
}

// Reads file into states and normalises every template as the entry points prepare them.
inline bool readStates(const CString& file, template_fixtures::OwnedList& states) {
    CString read;
    if (!CTemplateFile().ReadTemplateFile(file, read, states.out(), states.count()))
        return false;
    for (int s = 0; s < states.count(); ++s)
        for (int t = 0; t < states.get()[s].nTemplates; ++t)
            GlobalIdClass.NormalizeFields(&states.get()[s].Templates[t]);
    return true;
}

// The field of the first template of state s named name; null when there is none.
inline FIELD_INFO* field(STATES_LIST_ITEM* list, int s, const wchar_t* name) {
    STATE_INFO& t = list[s].Templates[0];
    for (int k = 0; k < t.nFields; ++k)
        if (t.Fields[k].Name && std::wstring(t.Fields[k].Name) == name)
            return &t.Fields[k];
    return nullptr;
}

} // namespace vehicle_templates
