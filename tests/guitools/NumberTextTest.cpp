// The number text routines from inside, against the C library of this test process (glibc in the
// "C" locale) as the reference: strtod for parsing, snprintf "%.*f" for formatting.
#include "guitools/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using guitools::formatFixed;
using guitools::parseDecimalPrefix;

// Each char becomes a char16_t with the same value, so only ASCII texts keep their characters;
// every text passed here is ASCII.
std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// strtod restricted to decimal numbers: it also reads hexadecimal, "inf" and "nan", which the
// routine (like the original platform's wcstod) does not.
double referenceParse(const std::string& s) {
#if defined(_WIN32)
    // msvcrt's strtod takes the sign of a text it cannot convert ("--1" gives -0, consuming the
    // "-"); the C standard (and glibc) say 0 when no digit is converted.
    char* end = nullptr;
    // The end pointer marks how far strtod consumed; with no digit in that span nothing was
    // converted. For "--1" msvcrt consumes the first "-" and gives -0, and this check turns it
    // into 0.0.
    const double value = std::strtod(s.c_str(), &end);
    const bool digits = std::any_of(s.c_str(), static_cast<const char*>(end),
                                    [](char c) { return c >= '0' && c <= '9'; });
    return digits ? value : 0.0;
#else
    // The end pointer is not needed here, because the result for an unconvertible text is already
    // 0.
    return std::strtod(s.c_str(), nullptr);
#endif
}

TEST(ParseDecimalPrefix, MatchesStrtodOnDecimalTexts) {
    // The texts cover leading whitespace, signs, digits missing on one side of the point, and
    // exponents cut short ("12e" and "12e+" stop before the e). They also cover subnormals,
    // underflow to zero, overflow to infinity, and trailing junk after which only the leading
    // number counts.
    const char* texts[] = {
        "0",
        "1.5",
        "-3.14159",
        "+2",
        "  \t\n 7.25",
        "1.",
        ".5",
        "-.5",
        "1e3",
        "1E-3",
        "1e+2",
        "2.5abc",
        "12e",
        "12e+",
        "3.e1",
        "0.000001",
        "123456789012345678901234567890",
        "0.1000000000000000055511151231257827021181583404541015625",
        "1.50",
        "-0",
        "00012.50",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "1e-400",
        "-1e-400",
        "1e308",
        "1.7976931348623157e308",
        "1e309",
        "-1e309",
        "1e99999999999999999999",
        "3e38",
        "3.5e38",
        "7e-5",
        "1..2",
        "1.2.3",
        "1e5e5",
        "--1",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const double expected = referenceParse(t);
        const double actual = parseDecimalPrefix(widen(t));
        if (std::isinf(expected)) {
            EXPECT_EQ(actual, expected);
        } else {
            // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is checked apart for "-0" and
            // "-1e-400".
            EXPECT_EQ(actual, expected);
            EXPECT_EQ(std::signbit(actual), std::signbit(expected));
        }
    }
}

TEST(ParseDecimalPrefix, TextsWithoutANumberGiveZero) {
    const char16_t* texts[] = {u"",
                               u"abc",
                               u"-",
                               u"+",
                               u".",
                               u"-.",
                               u"e5",
                               u" ",
                               u"inf",
                               u"nan",
                               u"infinity",
                               u"\u00a0"
                               u"5",
                               u"\uff15"};
    for (const char16_t* t : texts) {
        const double v = parseDecimalPrefix(t);
        EXPECT_EQ(v, 0.0);
    }
    // Hexadecimal is not a decimal number: only the leading 0 is read.
    EXPECT_EQ(parseDecimalPrefix(u"0x1A"), 0.0);
    // As with "0x1A", only the "0" is read, and the "x" ends the number.
    EXPECT_EQ(parseDecimalPrefix(u"0x1p3"), 0.0);
}

TEST(ParseDecimalPrefix, LongAndRandomTextsMatchStrtod) {
    // The fixed seed makes the same 20000 texts on every run, so a failure repeats. The alphabet
    // mixes digits, points, exponent letters, signs, a blank and a stop letter, so most texts are
    // partial or malformed numbers of 0 to 23 characters.
    std::mt19937 rng(12345);
    const std::string alphabet = "0123456789.eE+- z";
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int length = static_cast<int>(rng() % 24);
        for (int k = 0; k < length; ++k) {
            s.push_back(alphabet[rng() % alphabet.size()]);
        }
        SCOPED_TRACE(s);
        const double expected = referenceParse(s);
        ASSERT_EQ(parseDecimalPrefix(widen(s)), expected);
    }
    // This text has 5000 significant digits, far more than a double holds, so the routine must
    // round over the whole mantissa to match strtod on about 3.333.
    const std::string longDigits = "0." + std::string(5000, '3') + "e1";
    EXPECT_EQ(parseDecimalPrefix(widen(longDigits)), referenceParse(longDigits));
}

