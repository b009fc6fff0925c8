#include "tests/app/MonitorWindowFixture.h"
#include "tests/platform/sound/AlsaCapture.h"
#include "tests/platform/sound/WaveBytes.h"

#include "platform/dialog/UiThread.h"
#include "platform/sound/AlarmSound.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvo {
namespace {

using namespace mainwindow;
using namespace settingpage;
using testing::AlsaCapture;
using testing::SampleBytes;
using testing::WaveFile;

const std::vector<std::int16_t> toneSamples{0, 1200, 2400, -2400, -1200, 0, 32767, -32768};

// The alarm as the user hears it: the monitor's sampling passes on simulated
// thermometers, with ALSA's "default" device writing what it plays to a file.
class SoundAlarmTest : public MonitorWindowFixture {
protected:
    void SetUp() override {
        MonitorWindowFixture::SetUp();
        std::filesystem::create_directories(folder / "wav");
        testing::TemporaryDirectory::WriteFile(folder / "wav" / "Tone.wav",
                                               WaveFile(1, 8000, toneSamples));
    }

    void StartWithBand(const std::string& readings, const std::string& lower,
                       const std::string& upper) {
        WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\nSoundAlarmInner=1\r\n"
                    "SoundAlarmInnerFile=Tone.wav\r\nSoundAlarmInnerLower=" +
                    lower + "\r\nSoundAlarmInnerUpper=" + upper + "\r\n");
        Start(1, readings);
        Tick(readTimerId); // the first tick of interval 1 is not due yet
    }

    // One read pass and the hand-off pass that carries its reading on.
    void ReadAndHandOff() {
        Tick(readTimerId);
        Tick(readTimerId);
    }

    // The band as the user types it and applies it.
    void ApplyBand(const std::string& lower, const std::string& upper) {
        CSettingPage& page = window->settingPage;
        page.SetDlgItemText(innerLowerId, lower);
        page.SetDlgItemText(innerUpperId, upper);
        page.Item<QAbstractButton>(applyId)->click();
    }
};

TEST_F(SoundAlarmTest, AReadingBeyondTheBandPlaysOnEverySampleAndOneOnABoundNever) {
    StartWithBand("30,10", "10", "30");
    const AlsaCapture capture(folder.Path());
    for (const char* reading : {"30.00 C", "10.00 C", "30.00 C"}) {
        ReadAndHandOff();
        ASSERT_EQ(TableCell(TableRows() - 1, 2), reading);
        EXPECT_FALSE(capture.Played()) << "a reading equal to a bound is inside: " << reading;
    }

    ApplyBand("10.01", "29.99");
    for (const char* reading : {"10.00 C", "30.00 C", "10.00 C"}) {
        ReadAndHandOff();
        ASSERT_EQ(TableCell(TableRows() - 1, 2), reading);
        ASSERT_TRUE(capture.Played()) << "0.01 beyond the band: " << reading;
        EXPECT_TRUE(capture.Samples() == SampleBytes(toneSamples)) << "not the wave's samples";
        capture.Clear();
    }
    EXPECT_FALSE(window->samplingBusy);
}

// The sensor's 0x00 0x00 at exactly 0.0 degrees, as in a freezer or ice water.
TEST_F(SoundAlarmTest, ZeroDegreesNearZeroIsRecordedAndSoundsTheAlarm) {
    StartWithBand("0.5,0,0,-0.0625", "2", "8");
    const AlsaCapture capture(folder.Path());
    for (const char* reading : {"0.50 C", "0.00 C", "0.00 C", "-0.06 C"}) {
        ReadAndHandOff();
        ASSERT_EQ(TableCell(TableRows() - 1, 2), reading);
        EXPECT_TRUE(capture.Played()) << reading << " is below the band";
        capture.Clear();
    }
    EXPECT_EQ(TableRows(), 4);
}

TEST_F(SoundAlarmTest, AnEmptyAnswerFarFromZeroRecordsNothing) {
    StartWithBand("22,0,22", "2", "30");
    const AlsaCapture capture(folder.Path());
    ReadAndHandOff();
    Tick(readTimerId); // the empty answer: skipped, and the next pass reads again
    ReadAndHandOff();
    ASSERT_EQ(TableRows(), 2);
    EXPECT_EQ(TableCell(0, 2), "22.00 C");
    EXPECT_EQ(TableCell(1, 2), "22.00 C");
    EXPECT_FALSE(capture.Played());
}

