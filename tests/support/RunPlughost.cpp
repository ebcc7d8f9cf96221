/*
 * Runs a program as a child through posix_spawn, with no shell in between. Its standard output and
 * error come back through close-on-exec pipes, and both are drained together with poll before the
 * child is reaped. The order of steps matters: spawn, close the parent's write ends, drain, then
 * wait. plughostCommand and plughostArgv put the emulator's words and the plughost path in front
 * of the caller's arguments. StartedPlughost spawns the same command with its output sent to
 * /dev/null and keeps the pid until wait, or its destructor, reaps the child.
 */
#include "tests/support/RunPlughost.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The test's own environment, handed unchanged to every child.
extern char** environ;

namespace testsupport {
namespace {

// Both ends close on exec: the child keeps only the copies spawned onto its standard streams.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        read = ends[0];
        write = ends[1];
        return true;
    }
    // Resets write to -1, so the destructor does not close the same descriptor a second time.
    void closeWrite() {
        if (write >= 0) {
            close(write);
            write = -1;
        }
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0) {
            close(read);
        }
    }
};

// Reads both pipes until the program has closed them, whichever it writes first: reading one to
// its end before the other could leave the program blocked on a full pipe.
void drain(Pipe& out, std::string& outText, Pipe* err, std::string* errText) {
    // Without err, the second entry has descriptor -1; poll ignores it, and open starts at 1, so
    // only out is read.
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err ? err->read : -1, POLLIN, 0}};
    std::string* texts[2] = {&outText, errText};
    int open = err ? 2 : 1;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // A hung-up pipe also sets revents; the read below then returns 0 and retires that
            // entry.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1; // poll skips negative descriptors
                --open;
            }
        }
    }
}

// argv as posix_spawn takes it: pointers into the strings, ending with a null pointer.
std::vector<char*> pointersTo(const std::vector<std::string>& argv) {
    // The pointers are valid only while the strings in argv live and stay unchanged.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    return args;
}

std::vector<std::string> plughostArgv(const std::vector<std::string>& arguments) {
    // For example, with emulator words {"qemu-i386"} and arguments {"sf2", path}, the result is
    // {"qemu-i386", PLUGHOST_PATH, "sf2", path}.
    std::vector<std::string> argv = plughostCommand();
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The child's exit code, or -1 when a signal ended it.
int waitForExit(pid_t pid) {
    int status = 0;
    pid_t waited = -1;
    // Retries waitpid when a signal interrupts it.
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const RunOptions& options) {
    ProgramRun run;
    Pipe out;
    Pipe err;
    // An empty argv or a failed pipe returns exitCode -1 with no output; err is not opened when
    // stderr is merged into out.
    if (argv.empty() || !out.open() || (!options.stderrIntoStdout && !err.open())) {
        return run;
    }
    std::vector<char*> args = pointersTo(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copies on the child's standard streams are not close-on-exec, so these are the only
    // pipe ends the child keeps.
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.stderrIntoStdout ? out.write : err.write,
                                     STDERR_FILENO);
    pid_t pid = 0;
    // posix_spawnp searches PATH when args[0] has no slash.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write ends, or drain would never see end of file.
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0) {
        return run;
    }
    // Draining comes before waiting: a child blocked on a full pipe would otherwise never exit.
    drain(out, run.out, options.stderrIntoStdout ? nullptr : &err, &run.err);
    run.exitCode = waitForExit(pid);
    return run;
}

std::vector<std::string> plughostCommand() {
    // The emulator's words (none in a native build), then the program.
    std::vector<std::string> command;
    // The build's emulator string is split on whitespace; an empty string adds no words.
    std::istringstream emulator(PLUGHOST_EMULATOR);
    for (std::string word; emulator >> word;) {
        command.push_back(word);
    }
    command.push_back(PLUGHOST_PATH);
    return command;
}

ProgramRun runPlughost(const std::vector<std::string>& arguments, const RunOptions& options) {
    return runProgram(plughostArgv(arguments), options);
}

StartedPlughost::StartedPlughost(const std::vector<std::string>& arguments) {
    const std::vector<std::string> argv = plughostArgv(arguments);
    std::vector<char*> args = pointersTo(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does no PATH search. If spawning fails, pid_ stays -1, so started() is false and
    // wait returns -1.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

StartedPlughost::~StartedPlughost() {
    if (pid_ > 0) {
        // SIGKILL, then a wait that reaps the child so it is not left behind.
        kill(pid_, SIGKILL);
        wait();
    }
}

bool StartedPlughost::signal(int number) const {
    return pid_ > 0 && kill(pid_, number) == 0;
}

int StartedPlughost::wait() {
    if (pid_ <= 0) {
        return -1;
    }
    const int code = waitForExit(pid_);
    // Cleared, so a second wait and the destructor do nothing more.
    pid_ = -1;
    return code;
}

} // namespace testsupport
