/*
 * Checks the animator by giving it states, transitions and clips, stepping time in known amounts
 * and reading back the pose, the fields and the calls it produced. The first half builds animators
 * in code; the second half loads them from scene and clip files in a temporary folder, and covers
 * error messages and saving. Clips reach objects by child path, and fields and event methods by
 * registered name, so the probe component has to be registered before such a clip is used. Most
 * tests step 0.1 s at a time, which lets the expected values be worked out by hand.
 */
#include <engine/anim/anim.h>
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/scene/world.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::anim;

namespace {

// Receives animation events and carries fields that tracks can drive.
class Probe : public Component {
  public:
    Color color = Color::white();
    float fill = 0;
    std::vector<std::string> calls;
    // Stores the world time with the call, so a test can check when the event came as well as that
    // it came.
    void StartPlaying() { calls.push_back("StartPlaying@" + std::to_string(world().time().time())); }
    void Hit(int n) { calls.push_back("Hit:" + std::to_string(n)); }
};

// The process id keeps parallel runs apart, and repeated calls within one run give the same
// folder.
std::filesystem::path tempDir() {
    return std::filesystem::temp_directory_path() / ("aerolane-anim-test-" + std::to_string(::getpid()));
}

class AnimatorTest : public ::testing::Test {
  protected:
    // The clip folder is passed on before it exists; only the scene tests create it. Probe's names
    // are registered because tracks such as "Probe.fill" and events such as "Hit" look them up by
    // string.
    AnimatorTest() {
        registerEngineTypes();
        registerAnimTypes(world.assets(), tempDir() / "animations");
        registerComponent<Probe>("Probe")
            .field<&Probe::color>("color")
            .field<&Probe::fill>("fill")
            .method<&Probe::StartPlaying>("StartPlaying")
            .method<&Probe::Hit>("Hit");
    }
    ~AnimatorTest() override { std::filesystem::remove_all(tempDir()); }

    // Reports a parse error as a test failure with its text but still returns the clip, so the
    // test carries on with whatever was read.
    static AnimationClip clip(const char* json) {
        AnimationClip c;
        std::string e;
        EXPECT_TRUE(clipFromJson(reflect::Json::parse(json), c, e)) << e;
        return c;
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            world.step(dt);
    }

    World world;
};

TEST_F(AnimatorTest, TriggerMovesToItsStateAndTheClipIsApplied) {
    GameObject* barrier = world.createObject("Barrier");
    barrier->transform().setLocalEulerAngles({0, 90, 0}); // the authored pose the ready-made clip builds on
    auto* a = barrier->addComponent<Animator>();
    // Closed has no clip, so the authored pose stays as it is until Open takes over.
    a->states = {{"Closed", {}, 1}, {"Open", ClipRef(builtinClip("barrier_open"), "barrier_open"), 1}};
    a->transitions = {{.from = "Closed", .to = "Open", .trigger = "moveBarrier"}};
    frames(5);
    EXPECT_EQ(a->currentStateName(), "Closed");
    EXPECT_LT(angle(barrier->transform().localRotation(), Quat::euler(0, 90, 0)), 0.01f);

    // The frame that takes the transition starts Open at time zero. The next five frames of 0.1 s
    // then bring the one-second clip to exactly 0.5.
    a->setTrigger("moveBarrier");
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Open");
    EXPECT_FALSE(a->getBool("moveBarrier")); // consumed by the transition
    frames(5);                               // halfway through the one-second clip
    EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-4f);
    // Half of the clip's 80 degrees, multiplied on the right of the authored 90 degree turn so
    // that the arm swings about its own axis.
    EXPECT_LT(angle(barrier->transform().localRotation(), Quat::euler(0, 90, 0) * Quat::euler(0, 0, 40)),
              0.05f);
    // Goes to 1.5 s in all; a clip that does not loop stops at its end and holds the last pose.
    frames(10);
    EXPECT_FLOAT_EQ(a->normalizedTime(), 1.0f);
    Quat open = Quat::euler(0, 90, 0) * Quat::euler(0, 0, 80);
    EXPECT_LT(angle(barrier->transform().localRotation(), open), 0.05f);
    // The arm (along +x) now points mostly up.
    EXPECT_GT((barrier->transform().localRotation() * Vec3::right()).y, 0.98f);
}

