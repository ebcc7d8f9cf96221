// Conversions between the plug-ins' 16-bit wide text and the host's UTF-8 strings (paths,
// descriptions, console output).
#pragma once

#include <string>

namespace plughost::common {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& text);
// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string toUtf16(const std::string& text);

// File names, whose bytes need not be UTF-8, through the plug-ins' wide text and back unchanged:
// each byte that is not part of valid UTF-8 travels as the lone low surrogate U+DC00 + byte
// (U+DC80..U+DCFF), which no valid text holds, and comes back as that byte. So a name that is
// not UTF-8 never turns into another file's name (as U+FFFD would make "w\xFFx" and "w\xFEx"
// one name, and that of "w\uFFFDx").
std::u16string pathToUtf16(const std::string& path);
// False when text holds an unpaired surrogate that is no such escape: it names no file.
bool pathFromUtf16(const std::u16string& text, std::string& path);

} // namespace plughost::common
