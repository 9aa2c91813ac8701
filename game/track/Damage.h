// Hit points (`DamageManager`) and the hitting part of a shot or rocket (`Damage`).
#pragma once

#include <engine/scene/world.h>

#include <string>
#include <vector>

namespace engine {
struct Collision;
struct SoundClip;
} // namespace engine

namespace MathUtilities {
// From start to end along a quarter cosine: slow at first, fast at the end.
float Coserp(float start, float end, float value);
} // namespace MathUtilities

// Hit points. The player's car (named "PlayerCollider" or tagged "Player") shows them on
// the HUD and loses the level at 0; once the level is decided it takes no more hits.
class DamageManager : public engine::Component {
  public:
    std::vector<engine::SoundClip*> HitSound;
    engine::Ref<engine::GameObject> Effect; // copied when the hit points run out
    int HP = 100;
    engine::Ref<engine::GameObject> ref_damgeSplash;
    engine::Ref<engine::GameObject> smokeParticals;

    void ApplyDamage(int damage);
    void Dead();
};

class Damage : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Effect; // impact effect, removed 3 s after it appears
    engine::Ref<engine::GameObject> Owner;
    int damage = 20; // "Damage" in scene data: hit points taken per hit
    std::vector<std::string> TargetTag{"Enemy"};
    bool Explosive = false;
    float ExplosionRadius = 20;
    float ExplosionForce = 1000;
    bool HitedActive = true;
    float TimeActive = 0;
    float timetemp = 0;

    void onStart() override;
    void onUpdate() override;
    void onCollisionEnter(const engine::Collision& c) override;
    void Active();

  private:
    void areaDamage();
    bool mDone = false;
};
