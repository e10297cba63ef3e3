// Template files: the byte layout read from a file written by hand, write and read round trips, damaged
// and hostile files, version texts, string masks and code page, the state-count check and the cache.
#include "QuindleTemplates.h"

#include "identify/TemplateFileFormat.h"
#include "identify/TemplateFixtures.h"

#include "contours/TraceCapture.h"

#include "AnsiCodePage.h"
#include "CrtRand.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>

using namespace template_fixtures;

namespace {

// Knobs of the one-field file: each count can be set to a value the file does not hold.
struct OneFieldFile {
    // The stored number comes first in the file and selects the layout. The reader takes 107 and
    // refuses 106, the compact layout without the reference size.
    uint32_t kind = 107;
    // Each count knob has the width its count has in the file, so a count of -1 is written as
    // 0xFFFFFFFF in a 32-bit field but as 0xFFFF in a 16-bit one.
    uint32_t states = 1;
    uint32_t templates = 1;
    uint16_t stateFlags = 0x0100;
    uint32_t nameLength = 0; // 0: the real length of "Ohio" with its terminator
    uint16_t fields = 1;
    uint16_t sdkRecords = 1;
    // Changing this knob or the next alters only the stored count. The values written after it
    // stay those of a record with one first and two second values.
    uint16_t sdkFirst = 1;
    uint16_t sdkSecond = 2;
    size_t padding = 0; // zero bytes after the state, which refuse the file
};

// Writes the parts in file order, because nothing in the format marks where a part starts: one
// missing or extra byte shifts everything behind it. The reserved places hold odd non-zero values,
// so a reader that takes one for a real member gives a wrong number instead of a harmless zero.
std::vector<uint8_t> oneFieldFile(const OneFieldFile& k = {}) {
    Bytes b;
    // The file header is 16 bytes: the kind, the four version numbers at 16 bits each, and the
    // state count.
    b.u32(k.kind).u16(1).u16(2).u16(3).u16(4).u32(k.states);
    // State header: two reserved words whose values mean nothing, then the counts and parameters.
    b.u32(0xAAAAAAAA)
        .u32(0xBBBBBBBB)
        .u32(k.templates)
        .u32(90)
        .u32(80)
        .u16(k.stateFlags)
        .u16(0xCCCC)
        .u32(2)
        .u32(5);
    // A stored string is a mask byte, a 32-bit length that counts the terminator, and then the
    // characters, each XORed with the mask. The terminator is masked too, so here it is stored as
    // 0 ^ 6 = 6. This branch spells the string out by hand to give a false length with the same
    // five characters behind it.
    if (k.nameLength)
        b.u8(0x06).u32(k.nameLength).u8('O' ^ 6).u8('h' ^ 6).u8('i' ^ 6).u8('o' ^ 6).u8(6);
    else
        b.str("Ohio", 0x06);
    // Each string carries its own mask byte, and the reader uses whichever one is stored. The 0x06
    // of the state name has only two bits set, where the writer's masks have three, and it still
    // reads.
    b.str("DL 2010", 0x8A).str("", 0x0E).str("DRIVER LICENSE", 0xE0);
    // The template's numbers are flags, a signed parameter (-5), the field count, the document
    // type and the reference width and height. The next line adds three plane areas and then the
    // box as left, top, right and bottom.
    b.u32(0x00010020).u32(static_cast<uint32_t>(-5)).u16(k.fields).u16(2).u16(1009).u16(634);
    b.u32(1).u32(2).u32(3).u32(10).u32(20).u32(30).u32(40);
    // The field: rectangle, planes, flag bytes, reserved bytes that the reader must skip.
    b.u16(10).u16(20).u16(300).u16(static_cast<uint16_t>(-50));
    b.u8(1).u8(0).u8(1).u8(0x13).u8(1).u8(1).u8(3).u8(0xFF);
    // Three flag words, the chain-match byte, a reserved byte, the value 77 and two reserved
    // words. Together with the lines around it, the fixed part of a field takes 8 + 8 + 20 + 2 +
    // 16 + 6 = 60 bytes, which is the zeros(60) of the minimal file further down.
    b.u16(0x0400).u16(0x0080).u16(0x0040).u8(1).u8(0xEE).u32(77).u32(0x11111111).u32(0x22222222);
    b.u16(0x0200);
    for (int i = 0; i < 16; ++i)
        b.u8(static_cast<unsigned>(i * 3));
    b.u16(0xDDDD).u32(0x12);
    b.str("Name", 0x54).str("ABC\xE9", 0x0E); // 0xE9 is e acute in Windows-1252
    b.u16(k.sdkRecords);
    // One record: its id, the two counts, the first values, the second values, and then one extra
    // value for each second value with bit 15 set. Of 0x8005 and 6 only the former has that bit,
    // so a single extra, 55, follows, and it comes after all the second values rather than beside
    // its own.
    b.u16(9).u16(k.sdkFirst).u16(k.sdkSecond).u16(100).u16(0x8005).u16(6).u16(55);
    b.zeros(k.padding);
    return b.get();
}

// Parses straight from memory, so the layout tests need no file on disk. An empty vector is valid
// input: its data() may be null, but the size passed with it is 0.
int parse(const std::vector<uint8_t>& bytes, OwnedList& list, CString& version) {
    return quindle::templates::ParseTemplateFile(bytes.data(), bytes.size(), nullptr, version, list.out(),
                                                 list.count());
}

// Gives the same seed at every call, so a generator seeded from it repeats its sequence.
unsigned fixedSeed() {
    return 12345;
}

// Restores the run-time generator's seed hook.
class SeedHookScope {
public:
    // SetCrtSeedHook returns the hook it replaces, so installing the new one and saving the old
    // one is a single step.
    explicit SeedHookScope(CrtSeedHook hook) : m_old(SetCrtSeedHook(hook)) {}
    // Runs on an early return from a failed ASSERT as well, so a fixed seed does not leak into
    // later tests.
    ~SeedHookScope() { SetCrtSeedHook(m_old); }

private:
    CrtSeedHook m_old;
};

} // namespace

