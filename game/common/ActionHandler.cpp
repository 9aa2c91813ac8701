#include "common/ActionHandler.h"

engine::Ref<ActionHandler> ActionHandler::instance;
engine::Event<int> ActionHandler::ref_UIScreens;
engine::Event<> ActionHandler::ref_UpdateUI;
engine::Event<> ActionHandler::ref_LevelStarting;

void ActionHandler::onCreate() {
    if (instance && instance.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(&gameObject());
}

void ActionHandler::setUIScreen(int screenIndex) {
    ref_UIScreens.raise(screenIndex);
}
void ActionHandler::Update_UI() {
    ref_UpdateUI.raise();
}
