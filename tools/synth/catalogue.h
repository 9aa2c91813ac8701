// Every clip the game ships, how it is made and under which names the game finds it.
#pragma once

#include "dsp.h"

#include <string>
#include <vector>

namespace synth {

// Each clip is written as <name>.wav, and once more as <alias>.wav for every alias, so a
// clip is found by its name alone as well as through clips.json.
struct ClipSpec {
    std::string name;
    bool loop = false; // made to repeat seamlessly
    Sound (*render)() = nullptr;
    std::vector<std::string> aliases; // further names for the same sound (the countdown's 0..3)
    std::string use;                  // what the game plays it for
};

const std::vector<ClipSpec>& catalogue();
const ClipSpec* findClip(const std::string& name);

// The interface sounds, effects and music (each deterministic).
Sound click();
Sound buttonTap();
Sound rewardJingle();
Sound coinCountLoop();
Sound countdownBeep();
Sound countdownGo();
Sound checkpointChime();
Sound nitroPickup();
Sound nitroLoop();
Sound engineLoop();
Sound tyreScreech();
Sound crash();
Sound barrelBlast();
Sound propHitWood();
Sound propHitMetal();
Sound propHitCrate();
Sound rainLoop();
Sound levelComplete();
Sound levelFailed();
Sound splashSting();
Sound musicMenu();
Sound musicDriveA();
Sound musicDriveB();
Sound musicShowroom();

} // namespace synth
