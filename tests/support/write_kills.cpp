/*
 * Kills a process just before each of its file writes in turn and checks what the store on disk
 * holds afterwards. SQLite's default VFS is wrapped so that writes, truncations, syncs and
 * deletions are counted, and the process dies at a chosen count. atEveryBoundary forks one child
 * per round on a fresh copy of a seed folder, with the kill one boundary later each time, until a
 * child finishes. allOrNothing builds on it and sorts the keys found after each kill into old, new
 * and neither. The counters are globals, but each child arms its own copy after the fork, so the
 * parent is not killed by them.
 */
#include "write_kills.h"

#include <engine/core/log.h>
#include <engine/store/prefs.h>

#include <sqlite3.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>

namespace WriteKills {
namespace {

// Zero means count only and never kill.
int gKillAt = 0;
int gCounted = 0;

// Runs before the operation is passed on, so a kill at 3 leaves two operations done and the third
// not begun. SIGKILL cannot be caught: no destructor or exit handler gets to tidy up. What earlier
// writes gave to the system stays visible to the parent.
void boundary() {
    ++gCounted;
    if (gKillAt > 0 && gCounted >= gKillAt) ::raise(SIGKILL);
}

// A file of the counting VFS: the real file follows this header in the same allocation.
struct File {
    // Must stay the first member: SQLite hands out sqlite3_file pointers, and real() casts them
    // back to File.
    sqlite3_file base;
    // Points into the same block, which SQLite allocates and frees, so nothing here deletes it.
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

int xClose(sqlite3_file* f) {
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    boundary();
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    boundary();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    boundary();
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// The shared-memory and mapping calls are passed on without being counted; only the four
// operations that call boundary() are places to kill.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), o, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// The entries go by position and must keep the order of sqlite3_io_methods. Version 3 tells SQLite
// that the shared-memory and fetch entries exist, so the wrapped file has to provide them too.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

sqlite3_vfs gVfs;
// The default VFS from before the wrapping; being set also marks the wrapper as installed.
sqlite3_vfs* gReal = nullptr;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Zeroed so that pMethods reads as null, meaning not open, if the real open fails without
    // setting it.
    std::memset(file->real, 0, size_t(gReal->szOsFile));
    int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
    // The wrapper's methods only when the real file is open (SQLite closes it through them).
    f->pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    boundary();
    return gReal->xDelete(gReal, name, syncDir);
}

// A second run would find the wrapper itself as the default and make it call itself for ever,
// hence the early return.
void install() {
    if (gReal) return;
    gReal = sqlite3_vfs_find(nullptr);
    // Copying the whole struct keeps the real VFS's other functions; only opening and deleting are
    // replaced.
    gVfs = *gReal;
    gVfs.zName = "aerolane-write-kills";
    // SQLite allocates this many bytes per file: the header plus the real file that xOpen places
    // right behind it.
    gVfs.szOsFile = int(sizeof(File)) + gReal->szOsFile;
    gVfs.xOpen = xOpen;
    gVfs.xDelete = xDelete;
    gVfs.pNext = nullptr;
    // Registered as the default, so stores opened afterwards go through it without naming it.
    sqlite3_vfs_register(&gVfs, 1);
}

bool copyFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (!ec)
        std::filesystem::copy(
            from, to,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) error = "cannot copy " + from.string() + ": " + ec.message();
    return !ec;
}

} // namespace

// Counting restarts here, so n is relative to this call and whatever was written before it does
// not count.
void killBefore(int n) {
    install();
    gKillAt = n;
    gCounted = 0;
}

int counted() {
    return gCounted;
}

Report atEveryBoundary(const std::filesystem::path& seedDir,
                       const std::function<void(engine::KeyValueStore& store)>& change,
                       const std::function<void(engine::KeyValueStore& after, bool completed)>& check) {
    // Needed before the fork: the child opens its store before it arms the kill, and a file opened
    // through the plain VFS would never be counted.
    install();
    Report report;
    std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-kills-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        report.error = "cannot make a temporary folder";
        return report;
    }
    const std::filesystem::path work = pattern;
    // Far more rounds than any change here needs: a change that never ends fails the test.
    constexpr int kMaxRounds = 2000;
    for (int k = 1; k <= kMaxRounds; ++k) {
        const std::filesystem::path dir = work / std::to_string(k);
        if (!copyFolder(seedDir, dir, report.error)) break;
        pid_t child = ::fork();
        if (child < 0) {
            report.error = "cannot fork";
            break;
        }
        if (child == 0) {
            engine::log::setStderrEnabled(false);
            engine::StoreOpenResult opened = engine::KeyValueStore::open(dir);
            // _exit and not exit, so the child neither runs the test program's exit handlers nor
            // flushes output buffers inherited from the parent.
            if (!opened) ::_exit(3);
            // Lets the change write through prefs() as well as through the store it is given.
            engine::setPrefs(opened.store.get());
            killBefore(k);
            change(*opened.store);
            opened.store.reset(); // closing writes too (a checkpoint): it counts
            ::_exit(0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) {
            report.error = "lost the child";
            break;
        }
        bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        // Any other signal or exit code is a failure of the change itself and must not pass as a
        // kill.
        if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            report.error =
                "round " + std::to_string(k) + ": the child failed (status " + std::to_string(status) + ")";
            break;
        }
        {
            // The inner scope closes the store before its folder is removed.
            engine::StoreOpenResult after = engine::KeyValueStore::open(dir);
            if (!after || !after.setAside.empty()) {
                report.error =
                    "round " + std::to_string(k) + ": the store did not reopen whole: " + after.error;
                break;
            }
            check(*after.store, !killed);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (!killed) {
            // A change with 7 boundaries is killed in rounds 1 to 7 and completes in round 8,
            // which gives 7.
            report.boundaries = k - 1;
            break;
        }
        ++report.killed;
        if (k == kMaxRounds) report.error = "the change never completed";
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return report;
}

// The change runs only in the children, each on its own copy, so the caller's prefs keep the state
// that `before` was read from.
AllOrNothing
allOrNothing(const std::function<void()>& change,
             const std::function<bool(const engine::StoreEntry&, const engine::StoreEntry&)>& same) {
    AllOrNothing result;
    using State = std::map<std::string, engine::StoreEntry>;
    auto stateOf = [](const engine::KeyValueStore& s) {
        State m;
        for (const engine::StoreEntry& e : s.entries())
            m[e.key] = e;
        return m;
    };
    const State before = stateOf(engine::prefs());
    std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-seed-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        result.report.error = "cannot make a temporary folder";
        return result;
    }
    const std::filesystem::path seed = pattern;
    {
        // Scoped so the seed store is closed, with its files complete, before they are copied for
        // the rounds.
        engine::StoreOpenResult s = engine::KeyValueStore::open(seed);
        if (!s || !s.store->replaceAll(engine::prefs().entries())) {
            result.report.error = "cannot write the seed store";
            return result;
        }
    }
    std::vector<State> killed;
    State after;
    result.report = atEveryBoundary(
        seed, [&](engine::KeyValueStore&) { change(); },
        [&](engine::KeyValueStore& s, bool completed) {
            (completed ? after : killed.emplace_back()) = stateOf(s);
        });
    std::error_code ec;
    std::filesystem::remove_all(seed, ec);
    auto equal = [&](const State& m, const std::string& key, const State& other) {
        auto a = m.find(key), b = other.find(key);
        // A key missing on both sides counts as equal, missing on one side as different, so added
        // and removed keys are treated as changes.
        if (a == m.end() || b == other.end()) return a == m.end() && b == other.end();
        return same ? same(a->second, b->second) : a->second == b->second;
    };
    std::set<std::string> keys;
    // Going through both states catches keys the change removed as well as those it added.
    for (const State* m : {&before, static_cast<const State*>(&after)})
        for (const auto& [key, e] : *m)
            if (!equal(before, key, after)) keys.insert(key);
    result.changed.assign(keys.begin(), keys.end());
    for (size_t round = 0; round < killed.size(); ++round) {
        std::string olds, news, neither;
        for (const std::string& key : keys) {
            // With keys a and b, a third kill that leaves a changed and b untouched is reported as
            // "kill 3: old b; new a". All old or all new is accepted.
            std::string& to = equal(killed[round], key, before)  ? olds
                              : equal(killed[round], key, after) ? news
                                                                 : neither;
            to += (to.empty() ? "" : ", ") + key;
        }
        if ((!olds.empty() && !news.empty()) || !neither.empty())
            result.mixed.push_back("kill " + std::to_string(round + 1) + ": old " + olds + "; new " + news +
                                   (neither.empty() ? "" : "; neither " + neither));
    }
    return result;
}

} // namespace WriteKills
