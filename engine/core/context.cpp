#include <engine/core/context.h>

#include <engine/core/assert.h>

namespace engine {
namespace {

Context* gCurrent = nullptr;

} // namespace

Context::Context(RootTag) {}

Context::Context() : mPrevious(&current()) {
    gCurrent = this;
}

Context::~Context() {
    // Newest first, while this context is still current: a service's destructor may use
    // the ones made before it (and a lazily made one during teardown lands here too).
    while (!mOrder.empty()) {
        size_t slot = mOrder.back();
        mOrder.pop_back();
        std::shared_ptr<void> service = std::move(mSlots[slot]);
        service.reset();
    }
    ENGINE_ASSERT(gCurrent == this, "contexts must end in the reverse order of their making");
    gCurrent = mPrevious;
}

Context& Context::current() {
    if (gCurrent) return *gCurrent;
    // Never destroyed: start-up and exit code may reach it in any order.
    static Context* root = new Context(RootTag{});
    gCurrent = root;
    return *root;
}

size_t Context::nextSlot() {
    static size_t next = 0;
    return next++;
}

} // namespace engine
