// Colliders and rigid bodies in scenes: callbacks on both sides, field changes, teleports,
// compound bodies, removal and scene data.
#include "scene_fixture.h"

#include <engine/scene/scene_file.h>
#include <nlohmann/json.hpp>

using namespace scene_physics_test;

namespace {

// A car-like compound: a root with the Rigidbody and a ContactLog, two child colliders
// ("Body" tagged Player and "Parking" tagged Cube), each with its own ContactLog.
struct Compound {
    GameObject* root;
    GameObject* body;
    GameObject* parking;
};

} // namespace

class CompoundTest : public SceneTest {
  protected:
    Compound compound(Vec3 at) {
        Compound c;
        c.root = object("Car", at);
        c.root->addComponent<Rigidbody>()->useGravity = false;
        c.root->addComponent<ContactLog>();
        c.body = object("Body", {0, 0, 0}, c.root);
        c.body->setTag("Player");
        box(c.body, {1, 0.5f, 2});
        c.body->addComponent<ContactLog>();
        c.parking = object("Parking", {0, 0.5f, 0}, c.root);
        c.parking->setTag("Cube");
        box(c.parking, {0.5f, 0.5f, 0.5f});
        c.parking->addComponent<ContactLog>();
        return c;
    }
};

TEST_F(CompoundTest, TriggerCallbacksReachBothSidesAndTheRigidbodysObject) {
    GameObject* gate = object("Gate", {0, 0, 10});
    box(gate, {6, 4, 1}, true);
    auto* gateLog = gate->addComponent<ContactLog>();
    Compound car = compound({0, 0, 0});
    car.root->getComponent<Rigidbody>()->setVelocity({0, 0, 10});
    frames(120); // two seconds: through the gate and out

    // The trigger hears each collider once; each collider's object and the car's root
    // hear the trigger (the root once per collider).
    for (const char* line : {"Gate:enter:Body", "Gate:enter:Parking", "Gate:exit:Body", "Gate:exit:Parking",
                             "Body:enter:Gate", "Body:exit:Gate", "Parking:enter:Gate", "Parking:exit:Gate"})
        EXPECT_EQ(count(line), 1) << line;
    EXPECT_EQ(count("Car:enter:Gate"), 2);
    EXPECT_EQ(count("Car:exit:Gate"), 2);
    EXPECT_GT(gateLog->stays["Body"], 5);
    EXPECT_EQ(car.body->getComponent<BoxCollider>()->attachedRigidbody(),
              car.root->getComponent<Rigidbody>());
    // The root carries the pose: the children rode along.
    EXPECT_GT(car.body->transform().position().z, 15.0f);
}

TEST_F(SceneTest, CollisionEnterReachesBothSidesWithTheOtherSide) {
    ground()->addComponent<ContactLog>();
    GameObject* c = crate("Crate", {0, 3, 0});
    auto* log = c->addComponent<ContactLog>();
    frames(90);
    EXPECT_EQ(count("Crate:hit:Ground"), 1);
    EXPECT_EQ(count("Ground:hit:Crate"), 1);
    const Collision& hit = log->lastHit;
    EXPECT_EQ(hit.gameObject->name(), "Ground");
    EXPECT_EQ(hit.rigidbody, nullptr);       // the ground is static
    EXPECT_GT(hit.normal.y, 0.9f);           // from the ground toward the crate
    EXPECT_GT(hit.relativeVelocity.y, 3.0f); // the ground comes up at the falling crate
    EXPECT_GT(hit.impulse, 0.0f);
    EXPECT_NEAR(c->transform().position().y, 0.5f, 0.05f); // resting on the deck
}

