// The car on a straight box track: drive, steer, brake, wheel contacts, nitro, reset.
#include <engine/core/log.h>
#include <engine/vehicle/car.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace engine;
using namespace engine::physics;
using namespace engine::vehicle;

namespace {

// One simulated tick. run() turns seconds into a count of these ticks, so run(0.5f) makes 60 of
// them.
constexpr float kDt = 1.0f / 120.0f;

// The starter car of the shipped catalogue.
const CarTuning& starter() {
    // Read from disk once and kept for the whole test process, because spawn() takes a reference
    // to it as its default tuning. The entry is copied out of the catalogue, which is a temporary
    // that dies at the end of this statement.
    static const CarTuning t = loadCarTunings(AEROLANE_SOURCE_DIR "/assets/data/cars.json").cars.at(0);
    return t;
}

// A 12 m wide, 2 km long deck with its top at y = 0 and the starter car on it.
class CarTest : public ::testing::Test {
  protected:
    // Declared before the car, so it is destroyed after it; the car is created on this world and
    // works on a body inside it.
    PhysicsWorld world;
    // Starts null, which is how spawn() knows there is no earlier car to remove.
    BodyId body;
    std::unique_ptr<Car> car;

    void SetUp() override {
        BodyDef deck;
        deck.position = {0, -0.5f, 900};
        deck.userId = 1;
        // Half extents: 1000 m either way from z = 900 puts the deck from z = -100 to z = 1900,
        // nearly all of it ahead of a car that starts at the origin and drives towards +z.
        deck.colliders.push_back(ColliderDef::solid(ShapeDef::box({6, 0.5f, 1000}), 1));
        world.createBody(deck);
        spawn({0, 0.8f, 0}, {});
    }
    // Replaces the current car with a new one at rest. The Car object is new too, so inputs and
    // nitro set on the old one do not carry over; tests call this to compare two runs from the
    // same start.
    void spawn(Vec3 at, Quat rotation, const CarTuning& tuning = starter()) {
        if (!body.isNull()) world.destroyBody(body);
        body = createCarBody(world, tuning, at, rotation, 2);
        car = Car::create(world, body, tuning);
        // Leaves spawn() before run() can use a null pointer.
        ASSERT_TRUE(car);
        run(0.5f); // settle on the springs
    }
    // Adding 0.5 rounds to the nearest tick, where plain truncation could lose one to float error.
    // run(kDt) comes to 1.5, which is cut to exactly one tick; the loops that watch a value step
    // by step depend on that.
    void run(float seconds) {
        for (int i = 0; i < int(seconds * 120 + 0.5f); ++i) {
            // The car acts on its body first, then the world moves it, so an input set before
            // run() already counts in the first tick.
            car->fixedUpdate(kDt);
            world.step(kDt);
        }
    }
    // Unit length, so its dot product with the velocity is the forward speed, and with a
    // normalised velocity the cosine of the slip angle.
    Vec3 nose() const { return world.rotation(body) * Vec3::forward(); }
};

} // namespace

TEST_F(CarTest, AcceleratesStraightOnAllFourWheels) {
    EXPECT_EQ(car->groundedWheels(), 4);
    EXPECT_NEAR(car->speedKmh(), 0.0f, 0.5f);
    car->setThrottle(1);
    run(3);
    float speed = car->forwardSpeedKmh();
    EXPECT_GT(speed, 40.0f);
    // On a straight run the total speed and the speed along the nose must agree; a gap would mean
    // the car slides sideways.
    EXPECT_NEAR(car->speedKmh(), speed, 0.5f);
    // 3.6 turns m/s into km/h, so 15 m/s along the nose must read as 54.
    EXPECT_NEAR(speed, dot(world.linearVelocity(body), nose()) * 3.6f, 0.01f);
    EXPECT_GT(world.position(body).z, 15.0f);
    EXPECT_NEAR(world.position(body).x, 0.0f, 0.05f);
    for (int w = 0; w < kWheelCount; ++w)
        EXPECT_TRUE(car->grounded(Wheel(w))) << w;
    // Flat out it settles near its top speed and no further.
    run(20);
    EXPECT_NEAR(car->forwardSpeedKmh(), car->tuning().topSpeedKmh, 3.0f);
}

