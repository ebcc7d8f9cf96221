// The records of the older plug-in interface: the module description filled by
// getModuleProperties, and the records through which the host drives a processing instance
// (ModuleRecord) or a GUI instance (GuiRecord). Plain structs of fixed-width fields; every field is
// 32 bits on 32-bit builds, where the sizes and offsets below are checked. On 64-bit builds the
// pointer-sized fields widen; the first two words of both instance records stay 32 bits.
#pragma once

#include "sdk2/Abi.h"

#include <cstddef>
#include <cstdint>

namespace sdk2 {

// Filled by getModuleProperties(0, record). The record belongs to the host; the library writes
// the three texts and the version and leaves the two host-owned fields as they were. The texts are
// the library's static constants (zero-terminated 8-bit text; the about text separates its lines
// with a line feed) and stay valid for the life of the library.
struct ModuleProperties {
    const char* name;    // offset 0
    const char* id;      // offset 4: the identifier under which patches store the module
    const char* about;   // offset 8
    intptr_t hostOwned1; // offset 12: host-owned, never written by the library
    intptr_t hostOwned2; // offset 16: host-owned, never written by the library
    int32_t version;     // offset 20: SDK2_INTERFACE_VERSION
};

// First word of a ModuleRecord.
inline constexpr int32_t MODULE_RECORD_MAGIC = 0x5345507B;
// First word of a GuiRecord.
inline constexpr int32_t GUI_RECORD_MAGIC = 0x5345504D;

// Lies inside each processing instance; makeModule returns its address and the host keeps only
// that address. Valid until the host sends DISPATCH_CLOSE.
struct ModuleRecord {
    int32_t magic;       // offset 0: MODULE_RECORD_MAGIC
    int32_t one;         // offset 4: 1
    intptr_t hostHandle; // offset 8: the value the host gave makeModule
    void* object;        // offset 12: the module object, first argument of process/event
    intptr_t zero16;     // offset 16: 0
    ModuleDispatcherEntry dispatcher; // offset 20
    ProcessEntry process;             // offset 24: the current process function; the module sends
                                      //            HOST_PROCESS_ENTRY_CHANGED after changing it
    EventEntry event;                 // offset 28
    intptr_t zero32[4];               // offsets 32..47: 0
};

// Lies inside each GUI instance; makeModule returns its address.
struct GuiRecord {
    int32_t magic;                 // offset 0: GUI_RECORD_MAGIC
    int32_t one;                   // offset 4: 1
    GuiDispatcherEntry dispatcher; // offset 8
    intptr_t hostHandle;           // offset 12: the value the host gave makeModule
    void* object;                  // offset 16: the GUI object
    intptr_t zero20[5];            // offsets 20..39: 0
};

// The three-word reference to a module's current process function: the entry's code address,
// then two words that are 0 for every function used here.
struct ProcessFunctionRef {
    ProcessEntry code;
    intptr_t word1;
    intptr_t word2;
};

// The library-wide record returned by DISPATCH_PROCESS_FUNCTION_RECORD (opcode 13):
// {1, 12, address of the caller's ProcessFunctionRef, 0}. Each call overwrites it.
struct ProcessFunctionRecord {
    int32_t one;
    int32_t referenceSize; // 12: the size of a ProcessFunctionRef on 32-bit builds
    ProcessFunctionRef* reference;
    int32_t zero;
};

static_assert(offsetof(ModuleRecord, magic) == 0 && offsetof(ModuleRecord, one) == 4);
static_assert(offsetof(GuiRecord, magic) == 0 && offsetof(GuiRecord, one) == 4);

static_assert(!SDK2_32BIT || sizeof(ModuleProperties) == 24);
static_assert(offsetof(ModuleProperties, name) == 0);
static_assert(!SDK2_32BIT || offsetof(ModuleProperties, id) == 4);
static_assert(!SDK2_32BIT || offsetof(ModuleProperties, about) == 8);
static_assert(!SDK2_32BIT || offsetof(ModuleProperties, hostOwned1) == 12);
static_assert(!SDK2_32BIT || offsetof(ModuleProperties, hostOwned2) == 16);
static_assert(!SDK2_32BIT || offsetof(ModuleProperties, version) == 20);

static_assert(!SDK2_32BIT || sizeof(ModuleRecord) == 48);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, hostHandle) == 8);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, object) == 12);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, zero16) == 16);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, dispatcher) == 20);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, process) == 24);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, event) == 28);
static_assert(!SDK2_32BIT || offsetof(ModuleRecord, zero32) == 32);

static_assert(!SDK2_32BIT || sizeof(GuiRecord) == 40);
static_assert(!SDK2_32BIT || offsetof(GuiRecord, dispatcher) == 8);
static_assert(!SDK2_32BIT || offsetof(GuiRecord, hostHandle) == 12);
static_assert(!SDK2_32BIT || offsetof(GuiRecord, object) == 16);
static_assert(!SDK2_32BIT || offsetof(GuiRecord, zero20) == 20);

static_assert(!SDK2_32BIT || sizeof(ProcessFunctionRef) == 12);
static_assert(!SDK2_32BIT || sizeof(ProcessFunctionRecord) == 16);
static_assert(offsetof(ProcessFunctionRecord, referenceSize) == 4);
static_assert(!SDK2_32BIT || offsetof(ProcessFunctionRecord, reference) == 8);
static_assert(!SDK2_32BIT || offsetof(ProcessFunctionRecord, zero) == 12);

} // namespace sdk2
