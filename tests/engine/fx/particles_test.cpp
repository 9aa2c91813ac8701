/*
 * Steps small worlds by fixed amounts of time and checks what their particle systems emit, keep
 * and report. A system gets its emitters directly, from a named preset or from JSON; World::step
 * then ages it, and collect or collectParticles turns the live particles into batches to draw.
 * Since particles depend on the engine's global random stream, the fixture seeds it before each
 * test. Objects can remove themselves while the world steps, so tests that expect this keep a
 * handle and not the pointer.
 */
#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/fx/fx.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>
#include <engine/scene/world.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

using namespace engine;
using namespace engine::fx;

namespace {

class Particles : public ::testing::Test {
  protected:
    // Both sets of types are registered before a test adds components, and the asset root is set
    // so that presets can be found by name.
    Particles() {
        registerEngineTypes();
        registerFxTypes();
        engine::random().setSeed(7);
        world.assets().setRoot(assets());
    }
    static std::filesystem::path assets() { return AEROLANE_SOURCE_DIR "/assets"; }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            world.step(dt);
    }
    // With no rate set here, a test decides through burst and lifetime how many particles are born
    // and when they go.
    static ParticleEmitter puff(int burst, float lifetime) {
        ParticleEmitter e;
        e.burst = burst;
        e.lifetime = lifetime;
        e.speed = 2;
        e.spread = 180;
        return e;
    }
    World world;
};

TEST_F(Particles, BurstsEmitTheirCountAndParticlesDieAfterTheirLifetime) {
    GameObject* o = world.createObject("Puff");
    auto* s = o->addComponent<ParticleSystem>();
    s->emitters = {puff(50, 1.0f)};
    s->duration = 0.5f;
    s->stopAction = StopAction::Destroy;
    frames(1);
    EXPECT_EQ(s->particleCount(), 50);
    frames(8); // 0.9 s: all still alive, the cycle is over
    EXPECT_EQ(s->particleCount(), 50);
    EXPECT_FALSE(s->isPlaying());
    // The handle is taken while the object still exists. After the next three steps, 1.2 s in all,
    // o and s point to freed memory and must not be used.
    HandleId id = o->handle();
    frames(3);                                // past 1 s: the last particle died
    EXPECT_EQ(handles::resolve(id), nullptr); // and the stop action removed the object
}

TEST_F(Particles, RatesAndLoopsKeepEmitting) {
    struct Case {
        int burst;
        float rate;
        bool loop;
        int expectedBorn; // over 2 s with a 0.5 s cycle
    } cases[] = {{0, 100, false, 50}, {0, 100, true, 200}, {10, 0, true, 40}, {10, 0, false, 10}};
    // Twenty steps of 0.1 s make 2 s, or four cycles of 0.5 s. A rate of 100 gives 50 in a single
    // cycle and 200 when looping; a burst of 10 gives 10 once and 40 when looping.
    for (const Case& c : cases) {
        World w;
        GameObject* o = w.createObject("Emitter");
        auto* s = o->addComponent<ParticleSystem>();
        ParticleEmitter e = puff(c.burst, 100); // nothing dies during the test
        e.rate = c.rate;
        s->emitters = {e};
        s->duration = 0.5f;
        s->loop = c.loop;
        for (int i = 0; i < 20; ++i)
            w.step(0.1f);
        // The margin of one allows for rounding in the summed steps, yet is far too small to hide
        // an extra burst of 10.
        EXPECT_NEAR(s->particleCount(), c.expectedBorn, 1) << c.burst << " " << c.rate << " " << c.loop;
    }
}

