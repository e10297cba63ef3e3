// The resident recogniser of "tesseract.exe": its requests and answers read back as written and
// refused when cut short or when a count exceeds the bytes; its socket lies in a folder of the user's
// own or nowhere; and the programs run one after another read alike whether the recogniser serves them
// or each reads with its own engine, the later ones without starting an engine of their own and without
// the settings of the ones before.
#include "tools/tesseract_adapter/ResidentRecogniser.h"

#include "ocr/EngineFixtures.h"

#include "ProcessSpawn.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quindle::engines;
using namespace ocrtest;

GreyImage smallImage() {
    GreyImage g;
    g.width = 3;
    g.height = 2;
    g.dpi = 240;
    g.pixels = {0, 10, 20, 200, 250, 255};
    return g;
}

Options someOptions() {
    Options o;
    o.language = "heb";
    o.pageSegMode = 13;
    o.useWhitelist = true;
    o.whitelist = L"AB\x05D0<";
    o.readingOrderInWords = true;
    o.variables = {{"textord_min_xheight", "7"}, {"tessedit_write_images", ""}};
    return o;
}

std::vector<Line> someLines() {
    Symbol a{L"A", Box{1, 2, 3, 4}, 0.5f, {}};
    Symbol alef{L"\x05D0", Box{5, 2, 9, 4}, 0.25f, {L"B", L"\x05D1"}};
    Word w{{a, alef}, Box{1, 2, 9, 4}};
    Line first{{w, Word{{a}, Box{11, 2, 13, 4}}}, Box{1, 2, 13, 4}};
    Line empty{{}, Box{0, 0, 0, 0}};
    return {first, empty};
}

TEST(ResidentRecogniserTest, RequestsAndAnswersReadBackAsWritten) {
    const std::vector<unsigned char> request = EncodeRequest(smallImage(), someOptions());
    GreyImage image;
    Options options;
    ASSERT_TRUE(DecodeRequest(request, image, options));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.dpi, 240);
    EXPECT_EQ(image.pixels, smallImage().pixels);
    EXPECT_EQ(options.language, "heb");
    EXPECT_EQ(options.pageSegMode, 13);
    EXPECT_TRUE(options.useWhitelist);
    EXPECT_FALSE(options.alternatives);
    EXPECT_TRUE(options.readingOrderInWords);
    EXPECT_EQ(options.whitelist, someOptions().whitelist);
    EXPECT_EQ(options.variables, someOptions().variables);

    for (const bool model : {true, false}) {
        SCOPED_TRACE(model ? "with a model" : "without a model");
        bool haveModel = !model;
        std::vector<Line> lines;
        ASSERT_TRUE(DecodeAnswer(EncodeAnswer(model, someLines()), haveModel, lines));
        EXPECT_EQ(haveModel, model);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(LinesText(lines), L"A\x05D0 A\n");
        const Symbol& alef = lines[0].words[0].symbols[1];
        EXPECT_EQ(alef.box.right, 9);
        EXPECT_FLOAT_EQ(alef.confidence, 0.25f);
        EXPECT_EQ(alef.alternatives, (std::vector<std::wstring>{L"B", L"\x05D1"}));
        EXPECT_EQ(lines[1].words.size(), 0u);
    }
}

