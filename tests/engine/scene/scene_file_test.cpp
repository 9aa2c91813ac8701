/*
 * Writes small JSON scenes, prefabs and an asset manifest into a temporary folder, loads them
 * through the world's scene manager and checks the objects, or the error text, that come out. The
 * fixture registers the component, record and asset types, fills the folder and installs the
 * loader before a test body runs; the tests then add files of their own and load them at once or
 * over several frames. Error cases look for a part of the message, and also that the bad scene
 * left no object behind. The last test needs no scene: it sends registered record types through
 * JSON and back.
 */
#include "fixture.h"

#include <engine/scene/assets.h>
#include <engine/scene/authored_event.h>
#include <engine/scene/curve.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// A record nested in a component, with a list of references inside it, so that references have to
// be resolved below the top level of the fields too.
struct Settings {
    float seconds = 0;
    std::vector<Ref<GameObject>> points;
};

// Used as an asset: components hold a plain pointer to the instance that the world's assets give
// out for a name, and do not own it.
struct Palette {
    int coins = 0;
    std::string label;
};

// Has one field for each kind of value the loader must fill: references to an object and to a
// component, a nested record, a curve, an authored event, an asset and a prefab. A new field also
// has to be registered in the fixture, or a scene that names it fails to load.
class Panel : public Component {
  public:
    Ref<GameObject> target;
    Ref<test::Recorder> recorder;
    Settings settings;
    AnimationCurve curve;
    AuthoredEvent onClick;
    Palette* palette = nullptr;
    // Set from "prefab:Spark", so it refers to the prefab's sleeping template and not to an object
    // of the scene.
    Ref<GameObject> effect;
};

class SceneFiles : public test::WorldTest {
  protected:
    SceneFiles() : loader(dir()) {
        // The fixture is built anew for each test, so these registrations run many times in one
        // process and have to stand being repeated.
        reflect::record<Settings>("Settings")
            .field<&Settings::seconds>("seconds")
            .field<&Settings::points>("points");
        registerAsset<Palette>("Palette").field<&Palette::coins>("coins").field<&Palette::label>("label");
        registerComponent<Panel>("Panel")
            .field<&Panel::target>("target")
            .field<&Panel::recorder>("recorder")
            .field<&Panel::settings>("settings")
            .field<&Panel::curve>("curve")
            .field<&Panel::onClick>("onClick")
            .field<&Panel::palette>("palette")
            .field<&Panel::effect>("effect");
        // An ofstream does not create folders, and writing to one that failed to open drops the
        // text without a word, so the folders have to exist before the first write.
        std::filesystem::create_directories(dir() / "scenes");
        std::filesystem::create_directories(dir() / "prefabs");
        write("assets.json", R"({"Gold": {"type": "Palette", "fields": {"coins": 500, "label": "gold"}}})");
        write("prefabs/Spark.json", R"({"name": "Spark", "components": [{"type": "Recorder", "counter": 2}],
            "children": [{"name": "Glow"}]})");
        // loadManifest takes no path, so the root has to be set before it is called.
        world.assets().setRoot(dir());
        std::string e;
        EXPECT_TRUE(world.assets().loadManifest(e)) << e;
        // The scene manager is given a pointer to a member of this fixture, so no load may run
        // after the fixture is gone.
        world.scenes().setLoader(&loader);
    }
    ~SceneFiles() override { std::filesystem::remove_all(dir()); }

    // The process id keeps test processes that run side by side apart. Tests within one process
    // use the same path in turn, which is why the destructor empties it.
    static std::filesystem::path dir() {
        return std::filesystem::temp_directory_path() / ("aerolane-scene-test-" + std::to_string(::getpid()));
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // loader opens the file. An existing file is replaced.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir() / rel) << text; }
    // Loads at once and returns the error text, which is empty on success. The scene always goes
    // to scenes/Test.json, so each call replaces the one before, and expected messages can name
    // that file.
    std::string load(const std::string& sceneJson) {
        write("scenes/Test.json", sceneJson);
        std::string error;
        world.scenes().loadSceneNow("Test", &error);
        return error;
    }

    JsonSceneLoader loader;
};

