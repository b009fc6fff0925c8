/*
 * Drives the monitor window's settings page through its Qt widgets, on top of
 * MonitorWindowFixture, which supplies the window, a simulated thermometer platform, the config
 * file and timer ticks. The helpers act as a user would and raise the signals that Qt sends only
 * for real input, so the page's handlers run. The tests cover the lists filled at start, the
 * stored settings shown, Apply, choices that take effect at once, unit switching, record folder
 * browse and open, and rediscovery. CalibrationTest rebuilds the window so that each pause a
 * calibration makes is recorded together with the read timer's state at that moment.
 */
#include "tests/app/MonitorWindowFixture.h"

#include "platform/dialog/UiThread.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace kelvo {
namespace {

using namespace mainwindow;
using namespace settingpage;

// Receives the URLs the page asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Holds the URLs in the order the page asked for them.
    std::vector<QUrl> opened;
public Q_SLOTS:
    // Must stay a slot named Open, because setUrlHandler is given that name and calls the slot by
    // it.
    void Open(const QUrl& url) { opened.push_back(url); }
};

class SettingPageTest : public MonitorWindowFixture {
protected:
    CSettingPage& Page() { return window->settingPage; }
    std::string PageText(int id) { return Page().GetDlgItemText(id); }
    void Click(int id) { Page().Item<QAbstractButton>(id)->click(); }
    // A pick from a list, as the user makes it.
    void Choose(int id, int index) {
        auto* combo = Page().Item<QComboBox>(id);
        // setCurrentIndex never emits activated, which Qt sends only for user choices, so the
        // signal is raised by hand to reach the page's handler.
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    // Typing into a combo box's edit field, as the user does.
    void Type(int id, const std::string& text) {
        QLineEdit* edit = Page().Item<QComboBox>(id)->lineEdit();
        // setText does not emit textEdited, which Qt keeps for user edits, so the signal is raised
        // with the new text.
        edit->setText(QString::fromStdString(text));
        Q_EMIT edit->textEdited(edit->text());
    }
    std::vector<std::string> Entries(int id) {
        std::vector<std::string> entries;
        for (int index = 0; index < Page().ComboGetCount(id); ++index) {
            entries.push_back(Page().ComboGetItemText(id, index));
        }
        return entries;
    }
    void AddWaveFiles(const std::vector<std::string>& names) {
        std::filesystem::create_directories(folder / "wav");
        for (const std::string& name : names) {
            // The content hardly matters, because the lists go by file name.
            testing::TemporaryDirectory::WriteFile(folder / "wav" / name, "RIFF");
        }
    }
};

TEST_F(SettingPageTest, ListsAreFilledAndTheWaveFolderListsItsFilesSorted) {
    // The listing is sorted regardless of case. It keeps a name with no .wav ending and an
    // upper-case .WAV, and leaves out the subfolder Folder.wav even though its name ends in .wav.
    AddWaveFiles({"chime.wav", "Alarm.wav", "beeps.WAV", "notes"});
    std::filesystem::create_directories(folder / "wav" / "Folder.wav");
    testing::TemporaryDirectory::WriteFile(folder / "wav" / "Folder.wav" / "Inner.wav", "RIFF");
    Start(1);
    // The read interval list holds 1 to 3600, one entry per second, so entry 3599 reads "3600".
    // The save interval list likewise starts at "1".
    EXPECT_EQ(Page().ComboGetCount(readIntervalId), 3600);
    EXPECT_EQ(Page().ComboGetItemText(readIntervalId, 3599), "3600");
    EXPECT_EQ(Page().ComboGetCount(saveIntervalId), 10000);
    EXPECT_EQ(Page().ComboGetItemText(saveIntervalId, 0), "1");
    EXPECT_EQ(Entries(saveItemsId),
              (std::vector<std::string>{"1000", "5000", "10000", "20000", "50000"}));
    const std::vector<std::string> waves{"Alarm.wav", "beeps.WAV", "chime.wav", "notes"};
    EXPECT_EQ(Entries(innerWaveId), waves);
    EXPECT_EQ(Entries(outerWaveId), waves);
}

TEST_F(SettingPageTest, NoWaveFolderLeavesBothListsEmptyAndApplyStoresNoName) {
    // The stored file name finds nothing in an empty list, so Apply stores no name.
    WriteConfig("[ConfigInfo]\r\nSoundAlarmInner=1\r\nSoundAlarmInnerFile=Alarm.wav\r\n");
    Start(1);
    EXPECT_EQ(Page().ComboGetCount(innerWaveId), 0);
    Click(applyId);
    EXPECT_EQ(window->innerWaveFile, "");
}

TEST_F(SettingPageTest, StartUpShowsTheStoredSettings) {
    AddWaveFiles({"Alarm.wav", "Beeps.wav", "Chime.wav"});
    const std::string records = (folder / "records").string() + "/";
    WriteConfig("[ConfigInfo]\r\nUnit=F\r\nReadInterval=7\r\nSaveItems=5000\r\nSaveInterval=3\r\n"
                "SaveFileDirectroy=" +
                records +
                "\r\nSoundAlarmInner=1\r\nSoundAlarmInnerUpper=30\r\n"
                "SoundAlarmInnerLower=-2.5\r\nSoundAlarmInnerFile=chime\r\n"
                "SoundAlarmOutterFile=Beeps.wav\r\n");
    Start(1);
    EXPECT_TRUE(Page().IsDlgButtonChecked(fahrenheitId));
    EXPECT_FALSE(Page().IsDlgButtonChecked(centigradeId));
    EXPECT_EQ(PageText(innerCalibrationId), "0.0");
    EXPECT_EQ(PageText(outerCalibrationId), "0.0");
    // Entry i holds i+1, so ReadInterval=7 selects entry 6 and SaveInterval=3 selects entry 2.
    EXPECT_EQ(Page().ComboGetCurSel(readIntervalId), 6);
    EXPECT_EQ(PageText(recordDirectoryId), records);
    EXPECT_EQ(PageText(saveItemsId), "5000");
    EXPECT_EQ(Page().ComboGetCurSel(saveIntervalId), 2);
    EXPECT_TRUE(Page().IsDlgButtonChecked(innerAlarmId));
    // Bounds are shown with two decimals, so 30 becomes "30.00" and -2.5 becomes "-2.50". The
    // outer upper bound is not stored and shows "50.00".
    EXPECT_EQ(PageText(innerUpperId), "30.00");
    EXPECT_EQ(PageText(innerLowerId), "-2.50");
    EXPECT_EQ(PageText(outerUpperId), "50.00");
    EXPECT_EQ(PageText(innerWaveId), "Chime.wav") << "the start of a name, in any case";
    EXPECT_EQ(PageText(outerWaveId), "Beeps.wav");
    // Only the row whose alarm box is ticked has its controls enabled.
    for (int id : {innerWaveId, innerUpperId, innerLowerId}) {
        EXPECT_TRUE(Page().IsDlgItemEnabled(id)) << id;
    }
    for (int id : {outerWaveId, outerUpperId, outerLowerId}) {
        EXPECT_FALSE(Page().IsDlgItemEnabled(id)) << "the outer alarm is off: " << id;
    }
}

// Found again, the thermometer brings the file's settings back; intervals
// beyond their lists select no entry rather than leave the last one shown.
TEST_F(SettingPageTest, StoredIntervalsBeyondTheirListsSelectNoEntry) {
    // A first start with values inside the lists shows that entries were selected before the
    // change.
    WriteConfig("[ConfigInfo]\r\nReadInterval=7\r\nSaveInterval=3\r\n");
    Start(1);
    ASSERT_EQ(Page().ComboGetCurSel(readIntervalId), 6);
    ASSERT_EQ(Page().ComboGetCurSel(saveIntervalId), 2);
    WriteConfig("[ConfigInfo]\r\nReadInterval=5000\r\nSaveInterval=-3\r\n");
    platform->Unplug(0);
    // Set by hand because no read tick runs between the unplug and the replug.
    window->deviceMissing = true; // as the next reading would find it
    platform->Replug(0);
    // The retry tick finds the thermometer again and rereads the file. The read interval takes
    // 5000 even though no entry holds it, and -3 likewise selects nothing.
    Tick(retryTimerId);
    EXPECT_EQ(window->readInterval, 5000);
    EXPECT_EQ(Page().ComboGetCurSel(readIntervalId), -1);
    EXPECT_EQ(Page().ComboGetCurSel(saveIntervalId), -1);
}

TEST_F(SettingPageTest, AStoredWaveThatIsGoneSelectsNothingAndApplyStoresAnEmptyName) {
    AddWaveFiles({"Alarm.wav", "Beeps.wav"});
    WriteConfig("[ConfigInfo]\r\nSoundAlarmInnerFile=Siren.wav\r\n");
    Start(1);
    // A name that is not in the list selects nothing, and Apply then stores an empty name instead
    // of the one in the file.
    EXPECT_EQ(Page().ComboGetCurSel(innerWaveId), -1);
    Click(applyId);
    EXPECT_EQ(window->innerWaveFile, "");
}

TEST_F(SettingPageTest, ApplyTakesTheAlarmRowsAsTheyStandAndTheirBoxesEnableThem) {
    AddWaveFiles({"Alarm.wav", "Beeps.wav"});
    Start(1);
    ASSERT_FALSE(Page().IsDlgItemEnabled(innerUpperId));
    // Ticking the box enables the row's fields at once, while the window's alarm flag waits for
    // Apply.
    Click(innerAlarmId);
    EXPECT_TRUE(Page().IsDlgItemEnabled(innerUpperId));
    EXPECT_TRUE(Page().IsDlgItemEnabled(innerWaveId));
    Page().SetDlgItemText(innerUpperId, "29.5");
    // Unreadable text counts as 0.0 at Apply, as the check on innerLower shows.
    Page().SetDlgItemText(innerLowerId, "abc");
    Page().SetDlgItemText(outerUpperId, "-3"); // disabled, read all the same
    // Index 1 in the sorted list is Beeps.wav. The outer row has no selection, so it stores an
    // empty name.
    Choose(innerWaveId, 1);
    EXPECT_FALSE(window->innerAlarmOn) << "nothing changes before Apply";
    Click(applyId);
    EXPECT_TRUE(window->innerAlarmOn);
    EXPECT_FALSE(window->outerAlarmOn);
    EXPECT_DOUBLE_EQ(window->innerUpper, 29.5);
    EXPECT_DOUBLE_EQ(window->innerLower, 0.0);
    EXPECT_DOUBLE_EQ(window->outerUpper, -3.0);
    EXPECT_EQ(window->innerWaveFile, "Beeps.wav");
    EXPECT_EQ(window->outerWaveFile, "");
    Click(outerAlarmId);
    EXPECT_TRUE(Page().IsDlgItemEnabled(outerLowerId));
}

TEST_F(SettingPageTest, ListChoicesSetTheIntervalsAndSaveItems) {
    Start(1);
    // Each pick takes effect at once, without Apply. Read entry 9 means 10 seconds, save entry 0
    // means one second, and save items entry 3 is 20000 in its list.
    Choose(readIntervalId, 9);
    EXPECT_EQ(window->readInterval, 10);
    Choose(saveIntervalId, 0);
    EXPECT_EQ(window->saveInterval, 1);
    Choose(saveItemsId, 3);
    EXPECT_EQ(window->saveItems, 20000);
}

TEST_F(SettingPageTest, TypedSaveItemsAreCorrectedInTheFieldAtOnce) {
    Start(1);
    struct Case {
        const char* typed;
        int saveItems;
        const char* shown;
    };
    // Values below 1 or unreadable become 1, values above 65535 become 65535, and in those cases
    // the field is rewritten. "2e4" reads as 20000, which is in range, so the field keeps the text
    // as typed.
    const Case cases[] = {
        {"2500", 2500, "2500"},    {"0", 1, "1"},         {"abc", 1, "1"}, {"-5", 1, "1"},
        {"70000", 65535, "65535"}, {"2e4", 20000, "2e4"},
    };
    for (const Case& test : cases) {
        Type(saveItemsId, test.typed);
        EXPECT_EQ(window->saveItems, test.saveItems) << test.typed;
        EXPECT_EQ(PageText(saveItemsId), test.shown) << test.typed;
    }
}

TEST_F(SettingPageTest, UnitSwitchConvertsOnlyOnceTheFirstSampleHasArrived) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\n");
    // The simulated thermometer gives 20, 30 and 40 in turn.
    Start(1, "20,30,40");
    // Before any sample, the switch only changes the unit flag.
    Click(fahrenheitId);
    EXPECT_FALSE(window->isCelsius);
    EXPECT_EQ(Text(innerMaxId), "Max Temp:") << "nothing to convert before the first sample";
    Click(centigradeId);

