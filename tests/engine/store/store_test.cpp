/*
 * Exercises the key-value store in memory and on disk, then the prefs() access built on it. A
 * shared table of entries is written by set and checked by expectHolds, so the in-memory,
 * reopened-file and bulk-replace paths face the same values. Disk tests destroy a store before
 * opening its directory again, so the later reads come from the file. Tests that provoke errors
 * mute stderr around the failing calls and turn it back on afterwards.
 */
#include "store_fixture.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/store/prefs.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

std::unique_ptr<KeyValueStore> memory() {
    StoreOpenResult r = KeyValueStore::openInMemory();
    EXPECT_TRUE(r) << r.error;
    return std::move(r.store);
}

// Each row is key, type, int value, float value, string value, and only the member matching the
// type matters. The rows sit at the edges of each type: integer limits, very small and very large
// floats, empty and multi-byte text. The last string is built with an explicit length of 3, since
// a plain literal would end at its NUL.
const StoreEntry kValues[] = {
    {"zero", StoreType::Int, 0, 0, {}},
    {"negative", StoreType::Int, -1, 0, {}},
    {"min", StoreType::Int, std::numeric_limits<std::int32_t>::min(), 0, {}},
    {"max", StoreType::Int, std::numeric_limits<std::int32_t>::max(), 0, {}},
    {"tenth", StoreType::Float, 0, 0.1f, {}},
    {"tiny", StoreType::Float, 0, 1e-38f, {}},
    {"huge", StoreType::Float, 0, -3.4e38f, {}},
    {"empty", StoreType::String, 0, 0, ""},
    {"xml", StoreType::String, 0, 0, "<?xml version=\"1.0\"?>\n<a b='c'>&amp;</a>\r\n"},
    {"unicode", StoreType::String, 0, 0, "Привет, 世界 \xF0\x9F\x9A\x97"},
    {"nul inside", StoreType::String, 0, 0, std::string("a\0b", 3)},
};

// Picks the typed setter from the entry's type. A failed ASSERT returns from this helper only, so
// the calling test carries on to its next entry.
void set(KeyValueStore& s, const StoreEntry& e) {
    switch (e.type) {
    case StoreType::Int:
        ASSERT_TRUE(s.setInt(e.key, e.intValue));
        break;
    case StoreType::Float:
        ASSERT_TRUE(s.setFloat(e.key, e.floatValue));
        break;
    case StoreType::String:
        ASSERT_TRUE(s.setString(e.key, e.stringValue));
        break;
    }
}

void expectHolds(const KeyValueStore& s, const StoreEntry& e) {
    // Adds the key to every failure message below, as the callers run this in a loop over the
    // table.
    SCOPED_TRACE(e.key);
    EXPECT_TRUE(s.hasKey(e.key));
    std::optional<StoreEntry> got = s.entry(e.key);
    // Stops here when the entry is absent, because the next line dereferences the optional.
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, e);
    // The typed read of the right type gives the value; the other two give their defaults.
    EXPECT_EQ(s.getInt(e.key, 77), e.type == StoreType::Int ? e.intValue : 77);
    EXPECT_EQ(s.getFloat(e.key, 7.5f), e.type == StoreType::Float ? e.floatValue : 7.5f);
    EXPECT_EQ(s.getString(e.key, "dflt"), e.type == StoreType::String ? e.stringValue : "dflt");
}

} // namespace

TEST(KeyValueStore, ValuesRoundTripInMemoryAndThroughTheFile) {
    auto mem = memory();
    for (const StoreEntry& e : kValues)
        set(*mem, e);
    for (const StoreEntry& e : kValues)
        expectHolds(*mem, e);

    TempDir dir;
    {
        // The store lives only in this inner block, so it is destroyed before the directory is
        // opened again.
        auto file = openOrFail(dir.path());
        for (const StoreEntry& e : kValues)
            set(*file, e);
    }
    auto reopened = openOrFail(dir.path());
    for (const StoreEntry& e : kValues)
        expectHolds(*reopened, e);
    // An equal count shows that the file holds no entries beyond those written.
    EXPECT_EQ(reopened->entries().size(), std::size(kValues));
    EXPECT_EQ(reopened->path(), dir / "store.db");
}

