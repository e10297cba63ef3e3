// The run-time's linear congruential generator: seed = seed * 214013 + 2531011, value bits 16 to 30.
#include "CrtRand.h"

#include <atomic>
#include <ctime>

namespace {

thread_local unsigned t_seed = 1;
std::atomic<CrtSeedHook> g_seedHook{nullptr};

} // namespace

int CrtRand() {
    t_seed = t_seed * 214013u + 2531011u;
    return static_cast<int>((t_seed >> 16) & kCrtRandMax);
}

void CrtSrand(unsigned seed) {
    t_seed = seed;
}

unsigned CrtTimeSeed() {
    const CrtSeedHook hook = g_seedHook.load();
    return hook ? hook() : static_cast<unsigned>(std::time(nullptr));
}

void CrtSrandTime() {
    CrtSrand(CrtTimeSeed());
}

CrtSeedHook SetCrtSeedHook(CrtSeedHook hook) {
    return g_seedHook.exchange(hook);
}
