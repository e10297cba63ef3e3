// Helpers shared by the benchmarks: images read from the shared data folder, the sorted card fronts
// found there, the pixel throughput counter and, with OpenCV, an image copied into a cv::Mat.
#pragma once

#include "CImage.h"
#include "support/SpeedImageSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace bench_images {

// The full path of a file given relative to the shared data folder ("cards/...", "pages/...").
inline std::string sharedFile(const std::string& relative) {
    return std::string(QUINDLE_SHARED_DATA_DIR) + "/" + relative;
}

// Reads a file of the shared data folder into img as it is stored; false when it is missing or
// unreadable.
inline bool importShared(CImage& img, const std::string& relative) {
    return speed_image_set::importShared(img, relative);
}

// Reads a file of the shared data folder and turns it into an 8-bit grey image; false when it is
// missing, unreadable or does not end up with 8 bits.
inline bool importSharedGrey(CImage& img, const std::string& relative) {
    return importShared(img, relative) && img.ColorToGray() && img.GetBitCount() == 8;
}

// The "*_front.png" cards of the shared folder as "cards/<name>", sorted by name; empty without them.
inline std::vector<std::string> sharedCardFronts() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 10 && name.compare(name.size() - 10, 10, "_front.png") == 0)
            names.push_back("cards/" + name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Pixels per second: width x height pixels for every iteration.
inline void setPixelsProcessed(benchmark::State& state, int64_t width, int64_t height) {
    state.SetItemsProcessed(state.iterations() * width * height);
}

inline void setPixelsProcessed(benchmark::State& state, const CImage& img) {
    setPixelsProcessed(state, img.GetWidth(), img.GetHeight());
}

#if QUINDLE_BENCH_OPENCV
// An 8-bit or 24-bit image as a cv::Mat of one or three channels, top row first.
inline cv::Mat toMat(const CImage& img) {
    const int bytesPerPixel = img.GetBitCount() / 8;
    cv::Mat m(img.GetHeight(), img.GetWidth(), bytesPerPixel == 3 ? CV_8UC3 : CV_8UC1);
    const size_t bytes = static_cast<size_t>(img.GetWidth()) * bytesPerPixel;
    for (int y = 0; y < img.GetHeight(); ++y)
        std::memcpy(m.ptr(y), img.GetPtrXY(0, y), bytes);
    return m;
}
#endif

} // namespace bench_images
