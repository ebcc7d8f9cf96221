// The host's wide-text conversion: UTF-8 to UTF-16 and back, broken text replaced.
#include "host/common/Utf16.h"

#include <gtest/gtest.h>

namespace {

using namespace plughost::common;

TEST(Utf16, RoundTripsAndReplacesBrokenText) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F3B9";
    EXPECT_EQ(toUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9");
    EXPECT_EQ(toUtf16(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(toUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong '/', two bad bytes
    EXPECT_EQ(toUtf16("\xE2\x82"), u"\uFFFD\uFFFD"); // cut short
}

} // namespace