TEST(CTemplateFileTest, AOneFieldFileWrittenByHandReadsIntoTheTree) {
    OwnedList list;
    CString version;
    ASSERT_EQ(parse(oneFieldFile(), list, version), 1);
    EXPECT_EQ(version, CString(L"1, 2, 3, 4"));
    // The counts are checked with ASSERT before the arrays are indexed. A short tree then ends the
    // test instead of being read past its end.
    ASSERT_EQ(list.count(), 1);
    const STATES_LIST_ITEM& s = list[0];
    EXPECT_EQ(str(s.Name), L"Ohio");
    EXPECT_EQ(s.Param1, 90);
    EXPECT_EQ(s.Param2, 80);
    EXPECT_EQ(s.Flags, 0x0300); // bit 9 takes the value of bit 8
    EXPECT_EQ(s.Param3, 2);
    EXPECT_EQ(s.Param4, 5);
    ASSERT_EQ(s.nTemplates, 1);
    const STATE_INFO& t = s.Templates[0];
    EXPECT_EQ(str(t.Name), L"DL 2010");
    EXPECT_EQ(str(t.String2), L"");
    EXPECT_EQ(str(t.String3), L"DRIVER LICENSE");
    EXPECT_EQ(t.Flags, 0x00010020u);
    EXPECT_EQ(t.Param, -5);
    EXPECT_EQ(t.DocType, 2);
    EXPECT_EQ(t.RefWidth, 1009);
    EXPECT_EQ(t.RefHeight, 634);
    EXPECT_EQ(t.PlaneArea[2], 3u);
    EXPECT_EQ(t.FieldBox.left, 10);
    EXPECT_EQ(t.FieldBox.bottom, 40);
    ASSERT_EQ(t.nFields, 1);
    const FIELD_INFO& f = t.Fields[0];
    EXPECT_EQ(f.Left, 10);
    EXPECT_EQ(f.Right, 300);
    // The bottom was written as the 16-bit pattern of -50, so this fails if the reader widens the
    // coordinate as unsigned, which would give 65486.
    EXPECT_EQ(f.Bottom, -50);
    EXPECT_EQ(f.PlaneEnable[0], 1);
    EXPECT_EQ(f.PlaneEnable[1], 0);
    EXPECT_EQ(f.PlaneEnable[2], 1);
    EXPECT_EQ(f.Flags, 0x13);
    EXPECT_EQ(f.Found, 1);
    EXPECT_EQ(f.Anchor, 1);
    EXPECT_EQ(f.Kind, 3);
    EXPECT_EQ(f.Flags1, 0x0400);
    EXPECT_EQ(f.Flags2, 0x0080);
    EXPECT_EQ(f.Flags3, 0x0040);
    EXPECT_EQ(f.ChainMatch, 1);
    EXPECT_EQ(f.Value, 77u);
    EXPECT_EQ(f.Flags4, 0x0200);
    EXPECT_EQ(f.Params[0], 0);
    EXPECT_EQ(f.Params[15], 45);
    EXPECT_EQ(f.Flags5, 0x12u);
    EXPECT_EQ(str(f.Name), L"Name");
    EXPECT_EQ(str(f.CharSet), L"ABC\u00E9");
    ASSERT_EQ(t.nSdkFields, 1);
    const SDK_FIELD_INFO& r = t.SdkFields[0];
    EXPECT_EQ(r.Id, 9);
    ASSERT_EQ(r.nFirst, 1);
    ASSERT_EQ(r.nSecond, 2);
    EXPECT_EQ(r.First[0], 100);
    EXPECT_EQ(r.Second[0], 0x8005);
    EXPECT_EQ(r.Second[1], 6);
    EXPECT_EQ(r.Extra[0], 55); // stored: bit 15 of its second value is set
    EXPECT_EQ(r.Extra[1], 0);  // not stored
}

