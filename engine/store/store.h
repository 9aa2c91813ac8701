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
// - Every write is its own transaction and is on disk when the call returns true (the
//   database runs in WAL mode with synchronous=FULL, so the log is fsynced at each commit). A
//   process killed at any instant leaves each key with its old or its new value. Changes
//   waiting in memory (below) are written in the same transaction as the next write, so a
//   later change never reaches the disk before an earlier one. (The web build keeps a
//   rollback journal in the browser's memory file system, which the web platform copies to
//   IndexedDB after each commit: engine/platform/web/web.h.)
// - A small disk: when a write finds the disk full, the write-ahead log is copied into the
//   database and truncated, and the write tried once more; the store saves on any volume
//   with room for the data, its 32 KB shared-memory index and one transaction's log. Closing
//   the store truncates the log too.
// - Only real corruption sets a file aside: a store.db that SQLite calls corrupt or not a
//   database, or that fails the integrity check, is renamed store.db.broken-<UTC timestamp>,
//   reported once with a warning, and a fresh store is started. The integrity check runs at
//   open for stores up to kQuickCheckLimit bytes; bigger ones rely on SQLite's own checks.
// - Any other failure (full disk, I/O error, read-only folder or mount, no permission, a
//   lock held by another process) leaves the file untouched. open() then falls back to a
//   read-only connection when it can: the progress on disk is read, and writes are "unsaved".
//   A read-only open leaves only side files (store.db-wal, -shm) that their owner can write,
//   so saving works again once store.db is fixed. Side files an earlier run left unwritable
//   are made writable when they are the user's; another user's make the store read-only, and
//   the reason names the file and what to fix.
// - An unsaved write returns false (it is not on disk) but is kept in memory: reads see it,
//   and it is written when saving works again (retried at the next write, at most every
//   kRetrySeconds, or by retryUnsaved()). The first time saving fails in a run, the handler
//   set with onUnsaved() gets one line saying why (without a handler, the log gets it). A
//   store opened read-only says why in StoreOpenResult::readOnlyReason only: the caller
//   tells the player, once.
// - A change of several keys (a purchase paying coins and unlocking an item) is made all or
//   nothing with a StoreBatch: its writes are kept in memory (reads see them) and written in
//   one transaction when the batch ends. A process killed at any instant leaves either all
//   of them or none on disk.
// - Keys and string values are UTF-8; other bytes are refused (they could not be exported).
// - Use from one thread at a time (the game uses it from the main thread). Several processes
//   may open the same file (the game and the `aerolane store` command); a writer waits up
//   to 2 s for another's transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class KeyValueStore;
class StoreBatch;
KeyValueStore& prefs();
namespace detail {
struct StoreDb; // the SQLite connection and its statements (store.cpp)
}

enum class StoreType { Int, Float, String };

// "int", "float", "string".
const char* storeTypeName(StoreType type);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(std::string_view text);

// One stored entry, as listed by KeyValueStore::entries() and written by replaceAll().
struct StoreEntry {
    std::string key;
    StoreType type = StoreType::Int;
    std::int32_t intValue = 0; // when type == Int
    float floatValue = 0;      // when type == Float
    std::string stringValue;   // when type == String
    bool operator==(const StoreEntry&) const = default;
};

// An open store, or one line saying why there is none.
struct StoreOpenResult {
    std::unique_ptr<KeyValueStore> store;
    std::string error;
    // Where a broken store.db was moved before a fresh one was started; empty otherwise.
    std::filesystem::path setAside;
    // Why the store was opened read-only (one line); empty when it is writable.
    std::string readOnlyReason;
    explicit operator bool() const { return store != nullptr; }
};

class KeyValueStore {
  public:
    // File name of the database inside the data directory.
    static constexpr const char* kFileName = "store.db";
    // Stores up to this size get the integrity check at every open (a few ms per MB).
    static constexpr std::uintmax_t kQuickCheckLimit = 4u << 20;
    // Unsaved writes are retried at most this often (and at every explicit retryUnsaved()).
    static constexpr double kRetrySeconds = 2.0;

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
    // be distinct and floats finite; false and nothing changed otherwise. Not inside a batch
    // (nor deleteAll).
    bool replaceAll(const std::vector<StoreEntry>& entries);

    // True while a StoreBatch is open on this store.
    bool inBatch() const { return mBatchDepth > 0; }

    // The database file; empty for an in-memory store.
    const std::filesystem::path& path() const { return mPath; }

    // Saving right now: the connection is writable and no write is waiting.
    bool saving() const;
    // Why writes are not reaching the disk (one line); empty while saving works.
    const std::string& unsavedReason() const { return mUnsavedReason; }
    // Number of keys changed in memory but not yet on disk.
    size_t unsavedCount() const { return mPending.size(); }
    // Tries to write what is waiting (reopening the file read-write when it was opened
    // read-only). True when nothing is left waiting.
    bool retryUnsaved();
    // retryUnsaved() when the last try is kRetrySeconds old (cheap to call every frame).
    bool retryUnsavedIfDue();
    // Called once per run, with the reason, the first time a write cannot be saved.
    void onUnsaved(std::function<void(const std::string& reason)> handler) {
        mOnUnsaved = std::move(handler);
    }

