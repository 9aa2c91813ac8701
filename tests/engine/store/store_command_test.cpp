/*
 * Runs the store command inside the test process and checks its exit code and the text of both
 * output streams. Each test works in its own temporary directory, and where the effect on disk
 * matters it reopens the store there instead of relying on the command's word. Code 0 means done,
 * 1 that the request was well formed but failed on a key, a file or its content, and 2 that the
 * arguments themselves were refused. The value format set in the import test lives outside any
 * store, so that test has to clear it again.
 */
#include "store_fixture.h"

#include <engine/core/log.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

using namespace engine;

namespace {

struct Outcome {
    // No test expects -1, so an Outcome that was never filled in cannot pass for a result.
    int rc = -1;
    std::string out, err;
};

Outcome run(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    std::ostringstream out, err;
    log::setStderrEnabled(false);
    // The braces matter: list initialisation evaluates left to right, so the command has finished
    // before the two streams are read. Ordinary function arguments would carry no such promise.
    Outcome r{runStoreCommand(args, dir, out, err), out.str(), err.str()};
    log::setStderrEnabled(true);
    return r;
}

} // namespace

TEST(StoreCommand, SetGetListDelete) {
    TempDir dir;
    EXPECT_EQ(run({"set", "int", "Gold", "500"}, dir.path()).rc, 0);
    // A leading "store" word is accepted and changes nothing.
    EXPECT_EQ(run({"store", "set", "float", "tilt", "0.25"}, dir.path()).rc, 0);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "a" of "ais" would become part of \xA7.
    EXPECT_EQ(run({"set", "string", "setlanguage",
                   "Fran\xC3\xA7"
                   "ais"},
                  dir.path())
                  .rc,
              0);
    EXPECT_EQ(run({"set", "string", "xml", "<a>\n</a>"}, dir.path()).rc, 0);
    EXPECT_EQ(run({"set", "int", "neg", "-7"}, dir.path()).rc, 0);

    EXPECT_EQ(run({"get", "Gold"}, dir.path()).out, "500\n");
    EXPECT_EQ(run({"get", "tilt"}, dir.path()).out, "0.25\n");
    EXPECT_EQ(run({"get", "xml"}, dir.path()).out, "<a>\n</a>\n"); // raw, so it can be redirected to a file
    Outcome list = run({"list"}, dir.path());
    EXPECT_EQ(list.rc, 0);
    // Entries come sorted by key, not in the order they were set, with tabs between the fields.
    // Keys and strings are quoted and a line break is shown as \n, so each entry keeps to one
    // line, unlike the raw output of get.
    EXPECT_EQ(list.out, "int\t\"Gold\"\t500\n"
                        "int\t\"neg\"\t-7\n"
                        "string\t\"setlanguage\"\t\"Fran\xC3\xA7"
                        "ais\"\n"
                        "float\t\"tilt\"\t0.25\n"
                        "string\t\"xml\"\t\"<a>\\n</a>\"\n");

    EXPECT_EQ(run({"delete", "Gold"}, dir.path()).rc, 0);
    Outcome missing = run({"get", "Gold"}, dir.path());
    EXPECT_EQ(missing.rc, 1);
    EXPECT_EQ(missing.err, "key not found: \"Gold\"\n");
    // The first delete removed the key, so a second one reports failure instead of passing
    // silently.
    EXPECT_EQ(run({"delete", "Gold"}, dir.path()).rc, 1);
}

TEST(StoreCommand, UsageErrorsExitWithTwoAndOneLine) {
    TempDir dir;
    // The number cases cover trailing text (12x), an empty value, an integer beyond 32 bits, and
    // floats that are not finite: 1e39 is above the largest float, about 3.4e38.
    const std::vector<std::string> cases[] = {
        {},
        {"store"},
        {"frobnicate"},
        {"list", "extra"},
        {"get"},
        {"set", "int", "Gold"},
        {"set", "bool", "Gold", "1"},
        {"set", "int", "Gold", "12x"},
        {"set", "int", "Gold", "99999999999"},
        {"set", "int", "Gold", ""},
        {"set", "float", "tilt", "nan"},
        {"set", "float", "tilt", "1e39"},
        {"export"},
        {"import", "a", "b"},
    };
    for (const auto& args : cases) {
        Outcome r = run(args, dir.path());
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        EXPECT_EQ(r.rc, 2) << shown;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << shown;
    }
    // Nothing was written by any of them.
    EXPECT_TRUE(openOrFail(dir.path())->entries().empty());
}

