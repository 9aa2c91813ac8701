/*
 * Keeps one process-wide failure handler, swapped by one function and called by the other, with
 * log and abort as the fallback while it is empty.
 */
#include <engine/core/assert.h>
#include <engine/core/log.h>

#include <cstdlib>

namespace engine {
namespace {
AssertHandler& handler() {
    static AssertHandler h;
    return h;
}
} // namespace

AssertHandler setAssertHandler(AssertHandler h) {
    AssertHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

void assertFailed(std::string_view expr, std::string_view message, const char* file, int line) {
    if (handler()) {
        handler()(expr, message, file, line);
        // A handler that returns lets the caller run on past the failed check.
        return;
    }
    log::error("assertion failed: {} ({}) at {}:{}", expr, message, file, line);
    std::abort();
}

} // namespace engine
