// The main window with thermometers that misbehave: pulled out while their
// configuration is read, of another type without a desktop, answering with
// offsets of their own or none, and wedged.
#include "monitor/device/ThermometerProtocol.h"
#include "tests/app/MonitorWindowFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <gmock/gmock.h>

#include <chrono>

namespace kelvo {
namespace {

using namespace mainwindow;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class MisbehavingThermometerTest : public MonitorWindowFixture {
protected:
    // Starts the window and lets its start-up exchange reach the pause of
    // the configuration read (C and D have none), where it is held.
    void StartHeldInTheConfigurationRead(std::shared_ptr<SimulatedHidPlatform> thermometers) {
        platform = std::move(thermometers);
        SetProcessHidPlatform(platform);
        pause.Hold();
        window = std::make_unique<CMainDlg>(pause.Function());
        window->Initialise();
        QCoreApplication::processEvents();
        ASSERT_TRUE(pause.WaitUntilReached());
    }

    // Stores a calibration in thermometer `number`, as the settings page
    // writes it.
    void StoreCalibration(int number, std::uint8_t whole, std::uint8_t tenths) {
        DeviceTable table(platform);
        ASSERT_GE(table.HidEnumerateDevices(), number + 1);
        table.HidSelectDevice(number);
        MonitorState state;
        ThermometerProtocol protocol(table, state, {});
        ASSERT_TRUE(protocol.WriteConfiguration('X', whole, tenths, 20, 0));
    }

    double CheckFailures() const {
        const std::string text = window->metrics.ExpositionText();
        const std::string name = "\nkelvo_device_check_failures_total ";
        const auto at = text.find(name);
        return at == std::string::npos ? -1.0 : std::stod(text.substr(at + name.size()));
    }

    // True when an event queued now is served while the worker still runs.
    bool ServesEventsWhileTheWorkerRuns() {
        bool served = false;
        QMetaObject::invokeMethod(
            window.get(), [&served] { served = true; }, Qt::QueuedConnection);
        while (!served && window->WorkerRunning()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return served && window->WorkerRunning();
    }

    void ExpectWaiting() {
        EXPECT_TRUE(window->deviceMissing);
        EXPECT_EQ(Text(innerReadoutId), "Watting");
        EXPECT_TRUE(window->IsDlgButtonChecked(stopId));
        EXPECT_FALSE(window->IsDlgItemEnabled(readingId));
    }
};

// Pulled out during R, at start-up and again during a rediscovery: after the
// warning the retry goes on, and the thermometer is read again at the first
// read tick once the retry has found it.
TEST_F(MisbehavingThermometerTest, UnpluggedDuringTheConfigurationReadIsFoundAndReadAgain) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    StartHeldInTheConfigurationRead(
        std::make_shared<SimulatedHidPlatform>(1, ParseSimulatedReadings("20")));
    platform->Unplug(0);
    pause.Release();
    window->WaitForSamplingPass();
    EXPECT_EQ(messages, std::vector<std::string>{deviceTypeMessage});
    ExpectWaiting();
    EXPECT_TRUE(window->IsTimerRunning(retryTimerId));
    EXPECT_EQ(CheckFailures(), 1.0);

    platform->Replug(0);
    Tick(retryTimerId);
    EXPECT_FALSE(window->deviceMissing);
    Tick(readTimerId);
    EXPECT_EQ(Readings(), 1) << "not read at the first tick after the rediscovery";
    EXPECT_EQ(Text(innerReadoutId), "20.00 C");

    // Lost while reading, then pulled out again during the rediscovery's R.
    platform->Unplug(0);
    Tick(readTimerId);
    Tick(readTimerId);
    ExpectWaiting();
    platform->Replug(0);
    pause.Hold();
    window->OnTimer(retryTimerId);
    ASSERT_TRUE(pause.WaitUntilReached());
    platform->Unplug(0);
    pause.Release();
    window->WaitForSamplingPass();
    EXPECT_EQ(messages.size(), 2U);
    ExpectWaiting();
    EXPECT_EQ(CheckFailures(), 2.0);

    platform->Replug(0);
    Tick(retryTimerId);
    Tick(readTimerId);
    EXPECT_EQ(Readings(), 2);
    EXPECT_EQ(Text(innerReadoutId), "20.00 C");
}

// Headless, nobody can press OK: the warning is one line on standard error
// and the thermometer is read all the same.
TEST_F(MisbehavingThermometerTest, HeadlessAnotherTypeIsOneLineOnStandardErrorAndIsRead) {
    dialog::SetMessageObserver(nullptr);
    dialog::SetHeadless(true);
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    auto thermometers = std::make_shared<SimulatedHidPlatform>(1, ParseSimulatedReadings("20"));
    thermometers->SetTypeCode(0, 'Y');
    ::testing::internal::CaptureStderr();
    StartOn(thermometers);
    Tick(readTimerId);
    Tick(readTimerId);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, dialog::ProgramName() + ": " + deviceTypeMessage + "\n"), 1)
        << written;
    EXPECT_EQ(Readings(), 1);
    EXPECT_EQ(Text(innerReadoutId), "20.00 C");
}

