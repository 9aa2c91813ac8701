/*
 * Flips a group of lights together each second; an empty first slot leaves them unchanged.
 */
#include "track/Lights.h"

void lightsHandler::onStart() {
    invokeRepeating("OnOff", 1, 1);
}

void lightsHandler::OnOff() {
    if (carlights.empty() || !carlights[0]) return;
    bool show = !carlights[0]->activeSelf();
    for (auto& light : carlights)
        if (light) light->setActive(show);
}