TEST(CTemplateFileTest, EveryShortenedFileIsRefused) {
    const std::vector<uint8_t> whole = oneFieldFile();
    // Tries each cut from 0 bytes to one byte short of the whole, so the end of the data falls
    // once inside every number and string of the layout.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        OwnedList list;
        // A marker text: if the reader stored the version as soon as it had the header, a file
        // that fails later would have changed it. The outputs may be set only once the whole file
        // has been accepted.
        CString version(L"untouched");
        EXPECT_EQ(parse(cut, list, version), 0);
        EXPECT_EQ(list.get(), nullptr);
        EXPECT_EQ(version, CString(L"untouched"));
    }
    // Bytes after the last state make it no file of this kind either.
    for (size_t extra : {1, 3, 8000}) {
        SCOPED_TRACE(extra);
        std::vector<uint8_t> longer = whole;
        longer.insert(longer.end(), extra, 0);
        OwnedList list;
        CString version(L"untouched");
        // The capture must exist before the parse, since the message with the number of surplus
        // bytes is written while parsing.
        TraceCapture trace;
        EXPECT_EQ(parse(longer, list, version), 0);
        EXPECT_EQ(list.get(), nullptr);
        EXPECT_EQ(version, CString(L"untouched"));
        EXPECT_TRUE(trace.contains(std::to_string(extra) + " bytes after the last state")) << trace.text();
    }
}

TEST(CTemplateFileTest, CountsAndLengthsOutsideTheFormatRefuseTheFile) {
    // Each case turns one knob of a file that is otherwise accepted. The "as written" case is the
    // control: without it, a mistake in the file builder would make every refusal below pass for
    // the wrong reason.
    struct Case {
        const char* name;
        OneFieldFile knobs;
        int expected;
    } cases[] = {
        {"as written", {}, 1},
        {"compact kind", {.kind = 106}, 0},
        {"other kind", {.kind = 0x6B000000}, 0},
        {"state count far past the file", {.states = 0xFFFFFFFF}, 0},
        {"template count -1", {.templates = 0xFFFFFFFF}, 0},
        {"template count far past the file", {.templates = 0x7FFFFFFF}, 0},
        {"string length 300", {.nameLength = 300}, 0},
        {"string length 251", {.nameLength = 251}, 0},
        {"field count 61", {.fields = 61}, 0},
        {"field count -1", {.fields = 0xFFFF}, 0},
        {"host record count 61", {.sdkRecords = 61}, 0},
        {"host record count -1", {.sdkRecords = 0xFFFF}, 0},
        {"first value count 9", {.sdkFirst = 9}, 0},
        {"second value count 17", {.sdkSecond = 17}, 0},
    };
    // The cases are taken by non-const reference because the loop sets the padding in each case's
    // own knobs.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enough bytes follow that only the count or length itself can refuse the file, not its end
        // (nor the bytes left after its last state, which are looked at only once every state is read).
        c.knobs.padding = c.expected ? 0 : 8000;
        OwnedList list;
        CString version(L"untouched");
        TraceCapture trace;
        EXPECT_EQ(parse(oneFieldFile(c.knobs), list, version), c.expected);
        if (!c.expected) {
            EXPECT_EQ(list.get(), nullptr);
            EXPECT_EQ(version, CString(L"untouched"));
            EXPECT_FALSE(trace.contains("after the last state")) << "refused for its count, not its end";
        }
    }
}

