// Base class of the processing side of every older-interface module. It owns the ModuleRecord the
// host drives the instance through, keeps the host callback, allocates the pins the host reports
// (open), keeps the current process function and turns host opcodes and events into the virtual
// operations below.
//
// A module derives from it, overrides getPinProperties and open (calling SEModule_base::open
// first), and selects a process function with setProcessFunction<&Module::subProcess>(), where
// subProcess is a member `void subProcess(int32_t bufferOffset, int32_t sampleFrames)`.
//
// Calls into one instance (dispatcher, process and event entries) never overlap; all of them
// arrive on the host's audio thread except the dispatcher's construction-time opcodes.
#pragma once

#include "sdk2/Abi.h"
#include "sdk2/HostEvent.h"
#include "sdk2/Opcodes.h"
#include "sdk2/PinTypes.h"
#include "sdk2/Records.h"
#include "sdk2/SEPin.h"

#include <cstdint>

namespace sdk2 {

class SEModule_base {
public:
    // Stores the callback, fills the record (magic, 1, hostHandle, this object, dispatcher and
    // event entries) and selects a built-in process function that does nothing, without calling
    // the host. Sample rate 44100, block size 1024 until the host sets them.
    SEModule_base(HostCallback callback, intptr_t hostHandle);
    SEModule_base(const SEModule_base&) = delete;
    SEModule_base& operator=(const SEModule_base&) = delete;

    // The virtual operations, in slot order.
    virtual ~SEModule_base(); // slot 0: frees the pins, then the object
    // slot 1 [audio thread]: the host reported a new status of pin (an input's new value is in
    // its variable already). A PIN_CHANGED_ONCE status goes back to PIN_STEADY after the call.
    virtual void onPinStatusChanged(SEPin* pin);
    // slot 2 [audio thread]: one timed event; the sample clock equals its time stamp. Returns 0.
    virtual int32_t handleEvent(HostEvent* event);
    // slot 3: the host's opcodes (DispatchOpcode). DISPATCH_CLOSE destroys the object.
    virtual intptr_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                              float extra);
    // slot 4: allocates the pins the host reports (HOST_GET_PIN_COUNT) from the descriptions of
    // getPinProperties. A module's own open calls this first.
    virtual void open();
    virtual void close();                         // slot 5: nothing
    virtual void reserved6();                     // slot 6: never called
    virtual void setSampleRate(float sampleRate); // slot 7
    virtual void setBlockSize(int32_t blockSize); // slot 8
    virtual float getSampleRate();                // slot 9
    virtual int32_t getBlockSize();               // slot 10
    // slot 11: fills the description of description index `index`; false when there is none.
    // Fields left alone keep what the record held.
    virtual bool getPinProperties(int32_t index, SEPinProperties* properties);
    virtual int32_t reserved12();               // slot 12: returns 0; never called
    virtual int32_t reserved13();               // slot 13: returns 0; never called
    // Slots 14, 15 and 17 are what opcodes 8 and 12 call; the interface gives those opcodes no
    // meaning beyond that, so they are named by their opcode. No module here overrides them, and
    // plughost never sends opcode 8 or 12: only the framework tests (tests/sdk2) do, to check
    // which slot each one reaches.
    virtual void onNotify8();                   // slot 14: DISPATCH_NOTIFY_8
    virtual void onNotify8Index(int32_t index); // slot 15: DISPATCH_NOTIFY_8 with index > 0
    // slot 16 [audio thread]: a MIDI message at sampleClock (packed, see packMidi) with the low 16
    // bits of the event's second integer.
    virtual void onMidiMessage(uint32_t sampleClock, int32_t message, int16_t value);
    virtual void onCall12(int32_t value, int32_t index, void* pointer); // slot 17: DISPATCH_CALL_12

    // The record makeModule hands to the host.
    ModuleRecord* record() { return &record_; }

    // Calls the host callback with (record, opcode, index, value, pointer, extra) and returns its
    // result; 0 without calling when the instance holds no callback.
    intptr_t callHost(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                      float extra = 0.0f);
    // The host's current sample clock: the first sample of the running process call, or the time
    // stamp of the event being handled.
    uint32_t SampleClock();
    // The pin at position index of m_pins. Before open, when the host reported no pins, or for an
    // index outside the pins it reported, a failed check and null.
    SEPin* getPin(int32_t index);
    // Number of pins set up by open (the count the host reported).
    int32_t getPinCount() const { return pinCount_; }

    // Selects F, a `void (Module::*)(int32_t bufferOffset, int32_t sampleFrames)`, as the process
    // function: when it differs from the current one, stores its reference, writes its entry into
    // the record and sends HOST_PROCESS_ENTRY_CHANGED; selecting the current one again does
    // nothing.
    template <auto F> void setProcessFunction() {
        setProcessFunctionRef(ProcessFunctionRef{&processTrampoline<F>, 0, 0});
    }
    // The entry for a deferred call (event type EVENT_DEFERRED_CALL) of F, a member function of
    // the module taking no arguments.
    template <auto F> static DeferredEntry deferredEntry() { return &deferredTrampoline<F>; }

    // The current process function's reference.
    const ProcessFunctionRef& processFunction() const { return processFunction_; }

protected:
    // The test of every description the host asks for: an input flagged IO_PATCH_STORE must be
    // IO_PRIVATE or IO_UI_COMMUNICATION too. Reported as a failed check.
    static void checkDescriptionRule(const SEPinProperties& properties);

private:
    template <typename T> struct MemberOf;
    template <typename C, typename R, typename... A> struct MemberOf<R (C::*)(A...)> {
        using Class = C;
    };

    // One static entry per process function: the host calls it with the object address.
    template <auto F>
    static void SDK2_CDECL processTrampoline(void* object, int32_t bufferOffset,
                                             int32_t sampleFrames) {
        using Module = typename MemberOf<decltype(F)>::Class;
        auto* module = static_cast<Module*>(static_cast<SEModule_base*>(object));
        (module->*F)(bufferOffset, sampleFrames);
    }
    template <auto F> static void SDK2_CDECL deferredTrampoline(void* object) {
        using Module = typename MemberOf<decltype(F)>::Class;
        (static_cast<Module*>(static_cast<SEModule_base*>(object))->*F)();
    }
    static void SDK2_CDECL doNothing(void* object, int32_t bufferOffset, int32_t sampleFrames);
    static intptr_t SDK2_CDECL dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                               int32_t value, void* pointer, float extra);
    static int32_t SDK2_CDECL eventEntry(void* object, HostEvent* event);

    void setProcessFunctionRef(const ProcessFunctionRef& function);
    void handlePinStatus(const HostEvent& event);

    HostCallback callback_;
    ModuleRecord record_;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    SEPin* m_pins = nullptr; // one per pin the host reported; null until open
    ProcessFunctionRef processFunction_;
    int32_t pinCount_ = 0; // length of m_pins
};

} // namespace sdk2
