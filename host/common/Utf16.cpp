#include "host/common/Utf16.h"

namespace plughost::common {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A byte of a file name that is not part of valid UTF-8 travels as U+DC00 + the byte (0x80..0xFF):
// a lone low surrogate, which no valid text holds.
constexpr char32_t kEscapeBase = 0xDC00;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// What becomes of what is not text: U+FFFD, or (file names) the escape that keeps the byte.
enum class Odd { Replace, Escape };

// UTF-8 to UTF-16 with what is not UTF-8 handled as `odd` says.
std::u16string decode(const std::string& text, Odd odd) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            appendUtf16(out, odd == Odd::Escape ? kEscapeBase + lead : kReplacement);
            ++i;
            continue;
        }
        appendUtf16(out, c);
        i += length;
    }
    return out;
}

// UTF-16 to UTF-8 with unpaired surrogates handled as `odd` says; false when an unpaired
// surrogate is no escape of a byte (Escape only).
bool encode(const std::u16string& text, Odd odd, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (odd == Odd::Replace) {
                appendUtf8(out, kReplacement);
            } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
                out += static_cast<char>(unit - kEscapeBase);
            } else {
                return false;
            }
        } else {
            appendUtf8(out, unit);
        }
    }
    return true;
}

} // namespace

std::string toUtf8(const std::u16string& text) {
    std::string out;
    encode(text, Odd::Replace, out);
    return out;
}

std::u16string toUtf16(const std::string& text) {
    return decode(text, Odd::Replace);
}

std::u16string pathToUtf16(const std::string& path) {
    return decode(path, Odd::Escape);
}

bool pathFromUtf16(const std::u16string& text, std::string& path) {
    return encode(text, Odd::Escape, path);
}

} // namespace plughost::common
