#include "autopilot/Autopilot.h"

#include "core/Game_Controller.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "track/Damage.h"
#include "track/Missiles.h"
#include "track/Nitro.h"
#include "track/Player_Handler.h"

#include <engine/input/global.h>
#include <engine/vehicle/components.h>

#include <algorithm>
#include <cmath>

using engine::Vec3;
namespace in = engine::input;

namespace {
constexpr float kMaxSteerRad = 0.55f; // the steering angle a full stick gives, roughly
// Shells: how far from where one comes down the car keeps, centre to centre (the blast
// reaches 4.5 m, and the car's body reaches a few metres from its centre), and what the car
// can do meanwhile.
constexpr float kShellClearance = 10.0f; // m
constexpr float kHardBraking = 6.0f;     // m/s², a full brake at speed
constexpr float kFullThrottle = 6.0f;    // m/s² gained flat out at cruising speed (or more)
constexpr float kShellHorizon = 5.0f;    // s: shells further off are left for later
// Homing missiles: within this range the car sprints this much over its cruise.
constexpr float kMissileRange = 60.0f;  // m
constexpr float kMissileSprint = 25.0f; // km/h

constexpr float kKmhPerMs = 3.6f;
// The closest racing-line point is searched this many points behind and ahead of the last
// one, and along the whole line when none of those is within kLostMetres (a checkpoint start).
constexpr size_t kSearchBehind = 10, kSearchAhead = 60;
constexpr float kLostMetres = 30;
// Steering: it aims at least this far ahead, with this gain on the angle to the aim.
constexpr float kMinLookAheadMetres = 8;
constexpr float kSteerGain = 1.4f;
// Nitro only on a line this straight (radians to the aim), and when it lets the car plan at
// least this much faster (km/h).
constexpr float kStraightAngle = 0.2f;
constexpr float kBoostWorthKmh = 10;
// Missiles: the car sprints on a stretch whose plan is (within this) its cruise.
constexpr float kCruiseSlackKmh = 1;
// Stops: passed ones are skipped this many points behind the car; from kStopApproach metres
// the car plans to halt kStopMargin before the point at kStopBraking m/s², and holds within
// kStopReach of it. It counts as stopped below kStoppedKmh; a stop is served after
// kStopGiveUp seconds at most, or kStopSettle seconds once the car's passenger state shows it.
constexpr size_t kStopPassedPoints = 3;
constexpr float kStopApproach = 60, kStopMargin = 0.6f, kStopBraking = 2.5f, kStopReach = 1.2f;
constexpr float kStoppedKmh = 1.5f, kStopGiveUp = 8, kStopSettle = 0.5f;
// Pedals around the planned speed (km/h): flat out below it by more than kThrottleBelow, a
// light kCruiseThrottle near it, a kLightBrake past kBrakeAbove and a full brake past
// kHardBrakeAbove; dodging brakes only above kReverseGuardKmh (never into reverse).
constexpr float kThrottleBelow = 2, kCruiseAbove = 3, kCruiseThrottle = 0.35f;
constexpr float kBrakeAbove = 6, kLightBrake = 0.4f, kHardBrakeAbove = 12;
constexpr float kReverseGuardKmh = 5;
} // namespace

bool Autopilot::missileNear(Vec3 pos, const std::vector<engine::GameObject*>& shots) const {
    for (engine::GameObject* o : shots) {
        if (!o->activeInHierarchy()) continue;
        auto* m = o->getComponent<MoverMissile>();
        if (m && !m->detonated() && (o->transform().position() - pos).length() < kMissileRange) return true;
    }
    return false;
}

Autopilot::Dodge Autopilot::dodge(const engine::vehicle::CarController& car,
                                  const std::vector<engine::GameObject*>& shots) const {
    const engine::Transform& t = car.transform();
    Vec3 pos = t.position(), ahead = t.forward();
    ahead.y = 0;
    if (ahead.length() < 1e-3f) return kKeepOn;
    ahead = ahead.normalized();
    float v = std::max(0.0f, car.forwardSpeedKmh() / 3.6f);
    // Where the car is after `s` seconds: as it goes now, braking hard, or flat out.
    auto travel = [&](float s, float accel) {
        if (accel < 0) {
            float stop = v / -accel;
            float u = std::min(s, stop);
            return v * u + 0.5f * accel * u * u;
        }
        return v * s + 0.5f * accel * s * s;
    };
    Dodge answer = kKeepOn;
    float soonest = kShellHorizon;
    for (engine::GameObject* o : shots) {
        if (!o->activeInHierarchy()) continue;
        auto* shot = o->getComponent<Projectile>();
        if (!shot) continue;
        Vec3 velocity;
        if (!shot->isActiveAndEnabled()) {
            auto* rb = o->getComponent<engine::Rigidbody>();
            if (!rb || rb->isKinematic) continue;
            velocity = rb->velocity();
        }
        ShotLanding land;
        if (!predictLanding(*shot, o->transform().position(), velocity, pos.y, kShellHorizon, land)) continue;
        if (land.seconds > soonest) continue;
        Vec3 d = land.at - pos;
        d.y = 0;
        float along = dot(d, ahead), side2 = d.lengthSquared() - along * along;
        float reach2 = kShellClearance * kShellClearance - side2;
        if (reach2 <= 0) continue; // comes down well to the side
        float reach = std::sqrt(reach2);
        float s = land.seconds, in = along - reach, out = along + reach;
        float coast = v * s;
        if (travel(s, kFullThrottle) < in || coast > out) continue; // clear whatever it does
        soonest = s;
        if (coast < in)
            answer = kCoast; // only speeding up would take it there
        else if (travel(s, -kHardBraking) < in || travel(s, kFullThrottle) <= out)
            answer = kBrake; // arriving after the blast is safer than racing it
        else
            answer = kFlatOut;
    }
    return answer;
}

