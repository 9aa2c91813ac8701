// The autopilot: drives the player's car through the same input a player uses (the
// steering, throttle and brake axes of a pad and the nitro action), following the racing
// line stored with each level and boosting where the line says it helps. It decides on
// every physics step, so it drives the same whatever the frame rate. It looks out for shots
// too: a lobbed shell about to come down where the car will be makes it ease off or brake
// to arrive after the blast, or, when too close for that, go flat out to be past it; a
// homing missile close by makes it sprint over its cruise on the straights.
#pragma once

#include <engine/scene/world.h>

#include <vector>

class NOSHandler;
namespace engine::vehicle {
class CarController;
}
class Scene_Organiser;

// Why the autopilot holds the car at a stop of the racing line.
enum class AutopilotStop {
    Pickup = 0,  // until a passenger is aboard (or a few seconds pass)
    DropOff = 1, // until the car is free again (or a few seconds pass)
    Park = 2,    // for good: the parking countdown ends the level
};

// The racing line of a level (built with the level): points on the deck, target speeds
// in km/h, where nitro pays off, and the points where the car must stop.
class AutopilotRoute : public engine::Component {
  public:
    std::vector<engine::Vec3> points;
    std::vector<float> speeds;
    std::vector<bool> nitro;
    std::vector<int> stops;    // point indices, in route order
    std::vector<int> stopKind; // AutopilotStop of each stop
    std::vector<int> pieces;   // of each point: its piece's index in the level's "track" (-1: the start pad)
};

class Autopilot : public engine::Component {
  public:
    float lookAhead = 1.0f; // seconds of travel the steering aims ahead (at least 8 m)
    float braking = 5.0f;   // m/s² the speed plan counts on when slowing for what is ahead
    bool dodgeShots = true; // ease off, brake or sprint for shells and missiles

    void onFixedUpdate() override;
    void onDisable() override;
    // The racing-line point the car was last closest to.
    size_t closestPoint() const { return mClosest; }

  private:
    void releaseAll();
    bool lookUp();
    // The speed (km/h) from which the car can still slow down to every target ahead.
    float plannedSpeed(const AutopilotRoute& route, float speedKmh, bool boosting) const;
    float distanceAlong(const AutopilotRoute& route, size_t to, engine::Vec3 pos) const;
    // The racing-line point closest to `pos` becomes mClosest.
    void findClosest(const AutopilotRoute& route, engine::Vec3 pos);
    // Radians from the car's heading to the point it aims at (ahead by its speed).
    float aimAngle(const AutopilotRoute& route, const engine::vehicle::CarController& car) const;
    // Slows `wanted` for the next stop of the line; true while the car holds at it.
    bool holdAtStop(const AutopilotRoute& route, engine::Vec3 pos, float speed, float& wanted,
                    bool& useNitro);
    // What a shell coming down near the car's way asks of it.
    enum Dodge { kKeepOn = 0, kCoast, kBrake, kFlatOut };
    Dodge dodge(const engine::vehicle::CarController& car,
                const std::vector<engine::GameObject*>& shots) const;
    // A homing missile within range of `pos`.
    bool missileNear(engine::Vec3 pos, const std::vector<engine::GameObject*>& shots) const;

    size_t mClosest = 0;
    size_t mNextStop = 0;
    float mHeld = 0; // seconds stopped at the current stop
    bool mNitroHeld = false;
    engine::HandleId mRouteId;
    // Looked up once per level, not every step.
    engine::Ref<Scene_Organiser> mOrganiser;
    engine::Ref<AutopilotRoute> mRoute;
    engine::Ref<NOSHandler> mNos;
};
