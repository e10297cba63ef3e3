// The forced SIMD dispatch of the tests, and the environment that holds a whole run to the portable
// fallback when QUINDLE_SIMD_FALLBACK is set.
#include "support/SimdTargets.h"

#include <cstdlib>
#include <cstring>

namespace simd_targets {

int64_t& heldMask() {
    static int64_t mask = 0;
    return mask;
}

std::vector<int64_t> targets() {
    if (heldMask())
        return {heldMask()};
    return hwy::SupportedAndGeneratedTargets();
}

void force(int64_t target) {
    hwy::SetSupportedTargetsForTest(target ? target : heldMask());
    // The next dispatched call chooses again under the new mask.
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
}

namespace {

class FallbackEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* v = std::getenv("QUINDLE_SIMD_FALLBACK");
        if (v && std::strcmp(v, "0") != 0) {
            // The static target is the one every x86-64 machine runs: the portable fallback of a
            // build without -march flags.
            heldMask() = HWY_STATIC_TARGET;
            force(0);
        }
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FallbackEnvironment);

} // namespace

} // namespace simd_targets
