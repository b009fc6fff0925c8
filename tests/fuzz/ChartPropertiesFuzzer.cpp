#include "chart/ChartSettings.h"
#include "tests/fuzz/ChartRendering.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvo::fuzz::StartPainting();
    return 0;
}

// A host hands the chart its stored properties; a damaged stream must be
// refused or applied, never crash, and the chart it leaves must draw.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kelvo::ChartModel model;
    kelvo::ApplyProperties(text, &model.settings);
    model.MatchSeries();
    // A few points in every series, so that lines, pointers and labels draw.
    for (kelvo::PointStore& points : model.points)
        for (int i = 0; i < 3; ++i)
            points.Append(i, 20 + 5 * i, "12:00:0" + std::to_string(i));
    kelvo::fuzz::Render(model);
    return 0;
}
