// The key-value store on SQLite: one table kv(key, type, value), one prepared statement per
// operation, autocommit (one transaction) per write.
//
// Sections: statements and helpers / opening and setting aside / reads and writes.
#include <engine/store/store.h>

#include <engine/core/log.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>

namespace engine {

const char* storeTypeName(StoreType type) {
    switch (type) {
    case StoreType::Int: return "int";
    case StoreType::Float: return "float";
    case StoreType::String: return "string";
    }
    return "?";
}

namespace {

// ---- Statements and helpers ----------------------------------------------------------

constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID";

// A prepared statement that is reset and unbound when the scope that used it ends.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : mStmt(s) {}
    ~Use() {
        if (!mStmt) return;
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return mStmt; }

private:
    sqlite3_stmt* mStmt;
};

void bindText(sqlite3_stmt* s, int index, std::string_view text) {
    // SQLITE_TRANSIENT: SQLite copies the bytes, so the view may die before step().
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string(p, size_t(sqlite3_column_bytes(s, col))) : std::string();
}

bool parseTypeName(std::string_view name, StoreType& out) {
    if (name == "int") out = StoreType::Int;
    else if (name == "float") out = StoreType::Float;
    else if (name == "string") out = StoreType::String;
    else return false;
    return true;
}

// Floats are kept as the double nearest to their shortest decimal form, so 0.1f is stored
// (and exported) as 0.1 and still reads back as exactly 0.1f.
double floatToStored(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    if (ec == std::errc()) std::from_chars(buf, end, d);
    return d;
}

// Keys and values in log lines are cut short: they are outside input of any length.
std::string shown(std::string_view key) {
    constexpr size_t kMax = 80;
    return key.size() <= kMax ? std::string(key) : std::string(key.substr(0, kMax)) + "...";
}

int primaryCode(int code) { return code & 0xff; }

// Failures that say nothing about the file itself: another process holds a lock, memory or
// disk space ran out. Such a store is never set aside.
bool isTransient(int code) {
    switch (primaryCode(code)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT: return true;
    default: return false;
    }
}

// Makes a rename or a file creation in `dir` survive a power loss.
void syncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

// ---- Opening and setting aside -------------------------------------------------------

struct detail::StoreDb {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* list = nullptr;

    ~StoreDb() {
        for (sqlite3_stmt* s : {get, put, has, remove, removeAll, list}) sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
    int code() const { return db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM; }

    bool exec(const char* sql) { return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The single text a pragma answers, or "" when it failed.
    std::string pragma(const char* sql) {
        sqlite3_stmt* s = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = columnText(s, 0);
        sqlite3_finalize(s);
        return result;
    }

    bool prepare(const char* sql, sqlite3_stmt*& out) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) == SQLITE_OK;
    }

    bool prepareAll() {
        return prepare("SELECT type, value FROM kv WHERE key = ?1", get) &&
               prepare("INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", put) &&
               prepare("SELECT 1 FROM kv WHERE key = ?1", has) &&
               prepare("DELETE FROM kv WHERE key = ?1", remove) && prepare("DELETE FROM kv", removeAll) &&
               prepare("SELECT key, type, value FROM kv ORDER BY key", list);
    }
};

namespace {

struct Attempt {
    std::unique_ptr<detail::StoreDb> impl;
    std::string error;
    int code = SQLITE_OK;
};

// Opens the database at `file` (":memory:" for none) and checks that it is ours and whole.
Attempt tryOpen(const std::string& file, bool inMemory) {
    Attempt a;
    auto impl = std::make_unique<detail::StoreDb>();
    auto fail = [&](const char* what) {
        a.code = impl->code();
        if (a.code == SQLITE_OK) a.code = SQLITE_CORRUPT;
        a.error = std::string(what) + ": " + impl->message();
        return std::move(a);
    };
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
    if (sqlite3_open_v2(file.c_str(), &impl->db, flags, nullptr) != SQLITE_OK) return fail("cannot open");
    sqlite3_extended_result_codes(impl->db, 1);
    sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);
    if (!inMemory) {
        // FULL before switching to WAL, so the switch itself is synced too. In WAL mode FULL
        // fsyncs the log at every commit: a write is on disk when it returns, which NORMAL
        // (synced only at checkpoints) does not promise after a power loss.
        if (!impl->exec("PRAGMA synchronous=FULL")) return fail("cannot set synchronous mode");
        std::string mode = impl->pragma("PRAGMA journal_mode=WAL");
        if (mode != "wal") return fail("cannot switch to WAL mode");
        std::string check = impl->pragma("PRAGMA quick_check");
        if (check != "ok") {
            a.code = isTransient(impl->code()) ? impl->code() : SQLITE_CORRUPT;
            a.error = "integrity check failed: " + (check.empty() ? impl->message() : check);
            return a;
        }
    }
    if (!impl->exec(kSchema)) return fail("cannot create the table");
    if (!impl->prepareAll()) return fail("unexpected table layout");
    a.impl = std::move(impl);
    return a;
}

// Renames `file` (and its write-ahead log) to <file>.broken-<stamp>[-n]; the shared-memory
// index is derived data and removed. Returns the new name, empty when the rename failed.
std::filesystem::path setAside(const std::filesystem::path& file, std::string& error) {
    namespace fs = std::filesystem;
    std::string base = file.string() + ".broken-" + utcStamp();
    fs::path target = base;
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec) || fs::exists(target.string() + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);
    fs::rename(file, target, ec);
    if (ec && fs::exists(file)) {
        error = "cannot set it aside: " + ec.message();
        return {};
    }
    fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, target.string() + "-wal", ec);
    fs::remove(file.string() + "-shm", ec);
    syncDirectory(file.parent_path());
    return target;
}

}  // namespace

