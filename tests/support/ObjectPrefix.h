// Names of the named objects in tests. Every test process takes a name prefix of its own before the
// library's OCR group is built (the OCR-server client makes its mailbox at load), so test programs
// running side by side never share a mailbox or a mutex; a child process takes its parent's prefix
// through QUINDLE_OBJECT_PREFIX, the variable the OCR server and the engine stand-ins read (the library
// itself reads no environment).
#pragma once

#include <string>
#include <vector>

constexpr const char* kObjectPrefixVariable = "QUINDLE_OBJECT_PREFIX";

// The prefix the process took at load.
std::string ProcessObjectPrefix();

// A prefix of its own for the objects made and the processes started within a scope: the process's
// prefix followed by a fresh tag. Objects made before keep their names.
class ScopedObjectPrefix {
public:
    ScopedObjectPrefix();
    ~ScopedObjectPrefix();
    ScopedObjectPrefix(const ScopedObjectPrefix&) = delete;
    ScopedObjectPrefix& operator=(const ScopedObjectPrefix&) = delete;

    const std::string& prefix() const { return m_prefix; }

private:
    std::string m_prefix;
    std::string m_previous;
};

// The files of the named objects of a prefix that exist now (blocks, lock files, event files and
// semaphores), named without the user's tag that every object name starts with.
std::vector<std::string> NamedObjectFiles(const std::string& prefix);
