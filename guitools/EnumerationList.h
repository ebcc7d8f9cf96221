// Enumeration lists: the comma-separated choice texts that list and switch controls carry, read
// into the ordered sequence of integer item values.
//
// Two forms:
// - "range lo,hi": a text whose first five characters are exactly "range"; the sixth character is
//   skipped, lo is read from the seventh on and hi after the first comma of that remainder (hi = lo
//   without a comma). Items lo, lo + 1, ..., hi; none when hi < lo. The text "range" alone (too
//   short to hold the skipped character) has no items.
// - items "name[=value]" separated by commas: an item with "=" takes the number after it, any
//   other item the previous item's value + 1 (the first one 0). Empty items count; a trailing comma
//   adds none; the empty text has no items.
// Numbers are read like the C library's wcstol in base 10 in the C locale: leading white space, an
// optional sign, digits up to the first other character, 0 when there are none, saturated to the
// 32-bit range. "+1" after the largest value wraps to the smallest, as 32-bit arithmetic does.
//
// A range is kept as its two ends, so even "range -2147483648,2147483647" costs nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace guitools {

// Reads a base-10 integer from the start of text the way wcstol does, saturating at the int32
// limits. Characters after the number are ignored.
int32_t readInteger(std::u16string_view text);

class EnumerationList {
public:
    static EnumerationList read(std::u16string_view text);

    int64_t count() const;
    bool empty() const { return count() == 0; }
    // The value of the item at position (0 <= position < count()).
    int32_t valueAt(int64_t position) const;

    // The first and last item values; only meaningful when the list is not empty.
    int32_t first() const;
    int32_t last() const;
    // The value of the item just before the first item equal to current: the first item's value
    // when that is the first item, the last item's value when no item equals current.
    int32_t before(int32_t current) const;
    // The value of the item just after the last item equal to current: current itself when that is
    // the last item, the first item's value when no item equals current.
    int32_t after(int32_t current) const;

private:
    bool isRange_ = false;
    int32_t rangeLow_ = 0;
    int32_t rangeHigh_ = -1;
    std::vector<int32_t> values_; // item form only
};

} // namespace guitools