TEST_F(AnimatorTest, EventsFireOnceAtTheirTimeAndExitTimeTransitionsFollow) {
    GameObject* intro = world.createObject("Intro");
    auto* probe = intro->addComponent<Probe>();
    auto* a = intro->addComponent<Animator>();
    // The second event lies exactly at the clip's end, where the animator also leaves the state,
    // so this shows that the event is not lost to the transition.
    a->states = {{"CutScene", ClipRef::make(clip(R"({"length": 1,
                     "events": [{"time": 0.5, "call": "Hit", "arg": 7.0}, {"time": 1, "call": "StartPlaying"}]})")),
                  1},
                 {"Done", {}, 1}};
    a->transitions = {{.from = "CutScene", .to = "Done"}}; // no condition: at the end of the clip
    // Four frames reach 0.4 s, short of the event at 0.5 s, and the fifth frame lands on it.
    frames(4);
    EXPECT_TRUE(probe->calls.empty());
    frames(1);
    ASSERT_EQ(probe->calls.size(), 1u);
    EXPECT_EQ(probe->calls[0], "Hit:7"); // the float constant reaches an int parameter
    // Runs far past the end to show that neither event comes a second time.
    frames(30);
    ASSERT_EQ(probe->calls.size(), 2u);
    // Compares only as far as "1.0", which leaves room for rounding in the summed frame times.
    EXPECT_EQ(probe->calls[1].substr(0, 16), "StartPlaying@1.0");
    EXPECT_EQ(a->currentStateName(), "Done");
}

TEST_F(AnimatorTest, LoopingClipsWrapTheirKeysAndRepeatTheirEvents) {
    GameObject* o = world.createObject("Spinner");
    auto* probe = o->addComponent<Probe>();
    auto* a = o->addComponent<Animator>();
    a->states = {{"Loop", ClipRef::make(clip(R"({"length": 1, "loop": true,
                     "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}],
                     "events": [{"time": 0.25, "call": "Hit", "arg": 1}]})")),
                  1}};
    // Moves the animator directly, without the world, so one large step can cross several event
    // times at once.
    a->advance(0.2f);
    EXPECT_TRUE(probe->calls.empty());
    a->advance(1.0f); // crosses 0.25 and the loop boundary: t = 1.2
    EXPECT_EQ(probe->calls.size(), 1u);
    EXPECT_NEAR(o->transform().localPosition().x, 2.0f, 1e-4f); // wrapped to 0.2 of the pass
    // The normalized time keeps counting passes, so it reads 1.2, while the pose uses only the 0.2
    // within the pass.
    EXPECT_NEAR(a->normalizedTime(), 1.2f, 1e-5f);
    a->advance(3.0f); // t = 4.2: passes 1.25, 2.25, 3.25 and 4.25 is still ahead
    // One earlier call plus three from this single step: an event is raised for each pass that is
    // crossed, not once per step.
    EXPECT_EQ(probe->calls.size(), 4u);
    EXPECT_NEAR(o->transform().localPosition().x, 2.0f, 1e-3f);
}

