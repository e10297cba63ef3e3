// A program run by a test as a second process: started with posix_spawn, its standard output and
// error in files, waited for with a time limit, killed when it outlives the test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with args; its standard input is a pipe the test holds (closed by CloseInput),
    // its output and error go to files of their own. False when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& args);
    // Closes the child's standard input (a child waiting on it ends).
    void CloseInput();
    // Waits up to timeoutMs for the end: the exit code, -2 when it did not end, -1 when a signal ended it.
    int Wait(int timeoutMs);
    void Kill();
    bool Running();
    // Waits up to timeoutMs until the output holds text.
    bool WaitForOutput(const std::string& text, int timeoutMs);

    std::string Output() const;
    std::string Errors() const;
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    bool m_ended = false;
    int m_exit = -2;
    std::string m_outFile, m_errFile;
};

// Reads a whole file ("" when missing).
std::string ReadWholeFile(const std::string& path);
// Waits up to timeoutMs until the file holds text.
bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs);
