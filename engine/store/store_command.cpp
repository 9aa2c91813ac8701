// The `aerolane store ...` command and the store's JSON exchange format:
//   {"format": "aerolane-store", "version": 1,
//    "entries": [{"key": "Gold", "type": "int", "value": 500}, ...]}
#include <engine/store/store.h>

#include <engine/core/json_depth.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>

namespace engine {
namespace {

using Json = nlohmann::json;

// Export writes this word and import demands it exactly, so changing it would make every file
// exported so far unreadable.
constexpr const char* kFormat = "aerolane-store";
// Import accepts this number alone, not lower ones. Raising it needs a reader for the old layout
// in readExport, or existing exports are refused.
constexpr int kVersion = 1;

constexpr const char* kUsage =
    "usage: store list | get KEY | set int|float|string KEY VALUE | delete KEY | export FILE | import FILE";

// These values are returned unchanged by both runStoreCommand overloads, so the numbers are part
// of the command's contract and cannot be reordered.
enum Exit { kOk = 0, kFailed = 1, kUsageError = 2 };

// One table for the whole process, not one per store. As a function-local static it is built at
// first use, so a format may be registered even while other globals are still being initialised.
std::map<std::string, StoreValueFormat>& formats() {
    static std::map<std::string, StoreValueFormat> f;
    return f;
}

// The pointer stays valid while other keys are registered, since map nodes do not move.
// Registering the same key again overwrites the object it points to.
const StoreValueFormat* formatOf(const std::string& key) {
    auto it = formats().find(key);
    return it == formats().end() ? nullptr : &it->second;
}

// Returns the exit code so that callers can print and leave in one statement: return usage(err,
// ...).
int usage(std::ostream& err, const std::string& problem) {
    err << problem << " (" << kUsage << ")\n";
    return kUsageError;
}

// JSON text of a string; bytes that are not UTF-8 are shown as U+FFFD.
std::string jsonQuoted(const std::string& s) {
    // The arguments ask for compact output with non-ASCII text left as it is. The replace handler
    // matters: with the default one, dump throws on bad UTF-8, and this function is used to report
    // exactly such keys.
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

mode_t currentUmask() {
    // The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process, not to the thread.
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

std::string floatText(float v) {
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same float:
    // 0.1f becomes "0.1". Such text fits well within 32 characters.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::optional<std::int32_t> parseInt(const std::string& text) {
    std::int32_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars does not accept a leading plus sign, so one is skipped here to let "+5" mean 5.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, v);
    // The whole text must be consumed: "12abc" stops early and is refused, as are an empty text
    // and " 5", since from_chars skips no spaces. 2147483648 is one past the int32 range and comes
    // back as an error code, not as a wrapped number.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return v;
}

std::optional<float> parseFloat(const std::string& text) {
    float v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, v);
    // The finite check is needed because from_chars accepts the words "inf" and "nan". A number
    // too large for a float, such as 1e39, is already refused through the error code.
    if (ec != std::errc() || end != last || first == last || !std::isfinite(v)) return std::nullopt;
    return v;
}

Json entryToJson(const StoreEntry& e) {
    Json j = {{"key", e.key}, {"type", storeTypeName(e.type)}};
    switch (e.type) {
    case StoreType::Int:
        j["value"] = e.intValue;
        break;
    // Through the shortest decimal form, so 0.1f is written as 0.1 rather than 0.100000001.
    case StoreType::Float: {
        std::string text = floatText(e.floatValue);
        // Starts as the plainly widened value, which stays in place if the text cannot be parsed.
        // Normally "0.1" is parsed into the double nearest 0.1, and import narrows that back to
        // 0.1f.
        double d = e.floatValue;
        std::from_chars(text.data(), text.data() + text.size(), d);
        j["value"] = d;
        break;
    }
    case StoreType::String:
        j["value"] = e.stringValue;
        break;
    }
    return j;
}

// Checks one entry of an import file; on failure `error` says what is wrong with it.
bool entryFromJson(const Json& j, StoreEntry& e, std::string& error) {
    // The key is checked before everything else and stored in e at once, so that readExport can
    // name the entry when a later check fails.
    if (!j.is_object()) {
        error = "is not an object";
        return false;
    }
    auto key = j.find("key");
    auto type = j.find("type");
    auto value = j.find("value");
    if (key == j.end() || !key->is_string()) {
        error = "has no \"key\" string";
        return false;
    }
    e.key = key->get<std::string>();
    // Counted in bytes of UTF-8, not characters; a key of exactly 4096 bytes passes.
    if (e.key.size() > 4096) {
        error = "has a key longer than 4096 bytes";
        return false;
    }
    if (type == j.end() || !type->is_string()) {
        error = "has no \"type\" (int, float or string)";
        return false;
    }
    if (value == j.end()) {
        error = "has no \"value\"";
        return false;
    }
    const std::string& t = type->get_ref<const std::string&>();
    const StoreValueFormat* f = formatOf(e.key);
    // A registered type is compared as text before the type word itself is examined. For a key
    // restricted to strings, both "int" and an unknown word therefore get this message.
    if (f && f->type && t != storeTypeName(*f->type)) {
        error = std::string("must be of type ") + storeTypeName(*f->type) + ", not " + jsonQuoted(t);
        return false;
    }
    if (t == "int") {
        e.type = StoreType::Int;
        // The parser marks non-negative integers as unsigned, and these are compared as uint64.
        // Read as int64 first, 18446744073709551615 would turn into -1 and seem to fit. Negative
        // numbers take the second branch, and 5.0 fails both because it is a floating-point number
        // in JSON.
        bool fits =
            (value->is_number_integer() && value->is_number_unsigned())
                ? value->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max())
                : value->is_number_integer() &&
                      value->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                      value->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) {
            error = "value " + value->dump() + " is not a 32-bit integer";
            return false;
        }
        e.intValue = std::int32_t(value->get<std::int64_t>());
    } else if (t == "float") {
        e.type = StoreType::Float;
        // Any JSON number will do, so an integer such as 3 is a valid float value. The finite test
        // runs on the narrowed value, because 1e39 is finite as a double but beyond the range of a
        // float.
        float f = value->is_number() ? float(value->get<double>()) : 0.0f;
        if (!value->is_number() || !std::isfinite(f)) {
            error = "value " + value->dump() + " is not a finite float";
            return false;
        }
        e.floatValue = f;
    } else if (t == "string") {
        e.type = StoreType::String;
        if (!value->is_string()) {
            error = "value " + value->dump() + " is not a string";
            return false;
        }
        e.stringValue = value->get<std::string>();
        std::string why;
        // Only string values reach the key's own check; a key without one takes any string.
        if (f && f->validate && !f->validate(e.stringValue, why)) {
            error = "value cannot be read: " + why;
            return false;
        }
    } else {
        error = "has unknown type " + jsonQuoted(t) + " (int, float or string)";
        return false;
    }
    return true;
}