void Autopilot::releaseAll() {
    in::InputState& input = in::global();
    input.scriptAxis(in::Axis::Steer, 0);
    input.scriptAxis(in::Axis::Throttle, 0);
    input.scriptAxis(in::Axis::Brake, 0);
    if (mNitroHeld) input.scriptRelease(in::Action::Nitro);
    mNitroHeld = false;
}

void Autopilot::onDisable() {
    releaseAll();
}

bool Autopilot::lookUp() {
    if (!mOrganiser) mOrganiser = Game_Controller::Instance()->ref_Scene_Organiser.get();
    Scene_Organiser* so = mOrganiser.get();
    if (!so || !so->ref_selected_level_Meta) return false;
    if (!mRoute || &mRoute->gameObject() != &so->ref_selected_level_Meta->gameObject()) {
        mRoute = so->ref_selected_level_Meta->gameObject().getComponent<AutopilotRoute>();
        mNos = world().findObjectOfType<NOSHandler>();
    }
    AutopilotRoute* route = mRoute.get();
    if (!route || route->points.size() < 2) return false;
    if (route->handle() != mRouteId) {
        mRouteId = route->handle();
        mClosest = mNextStop = 0;
        mHeld = 0;
    }
    return true;
}

float Autopilot::distanceAlong(const AutopilotRoute& route, size_t to, Vec3 pos) const {
    const auto& pts = route.points;
    size_t from = std::min(mClosest, pts.size() - 2);
    Vec3 dir = (pts[from + 1] - pts[from]).normalized();
    float d = -dot(pos - pts[from], dir);
    for (size_t i = from; i < to && i + 1 < pts.size(); ++i)
        d += (pts[i + 1] - pts[i]).length();
    return d;
}

float Autopilot::plannedSpeed(const AutopilotRoute& route, float speedKmh, bool boosting) const {
    // Every target ahead within the braking distance bounds the speed now: the car must be
    // able to slow to it by the time it gets there.
    const auto& pts = route.points;
    float v = speedKmh / 3.6f;
    float horizon = 30 + v * v / (2 * braking) + 20;
    auto allowed = [&](float targetKmh, float distance) {
        float t = targetKmh / 3.6f;
        return std::sqrt(t * t + 2 * braking * std::max(0.0f, distance - 6)) * 3.6f;
    };
    float wanted = boosting && route.nitro[mClosest] ? 1e6f : route.speeds[mClosest];
    float walked = 0;
    for (size_t i = mClosest; i + 1 < pts.size() && walked < horizon; ++i) {
        walked += (pts[i + 1] - pts[i]).length();
        if (boosting && route.nitro[i + 1]) continue;
        wanted = std::min(wanted, allowed(route.speeds[i + 1], walked));
    }
    return wanted;
}

void Autopilot::findClosest(const AutopilotRoute& route, Vec3 pos) {
    // The closest point, searched a little behind and well ahead of the last one; the whole
    // line when the car is far from that stretch (a start from a checkpoint).
    const auto& pts = route.points;
    size_t from = mClosest > kSearchBehind ? mClosest - kSearchBehind : 0,
           to = std::min(pts.size(), mClosest + kSearchAhead);
    float best = 1e30f;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = from; i < to; ++i) {
            float d = (pts[i] - pos).lengthSquared();
            if (d < best) {
                best = d;
                mClosest = i;
            }
        }
        if (best < kLostMetres * kLostMetres) break;
        from = 0;
        to = pts.size();
    }
}

float Autopilot::aimAngle(const AutopilotRoute& route, const engine::vehicle::CarController& car) const {
    const auto& pts = route.points;
    Vec3 pos = car.transform().position();
    float ahead = std::max(kMinLookAheadMetres, car.speedKmh() / kKmhPerMs * lookAhead);
    size_t target = mClosest;
    float walked = 0;
    while (target + 1 < pts.size() && walked < ahead) {
        walked += (pts[target + 1] - pts[target]).length();
        ++target;
    }
    Vec3 local = car.transform().inverseTransformDirection(pts[target] - pos);
    return std::atan2(local.x, std::max(0.1f, local.z));
}

