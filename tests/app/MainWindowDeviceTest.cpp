/*
 * Drives the monitor's main window over simulated HID thermometers: finding them at start and when
 * one is plugged in later, choosing one, reading, calibrating, and saving on close. Tests build
 * the window through the fixture's Start or StartOn, advance it with timer ticks and widget
 * signals, then compare the readout text, timer and button states, and the bytes each simulated
 * device received. The fixture's pause can hold a sampling pass while it waits for a device's
 * answer; a QTimer::singleShot callback then runs from within the action under test and records
 * what had already happened before it releases the pass.
 */
#include "tests/app/MonitorWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>

#include <optional>

namespace kelvo {
namespace {

using namespace mainwindow;

class MainWindowDeviceTest : public MonitorWindowFixture {
protected:
    // The names come in index order, so comparing them with a vector also checks the order of the
    // list.
    std::vector<std::string> ListedDevices() const {
        std::vector<std::string> names;
        for (int index = 0; index < window->ComboGetCount(deviceListId); ++index) {
            names.push_back(window->ComboGetItemText(deviceListId, index));
        }
        return names;
    }
};

TEST_F(MainWindowDeviceTest, ThreeThermometersAreListedTheFirstSelectedAndReading) {
    // Only the first of the three thermometers is selected, so only device 0 may have been sent
    // commands.
    Start(3);
    EXPECT_EQ(ListedDevices(),
              (std::vector<std::string>{"HID Device 01", "HID Device 02", "HID Device 03"}));
    EXPECT_EQ(window->ComboGetCurSel(deviceListId), 0);
    EXPECT_TRUE(window->IsDlgButtonChecked(readingId));
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
    EXPECT_FALSE(window->deviceMissing);
    EXPECT_FALSE(window->curvePage.isHidden());
    // Selected with C then D, then checked with R.
    const std::vector<std::uint8_t> expected{'C', 'D', 'R'};
    EXPECT_EQ(platform->Commands(0), expected);
    EXPECT_TRUE(platform->Commands(1).empty());
    EXPECT_TRUE(messages.empty());
}

// Notes the first time a widget is painted.
class FirstPaint : public QObject {
public:
    // The filter is installed on the widget itself, so it sees that widget's Paint event.
    explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        // Once set, painted stays true; returning false lets every event, Paint included, still
        // reach the widget.
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

// The exchange waits for the thermometer's answers: the window is drawn first.
TEST_F(MainWindowDeviceTest, AShownWindowTalksToTheThermometerAfterItsFirstFrame) {
    // The window is built here rather than by Start, because its constructor takes the callable
    // that is invoked for each pause.
    platform = std::make_shared<SimulatedHidPlatform>(1);
    SetProcessHidPlatform(platform);
    std::unique_ptr<FirstPaint> firstPaint;
    int pauses = 0;
    int pausesAfterPaint = 0;
    window = std::make_unique<CMainDlg>([&](std::chrono::milliseconds) {
        ++pauses;
        // Until firstPaint is created after Initialise, every pause counts as coming before the
        // paint.
        pausesAfterPaint += firstPaint && firstPaint->painted ? 1 : 0;
    });
    window->Initialise();
    firstPaint = std::make_unique<FirstPaint>(window.get());
    window->show();
    EXPECT_EQ(window->ComboGetCount(deviceListId), 1) << "listed before the window shows";
    EXPECT_TRUE(platform->Commands(0).empty()) << "nothing is sent before the window shows";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Events are pumped until the three commands have gone out, for at most 10 s.
    while (platform->Commands(0).size() < 3 && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    window->WaitForSamplingPass(); // the check's answer and its effect
    EXPECT_EQ(platform->Commands(0), (std::vector<std::uint8_t>{'C', 'D', 'R'}));
    EXPECT_GT(pauses, 0);
    // Equal counts mean no pause, and so no waiting on the device, happened before the first frame
    // was painted.
    EXPECT_EQ(pausesAfterPaint, pauses);
    EXPECT_TRUE(window->IsDlgButtonChecked(readingId));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowDeviceTest, CalibratingDuringAPassWritesOnlyOnceThePassHasEnded) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    Start(1, "20");
    pause.Hold();
    // With ReadInterval=1 the first tick is not yet due, so a second tick is needed to start the
    // pass.
    window->OnTimer(readTimerId);
    window->OnTimer(readTimerId); // a pass sends T and waits for the answer
    ASSERT_TRUE(pause.WaitUntilReached());

    // The pass is let through only from within the calibration.
    const auto before = platform->Configuration(0);
    std::optional<bool> writtenBeforeThePassEnded;
    // The callback can only run once an event loop processes events, that is while the click waits
    // for the held pass; it records whether a write has already happened and then lets the pass
    // go.
    QTimer::singleShot(0, [&] {
        writtenBeforeThePassEnded = platform->Configuration(0) != before;
        pause.Release();
    });
    window->settingPage.SetDlgItemText(settingpage::innerCalibrationId, "1.0");
    window->settingPage.Item<QAbstractButton>(settingpage::calibrateId)->click();
    pause.Release();
    window->WaitForSamplingPass();

    ASSERT_TRUE(writtenBeforeThePassEnded.has_value()) << "the calibration did not wait";
    EXPECT_FALSE(*writtenBeforeThePassEnded) << "written while the pass waited for its answer";
    EXPECT_NE(platform->Configuration(0), before);
    // The readout shows 20.00 C, the temperature the held pass asked for, not an answer that
    // belongs to the calibration.
    EXPECT_EQ(Text(innerReadoutId), "20.00 C") << "the pass read its own answer";
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
}

TEST_F(MainWindowDeviceTest, ChoosingAnotherDeviceSelectsItWithoutStartingReadingWhenStopped) {
    Start(2);
    window->Item<QAbstractButton>(stopId)->click();
    window->deviceList->setCurrentIndex(1);
    window->OnSelchangeDevice();
    // Choosing a device runs on a worker, so the test waits for it before reading the commands.
    window->WaitForSamplingPass();
    // Another thermometer: its own offsets are read as well.
    const std::vector<std::uint8_t> expected{'C', 'D', 'R'};
    EXPECT_EQ(platform->Commands(1), expected);
    EXPECT_FALSE(window->IsTimerRunning(readTimerId));
    EXPECT_TRUE(window->IsDlgButtonChecked(stopId));
}

TEST_F(MainWindowDeviceTest, ChoosingAnotherDeviceDuringAPassLetsThePassReadItsOwnAnswer) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    auto thermometers = std::make_shared<SimulatedHidPlatform>();
    thermometers->AddThermometer(ParseSimulatedReadings("20"));
    thermometers->AddThermometer(ParseSimulatedReadings("30"));
    StartOn(thermometers);
    pause.Hold();
    window->OnTimer(readTimerId);
    window->OnTimer(readTimerId); // a pass sends T to the first device and waits
    ASSERT_TRUE(pause.WaitUntilReached());