TEST(KeyValueStore, AbsentKeysYieldTheReadersDefaults) {
    auto s = memory();
    EXPECT_FALSE(s->hasKey("Gold"));
    EXPECT_EQ(s->getInt("Gold"), 0);
    EXPECT_EQ(s->getInt("UnlockedMissions", 1), 1);
    EXPECT_EQ(s->getFloat("tilt"), 0.0f);
    EXPECT_EQ(s->getFloat("tilt", 0.5f), 0.5f);
    EXPECT_EQ(s->getString("setlanguage"), "");
    EXPECT_EQ(s->getString("setlanguage", "English"), "English");
    EXPECT_FALSE(s->entry("Gold"));
}

TEST(KeyValueStore, WritingAnotherTypeReplacesTheEntry) {
    auto s = memory();
    ASSERT_TRUE(s->setInt("k", 5));
    ASSERT_TRUE(s->setString("k", "five"));
    // The int has been replaced by a string, so an int read returns the caller's default, -1, and
    // not the old 5.
    EXPECT_EQ(s->getInt("k", -1), -1);
    EXPECT_EQ(s->getString("k"), "five");
    ASSERT_TRUE(s->setFloat("k", 5.5f));
    EXPECT_EQ(s->getString("k", "none"), "none");
    EXPECT_EQ(s->getFloat("k"), 5.5f);
    EXPECT_EQ(s->entries().size(), 1u);
}

TEST(KeyValueStore, KeysAreStoredExactlyAsGiven) {
    // Near-duplicates that a loose comparison would merge: case variants, leading and trailing
    // spaces, quotes and wildcard characters, an embedded NUL, and a key of 5000 characters.
    const std::string keys[] = {"",
                                "key",
                                "Key",
                                "KEY",
                                "a'b\"c;--",
                                "%",
                                "_",
                                "ключ",
                                "鍵 🔑",
                                " key",
                                "key ",
                                std::string("k\0x", 3),
                                "k\nl",
                                "Mission1Levels",
                                std::string(5000, 'k')};
    auto s = memory();
    // Each key gets its own value, so merged keys would show: "key" holds 101 and "Key" 102, and
    // if they shared an entry, "key" would read back 102. Starting at 100 also keeps the first
    // value apart from the default of 0.
    for (size_t i = 0; i < std::size(keys); ++i)
        ASSERT_TRUE(s->setInt(keys[i], int(i) + 100));
    ASSERT_EQ(s->entries().size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(s->getInt(keys[i]), int(i) + 100) << i;
    EXPECT_FALSE(s->hasKey("k")); // no prefix match from the key with a NUL in it

    ASSERT_TRUE(s->deleteKey("Key"));
    EXPECT_FALSE(s->hasKey("Key"));
    EXPECT_TRUE(s->hasKey("key"));
    EXPECT_FALSE(s->deleteKey("Key")); // already gone
    ASSERT_TRUE(s->deleteAll());
    EXPECT_TRUE(s->entries().empty());
}

TEST(KeyValueStore, NonFiniteFloatsAreRefusedAndTheOldValueStays) {
    log::Capture capture;
    log::setStderrEnabled(false);
    auto s = memory();
    ASSERT_TRUE(s->setFloat("tilt", 0.75f));
    EXPECT_FALSE(s->setFloat("tilt", std::nanf("")));
    EXPECT_FALSE(s->setFloat("tilt", std::numeric_limits<float>::infinity()));
    EXPECT_EQ(s->getFloat("tilt"), 0.75f);
    EXPECT_NE(capture.text().find("not a finite number"), std::string::npos);
    log::setStderrEnabled(true);
}

TEST(KeyValueStore, ReplaceAllIsAllOrNothing) {
    auto s = memory();
    ASSERT_TRUE(s->setInt("old", 1));
    // Two entries share the key "a", which makes the batch invalid as a whole. The earlier "old"
    // entry must survive the refusal.
    std::vector<StoreEntry> dup = {{"a", StoreType::Int, 1, 0, {}}, {"a", StoreType::Int, 2, 0, {}}};
    log::setStderrEnabled(false);
    EXPECT_FALSE(s->replaceAll(dup));
    log::setStderrEnabled(true);
    EXPECT_EQ(s->getInt("old"), 1);

    std::vector<StoreEntry> next(std::begin(kValues), std::end(kValues));
    ASSERT_TRUE(s->replaceAll(next));
    EXPECT_FALSE(s->hasKey("old"));
    for (const StoreEntry& e : kValues)
        expectHolds(*s, e);
}

// A store.db that is not a usable database is moved aside with its bytes intact, reported
// once, and a fresh, writable store takes its place.
TEST(KeyValueStore, BrokenFileIsSetAsideAndAFreshStoreStarts) {
    std::string healthy;
    {
        TempDir donor;
        auto s = openOrFail(donor.path());
        // 400 values of 100 characters make at least 40000 bytes of data, enough for the size
        // check below and for damage well inside the file.
        for (int i = 0; i < 400; ++i)
            s->setString("k" + std::to_string(i), std::string(100, char('a' + i % 26)));
        // Closes the store first, so that the bytes read next are those of a finished file.
        s.reset();
        healthy = readFile(donor / "store.db");
    }
    ASSERT_GT(healthy.size(), 16384u);
    std::string scrambled = healthy;
    // Bytes 0 to 4095 stay as they were, so the damage starts only further in. From there every
    // seventh byte is changed; XOR with a non-zero value always alters it.
    for (size_t i = 4096; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text file", "this is not a database\n"},
        {"random bytes", std::string(3000, '\xa7')},
        {"truncated database", healthy.substr(0, healthy.size() / 2)},
        {"scrambled pages", scrambled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "store.db", c.bytes);
        log::Capture capture;
        log::setStderrEnabled(false);
        StoreOpenResult r = KeyValueStore::open(dir.path());
        log::setStderrEnabled(true);
        ASSERT_TRUE(r) << r.error;
        ASSERT_FALSE(r.setAside.empty());
        EXPECT_EQ(r.setAside.parent_path(), dir.path());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.setAside.filename().string().rfind("store.db.broken-", 0), 0u) << r.setAside;
        EXPECT_EQ(readFile(r.setAside), c.bytes);
        EXPECT_TRUE(r.store->entries().empty());
        EXPECT_TRUE(r.store->setInt("Gold", 9));

        size_t warnings = 0;
        // Counts occurrences by restarting the search one character after each match.
        for (size_t at = 0; (at = capture.text().find("unreadable", at)) != std::string::npos; ++at)
            ++warnings;
        EXPECT_EQ(warnings, 1u) << capture.text();
        // Releases the replacement store before the directory is opened again, to show that the
        // value 9 reached the file.
        r.store.reset();
        EXPECT_EQ(openOrFail(dir.path())->getInt("Gold"), 9);
    }
}

