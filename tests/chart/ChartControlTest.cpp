/*
 * Tests for the chart control, driven the way a host drives it. Each test creates the control
 * through its dispatch interface, loads the stored curve properties and attaches it to a shown 568
 * by 410 widget. It then calls members by dispatch ids (Series, AddPoint, Clear, properties) and
 * checks the picture grabbed from that widget: red pixels for the curve, white for the back wall,
 * black for pointer outlines. The helpers find the wall's rows in one column and map a value
 * linearly onto them, so the curve's place can be checked within a couple of pixels. Event sinks
 * connected through the event source record draw events and call back into the chart while it
 * draws.
 */
#include "chart/ChartControl.h"

#include "chart/ChartIds.h"
#include "platform/com/Variant.h"
#include "tests/chart/CurveProperties.h"
#include "tests/chart/QtApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <thread>

namespace kelvo {
namespace {

// The fixture keeps one control per test; the two static helpers read colours only, so they work
// on any grabbed or rendered image.
class ChartControlTest : public testing::Test {
protected:
    // The sites below are widgets: the application must come first.
    static void SetUpTestSuite() { TestApplication(); }

    // Create must succeed before the cast, since chart_ is the object dispatch_ holds, seen as its
    // class. The properties are loaded and the site is sized and shown before Attach, so the
    // control's first geometry is the site's full rectangle, as the first test asserts.
    void SetUp() override {
        ASSERT_EQ(ChartControl::Create(Dispatch::InterfaceId, dispatch_.OutPointer()), results::Ok);
        chart_ = static_cast<ChartControl*>(dispatch_.Get());
        ASSERT_EQ(chart_->Load(CurveProperties), results::Ok);
        site_.resize(568, 410);
        site_.show();
        ASSERT_EQ(chart_->Attach(&site_), results::Ok);
    }

    // If the call fails, the EXPECT records it and the test goes on with whatever ToObject leaves
    // in the returned pointer.
    ComPointer<Dispatch> Series(std::int32_t index) {
        Variant result;
        EXPECT_EQ(CallMethod(dispatch_.Get(), chart_members::Series, {index}, &result),
                  results::Ok);
        ComPointer<Dispatch> series;
        result.ToObject(&series);
        return series;
    }

    // Every point goes to series 0; AddPoint takes exactly four arguments, and the dispatch test
    // shows that three give BadParameterCount.
    ResultCode Add(double x, double y, const std::string& label = "12:00:00") {
        return CallMethod(Series(0).Get(), chart_members::AddPoint, {x, y, label, std::int32_t{5}});
    }

    // Rows of the back wall in the given column: its first and last white pixel.
    static std::pair<int, int> WallRows(const QImage& image, int column) {
        // Both stay -1 when the column has no white pixel, so a missing wall gives a height of 0
        // and fails the height check in the tests.
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(column, y) == QColor(Qt::white)) {
                first = first < 0 ? y : first;
                last = y;
            }
        return {first, last};
    }

    // Only exact red counts; the result is empty when the curve does not cross this column.
    static std::vector<int> RedRows(const QImage& image, int column) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(column, y) == QColor(Qt::red))
                rows.push_back(y);
        return rows;
    }

    // The row a value should sit on, given the wall between -40 and 120.
    static double ExpectedRow(std::pair<int, int> wall, double value, double bottom = -40,
                              double top = 120) {
        // Linear from the wall's top (value top) to its bottom (value bottom): with the wall at
        // rows {40, 360} and value 25, it gives 40 + 95 / 160 * 320 = 230.
        return wall.first + (top - value) / (top - bottom) * (wall.second - wall.first);
    }

    // Declared first, the site is destroyed last, after dispatch_ has released the control that is
    // attached to it.
    QWidget site_;
    ComPointer<Dispatch> dispatch_;
    ChartControl* chart_ = nullptr;
};

TEST_F(ChartControlTest, TheCurveSitsAtItsValueOnTheFixedAxis) {
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Add(i, 25), results::Ok);
    const QImage image = site_.grab().toImage();
    ASSERT_EQ(chart_->Widget()->geometry(), site_.rect());
    // Two fifths of the width: 227 for the 568-pixel site, inside the ten points' x range.
    const int column = image.width() * 2 / 5;
    const auto wall = WallRows(image, column);
    // More than 200 rows proves that a wall was found, since none gives 0.
    ASSERT_GT(wall.second - wall.first, 200);
    const auto red = RedRows(image, column);
    ASSERT_FALSE(red.empty());
    // The first and last red rows both sit by 25, so the flat line is only a few pixels thick
    // here.
    EXPECT_NEAR(red.front(), ExpectedRow(wall, 25), 2.0);
    EXPECT_NEAR(red.back(), ExpectedRow(wall, 25), 2.0);
    // The panel shows the stored panel colour.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(128, 255, 128));
}