bool Autopilot::holdAtStop(const AutopilotRoute& route, Vec3 pos, float speed, float& wanted,
                           bool& useNitro) {
    // Stops the car is already past (a restart from a later checkpoint) are skipped.
    while (mNextStop < route.stops.size() &&
           size_t(std::max(0, route.stops[mNextStop])) + kStopPassedPoints < mClosest)
        ++mNextStop;
    if (mNextStop >= route.stops.size() || mNextStop >= route.stopKind.size()) return false;
    size_t at = size_t(std::max(0, route.stops[mNextStop]));
    float d = distanceAlong(route, at, pos);
    if (d < kStopApproach) {
        float v = std::sqrt(2 * kStopBraking * std::max(0.0f, d - kStopMargin)) * kKmhPerMs;
        wanted = std::min(wanted, v);
        useNitro = false;
    }
    if (d >= kStopReach) return false;
    if (speed < kStoppedKmh) mHeld += world().time().deltaTime();
    auto kind = AutopilotStop(route.stopKind[mNextStop]);
    Player_Handler* ph = Game_Controller::Instance()->ref_Player_Handler.get();
    bool served = false;
    if (kind == AutopilotStop::Pickup)
        served = mHeld > kStopGiveUp || (ph && ph->is_car_busy && mHeld > kStopSettle);
    else if (kind == AutopilotStop::DropOff)
        served = mHeld > kStopGiveUp || (ph && !ph->is_car_busy && mHeld > kStopSettle);
    if (!served) return true;
    ++mNextStop;
    mHeld = 0;
    return false;
}

void Autopilot::onFixedUpdate() {
    if (!lookUp()) return;
    Scene_Organiser* so = mOrganiser.get();
    AutopilotRoute& route = *mRoute;
    auto* car = so->activePlayer ? so->activePlayer->getComponent<engine::vehicle::CarController>() : nullptr;
    if (!car) return;
    in::InputState& input = in::global();
    if (so->is_game_completed || so->is_game_failed || !car->enabled()) {
        releaseAll();
        return;
    }
    Vec3 pos = car->transform().position();
    findClosest(route, pos);
    float speed = car->speedKmh();
    float angle = aimAngle(route, *car);
    float steer = std::clamp(angle / kMaxSteerRad * kSteerGain, -1.0f, 1.0f);
    const bool straight = std::fabs(angle) < kStraightAngle;
    const bool charged = mNos && mNos->isUseNOS;

    // Over the stretches the route marks for nitro, while a charge is there to spend, the
    // car goes flat out and boosts (on a straight line: never while turning hard), as long
    // as it can still slow down for what comes after.
    bool canBoost = route.nitro[mClosest] && charged && straight;
    float wanted = plannedSpeed(route, speed, false);
    bool useNitro = false;
    if (canBoost) {
        float boosted = plannedSpeed(route, speed, true);
        if (boosted > speed + kBoostWorthKmh) {
            wanted = boosted;
            useNitro = true;
        }
    }

    // A homing missile turns far faster than a car and flies faster too: no swerve shakes it
    // off, but the longer it has to chase, the likelier it runs out of life first. So with one
    // close by, on a stretch with nothing slower ahead, the car goes over its cruise and
    // boosts when it can.
    // Shells and missiles in flight, looked up once a step for both reactions below.
    std::vector<engine::GameObject*> shots;
    if (dodgeShots) shots = world().findGameObjectsWithTag("EnemyRocket");
    if (dodgeShots && wanted >= route.speeds[mClosest] - kCruiseSlackKmh && missileNear(pos, shots)) {
        wanted = std::max(wanted, route.speeds[mClosest] + kMissileSprint);
        useNitro = charged && straight;
    }

    // Stops: slow down to a halt on the stop's point and hold there while it asks.
    bool holding = holdAtStop(route, pos, speed, wanted, useNitro);

    float throttle = 0, brake = 0;
    if (holding)
        brake = 1;
    else if (speed < wanted - kThrottleBelow)
        throttle = 1;
    else if (speed < wanted + kCruiseAbove)
        throttle = kCruiseThrottle;
    else if (speed > wanted + kHardBrakeAbove)
        brake = 1;
    else if (speed > wanted + kBrakeAbove)
        brake = kLightBrake;
    if (dodgeShots && !holding) {
        Dodge d = dodge(*car, shots);
        if (d == kCoast || d == kBrake) {
            throttle = 0;
            if (d == kBrake) brake = speed > kReverseGuardKmh ? 1.0f : 0.0f; // never into reverse
            useNitro = false;
        } else if (d == kFlatOut) {
            throttle = 1;
            brake = 0;
            useNitro = useNitro || (charged && straight);
        }
    }
    // The pad's axes, and the car's own inputs for this step (the input driver copies the
    // axes only once per frame).
    input.scriptAxis(in::Axis::Steer, steer);
    input.scriptAxis(in::Axis::Throttle, throttle);
    input.scriptAxis(in::Axis::Brake, brake);
    car->steerInput = steer;
    car->brakeInput = brake;
    if (!car->boosting()) car->throttleInput = throttle;

    useNitro = useNitro && throttle >= 1;
    if (useNitro != mNitroHeld) {
        if (useNitro)
            input.scriptHold(in::Action::Nitro);
        else
            input.scriptRelease(in::Action::Nitro);
        mNitroHeld = useNitro;
    }
}
