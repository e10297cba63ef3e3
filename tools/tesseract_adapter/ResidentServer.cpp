// The resident recogniser's side: detached from the program that made it, it listens on its socket,
// loads the model of each language once, reads every request on a copy of itself made for it (fork) and
// ends after a while without requests, removing its socket and process-id files.
#include "ResidentRecogniser.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quindle::engines {

namespace {

using namespace resident_socket;

constexpr int kIdleSeconds = 20;
// A request arrives within this time; a copy reads for at most this long.
constexpr int kRequestWaitSeconds = 5;
constexpr unsigned kReadLimitSeconds = 60;

// The listening socket at path; -1 when another recogniser answers there or it cannot be made. A socket
// file that no one answers on is a recogniser's that ended without removing it.
int listenAt(const std::string& path) {
    sockaddr_un a;
    const int fd = socketFor(path, a);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int other = errno == EADDRINUSE ? connectTo(path) : -1;
        if (other >= 0 || errno != ECONNREFUSED || unlink(path.c_str()) != 0 ||
            bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            if (other >= 0)
                close(other);
            close(fd);
            return -1;
        }
    }
    chmod(path.c_str(), 0600);
    if (listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sameFile(const std::string& path, ino_t ino) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && st.st_ino == ino;
}

void detach() {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
    }
    // Nothing of the program that started it (the caller's pipes among it) stays open in the recogniser.
    if (close_range(3, ~0u, 0) != 0)
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
}

// One request on its own copy of the recogniser: the reading sent back, then the copy ends.
[[noreturn]] void readForClient(int client, const GreyImage& image, const Options& options, bool haveModel) {
    alarm(kReadLimitSeconds);
    std::vector<Line> lines;
    const bool read = haveModel && Recognise(image, options, lines);
    sendMessage(client, EncodeAnswer(read, lines));
    _exit(0);
}

void serve(int listener, const std::string& path, ino_t socketIno) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    int running = 0;
    for (;;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0)
            --running;
        pollfd p{listener, POLLIN, 0};
        const int r = poll(&p, 1, 1000);
        if (r == 0) {
            if (running <= 0 && Clock::now() - last > std::chrono::seconds(kIdleSeconds))
                return;
            continue;
        }
        if (r < 0 && errno != EINTR)
            return;
        if (!sameFile(path, socketIno))
            return; // another recogniser took the name
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        last = Clock::now();
        ucred peer{};
        socklen_t len = sizeof peer;
        std::vector<unsigned char> bytes;
        GreyImage image;
        Options options;
        setTimeouts(client, kRequestWaitSeconds);
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid() ||
            !receiveMessage(client, kMaxRequestBytes, bytes) || !DecodeRequest(bytes, image, options)) {
            close(client);
            continue;
        }
        // The model of the language is loaded here, once, so that every later copy holds it.
        std::vector<Line> none;
        const bool haveModel = Recognise(GreyImage{}, options, none);
        const pid_t copy = fork();
        if (copy == 0) {
            close(listener);
            readForClient(client, image, options, haveModel);
        }
        if (copy > 0)
            ++running;
        close(client);
    }
}

} // namespace

void StartResident(const std::string& socketPath) {
    if (socketPath.empty())
        return;
    if (const int other = connectTo(socketPath); other >= 0) {
        close(other);
        return;
    }
    std::fflush(nullptr);
    if (fork() != 0)
        return; // the caller, or no copy could be made
    detach();
    signal(SIGPIPE, SIG_IGN);
    const int listener = listenAt(socketPath);
    struct stat st {};
    if (listener < 0 || lstat(socketPath.c_str(), &st) != 0)
        _exit(0);
    const std::string pidPath = ResidentPidPath(socketPath);
    if (FILE* f = std::fopen(pidPath.c_str(), "w")) {
        std::fprintf(f, "%d\n", static_cast<int>(getpid()));
        std::fclose(f);
    }
    serve(listener, socketPath, st.st_ino);
    // Ended idle: the names are removed unless a newer recogniser holds them.
    if (sameFile(socketPath, st.st_ino))
        unlink(socketPath.c_str());
    if (FILE* f = std::fopen(pidPath.c_str(), "r")) {
        int pid = 0;
        const bool ours = std::fscanf(f, "%d", &pid) == 1 && pid == static_cast<int>(getpid());
        std::fclose(f);
        if (ours)
            unlink(pidPath.c_str());
    }
    _exit(0);
}

} // namespace quindle::engines
