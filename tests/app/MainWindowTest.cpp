/*
 * Drives the main window as it opens with no thermometer attached, and checks its tabs, menus,
 * page layout, buttons, timers, about box, colours and readout font against what a user would
 * meet. Every test first runs the fixture's SetUp and then Start(0), so the retry timer is already
 * running when the test body begins. Modal dialogs and popup menus block the call that opens them.
 * Each such test therefore queues a zero-delay timer before that call, and the timer fires inside
 * the dialog's or menu's own event loop, records what it shows and closes it so the call can
 * return.
 */
#include "monitor/app/CAboutDlg.h"
#include "monitor/resources/Strings.h"
#include "platform/dialog/TabControl.h"
#include "tests/app/MonitorWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>

namespace kelvo {
namespace {

using namespace mainwindow;

// The window as it opens with no thermometer attached.
class MainWindowTest : public MonitorWindowFixture {
protected:
    void SetUp() override {
        MonitorWindowFixture::SetUp();
        // With zero thermometers, the start-up search finds nothing, which leaves the window
        // waiting with its retry timer on.
        Start(0);
    }

    // Which of the four pages is shown, in tab order.
    std::array<bool, 4> ShownPages() const {
        // Each flag is true while its page is visible; page order matches the tab order, so index
        // 2 is the Curve page.
        return {!window->logPage.isHidden(), !window->emailPage.isHidden(),
                !window->curvePage.isHidden(), !window->settingPage.isHidden()};
    }

    void Click(int id) { window->Item<QAbstractButton>(id)->click(); }
};

TEST_F(MainWindowTest, TabsAreInOrderAndEachShowsExactlyItsOwnPage) {
    ASSERT_EQ(window->tabs->GetItemCount(), 4);
    const std::array<const char*, 4> captions{"Log", "Email", "Curve", "Setting"};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(window->tabs->GetItemText(index).toStdString(), captions[index]);
    }
    // The window opens on the Curve tab, so only the third page is visible before any switch.
    EXPECT_EQ(window->tabs->GetCurSel(), 2);
    EXPECT_EQ(ShownPages(), (std::array<bool, 4>{false, false, true, false}));

    // The visiting order jumps between tabs that are not neighbours and ends back on 2, so each
    // step proves that the page shown before is hidden again, whichever it was.
    for (int index : {0, 3, 1, 2}) {
        window->tabs->Bar()->setCurrentIndex(index); // as a user's click does
        std::array<bool, 4> expected{};
        expected[index] = true;
        EXPECT_EQ(ShownPages(), expected) << "tab " << index;
    }
}

// The window's menu (the about box, "More settings...") is offered over
// every page as over the rest of the window.
TEST_F(MainWindowTest, ARightClickOverAnyPageOffersTheWindowsMenu) {
    window->show();
    const QStringList expected{QString::fromUtf8(resources::aboutItemText),
                               QString::fromUtf8(resources::moreSettingsItemText)};
    const std::array<dialog::Dialog*, 4> pages{&window->logPage, &window->emailPage,
                                               &window->curvePage, &window->settingPage};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        window->tabs->Bar()->setCurrentIndex(index);
        QStringList offered;
        QTimer closer;
        closer.setSingleShot(true);
        // The menu runs its own loop inside sendEvent, and this zero-delay timer fires within it:
        // it copies the menu's item texts and closes the menu so sendEvent returns. With no active
        // popup, offered stays empty and the comparison below fails.
        QObject::connect(&closer, &QTimer::timeout, [&offered] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions()) {
                    offered.append(action->text());
                }
                menu->close();
            }
        });
        closer.start(0);
        const QPoint spot(2, 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, spot, pages[index]->mapToGlobal(spot));
        QApplication::sendEvent(pages[index], &click);
        EXPECT_EQ(offered, expected);
    }
}

TEST_F(MainWindowTest, PagesSitBelowTheTabsInsideTheTabControl) {
    for (const dialog::Dialog* page : std::array<const dialog::Dialog*, 4>{
             &window->logPage, &window->emailPage, &window->curvePage, &window->settingPage}) {
        EXPECT_EQ(page->parentWidget(), window->tabs);
        // Each page fills the tab control except a 20-pixel band at its top, which the tab bar
        // occupies.
        EXPECT_EQ(page->geometry(), window->tabs->rect().adjusted(0, 20, 0, 0));
    }
}

TEST_F(MainWindowTest, OuterControlsStayHidden) {
    Click(readingId);
    window->tabs->Bar()->setCurrentIndex(3);
    // These stay hidden even after reading starts and another tab is picked, so neither action
    // brings them back.
    for (int id : {outerGroupId, outerReadoutId, outerMaxId, outerMinId, outerAvgId, 1073}) {
        EXPECT_FALSE(window->IsDlgItemShown(id)) << id;
    }
    EXPECT_TRUE(window->IsDlgItemShown(innerReadoutId));
}

