/*
 * Unit tests of kelvo-read's parts, without devices. They cover how ThresholdRange parses a range
 * text and decides when a value alerts, how ParseReadOptions accepts and refuses arguments, and
 * how ReadingOutput formats plain lines, JSON lines, short numbers and the plugin's status line
 * with performance data. Each table pairs an input with its exact expected result.
 */
#include "read/ReadOptions.h"
#include "read/ReadingOutput.h"
#include "read/ThresholdRange.h"
#include "tests/support/UtcTimeZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvo {
namespace {

// `alerts` is whether `value` must raise an alert under the range `text`.
struct RangeCase {
    const char* text;
    double value;
    bool alerts;
};

TEST(ThresholdRangeTest, AlertsOutsideTheRangeOrInsideItWithAnAtSign) {
    // A bare end such as "10" means 0 to 10, ends included. "10:" has no upper end and "~:" no
    // lower end. "@" turns the range around so that it alerts inside, ends included. An empty
    // start, as in ":4", acts as 0, so -1 alerts.
    const RangeCase cases[] = {
        {"10", 0.0, false},      {"10", 10.0, false},     {"10", 10.5, true},
        {"10", -0.1, true},      {"10:", 9.9, true},      {"10:", 1.0e9, false},
        {"~:35", -1.0e9, false}, {"~:35", 35.0, false},   {"~:35", 35.0625, true},
        {"10:30", 10.0, false},  {"10:30", 30.0, false},  {"10:30", 9.9375, true},
        {"10:30", 30.5, true},   {"@10:20", 10.0, true},  {"@10:20", 20.0, true},
        {"@10:20", 9.9, false},  {"@10:20", 20.1, false}, {"-5.5:-1", -5.5, false},
        {"-5.5:-1", -0.5, true}, {":4", -1.0, true},      {"@~:0", -3.0, true},
    };
    for (const RangeCase& c : cases) {
        const auto range = ThresholdRange::Parse(c.text);
        ASSERT_TRUE(range) << c.text;
        EXPECT_EQ(range->Alerts(c.value), c.alerts) << c.text << " with " << c.value;
        // The parsed range keeps its text exactly as given, which is what the performance data
        // prints.
        EXPECT_EQ(range->text, c.text);
    }
}

TEST(ThresholdRangeTest, RefusesTextsThatAreNoRange) {
    // Refused are an end below its start, a doubled colon, an exponent, a plus sign, a trailing
    // space, nan or inf, and a bare "@" or "~".
    for (const char* text : {"", "@", "~", "abc", "5:3", "@5:3", "10:x", "10::20", "~:~", "1e3",
                             "+5", "10 ", "nan", "inf:"}) {
        EXPECT_FALSE(ThresholdRange::Parse(text)) << '"' << text << '"';
    }
}

TEST(ReadOptionsTest, TakesEachOptionInItsLongShortAndEqualsForms) {
    auto parse = [](std::vector<std::string> arguments) { return ParseReadOptions(arguments); };
    // Device numbers run from 1 to 32; 0 and 33 are refused below.
    EXPECT_EQ(parse({"--device", "2"}).options.device, 2);
    EXPECT_EQ(parse({"-d", "32"}).options.device, 32);
    EXPECT_EQ(parse({"--port=1-1.4"}).options.port, "1-1.4");
    // --watch takes seconds with a fraction and stores milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(parse({"--watch", "2.5"}).options.watch, std::chrono::milliseconds(2500));
    const ParsedReadOptions plugin = parse({"-w", "10:30", "--critical=~:35", "-a", "-f"});
    ASSERT_EQ(plugin.error, "");
    // PluginMode is on here, with both thresholds given, and off below, with neither.
    EXPECT_TRUE(plugin.options.PluginMode());
    EXPECT_EQ(plugin.options.warning->text, "10:30");
    EXPECT_EQ(plugin.options.critical->text, "~:35");
    EXPECT_TRUE(plugin.options.all && plugin.options.fahrenheit);
    const ParsedReadOptions plain = parse({});
    EXPECT_EQ(plain.error, "");
    EXPECT_FALSE(plain.options.PluginMode());
    // 0 stands for no --device given, while an explicit 0 is refused.
    EXPECT_EQ(plain.options.device, 0);
}

TEST(ReadOptionsTest, RefusesWhatMakesNoSense) {
    // Each case is refused: a missing or out-of-range value, a bad watch interval or range, a
    // value on a flag, an unknown option, a stray argument, or a combination that conflicts, such
    // as --all with a port or device, --list or thresholds with --json, and thresholds with
    // --watch.
    const std::vector<std::vector<std::string>> cases = {
        {"--device"},
        {"--device", "0"},
        {"--device", "33"},
        {"-d", "2x"},
        {"--port", ""},
        {"--watch", "0"},
        {"--watch", "-1"},
        {"--watch", "1e2"},
        {"--warning", "5:3"},
        {"--json=yes"},
        {"--frobnicate"},
        {"extra"},
        {"--all", "--port", "1-1"},
        {"--device", "1", "--all"},
        {"--list", "--json"},
        {"-c", "30", "--watch", "5"},
        {"-w", "30", "--json"},
    };
    for (const auto& arguments : cases) {
        EXPECT_NE(ParseReadOptions(arguments).error, "") << arguments.front();
    }
}

TEST(ReadingOutputTest, FormatsLinesAsTheMonitorShowsAReading) {
    test::UtcTimeZone utc;
    // 2026-03-08 14:05:09 UTC
    const ThermometerReading reading{"HID Device 01", "1-1.4", 25.0, 1.0, 1772978709};
    // The offset is added in the unit shown, as the monitor's readout does.
    EXPECT_EQ(PlainReadingLine(reading, false, false), "26.00 C");
    EXPECT_EQ(PlainReadingLine(reading, true, false), "78.00 F");
    EXPECT_EQ(PlainReadingLine(reading, false, true), "1-1.4 26.00 C");
    // The celsius field carries the offset too (26), and value is in the unit shown.
    EXPECT_EQ(JsonReadingLine(reading, true),
              "{\"device\":\"HID Device 01\",\"port\":\"1-1.4\",\"celsius\":26,\"value\":78,"
              "\"unit\":\"F\",\"time\":\"2026-03-08T14:05:09+00:00\"}");
    const ThermometerReading odd{"HID Device 02", "a\"b\\c\n", -0.0625, 0.0, 0};
    EXPECT_NE(JsonReadingLine(odd, false).find("\"port\":\"a\\\"b\\\\c\\u000a\""),
              std::string::npos);
}

TEST(ReadingOutputTest, ShortNumbersKeepEveryStepAndDropTrailingZeros) {
    // Numbers keep up to the four decimals a sixteenth needs and drop trailing zeros; -0 prints as
    // 0, and 23.5 + 0.1 prints as 23.6 despite its binary error.
    const std::pair<double, const char*> cases[] = {
        {23.5, "23.5"}, {25.0625, "25.0625"}, {-128.0, "-128"},     {0.0, "0"},
        {-0.0, "0"},    {74.3, "74.3"},       {23.5 + 0.1, "23.6"}, {-0.1125, "-0.1125"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ShortNumber(value), text);
    }
}

TEST(ReadingOutputTest, ChecksTheWorstStateWithPerformanceData) {
    const auto warning = ThresholdRange::Parse("10:30");
    const auto critical = ThresholdRange::Parse("5:35");
    auto at = [](double celsius, std::string port = "1-1") {
        return ThermometerReading{"HID Device 01", std::move(port), celsius, 0.0, 0};
    };
    struct Case {
        std::vector<ThermometerReading> readings;
        bool fahrenheit;
        int exitCode;
        std::string line;
    };
    // The exit codes are 0 OK, 1 WARNING, 2 CRITICAL and 3 UNKNOWN, and the worst reading decides.
    // With more than one reading, each is labelled by its port, in the text and in the performance
    // data.
    const Case cases[] = {
        {{at(23.5)}, false, 0, "KELVO OK - 23.50 C | temperature=23.5;10:30;5:35"},
        {{at(30.0625)}, false, 1, "KELVO WARNING - 30.06 C | temperature=30.0625;10:30;5:35"},
        {{at(4.9375)}, false, 2, "KELVO CRITICAL - 4.94 C | temperature=4.9375;10:30;5:35"},
        // Thresholds are in the unit shown: 20 C is 68 F, far above 35.
        {{at(20.0)}, true, 2, "KELVO CRITICAL - 68.00 F | temperature=68;10:30;5:35"},
        {{at(20.0, "1-1"), at(31.0, "1-2")},
         false,
         1,
         "KELVO WARNING - 1-1 20.00 C, 1-2 31.00 C | temperature_1-1=20;10:30;5:35 "
         "temperature_1-2=31;10:30;5:35"},
        {{}, false, 3, "KELVO UNKNOWN - no thermometer found"},
    };
    for (const Case& c : cases) {
        const PluginResult result = CheckReadings(c.readings, c.fahrenheit, warning, critical);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.line;
        EXPECT_EQ(result.line, c.line);
    }
    // Only one threshold: the other's field stays empty, a trailing one goes.
    EXPECT_EQ(CheckReadings({at(40.0)}, false, std::nullopt, critical).line,
              "KELVO CRITICAL - 40.00 C | temperature=40;;5:35");
    EXPECT_EQ(CheckReadings({at(40.0)}, false, warning, std::nullopt).line,
              "KELVO WARNING - 40.00 C | temperature=40;10:30");
}

} // namespace
} // namespace kelvo