// Plays an explosion for 12 steps, 0.2 s, in a world of its own and returns copies of its
// particles, which outlive that world. The global seed is set first, because a system whose own
// seed is 0 takes its randomness from that stream.
std::vector<render::Particle> run(uint64_t globalSeed, int systemSeed) {
    engine::random().setSeed(globalSeed);
    World w;
    w.assets().setRoot(AEROLANE_SOURCE_DIR "/assets");
    GameObject* o = w.createObject("Boom");
    auto* s = o->addComponent<ParticleSystem>();
    s->seed = systemSeed;
    applyPreset(*s, "explosion");
    s->play();
    for (int i = 0; i < 12; ++i)
        w.step(1.0f / 60);
    std::vector<render::ParticleBatch> batches;
    s->collect(batches);
    std::vector<render::Particle> all;
    for (auto& b : batches)
        all.insert(all.end(), b.particles.begin(), b.particles.end());
    return all;
}

// Compares exactly and in order, with no tolerance: the same seed has to repeat the same
// arithmetic, not merely look alike.
bool same(const std::vector<render::Particle>& a, const std::vector<render::Particle>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].position == b[i].position) || a[i].size != b[i].size || !(a[i].color == b[i].color))
            return false;
    return true;
}

TEST_F(Particles, TheSameSeedGivesTheSameParticles) {
    auto a = run(11, 0), b = run(11, 0), c = run(12, 0);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(same(a, b));                   // seeded from the game's stream
    EXPECT_FALSE(same(a, c));                  // another game seed, other particles
    EXPECT_TRUE(same(run(1, 99), run(2, 99))); // an explicit seed wins over the game's stream
}

TEST_F(Particles, CollectedBatchesMatchTheLiveParticles) {
    spawn(world, "explosion", {0, 0, 0});
    spawn(world, "confetti", {5, 0, 0});
    GameObject* car = world.createObject("Car");
    car->transform().setPosition({100, 0, 0});
    GameObject* flame = spawn(world, "nitro_flame", {100, 0, -2}, {}, car);
    GameObject* hidden = spawn(world, "sparkle", {0, 0, 0});
    frames(4, 1.0f / 30);
    // Hidden only after its particles were born, so the totals below also prove that an inactive
    // object's particles are left out of both the batches and the count.
    hidden->setActive(false);

    std::vector<render::ParticleBatch> out;
    collectParticles(world, out);
    size_t total = 0;
    // A second batch with the same shape and blend makes insert report false, so particles of
    // different systems that look alike have to be merged into one batch.
    std::set<std::pair<int, bool>> kinds;
    for (const auto& b : out) {
        EXPECT_FALSE(b.particles.empty());
        EXPECT_TRUE(kinds.insert({int(b.shape), b.additive}).second) << "one batch per look and blend";
        total += b.particles.size();
    }
    EXPECT_EQ(int(total), liveParticleCount(world));
    EXPECT_GT(total, 200u);
    // Fire and sparks glow, smoke and confetti cover, confetti are squares, sparks streaks.
    EXPECT_TRUE(kinds.count({int(render::ParticleShape::SoftDisc), true}));
    EXPECT_TRUE(kinds.count({int(render::ParticleShape::SoftDisc), false}));
    EXPECT_TRUE(kinds.count({int(render::ParticleShape::Square), false}));
    EXPECT_TRUE(kinds.count({int(render::ParticleShape::Streak), true}));

    // Local-space particles are reported in world space and travel with their object.
    auto flameCentre = [&] {
        std::vector<render::ParticleBatch> b;
        flame->getComponent<ParticleSystem>()->collect(b);
        Vec3 sum;
        for (auto& p : b.at(0).particles)
            sum += p.position;
        return sum / float(b.at(0).particles.size());
    };
    Vec3 before = flameCentre();
    EXPECT_NEAR(before.x, 100, 1);
    // The world is not stepped between the two measurements, so the particles do not move by
    // themselves and the centre must shift by exactly the car's 50 units.
    car->transform().setPosition({100, 0, 50});
    EXPECT_NEAR(flameCentre().z - before.z, 50, 1e-3f);
}

