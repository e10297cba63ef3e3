// The segmentation host's card-frame step: with --frame a synthetic scan is cropped to its card before
// the lines are found, and the frame, angle (the card's turn, positive counter-clockwise) and time
// printed match the scan; an image without a card is segmented as it is.
#include "support/SyntheticScan.h"

#include "CImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SegmentFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("quindle_segment_frame_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the host; its standard output, and its exit code in rc.
    std::string run(const std::string& args, int& rc) const {
        const std::string command = std::string(QUINDLE_SEGMENT_TOOL) + " " + args + " 2>/dev/null";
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
    fs::path m_dir;
};

TEST_F(SegmentFrameTest, FrameOptionCropsTheScanToItsCardFirst) {
    synthetic_scan::ScanOptions o;
    o.angleDeg = 1.5;
    o.glyphRows = true;
    synthetic_scan::Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    const fs::path in = m_dir / "scan.png", out = m_dir / "lines.png";
    ASSERT_TRUE(scan.image.ExportFile(in.wstring().c_str()));

    int rc = 0;
    const std::string text = run(in.string() + " " + out.string() + " --frame", rc);
    ASSERT_EQ(rc, 0) << text;
    int left = 0, top = 0, right = 0, bottom = 0;
    float angle = 0.0f, ms = 0.0f;
    const size_t at = text.find("card frame: left");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + at,
                          "card frame: left %d top %d right %d bottom %d angle %f (positive = "
                          "counter-clockwise) time %f ms",
                          &left, &top, &right, &bottom, &angle, &ms),
              6)
        << text;
    // The card's turn on the bed, counter-clockwise as the scan was turned.
    EXPECT_NEAR(angle, 1.5, 0.3);
    // The upright card lies at the scan's margin; the frame keeps about 13 pixels of bed at left and top
    // and 5 at right and bottom (see the end-to-end frame tests).
    const int m = o.margin;
    EXPECT_NEAR(left, m - 13, 6);
    EXPECT_NEAR(top, m - 13, 6);
    EXPECT_NEAR(right, m + synthetic_scan::kCardWidth - 1 + 5, 6);
    EXPECT_NEAR(bottom, m + synthetic_scan::kCardHeight - 1 + 5, 6);

    // The lines were found on the cropped card, which the output shows.
    const int w = right - left + 1, h = bottom - top + 1;
    char cropped[80];
    std::snprintf(cropped, sizeof cropped, "cropped %d x %d to %d x %d", scan.image.GetWidth(),
                  scan.image.GetHeight(), w, h);
    EXPECT_NE(text.find(cropped), std::string::npos) << text;
    EXPECT_NE(text.find(" text lines"), std::string::npos) << text;
    CImage written;
    ASSERT_NE(written.ImportFile(out.wstring().c_str()), 0);
    EXPECT_EQ(written.GetWidth(), w);
    EXPECT_EQ(written.GetHeight(), h);
}

TEST_F(SegmentFrameTest, ImageWithoutACardIsSegmentedAsItIs) {
    CImage flat(1200, 800, 24);
    flat.Set(150);
    flat.SetDPI(300, 300);
    const fs::path in = m_dir / "flat.png", out = m_dir / "flat_lines.png";
    ASSERT_TRUE(flat.ExportFile(in.wstring().c_str()));
    int rc = 0;
    const std::string text = run(in.string() + " " + out.string() + " --frame --threshold 100", rc);
    // A flat image holds no text line either: nothing found, nothing written, and nothing cropped.
    ASSERT_EQ(rc, 3) << text;
    EXPECT_NE(text.find("card frame: none found"), std::string::npos) << text;
    EXPECT_NE(text.find("read " + in.string() + ": 1200 x 800, 24 bits"), std::string::npos) << text;
    EXPECT_EQ(text.find("cropped"), std::string::npos) << text;
    EXPECT_NE(text.find("\n0 text lines"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(out));

    // The option is given once.
    run(in.string() + " " + out.string() + " --frame --frame", rc);
    EXPECT_EQ(rc, 2);
}

} // namespace
