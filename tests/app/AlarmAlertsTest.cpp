// The notices beyond the sound, end to end: sampling passes on a simulated
// thermometer, notifications to a recording server on a private session bus,
// and the alarm command as a program that records what it was given.
#include "tests/app/MonitorWindowFixture.h"
#include "tests/platform/notify/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using namespace mainwindow;
using testing::TemporaryDirectory;

class AlarmAlertsTest : public MonitorWindowFixture {
protected:
    // Band 10 to 30 with the sound alarm on (no wave file: it plays nothing),
    // no mail row, the readings in turn, and these [Extensions] lines.
    // More [ConfigInfo] lines may come first.
    void StartWith(const std::string& readings, const std::string& extensions,
                   const std::string& configInfo = "") {
        WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\nSoundAlarmInner=1\r\n"
                    "SoundAlarmInnerLower=10\r\nSoundAlarmInnerUpper=30\r\n"
                    "EmailConfig1=\r\nEmailConfig2=\r\n" +
                    configInfo + "[Extensions]\r\n" + extensions);
        Start(1, readings);
        window->alarmAlerts.busAddress = [this] {
            ++busAsked;
            return bus->Address();
        };
        window->alarmAlerts.commandLimit = 10s;
        window->alarmAlerts.report = [this](const std::string& line) {
            std::lock_guard lock(linesLock);
            lines.push_back(line);
        };
        Tick(readTimerId); // the first tick of interval 1 is not due yet
    }

    void ReadAndHandOff() {
        Tick(readTimerId);
        Tick(readTimerId);
    }

    // A program that appends its arguments and these KELVO_ variables to a file.
    std::string Recorder(const std::string& names = "STATE|VALUE|UNIT|LOWER|UPPER|DEVICE|REASON") {
        const std::filesystem::path script = folder / "record";
        TemporaryDirectory::WriteFile(script, "#!/bin/sh\n"
                                              "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                                              "  env | grep -E '^KELVO_(" +
                                                  names +
                                                  ")=' | sort; "
                                                  "echo "
                                                  "--; } >> \"" +
                                                  (folder / "commands").string() + "\"\n");
        chmod(script.c_str(), 0700);
        return script.string();
    }

    // The notifications recorded, once `count` are there.
    std::vector<QJsonObject> Notifications(std::size_t count) {
        std::vector<QJsonObject> calls;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        do {
            QCoreApplication::processEvents();
            calls.clear();
            std::istringstream text(TemporaryDirectory::ReadFile(record));
            for (std::string line; std::getline(text, line);) {
                calls.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
            }
            std::this_thread::sleep_for(5ms);
        } while (calls.size() < count && std::chrono::steady_clock::now() < deadline);
        return calls;
    }

    void TearDown() override {
        MonitorWindowFixture::TearDown();
        bus.reset();
    }

    const std::filesystem::path record = folder / "notifications";
    std::unique_ptr<test::PrivateSessionBus> bus =
        std::make_unique<test::PrivateSessionBus>(record);
    int busAsked = 0;
    std::mutex linesLock;
    std::vector<std::string> lines;
};