TEST_F(Particles, TimeScaleZeroFreezesParticles) {
    GameObject* o = world.createObject("Smoke");
    auto* s = o->addComponent<ParticleSystem>();
    s->emitters = {puff(20, 5)};
    frames(2);
    std::vector<render::ParticleBatch> a, b;
    s->collect(a);
    // The world is still stepped ten times, a full second, so only the time scale can be holding
    // the particles in place.
    world.time().setTimeScale(0);
    frames(10);
    s->collect(b);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // The sizes are asserted before the loop because it indexes both lists with the same i.
    ASSERT_EQ(a[0].particles.size(), b[0].particles.size());
    for (size_t i = 0; i < a[0].particles.size(); ++i)
        EXPECT_EQ(a[0].particles[i].position, b[0].particles[i].position);
}

TEST_F(Particles, RocketsBurstIntoStarsOfTheirColour) {
    GameObject* o = world.createObject("Show");
    auto* s = o->addComponent<ParticleSystem>();
    applyPreset(*s, "fireworks");
    s->play();
    frames(8); // 0.8 s: the first rocket is still climbing
    std::vector<render::ParticleBatch> out;
    s->collect(out);
    ASSERT_EQ(out.size(), 1u); // rockets only
    frames(12);                // 2 s: the first one has burst
    out.clear();
    s->collect(out);
    ASSERT_EQ(out.size(), 2u);
    // The rockets keep the first batch and their stars form the second.
    const auto& stars = out[1].particles;
    EXPECT_GE(stars.size(), 80u);
    EXPECT_GT(stars[0].position.y, 8.0f); // high in the sky
    // The stars of one rocket share its colour, one of the palette's.
    int matches = 0;
    // Each comparison adds 0 or 1, so matches counts the palette colours within 1e-4 of the first
    // star. It must be exactly 1: 0 would be a colour from outside the palette.
    for (const Color& c : s->emitters[0].palette)
        matches += std::abs(stars[0].color.r - c.r) < 1e-4f && std::abs(stars[0].color.g - c.g) < 1e-4f &&
                   std::abs(stars[0].color.b - c.b) < 1e-4f;
    EXPECT_EQ(matches, 1);
    for (const auto& p : stars)
        EXPECT_EQ(p.color.g, stars[0].color.g);
}

TEST_F(Particles, RainFallsAroundItsFollowTarget) {
    GameObject* car = world.createObject("Player");
    GameObject* weather = world.createObject("Rain");
    auto* s = weather->addComponent<ParticleSystem>();
    // The target is set before the preset is applied, so this also relies on applyPreset leaving
    // follow alone.
    s->follow = car;
    applyPreset(*s, "rain");
    s->play(); // prewarmed: the sky is full at once
    EXPECT_GT(s->particleCount(), 500);
    car->transform().setPosition({500, 0, 0});
    // In 1.5 s the rain has to have moved over completely: one drop left near the old place at x =
    // 0 fails the range check below.
    frames(15);
    std::vector<render::ParticleBatch> out;
    s->collect(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].shape, render::ParticleShape::Streak);
    for (const auto& p : out[0].particles) {
        ASSERT_NEAR(p.position.x, 500, 22);
        ASSERT_LT(p.stretch.y, 0); // falling
    }
}

TEST_F(Particles, HidingClearsAndShowingReplaysAndCopiesStartFresh) {
    GameObject* tmpl = world.createObject("barell_effect");
    auto* s = tmpl->addComponent<ParticleSystem>();
    // Only the preset's name is set here. The copy carries it over and has its emitters filled in
    // by the time it has been stepped once.
    s->preset = "explosion";
    tmpl->setActive(false); // an authored template, copied at run time
    GameObject* copy = world.instantiate(*tmpl, Vec3{3, 0, 0}, Quat{});
    copy->setActive(true);
    frames(1, 1.0f / 60);
    auto* cs = copy->getComponent<ParticleSystem>();
    EXPECT_EQ(cs->emitters.size(), 3u); // the preset filled it
    // One step of 1/60 s is shorter than the smoke's 0.1 s delay, so only the two immediate bursts
    // are counted.
    int born = cs->particleCount();
    EXPECT_EQ(born, 40 + 60); // fireball and sparks; the smoke follows 0.1 s later
    copy->setActive(false);
    EXPECT_EQ(liveParticleCount(world), 0);
    copy->setActive(true);
    frames(1, 1.0f / 60);
    // The same count again means the effect restarted from its beginning; had it merely resumed,
    // the bursts would already be spent.
    EXPECT_EQ(cs->particleCount(), born);

    // The unknown preset is meant to be logged, so stderr is silenced while the capture still
    // receives the text.
    log::setStderrEnabled(false);
    log::Capture capture;
    EXPECT_EQ(spawn(world, "glitter", {}), nullptr);
    GameObject* bad = world.createObject("Bad");
    bad->addComponent<ParticleSystem>()->preset = "glitter";
    frames(1);
    log::setStderrEnabled(true);
    EXPECT_NE(capture.text().find("no particle preset 'glitter'"), std::string::npos);
}