TEST(ResidentRecogniserTest, CutOrSwollenBytesAreRefused) {
    const std::vector<unsigned char> request = EncodeRequest(smallImage(), someOptions());
    const std::vector<unsigned char> answer = EncodeAnswer(true, someLines());
    GreyImage image;
    Options options;
    bool model = false;
    std::vector<Line> lines;
    // Every cut short of the whole, and one byte too many.
    for (size_t n = 0; n < request.size(); ++n)
        EXPECT_FALSE(
            DecodeRequest(std::vector<unsigned char>(request.begin(), request.begin() + n), image, options))
            << n;
    for (size_t n = 0; n < answer.size(); ++n)
        EXPECT_FALSE(
            DecodeAnswer(std::vector<unsigned char>(answer.begin(), answer.begin() + n), model, lines))
            << n;
    std::vector<unsigned char> longer = answer;
    longer.push_back(0);
    EXPECT_FALSE(DecodeAnswer(longer, model, lines));
    // A line count far beyond what the bytes hold (bytes 8 to 11 of an answer), an image larger than the
    // largest request (bytes 4 to 11 of a request), another protocol.
    std::vector<unsigned char> swollen = answer;
    swollen[11] = 0x7F;
    EXPECT_FALSE(DecodeAnswer(swollen, model, lines));
    std::vector<unsigned char> huge = request;
    for (int k = 4; k < 12; ++k)
        huge[static_cast<size_t>(k)] = k % 4 == 3 ? 0x00 : 0xFF;
    EXPECT_FALSE(DecodeRequest(huge, image, options));
    std::vector<unsigned char> other = request;
    other[0] ^= 1;
    EXPECT_FALSE(DecodeRequest(other, image, options));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(ResidentRecogniserTest, TheSocketLiesInAFolderOfTheUsersOwnOrNowhere) {
    TempFolder dir;
    const std::string open = dir.file("open");
    fs::create_directory(open);
    chmod(open.c_str(), 0755);
    {
        // A runtime folder that others may enter is passed over for /tmp.
        ScopedEnv runtime("XDG_RUNTIME_DIR", open.c_str());
        const std::string path = ResidentSocketPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind("/tmp/quindle-tesseract-", 0), 0u) << path;
        struct stat st {};
        ASSERT_EQ(stat(path.substr(0, path.rfind('/')).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(ResidentPidPath(path), path.substr(0, path.size() - 5) + ".pid");
    }
    {
        const std::string own = dir.file("own");
        fs::create_directory(own);
        chmod(own.c_str(), 0700);
        ScopedEnv runtime("XDG_RUNTIME_DIR", own.c_str());
        EXPECT_EQ(ResidentSocketPath().rfind(own + "/quindle-tesseract-", 0), 0u);
        // Another data folder has a recogniser of its own.
        const std::string first = ResidentSocketPath();
        ScopedEnv data("TESSDATA_PREFIX", "/nonexistent/tessdata");
        EXPECT_NE(ResidentSocketPath(), first);
    }
    ScopedEnv off("QUINDLE_TESSERACT_RESIDENT", "0");
    EXPECT_EQ(ResidentSocketPath(), "");
    // No recogniser answers at a socket that is not there.
    std::vector<Line> lines;
    EXPECT_EQ(ReadWithResident(dir.file("none.sock"), smallImage(), someOptions(), lines),
              ResidentAnswer::Unavailable);
}

// The process id the recogniser of the engines folder's program has written, or 0.
int residentPid(const std::string& runtime) {
    for (const auto& dirEntry : fs::directory_iterator(runtime))
        if (dirEntry.path().filename().string().rfind("quindle-tesseract-", 0) == 0)
            for (const auto& e : fs::directory_iterator(dirEntry.path()))
                if (e.path().extension() == ".pid") {
                    std::ifstream in(e.path());
                    int pid = 0;
                    in >> pid;
                    return pid;
                }
    return 0;
}

TEST(ResidentRecogniserTest, ProgramsReadAlikeWithAndWithoutTheRecogniser) {
    QUINDLE_SKIP_WITHOUT_FONT(kDejaVuSansFont);
    TempFolder dir;
    // A runtime folder of the test's own: its recogniser serves this test only.
    const std::string runtime = dir.file("runtime");
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    ScopedEnv at("XDG_RUNTIME_DIR", runtime.c_str());
    const CImage field = DrawnField(L"Residence 2031", 40);
    ASSERT_TRUE(field.ExportFile(dir.wideFile("field.bmp")));
    const std::string program = EnginesDir() + "/tesseract.exe";
    auto read = [&](const std::string& out, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {dir.file("field.bmp"), dir.file(out), "-psm", "7"};
        args.insert(args.end(), more.begin(), more.end());
        const SpawnResult r =
            SpawnAndWaitWithEnvironment(program, args, EnvironmentWith({"OMP_THREAD_LIMIT=1"}, true));
        EXPECT_EQ(r.exitCode, 0);
        return ReadFile(dir.file(out + ".txt")) + "|" + ReadFile(dir.file(out + ".rects.txt"));
    };
    std::string alone;
    {
        ScopedEnv off("QUINDLE_TESSERACT_RESIDENT", "0");
        alone = read("alone");
        EXPECT_EQ(residentPid(runtime), 0) << "no recogniser when it is switched off";
    }
    EXPECT_NE(alone.find("Residence"), std::string::npos) << alone;
    // The first program reads without the letter e; its engine stays behind as the recogniser.
    const std::string without = read("first", {"-c", "tessedit_char_blacklist=e"});
    EXPECT_EQ(without.find("Residence"), std::string::npos) << without;
    const int pid = residentPid(runtime);
    ASSERT_GT(pid, 0) << "the first program stays behind as the recogniser";
    EXPECT_EQ(kill(pid, 0), 0);
    // A later program reads as a program of its own would: nothing of the first one's settings stays.
    EXPECT_EQ(read("served"), alone);
    EXPECT_EQ(read("served_without", {"-c", "tessedit_char_blacklist=e"}), without);
    EXPECT_EQ(read("served_again"), alone);
    EXPECT_EQ(residentPid(runtime), pid) << "the later program is served, it starts no recogniser";
    // A language without a model is refused by the recogniser as by the program's own engine.
    const SpawnResult none =
        SpawnAndWaitWithEnvironment(program, {dir.file("field.bmp"), dir.file("none"), "-l", "xx_none"},
                                    EnvironmentWith({"OMP_THREAD_LIMIT=1"}, true));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir.file("none.txt")));
    // The recogniser is this test's: ended here rather than left to end when idle.
    kill(pid, SIGTERM);
}

} // namespace