// Shows the three forms of path, as seen from Button: "../Pause Panel" is a sibling, "./Label" a
// child and "/Canvas" starts at the top of the scene. Label is listed after the component that
// refers to it, so references can only be resolved once the objects exist. In "set", "." stands
// for the root of the prefab, whose counter goes from 2 to 9.
const char* kGoodScene = R"({"objects": [
  {"name": "Canvas", "children": [
     {"name": "Pause Panel", "active": false, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [{"type": "Recorder", "counter": 4}]},
     {"name": "Button", "components": [{"type": "Panel",
        "target": "../Pause Panel", "recorder": "/Canvas/Pause Panel",
        "settings": {"seconds": 60, "points": ["/Canvas", "./Label"]},
        "curve": "linear", "palette": "Gold", "effect": "prefab:Spark",
        "onClick": [{"target": "/Canvas/Pause Panel", "call": "Recorder.add", "arg": 3},
                    {"target": "/Canvas/Pause Panel", "call": "GameObject.SetActive", "arg": true}]}],
      "children": [{"name": "Label"}]}
  ]},
  {"name": "Level", "prefab": "Spark", "position": [0, 5, 0], "set": {".": {"Recorder": {"counter": 9}}}}
]})";

} // namespace

TEST_F(SceneFiles, LoadsObjectsFieldsReferencesAndAssets) {
    ASSERT_EQ(load(kGoodScene), "");
    EXPECT_EQ(world.scenes().activeSceneName(), "Test");
    // The panel is loaded inactive, so this also checks that a path finds inactive objects.
    GameObject* pause = world.findByPath("/Canvas/Pause Panel");
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_NEAR(pause->transform().localEulerAngles().y, 90, 1e-3);
    auto* panel = world.findByPath("/Canvas/Button")->getComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->target.get(), pause);
    EXPECT_EQ(panel->recorder->counter, 4);
    EXPECT_EQ(panel->settings.seconds, 60);
    EXPECT_EQ(panel->settings.points[1].get(), world.findByPath("/Canvas/Button/Label"));
    EXPECT_NEAR(panel->curve.evaluate(0.25f), 0.25f, 1e-5);
    ASSERT_NE(panel->palette, nullptr);
    EXPECT_EQ(panel->palette->coins, 500);
    // Assets are shared: the same instance everywhere.
    EXPECT_EQ(world.assets().find<Palette>("Gold"), panel->palette);

    // Both listeners aim at an object that is inactive when invoke starts, and they are called all
    // the same: the counter goes from 4 to 4 + 3 = 7 and SetActive wakes the panel.
    panel->onClick.invoke();
    EXPECT_EQ(panel->recorder->counter, 7);
    EXPECT_TRUE(pause->activeSelf());

    // Prefab instance with an override; the template itself stays asleep.
    GameObject* level = world.findByPath("/Level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getComponent<test::Recorder>()->counter, 9);
    ASSERT_TRUE(panel->effect);
    EXPECT_FALSE(panel->effect->activeInHierarchy());
    // The copy is awake although its template sleeps, and its counter is the prefab's own 2: the 9
    // set on Level changed that instance alone.
    GameObject* copy = world.instantiate(*panel->effect, Vec3{1, 1, 1}, Quat::identity());
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->getComponent<test::Recorder>()->counter, 2);
}

