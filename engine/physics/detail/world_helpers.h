// Private to engine/physics: checks and conversions the PhysicsWorld's files share.
#pragma once

#include <engine/physics/bullet.h>
#include <engine/physics/detail/world_impl.h>

#include <cmath>

namespace engine::physics::detail {

inline bool finite(float v) {
    return std::isfinite(v);
}
inline bool finite(Vec3 v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}
inline bool finite(Quat q) {
    return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}

inline btTransform makeTransform(Vec3 p, Quat q) {
    Quat n = q.normalized();
    return btTransform(toBullet(n), toBullet(p));
}

// Validates a shape definition; returns an explanation of the fault or nullptr.
const char* shapeFault(const ShapeDef& s);
// Validates a collider definition for a body of `bodyType`: its shape, its pose and, for a
// triangle mesh, a static body. Returns an explanation of the fault or nullptr.
const char* colliderFault(const ColliderDef& c, BodyType bodyType);
// Builds the Bullet shape of a validated definition.
void buildShape(const ShapeDef& s, ColliderSlot& c);

} // namespace engine::physics::detail
