// The desktop's transfers, through curl's multi interface (polled; no thread). The web
// build has the browser's instead (engine/platform/web).
#include <engine/net/download.h>

#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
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

} // namespace

struct Download::Impl {
    std::string url;
    DownloadOptions options;
    DownloadResult result;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool finished = false;
    bool tooLarge = false;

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

    void fail(std::string why) {
        result.ok = false;
        result.error = std::move(why);
        result.body.clear();
        finished = true;
    }

    void finish(CURLcode code) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            return fail(fmt::format("{}: larger than {} bytes", url, options.maxBytes));
        if (code != CURLE_OK) return fail(fmt::format("{}: {}", url, curl_easy_strerror(code)));
        bool web = !startsWith(url, "file:");
        if (web && result.status != 200)
            return fail(fmt::format("{}: the server answered {}", url, result.status));
        result.ok = true;
        finished = true;
    }

    void cleanup() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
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
    if (!globalInit() || !(d.multi = curl_multi_init()) || !(d.easy = curl_easy_init())) {
        d.fail("the download library could not start");
        d.cleanup();
        return;
    }
    curl_easy_setopt(d.easy, CURLOPT_URL, d.url.c_str());
    curl_easy_setopt(d.easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(d.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(d.easy, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(d.easy, CURLOPT_TIMEOUT_MS, long(options.timeoutSeconds * 1000));
    curl_easy_setopt(d.easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.timeoutSeconds * 1000));
    curl_easy_setopt(d.easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(d.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(d.easy, CURLOPT_USERAGENT, "aerolane");
    curl_easy_setopt(d.easy, CURLOPT_WRITEFUNCTION, &Impl::write);
    curl_easy_setopt(d.easy, CURLOPT_WRITEDATA, &d);
    curl_multi_add_handle(d.multi, d.easy);
}

Download::~Download() {
    mImpl->cleanup();
}

bool Download::poll() {
    Impl& d = *mImpl;
    if (d.finished) return true;
    int running = 0;
    if (curl_multi_perform(d.multi, &running) != CURLM_OK) {
        d.fail(d.url + ": the transfer broke off");
        d.cleanup();
        return true;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(d.multi, &left))
        if (m->msg == CURLMSG_DONE) {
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

} // namespace engine::net