TEST_F(SceneFiles, ErrorsNameFileObjectAndField) {
    // Most messages are built as file, object path, component and field, then the reason. A nested
    // object gives its whole path, as in /A/B, and a prefab that cannot be read is named by its
    // own file instead of the scene's.
    struct Case {
        const char* scene;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"objects": [ {"name": "A",} ]})", "scenes/Test.json: not valid JSON"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "scenes/Test.json: /A: Nope: unknown component type 'Nope'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "countr": 1}]}]})",
         "scenes/Test.json: /A: Recorder.countr: Recorder has no field 'countr'"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Recorder", "counter": "x"}]}]}]})",
         "scenes/Test.json: /A/B: Recorder.counter: expected a whole number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Panel", "settings": {"points": ["/Gone"]}}]}]})",
         "scenes/Test.json: /A: Panel.settings: no object at '/Gone'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Panel", "recorder": "/A"}]}]})",
         "scenes/Test.json: /A: Panel.recorder: /A has no Recorder component"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Panel", "onClick": [{"target": "/A", "call": "Recorder.fly"}]}]}]})",
         "scenes/Test.json: /A: Panel.onClick: listener 0: Recorder has no method 'fly'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Panel", "palette": "Silver"}]}]})",
         "scenes/Test.json: /A: Panel.palette: no Palette named 'Silver'"},
        {R"({"objects": [{"name": "A", "colour": "red"}]})", "scenes/Test.json: /A"},
        {R"({"objects": [{"name": "A", "prefab": "Missing"}]})", "prefabs/Missing.json: cannot be read"},
    };
    // The cases share one world, and their objects are all rooted at /A, so anything a failed load
    // left behind would be found by the check in the loop.
    for (const Case& c : cases) {
        std::string error = load(c.scene);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.scene << "\n  gave: " << error;
        // A failed load leaves nothing of the bad scene behind.
        EXPECT_EQ(world.findByPath("/A"), nullptr);
    }
}

// Hand-edited files: every mistake is a load error naming the file, never a crash.
// A second folder (the build's generated prefabs, a test's own scenes) is searched after the
// assets folder, whose files win.
TEST_F(SceneFiles, ScenesAndPrefabsAreFoundInTheSearchRootsAfterTheAssets) {
    // Lies inside the test's folder, so the fixture removes it too, but the loader does not look
    // there until it is told to.
    const std::filesystem::path other = dir() / "generated";
    std::filesystem::create_directories(other / "prefabs");
    std::filesystem::create_directories(other / "scenes");
    std::ofstream(other / "prefabs" / "Made.json")
        << R"({"name": "Made", "components": [{"type": "Recorder", "counter": 5}]})";
    // The same name as the prefab in the assets folder but with counter 7 instead of 2, so the
    // counter tells which file was used.
    std::ofstream(other / "prefabs" / "Spark.json")
        << R"({"name": "Spark", "components": [{"type": "Recorder", "counter": 7}]})";
    std::ofstream(other / "scenes" / "Other.json") << R"({"objects": [{"name": "B", "prefab": "Made"}]})";
    const char* scene = R"({"objects": [{"name": "A", "prefab": "Made"}, {"name": "S", "prefab": "Spark"}]})";
    // Made exists only in the second folder, so this load has to fail first. The same scene loads
    // after addSearchRoot, which shows that the earlier miss is not remembered.
    EXPECT_NE(load(scene).find("prefabs/Made.json: cannot be read"), std::string::npos);
    loader.addSearchRoot(other);
    ASSERT_EQ(load(scene), "");
    EXPECT_EQ(world.findByPath("/A")->getComponent<test::Recorder>()->counter, 5);
    EXPECT_EQ(world.findByPath("/S")->getComponent<test::Recorder>()->counter, 2) << "the assets' own prefab";
    std::string error;
    // Called directly because load() would write a scene into the assets folder, and this one has
    // to be found in the second folder.
    ASSERT_TRUE(world.scenes().loadSceneNow("Other", &error)) << error;
    EXPECT_NE(world.findByPath("/B"), nullptr);
}