TEST_F(AnimatorTest, CrossFadeBlendsFromThePoseOnScreen) {
    GameObject* o = world.createObject("Passenger");
    auto* a = o->addComponent<Animator>();
    // Both clips have a single key per track, so any movement seen later comes from the blend and
    // not from a clip.
    a->states = {
        {"idle", ClipRef::make(clip(R"({"tracks": [{"property": "position", "keys": [[0, [0, 0, 0]]]},
                                                  {"property": "rotation", "keys": [[0, [0, 0, 0]]]}]})")),
         1},
        {"walk", ClipRef::make(clip(R"({"tracks": [{"property": "position", "keys": [[0, [10, 0, 0]]]},
                                                  {"property": "rotation", "keys": [[0, [0, 90, 0]]]}]})")),
         1}};
    // Lets idle pose the object once, so there is a pose to fade from.
    frames(1);
    ASSERT_TRUE(a->crossFade("walk", 1.0f));
    // The new state is current as soon as the fade starts, not when it ends.
    EXPECT_EQ(a->currentStateName(), "walk");
    EXPECT_TRUE(a->isInTransition());
    // Half of the one-second fade: x is midway between 0 and 10, and the turn midway between 0 and
    // 90 degrees.
    frames(5);
    EXPECT_NEAR(o->transform().localPosition().x, 5.0f, 1e-3f);
    EXPECT_NEAR(angle(o->transform().localRotation(), Quat::identity()), 45.0f, 0.1f);
    frames(5);
    EXPECT_NEAR(o->transform().localPosition().x, 10.0f, 1e-4f);
    EXPECT_FALSE(a->isInTransition());
}

TEST_F(AnimatorTest, ScaledAnimatorsHaltAtTimeScaleZeroUnscaledOnesDoNot) {
    struct Case {
        UpdateMode mode;
        float expectedX;
    } cases[] = {{UpdateMode::Scaled, 0.0f}, {UpdateMode::Unscaled, 5.0f}};
    for (const Case& c : cases) {
        // A world for each case, as the time scale is changed and must not carry over.
        World w;
        GameObject* o = w.createObject("Counter");
        auto* a = o->addComponent<Animator>();
        a->updateMode = c.mode;
        a->states = {
            {"move",
             ClipRef::make(clip(
                 R"({"tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}]})")),
             1}};
        w.time().setTimeScale(0);
        for (int i = 0; i < 5; ++i)
            w.step(0.1f);
        EXPECT_NEAR(o->transform().localPosition().x, c.expectedX, 1e-4f) << int(c.mode);
    }
}

