/*
 * Drives RecordFileWriter against a real temporary folder and checks the CSV files it leaves
 * behind: names built from the local start time, a CRLF header, numbered rows, and the move to a
 * new file after saveItems rows. Each fixture test shares one MonitorState and one writer, so the
 * row number and current file name carry over from one Write to the next. Further tests plant
 * links, replaced files, pipes and directories, take away write permission, or lower the file size
 * limit. These check that rows never land outside the writer's own files and that failed writes
 * leave only whole rows behind.
 */
#include "monitor/core/RecordFile.h"
#include "monitor/core/RecordFileWriter.h"

#include "tests/platform/autostart/WithoutRoot.h"
#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Builds a time_t from local calendar fields. A tm_isdst of -1 lets mktime decide whether daylight
// saving applies, so the expected names come out in local time wherever the test runs.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

const std::time_t start = LocalTime(2011, 3, 5, 9, 7, 2);
// The fields are not zero-padded: month 3, day 5, hour 9, minute 7, second 2.
constexpr char firstFile[] = "2011Y3m5d9H7M2S.csv";
constexpr char header[] = "NO,DateTime,Inner,Outer,\r\n";

TEST(RecordFileTexts, NamesAndTimes) {
    EXPECT_EQ(MakeRecordFileName(start), firstFile);
    EXPECT_EQ(MakeRecordFileName(LocalTime(2026, 12, 31, 23, 59, 58)), "2026Y12m31d23H59M58S.csv");
    EXPECT_EQ(FormatLocalDateTime(start), "2011-03-05 09:07:02");
}

class RecordFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is given without a trailing separator and does not exist yet; the first write
        // creates it.
        state.recordDirectory = folder.string();
        state.innerCurrent = 25.5;
        state.outerCurrent = 0.0;
    }

    // WriteRow reports success with 0.
    bool Write(std::time_t now) { return writer.WriteRow(state, now) == 0; }

    std::string Read(const std::string& name) const {
        return TemporaryDirectory::ReadFile(folder / name);
    }

    // temporary must be declared before folder, because folder is built from it when the fixture
    // is constructed.
    TemporaryDirectory temporary;
    const fs::path folder = temporary / "records";
    MonitorState state;
    RecordFileWriter writer;
};

TEST_F(RecordFile, SaveItemsRowsPerFileThenTheNextFileByItsOwnTime) {
    state.saveItems = 3;
    // Rows go out at 09:07:02, 03, 04 and 05. The fourth row exceeds saveItems, so it opens a file
    // named by its own time, 09:07:05, and the numbering restarts at 1.
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(Write(start + row));
    }
    EXPECT_EQ(Read(firstFile), std::string(header) + "1,2011-03-05 09:07:02,25.50 C,0.00 C\r\n" +
                                   "2,2011-03-05 09:07:03,25.50 C,0.00 C\r\n" +
                                   "3,2011-03-05 09:07:04,25.50 C,0.00 C\r\n");
    EXPECT_EQ(Read("2011Y3m5d9H7M5S.csv"),
              std::string(header) + "1,2011-03-05 09:07:05,25.50 C,0.00 C\r\n");
    EXPECT_EQ(state.recordFileName, "2011Y3m5d9H7M5S.csv");
    EXPECT_EQ(state.recordRowNumber, 1);
}

TEST_F(RecordFile, FolderIsCreatedAndTheSettingGainsItsSeparator) {
    ASSERT_FALSE(fs::exists(folder));
    Write(start);
    // The setting gains one separator on the first write and no second one later.
    EXPECT_EQ(state.recordDirectory, folder.string() + "/");
    EXPECT_TRUE(fs::is_regular_file(folder / firstFile));
    Write(start + 1);
    EXPECT_EQ(state.recordDirectory, folder.string() + "/");
}

TEST_F(RecordFile, TakenNamesGiveTheNextFreeName) {
    // With saveItems at 1, every write starts a new file. The second write at start finds
    // firstFile taken and takes the -2 name; the last write at start finds both taken and takes
    // -3.
    state.saveItems = 1;
    Write(start);
    Write(start); // a second file in the same second
    Write(start + 1);
    Write(start); // the clock stepped back
    const std::string row = "1,2011-03-05 09:07:02,25.50 C,0.00 C\r\n";
    EXPECT_EQ(Read(firstFile), header + row);
    EXPECT_EQ(Read("2011Y3m5d9H7M2S-2.csv"), header + row);
    EXPECT_EQ(Read("2011Y3m5d9H7M2S-3.csv"), header + row);
    EXPECT_EQ(state.recordFileName, "2011Y3m5d9H7M2S-3.csv");
}

// Every file in the folder: one header, then rows 1, 2, ... of one writer.
void ExpectOneWriterPerFile(const fs::path& folder, int files) {
    // getline stops at '\n' but keeps the '\r', so line + "\n" equals the CRLF header.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        std::istringstream lines(TemporaryDirectory::ReadFile(entry.path()));
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line + "\n", header);
        std::string temperature;
        for (int number = 1; std::getline(lines, line); ++number) {
            EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(number));
            // The second-to-last comma starts the two readings, e.g. ",25.50 C,0.00 C\r". Every
            // row of a file must carry the same readings as its first row, which shows that rows
            // of two writers never mix.
            const std::string reading = line.substr(line.rfind(',', line.rfind(',') - 1));
            EXPECT_TRUE(temperature.empty() || reading == temperature) << line;
            temperature = reading;
        }
    }
    EXPECT_EQ(count, files);
}

