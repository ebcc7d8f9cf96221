// The host's side of the older interface for one processing instance: it creates the instance
// through makeModule, answers the host callback, keeps the sample clock, the pins' buffers,
// values and connections, delivers timed events in time order with the process calls split
// between them, puts the module to sleep after HOST_SLEEP and records every call in order.
//
// Typical use (a test or a patch):
//     auto host = OlderModuleHost::create(plugin, {.blockSize = 64}, error);
//     host->open();                             // opcodes 2, 3, 0; then one status per input
//     host->setInput(7, 1.0);                   // "Active" ON, now
//     host->setInput(0, 1.0, host->clock() + 10); // gate rises at sample 10 from now
//     host->run(128);                           // two blocks of 64
//     host->calls(); host->outputHistory(5);    // what the module did
//
// Time: the host counts samples in 64 bits ("host time"); the module sees the low 32 bits as its
// sample clock. Every time argument below is host time. Nothing here is thread-safe; one thread
// drives one host.
#pragma once

#include "host/common/TimeOrderedQueue.h"
#include "host/older/OlderPlugin.h"
#include "sdk2/HostEvent.h"
#include "sdk2/Opcodes.h"
#include "sdk2/PinTypes.h"
#include "sdk2/Records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plughost::older {

// One pin of the instance, as the host sees it.
struct HostPin {
    int32_t descriptionIndex = -1; // the description it came from; -1 for a pin the host added
    int32_t direction = sdk2::DR_IN;
    int32_t datatype = -1; // sdk2::PinDatatype; -1 when nothing describes the pin
    int32_t flags = 0;
    std::string name;
    std::optional<std::string> defaultValue;
    std::optional<std::string> extra;
    void* variable = nullptr; // the module's variable from the description, or null
};

// One description as the module gave it (opcode 6), including ones that get no pin.
struct HostPinDescription {
    int32_t index = 0;
    bool getsPin = false; // sdk2::describesProcessingPin
    sdk2::SEPinProperties raw{};
    std::string name;
    std::optional<std::string> defaultValue;
    std::optional<std::string> extra;
};

// One entry of the record: every call the module made into the host (HostCall), and every call
// the host made into the module (Dispatch, Process, Event), in the order they happened.
struct OlderCall {
    enum class Kind { HostCall, Dispatch, Process, Event };
    Kind kind = Kind::HostCall;
    uint32_t clock = 0; // the module's sample clock at the time of the call
    // HostCall, Dispatch: the opcode and arguments. Process: index = buffer offset, value = frame
    // count. Event: opcode = event type, index = first integer, value = second integer, pointer =
    // third value.
    int32_t opcode = 0;
    int32_t index = 0;
    int32_t value = 0;
    uintptr_t pointer = 0;
    float extra = 0.0f;
    intptr_t result = 0; // what the callee returned
    // HOST_SET_PIN_STATUS for a non-sample pin with a variable: the variable's value at the call.
    std::optional<double> pinValue;

    uint32_t pointerClock() const { return static_cast<uint32_t>(pointer); }
};

// A MIDI message the module sent (HOST_SEND_MIDI).
struct MidiOut {
    int32_t pin = 0;
    uint32_t clock = 0;  // the clock the module gave
    int32_t message = 0; // packed, see sdk2::packMidi
    uint32_t sentAt = 0; // the module's sample clock when it sent it
};

// Where a module's outputs go as it sends them: the channel a host part that passes them on (a
// patch node) reads them from. The record (calls()) is for tests and for commands that print it.
class OlderOutputSink {
public:
    virtual ~OlderOutputSink() = default;
    // HOST_SEND_MIDI: a packed message on pin, for the module's sample clock `clock`. handling:
    // the event the module was being given when it sent the message; null when it sent it from a
    // process or dispatcher call.
    virtual void midiSent(int32_t pin, uint32_t clock, int32_t message,
                          const sdk2::HostEvent* handling) = 0;
    // HOST_SET_PIN_STATUS for pin, for the module's sample clock `clock`; value: the pin's
    // variable at the call (none for a sample pin or a pin the host knows no variable of).
    virtual void pinStatusSent(int32_t pin, uint32_t clock, std::optional<double> value) = 0;
};

struct OlderHostOptions {
    int32_t blockSize = 64;
    float sampleRate = 44100.0f;
    uint32_t startClock = 0;   // host time of the first sample
    bool honourSleep = true;   // false: keep calling a module that asked to sleep
    bool keepHistory = true;   // keep every sample since open (outputHistory); grows with the run
    bool keepCalls = true;     // keep the record (calls(), midiOut()); grows until clearCalls
    int32_t duplicatePins = 0; // extra pins repeating an IO_DUPLICATE_LAST description
    std::optional<int32_t> reportedPinCount = std::nullopt; // HOST_GET_PIN_COUNT answer instead of
                                                            // the count the descriptions give
};

