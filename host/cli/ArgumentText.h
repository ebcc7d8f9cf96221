// Number arguments of the plughost commands: the whole text must be the number.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace plughost {

// A decimal integer within low..high.
inline bool parseInt(const std::string& text, int32_t low, int32_t high, int32_t& value) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// A decimal integer that fits 32 bits.
inline bool parseInt(const std::string& text, int32_t& value) {
    return parseInt(text, INT32_MIN, INT32_MAX, value);
}

// A finite number.
inline bool parseFinite(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

} // namespace plughost