TEST_F(SceneFiles, MalformedDataIsALoadErrorNotACrash) {
    write("prefabs/Odd.json", R"({"name": "Odd", "children": [{"name": 5, "components": [{"type": 7}]}]})");
    write("prefabs/BadList.json", R"({"name": "BadList", "children": {"name": "x"}})");
    // The exception must not leave the load: the loader has to catch it and put its text into the
    // error.
    loader.addGenerator("Boom", [](const reflect::Json&, reflect::Json&, std::string&) -> bool {
        throw std::runtime_error("generator bug");
    });
    // Nests 100000 objects, far past the limit of 256, where handling each level by a nested call
    // could exhaust the stack. The objects are never closed by a brace, so the limit has to be
    // reported on the way in, before the end of the text matters.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += R"({"name": "n", "children": [)";
    deep = R"({"objects": [)" + deep + std::string(100000, ']') + "]}";
    // Bounded inputs: components on one object, and list lengths (a million-entry name).
    std::string many;
    // One component more than the 64 allowed on an object.
    for (int i = 0; i < 65; ++i)
        many += std::string(i ? "," : "") + R"({"type": "Recorder"})";
    // Builds a list of a million ones without joining strings: 1999999 commas between brackets,
    // then every odd position becomes a 1. With 5 commas, "[,,,,,]" turns into "[1,1,1]", which
    // has 3 entries.
    std::string million = "[" + std::string(2000000 - 1, ',') + "]";
    for (size_t i = 1; i < million.size(); i += 2)
        million[i] = '1';
    struct Case {
        std::string scene;
        const char* expected;
    };
    // The name "../scenes/Test" would lead to a file that does exist, since load() has just
    // written it, so the refusal has to come from the name itself. Odd has a number where its
    // child's name belongs and no Recorder on its root, which gives the two errors about "set".
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "prefab": "Odd", "set": {"Glow": {"Recorder": {"counter": 1}}}}]})",
         "'set' names 'Glow', which the prefab does not have"},
        {R"({"objects": [{"name": "A", "prefab": "Odd", "set": {".": {"Recorder": 3}}}]})",
         "has no Recorder component"},
        {R"({"objects": [{"name": "A", "prefab": "BadList", "children": []}]})",
         "prefabs/BadList.json: 'children' must be a list"},
        {R"({"objects": [{"name": "A", "prefab": 12}]})", "is not a valid prefab name"},
        {R"({"objects": [{"name": "A", "prefab": "../scenes/Test"}]})", "is not a valid prefab name"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Panel", "palette": ")" +
             std::string(300, 'p') + R"("}]}]})",
         "Panel.palette: 'pppp"},
        {R"({"objects": [{"generate": "Boom"}]})", "unexpected error: generator bug"},
        {R"({"objects": [{"generate": ["Boom"]}]})", "unknown generator ''"},
        {deep, "scenes/Test.json: nested more than 256 levels deep"},
        {R"({"objects": [{"name": "A", "components": [)" + many + "]}]}",
         "scenes/Test.json: /A: 65 components, at most 64 on one object"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "log": )" + million + "}]}]}",
         "scenes/Test.json: objects[0].components[0].log (in \"A\"): a list of 1000000 entries, at most "
         "10000"},
        {R"({"objects": [{"name": )" + million + "}]}",
         "scenes/Test.json: objects[0].name: a list of 1000000 entries, at most 10000"},
    };
    for (const Case& c : cases) {
        std::string error = load(c.scene);
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << c.scene.substr(0, 200) << "\n  gave: " << error;
        // Some of these scenes are megabytes long, so a message must not repeat its input in full.
        EXPECT_LT(error.size(), 400u) << error;
        EXPECT_EQ(world.findByPath("/A"), nullptr);
    }

    // The manifest's "file" entries stay inside the assets folder.
    write("assets.json", R"({"Stolen": {"type": "Palette", "file": "../../../../etc/passwd"},
                             "Abs": {"type": "Palette", "file": "/etc/passwd"}})");
    std::string e;
    // Reading the manifest succeeds even with these entries; the bad path is reported when the
    // asset is asked for.
    ASSERT_TRUE(world.assets().loadManifest(e)) << e;
    for (const char* name : {"Stolen", "Abs"}) {
        e.clear();
        EXPECT_EQ(world.assets().find(reflect::describe<Palette>(), name, e), nullptr);
        EXPECT_NE(e.find("is not a valid file under the assets folder"), std::string::npos) << e;
    }
}