TEST_F(AlarmAlertsTest, LeavingAndReturningNotifiesAndRunsTheCommandOnce) {
    ASSERT_NE(bus->Address(), "") << "no private bus";
    // Written by hand, quoted from its first character to its last.
    StartWith("25,35,36,25,24", "DesktopNotify=1\r\nBackInBandNotice=1\r\nAlarmCommand=\"" +
                                    Recorder() + "\" \"x;rm -rf y\"\r\n");
    for (int sample = 0; sample < 5; ++sample) {
        ReadAndHandOff();
    }
    ASSERT_EQ(TableRows(), 5);

    const std::vector<QJsonObject> calls = Notifications(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["summary"].toString(), "Temperature alarm");
    EXPECT_EQ(calls[0]["body"].toString(),
              "HID Device 01: 35.00 C is above the alarm band 10.00 to 30.00 C");
    EXPECT_EQ(calls[0]["image"].toObject()["width"].toInt(), 48);
    EXPECT_EQ(calls[1]["summary"].toString(), "Temperature back in band");
    EXPECT_EQ(calls[1]["body"].toString(),
              "HID Device 01: 25.00 C is back in the alarm band 10.00 to 30.00 C");
    EXPECT_EQ(calls[1]["replaces_id"].toInt(), calls[0]["id"].toInt());

    ASSERT_TRUE(window->alarmAlerts.WaitForCommands(10s));
    const std::string common = "KELVO_DEVICE=HID Device 01\nKELVO_LOWER=10.00\n";
    EXPECT_EQ(TemporaryDirectory::ReadFile(folder / "commands"),
              "x;rm -rf y\n" + common +
                  "KELVO_STATE=alarm\nKELVO_UNIT=C\nKELVO_UPPER=30.00\nKELVO_VALUE=35.00\n--\n"
                  "x;rm -rf y\n" +
                  common +
                  "KELVO_STATE=clear\nKELVO_UNIT=C\nKELVO_UPPER=30.00\nKELVO_VALUE=25.00\n--\n");
    std::lock_guard lock(linesLock);
    EXPECT_EQ(lines.size(), 2u); // one exit status per run
}

// With every thermometer read, each one leaves and re-enters the band on its
// own, in a notification of its own, and the command learns which one by its
// port; the window's own thermometer is told by its port too.
TEST_F(AlarmAlertsTest, WithEveryThermometerEachOneAlarmsWithItsPort) {
    ASSERT_NE(bus->Address(), "") << "no private bus";
    WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\nSoundAlarmInner=1\r\n"
                "SoundAlarmInnerLower=10\r\nSoundAlarmInnerUpper=30\r\n"
                "EmailConfig1=\r\nEmailConfig2=\r\n[Extensions]\r\nAllThermometers=1\r\n"
                "DesktopNotify=1\r\nBackInBandNotice=1\r\nAlarmCommand=" +
                Recorder("STATE|VALUE|DEVICE|PORT") + "\r\n");
    auto thermometers = std::make_shared<SimulatedHidPlatform>();
    thermometers->AddThermometer(ParseSimulatedReadings("20,35,25,25"));
    thermometers->AddThermometer(ParseSimulatedReadings("20,40,err,20"));
    StartOn(thermometers);
    window->alarmAlerts.busAddress = [this] { return bus->Address(); };
    window->alarmAlerts.commandLimit = 10s;
    window->alarmAlerts.report = [](const std::string&) {};
    Tick(readTimerId);
    for (int sample = 0; sample < 4; ++sample) {
        ReadAndHandOff();
    }
    ASSERT_TRUE(window->alarmAlerts.WaitForCommands(10s));
    // Each run's lines, in no particular order: the runs may overlap.
    std::vector<std::string> runs;
    std::istringstream text(TemporaryDirectory::ReadFile(folder / "commands"));
    std::string run;
    for (std::string line; std::getline(text, line);) {
        if (line == "--") {
            runs.push_back(run);
            run.clear();
        } else {
            run += line + " ";
        }
    }
    std::sort(runs.begin(), runs.end());
    EXPECT_THAT(runs, ::testing::ElementsAre(
                          "KELVO_DEVICE=HID Device 01 KELVO_PORT=sim-1 KELVO_STATE=alarm "
                          "KELVO_VALUE=35.00 ",
                          "KELVO_DEVICE=HID Device 01 KELVO_PORT=sim-1 KELVO_STATE=clear "
                          "KELVO_VALUE=25.00 ",
                          "KELVO_DEVICE=HID Device 02 KELVO_PORT=sim-2 KELVO_STATE=alarm "
                          "KELVO_VALUE=40.00 ",
                          "KELVO_DEVICE=HID Device 02 KELVO_PORT=sim-2 KELVO_STATE=clear "
                          "KELVO_VALUE=20.00 "));
    // Each thermometer's clear replaces its own alarm's notification.
    std::map<std::string, QJsonObject> byBody;
    for (const QJsonObject& call : Notifications(4)) {
        byBody[call["body"].toString().toStdString()] = call;
    }
    ASSERT_EQ(byBody.size(), 4u);
    const QJsonObject& otherAlarm =
        byBody["HID Device 02: 40.00 C is above the alarm band 10.00 to 30.00 C"];
    const QJsonObject& otherClear =
        byBody["HID Device 02: 20.00 C is back in the alarm band 10.00 to 30.00 C"];
    const QJsonObject& ownAlarm =
        byBody["HID Device 01: 35.00 C is above the alarm band 10.00 to 30.00 C"];
    EXPECT_EQ(otherAlarm["summary"].toString(), "Temperature alarm");
    EXPECT_EQ(otherClear["replaces_id"].toInt(), otherAlarm["id"].toInt());
    EXPECT_NE(otherAlarm["id"].toInt(), ownAlarm["id"].toInt());
    const std::string metrics = window->metrics.ExpositionText();
    EXPECT_THAT(metrics, ::testing::HasSubstr("kelvo_alarm_active{port=\"sim-1\"} 0\n"));
    EXPECT_THAT(metrics, ::testing::HasSubstr("kelvo_alarm_active{port=\"sim-2\"} 0\n"));
}

