// posix_spawn of a program that runs on by itself, with the reasons of a failure in Windows terms.
#include "ShellLaunch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD reasonOf(int err, const std::string& program) {
    switch (err) {
    case ENOENT: {
        // A missing folder on the way is a missing path, a missing last name a missing file.
        const size_t slash = program.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string(".") : program.substr(0, slash + 1);
        return isDirectory(dir) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOEXEC:
        return ERROR_NO_ASSOCIATION;
    case ELIBACC:
    case ELIBBAD:
        return ERROR_DLL_NOT_FOUND;
    default:
        return ERROR_GEN_FAILURE;
    }
}

std::vector<std::string> splitParameters(const std::string& parameters) {
    std::vector<std::string> out;
    std::string current;
    for (char c : parameters) {
        if (c == ' ' || c == '\t') {
            if (!current.empty())
                out.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

} // namespace

LaunchResult ShellLaunch(const std::string& file, const std::string& parameters, const std::string& folder) {
    LaunchResult result;
    if (file.empty()) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    if (!folder.empty() && !isDirectory(folder)) {
        result.error = ERROR_PATH_NOT_FOUND;
        return result;
    }
    if (folder.empty() && file[0] != '/' && file.find('/') == std::string::npos) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    // The program's path is made absolute before the child changes its folder.
    std::string dir = folder;
    if (!dir.empty() && dir[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) {
            result.error = ERROR_PATH_NOT_FOUND;
            return result;
        }
        dir = std::string(cwd) + "/" + dir;
    }
    std::string program = file;
    if (file[0] != '/' && !dir.empty())
        program = dir + (dir.back() == '/' ? "" : "/") + file;

    const std::vector<std::string> args = splitParameters(parameters);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(file.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        result.error = ERROR_NOT_ENOUGH_MEMORY;
        return result;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    // glibc reports a failed exec (missing file, no permission, wrong format) as the result itself.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = reasonOf(rc, program);
        return result;
    }
    result.started = true;
    result.pid = pid;
    return result;
}

bool ReapLaunched(pid_t pid) {
    if (pid <= 0)
        return true;
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return r == pid || (r < 0 && errno == ECHILD);
}
