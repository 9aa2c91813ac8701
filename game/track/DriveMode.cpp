/*
 * Cycles the driving controls through touch buttons (1), steering wheel (2) and tilt (3),
 * translating between these numbers and the engine's InputMode. showMode brings the screen and the
 * two flags in line with a mode, while only ChangeDriveMode writes the engine setting. DriveMode
 * holds the mode the next press will pick, not the current one. The flags live in the engine
 * context, so they are shared by all handlers in it.
 */
#include "track/DriveMode.h"

#include "common/Language.h"
#include "common/Sound_Controller.h"
#include "core/Game_Controller.h"

#include <engine/controls/controls.h>
#include <engine/core/context.h>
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
// Wraps round: 1 gives 2, 2 gives 3, and 3 gives 3 % 3 + 1 = 1.
int nextMode(int mode) {
    return mode % 3 + 1;
}
} // namespace

namespace {
struct RunDriveMode {
    bool steering = false, tilt = false;
};
} // namespace

bool& GPButtonsHandler::isSteering() {
    return engine::Context::current().get<RunDriveMode>().steering;
}
bool& GPButtonsHandler::istilt() {
    return engine::Context::current().get<RunDriveMode>().tilt;
}

void GPButtonsHandler::showMode(int mode, bool announce) {
    mShown = mode;
    isSteering() = mode == 2;
    istilt() = mode == 3;
    for (auto& o : ref_touchSteer)
        if (o) o->setActive(mode == 1);
    if (ref_wheel) ref_wheel->setActive(mode == 2);
    // Told for a few seconds whenever the mode is picked or a level starts in it: a desktop
    // has no tilt sensor, so the keys and the stick steer.
    if (ref_tiltNote && (announce || mode != 3)) {
        // Off and then on, so a note that is still showing is enabled afresh.
        ref_tiltNote->setActive(false);
        ref_tiltNote->setActive(mode == 3);
    }
    // Mode 1 uses entry 0. A mode of 0 would wrap to a huge index, which the size checks reject.
    size_t i = size_t(mode - 1);
    if (ref_modeIcon && i < modeSprites.size()) ref_modeIcon->sprite = modeSprites[i];
    if (ref_modeLabel && i < modeKeys.size()) {
        ref_modeLabel->key = modeKeys[i];
        ref_modeLabel->apply();
    }
}

void GPButtonsHandler::onEnable() {
    // The right controls from the first frame they are on screen.
    showMode(modeNumber(engine::controls::settings().inputMode), false);
}

void GPButtonsHandler::onStart() {
    int current = modeNumber(engine::controls::settings().inputMode);
    showMode(current, true);
    DriveMode = nextMode(current);
}

void GPButtonsHandler::ChangeDriveMode() {
    if (DriveMode < 1 || DriveMode > 3) return;
    if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get())
        s->ref_play_one_shot(tapSound);
    // Starting in mode 1, DriveMode is 2: this press shows and stores the wheel, then leaves 3 for
    // the next.
    showMode(DriveMode, true);
    engine::controls::setInputMode(inputMode(DriveMode));
    DriveMode = nextMode(DriveMode);
}

void GPButtonsHandler::RestartButton() {
    world().scenes().loadScene("NewGame");
}
