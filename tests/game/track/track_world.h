// The fixture of the track-piece tests: a world with the game's types and physics, and the
// small helpers to place objects and run game time.
#pragma once

#include "game_types.h"

#include <engine/physics/components.h>
#include <engine/scene/registration.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tests {

class TrackWorld : public ::testing::Test {
  protected:
    TrackWorld() {
        engine::registerEngineTypes();
        engine::registerPhysicsTypes();
        registerGameTypes();
        physics = std::make_unique<engine::PhysicsSystem>(world);
    }
    ~TrackWorld() override { physics.reset(); }
    // Runs `seconds` of game time in frames of 1/fps.
    void run(float seconds, float fps = 60) {
        int n = int(seconds * fps + 0.5f);
        for (int i = 0; i < n; ++i)
            world.step(1.0f / fps);
    }
    engine::GameObject* object(const std::string& name, engine::Vec3 at = {}, const std::string& tag = "") {
        engine::GameObject* o = world.createObject(name);
        o->transform().setPosition(at);
        if (!tag.empty()) o->setTag(tag);
        return o;
    }

    engine::World world;
    std::unique_ptr<engine::PhysicsSystem> physics;
};

} // namespace tests
