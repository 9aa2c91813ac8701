/*
 * Writes 16-bit WAV files and reads WAV and Ogg Vorbis headers straight from a byte span. For WAV,
 * parseWav checks the chunks and leaves a WavLayout that points into the caller's bytes; decodeWav
 * converts samples from it, while probeClip only works out the length. Numbers are read and
 * written byte by byte in little-endian order, so the host's byte order and alignment don't
 * matter. A failure fills the optional error text and reaches the caller as nullopt.
 */
#include <engine/audio/pcm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::audio {
namespace {

// Writes the low 16 bits, low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t((v >> 8) & 0xff));
}
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    putU16(out, v & 0xffff);
    putU16(out, v >> 16);
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(tag[i]));
}

// Returns 32 bits so that readU32 can shift the upper half by 16 without overflow.
std::uint32_t readU16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}
std::uint32_t readU32(const std::uint8_t* p) {
    return readU16(p) | (readU16(p + 2) << 16);
}
std::uint64_t readU64(const std::uint8_t* p) {
    return std::uint64_t(readU32(p)) | (std::uint64_t(readU32(p + 4)) << 32);
}

// Always returns false, so a parser can report and leave in one statement. The error pointer may
// be null.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xfffe;

// The data pointer borrows from the parsed bytes and is valid only as long as they are. It stays
// null until a data chunk is found.
struct WavLayout {
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
};

// Walks the RIFF chunks; a data chunk that claims more than the file holds is cut to what
// is there (files written by interrupted recorders are common and still playable).
bool parseWav(std::span<const std::uint8_t> bytes, WavLayout& out, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail(error, "not a RIFF/WAVE file");
    bool haveFormat = false;
    std::size_t pos = 12;
    // Fewer than 8 bytes can't hold a chunk header, so stray bytes at the end just finish the
    // walk.
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + pos;
        std::size_t size = readU32(chunk + 4);
        std::size_t body = pos + 8;
        std::size_t available = bytes.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the claimed size and the bytes really present must cover the 16 bytes read
            // below.
            if (size < 16 || available < 16) return fail(error, "WAV format chunk is too short");
            const std::uint8_t* f = bytes.data() + body;
            out.format = std::uint16_t(readU16(f));
            out.channels = std::uint16_t(readU16(f + 2));
            out.sampleRate = readU32(f + 4);
            out.bitsPerSample = std::uint16_t(readU16(f + 14));
            if (out.format == kFormatExtensible) {
                if (size < 40 || available < 40)
                    return fail(error, "WAV extensible format chunk is too short");
                out.format = std::uint16_t(readU16(f + 24)); // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return fail(error, "WAV data chunk comes before its format chunk");
            out.data = bytes.data() + body;
            out.dataSize = std::min(size, available);
            break;
        }
        // Chunks are padded to an even length: a 5-byte chunk at 12 has its body at 20, and the
        // next chunk starts at 26.
        pos = body + size + (size & 1);
    }
    if (!haveFormat) return fail(error, "WAV file has no format chunk");
    if (!out.data) return fail(error, "WAV file has no data chunk");
    // decodeWav and probeClip divide by the channel count, so zero must not get past here.
    if (out.channels == 0 || out.sampleRate == 0)
        return fail(error, "WAV file has zero channels or sample rate");
    // These depths are all whole bytes, which keeps bitsPerSample / 8 at 1 or more for the
    // callers' divisions.
    bool supported = (out.format == kFormatPcm && (out.bitsPerSample == 8 || out.bitsPerSample == 16 ||
                                                   out.bitsPerSample == 24 || out.bitsPerSample == 32)) ||
                     (out.format == kFormatFloat && out.bitsPerSample == 32);
    if (!supported)
        return fail(error, "unsupported WAV encoding (format " + std::to_string(out.format) + ", " +
                               std::to_string(out.bitsPerSample) + " bits)");
    return true;
}