KeyValueStore::KeyValueStore(std::unique_ptr<detail::StoreDb> db, std::filesystem::path path)
    : mDb(std::move(db)), mPath(std::move(path)) {}

KeyValueStore::~KeyValueStore() = default;

StoreOpenResult KeyValueStore::open(const std::filesystem::path& dataDir) {
    namespace fs = std::filesystem;
    StoreOpenResult result;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        result.error = "store: cannot create data directory '" + dataDir.string() + "': " + ec.message();
        return result;
    }
    fs::path file = dataDir / kFileName;
    bool existed = fs::exists(file, ec) || fs::exists(file.string() + "-wal", ec);

    Attempt a = tryOpen(file.string(), false);
    if (!a.impl && existed && !isTransient(a.code)) {
        std::string why = a.error;
        std::string renameError;
        fs::path aside = setAside(file, renameError);
        if (aside.empty()) {
            result.error = "store: '" + file.string() + "' is unreadable (" + why + ") and " + renameError;
            return result;
        }
        log::warn("store: '{}' is unreadable ({}); moved it to '{}' and started a fresh store", file.string(),
                  why, aside.string());
        result.setAside = aside;
        existed = false;
        a = tryOpen(file.string(), false);
    }
    if (!a.impl) {
        result.error = "store: '" + file.string() + "': " + a.error;
        return result;
    }
    if (!existed) syncDirectory(dataDir);
    result.store.reset(new KeyValueStore(std::move(a.impl), file));
    return result;
}

std::unique_ptr<KeyValueStore> KeyValueStore::unavailable() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(std::make_unique<detail::StoreDb>(), {}));
}

StoreOpenResult KeyValueStore::openInMemory() {
    StoreOpenResult result;
    Attempt a = tryOpen(":memory:", true);
    if (!a.impl) {
        result.error = "store: in-memory store: " + a.error;
        return result;
    }
    result.store.reset(new KeyValueStore(std::move(a.impl), {}));
    return result;
}

// ---- Reads and writes ----------------------------------------------------------------

namespace {

enum class Found { No, Yes, Failed };

// Steps `get` for `key`: on Yes the statement's row holds (type, value).
Found lookUp(detail::StoreDb& impl, std::string_view key) {
    bindText(impl.get, 1, key);
    int rc = sqlite3_step(impl.get);
    if (rc == SQLITE_ROW) return Found::Yes;
    if (rc == SQLITE_DONE) return Found::No;
    log::error("store: cannot read '{}': {}", shown(key), impl.message());
    return Found::Failed;
}

bool put(detail::StoreDb& impl, std::string_view key, StoreType type, auto bindValue) {
    Use use(impl.put);
    bindText(*use, 1, key);
    sqlite3_bind_text(*use, 2, storeTypeName(type), -1, SQLITE_STATIC);
    bindValue(*use);
    if (sqlite3_step(*use) == SQLITE_DONE) return true;
    log::error("store: cannot write '{}': {}", shown(key), impl.message());
    return false;
}

bool putEntry(detail::StoreDb& impl, const StoreEntry& e) {
    switch (e.type) {
    case StoreType::Int:
        return put(impl, e.key, e.type, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, e.intValue); });
    case StoreType::Float:
        return put(impl, e.key, e.type,
                   [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, floatToStored(e.floatValue)); });
    case StoreType::String:
        return put(impl, e.key, e.type, [&](sqlite3_stmt* s) { bindText(s, 3, e.stringValue); });
    }
    return false;
}

