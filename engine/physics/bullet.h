// Access to the Bullet objects behind a PhysicsWorld, for engine modules that extend the
// simulation with Bullet's own machinery (the vehicle module's btRaycastVehicle). Game
// code never includes this header.
//
// Pointers returned here stay valid until the body is destroyed, disabled, switched
// between kinematic and dynamic, or its colliders change (the rigid body itself survives
// those; its shape may not). Do not add or remove these objects from the Bullet world,
// and do not change their collision flags: the PhysicsWorld owns that bookkeeping.
#pragma once

#include <engine/physics/physics.h>

#include <btBulletDynamicsCommon.h>

namespace engine::physics {

btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& world);
// The rigid body of a kinematic or dynamic body; null for static, null or stale ids.
btRigidBody* bulletRigidBody(PhysicsWorld& world, BodyId body);

inline btVector3 toBullet(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBullet(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 fromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat fromBullet(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

} // namespace engine::physics
