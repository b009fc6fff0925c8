#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace kelvo::sound {

// The folder of alarm sounds: "wav" in the current directory.
std::filesystem::path WaveFolder();

// How a play ended; every result but `played` and `noName` is a failure.
enum class PlayResult {
    played,
    noName,       // no sound chosen
    missing,      // no wave folder, no such file, or a name that is no bare file name
    notAFile,     // a folder, a pipe or a device by that name
    linkLoop,     // a link that leads back to itself
    unreadable,   // the file cannot be opened or read
    notASound,    // no sound libsndfile can read
    noPlayer,     // the sound module cannot be loaded
    noDevice,     // ALSA's "default" device cannot be opened
    deviceFailed, // the device refused the sound's format or failed while playing
};

// A word for the result, as the metrics label it ("link_loop").
const char* ResultWord(PlayResult result);

// Plays the file `name` of the wave folder to its end, streamed from the
// file, so a sound of any length plays. Says nothing itself: the caller
// tells failures, through SoundFailureNotes.
PlayResult PlayAlarmSound(const std::string& name);

// Remembers the failures told, so that an alarm sounding every second tells
// each wave file's failure once for each reason, not once a second.
class SoundFailureNotes {
public:
    // The line to tell for this play, or empty when the play did not fail
    // or this file already failed for this reason.
    std::string FirstNote(const std::string& name, PlayResult result);

private:
    std::set<std::pair<std::string, PlayResult>> told;
};

} // namespace kelvo::sound