TEST_F(SceneTest, FieldChangesTakeEffectBeforeTheNextStep) {
    ground();
    // Kinematic freeze and release.
    GameObject* frozen = crate("Frozen", {-5, 5, 0});
    auto* rb = frozen->getComponent<Rigidbody>();
    frames(10);
    rb->isKinematic = true;
    frames(1);
    float heldAt = frozen->transform().position().y;
    frames(30);
    EXPECT_NEAR(frozen->transform().position().y, heldAt, 1e-4f);
    EXPECT_NEAR(rb->velocity().length(), 0.0f, 1e-4f);
    rb->isKinematic = false;
    frames(90);
    EXPECT_NEAR(frozen->transform().position().y, 0.5f, 0.05f);

    // Drag slows a body that coasts; gravity switched off floats.
    GameObject* free = crate("Free", {0, 10, 0});
    GameObject* dragged = crate("Dragged", {5, 10, 0});
    for (GameObject* o : {free, dragged}) {
        o->getComponent<Rigidbody>()->useGravity = false;
        o->getComponent<Rigidbody>()->setVelocity({0, 0, 4});
    }
    dragged->getComponent<Rigidbody>()->drag = 3;
    frames(60);
    EXPECT_NEAR(free->getComponent<Rigidbody>()->velocity().z, 4.0f, 1e-3f);
    EXPECT_NEAR(free->transform().position().y, 10.0f, 1e-3f);
    EXPECT_LT(dragged->getComponent<Rigidbody>()->velocity().z, 0.3f);

    // Mass: the same impulse moves a heavier body less.
    auto* heavy = free->getComponent<Rigidbody>();
    heavy->mass = 4;
    frames(1);
    heavy->setVelocity({});
    heavy->addForce({0, 0, 8}, ForceMode::Impulse);
    EXPECT_NEAR(heavy->velocity().z, 2.0f, 1e-3f);
}

TEST_F(SceneTest, ATriggerSwitchedSolidEndsTheOverlapAndStopsWhatFalls) {
    GameObject* net = object("Net", {0, 0, 0});
    auto* netBox = box(net, {10, 1, 10}, true);
    net->addComponent<ContactLog>();
    GameObject* c = crate("Crate", {0, 3, 0});
    bool switched = false;
    for (int i = 0; i < 60 && !switched; ++i) {
        frames(1);
        if (count("Net:enter:Crate") == 1) {
            netBox->isTrigger = false; // what the catch volume does under a falling car
            switched = true;
        }
    }
    ASSERT_TRUE(switched);
    frames(60);
    EXPECT_EQ(count("Net:exit:Crate"), 1);
    EXPECT_GT(c->transform().position().y, 0.4f); // it rests on the now solid net
    EXPECT_LT(c->getComponent<Rigidbody>()->velocity().length(), 0.1f);
}