TEST_F(Particles, EveryPresetPlaysAndOneShotsCleanUp) {
    const std::vector<std::string> names = presetNames(world);
    EXPECT_EQ(names.size(), 14u) << "every preset of assets/data/particles.json reads cleanly";
    for (const std::string& name : names) {
        // Every preset gets a fresh world, so the peak counts its particles alone.
        World w;
        w.assets().setRoot(assets());
        GameObject* o = spawn(w, name, {0, 0, 0});
        ASSERT_NE(o, nullptr) << name;
        HandleId id = o->handle();
        auto* s = o->getComponent<ParticleSystem>();
        // Copied now because a one-shot object, and s with it, is destroyed during the loop below.
        bool loops = s->loop;
        int peak = 0;
        // 540 steps of 1/60 s are 9 s, which every one-shot preset has to finish within, smoke and
        // all.
        for (int i = 0; i < 60 * 9; ++i) {
            w.step(1.0f / 60);
            peak = std::max(peak, liveParticleCount(w));
        }
        EXPECT_GT(peak, 0) << name;
        EXPECT_LE(peak, 1500) << name;
        // This checks both directions: a one-shot must have removed its object, and a looping
        // effect must still have one.
        EXPECT_EQ(handles::resolve(id) == nullptr, !loops) << name;
    }
}

} // namespace

namespace {

TEST_F(Particles, EffectsReadFromSceneDataAndSurviveSaveAndLoad) {
    reflect::NoRefs ctx;
    const reflect::TypeDesc& t = reflect::describe<ParticleSystem>();
    ParticleSystem a, b, c;
    std::string error;
    // Colours are accepted both as hex text and as an array of four numbers, and enum values are
    // read by name.
    ASSERT_TRUE(reflect::recordFromJson(t, &a, reflect::Json::parse(R"({"duration": 0.5, "emitters": [
        {"shape": "Sphere", "radius": 0.5, "burst": 30, "lifetime": 1, "speed": 4, "spread": 180,
         "startColor": "#FFC040", "endColor": [1, 0.3, 0, 0], "look": "Streak", "additive": true}]})"),
                                        ctx, error))
        << error;
    EXPECT_EQ(a.emitters.at(0).shape, EmitterShape::Sphere);
    EXPECT_EQ(a.emitters.at(0).look, render::ParticleShape::Streak);
    EXPECT_FALSE(reflect::recordFromJson(t, &c, reflect::Json::parse(R"({"emitters": [{"shape": "Torus"}]})"),
                                         ctx, error));
    // The error has to give the path to the bad value, list index included, so that an author can
    // find it in a long scene.
    EXPECT_NE(error.find("emitters[0].shape"), std::string::npos) << error;

    auto* shown = world.createObject("Fireworks")->addComponent<ParticleSystem>();
    ASSERT_TRUE(applyPreset(*shown, "fireworks"));
    // The loaded copy is saved again and the two JSON values compared, which covers every field
    // that is written without naming them here.
    reflect::Json saved = reflect::toJson(t, shown, ctx);
    ASSERT_TRUE(reflect::recordFromJson(t, &b, saved, ctx, error)) << error;
    EXPECT_EQ(reflect::toJson(t, &b, ctx), saved);
}

} // namespace
