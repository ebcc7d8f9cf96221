/*
 * Turns the host's calls on a GUI instance into virtual operations. The host holds only the
 * GuiRecord, so dispatcherEntry gets the object back from the record's object field and passes the
 * call to dispatch. dispatch then maps each opcode to one slot and sets the result.
 */
#include "sdk2/SEGUI_base.h"

namespace sdk2 {

// record_{} zeroes every field first, so the reserved words stay 0 and only the five listed fields
// are set.
SEGUI_base::SEGUI_base(HostCallback callback, intptr_t hostHandle)
    : callback_(callback), record_{} {
    record_.magic = GUI_RECORD_MAGIC;
    record_.one = 1;
    record_.dispatcher = &dispatcherEntry;
    record_.hostHandle = hostHandle;
    record_.object = this;
}

SEGUI_base::~SEGUI_base() = default;

intptr_t SEGUI_base::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                              float extra) {
    switch (opcode) {
    case GUI_OPEN:
        guiOpen(index == 1);
        return 0;
    case GUI_CLOSE:
        guiClose();
        // The object is gone after this line, so the return that follows must not touch any
        // member.
        delete this;
        return 1;
    case GUI_OPCODE_2:
        guiOpcode2(index, pointer);
        return 0;
    case GUI_OPCODE_3:
        guiOpcode3(pointer, extra, GuiIndexValue{index, value});
        return 0;
    case GUI_OPCODE_4:
        guiOpcode4(pointer, extra, GuiIndexValue{index, value});
        return 0;
    case GUI_OPCODE_5:
        guiOpcode5(pointer, extra, GuiIndexValue{index, value});
        return 0;
    case GUI_OPCODE_6:
        guiOpcode6(value, index, pointer);
        return 0;
    case GUI_OPCODE_7: {
        // The pair exists on the stack only for the duration of the call, so slot 14 must not keep
        // its address after it returns.
        GuiIndexObject pair{index, this};
        guiOpcode7(&pair);
        return 0;
    }
    case GUI_OPCODE_8:
        guiOpcode8(pointer);
        return 0;
    case GUI_OPCODE_9:
        guiOpcode9(pointer);
        return 0;
    case GUI_OPCODE_10:
        // The 8-bit result is widened without a sign, so a slot returning 255 gives the host 255,
        // not -1.
        return static_cast<intptr_t>(guiOpcode10());
    case GUI_OPCODE_11:
        guiOpcode11(index);
        return 0;
    case GUI_OPCODE_12:
        guiOpcode12(index);
        return 0;
    default:
        return 0;
    }
}

void SEGUI_base::guiOpen(bool) {}
void SEGUI_base::guiClose() {}
void SEGUI_base::guiOpcode2(int32_t, void*) {}
void SEGUI_base::guiOpcode3(void*, float, GuiIndexValue) {}
void SEGUI_base::guiOpcode4(void*, float, GuiIndexValue) {}
void SEGUI_base::guiOpcode5(void*, float, GuiIndexValue) {}
void SEGUI_base::guiOpcode8(void*) {}
void SEGUI_base::guiOpcode9(void*) {}
uint8_t SEGUI_base::guiOpcode10() {
    return 0;
}
void SEGUI_base::guiOpcode11(int32_t) {}
void SEGUI_base::guiOpcode12(int32_t) {}
void SEGUI_base::guiOpcode6(int32_t, int32_t, void*) {}
void SEGUI_base::guiOpcode7(GuiIndexObject*) {}

intptr_t SDK2_CDECL SEGUI_base::dispatcherEntry(GuiRecord* record, int32_t opcode, int32_t index,
                                                int32_t value, void* pointer, float extra) {
    // A null record, or a record with no object, returns 0 without any call.
    if (record == nullptr || record->object == nullptr) {
        return 0;
    }
    return static_cast<SEGUI_base*>(record->object)->dispatch(opcode, index, value, pointer, extra);
}

} // namespace sdk2
