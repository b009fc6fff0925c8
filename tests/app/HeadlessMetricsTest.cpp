// The monitor as a headless process: scraped by a real Prometheus server on
// loopback, what the server's query API returns is what the monitor read; with
// its port taken, it runs on and still ends when told to.
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/PollUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using kelvo::test::ChildProcess;
using kelvo::testing::TemporaryDirectory;
using ::testing::HasSubstr;

using kelvo::test::MonitorSanitizerOptions;

// Every wait in this file goes through here, so all of them hand PollUntil the same 200 ms step
// and differ only in the condition and the time limit.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    return kelvo::test::PollUntil(done, limit, 200ms);
}

// Any failed request or non-200 status gives an empty string, so a poll's substring search simply
// fails and the poll tries again instead of stopping on a server that is still starting.
std::string Query(int port, const std::string& encodedQuery) {
    const auto answer = kelvo::test::HttpGet(port, "/api/v1/query?query=" + encodedQuery, 5s);
    return answer && answer->status == 200 ? answer->body : std::string();
}

// A real Prometheus server on loopback port `port`, scraping `target` every
// second, its configuration and data in `folder`.
class ScrapingServer {
public:
    // The member initialiser calls Arguments, which writes prometheus.yml, before ChildProcess
    // launches the server, so the configuration file exists by the time the server reads it; the
    // server's output goes to prometheus.log in the same folder.
    ScrapingServer(const std::filesystem::path& folder, const std::string& target, int port)
        : process(Arguments(folder, target, port), folder, {}, folder / "prometheus.log") {}

    // The class keeps no folder of its own, so callers must pass the folder given to the
    // constructor or the wrong log is read.
    std::string Output(const std::filesystem::path& folder) const {
        return TemporaryDirectory::ReadFile(folder / "prometheus.log");
    }
    ChildProcess process;

private:
    // The generated configuration scrapes the one target every second under the job name kelvomon,
    // keeps its storage under folder/data and listens on loopback only at the given port.
    static std::vector<std::string> Arguments(const std::filesystem::path& folder,
                                              const std::string& target, int port) {
        TemporaryDirectory::WriteFile(folder / "prometheus.yml",
                                      "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                      "scrape_configs:\n  - job_name: kelvomon\n"
                                      "    static_configs:\n      - targets: ['" +
                                          target + "']\n");
        return {PROMETHEUS_PATH, "--config.file=" + (folder / "prometheus.yml").string(),
                "--storage.tsdb.path=" + (folder / "data").string(),
                "--web.listen-address=127.0.0.1:" + std::to_string(port)};
    }
};

