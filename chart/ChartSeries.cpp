/*
 * Exposes one series of a chart as a dispatch object. Invoke checks the owning thread and that the
 * series index still names a point store, handles the AddPoint and Clear methods itself, and
 * passes every property access, plus CalcXPos and CalcYPos, to InvokeMore. InvokeMore answers the
 * point count, hands out ChartMember objects for Pointer and YValues, reads or writes the series'
 * transparency, and turns a point's data into pixels through the chart layout's PixelMapping, so
 * reported positions match where the line is drawn. keepAlive_ is built from the chart's Dispatch
 * base, alongside the raw chart_ pointer that every call uses.
 */
#include "chart/ChartSeries.h"

#include "chart/ChartControl.h"
#include "chart/ChartIds.h"
#include "chart/ChartMembers.h"
#include "platform/com/Variant.h"

#include <cmath>
#include <limits>

namespace kelvo {

ChartSeries::ChartSeries(ChartControl* chart, std::size_t index)
    : keepAlive_(static_cast<Dispatch*>(chart)), chart_(chart), index_(index) {}

ResultCode ChartSeries::Invoke(std::int32_t dispatchId, InvokeKind kind,
                               std::span<Variant> arguments, Variant* result) {
    // The thread check comes before any read of the chart's model.
    if (!chart_->OnOwnThread())
        return results::WrongThread;
    // Every member needs this series' point store, so an index past the list answers BadIndex for
    // all of them.
    if (index_ >= chart_->Model().points.size())
        return results::BadIndex;
    // CalcXPos and CalcYPos may also be called as methods, so they go to InvokeMore along with
    // every non-method call.
    if (kind != InvokeKind::Method || dispatchId == chart_members::CalcXPos ||
        dispatchId == chart_members::CalcYPos)
        return InvokeMore(dispatchId, kind, arguments, result);
    if (dispatchId == chart_members::AddPoint) {
        // AddPoint takes x, y, label and colour in that order; the first conversion that fails
        // returns its code before anything is added.
        if (ResultCode check = ExpectArguments(arguments, 4); Failed(check))
            return check;
        double x = 0;
        double y = 0;
        std::string label;
        std::int32_t colour = 0;
        for (ResultCode check : {arguments[0].ToDouble(&x), arguments[1].ToDouble(&y),
                                 arguments[2].ToText(&label), arguments[3].ToInteger(&colour)})
            if (Failed(check))
                return check;
        // A fast line draws every point in its series' colour, so the point's
        // own colour is accepted and not kept.
        std::size_t index = 0;
        // The new point's position within the series comes back through index and, on success,
        // reaches the caller as a 32-bit integer when a result slot was given.
        const ResultCode added = chart_->AddPoint(index_, x, y, label, &index);
        if (Succeeded(added) && result)
            *result = Variant(static_cast<std::int32_t>(index));
        return added;
    }
    if (dispatchId == chart_members::Clear) {
        if (ResultCode check = ExpectArguments(arguments, 0); Failed(check))
            return check;
        return chart_->ClearSeries(index_);
    }
    // Any other method id on a series ends here.
    return results::MemberNotFound;
}

ResultCode ChartSeries::InvokeMore(std::int32_t dispatchId, InvokeKind kind,
                                   std::span<Variant> arguments, Variant* result) {
    // Invoke has already checked index_ against the point list, so this reference is valid for
    // every branch below.
    const PointStore& store = chart_->Model().points[index_];
    if (dispatchId == chart_members::PointCount && kind == InvokeKind::PropertyGet) {
        // AddPoint keeps the count within 32 bits.
        return ReturnProperty(arguments, result, Variant(static_cast<std::int32_t>(store.Count())));
    }
    if ((dispatchId == chart_members::Pointer || dispatchId == chart_members::YValues) &&
        kind == InvokeKind::PropertyGet) {
        // Both are read-only properties, each answered with a fresh ChartMember bound to this
        // chart and series; the kind tells which part it stands for.
        const auto member = dispatchId == chart_members::Pointer ? ChartMember::Kind::SeriesPointer
                                                                 : ChartMember::Kind::SeriesValues;
        return ReturnProperty(arguments, result,
                              ComPointer<Dispatch>(new ChartMember(chart_, member, index_)));
    }
    if (dispatchId == chart_members::Transparency && kind != InvokeKind::Method) {
        // The settings' series list is separate from the point list and may be shorter, so the
        // index is checked against it too.
        if (index_ >= chart_->Settings().series.size())
            return results::BadIndex;
        // The validator accepts 0 to 100, so a put of 150 is refused. Changed is called only after
        // a successful put, so a read or a refused value leaves the chart untouched.
        const ResultCode done =
            IntegerProperty(&chart_->Settings().series[index_].transparency, kind, arguments,
                            result, [](std::int32_t value) { return value >= 0 && value <= 100; });
        if (Succeeded(done) && kind == InvokeKind::PropertyPut)
            chart_->Changed();
        return done;
    }
    if ((dispatchId == chart_members::CalcXPos || dispatchId == chart_members::CalcYPos) &&
        kind != InvokeKind::PropertyPut) {
        if (ResultCode check = ExpectArguments(arguments, 1); Failed(check))
            return check;
        std::int32_t point = 0;
        if (ResultCode check = arguments[0].ToInteger(&point); Failed(check))
            return check;
        // With 5 points, 0 to 4 are accepted, and 5 or -1 answers BadIndex.
        if (point < 0 || static_cast<std::size_t>(point) >= store.Count())
            return results::BadIndex;
        // The pixel the line passes at the point, where its pointer sits too.
        const PixelMapping mapping = chart_->Layout().Mapping();
        const auto index = static_cast<std::size_t>(point);
        // Column and Row floor the continuous position, so an x that maps to 12.7 reports pixel
        // 12.
        const int pixel = dispatchId == chart_members::CalcXPos ? mapping.Column(store.X(index))
                                                                : mapping.Row(store.Y(index));
        if (result)
            *result = Variant(static_cast<std::int32_t>(pixel));
        return results::Ok;
    }
    return results::MemberNotFound;
}

} // namespace kelvo
