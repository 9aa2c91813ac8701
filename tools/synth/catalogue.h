// Every clip the game ships, how it is made and under which names the game finds it.
#pragma once

#include "dsp.h"

#include <string>
#include <vector>

namespace synth {

struct ClipSpec {
    std::string name;                  // the key in clips.json
    std::string file;                  // written next to clips.json
    bool loop = false;                 // made to repeat seamlessly
    Sound (*render)() = nullptr;
    std::vector<std::string> aliases;  // further keys for the same file
    std::string use;                   // what the game plays it for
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

}  // namespace synth
