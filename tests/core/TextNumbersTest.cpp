/*
 * Tests the helpers that turn text into numbers and numbers into text: integer and real reading
 * modelled on atoi and atof, a reading that lets overflow become infinity, fixed two- and
 * one-decimal formatting compared with snprintf, independence from the numeric locale, and the
 * one-or-zero flag form.
 */
#include "monitor/core/TextNumbers.h"

#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace kelvo {
namespace {

TEST(TextNumbers, IntegersReadLikeAtoi) {
    // Out-of-range values saturate at INT_MAX and INT_MIN. Hexadecimal is not recognised, so
    // "0x10" stops at the 0.
    const std::pair<const char*, int> cases[] = {
        {"5", 5},
        {"  \t42", 42},
        {"-7", -7},
        {"+12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 3", 0},
        {"3.9", 3},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadInteger(text), expected) << '"' << text << '"';
    }
}

TEST(TextNumbers, RealsReadLikeAtof) {
    // A comma ends the number and an incomplete exponent such as "1e" or "1e+" is ignored.
    // Infinity, nan and an overflowing exponent all read as 0.0 here.
    const std::pair<const char*, double> cases[] = {
        {"50", 50.0},    {" 37.5xyz", 37.5}, {"-3,5", -3.0}, {".5", 0.5},  {"5.", 5.0},
        {"+1.25", 1.25}, {"1e2", 100.0},     {"1e", 1.0},    {"1e+", 1.0}, {"abc", 0.0},
        {".", 0.0},      {"-", 0.0},         {"inf", 0.0},   {"nan", 0.0}, {"1e999", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadReal(text), expected) << '"' << text << '"';
    }
}

// Beyond double, too large reads as infinity, too small as 0, as strtod has it.
TEST(TextNumbers, RealsBeyondDoubleReadAsInfinityOrZero) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // .0001e313 is 1e309 and 180e306 is 1.8e308, both above the largest double; the sign carries
    // over onto zero and infinity.
    const std::pair<const char*, double> cases[] = {
        {"1e999", infinity},     {"-1e999", -infinity},
        {"1e-999", 0.0},         {"-1e-999", -0.0},
        {".0001e313", infinity}, {"180e306", infinity},
        {"0.001e-330", 0.0},     {"1e99999999999999999999", infinity},
        {"1e308", 1e308},        {" 2.5x", 2.5},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ReadRealOrInfinity(text), expected) << '"' << text << '"';
    }
    // A whole part of 400 nines overflows without any exponent.
    std::string longWhole(400, '9');
    EXPECT_EQ(ReadRealOrInfinity(longWhole), infinity);
    EXPECT_EQ(ReadRealOrInfinity("0." + std::string(400, '0') + "1"), 0.0);
}

// Formats as printf's "%0.2f" and "%0.1f" do in the C locale, rounding included.
TEST(TextNumbers, FixedFormatMatchesPrintf) {
    // A fixed seed gives the same 1000 values on every run. The listed samples add zero, exact
    // halves and quarters, and values such as 2.675 whose stored binary form sits just off the
    // decimal midpoint.
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> values(-1000.0, 1000.0);
    std::vector<double> samples = {0.0,   1.0,  50.0, -0.004, 0.125, 0.375,
                                   2.675, 1e20, 0.25, -0.05,  0.7};
    for (int index = 0; index < 1000; ++index) {
        samples.push_back(values(random));
    }
    for (const double value : samples) {
        char expected[400];
        // snprintf runs in the C locale the test program starts in, so it gives the reference
        // text.
        std::snprintf(expected, sizeof expected, "%0.2f", value);
        EXPECT_EQ(FormatFixed2(value), expected);
        std::snprintf(expected, sizeof expected, "%0.1f", value);
        EXPECT_EQ(FormatFixed1(value), expected);
    }
}

// A locale with a decimal comma must change neither reading nor writing: a file
// written under it is read under another.
TEST(TextNumbers, DecimalCommaLocaleChangesNothing) {
    testing::TemporaryDirectory locales;
    // If the system lacks the locale, one is built into the temporary folder with localedef and
    // found through LOCPATH; if that fails too, the test is skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        const std::string build = "localedef -i de_DE -f UTF-8 " +
                                  (locales / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
        if (std::system(build.c_str()) != 0 ||
            ::setenv("LOCPATH", locales.Path().c_str(), 1) != 0 ||
            std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
            ::unsetenv("LOCPATH");
            GTEST_SKIP() << "no locale with a decimal comma here";
        }
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%0.2f", 1.5);
    const std::string underLocale = probe;
    const std::string formatted = FormatFixed2(1.5);
    const double read = ReadReal("37.25");
    // Values are taken under the locale, and the C locale is restored before any assertion,
    // because a failing ASSERT returns early and would leave the comma locale in force.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");

    // snprintf giving "1,50" proves the locale took effect; only then do the helper's results mean
    // anything.
    ASSERT_EQ(underLocale, "1,50") << "the locale did not take effect";
    EXPECT_EQ(formatted, "1.50");
    EXPECT_EQ(read, 37.25);
}

TEST(TextNumbers, FlagsAreOneAndZero) {
    EXPECT_TRUE(ReadFlag("1"));
    // Only the exact text "1" is true; a leading space, a leading zero or a word gives false.
    for (const char* text : {"0", "", "true", "01", "2", " 1"}) {
        EXPECT_FALSE(ReadFlag(text)) << text;
    }
    EXPECT_STREQ(FormatFlag(true), "1");
    EXPECT_STREQ(FormatFlag(false), "0");
}

} // namespace
} // namespace kelvo
