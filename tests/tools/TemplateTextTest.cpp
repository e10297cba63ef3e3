// The text descriptions of quindle_template: the records and values they give, their round trip through
// a template file and back to text, and the errors they report.
#include "tools/TemplateText.h"

#include "identify/TemplateFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace template_fixtures;
using quindle_tools::TemplateDescription;

namespace {

// Reads the file in binary mode, so the parser gets its bytes with no newline translation. A file
// that can't be opened raises nothing here: the returned string is simply empty.
std::string sampleText() {
    std::ifstream in(QUINDLE_TEST_DATA_DIR "/sample_templates.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Pins exact values from the sample file, so a change to that file has to be matched here. The
// indices follow the order of its records: two states, the first with two templates.
TEST(TemplateTextTest, TheSampleDescription) {
    TemplateDescription d;
    std::string error;
    ASSERT_TRUE(quindle_tools::parseTemplateDescription(sampleText(), d, error)) << error;
    EXPECT_EQ(d.version, L"1, 4, 0, 2");
    int count = 0;
    STATES_LIST_ITEM* built = d.buildList(count);
    // The raw array is handed over before the first ASSERT below, because a failing ASSERT returns
    // from the test at once. The count must already be filled in by buildList.
    OwnedList list(built, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(str(list[1].Name), L"Test \"quoted\" \\ state");
    EXPECT_EQ(list[1].Param1, 95);
    EXPECT_EQ(list[1].Param4, 4);
    EXPECT_EQ(list[1].Flags, 0);
    ASSERT_EQ(list[0].nTemplates, 2);
    const STATE_INFO& front = list[0].Templates[0];
    EXPECT_EQ(str(front.String3), L"DRIVER LICENSE OHIO");
    // 0x10020 needs more than 16 bits. A template's flags may be that wide, whereas a state's
    // flags are refused from 0x10000 on.
    EXPECT_EQ(front.Flags, 0x10020u);
    ASSERT_EQ(front.nFields, 3);
    EXPECT_EQ(str(front.Fields[0].CharSet), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ -'");
    EXPECT_EQ(front.Fields[0].Kind, 3);
    EXPECT_EQ(front.Fields[1].Params[7], 32);
    EXPECT_EQ(str(front.Fields[2].CharSet), L"");
    EXPECT_EQ(front.Fields[2].Flags4, 0x1000);
    ASSERT_EQ(front.nSdkFields, 1);
    EXPECT_EQ(front.SdkFields[0].nFirst, 2);
    EXPECT_EQ(front.SdkFields[0].Extra[0], 7);
    // Keys left out take the values of a new template.
    const STATE_INFO& back = list[0].Templates[1];
    EXPECT_EQ(back.RefWidth, 1009);
    EXPECT_EQ(back.RefHeight, 634);
    EXPECT_EQ(str(back.String2), L"");
    const FIELD_INFO& id = list[1].Templates[0].Fields[0];
    EXPECT_EQ(id.Value, 120u);
    EXPECT_EQ(id.Params[15], 16);
    EXPECT_EQ(id.Flags5, 0x10u);
    // Differs from the 1009 of a new template, which shows that a given width replaces the
    // default.
    EXPECT_EQ(list[1].Templates[0].RefWidth, 1011);
}

// Follows one tree through two round trips: text to tree to template file and back, then the tree
// read from the file to text and back.
TEST(TemplateTextTest, ADescriptionWrittenAsAFileReadsBackAsTheSameDescription) {
    TemplateDescription d;
    std::string error;
    ASSERT_TRUE(quindle_tools::parseTemplateDescription(sampleText(), d, error)) << error;
    int count = 0;
    STATES_LIST_ITEM* built = d.buildList(count);
    OwnedList list(built, count);
    ScratchDir dir;
    CString version(d.version.c_str());
    ASSERT_EQ(CTemplateFile().WriteTemplateFile(dir.path("sample.dat"), version, list.get(), count, 0), 1);
    OwnedList back;
    CString readVersion;
    ASSERT_EQ(CTemplateFile().ReadTemplateFile(dir.path("sample.dat"), readVersion, back.out(), back.count()),
              1);
    // The reader copies bit 8 of a state's flags into bit 9.
    list[0].Flags |= 0x0200;
    // Only the first state is adjusted, and only after the file was written. The second has flags
    // 0, so it has no bit 8 to copy.
    expectSameTrees(list.get(), back.get(), count);

    // The text of the file parses into the same tree again.
    const std::string text = quindle_tools::describeTemplates(back.get(), back.count(), readVersion);
    TemplateDescription again;
    ASSERT_TRUE(quindle_tools::parseTemplateDescription(text, again, error)) << error;
    int againCount = 0;
    STATES_LIST_ITEM* rebuiltList = again.buildList(againCount);
    OwnedList rebuilt(rebuiltList, againCount);
    ASSERT_EQ(againCount, count);
    // The comparison is with the tree read from the file, not the first one built, so bit 9 has to
    // survive the text as well.
    expectSameTrees(back.get(), rebuilt.get(), count);
    // Describing the rebuilt tree must give the identical text, so a description is stable after
    // one pass.
    EXPECT_EQ(quindle_tools::describeTemplates(rebuilt.get(), againCount, readVersion), text);
}

TEST(TemplateTextTest, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"template \"T\"", "line 1: template before any state"},
        {"# c\nstate \"S\"\nfield \"Name\"", "line 3: field before any template"},
        {"state \"S\"\n\nsdk id 1", "line 3: sdk before any template"},
        {"state \"S\" colour 3", "line 1: unknown state key: colour"},
        {"state \"S\" flags 0x10000", "line 1: out of range: 0x10000"},
        {"state \"S\" params 1 2 3", "line 1: number expected"},
        {"state S", "line 1: quoted string expected"},
        {"state \"S", "line 1: string without closing quote"},
        {"state \"S\\n\"", "line 1: unknown escape in string"},
        {"state \"S\"\ntemplate \"T\" ref 1009 x", "line 2: not a number: x"},
        {"state \"S\"\ntemplate \"T\"\nfield \"F\" rect 0 0 40000 1", "line 3: out of range: 40000"},
        {"state \"S\"\ntemplate \"T\"\nsdk first 1 2 3 4 5 6 7 8 9", "line 3: more than 8 numbers"},
        {"plane 3", "line 1: unknown record: plane"},
    };
    // Description and error are new for each case, so no message from an earlier one can satisfy
    // the comparison.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TemplateDescription d;
        std::string error;
        EXPECT_FALSE(quindle_tools::parseTemplateDescription(c.text, d, error));
        EXPECT_EQ(error, c.error);
    }
    std::string many = "state \"S\"\ntemplate \"T\"\n";
    for (int i = 0; i < 61; ++i)
        many += "field \"F\"\n";
    TemplateDescription d;
    std::string error;
    EXPECT_FALSE(quindle_tools::parseTemplateDescription(many, d, error));
    EXPECT_EQ(error, "line 63: more than 60 fields in one template");
}
