// Simple animated props of the sky tracks: rotating ramps, rings and ships, pinned axes,
// runners and scrolling or tiling textures. Rotations are degrees per 1/60 s of game time
// about the object's own axes (steps per 60 Hz frame); "time" is game seconds since the start.
#pragma once

#include <engine/render/components.h>
#include <engine/scene/world.h>

class Ramp_Rotation : public engine::Component {
  public:
    void onUpdate() override;
};

class Circle_Obstacle : public engine::Component {
  public:
    float speed = 1;
    engine::Ref<engine::GameObject> circle_1, circle_2;
    void onUpdate() override;
};

enum class OBJECT_TYPE { SpaceShip = 0, Tyre = 1, Parachute = 2 };

class SpaceShip_revolve : public engine::Component {
  public:
    OBJECT_TYPE oBJECT_TYPE = OBJECT_TYPE::SpaceShip;
    float speed = 1;
    void onUpdate() override;
};

class Test_Axe : public engine::Component {
  public:
    engine::Vec3 curPos;
    void onStart() override;
    void onUpdate() override;
};

class Runner : public engine::Component {
  public:
    float speed = 0.01f;    // units per 1/60 s
    float acceleration = 1; // per second
    void onUpdate() override;
};

class ArrowMove : public engine::Component {
  public:
    float scrollSpeed = -0.5f;
    engine::Ref<engine::MeshRenderer> rend;
    void onUpdate() override;
};

class Offset_Handler : public engine::Component {
  public:
    float scrollSpeed = 0.5f;
    engine::Ref<engine::MeshRenderer> rend;
    void onStart() override;
    void onUpdate() override;
};

class Texture_Tilling : public engine::Component {
  public:
    engine::Ref<engine::MeshRenderer> rend;
    void onStart() override;
    void onUpdate() override;
};
