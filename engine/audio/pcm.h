// Raw sample buffers and the WAV container: what the sound generator writes, what the
// null back-end reads to learn a clip's length, and what tests inspect.
//
//   engine::audio::Pcm pcm{44100, 1, samples};
//   std::vector<std::uint8_t> bytes = engine::audio::encodeWav(pcm);
//   std::string error;
//   std::optional<engine::audio::Pcm> back = engine::audio::decodeWav(bytes, &error);
//
// Everything here is pure: no device, no files, no logging.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

// Interleaved signed 16-bit samples. sampleRate in Hz (typically 44100), channels 1 or 2.
struct Pcm {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

// Length and layout of an encoded clip, read from its headers without decoding it.
struct ClipFormat {
    int sampleRate = 0;
    int channels = 0;
    std::uint64_t frames = 0;
    double seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
};

// A canonical 44-byte-header PCM WAV file (format 1, 16 bits) holding pcm.
std::vector<std::uint8_t> encodeWav(const Pcm& pcm);

// Reads a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits, 32-bit float, plain or
// extensible headers; any number of channels is accepted, samples come back as 16-bit.
// Returns nullopt and a one-line reason in *error (when given) for anything else.
std::optional<Pcm> decodeWav(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// The layout and length of a WAV or Ogg Vorbis file from its headers alone (an Ogg file's
// length comes from the granule position of its last page). nullopt and a reason in
// *error when the bytes are neither or are damaged.
std::optional<ClipFormat> probeClip(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

} // namespace engine::audio
