#include <engine/core/bounded_read.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine {

std::string byteSizeText(std::uintmax_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool readBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes, FileKinds kinds,
                     std::string& text, std::string& error) {
    text.clear();
    auto failed = [&](const std::string& why) {
        error = why;
        text.clear();
        return false;
    };
    auto errnoText = [] { return std::error_code(errno, std::generic_category()).message(); };
    // Opened without waiting (a device, or a FIFO where only files are taken, must not hang
    // the open), except a FIFO that may be read: that waits for its writer, as a shell does.
    struct stat before {};
    bool waitForWriter =
        kinds == FileKinds::RegularOrPipe && ::stat(path.c_str(), &before) == 0 && S_ISFIFO(before.st_mode);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (waitForWriter ? 0 : O_NONBLOCK));
    if (fd < 0) return failed("cannot be read: " + errnoText());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed("cannot be read: " + errnoText());
    bool pipe = S_ISFIFO(st.st_mode);
    if (S_ISDIR(st.st_mode)) return failed("is a directory");
    if (pipe && kinds == FileKinds::Regular) return failed("is a pipe, not a file");
    if (!S_ISREG(st.st_mode) && !pipe) return failed("is not a file (a device or socket)");
    if (S_ISREG(st.st_mode) && std::uintmax_t(st.st_size) > maxBytes)
        return failed("is larger than " + byteSizeText(maxBytes));
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Files whose size says nothing (/proc, pipes) are held to the limit as they are read.
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot be read: " + errnoText());
        if (n == 0) break;
        if (text.size() + size_t(n) > maxBytes) return failed("is larger than " + byteSizeText(maxBytes));
        text.append(block, size_t(n));
    }
    return true;
}

} // namespace engine
