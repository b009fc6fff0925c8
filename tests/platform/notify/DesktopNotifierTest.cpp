// Notifications against a notification server on a session bus of the test's
// own, so that nothing reaches the desktop of whoever runs the tests.
#include "platform/notify/DesktopNotifier.h"
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/platform/notify/PrivateSessionBus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryDirectory;

class DesktopNotifierTest : public ::testing::Test {
protected:
    // A 48-pixel icon whose left half is drawn and right half transparent.
    static QImage Icon() {
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter(&icon).fillRect(0, 0, 24, 48, QColor(200, 30, 30));
        return icon;
    }

    std::unique_ptr<DesktopNotifier> Notifier(const std::string& address,
                                              std::chrono::milliseconds limit) {
        return std::make_unique<DesktopNotifier>(
            address, "kelvomon", Icon(),
            [this](const std::string& line) {
                std::lock_guard guard(linesLock);
                lines.push_back(line);
            },
            limit);
    }

    std::vector<std::string> Lines() {
        std::lock_guard guard(linesLock);
        return lines;
    }

    // Waits until the notifier has sent all it was asked to and, when asked,
    // until there are `count` lines; false when 20 s pass first.
    bool Settled(const DesktopNotifier& notifier, std::size_t count = 0) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!notifier.Idle() || Lines().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // The calls the server recorded.
    std::vector<QJsonObject> Calls() {
        std::vector<QJsonObject> calls;
        std::istringstream text(TemporaryDirectory::ReadFile(record));
        for (std::string line; std::getline(text, line);) {
            calls.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        }
        return calls;
    }

    TemporaryDirectory directory;
    const std::filesystem::path record = directory / "calls";
    std::mutex linesLock;
    std::vector<std::string> lines;
};

TEST_F(DesktopNotifierTest, ShowsTheNoticeWithIconAndReplacesItWithTheNext) {
    test::PrivateSessionBus bus(record);
    ASSERT_NE(bus.Address(), "") << "no private bus";
    const auto notifier = Notifier(bus.Address(), 10s);
    // The second comes before the first has its id: it waits for it.
    notifier->Show({"Temperature alarm", "31.25 C is above the alarm band 10.00 to 30.00",
                    DesktopNotifier::Urgency::Critical});
    notifier->Show({"Temperature back in band", "25.00 C is back in the alarm band",
                    DesktopNotifier::Urgency::Normal});
    ASSERT_TRUE(Settled(*notifier));
    const std::vector<QJsonObject> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);

    const QJsonObject& alarm = calls[0];
    EXPECT_EQ(alarm["app_name"].toString(), "kelvomon");
    EXPECT_EQ(alarm["summary"].toString(), "Temperature alarm");
    EXPECT_EQ(alarm["body"].toString(), "31.25 C is above the alarm band 10.00 to 30.00");
    EXPECT_EQ(alarm["app_icon"].toString(), "");
    EXPECT_EQ(alarm["timeout"].toInt(), -1);
    EXPECT_EQ(alarm["urgency"].toInt(), 2);
    EXPECT_EQ(alarm["replaces_id"].toInt(), 0);
    const QJsonObject image = alarm["image"].toObject();
    EXPECT_EQ(image["width"].toInt(), 48);
    EXPECT_EQ(image["height"].toInt(), 48);
    EXPECT_EQ(image["stride"].toInt(), 48 * 4);
    EXPECT_TRUE(image["alpha"].toBool());
    EXPECT_EQ(image["bits"].toInt(), 8);
    EXPECT_EQ(image["channels"].toInt(), 4);
    EXPECT_EQ(image["bytes"].toInt(), 48 * 48 * 4);
    EXPECT_EQ(image["drawn"].toInt(), 24 * 48);

    const QJsonObject& clear = calls[1];
    EXPECT_EQ(clear["summary"].toString(), "Temperature back in band");
    EXPECT_EQ(clear["urgency"].toInt(), 1);
    EXPECT_EQ(clear["replaces_id"].toInt(), alarm["id"].toInt());
    EXPECT_EQ(clear["id"].toInt(), alarm["id"].toInt());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DesktopNotifierTest, TextsThatAreNotUtf8AreMendedRatherThanCostingTheConnection) {
    test::PrivateSessionBus bus(record);
    ASSERT_NE(bus.Address(), "") << "no private bus";
    const auto notifier = Notifier(bus.Address(), 10s);
    notifier->Show(
        {"Temperature alarm", "HID \xff\xfe Device\xc3", DesktopNotifier::Urgency::Normal});
    ASSERT_TRUE(Settled(*notifier));
    notifier->Show({"Temperature back in band", "fine", DesktopNotifier::Urgency::Normal});
    ASSERT_TRUE(Settled(*notifier));
    const std::vector<QJsonObject> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["body"].toString(), QString::fromUtf8("HID \uFFFD\uFFFD Device\uFFFD"));
    EXPECT_EQ(calls[1]["replaces_id"].toInt(), calls[0]["id"].toInt());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DesktopNotifierTest, WithoutABusShowsNothingAndTellsOnce) {
    for (const std::string& address :
         {std::string(), "unix:path=" + (directory / "no-bus").string(), std::string("tcp:x=1")}) {
        lines.clear();
        const auto notifier = Notifier(address, 10s);
        notifier->Show({"Temperature alarm", "31.25 C", DesktopNotifier::Urgency::Critical});
        ASSERT_TRUE(Settled(*notifier, 1));
        notifier->Show({"Temperature alarm", "32.00 C", DesktopNotifier::Urgency::Critical});
        ASSERT_TRUE(Settled(*notifier));
        const std::vector<std::string> told = Lines();
        ASSERT_EQ(told.size(), 1u) << address;
        EXPECT_NE(told[0].find("desktop notifications are not shown: no session bus to use"),
                  std::string::npos)
            << told[0];
    }
}