TEST_F(CarTest, SteersTheWayItIsToldAndLessAtSpeed) {
    // Multiplying by the side lets one check serve both directions: a left turn with nose().x =
    // -0.3 gives 0.3, which passes the 0.2 limit.
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        spawn({0, 0.8f, 0}, {});
        car->setThrottle(0.6f);
        run(1.5f);
        car->setSteering(side);
        run(0.5f);
        EXPECT_GT(nose().x * side, 0.2f); // right is +x
        EXPECT_GT(world.position(body).x * side, 0.1f);
        EXPECT_EQ(car->groundedWheels(), 4);
    }
    // Taken from the last pass of the loop, the left turn, so the fast run below steers left as
    // well.
    float slowLock = car->steeringAngleDeg();
    spawn({0, 0.8f, 0}, {});
    car->setThrottle(1);
    run(8);
    car->setSteering(-1);
    run(0.5f);
    // Compared by size, since left angles may be negative. If the slow car turned its wheels by 30
    // degrees, the fast one must stay under 18.
    EXPECT_LT(std::fabs(car->steeringAngleDeg()), std::fabs(slowLock) * 0.6f);
}

TEST_F(CarTest, BrakesToAStopThenReverses) {
    car->setThrottle(1);
    while (car->forwardSpeedKmh() < 80)
        run(kDt);
    car->setThrottle(0);
    car->setBrake(1);
    float start = world.position(body).z;
    float t = 0;
    // The time limit ends the loop even if the brakes never stop the car; t then fails the 4 s
    // check below.
    while (car->forwardSpeedKmh() > 1 && t < 6) {
        run(kDt);
        t += kDt;
    }
    EXPECT_LT(t, 4.0f);
    EXPECT_LT(world.position(body).z - start, 50.0f);
    run(4); // still braking once stopped: backs up, no faster than the reverse limit
    EXPECT_LT(car->forwardSpeedKmh(), -10.0f);
    // Reversing is a negative forward speed, so a limit of 30 km/h allows values down to -32.
    EXPECT_GT(car->forwardSpeedKmh(), -car->tuning().reverseSpeedKmh - 2);
}

TEST_F(CarTest, HandbrakeSlowsAndLetsTheRearSlideInATurn) {
    // Runs up to 70 km/h in a straight line, then holds a half turn for one second. Returns the
    // largest angle between nose and direction of travel, in degrees, and the speed at the end.
    // Both calls enter the turn alike, so the handbrake is the only difference between them.
    auto slideAt70 = [&](bool handbrake) {
        spawn({0, 0.8f, 0}, {});
        car->setThrottle(1);
        while (car->forwardSpeedKmh() < 70)
            run(kDt);
        car->setThrottle(0);
        car->setSteering(0.5f);
        car->setHandbrake(handbrake);
        float slip = 0;
        for (int i = 0; i < 120; ++i) {
            run(kDt);
            Vec3 v = world.linearVelocity(body).normalized();
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN; the clamp prevents that. A dot product of 0.966 is a slip of about 15 degrees.
            slip = std::max(slip, std::acos(std::clamp(dot(nose(), v), -1.0f, 1.0f)) * kRadToDeg);
        }
        return std::pair{slip, car->forwardSpeedKmh()};
    };
    auto [gripSlip, gripSpeed] = slideAt70(false);
    auto [driftSlip, driftSpeed] = slideAt70(true);
    EXPECT_LT(gripSlip, 5.0f);
    EXPECT_GT(driftSlip, 15.0f);
    EXPECT_LT(driftSlip, 60.0f); // a drift, not a spin
    EXPECT_LT(driftSpeed, gripSpeed - 10);
    // An up vector with y above 0.99 leans less than about 8 degrees, so the car slid without
    // tipping over.
    EXPECT_GT((world.rotation(body) * Vec3::up()).y, 0.99f);
}

TEST_F(CarTest, ReportsEachWheelOnTheGround) {
    // Moved to hang over the left edge of the deck: only the right wheels find it.
    world.setPosition(body, world.position(body) + Vec3{-5.9f, 0, 0});
    // Only the car is updated, not the world: the wheels look for ground from the new place before
    // the body can fall. The deck ends at x = -6 and the middle of the car is at -5.9, so the left
    // wheels are past the edge.
    car->fixedUpdate(kDt);
    EXPECT_FALSE(car->grounded(Wheel::FrontLeft));
    EXPECT_FALSE(car->grounded(Wheel::RearLeft));
    EXPECT_TRUE(car->grounded(Wheel::FrontRight));
    EXPECT_TRUE(car->grounded(Wheel::RearRight));
    EXPECT_TRUE(car->wheel(Wheel::RearRight).grounded);
    EXPECT_NEAR(car->wheel(Wheel::RearRight).contactPoint.y, 0.0f, 0.01f);
    // In the air nothing touches.
    world.setPosition(body, {0, 10, 0});
    car->fixedUpdate(kDt);
    EXPECT_EQ(car->groundedWheels(), 0);
}

