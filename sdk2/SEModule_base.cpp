/*
 * Turns the host's calls on a processing instance into virtual operations. dispatcherEntry finds
 * the object through the record, and eventEntry receives the object's address directly. open sizes
 * m_pins from the host's pin count and sets up each pin from getPinProperties.
 * setProcessFunctionRef keeps record_.process in step with processFunction_, and
 * processFunctionRecord is the one piece of state shared by every instance in the library.
 */
#include "sdk2/SEModule_base.h"

#include "sdk2/FailedCheck.h"

#include <cstring>
#include <new>

namespace sdk2 {

namespace {
// Source name given with every failed check reported here.
constexpr const char* kSource = "SEModule_base";

// The record DISPATCH_PROCESS_FUNCTION_RECORD returns; shared by every instance of the library and
// overwritten by each call.
ProcessFunctionRecord processFunctionRecord{};
} // namespace

SEModule_base::SEModule_base(HostCallback callback, intptr_t hostHandle)
    : callback_(callback), record_{}, processFunction_{&doNothing, 0, 0} {
    record_.magic = MODULE_RECORD_MAGIC;
    record_.one = 1;
    record_.hostHandle = hostHandle;
    record_.object = this;
    record_.dispatcher = &dispatcherEntry;
    // The record's entry starts equal to processFunction_.code, so setProcessFunctionRef compares
    // against the entry the host actually holds.
    record_.process = processFunction_.code;
    record_.event = &eventEntry;
}

SEModule_base::~SEModule_base() {
    // m_pins is null until open allocates it, and delete[] of null does nothing.
    delete[] m_pins;
}

void SEModule_base::onPinStatusChanged(SEPin*) {}

int32_t SEModule_base::handleEvent(HostEvent* event) {
    if (event == nullptr) {
        return 0;
    }
    // A mismatch is only reported, and the event is still handled.
    check(event->time_stamp == SampleClock(), "e->time_stamp == SampleClock()", kSource);
    switch (event->eventType) {
    case EVENT_PIN_STATUS:
        handlePinStatus(*event);
        break;
    case EVENT_MIDI:
        // Keeps only the low 16 bits and reads them as signed: an intValue2 of 0x1FFFF becomes
        // 0xFFFF, which is -1.
        onMidiMessage(event->time_stamp, event->intValue1,
                      static_cast<int16_t>(event->intValue2 & 0xFFFF));
        break;
    case EVENT_DEFERRED_CALL:
        // value3 holds the address of a DeferredEntry, and 0 skips the call.
        if (event->value3 != 0) {
            reinterpret_cast<DeferredEntry>(event->value3)(this);
        }
        break;
    default:
        break;
    }
    return 0;
}

void SEModule_base::handlePinStatus(const HostEvent& event) {
    // value3 carries the pin index; getPin reports an index that is out of range and returns null
    // for it.
    SEPin* pin = getPin(static_cast<int32_t>(event.value3));
    if (pin == nullptr) {
        return; // reported by getPin; no pin to tell the module about
    }
    pin->setStatus(event.intValue1);
    onPinStatusChanged(pin);
    // The module sees PIN_CHANGED_ONCE during its call, and the pin reads as steady afterward.
    if (pin->getStatus() == PIN_CHANGED_ONCE) {
        pin->setStatus(PIN_STEADY);
    }
}

intptr_t SEModule_base::dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float extra) {
    switch (opcode) {
    case DISPATCH_OPEN:
        open();
        return 0;
    case DISPATCH_CLOSE:
        close();
        delete this;
        return 1;
    case DISPATCH_SET_SAMPLE_RATE:
        setSampleRate(extra);
        return 0;
    case DISPATCH_SET_BLOCK_SIZE:
        setBlockSize(value);
        return 0;
    case DISPATCH_GET_PIN_PROPERTIES: {
        if (pointer == nullptr) {
            return 0; // nowhere to describe the pin
        }
        auto* properties = static_cast<SEPinProperties*>(pointer);
        const bool described = getPinProperties(index, properties);
        // Checks whatever the record holds, even when nothing was described.
        checkDescriptionRule(*properties);
        return described ? 1 : 0;
    }
    case DISPATCH_UNSUPPORTED_7:
    case DISPATCH_UNSUPPORTED_10:
        // The condition "false" always fails, so every use of these opcodes is reported.
        reportFailedCheck("false", kSource);
        return 0;
    case DISPATCH_NOTIFY_8:
        onNotify8();
        if (index > 0) {
            onNotify8Index(index);
        }
        return 0;
    case DISPATCH_CALL_12:
        onCall12(value, index, pointer);
        return 0;
    case DISPATCH_PROCESS_FUNCTION_RECORD:
        // Each call overwrites the shared record, so an address returned earlier now points at
        // this instance's reference.
        processFunctionRecord = ProcessFunctionRecord{1, 12, &processFunction_, 0};
        return reinterpret_cast<intptr_t>(&processFunctionRecord);
    default:
        return 0;
    }
}

void SEModule_base::checkDescriptionRule(const SEPinProperties& p) {
    check(
        (p.flags & IO_PATCH_STORE) == 0 || (p.flags & IO_PRIVATE) != 0 || p.direction == DR_OUT ||
            (p.flags & IO_UI_COMMUNICATION) != 0,
        "(((SEPinProperties*)ptr)->flags & IO_PATCH_STORE) == 0 || (((SEPinProperties*)ptr)->flags "
        "& IO_PRIVATE) != 0 || ((SEPinProperties*)ptr)->direction == DR_OUT || ( ( "
        "(SEPinProperties*)ptr)->flags & IO_UI_COMMUNICATION) != 0",
        kSource);
}