// Reads and checks a whole import file; on failure `error` names the file and the entry.
bool readExport(const std::string& file, std::vector<StoreEntry>& out, std::string& error) {
    // Read in blocks up to the limit, so a pipe or a huge file is never swallowed whole.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read '" + file + "'";
        return false;
    }
    std::string text;
    char block[65536];
    // The last block is usually short, which makes read() report failure although bytes arrived;
    // gcount() keeps the loop going for it. A 70000-byte file gives 65536 bytes, then 4464, then
    // 0, which ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, size_t(in.gcount()));
        // Tested after each block, so at most one block beyond the limit is ever held in memory. A
        // file of exactly the limit is accepted.
        if (text.size() > kMaxStoreImportBytes) {
            error = "'" + file + "' is larger than " + std::to_string(kMaxStoreImportBytes >> 20) + " MB";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read '" + file + "'";
        return false;
    }
    // Measured on the raw text, before the parser builds a tree from it.
    if (jsonNestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth) {
        error = "'" + file + "' is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
        return false;
    }
    // The last argument turns exceptions off: bad syntax yields a discarded value, tested next.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "'" + file + "' is not valid JSON";
        return false;
    }
    // A missing "format" reads as null, which differs from the expected string, so absent and
    // wrong values share one message. The object test must come first, because value() throws on
    // other JSON types.
    if (!doc.is_object() || doc.value("format", Json()) != kFormat) {
        error = "'" + file + "' is not a store export (\"format\" must be \"" + kFormat + "\")";
        return false;
    }
    Json version = doc.value("version", Json());
    // The version must be a JSON integer: 1.0 and "1" are both refused, and a missing version is
    // reported as null.
    if (!version.is_number_integer() || version.get<std::int64_t>() != kVersion) {
        error = "'" + file + "' has unsupported version " + version.dump() + " (this program reads version " +
                std::to_string(kVersion) + ")";
        return false;
    }
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_array()) {
        error = "'" + file + "' has no \"entries\" list";
        return false;
    }
    std::set<std::string> keys;
    for (size_t i = 0; i < entries->size(); ++i) {
        StoreEntry e;
        std::string why;
        if (!entryFromJson((*entries)[i], e, why)) {
            const Json& raw = (*entries)[i];
            // The key is quoted only when the entry really has a string key; otherwise e.key is
            // still empty and the message would point to a key that is not in the file.
            bool named = raw.is_object() && raw.contains("key") && raw["key"].is_string();
            error = "'" + file + "': entry " + std::to_string(i) +
                    (named ? " (key " + jsonQuoted(e.key) + ")" : "") + " " + why;
            return false;
        }
        // The set takes a copy of the key, since e is moved into the result just below. Repeats
        // are refused here because replaceAll requires distinct keys, and here the message can
        // still say which entry is at fault.
        if (!keys.insert(e.key).second) {
            error = "'" + file + "': entry " + std::to_string(i) + " (key " + jsonQuoted(e.key) +
                    ") repeats a key";
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}

// Writes all of `text` to `fd`; false (errno set) on a failure.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write() may take only part of the text, for example when a pipe is nearly full, so the
        // next call continues from what was accepted. A call interrupted by a signal is repeated,
        // and a result of zero counts as failure so the loop cannot spin forever.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Must be called right after the failing call, before anything else can change errno.
std::string errnoText() {
    return std::error_code(errno, std::generic_category()).message();
}

// Writes `text` to `file` the way cp does, but never leaves a half file in place of a save:
//   "-"                        standard output (`out`)
//   a device, FIFO or socket   written in place (/dev/stdout, a pipe, /dev/null)
//   a symlink                  followed: the file it points to is replaced, the link stays;
//                              a dangling link is refused, as cp refuses to write through it
//   a regular file, or none    written to a fresh file beside it (with the old file's
//                              permissions), synced, and renamed over it
bool writeFileText(const std::string& file, const std::string& text, std::ostream& out, std::string& error) {
    namespace fs = std::filesystem;
    if (file == "-") {
        out << text;
        // Flushed before the stream is tested, so a failure that only shows when buffered text is
        // written out is still reported.
        out.flush();
        if (!out) error = "cannot write to standard output";
        return bool(out);
    }
    std::error_code ec;
    // symlink_status describes the link itself and status what it leads to. A link whose target
    // does not exist is therefore the dangling case.
    fs::file_status link = fs::symlink_status(file, ec);
    fs::file_status target = fs::status(file, ec);
    if (fs::is_symlink(link) && !fs::exists(target)) {
        error = "not writing through dangling symlink '" + file + "'";
        return false;
    }
    if (fs::is_directory(target)) {
        error = "'" + file + "' is a directory";
        return false;
    }
    if (fs::exists(target) && !fs::is_regular_file(target)) {
        // Opened without O_CREAT or O_TRUNC, since the target already exists and is not a regular
        // file. O_NOCTTY keeps a terminal named here from becoming the process's controlling
        // terminal. Opening a FIFO waits until it has a reader.
        int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        bool ok = fd >= 0 && writeAll(fd, text);
        if (!ok) error = "cannot write '" + file + "': " + errnoText();
        // The descriptor is closed whether or not the write worked, but a close error is reported
        // only when nothing failed earlier, so the first cause is the one shown.
        if (fd >= 0 && ::close(fd) != 0 && ok) {
            error = "cannot write '" + file + "': " + errnoText();
            ok = false;
        }
        return ok;
    }
    // The file the name stands for: through a symlink (or /dev/stdout redirected to a
    // file), the one it points to.
    fs::path real = fs::is_symlink(link) ? fs::canonical(file, ec) : fs::path(file);
    // Without a link, ec may still hold the "not found" of the status call for a new file. That is
    // harmless, because real already equals file.
    if (ec) real = file;
    // The temporary file goes in the same directory because rename cannot cross file systems.
    // mkostemp fills in the X's inside tmp itself, so the messages and the removal below use the
    // actual name.
    std::string tmp = real.string() + ".tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write '" + tmp + "': " + errnoText();
        return false;
    }
    struct stat old {};
    // mkostemp creates the file readable by its owner only, so the mode is set explicitly. A new
    // file gets what ordinary creation would give: with umask 022 that is 0644. An existing file's
    // permission bits win.
    mode_t mode = 0666 & ~currentUmask();
    if (::stat(real.c_str(), &old) == 0) mode = old.st_mode & 07777;
    // The order matters: the data is synced before the rename below, so the final name does not
    // come to stand for contents that have not reached the disk.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) error = "cannot write '" + tmp + "': " + errnoText();
    if (::close(fd) != 0 && ok) {
        error = "cannot write '" + tmp + "': " + errnoText();
        ok = false;
    }
    if (ok) {
        // The rename swaps the file in one step: readers of the name see the old contents or the
        // new, and until here the old file has not been touched.
        fs::rename(tmp, real, ec);
        if (ec) {
            error = "cannot write '" + real.string() + "': " + ec.message();
            ok = false;
        }
    }
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

bool writeExport(const KeyValueStore& store, const std::string& file, std::ostream& out, std::string& error) {
    Json entries = Json::array();
    // The whole document is checked and built in memory before writeFileText is called, so a
    // refused entry leaves the destination as it was.
    for (const StoreEntry& e : store.entries()) {
        if (!isUtf8(e.key) || (e.type == StoreType::String && !isUtf8(e.stringValue))) {
            error =
                "the entry " + jsonQuoted(e.key) + " holds text that is not UTF-8; change or delete it first";
            return false;
        }
        entries.push_back(entryToJson(e));
    }
    Json doc = {{"format", kFormat}, {"version", kVersion}, {"entries", std::move(entries)}};
    std::string text;
    try {
        text = doc.dump(2) + "\n";
    } catch (const Json::exception&) {
        error = "the store holds text that is not UTF-8; it cannot be exported as JSON";
        return false;
    }
    return writeFileText(file, text, out, error);
}

void printEntry(std::ostream& out, const StoreEntry& e) {
    // The key is quoted so that a tab or newline inside it appears as an escape and cannot break
    // the tab-separated line.
    out << storeTypeName(e.type) << '\t' << jsonQuoted(e.key) << '\t';
    const StoreValueFormat* f = formatOf(e.key);
    switch (e.type) {
    case StoreType::Int:
        out << e.intValue;
        break;
    case StoreType::Float:
        out << floatText(e.floatValue);
        break;
    case StoreType::String:
        // A summary is printed as it comes, without quoting, and applies only to string values.
        if (f && f->summary)
            out << f->summary(e.stringValue);
        else
            out << jsonQuoted(e.stringValue);
        break;
    }
    out << '\n';
}

bool checkArity(const std::vector<std::string>& a, size_t words, const char* form, std::ostream& err,
                int& rc) {
    // The count includes the subcommand, so "set int Gold 500" has 4 words. rc is written only on
    // failure, and the caller then returns it.
    if (a.size() == words) return true;
    rc = usage(err, std::string("store ") + a[0] + " takes " + form);
    return false;
}

// `a` starts with the subcommand.
int run(const std::vector<std::string>& a, KeyValueStore& store, std::ostream& out, std::ostream& err) {
    // Relies on at least one word being present; both runStoreCommand overloads turn away an empty
    // list first.
    const std::string& cmd = a[0];
    int rc = kOk;
    if (cmd == "list") {
        if (!checkArity(a, 1, "no arguments", err, rc)) return rc;
        for (const StoreEntry& e : store.entries())
            printEntry(out, e);
        return kOk;
    }
    if (cmd == "get") {
        if (!checkArity(a, 2, "KEY", err, rc)) return rc;
        std::optional<StoreEntry> e = store.entry(a[1]);
        if (!e) {
            err << "key not found: " << jsonQuoted(a[1]) << '\n';
            return kFailed;
        }
        switch (e->type) {
        case StoreType::Int:
            out << e->intValue;
            break;
        case StoreType::Float:
            out << floatText(e->floatValue);
            break;
        case StoreType::String: {
            const StoreValueFormat* f = formatOf(e->key);
            // Without a readable form the text is printed raw, unlike in list, so it can be passed
            // on to another program.
            out << (f && f->pretty ? f->pretty(e->stringValue) : e->stringValue);
            break;
        }
        }
        out << '\n';
        return kOk;
    }
    if (cmd == "set") {
        if (!checkArity(a, 4, "int|float|string KEY VALUE", err, rc)) return rc;
        const std::string &type = a[1], &key = a[2], &value = a[3];
        if (!isUtf8(key)) return usage(err, "the key is not UTF-8");
        // A key with a format (the save record) takes only values the game can read.
        if (const StoreValueFormat* f = formatOf(key)) {
            std::string why;
            if (f->type && type != storeTypeName(*f->type))
                why = std::string("it must be of type ") + storeTypeName(*f->type) + ", not " +
                      jsonQuoted(type);
            else if (type == "string" && f->validate && isUtf8(value) && !f->validate(value, why) &&
                     why.empty())
                why = "the value cannot be read";
            if (!why.empty()) {
                err << "cannot write " << jsonQuoted(key) << ": " << why << '\n';
                return kFailed;
            }
        }
        bool ok = false;
        if (type == "int") {
            std::optional<std::int32_t> v = parseInt(value);
            if (!v) return usage(err, "not a 32-bit integer: " + jsonQuoted(value));
            ok = store.setInt(key, *v);
        } else if (type == "float") {
            std::optional<float> v = parseFloat(value);
            if (!v) return usage(err, "not a finite float: " + jsonQuoted(value));
            ok = store.setFloat(key, *v);
        } else if (type == "string") {
            if (!isUtf8(value)) return usage(err, "the text is not UTF-8");
            ok = store.setString(key, value);
        } else {
            return usage(err, "unknown type " + jsonQuoted(type) + " (int, float or string)");
        }
        // A failed write may carry the store's reason, such as a read-only folder; it is added
        // only when there is one.
        if (!ok) {
            err << "cannot write " << jsonQuoted(key)
                << (store.unsavedReason().empty() ? std::string() : ": " + store.unsavedReason()) << '\n';
            return kFailed;
        }
        return kOk;
    }
    if (cmd == "delete") {
        if (!checkArity(a, 2, "KEY", err, rc)) return rc;
        // deleteKey returns false both for an absent key and for a failed write. Asking first lets
        // the two cases have different messages.
        if (!store.hasKey(a[1])) {
            err << "key not found: " << jsonQuoted(a[1]) << '\n';
            return kFailed;
        }
        if (!store.deleteKey(a[1])) {
            err << "cannot delete " << jsonQuoted(a[1]) << '\n';
            return kFailed;
        }
        return kOk;
    }
    if (cmd == "export") {
        if (!checkArity(a, 2, "FILE", err, rc)) return rc;
        std::string error;
        if (!writeExport(store, a[1], out, error)) {
            err << "export failed: " << error << '\n';
            return kFailed;
        }
        return kOk;
    }
    if (cmd == "import") {
        if (!checkArity(a, 2, "FILE", err, rc)) return rc;
        std::vector<StoreEntry> entries;
        std::string error;
        // The file is read and checked to its end before the store is touched, and replaceAll then
        // works in one transaction. Both failure messages can therefore say that nothing changed.
        if (!readExport(a[1], entries, error)) {
            err << "import failed, nothing changed: " << error << '\n';
            return kFailed;
        }
        if (!store.replaceAll(entries)) {
            err << "import failed, nothing changed: the store refused the write"
                << (store.unsavedReason().empty() ? std::string() : " (" + store.unsavedReason() + ")")
                << '\n';
            return kFailed;
        }
        return kOk;
    }
    return usage(err, "unknown command " + jsonQuoted(cmd));
}

// The words from the subcommand on, or nothing when there is none.
std::vector<std::string> commandWords(const std::vector<std::string>& args) {
    // At most one leading "store" is dropped, so {"store", "list"} and {"list"} are the same
    // command, and {"store"} alone gives an empty list.
    size_t first = !args.empty() && args[0] == "store" ? 1 : 0;
    return {args.begin() + std::ptrdiff_t(first), args.end()};
}

} // namespace

void setStoreValueFormat(const std::string& key, StoreValueFormat format) {
    // Registering a key again replaces its earlier format entirely; unset parts are not taken over
    // from the old one.
    formats()[key] = std::move(format);
}

int runStoreCommand(const std::vector<std::string>& args, KeyValueStore& store, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::string> words = commandWords(args);
    if (words.empty()) return usage(err, "missing command");
    return run(words, store, out, err);
}

int runStoreCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err) {
    std::vector<std::string> words = commandWords(args);
    if (words.empty()) return usage(err, "missing command");
    static const std::set<std::string> kCommands = {"list", "get", "set", "delete", "export", "import"};
    // The word is checked before the store is opened, because open() creates the directory and the
    // database when they are missing, and a mistyped command should not leave them behind. A new
    // subcommand must be added both to this set and to run().
    if (!kCommands.count(words[0])) return usage(err, "unknown command " + jsonQuoted(words[0]));
    StoreOpenResult opened = KeyValueStore::open(dataDir);
    if (!opened) {
        err << opened.error << '\n';
        return kFailed;
    }
    // The store belongs to the local result and is closed when this function returns, after the
    // command has finished with it.
    return run(words, *opened.store, out, err);
}

} // namespace engine
