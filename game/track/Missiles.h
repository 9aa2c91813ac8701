// Shots that move by themselves: the homing `MoverMissile` and the lobbed `Projectile`.
// What they hit, and their blast, is the `Damage` component on the same object.
#pragma once

#include <engine/scene/world.h>

#include <string>
#include <vector>

// Flies ahead, after an arming delay looks for the nearest object carrying one of
// `TargetTag` inside its cone, turns toward it, drops it when it leaves the cone, and
// detonates once, half a second before `LifeTime` runs out.
class MoverMissile : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Owner;
    engine::Ref<engine::GameObject> Target;
    std::vector<std::string> TargetTag{"Enemy"};
    float Damping = 3;                // turn rate toward the target
    float Speed = 80;                 // m/s
    float SpeedMax = 80;              // m/s
    float SpeedMult = 1;              // m/s gained per second
    engine::Vec3 Noise{20, 20, 20};   // jitter per axis, m/s per second of flight
    float TargetLockDirection = 0.5f; // least cosine between heading and a target
    int DistanceLock = 70;            // farthest target it acquires
    int DurationLock = 40;            // frames before it starts looking
    bool Seeker = false;
    float LifeTime = 5; // seconds
    bool locked = false;
    int timetorock = 0;
    float timeCount = 0;

    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    bool detonated() const { return mDetonated; }
    engine::Vec3 velocity() const { return mVelocity; }

  private:
    void detonate();
    bool inCone(engine::Vec3 at, float& distance) const;
    engine::Vec3 mVelocity;
    bool mDetonated = false;
};

// Where a lobbed shot is after moving toward `target` by at most `step` along x, on an arc
// of `arcHeight` over the line from `start` to `target`. When start and target share their
// x the arc runs along z; when they share x and z too, the shot goes straight.
engine::Vec3 lobbedStep(engine::Vec3 start, engine::Vec3 target, engine::Vec3 current, float step,
                        float arcHeight);

// Travels from where it is enabled to `target` along an arc and hands itself over to
// physics 10 units from the target point.
class Projectile : public engine::Component {
  public:
    engine::Ref<engine::GameObject> target;
    float speed = 10;
    float arcHeight = 1;
    engine::Vec3 startPos, targetPos;

    void onEnable() override;
    void onUpdate() override;
    void Arrived();
    // The start and target it flies between (startPos / targetPos once it has taken them).
    engine::Vec3 flightStart() const;
    engine::Vec3 flightTarget() const;

  private:
    bool mAim = false;
};

// Where and when a lobbed shot comes down to the height `groundY`: along its arc (stepped
// as the shot steps, at 60 Hz) to where it leaves it, then falling from there; or, once
// physics has it, falling from where it is with `velocity`. False when it would take more
// than `horizon` seconds (or never comes down).
struct ShotLanding {
    engine::Vec3 at; // at groundY
    float seconds = 0;
};
bool predictLanding(const Projectile& shot, engine::Vec3 position, engine::Vec3 velocity, float groundY,
                    float horizon, ShotLanding& out);

// A turret or mortar: while an object tagged `targetTag` is within `range`, copies `shot`
// (an inactive template: a missile or a lobbed shell) every `interval` seconds at its own
// place, facing the target. A copied missile seeks from there; a shell keeps its landing
// point.
class ShotLauncher : public engine::Component {
  public:
    engine::Ref<engine::GameObject> shot;
    std::string targetTag = "Player";
    float range = 90;
    float interval = 3;
    float firstDelay = 0.5f; // seconds after the target first comes in range
    int shotsFired = 0;

    void onUpdate() override;

  private:
    double mNext = -1;
};