TEST_F(AnimatorTest, UnknownNamesAreLoggedOnceAndChangeNothing) {
    GameObject* o = world.createObject("Barrier");
    auto* a = o->addComponent<Animator>();
    a->states = {{"Closed", {}, 1}};
    // The trigger "go" is not set anywhere in this test, so the report about "Nowhere" has to come
    // without the transition being taken.
    a->transitions = {{.from = "Closed", .to = "Nowhere", .trigger = "go"}};
    // Turning off stderr keeps the test output readable; the capture still receives the messages.
    log::setStderrEnabled(false);
    log::Capture capture;
    a->setTrigger("moveBarier");
    a->setTrigger("moveBarier");
    EXPECT_FALSE(a->play("Opne"));
    EXPECT_FALSE(a->play("Opne"));
    // Uses the name that play() has already reported, so the once-only rule must hold across both
    // calls.
    EXPECT_FALSE(a->crossFade("Opne", 0.2f));
    frames(3);
    log::setStderrEnabled(true);
    // Counts occurrences in the captured text. The names are searched with their quotes, so a
    // longer name that contains one of them would not match.
    auto count = [&](const std::string& s) {
        size_t n = 0;
        for (size_t p = capture.text().find(s); p != std::string::npos; p = capture.text().find(s, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("'moveBarier'"), 1u);
    EXPECT_EQ(count("'Opne'"), 1u);
    EXPECT_EQ(count("'Nowhere'"), 1u);
    EXPECT_EQ(a->currentStateName(), "Closed");
}

TEST_F(AnimatorTest, TracksDriveColoursFieldsAndChildrenFlagsAndCanBeRelative) {
    GameObject* panel = world.createObject("Counter");
    GameObject* three = world.createObject("Three", panel);
    auto* probe = three->addComponent<Probe>();
    // The half alpha and, below, the scale of 2 are the authored values that the relative tracks
    // multiply; with values of 1 a relative track would look the same as a plain one.
    probe->color = {1, 0, 0, 0.5f};
    three->transform().setLocalScale({2, 2, 2});
    auto* a = panel->addComponent<Animator>();
    // The tracks start at the child named by "path". "alpha" changes only the fourth part of the
    // colour, and "Probe.fill" reaches a registered field of a component.
    a->states = {{"count", ClipRef::make(clip(R"({"tracks": [
        {"path": "Three", "property": "alpha", "keys": [[0, 0], [1, 1]], "relative": true},
        {"path": "Three", "property": "Probe.fill", "keys": [[0, 0], [0.5, 1]], "ease": "step"},
        {"path": "Three", "property": "active", "keys": [[0, true], [0.8, false]]},
        {"path": "Three", "property": "scale", "keys": [[0, [0, 0, 0]], [1, [1, 1, 1]]],
         "ease": [[0, 0], [0.5, 1.2], [1, 1]], "relative": true}]})")),
                  1}};
    frames(5);                                 // t = 0.5
    EXPECT_NEAR(probe->color.a, 0.25f, 1e-4f); // half of the authored alpha
    EXPECT_EQ(probe->color.r, 1.0f);
    EXPECT_EQ(probe->fill, 1.0f);                       // a step holds until the key's time, then jumps
    EXPECT_GT(three->transform().localScale().x, 2.0f); // the curve overshoots: 1.2 x the authored 2
    EXPECT_TRUE(three->activeSelf());
    // At 0.9 s the key at 0.8 s has passed and the child is switched off.
    frames(4);
    EXPECT_FALSE(three->activeSelf());
    // The clip ends at 1 s, where the curve is back at 1 and the scale returns to the authored 2.
    // The track goes on working although the child is now inactive.
    frames(2);
    EXPECT_NEAR(three->transform().localScale().x, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, DisablingResetsToTheDefaultStateUnlessKept) {
    // Tries the same steps both ways. State and parameters go together: without keeping, the
    // object comes back in Run, its first state, with hp at its declared 3; with keeping, it stays
    // in Dead with hp 0.
    for (bool keep : {false, true}) {
        GameObject* o = world.createObject("Soldier");
        auto* a = o->addComponent<Animator>();
        a->keepStateOnDisable = keep;
        a->parameters = {{"hp", ParameterType::Int, 3}};
        a->states = {{"Run", {}, 1}, {"Dead", {}, 1}};
        // Lets the animator enter its default state before the test moves it elsewhere.
        frames(1);
        a->play("Dead");
        a->setInteger("hp", 0);
        o->setActive(false);
        o->setActive(true);
        EXPECT_EQ(a->currentStateName(), keep ? "Dead" : "Run");
        EXPECT_EQ(a->getInteger("hp"), keep ? 0 : 3);
    }
}

TEST_F(AnimatorTest, ConditionsOnBoolsAndNumbersChooseTransitions) {
    GameObject* o = world.createObject("Car");
    auto* a = o->addComponent<Animator>();
    a->parameters = {{"lights", ParameterType::Bool, 0}, {"gear", ParameterType::Int, 0}};
    a->states = {{"Park", {}, 1}, {"Drive", {}, 1}, {"Night", {}, 1}};
    // The "*" transition applies from any state, and the test has to show that this does not
    // include restarting the state it leads to.
    a->transitions = {
        {.from = "Park", .to = "Drive", .conditions = {{"gear", ConditionMode::Greater, 0}}},
        {.from = "*", .to = "Night", .conditions = {{"lights", ConditionMode::If, 0}}, .duration = 0.2f},
        {.from = "Night", .to = "Park", .conditions = {{"lights", ConditionMode::IfNot, 0}}},
    };
    // With gear at 0 the condition "greater than 0" does not hold, so the car stays parked.
    frames(2);
    EXPECT_EQ(a->currentStateName(), "Park");
    a->setInteger("gear", 2);
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Drive");
    a->setBool("lights", true);
    frames(3); // the any-state transition does not re-enter Night every frame
    EXPECT_EQ(a->currentStateName(), "Night");
    EXPECT_TRUE(a->getBool("lights")); // bools are not consumed
    a->setBool("lights", false);
    // Just one frame, because gear is still 2: from Park the animator could move on to Drive in
    // the next frame.
    frames(1);
    EXPECT_EQ(a->currentStateName(), "Park");
}

// ---- scene data

class AnimatorScenes : public AnimatorTest {
  protected:
    // The asset root and the loader both point at the temporary folder, so scene and clip names
    // resolve to the files a test writes. The world is given only a pointer to the loader, which
    // the fixture owns. The base class removes the folder afterwards.
    AnimatorScenes() : loader(tempDir()) {
        std::filesystem::create_directories(tempDir() / "scenes");
        std::filesystem::create_directories(tempDir() / "animations");
        world.assets().setRoot(tempDir());
        world.scenes().setLoader(&loader);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before anything reads it.
    void write(const std::string& rel, const std::string& text) { std::ofstream(tempDir() / rel) << text; }
    // Writes the text as the scene "Test" and loads it at once. An empty result means success;
    // otherwise it is the loader's message.
    std::string load(const std::string& json) {
        write("scenes/Test.json", json);
        std::string error;
        world.scenes().loadSceneNow("Test", &error);
        return error;
    }
    JsonSceneLoader loader;
};

TEST_F(AnimatorScenes, ScenesNameClipFilesReadyMadeClipsOrInlineClips) {
    write("animations/wave.json",
          R"({"tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 3, 0]]]}]})");
    // Uses the three ways to give a clip: "pop_in" is ready-made, "wave" is the file written
    // above, and the last is written out in place. The default state is the second in the list, so
    // starting in Wave proves that the name counts and not the order.
    std::string error = load(R"({"objects": [{"name": "Flag", "components": [{"type": "Animator",
        "defaultState": "Wave",
        "states": [{"name": "Pop", "clip": "pop_in"}, {"name": "Wave", "clip": "wave"},
                   {"name": "Inline", "clip": {"tracks": [{"property": "scale", "keys": [[0, [2, 2, 2]]]}]}}],
        "transitions": [{"from": "*", "to": "Inline", "trigger": "big", "duration": 0.5}]}]}]})");
    ASSERT_EQ(error, "");
    GameObject* flag = world.find("Flag");
    ASSERT_NE(flag, nullptr);
    auto* a = flag->getComponent<Animator>();
    for (int i = 0; i < 10; ++i)
        world.step(0.1f);
    EXPECT_EQ(a->currentStateName(), "Wave");
    // Ten frames make one second, the time of the last key, so the flag is at the full height of
    // 3.
    EXPECT_NEAR(flag->transform().localPosition().y, 3.0f, 1e-4f);
    // The second that follows is longer than the 0.5 s blend, so the inline clip's scale of 2 has
    // fully taken over.
    a->setTrigger("big");
    for (int i = 0; i < 10; ++i)
        world.step(0.1f);
    EXPECT_NEAR(flag->transform().localScale().x, 2.0f, 1e-4f);

    // A copy plays on its own and shares the clips.
    GameObject* copy = world.instantiate(*flag);
    auto* b = copy->getComponent<Animator>();
    // The flag is in Inline by now, but its copy starts in the default state: the current state is
    // not copied.
    EXPECT_EQ(b->currentStateName(), "Wave");
    EXPECT_TRUE(b->play("Pop"));
    // Playing another state on the copy must leave the first animator where it was.
    EXPECT_EQ(a->currentStateName(), "Inline");
}