    Tick(readTimerId);
    for (int pass = 0; pass < 5; ++pass) {
        Tick(readTimerId); // reads 20, 30 and 40, handing each on between
    }
    ASSERT_EQ(Text(innerMaxId), "Max Temp:40.00");
    Click(centigradeId);
    EXPECT_EQ(Text(innerMaxId), "Max Temp:40.00") << "the unit already in force";

    Click(fahrenheitId);
    // Held values are converted by F = C × 9/5 + 32, so the current value and the max of 40 become
    // 104 and the min of 20 becomes 68.
    EXPECT_DOUBLE_EQ(window->innerCurrent, 104.0);
    EXPECT_EQ(Text(innerMaxId), "Max Temp:104.00");
    EXPECT_EQ(Text(innerMinId), "Min Temp:68.00");
    EXPECT_EQ(Text(innerAvgId), "Avg Temp:90.50") << "showing again adds no sample";
    Tick(readTimerId);
    Tick(readTimerId); // the next reading, 20 C, arrives in Fahrenheit
    // New readings after the switch are shown in Fahrenheit too: 20 C is 68.00 F, which equals the
    // min, so the min stays.
    EXPECT_EQ(Text(innerReadoutId), "68.00 F");
    EXPECT_EQ(Text(innerMinId), "Min Temp:68.00");
}

