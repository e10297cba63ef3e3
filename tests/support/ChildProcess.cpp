// Second processes of the tests.
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a second process and watches it by polling. Start wires the child's standard input to a
// pipe and its output and error to two temporary files, which the wait and read methods then
// reopen by path on each call. Wait is the one place that reaps the child and records its exit
// code; Running and the destructor go through it. The files last until the destructor removes
// them, so output can still be read after the child has ended.
extern char** environ;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file is read before the clock is checked, so even a timeout of 0 gets one look.
bool WaitForFileText(const std::string& path, const std::string& text, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ReadWholeFile(path).find(text) != std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

ChildProcess::~ChildProcess() {
    // Closing the pipe first lets a child that reads to end of input finish by itself within the 5
    // seconds.
    CloseInput();
    if (m_pid > 0 && !m_ended && Wait(5000) == -2) {
        Kill();
        // SIGKILL leaves a zombie until it is waited for, so this second Wait reaps it.
        Wait(5000);
    }
    std::error_code ec;
    if (!m_outFile.empty())
        std::filesystem::remove(m_outFile, ec);
    if (!m_errFile.empty())
        std::filesystem::remove(m_errFile, ec);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args) {
    static std::atomic<int> counter{0};
    // Process id plus counter keeps names apart between test processes running at once and between
    // children of one test.
    const std::string base = (std::filesystem::temp_directory_path() /
                              ("quindle_child_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
                                 .string();
    m_outFile = base + ".out";
    m_errFile = base + ".err";
    int pipeFds[2];
    // Close-on-exec keeps the write end out of the child; holding it, the child would never see
    // end of input. The dup2 below clears the flag on descriptor 0.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, m_errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    if (rc != 0) {
        close(pipeFds[1]);
        // With -1 here, Wait returns -2 at once and Kill does nothing.
        m_pid = -1;
        return false;
    }
    m_input = pipeFds[1];
    return true;
}

void ChildProcess::CloseInput() {
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
}

int ChildProcess::Wait(int timeoutMs) {
    if (m_pid <= 0)
        return -2;
    // A reaped pid can't be waited for again, so later calls return the stored code.
    if (m_ended)
        return m_exit;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_ended = true;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_exit;
        }
        if (r < 0 && errno != EINTR)
            return -2;
        if (std::chrono::steady_clock::now() > deadline)
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ChildProcess::Kill() {
    // After reaping, the system may give the pid to another process, hence the m_ended check.
    if (m_pid > 0 && !m_ended)
        kill(m_pid, SIGKILL);
}

bool ChildProcess::Running() {
    return m_pid > 0 && Wait(0) == -2;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    return WaitForFileText(m_outFile, text, timeoutMs);
}

std::string ChildProcess::Output() const {
    return ReadWholeFile(m_outFile);
}

std::string ChildProcess::Errors() const {
    return ReadWholeFile(m_errFile);
}