TEST(CTemplateFileTest, AFileHoldingMoreThanTheCapsIsRefusedBeforeItCostsMemory) {
    // Minimal states and templates cost little in a file and much in memory: a file of more than 300
    // states, 2,048 templates or 32,768 fields is refused (a 4 MB file of 65,000 minimal templates
    // once took 830 MB). At the caps the file is read.
    const auto minimalFile = [](uint32_t states, uint32_t templatesPerState, uint16_t fieldsPerTemplate,
                                uint16_t moreOnTheLast) {
        Bytes b;
        b.u32(107).u16(1).u16(0).u16(0).u16(0).u32(states);
        for (uint32_t s = 0; s < states; ++s) {
            b.u32(0).u32(0).u32(templatesPerState).u32(0).u32(0).u16(0).u16(0).u32(0).u32(0).str("S", 0x06);
            for (uint32_t t = 0; t < templatesPerState; ++t) {
                // Only the very last template gets the additional field. 1,024 templates of 32
                // fields make exactly 32,768. One more makes 32,769, while that template holds
                // just 33 fields, well inside the limit of 60 per template, so only the total can
                // refuse the file.
                const bool last = s + 1 == states && t + 1 == templatesPerState;
                const uint16_t fields = static_cast<uint16_t>(fieldsPerTemplate + (last ? moreOnTheLast : 0));
                b.str("T", 0x06).str("", 0x06).str("", 0x06);
                b.u32(0).u32(0).u16(fields).u16(0).u16(0).u16(0);
                for (int i = 0; i < 7; ++i)
                    b.u32(0);
                // A field with nothing in it: the 60 fixed bytes, then an empty name and an empty
                // character set, both of which must still be present as strings.
                for (uint16_t f = 0; f < fields; ++f)
                    b.zeros(60).str("", 0x06).str("", 0x06);
                // The host record count. It is written even when it is zero, as the next template
                // starts right behind it.
                b.u16(0);
            }
        }
        return b.get();
    };
    // Each pair sits on both sides of one cap while staying under the other two: 301 states hold
    // only 301 templates and no fields. The 2,048 templates are spread over two states, and the
    // 32,768 fields over 1,024 templates.
    const struct {
        const char* name;
        uint32_t states, templates;
        uint16_t fields, moreOnTheLast;
        int expected;
    } cases[] = {
        {"300 states", 300, 1, 0, 0, 1},       {"301 states", 301, 1, 0, 0, 0},
        {"2,048 templates", 2, 1024, 0, 0, 1}, {"2,049 templates", 1, 2049, 0, 0, 0},
        {"32,768 fields", 1, 1024, 32, 0, 1},  {"32,769 fields", 1, 1024, 32, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = minimalFile(c.states, c.templates, c.fields, c.moreOnTheLast);
        OwnedList list;
        CString version;
        EXPECT_EQ(parse(bytes, list, version), c.expected);
        if (c.expected)
            EXPECT_EQ(list.count(), static_cast<int>(c.states));
    }
}

TEST(CTemplateFileTest, AWrittenTreeReadsBackDeepEqual) {
    ScratchDir dir;
    OwnedList written(makeList(3, 2), 3);
    // 65535 is the largest number a version part can hold, as each part is stored in 16 bits.
    CString version(L"2, 0, 17, 65535");
    CTemplateFile file;
    ASSERT_EQ(file.WriteTemplateFile(dir.path("cards.dat"), version, written.get(), 3, 0), 1);
    OwnedList read;
    CString readVersion;
    ASSERT_EQ(file.ReadTemplateFile(dir.path("cards.dat"), readVersion, read.out(), read.count()), 1);
    EXPECT_EQ(readVersion, CString(L"2, 0, 17, 65535"));
    ASSERT_EQ(read.count(), 3);
    expectSameTrees(written.get(), read.get(), 3);
}

TEST(CTemplateFileTest, ACompactFileLacksTheReferenceSizeAndIsRefused) {
    ScratchDir dir;
    OwnedList list(makeList(2, 3), 2);
    CString version(L"1, 2, 3, 4");
    CTemplateFile file;
    ASSERT_EQ(file.WriteTemplateFile(dir.path("full.dat"), version, list.get(), 2, 0), 1);
    // The last argument selects the layout: 0 writes the full file, 1 the compact one.
    ASSERT_EQ(file.WriteTemplateFile(dir.path("compact.dat"), version, list.get(), 2, 1), 1);
    const std::vector<uint8_t> full = dir.read("full.dat");
    const std::vector<uint8_t> compact = dir.read("compact.dat");
    ASSERT_GE(compact.size(), 4u);
    EXPECT_EQ(compact[0], 106);
    // Two states of three templates make six templates. Each lacks a 16-bit width and a 16-bit
    // height, so the files differ by 6 * 4 = 24 bytes. The strings do not disturb this, as a mask
    // changes their bytes but not their length.
    EXPECT_EQ(full.size() - compact.size(), 6u * 4u); // two 16-bit sizes per template
    OwnedList read;
    CString readVersion(L"untouched");
    EXPECT_EQ(file.ReadTemplateFile(dir.path("compact.dat"), readVersion, read.out(), read.count()), 0);
    EXPECT_EQ(read.get(), nullptr);
    EXPECT_EQ(readVersion, CString(L"untouched"));
    unsigned short numbers[4] = {9, 9, 9, 9};
    // The version lookup refuses the compact kind as well, although the caller asks only for the
    // version. The const_cast is there because the function takes a non-const path.
    EXPECT_FALSE(
        fnQuindle_GetDatFileVersion(const_cast<wchar_t*>(dir.path("compact.dat").GetString()), numbers));
}

TEST(CTemplateFileTest, StateFlagBit9FollowsBit8OnReading) {
    struct Case {
        uint16_t stored;
        uint16_t read;
    } cases[] = {{0x0100, 0x0300}, {0x0200, 0x0000}, {0x0300, 0x0300}, {0x0000, 0x0000}, {0x8001, 0x8001}};
    // Whatever bit 9 holds in the file is dropped and bit 8 is copied into it: 0x0200 reads as
    // 0x0000 and 0x0100 as 0x0300. The other bits pass through, as 0x8001 shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        OwnedList list;
        CString version;
        ASSERT_EQ(parse(oneFieldFile({.stateFlags = c.stored}), list, version), 1);
        EXPECT_EQ(list[0].Flags, c.read);
    }
}

