// Movers for traffic, pedestrians and animals: standalone logic that advances a pose; the
// owner writes the pose to its object (or moves a kinematic body with it).
//
// Sections: PathFollower · GroundWalker.
#pragma once

#include <engine/math/math.h>
#include <engine/physics/physics.h>

#include <vector>

namespace engine::nav {

// ---------------------------------------------------------------------------------------
// PathFollower: follows a polyline of waypoints at a steady speed.

struct PathFollowerDef {
    std::vector<Vec3> points; // at least one; the mover starts on the first
    float speed = 5.0f;       // m/s (>= 0)
    bool loop = true;         // after the last point, head back to the first
    // Turning toward the next segment, degrees per second; 0 faces each segment at once.
    float turnRateDeg = 0.0f;
};

class PathFollower {
  public:
    PathFollower() = default;
    explicit PathFollower(PathFollowerDef def);

    // Replaces the route and starts again from its first point. An empty list is
    // reported and leaves the mover where it is, idle.
    void setPath(std::vector<Vec3> points);
    void setSpeed(float metresPerSecond);
    float speed() const { return mDef.speed; }
    void setLoop(bool loop) { mDef.loop = loop; }

    // A paused mover keeps its place; resume carries on from exactly there.
    void pause() { mPaused = true; }
    void resume() { mPaused = false; }
    bool isPaused() const { return mPaused; }
    // Drops the route for good (a destroyed traffic car stops where it is).
    void remove();
    bool isRemoved() const { return mRemoved; }
    // A non-looping route has reached its last point.
    bool isFinished() const { return mFinished; }

    // Advances dt seconds along the route (nothing while paused, removed or finished).
    void update(float dt);
    Vec3 position() const { return mPosition; }
    Quat rotation() const { return mRotation; } // faces the direction of travel
    int targetIndex() const { return mTarget; } // the waypoint being approached

  private:
    PathFollowerDef mDef;
    Vec3 mPosition;
    Quat mRotation;
    int mTarget = 0;
    bool mPaused = false, mRemoved = false, mFinished = false;
};

// ---------------------------------------------------------------------------------------
// GroundWalker: walks toward a destination over the ground, never stepping off it.
//
// Each update moves horizontally toward the destination and casts a ray down from above
// the next spot; the agent only goes where that ray finds ground within stepHeight up or
// maxDrop down. At an edge it slides along it if it can, else stops there. No navmesh:
// good for open decks and roads, not for mazes.

struct GroundWalkerDef {
    Vec3 position;
    float speed = 3.5f;            // m/s top speed
    float acceleration = 8.0f;     // m/s²
    float angularSpeedDeg = 240;   // turning, degrees per second
    float stoppingDistance = 0.2f; // m from the destination counts as arrived
    float stepHeight = 0.5f;       // m the agent may climb in one move
    float maxDrop = 0.6f;          // m it may step down
    physics::QueryFilter ground;   // what counts as ground (set ignoreBody to the agent's own body)
};

class GroundWalker {
  public:
    explicit GroundWalker(GroundWalkerDef def = {});

    void setDestination(Vec3 destination);
    Vec3 destination() const { return mDestination; }
    bool hasDestination() const { return mHasDestination; }
    // A stopped agent brakes to a halt at its acceleration and stays until released.
    void setStopped(bool stopped) { mStopped = stopped; }
    bool isStopped() const { return mStopped; }
    void setSpeed(float speed) { mDef.speed = speed < 0 ? 0 : speed; }
    void setAcceleration(float acceleration) { mDef.acceleration = acceleration < 0 ? 0 : acceleration; }
    // What counts as ground from now on (set ignoreBody to the agent's own body).
    void setGroundFilter(const physics::QueryFilter& ground) { mDef.ground = ground; }
    // Places the agent (snapped to the ground on the next update).
    void warp(Vec3 position);

    void update(float dt, const physics::PhysicsWorld& world);
    Vec3 position() const { return mPosition; }
    Quat rotation() const { return mRotation; }
    Vec3 velocity() const { return mVelocity; }
    float remainingDistance() const;
    bool arrived() const;
    // The last update wanted to move but found no ground ahead.
    bool blockedAtEdge() const { return mBlocked; }

  private:
    bool groundAt(const physics::PhysicsWorld& world, Vec3 spot, float& groundY) const;

    GroundWalkerDef mDef;
    Vec3 mPosition;
    Vec3 mDestination;
    Vec3 mVelocity;
    Quat mRotation;
    float mSpeedNow = 0;
    bool mHasDestination = false, mStopped = false, mBlocked = false, mGrounded = false;
};

} // namespace engine::nav
