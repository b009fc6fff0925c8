/*
 * Turns a chart model into its file text and back. PropertiesText writes the settings as
 * "Path=Value" lines, and ChartFileText puts the magic-and-version line before them and one point
 * line per stored point after them. ReadChartFile checks the first line and splits the rest at the
 * first point line. It hands the properties to ApplyProperties, then reads each point into a fresh
 * model that replaces the caller's only when every line has read. LoadChartFile and SaveChartFile
 * wrap these with whole-file reading and replacing, and map the outcomes to result codes.
 */
#include "chart/ChartFile.h"

#include "chart/TextEscape.h"
#include "platform/ini/FileReplace.h"

#include <charconv>
#include <cmath>

namespace kelvo {

namespace {

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
    // Without a format, to_chars gives the shortest round-trip form, which is at most 24
    // characters for any double. It writes no terminator, so written.ptr marks where the text
    // ends.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::string BooleanText(bool value) {
    return value ? "true" : "false";
}

// Each property is one line, "Path=Value\n", and the value is appended exactly as given.
void AddLine(std::string& text, std::string_view path, std::string_view value) {
    text.append(path).append("=").append(value).append("\n");
}

// Writes the five lines of one axis under the prefix. For example, a minimum of 0 under "LeftAxis"
// gives "LeftAxis.Minimum=0".
void AddAxis(std::string& text, const std::string& prefix, const AxisSettings& axis) {
    AddLine(text, prefix + ".Automatic", BooleanText(axis.automatic));
    AddLine(text, prefix + ".Minimum", NumberText(axis.minimum));
    AddLine(text, prefix + ".Maximum", NumberText(axis.maximum));
    AddLine(text, prefix + ".Increment", NumberText(axis.increment));
    AddLine(text, prefix + ".DateTime", BooleanText(axis.dateTime));
}

// Accepts only text that parses whole as a finite double. "1.5" reads, "1.5x" fails the ptr check,
// and "inf" or "nan" parse but fail isfinite. A leading space or "+" also fails, since from_chars
// accepts neither.
bool ReadNumber(std::string_view text, double* value) {
    const auto end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, *value);
    return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(*value);
}

// Accepts only whole unsigned decimal text: "12" reads, while "12a", "-1" and an empty text fail.
bool ReadIndex(std::string_view text, std::size_t* value) {
    const auto end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, *value);
    return parsed.ec == std::errc() && parsed.ptr == end && !text.empty();
}

// "<series>,<x>,<y>,<label>"; the label may hold commas of its own.
bool ReadPoint(std::string_view value, std::size_t* series, double* x, double* y,
               std::string* label) {
    // Cuts exactly three fields at the first three commas and leaves the rest as the label. For
    // example, "0,1.5,2,a,b" gives series 0, x 1.5, y 2 and the escaped label "a,b". Fewer than
    // three commas fails.
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const auto comma = value.find(',');
        if (comma == std::string_view::npos)
            return false;
        field = value.substr(0, comma);
        value.remove_prefix(comma + 1);
    }
    return ReadIndex(fields[0], series) && ReadNumber(fields[1], x) && ReadNumber(fields[2], y) &&
           UnescapeText(value, label);
}

