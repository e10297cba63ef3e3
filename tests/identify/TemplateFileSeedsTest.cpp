// The fuzz seeds of the template-file reader, read as files: the valid ones load, the hostile ones are
// refused with nothing handed out.
#include "QuindleTemplates.h"

#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace template_fixtures;

TEST(TemplateFileSeedsTest, ValidSeedsLoadAndHostileSeedsAreRefused) {
    const fs::path seeds = fs::path(QUINDLE_TEST_DATA_DIR) / ".." / "fuzz" / "seeds" / "TemplateFile";
    ASSERT_TRUE(fs::is_directory(seeds));
    int valid = 0, hostile = 0;
    for (const auto& entry : fs::directory_iterator(seeds)) {
        // The prefix of the file name is the expected outcome; a name with neither prefix ends the
        // test, so a misnamed seed is not counted on either side.
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const bool expectValid = name.rfind("valid_", 0) == 0;
        ASSERT_TRUE(expectValid || name.rfind("hostile_", 0) == 0);
        (expectValid ? valid : hostile)++;
        OwnedList list;
        // A refused file must leave the caller's version as it was, which shows only if it starts
        // with a text of its own.
        CString version(L"untouched");
        const int result = CTemplateFile().ReadTemplateFile(
            CString(Utf8ToWide(entry.path().string()).c_str()), version, list.out(), list.count());
        EXPECT_EQ(result, expectValid ? 1 : 0);
        if (!expectValid) {
            EXPECT_EQ(list.get(), nullptr);
            EXPECT_EQ(version, CString(L"untouched"));
        }
    }
    // Lower bounds let seeds be added, while an empty folder cannot pass with nothing checked.
    EXPECT_GE(valid, 3);
    EXPECT_GE(hostile, 8);
}
