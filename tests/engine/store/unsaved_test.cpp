// The store on real filesystems that refuse writes: a full tmpfs, a read-only mount, a file
// owned by another user. The save on disk must come out intact, refused writes must say so,
// and nothing may be set aside. Mounts need root (and a kernel that allows them): tests skip
// with a message otherwise.
#include "store_fixture.h"

#include <engine/core/log.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
    r.store.reset();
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

    // Writable again: the waiting change is written by the next retry.
    ASSERT_TRUE(disk.remount(0, nullptr)) << std::strerror(errno);
    EXPECT_TRUE(r.store->retryUnsaved());
    r.store.reset();
    log::setStderrEnabled(true);
    EXPECT_EQ(openOrFail(disk.path())->getInt("Gold"), 700);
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
