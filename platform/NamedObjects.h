// Named objects shared between processes (mutexes, events, shared blocks), as the Windows object
// namespace gives them, over files in the POSIX shared-memory folder: the name prefix every name takes,
// and the life of an object.
//
// An object lives while a process uses it. Each use holds a shared lock (an open-file-description lock,
// freed by the kernel when the holder dies) on the object's own file; the first use of an object that
// no one else uses starts it afresh (state a dead user left behind is dropped), and the last use to end
// removes its files. Every file is made with mode 0600, opened without following links, and refused when
// another user owns it, so only the user's own processes share an object. Every name also carries the
// user (as a session's named objects on Windows belong to that session): two users each get objects of
// their own, and one user's OCR server never stands in the way of another's.
//
// This code takes nothing from the rest of the library: the OCR server program and the engine stand-ins
// build it as it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quindle::ipc {

// The folder of every named object's files; named semaphores ("sem." + name) and shared memory live
// there as well.
constexpr const char* kNamedObjectDir = "/dev/shm/";

// The text put before every name, so that independent sets of processes (the test programs running side
// by side) never meet; empty by default. A prefix is at most 64 of the characters A-Z, a-z, 0-9, '_'
// and '-'; another one is refused (false) and the prefix kept. Names are taken when an object is opened.
bool SetNamedObjectPrefix(const std::string& prefix);
std::string NamedObjectPrefix();
bool IsValidNamedObjectPrefix(const std::string& prefix);

// A name as the objects take it: 1 to 128 characters of A-Z, a-z, 0-9, '_', '-' and '.', not starting
// with '.'; the user's tag and the prefix are added when the object is opened.
bool IsValidObjectName(const std::string& name);
// The text before the prefix in every object's name: "u", the effective user id and "_".
std::string UserObjectTag();
// The user's tag, the prefix and the name, or empty when name is not valid.
std::string PrefixedObjectName(const std::string& name);
// The path of an object's own file: the folder, the prefixed name and suffix; empty when name is not
// valid.
std::string ObjectFilePath(const std::string& name, const char* suffix);

// Wait results of the mutexes and events.
enum class WaitResult { Signalled, TimedOut, Failed };
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// One use of a named object, held on the object's file.
class NamedUse {
public:
    NamedUse() = default;
    ~NamedUse();
    NamedUse(const NamedUse&) = delete;
    NamedUse& operator=(const NamedUse&) = delete;

    // Opens the file at path through open (which gives a descriptor or -1, and must create the file with
    // mode 0600 when it is missing) and holds a shared use lock on the file that is at path when the lock
    // is taken. When no other process (nor another use in this one) uses the object, whenFirst runs while
    // the use is still exclusive, before others can join. False when the file cannot be opened or
    // locked, or belongs to another user.
    bool Open(const std::string& path, const std::function<int()>& open,
              const std::function<void(int fd)>& whenFirst = {});
    // Ends the use. When it was the last, whenLast runs while the use is exclusive and the file is then
    // removed; a process that joins meanwhile waits and then starts the object afresh.
    void Close(const std::function<void()>& whenLast = {});
    // True when no other use of the object exists at this moment.
    bool IsSoleUse();

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

// open(2) of a named object's file: read and write, created with mode 0600, no link followed, closed
// across exec.
int OpenObjectFile(const std::string& path);

// Milliseconds and nanoseconds of a monotonic clock, for waits with a deadline.
int64_t MonotonicMs();
int64_t MonotonicNs();

} // namespace quindle::ipc