TEST_F(CarTest, NitroDrainsWhileBoostingAndRefillsAfterThreeSeconds) {
    EXPECT_FLOAT_EQ(car->nitro(), 100.0f);
    float rate = car->nitroConsumption();
    EXPECT_FLOAT_EQ(rate, 25.0f);
    // Boost without throttle does nothing.
    car->setBoost(true);
    // The boost stays requested after this, so the throttle alone starts it below.
    run(0.5f);
    EXPECT_FLOAT_EQ(car->nitro(), 100.0f);

    car->setThrottle(1);
    run(1);
    // One second at 25 per second takes the reserve from 100 to about 75.
    EXPECT_NEAR(car->nitro(), 100 - rate, 0.5f);
    EXPECT_TRUE(car->boosting());
    EXPECT_FLOAT_EQ(car->nitroRegenTimer(), 0.0f);
    float boosted = car->forwardSpeedKmh();

    car->setBoost(false);
    float held = car->nitro();
    run(2.9f);
    // The timer counts the seconds since the boost ended.
    EXPECT_NEAR(car->nitroRegenTimer(), 2.9f, 0.02f);
    EXPECT_FLOAT_EQ(car->nitro(), held); // no refill before 3 s
    // 2.9 s and 1.1 s make 4 s without boost, one second past the 3 s wait, so one second's worth
    // of refill is expected.
    run(1.1f);
    EXPECT_NEAR(car->nitro(), held + car->tuning().nitroRegenRate * 1.0f, 0.2f);

    // The boost is a strong push: a second car without it is clearly slower after 1 s.
    spawn({0, 0.8f, 0}, {});
    car->setThrottle(1);
    run(1);
    EXPECT_GT(boosted, car->forwardSpeedKmh() + 5);

    // An empty reserve pushes no more, and a game may start a new charge by hand.
    car->setNitro(0);
    // The throttle is still down from the run above, so the empty reserve is what stops the boost.
    car->setBoost(true);
    run(0.1f);
    EXPECT_FALSE(car->boosting());
    car->setNitro(100);
    car->setNitroRegenTimer(4);
    // Read back without a tick between, as a tick would move the timer on.
    EXPECT_FLOAT_EQ(car->nitro(), 100.0f);
    EXPECT_FLOAT_EQ(car->nitroRegenTimer(), 4.0f);
}

TEST_F(CarTest, DisabledCarIgnoresInputsAndCoasts) {
    car->setThrottle(1);
    run(3);
    float v0 = car->forwardSpeedKmh();
    car->setEnabled(false);
    car->setBoost(true);
    run(1);
    float v1 = car->forwardSpeedKmh();
    EXPECT_LT(v1, v0);     // no drive
    EXPECT_GT(v1, v0 - 5); // and no brakes: it rolls on
    EXPECT_FLOAT_EQ(car->nitro(), 100.0f);
    // No input is set again: the throttle given before the car was disabled must still be held and
    // drive it once more.
    car->setEnabled(true);
    run(1);
    EXPECT_GT(car->forwardSpeedKmh(), v1);
}

TEST_F(CarTest, ResetStandsACarOnItsRoofBackUp) {
    Quat heading = Quat::euler(0, 30, 0);
    // The half roll is applied in the car's own frame and the heading after it, so the nose still
    // points 30 degrees to the side while the roof faces down.
    spawn({0, 1.5f, 10}, heading * Quat::euler(0, 0, 180));
    run(2);
    // Stops the test if the car did not come to rest on its roof, since the reset would then prove
    // nothing.
    ASSERT_LT((world.rotation(body) * Vec3::up()).y, -0.9f);
    EXPECT_EQ(car->groundedWheels(), 0);
    Vec3 before = world.position(body);

    car->reset();
    // Checked before any further tick: the reset moves the body at once, 1 m up so that it has
    // room to drop back on its wheels.
    EXPECT_NEAR(world.position(body).y, before.y + 1.0f, 1e-3f);
    EXPECT_GT((world.rotation(body) * Vec3::up()).y, 0.999f);
    EXPECT_LT(angle(world.rotation(body), heading), 2.0f); // same heading
    EXPECT_EQ(world.linearVelocity(body), Vec3{});
    run(2);
    EXPECT_EQ(car->groundedWheels(), 4);
    EXPECT_GT((world.rotation(body) * Vec3::up()).y, 0.99f);
}

TEST_F(CarTest, FrozenCarHoldsStillAndDrivesOnceReleased) {
    car->setThrottle(1);
    run(1);
    world.setKinematic(body, true); // a catch volume freezes the car
    Vec3 held = world.position(body);
    run(2);
    // Exact equality, with the throttle still down: a frozen body must not creep at all.
    EXPECT_EQ(world.position(body), held);
    world.setKinematic(body, false);
    car->setThrottle(0);
    run(4); // long enough for an unattended body to fall asleep
    // The throttle has to wake the body by itself; nothing else touches it.
    car->setThrottle(1);
    run(1);
    EXPECT_GT(car->forwardSpeedKmh(), 10.0f);
}