TEST(KeyValueStore, EmptyFileLeftByAnInterruptedCreationIsAFreshStore) {
    TempDir dir;
    // Zero bytes count as a new store and not as a broken one, so nothing is moved aside.
    writeFile(dir / "store.db", "");
    StoreOpenResult r = KeyValueStore::open(dir.path());
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.setAside.empty());
    EXPECT_TRUE(r.store->setInt("a", 1));
}

TEST(KeyValueStore, OpenCreatesTheDataDirectoryAndFailsCleanlyWhenItCannot) {
    TempDir dir;
    auto s = openOrFail(dir / "nested" / "data");
    EXPECT_TRUE(s->setInt("a", 1));

    // A regular file stands where a parent directory is needed, so the data directory cannot be
    // created beneath it.
    writeFile(dir / "plainfile", "x");
    StoreOpenResult r = KeyValueStore::open(dir / "plainfile" / "data");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("data directory"), std::string::npos) << r.error;
}

TEST(Prefs, DefaultsToTheContextsMemoryStoreAndCanBeReplaced) {
    prefs().setInt("Gold", 10);
    EXPECT_EQ(prefs().getInt("Gold"), 10);
    EXPECT_TRUE(prefs().path().empty());

    // The test keeps ownership and hands setPrefs a raw pointer, so this store has to outlive its
    // use there.
    auto other = memory();
    setPrefs(other.get());
    EXPECT_EQ(&prefs(), other.get());
    EXPECT_FALSE(prefs().hasKey("Gold"));
    // Null brings back the context's own store, whose contents were untouched by the replacement.
    setPrefs(nullptr);
    EXPECT_EQ(prefs().getInt("Gold"), 10);

    // A new context starts empty, tells caches to read again, and leaves this one as it was.
    uint64_t generation = prefsGeneration();
    {
        Context inner;
        EXPECT_FALSE(prefs().hasKey("Gold"));
        EXPECT_NE(prefsGeneration(), generation);
        // This replacement belongs to the inner context, so it ends with the block and the outer
        // store is current again, as checked below.
        setPrefs(other.get());
    }
    EXPECT_EQ(prefs().getInt("Gold"), 10);
    EXPECT_NE(&prefs(), other.get());
}
