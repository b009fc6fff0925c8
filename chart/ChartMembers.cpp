/*
 * Serves the chart's sub-objects through one dispatch class. Each ChartMember carries a kind
 * naming its sub-object and, for tools and series, an index, and Invoke routes every call to a
 * handler by that kind. Properties such as Axes or Export return a new ChartMember of the child
 * kind. Leaf handlers read or change the chart's settings, model, canvas or files through
 * ChartControl. Every call must come on the chart's own thread, and each handler checks its index
 * again at every call because the lists can shrink after a child was handed out.
 */
#include "chart/ChartMembers.h"

#include "chart/ChartControl.h"
#include "chart/ChartFile.h"
#include "chart/ChartIds.h"
#include "platform/com/Variant.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <limits>

namespace kelvo {

namespace {

using namespace chart_members;

bool IsPut(InvokeKind kind) {
    return kind == InvokeKind::PropertyPut;
}

bool AnyValue(std::int32_t) {
    return true;
}
// Range check for transparency: 0 to 100 inclusive. AnyValue lets left and top take any integer,
// negatives included.
bool Percent(std::int32_t value) {
    return value >= 0 && value <= 100;
}

// One argument read as an index below count.
ResultCode IndexArgument(std::span<Variant> arguments, std::size_t count, std::size_t* index) {
    if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
        return check;
    std::int32_t value = 0;
    if (ResultCode check = arguments[0].ToInteger(&value); Failed(check))
        return check;
    // Negatives are rejected before the cast, so -1 cannot wrap to a huge size_t. With count 3,
    // indexes 0 to 2 pass and 3 gives BadIndex; with count 0, every index fails.
    if (value < 0 || static_cast<std::size_t>(value) >= count)
        return results::BadIndex;
    *index = static_cast<std::size_t>(value);
    return results::Ok;
}

} // namespace

// Only these five chart ids name a sub-object; any other id yields nullopt.
std::optional<ChartMember::Kind> ChartMember::KindOfChartMember(std::int32_t dispatchId) {
    switch (dispatchId) {
    case Axes:
        return Kind::Axes;
    case Canvas:
        return Kind::Canvas;
    case Export:
        return Kind::Export;
    case BackImage:
        return Kind::BackImage;
    case Tools:
        return Kind::Tools;
    default:
        return std::nullopt;
    }
}

ChartMember::ChartMember(ChartControl* chart, Kind kind, std::size_t index)
    : keepAlive_(static_cast<Dispatch*>(chart)), chart_(chart), kind_(kind), index_(index) {}

ResultCode ChartMember::Child(Kind kind, std::span<Variant> arguments, Variant* result,
                              std::size_t index) {
    // Each navigation builds a new member, so two gets of the same property give distinct objects
    // over one chart. The index argument carries a tool's position down to its shape.
    return ReturnProperty(arguments, result,
                          ComPointer<Dispatch>(new ChartMember(chart_, kind, index)));
}

ResultCode ChartMember::Invoke(std::int32_t id, InvokeKind kind, std::span<Variant> arguments,
                               Variant* result) {
    // The thread is checked before anything touches the chart, so every sub-object answers a call
    // from another thread with WrongThread.
    if (!chart_->OnOwnThread())
        return results::WrongThread;
    const bool get = kind == InvokeKind::PropertyGet;
    // Pure navigation kinds break out for unknown ids or invoke kinds and end in MemberNotFound.
    switch (kind_) {
    case Kind::Axes:
        if (get && id == LeftAxis)
            return Child(Kind::LeftAxis, arguments, result);
        if (get && id == BottomAxis)
            return Child(Kind::BottomAxis, arguments, result);
        break;
    case Kind::LeftAxis:
    case Kind::BottomAxis:
        return InvokeAxis(kind_ == Kind::LeftAxis, id, kind, arguments, result);
    case Kind::Canvas:
        return InvokeCanvas(id, kind, arguments, result);
    case Kind::CanvasFont:
        if (id == FontBold) {
            // Starts from the current boldness so a get can return it. Whatever BooleanProperty
            // leaves in bold is written back: a get stores the same value, and a put stores the
            // new one.
            bool bold = chart_->CanvasBold();
            const ResultCode done = BooleanProperty(&bold, kind, arguments, result);
            chart_->SetCanvasBold(bold);
            return done;
        }
        break;
    case Kind::Export:
        if (get && id == NativeExport)
            return Child(Kind::NativeExport, arguments, result);
        if (get && id == PictureExport)
            return Child(Kind::PictureExport, arguments, result);
        break;
    case Kind::NativeExport:
        return InvokeNativeExport(id, kind, arguments, result);
    case Kind::PictureExport:
        return InvokePictureExport(id, kind, arguments, result);
    case Kind::BackImage:
        if (id == LoadPicture && kind == InvokeKind::Method) {
            if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
                return check;
            std::string path;
            if (ResultCode check = arguments[0].ToText(&path); Failed(check))
                return check;
            return chart_->LoadBackdrop(path);
        }
        break;
    case Kind::Tools:
        // Accepted as a method or a property get. The index argument is consumed here, so the
        // child is returned with no arguments left over.
        if (id == ToolItem && kind != InvokeKind::PropertyPut) {
            std::size_t index = 0;
            if (ResultCode check =
                    IndexArgument(arguments, chart_->Settings().tools.size(), &index);
                Failed(check))
                return check;
            return Child(Kind::Annotation, {}, result, index);
        }
        break;
    case Kind::Annotation:
        return InvokeAnnotation(id, kind, arguments, result);
    case Kind::AnnotationShape:
        return InvokeShape(id, kind, arguments, result);
    case Kind::SeriesPointer:
        if (id == PointerVisible) {
            // The series list may have shrunk since this member was made, so the index is checked
            // on every call.
            if (index_ >= chart_->Settings().series.size())
                return results::BadIndex;
            bool& visible = chart_->Settings().series[index_].pointerVisible;
            const ResultCode done = BooleanProperty(&visible, kind, arguments, result);
            // Only a put tells the chart that something changed.
            if (IsPut(kind))
                chart_->Changed();
            return done;
        }
        break;
    case Kind::SeriesValues:
        return InvokeValues(id, kind, arguments, result);
    }
    return results::MemberNotFound;
}

ResultCode ChartMember::InvokeAxis(bool left, std::int32_t id, InvokeKind kind,
                                   std::span<Variant> arguments, Variant* result) {
    if (id != AxisPosition || kind != InvokeKind::PropertyGet)
        return results::MemberNotFound;
    if (ResultCode check = ExpectArguments(arguments, 0); Failed(check))
        return check;
    // The layout of the last frame; its plot rectangle is null before the first frame, which
    // leaves position at 0.
    const QRect plot = chart_->Layout().plot;
    std::int32_t position = 0;
    // Where the axis line is drawn: the plot's frame, whose bottom line lies
    // below the plot's last row, where its smallest value falls too.
    if (!plot.isNull())
        position = left ? plot.left() : plot.top() + plot.height();
    if (result)
        *result = Variant(position);
    return results::Ok;
}

ResultCode ChartMember::InvokeCanvas(std::int32_t id, InvokeKind kind, std::span<Variant> arguments,
                                     Variant* result) {
    if (id == CanvasFont && kind == InvokeKind::PropertyGet)
        return Child(Kind::CanvasFont, arguments, result);
    if (kind != InvokeKind::Method)
        return results::MemberNotFound;
    if (id == TextOut) {
        if (ResultCode check = ExpectArguments(arguments, 3); Failed(check))
            return check;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::string text;
        // A braced list evaluates left to right, so all three conversions run before any is
        // checked, and the first failure in argument order is returned.
        for (ResultCode check :
             {arguments[0].ToInteger(&x), arguments[1].ToInteger(&y), arguments[2].ToText(&text)})
            if (Failed(check))
                return check;
        QPainter* painter = chart_->Drawing();
        // A null painter means no frame is being drawn, which is reported as Unexpected.
        if (!painter)
            return results::Unexpected;
        const QFont font = chart_->CanvasFont();
        painter->setFont(font);
        // drawText places the baseline, so the ascent is added to put the text's top at y. For
        // example, y 20 with ascent 12 draws at baseline 32.
        painter->drawText(QPoint(x, y + QFontMetrics(font).ascent()), QString::fromStdString(text));
        // Each drawn text is recorded in the chart's log together with its position.
        chart_->Log().Add("text", x, y, text);
        return results::Ok;
    }
    if (id == TextHeight) {
        if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
            return check;
        std::string text;
        if (ResultCode check = arguments[0].ToText(&text); Failed(check))
            return check;
        // Measuring with QFontMetrics needs a GUI application, so without one the call returns
        // Unexpected.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return results::Unexpected;
        if (result)
            *result =
                Variant(static_cast<std::int32_t>(QFontMetrics(chart_->CanvasFont()).height()));
        return results::Ok;
    }
    return results::MemberNotFound;
}

ResultCode ChartMember::InvokeNativeExport(std::int32_t id, InvokeKind kind,
                                           std::span<Variant> arguments, Variant* result) {
    if (kind != InvokeKind::Method)
        return results::MemberNotFound;
    if (id == SaveToStream) {
        if (ResultCode check = ExpectArguments(arguments, 0); Failed(check))
            return check;
        // The bytes are exactly the text SaveChartFile would write to a file.
        const std::string text = ChartFileText(chart_->Model());
        if (result)
            *result = Variant(std::vector<std::uint8_t>(text.begin(), text.end()));
        return results::Ok;
    }
    if (id != SaveToFile && id != LoadFromFile && id != LoadFromStream)
        return results::MemberNotFound;
    if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
        return check;
    // Loads read into this local model and reach the chart only through LoadChart after a full
    // read, so a bad file leaves the chart as it was.
    ChartModel model;
    if (id == LoadFromStream) {
        std::vector<std::uint8_t> bytes;
        if (ResultCode check = arguments[0].ToBytes(&bytes); Failed(check))
            return check;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (ResultCode read = ReadChartFile(text, &model); Failed(read))
            return read;
        return chart_->LoadChart(std::move(model));
    }
    std::string path;
    if (ResultCode check = arguments[0].ToText(&path); Failed(check))
        return check;
    if (path.empty())
        return results::InvalidArgument;
    if (id == SaveToFile)
        return SaveChartFile(path, chart_->Model());
    if (ResultCode read = LoadChartFile(path, &model); Failed(read))
        return read;
    return chart_->LoadChart(std::move(model));
}

ResultCode ChartMember::InvokePictureExport(std::int32_t id, InvokeKind kind,
                                            std::span<Variant> arguments, Variant* result) {
    if (id != SaveToStream || kind != InvokeKind::Method)
        return results::MemberNotFound;
    if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
        return check;
    bool withEvents = false;
    if (ResultCode check = arguments[0].ToBoolean(&withEvents); Failed(check))
        return check;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return results::Unexpected;
    // Renders at the size the chart is shown, passing withEvents on so the image can include the
    // chart's event drawing.
    const QImage image = chart_->Image(chart_->ShownSize(), withEvents);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is encoded into memory through a QBuffer on the byte array, and a failed encode
    // returns Fail.
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return results::Fail;
    if (result)
        *result = Variant(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return results::Ok;
}

ResultCode ChartMember::InvokeAnnotation(std::int32_t id, InvokeKind kind,
                                         std::span<Variant> arguments, Variant* result) {
    auto& tools = chart_->Settings().tools;
    // The tool list may have shrunk since this member was made, so the index is checked on every
    // call.
    if (index_ >= tools.size())
        return results::BadIndex;
    if (id == AnnotationShape && kind == InvokeKind::PropertyGet)
        return Child(Kind::AnnotationShape, arguments, result, index_);
    if (id != AnnotationText)
        return results::MemberNotFound;
    std::string& text = tools[index_].text;
    if (kind == InvokeKind::PropertyGet)
        return ReturnProperty(arguments, result, Variant(text));
    if (!IsPut(kind))
        return results::MemberNotFound;
    if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
        return check;
    // A put converts straight into the tool's text, and Changed follows only once the conversion
    // succeeds.
    if (ResultCode check = arguments[0].ToText(&text); Failed(check))
        return check;
    chart_->Changed();
    return results::Ok;
}

ResultCode ChartMember::InvokeShape(std::int32_t id, InvokeKind kind, std::span<Variant> arguments,
                                    Variant* result) {
    auto& tools = chart_->Settings().tools;
    if (index_ >= tools.size())
        return results::BadIndex;
    AnnotationSettings& tool = tools[index_];
    // An unknown id keeps MemberNotFound, which is not success, so no change is signalled. Percent
    // limits transparency puts to 0 to 100.
    ResultCode done = results::MemberNotFound;
    if (id == ShapeLeft)
        done = IntegerProperty(&tool.left, kind, arguments, result, AnyValue);
    else if (id == ShapeTop)
        done = IntegerProperty(&tool.top, kind, arguments, result, AnyValue);
    else if (id == ShapeTransparency)
        done = IntegerProperty(&tool.transparency, kind, arguments, result, Percent);
    if (Succeeded(done) && IsPut(kind))
        chart_->Changed();
    return done;
}

ResultCode ChartMember::InvokeValues(std::int32_t id, InvokeKind kind, std::span<Variant> arguments,
                                     Variant* result) {
    // Values come from the stored points in Model(), not from the series settings.
    if (index_ >= chart_->Model().points.size())
        return results::BadIndex;
    const PointStore& store = chart_->Model().points[index_];
    if ((id == ValuesMaximum || id == ValuesMinimum) && kind == InvokeKind::PropertyGet) {
        if (ResultCode check = ExpectArguments(arguments, 0); Failed(check))
            return check;
        double value = 0;
        // Minimum and maximum are asked only of a non-empty store; an empty one yields 0.
        if (store.Count() > 0)
            value = id == ValuesMaximum ? store.MaximumY() : store.MinimumY();
        if (result)
            *result = Variant(value);
        return results::Ok;
    }
    // Accepted as a method or a get, with the index bounded by the store's point count.
    if (id == ValuesValue && kind != InvokeKind::PropertyPut) {
        std::size_t index = 0;
        if (ResultCode check = IndexArgument(arguments, store.Count(), &index); Failed(check))
            return check;
        if (result)
            *result = Variant(store.Y(index));
        return results::Ok;
    }
    return results::MemberNotFound;
}

} // namespace kelvo