TEST_F(RecordFile, TwoWritersInOneFolderKeepTheirOwnFiles) {
    // Both writers start each file at the same times with saveItems 3. Seven rows each give files
    // of 3, 3 and 1 rows, six files in all; the second writer to reach a name takes the -2
    // variant.
    state.saveItems = 3;
    MonitorState other = state;
    other.innerCurrent = 30.0;
    RecordFileWriter otherWriter;
    for (int row = 0; row < 7; ++row) {
        EXPECT_TRUE(Write(start + row));
        EXPECT_EQ(otherWriter.WriteRow(other, start + row), 0);
    }
    ExpectOneWriterPerFile(folder, 6);
    EXPECT_NE(Read(firstFile).find("25.50 C"), std::string::npos);
    EXPECT_NE(Read("2011Y3m5d9H7M2S-2.csv").find("30.00 C"), std::string::npos);
}

TEST_F(RecordFile, LinksAndReplacedFilesAreNeverWritten) {
    // A folder others may write, without the sticky bit that would make the
    // kernel refuse to follow their links.
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
    const fs::path outside = temporary / "outside.csv";
    TemporaryDirectory::WriteFile(outside, "theirs\n");
    // The entry is removed and replanted as a link to a file outside the folder, with the link
    // owned by another user id.
    const auto plantLink = [&](const std::string& name) {
        fs::remove(folder / name);
        fs::create_symlink(outside, folder / name);
        constexpr unsigned nobody = 65534;
        ASSERT_EQ(::lchown((folder / name).c_str(), nobody, nobody), 0);
    };
    struct Case {
        const char* what;
        int saveItems;
        std::function<void()> plant;
        const char* newFile;
    };
    // Case one needs a new file at once (saveItems 1) and finds its name taken by a link, so it
    // takes -2. The other two keep writing to firstFile (saveItems 10) until that file is swapped
    // out; the next row then starts a new file named by its own time, at row number 1.
    const std::vector<Case> cases{
        {"link at the next file's name", 1, [&] { plantLink("2011Y3m5d9H7M3S.csv"); },
         "2011Y3m5d9H7M3S-2.csv"},
        {"current file replaced by a link", 10, [&] { plantLink(firstFile); },
         "2011Y3m5d9H7M3S.csv"},
        {"current file replaced by another file", 10,
         [&] {
             TemporaryDirectory::WriteFile(temporary / "copy.csv", "theirs\n");
             fs::rename(temporary / "copy.csv", folder / firstFile);
         },
         "2011Y3m5d9H7M3S.csv"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case starts from an empty folder, a fresh state and a fresh writer, so no file name
        // or row number carries over.
        for (const auto& entry : fs::directory_iterator(folder)) {
            fs::remove(entry.path());
        }
        state = MonitorState{};
        state.recordDirectory = folder.string();
        state.innerCurrent = 25.5;
        state.saveItems = test.saveItems;
        writer = RecordFileWriter{};
        ASSERT_TRUE(Write(start));
        test.plant();
        EXPECT_TRUE(Write(start + 1));
        // The file the link points to must still hold only its own line.
        EXPECT_EQ(TemporaryDirectory::ReadFile(outside), "theirs\n");
        EXPECT_EQ(Read(test.newFile),
                  std::string(header) + "1,2011-03-05 09:07:03,25.50 C,0.00 C\r\n");
    }
}

TEST_F(RecordFile, ReadOnlyCurrentFileStartsANewFileAtOnce) {
    fs::create_directories(folder);
    // The parent must be searchable by others and the folder writable by all, since the writes run
    // without root.
    fs::permissions(temporary.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::all);
    // Root ignores permission bits, so the writes run as another user. The lambda returns 2 if the
    // first write fails, 1 if the second does, and 0 when both succeed.
    const int result = testing::RunWithoutRoot([this] {
        if (!Write(start)) {
            return 2;
        }
        // The current file becomes read-only; the next row must go to a new file for 09:07:03
        // instead of failing.
        fs::permissions(folder / firstFile, fs::perms::owner_read);
        return Write(start + 1) ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Read(firstFile), std::string(header) + "1,2011-03-05 09:07:02,25.50 C,0.00 C\r\n");
    EXPECT_EQ(Read("2011Y3m5d9H7M3S.csv"),
              std::string(header) + "1,2011-03-05 09:07:03,25.50 C,0.00 C\r\n");
}

TEST_F(RecordFile, UnitSwitchGivesBothUnitsInOneFile) {
    Write(start);
    // The writer writes the values as given, with the unit's letter, and converts nothing, so one
    // file can hold both units.
    state.isCelsius = false;
    state.innerCurrent = 77.9;
    state.outerCurrent = 32.0;
    Write(start + 1);
    EXPECT_EQ(Read(firstFile), std::string(header) + "1,2011-03-05 09:07:02,25.50 C,0.00 C\r\n" +
                                   "2,2011-03-05 09:07:03,77.90 F,32.00 F\r\n");
}

TEST_F(RecordFile, DeletedFileComesBackWithItsHeaderAndTheNumberingGoesOn) {
    Write(start);
    // The file is made again under the same name with a header, but the row number goes on from 2
    // rather than restarting.
    fs::remove(folder / firstFile);
    Write(start + 1);
    EXPECT_EQ(Read(firstFile), std::string(header) + "2,2011-03-05 09:07:03,25.50 C,0.00 C\r\n");

    // The whole folder gone: its last level is made again.
    fs::remove_all(folder);
    Write(start + 2);
    EXPECT_EQ(Read(firstFile), std::string(header) + "3,2011-03-05 09:07:04,25.50 C,0.00 C\r\n");
}

TEST_F(RecordFile, MissingParentUsesUpRowsUntilItIsBack) {
    state.recordDirectory = (temporary / "gone" / "records").string();
    // Only the last folder level is created, so with its parent gone the write fails; the row
    // number is still used up.
    EXPECT_FALSE(Write(start));
    EXPECT_FALSE(fs::exists(temporary / "gone")); // only the last level is made
    EXPECT_EQ(state.recordRowNumber, 1);

    fs::create_directory(temporary / "gone");
    // The row is numbered 2, not 1, because the failed row kept its number.
    EXPECT_TRUE(Write(start + 1));
    EXPECT_EQ(TemporaryDirectory::ReadFile(temporary / "gone" / "records" / firstFile),
              std::string(header) + "2,2011-03-05 09:07:03,25.50 C,0.00 C\r\n");
}

TEST_F(RecordFile, ReadOnlyFolderLosesNewRowsButKeepsTheOldFile) {
    state.saveItems = 1;
    Write(start);
    const std::string written = Read(firstFile);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    // Others may traverse the parent, so the write made without root can reach the folder.
    fs::permissions(temporary.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, readOnly);

    // The next row starts a file that the folder does not let anyone create.
    const int result = testing::RunWithoutRoot([this] { return Write(start + 1) ? 1 : 0; });
    // Write permission is restored before the checks so that Read and the folder's removal still
    // work.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Read(firstFile), written);
    EXPECT_FALSE(fs::exists(folder / "2011Y3m5d9H7M3S.csv"));
}

// Lowers the file size limit for the life of the object; writes past it fail
// with EFBIG instead of ending the process, as on a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ would end the process when a write passes the limit; ignoring it makes the write
    // fail with EFBIG instead. The old limit and handler are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restoring the limit first means that no write can still pass the lowered limit once the old
    // handler is back in place.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(RecordFile, FullDiskTakesBackTheHalfRowAndLaterRowsAreWhole) {
    Write(start);
    const std::string written = Read(firstFile);
    {
        // The row for 09:07:03 is 38 bytes and only 10 of them fit, so the writer must cut the
        // file back to its earlier size.
        const FileSizeLimit limit(written.size() + 10); // part of a row fits
        EXPECT_FALSE(Write(start + 1));
    }
    EXPECT_EQ(Read(firstFile), written);
    // This row is numbered 3 because the failed row used up 2.
    EXPECT_TRUE(Write(start + 2));
    EXPECT_EQ(Read(firstFile), written + "3,2011-03-05 09:07:04,25.50 C,0.00 C\r\n");
}

TEST_F(RecordFile, NewFileThatReceivesNothingIsRemoved) {
    // Not even the header fits; the header fits but not the row with it.
    for (const rlim_t limit : {rlim_t{5}, rlim_t{sizeof header + 5}}) {
        SCOPED_TRACE(limit);
        {
            const FileSizeLimit lowered(limit);
            EXPECT_NE(writer.WriteRow(state, start), 0);
        }
        // In both cases the new file is removed rather than left empty or holding only the header.
        EXPECT_FALSE(fs::exists(folder / firstFile));
    }
    // The two failed rows used numbers 1 and 2. The file is made under the name chosen at the
    // first attempt, not under one for 09:07:04.
    EXPECT_TRUE(Write(start + 2));
    EXPECT_EQ(Read(firstFile), std::string(header) + "3,2011-03-05 09:07:04,25.50 C,0.00 C\r\n");
}

TEST_F(RecordFile, SomethingElseInTheFilesPlaceIsLeftAlone) {
    // A directory takes the first name and a FIFO takes the -2 name; the writer must skip both and
    // write to -3.
    fs::create_directories(folder / firstFile);
    ASSERT_EQ(::mkfifo((folder / "2011Y3m5d9H7M2S-2.csv").c_str(), 0600), 0);
    EXPECT_TRUE(Write(start)); // a pipe nobody reads must not block
    EXPECT_TRUE(fs::is_directory(folder / firstFile));
    EXPECT_EQ(Read("2011Y3m5d9H7M2S-3.csv"),
              std::string(header) + "1,2011-03-05 09:07:02,25.50 C,0.00 C\r\n");
}

} // namespace
} // namespace kelvo