    // The pass is let through only from within the device change.
    std::vector<std::uint8_t> secondDeviceBeforeThePassEnded{'?'};
    QTimer::singleShot(0, [&] {
        secondDeviceBeforeThePassEnded = platform->Commands(1);
        pause.Release();
    });
    window->deviceList->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, the signal a user's choice in the list sends.
    Q_EMIT window->deviceList->activated(1); // as the user's choice does
    pause.Release();
    window->WaitForSamplingPass();

    EXPECT_TRUE(secondDeviceBeforeThePassEnded.empty())
        << "the second device was told before the pass ended";
    EXPECT_EQ(Text(innerReadoutId), "20.00 C") << "the read went to the device sent T";
    EXPECT_FALSE(window->deviceMissing);
    EXPECT_EQ(window->ComboGetCurSel(deviceListId), 1);
    EXPECT_EQ(platform->Commands(1), (std::vector<std::uint8_t>{'C', 'D', 'R'}));

    // The first tick after the change only delivers the held pass's 20; only the next one asks the
    // newly chosen device for T.
    Tick(readTimerId); // hands 20 on
    Tick(readTimerId); // reads from the chosen device
    EXPECT_EQ(Text(innerReadoutId), "30.00 C");
    EXPECT_EQ(platform->Commands(1), (std::vector<std::uint8_t>{'C', 'D', 'R', 'T'}));
    EXPECT_EQ(window->ComboGetCurSel(deviceListId), 1) << "the user's choice stands";
}

// Whether an empty answer is 0.0 degrees depends on the thermometer's own
// last reading, never on another's.
TEST_F(MainWindowDeviceTest, AnotherDeviceStartsAfreshOnEmptyAnswers) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    auto thermometers = std::make_shared<SimulatedHidPlatform>();
    thermometers->AddThermometer(ParseSimulatedReadings("0.5"));
    // The second thermometer answers empty twice in a row, so its first empty answer cannot lean
    // on the first thermometer's 0.5.
    thermometers->AddThermometer(ParseSimulatedReadings("0,0"));
    StartOn(thermometers);
    Tick(readTimerId); // the first tick of interval 1 is not due yet
    Tick(readTimerId); // reads 0.5 from the first
    ASSERT_EQ(Text(innerReadoutId), "0.50 C");
    window->deviceList->setCurrentIndex(1);
    Q_EMIT window->deviceList->activated(1);
    window->WaitForSamplingPass(); // the selection runs on a worker
    Tick(readTimerId);             // hands 0.5 on
    Tick(readTimerId);             // the second's first empty answer: skipped
    EXPECT_EQ(Text(innerReadoutId), "0.50 C");
    // After the skipped answer the window holds no inner temperature for the new device, while the
    // readout still shows the old 0.50.
    EXPECT_FALSE(window->HasInnerTemperature());
    Tick(readTimerId); // its second in a row: 0.0 degrees
    EXPECT_EQ(Text(innerReadoutId), "0.00 C");
}

TEST_F(MainWindowDeviceTest, AThermometerOfAnotherTypeIsWarnedAboutAndRead) {
    auto thermometers = std::make_shared<SimulatedHidPlatform>(1);
    // The type code is set before the window starts, so the check during the selection sees 'Y'.
    thermometers->SetTypeCode(0, 'Y');
    StartOn(thermometers);
    EXPECT_EQ(messages, std::vector<std::string>{"The device type maybe is not HidKelvo"});
    EXPECT_TRUE(window->IsDlgButtonChecked(readingId));
}

TEST_F(MainWindowDeviceTest, NoneAtStartThenOnePluggedInIsFoundWithinOneRetryTick) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=7\r\n");
    Start(0);
    EXPECT_TRUE(ListedDevices().empty());
    EXPECT_FALSE(window->IsDlgButtonChecked(readingId));
    EXPECT_FALSE(window->IsDlgButtonChecked(stopId));
    EXPECT_TRUE(window->deviceMissing);
    EXPECT_TRUE(window->IsTimerRunning(retryTimerId));