TEST_F(SceneTest, ObjectsMovedByCodeTeleportTheirBodies) {
    GameObject* c = crate("Crate", {0, 10, 0});
    auto* rb = c->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({1, 0, 0});
    frames(30);
    c->transform().setPosition({50, 20, 0});
    frames(1);
    EXPECT_NEAR(c->transform().position().x, 50 + 1.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(c->transform().position().y, 20, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f); // velocity kept

    // A static collider moved by code: queries and contacts find it at its new place.
    GameObject* wall = object("Wall", {0, 0, 0});
    box(wall, {1, 1, 1});
    frames(1);
    wall->transform().setPosition({0, 0, 30});
    frames(1);
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast(world, {0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    EXPECT_NEAR(hit.distance, 29.5f, 1e-3f);
}

TEST_F(CompoundTest, RebuildsKeepOverlapsAndRunTimeRigidbodiesMakeDebrisFall) {
    GameObject* zone = object("Zone", {0, 0, 0});
    box(zone, {10, 10, 10}, true);
    zone->addComponent<ContactLog>();
    Compound car = compound({0, 0, 0});
    frames(2);
    ASSERT_EQ(count("Zone:enter:Body"), 1);
    // Resizing and moving a collider inside the zone rebuilds it without new callbacks.
    car.body->getComponent<BoxCollider>()->size = {1.5f, 0.5f, 2};
    car.parking->transform().setLocalPosition({0, 0.8f, 0});
    frames(2);
    EXPECT_EQ(count("Zone:enter:Body"), 1);
    EXPECT_EQ(count("Zone:exit:Body"), 0);
    EXPECT_EQ(count("Zone:exit:Parking"), 0);
    auto inside = physics::overlapSphere(world, {0, 0.8f, 0}, 0.1f, false);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0]->gameObject().name(), "Parking");

    // Debris: static colliders that get a Rigidbody at run time, pushed in the same frame.
    GameObject* piece = object("Piece", {20, 1, 0});
    box(piece, {0.5f, 0.5f, 0.5f});
    frames(1);
    auto* rb = piece->addComponent<Rigidbody>();
    rb->mass = 0.15f;
    rb->addExplosionForce(10, {19, 0, 0}, 5, 0.3f, ForceMode::Impulse);
    frames(10);
    EXPECT_GT(piece->transform().position().x, 20.5f);
    // Taking the Rigidbody away leaves a static collider where the piece is.
    world.destroy(rb);
    frames(1);
    Vec3 at = piece->transform().position();
    frames(30);
    expectNear(piece->transform().position(), at, 1e-5f);
    EXPECT_EQ(piece->getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
}

TEST_F(CompoundTest, RemovalSendsExitsToTheSurvivorWithTheRemovedColliderReadable) {
    GameObject* zone = object("Zone", {0, 0, 0});
    box(zone, {10, 10, 10}, true);
    struct ExitWatcher : ContactLog {
        std::string exitedTag;
        void onTriggerExit(Collider& other) override {
            ContactLog::onTriggerExit(other);
            exitedTag = other.tag();
        }
    };
    auto* watcher = zone->addComponent<ExitWatcher>();
    Compound car = compound({0, 0, 0});
    frames(2);
    ASSERT_EQ(count("Zone:enter:Body"), 1);

    // Disabling one collider ends its overlap only.
    car.parking->getComponent<BoxCollider>()->setEnabled(false);
    frames(1);
    EXPECT_EQ(count("Zone:exit:Parking"), 1);
    EXPECT_EQ(count("Parking:exit:Zone"), 0); // the removed side hears nothing
    EXPECT_EQ(count("Zone:exit:Body"), 0);

    // Destroying the car: the zone still gets its exit, with the collider and its tag
    // readable, in the same frame.
    journal().clear();
    world.destroy(car.root);
    world.step(0.0001f); // no physics step this frame: the late update delivers it
    EXPECT_EQ(count("Zone:exit:Body"), 1);
    EXPECT_EQ(watcher->exitedTag, "Player");
    EXPECT_EQ(count("Car:exit:Zone"), 0);
    frames(5);
    EXPECT_EQ(count("Zone:exit:Body"), 1);
}

TEST_F(SceneTest, HandlersMayDestroyEitherSide) {
    struct Destroyer : ContactLog {
        bool destroyOther = true;
        void onTriggerEnter(Collider& other) override {
            ContactLog::onTriggerEnter(other);
            world().destroy(destroyOther ? &other.gameObject() : &gameObject());
        }
    };
    // A pickup that removes itself, and one that removes what touched it.
    GameObject* pickup = object("Pickup", {0, 0, 0});
    box(pickup, {2, 2, 2}, true);
    pickup->addComponent<Destroyer>()->destroyOther = false;
    GameObject* mine = object("Mine", {0, 0, 20});
    box(mine, {2, 2, 2}, true);
    mine->addComponent<Destroyer>();
    GameObject* c = crate("Crate", {0, 0, -2});
    c->addComponent<ContactLog>();
    auto* rb = c->getComponent<Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({0, 0, 15});
    frames(120);
    EXPECT_EQ(count("Pickup:enter:Crate"), 1);
    EXPECT_EQ(count("Crate:enter:Pickup"), 0); // the pickup was gone before the crate's turn
    EXPECT_EQ(count("Mine:enter:Crate"), 1);
    EXPECT_EQ(count("Crate:enter:Mine"), 0);
    EXPECT_EQ(count("Mine:exit:Crate"), 1);
    EXPECT_EQ(world.find("Crate"), nullptr);
}

TEST_F(SceneTest, IgnoredPairsPassThroughEvenWhenAskedBeforeTheyAreBuilt) {
    GameObject* floor = ground();
    GameObject* ghost = crate("Ghost", {0, 2, 0});
    physics::ignoreCollision(ghost->getComponent<Collider>(), floor->getComponent<Collider>());
    GameObject* solid = crate("Solid", {3, 2, 0});
    frames(60);
    EXPECT_LT(ghost->transform().position().y, -1.0f);
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.05f);
    // Queries: triggers only when asked for.
    GameObject* volume = object("Volume", {0, 5, 10});
    box(volume, {2, 2, 2}, true);
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast(world, {0, 5, 0}, {0, 0, 1}, 20, hit, true));
    EXPECT_EQ(hit.collider->gameObject().name(), "Volume");
    EXPECT_FALSE(physics::raycast(world, {0, 5, 0}, {0, 0, 1}, 20, hit));
}