TEST(StoreCommand, ExportThenImportMovesTheWholeSave) {
    TempDir from, to;
    {
        auto s = openOrFail(from.path());
        s->setInt("Gold", 1200);
        s->setInt("Mission1Levels", 10);
        s->setFloat("tilt", 0.1f);
        s->setString("SaveSelectorData", "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<SelectorSave />");
        // An empty key is valid in the store, so it has to survive the round trip as well.
        s->setString("", "empty key");
    }
    std::string file = (from / "save.json").string();
    ASSERT_EQ(run({"export", file}, from.path()).rc, 0);

    auto doc = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(doc["format"], "aerolane-store");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["entries"].size(), 5u);
    // The export is sorted by key, which puts the empty key first although it was set last.
    EXPECT_EQ(doc["entries"][0], (nlohmann::json{{"key", ""}, {"type", "string"}, {"value", "empty key"}}));
    EXPECT_EQ(readFile(file).find("0.100000"), std::string::npos); // floats in their shortest form

    // Import replaces the whole store and does not merge: this entry must be gone for the two
    // entry lists below to be equal.
    openOrFail(to.path())->setInt("stale", 1);
    ASSERT_EQ(run({"import", file}, to.path()).rc, 0);
    EXPECT_EQ(openOrFail(to.path())->entries(), openOrFail(from.path())->entries());
}

// Each bad file is refused as a whole with a message naming what is wrong; the store keeps
// every entry it had, even when the bad entry comes after good ones.
TEST(StoreCommand, BadImportChangesNothingAndNamesTheProblem) {
    // Puts a good entry at index 0, so the one under test is "entry 1" in the messages. Its Gold
    // of 5 differs from the 77 in the store, so an import that stopped halfway would show.
    auto withEntries = [](const std::string& entries) {
        return R"({"format": "aerolane-store", "version": 1, "entries": [)"
               R"({"key": "Gold", "type": "int", "value": 5}, )" +
               entries + "]}";
    };
    // Each case gives a name for the failure trace, the file's text and a fragment the error must
    // contain. The limits are crossed on purpose: 3000000000 is above 2147483647, the brackets
    // nest 100000 deep against 256, and the big string is 17 MB against 16.
    const struct {
        const char* name;
        std::string text;
        const char* mentions;
    } cases[] = {
        {"not json", "{\"format\": ", "not valid JSON"},
        {"other format", R"({"format": "something", "version": 1, "entries": []})", "not a store export"},
        {"newer version", R"({"format": "aerolane-store", "version": 2, "entries": []})",
         "unsupported version 2"},
        {"no entries", R"({"format": "aerolane-store", "version": 1})", "no \"entries\""},
        {"entry not an object", withEntries("7"), "entry 1 is not an object"},
        {"missing key", withEntries(R"({"type": "int", "value": 1})"), "entry 1 has no \"key\""},
        {"missing value", withEntries(R"({"key": "Coins", "type": "int"})"),
         "entry 1 (key \"Coins\") has no \"value\""},
        {"unknown type", withEntries(R"({"key": "Coins", "type": "bool", "value": true})"),
         "unknown type \"bool\""},
        {"int too big", withEntries(R"({"key": "Coins", "type": "int", "value": 3000000000})"),
         "(key \"Coins\") value 3000000000 is not a 32-bit integer"},
        {"int as text", withEntries(R"({"key": "Coins", "type": "int", "value": "5"})"),
         "not a 32-bit integer"},
        {"fraction as int", withEntries(R"({"key": "Coins", "type": "int", "value": 1.5})"),
         "not a 32-bit integer"},
        {"float too big", withEntries(R"({"key": "tilt", "type": "float", "value": 1e39})"),
         "not a finite float"},
        {"string as number", withEntries(R"({"key": "s", "type": "string", "value": 3})"), "is not a string"},
        {"repeated key", withEntries(R"({"key": "Gold", "type": "int", "value": 6})"),
         "entry 1 (key \"Gold\") repeats a key"},
        {"unreadable record",
         withEntries(R"({"key": "SaveSelectorData", "type": "string", "value": "<Selec"})"),
         "(key \"SaveSelectorData\") value cannot be read: not a record"},
        {"not UTF-8", withEntries("{\"key\": \"s\", \"type\": \"string\", \"value\": \"caf\xe9\"}"),
         "not valid JSON"},
        {"nested too deep", withEntries(std::string(100000, '[') + std::string(100000, ']')),
         "nested more than 256"},
        {"too large",
         withEntries(R"({"key": "big", "type": "string", "value": ")" + std::string(17u << 20, 'x') + "\"}"),
         "larger than 16 MB"},
    };
    // A key whose text the command can check: an unreadable one refuses the whole import.
    StoreValueFormat record;
    record.validate = [](const std::string& text, std::string& why) {
        why = "not a record";
        // rfind from position 0 is a prefix test: "<Selec" is shorter than the prefix and fails.
        // Empty text fails there too, so back() is never called on an empty string.
        return text.rfind("<SelectorSave", 0) == 0 && text.back() == '>';
    };
    setStoreValueFormat("SaveSelectorData", record);
    TempDir dir;
    {
        auto s = openOrFail(dir.path());
        s->setInt("Gold", 77);
        s->setString("SaveSelectorData", "<SelectorSave />");
    }
    // The cases share one store that is never reset, so a single snapshot serves them all: each
    // import has to leave it exactly as it was.
    const auto before = openOrFail(dir.path())->entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "in.json", c.text);
        Outcome r = run({"import", (dir / "in.json").string()}, dir.path());
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("nothing changed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(openOrFail(dir.path())->entries(), before);
    }
    Outcome absent = run({"import", (dir / "no-such.json").string()}, dir.path());
    EXPECT_EQ(absent.rc, 1);
    EXPECT_NE(absent.err.find("cannot read"), std::string::npos);
    // Left in place, the check would apply to other tests in this process, such as the export
    // test, whose SaveSelectorData starts with "<?xml" and would be refused.
    setStoreValueFormat("SaveSelectorData", {});
}

