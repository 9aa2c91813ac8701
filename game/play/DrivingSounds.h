// What the player hears of their car beyond the engine hum on the car itself: the engine
// rising with speed (the hum fades into a higher one), the nitro burning while boosting,
// tyres screeching in a skid and a crash on a hard impact or landing.
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/world.h>

class DrivingSounds : public engine::Component {
  public:
    engine::Ref<engine::AudioSource> engineHigh; // loops the engine at speed
    engine::Ref<engine::AudioSource> nitro;      // loops while boosting
    engine::Ref<engine::AudioSource> effects;    // one-shots: screech, crash
    engine::SoundClip* screechClip = nullptr;
    engine::SoundClip* crashClip = nullptr;
    float topSpeedKmh = 150;    // the engine sounds fully "high" from here
    float engineVolume = 0.35f; // of the hum at rest; the car's own source
    float skidSlip = 4.5f;      // m/s sideways at which the tyres screech
    float crashImpact = 9;      // m/s lost (or reversed) within one step that sounds as a crash

    void onUpdate() override;
    void onFixedUpdate() override;

  private:
    engine::Vec3 mLastVelocity;
    engine::Vec3 mLastPosition;
    bool mHaveLast = false;
    float mScreechWait = 0; // seconds before the next screech may start
    float mCrashWait = 0;
};
