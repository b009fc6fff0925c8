#include "monitor/core/TextNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kelvo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipDigits(std::string_view text, std::size_t position) {
    while (position < text.size() && IsDigit(text[position])) {
        ++position;
    }
    return position;
}

std::size_t SkipBlanks(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && IsBlank(text[position])) {
        ++position;
    }
    return position;
}

// Whether a number ("12.5e-3": digits, point, exponent) that double cannot
// hold is too large rather than too small: the power of ten of its first
// significant digit, with the exponent added, is then positive.
bool IsLargeMagnitude(std::string_view number) {
    const std::size_t point = std::min(number.find('.'), number.size());
    const std::size_t exponentMark = std::min(number.find_first_of("eE"), number.size());
    long long order = 0;
    bool significant = false;
    for (std::size_t i = 0; i < std::min(point, exponentMark) && !significant; ++i) {
        if (number[i] != '0') {
            significant = true;
            order = static_cast<long long>(std::min(point, exponentMark) - i) - 1;
        }
    }
    for (std::size_t i = point + 1; i < exponentMark && !significant; ++i) {
        if (number[i] != '0') {
            significant = true;
            order = -static_cast<long long>(i - point);
        }
    }
    std::size_t digit = exponentMark + 1;
    const bool negativeExponent = digit < number.size() && number[digit] == '-';
    if (digit < number.size() && (number[digit] == '-' || number[digit] == '+')) {
        ++digit;
    }
    // Held well inside long long: any exponent this large decides alone.
    constexpr long long exponentCap = 1'000'000'000;
    long long exponent = 0;
    for (; digit < number.size(); ++digit) {
        exponent = std::min(exponent * 10 + (number[digit] - '0'), exponentCap);
    }
    return order + (negativeExponent ? -exponent : exponent) > 0;
}

} // namespace

int ReadInteger(std::string_view text) {
    std::size_t start = SkipBlanks(text);
    const bool negative = start < text.size() && text[start] == '-';
    if (start < text.size() && (text[start] == '-' || text[start] == '+')) {
        ++start;
    }
    const std::size_t end = SkipDigits(text, start);
    long long magnitude = 0;
    if (std::from_chars(text.data() + start, text.data() + end, magnitude).ec ==
        std::errc::result_out_of_range) {
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

double ReadRealOrInfinity(std::string_view text) {
    std::size_t start = SkipBlanks(text);
    const bool negative = start < text.size() && text[start] == '-';
    if (start < text.size() && (text[start] == '-' || text[start] == '+')) {
        ++start;
    }
    // Only digits and a point may start the number: from_chars alone would
    // also take "inf" and "nan", which no reader of these files expects.
    std::size_t end = SkipDigits(text, start);
    bool digits = end > start;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = SkipDigits(text, end + 1);
        digits = digits || fraction > end + 1;
        end = fraction;
    }
    if (!digits) {
        return 0.0;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) {
            ++exponent;
        }
        const std::size_t exponentEnd = SkipDigits(text, exponent);
        if (exponentEnd > exponent) {
            end = exponentEnd;
        }
    }
    double value = 0.0;
    const std::errc error = std::from_chars(text.data() + start, text.data() + end, value).ec;
    if (error == std::errc::result_out_of_range) {
        // Too small a value is as good as 0; only too large a one has no value.
        value = IsLargeMagnitude(text.substr(start, end - start))
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    } else if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

double ReadReal(std::string_view text) {
    const double value = ReadRealOrInfinity(text);
    return std::isinf(value) ? 0.0 : value;
}

bool ReadFlag(std::string_view text) {
    return text == "1";
}

const char* FormatFlag(bool value) {
    return value ? "1" : "0";
}

namespace {

std::string FormatFixed(double value, int decimals) {
    // Enough for the widest double in fixed notation (309 digits before the point).
    char buffer[400];
    char* end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals)
            .ptr;
    return std::string(buffer, end);
}

} // namespace

std::string FormatFixed2(double value) {
    return FormatFixed(value, 2);
}

std::string FormatFixed1(double value) {
    return FormatFixed(value, 1);
}

} // namespace kelvo
