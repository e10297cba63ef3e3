// The Tesseract process driver against a fake "tesseract.exe" that records its arguments and writes
// scripted output files: the argument array, the whitelist file, each failure of the process interface,
// the time limit and the bound on the output, the equal-slice boxes and the Hebrew fixes that the box
// file drives, and the working folder that keeps the driver's files out of the OCR folder.
#include "ocr/TESS_Analyse.h"

#include "EngineFixtures.h"

#include "contours/TraceCapture.h"
#include "identify/IdentifySettings.h"
#include "ocr/OcrDriver.h"

#include "CImage.h"
#include "QuindleOcr.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace ocrtest;

// Records one argument per line in args.txt, and its OpenMP thread limit in omp.txt beside the outputs
// the driver named, and copies script.txt and script.rects.txt, when present, to those outputs.
constexpr const char kFakeTesseract[] = R"(#!/bin/sh
d=$(dirname "$0")
printf '%s' "${OMP_THREAD_LIMIT-unset}" > "$(dirname "$2")/omp.txt"
: > "$d/args.txt"
for a in "$@"; do printf '%s\n' "$a" >> "$d/args.txt"; done
if [ -f "$d/script.txt" ]; then cp "$d/script.txt" "$2.txt"; fi
if [ -f "$d/script.rects.txt" ]; then cp "$d/script.rects.txt" "$2.rects.txt"; fi
exit 0
)";

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class TessDriverTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty() || work.path().empty());
        fs::create_directory(work.file("configs"));
        WriteFile(dir.file("tesseract.exe"), kFakeTesseract);
        chmod(dir.file("tesseract.exe").c_str(), 0755);
        CImage field(100, 20, 8);
        field.Set(255);
        ASSERT_TRUE(field.ExportFile(dir.wideFile("field.bmp")));
    }

    void script(const std::string& output, const char* rects = nullptr) {
        WriteFile(dir.file("script.txt"), output);
        if (rects)
            WriteFile(dir.file("script.rects.txt"), rects);
        else
            fs::remove(dir.file("script.rects.txt"));
    }

    int run(const wchar_t* allowed, const std::string& image = "field.bmp") {
        TESS_Analyse driver(dir.wide(), work.wide());
        CImage loaded;
        return driver.Analyse(dir.wideFile(image), allowed, text, records, loaded, false, kCapacity, true);
    }

    std::vector<std::string> args() const { return ReadLines(dir.file("args.txt")); }

    static constexpr int kCapacity = 16;
    TempFolder dir;  // the OCR folder: "tesseract.exe", its scripts and the field images
    TempFolder work; // the driver's working folder
    CString text;
    OCR_RES records[kCapacity] = {};
};

TEST_F(TessDriverTest, DigitsFieldPassesTheWhitelistFile) {
    script("0123\n");
    EXPECT_EQ(run(L"0123456789"), 4);
    EXPECT_EQ(TextOf(text), L"0123");
    const std::vector<std::string> expected = {
        dir.file("field.bmp"), work.file("output"), "-psm", "7", "-nobatch", work.file("configs/enchars")};
    EXPECT_EQ(args(), expected);
    EXPECT_EQ(ReadFile(work.file("configs/enchars")), "tessedit_char_whitelist 0123456789");
}

TEST_F(TessDriverTest, TheProgramRunsOnOneOpenMpThreadUnlessTheCallerSetALimit) {
    script("7\n");
    const char* saved = std::getenv("OMP_THREAD_LIMIT");
    const std::string savedValue = saved ? saved : "";
    struct Case {
        const char* callerLimit; // null: none
        const char* seen;
    };
    for (const Case& c : {Case{nullptr, "1"}, Case{"3", "3"}}) {
        SCOPED_TRACE(c.seen);
        if (c.callerLimit)
            setenv("OMP_THREAD_LIMIT", c.callerLimit, 1);
        else
            unsetenv("OMP_THREAD_LIMIT");
        EXPECT_EQ(run(L"0123456789"), 1);
        EXPECT_EQ(ReadFile(work.file("omp.txt")), c.seen);
    }
    if (saved)
        setenv("OMP_THREAD_LIMIT", savedValue.c_str(), 1);
    else
        unsetenv("OMP_THREAD_LIMIT");
}

