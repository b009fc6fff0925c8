/*
 * Tests the pure rules behind sampling: the tick counter that decides when a read or a record
 * falls due, how a raw thermometer answer is classified, converted and formatted, the rule that
 * turns empty answers into zero degrees, the running statistics and the inclusive alarm band.
 * Every call works on local values, so the tests need no set-up.
 */
#include "monitor/core/SamplingRules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kelvo {
namespace {

// The ticks (1-based) on which a counter starting at `start` falls due.
std::vector<int> DueTicks(int start, int limit, int ticks) {
    // counter persists across ticks, so each due tick shows where CountTick set it back.
    std::vector<int> due;
    int counter = start;
    for (int tick = 1; tick <= ticks; ++tick) {
        if (CountTick(counter, limit)) {
            due.push_back(tick);
        }
    }
    return due;
}

TEST(TickCounting, FirstDueAfterTheStartValueThenEveryLimitTicks) {
    // The results fit a counter that is raised each tick and falls due once it passes the limit,
    // then is set to 1. From 0 with limit 5, ticks 1 to 5 reach 5 and tick 6 passes the limit;
    // from 1, tick 5 already does.
    EXPECT_EQ(DueTicks(0, 5, 16), (std::vector<int>{6, 11, 16})) << "read ticks start at 0";
    EXPECT_EQ(DueTicks(1, 5, 15), (std::vector<int>{5, 10, 15})) << "record ticks start at 1";
    EXPECT_EQ(DueTicks(0, 1, 4), (std::vector<int>{2, 3, 4}));
    int counter = 9;
    EXPECT_TRUE(CountTick(counter, 3)) << "a limit lowered below the count is due at once";
    EXPECT_EQ(counter, 1);
    counter = 0;
    EXPECT_TRUE(CountTick(counter, -2)) << "a negative interval is due every tick";
}

TEST(Readings, KindsConversionAndFormat) {
    const std::pair<double, ReadingKind> kinds[] = {
        {888.0, ReadingKind::failure},        {999.0, ReadingKind::failure},
        {777.0, ReadingKind::noData},         {-100.0, ReadingKind::sensorError},
        {127.9375, ReadingKind::temperature}, {0.0625, ReadingKind::temperature},
        {-128.0, ReadingKind::temperature},
    };
    for (const auto& [reading, kind] : kinds) {
        EXPECT_EQ(ClassifyReading(reading), kind) << reading;
    }

    // The calibration is added after conversion: 25 °C is 77 °F, and adding 1 gives 78.
    EXPECT_DOUBLE_EQ(DisplayTemperature(25.0, false, 1.0), 78.0);
    EXPECT_DOUBLE_EQ(DisplayTemperature(25.0, true, -0.5), 24.5);
    EXPECT_EQ(FormatTemperature(78.0, false), "78.00 F");
    EXPECT_EQ(FormatTemperature(25.5, true), "25.50 C");
    // As with printf, a negative value that rounds to zero keeps its minus sign.
    EXPECT_EQ(FormatTemperature(-0.004, true), "-0.00 C");
}

// An empty answer (777) is 0.0 degrees only near 0 or after another empty answer.
TEST(EmptyAnswers, AreZeroDegreesNearZeroOrTwiceInARow) {
    struct Case {
        std::vector<double> answers;
        std::vector<double> taken;
    };
    // After 22, one empty answer stays 777, but a second in a row becomes 0.0. -1.0 counts as near
    // zero and 1.0625 does not. A -100 in between keeps the nearness of the 0.25 before it but
    // ends a run of empty answers.
    const Case cases[] = {
        {{0.5, 777, 777, -0.0625}, {0.5, 0.0, 0.0, -0.0625}},
        {{22, 777, 22}, {22, 777, 22}},
        {{22, 777, 777, 777}, {22, 777, 0.0, 0.0}},
        {{777, 5}, {777, 5}},
        {{-1.0, 777}, {-1.0, 0.0}},
        {{1.0625, 777}, {1.0625, 777}},
        {{0.25, -100, 777}, {0.25, -100, 0.0}},
        {{777, -100, 777}, {777, -100, 777}},
    };
    for (const Case& example : cases) {
        EmptyAnswerRule rule;
        std::vector<double> taken;
        for (double answer : example.answers) {
            taken.push_back(rule.Take(answer));
        }
        EXPECT_EQ(taken, example.taken) << ::testing::PrintToString(example.answers);
    }
}

TEST(Statistics, HalfWeightAverageAndExtremes) {
    bool pending = true;
    double maximum = 0, minimum = 0, average = 0;
    // statistics is const, yet Add updates the caller's four variables, so it writes through to
    // them.
    const Statistics statistics{pending, maximum, minimum, average};
    // The first value sets all three figures and clears pending. Each later value is averaged half
    // and half with the old average: 20, then 25, then 32.5.
    for (double value : {20.0, 30.0, 40.0}) {
        statistics.Add(value);
    }
    EXPECT_FALSE(pending);
    EXPECT_DOUBLE_EQ(maximum, 40.0);
    EXPECT_DOUBLE_EQ(minimum, 20.0);
    EXPECT_DOUBLE_EQ(average, 32.5);
}

TEST(AlarmBand, BoundsThemselvesAreInside) {
    EXPECT_FALSE(IsOutsideBand(30.0, 10.0, 30.0));
    EXPECT_TRUE(IsOutsideBand(30.01, 10.0, 30.0));
    EXPECT_FALSE(IsOutsideBand(10.0, 10.0, 30.0));
    EXPECT_TRUE(IsOutsideBand(9.99, 10.0, 30.0));
}

} // namespace
} // namespace kelvo