TEST(PrometheusScrape, ServerQueryReturnsTheSimulatedReadingFailuresAndAlarm) {
    // Without the server binary nothing below can run, so the test stops here with a hint rather
    // than timing out on a process that never started.
    ASSERT_TRUE(std::filesystem::exists(PROMETHEUS_PATH))
        << "Debian's prometheus is installed by scripts/install-deps";
    TemporaryDirectory folder;
    // This is the server's storage folder, removed and checked at the end of the test.
    const std::filesystem::path data = folder / "data";

    const int metricsPort = kelvo::test::FreeLoopbackPort();
    const int serverPort = kelvo::test::FreeLoopbackPort();
    ASSERT_GT(metricsPort, 0);
    ASSERT_GT(serverPort, 0);
    // The monitor's metrics endpoint and the server's query API each need their own port; two
    // equal answers from FreeLoopbackPort would make one of them fail to bind.
    ASSERT_NE(metricsPort, serverPort);
    // The same address is the monitor's MetricsListen and the server's scrape target, so the
    // server scrapes exactly what the monitor serves.
    const std::string target = "127.0.0.1:" + std::to_string(metricsPort);
    // Every reading above the band's top sets the alarm; its sound is missing.
    const auto monitor = kelvo::test::StartHeadlessMonitor(
        KELVOMON_PATH, PLOTRA_PATH, folder.Path(),
        "[ConfigInfo]\nReadInterval=1\nUnit=C\nSoundAlarmInner=1\n"
        "SoundAlarmInnerLower=10.00\nSoundAlarmInnerUpper=20.00\n"
        "SoundAlarmInnerFile=missing.wav\n"
        "[Extensions]\nMetricsListen=" +
            target + "\n",
        {{"KELVOMON_SIMULATE", "1"}, {"KELVOMON_SIM_TEMPS", "23.5,err"}});
    // The server is started only after the monitor's own endpoint shows a temperature series, so a
    // monitor that never comes up fails here with its own log rather than later as a scrape that
    // found nothing.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto answer = kelvo::test::HttpGet(metricsPort, "/metrics", 2s);
            return answer && answer->body.find("kelvo_temperature_celsius{") != std::string::npos;
        },
        60s))
        << "the monitor serves no reading; its output:\n"
        << TemporaryDirectory::ReadFile(folder / "monitor.log");

    ScrapingServer server(folder.Path(), target, serverPort);
    std::string temperature;
    const bool scraped = WaitFor(
        [&] {
            temperature = Query(serverPort, "kelvo_temperature_celsius");
            // A query API result value is a pair of timestamp and quoted value, so matching the
            // closing part finds a sample equal to 23.5 whatever its timestamp.
            return temperature.find(R"(,"23.5"])") != std::string::npos;
        },
        90s);
    EXPECT_TRUE(scraped) << temperature << "\nserver output:\n" << server.Output(folder.Path());
    // The label checks run only on a real answer; after a timeout the body is empty or stale and
    // would only add failures that repeat the one above.
    if (scraped) {
        EXPECT_THAT(temperature, HasSubstr(R"("device":"HID Device 01")"));
        EXPECT_THAT(temperature, HasSubstr(R"("probe":"inner")"));
        std::string failures;
        EXPECT_TRUE(WaitFor(
            [&] {
                // kelvo_reading_failures_total{kind="sensor"} > 0
                failures = Query(serverPort, "kelvo_reading_failures_total%7Bkind%3D%22sensor%22%7D"
                                             "%20%3E%200");
                // The comparison drops every series whose value is zero, so the sensor label
                // appears in the answer only once the failure counter has risen above zero.
                return failures.find(R"("kind":"sensor")") != std::string::npos;
            },
            30s))
            << failures;
        std::string alarm;
        EXPECT_TRUE(WaitFor(
            [&] {
                alarm = Query(serverPort, "kelvo_alarm_active");
                // The gauge reads 1 once the simulated 23.5 lies above the configured upper bound
                // of 20.00.
                return alarm.find(R"(,"1"])") != std::string::npos;
            },
            30s))
            << alarm;
    }
    // Scraping and querying must not have ended the monitor; it is checked before either process
    // is stopped.
    EXPECT_TRUE(monitor->Running()) << "the monitor went on while it was scraped";

    // Both processes are expected to end with exit code 0 when told to stop; the server is stopped
    // before the monitor so its last scrapes do not fail against a closed endpoint.
    EXPECT_EQ(server.process.Stop(), 0);
    EXPECT_EQ(monitor->Stop(), 0);
    // The storage is removed only after the server has stopped, so nothing writes into it while it
    // is being deleted.
    std::filesystem::remove_all(data);
    EXPECT_FALSE(std::filesystem::exists(data));
}