bool probeOgg(std::span<const std::uint8_t> bytes, ClipFormat& out, std::string* error) {
    // First page: 27-byte header, segment table, then the Vorbis identification packet.
    if (bytes.size() < 28) return fail(error, "Ogg file is too short");
    std::size_t segments = bytes[26];
    // The segment table has one byte per segment. With one segment the packet starts at 28; the 16
    // bytes needed from there end with the sample rate.
    std::size_t packet = 27 + segments;
    if (bytes.size() < packet + 16) return fail(error, "Ogg file is too short");
    const std::uint8_t* id = bytes.data() + packet;
    if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return fail(error, "Ogg stream is not Vorbis");
    out.channels = id[11];
    // A rate above the int range turns negative and is refused by the check below.
    out.sampleRate = int(readU32(id + 12));
    if (out.channels == 0 || out.sampleRate <= 0)
        return fail(error, "Vorbis header has zero channels or rate");
    // The last page's granule position is the stream's length in frames.
    for (std::size_t pos = bytes.size() - 3; pos-- > 0;) {
        // The search runs backwards from size - 4, the last place the tag fits, so the first
        // usable page it meets is the last one. The granule position takes 8 bytes from offset 6,
        // hence the 14.
        if (std::memcmp(bytes.data() + pos, "OggS", 4) == 0 && pos + 14 <= bytes.size()) {
            std::uint64_t granule = readU64(bytes.data() + pos + 6);
            if (granule == ~std::uint64_t(0)) continue; // page with no finished packet
            out.frames = granule;
            return true;
        }
    }
    return fail(error, "Ogg file has no page with a granule position");
}

} // namespace

std::vector<std::uint8_t> encodeWav(const Pcm& pcm) {
    // At least one channel goes into the header, since parseWav refuses zero.
    std::uint32_t channels = std::uint32_t(std::max(pcm.channels, 1));
    std::uint32_t dataBytes = std::uint32_t(pcm.samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 100 mono samples give 200 data bytes, a size
    // of 236 and a file of 244 bytes.
    putU32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, kFormatPcm);
    putU16(out, channels);
    putU32(out, std::uint32_t(pcm.sampleRate));
    // Bytes per second, then bytes per frame: 44100 Hz mono gives 88200 and 2.
    putU32(out, std::uint32_t(pcm.sampleRate) * channels * 2);
    putU16(out, channels * 2);
    putU16(out, 16);
    putTag(out, "data");
    putU32(out, dataBytes);
    for (std::int16_t s : pcm.samples)
        putU16(out, std::uint16_t(s));
    return out;
}

std::optional<Pcm> decodeWav(std::span<const std::uint8_t> bytes, std::string* error) {
    WavLayout w;
    if (!parseWav(bytes, w, error)) return std::nullopt;
    std::size_t bytesPerSample = w.bitsPerSample / 8;
    std::size_t count = w.dataSize / bytesPerSample;
    // Drops an incomplete last frame: 11 bytes of 16-bit stereo hold 5 whole samples, of which 4
    // are kept as two frames.
    count -= count % w.channels;
    Pcm pcm;
    pcm.sampleRate = int(w.sampleRate);
    pcm.channels = w.channels;
    pcm.samples.resize(count);
    const std::uint8_t* p = w.data;
    for (std::size_t i = 0; i < count; ++i, p += bytesPerSample) {
        std::int32_t v = 0;
        switch (w.bitsPerSample) {
        case 8:
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768 and 255 becomes
            // 32512.
            v = (std::int32_t(p[0]) - 128) << 8;
            break;
        case 16:
            v = std::int16_t(readU16(p));
            break;
        case 24: {
            std::uint32_t u = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
            // Moving the 24 bits to the top puts their sign bit in place; the shift back then
            // extends it and keeps the upper 16 bits. 0xff0000 becomes -256.
            v = std::int32_t(u << 8) >> 16;
            break;
        }
        case 32:
            if (w.format == kFormatFloat) {
                float f;
                std::uint32_t bits = readU32(p);
                std::memcpy(&f, &bits, 4);
                // clamp lets NaN through and lround has no defined result for it, so NaN and
                // infinities become silence.
                if (!std::isfinite(f)) f = 0;
                // Full scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767.
                v = std::int32_t(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
            } else {
                v = std::int32_t(readU32(p)) >> 16;
            }
            break;
        }
        pcm.samples[i] = std::int16_t(std::clamp(v, -32768, 32767));
    }
    return pcm;
}

// The first four bytes choose the parser; no file name is involved.
std::optional<ClipFormat> probeClip(std::span<const std::uint8_t> bytes, std::string* error) {
    ClipFormat format;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        if (!probeOgg(bytes, format, error)) return std::nullopt;
        return format;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        WavLayout w;
        if (!parseWav(bytes, w, error)) return std::nullopt;
        format.sampleRate = int(w.sampleRate);
        format.channels = w.channels;
        // The division drops an incomplete last frame just as decodeWav does: 11 bytes of 16-bit
        // stereo give 2 frames.
        format.frames = w.dataSize / (std::size_t(w.bitsPerSample / 8) * w.channels);
        return format;
    }
    fail(error, "unknown sound format (expected WAV or Ogg Vorbis)");
    return std::nullopt;
}

} // namespace engine::audio
