#include "monitor/core/FaultWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

using Notice = FaultWatch::Notice;
using namespace std::chrono_literals;

// One step at a second of the watch's clock: a failed reading (with its
// fault), a temperature, a check with a 5-minute interval, or the user's stop.
struct Step {
    enum Kind { fail, read, check, stop } kind;
    int second;
    ReadingFault fault = ReadingFault::SensorError;
    Notice expected = Notice::None;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    ReadingFault reason; // told with the last fault
};

class FaultWatchTest : public testing::TestWithParam<Sequence> {};

TEST_P(FaultWatchTest, TellsOneFaultPerWholeIntervalAndOneBack) {
    FaultWatch watch;
    for (std::size_t index = 0; index < GetParam().steps.size(); ++index) {
        const Step& step = GetParam().steps[index];
        const FaultWatch::Clock::time_point now{std::chrono::seconds(step.second)};
        Notice notice = Notice::None;
        switch (step.kind) {
        case Step::fail:
            watch.Failed(now, step.fault);
            break;
        case Step::read:
            notice = watch.Read();
            break;
        case Step::check:
            notice = watch.Check(now, 5min);
            break;
        case Step::stop:
            watch.Stopped();
            break;
        }
        EXPECT_EQ(notice, step.expected) << "step " << index;
    }
    EXPECT_EQ(watch.Reason(), GetParam().reason);
}

constexpr auto sensor = ReadingFault::SensorError;
constexpr auto empty = ReadingFault::EmptyAnswer;
constexpr auto lost = ReadingFault::ThermometerLost;

INSTANTIATE_TEST_SUITE_P(
    FiveMinutes, FaultWatchTest,
    testing::Values(
        Sequence{"NothingWhileReadingsCome",
                 {{Step::read, 0}, {Step::check, 600}, {Step::read, 900}, {Step::check, 1200}},
                 sensor},
        // The interval counts from the first failure, to the second.
        Sequence{"FaultAfterAWholeInterval",
                 {{Step::read, 0},
                  {Step::fail, 10, sensor},
                  {Step::fail, 200, empty},
                  {Step::check, 309},
                  {Step::check, 310, sensor, Notice::Fault},
                  {Step::check, 900},
                  {Step::fail, 950, lost},
                  {Step::check, 1000},
                  {Step::read, 1100, sensor, Notice::Back},
                  {Step::check, 2000}},
                 lost},
        Sequence{"ReasonIsTheLatest",
                 {{Step::fail, 0, sensor},
                  {Step::fail, 100, lost},
                  {Step::check, 300, sensor, Notice::Fault}},
                 lost},
        // A glitch shorter than the interval is forgotten by the next temperature.
        Sequence{"ShortFaultIsQuiet",
                 {{Step::fail, 0, empty},
                  {Step::read, 299},
                  {Step::check, 400},
                  {Step::fail, 500, empty},
                  {Step::check, 799},
                  {Step::check, 800, sensor, Notice::Fault}},
                 empty},
        // Stopped by the user, nobody waits for a temperature; a fault told
        // before the stop still gets its back.
        Sequence{"StopForgetsAFaultNotYetTold",
                 {{Step::fail, 0, sensor},
                  {Step::stop, 100},
                  {Step::check, 400},
                  {Step::fail, 500, sensor},
                  {Step::check, 800, sensor, Notice::Fault},
                  {Step::stop, 900},
                  {Step::check, 2000},
                  {Step::read, 2100, sensor, Notice::Back}},
                 sensor}),
    [](const testing::TestParamInfo<Sequence>& info) { return info.param.name; });

TEST(FaultWatch, ResetForgetsAToldFaultWithoutABack) {
    FaultWatch watch;
    watch.Failed(FaultWatch::Clock::time_point{}, lost);
    EXPECT_EQ(watch.Check(FaultWatch::Clock::time_point{1h}, 5min), Notice::Fault);
    watch.Reset();
    EXPECT_EQ(watch.Read(), Notice::None);
}

} // namespace
} // namespace kelvo
