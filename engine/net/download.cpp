/*
 * Fetches the body of one web or file address into memory through libcurl, and decodes image bytes
 * after checking their size. The constructor validates the address and sets up the handles; each
 * poll() then moves the transfer forward on the calling thread until a result or an error is
 * stored. Failures at any stage end in the same finished state, so callers need one loop and one
 * check of the result. The libcurl function table is shared by all downloads and loaded by the
 * first that passes the address check.
 */
#include <engine/net/download.h>

#include <engine/core/log.h>

#include <curl/curl.h>
#include <dlfcn.h>
#include <fmt/format.h>
#include <stb_image.h>

#include <chrono>
#include <thread>
#include <type_traits>

namespace engine::net {

namespace {

// libcurl and the thirty-odd libraries under it (TLS, Kerberos, LDAP...) are loaded the first
// time something is downloaded, not at every start of the program: a run that downloads
// nothing (a level, a headless test) neither waits for them nor keeps their pages.
struct Curl {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    bool ok = false;
};

// Null when the library cannot be loaded (the reason is logged once).
const Curl* curl() {
    // A function-local static is initialised once, even with several threads arriving together. A
    // failed load is remembered too: later calls return null without trying again.
    static const Curl loaded = [] {
        Curl c;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            log::error("downloads: cannot load libcurl: {}", dlerror());
            return c;
        }
        // Casts the symbol to the type of the field it fills, so the declarations in the struct
        // must match libcurl's real signatures; the compiler cannot check that.
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        c.ok = get(c.global_init, "curl_global_init") && get(c.easy_init, "curl_easy_init") &&
               get(c.easy_setopt, "curl_easy_setopt") && get(c.easy_getinfo, "curl_easy_getinfo") &&
               get(c.easy_strerror, "curl_easy_strerror") && get(c.easy_cleanup, "curl_easy_cleanup") &&
               get(c.multi_init, "curl_multi_init") && get(c.multi_add_handle, "curl_multi_add_handle") &&
               get(c.multi_remove_handle, "curl_multi_remove_handle") &&
               get(c.multi_perform, "curl_multi_perform") && get(c.multi_info_read, "curl_multi_info_read") &&
               get(c.multi_cleanup, "curl_multi_cleanup");
        if (!c.ok) log::error("downloads: libcurl lacks a function this program needs");
        // Global setup must come before any other libcurl call, and runs only once every pointer
        // above is known to be set.
        if (c.ok) c.ok = c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return c;
    }();
    return loaded.ok ? &loaded : nullptr;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

bool isDownloadableUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    if (startsWith(url, "file:///")) return url.size() > 8;
    std::string rest;
    if (startsWith(url, "https://"))
        rest = url.substr(8);
    else if (startsWith(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    return !rest.empty() && rest[0] != '/';
}

struct Download::Impl {
    std::string url;
    DownloadOptions options;
    DownloadResult result;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool finished = false;
    bool tooLarge = false;

    // libcurl calls this for each chunk received. A body of exactly maxBytes passes; with a limit
    // of 4194304 and 4194000 bytes held, a chunk of 1000 would make 4195000 and is refused whole.
    // The flag lets finish() report the size instead of libcurl's general write error.
    static size_t write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        size_t n = size * count;
        if (self->result.body.size() + n > self->options.maxBytes) {
            self->tooLarge = true;
            return 0; // aborts the transfer
        }
        self->result.body.insert(self->result.body.end(), data, data + n);
        return n;
    }

    // Leaves result.status alone, so a caller can still read the server's answer, such as 404,
    // after a failure.
    void fail(std::string why) {
        result.ok = false;
        result.error = std::move(why);
        result.body.clear();
        finished = true;
    }

    // Needs the easy handle alive, so it runs before cleanup(). Size is tested first because an
    // abort from write() also arrives as an error code. File transfers have no HTTP status, hence
    // the 200 check covers web addresses only.
    void finish(CURLcode code) {
        curl()->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return fail(fmt::format("{}: larger than {} bytes", url, options.maxBytes));
        if (code != CURLE_OK) return fail(fmt::format("{}: {}", url, curl()->easy_strerror(code)));
        bool web = !startsWith(url, "file:");
        if (web && result.status != 200)
            return fail(fmt::format("{}: the server answered {}", url, result.status));
        result.ok = true;
        finished = true;
    }

    // The easy handle is detached before either handle is freed, as libcurl requires. Nulling both
    // makes a second call harmless: poll() cleans up at the end and the destructor calls this
    // again.
    void cleanup() {
        if (multi && easy) curl()->multi_remove_handle(multi, easy);
        if (easy) curl()->easy_cleanup(easy);
        if (multi) curl()->multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
    }
};

Download::Download(std::string url, DownloadOptions options) : mImpl(std::make_unique<Impl>()) {
    Impl& d = *mImpl;
    d.url = std::move(url);
    d.options = options;
    if (!isDownloadableUrl(d.url)) {
        d.fail(fmt::format("'{}' is not an http(s) or file address", d.url));
        return;
    }
    const Curl* c = curl();
    // Evaluation stops at the first failure, so the multi handle may exist without the easy one;
    // cleanup() copes with either being null.
    if (!c || !(d.multi = c->multi_init()) || !(d.easy = c->easy_init())) {
        d.fail("the download library could not start");
        d.cleanup();
        return;
    }
    c->easy_setopt(d.easy, CURLOPT_URL, d.url.c_str());
    c->easy_setopt(d.easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Redirects have a narrower list than the first address, so a web server cannot send the
    // transfer on to a local file.
    c->easy_setopt(d.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Options pass through a variadic function, which converts nothing: numeric ones must be given
    // as long, hence the L suffix.
    c->easy_setopt(d.easy, CURLOPT_FOLLOWLOCATION, 1L);
    c->easy_setopt(d.easy, CURLOPT_MAXREDIRS, 3L);
    c->easy_setopt(d.easy, CURLOPT_TIMEOUT_MS, long(options.timeoutSeconds * 1000));
    c->easy_setopt(d.easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.timeoutSeconds * 1000));
    // Stops early when the size is announced up front; write() enforces the limit when it is not.
    c->easy_setopt(d.easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    // Keeps libcurl from using signals for timeouts, which would affect the whole process.
    c->easy_setopt(d.easy, CURLOPT_NOSIGNAL, 1L);
    c->easy_setopt(d.easy, CURLOPT_USERAGENT, "aerolane");
    c->easy_setopt(d.easy, CURLOPT_WRITEFUNCTION, &Impl::write);
    // The Impl lives on the heap behind mImpl, so this pointer holds for the whole transfer.
    c->easy_setopt(d.easy, CURLOPT_WRITEDATA, &d);
    c->multi_add_handle(d.multi, d.easy);
}

Download::~Download() {
    mImpl->cleanup();
}

bool Download::poll() {
    Impl& d = *mImpl;
    // Also covers a constructor that failed: the handles are null then and must not reach libcurl.
    if (d.finished) return true;
    int running = 0;
    if (curl()->multi_perform(d.multi, &running) != CURLM_OK) {
        d.fail(d.url + ": the transfer broke off");
        d.cleanup();
        return true;
    }
    int left = 0;
    while (CURLMsg* m = curl()->multi_info_read(d.multi, &left))
        if (m->msg == CURLMSG_DONE) {
            // The message belongs to the multi handle, so its code is read before cleanup() frees
            // that handle.
            d.finish(m->data.result);
            d.cleanup();
            return true;
        }
    return false;
}

bool Download::done() const {
    return mImpl->finished;
}
const DownloadResult& Download::result() const {
    return mImpl->result;
}
const std::string& Download::url() const {
    return mImpl->url;
}

DownloadResult downloadNow(const std::string& url, DownloadOptions options) {
    Download d(url, options);
    while (!d.poll())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return d.result();
}

std::optional<render::Image> decodePicture(const std::vector<uint8_t>& bytes, std::string& error,
                                           int maxSide) {
    int w = 0, h = 0, channels = 0;
    // stb_image takes the length as an int, so larger buffers are turned away before the cast.
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX) ||
        !stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels)) {
        error = "not a picture";
        return std::nullopt;
    }
    // Only the header has been read so far, so a 4096x16 picture with a limit of 2048 is refused
    // before memory for its pixels is needed.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = fmt::format("a picture of {}x{} pixels is larger than {} on a side", w, h, maxSide);
        return std::nullopt;
    }
    std::string why;
    auto image = render::decodeImage(bytes.data(), bytes.size(), &why);
    if (!image) {
        error = why.empty() ? "the picture could not be decoded" : why;
        return std::nullopt;
    }
    return image;
}

} // namespace engine::net
