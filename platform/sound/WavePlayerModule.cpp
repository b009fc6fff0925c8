// The entry point of the monitor's sound module: the wave player and the
// libraries behind it (ALSA, libsndfile and its codecs), loaded at the first
// alarm rather than at every start.

#include "platform/sound/WavePlayerModule.h"

#include "platform/sound/WavePlayer.h"

extern "C" __attribute__((visibility("default"))) int KelvoPlayWaveFile(int descriptor) {
    return static_cast<int>(kelvo::sound::PlayWaveFile(descriptor));
}