TEST_F(ChartControlTest, AValueAboveTheAxisIsKeptAndShownWhenZoomedOut) {
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Add(i, 130), results::Ok);
    // 130 lies above the fixed top of 120; the model keeps the point, but nothing red is drawn in
    // the column.
    EXPECT_EQ(chart_->Model().points[0].Count(), 10u);
    EXPECT_EQ(chart_->Model().points[0].Y(9), 130.0);
    const int column = site_.width() * 2 / 5;
    EXPECT_TRUE(RedRows(site_.grab().toImage(), column).empty());

    // Zoomed out, the wall spans -120 to 200, so ExpectedRow is given these bounds instead of its
    // defaults.
    chart_->Zoom(2); // -120 to 200
    const QImage image = site_.grab().toImage();
    const auto red = RedRows(image, column);
    ASSERT_FALSE(red.empty());
    EXPECT_NEAR(red.front(), ExpectedRow(WallRows(image, column), 130, -120, 200), 2.0);
}

TEST_F(ChartControlTest, ExtremeValuesOnAnAutomaticAxisDrawWithoutHarm) {
    // This Load comes after the fixture's, switching both axes to automatic; the check is that the
    // grab completes at full size and that the model keeps 1e308 as its maximum.
    ASSERT_EQ(chart_->Load("LeftAxis.Automatic=1\nBottomAxis.Automatic=1"), results::Ok);
    for (double value : {1e308, -1e308, 0.0, 1e-300})
        ASSERT_EQ(Add(value, value), results::Ok);
    const QImage image = site_.grab().toImage();
    EXPECT_EQ(image.size(), site_.size());
    EXPECT_EQ(chart_->Model().points[0].MaximumY(), 1e308);
}

TEST_F(ChartControlTest, AFullCurveOf327671PointsDrawsAndClears) {
    ComPointer<Dispatch> series = Series(0);
    Variant index;
    // The bound is inclusive, so this adds 327672 points.
    for (int i = 0; i <= 327671; ++i) {
        char label[9];
        // Nine bytes hold "HH:MM:SS" and its terminating zero; the hours wrap at 24.
        std::snprintf(label, sizeof label, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
        ASSERT_EQ(CallMethod(
                      series.Get(), chart_members::AddPoint,
                      {static_cast<double>(i), 20.0 + (i % 7), std::string(label), std::int32_t{5}},
                      &index),
                  results::Ok);
    }
    std::int32_t last = 0;
    ASSERT_EQ(index.ToInteger(&last), results::Ok);
    // The last call's result is the index of the point it added, counted from zero.
    EXPECT_EQ(last, 327671);
    const int column = site_.width() * 2 / 5;
    const QImage full = site_.grab().toImage();
    const auto red = RedRows(full, column);
    ASSERT_FALSE(red.empty());
    const auto wall = WallRows(full, column);
    // The y values cycle through 20 to 26, so this column's red run reaches from the 26 row down
    // to the 20 row.
    EXPECT_NEAR(red.front(), ExpectedRow(wall, 26), 2.0);
    EXPECT_NEAR(red.back(), ExpectedRow(wall, 20), 2.0);

    ASSERT_EQ(CallMethod(series.Get(), chart_members::Clear, {}), results::Ok);
    // Clear empties the model and the picture, and the next point is stored as the first one
    // again.
    EXPECT_EQ(chart_->Model().points[0].Count(), 0u);
    EXPECT_TRUE(RedRows(site_.grab().toImage(), column).empty());
    ASSERT_EQ(Add(1, 25), results::Ok);
    EXPECT_EQ(chart_->Model().points[0].X(0), 1.0);
}

TEST_F(ChartControlTest, ManyChangesBetweenTwoFramesCostOnePaint) {
    // Settles the paints still pending from SetUp, so the count starts from a quiet widget.
    QApplication::processEvents();
    const int before = chart_->Widget()->PaintCount();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Add(i, i % 50), results::Ok);
    // AddPoint does not paint at once: a thousand additions leave the count unchanged until the
    // event loop runs, and then exactly one paint follows.
    EXPECT_EQ(chart_->Widget()->PaintCount(), before);
    QApplication::processEvents();
    EXPECT_EQ(chart_->Widget()->PaintCount(), before + 1);
}