TEST_F(TessDriverTest, HebrewFieldReadsWithTheHebrewModelAndNoConfiguration) {
    script("\xd7\x90\xd7\x91\n"); // alef bet
    EXPECT_EQ(run(L"\x05D0\x05D1 "), 2);
    const std::vector<std::string> expected = {
        dir.file("field.bmp"), work.file("output"), "-l", "heb", "-psm", "7", "-nobatch"};
    EXPECT_EQ(args(), expected);
    // The whitelist is written all the same, in UTF-8 (what Tesseract reads).
    EXPECT_EQ(ReadFile(work.file("configs/enchars")), "tessedit_char_whitelist \xd7\x90\xd7\x91 ");
    EXPECT_EQ(TextOf(text), L"\x05D0\x05D1");
}

TEST_F(TessDriverTest, PathWithSpacesAndQuotesIsOneArgument) {
    CImage field(60, 20, 8);
    field.Set(255);
    const std::string name = "field one; \"two\".bmp";
    ASSERT_TRUE(field.ExportFile(dir.wideFile(name)));
    script("7\n");
    EXPECT_EQ(run(L"0123456789", name), 1);
    ASSERT_FALSE(args().empty());
    EXPECT_EQ(args()[0], dir.file(name));
}

TEST_F(TessDriverTest, FailuresOfTheProcessInterface) {
    struct Case {
        const char* name;
        void (*prepare)(TessDriverTest&);
        int expected;
        bool configWritten;
    };
    const Case cases[] = {
        {"configuration not writable", [](TessDriverTest& t) { fs::remove_all(t.work.file("configs")); }, -1,
         false},
        {"field image not readable", [](TessDriverTest& t) { fs::remove(t.dir.file("field.bmp")); }, 0, true},
        {"process not started", [](TessDriverTest& t) { fs::remove(t.dir.file("tesseract.exe")); }, -1, true},
        {"no output text", [](TessDriverTest& t) { fs::remove(t.dir.file("script.txt")); }, -1, true},
        {"empty output text", [](TessDriverTest& t) { WriteFile(t.dir.file("script.txt"), "\n\n"); }, -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        script("12\n");
        fs::remove(work.file("configs/enchars"));
        c.prepare(*this);
        text = L"left over";
        EXPECT_EQ(run(L"0123456789"), c.expected);
        EXPECT_EQ(fs::exists(work.file("configs/enchars")), c.configWritten);
        if (c.expected == -1 && c.configWritten) {
            EXPECT_TRUE(text.IsEmpty()) << "the text is emptied before the read";
        }
    }
}

TEST_F(TessDriverTest, OutputsOfAnEarlierRunAreNeverRead) {
    WriteFile(work.file("output.txt"), "stale\n");
    WriteFile(work.file("output.rects.txt"), "1 2 3 4\n");
    fs::remove(dir.file("script.txt"));
    EXPECT_EQ(run(L"0123456789"), -1);
    EXPECT_FALSE(fs::exists(work.file("output.rects.txt")));
}

TEST_F(TessDriverTest, RecordsTakeEqualSlicesFromTopToHeight) {
    CImage field(100, 24, 8);
    field.Set(255);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("field.bmp")));
    script("a b\n", "3 4 10 20\n40 4 50 20\n");
    ASSERT_EQ(run(L"ab "), 3);
    const int lefts[] = {1, 34, 67}, rights[] = {32, 65, 98};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(records[k].left, lefts[k]);
        EXPECT_EQ(records[k].right, rights[k]);
        EXPECT_EQ(records[k].top, 0);
        EXPECT_EQ(records[k].bottom, 24);
        EXPECT_FLOAT_EQ(records[k].confidence, 1.0f);
    }
    EXPECT_EQ(records[1].code, L' ');
    // Both output files are removed by the run that read them.
    EXPECT_FALSE(fs::exists(work.file("output.txt")));
    EXPECT_FALSE(fs::exists(work.file("output.rects.txt")));
}

