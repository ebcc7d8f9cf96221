// Drives one processing module as the host does: creates it (kind 0) with a host object offering
// the given AudioHost, attaches a block buffer to every audio pin of its description, activates
// it, then runs blocks. Each block's queued events become the module's time-ordered event list
// (values inline or by pointer, stream start/stop, the start event). A module that asked to sleep
// is not called again until an event is queued for it; meanwhile its audio outputs hold their
// last sample.
//
//     AudioHost audio(64, 44100.0f);
//     ProcessingDriver driver(*plugin, u"QO Sample Player", audio);
//     driver.start();                 // description defaults + start event at 0
//     driver.setInt(0, handle, 10);   // a value at sample 10
//     driver.processBlock();
//     audio.calls() ...; driver.buffer(3)[0] ...
//
// One AudioHost per driver: sleep requests are read from its record.
#pragma once

#include <array>

#include "host/common/HostObject.h"
#include "host/common/TimeOrderedQueue.h"
#include "host/newer/AudioHost.h"
#include "host/newer/NewerPlugin.h"
#include "sdk3/IMpPlugin.h"

#include <map>
#include <string>
#include <vector>

namespace plughost::newer {

class ProcessingDriver {
public:
    // Creates, attaches and activates. On failure ok() is false and error() says why; no other
    // call reaches the module then.
    ProcessingDriver(const NewerPlugin& plugin, const std::u16string& id, AudioHost& audioHost);
    // Releases the module (it must go before the plug-in is unloaded).
    ~ProcessingDriver();
    ProcessingDriver(const ProcessingDriver&) = delete;
    ProcessingDriver& operator=(const ProcessingDriver&) = delete;

    bool ok() const { return module_ != nullptr; }
    int32_t createStatus() const { return created_; }
    const std::string& error() const { return failure_; }
    mp::IMpPlugin* plugin() const { return module_; }
    common::HostObject& hostObject() { return host_; }
    AudioHost& audioHost() { return audio_; }
    const common::ModuleDescription& description() const { return moduleDescription_; }
    // Results of the AttachBuffer and Activate calls made by the constructor.
    const std::map<int32_t, int32_t>& attachResults() const { return attached_; }
    int32_t activateResult() const { return activated_; }

    // How a value's bytes travel in its event record.
    enum class Storage {
        Auto,    // inline when it fits in 8 bytes, else by pointer
        Inline,  // in the record's inline bytes (at most 8 are copied)
        Pointer, // by dataPtr
    };
    // Events for the next block, at a sample time in it.
    void setBytes(int32_t pin, std::vector<uint8_t> bytes, int32_t time = 0,
                  Storage storage = Storage::Auto);
    void setInt(int32_t pin, int32_t value, int32_t time = 0);
    void setText(int32_t pin, const std::u16string& value, int32_t time = 0);
    void streamStart(int32_t pin, int32_t time = 0);
    void streamStop(int32_t pin, int32_t time = 0);
    void otherEvent(int32_t pin, int32_t time = 0); // type 103
    void startEvent(int32_t time = 0);
    // Every input pin's default from the description at time 0: control pins as a value, audio
    // inputs as a constant buffer and a stream stop.
    void queueDefaults();
    // What the host does before the first block: queueDefaults, then the start event at 0.
    void start();

    // An audio pin's block buffer (the host's; module outputs land here), or null.
    float* buffer(int32_t pin);
    void fill(int32_t pin, float value);

    // Runs one block of count samples (-1: the host's block size; at most that).
    void processBlock(int32_t count = -1);
    // Runs one block with exactly these records, linked in the order given (not sorted), after
    // any queued events are dropped. For lists a host would not build.
    void processEvents(int32_t count, std::vector<mp::MpEventRecord> records);
    // Room for `events` events queued for one block, so that queueing numbers and running blocks
    // allocate nothing.
    void makeRoom(int32_t events);

    bool sleeping() const { return asleep_; }
    // ProcessBlock calls made so far, and blocks run (called or skipped while asleep).
    int32_t processCalls() const { return calls_; }
    int32_t blocksRun() const { return blocks_; }

private:
    // A value's bytes: a number's few in place, a longer value (a text) on the heap, so that
    // queueing a number allocates nothing.
    struct ValueBytes {
        static constexpr size_t kInPlace = 16;
        std::array<uint8_t, kInPlace> inPlace{};
        std::vector<uint8_t> longer;
        size_t size = 0;
        static ValueBytes of(const void* data, size_t size);
        const uint8_t* data() const { return size <= kInPlace ? inPlace.data() : longer.data(); }
    };
    struct Pending {
        int32_t time = 0;
        int32_t type = 0;
        int32_t pin = 0;
        ValueBytes bytes;
        Storage storage = Storage::Auto;
    };
    void queue(Pending event);
    void queueValue(int32_t pin, const void* data, size_t size, int32_t time, Storage storage);
    void runBlock(int32_t count, std::vector<mp::MpEventRecord>& records);
    void holdOutputs(int32_t count);

    AudioHost& audio_;
    common::HostObject host_;
    common::ModuleDescription moduleDescription_;
    mp::IMpPlugin* module_ = nullptr;
    int32_t created_ = 0;
    int32_t activated_ = 0;
    std::string failure_;
    std::map<int32_t, int32_t> attached_;
    std::map<int32_t, std::vector<float>> buffers_; // audio pin -> block buffer
    std::vector<float*> bufferOf_;                  // the same by pin, for the blocks' lookups
    struct TimeOfPending {
        int32_t operator()(const Pending& p) const { return p.time; }
    };
    common::TimeOrderedQueue<Pending, TimeOfPending> pending_; // by time, then queue order
    std::vector<mp::MpEventRecord> records_;                   // the block's event list, room kept
    bool asleep_ = false;
    int32_t calls_ = 0;
    int32_t blocks_ = 0;
    int32_t lastCount_ = 0;
};

} // namespace plughost::newer