// A line without its end: files passed through other systems may end their
// lines in CR LF. A carriage return inside a text is always escaped, so a
// last one can only be part of the line end.
std::string_view WithoutLineEnd(std::string_view line) {
    // For example, "KelvoChart 1\r" becomes "KelvoChart 1".
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

// Lines come in a fixed order: title strings, title font, panel colours, back wall, legend,
// margins, placement, both axes, then series and tools numbered from 0 in vector order. Colours
// and sizes print as decimal integers through to_string.
std::string PropertiesText(const ChartSettings& settings) {
    std::string text;
    for (const std::string& line : settings.title)
        AddLine(text, "Title.Text.Strings", line);
    AddLine(text, "Title.Font.Color", std::to_string(settings.titleColour));
    AddLine(text, "Title.Font.Height", std::to_string(settings.titleFontHeight));
    // A non-bold title writes an empty style, "Title.Font.Style=".
    AddLine(text, "Title.Font.Style", settings.titleBold ? "fsBold" : "");
    AddLine(text, "Color", std::to_string(settings.panelColour));
    AddLine(text, "Gradient.Visible", BooleanText(settings.gradientVisible));
    AddLine(text, "Gradient.StartColor", std::to_string(settings.gradientStart));
    AddLine(text, "Gradient.EndColor", std::to_string(settings.gradientEnd));
    AddLine(text, "BackWall.Brush.Color", std::to_string(settings.backWallColour));
    AddLine(text, "BackWall.Brush.Style", settings.backWallClear ? "bsClear" : "bsSolid");
    AddLine(text, "Legend.Visible", BooleanText(settings.legendVisible));
    AddLine(text, "Legend.Gradient.Visible", BooleanText(settings.legendGradient));
    AddLine(text, "View3D", BooleanText(settings.view3D));
    const int* margins = settings.printMargins;
    // The four margins go on one line in array order, for example "PrintMargins=10,10,10,10".
    AddLine(text, "PrintMargins",
            std::to_string(margins[0]) + "," + std::to_string(margins[1]) + "," +
                std::to_string(margins[2]) + "," + std::to_string(margins[3]));
    AddLine(text, "Left", std::to_string(settings.left));
    AddLine(text, "Top", std::to_string(settings.top));
    AddLine(text, "Width", std::to_string(settings.designWidth));
    AddLine(text, "Height", std::to_string(settings.designHeight));
    AddAxis(text, "LeftAxis", settings.leftAxis);
    AddAxis(text, "BottomAxis", settings.bottomAxis);
    for (std::size_t i = 0; i < settings.series.size(); ++i) {
        const SeriesSettings& series = settings.series[i];
        const std::string prefix = "Series" + std::to_string(i) + ".";
        // Only SeriesKind::Line writes "PLineSeries"; every other kind writes "PFastLineSeries".
        AddLine(text, prefix + "Class",
                series.kind == SeriesKind::Line ? "PLineSeries" : "PFastLineSeries");
        AddLine(text, prefix + "Title", series.title);
        AddLine(text, prefix + "SeriesColor", std::to_string(series.colour));
        AddLine(text, prefix + "LinePen.Color", std::to_string(series.lineColour));
        AddLine(text, prefix + "LinePen.Visible", BooleanText(series.lineVisible));
        AddLine(text, prefix + "Marks.Visible", BooleanText(series.marksVisible));
        AddLine(text, prefix + "Pointer.Visible", BooleanText(series.pointerVisible));
        AddLine(text, prefix + "XValues.Order", series.xAscending ? "loAscending" : "loNone");
        AddLine(text, prefix + "Transparency", std::to_string(series.transparency));
    }
    for (std::size_t i = 0; i < settings.tools.size(); ++i) {
        const AnnotationSettings& tool = settings.tools[i];
        const std::string prefix = "Tool" + std::to_string(i) + ".";
        AddLine(text, prefix + "Class", "PAnnotationTool");
        // The tool text is free text, so it goes through EscapeText.
        AddLine(text, prefix + "Text", EscapeText(tool.text));
        AddLine(text, prefix + "Shape.Left", std::to_string(tool.left));
        AddLine(text, prefix + "Shape.Top", std::to_string(tool.top));
        AddLine(text, prefix + "Shape.Transparency", std::to_string(tool.transparency));
    }
    return text;
}

std::string ChartFileText(const ChartModel& model) {
    // The first line is the magic, a space and the version, for example "KelvoChart 1\n", which
    // ReadChartFile checks before anything else.
    std::string text(ChartFileMagic);
    text += " " + std::to_string(ChartFileVersion) + "\n";
    text += PropertiesText(model.settings);
    // Point lines are grouped by series index and keep each store's order, so appending them back
    // rebuilds every store in the same order. For example, "Point=1,0.5,3,abc" written first here
    // is series 1's first point.
    for (std::size_t series = 0; series < model.points.size(); ++series) {
        const PointStore& store = model.points[series];
        const std::string prefix = "Point=" + std::to_string(series) + ",";
        for (std::size_t i = 0; i < store.Count(); ++i)
            text += prefix + NumberText(store.X(i)) + "," + NumberText(store.Y(i)) + "," +
                    EscapeText(store.Label(i)) + "\n";
    }
    return text;
}

ResultCode ReadChartFile(std::string_view bytes, ChartModel* model) {
    if (!model)
        return results::NullPointer;
    const auto firstEnd = bytes.find('\n');
    // Without any newline there is not even one complete first line, so "KelvoChart 1" alone is
    // rejected.
    if (firstEnd == std::string_view::npos)
        return results::InvalidArgument;
    std::string_view first = WithoutLineEnd(bytes.substr(0, firstEnd));
    // The magic must be followed by one space. "KelvoChart1" fails here, and "KelvoChart  1" fails
    // in ReadIndex because the version text then starts with a space.
    if (first.substr(0, ChartFileMagic.size() + 1) != std::string(ChartFileMagic) + " ")
        return results::InvalidArgument;
    first.remove_prefix(ChartFileMagic.size() + 1);
    std::size_t version = 0;
    // Version 0 or a non-numeric version is malformed. A larger version is a valid file this code
    // cannot read, hence the separate NotImplemented code.
    if (!ReadIndex(first, &version) || version == 0)
        return results::InvalidArgument;
    if (version > static_cast<std::size_t>(ChartFileVersion))
        return results::NotImplemented;

    // Properties first, points after them: a point needs its series defined.
    std::string_view rest = bytes.substr(firstEnd + 1);
    // Points begin at the first line that starts with "Point=": at offset 0 if that is the very
    // first line, otherwise at the newline before it. In the second case the points view starts
    // with "\n", so its first line is empty and skipped below.
    const auto pointsStart = rest.find("Point=") == 0 ? 0 : rest.find("\nPoint=");
    const std::string_view properties =
        pointsStart == std::string_view::npos ? rest : rest.substr(0, pointsStart);
    std::string_view points =
        pointsStart == std::string_view::npos ? std::string_view{} : rest.substr(pointsStart);

    // Reading goes into a fresh model, so a failure at any line leaves *model untouched.
    ChartModel read;
    if (Failed(ApplyProperties(properties, &read.settings)))
        return results::InvalidArgument;
    // Point series are bounded by read.points.size() as MatchSeries leaves it, so it must run
    // after the properties and before any point is read.
    read.MatchSeries();
    std::size_t count = 0;
    std::string label;
    while (!points.empty()) {
        const auto end = points.find('\n');
        std::string_view line = WithoutLineEnd(points.substr(0, end));
        points = end == std::string_view::npos ? std::string_view{} : points.substr(end + 1);
        // Blank lines are skipped, including the empty line after a final "\n".
        if (line.empty())
            continue;
        constexpr std::string_view prefix = "Point=";
        // Once points have begun, every further non-blank line must be a point, so a property line
        // after them fails the read.
        if (line.substr(0, prefix.size()) != prefix)
            return results::InvalidArgument;
        line.remove_prefix(prefix.size());
        std::size_t series = 0;
        double x = 0;
        double y = 0;
        // Short-circuit order means count grows only for points that read and name a known series.
        // The 50,000,001st such point fails the whole read.
        if (!ReadPoint(line, &series, &x, &y, &label) || series >= read.points.size() ||
            ++count > ChartFileMaximumPoints)
            return results::InvalidArgument;
        read.points[series].Append(x, y, label);
    }
    read.ResetView();
    *model = std::move(read);
    return results::Ok;
}

ResultCode LoadChartFile(const std::filesystem::path& path, ChartModel* model) {
    std::string bytes;
    // A FileReadResult outside these three cases also ends in Fail.
    switch (ReadWholeFile(path, bytes)) {
    case FileReadResult::read:
        return ReadChartFile(bytes, model);
    case FileReadResult::missing:
        return results::FileNotFound;
    case FileReadResult::failed:
        break;
    }
    return results::Fail;
}

ResultCode SaveChartFile(const std::filesystem::path& path, const ChartModel& model) {
    // A chart is a document like any other: others may read it as the umask allows.
    return ReplaceFileContents(path, ChartFileText(model), NewFileAccess::umask)
               ? results::Ok
               : results::WriteFault;
}

} // namespace kelvo
