/*
 * Tests the chart file format end to end: ChartFileText renders a ChartModel as text,
 * ReadChartFile parses that text back into a model, and SaveChartFile and LoadChartFile move it to
 * and from disk. SampleModel supplies one model holding awkward values. Each test writes, reads or
 * damages that model, then checks the returned ResultCode together with the model's points and
 * settings.
 */
#include "chart/ChartFile.h"

#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kelvo {
namespace {

// Builds a chart whose values stress the writer's escaping and number formatting: a carriage
// return inside tool text, a negative offset, a label holding a comma, a backslash and a newline,
// and a y of -1e300 near the edge of the double range.
ChartModel SampleModel() {
    ChartModel model;
    EXPECT_EQ(ApplyProperties("Title.Text.Strings=Plotra\nSeries0.Title=Series0\n"
                              "Series0.Transparency=10\nTool0.Class=PAnnotationTool\n"
                              "Gradient.Visible=true\nLeftAxis.Automatic=false\n"
                              "LeftAxis.Minimum=-40\nLeftAxis.Maximum=120\n",
                              &model.settings),
              results::Ok);
    model.settings.tools[0].text = "Data sensitive.\rHighest val: 25";
    model.settings.tools[0].left = -3;
    // MatchSeries runs after the properties have declared Series0 and before points[0] is touched;
    // the tests rely on it leaving exactly one point store for that series.
    model.MatchSeries();
    model.points[0].Append(0, 0.1, "12:00:00");
    model.points[0].Append(1, -1e300, "a, label\\with\nbreaks");
    return model;
}

TEST(ChartFileTest, ReadsBackWhatItWrites) {
    const ChartModel written = SampleModel();
    ChartModel read;
    ASSERT_EQ(ReadChartFile(ChartFileText(written), &read), results::Ok);
    // Writing the read chart again gives the same bytes: nothing was lost.
    EXPECT_EQ(ChartFileText(read), ChartFileText(written));
    // The byte comparison above proves the round trip; these checks name the values most likely to
    // be mangled and expect them back exactly, not rounded or reordered.
    ASSERT_EQ(read.points.size(), 1u);
    ASSERT_EQ(read.points[0].Count(), 2u);
    EXPECT_EQ(read.points[0].Y(0), 0.1);
    EXPECT_EQ(read.points[0].Y(1), -1e300);
    EXPECT_EQ(read.points[0].Label(1), "a, label\\with\nbreaks");
    EXPECT_EQ(read.settings.tools.at(0).text, "Data sensitive.\rHighest val: 25");
    EXPECT_EQ(read.settings.tools[0].left, -3);
    EXPECT_EQ(read.settings.series.at(0).transparency, 10);
    EXPECT_FALSE(read.settings.leftAxis.automatic);
    EXPECT_EQ(read.settings.leftAxis.minimum, -40);
}

// A file whose lines were given CR LF ends on the way (a copy through
// another system's editor or mail) holds the same chart.
TEST(ChartFileTest, ReadsAFileWithCrLfLineEnds) {
    const std::string written = ChartFileText(SampleModel());
    std::string crlf;
    for (char c : written)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ChartModel read;
    ASSERT_EQ(ReadChartFile(crlf, &read), results::Ok);
    EXPECT_EQ(ChartFileText(read), written);
}

// Each case starts from the two-point SampleModel, and after any refusal both points must still be
// there, so a read that fails part way leaves the chart as it was.
TEST(ChartFileTest, RefusesDamagedFilesAndLeavesTheChartAlone) {
    const std::string header = "KelvoChart 1\nSeries0.Title=S\n";
    // Version 0 and malformed headers are InvalidArgument, while a well-formed later version, 2,
    // is NotImplemented. Title.Font.Height=9 lies within bounds, so that case is refused for
    // following a Point line.
    const struct {
        std::string bytes;
        ResultCode expected;
    } cases[] = {
        {"", results::InvalidArgument},
        {"KelvoChart 1", results::InvalidArgument},     // no line end
        {"KelvoChartX 1\n", results::InvalidArgument},  // magic
        {"KelvoChart one\n", results::InvalidArgument}, // version
        {"KelvoChart 0\n", results::InvalidArgument},
        {"KelvoChart 2\n", results::NotImplemented},
        {header + "Point=1,0,0,x\n", results::InvalidArgument},   // no such series
        {header + "Point=0,0,nan,x\n", results::InvalidArgument}, // not finite
        {header + "Point=0,0,1e999,x\n", results::InvalidArgument},
        {header + "Point=0,0\n", results::InvalidArgument},
        {header + "Point=-1,0,0,x\n", results::InvalidArgument},
        {header + "Point=0,0,0,bad\\q\n", results::InvalidArgument}, // escape
        {header + "Point=0,0,0,x\nTitle.Font.Height=9\n", results::InvalidArgument},
        {"KelvoChart 1\nLeftAxis.Minimum=low\n", results::InvalidArgument},
        {"KelvoChart 1\nTool0.Class=PCursorTool\n", results::InvalidArgument},
        {"KelvoChart 1\nTool0.Shape.Transparency=101\n", results::InvalidArgument},
        // A design size or title no screen holds would cost every draw and export.
        {"KelvoChart 1\nWidth=20000\nHeight=20000\n", results::InvalidArgument},
        {"KelvoChart 1\nTitle.Font.Height=-2147483648\n", results::InvalidArgument},
    };
    for (const auto& c : cases) {
        ChartModel model = SampleModel();
        const ResultCode result = ReadChartFile(c.bytes, &model);
        EXPECT_EQ(result, c.expected) << c.bytes;
        EXPECT_EQ(model.points.at(0).Count(), 2u) << c.bytes;
    }
}

// Unlike the settings file, which may hold a password, a chart is a document
// the user may share: it is created as the umask allows.
TEST(ChartFileTest, ANewFileFollowsTheUmask) {
    testing::TemporaryDirectory directory;
    for (const auto& [mask, expected] :
         {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {077, 0600}}) {
        const auto path = directory.Path() / ("chart-" + std::to_string(mask) + ".pcht");
        // The umask is changed only around the save and restored straight after it, so later files
        // and tests in this process see the old mask.
        const mode_t old = ::umask(mask);
        const ResultCode saved = SaveChartFile(path, SampleModel());
        ::umask(old);
        ASSERT_EQ(saved, results::Ok);
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // Only the permission bits are compared; each expected mode is 0666 with the mask's bits
        // cleared, e.g. 0666 & ~027 = 0640.
        EXPECT_EQ(status.st_mode & 0777, expected) << "umask " << std::oct << mask;
    }
}

TEST(ChartFileTest, SavesAndLoadsFiles) {
    testing::TemporaryDirectory directory;
    const auto path = directory.Path() / "a.pcht";
    ASSERT_EQ(SaveChartFile(path, SampleModel()), results::Ok);
    ChartModel read;
    ASSERT_EQ(LoadChartFile(path, &read), results::Ok);
    EXPECT_EQ(read.points.at(0).Count(), 2u);
    // The three failures are told apart: a missing file is FileNotFound, a directory given as the
    // file is the general Fail, and a save into a folder that does not exist is WriteFault.
    EXPECT_EQ(LoadChartFile(directory.Path() / "none.pcht", &read), results::FileNotFound);
    EXPECT_EQ(LoadChartFile(directory.Path(), &read), results::Fail);
    EXPECT_EQ(SaveChartFile(directory.Path() / "no-folder" / "a.pcht", SampleModel()),
              results::WriteFault);
}

} // namespace
} // namespace kelvo