TEST(CTemplateFileTest, VersionTexts) {
    // A version text needs exactly four whole numbers from 0 to 65535, separated by commas or
    // dots, which may be mixed, with spaces allowed around them.
    struct Case {
        const wchar_t* text;
        bool converts;
        UINT16 numbers[4];
    } cases[] = {
        {L"1, 2, 3, 4", true, {1, 2, 3, 4}},
        {L"1.2.3.4", true, {1, 2, 3, 4}},
        {L" 7 ,0.0 , 65535", true, {7, 0, 0, 65535}},
        {L"1, 2, 3", false, {}},
        {L"1, 2a, 3, 4", false, {}},
        {L"1, 2, 3, 4, 5", false, {}},
        {L"1,,2,3", false, {}}, // three numbers: an empty token is no number
        {L"1, , 3, 4", false, {}},
        {L"1, 65536, 3, 4", false, {}},
        {L"-1, 2, 3, 4", false, {}},
        {L"", false, {}},
    };
    ScratchDir dir;
    OwnedList list(makeList(1, 1), 1);
    CTemplateFile file;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.text));
        CString text(c.text);
        // Removes the file of the case before. Otherwise the existence check would find that one
        // after a refused write.
        dir.remove("v.dat");
        EXPECT_EQ(file.WriteTemplateFile(dir.path("v.dat"), text, list.get(), 1, 0), c.converts ? 1 : 0);
        EXPECT_EQ(dir.exists("v.dat"), c.converts);
        if (!c.converts)
            continue;
        unsigned short numbers[4] = {};
        ASSERT_TRUE(
            fnQuindle_GetDatFileVersion(const_cast<wchar_t*>(dir.path("v.dat").GetString()), numbers));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(numbers[i], c.numbers[i]);
    }
}

TEST(CTemplateFileTest, Tulk72UsaFilesTakeNoVersionAbove3_99) {
    // The limit compares whole numbers, major first and then minor, not decimal fractions: 3.100
    // lies above 3.99 and is refused. The last two parts do not count, so 0, 0, 9, 9 passes.
    struct Case {
        const wchar_t* version;
        int result;
    } cases[] = {{L"3, 99, 0, 0", 1}, {L"4, 0, 0, 0", 0}, {L"3, 100, 0, 0", 0}, {L"0, 0, 9, 9", 1}};
    ScratchDir dir;
    OwnedList list(makeList(1, 1), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.version));
        dir.remove("Tulk72_UsaIDs.dat");
        CString version(c.version);
        EXPECT_EQ(CTemplateFile().WriteTemplateFile(dir.path("Tulk72_UsaIDs.dat"), version, list.get(), 1, 0),
                  c.result);
        EXPECT_EQ(dir.exists("Tulk72_UsaIDs.dat"), c.result == 1);
    }
    // Other files take any version.
    CString version(L"4, 0, 0, 0");
    // Same tree and a version refused above: only the file name differs, so the name alone decides
    // whether the limit applies.
    EXPECT_EQ(CTemplateFile().WriteTemplateFile(dir.path("Tulk72_CanadaIDs.dat"), version, list.get(), 1, 0),
              1);
}

TEST(CTemplateFileTest, TreesOutsideTheRecordLimitsAreNotWritten) {
    struct Case {
        const char* name;
        void (*spoil)(STATES_LIST_ITEM&);
    } cases[] = {
        {"field count 61", [](STATES_LIST_ITEM& s) { s.Templates[0].nFields = 61; }},
        {"negative field count", [](STATES_LIST_ITEM& s) { s.Templates[0].nFields = -1; }},
        {"host record count 61", [](STATES_LIST_ITEM& s) { s.Templates[0].nSdkFields = 61; }},
        {"first value count 9", [](STATES_LIST_ITEM& s) { s.Templates[0].SdkFields[0].nFirst = 9; }},
        {"second value count 17", [](STATES_LIST_ITEM& s) { s.Templates[0].SdkFields[0].nSecond = 17; }},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList list(makeList(1, 1), 1);
        // Saved before the case spoils the tree. The true counts go back before the list leaves
        // scope, so that whatever runs then sees counts that fit the arrays, not 61 or -1.
        const INT16 fields = list[0].Templates[0].nFields;
        const INT16 records = list[0].Templates[0].nSdkFields;
        c.spoil(list[0]);
        CString version(L"1, 2, 3, 4");
        EXPECT_EQ(CTemplateFile().WriteTemplateFile(dir.path("bad.dat"), version, list.get(), 1, 0), 0);
        // A refused tree must leave no file at all, not even a partly written one.
        EXPECT_FALSE(dir.exists("bad.dat"));
        list[0].Templates[0].nFields = fields;
        list[0].Templates[0].nSdkFields = records;
        list[0].Templates[0].SdkFields[0] = SDK_FIELD_INFO{};
    }
    CString version(L"1, 2, 3, 4");
    // The refusals that need no tree: a null list with a count of 2, a negative count, and an
    // empty path.
    EXPECT_EQ(CTemplateFile().WriteTemplateFile(dir.path("bad.dat"), version, nullptr, 2, 0), 0);
    EXPECT_EQ(CTemplateFile().WriteTemplateFile(dir.path("bad.dat"), version, nullptr, -1, 0), 0);
    EXPECT_EQ(CTemplateFile().WriteTemplateFile(CString(), version, nullptr, 0, 0), 0);
    EXPECT_FALSE(dir.exists("bad.dat"));
}

