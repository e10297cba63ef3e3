// What every command-line host shares, run as a user runs it: --help and --version, errors that name the
// bad option, value or file, the output path checked before the work, 16-bit grey images read as 8-bit
// grey, and the card-read host's working folder gone however the host ends.
#include "support/ChildProcess.h"
#include "support/DescribedTemplateFile.h"
#include "support/ScratchDir.h"
#include "support/SyntheticScan.h"
#include "support/ZintSymbols.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HostRun {
    int rc = -2;
    std::string out, err;
};

// Runs program with args (TMPDIR set to tmp when given) and waits for its end.
HostRun runHost(const std::string& program, const std::vector<std::string>& args,
                const std::string& tmp = "") {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    if (!tmp.empty())
        ::setenv("TMPDIR", tmp.c_str(), 1);
    ChildProcess child;
    const bool started = child.Start(program, args);
    if (!tmp.empty()) {
        if (old)
            ::setenv("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    HostRun r;
    if (!started)
        return r;
    child.CloseInput();
    r.rc = child.Wait(60000);
    r.out = child.Output();
    r.err = child.Errors();
    return r;
}

std::string str(const CString& s) {
    return s.ToUtf8();
}

// The working folders the card-read host left in tmp.
int workFolders(const std::string& tmp) {
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(tmp))
        n += e.path().filename().string().rfind("quindle_readcard_", 0) == 0;
    return n;
}

// An 8-bit image widened to 16-bit grey (each value v becomes 257 v, so its high byte is v again).
CImage widenTo16(const CImage& grey) {
    CImage wide(grey.GetWidth(), grey.GetHeight(), 16);
    for (int y = 0; y < grey.GetHeight(); ++y) {
        const BYTE* src = grey.GetPtrXY(0, y);
        BYTE* dst = wide.GetPtrXY(0, y);
        for (int x = 0; x < grey.GetWidth(); ++x) {
            const uint16_t v = static_cast<uint16_t>(src[x] * 257);
            std::memcpy(dst + 2 * x, &v, 2);
        }
    }
    return wide;
}

struct Host {
    const char* name;
    const char* program;
};

const Host kHosts[] = {
    {"quindle_readcard", QUINDLE_READCARD_TOOL}, {"quindle_barcode", QUINDLE_BARCODE_TOOL},
    {"quindle_segment", QUINDLE_SEGMENT_TOOL},   {"quindle_convert", QUINDLE_CONVERT_TOOL},
    {"quindle_template", QUINDLE_TEMPLATE_TOOL},
};

TEST(HostCommandTest, HelpAndVersionGoToStandardOutput) {
    for (const Host& h : kHosts) {
        SCOPED_TRACE(h.name);
        const HostRun help = runHost(h.program, {"--help"});
        EXPECT_EQ(help.rc, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + h.name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\n  --version "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("exit codes: 0 read, 1 bad input"), std::string::npos) << help.out;
        const HostRun version = runHost(h.program, {"--version"});
        EXPECT_EQ(version.rc, 0);
        EXPECT_EQ(version.out, std::string(h.name) + " (Quindle64) " QUINDLE_VERSION "\n");
    }
    // Every option of a host has its line.
    const HostRun help = runHost(QUINDLE_READCARD_TOOL, {"--help"});
    for (const char* option :
         {"--json", "--frame", "--barcodes", "--templates FILE", "--passport FILE", "--mrz FILE",
          "--vehicle KIND", "--engine tesseract|tocr", "--group N", "--state N"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << help.out;
    }
}

// Wrong options, values and argument counts give 2 and a message naming what is wrong; nothing runs.
TEST(HostCommandTest, UsageErrorsNameTheOptionOrValue) {
    ScratchDir dir;
    const std::string page = std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif";
    const std::string out = str(dir.path("out.png"));
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* named; // in the message
    };
    const Case cases[] = {
        {QUINDLE_BARCODE_TOOL, {"--help-me", page}, "unknown option '--help-me'"},
        {QUINDLE_BARCODE_TOOL, {page, "--json", "--json"}, "'--json' given twice"},
        {QUINDLE_BARCODE_TOOL, {page, "extra"}, "unexpected argument 'extra'"},
        {QUINDLE_BARCODE_TOOL, {"--json=yes", page}, "'--json' takes no value"},
        {QUINDLE_CONVERT_TOOL, {page, out, "--bits", "8x"}, "--bits: '8x' is not one of 1|8|24"},
        {QUINDLE_CONVERT_TOOL, {page, out, "--gray", "--bits=24"}, "--gray and --bits"},
        {QUINDLE_CONVERT_TOOL, {page}, "missing OUTPUT"},
        {QUINDLE_SEGMENT_TOOL, {page, out, "--threshold", "12x"}, "--threshold: '12x' is not a whole number"},
        {QUINDLE_SEGMENT_TOOL,
         {page, out, "--threshold", "256"},
         "--threshold: 256 is out of range (1 to 255)"},
        {QUINDLE_READCARD_TOOL, {page, out, "--vehicle", "abc"}, "--vehicle: 'abc' is not a whole number"},
        {QUINDLE_READCARD_TOOL, {page, out, "--vehicle", "-1"}, "--vehicle: -1 is out of range (0 to 5)"},
        {QUINDLE_READCARD_TOOL, {page, out, "--vehicle", "8x"}, "--vehicle: '8x' is not a whole number"},
        {QUINDLE_READCARD_TOOL, {page, out, "--group", " 3"}, "--group: ' 3' is not a whole number"},
        {QUINDLE_READCARD_TOOL, {page, out, "--state"}, "option '--state' needs a value N"},
        {QUINDLE_READCARD_TOOL,
         {page, out, "--engine", "ocrad"},
         "--engine: 'ocrad' is not one of tesseract|tocr"},
        {QUINDLE_READCARD_TOOL, {page, out, "--passport", "a.dat", "--mrz", "b.dat"}, "exclude each other"},
        {QUINDLE_READCARD_TOOL, {page, out, "--micr", "--mrz", "b.dat"}, "--micr reads a check alone"},
        {QUINDLE_READCARD_TOOL, {page, out, "--templates="}, "--templates: an empty value"},
        {QUINDLE_TEMPLATE_TOOL, {"a.txt", "a.dat", "--code-page", "1255x"}, "--code-page: '1255x'"},
        {QUINDLE_TEMPLATE_TOOL, {"--dump", "a.dat", "b.dat"}, "unexpected argument 'b.dat'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const HostRun r = runHost(c.program, c.args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nusage: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

// A missing input, and an output that cannot be written, give 1 and a message naming the path, before
// any work (nothing printed, no working folder made).
TEST(HostCommandTest, BadPathsAreNamedBeforeTheWork) {
    ScratchDir dir;
    const std::string tmp = str(dir.path("tmp"));
    fs::create_directories(tmp);
    const std::string page = std::string(QUINDLE_TEST_DATA_DIR) + "/phototest.tif";
    const std::string description = std::string(QUINDLE_TEST_DATA_DIR) + "/sample_templates.txt";
    const std::string missing = str(dir.path("no_such_file.png"));
    const std::string noFolder = str(dir.path("no_folder/out.png"));
    const std::string folder = str(dir.path("tmp"));
    const std::string noFormat = str(dir.path("out.xyz"));
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string named;
    };
    const Case cases[] = {
        {QUINDLE_READCARD_TOOL, {missing, str(dir.path("o.png"))}, missing},
        {QUINDLE_READCARD_TOOL, {page, noFolder}, noFolder},
        {QUINDLE_READCARD_TOOL, {page, folder + ".png"}, folder + ".png"},
        {QUINDLE_READCARD_TOOL, {page, noFormat}, noFormat},
        {QUINDLE_READCARD_TOOL, {page, str(dir.path("o.png")), "--templates", missing}, missing},
        {QUINDLE_BARCODE_TOOL, {missing}, missing},
        {QUINDLE_BARCODE_TOOL, {folder}, folder + ": is a folder"},
        {QUINDLE_SEGMENT_TOOL, {missing, str(dir.path("o.png"))}, missing},
        {QUINDLE_SEGMENT_TOOL, {page, noFolder}, noFolder},
        {QUINDLE_CONVERT_TOOL, {page, noFormat}, noFormat},
        {QUINDLE_CONVERT_TOOL, {description, str(dir.path("o.png"))}, description + ": not an image"},
        {QUINDLE_TEMPLATE_TOOL, {missing, str(dir.path("o.dat"))}, missing},
        {QUINDLE_TEMPLATE_TOOL, {description, str(dir.path("no_folder/o.dat"))}, "no_folder/o.dat"},
        {QUINDLE_TEMPLATE_TOOL, {"--dump", description}, description + " is no template file"},
    };
    // The folder given as an output, with an image extension.
    fs::create_directories(folder + ".png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const HostRun r = runHost(c.program, c.args, tmp);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(workFolders(tmp), 0);
        EXPECT_FALSE(fs::exists(dir.path("o.png").ToUtf8()));
    }
}

// Each host reads a 16-bit grey file as 8-bit grey: the segmentation finds the page's lines, the barcode
// host reads the symbol, the converter writes the high bytes, and the card-read host takes the page
// (and, finding no template on it, writes nothing).
TEST(HostCommandTest, SixteenBitGreyIsReadAsEightBitGrey) {
    ScratchDir dir;
    CImage page;
    ASSERT_TRUE(page.ImportFile(CString(QUINDLE_TEST_DATA_DIR "/phototest.tif")));
    ASSERT_TRUE(page.ColorToGray(0));
    const CImage wide = widenTo16(page);
    ASSERT_TRUE(wide.ExportFile(dir.path("page16.png")));
    const CImage symbol = zint_symbols::drawSymbol({BARCODE_CODE128, "Q64-16BIT"});
    ASSERT_EQ(symbol.GetBitCount(), 8);
    ASSERT_TRUE(widenTo16(symbol).ExportFile(dir.path("symbol16.png")));
    CImage check;
    ASSERT_TRUE(check.ImportFile(dir.path("page16.png")));
    ASSERT_EQ(check.GetBitCount(), 16);

    const std::string page16 = str(dir.path("page16.png"));
    const HostRun segment = runHost(QUINDLE_SEGMENT_TOOL, {page16, str(dir.path("lines.png"))});
    EXPECT_EQ(segment.rc, 0) << segment.err;
    EXPECT_NE(segment.out.find("16 bits per pixel (segmented as 8-bit grey)"), std::string::npos)
        << segment.out;
    EXPECT_NE(segment.out.find("\n8 text lines\n"), std::string::npos) << segment.out;

    const HostRun barcode = runHost(QUINDLE_BARCODE_TOOL, {str(dir.path("symbol16.png"))});
    EXPECT_EQ(barcode.rc, 0) << barcode.err;
    EXPECT_EQ(barcode.out, "Code 128 Q64-16BIT\n");

    struct Conversion {
        const char* out;
        std::vector<std::string> options;
        int bits; // of the file written
    };
    for (const Conversion& c :
         {Conversion{"c.bmp", {}, 8}, Conversion{"c.png", {}, 16}, Conversion{"c8.png", {"--gray"}, 8},
          Conversion{"c24.bmp", {"--bits", "24"}, 24}, Conversion{"c1.tif", {"--bits", "1"}, 1}}) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args = {page16, str(dir.path(c.out))};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const HostRun r = runHost(QUINDLE_CONVERT_TOOL, args);
        EXPECT_EQ(r.rc, 0) << r.err;
        CImage written;
        ASSERT_TRUE(written.ImportFile(dir.path(c.out)));
        EXPECT_EQ(written.GetBitCount(), c.bits);
        if (c.bits != 8)
            continue;
        for (int y : {0, 100, 240, 479}) // the high bytes: the page as it was
            for (int x : {0, 50, 320, 639})
                EXPECT_EQ(*written.GetPtrXY(x, y), *page.GetPtrXY(x, y));
    }

    CImage blank(1000, 631, 8);
    blank.Set(200);
    ASSERT_TRUE(widenTo16(blank).ExportFile(dir.path("blank16.png")));
    const HostRun card =
        runHost(QUINDLE_READCARD_TOOL, {str(dir.path("blank16.png")), str(dir.path("card.png"))});
    EXPECT_EQ(card.rc, 3) << card.err;
    EXPECT_EQ(card.out, "template (none)\n");
    EXPECT_FALSE(fs::exists(dir.path("card.png").ToUtf8()));
}

// The card-read host on a card lying turned clockwise on a scanner bed, with templates that fit nothing:
// the frame line gives the card's turn, negative since positive is counter-clockwise, the JSON object holds
// the frame, the template's type and quality, and OUT is not written since nothing was read.
TEST(HostCommandTest, CardReadReportsTheFrameAndWritesNothingWhenNoTemplateFits) {
    ScratchDir dir;
    synthetic_scan::ScanOptions o;
    o.angleDeg = -2.0;
    synthetic_scan::Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    ASSERT_TRUE(scan.image.ExportFile(dir.path("scan.png")));
    // One template whose only anchor field no text line of the drawn card fits.
    ASSERT_TRUE(described_templates::writeText("version 1, 0, 0, 0\n"
                                               "state \"Nothing\" params 90 0 2 1\n"
                                               "template \"wide field\" doctype 1 ref 1016 638\n"
                                               "field \"LastName\" chars \"ABC\" rect 100 100 700 300 "
                                               "planes 1 1 1 anchor 1 chain 1\n",
                                               dir.path("none.dat")));
    const std::string tmp = str(dir.path("tmp"));
    fs::create_directories(tmp);
    const std::vector<std::string> args = {str(dir.path("scan.png")), str(dir.path("card.png")), "--frame",
                                           "--templates", str(dir.path("none.dat"))};

    const HostRun plain = runHost(QUINDLE_READCARD_TOOL, args, tmp);
    EXPECT_EQ(plain.rc, 3) << plain.err;
    float angle = 0.0f;
    const size_t at = plain.out.find(" angle ");
    ASSERT_NE(at, std::string::npos) << plain.out;
    ASSERT_EQ(std::sscanf(plain.out.c_str() + at, " angle %f (positive = counter-clockwise)", &angle), 1);
    EXPECT_NEAR(angle, -2.0, 0.3) << plain.out;
    EXPECT_NE(plain.out.find("\ntemplate (none)\n"), std::string::npos) << plain.out;

    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    const HostRun json = runHost(QUINDLE_READCARD_TOOL, jsonArgs, tmp);
    EXPECT_EQ(json.rc, 3) << json.err;
    EXPECT_EQ(
        json.out.rfind("{\"template\": \"\", \"type\": \"\", \"quality\": 0.000, \"frame\": {\"found\": "
                       "true, \"box\": [",
                       0),
        0u)
        << json.out;
    const size_t angleAt = json.out.find("\"angle\": ");
    ASSERT_NE(angleAt, std::string::npos) << json.out;
    EXPECT_NEAR(std::atof(json.out.c_str() + angleAt + 9), -2.0, 0.3) << json.out;
    EXPECT_NE(json.out.find("\"fields\": []}"), std::string::npos) << json.out;

    EXPECT_FALSE(fs::exists(dir.path("card.png").ToUtf8()));
    EXPECT_EQ(workFolders(tmp), 0); // the working folder went with the host
}

// The card-read host's working folder goes when the host is stopped by a signal as when it ends.
TEST(HostCommandTest, WorkingFolderGoesWhateverEndsTheHost) {
    const std::string card = std::string(QUINDLE_TEST_DATA_DIR) + "/id_card_td1_a_front.jpg";
    for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        ScratchDir dir;
        const std::string tmp = str(dir.path("tmp"));
        fs::create_directories(tmp);
        // The host takes the signals' default actions even where the test runs with SIGINT ignored (a
        // background job): ignored signals stay ignored across the host's start.
        ::setenv("TMPDIR", tmp.c_str(), 1);
        void (*const oldInt)(int) = ::signal(SIGINT, SIG_DFL);
        ChildProcess host;
        const bool started = host.Start(QUINDLE_READCARD_TOOL, {card, str(dir.path("card.png"))});
        ::signal(SIGINT, oldInt);
        ::unsetenv("TMPDIR");
        ASSERT_TRUE(started);
        // The host is stopped once its working folder holds the field images' folder.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool made = false;
        while (!made && std::chrono::steady_clock::now() < deadline && host.Running()) {
            for (const fs::directory_entry& e : fs::directory_iterator(tmp))
                made = made || (e.path().filename().string().rfind("quindle_readcard_", 0) == 0 &&
                                fs::exists(e.path() / "results"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(made) << host.Errors();
        ::kill(host.Pid(), sig);
        EXPECT_EQ(host.Wait(30000), -1);
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {
            gone = workFolders(tmp) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(gone);
        EXPECT_FALSE(fs::exists(dir.path("card.png").ToUtf8()));
    }
}

} // namespace
