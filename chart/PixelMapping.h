#pragma once

#include "chart/ChartModel.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

// Where the plot area lies, in pixels.
struct PlotArea {
    double left;
    double top;
    double width;
    double height;
};

// Data to pixels for one view. The series' lines, their pointers, the axes'
// ticks and grid, and the point positions the chart reports all go through
// it, so that whatever marks a point lands on the pixel its line passes.
// The range's ends fall on the frame's lines: the smallest value on the
// bottom one (top + height), the largest on the top one.
class PixelMapping {
public:
    PixelMapping(ValueRange bottom, ValueRange left, PlotArea area)
        : bottom_(bottom), left_(left), area_(area) {}

    // Continuous positions; far points are held within the painter's fixed-point reach.
    double X(double x) const {
        return Held(area_.left + (x - bottom_.minimum) / bottom_.Span() * area_.width, area_.left);
    }
    double Y(double y) const {
        return Held(area_.top + area_.height - (y - left_.minimum) / left_.Span() * area_.height,
                    area_.top + area_.height);
    }
    // The pixel that holds a position: a one-pixel line through it is drawn
    // there (to the right of and below the position).
    int Column(double x) const { return static_cast<int>(std::floor(X(x))); }
    int Row(double y) const { return static_cast<int>(std::floor(Y(y))); }

private:
    // A range that cannot be scaled (no span, or one beyond the largest
    // double) leaves no position: the range's start stands in for it.
    static double Held(double position, double start) {
        return std::isnan(position) ? start : std::clamp(position, -Limit, Limit);
    }

    // Far beyond any screen, near enough for the painter's fixed-point arithmetic.
    static constexpr double Limit = 1e6;

    ValueRange bottom_;
    ValueRange left_;
    PlotArea area_;
};

} // namespace kelvo
