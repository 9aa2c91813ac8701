// The desktop sound back-end: SDL2 with SDL_mixer under engine::audio::AudioDevice.
//
//   std::unique_ptr<engine::audio::AudioDevice> audio = engine::platform::openSdlAudio();
//   // audio->backendName() is "sdl_mixer", or "null" when no device could be opened.
//
// A missing sound card never stops the game: when the system's device cannot be opened the
// mixer is opened again on SDL's fallback driver ("dummy": mixes and discards), and when
// that fails too the device is the silent null back-end. SDL_AUDIODRIVER=disk with
// SDL_DISKAUDIOFILE=<path> writes the mixed output to a file (raw samples in the opened
// format). Decodes WAV, Ogg Vorbis, FLAC and MP3 into the device's format at load time;
// clips loaded from files of streamBytes or more (the music) are instead read from their
// file while they play, one at a time: a second long clip playing at once is decoded whole
// for as long as it plays.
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

// Opens the sound device. Only one mixer device can be open at a time: a second call while
// one is alive returns a null-back-end device. Main thread only; the SDL audio subsystem is
// initialised here and released when the device is destroyed (other SDL subsystems are
// left alone).
std::unique_ptr<audio::AudioDevice> openSdlAudio(const SdlAudioConfig& config = {});

} // namespace engine::platform
