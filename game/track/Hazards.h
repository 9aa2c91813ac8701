// Props that react to the car: crates and drums that break and pay (`BreakableObject`,
// `DrumExplosion`), the barrel blast that fails the level (`barelExplosion`), and the end
// of a broken prop's debris (`FlickerEffect`).
#pragma once

#include <engine/scene/routine.h>
#include <engine/scene/world.h>

#include <vector>

namespace engine {
class Collider;
class Rigidbody;
struct Collision;
struct SoundClip;
} // namespace engine

namespace props {
// The "prop hit" notice restarts and the level pays 10 coins.
void noticeAndReward();
} // namespace props

enum class ObstacleType { Crate = 0, Drum = 1 };

class BreakableObject : public engine::Component {
  public:
    ObstacleType obstacleType = ObstacleType::Crate;
    engine::SoundClip* hitSFX = nullptr;
    engine::Ref<engine::GameObject> destroyedGO; // the broken version, copied on hit
    bool destroyOnHit = false;
    bool orientToImpactDir = false; // scene value nothing reads
    float brokenLifetime = 6;       // seconds the broken copy stays

    void onTriggerEnter(engine::Collider& other) override;
    void Hit();
    bool broken() const { return mBroken; }

  private:
    bool mBroken = false;
};

class DrumExplosion : public engine::Component {
  public:
    float upForce = 30;
    engine::Ref<engine::GameObject> explosionParticle;
    engine::SoundClip* hitSFX = nullptr;
    engine::Ref<engine::Rigidbody> rb;

    void onStart() override;
    void onCollisionEnter(const engine::Collision& c) override;

  private:
    engine::Routine blowUp();
    bool mHit = false;
};

// Goes off when it is created: fails the level if the car is within `damage_radius` (a
// level already decided stays as it is).
class barelExplosion : public engine::Component {
  public:
    float damage_radius = 6;
    engine::SoundClip* ref_explos = nullptr;
    float lifetime = 4; // seconds before the blast object is removed

    void onStart() override;
};

// A barrel on the track: touched by the car it blows up (a barelExplosion copy).
class BarrelFuse : public engine::Component {
  public:
    engine::Ref<engine::GameObject> blast; // the barelExplosion object to copy

    void onTriggerEnter(engine::Collider& other) override;
    void Detonate(); // blows up now (also for level events and scripts)

  private:
    bool mGone = false;
};

enum class DestructionType { By_Physics = 0, By_Fade = 1 };

class FlickerEffect : public engine::Component {
  public:
    DestructionType destructionType = DestructionType::By_Physics;
    float pauzeBeforeStart = 1.3f;
    float flickerSpeedStart = 15, flickerSpeedEnd = 35;
    float Duration = 2;
    bool DestroyOnFinish = false;
    std::vector<engine::Ref<engine::GameObject>> GFX;
    float chuckMass = 0.15f;
    float radius = 5, power = 10, explosionUpward = 0.3f;

    void onStart() override;

  private:
    engine::Routine blink();
    engine::Routine blast();
};
