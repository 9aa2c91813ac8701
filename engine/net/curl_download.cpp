// The desktop's transfers, through curl, each on a thread of its own; `file:` addresses are
// read from the shipped folder on that thread too, never through curl. The web build has the
// browser's instead (engine/platform/web).
#include <engine/net/download.h>

#include <curl/curl.h>
#include <fmt/format.h>

#include <engine/core/bounded_read.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine::net {

namespace {

bool globalInit() {
    static bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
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
        if (curl_multi_perform(t.multi, &running) != CURLM_OK)
            return t.fail(t.url + ": the transfer broke off");
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(t.multi, &left))
            if (m->msg == CURLMSG_DONE) {
                code = m->data.result;
                over = true;
            }
        // Wakes for the socket, a timer, or the owner giving up (curl_multi_wakeup).
        if (!over) curl_multi_poll(t.multi, nullptr, 0, 1000, nullptr);
    }
    if (!over) return t.fail(t.url + ": abandoned");
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.result.status);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return t.fail(fmt::format("{}: larger than {} bytes", t.url, t.options.maxBytes));
    if (code != CURLE_OK) return t.fail(fmt::format("{}: {}", t.url, curl_easy_strerror(code)));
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
        if (transfer->multi) curl_multi_wakeup(transfer->multi);
        if (worker.joinable()) worker.join();
        if (transfer->multi && transfer->easy) curl_multi_remove_handle(transfer->multi, transfer->easy);
        if (transfer->easy) curl_easy_cleanup(transfer->easy);
        if (transfer->multi) curl_multi_cleanup(transfer->multi);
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
        if (!globalInit() || !(t.multi = curl_multi_init()) || !(t.easy = curl_easy_init())) {
            d.end();
            d.fail("the download library could not start");
            return;
        }
        curl_easy_setopt(t.easy, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, long(t.options.timeoutSeconds * 1000));
        curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, long(t.options.timeoutSeconds * 1000));
        curl_easy_setopt(t.easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.options.maxBytes));
        curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(t.easy, CURLOPT_USERAGENT, "aerolane");
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &writeBody);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        curl_multi_add_handle(t.multi, t.easy);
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
