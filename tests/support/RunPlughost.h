// Runs the built plughost (or another program) as a child process with no shell between: every
// argument reaches the program exactly as given, and the exit code and both output streams come
// back. The child inherits the test's standard input, environment and working folder.
//
//     const auto run = testsupport::runPlughost({"sf2", path});
//     EXPECT_EQ(run.exitCode, 0) << run.err;
//
// POSIX only (posix_spawn); the Windows test build leaves the command tests out.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int exitCode = -1; // -1 when the program could not be started or did not exit normally
    std::string out;
    std::string err; // stays empty with RunOptions::stderrIntoStdout
};

struct RunOptions {
    // Standard error goes into `out` too, interleaved as the program wrote the two streams.
    bool stderrIntoStdout = false;
};

// Runs the program named by argv[0] (searched on PATH when it holds no slash).
ProgramRun runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// Runs build/bin/plughost with these arguments.
ProgramRun runPlughost(const std::vector<std::string>& arguments, const RunOptions& options = {});
// The command that runs build/bin/plughost, for a test that runs it under another program: its
// path, after the emulator's words in a build whose programs run under one (the 32-bit build runs
// them under qemu-i386).
std::vector<std::string> plughostCommand();

// build/bin/plughost started in the background, for a test that signals it while it works. Its
// standard output and error go to /dev/null; the destructor kills and reaps a child still running.
class StartedPlughost {
public:
    explicit StartedPlughost(const std::vector<std::string>& arguments);
    ~StartedPlughost();
    StartedPlughost(const StartedPlughost&) = delete;
    StartedPlughost& operator=(const StartedPlughost&) = delete;

    bool started() const { return pid_ > 0; }
    bool signal(int number) const;
    // Waits for the end: its exit code, or -1 when a signal ended it (or it never started).
    int wait();

private:
    int pid_ = -1;
};

} // namespace testsupport
