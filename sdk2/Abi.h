// Calling convention, export marking and the function types through which host and module reach
// each other in the older plug-in interface. Every record and entry point of this interface is
// declared with these types; host and plug-ins share them.
#pragma once

#include <cstdint>

// The two exports, the host callback and every entry in the records use the plain C convention
// (the caller removes the arguments) on 32-bit Windows; elsewhere the platform default is the same.
#if defined(_WIN32) && !defined(_WIN64)
#define SDK2_CDECL __cdecl
#else
#define SDK2_CDECL
#endif

// Marks the library's two exports. Everything else stays hidden (hidden visibility + version
// script on ELF, no dllexport on Windows).
#if defined(_WIN32)
#define SDK2_EXPORT extern "C" __declspec(dllexport)
#else
#define SDK2_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace sdk2 {

struct ModuleProperties;
struct ModuleRecord;
struct GuiRecord;
struct HostEvent;

// The host callback handed to makeModule and kept by every instance. Arguments: the calling
// module's record (ModuleRecord* or GuiRecord*), the opcode (HostOpcode), an index, a value, a
// pointer and an extra 32-bit float. The result is 32 bits on 32-bit builds; it widens with the
// pointers on 64-bit builds because some opcodes return addresses (buffers).
using HostCallback = intptr_t(SDK2_CDECL*)(void* record, int32_t opcode, int32_t index,
                                           int32_t value, void* pointer, float extra);

// ModuleRecord offset 20: the host calls the module's dispatcher through it (DispatchOpcode).
using ModuleDispatcherEntry = intptr_t(SDK2_CDECL*)(ModuleRecord* record, int32_t opcode,
                                                    int32_t index, int32_t value, void* pointer,
                                                    float extra);

// ModuleRecord offset 24: the current process function. The host passes the object address from
// ModuleRecord offset 12, the position of the first sample inside every pin buffer and the number
// of samples (at least 1).
using ProcessEntry = void(SDK2_CDECL*)(void* object, int32_t bufferOffset, int32_t sampleFrames);

// ModuleRecord offset 28: the host delivers one timed event (HostEvent) to the module.
using EventEntry = int32_t(SDK2_CDECL*)(void* object, HostEvent* event);

// GuiRecord offset 8: the host calls the GUI object's dispatcher through it (GuiOpcode).
using GuiDispatcherEntry = intptr_t(SDK2_CDECL*)(GuiRecord* record, int32_t opcode, int32_t index,
                                                 int32_t value, void* pointer, float extra);

// A deferred call (event type EVENT_DEFERRED_CALL): the event's third value is one of these; the
// module calls it with its own object address. Modules obtain one per member function from
// SEModule_base::deferredEntry<&Module::function>().
using DeferredEntry = void(SDK2_CDECL*)(void* object);

// The two exports of an older-interface library.
// getModuleProperties: index 0 fills the record and returns 1; any other index returns 0.
using GetModulePropertiesFunction = int32_t(SDK2_CDECL*)(int32_t index,
                                                         ModuleProperties* properties);
// makeModule: index 0 with type 1 (processing) returns the new instance's ModuleRecord*, with
// type 2 (GUI) its GuiRecord*; anything else returns null.
using MakeModuleFunction = void*(SDK2_CDECL*)(int32_t index, int32_t type, HostCallback callback,
                                              intptr_t hostHandle);

// makeModule types.
enum : int32_t {
    MODULE_TYPE_PROCESSING = 1,
    MODULE_TYPE_GUI = 2,
};

// The interface version written into ModuleProperties.
inline constexpr int32_t SDK2_INTERFACE_VERSION = 2240;

// True on builds whose pointers are 32 bits wide: the record layouts are checked byte for byte
// there.
inline constexpr bool SDK2_32BIT = sizeof(void*) == 4;

} // namespace sdk2