// A siren the command started must hear the end of the alarm.
TEST_F(AlarmAlertsTest, TurningTheSoundAlarmOffDuringAnAlarmSendsOneClear) {
    StartWith("35,36", "AlarmCommand=" + Recorder() + "\r\n");
    ReadAndHandOff();
    window->settingPage.CheckDlgButton(settingpage::innerAlarmId, false);
    window->settingPage.OnApply();
    ReadAndHandOff();
    ReadAndHandOff();
    ASSERT_EQ(TableRows(), 3);

    ASSERT_TRUE(window->alarmAlerts.WaitForCommands(10s));
    const std::string band = "KELVO_DEVICE=HID Device 01\nKELVO_LOWER=10.00\n";
    EXPECT_EQ(TemporaryDirectory::ReadFile(folder / "commands"),
              band + "KELVO_STATE=alarm\nKELVO_UNIT=C\nKELVO_UPPER=30.00\nKELVO_VALUE=35.00\n--\n" +
                  band +
                  "KELVO_STATE=clear\nKELVO_UNIT=C\nKELVO_UPPER=30.00\nKELVO_VALUE=36.00\n--\n");
}

// Rows that cannot be written and a sound that cannot be played are told
// once each: rows lost and written again beside the alarm, the sound's
// failure in the alarm notification itself.
TEST_F(AlarmAlertsTest, LostRecordRowsAndAnUnplayableSoundAreNotifiedOnce) {
    ASSERT_NE(bus->Address(), "") << "no private bus";
    const std::filesystem::path blocker = folder / "blocker"; // a file where a folder should be
    TemporaryDirectory::WriteFile(blocker, "");
    StartWith("35", "DesktopNotify=1\r\n",
              "SoundAlarmInnerFile=Missing.wav\r\nSaveInterval=1\r\nSaveFileDirectroy=" +
                  (blocker / "records").string() + "\r\n");
    for (int second = 0; second < 3; ++second) {
        ReadAndHandOff();
        Tick(recordTimerId);
    }
    std::filesystem::remove(blocker);
    std::filesystem::create_directory(blocker);
    Tick(recordTimerId);
    Tick(recordTimerId);
    ASSERT_TRUE(std::filesystem::exists(blocker / "records"));

    std::map<std::string, std::vector<std::string>> bodies;
    for (const QJsonObject& call : Notifications(4)) {
        bodies[call["summary"].toString().toStdString()].push_back(
            call["body"].toString().toStdString());
    }
    const std::string alarm = "HID Device 01: 35.00 C is above the alarm band 10.00 to 30.00 C";
    EXPECT_EQ(bodies["Temperature alarm"],
              (std::vector<std::string>{
                  alarm, alarm + "\nalarm sound \"Missing.wav\" not played: no such file in the "
                                 "wave folder"}));
    ASSERT_EQ(bodies["Record rows lost"].size(), 1u);
    EXPECT_NE(bodies["Record rows lost"][0].find(" record row 1 not written to "),
              std::string::npos);
    ASSERT_EQ(bodies["Record rows written again"].size(), 1u);
    EXPECT_EQ(bodies.size(), 3u);
}

