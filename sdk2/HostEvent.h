// The timed event the host passes to ModuleRecord::event, and the packing of MIDI messages.
#pragma once

#include "sdk2/Abi.h"

#include <cstddef>
#include <cstdint>

namespace sdk2 {

enum HostEventType : int32_t {
    EVENT_PIN_STATUS = 0,     // intValue1 = new PinStatus, value3 = pin index
    EVENT_MIDI = 2,           // intValue1 = packed message, low 16 bits of intValue2 passed on
    EVENT_DEFERRED_CALL = 21, // value3 = a DeferredEntry of the module; it is called
};

// 20 bytes on 32-bit builds; the third value widens with the pointers elsewhere.
struct HostEvent {
    uint32_t time_stamp; // offset 0: the sample clock at which the event applies
    int32_t eventType;   // offset 4: HostEventType; other types are ignored
    int32_t intValue1;   // offset 8
    int32_t intValue2;   // offset 12: only the low 16 bits are used
    intptr_t value3;     // offset 16: pointer-sized third value
};

static_assert(offsetof(HostEvent, time_stamp) == 0);
static_assert(offsetof(HostEvent, eventType) == 4);
static_assert(offsetof(HostEvent, intValue1) == 8);
static_assert(offsetof(HostEvent, intValue2) == 12);
static_assert(!SDK2_32BIT || sizeof(HostEvent) == 20);
static_assert(!SDK2_32BIT || offsetof(HostEvent, value3) == 16);

// MIDI messages travel in one 32-bit integer: status byte in bits 0-7, first data byte in bits
// 8-15, second data byte in bits 16-23, bits 24-31 zero.
constexpr int32_t packMidi(uint8_t status, uint8_t data1, uint8_t data2) {
    return static_cast<int32_t>(status | (data1 << 8) | (data2 << 16));
}
constexpr uint8_t midiStatus(int32_t message) {
    return static_cast<uint8_t>(message & 0xFF);
}
constexpr uint8_t midiData1(int32_t message) {
    return static_cast<uint8_t>((message >> 8) & 0xFF);
}
constexpr uint8_t midiData2(int32_t message) {
    return static_cast<uint8_t>((message >> 16) & 0xFF);
}

} // namespace sdk2