// AllThermometers=1: each thermometer's temperature and alarm, under its
// port, read back from the server.
TEST(PrometheusScrape, ServerQueryReturnsEachThermometersSeriesByItsPort) {
    ASSERT_TRUE(std::filesystem::exists(PROMETHEUS_PATH))
        << "Debian's prometheus is installed by scripts/install-deps";
    TemporaryDirectory folder;
    const int metricsPort = kelvo::test::FreeLoopbackPort();
    const int serverPort = kelvo::test::FreeLoopbackPort();
    ASSERT_GT(metricsPort, 0);
    ASSERT_GT(serverPort, 0);
    ASSERT_NE(metricsPort, serverPort);
    const std::string target = "127.0.0.1:" + std::to_string(metricsPort);
    // The second thermometer stands above the band; the first inside it.
    const auto monitor =
        kelvo::test::StartHeadlessMonitor(KELVOMON_PATH, PLOTRA_PATH, folder.Path(),
                                          "[ConfigInfo]\nReadInterval=1\nAutoOrManual=1\nUnit=C\n"
                                          "SoundAlarmInner=1\nSoundAlarmInnerLower=10.00\n"
                                          "SoundAlarmInnerUpper=20.00\n"
                                          "[Extensions]\nAllThermometers=1\nMetricsListen=" +
                                              target + "\n",
                                          {{"KELVOMON_SIMULATE", "2"},
                                           {"KELVOMON_SIM_TEMPS", "15.5"},
                                           {"KELVOMON_SIM_TEMPS_2", "31.25"}});
    // Unlike the first test, the server starts at once, so the 90 s wait below covers the
    // monitor's start as well as the scrapes.
    ScrapingServer server(folder.Path(), target, serverPort);

    // kelvo_temperature_celsius{port=~"sim-.*"}
    std::string temperatures;
    EXPECT_TRUE(WaitFor(
        [&] {
            // Both values must turn up in the same answer: 15.5 from the first simulated
            // thermometer and 31.25 from the second.
            temperatures = Query(serverPort, "kelvo_temperature_celsius%7Bport%3D~%22sim-.*%22%7D");
            return temperatures.find(R"(,"15.5"])") != std::string::npos &&
                   temperatures.find(R"(,"31.25"])") != std::string::npos;
        },
        90s))
        << temperatures << "\nserver output:\n"
        << server.Output(folder.Path()) << "\nmonitor output:\n"
        << TemporaryDirectory::ReadFile(folder / "monitor.log");
    // Each series carries its own port label; the second's device name shows that the series for
    // sim-2 belongs to the second thermometer.
    EXPECT_THAT(temperatures, HasSubstr(R"("port":"sim-1")"));
    EXPECT_THAT(temperatures, HasSubstr(R"("device":"HID Device 02")"));
    EXPECT_THAT(temperatures, HasSubstr(R"("port":"sim-2")"));
    // kelvo_alarm_active{port="sim-2"} == 1
    std::string alarm;
    EXPECT_TRUE(WaitFor(
        [&] {
            // The equality filter keeps the series only while its gauge is 1, and 31.25 lies above
            // the band's 20.00 top while 15.5 lies inside it.
            alarm = Query(serverPort, "kelvo_alarm_active%7Bport%3D%22sim-2%22%7D%20%3D%3D%201");
            return alarm.find(R"("port":"sim-2")") != std::string::npos;
        },
        30s))
        << alarm;

    EXPECT_EQ(server.process.Stop(), 0);
    EXPECT_EQ(monitor->Stop(), 0);
}

TEST(HeadlessMonitor, TakenPortIsReportedAndTheMonitorStillEndsWhenTold) {
    // The test keeps this port bound for its whole run, so the monitor's attempt to listen on it
    // has to fail.
    const kelvo::test::HeldLoopbackPort held;
    ASSERT_GT(held.Port(), 0);
    TemporaryDirectory folder;
    // The monitor is started directly here, so the test places the Plotra5.ocx copy and Config.ini
    // in the working folder itself.
    std::filesystem::copy_file(PLOTRA_PATH, folder / "Plotra5.ocx");
    const std::string listen = "127.0.0.1:" + std::to_string(held.Port());
    const std::filesystem::path records = folder / "records";
    // The written file has no Unit= key, so finding one after the stop proves that the monitor
    // wrote its settings back on the way out.
    TemporaryDirectory::WriteFile(folder / "Config.ini",
                                  "[ConfigInfo]\nReadInterval=1\nAutoOrManual=1\nSaveInterval=1\n"
                                  "SaveFileDirectroy=" +
                                      records.string() + "\n[Extensions]\nMetricsListen=" + listen +
                                      "\n");
    // The offscreen platform lets the window run with no display; the registry file and HOME both
    // point into the temporary folder, so everything the monitor writes stays there.
    ChildProcess monitor({KELVOMON_PATH}, folder.Path(),
                         {{"QT_QPA_PLATFORM", "offscreen"},
                          {"KELVOMON_SIMULATE", "1"},
                          {"KELVOMON_SIM_TEMPS", "20"},
                          {"KELVO_REGISTRY", (folder / "registry.ini").string()},
                          {"HOME", folder.Path().string()},
                          {"TSAN_OPTIONS", MonitorSanitizerOptions()}},
                         folder / "monitor.log");
    // The failure to bind is found by this text in the monitor's output, with the address exactly
    // as configured.
    const std::string expected = "MetricsListen=" + listen + " cannot be bound";
    ASSERT_TRUE(WaitFor(
        [&] {
            return TemporaryDirectory::ReadFile(folder / "monitor.log").find(expected) !=
                   std::string::npos;
        },
        60s))
        << TemporaryDirectory::ReadFile(folder / "monitor.log");
    // Reading and recording go on behind the box that nobody can close; told
    // to end, the monitor ends and saves as a closed window does.
    EXPECT_TRUE(WaitFor(
        [&] {
            // While the records folder does not yet exist, is_empty reports through error and
            // returns false; the added check on error keeps that case from counting as a written
            // record.
            std::error_code error;
            return !std::filesystem::is_empty(records, error) && !error;
        },
        60s))
        << "no record row was written";
    // The monitor must still be running after the bind failure, or the stop below would test
    // nothing.
    EXPECT_TRUE(monitor.Running());
    EXPECT_EQ(monitor.Stop(), 0);
    const std::string saved = TemporaryDirectory::ReadFile(folder / "Config.ini");
    EXPECT_THAT(saved, HasSubstr("ReadInterval=1")) << saved;
    EXPECT_THAT(saved, HasSubstr("Unit=")) << "written back at the close:\n" << saved;
    EXPECT_THAT(saved, HasSubstr("MetricsListen=" + listen)) << saved;
}

