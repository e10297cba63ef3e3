// The one-thread start of the programs that host libtesseract ("tesseract.exe", "Drumvale32.exe").
#pragma once

#include <cstdlib>
#include <unistd.h>

namespace quindle::engines {

// One field is read on one thread: libtesseract's OpenMP loops cost far more than they gain on a text
// line (6 s against 0.4 s for a page on a busy machine, which is past the OCR server's 10 s reply wait
// when a field's read is slowed likewise). The thread limit is read when the OpenMP runtime loads,
// before main, so a run without one starts the program again with it; a limit the caller set is kept.
// Returns only when the limit was set already or the new start failed.
inline void RestartWithOneOpenMpThread(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
}

} // namespace quindle::engines
