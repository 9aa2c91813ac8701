/*
 * Carries the car over a ramp on a scripted path and moves the fixed camera's anchor to suit.
 * Entering the trigger announces the jump to the level host and places the anchor; leaving it
 * hands the car to the flight controller, which moves it along the arcs every frame and then
 * reports the landing. Between flights the anchor drifts towards the landing place. A separate
 * component switches off the first ramp's triggers when the level has saved progress.
 */
#include "track/JumpControl.h"

#include "core/Game_Controller.h"
#include "core/LevelPlayHost.h"
#include "core/SelectorData.h"

#include <engine/camera/components.h>
#include <engine/core/log.h>
#include <engine/physics/components.h>
#include <engine/vehicle/components.h>

#include <algorithm>

using engine::Vec3;

namespace {
LevelPlayHost* organiser() {
    return Game_Controller::Instance()->levelPlayHost();
}
} // namespace

// ---------------------------------------------------------------- flight

void ParabolaController::onCreate() {
    mPoints.clear();
    mValid = false;
    if (ParabolaRoot) {
        auto collect = [&](auto& self, engine::GameObject& o) -> void {
            for (size_t i = 0; i < o.childCount(); ++i) {
                engine::GameObject* c = o.child(i);
                if (!c->activeSelf()) continue; // inactive markers (and what is under them) are skipped
                mPoints.push_back(c);
                self(self, *c);
            }
        };
        collect(collect, *ParabolaRoot);
    }
    // The path runs through the markers in name order, whatever their place in the tree; the
    // stable sort keeps tree order between equal names.
    std::stable_sort(mPoints.begin(), mPoints.end(),
                     [](const auto& a, const auto& b) { return cultureLess(a->name(), b->name()); });
    std::string error;
    // Only the number of markers matters here; their positions are read by `refresh` at each
    // take-off. A refused count leaves `mValid` false, and `FollowParabola` then does nothing.
    if (!ParabolaFly::build(mPoints.size(), parabolaFly, error)) {
        engine::log::error("{}", error);
        return;
    }
    mValid = true;
    if (Autostart && Player) FollowParabola();
}

void ParabolaController::refresh() {
    std::vector<Vec3> positions;
    // A marker that has gone counts as the origin, so the list keeps the length the path was built
    // for.
    for (auto& p : mPoints)
        positions.push_back(p ? p->transform().position() : Vec3());
    parabolaFly.RefreshTransforms(positions, Speed);
}

void ParabolaController::FollowParabola() {
    if (!mValid) return;
    refresh();
    animationTime = 0;
    if (Player) {
        Player->transform().setPosition(
            mPoints.empty() || !mPoints.front() ? Vec3() : mPoints.front()->transform().position());
        // Without this the first frame's velocity would be measured from where the previous flight
        // ended.
        mLastPosition = Player->transform().position();
    }
    Animation = true;
}

void ParabolaController::StopFollow() {
    // Lies beyond every duration, so the next `onUpdate` takes its landing branch: a stopped
    // flight still reports the end of the jump and fires `onComplete`.
    animationTime = std::numeric_limits<float>::max();
}

void ParabolaController::onUpdate() {
    if (!Animation) return;
    const float dt = world().time().deltaTime();
    if (animationTime < parabolaFly.completeDuration && Player) {
        int index;
        float inArc;
        parabolaFly.GetParabolaIndexAtTime(animationTime, index, inArc);
        animationTime += dt;
        parabolaFly.GetParabolaIndexAtTime(animationTime, index, inArc);
        float d = parabolaFly.completeDuration;
        // The curve maps the share of time to the share of path: 1 second into a 4 second flight
        // it is asked for 0.25, and an answer of 0.5 puts the car where the path is at 2 seconds.
        Vec3 p = parabolaFly.GetPositionAtTime(speedCurve.evaluate(animationTime / d) * d);
        Player->transform().setPosition(p);
        // The body follows the path with the path's own velocity, so that it carries on
        // along the arc (rather than dropping with what gravity gathered) when handed back.
        if (auto* rb = Player->getComponent<engine::Rigidbody>(); rb && dt > 0)
            rb->setVelocity((p - mLastPosition) / dt);
        mLastPosition = p;
    } else if (parabolaFly.completeDuration < animationTime && Player) {
        // The state is cleared before `onComplete` runs, so a handler may start another flight
        // without having it cancelled here.
        Animation = false;
        animationTime = std::numeric_limits<float>::max();
        if (LevelPlayHost* so = organiser()) so->JumpAction(false);
        onComplete.invoke();
    }
}

// ---------------------------------------------------------------- ramp trigger

void JumpControl::onCreate() {
    canfollow = false;
    if (auto* anchor = world().findObjectOfType<engine::camera::FixedCameraAnchor>(true))
        FC = &anchor->gameObject();
}

void JumpControl::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    t = 0;
    // Stays set after the landing, so `onUpdate` goes on drawing the anchor in from then on.
    canfollow = true;
    if (JumpView && FC)
        FC->transform().setPositionAndRotation(JumpView->transform().position(),
                                               JumpView->transform().rotation());
    if (LevelPlayHost* so = organiser()) so->JumpAction(true);
}

void JumpControl::onTriggerExit(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    LevelPlayHost* so = organiser();
    // `other` may be just one collider of the car, so the object to fly is taken from the level
    // host.
    engine::GameObject* car = so ? so->playerCar() : nullptr;
    if (!car) return;
    if (JumpStartpos) JumpStartpos->transform().setPosition(car->transform().position());
    if (Parabola) {
        // Has to come before `FollowParabola`, which puts `Player` on the first marker.
        Parabola->Player = car;
        Parabola->FollowParabola();
    }
}

void JumpControl::onUpdate() {
    LevelPlayHost* so = organiser();
    if (!canfollow || !so || so->isJumping() || !LandingPos || !FC) return;
    engine::log::debug("FollowTarget");
    // A share of the remaining way, not a running time: at 50 frames a second it is 0.04, so the
    // anchor covers 4% of what is left each frame and slows as it nears.
    t = 2 * world().time().deltaTime();
    engine::Transform& fc = FC->transform();
    engine::Transform& to = LandingPos->transform();
    fc.setPosition(engine::lerp(fc.position(), to.position(), t));
    Vec3 a = fc.eulerAngles(), b = to.eulerAngles();
    fc.setEulerAngles({engine::lerp(a.x, b.x, t), engine::lerp(a.y, b.y, t), engine::lerp(a.z, b.z, t)});
}

void ParabolaJump_Enabler::onCreate() {
    const int L = Game_Controller::Instance()->selected_Level;
    // Levels count from 1 and the saved list from 0, so level 3 reads entry 2. With no data or no
    // such entry the scene stays as authored.
    if (!data || !data->Save.Pos_Save_Index || L < 1 || size_t(L) > data->Save.Pos_Save_Index->size()) return;
    if ((*data->Save.Pos_Save_Index)[size_t(L - 1)] > 0) {
        if (firstParabolaTriggers) firstParabolaTriggers->setActive(false);
        if (kiv_FixedCamObject) kiv_FixedCamObject->setActive(true);
    }
}
