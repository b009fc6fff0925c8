#include "monitor/pages/CSettingPage.h"

#include "monitor/app/CMainDlg.h"
#include "monitor/core/SettingRules.h"
#include "monitor/core/TextNumbers.h"
#include "monitor/resources/Templates.h"
#include "platform/dialog/UiThread.h"
#include "platform/sound/AlarmSound.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace kelvo {

using namespace settingpage;

namespace {

constexpr int readTimerPeriod = 1000;
// A pass that is talking to the thermometer has its answer within this time.
constexpr std::chrono::milliseconds calibrationWait{500};

std::optional<std::string> ChooseFolderWithDialog(QWidget* parent, const std::string& title,
                                                  const std::string& initial) {
    const QString folder = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title),
                                                             QString::fromStdString(initial),
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder.toStdString();
}

} // namespace

CSettingPage::CSettingPage()
    : Dialog(resources::SettingTemplate()), chooseFolder(ChooseFolderWithDialog),
      alarmPlayer(sound::PlayAlarmSound) {}

bool CSettingPage::OnInitDialog() {
    ComboAddStrings(readIntervalId, dialog::NumberTexts(1, 3600));
    ComboAddStrings(saveIntervalId, dialog::NumberTexts(1, 10000));
    FillWaveLists();

    using dialog::ControlEvent;
    OnControlEvent(centigradeId, ControlEvent::Clicked, [this] { OnUnit(); });
    OnControlEvent(fahrenheitId, ControlEvent::Clicked, [this] { OnUnit(); });
    OnControlEvent(readIntervalId, ControlEvent::SelectionChanged,
                   [this] { OnSelchangeReadInterval(); });
    OnControlEvent(calibrateId, ControlEvent::Clicked, [this] { OnCalibrate(); });
    OnControlEvent(browseId, ControlEvent::Clicked, [this] { OnBrowse(); });
    OnControlEvent(openId, ControlEvent::Clicked, [this] { OnOpen(); });
    OnControlEvent(saveItemsId, ControlEvent::SelectionChanged, [this] { OnSelchangeSaveItems(); });
    OnControlEvent(saveItemsId, ControlEvent::EditChanged, [this] { OnEditchangeSaveItems(); });
    OnControlEvent(saveIntervalId, ControlEvent::SelectionChanged,
                   [this] { OnSelchangeSaveInterval(); });
    OnControlEvent(innerAlarmId, ControlEvent::Clicked, [this] { OnInnerAlarm(); });
    OnControlEvent(outerAlarmId, ControlEvent::Clicked, [this] { OnOuterAlarm(); });
    OnControlEvent(applyId, ControlEvent::Clicked, [this] { OnApply(); });
    return true;
}

void CSettingPage::FillWaveLists() {
    std::error_code error;
    const std::filesystem::path folder = sound::WaveFolder();
    if (!std::filesystem::is_directory(folder, error)) {
        return;
    }
    // Only files directly in the folder: the player looks nowhere else.
    QStringList names;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_regular_file(typeError)) {
            names.append(QString::fromStdString(entry->path().filename().string()));
        }
    }
    // Added all at once, which the lists sort in one go: a large folder
    // added name by name would cost time growing with its square.
    for (const int list : {innerWaveId, outerWaveId}) {
        ComboResetContent(list);
        ComboAddStrings(list, names);
    }
}

void CSettingPage::ShowCalibration() {
    SetDlgItemText(innerCalibrationId, FormatFixed1(owner->innerCalibration));
    SetDlgItemText(outerCalibrationId, FormatFixed1(owner->outerCalibration));
}

void CSettingPage::ShowUnit() {
    CheckDlgButton(centigradeId, owner->isCelsius);
    CheckDlgButton(fahrenheitId, !owner->isCelsius);
    OnUnit();
}

void CSettingPage::ShowReadInterval() {
    ComboSetCurSel(readIntervalId, owner->readInterval - 1);
}