// Thermometer= pins each monitor to one USB port: the one there is the only
// one listed and read, and a port with none is named on standard error.
TEST(HeadlessMonitor, APinnedMonitorReadsOnlyTheThermometerAtItsPortOrSaysNoneIsThere) {
    struct Run {
        const char* port;
        const char* says; // in the metrics, or on standard error
    };
    // Three thermometers are simulated in both runs: sim-2 exists and must be the only one
    // counted, while sim-9 matches none and must be reported on standard error.
    for (const Run run : {Run{"sim-2", "kelvo_thermometers 1\n"},
                          Run{"sim-9", "no thermometer at USB port sim-9"}}) {
        // Each failure is labelled with the port of the run it came from.
        SCOPED_TRACE(run.port);
        // Every run gets a fresh folder, port and configuration, so the second run sees nothing
        // left by the first.
        TemporaryDirectory folder;
        std::filesystem::copy_file(PLOTRA_PATH, folder / "Plotra5.ocx");
        const int metricsPort = kelvo::test::FreeLoopbackPort();
        ASSERT_GT(metricsPort, 0);
        TemporaryDirectory::WriteFile(
            folder / "Config.ini",
            "[ConfigInfo]\nReadInterval=1\n[Extensions]\nThermometer=" + std::string(run.port) +
                "\nMetricsListen=127.0.0.1:" + std::to_string(metricsPort) + "\n");
        ChildProcess monitor({KELVOMON_PATH}, folder.Path(),
                             {{"QT_QPA_PLATFORM", "offscreen"},
                              {"KELVOMON_SIMULATE", "3"},
                              {"KELVOMON_SIM_TEMPS", "20"},
                              {"KELVOMON_SIM_TEMPS_2", "31.5"},
                              {"KELVO_REGISTRY", (folder / "registry.ini").string()},
                              {"HOME", folder.Path().string()},
                              {"TSAN_OPTIONS", MonitorSanitizerOptions()}},
                             folder / "monitor.log");
        std::string metrics;
        // The expected text sits in the metrics for one run and in the log for the other, so both
        // are searched; when no endpoint answers, the metrics stay empty and only the log can
        // match.
        EXPECT_TRUE(WaitFor(
            [&] {
                const auto answer = kelvo::test::HttpGet(metricsPort, "/metrics", 2s);
                metrics = answer ? answer->body : std::string();
                return metrics.find(run.says) != std::string::npos ||
                       TemporaryDirectory::ReadFile(folder / "monitor.log").find(run.says) !=
                           std::string::npos;
            },
            60s))
            << metrics << TemporaryDirectory::ReadFile(folder / "monitor.log");
        // Counting one thermometer is not enough: the value 31.5 comes only from the second
        // simulated thermometer, whereas the first reads 20, so it shows that the pinned
        // thermometer is the one being read.
        if (std::string(run.port) == "sim-2") {
            EXPECT_TRUE(WaitFor(
                [&] {
                    const auto answer = kelvo::test::HttpGet(metricsPort, "/metrics", 2s);
                    metrics = answer ? answer->body : std::string();
                    // The trailing newline anchors the value, so a reading such as 31.55 does not
                    // match.
                    return metrics.find("probe=\"inner\"} 31.5\n") != std::string::npos;
                },
                60s))
                << metrics;
        }
        EXPECT_EQ(monitor.Stop(), 0);
    }
}

