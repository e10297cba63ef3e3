// posix_spawn of a program with an argument array, and a wait for its end, unlimited or bounded (a
// pidfd polled for the end, or waitpid polled where the kernel has no pidfds).
#include "ProcessSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace {

bool collect(pid_t pid, int flags, int& status) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, flags);
        if (r == pid)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits until the process has ended or the deadline passed; true when it has ended (not yet collected).
bool waitForEnd(pid_t pid, int64_t deadline) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        bool ended = false;
        for (;;) {
            const int64_t left = deadline - nowMs();
            if (left <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            const int r = poll(&p, 1, static_cast<int>(left > 60000 ? 60000 : left));
            if (r > 0) {
                ended = true;
                break;
            }
            if (r < 0 && errno != EINTR)
                break;
        }
        close(fd);
        return ended;
    }
    // No pidfds: look every few milliseconds without collecting (waitid with WNOWAIT).
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        if (nowMs() >= deadline)
            return false;
        const timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

namespace {

SpawnResult spawnAndWait(const std::string& program, const std::vector<std::string>& args, char** env,
                         uint32_t timeoutMs) {
    SpawnResult result;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return result;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int64_t start = nowMs();
    // glibc reports a failed exec (missing file, no permission) as the result of posix_spawn itself.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    result.started = true;
    // The clock is read in whole milliseconds: one more makes sure the limit has passed in full.
    if (timeoutMs > 0 && !waitForEnd(pid, start + timeoutMs + 1)) {
        kill(pid, SIGKILL);
        result.timedOut = true;
    }
    int status = 0;
    if (!collect(pid, 0, status))
        return result;
    if (WIFEXITED(status) && !result.timedOut)
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
                         uint32_t timeoutMs) {
    return spawnAndWait(program, args, environ, timeoutMs);
}

SpawnResult SpawnAndWaitWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                        const std::vector<std::string>& environment, uint32_t timeoutMs) {
    std::vector<char*> env;
    env.reserve(environment.size() + 1);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    return spawnAndWait(program, args, env.data(), timeoutMs);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set, bool keepSet) {
    std::vector<std::string> out;
    std::vector<bool> have(set.size(), false);
    for (char** e = environ; e && *e; ++e) {
        const std::string var = *e;
        bool replaced = false;
        for (size_t i = 0; i < set.size(); ++i) {
            const size_t eq = set[i].find('=');
            if (var.compare(0, eq + 1, set[i], 0, eq + 1) != 0)
                continue;
            have[i] = true;
            if (!keepSet) {
                out.push_back(set[i]);
                replaced = true;
            }
            break;
        }
        if (!replaced)
            out.push_back(var);
    }
    for (size_t i = 0; i < set.size(); ++i)
        if (!have[i])
            out.push_back(set[i]);
    return out;
}