class OlderModuleHost {
public:
    // makeModule(index, MODULE_TYPE_PROCESSING) with this host's callback and handle. Null with
    // one line in error when the library returns null or a record with the wrong magic.
    // The plug-in must outlive the host.
    static std::unique_ptr<OlderModuleHost> create(const OlderPlugin& plugin,
                                                   OlderHostOptions options, std::string& error,
                                                   int32_t index = 0);
    // Closes the instance (opcode 1) if it is still open.
    ~OlderModuleHost();
    OlderModuleHost(const OlderModuleHost&) = delete;
    OlderModuleHost& operator=(const OlderModuleHost&) = delete;

    // --- life cycle -------------------------------------------------------------------------
    // The instance's record; null after close.
    sdk2::ModuleRecord* record() const { return record_; }
    // Any opcode through the dispatcher entry, recorded. Closing this way (opcode 1) forgets the
    // record.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                      float extra = 0.0f);
    // Asks descriptions 0, 1, ... (opcode 6) until the module answers 0 and builds the pin list
    // (descriptions that get a pin, then options.duplicatePins repeats of an IO_DUPLICATE_LAST
    // last pin). Called by open when not called before.
    void describePins();
    // Opcodes 2 (sample rate as extra) and 3 (block size), buffers for every sample pin, their
    // addresses into the modules' variables, opcode 0; then one pin-status event per input pin
    // (PIN_CHANGED_ONCE, or PIN_STREAMING for a streaming sample input) at the current time,
    // delivered before the first process call.
    void open();
    // Opcode 1: the instance destroys itself.
    void close();

    // --- inputs -----------------------------------------------------------------------------
    // From host time `at` (default: now; never earlier) input pin holds value: a sample pin's
    // buffer holds it from that sample on; any other pin's variable gets it when the event is
    // delivered. Either way a pin-status event with `status` goes to the module at that time.
    // Before open it sets the value the pin starts with instead of its default (the report after
    // open carries it). Defaults: a list, bool or float pin's default text as a number; a sample
    // input's default text divided by 10, the host's panels showing a sample value of 1.0 as 10.
    void setInput(int32_t pin, double value, std::optional<uint64_t> at = std::nullopt,
                  int32_t status = sdk2::PIN_CHANGED_ONCE);
    // What HOST_IS_PIN_CONNECTED answers for pin (every pin is connected until set otherwise).
    void setConnected(int32_t pin, bool connected);
    // A MIDI event (type 2) for pin at host time `at`, packed message, second integer `value`.
    void queueMidi(int32_t pin, uint64_t at, int32_t message, int32_t value = 0);
    // Every channel message of a Standard MIDI File, timed from `at` (default: now) at the
    // host's sample rate. False with one line in error when the file cannot be read.
    bool queueMidiFile(int32_t pin, const std::string& path, std::string& error,
                       std::optional<uint64_t> at = std::nullopt);
    // Any event, delivered as given at host time `at` (its time_stamp is set from `at`).
    void queueEvent(uint64_t at, const sdk2::HostEvent& event);

    // --- running ----------------------------------------------------------------------------
    // Runs frames samples in host blocks of at most the block size.
    void run(int64_t frames);
    // One host block of frames samples (1 .. block size): fills the input buffers, then delivers
    // the events that fall in it in time order (ties in the order they were queued) with a process
    // call for every stretch between them. A sleeping module gets no process calls; its sample
    // outputs hold their last value. Any event wakes it.
    void processBlock(int32_t frames);

    // A block of a suspended instance (a host suspends the modules of a voice that has finished):
    // the clock moves on by frames with no call into the module and its outputs hold. When an
    // event falls in that stretch the block is processed as usual instead. True when skipped.
    bool suspendBlock(int32_t frames);
    // Nothing is queued for the module: suspended blocks would only move its clock.
    bool resting() const { return pending_.empty(); }
    // Room for `events` events and, on each sample input, `steps` value steps queued at once, so
    // that a real-time run queues and delivers without allocating.
    void makeRoom(int32_t events, int32_t steps);
    // The clock moved to host time `time` as suspended blocks of the last block's length would
    // move it, when the module was left uncalled while resting (nothing for a time already
    // passed).
    void restUntil(uint64_t time);

    uint64_t now() const { return now_; }                          // host time of the next sample
    uint32_t clock() const { return static_cast<uint32_t>(now_); } // the same as the module sees it
    // The host time a clock the module gave names: the one nearest the current block's start
    // (the module's clock holds 32 bits and wraps; a clock within 2^31 samples of the block's
    // start is read as that far after it, or before it; never before time 0).
    uint64_t hostTimeOf(uint32_t moduleClock) const;
    bool asleep() const { return asleep_; }

