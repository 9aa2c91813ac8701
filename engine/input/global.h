// The run's one input state: the platform feeds it, the game and the vehicle controls read
// it, the QA scenario runner scripts it. It belongs to the current engine context
// (engine/core/context.h), so a fresh context starts with nothing held and the default
// bindings. Main thread only.
#pragma once

#include <engine/core/context.h>
#include <engine/input/input.h>

namespace engine::input {

inline InputState& global() {
    return Context::current().get<InputState>();
}

} // namespace engine::input
