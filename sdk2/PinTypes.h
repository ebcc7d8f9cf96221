// Pin descriptions of the older plug-in interface: data types, directions, flags, statuses and the
// description record the host asks for with DISPATCH_GET_PIN_PROPERTIES.
#pragma once

#include "sdk2/Abi.h"

#include <cstddef>
#include <cstdint>

namespace sdk2 {

// Pin data types, with what the module's variable holds.
enum PinDatatype : int32_t {
    DT_LIST16 = 0,      // 16-bit signed value of the chosen choice-list item
    DT_MIDI_STREAM = 2, // nothing: messages arrive as events and leave through SEPin::sendMidi
    DT_BOOL8 = 4,       // 8-bit boolean
    DT_FSAMPLE = 5,     // float*: the pin's sample buffer for the current block, set by the host
    DT_FLOAT32 = 6,     // 32-bit float
    DT_POINTER = 8,     // pointer-sized value
};

enum PinDirection : int32_t {
    DR_IN = 0,
    DR_OUT = 1,
};

// Bits of SEPinProperties::flags.
enum PinFlags : int32_t {
    // On the last described pin: the host may report more pins, and the extra ones repeat it.
    IO_DUPLICATE_LAST = 0x8,
    IO_PRIVATE = 0x100,
    // GUI communication only: the pin gets no SEPin unless IO_UI_WITH_DSP_PIN is set too.
    IO_UI_COMMUNICATION = 0x400,
    // Host-side meaning only; passed on unchanged.
    IO_HOST_FLAG_4000 = 0x4000,
    IO_UI_WITH_DSP_PIN = 0x8000,
    IO_PATCH_STORE = 0x10000,
};

// Pin statuses: carried by HOST_SET_PIN_STATUS and by pin-status events.
enum PinStatus : int32_t {
    PIN_STEADY = 0,       // the value is not changing
    PIN_CHANGED_ONCE = 1, // the value changed once, at the given sample clock
    PIN_STREAMING = 2,    // the value changes from sample to sample
};

// One pin description, filled by SEModule_base::getPinProperties. A field the module leaves alone
// keeps what the record held; the framework zeroes the record before each of its own calls.
struct SEPinProperties {
    void* variable;           // offset 0: the module's variable for this pin, or null (the pin then
                              //           keeps its value itself)
    int32_t direction;        // offset 4: PinDirection
    int32_t datatype;         // offset 8: PinDatatype
    const char* name;         // offset 12: zero-terminated 8-bit text
    const char* defaultValue; // offset 16: default value as text, or null
    const char* extra;        // offset 20: choice list of a list pin, or a text the host interprets
    int32_t flags;            // offset 24: PinFlags
    int32_t zero;             // offset 28: 0
};

static_assert(!SDK2_32BIT || sizeof(SEPinProperties) == 32);
static_assert(offsetof(SEPinProperties, variable) == 0);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, direction) == 4);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, datatype) == 8);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, name) == 12);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, defaultValue) == 16);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, extra) == 20);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, flags) == 24);
static_assert(!SDK2_32BIT || offsetof(SEPinProperties, zero) == 28);

// True when a description gets an SEPin: not GUI-only, or GUI communication that also reaches the
// processing side.
inline bool describesProcessingPin(int32_t flags) {
    return (flags & IO_UI_COMMUNICATION) == 0 || (flags & IO_UI_WITH_DSP_PIN) != 0;
}

} // namespace sdk2
