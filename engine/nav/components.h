// Movers in scenes: waypoint followers for traffic and ground agents for pedestrians and
// animals. Both need the world's PhysicsSystem (engine/physics/components.h).
#pragma once

#include <engine/nav/movers.h>
#include <engine/physics/components.h>

#include <vector>

namespace engine::nav {

// Follows waypoints at a steady speed: the positions of `waypoints` when set, else
// `points`; starts on the first one. Moves its Rigidbody (kinematic: swept, pushing what is
// in the way) or else its transform, every physics step. Destroy the component to remove it.
class PathMover : public Component {
  public:
    std::vector<Ref<GameObject>> waypoints;
    std::vector<Vec3> points;
    float speed = 5; // m/s
    bool loop = true;
    float turnRateDeg = 0;  // degrees per second toward the next leg; 0 faces it at once
    bool faceTravel = true; // turn the object to the direction of travel

    void pause() { mFollower.pause(); }
    void resume() { mFollower.resume(); }
    bool isPaused() const { return mFollower.isPaused(); }
    bool isFinished() const { return mFollower.isFinished(); }
    // Takes the waypoints' current positions and starts again from the first.
    void refresh();
    // Destroys this component.
    void remove();

    void onStart() override;
    void onFixedUpdate() override;

  private:
    PathFollower mFollower;
    bool mReady = false;
};

// Walks toward a destination over the ground (a downward ray keeps it on decks and roads;
// it stops at edges). Moves its transform every frame; an object moved by code is picked
// up from where it was put.
class NavAgent : public Component {
  public:
    float speed = 3.5f;       // m/s
    float acceleration = 8;   // m/s²
    float angularSpeed = 240; // degrees per second
    float stoppingDistance = 0.2f;
    bool isStopped = false;
    Vec3 destination; // set through setDestination (or set hasDestination too)
    bool hasDestination = false;

    void setDestination(Vec3 destination);
    float remainingDistance() const { return mWalker.remainingDistance(); }
    bool arrived() const { return mWalker.arrived(); }
    Vec3 velocity() const { return mWalker.velocity(); }

    void onStart() override;
    void onUpdate() override;

  private:
    GroundWalker mWalker;
    Vec3 mPlaced;
    bool mStarted = false;
};

// Registers PathMover and NavAgent with their fields and methods.
void registerNavTypes();

} // namespace engine::nav
