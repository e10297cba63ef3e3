// Every clean-up, fill and scan tool on noise images of awkward sizes (one pixel, thinner than the
// tools' frames, odd widths with row padding): none may read or write outside the image, which the
// sanitizer build checks, and the padding bytes of each row stay as they were.
#include "QuindleBinarise.h"
#include "QuindleColour.h"

#include "ContourRecords.h"
#include "imaging/ImageFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace fixtures;

TEST(CleanupToolsNoiseTest, AwkwardSizesStayInsideTheImage) {
    const std::vector<std::pair<const char*, std::function<void(CImage&)>>> tools = {
        {"ImageConnect", [](CImage& i) { ImageConnect(i); }},
        {"ClearDotsLine", [](CImage& i) { ClearDotsLine(i, 20); }},
        {"FillImage", [](CImage& i) { FillImage(i, 0, 0, 200, 7, 2); }},
        {"FillSpotArea",
         [](CImage& i) {
             SPOT_INFO s{};
             s.Right = 60000, s.Bottom = 60000;
             FillSpotArea(i, &s, 255, nullptr, true);
         }},
        {"ScanCont",
         [](CImage& i) {
             std::vector<int> xs(100), ys(100), ds(100);
             fnQuindle_SimpleScanCont(i, 0, 0, xs.data(), ys.data(), ds.data(), 100, 0, -1);
         }},
        {"Top", [](CImage& i) { fnQuindle_Remove_Top_Dirth(i, 3); }},
        {"TopNew", [](CImage& i) { fnQuindle_Remove_Top_Dirth_New(i, 3, 4); }},
        {"Bottom", [](CImage& i) { fnQuindle_Remove_Bot_Dirth(i, 3); }},
        {"BottomNew", [](CImage& i) { fnQuindle_Remove_Bot_Dirth_New(i, 3, 2); }},
        {"ByHisto", [](CImage& i) { fnQuindle_RemoveTopBotDirth_ByHisto(i, true, true); }},
        {"ByHistoTulk", [](CImage& i) { fnQuindle_RemoveTopBotDirth_ByHisto_Tulk(i, true, true); }},
        {"ClearLinearDots", [](CImage& i) { ClearLinearDots(i, 160); }},
        {"ClearBotLine", [](CImage& i) { fnQuindle_ClearBotLine(i); }},
        {"RemoveAsterix", [](CImage& i) { fnQuindle_RemoveAsterix(i); }},
        {"RemoveBlackDots", [](CImage& i) { fnQuindle_RemoveBlackDots(i); }},
        {"IfNeedInvertDo", [](CImage& i) { If_Need_Invert_Do(i); }},
        {"FilterHV", [](CImage& i) { Filter_HV_pixels(i); }},
        {"FilterH", [](CImage& i) { Filter_H_thinLines(i); }},
    };
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 2}, {7, 5}, {9, 9}, {33, 17}, {61, 40}};
    for (const auto& [name, tool] : tools)
        for (const auto& sz : sizes) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
            CImage img = noise(sz[0], sz[1], 8, static_cast<unsigned>(sz[0] * 100 + sz[1]));
            // Coarse levels so that blobs, strokes and lines form.
            for (int y = 0; y < sz[1]; ++y)
                for (int x = 0; x < sz[0]; ++x)
                    px8(img, x, y) = px8(img, x, y) < 100 ? 0 : 250;
            const CImage before = img;
            tool(img);
            const int span = img.GetSpan();
            for (int y = 0; y < sz[1]; ++y)
                for (int x = sz[0]; x < span; ++x)
                    ASSERT_EQ(img.GetBits()[y * span + x], before.GetBits()[y * span + x]);
        }
}
