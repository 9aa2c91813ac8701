// What the pieces of a track ask of the level being played, so that track/ does not depend
// on the gameplay flow in play/ that builds and reads it. Each interface is answered by one
// component of the gameplay scene, found through the game controller (Ref::as<I>()) or, for
// the play controller, through a piece's own authored reference:
//
//   LevelPlayHost   the play controller (Scene_Organiser, ref_Scene_Organiser)
//   LevelHealthBar  the HUD's health bar (UIController, ref_UIController)
//   LevelSkyHost    the level set-up's sky (Level_Organiser, ref_Level_Organiser)
//   FallCatch       marks the volume under the track that catches a falling car
//                   (wheelcollidercheck)
#pragma once

#include <engine/scene/component.h>

#include <string>

namespace engine {
class GameObject;
struct SkyMaterial;
} // namespace engine

// The play controller of the level being played. A component, so that scene data may name
// it (orvel's `me`).
class LevelPlayHost : public engine::Component {
  public:
    // The level is decided: the finish is crossed, or the level is won or lost.
    virtual bool levelEnded() const = 0;
    // Won or lost (is_game_completed or is_game_failed); the finish alone is not enough.
    virtual bool levelDecided() const = 0;
    // Loses the level (is_game_failed); the play controller then holds the failed panel open,
    // saying why: `reasonKey` names its text ("game.failed.blast").
    virtual void failLevel(const std::string& reasonKey) = 0;
    // A scripted jump is flying the car (IsJumping).
    virtual bool isJumping() const = 0;

    // The win step: clears the checkpoint, saves, opens the next level, shows the panel.
    virtual void gameovercalled() = 0;
    // Around a scripted jump: true hands the camera and the car to the jump, false back.
    virtual void JumpAction(bool Action) = 0;
    // Coins into the save record, shown on the HUD.
    virtual void add_Cash(int newcash) = 0;
    // Seconds onto the level's countdown.
    virtual void add_time(float ti) = 0;

    // The car being driven (null before it is placed), and the car object of a car index
    // (null for an index the scene has no car for).
    virtual engine::GameObject* playerCar() const = 0;
    virtual engine::GameObject* carOfIndex(int car) const = 0;
    // Nitro charges collected and not yet spent (the HUD's counter).
    virtual int nitroCharges() const = 0;
    virtual void setNitroCharges(int charges) = 0;

    // The scene's objects the pieces show or copy; null when the scene has none.
    virtual engine::GameObject* nitroNotice() const = 0;     // explains the flame button
    virtual engine::GameObject* propHitNotice() const = 0;   // "+10" over a broken prop
    virtual engine::GameObject* blastEffect() const = 0;     // the effect copied at a blast
    virtual engine::GameObject* drivingControls() const = 0; // the on-screen driving controls
};

// The HUD's health bar, which a hit lowers.
class LevelHealthBar {
  public:
    // Takes `damge` points off the car's health and shows what is left.
    virtual void damage_HealthBAR(float damge) = 0;

  protected:
    ~LevelHealthBar() = default;
};

// The sky the set-up of the level being played installs.
class LevelSkyHost {
  public:
    // Null when the level has no sky of its own.
    virtual engine::SkyMaterial* levelSky() const = 0;

  protected:
    ~LevelSkyHost() = default;
};

// Marks the trigger volume under the track that catches a falling car: a car that enters
// one has left the track, whatever it was doing.
class FallCatch {
  protected:
    ~FallCatch() = default;
};
