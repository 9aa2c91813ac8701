#include "track/DriveMode.h"

#include <engine/controls/controls.h>
#include <engine/scene/scene_manager.h>

using engine::vehicle::InputMode;

namespace {
int modeNumber(InputMode m) {
    switch (m) {
    case InputMode::SteeringWheel:
        return 2;
    case InputMode::Tilt:
        return 3;
    default:
        return 1;
    }
}
InputMode inputMode(int mode) {
    return mode == 2 ? InputMode::SteeringWheel : mode == 3 ? InputMode::Tilt : InputMode::TouchButtons;
}
int nextMode(int mode) {
    return mode % 3 + 1;
}
} // namespace

void GPButtonsHandler::showMode(int mode) {
    isSteering = mode == 2;
    istilt = mode == 3;
}

void GPButtonsHandler::onStart() {
    int current = modeNumber(engine::controls::settings().inputMode);
    showMode(current);
    DriveMode = nextMode(current);
}

void GPButtonsHandler::ChangeDriveMode() {
    if (DriveMode < 1 || DriveMode > 3) return;
    showMode(DriveMode);
    engine::controls::setInputMode(inputMode(DriveMode));
    DriveMode = nextMode(DriveMode);
}

void GPButtonsHandler::RestartButton() {
    world().scenes().loadScene("NewGame");
}
