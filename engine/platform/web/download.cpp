// Downloads in the browser: the page's fetch(), polled from the main thread like the
// desktop's transfers (engine/net/curl_download.cpp). The browser follows redirects itself
// and applies its own rules to other sites (a server that does not allow the page's origin
// answers nothing the game can read).
#include <engine/net/download.h>

#include <engine/core/bounded_read.h>

#include <fmt/format.h>

#include <emscripten.h>

#include <array>

// clang-format off
EM_JS(int, aerolane_fetch_start, (const char* url, double timeoutMs), {
    var all = Module.aerolaneFetches || (Module.aerolaneFetches = {next: 1, items: {}});
    var id = all.next++;
    var item = all.items[id] = {state: 0, status: 0, body: null, error: ""};
    var abort = new AbortController();
    var timer = setTimeout(function() { abort.abort(); }, timeoutMs);
    fetch(UTF8ToString(url), {signal: abort.signal, credentials: "omit"})
        .then(function(response) {
            item.status = response.status;
            return response.arrayBuffer();
        })
        .then(function(buffer) {
            clearTimeout(timer);
            item.body = new Uint8Array(buffer);
            item.state = 1;
        })
        .catch(function(e) {
            clearTimeout(timer);
            item.error = abort.signal.aborted ? "no answer in time" : String(e && e.message || e);
            item.state = 2;
        });
    return id;
});
// 0 still going, 1 answered (status and size filled in), 2 failed (the reason in `buf`).
EM_JS(int, aerolane_fetch_poll, (int id, int* status, double* size, char* buf, int bufSize), {
    var item = Module.aerolaneFetches.items[id];
    if (!item || item.state == 0) return 0;
    if (item.state == 2) {
        stringToUTF8(item.error, buf, bufSize);
        return 2;
    }
    HEAP32[status >> 2] = item.status;
    HEAPF64[size >> 3] = item.body.length;
    return 1;
});
EM_JS(void, aerolane_fetch_take, (int id, unsigned char* out), {
    HEAPU8.set(Module.aerolaneFetches.items[id].body, out);
});
EM_JS(void, aerolane_fetch_forget, (int id), {
    if (Module.aerolaneFetches) delete Module.aerolaneFetches.items[id];
});
// clang-format on

namespace engine::net {

struct Download::Impl {
    std::string url;
    DownloadOptions options;
    DownloadResult result;
    int id = 0;
    bool finished = false;

    void fail(std::string why) {
        result.ok = false;
        result.error = std::move(why);
        result.body.clear();
        finished = true;
    }
};

Download::Download(std::string url, DownloadOptions options) : mImpl(std::make_unique<Impl>()) {
    Impl& d = *mImpl;
    d.url = std::move(url);
    d.options = options;
    if (d.url.rfind("file:", 0) == 0) {
        // A picture shipped with the game: in the page's memory file system, read at once.
        std::string file, text;
        std::string why = resolveFileAddress(d.url, options.fileRoot, file);
        if (why.empty() && !readBoundedFile(file, options.maxBytes, FileKinds::Regular, text, why))
            if (why.rfind("is larger", 0) == 0) why = fmt::format("larger than {} bytes", options.maxBytes);
        if (!why.empty()) {
            d.fail(fmt::format("{}: {}", d.url, why));
            return;
        }
        d.result.body.assign(text.begin(), text.end());
        d.result.ok = true;
        d.finished = true;
        return;
    }
    if (!isDownloadableUrl(d.url)) {
        d.fail(fmt::format("'{}' is not an http(s) address", d.url));
        return;
    }
    d.id = aerolane_fetch_start(d.url.c_str(), options.timeoutSeconds * 1000.0);
}

Download::~Download() {
    if (mImpl->id) aerolane_fetch_forget(mImpl->id);
}

bool Download::poll() {
    Impl& d = *mImpl;
    if (d.finished) return true;
    int status = 0;
    double size = 0;
    std::array<char, 256> why{};
    int state = aerolane_fetch_poll(d.id, &status, &size, why.data(), int(why.size()));
    if (state == 0) return false;
    d.result.status = status;
    if (state == 2) {
        d.fail(fmt::format("{}: {}", d.url, why.data()));
    } else if (status != 200) {
        d.fail(fmt::format("{}: the server answered {}", d.url, status));
    } else if (size > double(d.options.maxBytes)) {
        d.fail(fmt::format("{}: larger than {} bytes", d.url, d.options.maxBytes));
    } else {
        d.result.body.resize(size_t(size));
        if (!d.result.body.empty()) aerolane_fetch_take(d.id, d.result.body.data());
        d.result.ok = true;
        d.finished = true;
    }
    aerolane_fetch_forget(d.id);
    d.id = 0;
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

DownloadResult downloadNow(const std::string& url, DownloadOptions) {
    // A page cannot wait on the network without returning to the browser.
    DownloadResult r;
    r.error = url + ": a download cannot be waited for in the browser";
    return r;
}

} // namespace engine::net
