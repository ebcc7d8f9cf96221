/*
 * Ties one pin of an older-interface module to its value storage and passes the pin's requests to
 * the host through the module's callHost. setup must run first: it records the module, index and
 * data type, resets the status, and points the pin at the module's variable or at a slot of its
 * own union. Every later call uses the module pointer that setup stored. getValue reads a
 * DT_FSAMPLE pin's host buffer at the distance between the module's sample clock and the buffer's
 * clock.
 */
#include "sdk2/SEPin.h"

#include "sdk2/FailedCheck.h"
#include "sdk2/SEModule_base.h"

namespace sdk2 {

namespace {
constexpr const char* kSource = "SEPin";
}

void SEPin::setup(SEModule_base* module, int32_t index, int32_t datatype, void* variable) {
    m_module = module;
    index_ = index;
    m_datatype = datatype;
    status_ = PIN_STEADY;
    // Cleared on every setup, so a reused pin never keeps a value from its earlier data type.
    ownStorage_ = OwnStorage{};
    if (variable != nullptr) {
        variable_ = variable;
        return;
    }
    switch (datatype) {
    case DT_LIST16:
        ownStorage_.list16 = 0;
        variable_ = &ownStorage_.list16;
        break;
    case DT_BOOL8:
        ownStorage_.bool8 = 0;
        variable_ = &ownStorage_.bool8;
        break;
    case DT_FSAMPLE:
        // The slot holds the buffer's address and variable_ points at the slot, so getValue
        // follows two pointers to reach a sample.
        ownStorage_.pointer = reinterpret_cast<void*>(module->callHost(HOST_GET_PIN_BUFFER, index));
        variable_ = &ownStorage_.pointer;
        break;
    case DT_FLOAT32:
        ownStorage_.float32 = 0.0f;
        variable_ = &ownStorage_.float32;
        break;
    case DT_POINTER:
        ownStorage_.pointer = nullptr;
        variable_ = &ownStorage_.pointer;
        break;
    default:
        // Any data type not listed, a MIDI stream among them, gets no variable, and
        // getVariableAddress returns null.
        variable_ = nullptr;
        break;
    }
}

void SEPin::transmitStatus(uint32_t sampleClock, int32_t status) {
    // The sample clock travels as an integer inside the pointer argument.
    m_module->callHost(HOST_SET_PIN_STATUS, index_, status,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleClock)));
}

bool SEPin::isConnected() {
    return m_module->callHost(HOST_IS_PIN_CONNECTED, index_) != 0;
}

float SEPin::getValue() {
    if (!check(m_datatype == DT_FSAMPLE, "m_datatype == DT_FSAMPLE", kSource)) {
        return 0.0f;
    }
    const float* buffer = variable_ ? *static_cast<float* const*>(variable_) : nullptr;
    if (buffer == nullptr) {
        return 0.0f; // the host has not given this pin a buffer
    }
    // The host sees the sample clock asked first, then the buffer's clock.
    const uint32_t now = m_module->SampleClock();
    const uint32_t bufferStart =
        static_cast<uint32_t>(m_module->callHost(HOST_GET_BUFFER_CLOCK, index_));
    // With SampleClock() 1000 and a buffer clock of 992, this reads buffer[8].
    return buffer[now - bufferStart];
}

void SEPin::sendMidi(uint32_t sampleClock, int32_t message) {
    // The message is sent whether or not the check passes.
    check(sampleClock >= m_module->SampleClock(), "sampleclock >= m_module->SampleClock()",
          kSource);
    m_module->callHost(HOST_SEND_MIDI, index_, message,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleClock)));
}

} // namespace sdk2