TEST(CTemplateFileTest, MasksHaveThreeOfBits1To7) {
    std::set<int> seen;
    // Starts the run-time generator from a known seed, so that the draws below do not vary from
    // run to run.
    CrtSrand(1);
    for (int i = 0; i < 2000; ++i) {
        const uint8_t mask = quindle::templates::RandomMaskByte();
        ASSERT_EQ(std::popcount(mask), 3) << int(mask);
        ASSERT_EQ(mask & 1, 0) << int(mask);
        seen.insert(mask);
    }
    // Choosing three of seven bits gives 7 * 6 * 5 / 6 = 35 masks. With 2,000 draws each is
    // expected about 57 times, so a missing one points to a mask the function cannot produce.
    EXPECT_EQ(seen.size(), 35u); // every choice of three bits of seven turns up

    // In a file: the mask of the state name, and the name stored under it.
    ScratchDir dir;
    ASSERT_TRUE(writeList(dir, "m.dat", 1, 1));
    const std::vector<uint8_t> bytes = dir.read("m.dat");
    // The state name is the first string of the file, directly behind the two headers. In the
    // layout of oneFieldFile these take 16 and 32 bytes, which puts the mask at offset 48. The
    // length fills the next four bytes, and the characters start at offset 5 from the mask.
    const size_t at = quindle::templates::kHeaderBytes + quindle::templates::kStateHeaderBytes;
    ASSERT_GT(bytes.size(), at + 8);
    const uint8_t mask = bytes[at];
    EXPECT_EQ(std::popcount(mask), 3);
    EXPECT_EQ(bytes[at + 1], 3); // "S0" and the terminator
    EXPECT_EQ(bytes[at + 5] ^ mask, 'S');
    EXPECT_EQ(bytes[at + 7] ^ mask, 0);
}

TEST(CTemplateFileTest, TheSeedHookMakesWritesRepeatable) {
    // Masks are drawn at random, so two writes of one tree normally differ in their bytes. With
    // the hook in place both files match only if every write starts the generator again from the
    // hook's seed. Seeding once for both would give the second file other masks.
    SeedHookScope hook(&fixedSeed);
    ScratchDir dir;
    ASSERT_TRUE(writeList(dir, "a.dat", 2, 2));
    ASSERT_TRUE(writeList(dir, "b.dat", 2, 2));
    EXPECT_EQ(dir.read("a.dat"), dir.read("b.dat"));
}

