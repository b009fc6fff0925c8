/*
 * Drives FleetRecords with one window's settings and reads back the files it leaves: a folder per
 * thermometer port inside the window's record directory. Readings are given per port, then
 * WriteRows is called once for each second from a fixed start time. With saveItems at 2, a file
 * holds a header and two rows, and then a new file begins, named by the time of its first row. A
 * later pass switches to Fahrenheit and uses KeepOnly to show that only the kept port goes on
 * writing.
 */
#include "monitor/fleet/FleetRecords.h"
#include "monitor/core/RecordFile.h"
#include "monitor/device/ThermometerProtocol.h"

#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Builds one expected line. Row(1, start, "21.50 C") gives "1," plus the local date and time of
// start, then ",21.50 C,0.00 C" and CR LF. The outer column is always 0.00 C here.
std::string Row(int number, std::time_t when, const char* value) {
    return std::to_string(number) + "," + FormatLocalDateTime(when) + "," + value + ",0.00 C\r\n";
}

TEST(FleetRecordsTest, EachThermometerRecordsInAFolderOfItsPortWithTheWindowsRowsAndRotation) {
    TemporaryDirectory folder;
    MonitorState window;
    window.recordDirectory = (folder / "HIDKelvo2").string(); // no slash: one is added
    fs::create_directory(window.recordDirectory);             // the window's own row made it
    // Two rows per file, so the third write, at start + 2, opens a second file for each port,
    // named by start + 2.
    window.saveItems = 2;
    window.isCelsius = true;
    FleetRecords records;
    records.ReadingTaken("1-1.4", 21.5);
    records.ReadingTaken("1-2", 30.0);
    records.ReadingTaken("1-2", TEMP_READ_FAILED); // the last good one stays

    const std::time_t start = 1300000000;
    for (int row = 0; row < 3; ++row) {
        // The new value comes just before the third write, so it lands only in the second file of
        // 1-1.4.
        if (row == 2) {
            records.ReadingTaken("1-1.4", -3.25);
        }
        ASSERT_TRUE(records.WriteRows(window, start + row));
    }
    const fs::path first = folder / "HIDKelvo2" / "1-1.4" / MakeRecordFileName(start);
    const fs::path second = folder / "HIDKelvo2" / "1-1.4" / MakeRecordFileName(start + 2);
    EXPECT_EQ(TemporaryDirectory::ReadFile(first), "NO,DateTime,Inner,Outer,\r\n" +
                                                       Row(1, start, "21.50 C") +
                                                       Row(2, start + 1, "21.50 C"));
    EXPECT_EQ(TemporaryDirectory::ReadFile(second),
              "NO,DateTime,Inner,Outer,\r\n" + Row(1, start + 2, "-3.25 C"));
    EXPECT_EQ(
        TemporaryDirectory::ReadFile(folder / "HIDKelvo2" / "1-2" / MakeRecordFileName(start)),
        "NO,DateTime,Inner,Outer,\r\n" + Row(1, start, "30.00 C") + Row(2, start + 1, "30.00 C"));

    // In Fahrenheit, as the window shows it; a thermometer gone writes no more.
    window.isCelsius = false;
    // From here only 1-2 writes, so the second file of 1-1.4 must stay as it was. 1-2's value of
    // 30 C shows as 86.00 F, and its outer column as 0.00 F.
    records.KeepOnly({"1-2"});
    ASSERT_TRUE(records.WriteRows(window, start + 3));
    EXPECT_EQ(TemporaryDirectory::ReadFile(second),
              "NO,DateTime,Inner,Outer,\r\n" + Row(1, start + 2, "-3.25 C"));
    // 1-2's second file, begun by the third row, takes the fourth.
    EXPECT_EQ(
        TemporaryDirectory::ReadFile(folder / "HIDKelvo2" / "1-2" / MakeRecordFileName(start + 2)),
        "NO,DateTime,Inner,Outer,\r\n" + Row(1, start + 2, "30.00 C") + "2," +
            FormatLocalDateTime(start + 3) + ",86.00 F,0.00 F\r\n");
}

} // namespace
} // namespace kelvo
