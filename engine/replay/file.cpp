// Recording files (layout at the top of replay.h) and the state hash.
#include <engine/replay/replay.h>
#include <engine/scene/object.h>
#include <engine/scene/world.h>

#include <fmt/format.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace engine::replay {

namespace {

// Sixteen characters with no terminating zero, so sizeof is exactly the number of bytes written
// and compared.
constexpr char kMagic[16] = {'A', 'E', 'R', 'O', 'L', 'A', 'N', 'E', '-', 'R', 'E', 'P', 'L', 'A', 'Y', '\n'};

// Shifting writes the lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i))));
}
// Does not check bounds; callers make sure four bytes remain at `at`. The uint8_t cast stops bytes
// of 0x80 and above from sign-extending into the higher ones.
uint32_t getU32(std::string_view in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(in[at + size_t(i)])) << (8 * i);
    return v;
}

// A part of the payload: its length (4 bytes) and bytes.
void putPart(std::string& out, const std::string& part) {
    putU32(out, uint32_t(part.size()));
    out += part;
}
// `at` must not be past the end on entry, or the subtraction wraps. Comparing with what is left,
// rather than adding `n` to `at`, avoids overflow from a huge length. After a failure `at` may
// already have moved past the length field.
bool getPart(std::string_view in, size_t& at, std::string& out) {
    if (in.size() - at < 4) return false;
    size_t n = getU32(in, at);
    at += 4;
    if (in.size() - at < n) return false;
    out.assign(in.substr(at, n));
    at += n;
    return true;
}

} // namespace

// Writes the magic, three 32-bit fields (format, unpacked size, packed size), the compressed
// payload and a CRC. The CRC covers the compressed bytes only, not the header. unpackRecording
// depends on this exact order.
std::string packRecording(const Recording& r) {
    std::string payload;
    putPart(payload, r.meta);
    putPart(payload, r.tape);
    putPart(payload, r.result);
    // compress2 takes the buffer's capacity in packedSize and replaces it with the length used,
    // hence the worst-case allocation and the resize afterwards.
    uLongf packedSize = compressBound(uLong(payload.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(payload.data()), uLong(payload.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    std::string out(kMagic, sizeof kMagic);
    putU32(out, kFormat);
    putU32(out, uint32_t(payload.size()));
    putU32(out, uint32_t(packed.size()));
    out += packed;
    putU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(packed.data()), uInt(packed.size()))));
    return out;
}

// Checks go from cheap to costly, and each has its own message. `out` is assigned only after all
// have passed, so a failure leaves it as it was.
bool unpackRecording(std::string_view bytes, Recording& out, std::string& error) {
    // 16 bytes of magic and three 4-byte fields make 28; the checksum adds 4 after the data.
    constexpr size_t kHeader = sizeof kMagic + 12;
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a replay (it does not start as one)";
        return false;
    }
    if (bytes.size() < kHeader + 4) {
        error = "cut short (the header is incomplete)";
        return false;
    }
    uint32_t format = getU32(bytes, sizeof kMagic);
    if (format != kFormat) {
        error = fmt::format("replay format {} (this program reads format {})", format, kFormat);
        return false;
    }
    size_t rawSize = getU32(bytes, sizeof kMagic + 4), packedSize = getU32(bytes, sizeof kMagic + 8);
    // The claimed size comes from the file, so it is limited before the payload buffer is
    // allocated from it.
    if (rawSize > kMaxDataBytes) {
        error =
            fmt::format("it would unpack to {} bytes, over the {} a replay may hold", rawSize, kMaxDataBytes);
        return false;
    }
    // The size must match exactly: 100 packed bytes need a file of 28 + 100 + 4 = 132. Later reads
    // at fixed offsets rely on this.
    if (bytes.size() != kHeader + packedSize + 4) {
        error = bytes.size() < kHeader + packedSize + 4 ? "cut short (its data ends early)"
                                                        : "damaged (bytes after its end)";
        return false;
    }
    std::string_view packed = bytes.substr(kHeader, packedSize);
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(packed.data()), uInt(packed.size())));
    if (crc != getU32(bytes, kHeader + packedSize)) {
        error = "damaged (its checksum does not match)";
        return false;
    }
    std::string payload(rawSize, '\0');
    // Capacity going in, bytes produced coming out. Data that unpacks to more than rawSize makes
    // uncompress fail, and less is caught by comparing `got`.
    uLongf got = uLongf(rawSize);
    if (uncompress(reinterpret_cast<Bytef*>(payload.data()), &got,
                   reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) != Z_OK ||
        got != rawSize) {
        error = "damaged (its data does not unpack)";
        return false;
    }
    size_t at = 0;
    Recording r;
    // The three parts must be read in the order packRecording wrote them and use up the payload.
    // Three empty parts still take 12 bytes of lengths.
    if (!getPart(payload, at, r.meta) || !getPart(payload, at, r.tape) || !getPart(payload, at, r.result) ||
        at != payload.size()) {
        error = "damaged (its parts do not add up)";
        return false;
    }
    out = std::move(r);
    return true;
}

