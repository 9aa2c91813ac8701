/*
 * Keeps the menu's background track busy: the car's trigger removes the pickups it touches, and a
 * respawner puts a new copy in each empty slot after a delay. Touching fuel also shows a progress
 * overlay, found through the game controller, which fills frame by frame, then hides and resets.
 */
#include "frontend/MenuBackground.h"

#include "common/Strings.h"
#include "core/Game_Controller.h"

#include <engine/core/log.h>
#include <engine/physics/components.h>

#include <cmath>

// ---------------------------------------------------------------- menuscript

void menuscript::onTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    engine::log::debug("NAME == {}", o.name());
    if (o.compareTag("coins")) {
        engine::log::debug("coin taken by the menu car");
        world().destroy(&o);
    } else if (o.compareTag("Obstacle")) {
        if (barrel) {
            // The copy appears at the car's own position, turned -90 degrees about z. A lifetime
            // of 0 or less leaves it in place.
            engine::GameObject* copy =
                world().instantiate(*barrel, transform().position(), engine::Quat::euler(0, 0, -90));
            copy->setActive(true);
            if (barrelLifetime > 0) world().destroy(copy, barrelLifetime);
        }
        engine::log::debug("check from live background");
        world().destroy(&o);
    } else if (o.compareTag("Fuel")) {
        world().destroy(&o);
        if (UI_helpingHand* h = Game_Controller::Instance()->ref_UIHelpingHand.get()) h->show_helpingLoader();
    }
}

// ---------------------------------------------------------------- MenuPickupRespawn

void MenuPickupRespawn::onStart() {
    mLive.assign(templates.size(), nullptr);
    mGoneFor.assign(templates.size(), respawnSeconds); // everything appears on the first frame
}

void MenuPickupRespawn::onUpdate() {
    float dt = world().time().deltaTime();
    // Slots beyond the shorter of the two lists are ignored.
    for (size_t i = 0; i < templates.size() && i < positions.size(); ++i) {
        // The wait counts only while the slot's reference reads null, so a slot holds one live
        // copy at a time. At 0.5 seconds a frame and a 4-second delay, the copy returns on the
        // eighth frame.
        if (mLive[i]) continue;
        mGoneFor[i] += dt;
        if (mGoneFor[i] < respawnSeconds || !templates[i]) continue;
        engine::GameObject* copy = world().instantiate(*templates[i], positions[i],
                                                       templates[i]->transform().rotation(), &gameObject());
        copy->setActive(true);
        mLive[i] = copy;
        mGoneFor[i] = 0;
    }
}

// ---------------------------------------------------------------- UI_helpingHand

std::string UI_helpingHand::progressText(const std::string& label, float fill) {
    // A fill of 0.125 gives 12.5 and reads 12; 0.375 gives 37.5 and reads 38.
    return strings::format(label, {std::to_string(int(std::nearbyint(double(fill) * 100.0)))});
}

void UI_helpingHand::onStart() {
    Game_Controller::Instance()->ref_UIHelpingHand = this;
}

// The fill is left alone, so fuel taken while the overlay shows does not restart it.
void UI_helpingHand::show_helpingLoader() {
    if (helping_Loader && helping_Loader->gameObject().parent())
        helping_Loader->gameObject().parent()->setActive(true);
}

void UI_helpingHand::onUpdate() {
    if (!helping_Loader) return;
    engine::GameObject* overlay = helping_Loader->gameObject().parent();
    if (overlay && overlay->activeInHierarchy()) {
        // The step is per frame, not per second: at 0.02 a full run takes about 50 frames,
        // whatever the frame rate.
        helping_Loader->setFillAmount(helping_Loader->fillAmount + loading_value);
        if (ref_healing) ref_healing->text = progressText(label, helping_Loader->fillAmount);
    }
    if (!isFinished && helping_Loader->fillAmount >= 1.0f) {
        if (overlay) overlay->setActive(false);
        isFinished = false;
        // Emptied so that the next fuel can starts from zero.
        helping_Loader->setFillAmount(0);
    }
}