    // --- pins and outputs -------------------------------------------------------------------
    const std::vector<HostPinDescription>& descriptions() const { return descriptions_; }
    const std::vector<HostPin>& pins() const { return pins_; }
    // The sample pin's buffer of the current (last) block; empty for other pins.
    std::span<const float> buffer(int32_t pin) const;
    // Every sample a sample pin's buffer held since open; entry k is host time openTime() + k.
    const std::vector<float>& outputHistory(int32_t pin) const;
    uint64_t openTime() const { return openTime_; }
    // The pin's variable read by its data type (list 16-bit, bool 8-bit, float, pointer); for a
    // sample pin the last sample of the current block. 0 when the host knows no variable.
    double pinValue(int32_t pin) const;

    // --- record -----------------------------------------------------------------------------
    const std::vector<OlderCall>& calls() const { return calls_; }
    // The module-to-host calls with this opcode, in order.
    std::vector<OlderCall> hostCalls(int32_t opcode) const;
    // HOST_SET_PIN_STATUS calls for one pin, in order.
    std::vector<OlderCall> statusCalls(int32_t pin) const;
    const std::vector<MidiOut>& midiOut() const { return midiOut_; }
    void clearCalls();

    // --- outputs as they are sent ------------------------------------------------------------
    // Hands the module's outputs to sink as well (null: to none); the sink must outlive the host
    // or be taken away first. Set before open to hear the reports the module makes in open.
    void setOutputSink(OlderOutputSink* sink) { sink_ = sink; }

private:
    struct Pending {
        uint64_t at;
        sdk2::HostEvent event;
        std::optional<double> value; // the value a non-sample input takes at delivery
    };
    struct SampleChange {
        uint64_t at;
        float value;
    };
    struct PinState {
        std::vector<float> buffer;
        std::vector<float> history;
        common::TimeOrderedQueue<SampleChange> changes; // sample inputs: pending steps, by time
        float current = 0.0f; // sample inputs: the value before the next step
        // Sample inputs: the buffer holds `current` over its whole length. A static input's
        // buffer is filled once, not every block: the module reads its inputs, never writes them.
        bool holdsCurrent = false;
        bool connected = true;
        bool streaming = false;
        float held = 0.0f;            // sample outputs: the last sample of the last block
        std::optional<double> preset; // set before open: the value the pin starts with
    };

    OlderModuleHost(const OlderPlugin& plugin, OlderHostOptions options);
    static intptr_t SDK2_CDECL callback(void* record, int32_t opcode, int32_t index, int32_t value,
                                        void* pointer, float extra);
    intptr_t answer(int32_t opcode, int32_t index, int32_t value, void* pointer, float extra);
    void enqueue(uint64_t at, const sdk2::HostEvent& event, std::optional<double> value);
    void deliver(Pending& pending);
    void processSpan(int32_t offset, int32_t frames);
    void holdOutputs(int32_t offset, int32_t frames);
    void fillInputBuffers(int32_t frames);
    // Appends to the record when it is kept; entry is the index calls_.size() had before.
    void record(const OlderCall& call);
    void recordResult(size_t entry, intptr_t result);
    void writeVariable(int32_t pin, double value);
    void writeBufferAddresses();
    bool validPin(int32_t pin) const {
        return pin >= 0 && pin < static_cast<int32_t>(pins_.size());
    }
    int32_t reportedPinCount() const;
    double startValue(int32_t pin) const;

    const OlderPlugin& plugin_;
    OlderHostOptions options_;
    sdk2::ModuleRecord* record_ = nullptr;
    sdk2::ProcessEntry process_ = nullptr; // refreshed on HOST_PROCESS_ENTRY_CHANGED
    std::vector<HostPinDescription> descriptions_;
    std::vector<HostPin> pins_;
    std::vector<PinState> state_;
    common::TimeOrderedQueue<Pending> pending_; // by time, then queue order
    bool described_ = false;
    bool opened_ = false;
    uint64_t now_ = 0;
    uint64_t openTime_ = 0;
    uint64_t blockStart_ = 0; // host time of the current block's first sample
    uint32_t callClock_ = 0;  // the module's sample clock during the current call into it
    bool inCall_ = false;
    bool asleep_ = false;
    // Every sample output's buffer holds its `held` value over its whole length and the module
    // has not been called since: a sleeping module's outputs need no filling block after block.
    bool outputsHeld_ = false;
    int32_t lastFrames_ = 0; // frames of the last block
    std::vector<OlderCall> calls_;
    std::vector<MidiOut> midiOut_;
    OlderOutputSink* sink_ = nullptr;
    const sdk2::HostEvent* delivering_ = nullptr; // the event in the module's hands, if any
};

} // namespace plughost::older
