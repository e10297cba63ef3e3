// Card frame detection end to end on synthetic scans: the card comes out upright and cropped to its frame
// with the frame, angle and time reported; cards and passport pages turned by up to 10 degrees, some
// reaching past the image's edge, are measured to within 0.3 degrees; the angle's sense against
// CImage::Rotate; the card check; a card too low for an ID-1 crop; and the re-apply of a stored frame to
// other images of the card, per slot.
#include "frame/CFrameDetection.h"

#include "QuindleFrame.h"

#include "support/CardCopies.h"
#include "support/SyntheticScan.h"

#include "frame/CardInCrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using card_in_crop::CardInCrop;
using card_in_crop::measureCard;
using synthetic_scan::Scan;
using synthetic_scan::ScanOptions;

// The rectangle kept around the card, from the crop rule and the reduced image: line records lie on the
// first pixel of the transition in the 1/8 image and their intercepts are scaled by 8 from a reduced
// pixel's top-left corner, so left and top positions sit about one reduced pixel outside the card and
// right and bottom positions about one inside, which their extra 8 pixels put back on the edge. With the
// crop's 5 pixels on every side: 13 pixels of bed at left and top, 5 at right and bottom.
constexpr int kBedLeftTop = 13;
constexpr int kBedRightBottom = 5;
constexpr int kRectTolerance = 6;
constexpr double kAngleTolerance = 0.3;

struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};

// Largest errors over a set of detections, for the accuracy figures printed at the end of a run.
struct Accuracy {
    double angle = 0.0;
    int rect = 0;
    int runs = 0;
    void print(const char* what) const {
        std::printf(
            "[ accuracy ] %s: %d scans, angle error at most %.3f degrees, frame sides within %d px of "
            "the expected rectangle\n",
            what, runs, angle, rect);
    }
};

// Detects the card on one synthetic scan and checks result, angle, rectangle and the cropped image.
void expectUprightCrop(const ScanOptions& o, int device, Accuracy& acc) {
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    CImage img(scan.image);
    g_FrameDetection.m_slot = 0;
    EXPECT_NE(fnQuindle_FrameDetection(img, false, true, false, device, 0), 0);

    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    EXPECT_NEAR(angle, -o.angleDeg, kAngleTolerance);
    EXPECT_GT(ms, 0.0f);

    // Upright, the card lies where it was pasted before the scan was turned.
    const int m = o.margin;
    const Box card{m, m, m + synthetic_scan::kCardWidth - 1, m + o.cardHeight - 1};
    const int d[4] = {frame.left - (card.left - kBedLeftTop), frame.top - (card.top - kBedLeftTop),
                      frame.right - (card.right + kBedRightBottom),
                      frame.bottom - (card.bottom + kBedRightBottom)};
    for (int k = 0; k < 4; ++k)
        EXPECT_LE(std::abs(d[k]), kRectTolerance) << "side " << k << ": " << d[k];
    acc.angle = std::max(acc.angle, std::fabs(angle + o.angleDeg));
    for (int k : d)
        acc.rect = std::max(acc.rect, std::abs(k));
    ++acc.runs;

    // The image is the crop of that rectangle, and the card in it is level.
    EXPECT_EQ(img.GetWidth(), frame.right - frame.left + 1);
    EXPECT_EQ(img.GetHeight(), frame.bottom - frame.top + 1);
    const CardInCrop c = measureCard(img);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(c.left[k], card.left - frame.left, 3);
        EXPECT_NEAR(c.top[k], card.top - frame.top, 3);
        EXPECT_NEAR(c.right[k], card.right - frame.left, 3);
        EXPECT_NEAR(c.bottom[k], card.bottom - frame.top, 3);
    }
    EXPECT_LE(std::abs(c.left[0] - c.left[1]), 2);
    EXPECT_LE(std::abs(c.top[0] - c.top[1]), 2);
}

struct Turn {
    double angle;
    int device;
};
const Turn kTurns[] = {{0.0, 0}, {1.5, 0}, {-3.0, 0}, {8.0, 0}, {0.0, 1}, {1.5, 1}, {-3.0, 1}, {8.0, 1}};

std::string turnName(const Turn& t) {
    char text[64];
    std::snprintf(text, sizeof text, "angle %.1f device %d", t.angle, t.device);
    return text;
}

TEST(FrameEndToEndTest, DrawnCardComesOutUprightAndCropped) {
    Accuracy acc;
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(turnName(t));
        ScanOptions o;
        o.angleDeg = t.angle;
        expectUprightCrop(o, t.device, acc);
    }
    // A grey scan.
    ScanOptions grey;
    grey.angleDeg = -3.0;
    grey.bits = 8;
    SCOPED_TRACE("8-bit");
    expectUprightCrop(grey, 0, acc);
    acc.print("drawn card");
}

TEST(FrameEndToEndTest, SharedCardComesOutUprightAndCropped) {
    if (!std::filesystem::exists(synthetic_scan::sharedCardPath()))
        GTEST_SKIP() << "no shared card";
    Accuracy acc;
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(turnName(t));
        ScanOptions o;
        o.angleDeg = t.angle;
        o.sharedCard = true;
        expectUprightCrop(o, t.device, acc);
    }
    acc.print("shared card");
}

