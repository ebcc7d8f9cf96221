// Number arguments of the plughost commands: the whole text must be the number.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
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

// The one-line error for an option value outside what the option takes, naming what it takes:
// `--voices: "40" is not an integer from 1 to 32`.
inline std::string valueError(const std::string& option, const std::string& value,
                              const std::string& takes) {
    return option + ": \"" + value + "\" is not " + takes;
}

inline std::string integerRange(long long low, long long high) {
    return "an integer from " + std::to_string(low) + " to " + std::to_string(high);
}

// An integer option within low..high; otherwise error names the range.
inline bool intOption(const std::string& option, const std::string& text, int32_t low, int32_t high,
                      int32_t& value, std::string& error) {
    if (parseInt(text, low, high, value)) {
        return true;
    }
    error = valueError(option, text, integerRange(low, high));
    return false;
}

// A number option within low..high; otherwise error names the range.
inline bool numberOption(const std::string& option, const std::string& text, double low,
                         double high, double& value, std::string& error) {
    if (parseFinite(text, value) && value >= low && value <= high) {
        return true;
    }
    char range[96];
    std::snprintf(range, sizeof range, "a number from %.15g to %.15g", low, high);
    error = valueError(option, text, range);
    return false;
}

} // namespace plughost