TEST_F(MainWindowTest, ReadingAndStopStartAndStopTheReadAndRecordTimers) {
    EXPECT_FALSE(window->IsDlgButtonChecked(readingId));
    EXPECT_FALSE(window->IsDlgButtonChecked(stopId));
    // No thermometer was found at start, so only the retry timer runs and neither button is
    // checked.
    EXPECT_TRUE(window->IsTimerRunning(retryTimerId));

    Click(readingId);
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
    EXPECT_TRUE(window->IsTimerRunning(recordTimerId));
    // No Config.ini was written into the fixture's folder, so the read timer runs at 1000 ms.
    EXPECT_EQ(window->TimerPeriod(readTimerId), 1000);
    EXPECT_FALSE(window->IsDlgButtonChecked(stopId));

    // Stop unchecks Reading and stops both the read and record timers, while retrying goes on.
    Click(stopId);
    EXPECT_FALSE(window->IsTimerRunning(readTimerId));
    EXPECT_FALSE(window->IsTimerRunning(recordTimerId));
    EXPECT_FALSE(window->IsDlgButtonChecked(readingId));
    EXPECT_TRUE(window->IsTimerRunning(retryTimerId));

    Click(readingId);
    EXPECT_TRUE(window->IsTimerRunning(readTimerId));
    EXPECT_FALSE(window->IsDlgButtonChecked(stopId));
}

// Once the next modal dialog runs, keeps its caption and closes it.
void CloseNextModalDialog(QString& caption) {
    // The caption is captured by reference, so the caller's string must still exist when the
    // dialog's loop fires this.
    QTimer::singleShot(0, [&caption] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            modal->close();
        }
    });
}

TEST_F(MainWindowTest, TheAboutItemAndF1OpenTheAboutBox) {
    QString caption;
    CloseNextModalDialog(caption);
    window->OnSysCommand(16);
    EXPECT_EQ(caption.toStdString(), "About HID Kelvo2");

    caption.clear();
    CloseNextModalDialog(caption);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &f1);
    EXPECT_EQ(caption.toStdString(), "About HID Kelvo2");
}

TEST_F(MainWindowTest, TheAboutBoxEndsWithItsOkButtonAndWithReturn) {
    for (const bool pressReturn : {false, true}) {
        CAboutDlg about(window.get());
        QTimer::singleShot(0, [&about, pressReturn] {
            if (pressReturn) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&about, &enter);
            } else {
                about.Item<QAbstractButton>(dialog::idOk)->click();
            }
            if (about.isVisible()) {
                about.EndDialog(-1); // still open: end it so that the test goes on
            }
        });
        // DoModal returns idOk only if the OK button or Return ended the box; the fallback's -1
        // makes the check fail instead of hanging.
        EXPECT_EQ(about.DoModal(), dialog::idOk) << (pressReturn ? "Return" : "OK button");
    }
}

TEST_F(MainWindowTest, DialogColoursWithATransparentInnerReadout) {
    // These are the colours the fixture's SetUp passed to SetDialogColours.
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(128, 255, 128));
    EXPECT_EQ(window->palette().color(QPalette::WindowText), QColor(139, 0, 139));
    const auto* readout = window->Item<QLabel>(innerReadoutId);
    EXPECT_FALSE(readout->autoFillBackground());
    EXPECT_EQ(readout->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(window->Item<QLabel>(innerMaxId)->palette().color(QPalette::WindowText),
              QColor(139, 0, 139));

    EXPECT_EQ(window->deviceList->palette().color(QPalette::ButtonText),
              QApplication::palette().color(QPalette::ButtonText))
        << "lists keep the desktop's colours";

    // Setting the colour field alone changes nothing on screen until UpdateControlColours
    // re-applies it to that control.
    window->innerTextColour = Colour{255, 0, 0};
    window->UpdateControlColours(innerReadoutId);
    EXPECT_EQ(readout->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, ReadoutFontIsLargeAndFits) {
    const auto* readout = window->Item<QLabel>(innerReadoutId);
    const QFontMetrics metrics(readout->font());
    EXPECT_GT(metrics.height(), window->Item<QLabel>(innerMaxId)->fontMetrics().height());
    // The widest reading expected, "-100.00 F", must fit within the readout's width in its larger
    // font.
    EXPECT_LE(metrics.horizontalAdvance("-100.00 F"), readout->width());
}

} // namespace
} // namespace kelvo