std::u16string referenceFormat(double v, int decimals) {
    // 4096 bytes hold the widest text used: the largest double with 2 decimals needs 309 digits
    // plus ".00". snprintf returns the full length even when it cuts, so the EXPECT_LT catches a
    // cut.
    std::vector<char> buffer(4096);
    const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, v);
    EXPECT_GT(n, 0);
    EXPECT_LT(static_cast<size_t>(n), buffer.size());
    return widen(std::string(buffer.data(), static_cast<size_t>(n)));
}

TEST(FormatFixed, MatchesSnprintfIncludingTies) {
    // Some values are exact binary ties, such as 0.5, 2.5, and 0.125 at two decimals. glibc rounds
    // these to even by the exact binary value, giving "2" for 2.5 at 0 decimals and "0.12" for
    // 0.125 at 2. 1.005 and 9.995 are not exact ties in binary.
    const double values[] = {0.0,  -0.0,  0.5,    1.5,      2.5,     0.125, 0.375,
                             1e-7, 0.05,  1234.5, -3.14159, 1e22,    1e23,  5e-324,
                             0.1f, 1.005, 9.995,  999.9999, -0.0004, 3e38f, 123456789.0};
    for (double v : values) {
        for (int decimals : {0, 1, 2, 3, 4, 6, 10, 17, 20, 30}) {
            SCOPED_TRACE(std::to_string(v) + " with " + std::to_string(decimals));
            // A limit of 10000 is far above any text these values produce, so nothing is cut.
            EXPECT_EQ(formatFixed(v, decimals, 10000), referenceFormat(v, decimals));
        }
    }
}

TEST(FormatFixed, RandomFloatsMatchSnprintf) {
    std::mt19937 rng(777);
    for (int i = 0; i < 20000; ++i) {
        // Random 32-bit patterns reach every float exponent, subnormals included. Infinities and
        // NaNs are skipped because the last test covers them, and the number of decimals is 0 to
        // 11.
        uint32_t bits = static_cast<uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) {
            continue;
        }
        const int decimals = static_cast<int>(rng() % 12);
        ASSERT_EQ(formatFixed(f, decimals, 10000), referenceFormat(f, decimals))
            << f << " " << decimals;
    }
}

TEST(FormatFixed, CutsAtTheLimitWithoutBuildingHugeTexts) {
    // The limit of 49 cuts the output to "1." and 47 zeros, so the 1200 requested decimals are
    // never all built.
    EXPECT_EQ(formatFixed(1.0, 1200, 49), u"1." + std::u16string(47, u'0'));
    // With INT32_MAX decimals and a limit of 5, the output is "1.000". Its size follows the limit,
    // not the requested decimals.
    EXPECT_EQ(formatFixed(1.0, std::numeric_limits<int32_t>::max(), 5), u"1.000");
    // Both texts, about 1102 and 1202 characters long, fit under the limit of 2000 and must match
    // snprintf in full.
    EXPECT_EQ(formatFixed(5e-324, 1100, 2000), referenceFormat(5e-324, 1100));
    EXPECT_EQ(formatFixed(5e-324, 1200, 2000), referenceFormat(5e-324, 1200));
    EXPECT_EQ(formatFixed(1.7976931348623157e308, 2, 400),
              referenceFormat(1.7976931348623157e308, 2));
    // A limit of 49 keeps only the first 49 characters of the largest double's 309-digit integer
    // part.
    EXPECT_EQ(formatFixed(1.7976931348623157e308, 2, 49),
              referenceFormat(1.7976931348623157e308, 2).substr(0, 49));
    // A negative number of decimals gives six, as printf does when the precision is negative.
    EXPECT_EQ(formatFixed(2.0, -7, 49), u"2.000000");
}

TEST(FormatFixed, InfinityAndNan) {
    const double inf = std::numeric_limits<double>::infinity();
    // For non-finite values the decimals do not apply, and the sign of a NaN is kept as "-nan".
    EXPECT_EQ(formatFixed(inf, 2, 49), u"inf");
    EXPECT_EQ(formatFixed(-inf, 0, 49), u"-inf");
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 2, 49), u"nan");
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::quiet_NaN(), 2, 49), u"-nan");
}

} // namespace