// Type and value from columns `col` and `col + 1` of the current row; false when the row
// does not hold a well-formed value of its declared type (a file edited by other tools).
bool readValue(sqlite3_stmt* row, int col, StoreEntry& e) {
    if (!parseTypeName(columnText(row, col), e.type)) return false;
    int storage = sqlite3_column_type(row, col + 1);
    switch (e.type) {
    case StoreType::Int: {
        if (storage != SQLITE_INTEGER) return false;
        sqlite3_int64 v = sqlite3_column_int64(row, col + 1);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return false;
        e.intValue = std::int32_t(v);
        return true;
    }
    case StoreType::Float:
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return false;
        e.floatValue = float(sqlite3_column_double(row, col + 1));
        return true;
    case StoreType::String:
        if (storage != SQLITE_TEXT) return false;
        e.stringValue = columnText(row, col + 1);
        return true;
    }
    return false;
}

// The value under `key` when it holds one of type `type`.
bool readTyped(detail::StoreDb& impl, std::string_view key, StoreType type, StoreEntry& e) {
    Use use(impl.get);
    return lookUp(impl, key) == Found::Yes && readValue(*use, 0, e) && e.type == type;
}

}  // namespace

bool KeyValueStore::setInt(std::string_view key, std::int32_t value) {
    return putEntry(*mDb, StoreEntry{std::string(key), StoreType::Int, value, 0, {}});
}

bool KeyValueStore::setFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log::error("store: refused to write '{}': {} is not a finite number", shown(key), value);
        return false;
    }
    return putEntry(*mDb, StoreEntry{std::string(key), StoreType::Float, 0, value, {}});
}

bool KeyValueStore::setString(std::string_view key, std::string_view value) {
    return put(*mDb, key, StoreType::String, [&](sqlite3_stmt* s) { bindText(s, 3, value); });
}

std::int32_t KeyValueStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    StoreEntry e;
    return readTyped(*mDb, key, StoreType::Int, e) ? e.intValue : defaultValue;
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    StoreEntry e;
    return readTyped(*mDb, key, StoreType::Float, e) ? e.floatValue : defaultValue;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
    StoreEntry e;
    return readTyped(*mDb, key, StoreType::String, e) ? std::move(e.stringValue) : std::string(defaultValue);
}

bool KeyValueStore::hasKey(std::string_view key) const {
    Use use(mDb->has);
    bindText(*use, 1, key);
    int rc = sqlite3_step(*use);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) log::error("store: cannot read '{}': {}", shown(key), mDb->message());
    return false;
}

bool KeyValueStore::deleteKey(std::string_view key) {
    Use use(mDb->remove);
    bindText(*use, 1, key);
    if (sqlite3_step(*use) != SQLITE_DONE) {
        log::error("store: cannot delete '{}': {}", shown(key), mDb->message());
        return false;
    }
    return sqlite3_changes(mDb->db) > 0;  // db is set: step() succeeded
}

bool KeyValueStore::deleteAll() {
    Use use(mDb->removeAll);
    if (sqlite3_step(*use) == SQLITE_DONE) return true;
    log::error("store: cannot delete all entries: {}", mDb->message());
    return false;
}

std::optional<StoreEntry> KeyValueStore::entry(std::string_view key) const {
    Use use(mDb->get);
    if (lookUp(*mDb, key) != Found::Yes) return std::nullopt;
    // readEntry expects (key, type, value); `get` answers (type, value).
    StoreEntry e;
    e.key = std::string(key);
    if (!readValue(*use, 0, e)) return std::nullopt;
    return e;
}

std::vector<StoreEntry> KeyValueStore::entries() const {
    std::vector<StoreEntry> out;
    Use use(mDb->list);
    int rc;
    while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
        StoreEntry e;
        e.key = columnText(*use, 0);
        if (readValue(*use, 1, e)) out.push_back(std::move(e));
        else log::debug("store: skipped malformed entry '{}'", shown(e.key));
    }
    if (rc != SQLITE_DONE) log::error("store: cannot list entries: {}", mDb->message());
    return out;
}

bool KeyValueStore::replaceAll(const std::vector<StoreEntry>& entries) {
    std::set<std::string_view> keys;
    for (const StoreEntry& e : entries) {
        if (!keys.insert(e.key).second) {
            log::error("store: cannot replace the content: key '{}' appears twice", shown(e.key));
            return false;
        }
        if (e.type == StoreType::Float && !std::isfinite(e.floatValue)) {
            log::error("store: cannot replace the content: '{}' is not a finite number", shown(e.key));
            return false;
        }
    }
    if (!mDb->exec("BEGIN IMMEDIATE")) {
        log::error("store: cannot replace the content: {}", mDb->message());
        return false;
    }
    bool ok = deleteAll();
    for (size_t i = 0; ok && i < entries.size(); ++i) ok = putEntry(*mDb, entries[i]);
    if (ok && mDb->exec("COMMIT")) return true;
    if (ok) log::error("store: cannot replace the content: {}", mDb->message());
    mDb->exec("ROLLBACK");
    return false;
}

}  // namespace engine
