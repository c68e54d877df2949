// reaper COMMAND [ARGS...]: runs one test program so that nothing it started
// outlives it.
//
// CTest's watchdog kills only the process it started, with SIGKILL, which no
// handler sees; a test's Xvfb, session bus and pelmora would then run on.
// So the process CTest starts (the front) forks a keeper that adopts every
// orphan below it (a child subreaper) and runs the test under it. The keeper
// ends the test's whole tree when the test ends, or when the front dies
// (its end of a pipe closes), and the front exits with the test's status.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Every live process whose parent is the keeper: after the test is gone,
// that is everything the test left, adopted or its own children.
std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    DIR *proc = opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = getpid();
    while (dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE *stat = std::fopen(path, "r");
        if (!stat)
            continue;
        // The name in parentheses may hold blanks and parentheses: the
        // fields go on after the last ")".
        char line[1024];
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        const char *close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            found.push_back(pid_t(pid));
    }
    closedir(proc);
    return found;
}

// Kills what is left until nothing is: an adopted process may still be
// starting children of its own while its siblings die.
void reapAll(pid_t group)
{
    if (group > 0)
        kill(-group, SIGKILL);
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> left = children();
        if (left.empty())
            break;
        for (const pid_t pid : left)
            kill(pid, SIGKILL);
        for (const pid_t pid : left)
            waitpid(pid, nullptr, 0);
    }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

[[noreturn]] void keep(int frontGone, char **command)
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Ctrl-C reaches the whole group; the keeper stays to clean up.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    const pid_t test = fork();
    if (test < 0)
        _exit(127);
    if (test == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        close(frontGone);
        // A group of its own, so that one signal reaches all that the test
        // starts without a session of its own.
        setpgid(0, 0);
        execvp(command[0], command);
        std::fprintf(stderr, "reaper: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(test, test);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended == test)
            break;
        if (ended > 0)
            continue; // an adopted orphan ended by itself
        pollfd front{frontGone, POLLIN, 0};
        if (poll(&front, 1, 100) > 0) {
            // The front was killed: the test goes with everything it made.
            reapAll(test);
            _exit(137);
        }
    }
    reapAll(test);
    if (WIFEXITED(status))
        _exit(WEXITSTATUS(status));
    _exit(128 + WTERMSIG(status));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: reaper COMMAND [ARGS...]\n");
        return 2;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return 127;
    const pid_t keeper = fork();
    if (keeper < 0)
        return 127;
    if (keeper == 0) {
        close(pipeFds[1]);
        keep(pipeFds[0], argv + 1);
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
}
