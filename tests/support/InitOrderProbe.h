// Construction log of the global probe objects that check the construction order of global objects.
#pragma once

#include <string>
#include <vector>

// Names of the probe objects in the order they were constructed. A function-local static, so that it is
// ready whichever probe is built first.
std::vector<std::string>& initOrderLog();

// Appends its name to the log when constructed.
struct InitOrderProbe {
    explicit InitOrderProbe(const char* name) { initOrderLog().emplace_back(name); }
};
