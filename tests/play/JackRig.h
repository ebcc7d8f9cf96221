// What the play tests need around plughost: a JACK server of their own (jackd on the dummy
// backend under a name no other test uses, stopped at the end whatever happens), plughost started
// in the background with its output kept, and two small JACK clients of ours: a sender that plays
// MIDI events at exact frames and a recorder that keeps what reaches its two audio inputs, with
// the frame time of every cycle.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace playtest {

constexpr int32_t kRate = 44100;
constexpr int32_t kPeriod = 64;

// Where jackd is, or empty when it is not installed.
std::string jackdPath();

// jackd --no-realtime --sync -n NAME -d dummy -r 44100 -p 64, up (a client can open on it) or
// not. Synchronous mode: the server waits for every client to finish its cycle, so a cycle that
// runs late on a loaded machine is late for all clients alike instead of skipping one of them
// (without it, the recording test saw sender and plughost a cycle apart in some runs).
class JackServer {
public:
    explicit JackServer(int32_t rate = kRate); // the server's sample rate
    ~JackServer();                             // SIGTERM, then SIGKILL after 3 s; always reaped
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts it and waits up to 10 s until a client can open on it.
    bool start(std::string& why);
    void kill(); // stops it now (a server that goes away)
    const std::string& name() const { return name_; }

private:
    std::string name_;
    int32_t rate_;
    int pid_ = -1;
};

// A program in the background, its stdout and stderr into one file.
class Child {
public:
    // env: extra "NAME=value" entries.
    Child(const std::vector<std::string>& argv, const std::string& outputFile,
          const std::vector<std::string>& env = {});
    ~Child(); // kills and reaps a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool signal(int number) const;
    // The exit code (128 + N for a signal N that ended it), or -2 when it did not end within
    // `seconds` (it is then killed).
    int wait(double seconds);
    bool running();
    std::string output() const;

private:
    int pid_ = -1;
    std::string outputFile_;
};

// One MIDI event: frame from the sender's start, up to three bytes.
struct TimedEvent {
    int64_t frame = 0;
    std::vector<uint8_t> bytes;
};

// A JACK client with one MIDI output port ("out"). Once go() is called, the next cycle is its
// frame 0: each event goes out in the cycle that holds its frame, at its offset there. Frames are
// counted by the cycles the sender runs, as plughost counts its own (a cycle the server skips
// is skipped by every client alike).
class Sender {
public:
    Sender(const std::string& server, std::vector<TimedEvent> events);
    ~Sender();
    bool ok() const { return client_ != nullptr; }
    std::string port() const;
    bool connected() const { return jack_port_connected(port_) > 0; }
    void go() { go_.store(true); }
    // The frame time of the sender's frame 0, once started; -1 before.
    int64_t startFrame() const { return start_.load(); }
    bool done() const { return done_.load(); }
    // Events jack_midi_event_write took.
    int64_t written() const { return written_.load(); }

private:
    static int process(jack_nframes_t frames, void* arg);
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::vector<TimedEvent> events_; // by frame
    size_t next_ = 0;
    std::atomic<bool> go_{false};
    std::atomic<int64_t> start_{-1};
    std::atomic<bool> done_{false};
    std::atomic<int64_t> written_{0};
    int64_t sent_ = 0; // frames of the cycles run since go()
};

// A JACK client with two audio inputs ("left", "right") that records every cycle from its start,
// up to `seconds`.
class Recorder {
public:
    Recorder(const std::string& server, double seconds);
    ~Recorder();
    bool ok() const { return client_ != nullptr; }
    std::string leftPort() const;
    std::string rightPort() const;
    // Both inputs are connected to something.
    bool connected() const;
    // Stops recording (the samples are stable afterwards).
    void stop();
    int64_t firstFrame() const { return first_.load(); }
    int64_t frames() const { return frames_.load(); }
    const std::vector<float>& left() const { return left_; }
    const std::vector<float>& right() const { return right_; }
    // Xruns the server reported since the recorder started (a late cycle: some client's output
    // may be missing from it).
    int64_t xruns() const { return xruns_.load(); }
    // The sample of the recording where the cycle of that frame time starts; -1 when no cycle
    // recorded started there.
    int64_t indexOfCycle(int64_t frameTime) const;

private:
    static int process(jack_nframes_t frames, void* arg);
    jack_client_t* client_ = nullptr;
    jack_port_t* left_port_ = nullptr;
    jack_port_t* right_port_ = nullptr;
    std::vector<float> left_;
    std::vector<float> right_;
    std::atomic<int64_t> first_{-1};
    std::atomic<int64_t> frames_{0};
    std::vector<int64_t> cycleTimes_;  // frame time of each recorded cycle; capacity fixed
    std::vector<int64_t> cycleStarts_; // its first sample in the recording
    std::atomic<size_t> cycles_{0};
    std::atomic<int64_t> xruns_{0};
    std::atomic<bool> stopped_{false};
};

// Waits up to `seconds` for `ready`, checking every 10 ms.
template <class Ready> bool waitFor(double seconds, Ready ready);

} // namespace playtest

#include <chrono>
#include <thread>

namespace playtest {
template <class Ready> bool waitFor(double seconds, Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}
} // namespace playtest
