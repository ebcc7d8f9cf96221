// The older-interface host: the callback a module calls with each opcode, its answers, and the
// record of every call kept for the tests.
#include "host/older/OlderModuleHost.h"

#include <cstring>

namespace plughost::older {

// Scans the whole record; the result is empty when keepCalls is false, because calls_ is then
// never filled.
std::vector<OlderCall> OlderModuleHost::hostCalls(int32_t opcode) const {
    std::vector<OlderCall> out;
    for (const auto& c : calls_) {
        if (c.kind == OlderCall::Kind::HostCall && c.opcode == opcode) {
            out.push_back(c);
        }
    }
    return out;
}

// The pin number of a status call travels in its index argument.
std::vector<OlderCall> OlderModuleHost::statusCalls(int32_t pin) const {
    std::vector<OlderCall> out;
    for (const auto& c : calls_) {
        if (c.kind == OlderCall::Kind::HostCall && c.opcode == sdk2::HOST_SET_PIN_STATUS &&
            c.index == pin) {
            out.push_back(c);
        }
    }
    return out;
}

void OlderModuleHost::record(const OlderCall& call) {
    if (options_.keepCalls) {
        calls_.push_back(call);
    }
}

// `entry` is the position the call took when it was recorded. Both functions test the same flag,
// so the entry exists whenever it is written.
void OlderModuleHost::recordResult(size_t entry, intptr_t result) {
    if (options_.keepCalls) {
        calls_[entry].result = result;
    }
}

// midiOut_ is part of the record, so it is cleared with the calls.
void OlderModuleHost::clearCalls() {
    calls_.clear();
    midiOut_.clear();
}

intptr_t SDK2_CDECL OlderModuleHost::callback(void* record, int32_t opcode, int32_t index,
                                              int32_t value, void* pointer, float extra) {
    if (record == nullptr) {
        return 0;
    }
    int32_t magic = 0;
    // Reading the first 32 bits without a cast tells a processing record apart from any other kind
    // before it is treated as one.
    std::memcpy(&magic, record, sizeof magic);
    if (magic != sdk2::MODULE_RECORD_MAGIC) {
        return 0; // GUI instances never need the host here
    }
    // hostHandle is the host pointer that create passed to makeModule.
    auto* host =
        reinterpret_cast<OlderModuleHost*>(static_cast<sdk2::ModuleRecord*>(record)->hostHandle);
    return host ? host->answer(opcode, index, value, pointer, extra) : 0;
}

intptr_t OlderModuleHost::answer(int32_t opcode, int32_t index, int32_t value, void* pointer,
                                 float extra) {
    // Inside a call into the module the clock is the sample that call stands at (callClock_), not
    // the block start. Outside a call it is the current clock.
    OlderCall call{OlderCall::Kind::HostCall,
                   inCall_ ? callClock_ : clock(),
                   opcode,
                   index,
                   value,
                   reinterpret_cast<uintptr_t>(pointer),
                   extra,
                   0,
                   std::nullopt};
    intptr_t result = 0;
    switch (opcode) {
    case sdk2::HOST_SET_PIN_STATUS:
        // The variable is read at the moment of the call, so the sink and the record see the value
        // the module just set.
        if (validPin(index) && pins_[index].datatype != sdk2::DT_FSAMPLE &&
            pins_[index].variable != nullptr) {
            call.pinValue = pinValue(index);
        }
        if (sink_ != nullptr) {
            sink_->pinStatusSent(index, call.pointerClock(), call.pinValue);
        }
        break;
    case sdk2::HOST_IS_PIN_CONNECTED:
        // A valid pin with state answers its flag. A valid pin before state_ is sized counts as
        // connected (1). An out-of-range pin answers 0.
        result = validPin(index) && static_cast<size_t>(index) < state_.size()
                     ? (state_[index].connected ? 1 : 0)
                     : (validPin(index) ? 1 : 0);
        break;
    case sdk2::HOST_GET_SAMPLE_CLOCK:
        result = static_cast<intptr_t>(call.clock);
        break;
    case sdk2::HOST_SEND_MIDI:
        if (options_.keepCalls) {
            // The pointer argument carries the module's clock for the message, and value carries
            // the packed message.
            midiOut_.push_back(MidiOut{index, call.pointerClock(), value, call.clock});
        }
        if (sink_ != nullptr) {
            sink_->midiSent(index, call.pointerClock(), value, delivering_);
        }
        break;
    case sdk2::HOST_GET_PIN_BUFFER:
        if (validPin(index) && static_cast<size_t>(index) < state_.size() &&
            !state_[index].buffer.empty()) {
            result = reinterpret_cast<intptr_t>(state_[index].buffer.data());
        }
        break;
    case sdk2::HOST_GET_BUFFER_CLOCK:
        // Only the low 32 bits: the module's clock at the block's first sample.
        result = static_cast<intptr_t>(static_cast<uint32_t>(blockStart_));
        break;
    case sdk2::HOST_SLEEP:
        if (options_.honourSleep) {
            // This only sets the flag. processSpan then holds outputs instead of calling, and
            // deliver clears the flag.
            asleep_ = true;
        }
        break;
    case sdk2::HOST_GET_PIN_COUNT:
        result = reportedPinCount();
        break;
    case sdk2::HOST_PROCESS_ENTRY_CHANGED:
        // Later process calls use the entry the record now names.
        if (record_ != nullptr) {
            process_ = record_->process;
        }
        break;
    default:
        break;
    }
    // The call is appended once its answer is known, so the record stores the result in the same
    // entry.
    call.result = result;
    record(call);
    return result;
}

} // namespace plughost::older