TEST_F(TessDriverTest, CapacityLimitsTheRecords) {
    script("0123456789\n");
    TESS_Analyse driver(dir.wide(), work.wide());
    CImage loaded;
    OCR_RES few[3] = {};
    EXPECT_EQ(driver.Analyse(dir.wideFile("field.bmp"), L"0123456789", text, few, loaded, false, 3, true), 3);
    EXPECT_EQ(TextOf(text), L"0123456789");
    EXPECT_EQ(loaded.GetWidth(), 100) << "the image object receives the field image";
}

TEST_F(TessDriverTest, FinalNunAfterALetterBecomesVavInRecordsAndText) {
    // bet, final nun; both end on the same row, so the vav is neither raised nor sunk.
    script("\xd7\x91\xd7\x9f\n", "10 5 30 25\n40 5 48 25\n");
    ASSERT_EQ(run(L"\x05D0\x05D1\x05DF"), 2);
    EXPECT_EQ(TextOf(text), L"\x05D1\x05D5");
    EXPECT_EQ(records[1].code, 0x05D5);
}

TEST_F(TessDriverTest, LoneBaseLineVavBecomesYod) {
    script("\xd7\x95\n", "10 5 18 25\n");
    ASSERT_EQ(run(L"\x05D0\x05D5"), 1);
    EXPECT_EQ(TextOf(text), L"\x05D9");
}

TEST_F(TessDriverTest, NoFixesWithoutTheBoxFile) {
    script("\xd7\x91\xd7\x9f\n");
    ASSERT_EQ(run(L"\x05D0\x05D1\x05DF"), 2);
    EXPECT_EQ(TextOf(text), L"\x05D1\x05DF");
    EXPECT_EQ(records[1].left, 51);
    EXPECT_FALSE(fs::exists(work.file("output.txt")));
}

