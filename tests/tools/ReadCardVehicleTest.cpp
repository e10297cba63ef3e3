// The card-read host's vehicle-document mode: a rendered UK V5 page at 600 DPI read with the test
// template file gives the page's values in one JSON object and writes the half-size work page; a kind
// without a state, or with the card options, is refused.
#include "support/ScratchDir.h"
#include "support/VehiclePages.h"
#include "support/VehicleTemplateFile.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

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

    int rc = -1;
    const std::string text = run(in + " " + out + " --vehicle 0 --json" + templates, rc);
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
    const std::string none = run(dir.path("blank.png").ToUtf8() + " " + out + " --vehicle 0" + templates, rc);
    EXPECT_EQ(rc, 3);
    EXPECT_NE(none.find("not read (-3)"), std::string::npos) << none;
}

} // namespace
