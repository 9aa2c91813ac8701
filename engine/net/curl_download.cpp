// The desktop's transfers, through curl (loaded on the first one), each on a thread of its own; `file:`
// addresses are read from the shipped folder on that thread too, never through curl. The web build has the
// browser's instead (engine/platform/web).
#include <engine/net/download.h>

#include <engine/core/bounded_read.h>
#include <engine/core/log.h>

#include <curl/curl.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
    CURLMcode (*multi_wakeup)(CURLM*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
    bool ok = false;
};

// The loaded library, or null when it cannot be loaded (the reason is logged once).
const Curl* loadCurl() {
    static const Curl loaded = [] {
        Curl c;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            log::error("downloads: cannot load libcurl: {}", dlerror());
            return c;
        }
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
               get(c.multi_poll, "curl_multi_poll") && get(c.multi_wakeup, "curl_multi_wakeup") &&
               get(c.multi_cleanup, "curl_multi_cleanup");
        if (!c.ok) log::error("downloads: libcurl lacks a function this program needs");
        if (c.ok) c.ok = c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return c;
    }();
    return loaded.ok ? &loaded : nullptr;
}

// Only once loadCurl() has answered: every web transfer starts with it.
const Curl& api() {
    return *loadCurl();
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// What a transfer shares between the main thread and its worker thread. The owner (the
// Download) joins the worker before it lets go, and cleans up the web handles after that.
struct Transfer {
    std::string url;
    DownloadOptions options;
    DownloadResult result; // written by the worker before `done`, read after it
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::atomic<bool> cancel{false};
    bool tooLarge = false;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // under `mutex`

    void fail(std::string why) {
        result.ok = false;
        result.error = std::move(why);
        result.body.clear();
    }
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->cancel.load() || t->result.body.size() + n > t->options.maxBytes) {
        t->tooLarge = !t->cancel.load();
        return 0; // aborts the transfer
    }
    t->result.body.insert(t->result.body.end(), data, data + n);
    return n;
}

void fetchWeb(Transfer& t) {
    int running = 1;
    CURLcode code = CURLE_OK;
    bool over = false;
    while (!over && !t.cancel.load()) {
        if (api().multi_perform(t.multi, &running) != CURLM_OK)
            return t.fail(t.url + ": the transfer broke off");
        int left = 0;
        while (CURLMsg* m = api().multi_info_read(t.multi, &left))
            if (m->msg == CURLMSG_DONE) {
                code = m->data.result;
                over = true;
            }
        // Wakes for the socket, a timer, or the owner giving up (multi_wakeup).
        if (!over) api().multi_poll(t.multi, nullptr, 0, 1000, nullptr);
    }
    if (!over) return t.fail(t.url + ": abandoned");
    api().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.result.status);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return t.fail(fmt::format("{}: larger than {} bytes", t.url, t.options.maxBytes));
    if (code != CURLE_OK) return t.fail(fmt::format("{}: {}", t.url, api().easy_strerror(code)));
    if (t.result.status != 200)
        return t.fail(fmt::format("{}: the server answered {}", t.url, t.result.status));
    t.result.ok = true;
}

void fetchFile(Transfer& t) {
    std::string file;
    std::string why = resolveFileAddress(t.url, t.options.fileRoot, file);
    if (!why.empty()) return t.fail(fmt::format("{}: {}", t.url, why));
    std::string text;
    if (!readBoundedFile(file, t.options.maxBytes, FileKinds::Regular, text, why)) {
        if (why.rfind("is larger", 0) == 0) why = fmt::format("larger than {} bytes", t.options.maxBytes);
        return t.fail(fmt::format("{}: {}", t.url, why));
    }
    t.result.body.assign(text.begin(), text.end());
    t.result.ok = true;
}

void run(Transfer* t) {
    if (t->multi)
        fetchWeb(*t);
    else
        fetchFile(*t);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->done = true;
    t->finished.notify_all();
}

// How long one poll() waits for the worker at most: a local file is then usually there at
// the first poll, and a headless run's frames do not race ahead of a transfer.
constexpr auto kPollWait = std::chrono::milliseconds(1);

} // namespace

struct Download::Impl {
    std::string url;
    DownloadResult result;
    bool finished = false;
    std::unique_ptr<Transfer> transfer; // while its worker runs (or has not been joined)
    std::thread worker;

    void fail(std::string why) {
        result.ok = false;
        result.error = std::move(why);
        result.body.clear();
        finished = true;
    }

    // Stops the worker (at once: it is woken) and lets go of the transfer.
    void end() {
        if (!transfer) return;
        transfer->cancel.store(true);
        if (transfer->multi) api().multi_wakeup(transfer->multi);
        if (worker.joinable()) worker.join();
        if (transfer->multi && transfer->easy) api().multi_remove_handle(transfer->multi, transfer->easy);
        if (transfer->easy) api().easy_cleanup(transfer->easy);
        if (transfer->multi) api().multi_cleanup(transfer->multi);
        transfer.reset();
    }
};

Download::Download(std::string url, DownloadOptions options) : mImpl(std::make_unique<Impl>()) {
    Impl& d = *mImpl;
    d.url = std::move(url);
    bool control = std::any_of(d.url.begin(), d.url.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    bool file = startsWith(d.url, "file:");
    bool remoteFile = startsWith(d.url, "file://") && !startsWith(d.url, "file:///");
    if (control || remoteFile || (!file && !isDownloadableUrl(d.url))) {
        d.fail(fmt::format("'{}' is not an http(s) or file address", d.url));
        return;
    }
    d.transfer = std::make_unique<Transfer>();
    Transfer& t = *d.transfer;
    t.url = d.url;
    t.options = std::move(options);
    if (!file) {
        if (!loadCurl() || !(t.multi = api().multi_init()) || !(t.easy = api().easy_init())) {
            d.end();
            d.fail("the download library could not start");
            return;
        }
        api().easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
        api().easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
        api().easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api().easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
        api().easy_setopt(t.easy, CURLOPT_MAXREDIRS, 3L);
        api().easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, long(t.options.timeoutSeconds * 1000));
        api().easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, long(t.options.timeoutSeconds * 1000));
        api().easy_setopt(t.easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.options.maxBytes));
        api().easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
        api().easy_setopt(t.easy, CURLOPT_USERAGENT, "aerolane");
        api().easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &writeBody);
        api().easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        api().multi_add_handle(t.multi, t.easy);
    }
    // The transfer runs on a thread of its own: the main loop never waits on the network or a file.
    try {
        d.worker = std::thread(run, &t);
    } catch (const std::system_error&) {
        d.end();
        d.fail(d.url + ": no thread for the download");
    }
}

Download::~Download() {
    mImpl->end();
}

bool Download::poll() {
    Impl& d = *mImpl;
    if (d.finished) return true;
    {
        std::unique_lock<std::mutex> lock(d.transfer->mutex);
        if (!d.transfer->finished.wait_for(lock, kPollWait, [&] { return d.transfer->done; })) return false;
    }
    d.result = std::move(d.transfer->result);
    d.end();
    d.finished = true;
    return true;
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
    Download d(url, std::move(options));
    while (!d.poll())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return d.result();
}

} // namespace engine::net
