/*
 * Runs the test rig: jackd and plughost are spawned with posix_spawn, their stdout and stderr into
 * a file, and two JACK clients of ours run their process callbacks on JACK's thread. JackServer
 * and Child share the spawn, waitPid and stop helpers, and a process they started is reaped before
 * they forget its pid. Sender and Recorder open their client without starting a server, register
 * ports and set the process callback before activating, then hand their results to the test thread
 * through atomics.
 */
#include "tests/play/JackRig.h"

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace playtest {

namespace {

// Swallows JACK's error and info messages, so probes that fail while jackd starts print nothing.
void quiet(const char*) {}

jack_client_t* openClient(const std::string& name, const std::string& server) {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    // JackNoStartServer makes the open return null when the named server is not up, instead of
    // starting one.
    return jack_client_open(name.c_str(),
                            static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                            nullptr, server.c_str());
}

int spawn(const std::vector<std::string>& argv, const std::string& outputFile,
          const std::vector<std::string>& env) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null so the child never reads the test's input; the output file is truncated
    // on each spawn.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // stderr becomes a copy of stdout, so both streams land in the one file in the order they were
    // written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // envText owns the strings, so the pointers in envp stay valid until posix_spawn returns; the
    // extra entries follow the inherited ones.
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        envText.emplace_back(*e);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Callers treat any pid <= 0 as not started.
    return failed == 0 ? pid : -1;
}

// The exit code (128 + N for a signal), or -2 when it did not end within `seconds`.
int waitPid(int pid, double seconds) {
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child runs, so this polls every 10 ms until it
    // returns the pid, and status then holds how it ended.
    const bool ended = waitFor(seconds, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        return -2;
    }
    // Example: exit(1) gives 1; ended by SIGTERM (15) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// pid is set to -1 at the end, so kill() followed by the destructor stops the server once.
void stop(int& pid) {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    // Three seconds without an end: SIGKILL, then a blocking waitpid so no zombie remains.
    if (waitPid(pid, 3.0) == -2) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

} // namespace

std::string jackdPath() {
    for (const char* path : {"/usr/bin/jackd", "/usr/local/bin/jackd"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return "";
}

JackServer::JackServer(int32_t rate) : rate_(rate) {
    static std::atomic<int> count{0};
    // The pid and a per-process counter keep names apart across parallel test processes and
    // successive servers, e.g. plugkit_play_4321_0 then plugkit_play_4321_1.
    name_ = "plugkit_play_" + std::to_string(getpid()) + "_" + std::to_string(count++);
}

JackServer::~JackServer() {
    kill();
}

bool JackServer::start(std::string& why) {
    const std::string jackd = jackdPath();
    if (jackd.empty()) {
        why = "no jackd";
        return false;
    }
    pid_ = spawn({jackd, "--no-realtime", "--sync", "-n", name_, "-d", "dummy", "-r",
                  std::to_string(rate_), "-p", std::to_string(kPeriod)},
                 "/dev/null", {});
    if (pid_ <= 0) {
        why = "jackd did not start";
        return false;
    }
    // Opening and closing a probe client is the test for up; each failed try is retried every 10
    // ms.
    const bool up = waitFor(10.0, [this] {
        jack_client_t* probe = openClient("probe", name_);
        if (probe == nullptr) {
            return false;
        }
        jack_client_close(probe);
        return true;
    });
    // On timeout pid_ stays set, so the destructor still stops the jackd that did not answer.
    if (!up) {
        why = "jackd " + name_ + " did not come up within 10 s";
    }
    return up;
}

void JackServer::kill() {
    stop(pid_);
}

Child::Child(const std::vector<std::string>& argv, const std::string& outputFile,
             const std::vector<std::string>& env)
    : outputFile_(outputFile) {
    // pid_ is -1 when the spawn failed; started() reports it.
    pid_ = spawn(argv, outputFile, env);
}

Child::~Child() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Child::signal(int number) const {
    return pid_ > 0 && ::kill(pid_, number) == 0;
}

int Child::wait(double seconds) {
    if (pid_ <= 0) {
        return -1;
    }
    const int code = waitPid(pid_, seconds);
    // A child that outlived the timeout is killed and reaped; pid_ is cleared in every case, so a
    // second wait() returns -1.
    if (code == -2) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    return code;
}

bool Child::running() {
    // waitpid returns 0 only while the child has not ended.
    return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

std::string Child::output() const {
    // The file is read afresh on each call, so while the child runs this is what it has written so
    // far.
    std::ifstream in(outputFile_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Sender::Sender(const std::string& server, std::vector<TimedEvent> events)
    : events_(std::move(events)) {
    // A stable sort keeps events of the same frame in the order given, so a note-on stays before
    // its note-off at that frame.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    client_ = openClient("sender", server);
    if (client_ == nullptr) {
        return;
    }
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Set before jack_activate, since the callback may run on JACK's thread from activation on.
    jack_set_process_callback(client_, process, this);
    // On failure the client is closed and nulled, so ok() is false and the destructor does
    // nothing.
    if (port_ == nullptr || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

Sender::~Sender() {
    if (client_ != nullptr) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

std::string Sender::port() const {
    return jack_port_name(port_);
}

int Sender::process(jack_nframes_t frames, void* arg) {
    auto& s = *static_cast<Sender*>(arg);
    void* buffer = jack_port_get_buffer(s.port_, frames);
    // The buffer is cleared every cycle, even before go(), so the port never carries stale events.
    jack_midi_clear_buffer(buffer);
    if (!s.go_.load()) {
        return 0;
    }
    // The first cycle after go() records its frame time as the sender's frame 0.
    if (s.start_.load() < 0) {
        s.start_.store(static_cast<int64_t>(jack_last_frame_time(s.client_)));
    }
    // With 64-frame cycles the first covers frames 0..63 and the second 64..127, so an event at
    // frame 100 goes out in the second at offset 36.
    const int64_t cycleStart = s.sent_;
    const int64_t cycleEnd = cycleStart + frames;
    s.sent_ = cycleEnd;
    while (s.next_ < s.events_.size() && s.events_[s.next_].frame < cycleEnd) {
        const TimedEvent& e = s.events_[s.next_++];
        // An event with a negative frame goes out at offset 0 of the first cycle.
        const auto offset = static_cast<jack_nframes_t>(std::max<int64_t>(e.frame - cycleStart, 0));
        // A nonzero return means the buffer had no room: the event is used up but not counted, so
        // written() counts only what the port took.
        if (jack_midi_event_write(buffer, offset, e.bytes.data(), e.bytes.size()) == 0) {
            s.written_.fetch_add(1);
        }
    }
    // done() turns true in the cycle that handles the last event.
    if (s.next_ >= s.events_.size()) {
        s.done_.store(true);
    }
    return 0;
}

Recorder::Recorder(const std::string& server, double seconds) {
    // Example: 2.0 s at 44100 Hz gives 88200 samples per channel and 88200 / 16 + 1 = 5513 cycle
    // slots.
    const auto capacity = static_cast<size_t>(seconds * kRate);
    left_.assign(capacity, 0.0f);
    right_.assign(capacity, 0.0f);
    cycleTimes_.assign(capacity / 16 + 1, -1); // room for cycles as short as 16 frames
    cycleStarts_.assign(capacity / 16 + 1, -1);
    client_ = openClient("recorder", server);
    if (client_ == nullptr) {
        return;
    }
    left_port_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    right_port_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, process, this);
    // Counted on JACK's thread, read by xruns() on the test's.
    jack_set_xrun_callback(
        client_,
        [](void* arg) {
            static_cast<Recorder*>(arg)->xruns_.fetch_add(1);
            return 0;
        },
        this);
    if (left_port_ == nullptr || right_port_ == nullptr || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

Recorder::~Recorder() {
    stop();
}

void Recorder::stop() {
    if (client_ != nullptr) {
        // Set before deactivating, so a cycle that runs meanwhile records nothing more.
        stopped_.store(true);
        jack_deactivate(client_);
        jack_client_close(client_);
        client_ = nullptr;
    }
}

std::string Recorder::leftPort() const {
    return jack_port_name(left_port_);
}

std::string Recorder::rightPort() const {
    return jack_port_name(right_port_);
}

int64_t Recorder::indexOfCycle(int64_t frameTime) const {
    // Only slots below cycles_ are read, and process() fills a slot before it raises the count;
    // the search is linear.
    const size_t cycles = cycles_.load();
    for (size_t i = 0; i < cycles; ++i) {
        if (cycleTimes_[i] == frameTime) {
            return cycleStarts_[i];
        }
    }
    return -1;
}

bool Recorder::connected() const {
    // Each input needs at least one connection.
    return jack_port_connected(left_port_) > 0 && jack_port_connected(right_port_) > 0;
}

int Recorder::process(jack_nframes_t frames, void* arg) {
    auto& r = *static_cast<Recorder*>(arg);
    if (r.stopped_.load()) {
        return 0;
    }
    const auto now = static_cast<int64_t>(jack_last_frame_time(r.client_));
    if (r.first_.load() < 0) {
        r.first_.store(now);
    }
    const auto* left = static_cast<const float*>(jack_port_get_buffer(r.left_port_, frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(r.right_port_, frames));
    const int64_t at = r.frames_.load();
    // n is the room left: at 88192 of 88200 with a 64-frame cycle, n is 8; when full it is 0 and
    // the cycle is not recorded, not even its time.
    const auto n = std::min<int64_t>(frames, static_cast<int64_t>(r.left_.size()) - at);
    const size_t cycle = r.cycles_.load();
    if (n > 0 && cycle < r.cycleTimes_.size()) {
        r.cycleTimes_[cycle] = now;
        r.cycleStarts_[cycle] = at;
        r.cycles_.store(cycle + 1);
        std::copy(left, left + n, r.left_.begin() + at);
        std::copy(right, right + n, r.right_.begin() + at);
        // frames_ is stored after the samples are copied, so a test that sees a count also sees
        // those samples.
        r.frames_.store(at + n);
    }
    return 0;
}

} // namespace playtest
