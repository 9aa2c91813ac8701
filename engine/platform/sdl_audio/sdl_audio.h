// The desktop sound back-end: SDL2 with SDL_mixer under engine::audio::AudioDevice.
//
//   std::unique_ptr<engine::audio::AudioDevice> audio = engine::platform::openSdlAudio();
//   // audio->backendName() is "sdl_mixer", or "null" when no device could be opened.
//
// The device opens in the background: openSdlAudio returns at once, and the opening runs on
// a worker thread from the first update (the first frame does not wait for it; a system
// without a sound card can take a tenth of a second to say so). Sounds asked for meanwhile
// start once it is open (loops and music; one-shots asked for a quarter second earlier or
// less). Asking for the back-end's name, or loading a format only the mixer decodes, waits
// for it.
//
// A missing sound card never stops the game: when the system's device cannot be opened the
// mixer is opened again on SDL's fallback driver ("dummy": mixes and discards), and when
// that fails too the device stays silent (its name is then "null"). SDL_AUDIODRIVER=disk
// with SDL_DISKAUDIOFILE=<path> writes the mixed output to a file (raw samples in the opened
// format). WAV effects keep their own rate and channels: one loaded from a file stays there
// until it plays (its headers are read at load), one made from samples keeps them; either is
// converted to the device's format when it plays and kept so for a few seconds after. Ogg
// Vorbis, FLAC and MP3 are decoded into the device's format at load time. Clips loaded from
// files of streamBytes or more (the music) are read from their file while they play, one at
// a time: a second long clip playing at once is decoded whole for as long as it plays.
#pragma once

#include <engine/audio/audio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace engine::platform {

struct SdlAudioConfig {
    int frequency = 44100;   // Hz
    int channels = 2;        // output channels: 1 or 2
    int bufferFrames = 1024; // mixer buffer; 1024 frames is 23 ms of latency at 44.1 kHz
    int voices = 32;         // voices mixed at once; grows on demand up to 256
    // Files this big or bigger stream from disk (1 MiB is about 6 s of CD-quality stereo);
    // 0 streams none.
    std::uint64_t streamBytes = 1u << 20;
    // Driver tried when the system's default fails (e.g. no sound card); empty for none.
    std::string fallbackDriver = "dummy";
};

// Makes the sound device (opened in the background, see above). Only one mixer device can
// exist at a time: a second call while one is alive returns a null-back-end device. Main
// thread only. The worker starts SDL's audio subsystem (released when the device is
// destroyed; other SDL subsystems are left alone): while it runs, between the first update
// and the device being open, the program starts or stops no other SDL subsystem and changes
// no SDL hint (the game opens its window before the first update).
std::unique_ptr<audio::AudioDevice> openSdlAudio(const SdlAudioConfig& config = {});

} // namespace engine::platform