TEST_F(SceneFiles, AsyncLoadAdvancesOverSeveralFramesAndKeepsSurvivors) {
    GameObject* keep = world.createObject("-Keeper");
    world.dontDestroyOnLoad(keep);
    ASSERT_EQ(load(kGoodScene), "");
    write("scenes/Other.json", R"({"objects": [{"name": "O1"}, {"name": "O2"}, {"name": "O3"}, {"name": "O4"},
        {"name": "O5", "components": [{"type": "Recorder"}]}]})");
    auto handle = world.scenes().loadSceneAsync("Other");
    std::vector<float> seen;
    // Progress is made by running frames. The cap ends the loop if the load gets stuck, and the
    // assertion on done then fails instead of the test hanging.
    for (int i = 0; i < 20 && !handle->done; ++i) {
        frames(1);
        seen.push_back(handle->progress);
    }
    ASSERT_TRUE(handle->done);
    EXPECT_FALSE(handle->failed);
    // Five small objects have to take at least three frames, which shows that the work is really
    // spread out. Equal neighbours pass the sorted check; the next test is stricter.
    EXPECT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(world.scenes().activeSceneName(), "Other");
    EXPECT_EQ(world.findByPath("/Canvas"), nullptr);
    EXPECT_NE(world.findByPath("/O5"), nullptr);
    // The same pointer as before, so the keeper survived both loads and was not built again.
    EXPECT_EQ(world.findByPath("/-Keeper"), keep);
}

// The bar of a loading screen follows this: it rises with every frame of the load and never
// stands still or steps back, prefab contents and generated objects included.
TEST_F(SceneFiles, AsyncLoadProgressRisesEveryFrameThroughPrefabsAndGenerators) {
    write("prefabs/Rack.json",
          R"({"name": "Rack", "children": [{"name": "R1"}, {"name": "R2"}, {"name": "R3"},
        {"name": "R4", "children": [{"name": "R5"}, {"name": "R6"}]}]})");
    // The generator's entry is replaced by the 12 objects it returns, at the same level, so they
    // end up at the top of the scene as /G0 to /G11.
    loader.addGenerator("Row", [](const reflect::Json&, reflect::Json& out, std::string&) {
        out = reflect::Json::array();
        for (int i = 0; i < 12; ++i)
            out.push_back({{"name", "G" + std::to_string(i)}});
        return true;
    });
    // The file lists 9 entries but yields 32 objects: each Rack brings 7, the generator 12, and A,
    // Racks, Extra, B, C and C1 are one each. Progress that counted only the entries could not
    // follow the real work.
    write("scenes/Mixed.json", R"({"objects": [{"name": "A"}, {"name": "Racks", "children": [
        {"prefab": "Rack", "name": "Rack 1"}, {"prefab": "Rack", "name": "Rack 2", "children": [{"name": "Extra"}]}]},
        {"generate": "Row"}, {"name": "B"}, {"name": "C", "children": [{"name": "C1"}]}]})");
    auto handle = world.scenes().loadSceneAsync("Mixed");
    std::vector<float> seen;
    for (int i = 0; i < 40 && !handle->done; ++i) {
        frames(1);
        seen.push_back(handle->progress);
    }
    ASSERT_TRUE(handle->done);
    EXPECT_FALSE(handle->failed);
    // With a single sample the loop below would compare nothing and pass.
    ASSERT_GE(seen.size(), 4u);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]) << "frame " << i;
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_NE(world.findByPath("/Racks/Rack 2/R4/R6"), nullptr);
    // Children given beside a prefab are added to the prefab's own, as R4 in the same instance
    // shows.
    EXPECT_NE(world.findByPath("/Racks/Rack 2/Extra"), nullptr);
    EXPECT_NE(world.findByPath("/G11"), nullptr);
}

TEST_F(SceneFiles, EveryRegisteredTypeSurvivesSaveAndLoad) {
    // Goes through whatever is registered in the process, so a new type is covered without a
    // change here. The objects are freshly constructed, so it is their default values that are
    // saved and loaded.
    reflect::NoRefs ctx;
    for (const reflect::TypeDesc* t : reflect::allTypes()) {
        // Leaves out types that are not records and those without a construct function, as no
        // object could be made of them here.
        if (t->kind != reflect::Kind::Record || !t->construct) continue;
        void* a = t->construct();
        reflect::Json saved = reflect::toJson(*t, a, ctx);
        void* b = t->construct();
        std::string error;
        EXPECT_TRUE(reflect::recordFromJson(*t, b, saved, ctx, error)) << t->name << ": " << error;
        // The objects are known only as void pointers, so they are compared by their JSON. The
        // checks do not stop the test when they fail, so both objects still reach destruct.
        EXPECT_EQ(reflect::toJson(*t, b, ctx), saved) << t->name;
        t->destruct(a);
        t->destruct(b);
    }
}