// With FaultNotice=1, sensor errors for a whole mail interval (one minute)
// are told once, by notification and command, and the next temperature once.
TEST_F(AlarmAlertsTest, AFaultOfAWholeIntervalIsToldOnceAndSoIsItsEnd) {
    ASSERT_NE(bus->Address(), "") << "no private bus";
    StartWith("25,err,empty,err,24",
              "FaultNotice=1\r\nDesktopNotify=1\r\nAlarmCommand=" + Recorder() + "\r\n");
    // Shared, since the window's own timers may ask it until the window is gone.
    const auto now = std::make_shared<FaultWatch::Clock::time_point>();
    window->alarmAlerts.faultClock = [now] { return *now; };
    ReadAndHandOff();
    Tick(readTimerId); // err
    *now += 30s;
    window->OnTimer(retryTimerId);
    Tick(readTimerId); // empty
    *now += 30s;
    window->OnTimer(retryTimerId);
    Tick(readTimerId); // err
    window->OnTimer(retryTimerId);
    Tick(readTimerId); // 24
    ASSERT_EQ(Text(innerReadoutId), "24.00 C");

    const std::vector<QJsonObject> calls = Notifications(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["summary"].toString(), "Temperature reading fault");
    EXPECT_EQ(calls[0]["body"].toString(),
              "HID Device 01: no temperature for 1 min (empty answers)");
    EXPECT_EQ(calls[1]["summary"].toString(), "Temperature readings back");
    EXPECT_EQ(calls[1]["body"].toString(), "HID Device 01: readings are back at 24.00 C");
    ASSERT_TRUE(window->alarmAlerts.WaitForCommands(10s));
    EXPECT_EQ(
        TemporaryDirectory::ReadFile(folder / "commands"),
        "KELVO_DEVICE=HID Device 01\nKELVO_REASON=empty answers\nKELVO_STATE=fault\n--\n"
        "KELVO_DEVICE=HID Device 01\nKELVO_STATE=back\nKELVO_UNIT=C\nKELVO_VALUE=24.00\n--\n");
}

TEST_F(AlarmAlertsTest, WithTheExtensionsOffNothingIsNotifiedOrRun) {
    ASSERT_NE(bus->Address(), "") << "no private bus";
    StartWith("25,35,25", "");
    for (int sample = 0; sample < 3; ++sample) {
        ReadAndHandOff();
    }
    ASSERT_EQ(TableRows(), 3);
    EXPECT_EQ(busAsked, 0);
    EXPECT_TRUE(Notifications(0).empty());
    EXPECT_TRUE(window->alarmAlerts.WaitForCommands(1s));
    std::lock_guard lock(linesLock);
    EXPECT_TRUE(lines.empty());
}

TEST_F(AlarmAlertsTest, ClearIsNotifiedOnlyWithBackInBandNotice) {
    ASSERT_NE(bus->Address(), "") << "no private bus";
    StartWith("35,25,err,36", "DesktopNotify=1\r\nAlarmHysteresis=0.5\r\n");
    for (int sample = 0; sample < 3; ++sample) {
        if (sample == 2) {
            // A sensor error for a day tells nothing without FaultNotice=1.
            Tick(readTimerId);
            window->alarmAlerts.faultClock = [] { return FaultWatch::Clock::now() + 24h; };
            window->OnTimer(retryTimerId);
        }
        ReadAndHandOff();
    }
    // 35 alarms, 25 clears quietly, 36 alarms again.
    const std::vector<QJsonObject> calls = Notifications(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["summary"].toString(), "Temperature alarm");
    EXPECT_EQ(calls[1]["summary"].toString(), "Temperature alarm");
    EXPECT_NE(calls[1]["body"].toString().toStdString().find("36.00 C"), std::string::npos);
}

} // namespace
} // namespace kelvo
