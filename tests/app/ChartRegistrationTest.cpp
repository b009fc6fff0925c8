/*
 * Tests how the monitor gets its chart control when the chart library file is missing, is not a
 * registrable library, cannot be registered, or is registered from a folder that no longer exists.
 * SetUp points KELVO_REGISTRY at registry.ini in the fixture folder, and TearDown restores the
 * earlier value. Every message the code would show goes into messages, so each case can compare
 * the exact text and order. StartWindow builds a window on one simulated thermometer and records
 * exit codes through endProcess rather than ending the process.
 */
#include "monitor/app/ChartRegistration.h"
#include "chart/ChartIds.h"
#include "platform/com/Registry.h"
#include "tests/app/MonitorWindowFixture.h"

#include <cstdlib>

namespace kelvo {
namespace {

// Each case starts with a registry file of its own that may not know the chart.
class ChartRegistrationTest : public MonitorWindowFixture {
protected:
    void SetUp() override {
        MonitorWindowFixture::SetUp();
        // The earlier value is kept so TearDown can put it back for the cases that follow.
        previousRegistry = std::getenv("KELVO_REGISTRY");
        ::setenv("KELVO_REGISTRY", (folder / "registry.ini").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("KELVO_REGISTRY", previousRegistry.c_str(), 1);
        MonitorWindowFixture::TearDown();
    }

    bool Ensure() {
        // EnsureChartControl reports through this callback, which appends each text to messages.
        return EnsureChartControl([this](const std::string& text) { messages.push_back(text); });
    }

    void PlaceLibrary(const char* source) {
        // copy_file throws if the target already exists, so a case that places a library twice
        // must remove the earlier copy first.
        std::filesystem::copy_file(source, folder / "Plotra5.ocx");
    }

    // The registry's entries as a start from another folder left them.
    static void RegisterChartAt(const std::filesystem::path& library) {
        // ASSERT_TRUE inside this void helper returns only from the helper, not from the calling
        // test.
        ASSERT_TRUE(Succeeded(RegisterClass({ChartClassId, ChartProgId, "Chart", library, true})));
        ASSERT_TRUE(Succeeded(
            RegisterClass({CommandBarClassId, CommandBarProgId, "Command bar", library, true})));
    }

    // A window on one thermometer whose end of the process is caught.
    bool StartWindow() {
        platform = std::make_shared<SimulatedHidPlatform>(1);
        SetProcessHidPlatform(platform);
        // The pause function returns at once, so no sampling step waits.
        window = std::make_unique<CMainDlg>([](std::chrono::milliseconds) {});
        // The window hands its exit code to this lambda instead of ending the test binary.
        window->endProcess = [this](int code) { exitCodes.push_back(code); };
        return window->Initialise();
    }

    std::string previousRegistry;
    std::vector<int> exitCodes;
};

TEST_F(ChartRegistrationTest, AMissingFileIsNamedWithItsFullPathAndStandardErrorSaysHowToStart) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Ensure());
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string path = (std::filesystem::current_path() / "Plotra5.ocx").string();
    EXPECT_EQ(messages, std::vector<std::string>{path + "Could not find the file :"});
    // One line, naming the file and the command that sets the folder up.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_NE(errors.find(path), std::string::npos) << errors;
    EXPECT_NE(errors.find("installed command kelvomon"), std::string::npos) << errors;
}

TEST_F(ChartRegistrationTest, ALibraryWithoutRegistrationFailsSilently) {
    // The file exists but cannot be registered, and this case shows no message at all.
    PlaceLibrary(NO_EXPORTS_PATH);
    EXPECT_FALSE(Ensure());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ChartRegistrationTest, AFailingRegistrationIsReported) {
    PlaceLibrary(PLOTRA_PATH);
    // A registry that cannot be written: its folder is a plain file.
    testing::TemporaryDirectory::WriteFile(folder / "blocked", "");
    ::setenv("KELVO_REGISTRY", (folder / "blocked" / "registry.ini").c_str(), 1);
    EXPECT_FALSE(Ensure());
    EXPECT_EQ(messages, std::vector<std::string>{"register Active control faild"});
}

TEST_F(ChartRegistrationTest, RegistersOnceAndFindsItAfterwards) {
    PlaceLibrary(PLOTRA_PATH);
    EXPECT_TRUE(Ensure());
    Guid classId;
    EXPECT_TRUE(Succeeded(FindClassId("Plotra.PChart", &classId)));
    // With the file gone, only the registry entry written by the first Ensure can make this call
    // succeed.
    std::filesystem::remove(folder / "Plotra5.ocx");
    EXPECT_TRUE(Ensure()) << "a registered chart needs no file in the folder";
    EXPECT_TRUE(messages.empty());
}

TEST_F(ChartRegistrationTest, WithoutTheChartTheMonitorEndsWithExitCodeZeroAndSavesNothing) {
    platform = std::make_shared<SimulatedHidPlatform>(1);
    SetProcessHidPlatform(platform);
    window = std::make_unique<CMainDlg>(pause.Function());
    // This local shadows the member, and the lambda captures it by reference.
    std::vector<int> exitCodes;
    window->endProcess = [&exitCodes](int code) { exitCodes.push_back(code); };
    EXPECT_FALSE(window->Initialise());
    const std::string path = (std::filesystem::current_path() / "Plotra5.ocx").string();
    EXPECT_EQ(messages, (std::vector<std::string>{path + "Could not find the file :",
                                                  "could not load Active X control!"}));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    // No Config.ini means the early end saved no settings.
    EXPECT_FALSE(std::filesystem::exists(folder / "Config.ini"));
}

TEST_F(ChartRegistrationTest, AChartRegisteredFromAFolderThatIsGoneIsRegisteredHereAgain) {
    // The stale entry points into a folder that was never created, so the start must register the
    // chart again from the current folder.
    RegisterChartAt(folder / "gone" / "Plotra5.ocx");
    PlaceLibrary(PLOTRA_PATH);
    EXPECT_TRUE(StartWindow());
    EXPECT_TRUE(window->curvePage.chart.IsCreated());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(exitCodes.empty());
    ClassRecord record;
    ASSERT_TRUE(Succeeded(FindClass(ChartClassId, &record)));
    // The class record now names the library in the current folder.
    EXPECT_EQ(record.library, (std::filesystem::current_path() / "Plotra5.ocx").string());
}

TEST_F(ChartRegistrationTest, AChartThatCannotBeHadEvenRegisteredAgainEndsTheMonitor) {
    const std::string path = (std::filesystem::current_path() / "Plotra5.ocx").string();
    struct Case {
        const char* library; // placed in the folder, or none
        std::vector<std::string> messages;
    };
    // Both rounds start from a stale registration: one with no file and one with a file that is
    // not a registrable library.
    for (const Case& run :
         {Case{nullptr, {path + "Could not find the file :", "could not load Active X control!"}},
          Case{NO_EXPORTS_PATH, {"could not load Active X control!"}}}) {
        // remove returns false when the file is absent and does not throw, so the first round is
        // safe.
        std::filesystem::remove(folder / "Plotra5.ocx");
        if (run.library != nullptr) {
            PlaceLibrary(run.library);
        }
        RegisterChartAt("/nonexistent/Plotra5.ocx");
        // Clears the results of the previous round before this round's start.
        messages.clear();
        exitCodes.clear();
        EXPECT_FALSE(StartWindow());
        EXPECT_EQ(messages, run.messages);
        EXPECT_EQ(exitCodes, std::vector<int>{0});
        EXPECT_FALSE(std::filesystem::exists(folder / "Config.ini"));
    }
}

} // namespace
} // namespace kelvo
