#include "track/detail/LevelBuilderDetail.h"

#include <fmt/format.h>

#include <cmath>

namespace level::detail {

bool Builder::animal(const Json& p, const std::string& where, Vec3 base, Vec3 r) {
    FieldReader fr(p, where);
    std::string kind;
    if (!fr.text("animal", kind, 16)) return fail(fr);
    if (kind != "dog" && kind != "cow") return fail(where, "\"animal\" is \"dog\" or \"cow\"");
    float offset, notice, speed;
    if (!sideways(p, width / 2 - 1, offset, where) || !field(p, "animal", "notice", notice, where) ||
        !field(p, "animal", "speed", speed, where, kind == "dog" ? 5.0f : 2.5f))
        return false;
    if (std::fabs(offset) < 2) return fail(where, "an animal waits beside the lane: |\"offset\"| at least 2");
    // The racing line passes on the far side of the deck from where the animal waits, from
    // where it notices the car until well past it.
    Vec3 f = forwardOf(heading);
    if (!keepClearOf(offset, 5.5f, base - f * std::min(notice, 30.0f), std::min(notice, 30.0f) + 20, where,
                     "animal"))
        return false;
    bool dog = kind == "dog";
    float scale = dog ? 1.8f : 1.0f; // a big dog, so it reads at speed
    Vec3 size = dog ? Vec3{0.3f, 0.75f, 0.8f} * scale : Vec3{0.75f, 1.45f, 2.1f};
    int n = ++animalCount;
    props.push_back(
        Json{{"name", fmt::format("Animal {}", n)},
             {"tag", "Animal"},
             {"position", vec(base + r * offset)},
             {"rotation", Json::array({0, heading + (offset > 0 ? -90 : 90), 0})}, // facing the road
             {"components",
              Json::array(
                  {Json{{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}},
                   Json{{"type", "BoxCollider"}, {"size", vec(size)}, {"center", vec({0, size.y / 2, 0})}},
                   Json{{"type", "NavAgent"}, {"speed", speed}, {"acceleration", 10}, {"angularSpeed", 360}},
                   // No destination in the data: it chases the player's car.
                   Json{{"type", "Animal_Enemy_Handler"}, {"noticeDistance", notice}}})},
             {"children",
              Json::array({Json{{"name", "Skin"},
                                {"scale", vec({scale, scale, scale})},
                                {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                 {"mesh", kind},
                                                                 {"sharedMaterial", "AnimalSkin"}}})}}})}});
    return true;
}

} // namespace level::detail
