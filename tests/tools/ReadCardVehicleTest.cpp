// The card-read host's vehicle-document mode: a rendered UK V5 page at 600 DPI read with the test
// templates the build writes gives the page's values in one JSON object and writes the half-size work
// page; a kind without a state, or with the card options, is refused; a page where no template fits
// writes nothing.
#include "support/ScratchDir.h"
#include "support/VehiclePages.h"
#include "support/VehicleTemplateFile.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& args, int& rc) {
    const std::string command = std::string(QUINDLE_READCARD_TOOL) + " " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (!pipe) {
        rc = -1;
        return out;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    const int status = ::pclose(pipe);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(ReadCardVehicleTest, UkV5PageIsReadInVehicleMode) {
    CImage page;
    if (!vehicle_pages::ukV5Page(page))
        GTEST_SKIP() << "DejaVu Sans not installed";
    ScratchDir dir;
    CString file;
    ASSERT_TRUE(vehicle_templates::writeFile(dir, file));
    ASSERT_TRUE(page.Scale(2 * vehicle_pages::kPageWidth, 2 * vehicle_pages::kPageHeight));
    ASSERT_TRUE(page.ExportFile(dir.path("page.png").GetString()));
    const std::string in = dir.path("page.png").ToUtf8(), out = dir.path("work.png").ToUtf8();
    const std::string templates = " --templates " + file.ToUtf8();

    // The vehicle-document templates the build writes beside the host (templates/DVLA.dat), from the
    // description the test's own file is written from.
    int rc = -1;
    const std::string text = run(in + " " + out + " --vehicle 0 --json", rc);
    ASSERT_EQ(rc, 0) << text;
    EXPECT_NE(text.find("\"kind\": 0"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"name\": \"RegNo\", \"text\": \"AB51 ABC"), std::string::npos) << text;
    EXPECT_NE(text.find("HIGH STREET"), std::string::npos) << text;
    CImage work;
    ASSERT_TRUE(work.ImportFile(dir.path("work.png").GetString()));
    EXPECT_EQ(work.GetWidth(), vehicle_pages::kPageWidth);

    run(in + " " + out + " --vehicle 6" + templates, rc);
    EXPECT_EQ(rc, 2);
    run(in + " " + out + " --vehicle 0 --frame" + templates, rc);
    EXPECT_EQ(rc, 2);
    // A blank page: no template fits.
    CImage blank(2400, 1700, 24);
    blank.Set(255);
    ASSERT_TRUE(blank.ExportFile(dir.path("blank.png").GetString()));
    ASSERT_TRUE(fs::remove(dir.path("work.png").ToUtf8()));
    const std::string none = run(dir.path("blank.png").ToUtf8() + " " + out + " --vehicle 0" + templates, rc);
    EXPECT_EQ(rc, 3);
    EXPECT_NE(none.find("not read (-3)"), std::string::npos) << none;
    EXPECT_FALSE(fs::exists(dir.path("work.png").ToUtf8())); // nothing read, nothing written
}

} // namespace