// The calibration handler stops reading around the write, which runs on a
// worker; the pauses made there are recorded, with whether the read timer
// ran during them.
class CalibrationTest : public SettingPageTest {
protected:
    // Replaces the fixture's platform and window so that calibration pauses are recorded.
    // Recording stays off through start-up, so only the calibration's own pauses land in the list.
    void StartRecordingPauses(int count) {
        platform = std::make_shared<SimulatedHidPlatform>(count);
        SetProcessHidPlatform(platform);
        window = std::make_unique<CMainDlg>([this](std::chrono::milliseconds duration) {
            // Asked on the window's thread, which alone touches its timers.
            dialog::UiThread::BlockingCall([this, duration] {
                if (recording && window) {
                    pauses.emplace_back(duration, window->IsTimerRunning(readTimerId));
                }
            });
        });
        window->Initialise();
        // Lets the start-up hand its exchange to the worker, then waits for that pass to end
        // before recording begins.
        QCoreApplication::processEvents(); // the start-up's exchange, on a worker
        window->WaitForSamplingPass();
        recording = true;
    }

    void Calibrate(const std::string& inner, const std::string& outer = "0.0") {
        // Both lists are cleared so that each call's checks see only its own messages and pauses.
        messages.clear();
        pauses.clear();
        Page().SetDlgItemText(innerCalibrationId, inner);
        Page().SetDlgItemText(outerCalibrationId, outer);
        Click(calibrateId);
        window->WaitForSamplingPass(); // the write's job and its message
    }

