// One pin of an older-interface processing module, owned by SEModule_base (array m_pins, in the
// host's pin order). The pin refers to the module's variable for its value, or to its own storage
// when the module gave none.
#pragma once

#include "sdk2/PinTypes.h"

#include <cstdint>

namespace sdk2 {

class SEModule_base;

class SEPin {
public:
    SEPin() = default; // empty until setup()
    virtual ~SEPin() = default;
    SEPin(const SEPin&) = delete;
    SEPin& operator=(const SEPin&) = delete;

    // Called by SEModule_base::open. With variable null the pin keeps its value in its own storage:
    // 16-bit / 8-bit / 32-bit zero by data type, or for DT_FSAMPLE the buffer address the host
    // returns for HOST_GET_PIN_BUFFER; a DT_MIDI_STREAM pin then has no variable at all.
    void setup(SEModule_base* module, int32_t index, int32_t datatype, void* variable);

    // [audio thread] HOST_SET_PIN_STATUS for this (output) pin at sampleClock.
    void transmitStatus(uint32_t sampleClock, int32_t status);
    // [audio thread] HOST_IS_PIN_CONNECTED.
    bool isConnected();
    // [audio thread] DT_FSAMPLE pins only: the input's sample at the current sample clock, read
    // from the pin's buffer at SampleClock() minus HOST_GET_BUFFER_CLOCK. Any other data type is a
    // failed check and reads 0.0.
    float getValue();
    // [audio thread] HOST_SEND_MIDI at sampleClock, which must not be earlier than SampleClock()
    // (a failed check; the message is still sent).
    void sendMidi(uint32_t sampleClock, int32_t message);

    int32_t getIndex() const { return index_; }
    int32_t getStatus() const { return status_; }
    int32_t getDatatype() const { return m_datatype; }
    // The module's variable, or the pin's own storage; null for a MIDI pin without a variable.
    void* getVariableAddress() const { return variable_; }
    SEModule_base* getModule() const { return m_module; }

private:
    friend class SEModule_base; // sets the status when the host reports it
    void setStatus(int32_t status) { status_ = status; }

    void* variable_ = nullptr;
    SEModule_base* m_module = nullptr;
    int32_t index_ = 0;
    int32_t status_ = PIN_STEADY;
    int32_t m_datatype = 0;
    union OwnStorage {
        int16_t list16;
        uint8_t bool8;
        float float32;
        void* pointer; // DT_POINTER, and DT_FSAMPLE's buffer address
    } ownStorage_{};
};

} // namespace sdk2
