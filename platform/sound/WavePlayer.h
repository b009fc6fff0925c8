#pragma once

#include "platform/sound/AlarmSound.h"

namespace kelvo::sound {

// Decodes the sound in the open file (any format libsndfile reads) a piece at
// a time and plays it on ALSA's "default" device; returns once the device has
// played everything. Reads from the descriptor's current position; never
// closes it. Prints nothing.
PlayResult PlayWaveFile(int descriptor);

} // namespace kelvo::sound
