// Traffic cars and pedestrians on waypoint routes that stop for a while when the player's
// car bumps them (`Traffic_AI`, `Man_AI`), and animals that chase a point (the player's
// car unless the scene names another) once it comes near (`Animal_Enemy_Handler`).
#pragma once

#include <engine/scene/world.h>

#include <vector>

namespace engine {
struct Collision;
class Collider;
} // namespace engine

// Seconds a bumped traffic car or pedestrian stands still.
inline constexpr float kBumpStopSeconds = 5;

// Pauses its own path mover on a bump by the player and resumes it after kBumpStopSeconds;
// bumps while stopped are ignored, so they never lengthen the stop.
class BumpStopper : public engine::Component {
  public:
    bool can_Stop = true; // moving, and may be stopped by a contact

    void onCollisionEnter(const engine::Collision& c) override;
    // Resumes moving (called by name after a stop).
    void startMove();

  protected:
    virtual void onBumped() {}
};

class Traffic_AI : public BumpStopper {
  public:
    std::vector<engine::Ref<engine::GameObject>> tyres; // spun while the car moves

    void onUpdate() override;

  protected:
    void onBumped() override;
};

class Man_AI : public BumpStopper {};

// Chases `Enemy_Destination` with its navigation agent while `isEnemy_Near_to_Player` is
// raised. The flag is raised, and stays raised, once the chased point comes within
// `noticeDistance` (0 leaves it to scene data and scripts).
class Animal_Enemy_Handler : public engine::Component {
  public:
    bool isEnemy_Near_to_Player = false;
    engine::Ref<engine::GameObject> Enemy_Destination; // empty: the player's car
    float noticeDistance = 25;

    void onStart() override;
    void onUpdate() override;
};
