/*
 * Tests the command bar widget against a live chart control. Both are created as Dispatch objects,
 * loaded from property text and attached to Qt widget sites, then linked by copying the chart's
 * ChartLink property into the bar's CommandBarChartLink. Buttons are pressed by their text, and
 * the tests check the chart's view, the saved picture, and how the bar behaves once its chart is
 * gone.
 */
#include "chart/CommandBar.h"

#include "chart/ChartControl.h"
#include "chart/ChartIds.h"
#include "platform/com/Variant.h"
#include "tests/chart/CurveProperties.h"
#include "tests/chart/QtApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <sys/stat.h>

namespace kelvo {
namespace {

class CommandBarTest : public testing::Test {
protected:
    // The sites below are widgets: the application must come first.
    static void SetUpTestSuite() { TestApplication(); }

    // The chart site is sized to the 568 by 410 design size from CurveProperties, the size the
    // saved picture is later checked against.
    void SetUp() override {
        ASSERT_EQ(ChartControl::Create(Dispatch::InterfaceId, chart_.OutPointer()), results::Ok);
        ASSERT_EQ(Chart()->Load(CurveProperties), results::Ok);
        chartSite_.resize(568, 410);
        ASSERT_EQ(Chart()->Attach(&chartSite_), results::Ok);
        ASSERT_EQ(CommandBarControl::Create(Dispatch::InterfaceId, bar_.OutPointer()), results::Ok);
        ASSERT_EQ(Bar()->Load("Width=568\nHeight=34"), results::Ok);
        ASSERT_EQ(Bar()->Attach(&barSite_), results::Ok);
    }

    ChartControl* Chart() { return static_cast<ChartControl*>(chart_.Get()); }
    CommandBarControl* Bar() { return static_cast<CommandBarControl*>(bar_.Get()); }

    // The chart's link read and written into the bar, as the chart page does.
    void Link() {
        Variant link;
        ASSERT_EQ(GetProperty(chart_.Get(), chart_members::ChartLink, &link), results::Ok);
        ASSERT_EQ(PutProperty(bar_.Get(), chart_members::CommandBarChartLink, link), results::Ok);
    }

    // Buttons are found by their visible text, so renaming a button breaks these tests; a text
    // that matches no button fails the test instead of passing silently.
    void Click(const QString& text) {
        for (QToolButton* button : barSite_.findChildren<QToolButton*>())
            if (button->text() == text) {
                button->click();
                return;
            }
        FAIL() << "no button " << text.toStdString();
    }

    QWidget chartSite_;
    QWidget barSite_;
    ComPointer<Dispatch> chart_;
    ComPointer<Dispatch> bar_;
};

TEST_F(CommandBarTest, ButtonsActOnTheLinkedChartOnly) {
    // Unlinked, the buttons do nothing.
    Click("Zoom in");
    EXPECT_FALSE(Chart()->Model().ViewChanged());

    Link();
    EXPECT_EQ(Bar()->Widget()->Chart(), Chart());
    EXPECT_EQ(Bar()->Widget()->sizeHint(), QSize(568, 34));
    Click("Zoom in");
    // Zoom in halves the span around its centre: -40 to 120, centre 40, becomes 0 to 80. Up then
    // moves the view by 8, a tenth of that span of 80, which raises the minimum to 8.
    EXPECT_EQ(Chart()->Model().LeftRange().minimum, 0);
    EXPECT_EQ(Chart()->Model().LeftRange().maximum, 80);
    Click("Up");
    EXPECT_EQ(Chart()->Model().LeftRange().minimum, 8);
    Click("Reset");
    EXPECT_FALSE(Chart()->Model().ViewChanged());
    EXPECT_EQ(Chart()->Model().LeftRange().maximum, 120);

    // A link that names no chart leaves the bar idle.
    ASSERT_EQ(PutProperty(bar_.Get(), chart_members::CommandBarChartLink, std::int32_t{-5}),
              results::Ok);
    EXPECT_EQ(Bar()->Widget()->Chart(), nullptr);
    EXPECT_EQ(PutProperty(bar_.Get(), chart_members::CommandBarChartLink, "chart"),
              results::TypeMismatch);
    EXPECT_EQ(PutProperty(bar_.Get(), 2, std::int32_t{1}), results::MemberNotFound);
}

TEST_F(CommandBarTest, SaveWritesThePictureOfTheChart) {
    Link();
    QTemporaryDir folder;
    const QString path = folder.filePath("chart.png");
    // A picture is a document to share: as readable as the umask allows.
    const mode_t umask = ::umask(022);
    const bool saved = Bar()->Widget()->Save(path);
    ::umask(umask);
    ASSERT_TRUE(saved);
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(568, 410));
    // Pixel (2, 2) lies in the panel, which CurveProperties colours 128, 255, 128.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(128, 255, 128));
    struct stat status {};
    ASSERT_EQ(::stat(path.toStdString().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(CommandBarTest, ABarOutlivesItsChartSafely) {
    Link();
    // This drops the test's reference to the chart; the bar then reports no chart, and the click
    // that follows must not reach the released chart.
    chart_.Reset();
    EXPECT_EQ(Bar()->Widget()->Chart(), nullptr);
    Click("Zoom in");
}

} // namespace
} // namespace kelvo
