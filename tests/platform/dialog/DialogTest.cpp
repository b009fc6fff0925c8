/*
 * Tests the dialog layer and its message boxes. Each dialog test builds a Dialog from a template
 * and calls Initialise before using the controls. It then checks how dialog units become pixels,
 * how radio groups and sorted lists behave, how timers and keys work, and how OK and Cancel end
 * the dialog. The message box tests swap the headless setting or the message observer and restore
 * it afterwards, so no test changes what another sees.
 */
#include "platform/dialog/Dialog.h"
#include "platform/dialog/Headless.h"
#include "platform/dialog/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kelvo::dialog {
namespace {

// Builds a 200 by 100 template with a label, two radio groups ({11,12} and {13,14}, each opened by
// StyleGroupStart), a sorted drop-down list, a hidden edit, a combo box with an edit and a default
// button; pointSize lets the metrics test vary the font.
DialogTemplate SampleTemplate(int pointSize = 9) {
    return DialogTemplate{
        1,
        "Sample",
        200,
        100,
        "Sans",
        pointSize,
        false,
        {
            ControlTemplate{10, ControlKind::Static, "Label", {10, 20, 40, 16}, 0, true, {}},
            ControlTemplate{
                11, ControlKind::RadioButton, "A", {0, 0, 20, 10}, StyleGroupStart, true, {}},
            ControlTemplate{12, ControlKind::RadioButton, "B", {0, 10, 20, 10}, 0, true, {}},
            ControlTemplate{
                13, ControlKind::RadioButton, "C", {0, 20, 20, 10}, StyleGroupStart, true, {}},
            ControlTemplate{14, ControlKind::RadioButton, "D", {0, 30, 20, 10}, 0, true, {}},
            ControlTemplate{
                15, ControlKind::DropDownList, "", {50, 0, 40, 50}, StyleSorted, true, {}},
            ControlTemplate{16, ControlKind::Edit, "", {50, 40, 40, 12}, 0, false, {}},
            ControlTemplate{18, ControlKind::ComboBoxWithEdit, "", {50, 60, 40, 50}, 0, true, {}},
            ControlTemplate{
                17, ControlKind::DefaultPushButton, "OK", {100, 0, 40, 14}, 0, true, {}},
        }};
}

// Records each timer id and counts OK and Cancel, then forwards to Dialog so the dialog still ends
// with its result; keyPressEvent is made public so tests can send key events without a window
// having focus.
class RecordingDialog : public Dialog {
public:
    using Dialog::Dialog;
    std::vector<int> ticks;
    int okCount = 0;
    int cancelCount = 0;
    using Dialog::keyPressEvent;

protected:
    void OnTimer(int id) override { ticks.push_back(id); }
    void OnOK() override {
        ++okCount;
        Dialog::OnOK();
    }
    void OnCancel() override {
        ++cancelCount;
        Dialog::OnCancel();
    }
};

TEST(DialogUnits, ControlsAreSizedFromTheDialogFontsMetrics) {
    for (int pointSize : {8, 9, 14}) {
        Dialog dialog(SampleTemplate(pointSize));
        dialog.Initialise();
        const QFontMetrics metrics(dialog.font());
        // The average advance of the 52 letters, rounded to the nearest pixel by the +0.5, is the
        // horizontal unit; the font height is the vertical unit.
        const double letterWidth =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
            52.0;
        const int horizontal = static_cast<int>(letterWidth + 0.5);
        const int vertical = metrics.height();
        SCOPED_TRACE(pointSize);
        // Edges are converted, not sizes: the width is the converted right edge (10+40=50) minus
        // the converted left edge. With horizontal 6 and vertical 16 this gives x 15, y 40, width
        // 75-15=60 and height 72-40=32.
        EXPECT_EQ(dialog.GetDlgItem(10)->geometry(),
                  QRect(10 * horizontal / 4, 20 * vertical / 8,
                        50 * horizontal / 4 - 10 * horizontal / 4,
                        36 * vertical / 8 - 20 * vertical / 8));
        // With the same numbers the dialog is 200*6/4=300 by 100*16/8=200.
        EXPECT_EQ(dialog.size(), QSize(200 * horizontal / 4, 100 * vertical / 8));
    }
}

TEST(DialogControls, RadioGroupsStartWhereTheTemplateSaysAndMayAllBeClear) {
    Dialog dialog(SampleTemplate());
    dialog.Initialise();
    dialog.Item<QAbstractButton>(11)->click();
    dialog.Item<QAbstractButton>(13)->click();
    EXPECT_TRUE(dialog.IsDlgButtonChecked(11)) << "a click in another group must not clear it";
    dialog.Item<QAbstractButton>(12)->click();
    EXPECT_FALSE(dialog.IsDlgButtonChecked(11));
    EXPECT_TRUE(dialog.IsDlgButtonChecked(12));

    // Unchecking the only checked button leaves the whole group clear, with no neighbour checked
    // instead.
    dialog.CheckDlgButton(12, false);
    EXPECT_FALSE(dialog.IsDlgButtonChecked(11));
    EXPECT_FALSE(dialog.IsDlgButtonChecked(12));
}

TEST(DialogControls, SortedListInsertsInOrderAndKeepsTheSelection) {
    Dialog dialog(SampleTemplate());
    dialog.Initialise();
    dialog.ComboAddString(15, "beta.wav");
    dialog.ComboSetCurSel(15, 0);
    // Inserting ahead of the selected entry moves the selection with it, from index 0 to 1.
    EXPECT_EQ(dialog.ComboAddString(15, "Alpha.wav"), 0);
    EXPECT_EQ(dialog.ComboAddString(15, "gamma.wav"), 2);
    EXPECT_EQ(dialog.ComboGetItemText(15, 0), "Alpha.wav");
    EXPECT_EQ(dialog.ComboGetCurSel(15), 1);
    EXPECT_EQ(dialog.GetDlgItemText(15), "beta.wav");
    // -1 is accepted and clears the selection, while indices past either end are refused and also
    // clear it.
    EXPECT_TRUE(dialog.ComboSetCurSel(15, -1));
    EXPECT_EQ(dialog.ComboGetCurSel(15), -1);
    for (int beyond : {3, -2}) {
        dialog.ComboSetCurSel(15, 1);
        EXPECT_FALSE(dialog.ComboSetCurSel(15, beyond));
        EXPECT_EQ(dialog.ComboGetCurSel(15), -1) << "index " << beyond << " clears the selection";
    }
}

// A long list added at once keeps what the list showed, picked or typed.
TEST(DialogControls, AddedListsKeepTheSelectionAndTheTypedText) {
    Dialog dialog(SampleTemplate());
    dialog.Initialise();
    dialog.ComboAddString(15, "first");
    dialog.ComboSetCurSel(15, 0);
    dialog.ComboAddStrings(15, NumberTexts(1, 3600));
    // 3600 numbers plus the one entry already there.
    EXPECT_EQ(dialog.ComboGetCount(15), 3601);
    EXPECT_EQ(dialog.GetDlgItemText(15), "first"); // sorted after the numbers

    // On the editable combo, typed text survives a bulk add, and because no entry gets selected
    // the selection stays at -1.
    dialog.SetDlgItemText(18, "typed");
    dialog.ComboAddStrings(18, NumberTexts(1, 10));
    EXPECT_EQ(dialog.GetDlgItemText(18), "typed");
    EXPECT_EQ(dialog.ComboGetCurSel(18), -1);
    dialog.ComboAddString(18, "11");
    dialog.ComboResetContent(18);
    EXPECT_EQ(dialog.ComboGetCount(18), 0);
}

// Many entries added to a sorted list at once land where adding them one by
// one puts them: in order without regard to case, equal ones in the order
// added, after those already there; the selection stays on its entry.
TEST(DialogControls, SortedListAddedAtOnceMatchesAddingOneByOne) {
    const QStringList texts{"b.wav", "A.wav", "c", "B.WAV", "a.wav", "", "b.wav", "Zed", "B.wav"};
    // Collects every entry of list 15 in order, so the two lists can be compared whole.
    auto entries = [](Dialog& dialog) {
        std::vector<std::string> all;
        for (int index = 0; index < dialog.ComboGetCount(15); ++index) {
            all.push_back(dialog.ComboGetItemText(15, index));
        }
        return all;
    };
    Dialog oneByOne(SampleTemplate());
    Dialog atOnce(SampleTemplate());
    for (Dialog* dialog : {&oneByOne, &atOnce}) {
        dialog->Initialise();
        // Sorted without regard to case, "b" comes before "B.wav" as its prefix, so index 1
        // selects "B.wav".
        dialog->ComboAddString(15, "B.wav");
        dialog->ComboAddString(15, "b");
        dialog->ComboSetCurSel(15, 1);
    }
    for (const QString& text : texts) {
        oneByOne.ComboAddString(15, text.toStdString());
    }
    atOnce.ComboAddStrings(15, texts);
    EXPECT_EQ(entries(atOnce), entries(oneByOne));
    EXPECT_EQ(atOnce.ComboGetCurSel(15), oneByOne.ComboGetCurSel(15));
    EXPECT_EQ(atOnce.GetDlgItemText(15), "B.wav");
}

TEST(DialogControls, HiddenControlsStartHiddenAndUnknownIdsAreHarmless) {
    Dialog dialog(SampleTemplate());
    dialog.Initialise();
    EXPECT_FALSE(dialog.IsDlgItemShown(16));
    EXPECT_TRUE(dialog.IsDlgItemShown(10));
    // Id 999 names no control: setting and checking do nothing, reading gives an empty string and
    // adding returns -1.
    dialog.SetDlgItemText(999, "nothing");
    dialog.CheckDlgButton(999, true);
    EXPECT_EQ(dialog.GetDlgItemText(999), "");
    EXPECT_EQ(dialog.ComboAddString(999, "x"), -1);
}

TEST(DialogTimers, TimersCallOnTimerAndSettingAgainRestarts) {
    RecordingDialog dialog(SampleTemplate());
    dialog.Initialise();
    // Setting the same id again replaces the period, so the 60-second timer becomes a 5 ms one.
    dialog.SetTimer(7, 60000);
    dialog.SetTimer(7, 5);
    EXPECT_EQ(dialog.TimerPeriod(7), 5);
    // A 5 s single-shot deadline bounds the wait, and each pass waits at most 50 ms for events, so
    // a timer that never fires fails the test instead of hanging it.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(5000);
    while (dialog.ticks.size() < 2 && deadline.isActive()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_GE(dialog.ticks.size(), 2U);
    EXPECT_EQ(dialog.ticks[0], 7);
    dialog.KillTimer(7);
    EXPECT_FALSE(dialog.IsTimerRunning(7));
    // An id that was never set also reports not running.
    EXPECT_FALSE(dialog.IsTimerRunning(8));
}

TEST(DialogKeys, EnterPressesTheDefaultButtonAndEscapeCancels) {
    RecordingDialog dialog(SampleTemplate());
    dialog.Initialise();
    int clicks = 0;
    QObject::connect(dialog.Item<QAbstractButton>(17), &QAbstractButton::clicked,
                     [&clicks] { ++clicks; });
    // Return clicks the default button 17; since 17 is not idOk, OnOK is not called.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    dialog.keyPressEvent(&enter);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dialog.okCount, 0);

    // Escape goes through OnCancel and ends the dialog with idCancel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    dialog.keyPressEvent(&escape);
    EXPECT_EQ(dialog.cancelCount, 1);
    EXPECT_EQ(dialog.result(), idCancel);
}

TEST(DialogKeys, ButtonsOneAndTwoAndReturnEndTheDialogAsOkAndCancel) {
    DialogTemplate buttons = SampleTemplate();
    buttons.controls.push_back(ControlTemplate{
        idOk, ControlKind::DefaultPushButton, "OK", {100, 20, 40, 14}, 0, true, {}});
    buttons.controls.push_back(ControlTemplate{
        idCancel, ControlKind::PushButton, "Cancel", {100, 40, 40, 14}, 0, true, {}});
    buttons.controls.erase(buttons.controls.begin() + 7); // the default button 17
    RecordingDialog dialog(buttons);
    dialog.Initialise();

    // Buttons idOk and idCancel end the dialog through OnOK and OnCancel, and each sets result()
    // to its own id.
    dialog.Item<QAbstractButton>(idOk)->click();
    EXPECT_EQ(dialog.okCount, 1);
    EXPECT_EQ(dialog.result(), idOk);
    dialog.Item<QAbstractButton>(idCancel)->click();
    EXPECT_EQ(dialog.cancelCount, 1);
    EXPECT_EQ(dialog.result(), idCancel);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    dialog.keyPressEvent(&enter);
    EXPECT_EQ(dialog.okCount, 2) << "Return presses the default button, which is OK";
}

TEST(MessageBoxes, CarryTheProgramsNameAndOneOkButton) {
    // The caption of every message is the program name, which here is the test binary's.
    EXPECT_EQ(ProgramName(), "dialog_tests");
    const auto box = MakeMessageBox(nullptr, "Set Failed");
    EXPECT_EQ(box->windowTitle().toStdString(), "dialog_tests");
    EXPECT_EQ(box->text().toStdString(), "Set Failed");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->standardButton(box->buttons().front()), QMessageBox::Ok);

    std::vector<std::string> seen;
    // SetMessageObserver returns the observer it replaces, which is put back at 252 so later tests
    // are not affected.
    const auto previous =
        SetMessageObserver([&seen](const std::string& caption, const std::string& text) {
            seen.push_back(caption + ": " + text);
        });
    ShowMessage(nullptr, "hello");
    SetMessageObserver(previous);
    EXPECT_EQ(seen, std::vector<std::string>{"dialog_tests: hello"});
}

// Holds the headless setting for one test and restores it.
class HeadlessSetting {
public:
    // SetHeadless returns the previous setting, and the destructor restores it when the test ends.
    explicit HeadlessSetting(std::optional<bool> headless) : previous(SetHeadless(headless)) {}
    ~HeadlessSetting() { SetHeadless(previous); }

private:
    // std::nullopt here means that no explicit setting was made.
    std::optional<bool> previous;
};

TEST(MessageBoxes, AnOpenedMessageReturnsAtOnceAndGoesWithOk) {
    const HeadlessSetting desktop(false);
    QWidget owner;
    owner.show();
    // OpenMessage returns without waiting; the box is a visible child of the owner.
    OpenMessage(&owner, "Metrics are off");
    QPointer<QMessageBox> box = owner.findChild<QMessageBox*>();
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text().toStdString(), "Metrics are off");
    box->button(QMessageBox::Ok)->click();
    // After Ok the box is deleted by a deferred delete, so posted DeferredDelete events are run
    // for the QPointer to become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(MessageBoxes, TheOffscreenPlatformIsHeadless) {
    // With no explicit setting, headless follows the platform; the tests run on the offscreen
    // platform.
    const HeadlessSetting followPlatform(std::nullopt);
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "offscreen");
    EXPECT_TRUE(IsHeadless());
}

// Headless, a box that waited for OK would wait for good: each is one line on
// standard error instead, and the caller goes on at once.
TEST(MessageBoxes, HeadlessEachBoxIsOneLineOnStandardErrorAndReturnsAtOnce) {
    const HeadlessSetting headless(true);
    QWidget owner;
    owner.show();
    ::testing::internal::CaptureStderr();
    ShowMessage(&owner, "The device type maybe is not HidKelvo");
    // The line break inside the text is written as a space, which keeps each box to one line.
    OpenMessage(&owner, "Metrics are off:\nport taken");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "dialog_tests: The device type maybe is not HidKelvo\n"
              "dialog_tests: Metrics are off: port taken\n");
    // No box and no modal widget was created.
    EXPECT_EQ(owner.findChild<QMessageBox*>(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace kelvo::dialog
