#include "sdk2/SEPin.h"

#include "sdk2/FailedCheck.h"
#include "sdk2/SEModule_base.h"

namespace sdk2 {

namespace {
constexpr const char* kSource = "SEPin";
}

void SEPin::setup(SEModule_base* module, int32_t index, int32_t datatype, void* variable) {
    m_module = module;
    m_index = index;
    m_datatype = datatype;
    m_status = PIN_STEADY;
    m_ownStorage = OwnStorage{};
    if (variable != nullptr) {
        m_variable = variable;
        return;
    }
    switch (datatype) {
    case DT_LIST16:
        m_ownStorage.list16 = 0;
        m_variable = &m_ownStorage.list16;
        break;
    case DT_BOOL8:
        m_ownStorage.bool8 = 0;
        m_variable = &m_ownStorage.bool8;
        break;
    case DT_FSAMPLE:
        m_ownStorage.pointer =
            reinterpret_cast<void*>(module->callHost(HOST_GET_PIN_BUFFER, index));
        m_variable = &m_ownStorage.pointer;
        break;
    case DT_FLOAT32:
        m_ownStorage.float32 = 0.0f;
        m_variable = &m_ownStorage.float32;
        break;
    case DT_POINTER:
        m_ownStorage.pointer = nullptr;
        m_variable = &m_ownStorage.pointer;
        break;
    default:
        m_variable = nullptr;
        break;
    }
}

void SEPin::transmitStatus(uint32_t sampleClock, int32_t status) {
    m_module->callHost(HOST_SET_PIN_STATUS, m_index, status,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleClock)));
}

bool SEPin::isConnected() {
    return m_module->callHost(HOST_IS_PIN_CONNECTED, m_index) != 0;
}

float SEPin::getValue() {
    if (!check(m_datatype == DT_FSAMPLE, "m_datatype == DT_FSAMPLE", kSource)) {
        return 0.0f;
    }
    const float* buffer = m_variable ? *static_cast<float* const*>(m_variable) : nullptr;
    if (buffer == nullptr) {
        return 0.0f; // the host has not given this pin a buffer
    }
    // The host sees the sample clock asked first, then the buffer's clock.
    const uint32_t now = m_module->SampleClock();
    const uint32_t bufferStart =
        static_cast<uint32_t>(m_module->callHost(HOST_GET_BUFFER_CLOCK, m_index));
    return buffer[now - bufferStart];
}

void SEPin::sendMidi(uint32_t sampleClock, int32_t message) {
    check(sampleClock >= m_module->SampleClock(), "sampleclock >= m_module->SampleClock()",
          kSource);
    m_module->callHost(HOST_SEND_MIDI, m_index, message,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sampleClock)));
}

} // namespace sdk2