    bool recording = false;
    std::vector<std::pair<std::chrono::milliseconds, bool>> pauses;
};

TEST_F(CalibrationTest, OffsetsOutsideMinusElevenToElevenAreRefused) {
    StartRecordingPauses(1);
    const auto stored = platform->Configuration(0);
    // 11 and -11 lie outside the open range, "12abc" reads as 12, and ±1e999 overflow. All are
    // refused with the range message, nothing is written and reading goes on.
    for (const auto& [inner, outer] :
         std::vector<std::pair<std::string, std::string>>{{"11", "0"},
                                                          {"-11", "0"},
                                                          {"0", "11"},
                                                          {"12abc", "0"},
                                                          {"1e999", "0"},
                                                          {"0", "-1e999"}}) {
        Calibrate(inner, outer);
        EXPECT_EQ(messages, (std::vector<std::string>{calibrationRangeMessage})) << inner;
        EXPECT_TRUE(window->IsTimerRunning(readTimerId)) << "reading goes on after " << inner;
    }
    EXPECT_EQ(platform->Configuration(0), stored);
    EXPECT_DOUBLE_EQ(window->innerCalibration, 0.0);
}

TEST_F(CalibrationTest, AcceptedOffsetsReachTheThermometerByTheFloorRules) {
    StartRecordingPauses(1);
    struct Case {
        const char* inner;
        const char* outer;
        std::array<std::uint8_t, 4> stored; // inner whole, tenths, outer whole, tenths
    };
    // An offset of zero stores a whole part of 20, as the outer columns show. The whole part is
    // floored, so -1.5 stores 18 and 5 tenths. Tenths are floored after binary rounding, so 0.7
    // stores 6 tenths and 10.9 stores 8. Leading spaces and a trailing unit are read past, and
    // "junk" counts as 0.
    const Case cases[] = {
        {"0.7", "0.0", {20, 6, 20, 0}},
        {"-1.5", "0.0", {18, 5, 20, 0}},
        {"10.9", "-10.9", {30, 8, 9, 0}},
        {" 2.5 C", "junk", {22, 5, 20, 0}},
    };
    for (const Case& test : cases) {
        Calibrate(test.inner, test.outer);
        EXPECT_EQ(messages, (std::vector<std::string>{calibrationWrittenMessage})) << test.inner;
        const auto configuration = platform->Configuration(0);
        EXPECT_EQ(configuration[1], 'X') << "the type code stays";
        EXPECT_EQ((std::array<std::uint8_t, 4>{configuration[2], configuration[3], configuration[4],
                                               configuration[5]}),
                  test.stored)
            << test.inner;
        EXPECT_EQ(pauses, (std::vector<std::pair<std::chrono::milliseconds, bool>>{
                              {std::chrono::milliseconds(500), false}}))
            << "the read timer stops for half a second before the write";
        EXPECT_TRUE(window->IsTimerRunning(readTimerId));
    }
    // The window keeps the last accepted pair: 2.5 for the inner offset and 0 for the outer.
    EXPECT_DOUBLE_EQ(window->innerCalibration, 2.5);
    EXPECT_DOUBLE_EQ(window->outerCalibration, 0.0);
}

