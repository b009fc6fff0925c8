/*
 * Tests the installed launcher script from start to finish. SetUp builds an install tree under a
 * temporary folder: the launcher is copied to bin/kelvomon, and the library folder gets a small
 * shell program that records the folder it starts in and its arguments. Launch runs the launcher
 * through std::system with a cleared environment and collects its exit code, its standard error
 * and that record. The tests then check which working folder was chosen and made, which links it
 * holds, and how the launcher fails when it can make none.
 */
#include "tests/platform/ini/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace kelvo {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// An installed tree as the install rules lay it out: the launcher as the
// command kelvomon, and a stand-in for the monitor in the private folder that
// notes the folder it was started in and its arguments.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = folder / "prefix";
        fs::create_directories(prefix / "bin");
        fs::copy_file(KELVOMON_LAUNCH_PATH, prefix / "bin/kelvomon");
        library = prefix / LIBRARY_FOLDER / "Plotra5.ocx";
        fs::create_directories(library.parent_path());
        // The program writes its working folder as the record's first line and appends its
        // arguments as the next, so each run of it adds two lines.
        const fs::path program = prefix / LIBRARY_FOLDER / "kelvomon";
        TemporaryDirectory::WriteFile(program, "#!/bin/sh\npwd > '" + (folder / "ran").string() +
                                                   "'\necho \"$@\" >> '" +
                                                   (folder / "ran").string() + "'\n");
        // Owner execute is added so that the launcher can start the script.
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
        TemporaryDirectory::WriteFile(library, "library");
        sounds = prefix / SOUND_FOLDER;
        fs::create_directories(sounds);
        for (const char* name : {"Alarm.wav", "Beeps.wav"}) {
            TemporaryDirectory::WriteFile(sounds / name, "sound");
        }
        // HOME exists but stays empty, so any .local folder found under it later was made by the
        // launcher.
        home = folder / "home";
        fs::create_directories(home);
    }

    struct Run {
        int exitCode = -1;
        std::string errors;
        std::string programRun; // the stand-in's notes; empty when it did not run
    };

    // Runs the launcher with only the given environment, as a desktop would.
    Run Launch(const std::vector<std::string>& environment,
               const std::string& arguments = "first second") {
        // The record is removed first, so one left by an earlier run cannot pass for this one.
        fs::remove(folder / "ran");
        // env -i starts from an empty environment, so only PATH and the listed variables reach the
        // launcher.
        std::string command = "env -i PATH=/usr/bin:/bin";
        for (const std::string& variable : environment) {
            // Each variable is single-quoted and stays one word. The arguments are not quoted, so
            // "first second" arrives as two arguments.
            command += " '" + variable + "'";
        }
        command += " '" + (prefix / "bin/kelvomon").string() + "' " + arguments + " 2> '" +
                   (folder / "errors").string() + "'";
        // The launcher's own folder, where a run that needs no working folder stays.
        command = "cd '" + folder.Path().string() + "' && " + command;
        const int status = std::system(command.c_str());
        Run run;
        // A normal exit gives its code. A death by signal counts as -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.errors = TemporaryDirectory::ReadFile(folder / "errors");
        run.programRun = TemporaryDirectory::ReadFile(folder / "ran");
        return run;
    }

    std::string HomeVariable() const { return "HOME=" + home.string(); }

    TemporaryDirectory folder;
    fs::path prefix;
    fs::path library;
    fs::path sounds;
    fs::path home;
};