void CSettingPage::ShowSaveSettings() {
    SetDlgItemText(recordDirectoryId, owner->recordDirectory);
    SetDlgItemText(saveItemsId, std::to_string(owner->saveItems));
    ComboSetCurSel(saveIntervalId, owner->saveInterval - 1);
}

void CSettingPage::ShowSoundAlarm() {
    CheckDlgButton(innerAlarmId, owner->innerAlarmOn);
    CheckDlgButton(outerAlarmId, owner->outerAlarmOn);
    SetDlgItemText(innerUpperId, FormatFixed2(owner->innerUpper));
    SetDlgItemText(innerLowerId, FormatFixed2(owner->innerLower));
    SetDlgItemText(outerUpperId, FormatFixed2(owner->outerUpper));
    SetDlgItemText(outerLowerId, FormatFixed2(owner->outerLower));
    SelectWave(innerWaveId, owner->innerWaveFile);
    SelectWave(outerWaveId, owner->outerWaveFile);
    OnInnerAlarm();
    OnOuterAlarm();
}

void CSettingPage::SelectWave(int listId, std::string& name) {
    if (name.empty()) {
        return;
    }
    std::vector<std::string> entries;
    for (int index = 0; index < ComboGetCount(listId); ++index) {
        entries.push_back(ComboGetItemText(listId, index));
    }
    const int found = FindWaveEntry(entries, name);
    ComboSetCurSel(listId, found);
    if (found >= 0) {
        // The entry shown is the sound played: a name stored in another case
        // ("beeps.wav" for "Beeps.wav") names no file on this system.
        name = entries[static_cast<std::size_t>(found)];
    }
}

sound::PlayResult CSettingPage::PlayAlarmSound(const std::string& name) const {
    return alarmPlayer(name);
}

void CSettingPage::OnUnit() {
    if (ChangeUnit(*owner, IsDlgButtonChecked(centigradeId))) {
        // The statistics are shown again in the new unit; no sample is added.
        owner->ShowInnerStatistics();
        owner->ShowOuterStatistics();
    }
}

void CSettingPage::OnSelchangeReadInterval() {
    if (const int index = ComboGetCurSel(readIntervalId); index >= 0) {
        owner->readInterval = index + 1;
    }
}

void CSettingPage::OnCalibrate() {
    // A pass that is reading must not have its exchange cut by the write: no
    // new one starts, and the write, a device job, follows one under way.
    const bool reading = owner->IsDlgButtonChecked(mainwindow::readingId);
    if (reading) {
        owner->KillTimer(mainwindow::readTimerId);
    }
    // The offsets applied are those shown at the click: a device check that
    // ends before the job's turn shows its own in the fields.
    auto outcome = std::make_shared<CalibrationOutcome>();
    outcome->result = ReadCalibration(innerCalibrationId, outcome->inner) &&
                              ReadCalibration(outerCalibrationId, outcome->outer)
                          ? CalibrationOutcome::Result::inRange
                          : CalibrationOutcome::Result::outOfRange;
    // A thermometer that stopped answering holds the write for seconds: it
    // runs on a worker, and the window goes on meanwhile.
    owner->RunDeviceJob(
        [this, reading, outcome] {
            if (reading) {
                owner->devicePause(calibrationWait);
            }
            if (outcome->result != CalibrationOutcome::Result::inRange) {
                return;
            }
            // The type code as last read from the thermometer written to,
            // which a pick made before the click has checked by now.
            std::array<std::uint8_t, 5> bytes{};
            if (!dialog::UiThread::BlockingCall([this, outcome, &bytes] {
                    owner->pendingConfig =
                        CalibrationBytes(owner->deviceConfig[1], outcome->inner, outcome->outer);
                    bytes = owner->pendingConfig;
                })) {
                return;
            }
            outcome->result =
                owner->WriteConfiguration(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4])
                    ? CalibrationOutcome::Result::written
                    : CalibrationOutcome::Result::failed;
        },
        [this, reading, outcome] {
            ShowCalibrationOutcome(*outcome);
            // The wait served the window: a "Stop" clicked meanwhile stands.
            if (reading && owner->IsDlgButtonChecked(mainwindow::readingId)) {
                owner->SetTimer(mainwindow::readTimerId, readTimerPeriod);
            }
        });
}

