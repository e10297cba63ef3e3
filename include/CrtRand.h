// The run-time library's pseudo-random generator (rand and srand of the Microsoft C run-time: a linear
// congruential generator with values 0 to 32767, state per thread, seed 1 until seeded), so that the
// library draws the same numbers from the same seed on every system. A test hook replaces the time seed.
#pragma once

#include "QuindleExport.h"

constexpr int kCrtRandMax = 0x7FFF;

// The next value, 0 to kCrtRandMax.
QUINDLE_API int CrtRand();
QUINDLE_API void CrtSrand(unsigned seed);
// Seeds with CrtTimeSeed().
QUINDLE_API void CrtSrandTime();
// The seed that stands for the time: the hook's value while a hook is set, else the current time in
// seconds. The library's other generators seeded "with the time" take it too, so one hook repeats them.
QUINDLE_API unsigned CrtTimeSeed();

typedef unsigned (*CrtSeedHook)();
// Sets the hook (null for none) and returns the previous one.
QUINDLE_API CrtSeedHook SetCrtSeedHook(CrtSeedHook hook);
