// The window-against-template sum of the magnetic-ink matcher: on every SIMD target the machine has, the
// same sums as the plain row loop, for windows at every column offset of a band (the second part of each
// row is loaded from byte 12, so a slip there shows as a wrong sum), for limits that stop it early and
// limits it never reaches, and for the extreme greys.
#include "ocr/ChecksTemplateSad.h"

#include "support/SimdTargets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kW = 28, kH = 36;

struct Window {
    std::vector<uint8_t> band; // kH rows of width bytes
    int width = 0;
    std::vector<const uint8_t*> rows;
    explicit Window(int w, uint32_t seed, int lo = 0, int hi = 255) : band(size_t(w) * kH), width(w) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> grey(lo, hi);
        for (uint8_t& v : band)
            v = uint8_t(grey(rng));
        for (int r = 0; r < kH; ++r)
            rows.push_back(band.data() + size_t(r) * size_t(w));
    }
};

std::vector<uint8_t> randomTemplate(uint32_t seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grey(lo, hi);
    std::vector<uint8_t> t(size_t(kW) * kH);
    for (uint8_t& v : t)
        v = uint8_t(grey(rng));
    return t;
}

TEST(ChecksTemplateSadTest, SimdSumsEqualThePlainLoop) {
    struct Case {
        const char* name;
        int bandLo, bandHi, tmplLo, tmplHi;
    };
    const Case cases[] = {
        {"any greys", 0, 255, 0, 255},
        {"black band, white template", 0, 0, 255, 255},
        {"white band, black template", 255, 255, 0, 0},
        {"near greys", 100, 110, 100, 110},
    };
    simd_targets::forEachSimdTarget([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Window win(kW + 21, 7u, c.bandLo, c.bandHi);
            const std::vector<uint8_t> tmpl = randomTemplate(11u, c.tmplLo, c.tmplHi);
            for (int x = 0; x + kW <= win.width; ++x) {
                const int whole =
                    quindle::simd::templateSad28x36Reference(win.rows.data(), x, tmpl.data(), INT32_MAX);
                EXPECT_EQ(quindle::simd::templateSad28x36(win.rows.data(), x, tmpl.data(), INT32_MAX), whole)
                    << "at column " << x;
                // A limit it passes stops it at or above the limit; one above the whole sum leaves it whole.
                for (const int limit : {1, whole / 3, whole})
                    if (limit > 0)
                        EXPECT_GE(quindle::simd::templateSad28x36(win.rows.data(), x, tmpl.data(), limit),
                                  limit);
                EXPECT_EQ(quindle::simd::templateSad28x36(win.rows.data(), x, tmpl.data(), whole + 1), whole);
            }
        }
    });
}

} // namespace
