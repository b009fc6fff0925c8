/*
 * Checks the monitor's metrics in two ways. MonitorMetrics is fed events and its ExpositionText
 * output is compared sample by sample. MetricsEndpoint is opened on the same registry and scraped
 * over loopback HTTP. The Samples helper drops comment lines so the first test can compare sample
 * lines without regard to order. The endpoint tests open on port 0 and read back the port that was
 * bound, check the reasons given for refused addresses, and confirm that idle or half-sent
 * connections neither block a scrape nor delay the server's stop.
 */
#include "monitor/core/MetricsEndpoint.h"
#include "monitor/core/MonitorMetrics.h"
#include "tests/support/LoopbackHttp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace kelvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The exposition's sample lines, without comments, in order.
std::vector<std::string> Samples(const std::string& text) {
    // Splits the text on '\n' and drops empty lines and lines starting with '#'; e.g. "a 1\n# TYPE
    // a gauge\nb 2\n" gives {"a 1", "b 2"}. After the last newline, start equals the size, so no
    // empty trailing line is produced.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

TEST(MonitorMetrics, ExpositionGivesEveryMetricWithItsLabels) {
    MonitorMetrics metrics("11.5");
    metrics.ThermometersListed(2);
    metrics.ReadingTaken("HID Device 01", 20.0, 1700000000);
    metrics.ReadingTaken("HID Device 01", 21.5, 1700000002);
    metrics.ReadingFailed(ReadingKind::sensorError);
    metrics.ReadingFailed(ReadingKind::noData);
    // A failure of the temperature kind adds no sample: the exact list below holds only the
    // transfer, sensor and no_data series.
    metrics.ReadingFailed(ReadingKind::temperature);
    metrics.AlarmDecided(true);
    metrics.MailReportFinished(true);
    metrics.MailReportFinished(false);
    metrics.MailReportFinished(true);
    metrics.RecordRowLost();
    metrics.RecordRowLost();
    metrics.AlarmSoundFailed("no_device");
    metrics.DeviceCheckFailed();
    const std::string text = metrics.ExpositionText();
    // UnorderedElementsAre demands exactly these samples. The gauge holds the last reading (21.5)
    // and the timestamp of that reading. The transfer series shows 0 because nothing of that kind
    // was counted. Two sent mail reports and one failed give 2 and 1.
    EXPECT_THAT(Samples(text),
                ::testing::UnorderedElementsAre(
                    R"(kelvo_temperature_celsius{device="HID Device 01",probe="inner"} 21.5)",
                    "kelvo_readings_total 2", R"(kelvo_reading_failures_total{kind="transfer"} 0)",
                    R"(kelvo_reading_failures_total{kind="sensor"} 1)",
                    R"(kelvo_reading_failures_total{kind="no_data"} 1)",
                    "kelvo_last_reading_timestamp_seconds 1700000002", "kelvo_alarm_active 1",
                    R"(kelvo_mail_reports_total{result="sent"} 2)",
                    R"(kelvo_mail_reports_total{result="failed"} 1)", "kelvo_thermometers 2",
                    R"(kelvo_build_info{version="11.5"} 1)", "kelvo_record_rows_lost_total 2",
                    R"(kelvo_alarm_sound_failures_total{reason="no_device"} 1)",
                    "kelvo_device_check_failures_total 1"));
    EXPECT_THAT(text, HasSubstr("# TYPE kelvo_readings_total counter"));
    EXPECT_THAT(text, HasSubstr("# TYPE kelvo_temperature_celsius gauge"));

    // Losing the thermometer removes the temperature series and clears the alarm gauge, while
    // every counter keeps its total.
    metrics.ThermometerLost();
    const std::string lost = metrics.ExpositionText();
    EXPECT_THAT(lost, Not(HasSubstr("kelvo_temperature_celsius{")));
    EXPECT_THAT(lost, HasSubstr("\nkelvo_alarm_active 0\n")) << "no reading, no alarm";
    EXPECT_THAT(lost, HasSubstr("\nkelvo_readings_total 2\n")) << "counters keep counting";
}

TEST(MonitorMetrics, ReadingOfAnotherThermometerReplacesTheSeries) {
    MonitorMetrics metrics("1");
    metrics.ReadingTaken("HID Device 01", 20.0, 1);
    // The gauge keeps one series only: a reading from another device replaces the old labels
    // instead of adding a second series.
    metrics.ReadingTaken("HID Device 02", -3.25, 2);
    const std::string text = metrics.ExpositionText();
    EXPECT_THAT(text, Not(HasSubstr("HID Device 01")));
    EXPECT_THAT(
        text,
        HasSubstr(R"(kelvo_temperature_celsius{device="HID Device 02",probe="inner"} -3.25)"));
}

TEST(MetricsEndpoint, ServesTheRegistryAndRefusesABoundPort) {
    MonitorMetrics metrics("11.5");
    metrics.ReadingTaken("HID Device 01", 20.0, 5);
    std::string problem;
    // Port 0 asks the system for a free port; Port() reports the one actually bound, hence the
    // check that it is above zero.
    const auto endpoint = MetricsEndpoint::Open("127.0.0.1:0", metrics.Registry(), problem);
    ASSERT_NE(endpoint, nullptr) << problem;
    ASSERT_GT(endpoint->Port(), 0);

    // This value is set after Open, so the scrape must read the registry live rather than a copy
    // taken when the endpoint opened.
    metrics.ReadingTaken("HID Device 01", 21.5, 6);
    const std::optional<test::HttpAnswer> answer = test::HttpGet(endpoint->Port(), "/metrics");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // The library's server adds its own exposer_* metrics before ours.
    EXPECT_THAT(answer->body, HasSubstr(metrics.ExpositionText()))
        << "the scrape sees the value set last";

    // The port bound above is still held by the open endpoint, so a second Open on it must fail
    // and give the reason in problem.
    const std::string taken = "127.0.0.1:" + std::to_string(endpoint->Port());
    EXPECT_EQ(MetricsEndpoint::Open(taken, metrics.Registry(), problem), nullptr);
    EXPECT_THAT(problem, HasSubstr("Address already in use"));
    // Host names are refused; only numeric addresses are accepted, and problem names that reason.
    EXPECT_EQ(MetricsEndpoint::Open("localhost:9464", metrics.Registry(), problem), nullptr);
    EXPECT_THAT(problem, HasSubstr("numeric"));
    // The library's HTTP server serves IPv6 only where it was built with it;
    // elsewhere the address is refused with that reason.
    const auto ipv6 = MetricsEndpoint::Open("[::1]:0", metrics.Registry(), problem);
    if (ipv6) {
        EXPECT_GT(ipv6->Port(), 0);
    } else {
        EXPECT_THAT(problem, HasSubstr("IPv6"));
    }
}

TEST(MetricsEndpoint, IdleAndSlowClientsNeitherLockOutScrapesNorHoldUpTheStop) {
    MonitorMetrics metrics("11.5");
    metrics.ReadingTaken("HID Device 01", 20.0, 5);
    std::string problem;
    auto endpoint = MetricsEndpoint::Open("127.0.0.1:0", metrics.Registry(), problem);
    ASSERT_NE(endpoint, nullptr) << problem;
    std::vector<std::unique_ptr<test::HeldConnection>> held;
    // Two clients send nothing, one sends a request line without the blank line that ends the
    // headers, and one sends a fragment; each keeps its connection open.
    for (const std::string text : {"", "", "GET /metrics HTTP/1.1\r\n", "GE"}) {
        held.push_back(std::make_unique<test::HeldConnection>(endpoint->Port(), text));
        ASSERT_TRUE(held.back()->Connected());
    }

    // The three-second limit makes a blocked server show up as a missing answer rather than a hung
    // test.
    const std::optional<test::HttpAnswer> answer =
        test::HttpGet(endpoint->Port(), "/metrics", std::chrono::seconds(3));
    ASSERT_TRUE(answer) << "the held connections lock the scrape out";
    EXPECT_EQ(answer->status, 200);
    EXPECT_THAT(answer->body, HasSubstr(metrics.ExpositionText()));

    // The monitor's end stops the server while the connections are still held.
    auto stopped = std::async(std::launch::async, [&endpoint] { endpoint.reset(); });
    // Resetting the endpoint on another thread lets the test time the stop: it must finish within
    // four seconds while all four connections are still open.
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(4)), std::future_status::ready)
        << "the stop waits for the held connections";
}

} // namespace
} // namespace kelvo
