/*
 * Shared helpers for store tests: a scratch directory that lives as long as its object, whole-file
 * reads and writes in binary, and an opener that reports a failed open as a test failure. A store
 * opened inside the directory should be destroyed before the directory object, because that
 * object's destructor deletes the files.
 */
#pragma once

#include <engine/store/store.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh data directory, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-store-XXXXXX").string();
        // mkdtemp overwrites the trailing X characters in place, so pattern then holds the real
        // directory name.
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        mPath = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

  private:
    std::filesystem::path mPath;
};

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::unique_ptr<engine::KeyValueStore> openOrFail(const std::filesystem::path& dir) {
    engine::StoreOpenResult r = engine::KeyValueStore::open(dir);
    EXPECT_TRUE(r) << r.error;
    return std::move(r.store);
}