TEST(CTemplateFileTest, StringsKeep249CharactersInTheAnsiCodePage) {
    struct Case {
        const char* name;
        std::wstring written;
        std::wstring read;
    } cases[] = {
        {"249 characters", std::wstring(249, L'A'), std::wstring(249, L'A')},
        {"Windows-1252 letters", L"Z\u00FCrich \u20AC5 \u00A9", L"Z\u00FCrich \u20AC5 \u00A9"},
        {"characters the code page lacks", L"\u0416\u05D0x", L"??x"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList list(makeList(1, 1), 1);
        // The text goes into a state name and into a field's character set, so that strings at
        // both ends of the tree are checked for the same limit and conversion.
        setText(list[0].Name, c.written.c_str());
        setText(list[0].Templates[0].Fields[0].CharSet, c.written.c_str());
        CString version(L"1.0.0.0");
        ASSERT_EQ(CTemplateFile().WriteTemplateFile(dir.path("s.dat"), version, list.get(), 1, 0), 1);
        OwnedList read;
        ASSERT_EQ(CTemplateFile().ReadTemplateFile(dir.path("s.dat"), version, read.out(), read.count()), 1);
        EXPECT_EQ(str(read[0].Name), c.read);
        EXPECT_EQ(str(read[0].Templates[0].Fields[0].CharSet), c.read);
    }
}

TEST(CTemplateFileTest, ABufferWithoutTerminatorIsWrittenUpTo249Characters) {
    ScratchDir dir;
    OwnedList list(makeList(1, 1), 1);
    // No terminator is left in the buffer, so the writer cannot rely on finding one. It has to
    // stop by count, and the string read back is cut to 249 characters.
    std::wmemset(list[0].Name, L'B', kTemplateStringChars); // a host that filled the whole buffer
    CString version(L"1.0.0.0");
    ASSERT_EQ(CTemplateFile().WriteTemplateFile(dir.path("s.dat"), version, list.get(), 1, 0), 1);
    OwnedList read;
    ASSERT_EQ(CTemplateFile().ReadTemplateFile(dir.path("s.dat"), version, read.out(), read.count()), 1);
    EXPECT_EQ(str(read[0].Name), std::wstring(249, L'B'));
}

TEST(CTemplateFileTest, HebrewTemplatesUnderTheHebrewCodePage) {
    ScratchDir dir;
    // Under code page 1252 the Hebrew letters would come back as question marks, as the earlier
    // test shows. 1255 has to be in force for both the write and the read, since the file stores
    // single bytes and does not say which code page they belong to.
    ASSERT_TRUE(SetAnsiCodePage(1255));
    OwnedList list(makeList(1, 1), 1);
    setText(list[0].Templates[0].Fields[0].CharSet, L"\u05D0\u05D1\u05EA0123");
    CString version(L"1.0.0.0");
    ASSERT_EQ(CTemplateFile().WriteTemplateFile(dir.path("h.dat"), version, list.get(), 1, 0), 1);
    OwnedList read;
    ASSERT_EQ(CTemplateFile().ReadTemplateFile(dir.path("h.dat"), version, read.out(), read.count()), 1);
    EXPECT_EQ(str(read[0].Templates[0].Fields[0].CharSet), L"\u05D0\u05D1\u05EA0123");
    // Puts back the code page under which the other tests expect their Windows-1252 letters to
    // survive, so this must remain the last step.
    ASSERT_TRUE(SetAnsiCodePage(1252));
}

TEST(CTemplateFileTest, WriteVersionKeepsTheTreeAndReadVersionShowsIt) {
    ScratchDir dir;
    ASSERT_TRUE(writeList(dir, "w.dat", 2, 1, L"1, 0, 0, 0"));
    CTemplateFile file;
    CString version(L"5.6.7.8");
    ASSERT_EQ(file.WriteVersion(dir.path("w.dat"), version), 1);
    CString shown;
    ASSERT_EQ(file.ReadVersion(dir.path("w.dat"), shown), 1);
    // The version is stored as four numbers, not as text, so it comes back in the one form with
    // commas however it was typed.
    EXPECT_EQ(shown, CString(L"5, 6, 7, 8"));
    OwnedList read;
    ASSERT_EQ(file.ReadTemplateFile(dir.path("w.dat"), shown, read.out(), read.count()), 1);
    // A tree built again with the same arguments serves as the expected value, which relies on
    // makeList giving equal content each time.
    OwnedList expected(makeList(2, 1), 2);
    expectSameTrees(expected.get(), read.get(), 2);

    CString bad(L"5.6.7");
    EXPECT_EQ(file.WriteVersion(dir.path("w.dat"), bad), 0);
    EXPECT_EQ(file.WriteVersion(dir.path("missing.dat"), version), 0);
    EXPECT_EQ(file.ReadVersion(dir.path("missing.dat"), shown), 0);
    EXPECT_FALSE(fnQuindle_GetDatFileVersion(nullptr, nullptr));
    // An array rather than a literal, because the function takes a non-const path. It shows that
    // an empty path is refused like a null one.
    wchar_t empty[1] = {L'\0'};
    unsigned short numbers[4];
    EXPECT_FALSE(fnQuindle_GetDatFileVersion(empty, numbers));
}

TEST(CTemplateFileTest, AStateCountOtherThanTheRegionsShowsAMessageAndStillLoads) {
    ScratchDir dir;
    struct Case {
        const char* file;
        int states;
        bool message;
        const wchar_t* text; // the counts part of the message
    } cases[] = {
        {"UsaIDs.dat", 62, true, L".\nDefined=63, Read=62."},
        {"UsaIDs.dat", 63, false, nullptr},
        {"tulk72_usaids.dat", 12, true, L".\nDefined=63, Read=12."}, // case is ignored
        {"CanadaIDs.dat", 12, false, nullptr},
        {"CanadaIDs.dat", 11, true, L".\nDefined=12, Read=11."},
        {"DVLA.dat", 6, false, nullptr},
        {"Passports.dat", 40, false, nullptr}, // no known count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.states));
        ASSERT_TRUE(writeList(dir, c.file, c.states, 1));
        // The function returns a running number of the boxes shown so far, so the test compares
        // the numbers before and after the read. Boxes from earlier cases then do not matter.
        const int before = GetLastMessageBox(nullptr, nullptr, nullptr);
        OwnedList read;
        CString version;
        ASSERT_EQ(CTemplateFile().ReadTemplateFile(dir.path(c.file), version, read.out(), read.count()), 1);
        EXPECT_EQ(read.count(), c.states);
        CString text, caption;
        UINT type = 0;
        EXPECT_EQ(GetLastMessageBox(&text, &caption, &type), before + (c.message ? 1 : 0));
        if (!c.message)
            continue;
        EXPECT_EQ(caption, CString(L"Read Template File"));
        EXPECT_EQ(type, MB_ICONEXCLAMATION);
        EXPECT_EQ(text, CString(L"States number mismatch in file ") + dir.path(c.file) + c.text);
    }
}

TEST(CTemplateFileTest, TheCacheAnswersTheSameKeysWithoutTheFile) {
    ScratchDir dir;
    ASSERT_TRUE(writeList(dir, "a.dat", 3, 1));
    CTemplateFile cache;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    {
        TraceCapture trace;
        ASSERT_EQ(cache.ReadTemplateFileEx(0, 2, 0, dir.path("a.dat"), &list, count), 1);
        EXPECT_TRUE(trace.contains("Loadind template file: " + WideToUtf8(dir.path("a.dat").str()) + "\n"));
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 3);
    STATES_LIST_ITEM* const first = list;
    // With the file gone, the next call can succeed only from the cache. The equal pointer then
    // shows that the same tree was handed out and not a copy.
    dir.remove("a.dat");
    list = nullptr;
    count = 0;
    EXPECT_EQ(cache.ReadTemplateFileEx(0, 2, 0, dir.path("a.dat"), &list, count), 1);
    EXPECT_EQ(list, first);
    EXPECT_EQ(count, 3);
    // Other slots of the same keys still need their file.
    EXPECT_EQ(cache.ReadTemplateFileEx(0, 2, 1, dir.path("a.dat"), &list, count), 0);
    // Other keys release the cache: the first keys then need the file again.
    ASSERT_TRUE(writeList(dir, "b.dat", 3, 1));
    EXPECT_EQ(cache.ReadTemplateFileEx(1, 2, 0, dir.path("b.dat"), &list, count), 1);
    EXPECT_EQ(cache.ReadTemplateFileEx(0, 2, 0, dir.path("a.dat"), &list, count), 0);
    // The file exists, so only the slot number can refuse this call and the next. The slots used
    // in these tests are 0 to 2, and 3 and -1 lie just outside them.
    EXPECT_EQ(cache.ReadTemplateFileEx(0, 2, 3, dir.path("b.dat"), &list, count), 0);
    EXPECT_EQ(cache.ReadTemplateFileEx(0, 2, -1, dir.path("b.dat"), &list, count), 0);
}

TEST(CTemplateFileTest, SlotsOfDifferentStateCountsReleaseTheCache) {
    ScratchDir dir;
    ASSERT_TRUE(writeList(dir, "three.dat", 3, 1));
    ASSERT_TRUE(writeList(dir, "four.dat", 4, 1));
    CTemplateFile cache;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    ASSERT_EQ(cache.ReadTemplateFileEx(3, 0, 0, dir.path("three.dat"), &list, count), 1);
    // Kept only to compare addresses. The failed read below releases the cache, so the tree behind
    // this pointer must not be read after that.
    STATES_LIST_ITEM* const kept = list;
    // Slot 1 would hold 4 states beside the 3 of its neighbour, slot 0. The mismatch fails the
    // call and also empties the slots already filled, not only the new one.
    EXPECT_EQ(cache.ReadTemplateFileEx(3, 0, 1, dir.path("four.dat"), &list, count), 0);
    EXPECT_EQ(list, kept); // the failed read hands out nothing
    EXPECT_EQ(count, 3);
    // Slot 0 was released with the others.
    dir.remove("three.dat");
    // Had slot 0 survived, this call would succeed without its file, as in the test before. The
    // failure is what shows that it was released.
    EXPECT_EQ(cache.ReadTemplateFileEx(3, 0, 0, dir.path("three.dat"), &list, count), 0);
    // Slots 0 and 2 are no neighbours; an empty slot 1 lets them differ.
    ASSERT_TRUE(writeList(dir, "three.dat", 3, 1));
    ASSERT_EQ(cache.ReadTemplateFileEx(3, 0, 0, dir.path("three.dat"), &list, count), 1);
    EXPECT_EQ(cache.ReadTemplateFileEx(3, 0, 2, dir.path("four.dat"), &list, count), 1);
    EXPECT_EQ(count, 4);
}
