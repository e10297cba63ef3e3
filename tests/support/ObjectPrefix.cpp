// The per-process name prefix of the test programs, set before the library's OCR group is built.
#include "support/ObjectPrefix.h"

#include "InitOrder.h"
#include "NamedObjects.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace {

// Taken before the default-ordered globals are built.
std::string& processPrefix() {
    // Function-local, so the string is built on first use; a namespace-scope string of default
    // order would be constructed after s_takePrefix had written to it.
    static std::string p;
    return p;
}

struct TakeProcessPrefix {
    TakeProcessPrefix() {
        std::string& chosen = processPrefix();
        const char* inherited = std::getenv(kObjectPrefixVariable);
        // An unset, empty or invalid inherited value falls back to the process ID, e.g. "qt4211_"
        // for process 4211.
        chosen = inherited && *inherited && quindle::ipc::IsValidNamedObjectPrefix(inherited)
                     ? std::string(inherited)
                     : "qt" + std::to_string(getpid()) + "_";
        quindle::ipc::SetNamedObjectPrefix(chosen);
        setenv(kObjectPrefixVariable, chosen.c_str(), 1);
    }
};

TakeProcessPrefix s_takePrefix QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR - 1);

} // namespace

std::string ProcessObjectPrefix() {
    return processPrefix();
}

ScopedObjectPrefix::ScopedObjectPrefix() {
    static std::atomic<int> counter{0};
    m_previous = quindle::ipc::NamedObjectPrefix();
    // Nested scopes extend the current prefix, e.g. "qt4211_" to "qt4211_s0_" to "qt4211_s0_s1_";
    // the counter never steps back, so a later scope doesn't repeat an earlier tag.
    m_prefix = m_previous + "s" + std::to_string(counter.fetch_add(1)) + "_";
    quindle::ipc::SetNamedObjectPrefix(m_prefix);
    setenv(kObjectPrefixVariable, m_prefix.c_str(), 1);
}

ScopedObjectPrefix::~ScopedObjectPrefix() {
    // Puts back what this scope found, so scopes must end in reverse order of creation.
    quindle::ipc::SetNamedObjectPrefix(m_previous);
    setenv(kObjectPrefixVariable, m_previous.c_str(), 1);
}

std::vector<std::string> NamedObjectFiles(const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    const std::string tag = quindle::ipc::UserObjectTag();
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(quindle::ipc::kNamedObjectDir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(tag + prefix, 0) == 0)
            out.push_back(name.substr(tag.size()));
        else if (name.rfind("sem." + tag + prefix, 0) == 0)
            out.push_back("sem." + name.substr(4 + tag.size()));
    }
    return out;
}
