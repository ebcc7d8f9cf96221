// Conversions between the plug-ins' 16-bit wide text and the host's UTF-8 strings (paths,
// descriptions, console output).
#pragma once

#include <string>

namespace plughost {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& text);
// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string toUtf16(const std::string& text);

} // namespace plughost
