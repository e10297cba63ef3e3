// What every engine stand-in offers its tests: a log of the calls it received, per entry a status to
// answer instead of its own (failure injection) and a number of calls to answer "busy" first. The tests
// reach a stand-in's control record through its test entry, found with dlsym (GetProcAddress) on the
// module the driver loaded.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quindle::engines {

struct StandInLog {
    std::vector<std::string> calls;     // one text per call: the entry's name and its arguments
    std::map<std::string, int> answers; // entry name -> the status it answers instead of its own
    std::map<std::string, int> busy;    // entry name -> calls still to answer 0 (busy) before finishing

    void Clear() {
        calls.clear();
        answers.clear();
        busy.clear();
    }
    // The injected answer of the entry, or its own.
    int Answer(const std::string& entry, int own) const {
        auto it = answers.find(entry);
        return it == answers.end() ? own : it->second;
    }
    // True while the entry is to answer busy (counting the call).
    bool Busy(const std::string& entry) {
        auto it = busy.find(entry);
        if (it == busy.end() || it->second <= 0)
            return false;
        --it->second;
        return true;
    }
    // Number of calls whose text starts with prefix.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

} // namespace quindle::engines

#define QUINDLE_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