// AllThermometers=1: each pass reads every thermometer, each into its own
// port-labelled series, while the selected one keeps its series as before.
TEST(HeadlessMonitor, EveryThermometerReachesTheMetricsUnderItsPort) {
    TemporaryDirectory folder;
    std::filesystem::copy_file(PLOTRA_PATH, folder / "Plotra5.ocx");
    const int metricsPort = kelvo::test::FreeLoopbackPort();
    ASSERT_GT(metricsPort, 0);
    const std::filesystem::path records = folder / "records";
    TemporaryDirectory::WriteFile(folder / "Config.ini",
                                  "[ConfigInfo]\nReadInterval=1\nAutoOrManual=1\nSaveInterval=1\n"
                                  "SaveFileDirectroy=" +
                                      records.string() +
                                      "\n[Extensions]\nAllThermometers=1\n"
                                      "MetricsListen=127.0.0.1:" +
                                      std::to_string(metricsPort) + "\n");
    ChildProcess monitor({KELVOMON_PATH}, folder.Path(),
                         {{"QT_QPA_PLATFORM", "offscreen"},
                          {"KELVOMON_SIMULATE", "3"},
                          {"KELVOMON_SIM_TEMPS", "20"},
                          {"KELVOMON_SIM_TEMPS_2", "31.5"},
                          {"KELVOMON_SIM_TEMPS_3", "-4"},
                          {"KELVO_REGISTRY", (folder / "registry.ini").string()},
                          {"HOME", folder.Path().string()},
                          {"TSAN_OPTIONS", MonitorSanitizerOptions()}},
                         folder / "monitor.log");
    // The first series has no port label: that is the selected thermometer's series, kept as
    // before; each of the other three is its per-port copy, and the selected one also appears
    // under sim-1.
    const std::vector<std::string> expected{
        "kelvo_temperature_celsius{device=\"HID Device 01\",probe=\"inner\"} 20\n",
        "kelvo_temperature_celsius{device=\"HID Device 01\",port=\"sim-1\",probe=\"inner\"} 20\n",
        "kelvo_temperature_celsius{device=\"HID Device 02\",port=\"sim-2\",probe=\"inner\"} 31.5\n",
        "kelvo_temperature_celsius{device=\"HID Device 03\",port=\"sim-3\",probe=\"inner\"} -4\n"};
    std::string metrics;
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto answer = kelvo::test::HttpGet(metricsPort, "/metrics", 2s);
            metrics = answer ? answer->body : std::string();
            // All four series must be present in a single response before the wait ends.
            return std::all_of(expected.begin(), expected.end(), [&](const std::string& series) {
                return metrics.find(series) != std::string::npos;
            });
        },
        60s))
        << metrics << TemporaryDirectory::ReadFile(folder / "monitor.log");
    // The others record in a folder of their port; the picked one where it always did.
    auto recorded = [&](const char* port, const char* value) {
        std::error_code error;
        // With the error_code overload, a port folder that does not exist yet gives an empty range
        // instead of throwing, so the lambda returns false and the poll goes on.
        for (const auto& file : std::filesystem::directory_iterator(records / port, error)) {
            if (TemporaryDirectory::ReadFile(file.path()).find(value) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(
        [&] { return recorded("sim-2", ",31.50 C,") && recorded("sim-3", ",-4.00 C,"); }, 60s));
    // The dot means the records folder itself, where the selected thermometer still records its
    // 20.
    EXPECT_TRUE(recorded(".", ",20.00 C,"));
    // The selected thermometer, sim-1, gets no port folder of its own, so its rows are not written
    // twice.
    EXPECT_FALSE(std::filesystem::exists(records / "sim-1"));
    EXPECT_EQ(monitor.Stop(), 0);
}

} // namespace
