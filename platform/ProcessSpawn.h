// Starting a program as a separate process and waiting for it, with posix_spawn. The program and each
// argument are passed as they are, one array element each: nothing is joined into a command line or
// handed to a shell, so a space, a quote or a semicolon in a path stays part of its argument.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SpawnResult {
    bool started = false;  // false: the program could not be run (missing, not executable)
    int exitCode = -1;     // the exit status; -1 when the process ended by a signal
    bool timedOut = false; // the time limit passed: the process was killed
};

// Runs program (a file-system path, UTF-8) with args as argv[1..] and waits for it: without a time limit
// when timeoutMs is 0, else at most timeoutMs, after which the process is killed (SIGKILL) and collected.
// The child's standard input and output go to /dev/null (it runs without a console of its own); its
// standard error is the caller's, for the child's own diagnostics.
SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
                         uint32_t timeoutMs = 0);
// The same with the child's environment given whole ("NAME=value" each) instead of the caller's.
SpawnResult SpawnAndWaitWithEnvironment(const std::string& program, const std::vector<std::string>& args,
                                        const std::vector<std::string>& environment, uint32_t timeoutMs = 0);
// The caller's environment with each "NAME=value" of set added, replacing a variable of that name,
// unless keepSet and the caller has that name already.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set, bool keepSet);
