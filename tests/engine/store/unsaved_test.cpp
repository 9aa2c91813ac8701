// The store on real filesystems that refuse writes: a full tmpfs, a read-only mount, a file
// owned by another user. The save on disk must come out intact, refused writes must say so,
// and nothing may be set aside. Mounts need root (and a kernel that allows them): tests skip
// with a message otherwise.
#include "store_fixture.h"

#include <engine/core/log.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>

using namespace engine;

namespace {

// A tmpfs mounted on a fresh folder for the test's lifetime (unmounted even on failure).
class TmpfsMount {
  public:
    explicit TmpfsMount(const std::string& options) {
        std::error_code ec;
        std::filesystem::create_directories(mDir.path() / "mnt", ec);
        mPoint = mDir.path() / "mnt";
        if (::mount("aerolane-test", mPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            mWhy = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~TmpfsMount() {
        if (mWhy.empty() && ::umount2(mPoint.c_str(), 0) != 0) ::umount2(mPoint.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mWhy.empty(); }
    const std::string& why() const { return mWhy; }
    const std::filesystem::path& path() const { return mPoint; }
    bool remount(unsigned long flags, const char* options) {
        return ::mount(nullptr, mPoint.c_str(), nullptr, MS_REMOUNT | flags, options) == 0;
    }

  private:
    TempDir mDir;
    std::filesystem::path mPoint;
    std::string mWhy;
};

bool nothingSetAside(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find("broken") != std::string::npos) return false;
    return true;
}

// Fills the filesystem at `dir` until it reports no space left.
void fill(const std::filesystem::path& dir) {
    std::ofstream out(dir / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
    }
}

const std::string kRecord = "<SelectorSave><Coins>1234</Coins></SelectorSave>";

void writeHealthySave(const std::filesystem::path& dir) {
    auto s = openOrFail(dir);
    ASSERT_TRUE(s->setInt("Gold", 500));
    ASSERT_TRUE(s->setString("SaveSelectorData", kRecord));
}

void expectHealthySave(KeyValueStore& s) {
    EXPECT_EQ(s.getInt("Gold"), 500);
    EXPECT_EQ(s.getString("SaveSelectorData"), kRecord);
}

} // namespace

TEST(UnsavedWrites, FullDiskKeepsTheSaveRefusesWritesAndSavesThemWhenSpaceReturns) {
    TmpfsMount disk("size=512k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    writeHealthySave(disk.path());
    fill(disk.path());

    log::setStderrEnabled(false);
    StoreOpenResult r = KeyValueStore::open(disk.path());
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.setAside.empty());
    expectHealthySave(*r.store);

    // A write that needs new pages is refused, not acknowledged, but the game keeps seeing it.
    std::vector<std::string> told;
    r.store->onUnsaved([&](const std::string& why) { told.push_back(why); });
    std::string big(200000, 'x');
    EXPECT_FALSE(r.store->setString("Big", big));
    EXPECT_FALSE(r.store->setInt("Gold", 600));
    EXPECT_EQ(r.store->getString("Big"), big);
    EXPECT_EQ(r.store->getInt("Gold"), 600);
    EXPECT_FALSE(r.store->saving());
    EXPECT_EQ(r.store->unsavedCount(), 2u);
    // Told once (or already at open, when the store had to be opened read-only).
    EXPECT_LE(told.size(), 1u);
    EXPECT_FALSE(r.store->unsavedReason().empty());

    // The `store` command reads the intact save too and sets nothing aside.
    std::ostringstream out, err;
    EXPECT_EQ(runStoreCommand({"list"}, disk.path(), out, err), 0) << err.str();
    EXPECT_NE(out.str().find("\"Gold\"\t500"), std::string::npos) << out.str();
    EXPECT_TRUE(nothingSetAside(disk.path()));

    // Space comes back: what waited is written.
    std::filesystem::remove(disk.path() / "filler");
    EXPECT_TRUE(r.store->retryUnsaved());
    EXPECT_TRUE(r.store->saving());
    // Leaving gives the log's space back, even while another process has the store open.
    auto other = openOrFail(disk.path());
    r.store.reset();
    EXPECT_EQ(std::filesystem::file_size(disk.path() / "store.db-wal"), 0u);
    other.reset();
    log::setStderrEnabled(true);
    auto reopened = openOrFail(disk.path());
    EXPECT_EQ(reopened->getInt("Gold"), 600);
    EXPECT_EQ(reopened->getString("Big"), big);
    EXPECT_EQ(reopened->getString("SaveSelectorData"), kRecord);
}

TEST(UnsavedWrites, ReadOnlyMountOpensTheSaveReadOnly) {
    TmpfsMount disk("size=4m");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    writeHealthySave(disk.path());
    ASSERT_TRUE(disk.remount(MS_RDONLY, nullptr)) << std::strerror(errno);

    log::setStderrEnabled(false);
    StoreOpenResult r = KeyValueStore::open(disk.path());
    ASSERT_TRUE(r) << r.error;
    EXPECT_FALSE(r.readOnlyReason.empty());
    EXPECT_TRUE(r.setAside.empty());
    expectHealthySave(*r.store);
    EXPECT_FALSE(r.store->setInt("Gold", 700));
    EXPECT_EQ(r.store->getInt("Gold"), 700); // kept for this run

    std::ostringstream out, err;
    EXPECT_EQ(runStoreCommand({"get", "Gold"}, disk.path(), out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "500\n");
    EXPECT_EQ(runStoreCommand({"set", "int", "Gold", "1"}, disk.path(), out, err), 1);

    // A batch that cannot be saved waits whole, and is written whole later.
    {
        StoreBatch batch(*r.store);
        EXPECT_TRUE(r.store->setInt("Gems", 3));
        EXPECT_TRUE(r.store->setInt("CurrentItem", 4));
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_EQ(r.store->getInt("Gems"), 3);
    EXPECT_EQ(r.store->unsavedCount(), 3u);

    // Writable again: the waiting changes are written by the next retry.
    ASSERT_TRUE(disk.remount(0, nullptr)) << std::strerror(errno);
    EXPECT_TRUE(r.store->retryUnsaved());
    r.store.reset();
    log::setStderrEnabled(true);
    auto reopened = openOrFail(disk.path());
    EXPECT_EQ(reopened->getInt("Gold"), 700);
    EXPECT_EQ(reopened->getInt("Gems"), 3);
    EXPECT_EQ(reopened->getInt("CurrentItem"), 4);
    EXPECT_TRUE(nothingSetAside(disk.path()));
}

TEST(UnsavedWrites, FileOwnedByAnotherUserIsReadNotSetAside) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to open a root-owned store as another user";
    TempDir dir;
    writeHealthySave(dir.path());
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all); // the folder is the user's

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As "nobody": codes tell the parent which check failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        log::setStderrEnabled(false);
        StoreOpenResult r = KeyValueStore::open(dir.path());
        if (!r) ::_exit(11);
        if (!r.setAside.empty()) ::_exit(12);
        if (r.readOnlyReason.empty()) ::_exit(13);
        if (r.store->getInt("Gold") != 500 || r.store->getString("SaveSelectorData") != kRecord) ::_exit(14);
        if (r.store->setInt("Gold", 1)) ::_exit(15);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 open failed, 12 set aside, 13 not read-only, "
                                         "14 save not read, 15 write acknowledged";
    EXPECT_TRUE(nothingSetAside(dir.path()));
    expectHealthySave(*openOrFail(dir.path()));
}

namespace {

// Runs `body` in a child process as "nobody" and returns its exit status (10: setuid failed).
int asNobody(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        log::setStderrEnabled(false);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A data folder of "nobody" holding a healthy save.
void nobodysSave(const std::filesystem::path& dir) {
    writeHealthySave(dir);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    for (const char* name : {"store.db", "store.db-wal", "store.db-shm"}) {
        if (std::filesystem::exists(dir / name)) {
            ASSERT_EQ(::chown((dir / name).c_str(), 65534, 65534), 0);
        }
    }
}

// Opened as nobody: 0 when the store is writable and takes a write.
int opensWritable(const std::filesystem::path& dir, std::int32_t gold) {
    StoreOpenResult r = KeyValueStore::open(dir);
    if (!r) return 11;
    if (!r.readOnlyReason.empty()) return 12;
    return r.store->setInt("Gold", gold) ? 0 : 13;
}

} // namespace

TEST(UnsavedWrites, ReadOnlyRunLeavesSideFilesTheNextWriterCanUse) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the store to another user";
    TempDir dir;
    nobodysSave(dir.path());
    const std::filesystem::path db = dir / "store.db";
    // The save left owned by root and read-only: the run reads it and keeps its write in
    // memory. Then the owner and mode are fixed while it runs: the waiting write is saved,
    // and so is the next run's.
    ASSERT_EQ(::chown(db.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
    int waiting[2], fixed[2];
    ASSERT_EQ(::pipe(waiting), 0);
    ASSERT_EQ(::pipe(fixed), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        log::setStderrEnabled(false);
        StoreOpenResult r = KeyValueStore::open(dir.path());
        if (!r || r.readOnlyReason.empty()) ::_exit(11);
        if (r.store->getInt("Gold") != 500) ::_exit(12);
        if (r.store->setInt("Gold", 550)) ::_exit(13);
        char c = 'w';
        if (::write(waiting[1], &c, 1) != 1 || ::read(fixed[0], &c, 1) != 1) ::_exit(14);
        ::_exit(r.store->retryUnsaved() ? 0 : 15);
    }
    char c = 0;
    ASSERT_EQ(::read(waiting[0], &c, 1), 1);
    for (const char* name : {"store.db-wal", "store.db-shm"}) {
        struct stat st {};
        if (::stat((dir / name).c_str(), &st) == 0) {
            EXPECT_TRUE(st.st_mode & S_IWUSR) << name << " left read-only";
        }
    }
    ASSERT_EQ(::chown(db.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    ASSERT_EQ(::write(fixed[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {waiting[0], waiting[1], fixed[0], fixed[1]})
        ::close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11 not read-only, 12 save not read, 13 write acknowledged, "
                                         "15 the waiting write not saved";
    EXPECT_EQ(openOrFail(dir.path())->getInt("Gold"), 550);
    EXPECT_EQ(asNobody([&] { return opensWritable(dir.path(), 600); }), 0)
        << "11 open, 12 read-only, 13 write";
    EXPECT_EQ(openOrFail(dir.path())->getInt("Gold"), 600);
}

TEST(UnsavedWrites, UnwritableSideFilesAreRepairedOrNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the store to another user";
    struct Case {
        const char* side;
        uid_t owner;
        bool writable; // saving works after the open
    };
    // What an older build's read-only run left (nobody's, 0444), and another user's file.
    for (Case c : {Case{"store.db-wal", 65534, true}, Case{"store.db-shm", 65534, true},
                   Case{"store.db-wal", 0, false}, Case{"store.db-shm", 0, false}}) {
        SCOPED_TRACE(std::string(c.side) + (c.owner == 0 ? " of root" : " of nobody"));
        TempDir dir;
        nobodysSave(dir.path());
        const std::filesystem::path side = dir / c.side;
        writeFile(side, "");
        ASSERT_EQ(::chown(side.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(side.c_str(), 0444), 0);
        if (c.writable) {
            EXPECT_EQ(asNobody([&] { return opensWritable(dir.path(), 700); }), 0);
            EXPECT_EQ(openOrFail(dir.path())->getInt("Gold"), 700);
            continue;
        }
        // The reason names the file and what to do about it.
        int fd[2];
        ASSERT_EQ(::pipe(fd), 0);
        EXPECT_EQ(asNobody([&] {
                      StoreOpenResult r = KeyValueStore::open(dir.path());
                      if (!r) return 11;
                      std::string why = r.readOnlyReason;
                      if (::write(fd[1], why.data(), why.size()) < 0) return 12;
                      return r.store->getInt("Gold") == 500 ? 0 : 13;
                  }),
                  0);
        ::close(fd[1]);
        char buf[512];
        ssize_t n = ::read(fd[0], buf, sizeof buf);
        ::close(fd[0]);
        std::string why(buf, size_t(std::max<ssize_t>(n, 0)));
        EXPECT_NE(why.find(side.string()), std::string::npos) << why;
        EXPECT_NE(why.find("owner root, mode 0444"), std::string::npos) << why;
        EXPECT_NE(why.find("give it the owner and mode of store.db"), std::string::npos) << why;
    }
}

TEST(UnsavedWrites, TinyDiskSavesAgainOnceThereIsRoomForTheData) {
    // 64 KB: the save, the 32 KB shared-memory index and a few log pages.
    TmpfsMount disk("size=64k");
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    writeHealthySave(disk.path());
    fill(disk.path());
    log::setStderrEnabled(false);
    StoreOpenResult r = KeyValueStore::open(disk.path());
    ASSERT_TRUE(r) << r.error;
    std::int32_t n = 0;
    auto play = [&](int writes) {
        int saved = 0;
        for (int i = 0; i < writes; ++i, ++n)
            saved += r.store->setInt("Key" + std::to_string(n % 16), n) ? 1 : 0;
        return saved;
    };
    EXPECT_EQ(play(20), 0);
    // Room comes back for far more than the data itself: the waiting writes are saved, and
    // the run goes on saving however many writes it makes.
    std::filesystem::resize_file(disk.path() / "filler",
                                 std::filesystem::file_size(disk.path() / "filler") - 52 * 1024);
    EXPECT_TRUE(r.store->retryUnsaved()) << r.store->unsavedReason();
    EXPECT_EQ(play(500), 500) << r.store->unsavedReason();
    EXPECT_TRUE(r.store->saving());
    // Leaving gives the log's space back, even while another process has the store open.
    auto other = openOrFail(disk.path());
    r.store.reset();
    EXPECT_EQ(std::filesystem::file_size(disk.path() / "store.db-wal"), 0u);
    other.reset();
    log::setStderrEnabled(true);
    auto reopened = openOrFail(disk.path());
    for (std::int32_t k = n - 16; k < n; ++k)
        EXPECT_EQ(reopened->getInt("Key" + std::to_string(k % 16)), k);
    expectHealthySave(*reopened);
}
