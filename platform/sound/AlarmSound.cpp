/*
 * Turns a stored alarm sound name into a played sound. PlayAlarmSound accepts only a bare entry of
 * the wave folder and opens it. It checks that the opened file is a regular file, hands the
 * descriptor to PlayWaveFile and maps each open failure onto a PlayResult. ResultWord gives a
 * result's metric label and ResultText its sentence. SoundFailureNotes keeps the (name, result)
 * pairs already told, so FirstNote gives a line only the first time a file fails for a given
 * reason.
 */
#include "platform/sound/AlarmSound.h"

#include "platform/sound/WavePlayer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvo::sound {
namespace {

const char* ResultText(PlayResult result) {
    switch (result) {
    case PlayResult::played:
        return "played";
    case PlayResult::noName:
        return "no sound chosen";
    case PlayResult::missing:
        return "no such file in the wave folder";
    case PlayResult::notAFile:
        return "not a regular file";
    case PlayResult::linkLoop:
        return "a link that loops";
    case PlayResult::unreadable:
        return "the file cannot be read";
    case PlayResult::notASound:
        return "not a sound file";
    case PlayResult::noPlayer:
        return "the sound module cannot be loaded";
    case PlayResult::noDevice:
        return "no sound device";
    case PlayResult::deviceFailed:
        return "the sound device failed";
    }
    // Reached only for a value outside the enumerators, such as an int from the sound module cast
    // to PlayResult.
    return "";
}

} // namespace

std::filesystem::path WaveFolder() {
    std::error_code error;
    // If current_path fails, the error is dropped and the empty path joined with "wav" leaves just
    // the relative "wav".
    return std::filesystem::current_path(error) / "wav";
}

const char* ResultWord(PlayResult result) {
    switch (result) {
    case PlayResult::played:
        return "played";
    case PlayResult::noName:
        return "no_name";
    case PlayResult::missing:
        return "missing";
    case PlayResult::notAFile:
        return "not_a_file";
    case PlayResult::linkLoop:
        return "link_loop";
    case PlayResult::unreadable:
        return "unreadable";
    case PlayResult::notASound:
        return "not_a_sound";
    case PlayResult::noPlayer:
        return "no_player";
    case PlayResult::noDevice:
        return "no_device";
    case PlayResult::deviceFailed:
        return "device_failed";
    }
    return "";
}

PlayResult PlayAlarmSound(const std::string& name) {
    if (name.empty()) {
        return PlayResult::noName;
    }
    // A stored name is one entry of the wave folder: a path in it could reach
    // any file outside.
    if (name == "." || name == ".." || name.find('/') != std::string::npos) {
        return PlayResult::missing;
    }
    std::error_code error;
    const std::filesystem::path folder = WaveFolder();
    // A missing or non-folder wave folder is reported the same as a missing file.
    if (!std::filesystem::is_directory(folder, error)) {
        return PlayResult::missing;
    }
    // Links are followed (a sound may be linked into the folder); a pipe
    // opened without blocking cannot hold the alarm.
    const int descriptor =
        ::open((folder / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return PlayResult::missing;
        case ELOOP:
            return PlayResult::linkLoop;
        default:
            return PlayResult::unreadable;
        }
    }
    struct stat status {};
    // fstat checks the file actually opened rather than the name, and catches folders, which open
    // read-only without error.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return PlayResult::notAFile;
    }
    // PlayWaveFile never closes the descriptor, so it is closed here as on the failure path above.
    const PlayResult result = PlayWaveFile(descriptor);
    ::close(descriptor);
    return result;
}

std::string SoundFailureNotes::FirstNote(const std::string& name, PlayResult result) {
    // The check short-circuits, so played and noName are never stored; emplace's second is false
    // for a pair already told, which makes a repeat return empty.
    if (result == PlayResult::played || result == PlayResult::noName ||
        !told.emplace(name, result).second) {
        return {};
    }
    return "alarm sound \"" + name + "\" not played: " + ResultText(result);
}

} // namespace kelvo::sound