TEST_F(SoundAlarmTest, OnlyTheInnerAlarmIsEverCompared) {
    WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\nSoundAlarmInner=0\r\n"
                "SoundAlarmInnerFile=Tone.wav\r\nSoundAlarmInnerUpper=0\r\n"
                "SoundAlarmOutter=1\r\nSoundAlarmOutterFile=Tone.wav\r\n"
                "SoundAlarmOutterLower=50\r\nSoundAlarmOutterUpper=-50\r\n");
    Start(1, "25");
    const AlsaCapture capture(folder.Path());
    Tick(readTimerId);
    ReadAndHandOff();
    ASSERT_EQ(TableRows(), 1);
    EXPECT_FALSE(capture.Played());
}

TEST_F(SoundAlarmTest, AnAlarmThatCannotPlayLeavesSamplingRunning) {
    StartWithBand("40", "10", "30");
    const testing::AlsaWithoutDevices noDevices;
    ::testing::internal::CaptureStderr();
    ReadAndHandOff();
    ReadAndHandOff();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(TableRows(), 2);
    EXPECT_EQ(Readings(), 2);
    EXPECT_FALSE(window->samplingBusy);
    EXPECT_TRUE(messages.empty());
    // Told once, however often the alarm sounds.
    const std::string told = "alarm sound \"Tone.wav\" not played: no sound device\n";
    ASSERT_NE(errors.find(told), std::string::npos) << errors;
    EXPECT_EQ(errors.find(told, errors.find(told) + 1), std::string::npos) << errors;
    EXPECT_NE(window->metrics.ExpositionText().find(
                  "\nkelvo_alarm_sound_failures_total{reason=\"no_device\"} 1\n"),
              std::string::npos);
}

// The list finds a stored name in any case; the sound played is the entry it
// shows, the only one of those names that is a file here.
TEST_F(SoundAlarmTest, AStoredNameInAnotherCasePlaysTheListsEntry) {
    WriteConfig("[ConfigInfo]\r\nAutoOrManual=1\r\nReadInterval=1\r\nSoundAlarmInner=1\r\n"
                "SoundAlarmInnerFile=tone.WAV\r\nSoundAlarmInnerLower=10\r\n"
                "SoundAlarmInnerUpper=30\r\n");
    Start(1, "40");
    Tick(readTimerId);
    EXPECT_EQ(window->settingPage.GetDlgItemText(innerWaveId), "Tone.wav");
    const AlsaCapture capture(folder.Path());
    ReadAndHandOff();
    ASSERT_TRUE(capture.Played());
    EXPECT_TRUE(capture.Samples() == SampleBytes(toneSamples));
}

// While a sound plays, the pass is still busy (read ticks are lost) but the
// window serves calls, so it stays responsive.
TEST_F(SoundAlarmTest, TheWindowAnswersWhileALongSoundPlays) {
    StartWithBand("40", "10", "30");
    const AlsaCapture capture(folder.Path());
    std::mutex mutex;
    std::condition_variable changed;
    bool playing = false;
    bool release = false;
    window->settingPage.alarmPlayer = [&](const std::string& name) {
        std::unique_lock lock(mutex);
        playing = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        return sound::PlayAlarmSound(name);
    };
    // Serves the window's calls until done() holds or a deadline passes.
    auto serveUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return done();
    };
    auto isPlaying = [&] {
        std::lock_guard lock(mutex);
        return playing;
    };
    auto stopSound = [&] {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
    };
    Tick(readTimerId);            // reads 40
    window->OnTimer(readTimerId); // hands it on, and the sound starts
    if (!serveUntil(isPlaying)) {
        stopSound();
        FAIL() << "the sound never started";
    }
    EXPECT_TRUE(window->samplingBusy);
    window->OnTimer(readTimerId); // due, but lost while the sound plays
    EXPECT_EQ(Readings(), 1);

    std::atomic<bool> answered = false;
    std::thread caller([&] {
        dialog::UiThread::BlockingCall([&] { answered = window->IsDlgButtonChecked(readingId); });
    });
    EXPECT_TRUE(serveUntil([&] { return answered.load(); }))
        << "the window did not answer while the sound played";
    EXPECT_FALSE(capture.Played()) << "the sound is still playing";
    stopSound();
    caller.join();
    window->WaitForSamplingPass();
    EXPECT_FALSE(window->samplingBusy);
    EXPECT_TRUE(capture.Samples() == SampleBytes(toneSamples));
}

} // namespace
} // namespace kelvo