void SEModule_base::open() {
    const auto reported = static_cast<int32_t>(callHost(HOST_GET_PIN_COUNT));
    // A second open keeps the pins it already has.
    if (reported <= 0 || m_pins != nullptr) {
        return; // no pins, or already set up by an earlier open
    }
    m_pins = new (std::nothrow) SEPin[static_cast<size_t>(reported)];
    // When allocation fails, pinCount_ stays 0 and getPin reports every index.
    if (m_pins == nullptr) {
        return;
    }
    pinCount_ = reported;

    // i counts the SEPins set up, and j is the description index. GUI-only descriptions advance j
    // without advancing i. For example, with descriptions input, GUI-only and output and a host
    // count of 2, pins 0 and 1 take descriptions 0 and 2.
    int32_t i = 0;
    int32_t j = 0;
    for (; i < pinCount_; ++j) {
        SEPinProperties p{};
        if (!getPinProperties(j, &p)) {
            break;
        }
        if (describesProcessingPin(p.flags)) {
            m_pins[i].setup(this, i, p.datatype, p.variable);
            ++i;
        }
    }
    // The code stops here when every pin is set up, or when no description exists at all (j == 0).
    if (i >= pinCount_ || j == 0) {
        return;
    }
    // Pins beyond the descriptions repeat the last described one when it says so.
    SEPinProperties last{};
    // j - 1 is the last description read successfully. For example, with a host count of 5 and
    // descriptions 0 to 2, pins 3 and 4 copy description 2's datatype only if it carries
    // IO_DUPLICATE_LAST; otherwise they are left as constructed.
    if (getPinProperties(j - 1, &last) && describesProcessingPin(last.flags) &&
        (last.flags & IO_DUPLICATE_LAST) != 0) {
        for (; i < pinCount_; ++i) {
            // A null variable means each extra pin keeps its own value.
            m_pins[i].setup(this, i, last.datatype, nullptr);
        }
    }
}

void SEModule_base::close() {}
void SEModule_base::reserved6() {}
void SEModule_base::setSampleRate(float sampleRate) {
    sampleRate_ = sampleRate;
}
void SEModule_base::setBlockSize(int32_t blockSize) {
    blockSize_ = blockSize;
}
float SEModule_base::getSampleRate() {
    return sampleRate_;
}
int32_t SEModule_base::getBlockSize() {
    return blockSize_;
}
bool SEModule_base::getPinProperties(int32_t, SEPinProperties*) {
    return false;
}
int32_t SEModule_base::reserved12() {
    return 0;
}
int32_t SEModule_base::reserved13() {
    return 0;
}
void SEModule_base::onNotify8() {}
void SEModule_base::onNotify8Index(int32_t) {}
void SEModule_base::onMidiMessage(uint32_t, int32_t, int16_t) {}
void SEModule_base::onCall12(int32_t, int32_t, void*) {}

intptr_t SEModule_base::callHost(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float extra) {
    // With no callback the result is 0, so SampleClock reads 0 and open finds no pins.
    if (callback_ == nullptr) {
        return 0;
    }
    return callback_(&record_, opcode, index, value, pointer, extra);
}

uint32_t SEModule_base::SampleClock() {
    return static_cast<uint32_t>(callHost(HOST_GET_SAMPLE_CLOCK));
}

SEPin* SEModule_base::getPin(int32_t index) {
    // check returns its condition, so a failed check also returns null.
    if (!check(m_pins != nullptr, "m_pins != 0", kSource)) {
        return nullptr;
    }
    if (!check(index >= 0 && index < pinCount_, "index >= 0 && index < pin count", kSource)) {
        return nullptr;
    }
    return &m_pins[index];
}

void SEModule_base::setProcessFunctionRef(const ProcessFunctionRef& function) {
    // If all three words are equal, nothing changes and the host is not called.
    if (function.code == processFunction_.code && function.word1 == processFunction_.word1 &&
        function.word2 == processFunction_.word2) {
        return;
    }
    processFunction_ = function;
    // The record is updated before the host is told, so the host reads the new entry.
    record_.process = function.code;
    callHost(HOST_PROCESS_ENTRY_CHANGED);
}

// The default process function, which ignores its block.
void SDK2_CDECL SEModule_base::doNothing(void*, int32_t, int32_t) {}

intptr_t SDK2_CDECL SEModule_base::dispatcherEntry(ModuleRecord* record, int32_t opcode,
                                                   int32_t index, int32_t value, void* pointer,
                                                   float extra) {
    // A null record, or a record with no object, returns 0.
    if (record == nullptr || record->object == nullptr) {
        return 0;
    }
    return static_cast<SEModule_base*>(record->object)
        ->dispatch(opcode, index, value, pointer, extra);
}

int32_t SDK2_CDECL SEModule_base::eventEntry(void* object, HostEvent* event) {
    // A null event is left to handleEvent, which returns 0 for it.
    if (object == nullptr) {
        return 0;
    }
    return static_cast<SEModule_base*>(object)->handleEvent(event);
}

} // namespace sdk2
