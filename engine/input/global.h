// The program's one input state: the platform feeds it, the game and the vehicle
// controls read it, the QA scenario runner scripts it. Main thread only.
#pragma once

#include <engine/input/input.h>

namespace engine::input {

// Lives for the whole run (created on first use with the default bindings).
inline InputState& global() {
    static InputState state;
    return state;
}

} // namespace engine::input
