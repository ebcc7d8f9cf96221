// What the test plug-in's modules report through the host, shared with the tests that read it.
// A probe is an ordinary SendPinValue to a pin id no module pin uses; its bytes are int32 fields.
#pragma once

#include <cstdint>

namespace testplugin3 {

enum Probe : int32_t {
    PROBE_RENDER = 1000,  // renderer call: {renderer, offset, count}
    PROBE_AFTER = 1001,   // AfterPinUpdates: {blockPosition, updatedMask, streamingChangedMask,
                          //  streamingCount, valueA, valueB, choice, SampleAt() of Signal A}
    PROBE_START = 1002,   // OnStartEvent: {blockPosition, valueA, valueB, choice}
    PROBE_HANDLER = 1003, // Value B's handler: {blockPosition, event type, updatedMask}
    PROBE_TEXT = 1004,    // AfterPinUpdates when Text was set: the text's characters
};

enum Renderer : int32_t {
    RENDERER_MAIN = 1,
    RENDERER_ALTERNATE = 2,
};

// Pins of "Test Recorder", in index order.
enum Pin : int32_t {
    PIN_VALUE_A = 0,  // int in
    PIN_VALUE_B = 1,  // int in, registered with a handler
    PIN_TEXT = 2,     // text in
    PIN_CHOICE = 3,   // enum in
    PIN_SIGNAL_A = 4, // audio in
    PIN_SIGNAL_B = 5, // audio in
    PIN_COMMAND = 6,  // int in: what to do in AfterPinUpdates
    PIN_OUT = 7,      // audio out: the renderers write their number into it
    PIN_INT_OUT = 8,  // int out
    PIN_TEXT_OUT = 9, // text out
};

// Bit of a pin in the probes' masks.
constexpr int32_t bit(Pin pin) {
    return 1 << pin;
}

// Values of the Command pin, carried out in AfterPinUpdates.
enum Command : int32_t {
    COMMAND_NONE = 0,
    COMMAND_STOP_OUT = 1,          // Out.SetStreaming(false)
    COMMAND_START_OUT = 2,         // Out.SetStreaming(true)
    COMMAND_ALTERNATE = 3,         // SetRenderer(alternate)
    COMMAND_MAIN = 4,              // SetRenderer(main)
    COMMAND_COPY_A = 5,            // Int Out = Value A
    COMMAND_COPY_TEXT = 6,         // Text Out = Text
    COMMAND_START_IN_RENDERER = 7, // the next renderer call sets Out streaming at its offset
};

} // namespace testplugin3
