// The player car's track reactions (`orvel`): knock-backs from obstacles, the slow-motion
// stunt loops and the parking countdown; and the parking zone (`parkorvel`) that drives
// that countdown. `StuntLoop` carries one loop's poses as level data.
#pragma once

#include <engine/scene/world.h>

class Player_Handler;
class LevelPlayHost;

namespace engine {
class Collider;
}

// On a "rotate_path…" trigger: the loop piece to turn and where the stunt camera stands.
class StuntLoop : public engine::Component {
  public:
    engine::Ref<engine::GameObject> loopPiece; // empty: the car's own piece of that name
    engine::Vec3 pieceAngles;                  // local angles the piece is turned to
    engine::Vec3 cameraPosition;               // world position of the stunt camera
    engine::Vec3 cameraAngles;                 // its local angles
};

class orvel : public engine::Component {
  public:
    // Stunt loops.
    engine::Ref<engine::GameObject> rotate_path, rotate_path1, rotate_path2, rotate_path3;
    engine::Ref<engine::GameObject> stuntcamera;
    engine::Ref<Player_Handler> circlecam;
    // Parking countdown.
    float timeLeft = 4;
    engine::Ref<engine::GameObject> timerBar; // an image whose fill is timeLeft / 3
    bool stop = false;
    int a = 0;                     // the countdown runs only while this is 0
    engine::Ref<LevelPlayHost> me; // the play controller (core/LevelPlayHost.h)
    // State: a stunt loop holds the game in slow motion.
    bool inStuntLoop = false;
    // Scene values nothing reads.
    engine::Ref<engine::GameObject> car;
    bool Game_completed = false;
    float timer = 0;

    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override;

    void park();
    void resetTimer();
    // Ends slow motion and the circle camera if a loop started them (a reset, a fall, a
    // restart or the level's end does this as well as a "rotate_fast" trigger).
    void endStunt();
    bool inStunt() const { return inStuntLoop; }

  private:
    void obstacleHit(engine::GameObject& obstacle);
    void startStunt(engine::GameObject& trigger);
    Player_Handler* handler() const;
};

// The parking zone: while the car's "Cube" collider stays inside, the countdown on
// `loadorvel`'s orvel runs; the car's "Player" collider leaving restores it.
class parkorvel : public engine::Component {
  public:
    engine::Ref<engine::GameObject> loadorvel; // empty: the car being driven
    engine::Ref<orvel> otherscript;
    engine::Ref<engine::GameObject> bar; // the countdown bar's panel, shown while the car is in the bay

    void onStart() override;
    void onDisable() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

  private:
    orvel* target();
};