bool CSettingPage::ReadCalibration(int id, double& offset) {
    // A number too large for a double is out of range, not 0.
    offset = ReadRealOrInfinity(GetDlgItemText(id));
    return IsValidCalibration(offset);
}

void CSettingPage::ShowCalibrationOutcome(const CalibrationOutcome& outcome) {
    switch (outcome.result) {
    case CalibrationOutcome::Result::outOfRange:
        MessageBox(calibrationRangeMessage);
        break;
    case CalibrationOutcome::Result::failed:
        MessageBox(calibrationFailedMessage);
        break;
    case CalibrationOutcome::Result::written:
        owner->innerCalibration = outcome.inner;
        owner->outerCalibration = outcome.outer;
        MessageBox(calibrationWrittenMessage);
        break;
    case CalibrationOutcome::Result::inRange:
        break; // the window went before the write
    }
}

bool CSettingPage::SelectFolder(std::string& output, const std::string& initial) {
    const std::optional<std::string> chosen =
        chooseFolder(this, folderDialogTitle, WithoutTrailingSeparator(initial));
    if (!chosen) {
        return false;
    }
    if (!chosen->empty()) {
        output = WithTrailingSeparator(*chosen);
    }
    return true;
}

void CSettingPage::OnBrowse() {
    const std::string initial = owner->recordDirectory;
    SelectFolder(owner->recordDirectory, initial);
    SetDlgItemText(recordDirectoryId, owner->recordDirectory);
}

void CSettingPage::OnOpen() {
    // The first record file makes the folder; before it, a file manager asked
    // for a folder that is not there shows nothing, so Open makes it.
    const std::string& folder = owner->recordDirectory;
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            MessageBox("cannot make the folder " + folder + ": " + error.message());
            return;
        }
    }
    // What the file manager makes of it is its own business.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void CSettingPage::OnSelchangeSaveItems() {
    if (const int index = ComboGetCurSel(saveItemsId); index >= 0) {
        owner->saveItems = ReadSaveItems(ComboGetItemText(saveItemsId, index)).value;
    }
}

void CSettingPage::OnEditchangeSaveItems() {
    const SaveItemsEntry entry = ReadSaveItems(GetDlgItemText(saveItemsId));
    owner->saveItems = entry.value;
    if (!entry.correctedText.empty()) {
        SetDlgItemText(saveItemsId, entry.correctedText);
    }
}

void CSettingPage::OnSelchangeSaveInterval() {
    if (const int index = ComboGetCurSel(saveIntervalId); index >= 0) {
        owner->saveInterval = index + 1;
    }
}

void CSettingPage::OnInnerAlarm() {
    const bool on = IsDlgButtonChecked(innerAlarmId);
    for (int id : {innerWaveId, innerUpperId, innerLowerId}) {
        EnableDlgItem(id, on);
    }
}

void CSettingPage::OnOuterAlarm() {
    const bool on = IsDlgButtonChecked(outerAlarmId);
    for (int id : {outerWaveId, outerUpperId, outerLowerId}) {
        EnableDlgItem(id, on);
    }
}

void CSettingPage::OnApply() {
    owner->innerAlarmOn = IsDlgButtonChecked(innerAlarmId);
    owner->outerAlarmOn = IsDlgButtonChecked(outerAlarmId);
    owner->innerUpper = ReadReal(GetDlgItemText(innerUpperId));
    owner->innerLower = ReadReal(GetDlgItemText(innerLowerId));
    owner->outerUpper = ReadReal(GetDlgItemText(outerUpperId));
    owner->outerLower = ReadReal(GetDlgItemText(outerLowerId));
    // A list with no entry chosen gives an empty name, and the alarm stays silent.
    owner->innerWaveFile = GetDlgItemText(innerWaveId);
    owner->outerWaveFile = GetDlgItemText(outerWaveId);
}

} // namespace kelvo
