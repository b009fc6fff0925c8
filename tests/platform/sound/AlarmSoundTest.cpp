/*
 * Tests sound::PlayAlarmSound, which plays a named file from the wav folder of the current
 * directory and returns a PlayResult, and SoundFailureNotes, which turns a result into a note only
 * the first time a file and reason are seen. AlsaCapture gives each case a default device whose
 * played bytes can be read back, and AlsaWithoutDevices gives one with none. The fixture moves
 * into a temporary folder for each test, and CapturedStandardError redirects descriptor 2 to a
 * file to prove that nothing is printed. The cases check byte-exact playback, streaming of a large
 * file, the reason for each failure, and the sounds the build ships.
 */
#include "platform/sound/AlarmSound.h"

#include "tests/platform/sound/AlsaCapture.h"
#include "tests/platform/sound/WaveBytes.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

using testing::AlsaCapture;
using testing::SampleBytes;
using testing::TemporaryDirectory;
using testing::WaveFile;

// Everything written to the standard error stream while the object lives.
class CapturedStandardError {
public:
    // stderr is flushed before the switch, so text buffered earlier still reaches the old target;
    // dup keeps that target for Restore.
    explicit CapturedStandardError(const std::filesystem::path& file) : file(file) {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(target, STDERR_FILENO);
        ::close(target);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;
    ~CapturedStandardError() { Restore(); }

    // Restore runs first, so everything written is flushed into the file before it is read. A
    // later Restore from the destructor does nothing, because saved is then -1.
    std::string Text() {
        Restore();
        return TemporaryDirectory::ReadFile(file);
    }

private:
    void Restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
        }
    }
    std::filesystem::path file;
    int saved = -1;
};

class AlarmSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sounds are looked up relative to the current directory, as the "../Tone.wav" case shows,
        // so each test works inside its own folder.
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    void TearDown() override { std::filesystem::current_path(previousDirectory); }

    void AddWave(const std::string& name, const std::string& contents) {
        std::filesystem::create_directories(folder / "wav");
        TemporaryDirectory::WriteFile(folder / "wav" / name, contents);
    }

    TemporaryDirectory folder;

private:
    std::filesystem::path previousDirectory;
};

TEST_F(AlarmSoundTest, PlaysTheFileSamplesUnchangedOnTheDefaultDevice) {
    struct Case {
        int channels;
        int rate;
    };
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 20000; ++i) {
        // Each value is i*7919 mod 65536 minus 32768, which spreads the samples over the whole
        // int16 range. For example, i = 1 gives -24849. Any conversion, byte swap or resampling
        // would therefore change the bytes.
        samples.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
    }
    // Both mono at 8 kHz and stereo at 44.1 kHz must reach the device unchanged.
    for (const Case& sound : {Case{1, 8000}, Case{2, 44100}}) {
        SCOPED_TRACE(sound.channels);
        AddWave("Tone.wav", WaveFile(sound.channels, sound.rate, samples));
        const AlsaCapture capture(folder.Path());
        EXPECT_EQ(sound::PlayAlarmSound("Tone.wav"), sound::PlayResult::played);
        ASSERT_TRUE(capture.Played());
        EXPECT_TRUE(capture.Samples() == SampleBytes(samples)) << "not the file's samples";
    }
}

