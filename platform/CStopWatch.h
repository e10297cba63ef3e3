// A stopwatch for the timing traces: microseconds on the steady clock.
#pragma once

#include <chrono>

class CStopWatch {
public:
    CStopWatch() { Start(); }
    void Start() { m_start = std::chrono::steady_clock::now(); }
    // Whole microseconds since the last Start.
    int ElapsedMicro() const {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
                .count());
    }

private:
    std::chrono::steady_clock::time_point m_start;
};
