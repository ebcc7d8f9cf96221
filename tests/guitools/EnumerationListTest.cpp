// The enumeration-list reader, from inside: item values of both list forms, number reading with
// wcstol's rules, and the neighbour look-ups the list stepper uses.
#include "guitools/EnumerationList.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using guitools::EnumerationList;

std::vector<int32_t> valuesOf(const EnumerationList& list) {
    std::vector<int32_t> values;
    for (int64_t i = 0; i < list.count(); ++i) {
        values.push_back(list.valueAt(i));
    }
    return values;
}

struct ItemCase {
    std::u16string text;
    std::vector<int32_t> values;
};

TEST(EnumerationList, ItemFormValues) {
    const ItemCase cases[] = {
        {u"", {}},
        {u"a,b,c", {0, 1, 2}},
        {u"lo=10,mid,hi=20", {10, 11, 20}},
        {u",x", {0, 1}},      // empty first item before a leading comma
        {u"a,,b", {0, 1, 2}}, // empty item between two commas
        {u"a,", {0}},         // a trailing comma adds nothing
        {u",", {0}},          // leading and trailing at once
        {u",,", {0, 1}},
        {u"a=", {0}}, // "=" without digits
        {u"a=5,b=,c", {5, 0, 1}},
        {u"a= -7,b", {-7, -6}},   // white space, then a sign
        {u"a=\t\n+5x,b", {5, 6}}, // reading stops at the first other character
        {u"a=0x10", {0}},         // base 10: "x" ends the number
        {u"a=1=2", {1}},          // the first "=" counts
        {u"a=3 Piano,b", {3, 4}},
        {u"Range 1,3", {0, 1}}, // not the range keyword: case matters
        {u"ran", {0}},
    };
    for (const auto& c : cases) {
        const std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(valuesOf(EnumerationList::read(c.text)), c.values) << shown;
    }
}

TEST(EnumerationList, NumbersSaturateLikeWcstolAndCountingOnWraps) {
    const ItemCase cases[] = {
        {u"a=2147483647", {INT32_MAX}},
        {u"a=2147483648", {INT32_MAX}},
        {u"a=99999999999999999999", {INT32_MAX}},
        {u"a=-2147483648", {INT32_MIN}},
        {u"a=-2147483649", {INT32_MIN}},
        {u"a=-99999999999999999999", {INT32_MIN}},
        {u"a=2147483647,b", {INT32_MAX, INT32_MIN}}, // 32-bit "+1" after the largest value
    };
    for (const auto& c : cases) {
        const std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(valuesOf(EnumerationList::read(c.text)), c.values) << shown;
    }
}

TEST(EnumerationList, RangeForm) {
    struct RangeCase {
        std::u16string text;
        int64_t count;
        int32_t first; // checked when count > 0
        int32_t last;
    };
    const RangeCase cases[] = {
        {u"range 1,5", 5, 1, 5},
        {u"range", 0, 0, 0},     // too short to hold the skipped character: no items
        {u"range ", 1, 0, 0},    // nothing to read: lo = hi = 0
        {u"range 3", 1, 3, 3},   // without a comma hi = lo
        {u"range 5,1", 0, 0, 0}, // hi < lo
        {u"range -2,  2", 5, -2, 2},
        {u"rangeX4,6", 3, 4, 6},   // the sixth character is skipped whatever it is
        {u"range 1,5,9", 5, 1, 5}, // hi stops at the second comma
        {u"range -2147483648,2147483647", int64_t{1} << 32, INT32_MIN, INT32_MAX},
        {u"range 99999999999,-99999999999", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string shown(c.text.begin(), c.text.end());
        const EnumerationList list = EnumerationList::read(c.text);
        ASSERT_EQ(list.count(), c.count) << shown;
        if (c.count > 0) {
            EXPECT_EQ(list.first(), c.first) << shown;
            EXPECT_EQ(list.last(), c.last) << shown;
            EXPECT_EQ(list.valueAt(0), c.first) << shown;
            EXPECT_EQ(list.valueAt(c.count - 1), c.last) << shown;
        }
    }
}

// A direct model of the neighbour rules, over the materialised item values.
int32_t modelBefore(const std::vector<int32_t>& v, int32_t c) {
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == c) {
            return v[i == 0 ? 0 : i - 1];
        }
    }
    return v.back();
}
int32_t modelAfter(const std::vector<int32_t>& v, int32_t c) {
    int64_t lastMatch = -1;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == c) {
            lastMatch = static_cast<int64_t>(i);
        }
    }
    if (lastMatch < 0) {
        return v.front();
    }
    return lastMatch + 1 == static_cast<int64_t>(v.size()) ? c : v[lastMatch + 1];
}

TEST(EnumerationList, NeighboursFollowFirstAndLastMatch) {
    const std::u16string lists[] = {
        u"a,b,c",     u"lo=10,mid,hi=20", u"a=1,b=1,c=2", u"x=5,y=3,z=5", u"p=4,q=2,r=4,s=9",
        u"range 1,5", u"range -3,-1",     u"range 7",     u",x",
    };
    for (const auto& text : lists) {
        const std::string shown(text.begin(), text.end());
        const EnumerationList list = EnumerationList::read(text);
        const std::vector<int32_t> values = valuesOf(list);
        ASSERT_FALSE(values.empty()) << shown;
        for (int32_t c = -5; c <= 25; ++c) {
            EXPECT_EQ(list.before(c), modelBefore(values, c)) << shown << " c=" << c;
            EXPECT_EQ(list.after(c), modelAfter(values, c)) << shown << " c=" << c;
        }
    }
}

TEST(EnumerationList, FullRangeNeighboursAtTheEnds) {
    const EnumerationList list = EnumerationList::read(u"range -2147483648,2147483647");
    EXPECT_EQ(list.after(INT32_MAX), INT32_MAX);
    EXPECT_EQ(list.before(INT32_MIN), INT32_MIN);
    EXPECT_EQ(list.after(INT32_MAX - 1), INT32_MAX);
    EXPECT_EQ(list.before(INT32_MIN + 1), INT32_MIN);
}

TEST(EnumerationList, ReadIntegerDirectly) {
    EXPECT_EQ(guitools::readInteger(u""), 0);
    EXPECT_EQ(guitools::readInteger(u"-"), 0);
    EXPECT_EQ(guitools::readInteger(u" \v\f\r-0012abc"), -12);
    EXPECT_EQ(guitools::readInteger(u"+-3"), 0);
    EXPECT_EQ(guitools::readInteger(u"\u00a05"), 0); // only the C locale's white space is skipped
}

} // namespace
