// The key-value store on SQLite: one table kv(key, type, value), one prepared statement per
// operation, autocommit (one transaction) per write.
//
// Sections: statements and helpers / opening and setting aside / reads and writes.
#include <engine/store/store.h>

#include <engine/core/assert.h>
#include <engine/core/log.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>

namespace engine {

const char* storeTypeName(StoreType type) {
    switch (type) {
    case StoreType::Int:
        return "int";
    case StoreType::Float:
        return "float";
    case StoreType::String:
        return "string";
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
    if (name == "int")
        out = StoreType::Int;
    else if (name == "float")
        out = StoreType::Float;
    else if (name == "string")
        out = StoreType::String;
    else
        return false;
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

int primaryCode(int code) {
    return code & 0xff;
}

// What SQLite calls a damaged file. Only this sets a store aside.
bool isCorruption(int code) {
    int p = primaryCode(code);
    return p == SQLITE_CORRUPT || p == SQLITE_NOTADB;
}

// Failures of the surroundings, not of the data: a full disk, an I/O error, a read-only
// folder, no permission, a lock held elsewhere. Writes that meet them wait in memory.
bool isUnsaveable(int code) {
    switch (primaryCode(code)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_PROTOCOL:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// One line for the player and the log: why progress cannot be saved. The words before the
// parentheses are for the player; the details in them for whoever looks into it.
std::string reasonFor(int code, const std::string& message, const std::filesystem::path& file) {
    switch (primaryCode(code)) {
    case SQLITE_FULL:
        return "the disk is full (" + file.parent_path().string() + ")";
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "the save folder is read-only or not yours to write (" + file.string() + ")";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program is using the save (" + message + ")";
    case SQLITE_NOMEM:
        return "out of memory";
    case SQLITE_IOERR:
        return "a disk error (" + message + ", " + file.string() + ")";
    default:
        return message;
    }
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A file: URI for SQLite (percent-encodes the characters URIs give a meaning to).
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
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

// ---- Side files ----------------------------------------------------------------------
//
// In WAL mode SQLite keeps two files beside the database: the log (-wal) and its shared
// index (-shm). It creates them with the database file's own mode, so a read-only open of a
// store.db of mode 0444 would leave side files of mode 0444 behind, and once store.db is
// writable again every write would still fail on them.

constexpr const char* kSideSuffixes[] = {"-wal", "-shm"};

std::string ownerName(uid_t uid) {
    passwd pw{};
    passwd* found = nullptr;
    char buf[1024];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string modeText(mode_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", unsigned(mode & 07777));
    return buf;
}

// Side files this user cannot write (made by a read-only open, left by an older build, or
// another user's) make every write fail even when store.db itself is writable. Ours are
// made writable (`told`: with an info line); for another user's, the line returned says
// exactly what to fix. Empty when the side files are usable (or absent).
std::string repairSideFiles(const std::string& file, bool told = true) {
    for (const char* suffix : kSideSuffixes) {
        std::string side = file + suffix;
        struct stat st {};
        if (::lstat(side.c_str(), &st) != 0) continue; // absent: SQLite creates it
        if (S_ISREG(st.st_mode) && ::access(side.c_str(), R_OK | W_OK) == 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::chmod(side.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0) {
            if (told)
                log::info("store: made '{}' writable again (mode {} was left by an earlier run)", side,
                          modeText(st.st_mode));
            continue;
        }
        std::string fix = !S_ISREG(st.st_mode) ? "it is not a regular file; remove it"
                                               : "give it the owner and mode of " +
                                                     std::filesystem::path(file).filename().string();
        if (S_ISREG(st.st_mode) && (suffix == std::string("-shm") || st.st_size == 0))
            fix += ", or delete it while no game runs (it holds no saved data)";
        return "'" + side + "' cannot be written (owner " + ownerName(st.st_uid) + ", mode " +
               modeText(st.st_mode) + "): " + fix;
    }
    return {};
}

} // namespace

// ---- Opening and setting aside -------------------------------------------------------

struct detail::StoreDb {
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    sqlite3_stmt* list = nullptr;
    bool readOnly = false; // opened read-only: every write is refused without trying

    ~StoreDb() {
        // The last chance to give the log's space back on a small disk (SQLite checkpoints at
        // close too, but only as the last connection and without truncating).
        checkpoint();
        for (sqlite3_stmt* s : {get, put, has, remove, removeAll, list})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    std::string message() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
    // The last failure's code; an I/O error of a disk that is full (growing the shared-memory
    // index, say) counts as SQLITE_FULL.
    int code() const {
        if (!db) return SQLITE_NOMEM;
        int c = sqlite3_extended_errcode(db);
        int os = sqlite3_system_errno(db);
        if (primaryCode(c) == SQLITE_IOERR && (os == ENOSPC || os == EDQUOT)) return SQLITE_FULL;
        return c;
    }

    bool exec(const char* sql) { return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Copies the write-ahead log into the database and truncates it to nothing, giving its
    // space back. False when it could not finish (no room to grow the database, a reader
    // of an older snapshot in another process).
    bool checkpoint() {
        if (!db || readOnly) return false;
        return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
               SQLITE_OK;
    }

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

enum class OpenMode {
    ReadWrite, // the normal case: creates the file, WAL, synchronous=FULL
    ReadOnly,  // reads the file and its log; needs the shared-memory index to exist or be creatable
    Immutable, // reads the main file only (a read-only folder where no index can be made)
    Memory,
};

std::uintmax_t storeBytes(const std::string& file) {
    std::error_code ec;
    std::uintmax_t total = 0;
    for (const std::string& f : {file, file + "-wal"}) {
        std::uintmax_t n = std::filesystem::file_size(f, ec);
        if (!ec) total += n;
    }
    return total;
}

// Opens the database at `file` and checks that it is ours (and whole, when small enough to
// check quickly). On failure `code` says whose fault it is: see isCorruption/isUnsaveable.
Attempt tryOpen(const std::string& file, OpenMode mode) {
    Attempt a;
    auto impl = std::make_unique<detail::StoreDb>();
    auto fail = [&](const char* what, int fallbackCode) {
        a.code = impl->code();
        if (a.code == SQLITE_OK) a.code = fallbackCode;
        a.error = std::string(what) + ": " + impl->message();
        return std::move(a);
    };
    std::string name = file;
    int flags = SQLITE_OPEN_EXRESCODE;
    switch (mode) {
    case OpenMode::ReadWrite:
    case OpenMode::Memory:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = fileUri(file, "immutable=1");
        break;
    }
    if (sqlite3_open_v2(name.c_str(), &impl->db, flags, nullptr) != SQLITE_OK)
        return fail("cannot open", SQLITE_CANTOPEN);
    sqlite3_extended_result_codes(impl->db, 1);
    sqlite3_busy_timeout(impl->db, kBusyTimeoutMs);
    impl->readOnly = mode == OpenMode::ReadOnly || mode == OpenMode::Immutable;
    if (mode == OpenMode::ReadWrite) {
        // SQLite quietly opens a file it may not write (owned by another user) read-only.
        if (sqlite3_db_readonly(impl->db, "main") == 1) {
            a.code = SQLITE_READONLY;
            a.error = "the file is not writable";
            return a;
        }
        // FULL before switching to WAL, so the switch itself is synced too. In WAL mode FULL
        // fsyncs the log at every commit: a write is on disk when it returns, which NORMAL
        // (synced only at checkpoints) does not promise after a power loss.
        if (!impl->exec("PRAGMA synchronous=FULL")) return fail("cannot set synchronous mode", SQLITE_ERROR);
#ifdef __EMSCRIPTEN__
        // The browser's file system has no shared memory for WAL's index: a rollback journal
        // there. The web platform copies the folder to IndexedDB after each commit.
        std::string journal = impl->pragma("PRAGMA journal_mode=DELETE");
        if (journal != "delete") return fail("cannot switch to rollback-journal mode", SQLITE_IOERR);
#else
        std::string journal = impl->pragma("PRAGMA journal_mode=WAL");
        if (journal != "wal") return fail("cannot switch to WAL mode", SQLITE_IOERR);
#endif
    }
    if (mode != OpenMode::Memory && storeBytes(file) <= KeyValueStore::kQuickCheckLimit) {
        std::string check = impl->pragma("PRAGMA quick_check");
        if (check.empty()) return fail("integrity check could not run", SQLITE_IOERR);
        if (check != "ok") {
            a.code = SQLITE_CORRUPT;
            a.error = "integrity check failed: " + check;
            return a;
        }
    }
    if (!impl->readOnly && !impl->exec(kSchema)) return fail("cannot create the table", SQLITE_ERROR);
    // A database of another layout (another program's file) is not ours to read: set aside.
    if (!impl->prepareAll()) {
        Attempt f = fail("unexpected table layout", SQLITE_CORRUPT);
        if (primaryCode(f.code) == SQLITE_ERROR) f.code = SQLITE_CORRUPT;
        return f;
    }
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
    std::error_code ec2;
    if (ec && fs::exists(file, ec2)) {
        error = "cannot set it aside: " + ec.message();
        return {};
    }
    fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec)) fs::rename(wal, target.string() + "-wal", ec);
    fs::remove(file.string() + "-shm", ec);
    syncDirectory(file.parent_path());
    return target;
}

} // namespace

KeyValueStore::KeyValueStore(std::unique_ptr<detail::StoreDb> db, std::filesystem::path path)
    : mDb(std::move(db)), mPath(std::move(path)) {}

KeyValueStore::~KeyValueStore() = default;

StoreOpenResult KeyValueStore::open(const std::filesystem::path& dataDir) {
    namespace fs = std::filesystem;
    StoreOpenResult result;
    std::error_code ec, ec2;
    fs::create_directories(dataDir, ec);
    if (ec && !fs::is_directory(dataDir, ec2)) {
        result.error = "store: cannot create data directory '" + dataDir.string() + "': " + ec.message();
        return result;
    }
    fs::path file = dataDir / kFileName;
    bool existed = fs::exists(file, ec) || fs::exists(file.string() + "-wal", ec);

    // Side files nobody can write make a writable open useless: the store is read-only then,
    // with a reason that names the file at fault.
    std::string sideProblem = existed ? repairSideFiles(file.string()) : std::string();
    Attempt a;
    if (sideProblem.empty()) {
        a = tryOpen(file.string(), OpenMode::ReadWrite);
    } else {
        a.code = SQLITE_READONLY;
        a.error = sideProblem;
    }
    if (!a.impl && existed && isCorruption(a.code)) {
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
        a = tryOpen(file.string(), OpenMode::ReadWrite);
    }
    if (!a.impl && existed) {
        // Not the file's fault: keep it as it is and read the progress it holds.
        std::string why = sideProblem.empty() ? reasonFor(a.code, a.error, file) : sideProblem;
        Attempt ro = tryOpen(file.string(), OpenMode::ReadOnly);
        if (!ro.impl) ro = tryOpen(file.string(), OpenMode::Immutable);
        if (ro.impl) {
            // SQLite made the side files it lacked with store.db's mode: a writer must be able to reuse them.
            repairSideFiles(file.string(), false);
            // The caller tells the player about readOnlyReason (once); the details go to the log.
            log::debug("store: saves are read-only this run: {} ({})", why, a.error);
            result.readOnlyReason = why;
            result.store.reset(new KeyValueStore(std::move(ro.impl), file));
            result.store->mUnsavedReason = why;
            result.store->mToldUnsaved = true; // the caller tells the player about readOnlyReason
            return result;
        }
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
    Attempt a = tryOpen(":memory:", OpenMode::Memory);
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
    return sqlite3_step(*use) == SQLITE_DONE;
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

bool removeRow(detail::StoreDb& impl, std::string_view key, bool& existed) {
    Use use(impl.remove);
    bindText(*use, 1, key);
    if (sqlite3_step(*use) != SQLITE_DONE) return false;
    existed = sqlite3_changes(impl.db) > 0;
    return true;
}

} // namespace

bool isUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// ---- Unsaved changes -----------------------------------------------------------------

const KeyValueStore::Pending* KeyValueStore::pending(std::string_view key) const {
    if (mPending.empty()) return nullptr;
    auto it = mPending.find(key);
    return it == mPending.end() ? nullptr : &it->second;
}

bool KeyValueStore::saving() const {
    return mDb->db && !mDb->readOnly && mPending.empty();
}

void KeyValueStore::noteUnsaved(const std::string& reason) {
    mUnsavedReason = reason;
    if (mToldUnsaved) return;
    mToldUnsaved = true;
    // Said once: by the handler when there is one (it tells the player), else in the log.
    if (mOnUnsaved) {
        log::debug("store: progress cannot be saved right now: {}", reason);
        mOnUnsaved(reason);
        return;
    }
    log::warn("store: progress cannot be saved right now: {}; changes are kept and saved when it works again",
              reason);
}

bool KeyValueStore::write(const std::string& key, Pending p) {
    if (!mDb->db) {
        log::error("store: cannot write '{}': the store is not available", shown(key));
        return false;
    }
    mPending[key] = std::move(p);
    if (mBatchDepth > 0) return true; // written when the batch ends
    if (mDb->readOnly) retryUnsavedIfDue();
    if (mPending.empty()) return true; // the retry wrote it
    // Written together with what waits from before: a change that had to wait is never
    // overtaken by a later one (the writes of a batch stay all or nothing).
    int code = SQLITE_READONLY;
    if (!mDb->readOnly && mDb->db) {
        code = writePending();
        if (code == SQLITE_OK) return !mDropped.count(key);
    }
    std::string reason =
        mDb->readOnly && !mUnsavedReason.empty() ? mUnsavedReason : reasonFor(code, mDb->message(), mPath);
    log::debug("store: '{}' kept in memory until it can be saved: {}", shown(key), reason);
    noteUnsaved(reason);
    return false;
}

int KeyValueStore::writePendingOnce() {
    mDropped.clear();
    auto rollBack = [&] {
        int code = mDb->code();
        if (!sqlite3_get_autocommit(mDb->db)) mDb->exec("ROLLBACK");
        mDropped.clear();
        return code == SQLITE_OK ? SQLITE_ERROR : code;
    };
    if (!mDb->exec("BEGIN IMMEDIATE")) return rollBack();
    for (const auto& [key, p] : mPending) {
        bool existed = false;
        if (p.erase ? removeRow(*mDb, key, existed) : putEntry(*mDb, p.entry)) continue;
        if (isUnsaveable(mDb->code())) return rollBack();
        // The data's own fault (it never will be written): dropped rather than block the rest.
        log::error("store: cannot write '{}': {}", shown(key), mDb->message());
        mDropped.insert(key);
    }
    if (!mDb->exec("COMMIT")) return rollBack();
    mPending.clear();
    return SQLITE_OK;
}

int KeyValueStore::writePending() {
    if (mPending.empty()) return SQLITE_OK;
    int code = writePendingOnce();
    // A full disk may be full of the write-ahead log: once its pages are copied into the
    // database and the log truncated, the write may well fit.
    if (primaryCode(code) == SQLITE_FULL && mDb->checkpoint()) code = writePendingOnce();
    return code;
}

bool KeyValueStore::endBatch() {
    ENGINE_ASSERT(mBatchDepth > 0, "a store batch ended twice");
    if (--mBatchDepth > 0 || mPending.empty()) return true;
    if (!mDb->db) return false;
    if (mDb->readOnly) {
        if (retryUnsavedIfDue()) return true;
    } else if (int code = writePending(); code == SQLITE_OK) {
        return mDropped.empty();
    } else {
        mUnsavedReason = reasonFor(code, mDb->message(), mPath);
    }
    log::debug("store: {} change(s) kept in memory until they can be saved: {}", mPending.size(),
               mUnsavedReason);
    noteUnsaved(mUnsavedReason);
    return false;
}

bool StoreBatch::commit() {
    if (!mDone) {
        mDone = true;
        mSaved = mStore->endBatch();
    }
    return mSaved;
}

bool KeyValueStore::retryUnsavedIfDue() {
    if (mPending.empty()) return true;
    if (steadySeconds() - mLastRetry < kRetrySeconds) return false;
    return retryUnsaved();
}

bool KeyValueStore::retryUnsaved() {
    if (mBatchDepth > 0) return false; // the batch's end writes everything, together
    mLastRetry = steadySeconds();
    if (!mDb->db || mPath.empty()) return mPending.empty();
    if (mDb->readOnly) {
        if (mPending.empty()) return false;
        if (std::string side = repairSideFiles(mPath.string()); !side.empty()) {
            mUnsavedReason = side;
            return false;
        }
        Attempt a = tryOpen(mPath.string(), OpenMode::ReadWrite);
        if (!a.impl) return false;
        mDb = std::move(a.impl);
    }
    size_t waiting = mPending.size();
    if (int code = writePending(); code != SQLITE_OK) {
        mUnsavedReason = reasonFor(code, mDb->message(), mPath);
        return false;
    }
    if (!mUnsavedReason.empty()) {
        log::info("store: saving works again; wrote {} waiting change(s)", waiting);
        mUnsavedReason.clear();
    }
    return true;
}

namespace {

bool refuseText(std::string_view key, std::string_view value) {
    if (isUtf8(key) && isUtf8(value)) return false;
    log::error("store: refused to write '{}': {} is not UTF-8 text", shown(key),
               isUtf8(key) ? "the value" : "the key");
    return true;
}

} // namespace

bool KeyValueStore::setInt(std::string_view key, std::int32_t value) {
    if (refuseText(key, {})) return false;
    return write(std::string(key),
                 Pending{false, StoreEntry{std::string(key), StoreType::Int, value, 0, {}}});
}

bool KeyValueStore::setFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        log::error("store: refused to write '{}': {} is not a finite number", shown(key), value);
        return false;
    }
    if (refuseText(key, {})) return false;
    return write(std::string(key),
                 Pending{false, StoreEntry{std::string(key), StoreType::Float, 0, value, {}}});
}

bool KeyValueStore::setString(std::string_view key, std::string_view value) {
    if (refuseText(key, value)) return false;
    return write(std::string(key),
                 Pending{false, StoreEntry{std::string(key), StoreType::String, 0, 0, std::string(value)}});
}

std::int32_t KeyValueStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    if (const Pending* p = pending(key))
        return !p->erase && p->entry.type == StoreType::Int ? p->entry.intValue : defaultValue;
    StoreEntry e;
    return readTyped(*mDb, key, StoreType::Int, e) ? e.intValue : defaultValue;
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) const {
    if (const Pending* p = pending(key))
        return !p->erase && p->entry.type == StoreType::Float ? p->entry.floatValue : defaultValue;
    StoreEntry e;
    return readTyped(*mDb, key, StoreType::Float, e) ? e.floatValue : defaultValue;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) const {
    if (const Pending* p = pending(key))
        return !p->erase && p->entry.type == StoreType::String ? p->entry.stringValue
                                                               : std::string(defaultValue);
    StoreEntry e;
    return readTyped(*mDb, key, StoreType::String, e) ? std::move(e.stringValue) : std::string(defaultValue);
}

bool KeyValueStore::hasKey(std::string_view key) const {
    if (const Pending* p = pending(key)) return !p->erase;
    Use use(mDb->has);
    bindText(*use, 1, key);
    int rc = sqlite3_step(*use);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) log::error("store: cannot read '{}': {}", shown(key), mDb->message());
    return false;
}

bool KeyValueStore::deleteKey(std::string_view key) {
    if (!hasKey(key)) return false;
    return write(std::string(key), Pending{true, StoreEntry{std::string(key), StoreType::Int, 0, 0, {}}});
}

bool KeyValueStore::deleteAll() {
    ENGINE_ASSERT(mBatchDepth == 0, "deleteAll inside a store batch");
    if (mDb->readOnly) {
        log::error("store: cannot delete all entries: {}", mUnsavedReason);
        return false;
    }
    Use use(mDb->removeAll);
    if (sqlite3_step(*use) == SQLITE_DONE) {
        mPending.clear();
        return true;
    }
    log::error("store: cannot delete all entries: {}", mDb->message());
    return false;
}

std::optional<StoreEntry> KeyValueStore::entry(std::string_view key) const {
    if (const Pending* p = pending(key)) return p->erase ? std::nullopt : std::optional<StoreEntry>(p->entry);
    Use use(mDb->get);
    if (lookUp(*mDb, key) != Found::Yes) return std::nullopt;
    // readValue reads (type, value), which is what `get` answers.
    StoreEntry e;
    e.key = std::string(key);
    if (!readValue(*use, 0, e)) return std::nullopt;
    return e;
}

std::vector<StoreEntry> KeyValueStore::entries() const {
    std::vector<StoreEntry> out;
    {
        Use use(mDb->list);
        int rc;
        while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
            StoreEntry e;
            e.key = columnText(*use, 0);
            if (readValue(*use, 1, e))
                out.push_back(std::move(e));
            else
                log::debug("store: skipped malformed entry '{}'", shown(e.key));
        }
        if (rc != SQLITE_DONE) log::error("store: cannot list entries: {}", mDb->message());
    }
    if (mPending.empty()) return out;
    // Unsaved changes over what is on disk, still ordered by key.
    std::map<std::string, StoreEntry, std::less<>> merged;
    for (StoreEntry& e : out)
        merged.emplace(e.key, std::move(e));
    for (const auto& [key, p] : mPending) {
        if (p.erase)
            merged.erase(key);
        else
            merged[key] = p.entry;
    }
    out.clear();
    for (auto& [key, e] : merged)
        out.push_back(std::move(e));
    return out;
}

bool KeyValueStore::replaceAll(const std::vector<StoreEntry>& entries) {
    ENGINE_ASSERT(mBatchDepth == 0, "replaceAll inside a store batch");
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
        if (!isUtf8(e.key) || (e.type == StoreType::String && !isUtf8(e.stringValue))) {
            log::error("store: cannot replace the content: '{}' is not UTF-8 text", shown(e.key));
            return false;
        }
    }
    if (mDb->readOnly) {
        log::error("store: cannot replace the content: {}", mUnsavedReason);
        return false;
    }
    if (!mDb->exec("BEGIN IMMEDIATE")) {
        log::error("store: cannot replace the content: {}", mDb->message());
        return false;
    }
    bool ok = deleteAll();
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        ok = putEntry(*mDb, entries[i]);
        if (!ok) log::error("store: cannot replace the content: {}", mDb->message());
    }
    if (ok && mDb->exec("COMMIT")) {
        mPending.clear();
        return true;
    }
    if (ok) log::error("store: cannot replace the content: {}", mDb->message());
    mDb->exec("ROLLBACK");
    return false;
}

} // namespace engine