TEST_F(AnimatorScenes, BadAnimationDataStopsTheLoadWithWhereAndWhat) {
    // The keys run from time 1 back to 0. The text is valid JSON, so the refusal has to come from
    // the check on the clip itself.
    write("animations/broken.json",
          R"({"tracks": [{"property": "position", "keys": [[1, [0, 0, 0]], [0, [1, 1, 1]]]}]})");
    // Pairs a faulty component with the part of the message that names the fault. The mistakes
    // range from misspelled properties and fields to a value of the wrong shape, keys out of
    // order, an absent clip, an event without a call and an unknown condition mode.
    struct Case {
        const char* component;
        const char* expected;
    } cases[] = {
        {R"({"type": "Animator", "states": [{"name": "A", "clip": {"tracks": [{"property": "rotaton", "keys": [[0, 1]]}]}}]})",
         "unknown property 'rotaton'"},
        {R"({"type": "Animator", "states": [{"name": "A", "clip": {"tracks": [{"property": "Probe.colour", "keys": [[0, 1]]}]}}]})",
         "Probe has no field 'colour'"},
        {R"({"type": "Animator", "states": [{"name": "A", "clip": {"tracks": [{"property": "position", "keys": [[0, 1]]}]}}]})",
         "keys[0]"},
        {R"({"type": "Animator", "states": [{"name": "A", "clip": "broken"}]})",
         "keys must be in time order"},
        {R"({"type": "Animator", "states": [{"name": "A", "clip": "no_such_clip"}]})", "no_such_clip"},
        {R"({"type": "Animator", "states": [{"name": "A", "clip": {"events": [{"time": 1}]}}]})", "call"},
        {R"({"type": "Animator", "transitions": [{"to": "B", "conditions": [{"parameter": "x", "mode": "Sometimes"}]}]})",
         "Sometimes"},
    };
    for (const Case& c : cases) {
        std::string error =
            load(std::string(R"({"objects": [{"name": "Gate", "components": [)") + c.component + "]}]}");
        // The message has to name the scene and the object as well as the fault, so that whoever
        // edits the data can find the place.
        EXPECT_NE(error.find("Test"), std::string::npos) << error;
        EXPECT_NE(error.find("Gate"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(AnimatorScenes, AnimationTypesSurviveSaveAndLoad) {
    // Serves both directions of the round trip: it turns assets into names for saving and names
    // back into assets for loading. Object and component references are simply left empty, as the
    // data used here has none.
    struct Namer : reflect::RefNamer, reflect::RefContext {
        World* w = nullptr;
        std::string objectPath(HandleId) override { return ""; }
        std::string assetName(const void* a) override { return w->assets().nameOf(a); }
        bool objectRef(HandleId& s, const std::string&, std::string&) override {
            s = {};
            return true;
        }
        bool componentRef(HandleId& s, const std::string&, const reflect::TypeDesc&, std::string&) override {
            s = {};
            return true;
        }
        void* asset(const reflect::TypeDesc& t, const std::string& n, std::string& e) override {
            return w->assets().find(t, n, e);
        }
    } ctx;
    ctx.w = &world;
    // One clip is named and the other written out, because the two are saved in different ways.
    // The remaining values differ from each other so that a mixed-up field would show.
    reflect::Json data = reflect::Json::parse(R"({
        "states": [{"name": "Pop", "clip": "pop_in", "speed": 2},
                   {"name": "In", "clip": {"length": 2, "loop": true,
                      "tracks": [{"path": "A/B", "property": "Probe.color", "keys": [[0, [1, 0, 0, 1]], [1, [0, 1, 0, 1]]],
                                  "ease": "easeInOut", "relative": true}],
                      "events": [{"time": 0.5, "call": "Hit", "arg": 3}]}}],
        "transitions": [{"from": "Pop", "to": "In", "exitTime": 0.9, "duration": 0.1}],
        "updateMode": "Unscaled"})");
    const reflect::TypeDesc& t = reflect::describe<Animator>();
    Animator a, b;
    std::string error;
    ASSERT_TRUE(reflect::recordFromJson(t, &a, data, ctx, error)) << error;
    // The first animator is saved, the second is filled from that result, and both are then
    // compared in saved form, so a value that is written but not read back makes them differ.
    reflect::Json saved = reflect::toJson(t, &a, ctx);
    ASSERT_TRUE(reflect::recordFromJson(t, &b, saved, ctx, error)) << error;
    EXPECT_EQ(reflect::toJson(t, &b, ctx), saved);
    // A clip that came from a name is saved as that name again and not as its full contents.
    EXPECT_EQ(saved["states"][0]["clip"], "pop_in");
    // Compares the contents of the inline clips, since one that has no name is read back as a new
    // clip.
    EXPECT_EQ(*b.states[1].clip.get(), *a.states[1].clip.get());
    EXPECT_EQ(b.transitions[0].exitTime, 0.9f);
}

} // namespace
