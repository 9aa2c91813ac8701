// Reading a whole file from outside with a bound: the text of a script, a picture, a data
// file. Never blocks on what is not a file, never reads without limit, never throws.
//
//   std::string text, error;
//   if (!engine::readBoundedFile(path, 1 << 20, engine::FileKinds::RegularOrPipe, text, error))
//       log::error("{}: {}", path.string(), error);   // "is a directory", "is larger than 1 MB"
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

enum class FileKinds {
    Regular,       // regular files only
    RegularOrPipe, // also pipes and FIFOs (`--script <(...)`); read until their writer closes
};

// Reads all of `path` into `text`. False with `error` (one phrase, without the path) when it
// is missing, a directory, a device or socket (or a pipe where only files are taken), larger
// than `maxBytes`, or a read fails (an I/O error, /proc/self/mem); `text` is then empty.
bool readBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes, FileKinds kinds,
                     std::string& text, std::string& error);

// "1 MB", "64 KB", "512 bytes": a size limit as a message shows it.
std::string byteSizeText(std::uintmax_t bytes);

} // namespace engine