TEST_F(CarTest, InertOnceItsBodyIsGone) {
    // The Car outlives its body here. The calls that follow must do nothing and report no contact.
    world.destroyBody(body);
    car->setThrottle(1);
    car->fixedUpdate(kDt);
    car->reset();
    EXPECT_EQ(car->groundedWheels(), 0);
    EXPECT_FALSE(car->wheel(Wheel::FrontLeft).grounded);

    // A default body like the deck, which stays where it is put. A car cannot be made on it, so
    // create() returns null.
    BodyDef still;
    still.colliders.push_back(ColliderDef::solid(ShapeDef::box({1, 1, 1})));
    log::setStderrEnabled(false);
    EXPECT_EQ(Car::create(world, world.createBody(still), starter()), nullptr);
    log::setStderrEnabled(true);
}

TEST(CarTunings, ShippedCatalogueReadsCleanlyAndRoundTrips) {
    CarCatalogue shipped = loadCarTunings(AEROLANE_SOURCE_DIR "/assets/data/cars.json");
    // The message after << is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(shipped.errors.empty()) << shipped.errors.front();
    const auto& cars = shipped.cars;
    ASSERT_EQ(cars.size(), 6u);
    EXPECT_EQ(cars[0].name, "Starter");
    // The catalogue is ordered by top speed, each car strictly faster than the one before.
    for (size_t i = 1; i < cars.size(); ++i)
        EXPECT_GT(cars[i].topSpeedKmh, cars[i - 1].topSpeedKmh) << i;
    EXPECT_EQ(cars[5].drive, Drive::All);
    // Written and read again, every field of every car comes back.
    std::string text = formatCarTunings(cars);
    CarCatalogue again = parseCarTunings(text);
    EXPECT_TRUE(again.errors.empty());
    // Comparing the two texts covers the fields without naming them: a value that is written but
    // not read back would return as its default and change the text.
    EXPECT_EQ(formatCarTunings(again.cars), text);

    // Without the file there is still one car to drive.
    log::setStderrEnabled(false);
    CarCatalogue absent = loadCarTunings(AEROLANE_BINARY_DIR "/no-such-cars.json");
    log::setStderrEnabled(true);
    ASSERT_EQ(absent.cars.size(), 1u);
}

TEST(CarTunings, BadFieldsAreReportedAndKeepTheirDefaults) {
    struct Case {
        const char* json;
        const char* message; // expected in the errors
    };
    const Case cases[] = {
        {R"({"cars": [{"name": "A", "mass": "heavy"}]})", "field \"mass\""},
        {R"({"cars": [{"name": "A", "mass": -5}]})", "field \"mass\" = -5 is outside"},
        {R"({"cars": [{"name": "A", "colour": 3}]})", "unknown field \"colour\""},
        {R"({"cars": [{"name": "A", "drive": "sideways"}]})", "field \"drive\""},
        {R"({"cars": [{"name": "A", "chassisHalfExtents": [1, 2]}]})", "chassisHalfExtents"},
        {R"({"cars": [7]})", "cars[0] is not an object"},
        {R"(not json)", "expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        CarCatalogue cat = parseCarTunings(c.json, "test.json");
        ASSERT_FALSE(cat.errors.empty());
        EXPECT_NE(cat.errors[0].find(c.message), std::string::npos) << cat.errors[0];
        EXPECT_NE(cat.errors[0].find("test.json"), std::string::npos);
        // Even input without one usable car yields a car to drive.
        ASSERT_FALSE(cat.cars.empty());
        EXPECT_EQ(cat.cars[0].mass, CarTuning{}.mass); // the bad value never lands
    }
    CarCatalogue good = parseCarTunings(R"({"cars": [{"name": "Light", "mass": 900, "drive": "all"}]})");
    EXPECT_TRUE(good.errors.empty());
    ASSERT_EQ(good.cars.size(), 1u);
    EXPECT_EQ(good.cars[0].name, "Light");
    EXPECT_EQ(good.cars[0].mass, 900);
    EXPECT_EQ(good.cars[0].drive, Drive::All);
    EXPECT_EQ(good.cars[0].topSpeedKmh, CarTuning{}.topSpeedKmh);

    // Two bad fields, a NaN and a zero half extent, give two messages, and the tuning is repaired
    // in place.
    CarTuning broken;
    broken.grip = std::nanf("");
    broken.chassisHalfExtents = {1, 0, 1};
    EXPECT_EQ(sanitizeTuning(broken).size(), 2u);
    EXPECT_EQ(broken.grip, CarTuning{}.grip);
}
