// The camera's components and their registration.
#include <engine/camera/components.h>

#include <algorithm>

#include <engine/scene/registration.h>
#include <engine/scene/world_registry.h>
#include <engine/vehicle/components.h>

namespace engine::camera {

using vehicle::CarController;

namespace {

// Drives the camera object from the rig in camera.h. The mode setters and nextView only change
// state; the late update then copies the component's fields into the rig, finds the car and the
// anchor, steps the rig and writes the resulting pose to the transform. Anchors enter a shared
// registry on creation and leave it on destruction, which is how the camera finds one without a
// reference.
WorldRegistry<FixedCameraAnchor>& anchorList() {
    static WorldRegistry<FixedCameraAnchor> r;
    return r;
}

} // namespace

void CarCamera::onEnable() {
    mRig.snap();
}

void CarCamera::setFixed() {
    mHolding = false;
    mRig.setMode(CameraMode::Fixed);
}

void CarCamera::holdFixed() {
    // Stops onLateUpdate from giving the rig an anchor again, which would pull the camera off the
    // held spot.
    mHolding = true;
    mRig.holdHere();
}

void CarCamera::setChase() {
    mHolding = false;
    mRig.setMode(CameraMode::Chase);
}

namespace {
// Distance and height of each chase view, as shares of the authored ones.
constexpr float kViewScale[CarCamera::kViewCount][2] = {{1, 1}, {1.55f, 1.45f}, {0.62f, 0.7f}};
} // namespace

void CarCamera::nextView() {
    // Clamping first lets an out-of-range value step from the nearest view: 2 wraps to 0, and 7
    // counts as 2, so it also goes to 0.
    view = (std::clamp(view, 0, kViewCount - 1) + 1) % kViewCount;
}

void CarCamera::onLateUpdate() {
    ChaseCameraSettings& s = mRig.settings();
    // Guards the table index and leaves the field itself unchanged. With the default distance and
    // height, view 1 gives 6.5 * 1.55 = 10.075 m and 2.4 * 1.45 = 3.48 m.
    int v = std::clamp(view, 0, kViewCount - 1);
    s.distance = distance * kViewScale[v][0];
    s.height = height * kViewScale[v][1];
    s.lookAhead = lookAhead;
    s.blendSeconds = blendSeconds;
    GameObject* followed = target.get();
    if (!followed)
        if (CarController* car = CarController::player(world())) followed = &car->gameObject();
    if (!followed) return;
    // Looked up anew each frame, so a moved or replaced anchor takes effect; an explicit
    // fixedAnchor wins over the scene's.
    if (!mHolding) {
        GameObject* anchor = fixedAnchor.get();
        if (!anchor)
            if (FixedCameraAnchor* a = FixedCameraAnchor::find(world())) anchor = &a->gameObject();
        if (anchor)
            mRig.setFixedAnchor(anchor->transform().position());
        else
            mRig.clearFixedAnchor();
    }
    CameraSweep sweep;
    if (PhysicsSystem* ps = PhysicsSystem::of(world())) {
        // Searching parents lets the target be a child of the car's body, which the sweep must
        // ignore or the boom would collide with the car.
        auto* rb = followed->getComponentInParent<Rigidbody>();
        sweep = worldCameraSweep(ps->physicsWorld(), rb ? rb->bodyId() : physics::BodyId{});
    }
    const Transform& t = followed->transform();
    CameraPose pose = mRig.update(world().time().deltaTime(), t.position(), t.rotation(), sweep);
    transform().setPositionAndRotation(pose.position, pose.rotation);
}

FixedCameraAnchor* FixedCameraAnchor::find(World& world) {
    if (FixedCameraAnchor* a = anchorList().firstActive(world)) return a;
    return world.findObjectOfType<FixedCameraAnchor>(true);
}
void FixedCameraAnchor::onCreate() {
    anchorList().add(&world(), this);
}
void FixedCameraAnchor::onDestroy() {
    // Must happen before the component goes away, or the static list would keep a dangling
    // pointer.
    anchorList().remove(this);
}

void registerCameraTypes() {
    registerComponent<CarCamera>("CarCamera")
        .field<&CarCamera::target>("target")
        .field<&CarCamera::fixedAnchor>("fixedAnchor")
        .field<&CarCamera::distance>("distance")
        .field<&CarCamera::height>("height")
        .field<&CarCamera::lookAhead>("lookAhead")
        .field<&CarCamera::blendSeconds>("blendSeconds")
        .field<&CarCamera::view>("view")
        .method<&CarCamera::nextView>("nextView")
        .method<&CarCamera::setFixed>("setFixed")
        .method<&CarCamera::holdFixed>("holdFixed")
        .method<&CarCamera::setChase>("setChase");
    registerComponent<FixedCameraAnchor>("FixedCameraAnchor");
}

} // namespace engine::camera
