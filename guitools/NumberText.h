// Number <-> text as the C library does it in the "C" locale, on every platform: wcstod-style
// parsing of a decimal prefix and "%.*f" fixed-point formatting. Our own routines, so the result
// never depends on the platform's locale or library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace guitools {

// Skips leading white space and converts the longest prefix that forms a decimal number
// ([sign] digits [. digits] [e|E [sign] digits], at least one digit before the exponent), with
// the point as decimal separator. No such prefix gives 0. Out-of-range magnitudes give ±infinity
// (overflow) or ±0 (underflow), as wcstod does.
double parseDecimalPrefix(std::u16string_view text);

// "%.*f": value in fixed notation with the given number of decimals, correctly rounded. A
// negative precision means the default of 6, as for "%.*f". Infinity and NaN give "inf" / "nan"
// with a leading '-' when negative. The text is cut after maxLength characters.
std::u16string formatFixed(double value, int32_t decimals, size_t maxLength);

} // namespace guitools