TEST_F(LauncherTest, FirstStartMakesAPrivateWorkingFolderWithLinksToTheInstalledFiles) {
    const fs::path data = folder / "data";
    const Run run = Launch({HomeVariable(), "XDG_DATA_HOME=" + data.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    const fs::path work = data / "kelvo/work";
    // The record's first line is the working folder, and its second is the arguments passed
    // through unchanged.
    EXPECT_EQ(run.programRun, work.string() + "\nfirst second\n");
    struct stat status {};
    ASSERT_EQ(::stat(work.c_str(), &status), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits as well, so the folder must be
    // exactly owner-only.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(fs::read_symlink(work / "Plotra5.ocx"), library);
    EXPECT_EQ(fs::read_symlink(work / "wav/Alarm.wav"), sounds / "Alarm.wav");
    EXPECT_EQ(fs::read_symlink(work / "wav/Beeps.wav"), sounds / "Beeps.wav");
    // The registry file's folder holds nothing of the launcher's but work/.
    std::vector<fs::path> entries(fs::directory_iterator(data / "kelvo"), {});
    EXPECT_EQ(entries, std::vector<fs::path>{work});
}

TEST_F(LauncherTest, FindsTheDataFolderAsTheRegistryDoes) {
    // An absolute XDG_DATA_HOME is used as given. An unset or relative one falls back to
    // HOME/.local/share, so "relative" lands where no variable does.
    const struct {
        const char* name;
        std::vector<std::string> environment;
        fs::path work;
    } cases[] = {
        {"absolute XDG_DATA_HOME",
         {HomeVariable(), "XDG_DATA_HOME=" + (folder / "data").string()},
         folder / "data/kelvo/work"},
        {"no XDG_DATA_HOME", {HomeVariable()}, home / ".local/share/kelvo/work"},
        {"relative XDG_DATA_HOME",
         {HomeVariable(), "XDG_DATA_HOME=relative"},
         home / ".local/share/kelvo/work"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Run run = Launch(testCase.environment);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        // Only the record's first line, the working folder, is compared here.
        EXPECT_EQ(run.programRun.substr(0, run.programRun.find('\n')), testCase.work.string());
    }
}

TEST_F(LauncherTest, LaterStartsKeepTheUsersFilesAndMendOnlyLinksThatLeadNowhere) {
    const std::vector<std::string> environment = {HomeVariable()};
    ASSERT_EQ(Launch(environment).exitCode, 0);
    const fs::path work = home / ".local/share/kelvo/work";

    // Acting as the user: one sound link is removed, an own sound is added, Alarm.wav is pointed
    // at a target that does not exist, and the library link is removed.
    fs::remove(work / "wav/Beeps.wav");
    TemporaryDirectory::WriteFile(work / "wav/Own.wav", "own sound");
    fs::remove(work / "wav/Alarm.wav");
    fs::create_symlink(folder / "moved/Alarm.wav", work / "wav/Alarm.wav");
    fs::remove(work / "Plotra5.ocx");
    const Run mended = Launch(environment);
    ASSERT_EQ(mended.exitCode, 0) << mended.errors;
    // The missing library link comes back and the dangling Alarm.wav link points at the installed
    // sound again. The removed Beeps.wav link stays gone, and the user's own file is left
    // untouched.
    EXPECT_EQ(fs::read_symlink(work / "Plotra5.ocx"), library);
    EXPECT_EQ(fs::read_symlink(work / "wav/Alarm.wav"), sounds / "Alarm.wav");
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "wav/Beeps.wav")));
    EXPECT_EQ(TemporaryDirectory::ReadFile(work / "wav/Own.wav"), "own sound");

    fs::remove(work / "Plotra5.ocx");
    // A regular file in the library link's place belongs to the user and must survive the next
    // start.
    TemporaryDirectory::WriteFile(work / "Plotra5.ocx", "the user's own build");
    ASSERT_EQ(Launch(environment).exitCode, 0);
    EXPECT_FALSE(fs::is_symlink(work / "Plotra5.ocx"));
    EXPECT_EQ(TemporaryDirectory::ReadFile(work / "Plotra5.ocx"), "the user's own build");
}

TEST_F(LauncherTest, SaysWhyItCannotMakeTheWorkingFolderAndRunsNothing) {
    // This regular file sits in the second case's path, so its data folder cannot be created.
    TemporaryDirectory::WriteFile(folder / "file", "not a folder");
    const struct {
        const char* name;
        std::vector<std::string> environment;
        const char* message;
    } cases[] = {
        {"no HOME", {}, "neither XDG_DATA_HOME nor HOME is set"},
        {"data folder under a file",
         {"XDG_DATA_HOME=" + (folder / "file/data").string()},
         "cannot make"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Run run = Launch(testCase.environment);
        // Each case must exit with 1 and write an explaining line to standard error. The empty
        // record shows that the program never ran.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(testCase.message), std::string::npos) << run.errors;
        EXPECT_EQ(run.programRun, "");
    }
}

TEST_F(LauncherTest, HelpAndVersionGoStraightToTheMonitorWithoutAWorkingFolder) {
    for (const char* option : {"--help", "--version"}) {
        const Run run = Launch({HomeVariable()}, option);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        // These options run in the folder the launcher was started from, and no .local tree is
        // made under HOME.
        EXPECT_EQ(run.programRun, folder.Path().string() + "\n" + option + "\n");
        EXPECT_FALSE(fs::exists(home / ".local")) << option;
    }
}

} // namespace
} // namespace kelvo
