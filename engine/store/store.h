// The persistent key-value store: integers, floats and strings by key, kept between runs.
//
//   auto opened = engine::KeyValueStore::open(dataDir);      // dataDir/store.db
//   if (!opened) { engine::log::error("{}", opened.error); ... }
//   opened.store->setInt("Gold", 500);                       // durable when it returns
//   int gold = opened.store->getInt("Gold");                 // 0 when absent
//
// Contract
// - Keys are stored exactly as given: case-sensitive, any bytes (quotes, unicode, the empty
//   key). Each key holds one value of one type; writing another type replaces it.
// - Reads never fail: an absent key, or a key holding another type, yields the reader's
//   default (0, 0.0f, "" or the explicit default passed in).
// - Every write is its own transaction and is on disk when the call returns (the database
//   runs in WAL mode with synchronous=FULL, so the log is fsynced at each commit). A process
//   killed at any instant leaves each key with its old or its new value. Writes return false
//   (and log an error) when the store refuses them; nothing is retried.
// - A store.db that is not a database, is corrupt or cannot be read is renamed
//   store.db.broken-<UTC timestamp>, reported once with a warning, and a fresh store is
//   started. A store locked by another process is not touched: open() fails instead.
// - Use from one thread at a time (the game uses it from the main thread). Several processes
//   may open the same file (the game and the `aerolane store` command); a writer waits up
//   to 2 s for another's transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class KeyValueStore;
KeyValueStore& prefs();
namespace detail {
struct StoreDb;  // the SQLite connection and its statements (store.cpp)
}

enum class StoreType { Int, Float, String };

// "int", "float", "string".
const char* storeTypeName(StoreType type);

// One stored entry, as listed by KeyValueStore::entries() and written by replaceAll().
struct StoreEntry {
    std::string key;
    StoreType type = StoreType::Int;
    std::int32_t intValue = 0;  // when type == Int
    float floatValue = 0;       // when type == Float
    std::string stringValue;    // when type == String
    bool operator==(const StoreEntry&) const = default;
};

// An open store, or one line saying why there is none.
struct StoreOpenResult {
    std::unique_ptr<KeyValueStore> store;
    std::string error;
    // Where a broken store.db was moved before a fresh one was started; empty otherwise.
    std::filesystem::path setAside;
    explicit operator bool() const { return store != nullptr; }
};

class KeyValueStore {
public:
    // File name of the database inside the data directory.
    static constexpr const char* kFileName = "store.db";

    // Opens (or creates) dataDir/store.db; creates dataDir when missing. A broken file is
    // set aside and replaced by a fresh store (see the contract above).
    static StoreOpenResult open(const std::filesystem::path& dataDir);
    // A store that lives in memory only (tests, the default prefs()). Same semantics, no file.
    static StoreOpenResult openInMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Integers have int32 range.
    bool setInt(std::string_view key, std::int32_t value);
    // Non-finite values (NaN, infinities) are refused: false, the old value stays.
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    std::int32_t getInt(std::string_view key) const { return getInt(key, 0); }
    std::int32_t getInt(std::string_view key, std::int32_t defaultValue) const;
    float getFloat(std::string_view key) const { return getFloat(key, 0.0f); }
    float getFloat(std::string_view key, float defaultValue) const;
    std::string getString(std::string_view key) const { return getString(key, {}); }
    std::string getString(std::string_view key, std::string_view defaultValue) const;

    // True when the key holds a value of any type.
    bool hasKey(std::string_view key) const;
    // True when the key existed and was removed.
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // The entry under `key` with its type; nullopt when absent.
    std::optional<StoreEntry> entry(std::string_view key) const;
    // Every entry, ordered by key (bytewise).
    std::vector<StoreEntry> entries() const;
    // Replaces the whole content by `entries` in one transaction (all or nothing). Keys must
    // be distinct and floats finite; false and nothing changed otherwise.
    bool replaceAll(const std::vector<StoreEntry>& entries);

    // The database file; empty for an in-memory store.
    const std::filesystem::path& path() const { return mPath; }

private:
    explicit KeyValueStore(std::unique_ptr<detail::StoreDb> db, std::filesystem::path path);
    // A store without a database: reads yield defaults, writes fail. prefs() falls back to it
    // when even an in-memory database cannot be opened.
    static std::unique_ptr<KeyValueStore> unavailable();
    friend KeyValueStore& prefs();

    std::unique_ptr<detail::StoreDb> mDb;
    std::filesystem::path mPath;
};

// The `aerolane store ...` command. `args` are the words after "store" (a leading "store"
// word is skipped too):
//   list                              every entry: type, key and value (JSON-quoted text)
//   get KEY                           the value as stored (strings raw, then a newline)
//   set int|float|string KEY VALUE
//   delete KEY
//   export FILE                       the whole store as one JSON file (versioned)
//   import FILE                       replaces the whole store by such a file; the file is
//                                     checked entirely first and a bad one changes nothing
// Returns 0 on success, 1 when the key is not found or the operation failed (message on
// `err`), 2 for a usage error (one line on `err`). Opens dataDir/store.db for the call.
int runStoreCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err);
// The same on a store that is already open (tests, a running game's console).
int runStoreCommand(const std::vector<std::string>& args, KeyValueStore& store, std::ostream& out,
                    std::ostream& err);

}  // namespace engine