TEST_F(ChartControlTest, TheSiteIsFollowedWhenItResizes) {
    // No events are processed, so the control's widget follows the site during the resize itself.
    site_.resize(300, 200);
    EXPECT_EQ(chart_->Widget()->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(ChartControlTest, DispatchErrorsComeBackAsResultCodes) {
    Variant link;
    // The link is an integer, and FromLink turns it back into this very control.
    ASSERT_EQ(GetProperty(dispatch_.Get(), chart_members::ChartLink, &link), results::Ok);
    std::int32_t value = 0;
    ASSERT_EQ(link.ToInteger(&value), results::Ok);
    EXPECT_EQ(ChartControl::FromLink(value), chart_);

    ComPointer<Dispatch> series = Series(0);
    struct Case {
        const char* what;
        Dispatch* object;
        std::int32_t member;
        InvokeKind kind;
        std::vector<Variant> arguments;
        ResultCode expected;
    };
    // A NaN y is rejected as InvalidArgument, apart from the TypeMismatch that text gives.
    const double notANumber = std::nan("");
    std::vector<Case> cases = {
        {"unknown chart member",
         dispatch_.Get(),
         1234,
         InvokeKind::Method,
         {},
         results::MemberNotFound},
        {"chart link is read only",
         dispatch_.Get(),
         chart_members::ChartLink,
         InvokeKind::PropertyPut,
         {std::int32_t{1}},
         results::MemberNotFound},
        {"series without index",
         dispatch_.Get(),
         chart_members::Series,
         InvokeKind::Method,
         {},
         results::BadParameterCount},
        {"series 2 of two",
         dispatch_.Get(),
         chart_members::Series,
         InvokeKind::Method,
         {std::int32_t{2}},
         results::BadIndex},
        {"series -1",
         dispatch_.Get(),
         chart_members::Series,
         InvokeKind::Method,
         {std::int32_t{-1}},
         results::BadIndex},
        {"series by name",
         dispatch_.Get(),
         chart_members::Series,
         InvokeKind::Method,
         {"temp"},
         results::TypeMismatch},
        {"add point, three arguments",
         series.Get(),
         chart_members::AddPoint,
         InvokeKind::Method,
         {1.0, 2.0, "x"},
         results::BadParameterCount},
        {"add point, text for y",
         series.Get(),
         chart_members::AddPoint,
         InvokeKind::Method,
         {1.0, "2", "x", std::int32_t{5}},
         results::TypeMismatch},
        {"add point, number for label",
         series.Get(),
         chart_members::AddPoint,
         InvokeKind::Method,
         {1.0, 2.0, 3.0, std::int32_t{5}},
         results::TypeMismatch},
        {"add point, y not a number",
         series.Get(),
         chart_members::AddPoint,
         InvokeKind::Method,
         {1.0, notANumber, "x", std::int32_t{5}},
         results::InvalidArgument},
        {"clear with an argument",
         series.Get(),
         chart_members::Clear,
         InvokeKind::Method,
         {std::int32_t{0}},
         results::BadParameterCount},
        {"add point as property",
         series.Get(),
         chart_members::AddPoint,
         InvokeKind::PropertyGet,
         {},
         results::MemberNotFound},
    };
    // Each call passes no result variant; only the returned code is compared.
    for (Case& test : cases)
        EXPECT_EQ(test.object->Invoke(test.member, test.kind, test.arguments, nullptr),
                  test.expected)
            << test.what;
    // None of the rejected AddPoint calls left a point behind.
    EXPECT_EQ(chart_->Model().points[0].Count(), 0u);

    // The chart belongs to the thread that made it.
    ResultCode fromWorker = results::Ok;
    // join comes before fromWorker is read, so the worker's write is complete. The call from the
    // other thread gives WrongThread and adds nothing.
    std::thread worker([&] {
        fromWorker =
            CallMethod(series.Get(), chart_members::AddPoint, {1.0, 2.0, "x", std::int32_t{5}});
    });
    worker.join();
    EXPECT_EQ(fromWorker, results::WrongThread);
    EXPECT_EQ(chart_->Model().points[0].Count(), 0u);
}

// Records every event's position. For an axis label it checks the three arguments (the bottom
// axis, the index, the label text added for that index) and, through the text reference, appends "
// Index: n" to the label that is drawn.
class DrawRecorder final : public Object<EventSink> {
public:
    std::vector<std::int32_t> positions;
    std::vector<std::int32_t> labelIndexes;
    ResultCode OnEvent(std::int32_t position, std::span<Variant> arguments) override {
        positions.push_back(position);
        if (position == chart_events::AxisLabel) {
            std::int32_t axis = 0;
            std::int32_t index = 0;
            std::string* text = nullptr;
            EXPECT_EQ(arguments.size(), 3u);
            EXPECT_EQ(arguments[0].ToInteger(&axis), results::Ok);
            EXPECT_EQ(axis, chart_events::BottomAxis);
            EXPECT_EQ(arguments[1].ToInteger(&index), results::Ok);
            EXPECT_EQ(arguments[2].ToTextReference(&text), results::Ok);
            EXPECT_EQ(*text, "10:00:0" + std::to_string(index));
            *text += " Index: " + std::to_string(index);
            labelIndexes.push_back(index);
        }
        return results::Ok;
    }
};

// Labels 10:00:00 to 10:00:02 match the check in DrawRecorder. The labels are raised in index
// order, and the last two events are BeforeDrawSeries and then AfterDraw.
TEST_F(ChartControlTest, DrawingRaisesItsEventsInOrder) {
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Add(i, 20, "10:00:0" + std::to_string(i)), results::Ok);
    ComPointer<EventSource> source;
    ASSERT_EQ(dispatch_.Query(&source), results::Ok);
    ComPointer<DrawRecorder> recorder(new DrawRecorder);
    std::uint32_t cookie = 0;
    ASSERT_EQ(source->Connect(recorder.Get(), &cookie), results::Ok);
    site_.grab();
    ASSERT_FALSE(recorder->positions.empty());
    EXPECT_EQ(recorder->labelIndexes, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(recorder->positions.back(), chart_events::AfterDraw);
    EXPECT_EQ(recorder->positions[recorder->positions.size() - 2], chart_events::BeforeDrawSeries);

    // After Disconnect, a new grab reaches the recorder no more.
    ASSERT_EQ(source->Disconnect(cookie), results::Ok);
    recorder->positions.clear();
    site_.grab();
    EXPECT_TRUE(recorder->positions.empty());
}

// A host that exports the picture from its after-draw handler (to mail each
// new frame, say), then goes on drawing on the canvas.
class ExportingSink final : public Object<EventSink> {
public:
    // The sink holds a plain pointer to the chart and does not own it.
    ExportingSink(Dispatch* chart, bool withEvents) : chart_(chart), withEvents_(withEvents) {}

    int afterDraws = 0;
    ResultCode exported = results::Fail;
    QImage picture;
    ResultCode drawnAfter = results::Fail;

    // Only AfterDraw does anything. It walks Export, then PictureExport, then SaveToStream, and
    // decodes the returned bytes as PNG. It then writes text on the canvas to show that the frame
    // is still usable.
    ResultCode OnEvent(std::int32_t position, std::span<Variant>) override {
        if (position != chart_events::AfterDraw)
            return results::Ok;
        ++afterDraws;
        Variant stream;
        exported = CallMethod(
            Member(Member(chart_, chart_members::Export).Get(), chart_members::PictureExport).Get(),
            chart_members::SaveToStream, {withEvents_}, &stream);
        std::vector<std::uint8_t> bytes;
        if (Succeeded(exported) && Succeeded(stream.ToBytes(&bytes)))
            picture.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        drawnAfter = CallMethod(Member(chart_, chart_members::Canvas).Get(), chart_members::TextOut,
                                {std::int32_t{10}, std::int32_t{10}, std::string("after")});
        return results::Ok;
    }

private:
    // Returns an empty pointer when the object is null or the property fails, so one failed step
    // empties every step after it.
    static ComPointer<Dispatch> Member(Dispatch* object, std::int32_t id) {
        Variant value;
        ComPointer<Dispatch> member;
        if (object && Succeeded(GetProperty(object, id, &value)))
            value.ToObject(&member);
        return member;
    }

    Dispatch* chart_;
    bool withEvents_;
};

TEST_F(ChartControlTest, APictureExportedFromTheAfterDrawEventIsServed) {
    ASSERT_EQ(Add(0, 20), results::Ok);
    ASSERT_EQ(Add(1, 30), results::Ok);
    ComPointer<EventSource> source;
    ASSERT_EQ(dispatch_.Query(&source), results::Ok);
    // Runs once with the export's event flag off and once with it on; a new sink each pass starts
    // its counts at zero.
    for (const bool withEvents : {false, true}) {
        SCOPED_TRACE(withEvents ? "with events" : "without events");
        ComPointer<ExportingSink> sink(new ExportingSink(dispatch_.Get(), withEvents));
        std::uint32_t cookie = 0;
        ASSERT_EQ(source->Connect(sink.Get(), &cookie), results::Ok);
        const QImage image = chart_->Image(site_.size());
        // One frame, one event: the export inside it raises none again.
        EXPECT_EQ(sink->afterDraws, 1);
        EXPECT_EQ(sink->exported, results::Ok);
        EXPECT_EQ(sink->picture.size(), site_.size());
        // The frame around the export goes on with its canvas.
        EXPECT_EQ(sink->drawnAfter, results::Ok);
        // A grab is a second frame, and it raises the second event.
        site_.grab();
        EXPECT_EQ(sink->afterDraws, 2);
        EXPECT_EQ(sink->exported, results::Ok);
        ASSERT_EQ(source->Disconnect(cookie), results::Ok);
    }
}

// Whatever marks a point (its pointer square, the position a host reads for
// it, an annotation box put there) lands on the pixel the line passes.
TEST_F(ChartControlTest, PointersPositionsAndBoxesSitOnTheDrawnLine) {
    // Tool 0 becomes an annotation box; its text and position are set on each pass below.
    ASSERT_EQ(chart_->Load("Tool0.Class=PAnnotationTool"), results::Ok);
    ComPointer<Dispatch> series = Series(0);
    auto position = [&](std::int32_t member) {
        Variant value;
        std::int32_t pixel = -1;
        // Asks for point 2, the middle of the five added at each level.
        EXPECT_EQ(CallMethod(series.Get(), member, {std::int32_t{2}}, &value), results::Ok);
        EXPECT_EQ(value.ToInteger(&pixel), results::Ok);
        return pixel;
    };
    const QColor black(Qt::black);
    const QColor boxEdge(128, 128, 128);
    for (const double level : {20.1, 25.0, 33.3, 47.77, 60.45, 81.2}) {
        SCOPED_TRACE(level);
        // The series is emptied on each pass, so the five points are the only ones drawn.
        ASSERT_EQ(chart_->ClearSeries(0), results::Ok);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(Add(i, level), results::Ok);
        chart_->Settings().series[0].pointerVisible = false;
        chart_->Settings().tools[0].text.clear();
        const QImage line = chart_->Image(site_.size(), false);
        const int column = position(chart_members::CalcXPos);
        const int row = position(chart_members::CalcYPos);
        // With no pointers and no box, exactly one red pixel lies in the point's column, and it is
        // at the row the control reports.
        EXPECT_EQ(RedRows(line, column), std::vector<int>{row});

        chart_->Settings().series[0].pointerVisible = true;
        const QImage pointers = chart_->Image(site_.size(), false);
        // The square's outline: two pixels each way from its centre.
        for (int offset : {-2, 2}) {
            EXPECT_EQ(pointers.pixelColor(column, row + offset), black) << offset;
            EXPECT_EQ(pointers.pixelColor(column + offset, row), black) << offset;
            // The outline stops at two pixels: the pixel three away from the centre is not black.
            EXPECT_NE(pointers.pixelColor(column, row + offset + (offset < 0 ? -1 : 1)), black);
        }

        chart_->Settings().series[0].pointerVisible = false;
        chart_->Settings().tools[0].text = "Highest val: " + std::to_string(level);
        chart_->Settings().tools[0].left = column;
        chart_->Settings().tools[0].top = row;
        const QImage box = chart_->Image(site_.size(), false);
        // The box's top left corner is the point's pixel.
        EXPECT_EQ(box.pixelColor(column, row), boxEdge);
        // Edge colour at the corner and three pixels right of it, but not above it or left of it,
        // shows that the box starts exactly at the point's pixel.
        EXPECT_EQ(box.pixelColor(column + 3, row), boxEdge);
        EXPECT_NE(box.pixelColor(column + 3, row - 1), boxEdge);
        EXPECT_NE(box.pixelColor(column - 1, row + 3), boxEdge);
    }
}

} // namespace
} // namespace kelvo