TEST(FrameEndToEndTest, TurnedCardsAndPagesAreMeasuredEvenWhereTheyReachPastTheImage) {
    // The drawn card at the ends of the range, then the shared cards and passport page of the tuning
    // scans (the benchmark runs the held-out ones): turned by 2 to 8 degrees, three of them with the
    // corners of the turned card outside the image.
    for (const double turn : {10.0, -10.0}) {
        SCOPED_TRACE(turn);
        ScanOptions o;
        o.angleDeg = turn;
        o.margin = 40;
        Scan scan;
        ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
        CImage img(scan.image);
        fnQuindle_FrameDetection(img, false, true, false, 0, 0);
        CRect frame;
        float angle = 0.0f, ms = 0.0f;
        ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
        EXPECT_NEAR(angle, -turn, kAngleTolerance);
    }
    for (const card_copies::FrameSpec& f : card_copies::tuningFrames()) {
        SCOPED_TRACE(f.card + " turned " + std::to_string(f.angleDeg) + " margin " +
                     std::to_string(f.margin));
        Scan scan;
        if (!card_copies::makeFrameScan(f, scan))
            GTEST_SKIP() << "no shared cards";
        CImage img(scan.image);
        fnQuindle_FrameDetection(img, false, true, false, 0, 0);
        CRect frame;
        float angle = 0.0f, ms = 0.0f;
        ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
        EXPECT_NEAR(angle, -f.angleDeg, kAngleTolerance);
    }
}

TEST(FrameEndToEndTest, CardTurnedCounterClockwiseIsFoundAtTheNegativeAngle) {
    // A card turned by +3 degrees with CImage::Rotate (counter-clockwise on the page) is reported at about
    // -3 degrees, and turning the scan by the reported angle with the same operation levels its edges.
    for (double turn : {3.0, -3.0}) {
        SCOPED_TRACE(turn);
        ScanOptions o;
        o.angleDeg = turn;
        Scan scan;
        ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
        CImage img(scan.image);
        ASSERT_NE(fnQuindle_FrameDetection(img, false, true, false, 0, 0), 0);
        CRect frame;
        float angle = 0.0f, ms = 0.0f;
        ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
        EXPECT_LT(angle * turn, 0.0);
        CImage upright(scan.image);
        ASSERT_TRUE(upright.Rotate(angle, 12, 1.0f));
        const CardInCrop c = measureCard(upright);
        EXPECT_LE(std::abs(c.top[0] - c.top[1]), 2);
        EXPECT_LE(std::abs(c.left[0] - c.left[1]), 2);
    }
}

TEST(FrameEndToEndTest, CheckCardAnswersWithTheTrimmedScannersCrop) {
    // The check runs the trimmed scanner's tuning, whose crop of a landscape card loses 10 rows at the top
    // (more at the bottom when the crop is tall). An ID-1 card of this bed comes to a crop of about 648
    // rows, more than 20 from 675, and is not taken for a card; a card 17 rows taller crops to about 664.
    struct Case {
        int cardHeight;
        bool card;
    };
    for (const Case& c : {Case{synthetic_scan::kCardHeight, false}, Case{655, true}}) {
        SCOPED_TRACE(c.cardHeight);
        ScanOptions o;
        o.cardHeight = c.cardHeight;
        o.angleDeg = 1.5;
        Scan scan;
        ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
        CImage checked(scan.image), detected(scan.image);
        EXPECT_EQ(fnQuindle_CheckCard(checked, 43), c.card);
        EXPECT_EQ(fnQuindle_FrameDetection(detected, false, true, false, 3, 0) != 0, c.card);
        // Found or not, the card was cropped.
        EXPECT_TRUE(g_FrameDetection.m_found);
        EXPECT_EQ(checked.GetWidth(), detected.GetWidth());
        EXPECT_EQ(checked.GetHeight(), detected.GetHeight());
        EXPECT_LT(checked.GetWidth(), scan.image.GetWidth());
    }
}

TEST(FrameEndToEndTest, CardTooLowForAnIdOneCropIsCroppedButReportedAsFailed) {
    // The crop grows to the expected card height (637.5 + 8 pixels), about 30 short of 675: the result is
    // 0, yet the image is turned and cropped and the getter reports the frame.
    ScanOptions o;
    o.cardHeight = 620;
    o.angleDeg = 1.5;
    Scan scan;
    ASSERT_TRUE(synthetic_scan::makeScan(o, scan));
    CImage img(scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection(img, false, true, false, 0, 0), 0);
    EXPECT_TRUE(g_FrameDetection.m_found);
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    EXPECT_GT(std::abs(frame.bottom - frame.top - 675), 20);
    EXPECT_NEAR(frame.bottom - frame.top, 645, 1);
    EXPECT_EQ(img.GetWidth(), frame.right - frame.left + 1);
    EXPECT_EQ(img.GetHeight(), frame.bottom - frame.top + 1);
    EXPECT_NEAR(angle, -1.5, kAngleTolerance);
}

class FrameReapplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScanOptions o;
        o.angleDeg = 3.0;
        ASSERT_TRUE(synthetic_scan::makeScan(o, m_scan));
        CImage img(m_scan.image);
        g_FrameDetection.m_slot = 0;
        ASSERT_NE(fnQuindle_FrameDetection(img, false, true, false, 0, 0), 0);
        m_rect = g_FrameDetection.m_rect[0];
        m_angle = g_FrameDetection.m_angle[0];
    }
    Scan m_scan;
    RECT m_rect{};
    float m_angle = 0.0f;
};

TEST_F(FrameReapplyTest, StoredFrameOnAnImageOfTwiceTheSizeDoublesTheRectangle) {
    CImage twice(m_scan.image);
    ASSERT_TRUE(twice.Scale(2 * m_scan.image.GetWidth(), 2 * m_scan.image.GetHeight()));
    EXPECT_EQ(fnQuindle_FrameDetection(twice, false, false, false, 0, 0), 1);
    EXPECT_EQ(twice.GetWidth(), 2 * (m_rect.right - m_rect.left) + 1);
    EXPECT_EQ(twice.GetHeight(), 2 * (m_rect.bottom - m_rect.top) + 1);
    // The card is level in it and keeps its place in the crop, at twice the scale.
    const CardInCrop c = measureCard(twice);
    EXPECT_LE(std::abs(c.top[0] - c.top[1]), 3);
    EXPECT_NEAR(c.left[0], 2 * (ScanOptions{}.margin - m_rect.left), 6);
    EXPECT_NEAR(c.top[0], 2 * (ScanOptions{}.margin - m_rect.top), 6);
    // The slot keeps what was detected.
    EXPECT_EQ(g_FrameDetection.m_rect[0].left, m_rect.left);
    EXPECT_EQ(g_FrameDetection.m_angle[0], m_angle);

    // The same size re-applies the rectangle as it is.
    CImage same(m_scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection(same, false, false, false, 0, 0), 1);
    EXPECT_EQ(same.GetWidth(), m_rect.right - m_rect.left + 1);
    EXPECT_EQ(same.GetHeight(), m_rect.bottom - m_rect.top + 1);
}

TEST_F(FrameReapplyTest, DetectionInTheSecondSlotLeavesTheFirst) {
    ScanOptions o;
    o.angleDeg = -1.5;
    Scan other;
    ASSERT_TRUE(synthetic_scan::makeScan(o, other));
    CImage img(other.image);
    ASSERT_NE(fnQuindle_FrameDetection(img, false, true, false, 0, 1), 0);
    EXPECT_NEAR(g_FrameDetection.m_angle[1], 1.5, kAngleTolerance);
    EXPECT_EQ(std::memcmp(&g_FrameDetection.m_rect[0], &m_rect, sizeof m_rect), 0);
    EXPECT_EQ(g_FrameDetection.m_angle[0], m_angle);

    // The getter reports the first slot, with the time of the last detection.
    CRect frame;
    float angle = 0.0f, ms = 0.0f;
    ASSERT_EQ(fnQuindle_GetFrameDetectionResults(frame, angle, ms), 1);
    EXPECT_EQ(frame.left, m_rect.left);
    EXPECT_EQ(frame.bottom, m_rect.bottom);
    EXPECT_EQ(angle, m_angle);

    // Re-applying the first slot still gives its own crop.
    CImage again(m_scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection(again, false, false, false, 0, 0), 1);
    EXPECT_EQ(again.GetWidth(), m_rect.right - m_rect.left + 1);
}

TEST_F(FrameReapplyTest, SlotThatNeverHeldADetectionLeavesTheImage) {
    // The detector holds border lines from the detection in the first slot; the second never detected.
    g_FrameDetection.m_detectSize[1][0] = g_FrameDetection.m_detectSize[1][1] = 0;
    g_FrameDetection.m_rect[1] = RECT{0, 0, 0, 0};
    CImage img(m_scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection(img, false, false, false, 0, 1), 0);
    ASSERT_EQ(img.GetWidth(), m_scan.image.GetWidth());
    ASSERT_EQ(img.GetHeight(), m_scan.image.GetHeight());
    EXPECT_EQ(std::memcmp(img.GetBits(), m_scan.image.GetBits(), img.GetSize()), 0);
}

TEST_F(FrameReapplyTest, ReapplyAfterAFailedDetectionLeavesTheImage) {
    // A failed detection resets the slot and releases the border lines: there is nothing left to apply.
    CImage flat(1200, 800, 24);
    flat.Set(120);
    flat.SetDPI(300, 300);
    EXPECT_EQ(fnQuindle_FrameDetection(flat, false, true, false, 0, 0), 0);
    CImage img(m_scan.image);
    EXPECT_EQ(fnQuindle_FrameDetection(img, false, false, false, 0, 0), 0);
    EXPECT_EQ(img.GetWidth(), m_scan.image.GetWidth());
    EXPECT_EQ(std::memcmp(img.GetBits(), m_scan.image.GetBits(), img.GetSize()), 0);
}

} // namespace
