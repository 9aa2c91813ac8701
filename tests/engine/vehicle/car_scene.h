// A car scene for the tests of the modules built on the car: a 40 m wide, 400 m long deck
// (top at y = 0), the starter car on it with its body box and four wheels, and a scene
// manager naming it, plus the objects a test adds.
#pragma once

#include <engine/input/global.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/vehicle/components.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace engine::tests {

inline const char* kCarSceneObjects = R"(
  {"name": "Deck", "position": [0, -0.5, 150],
   "components": [{"type": "BoxCollider", "size": [40, 1, 400]}]},
  {"name": "Car", "tag": "Player", "position": [0, 0.8, 0],
   "components": [{"type": "Rigidbody"}, {"type": "CarController", "model": "Starter"}],
   "children": [
     {"name": "Body", "tag": "Player", "components": [{"type": "BoxCollider", "size": [1.7, 0.6, 4.0]}]},
     {"name": "FL", "tag": "Front_Left", "components": [{"type": "WheelContact"}]},
     {"name": "FR", "tag": "Front_Right", "components": [{"type": "WheelContact"}]},
     {"name": "RL", "tag": "Rear_Left", "components": [{"type": "WheelContact"}]},
     {"name": "RR", "tag": "Rear_Right", "components": [{"type": "WheelContact"}]}
   ]},
  {"name": "Manager", "components": [{"type": "VehicleSceneManager", "playerVehicle": "/Car"}]})";

// Registers the engine, physics and vehicle types, then `registerMore` (the types of the
// extra objects, given as JSON objects after a leading comma), and builds the scene.
class CarScene {
  public:
    explicit CarScene(const char* extraObjects = "", void (*registerMore)() = nullptr) {
        registerEngineTypes();
        registerPhysicsTypes();
        vehicle::registerVehicleTypes();
        if (registerMore) registerMore();
        input::global().releaseAll();
        world.assets().setRoot(AEROLANE_SOURCE_DIR "/assets");
        JsonSceneLoader loader(AEROLANE_SOURCE_DIR "/assets");
        std::string error;
        std::string json = std::string("[") + kCarSceneObjects + extraObjects + "]";
        EXPECT_TRUE(loader.buildNow(world, reflect::Json::parse(json), nullptr, "test", error)) << error;
        car = world.find("Car")->getComponent<vehicle::CarController>();
    }
    ~CarScene() { input::global().releaseAll(); }

    void seconds(float s) {
        for (int i = 0; i < int(s * 60 + 0.5f); ++i)
            world.step(1.0f / 60.0f);
    }
    vehicle::WheelContact* wheel(const char* name) {
        return world.find(name)->getComponent<vehicle::WheelContact>();
    }

    World world;
    PhysicsSystem physics{world};
    vehicle::CarController* car = nullptr;
};

} // namespace engine::tests
