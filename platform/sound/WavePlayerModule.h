#pragma once

// The monitor's sound module: a file of its own beside the program (or in
// the installed program's private library folder), with one C entry point.
namespace kelvo::sound {

inline constexpr char waveModuleFile[] = "kelvomon-sound.so";
inline constexpr char waveModuleEntry[] = "KelvoPlayWaveFile";

// Plays the open sound file; returns a PlayResult as an int.
using WaveModuleEntry = int (*)(int descriptor);

} // namespace kelvo::sound

extern "C" int KelvoPlayWaveFile(int descriptor);
