/*
 * Raises the front end's events from static methods, so callers need no instance. The events live
 * in the current engine context, while onCreate keeps one hub object alive across scene loads.
 */
#include "common/ActionHandler.h"

#include <engine/core/context.h>

engine::Ref<ActionHandler> ActionHandler::instance;

namespace {
struct RunEvents {
    engine::Event<int> screens;
    engine::Event<> updateUI;
    engine::Event<> levelStarting;
};
RunEvents& events() {
    return engine::Context::current().get<RunEvents>();
}
} // namespace

engine::Event<int>& ActionHandler::ref_UIScreens() {
    return events().screens;
}
engine::Event<>& ActionHandler::ref_UpdateUI() {
    return events().updateUI;
}
engine::Event<>& ActionHandler::ref_LevelStarting() {
    return events().levelStarting;
}

void ActionHandler::onCreate() {
    // A second hub destroys its own object and returns before touching `instance`, so the first
    // stays in charge.
    if (instance && instance.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(&gameObject());
}

void ActionHandler::setUIScreen(int screenIndex) {
    ref_UIScreens().raise(screenIndex);
}
void ActionHandler::Update_UI() {
    ref_UpdateUI().raise();
}
