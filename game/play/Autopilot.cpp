/*
 * Drives the car along a level's recorded racing line by scripting the global input state, and
 * flies a camera along a list of points before play. Each frame the autopilot finds the route
 * point closest to the car, steers at a point further on, and picks throttle, brake and nitro from
 * the speeds stored along the route. The closest index and the nitro flag carry over between
 * frames. The camera ends its flight by sending StartPlaying to its own object.
 */
#include "play/Autopilot.h"

#include "core/Game_Controller.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "track/Nitro.h"

#include <engine/input/global.h>
#include <engine/vehicle/components.h>

#include <algorithm>
#include <cmath>

using engine::Vec3;
namespace in = engine::input;

namespace {
constexpr float kMaxSteerRad = 0.55f;  // the steering angle a full stick gives, roughly
}

void Autopilot::releaseAll() {
    in::InputState& input = in::global();
    input.scriptAxis(in::Axis::Steer, 0);
    input.scriptAxis(in::Axis::Throttle, 0);
    input.scriptAxis(in::Axis::Brake, 0);
    if (mNitroHeld) input.scriptRelease(in::Action::Nitro);
    mNitroHeld = false;
}

void Autopilot::onDisable() { releaseAll(); }

void Autopilot::onUpdate() {
    Scene_Organiser* so = Game_Controller::Instance()->ref_Scene_Organiser.get();
    if (!so || !so->activePlayer || !so->ref_selected_level_Meta) return;
    auto* route = so->ref_selected_level_Meta->gameObject().getComponent<AutopilotRoute>();
    auto* car = so->activePlayer->getComponent<engine::vehicle::CarController>();
    if (!route || route->points.size() < 2 || !car) return;
    // The closest index belongs to one route's points, so a different route starts the search
    // again from 0.
    if (route->handle() != mRoute) {
        mRoute = route->handle();
        mClosest = 0;
    }
    in::InputState& input = in::global();
    if (so->is_game_completed || so->is_game_failed || !car->enabled()) {
        releaseAll();
        return;
    }
    const auto& pts = route->points;
    Vec3 pos = car->transform().position();
    // The closest point, searched a little behind and well ahead of the last one.
    size_t from = mClosest > 10 ? mClosest - 10 : 0, to = std::min(pts.size(), mClosest + 60);
    // With a last index of 100 only points 90 to 159 are tried, so a stretch far along the route
    // that passes near the car can't capture it.
    float best = 1e30f;
    for (size_t i = from; i < to; ++i) {
        float d = (pts[i] - pos).lengthSquared();
        if (d < best) {
            best = d;
            mClosest = i;
        }
    }
    float speed = car->speedKmh();
    // At 72 km/h (20 m/s) this is 20 times lookAhead, and at least 8 when slow.
    float ahead = std::max(8.0f, speed / 3.6f * lookAhead);
    size_t target = mClosest;
    float walked = 0;
    while (target + 1 < pts.size() && walked < ahead) {
        walked += (pts[target + 1] - pts[target]).length();
        ++target;
    }
    Vec3 local = car->transform().inverseTransformDirection(pts[target] - pos);
    // The floor on z keeps the angle within a quarter turn when the target is beside or behind the
    // car.
    float angle = std::atan2(local.x, std::max(0.1f, local.z));
    input.scriptAxis(in::Axis::Steer, std::clamp(angle / kMaxSteerRad * 1.4f, -1.0f, 1.0f));

    // Speed: the lowest target over the braking distance ahead.
    float brakeDistance = 12 + (speed / 3.6f) * (speed / 3.6f) / (2 * 6.0f);
    // speeds and nitro are read with indices into points, so both must be as long as it.
    float wanted = route->speeds[mClosest];
    walked = 0;
    for (size_t i = mClosest; i + 1 < pts.size() && walked < brakeDistance; ++i) {
        walked += (pts[i + 1] - pts[i]).length();
        wanted = std::min(wanted, route->speeds[i + 1]);
    }
    // Over the stretches the route marks for nitro, while a charge is there to spend, the
    // car goes flat out and boosts (on a straight line: never while turning hard).
    NOSHandler* nos = world().findObjectOfType<NOSHandler>();
    bool useNitro = route->nitro[mClosest] && nos && nos->isUseNOS && std::fabs(angle) < 0.2f;
    if (useNitro) wanted = std::max(wanted, speed + 30);
    float throttle = 0, brake = 0;
    // For a wanted speed of 100: full throttle below 98, light below 103, coasting to 106, light
    // braking to 112, full braking above.
    if (speed < wanted - 2) throttle = 1;
    else if (speed < wanted + 3) throttle = 0.35f;
    else if (speed > wanted + 12) brake = 1;
    else if (speed > wanted + 6) brake = 0.4f;
    input.scriptAxis(in::Axis::Throttle, throttle);
    input.scriptAxis(in::Axis::Brake, brake);

    useNitro = useNitro && throttle >= 1;
    if (useNitro != mNitroHeld) {
        if (useNitro) input.scriptHold(in::Action::Nitro);
        else input.scriptRelease(in::Action::Nitro);
        mNitroHeld = useNitro;
    }
}

// ---------------------------------------------------------------- intro road camera

void CutsceneFlyover::onEnable() {
    mTime = 0;
    mDone = false;
    if (!points.empty()) transform().setPosition(points.front());
}

void CutsceneFlyover::onUpdate() {
    if (mDone || points.size() < 2) return;
    mTime += world().time().deltaTime();
    float t = std::clamp(mTime / std::max(0.1f, duration), 0.0f, 1.0f);
    // Five points at t = 0.5 give f = 2, the third point. At t = 1 the index is capped at 3 and u
    // is 1, which lands on the last point.
    float f = t * float(points.size() - 1);
    size_t i = std::min(points.size() - 2, size_t(f));
    float u = f - float(i);
    Vec3 p = engine::lerp(points[i], points[i + 1], u);
    transform().setPosition(p);
    Vec3 look = points[std::min(points.size() - 1, i + 2)];
    transform().lookAt(look - Vec3{0, 6, 0});
    if (t >= 1) {
        mDone = true;
        gameObject().sendMessage("StartPlaying", {}, false);
    }
}
