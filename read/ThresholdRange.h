#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// A threshold range as monitoring plugins take it: "10" is 0 to 10, "10:" is
// 10 upwards, "~:35" is anything up to 35, "10:30" is 10 to 30, each alerting
// outside the range, bounds included in it; a leading "@" alerts inside it
// instead, bounds included.
struct ThresholdRange {
    double start = 0.0;
    double end = std::numeric_limits<double>::infinity();
    bool alertInside = false;
    std::string text; // as given, for the performance data

    // Empty when the text is no range, or its start lies above its end.
    static std::optional<ThresholdRange> Parse(std::string_view text);
    bool Alerts(double value) const;
};

} // namespace kelvo
