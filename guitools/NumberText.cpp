#include "guitools/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace guitools {

namespace {

bool isCSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The longest decimal-number prefix of text (sign included), in narrow characters; empty when
// there is none. decimalMagnitude receives the position of the leading significant digit
// relative to the point, corrected by the exponent (> 0 means at least 1), used only to tell
// overflow from underflow.
std::string decimalPrefix(std::u16string_view text, bool& negative, int64_t& decimalMagnitude) {
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string digits;          // what from_chars gets: no sign
    int64_t integerDigits = 0;   // significant digits before the point
    int64_t leadingFraction = 0; // zeros after the point before the first significant digit
    bool seenSignificant = false;
    size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        if (text[i] != u'0' || seenSignificant) {
            seenSignificant = true;
            ++integerDigits;
        }
        digits.push_back(static_cast<char>(text[i]));
        ++mantissaDigits;
        ++i;
    }
    if (i < text.size() && text[i] == u'.') {
        std::string fraction = ".";
        size_t j = i + 1;
        size_t fractionDigits = 0;
        while (j < text.size() && isDigit(text[j])) {
            if (!seenSignificant) {
                if (text[j] == u'0') {
                    ++leadingFraction;
                } else {
                    seenSignificant = true;
                }
            }
            fraction.push_back(static_cast<char>(text[j]));
            ++fractionDigits;
            ++j;
        }
        if (mantissaDigits + fractionDigits > 0) {
            // "1." and ".5" are numbers; spell them "1" and "0.5" for the converter.
            if (fractionDigits > 0) {
                if (mantissaDigits == 0) {
                    digits.push_back('0');
                }
                digits += fraction;
            }
            mantissaDigits += fractionDigits;
            i = j;
        }
    }
    if (mantissaDigits == 0) {
        return {};
    }
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            negativeExponent = text[j] == u'-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            std::string exponentText = "e";
            if (negativeExponent) {
                exponentText.push_back('-');
            }
            while (j < text.size() && isDigit(text[j])) {
                exponentText.push_back(static_cast<char>(text[j]));
                if (exponent < 1'000'000'000) { // saturate: only the sign of the magnitude matters
                    exponent = exponent * 10 + (text[j] - u'0');
                }
                ++j;
            }
            digits += exponentText;
            if (negativeExponent) {
                exponent = -exponent;
            }
        }
    }
    decimalMagnitude = (integerDigits > 0 ? integerDigits : -leadingFraction) + exponent;
    return digits;
}

} // namespace

double parseDecimalPrefix(std::u16string_view text) {
    size_t start = 0;
    while (start < text.size() && isCSpace(text[start])) {
        ++start;
    }
    bool negative = false;
    int64_t magnitude = 0;
    const std::string digits = decimalPrefix(text.substr(start), negative, magnitude);
    if (digits.empty()) {
        return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

std::u16string formatFixed(double value, int32_t decimals, size_t maxLength) {
    if (decimals < 0) {
        decimals = 6;
    }
    if (std::isnan(value) || std::isinf(value)) {
        std::u16string text = std::signbit(value) ? u"-" : u"";
        text += std::isnan(value) ? u"nan" : u"inf";
        return text.substr(0, maxLength);
    }
    // Beyond 1100 decimals every double is exact and only zeros follow, so the digits are
    // produced up to that point and the rest is padded.
    constexpr int32_t exactDecimals = 1100;
    const int32_t produced = decimals < exactDecimals ? decimals : exactDecimals;
    std::string narrow(320 + exactDecimals, '\0');
    const auto [end, error] = std::to_chars(narrow.data(), narrow.data() + narrow.size(), value,
                                            std::chars_format::fixed, produced);
    if (error != std::errc()) {
        return {};
    }
    std::u16string text(narrow.data(), end);
    if (text.size() >= maxLength) {
        text.resize(maxLength);
        return text;
    }
    const size_t padding = static_cast<size_t>(decimals - produced);
    text.append(std::min(padding, maxLength - text.size()), u'0');
    return text;
}

} // namespace guitools