TEST_F(TessDriverTest, ShortBoxLineThrowsAndClosesTheBoxFile) {
    script("12\n", "1 2 3 4\n5 6 7\n");
    const int before = openDescriptors();
    EXPECT_THROW(run(L"0123456789"), std::invalid_argument);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(TessDriverInterfaceTest, ReadFileIgnoresTheFlagsAndTheLanguage) {
    TempFolder dir, work;
    TESS_Analyse driver(dir.wide(), work.wide());
    EXPECT_EQ(TextOf(driver.GetConfigPath()), TextOf(work.wide()) + L"/configs/enchars");
    driver.SetLanguages(26, 0);
    CString text;
    OCR_RES records[4];
    OcrRead r;
    r.file = L"/nonexistent/field.bmp";
    r.text = &text;
    r.records = records;
    r.capacity = 4;
    // No configs/ folder: the whitelist cannot be written.
    EXPECT_EQ(driver.ReadFile(r), -1);
}

TEST_F(TessDriverTest, AProcessPastTheFieldTimeLimitIsStoppedAndTheFieldFails) {
    // An engine that hangs: the script's output is never written.
    WriteFile(dir.file("tesseract.exe"), "#!/bin/sh\nexec sleep 600\n");
    script("12\n");
    const unsigned previous = fnQuindle_GetOcrFieldTimeLimit();
    EXPECT_EQ(previous, kDefaultOcrFieldTimeLimitMs);
    fnQuindle_SetOcrFieldTimeLimit(300);
    TraceCapture trace;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(L"0123456789"), -1);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    fnQuindle_SetOcrFieldTimeLimit(previous);
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 60000) << "not the engine's ten minutes";
    EXPECT_TRUE(trace.contains("and was stopped; the field is not read")) << trace.text();
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(TessDriverTest, TheOutputIsReadUpToItsBound) {
    const struct {
        const char* name;
        size_t bytes;
        int expected;
    } cases[] = {{"at the bound", TESS_Analyse::kMaxOutputBytes, kCapacity},
                 {"one byte past it", TESS_Analyse::kMaxOutputBytes + 1, -1},
                 {"a hundred times it", 100 * TESS_Analyse::kMaxOutputBytes, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(std::string(c.bytes, '7'));
        EXPECT_EQ(run(L"0123456789"), c.expected);
        if (c.expected < 0) {
            EXPECT_TRUE(text.IsEmpty());
        } else {
            EXPECT_EQ(text.GetLength(), static_cast<int>(c.bytes));
        }
    }
}

TEST(TessDriverWorkFolderTest, TheDriverWritesNothingIntoTheOcrFolder) {
    // The OCR folder may be an installed one: the driver's files go to a working folder of its own,
    // inside the host's results folder when it can write there, else under the temporary folder, and
    // the folder goes when the driver ends.
    TempFolder engines, results;
    WriteFile(engines.file("tesseract.exe"), kFakeTesseract);
    chmod(engines.file("tesseract.exe").c_str(), 0755);
    WriteFile(engines.file("script.txt"), "12\n");
    CImage field(60, 20, 8);
    field.Set(255);
    ASSERT_TRUE(field.ExportFile(results.wideFile("Number.bmp")));
    // The fake writes its argument list beside itself; nothing else may appear there.
    const auto engineFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(engines.path()))
            if (e.path().filename() != "args.txt")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = engineFiles();
    CString saved = g_resultsFolder;
    const struct {
        const char* name;
        std::string resultsFolder;
        std::string parent;
    } cases[] = {{"the host's results folder", results.path() + "/", results.path()},
                 {"no results folder", "/nonexistent/results/", fs::temp_directory_path().string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_resultsFolder = CString(c.resultsFolder.c_str());
        std::string workFolder;
        {
            TESS_Analyse driver(engines.wide());
            ASSERT_TRUE(driver.HasWorkFolder());
            workFolder = WideToUtf8(driver.GetWorkFolder().GetString());
            EXPECT_EQ(fs::path(workFolder).parent_path(), fs::path(c.parent));
            CString text;
            OCR_RES records[4];
            CImage loaded;
            EXPECT_EQ(driver.Analyse(results.wideFile("Number.bmp"), L"0123456789", text, records, loaded,
                                     false, 4, true),
                      2);
            EXPECT_EQ(TextOf(text), L"12");
            EXPECT_TRUE(fs::exists(workFolder + "/configs/enchars"));
        }
        EXPECT_FALSE(fs::exists(workFolder)) << "removed with the driver";
        EXPECT_EQ(engineFiles(), before);
    }
    g_resultsFolder = saved;
    EXPECT_TRUE(fs::exists(results.file("Number.bmp"))) << "the host's files stay";
}

TEST(TessDriverWorkFolderTest, WithoutAWritableFolderTheEngineIsNotSelected) {
    // Neither the results folder nor the temporary folder takes a working folder: the driver could not
    // write its whitelist, so the selection of the type reports false (the host says so and stops).
    const CString saved = g_resultsFolder;
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    g_resultsFolder = CString(L"/nonexistent/results/");
    setenv("TMPDIR", "/nonexistent/tmp", 1);
    TraceCapture trace;
    EXPECT_FALSE(fnQuindle_InitOcr(kOcrTesseract, CString(EnginesDir().c_str())));
    EXPECT_TRUE(trace.contains("TESS_Analyse: no working folder can be made")) << trace.text();
    fnQuindle_CloseOcr();
    if (tmp)
        setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    g_resultsFolder = saved;
    EXPECT_TRUE(fnQuindle_InitOcr(kOcrTesseract, CString(EnginesDir().c_str())));
    fnQuindle_CloseOcr();
}

} // namespace