TEST_F(CalibrationTest, ACalibrationComesBackAtTheNextStart) {
    StartRecordingPauses(1);
    Calibrate("-1.5", "3.5");
    ASSERT_EQ(messages, (std::vector<std::string>{calibrationWrittenMessage}));
    // The platform is kept, so the new window reads the offsets back from the thermometer and
    // fills both calibration fields.
    window.reset();
    window = std::make_unique<CMainDlg>([](std::chrono::milliseconds) {});
    window->Initialise();
    QCoreApplication::processEvents(); // the start-up's exchange, on a worker
    window->WaitForSamplingPass();
    EXPECT_DOUBLE_EQ(window->innerCalibration, -1.5);
    EXPECT_EQ(PageText(innerCalibrationId), "-1.5");
    EXPECT_EQ(PageText(outerCalibrationId), "3.5");
}

TEST_F(CalibrationTest, AFailedWriteSaysChangeErrorAndKeepsTheOffsets) {
    StartRecordingPauses(1);
    // Writes fail, so the failure message shows, the offsets stay as they were and reading
    // resumes.
    platform->SetFailWrites(0, true);
    Calibrate("1.0");
    EXPECT_EQ(messages, (std::vector<std::string>{calibrationFailedMessage}));
    EXPECT_DOUBLE_EQ(window->innerCalibration, 0.0);
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
}

// The wait for a running pass serves the window, and with it a click on "Stop".
TEST_F(CalibrationTest, StopClickedWhileWaitingForThePassStaysStopped) {
    StartRecordingPauses(1);
    window->StartSamplingPass(); // waits for the window before its exchange
    // The click is queued to run while Calibrate waits for the pass. It goes through because that
    // wait keeps serving the window's events.
    QTimer::singleShot(0, [this] { window->Item<QAbstractButton>(stopId)->click(); });
    Calibrate("1.0");
    EXPECT_EQ(messages, (std::vector<std::string>{calibrationWrittenMessage}));
    // The end of the calibration must not undo Stop, so both timers stay off.
    EXPECT_TRUE(window->IsDlgButtonChecked(stopId));
    EXPECT_FALSE(window->IsTimerRunning(readTimerId)) << "reading restarted after Stop";
    EXPECT_FALSE(window->IsTimerRunning(recordTimerId));
}

TEST_F(CalibrationTest, NoThermometerSaysChangeErrorWithoutStoppingAnything) {
    // With no thermometer nothing is being read, so no pause is made and the read timer stays off.
    StartRecordingPauses(0);
    Calibrate("1.0");
    EXPECT_EQ(messages, (std::vector<std::string>{calibrationFailedMessage}));
    EXPECT_DOUBLE_EQ(window->innerCalibration, 0.0);
    EXPECT_TRUE(pauses.empty()) << "not reading: no wait";
    EXPECT_FALSE(window->IsTimerRunning(readTimerId));
}

