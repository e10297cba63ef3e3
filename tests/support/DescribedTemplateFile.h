// Template files of the tests, written into a scratch folder from the text descriptions in tests/data
// (and data/templates, those the build writes too) through the project's own template writer.
#pragma once

#include "QuindleTemplates.h"
#include "identify/TemplateReader.h"
#include "tools/TemplateText.h"

#include "identify/TemplateFixtures.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace described_templates {

// The whole text of the file at path; empty when it cannot be read.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The whole text of tests/data/<file>.
inline std::string dataText(const char* file) {
    return fileText(std::string(QUINDLE_TEST_DATA_DIR "/") + file);
}

// Writes the template file path from the description text (edit may change the built list first); a
// description that does not parse is reported as a test failure. True when written.
inline bool writeText(const std::string& text, const CString& path,
                      const std::function<void(STATES_LIST_ITEM*, int)>& edit = {}) {
    quindle_tools::TemplateDescription d;
    std::string error;
    if (!quindle_tools::parseTemplateDescription(text, d, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    int count = 0;
    STATES_LIST_ITEM* built = d.buildList(count); // sets count, so before the owner takes it
    template_fixtures::OwnedList list(built, count);
    if (edit)
        edit(list.get(), count);
    CString version(d.version.c_str());
    return CTemplateFile().WriteTemplateFile(path, version, list.get(), count, 0) == 1;
}

// Writes dir/file from the description tests/data/<description>.
inline bool writeDescribed(const ScratchDir& dir, const char* description, const std::string& file) {
    return writeText(dataText(description), dir.path(file));
}

} // namespace described_templates