// A sound longer than any buffer: the file is streamed, not loaded whole.
// The samples are the zeros of a sparse file, so the test costs no disk.
TEST_F(AlarmSoundTest, PlaysASoundOfOver64MiBWhole) {
    // 64 MiB plus 4096 is 67,112,960 bytes of data.
    constexpr std::uint32_t dataBytes = (64u << 20) + 4096;
    // With no samples, WaveFile yields the header alone. The RIFF size at offset 4 and the data
    // size in its last four bytes are patched as little-endian values.
    std::string header = WaveFile(2, 44100, {});
    const auto setLittle = [&header](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            header[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    // The RIFF size counts everything after its first 8 bytes: the header remainder plus the data.
    setLittle(4, static_cast<std::uint32_t>(header.size()) - 8 + dataBytes);
    setLittle(header.size() - 4, dataBytes);
    AddWave("Long.wav", header);
    // Growing the file fills it with zeros, and they take no disk blocks.
    std::filesystem::resize_file(folder / "wav" / "Long.wav", header.size() + dataBytes);
    const AlsaCapture capture(folder.Path());
    EXPECT_EQ(sound::PlayAlarmSound("Long.wav"), sound::PlayResult::played);
    // Every data byte reaching played.raw shows that the whole sound was played.
    EXPECT_EQ(std::filesystem::file_size(folder / "played.raw"), dataBytes);
}

TEST_F(AlarmSoundTest, SaysWhyNothingPlaysAndPrintsNothingItself) {
    using sound::PlayResult;
    const std::string wave = WaveFile(1, 8000, {1, 2, 3, 4});
    const std::filesystem::path tone = folder / "wav" / "Tone.wav";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string name;
        PlayResult result;
    };
    const std::vector<Case> cases{
        {"empty name", [&] { AddWave("Tone.wav", wave); }, "", PlayResult::noName},
        {"no wave folder", [] {}, "Tone.wav", PlayResult::missing},
        {"wave folder is a file", [&] { TemporaryDirectory::WriteFile(folder / "wav", wave); },
         "Tone.wav", PlayResult::missing},
        {"missing file", [&] { AddWave("Other.wav", wave); }, "Tone.wav", PlayResult::missing},
        {"a folder by that name", [&] { std::filesystem::create_directories(tone); }, "Tone.wav",
         PlayResult::notAFile},
        {"a pipe nobody writes",
         [&] {
             std::filesystem::create_directories(folder / "wav");
             // The FIFO is expected to give notAFile, so it is turned away rather than opened and
             // waited on.
             ASSERT_EQ(::mkfifo(tone.c_str(), 0600), 0);
         },
         "Tone.wav", PlayResult::notAFile},
        {"a link loop",
         [&] {
             std::filesystem::create_directories(folder / "wav");
             // Tone.wav and Loop.wav point at each other inside the wav folder.
             std::filesystem::create_symlink("Loop.wav", tone);
             std::filesystem::create_symlink("Tone.wav", folder / "wav" / "Loop.wav");
         },
         "Tone.wav", PlayResult::linkLoop},
        {"no sound in the file", [&] { AddWave("Tone.wav", "RIFF but nothing more"); }, "Tone.wav",
         PlayResult::notASound},
        {"path out of the folder",
         [&] { TemporaryDirectory::WriteFile(folder / "Tone.wav", wave); }, "../Tone.wav",
         PlayResult::missing},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove_all(folder / "wav");
        test.arrange();
        const AlsaCapture capture(folder.Path());
        // Output is captured only around the call, after the capture device is set up.
        CapturedStandardError errors(folder / "stderr.txt");
        EXPECT_EQ(sound::PlayAlarmSound(test.name), test.result);
        EXPECT_EQ(errors.Text(), "");
        // Every failure case leaves the device untouched.
        EXPECT_FALSE(capture.Played());
    }
}

TEST_F(AlarmSoundTest, NoDeviceIsToldOnceForEachFileAndReason) {
    using sound::PlayResult;
    AddWave("Tone.wav", WaveFile(1, 8000, {1, 2, 3, 4}));
    // notes lives outside the block, so it keeps what was already told after the device-less ALSA
    // is gone.
    sound::SoundFailureNotes notes;
    std::vector<std::string> told;
    {
        const testing::AlsaWithoutDevices noDevices;
        CapturedStandardError errors(folder / "stderr.txt");
        for (int alarm = 0; alarm < 3; ++alarm) {
            const PlayResult result = sound::PlayAlarmSound("Tone.wav");
            EXPECT_EQ(result, PlayResult::noDevice);
            // Three identical failures give one note followed by two empty strings.
            told.push_back(notes.FirstNote("Tone.wav", result));
        }
        EXPECT_EQ(errors.Text(), "") << "ALSA's own messages are kept back";
    }
    EXPECT_EQ(told, (std::vector<std::string>{
                        "alarm sound \"Tone.wav\" not played: no sound device", "", ""}));
    // Another reason or another file is news; a sound played or none chosen is not.
    EXPECT_NE(notes.FirstNote("Tone.wav", PlayResult::notASound), "");
    EXPECT_NE(notes.FirstNote("Beeps.wav", PlayResult::noDevice), "");
    EXPECT_EQ(notes.FirstNote("Tone.wav", PlayResult::played), "");
    EXPECT_EQ(notes.FirstNote("", PlayResult::noName), "");
}

// The sounds the build places in the run folder: short, audible, each its own,
// and played whole.
TEST_F(AlarmSoundTest, TheBuildsAlarmSoundsAreShortDistinctAndPlayable) {
    // RUN_WAVE_FOLDER is defined by the build and names the folder it fills.
    const std::filesystem::path built = RUN_WAVE_FOLDER;
    std::set<std::string> contents;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(built)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        SF_INFO info{};
        SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
        // sf_readf_short reads info.frames frames into frames times channels 16-bit samples.
        sf_readf_short(file, samples.data(), info.frames);
        sf_close(file);
        // The duration is frames divided by the rate, and it must lie between 0.2 s and 3 s.
        const double seconds = static_cast<double>(info.frames) / info.samplerate;
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 3.0);
        int loudest = 0;
        for (short sample : samples) {
            // Widening to int before abs lets -32768 become 32768, which then fails the clipped
            // check.
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(loudest, 8000) << "too quiet to be heard";
        EXPECT_LT(loudest, 32767) << "clipped";
        // The set keeps whole file contents, so two identical files collapse into one entry and
        // the size check below catches them.
        contents.insert(TemporaryDirectory::ReadFile(entry.path()));

        // Each file is copied into the test's wav folder, because PlayAlarmSound reads from the
        // current directory.
        AddWave(entry.path().filename().string(), TemporaryDirectory::ReadFile(entry.path()));
        const AlsaCapture capture(folder.Path());
        EXPECT_EQ(sound::PlayAlarmSound(entry.path().filename().string()),
                  sound::PlayResult::played);
        // Played bytes equal to samples times sizeof(short) mean that the whole file was played.
        EXPECT_EQ(capture.Samples().size(), samples.size() * sizeof(short));
    }
    EXPECT_GE(count, 2);
    EXPECT_EQ(contents.size(), static_cast<std::size_t>(count)) << "two sounds are the same";
}

} // namespace
} // namespace kelvo
