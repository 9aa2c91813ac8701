#include <engine/store/prefs.h>

#include <engine/core/log.h>

namespace engine {
namespace {

KeyValueStore* gInstalled = nullptr;
uint64_t gGeneration = 1;

} // namespace

KeyValueStore& prefs() {
    if (gInstalled) return *gInstalled;
    static std::unique_ptr<KeyValueStore> memory = [] {
        StoreOpenResult opened = KeyValueStore::openInMemory();
        if (opened) return std::move(opened.store);
        log::error("{}; settings and progress will not be kept", opened.error);
        return KeyValueStore::unavailable();
    }();
    return *memory;
}

void setPrefs(KeyValueStore* store) {
    gInstalled = store;
    ++gGeneration;
}

uint64_t prefsGeneration() {
    return gGeneration;
}

} // namespace engine
