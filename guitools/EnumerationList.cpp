/*
 * Parses an enumeration-list text into one of two forms, a pair of range ends or a vector of
 * explicit item values, and answers count, indexed value, end and neighbour queries on that form.
 * isRange_, set only by read, decides which form every query consults. readInteger supplies every
 * number: both range bounds and each "=value". On the item form, first, last, before and after
 * read values_.front() or back(), so that form needs a non-empty list.
 */
#include "guitools/EnumerationList.h"

namespace guitools {

namespace {

// The C locale's white space.
bool isBlank(char16_t c) {
    // '\t' through '\r' is tab, newline, vertical tab, form feed and carriage return, the control
    // characters isspace accepts besides the space.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// 32-bit "+ 1" with wrap-around (the list values are plain 32-bit integers).
int32_t successor(int32_t v) {
    // Unsigned addition wraps with defined behaviour, so INT32_MAX gives INT32_MIN where signed
    // overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}

constexpr std::u16string_view kRangeKeyword = u"range";

} // namespace

int32_t readInteger(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate the magnitude in 64 bits and stop growing once it is past every 32-bit value.
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Past kLimit further digits are ignored, so magnitude stays below 10 × kLimit + 10, well
        // inside 64 bits.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[i] - u'0');
        }
    }
    if (negative) {
        // kLimit is 2147483648, whose negation is exactly INT32_MIN, so "-2147483648" and any
        // larger magnitude land there.
        return magnitude >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    }
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

EnumerationList EnumerationList::read(std::u16string_view text) {
    EnumerationList list;
    if (text.substr(0, kRangeKeyword.size()) == kRangeKeyword) {
        list.isRange_ = true;
        if (text.size() <= kRangeKeyword.size()) {
            return list; // just "range": nothing to read, no items
        }
        // One character after the keyword is skipped, whatever it is: "range 3,7" leaves "3,7",
        // giving low 3 and high 7.
        const std::u16string_view bounds = text.substr(kRangeKeyword.size() + 1);
        list.rangeLow_ = readInteger(bounds);
        const size_t comma = bounds.find(u',');
        list.rangeHigh_ = comma == std::u16string_view::npos
                              ? list.rangeLow_
                              : readInteger(bounds.substr(comma + 1));
        return list;
    }

    int32_t previous = -1; // so that the first item without "=" gets 0
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u',', start);
        if (end == std::u16string_view::npos) {
            end = text.size();
        }
        const std::u16string_view item = text.substr(start, end - start);
        const size_t equals = item.find(u'=');
        // For "a,b=5,c" the values come out 0, 5, 6.
        previous = equals == std::u16string_view::npos ? successor(previous)
                                                       : readInteger(item.substr(equals + 1));
        list.values_.push_back(previous);
        // For "a," the comma sits at 1, start becomes 2, which equals the size, and the loop ends
        // with one item.
        start = end + 1; // past the comma; a comma at the very end starts no further item
    }
    return list;
}

int64_t EnumerationList::count() const {
    if (isRange_) {
        // Done in 64 bits because the full int32 span holds 2^32 items.
        return rangeHigh_ < rangeLow_ ? 0 : int64_t{rangeHigh_} - rangeLow_ + 1;
    }
    return static_cast<int64_t>(values_.size());
}

int32_t EnumerationList::valueAt(int64_t position) const {
    if (isRange_) {
        // The sum is taken in 64 bits; for 0 <= position < count() it lies within [rangeLow_,
        // rangeHigh_], so the cast loses nothing.
        return static_cast<int32_t>(rangeLow_ + position);
    }
    return values_[static_cast<size_t>(position)];
}

int32_t EnumerationList::first() const {
    return isRange_ ? rangeLow_ : values_.front();
}

int32_t EnumerationList::last() const {
    return isRange_ ? rangeHigh_ : values_.back();
}

int32_t EnumerationList::before(int32_t current) const {
    if (isRange_) {
        // Range values are distinct and ascending.
        if (current < rangeLow_ || current > rangeHigh_) {
            return rangeHigh_;
        }
        return current == rangeLow_ ? rangeLow_ : current - 1;
    }
    // The forward scan stops at the first match, so a duplicated value steps back from its
    // earliest position.
    for (size_t i = 0; i < values_.size(); ++i) {
        if (values_[i] == current) {
            return i == 0 ? values_.front() : values_[i - 1];
        }
    }
    return values_.back();
}

int32_t EnumerationList::after(int32_t current) const {
    if (isRange_) {
        if (current < rangeLow_ || current > rangeHigh_) {
            return rangeLow_;
        }
        return current == rangeHigh_ ? rangeHigh_ : current + 1;
    }
    // The backward scan takes the last match: values 1, 2, 1 give after(1) == 1, because the
    // matching 1 is the last item.
    for (size_t i = values_.size(); i-- > 0;) {
        if (values_[i] == current) {
            return i + 1 == values_.size() ? current : values_[i + 1];
        }
    }
    return values_.front();
}

} // namespace guitools