    Tick(retryTimerId);
    EXPECT_TRUE(window->deviceMissing);

    // Only the in-memory value changes; the file still says 7, which the rediscovery must bring
    // back.
    window->readInterval = 3; // changed since start; the rediscovery reloads the file
    platform->AddThermometer();
    Tick(retryTimerId);
    EXPECT_EQ(ListedDevices(), std::vector<std::string>{"HID Device 01"});
    EXPECT_FALSE(window->deviceMissing);
    EXPECT_TRUE(window->IsDlgButtonChecked(readingId));
    EXPECT_FALSE(window->IsDlgButtonChecked(stopId));
    EXPECT_TRUE(window->IsDlgItemEnabled(readingId));
    EXPECT_TRUE(window->IsDlgItemEnabled(stopId));
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
    EXPECT_EQ(window->readInterval, 7);

    // With a thermometer in use, the retry tick must not list it a second time.
    Tick(retryTimerId);
    EXPECT_EQ(ListedDevices().size(), 1U) << "nothing happens while a thermometer is in use";
}

TEST_F(MainWindowDeviceTest, ClosingSavesOnlyWithAThermometerListed) {
    WriteConfig("[Other]\r\nkeep=1\r\n");
    Start(0);
    window->readInterval = 9;
    window->OnClose();
    // With no thermometer listed, closing leaves the file byte for byte as it was, including its
    // \r\n line ends.
    EXPECT_EQ(testing::TemporaryDirectory::ReadFile(folder / "Config.ini"),
              "[Other]\r\nkeep=1\r\n");

    Start(1);
    window->readInterval = 9;
    window->OnClose();
    const std::string saved = testing::TemporaryDirectory::ReadFile(folder / "Config.ini");
    // Saving keeps the unknown section, writes the changed interval of 9 and puts Unit= ahead of
    // TSCT=.
    EXPECT_NE(saved.find("keep=1"), std::string::npos);
    EXPECT_NE(saved.find("ReadInterval=9"), std::string::npos);
    EXPECT_LT(saved.find("Unit="), saved.find("TSCT="));
}

// A habitual Return or Escape in a field must not throw the settings away.
TEST_F(MainWindowDeviceTest, ReturnAndEscapeInAFieldLeaveTheWindowOpenAndClosingSaves) {
    Start(1);
    std::vector<bool> openAfterKeys;
    // DoModal runs the event loop, so this callback runs within the modal dialog, sends the three
    // keys to the calibration field and records after each one whether the window is still shown.
    QTimer::singleShot(0, [&] {
        QWidget* field = window->settingPage.GetDlgItem(settingpage::innerCalibrationId);
        for (const auto& [key, modifiers] :
             std::vector<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_Return, Qt::NoModifier},
                                                                {Qt::Key_Enter, Qt::KeypadModifier},
                                                                {Qt::Key_Escape, Qt::NoModifier}}) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(field, &press);
            openAfterKeys.push_back(window->isVisible());
        }
        window->close(); // as the window's close button does
        if (window->isVisible()) {
            // EndDialog only runs if close left the window open, so that DoModal still returns and
            // the assertions below report the failure.
            window->EndDialog(-1); // still open: end it so that the test goes on
        }
    });
    // Closing by the close button ends the modal run with the cancel result, yet the configuration
    // is still saved.
    EXPECT_EQ(window->DoModal(), dialog::idCancel);
    EXPECT_EQ(openAfterKeys, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(std::filesystem::exists(folder / "Config.ini")) << "closing saves";
}

} // namespace
} // namespace kelvo
