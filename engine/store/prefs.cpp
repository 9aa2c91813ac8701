#include <engine/store/prefs.h>

#include <engine/core/context.h>
#include <engine/core/log.h>

namespace engine {
namespace {

// Counts across contexts, so a cache made under one context's store is not taken for
// another's.
uint64_t gGeneration = 1;

// The context's store: the installed one, else one in memory made on first use.
struct PrefsState {
    KeyValueStore* installed = nullptr;
    std::unique_ptr<KeyValueStore> memory;
    PrefsState() { ++gGeneration; }
    ~PrefsState() { ++gGeneration; }
};

} // namespace

KeyValueStore& prefs() {
    PrefsState& s = Context::current().get<PrefsState>();
    if (s.installed) return *s.installed;
    if (!s.memory) {
        StoreOpenResult opened = KeyValueStore::openInMemory();
        if (opened) {
            s.memory = std::move(opened.store);
        } else {
            log::error("{}; settings and progress will not be kept", opened.error);
            s.memory = KeyValueStore::unavailable();
        }
    }
    return *s.memory;
}

void setPrefs(KeyValueStore* store) {
    Context::current().get<PrefsState>().installed = store;
    ++gGeneration;
}

uint64_t prefsGeneration() {
    return gGeneration;
}

void prefsChangedOutside() {
    ++gGeneration;
}

} // namespace engine
