// Basic types shared by every interface of the newer plug-in ABI: the calling convention, interface
// identifiers, status codes, pin datatype codes and the timed event record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Every interface method and MP_GetFactory use the COM convention on 32-bit Windows.
#if defined(_WIN32) && !defined(_WIN64)
#define MP_STDCALL __stdcall
#else
#define MP_STDCALL
#endif

namespace mp {

// A 16-byte interface identifier, laid out as the host writes it (little-endian groups).
struct MpGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(MpGuid) == 16);

// Hosts compare all 16 bytes.
inline bool sameGuid(const MpGuid& a, const MpGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Results of every interface operation except AddRef/Release.
enum : int32_t {
    STATUS_OK = 0,
    STATUS_FAILED = -1,      // an exception or failure inside the operation
    STATUS_UNSUPPORTED = -2, // unknown interface id, module id or kind
};

// Module kinds passed to IMpFactory::CreateModule.
enum : int32_t {
    MP_KIND_PROCESSING = 0,
    MP_KIND_GUI = 1,
};

// Pin datatype codes.
enum : int32_t {
    PDT_ENUM = 0,
    PDT_TEXT = 1,
    PDT_BOOL = 4,
    PDT_AUDIO = 5,
    PDT_FLOAT = 6,
    PDT_INT = 8,
};

// Event type codes of MpEventRecord::type.
enum : int32_t {
    EVT_PIN_SET = 100,
    EVT_STREAM_START = 101,
    EVT_STREAM_STOP = 102,
    EVT_PIN_OTHER = 103,
    EVT_START = 104,
};

// One timed event of the list the host passes to IMpPlugin::ProcessBlock.
// 32 bytes on 32-bit targets; the two pointers widen on 64-bit targets.
struct MpEventRecord {
    int32_t time;          // sample position relative to the start of the block
    int32_t type;          // EVT_*
    int32_t pinId;         // addressed pin (types 100..103)
    int32_t size;          // number of value bytes (type 100)
    uint8_t inlineData[8]; // the value bytes when dataPtr is null
    const void* dataPtr;   // the value bytes, or null
    MpEventRecord* next;   // next record, null at the end of the list
};
static_assert(offsetof(MpEventRecord, time) == 0);
static_assert(offsetof(MpEventRecord, type) == 4);
static_assert(offsetof(MpEventRecord, pinId) == 8);
static_assert(offsetof(MpEventRecord, size) == 12);
static_assert(offsetof(MpEventRecord, inlineData) == 16);
static_assert(offsetof(MpEventRecord, dataPtr) == 24);
// Checked on every 32-bit build (the 32-bit Linux build too), not only on 32-bit Windows.
static_assert(sizeof(void*) != 4 || offsetof(MpEventRecord, next) == 28);
static_assert(sizeof(void*) != 4 || sizeof(MpEventRecord) == 32);

} // namespace mp
