// Base class of the GUI side of an older-interface module. The host creates it through makeModule
// (type 2) and talks to it only through its GuiRecord's dispatcher; every operation does nothing
// by default. [UI thread]
#pragma once

#include "sdk2/Abi.h"
#include "sdk2/Opcodes.h"
#include "sdk2/Records.h"

#include <cstdint>

namespace sdk2 {

// The {index, value} pair GUI opcodes 3, 4 and 5 pass on by value.
struct GuiIndexValue {
    int32_t index;
    int32_t value;
};

class SEGUI_base;

// The pair whose address GUI opcode 7 passes on.
struct GuiIndexObject {
    int32_t index;
    SEGUI_base* object;
};

class SEGUI_base {
public:
    // Stores the callback and fills the record (magic, 1, dispatcher, hostHandle, this object).
    SEGUI_base(HostCallback callback, intptr_t hostHandle);
    SEGUI_base(const SEGUI_base&) = delete;
    SEGUI_base& operator=(const SEGUI_base&) = delete;

    // The virtual operations in slot order, each with the GUI opcode that calls it. Only opcodes
    // 0 (open) and 1 (close) have a meaning the interface states; the others are named by their
    // opcode. plughost sends only opcode 1 (after makeModule, to list the GUI ids); the framework
    // tests (tests/sdk2) send every opcode, to check which slot each one reaches.
    virtual ~SEGUI_base(); // slot 0: opcode 1
    virtual intptr_t dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                              float extra);                                  // slot 1: every opcode
    virtual void guiOpen(bool indexIsOne);                                   // slot 2: opcode 0
    virtual void guiClose();                                                 // slot 3: opcode 1
    virtual void guiOpcode2(int32_t index, void* pointer);                   // slot 4: opcode 2
    virtual void guiOpcode3(void* pointer, float extra, GuiIndexValue pair); // slot 5: opcode 3
    virtual void guiOpcode4(void* pointer, float extra, GuiIndexValue pair); // slot 6: opcode 4
    virtual void guiOpcode5(void* pointer, float extra, GuiIndexValue pair); // slot 7: opcode 5
    virtual void guiOpcode8(void* pointer);                                  // slot 8: opcode 8
    virtual void guiOpcode9(void* pointer);                                  // slot 9: opcode 9
    virtual uint8_t guiOpcode10();                                        // slot 10: opcode 10, 0
    virtual void guiOpcode11(int32_t index);                              // slot 11: opcode 11
    virtual void guiOpcode12(int32_t index);                              // slot 12: opcode 12
    virtual void guiOpcode6(int32_t value, int32_t index, void* pointer); // slot 13: opcode 6
    virtual void guiOpcode7(GuiIndexObject* pair);                        // slot 14: opcode 7

    // The record makeModule hands to the host.
    GuiRecord* record() { return &record_; }
    HostCallback hostCallback() const { return callback_; }

private:
    static intptr_t SDK2_CDECL dispatcherEntry(GuiRecord* record, int32_t opcode, int32_t index,
                                               int32_t value, void* pointer, float extra);

    [[maybe_unused]] int32_t unset_; // one word the interface keeps and never sets
    HostCallback callback_;          // kept; no operation here calls the host
    GuiRecord record_;
};

} // namespace sdk2
