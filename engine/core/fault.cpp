#include <engine/core/context.h>
#include <engine/core/fault.h>
#include <engine/core/log.h>

namespace engine {
namespace {
struct FaultState {
    FaultHandler handler;
};
} // namespace

void reportFault(const std::string& message) {
    log::error("{}", message);
    // The innermost context with a handler: a run nested in a test's context still fails it.
    for (Context* c = &Context::current(); c; c = c->outer()) {
        FaultState* state = c->find<FaultState>();
        if (!state || !state->handler) continue;
        FaultHandler h = state->handler; // a copy: the handler may install another one
        h(message);
        return;
    }
}

FaultHandler setFaultHandler(FaultHandler handler) {
    FaultHandler old = std::move(Context::current().get<FaultState>().handler);
    Context::current().get<FaultState>().handler = std::move(handler);
    return old;
}

} // namespace engine
