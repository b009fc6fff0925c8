/*
 * Runs the built demo program (KELVO_DEMO) as a script would: it opens a CSV of records and saves
 * it as a chart file, once for each of several display settings that point at no usable display.
 * Each case runs in a fresh temporary folder with HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and
 * KELVO_REGISTRY pointed inside it, so the child uses none of the user's files. A case passes when
 * the program exits with 0 and the saved file starts with the chart header and contains the
 * expected point.
 */
#include "tests/platform/ini/TemporaryDirectory.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A script saves a record file as a chart on a machine without a screen (a
// server, a timer job, a session whose display has gone): the program run as
// a script does it whatever display its environment names.
TEST(PlotFrameDemoTest, BatchModeRunsWithoutADisplay) {
    // Every case starts from these three display variables set to nullopt, and then each case
    // overrides at most one of them.
    const test::ChildProcess::Variables unset = {{"DISPLAY", std::nullopt},
                                                 {"WAYLAND_DISPLAY", std::nullopt},
                                                 {"QT_QPA_PLATFORM", std::nullopt}};
    const struct {
        const char* what;
        test::ChildProcess::Variables display;
    } cases[] = {
        {"none set", {}},
        {"an X display that is not there", {{"DISPLAY", ":97"}}},
        {"a Wayland display that is not there", {{"WAYLAND_DISPLAY", "kelvo-gone-0"}}},
        {"the X platform chosen, no display", {{"QT_QPA_PLATFORM", "xcb"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryDirectory folder;
        // Records with CRLF line ends, as the program reads them. The second row's time and its
        // 25.50 appear in the Point line expected below.
        testing::TemporaryDirectory::WriteFile(folder / "rows.csv",
                                               "NO,DateTime,Inner,Outer,\r\n"
                                               "1,2011-03-05 09:07:02,25.00 C,0.00 C\r\n"
                                               "2,2011-03-05 09:07:03,25.50 C,0.00 C\r\n");
        std::filesystem::create_directory(folder / "out");
        test::ChildProcess::Variables variables = unset;
        for (const auto& [name, value] : c.display)
            variables[name] = value;
        variables["HOME"] = folder.Path().string();
        variables["XDG_DATA_HOME"] = (folder / "data").string();
        std::filesystem::create_directory(folder / "runtime");
        // owner_all makes the directory 0700, the access that the XDG base directory rules require
        // of a runtime directory.
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        variables["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
        variables["KELVO_REGISTRY"] = (folder / "registry.ini").string();
        const std::filesystem::path log = folder / "output.txt";
        // "rows.csv" and "out/chart.pcht" are relative, and the result is read from folder/out, so
        // the child works in the folder passed here.
        test::ChildProcess demo({KELVO_DEMO, "--open", "rows.csv", "--save", "out/chart.pcht"},
                                folder.Path(), variables, log);
        ASSERT_TRUE(demo.Started());
        // On failure, the child's output log is shown.
        EXPECT_EQ(demo.WaitForExit(), 0) << testing::TemporaryDirectory::ReadFile(log);
        const std::string chart = testing::TemporaryDirectory::ReadFile(folder / "out/chart.pcht");
        EXPECT_TRUE(chart.starts_with("KelvoChart 1\n")) << chart;
        EXPECT_NE(chart.find("Point=0,1,25.5,09:07:03\n"), std::string::npos) << chart;
    }
}

} // namespace
} // namespace kelvo
