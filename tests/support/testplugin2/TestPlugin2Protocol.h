// How the tests talk to the older-interface test plug-in (sdk2testplugin). Commands arrive as
// MIDI control changes on its "MIDI In" pin (controller = command, value = argument); the module
// answers with calls of private host opcodes, which the host records like every other call.
#pragma once

#include <cstdint>

namespace testplugin2 {

// Pin positions (the host's indices) and the description indices they come from. Description 1
// is GUI-only and gets no pin, so from there on pin and description indices differ.
enum Pin : int32_t {
    PIN_SAMPLE_IN = 0,   // description 0
    PIN_LIST_IN = 1,     // description 2 (leaves its flags field alone)
    PIN_MIDI_IN = 2,     // description 3
    PIN_MIDI_OUT = 3,    // description 4
    PIN_SAMPLE_OUT = 4,  // description 5
    PIN_GUI_AND_DSP = 5, // description 6: IO_UI_COMMUNICATION | IO_UI_WITH_DSP_PIN
    PIN_BOOL_IN = 6,     // description 7
    PIN_SPARE = 7,       // description 8: sample input, no variable, IO_DUPLICATE_LAST
    DESCRIBED_PINS = 8,
};
inline constexpr int32_t DESCRIPTION_COUNT = 9;
inline constexpr int32_t DESCRIPTION_GUI_ONLY = 1;
inline constexpr int32_t DESCRIPTION_LIST_IN = 2;

// Control-change commands (status 0xB0, controller = command, value = argument).
enum Command : uint8_t {
    CMD_SELECT_PROCESS = 1, // argument 0: copy (out = in), 1: negate (out = -in)
    CMD_REPORT_PIN = 2,     // REPORT_PIN, REPORT_PIN_STATUS and REPORT_PIN_BUFFER for pin arg
    CMD_GET_VALUE = 3,      // REPORT_VALUE with getValue() of pin arg
    CMD_MIDI_PAST = 4,      // sends 0x90 arg 100 on "MIDI Out" one sample before the clock
    CMD_MIDI_AHEAD = 5,     // sends 0x90 arg 100 on "MIDI Out" arg samples after the clock
    CMD_DEFERRED_ENTRY = 6, // REPORT_DEFERRED_ENTRY
    CMD_PROCESS_REF = 7,    // REPORT_PROCESS_REF
    CMD_VERBOSE = 8,        // argument 1: every process call sends REPORT_PROCESS
    CMD_SLEEP = 9,          // the next process call sends HOST_SLEEP
};

// Private host opcodes of the reports.
enum Report : int32_t {
    REPORT_STATUS_CHANGED = 900, // onPinStatusChanged: index = pin, value = its status then
    REPORT_PIN = 901,            // index = pin, value = data type (-1: no pin), pointer = variable
    REPORT_PIN_STATUS = 902,     // index = pin, value = its status now
    REPORT_PIN_BUFFER = 903,     // sample pin: index = pin, pointer = the buffer its variable holds
    REPORT_VALUE = 904,          // index = pin, extra = getValue()
    REPORT_DEFERRED_ENTRY = 905, // pointer = entry of the module's deferred call
    REPORT_DEFERRED_CALLED = 906,
    REPORT_PROCESS_REF = 907,    // pointer = address of the current process-function reference
    REPORT_PROCESS = 908,        // index = buffer offset, value = frames, pointer = SampleClock,
                                 // extra = the input sample at the offset
    REPORT_MIDI = 909,           // a message that is no command: index = 16-bit value,
                                 // value = message, pointer = its clock
    REPORT_OPEN = 910,           // value = block size, extra = sample rate, as open saw them
    REPORT_NOTIFY_8 = 911,       // slot 14
    REPORT_NOTIFY_8_INDEX = 912, // slot 15: index
    REPORT_CALL_12 = 913,        // slot 17: value, index, pointer
    REPORT_CLOSE = 914,          // close()
    REPORT_DESTROYED = 915,      // the destructor
};

} // namespace testplugin2