TEST_F(SettingPageTest, BrowseTakesTheChosenFolderWithASeparatorAndCancelKeepsTheOld) {
    WriteConfig("[ConfigInfo]\r\nSaveFileDirectroy=/data/old/\r\n");
    Start(1);
    std::vector<std::pair<std::string, std::string>> asked;
    std::optional<std::string> answer = "/data/new";
    // The folder dialog is replaced by a lambda that records the title and initial folder and
    // returns the answer set for the step.
    Page().chooseFolder = [&](QWidget* parent, const std::string& title,
                              const std::string& initial) {
        EXPECT_EQ(parent, &Page());
        asked.emplace_back(title, initial);
        return answer;
    };
    Click(browseId);
    // The initial folder is passed without its trailing separator, and the chosen folder gets one
    // added.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{
                         {"Please Select Work Directory:", "/data/old"}}));
    EXPECT_EQ(window->recordDirectory, "/data/new/");
    EXPECT_EQ(PageText(recordDirectoryId), "/data/new/");

    // A cancel keeps the old folder and writes it back into the field, dropping what was typed
    // there.
    answer = std::nullopt;
    Page().SetDlgItemText(recordDirectoryId, "typed over");
    Click(browseId);
    EXPECT_EQ(window->recordDirectory, "/data/new/");
    EXPECT_EQ(PageText(recordDirectoryId), "/data/new/") << "the field is written in every case";
}

// The record folder does not exist before the first record file; Open makes
// it (with its parents), or says why it cannot and opens nothing.
TEST_F(SettingPageTest, OpenMakesAMissingRecordFolderAndShowsItOnTheDesktop) {
    // A regular file in the way makes file/records impossible to create.
    testing::TemporaryDirectory::WriteFile(folder / "file", "in the way");
    Start(1);
    struct Case {
        std::filesystem::path records;
        bool made;
    };
    for (const Case& test : {Case{folder / "records", true}, Case{folder / "new/records", true},
                             Case{folder / "file/records", false}}) {
        const std::string records = test.records.string() + "/";
        window->recordDirectory = records;
        messages.clear();
        UrlRecorder recorder;
        // Routes file URLs to the recorder's Open slot instead of the desktop. The handler is
        // removed before the local recorder is destroyed at the end of the pass.
        QDesktopServices::setUrlHandler("file", &recorder, "Open");
        Click(openId);
        QDesktopServices::unsetUrlHandler("file");
        EXPECT_EQ(std::filesystem::is_directory(test.records), test.made) << records;
        if (test.made) {
            ASSERT_EQ(recorder.opened.size(), 1U) << records;
            // The opened URL is the folder itself, with its trailing separator.
            EXPECT_EQ(recorder.opened[0].toLocalFile().toStdString(), records);
            EXPECT_TRUE(messages.empty()) << records;
        } else {
            EXPECT_TRUE(recorder.opened.empty()) << records;
            ASSERT_EQ(messages.size(), 1U) << records;
            EXPECT_TRUE(messages[0].starts_with("cannot make the folder " + records))
                << messages[0];
        }
    }
}

TEST_F(SettingPageTest, ARediscoveryShowsTheStoredSettingsAgainButNotTheAlarm) {
    WriteConfig("[ConfigInfo]\r\nReadInterval=1\r\nSaveItems=5000\r\n");
    Start(1, "20");
    // Two ticks read with the thermometer present, and the two after the unplug mark it missing.
    Tick(readTimerId);
    Tick(readTimerId);
    platform->Unplug(0);
    Tick(readTimerId);
    Tick(readTimerId);
    ASSERT_TRUE(window->deviceMissing);
    // Typed save items take effect at once, while the alarm bound stays plain text until Apply.
    Type(saveItemsId, "123");
    Page().SetDlgItemText(innerUpperId, "typed");
    platform->Replug(0);
    Tick(retryTimerId);
    // The rediscovery rewrites save items from the file but leaves the alarm row as it was typed.
    EXPECT_EQ(PageText(saveItemsId), "5000");
    EXPECT_EQ(PageText(innerUpperId), "typed");
}

} // namespace
} // namespace kelvo

#include "CSettingPageTest.moc"
