/*
 * Parses monitoring-plugin threshold ranges into start, end and an alert-inside flag, and tests
 * values against them. Parse keeps the text as given, "@" included, for the performance data.
 */
#include "read/ThresholdRange.h"

#include <charconv>
#include <cmath>

namespace kelvo {
namespace {

// A whole number text ("-5", "10.5"); nothing else may follow it.
std::optional<double> ReadBound(std::string_view text) {
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<ThresholdRange> ThresholdRange::Parse(std::string_view text) {
    ThresholdRange range;
    range.text = std::string(text);
    if (text.starts_with('@')) {
        range.alertInside = true;
        text.remove_prefix(1);
    }
    // Splits at the first colon; a second colon stays in the end text and fails ReadBound.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        // A single number is the end; the start stays 0.
        const auto end = ReadBound(text);
        if (!end) {
            return std::nullopt;
        }
        range.end = *end;
    } else {
        const std::string_view startText = text.substr(0, colon);
        const std::string_view endText = text.substr(colon + 1);
        // An empty start keeps 0, so ":30" is 0 to 30. An empty end keeps infinity, so "10:" has
        // no upper bound.
        if (startText == "~") {
            range.start = -std::numeric_limits<double>::infinity();
        } else if (!startText.empty()) {
            const auto start = ReadBound(startText);
            if (!start) {
                return std::nullopt;
            }
            range.start = *start;
        }
        if (!endText.empty()) {
            const auto end = ReadBound(endText);
            if (!end) {
                return std::nullopt;
            }
            range.end = *end;
        }
    }
    // "30:10" is refused. A lone "@" never gets here, since its empty remainder fails ReadBound.
    if (range.start > range.end) {
        return std::nullopt;
    }
    return range;
}

bool ThresholdRange::Alerts(double value) const {
    // Bounds are inclusive: with "10:30", 30 does not alert and 30.01 does; with "@10:20", 15
    // alerts.
    const bool inside = value >= start && value <= end;
    return alertInside ? inside : !inside;
}

} // namespace kelvo