// Writes a temporary file and renames it over the target, so a failed write leaves an existing
// recording in place.
bool writeRecording(const std::filesystem::path& path, const Recording& recording, std::string& error) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = fmt::format("{}: cannot make its folder: {}", path.string(), ec.message());
        return false;
    }
    std::string bytes = packRecording(recording);
    // The temporary file sits beside the target because a rename cannot cross file systems. The
    // process id keeps two processes from sharing one name.
    std::filesystem::path tmp = path;
    tmp += fmt::format(".tmp-{}", ::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Pushes buffered bytes out so that a failed write shows in the stream state tested next.
        // The enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            error = fmt::format("{}: cannot be written", path.string());
            out.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // The message must be formatted before the cleanup below, which reuses `ec`.
        error = fmt::format("{}: cannot be written: {}", path.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

// Adds the path to every error, including those from unpackRecording, which knows only the bytes.
bool readRecording(const std::filesystem::path& path, Recording& out, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = fmt::format("{}: {}", path.string(),
                            std::filesystem::exists(path, ec) ? "not a file" : "no such file");
        return false;
    }
    // The size is checked before the contents are read into memory.
    uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        error = ec ? fmt::format("{}: cannot be read: {}", path.string(), ec.message())
                   : fmt::format("{}: {} bytes, over the {} a replay may have", path.string(), size,
                                 kMaxFileBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        error = fmt::format("{}: cannot be read", path.string());
        return false;
    }
    std::string why;
    if (!unpackRecording(bytes, out, why)) {
        error = fmt::format("{}: {}", path.string(), why);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Packing helpers

std::string deflateBytes(std::string_view bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

// For a bare zlib stream whose unpacked size is not stored. It grows the result by up to 16 KiB a
// round and sets `out` only on success.
bool inflateBytes(std::string_view packed, size_t maxBytes, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    std::string result;
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        result.append(buf, sizeof buf - z.avail_out);
        // Tested after appending, so the result can pass the limit by at most one buffer before it
        // is rejected. This also overrides a stream that has just ended normally.
        if (result.size() > maxBytes) rc = Z_DATA_ERROR;
        // Room left in the buffer means inflate had nothing more to give. A full buffer may mean
        // output is still pending, so the loop goes round again even without input.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR; // input ended early
    }
    inflateEnd(&z);
    // Bytes left after the end of the stream count as failure too.
    if (rc != Z_STREAM_END || z.avail_in != 0) return false;
    out = std::move(result);
    return true;
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Each group of three bytes becomes four characters, with '=' in place of missing bytes. "Ma"
// gives n = 0x4D6100, whose six-bit groups 19, 22, 4 give "TWE=".
std::string toBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
        out.push_back(kBase64[(n >> 18) & 63]);
        out.push_back(kBase64[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kBase64[n & 63] : '=');
    }
    return out;
}

// Strict decoding: no whitespace or missing padding is accepted. Empty text succeeds with empty
// output, and a failure leaves `out` untouched.
bool fromBase64(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    std::string result;
    result.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t n = 0;
        int pad = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            // strchr would match a zero byte to the table's terminator and yield the value 64, so
            // zero is excluded first.
            const char* at = c ? std::strchr(kBase64, c) : nullptr;
            bool last = i + 4 == text.size();
            // Padding is allowed only in the last two places of the final group, and in the third
            // only if the fourth is '=' too.
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++pad;
                n <<= 6;
                continue;
            }
            // The pad test rejects a normal character after '='.
            if (!at || pad > 0) return false;
            n = (n << 6) | uint32_t(at - kBase64);
        }
        // Padding shifted in zero bits, so the bytes keep their places: "TWE=" gives 0x4D6100 with
        // pad 1, and only 4D and 61 are written.
        result.push_back(char(n >> 16));
        if (pad < 2) result.push_back(char((n >> 8) & 0xff));
        if (pad < 1) result.push_back(char(n & 0xff));
    }
    out = std::move(result);
    return true;
}

// ---------------------------------------------------------------------------------------
// State hash

void StateHash::add(const void* data, size_t bytes) {
    // FNV-1a: xor the byte in, then multiply by the 64-bit prime. The value carries over between
    // calls, so the order of additions matters.
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        mValue ^= p[i];
        mValue *= 1099511628211ull;
    }
}
void StateHash::add(float v) {
    // Hashes the exact bits, so 0.0 and -0.0 differ although they compare equal.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    add(&bits, 4);
}
void StateHash::add(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    add(&bits, 8);
}
void StateHash::add(int64_t v) {
    add(&v, 8);
}
void StateHash::add(uint64_t v) {
    add(&v, 8);
}
void StateHash::add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
}
void StateHash::add(Quat q) {
    add(q.x);
    add(q.y);
    add(q.z);
    add(q.w);
}
void StateHash::add(std::string_view text) {
    // The length goes first so that "ab" then "c" does not feed the same bytes as "a" then "bc".
    add(uint64_t(text.size()));
    add(text.data(), text.size());
}
std::string StateHash::hex() const {
    // Zero-padded to 16 digits, so equal hashes always give equal strings.
    return fmt::format("{:016x}", mValue);
}

// Walks each tree parent first, children in index order, so the result depends on the order of
// roots and siblings. `skip` may be empty.
void hashScene(World& world, StateHash& hash, const std::function<bool(const GameObject&)>& skip) {
    auto walk = [&](auto& self, GameObject& o) -> void {
        // Skipping an object leaves out its whole subtree.
        if (skip && skip(o)) return;
        hash.add(o.name());
        // Inactive objects are hashed as well, with their state, rather than passed over.
        hash.add(o.activeSelf());
        hash.add(o.transform().position());
        hash.add(o.transform().rotation());
        for (size_t i = 0; i < o.childCount(); ++i)
            self(self, *o.child(i));
    };
    // Persistence is tested on roots only; everything below a root that passes is subject to
    // `skip` alone.
    for (GameObject* root : world.rootObjects())
        if (!root->isPersistent()) walk(walk, *root);
}

} // namespace engine::replay