TEST_F(DesktopNotifierTest, AFrozenBusCostsEachNoticeItsLimitAndNoticesShowOnceItAnswers) {
    test::PrivateSessionBus bus(record);
    ASSERT_NE(bus.Address(), "") << "no private bus";
    const auto notifier = Notifier(bus.Address(), 300ms);
    notifier->Show({"Temperature alarm", "first", DesktopNotifier::Urgency::Critical});
    ASSERT_TRUE(Settled(*notifier));
    ASSERT_EQ(Calls().size(), 1u);

    bus.Freeze();
    notifier->Show({"Temperature alarm", "while frozen", DesktopNotifier::Urgency::Critical});
    ASSERT_TRUE(Settled(*notifier, 1));
    EXPECT_EQ(Lines(), std::vector<std::string>{"a desktop notification could not be shown: the "
                                                "bus did not answer within 300 ms"});
    // Connecting anew meets the same silence, and the same limit.
    notifier->Show({"Temperature alarm", "still frozen", DesktopNotifier::Urgency::Critical});
    ASSERT_TRUE(Settled(*notifier));
    EXPECT_EQ(Lines().size(), 1u) << "told once";

    bus.Thaw();
    notifier->Show({"Temperature back in band", "thawed", DesktopNotifier::Urgency::Normal});
    ASSERT_TRUE(Settled(*notifier));
    const std::vector<QJsonObject> calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back()["body"].toString(), "thawed");
    EXPECT_EQ(calls.back()["replaces_id"].toInt(), calls.front()["id"].toInt());
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(DesktopNotifierTest, NeitherShowNorTheEndWaitForAFrozenBus) {
    test::PrivateSessionBus bus(record);
    ASSERT_NE(bus.Address(), "") << "no private bus";
    bus.Freeze();
    auto notifier = Notifier(bus.Address(), 60s);
    // Shown again and again while the first waits: only the latest is kept.
    auto shown = std::async(std::launch::async, [&notifier] {
        for (int notice = 0; notice < 50; ++notice) {
            notifier->Show(
                {"Temperature alarm", std::to_string(notice), DesktopNotifier::Urgency::Critical});
        }
    });
    ASSERT_EQ(shown.wait_for(5s), std::future_status::ready) << "Show waits for the bus";
    EXPECT_FALSE(notifier->Idle());
    auto ended = std::async(std::launch::async, [&notifier] { notifier.reset(); });
    ASSERT_EQ(ended.wait_for(5s), std::future_status::ready) << "the end waits for the bus";
    EXPECT_TRUE(Lines().empty()) << "cut short by the end, not failed";
}

} // namespace
} // namespace kelvo