TEST_F(SceneTest, ScenesDescribeCollidersAndBodies) {
    const char* nodes = R"([
      {"name": "Deck", "position": [0, -0.5, 0], "scale": [2, 1, 2],
       "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"name": "Ball", "position": [0, 4, 0],
       "components": [{"type": "SphereCollider", "radius": 0.5},
                      {"type": "Rigidbody", "mass": 3, "drag": 0.5}]},
      {"name": "Pole", "position": [30, 1, 0],
       "components": [{"type": "CapsuleCollider", "radius": 0.2, "height": 2, "direction": 1}]},
      {"name": "Ramp", "position": [0, 0, 30],
       "components": [{"type": "MeshCollider", "vertices": [[-5, 0, 0], [5, 0, 0], [0, 0, 10]],
                       "indices": [0, 1, 2]}]}
    ])";
    JsonSceneLoader loader("/nonexistent");
    std::string error;
    ASSERT_TRUE(loader.buildNow(world, reflect::Json::parse(nodes), nullptr, "test", error)) << error;
    frames(120);
    GameObject* ball = world.find("Ball");
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(physics.rigidbodyCount(), 1u);
    EXPECT_EQ(physics.colliderCount(), 4u);
    // The deck's scale doubles its box: 40 m wide.
    physics::RaycastHit hit;
    EXPECT_TRUE(physics::raycast(world, {19, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_FALSE(physics::raycast(world, {21, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_TRUE(physics::raycast(world, {0, 5, 32}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Ramp");
}

TEST_F(CompoundTest, ASceneUnloadTearsEverythingDownWithoutCallbacks) {
    GameObject* zone = object("Zone", {0, 0, 0});
    box(zone, {10, 10, 10}, true);
    zone->addComponent<ContactLog>();
    GameObject* keeper = object("Keeper", {0, 0, 0}); // survives the unload, inside the zone
    keeper->addComponent<SphereCollider>();
    keeper->addComponent<Rigidbody>()->useGravity = false;
    keeper->addComponent<ContactLog>();
    world.dontDestroyOnLoad(keeper);
    compound({0, 0, 0});
    frames(2);
    ASSERT_EQ(count("Zone:enter:Body"), 1);
    ASSERT_EQ(count("Keeper:enter:Zone"), 1);
    world.unloadSceneObjects();
    frames(3);
    EXPECT_EQ(count("Keeper:exit:Zone"), 0);
    EXPECT_EQ(physics.colliderCount(), 1u);
    EXPECT_EQ(physics.rigidbodyCount(), 1u);
    EXPECT_EQ(physics.physicsWorld().bodyCount(), 1u);
    // What is left goes on working.
    keeper->getComponent<Rigidbody>()->setVelocity({0, 0, 3});
    frames(30);
    EXPECT_GT(keeper->transform().position().z, 1.4f);
}
