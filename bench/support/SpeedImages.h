// The three images the speed comparisons with OpenCV run on (support/SpeedImageSet.h: the shared card,
// the eurotext page and a composed 300-DPI page, in 24 bits and 8-bit grey), seen from the benchmarks;
// the OpenCV yardsticks get the same pixels through toMat.
#pragma once

#include "CImage.h"
#include "support/BenchImages.h"
#include "support/SpeedImageSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace speed_images {

using speed_image_set::kRoles;

// The image of a role in 24 bits or 8-bit grey; null (and the benchmark marked skipped) when the
// shared material is missing.
inline const CImage* image(benchmark::State& state, const std::string& role, bool colour) {
    const CImage* img = speed_image_set::load(role, colour);
    if (!img)
        state.SkipWithError("shared images not readable");
    return img;
}

inline void setPixels(benchmark::State& state, const CImage& img) {
    bench_images::setPixelsProcessed(state, img);
    state.counters["width"] = img.GetWidth();
}

// Times op(img) on img, a copy of original restored before each run outside the timing (for the
// operations that work in place), and counts original's pixels.
template <class Op> void timeInPlace(benchmark::State& state, const CImage& original, Op&& op) {
    CImage img(original);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(img.GetBits(), original.GetBits(), original.GetSize());
        state.ResumeTiming();
        op(img);
        benchmark::DoNotOptimize(img.GetBits());
        benchmark::ClobberMemory();
    }
    setPixels(state, original);
}

// Registers name/<role>/grey and name/<role>/colour for the three roles, fn(state, role, colour) each;
// with depths false, name/<role> for fn(state, role, false).
inline void registerOnRoles(const std::string& name, void (*fn)(benchmark::State&, std::string, bool),
                            bool depths, benchmark::TimeUnit unit = benchmark::kMillisecond) {
    for (const char* role : kRoles)
        for (const bool colour : {false, true}) {
            if (colour && !depths)
                continue;
            const std::string full = name + "/" + role + (depths ? (colour ? "/colour" : "/grey") : "");
            benchmark::RegisterBenchmark(full.c_str(), fn, std::string(role), colour)->Unit(unit);
        }
}

} // namespace speed_images