  private:
    friend class StoreBatch;
    explicit KeyValueStore(std::unique_ptr<detail::StoreDb> db, std::filesystem::path path);
    // The end of the outermost batch writes what it kept; see StoreBatch::commit.
    bool endBatch();
    // A change kept in memory until it can be written: a value, or a deletion.
    struct Pending {
        bool erase = false;
        StoreEntry entry;
    };
    // Writes `p` (a value or a deletion of `key`); on a failure that is not the data's fault
    // keeps it pending. False when it is not on disk.
    bool write(const std::string& key, Pending p);
    // Writes every pending change in one transaction (after a truncating checkpoint when the
    // disk is full). SQLITE_OK when none is left waiting, else the failure's code and
    // nothing was written. Changes refused for their own data are dropped (mDropped).
    int writePending();
    int writePendingOnce();
    void noteUnsaved(const std::string& reason);
    const Pending* pending(std::string_view key) const;
    // A store without a database: reads yield defaults, writes fail. prefs() falls back to it
    // when even an in-memory database cannot be opened.
    static std::unique_ptr<KeyValueStore> unavailable();
    friend KeyValueStore& prefs();

    std::unique_ptr<detail::StoreDb> mDb;
    std::filesystem::path mPath;
    std::map<std::string, Pending, std::less<>> mPending;
    std::set<std::string, std::less<>> mDropped; // keys the last writePending() refused
    std::string mUnsavedReason;
    bool mToldUnsaved = false;
    double mLastRetry = -1e9; // seconds on the steady clock
    std::function<void(const std::string&)> mOnUnsaved;
    int mBatchDepth = 0;
};

// Makes the writes of one change all or nothing:
//
//   {
//       engine::StoreBatch batch(engine::prefs());
//       prefs().setInt("Gold", gold - price);   // kept in memory; reads see it
//       prefs().setInt("car3", 1);
//   }                                          // both written in one transaction
//
// While a batch is open, setInt/setFloat/setString/deleteKey keep the change in memory and
// return true when it was accepted (false only for a value that is refused outright, such
// as a NaN or text that is not UTF-8); commit() (or the end of the scope) writes them all in
// one transaction with whatever waited from before. When that cannot reach the disk (a full
// disk, a read-only store), the changes wait together as unsaved writes and are written
// together later: never a part of them. Batches nest; only the outermost one writes.
// Scoped to one function call on the thread that uses the store: no frame or routine wait
// may pass while it is open.
class StoreBatch {
  public:
    explicit StoreBatch(KeyValueStore& store) : mStore(&store) { ++store.mBatchDepth; }
    ~StoreBatch() { commit(); }
    StoreBatch(const StoreBatch&) = delete;
    StoreBatch& operator=(const StoreBatch&) = delete;
    // Ends the batch: true when its changes are on disk (or, for an inner batch, handed to
    // the outer one). Later calls return the first answer.
    bool commit();

  private:
    KeyValueStore* mStore;
    bool mDone = false;
    bool mSaved = false;
};

// What the `store` command knows about one key beyond "a value" (the game's save record):
// the one type the key may hold, a one-line summary for `list`, a readable form for `get`,
// and a check of its text that `set string` and `import` run (an import with one refused
// text changes nothing). Each may be empty.
struct StoreValueFormat {
    std::function<std::string(const std::string& text)> summary;
    std::function<std::string(const std::string& text)> pretty;
    std::function<bool(const std::string& text, std::string& why)> validate;
    std::optional<StoreType> type; // `set` and `import` refuse any other type for the key
};
void setStoreValueFormat(const std::string& key, StoreValueFormat format);

// Import files larger than this are refused before they are read.
inline constexpr std::uintmax_t kMaxStoreImportBytes = 16u << 20;

// The `aerolane store ...` command. `args` are the words after "store" (a leading "store"
// word is skipped too):
//   list                              every entry: type, key and value (JSON-quoted text, or
//                                     the key's summary when it has a StoreValueFormat)
//   get KEY                           the value as stored (strings raw, or the key's readable
//                                     form, then a newline)
//   set int|float|string KEY VALUE   (keys and text must be UTF-8; a key with a
//                                     StoreValueFormat takes only its type and texts that
//                                     pass its check)
//   delete KEY
//   export FILE                       the whole store as one JSON file (versioned); "-" is
//                                     standard output, a device or FIFO is written in place,
//                                     a symlink is followed (the link stays), a file is
//                                     replaced whole (never left half written)
//   import FILE                       replaces the whole store by such a file; the file is
//                                     checked entirely first (size, nesting, UTF-8, each
//                                     key's StoreValueFormat) and a bad one changes nothing
// Returns 0 on success, 1 when the key is not found or the operation failed (message on
// `err`), 2 for a usage error (one line on `err`). Opens dataDir/store.db for the call.
int runStoreCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err);
// The same on a store that is already open (tests, a running game's console).
int runStoreCommand(const std::vector<std::string>& args, KeyValueStore& store, std::ostream& out,
                    std::ostream& err);

} // namespace engine