// The type warning waits for OK with no worker behind it: another thermometer
// picked and a calibration applied while it is open go through once it is
// answered, in the order the user gave them: the calibration reaches the
// thermometer picked.
TEST_F(MisbehavingThermometerTest, APickAndACalibrationWhileTheTypeWarningIsOpenGoThrough) {
    bool calibrated = false;
    dialog::SetMessageObserver([this, &calibrated](const std::string&, const std::string& text) {
        messages.push_back(text);
        if (text != deviceTypeMessage) {
            return;
        }
        window->deviceList->setCurrentIndex(1);
        window->OnSelchangeDevice();
        auto& page = window->settingPage;
        page.SetDlgItemText(settingpage::innerCalibrationId, "1.0");
        page.Item<QAbstractButton>(settingpage::calibrateId)->click();
        calibrated = true;
    });
    auto thermometers = std::make_shared<SimulatedHidPlatform>(2);
    thermometers->SetTypeCode(0, 'Y');
    StartOn(thermometers);
    ASSERT_TRUE(calibrated);
    EXPECT_EQ(platform->Commands(0), (std::vector<std::uint8_t>{'C', 'D', 'R'}));
    EXPECT_EQ(platform->Commands(1), (std::vector<std::uint8_t>{'C', 'D', 'R', 'W'}));
    EXPECT_EQ(platform->Configuration(1)[2], 21) << "the calibration did not reach it";
    EXPECT_EQ(messages.back(), settingpage::calibrationWrittenMessage);
}

TEST_F(MisbehavingThermometerTest, NoThermometerAtStartIsToldOnceWithWhyAndWhatElse) {
    ::testing::internal::CaptureStderr();
    Start(0);
    Tick(retryTimerId);
    Tick(retryTimerId);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(written, dialog::ProgramName() + ": no thermometer found"), 1) << written;
    EXPECT_THAT(written, HasSubstr("none is attached"));
    EXPECT_THAT(written, HasSubstr("scripts/install-udev-rule"));
    EXPECT_THAT(written, HasSubstr("KELVOMON_SIMULATE=1"));
}

// The first thermometer holds +5.0, the second none: pulled out or picked
// in the list, the second is read with its own offset of 0.0, not +5.0.
TEST_F(MisbehavingThermometerTest, AnotherThermometerIsReadWithItsOwnOffset) {
    enum class Change { firstPulledOut, secondPicked };
    for (const Change change : {Change::firstPulledOut, Change::secondPicked}) {
        SCOPED_TRACE(change == Change::firstPulledOut ? "pulled out" : "picked");
        WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
        platform = std::make_shared<SimulatedHidPlatform>();
        platform->AddThermometer(ParseSimulatedReadings("20"));
        platform->AddThermometer(ParseSimulatedReadings("30"));
        StoreCalibration(0, 25, 0);
        StoreCalibration(1, 0, 0);
        StartOn(platform);
        Tick(readTimerId);
        Tick(readTimerId);
        ASSERT_EQ(Text(innerReadoutId), "25.00 C");

        if (change == Change::firstPulledOut) {
            platform->Unplug(0);
            Tick(readTimerId);
            Tick(readTimerId);
            Tick(retryTimerId);
        } else {
            window->deviceList->setCurrentIndex(1);
            window->OnSelchangeDevice();
            window->WaitForSamplingPass();
            EXPECT_EQ(platform->Commands(1), (std::vector<std::uint8_t>{'W', 'C', 'D', 'R'}));
        }
        EXPECT_EQ(window->innerCalibration, 0.0);
        Tick(readTimerId);
        Tick(readTimerId);
        EXPECT_EQ(Text(innerReadoutId), "30.00 C");
        window.reset();
    }
}

// Each transfer to a wedged thermometer blocks, then fails. The exchanges run
// on a worker: the window's handlers return at once and it keeps serving its
// events, and the failed check sends it back to waiting.
TEST_F(MisbehavingThermometerTest, AWedgedThermometerNeverHoldsTheWindow) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    Start(1, "20");
    platform->Unplug(0);
    Tick(readTimerId);
    Tick(readTimerId);
    ExpectWaiting();
    platform->Replug(0);
    platform->SetWedged(0, 200ms); // C, D, R's write and read: at least 800 ms

    window->OnTimer(retryTimerId);
    EXPECT_TRUE(window->WorkerRunning()) << "the rediscovery's exchange ran on this thread";
    EXPECT_TRUE(ServesEventsWhileTheWorkerRuns()) << "the events waited for the thermometer";
    window->OnTimer(retryTimerId); // a tick meanwhile starts nothing more
    window->WaitForSamplingPass();
    EXPECT_EQ(messages, std::vector<std::string>{deviceTypeMessage});
    ExpectWaiting();
    EXPECT_EQ(CheckFailures(), 1.0);

    platform->SetWedged(0, 0ms);
    Tick(retryTimerId);
    Tick(readTimerId);
    EXPECT_EQ(Readings(), 1);
}

// The calibration's write waits on a worker as well: the click returns at
// once, the window serves its events meanwhile, and the failed write says so
// and lets reading go on.
TEST_F(MisbehavingThermometerTest, ACalibrationOfAWedgedThermometerNeverHoldsTheWindow) {
    Start(1, "20");
    ASSERT_TRUE(window->IsTimerRunning(readTimerId));
    platform->SetWedged(0, 300ms);
    auto& page = window->settingPage;
    page.SetDlgItemText(settingpage::innerCalibrationId, "1.0");
    page.Item<QAbstractButton>(settingpage::calibrateId)->click();
    EXPECT_TRUE(window->WorkerRunning()) << "the calibration's exchange ran on this thread";
    EXPECT_TRUE(ServesEventsWhileTheWorkerRuns()) << "the events waited for the thermometer";
    window->WaitForSamplingPass();
    EXPECT_EQ(messages, std::vector<std::string>{settingpage::calibrationFailedMessage});
    EXPECT_EQ(window->innerCalibration, 0.0);
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
}

} // namespace
} // namespace kelvo