TEST(StoreCommand, TextThatIsNotUtf8IsRefusedAndExportNamesTheKeyAtFault) {
    TempDir dir;
    // Four ways to break UTF-8: a lead byte with nothing after it, an overlong form of "/", the
    // surrogate U+D800, and U+110000, one past the last code point.
    for (const char* bad : {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(run({"set", "string", "Name", bad}, dir.path()).rc, 2);
        // Keys are held to the same rule as values.
        EXPECT_EQ(run({"set", "int", bad, "1"}, dir.path()).rc, 2);
    }
    // Valid two-byte and four-byte sequences must pass, so the check is not simply refusing
    // everything beyond ASCII.
    EXPECT_EQ(run({"set", "string", "Name", "caf\xc3\xa9 \xf0\x9f\x9a\x97"}, dir.path()).rc, 0);
    // One entry means that none of the refused commands stored anything.
    EXPECT_TRUE(openOrFail(dir.path())->entries().size() == 1);

    // A key written by another tool with a bad byte: export says which one.
    sqlite3* db = nullptr;
    // Writing through SQLite directly gets round the command's own text check. The table exists
    // already because the set above created the store.
    ASSERT_EQ(sqlite3_open((dir / "store.db").c_str(), &db), SQLITE_OK);
    // The cast keeps the bytes as they are: "ca" followed by FE, a byte that never occurs in
    // UTF-8.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO kv VALUES('Broken', 'string', CAST(X'6361FE' AS TEXT))", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Outcome r = run({"export", (dir / "out.json").string()}, dir.path());
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("\"Broken\""), std::string::npos) << r.err;
    // A failed export leaves no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.json"));
}

TEST(StoreCommand, ExportWritesSpecialFilesInPlaceAndFollowsSymlinks) {
    TempDir dir;
    ASSERT_EQ(run({"set", "int", "Gold", "500"}, dir.path()).rc, 0);
    auto isExport = [](const std::string& text) {
        // With exceptions turned off, a parse error gives a discarded value, which has to be ruled
        // out before any field is read.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        return !j.is_discarded() && j.value("format", "") == "aerolane-store" && j["entries"].size() == 1;
    };

    // "-" is standard output.
    Outcome dash = run({"export", "-"}, dir.path());
    EXPECT_EQ(dash.rc, 0) << dash.err;
    EXPECT_TRUE(isExport(dash.out)) << dash.out;

    // A FIFO is written in place and stays a FIFO (read here through a descriptor that also
    // keeps it open for writing, so nothing blocks whatever the command does).
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Nothing reads the FIFO until the command returns, so the export has to fit in the pipe's
    // buffer; a single entry does.
    Outcome toFifo = run({"export", fifo.string()}, dir.path());
    std::string piped;
    char buf[4096];
    // This descriptor is itself a writer, so read never reports end of file. O_NONBLOCK ends the
    // loop instead: once the pipe is empty, read returns -1.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        piped.append(buf, size_t(n));
    ::close(fd);
    EXPECT_EQ(toFifo.rc, 0) << toFifo.err;
    EXPECT_TRUE(isExport(piped)) << piped;
    // symlink_status looks at the path itself. Writing a temporary file and renaming it over the
    // path would have left a regular file here.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));

    // A symlink to a file: the file gets the export (keeping its mode), the link stays.
    const std::filesystem::path target = dir / "real.json", link = dir / "link.json";
    writeFile(target, "old");
    // An explicit mode, so that a target replaced by a new file with default permissions, commonly
    // 0644, would be noticed.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target, link);
    Outcome toLink = run({"export", link.string()}, dir.path());
    EXPECT_EQ(toLink.rc, 0) << toLink.err;
    // Renaming onto the link's path would have replaced the link and left the target with its old
    // text.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(isExport(readFile(target)));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));

    // A dangling symlink is refused, as cp refuses it; nothing is created.
    const std::filesystem::path dangling = dir / "dangling.json";
    std::filesystem::create_symlink(dir / "nowhere.json", dangling);
    Outcome toDangling = run({"export", dangling.string()}, dir.path());
    EXPECT_EQ(toDangling.rc, 1);
    EXPECT_NE(toDangling.err.find("dangling symlink"), std::string::npos) << toDangling.err;
    // Opening the link for writing would have created its target, so the refusal has to come
    // before any open.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.json"));

    // No temporary file is left anywhere.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}
