// Opcodes of the older plug-in interface, in both directions.
#pragma once

#include <cstdint>

namespace sdk2 {

// Host to processing module, through ModuleRecord::dispatcher (arguments index, value, pointer,
// extra). Opcodes 4, 5, 9, 11 and 14 and above do nothing and return 0.
enum DispatchOpcode : int32_t {
    DISPATCH_OPEN = 0,               // open(): allocates the pins; result 0
    DISPATCH_CLOSE = 1,              // close(), then the instance destroys itself; result 1
    DISPATCH_SET_SAMPLE_RATE = 2,    // the sample rate is the extra argument (a float); result 0
    DISPATCH_SET_BLOCK_SIZE = 3,     // the block size is the value argument; result 0
    DISPATCH_GET_PIN_PROPERTIES = 6, // index = description index, pointer = SEPinProperties*;
                                     // result 1 when the module describes that index, else 0
    // The interface gives 7 to 12 no meaning beyond what the module does with them; plughost
    // never sends them (the framework tests do), so they are named by number.
    DISPATCH_UNSUPPORTED_7 = 7,   // reported as a failed check; result 0
    DISPATCH_NOTIFY_8 = 8,        // module slots 14, then 15 with index when index > 0; result 0
    DISPATCH_UNSUPPORTED_10 = 10, // reported as a failed check; result 0
    DISPATCH_CALL_12 = 12,        // module slot 17 with (value, index, pointer); result 0
    DISPATCH_PROCESS_FUNCTION_RECORD = 13, // result: address of the library-wide
                                           // ProcessFunctionRecord, filled for the caller
};

// Processing module to host, through the host callback (record, opcode, index, value, pointer,
// extra). The extra argument is 0 in every call the modules make.
enum HostOpcode : int32_t {
    HOST_SET_PIN_STATUS = 0,   // index = output pin, value = PIN_CHANGED_ONCE or PIN_STREAMING,
                               // pointer = the sample clock at which it applies
    HOST_IS_PIN_CONNECTED = 1, // index = pin; result non-zero when connected
    HOST_GET_SAMPLE_CLOCK = 3, // result: the current sample clock (unsigned 32 bits)
    HOST_SEND_MIDI = 4,        // index = pin, value = packed message, pointer = sample clock
    HOST_GET_PIN_BUFFER = 7,   // index = sample pin; result: its buffer's address
    HOST_GET_BUFFER_CLOCK = 8, // index = pin; result: clock of the first sample in its buffer
    HOST_SLEEP = 10,           // the module's outputs are steady; it may be put to sleep
    HOST_GET_PIN_COUNT = 14,   // result: number of pins of this instance (0 or more)
    HOST_PROCESS_ENTRY_CHANGED = 22, // ModuleRecord::process has changed
};

// Host to GUI object, through GuiRecord::dispatcher. 0 to 12 reach a slot of SEGUI_base; opcode 1
// then destroys the object (result 1); opcode 10 returns slot 10's 8-bit result; every other call
// returns 0 and opcodes above 12 do nothing. Only open and close have a stated meaning; plughost
// sends close alone (listing GUI ids), the framework tests send them all.
enum GuiOpcode : int32_t {
    GUI_OPEN = 0,  // slot 2 with (index == 1)
    GUI_CLOSE = 1, // slot 3, then the object destroys itself
    GUI_OPCODE_2 = 2,
    GUI_OPCODE_3 = 3,
    GUI_OPCODE_4 = 4,
    GUI_OPCODE_5 = 5,
    GUI_OPCODE_6 = 6,
    GUI_OPCODE_7 = 7,
    GUI_OPCODE_8 = 8,
    GUI_OPCODE_9 = 9,
    GUI_OPCODE_10 = 10,
    GUI_OPCODE_11 = 11,
    GUI_OPCODE_12 = 12,
};

} // namespace sdk2
