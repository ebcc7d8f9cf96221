// The older-interface host: how it reaches the variable behind each pin (the module keeps a
// pin's value in a variable of its own; a sample pin's variable holds its buffer's address).
#include "host/older/OlderModuleHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plughost::older {

namespace {

// How the host reaches a pin's variable, one row per datatype that keeps its value there: how
// many bytes of the module's variable the host reads or writes, how those bytes read as a number,
// and how a number is written as those bytes. A sample pin's variable holds its buffer's address
// instead (writeBufferAddresses); a datatype without a row is neither read nor written.
struct VariableFormat {
    int32_t datatype;
    size_t size;
    double (*read)(const unsigned char* bytes);
    void (*write)(double value, unsigned char* bytes);
};

template <typename T> double readAs(const unsigned char* bytes) {
    T v{};
    std::memcpy(&v, bytes, sizeof v);
    return static_cast<double>(v);
}

template <typename T, T (*encode)(double)> void writeAs(double value, unsigned char* bytes) {
    const T v = encode(value);
    std::memcpy(bytes, &v, sizeof v);
}

int16_t toList16(double value) {
    return static_cast<int16_t>(std::lround(value));
}
uint8_t toBool8(double value) {
    return value != 0.0 ? 1 : 0;
}
float toFloat32(double value) {
    return static_cast<float>(value);
}
intptr_t toPointer(double value) {
    return static_cast<intptr_t>(std::llround(value));
}

template <typename T, T (*encode)(double)> constexpr VariableFormat formatOf(int32_t datatype) {
    return VariableFormat{datatype, sizeof(T), &readAs<T>, &writeAs<T, encode>};
}

constexpr VariableFormat kVariableFormats[] = {
    formatOf<int16_t, toList16>(sdk2::DT_LIST16),
    formatOf<uint8_t, toBool8>(sdk2::DT_BOOL8),
    formatOf<float, toFloat32>(sdk2::DT_FLOAT32),
    formatOf<intptr_t, toPointer>(sdk2::DT_POINTER),
};

// Room for the largest variable of the table.
constexpr size_t kLargestVariable = [] {
    size_t largest = 0;
    for (const VariableFormat& f : kVariableFormats) {
        largest = std::max(largest, f.size);
    }
    return largest;
}();

const VariableFormat* variableFormat(int32_t datatype) {
    for (const VariableFormat& f : kVariableFormats) {
        if (f.datatype == datatype) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace

void OlderModuleHost::writeVariable(int32_t pin, double value) {
    void* variable = pins_[pin].variable;
    if (variable == nullptr) {
        return; // the pin keeps its value itself; the host cannot reach it
    }
    const VariableFormat* format = variableFormat(pins_[pin].datatype);
    if (format == nullptr) {
        return;
    }
    unsigned char bytes[kLargestVariable];
    format->write(value, bytes);
    std::memcpy(variable, bytes, format->size);
}

void OlderModuleHost::writeBufferAddresses() {
    for (size_t i = 0; i < pins_.size(); ++i) {
        if (pins_[i].datatype == sdk2::DT_FSAMPLE && pins_[i].variable != nullptr &&
            !state_[i].buffer.empty()) {
            float* address = state_[i].buffer.data();
            std::memcpy(pins_[i].variable, &address, sizeof address);
        }
    }
}

double OlderModuleHost::pinValue(int32_t pin) const {
    if (!validPin(pin)) {
        return 0.0;
    }
    if (pins_[pin].datatype == sdk2::DT_FSAMPLE) {
        const auto b = buffer(pin);
        return b.empty() ? 0.0 : b.back();
    }
    const VariableFormat* format = variableFormat(pins_[pin].datatype);
    if (format == nullptr) {
        return 0.0;
    }
    unsigned char bytes[kLargestVariable] = {};
    if (const void* variable = pins_[pin].variable) {
        std::memcpy(bytes, variable, format->size);
    }
    return format->read(bytes);
}

} // namespace plughost::older
