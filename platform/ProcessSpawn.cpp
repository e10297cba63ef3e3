// posix_spawn of a program with an argument array, and an unlimited wait for its end.
#include "ProcessSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {

SpawnResult spawnAndWait(const std::string& program, const std::vector<std::string>& args, char** env) {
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
    // glibc reports a failed exec (missing file, no permission) as the result of posix_spawn itself.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    result.started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& args) {
    return spawnAndWait(program, args, environ);
}

SpawnResult SpawnAndWait(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment) {
    std::vector<char*> env;
    env.reserve(environment.size() + 1);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    return spawnAndWait(program, args, env.data());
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
