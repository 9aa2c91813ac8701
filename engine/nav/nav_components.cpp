// The movers' components and their registration.
#include <engine/core/log.h>
#include <engine/nav/components.h>
#include <engine/scene/registration.h>

namespace engine::nav {

// Builds the route and a fresh follower, then puts the object on the first point. Waypoints whose
// object is gone are skipped; `points` is used only when the waypoint list itself is empty, not
// when all its references are dead.
void PathMover::refresh() {
    std::vector<Vec3> route;
    if (!waypoints.empty()) {
        for (const Ref<GameObject>& w : waypoints)
            if (GameObject* o = w.get()) route.push_back(o->transform().position());
    } else {
        route = points;
    }
    // The follower is replaced below and a new one starts unpaused, so the flag is carried across
    // by hand.
    bool paused = mFollower.isPaused();
    // With no route, onFixedUpdate returns at once and leaves the object alone.
    mReady = !route.empty();
    if (!mReady) {
        log::error("nav: PathMover on {} has no waypoints; it stays where it is", gameObject().path());
        return;
    }
    mFollower = PathFollower(PathFollowerDef{std::move(route), speed, loop, turnRateDeg});
    if (paused) mFollower.pause();
    if (faceTravel)
        transform().setPositionAndRotation(mFollower.position(), mFollower.rotation());
    else
        transform().setPosition(mFollower.position());
}

void PathMover::remove() {
    world().destroy(this);
}

void PathMover::onStart() {
    refresh();
}

void PathMover::onFixedUpdate() {
    if (!mReady) return;
    // Speed and loop are passed on every step, so changing these fields acts without a refresh and
    // without losing the place on the route.
    mFollower.setSpeed(speed);
    mFollower.setLoop(loop);
    mFollower.update(world().time().deltaTime());
    // Looked up each step, so a Rigidbody added or removed later is taken into account.
    if (auto* rb = getComponent<Rigidbody>()) {
        rb->movePosition(mFollower.position());
        if (faceTravel) rb->moveRotation(mFollower.rotation());
    } else if (faceTravel) {
        transform().setPositionAndRotation(mFollower.position(), mFollower.rotation());
    } else {
        transform().setPosition(mFollower.position());
    }
}

// Only stores the request; the walker receives it in the next onUpdate, and until then arrived()
// and remainingDistance() answer for the earlier destination.
void NavAgent::setDestination(Vec3 d) {
    destination = d;
    hasDestination = true;
}

void NavAgent::onStart() {
    GroundWalkerDef def;
    def.position = transform().position();
    def.speed = speed;
    def.acceleration = acceleration;
    def.angularSpeedDeg = angularSpeed;
    def.stoppingDistance = stoppingDistance;
    mWalker = GroundWalker(def);
    // Matches the walker's start, so the first update does not take the object's own position for
    // a move by code.
    mPlaced = def.position;
    mStarted = true;
}

void NavAgent::onUpdate() {
    PhysicsSystem* ps = PhysicsSystem::of(world());
    if (!mStarted || !ps) return;
    // The agent's own colliders are not ground.
    physics::QueryFilter ground;
    // Rebuilt every frame because the body can change. The Rigidbody comes first, since colliders
    // under it belong to its body; without this filter the downward ray could find the agent
    // itself.
    if (auto* rb = getComponent<Rigidbody>())
        ground.ignoreBody = rb->bodyId();
    else if (auto* c = getComponent<Collider>())
        ground.ignoreBody = ps->physicsWorld().colliderBody(c->colliderId());
    mWalker.setGroundFilter(ground);
    Vec3 here = transform().position();
    // A difference from the pose last written, beyond 0.1 mm, means other code moved the object.
    // The walker then restarts there from rest.
    if ((here - mPlaced).lengthSquared() > 1e-8f) mWalker.warp(here);
    mWalker.setSpeed(speed);
    mWalker.setAcceleration(acceleration);
    mWalker.setStopped(isStopped);
    // Compares with the walker's own copy, so writing the destination field directly works as long
    // as hasDestination is set.
    if (hasDestination && !(mWalker.hasDestination() && mWalker.destination() == destination))
        mWalker.setDestination(destination);
    mWalker.update(world().time().deltaTime(), ps->physicsWorld());
    transform().setPositionAndRotation(mWalker.position(), mWalker.rotation());
    // Recorded after the write, so next frame's comparison sees only moves made by others.
    mPlaced = mWalker.position();
}

void registerNavTypes() {
    registerComponent<PathMover>("PathMover")
        .field<&PathMover::waypoints>("waypoints")
        .field<&PathMover::points>("points")
        .field<&PathMover::speed>("speed")
        .field<&PathMover::loop>("loop")
        .field<&PathMover::turnRateDeg>("turnRateDeg")
        .field<&PathMover::faceTravel>("faceTravel")
        .method<&PathMover::pause>("pause")
        .method<&PathMover::resume>("resume")
        .method<&PathMover::refresh>("refresh")
        .method<&PathMover::remove>("remove");
    // Only fields are registered here, so setting a destination through them takes both
    // destination and hasDestination.
    registerComponent<NavAgent>("NavAgent")
        .field<&NavAgent::speed>("speed")
        .field<&NavAgent::acceleration>("acceleration")
        .field<&NavAgent::angularSpeed>("angularSpeed")
        .field<&NavAgent::stoppingDistance>("stoppingDistance")
        .field<&NavAgent::isStopped>("isStopped")
        .field<&NavAgent::destination>("destination")
        .field<&NavAgent::hasDestination>("hasDestination");
}

} // namespace engine::nav
