// Jump ramps: a trigger hands the car to a scripted flight along a chain of parabolic
// arcs laid out by marker objects, and the flight hands it back on landing.
#pragma once

#include "track/Parabola.h"

#include <engine/scene/authored_event.h>
#include <engine/scene/curve.h>
#include <engine/scene/world.h>

#include <limits>
#include <vector>

class SelectorData;

class ParabolaController : public engine::Component {
  public:
    float Speed = 1;
    engine::AnimationCurve speedCurve = engine::AnimationCurve::linear();
    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::GameObject> ParabolaRoot;
    bool Autostart = true;
    bool Animation = true;
    float animationTime = std::numeric_limits<float>::max();
    ParabolaFly parabolaFly;
    engine::AuthoredEvent onComplete;

    void onCreate() override;
    void onUpdate() override;

    void FollowParabola();
    void StopFollow();
    float GetDuration() const { return parabolaFly.completeDuration; }
    engine::Vec3 GetPositionAtTime(float time) const { return parabolaFly.GetPositionAtTime(time); }
    const std::vector<engine::Ref<engine::GameObject>>& getPoints() const { return mPoints; }
    bool valid() const { return mValid; }

  private:
    void refresh();
    std::vector<engine::Ref<engine::GameObject>> mPoints;
    bool mValid = false;
    engine::Vec3 mLastPosition;
};

class JumpControl : public engine::Component {
  public:
    engine::Ref<engine::GameObject> JumpStartpos;
    engine::Ref<ParabolaController> Parabola;
    engine::Ref<engine::GameObject> LandingPos;
    // Where the fixed camera films this ramp's flight from (optional): the anchor is put
    // there as the car enters the trigger, so every jump is framed close, not only those
    // after a landing has drawn the anchor near.
    engine::Ref<engine::GameObject> JumpView;
    float t = 0;
    bool canfollow = false;
    engine::Ref<engine::GameObject> FC;

    void onCreate() override;
    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};

class ParabolaJump_Enabler : public engine::Component {
  public:
    SelectorData* data = nullptr;
    engine::Ref<engine::GameObject> firstParabolaTriggers;
    engine::Ref<engine::GameObject> kiv_FixedCamObject;

    void onCreate() override;
};
