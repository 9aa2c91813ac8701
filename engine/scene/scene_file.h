// Scenes as data: JSON files under assets/scenes/, ordered by assets/scenes/build.json
// ({"scenes": ["Consent", "Main_Menu", ...]}).
//
// A scene file is {"objects": [node, ...]}. A node:
//   {"name": "Pause Panel", "tag": "Untagged", "active": false,
//    "position": [x, y, z], "rotation": [ex, ey, ez] (Euler degrees), "scale": [x, y, z],  (local)
//    "components": [{"type": "Scene_Organiser", "enabled": true, "<field>": value, ...}],
//    "children": [node, ...]}
// A node may instead copy a template: {"prefab": "NitroPickup", "name": ..., "position": ...,
//   "set": {"<relative path or .>": {"<Component>": {"<field>": value}}}, "children": [...]}
// (assets/prefabs/<Name>.json holds one node), or be produced by a registered generator:
//   {"generate": "Track", ...generator's own keys...} (a level builder, for example).
//
// Field values: numbers, booleans, strings, [x, y, z] vectors, "#RRGGBB" colours, enum
// names, lists, nested objects for records; references to objects and components are
// paths: "/Root/Child" from a scene root, "./Child" or "../Sibling" from the object that
// holds the component, "prefab:Name" for a template object that code copies at run time;
// assets are named ("SelectorData"). Every reference is resolved when the scene loads.
//
// Any error (bad JSON, unknown component or field, wrong type, dangling reference) stops
// the load with one message naming the file, the object path and the field.
#pragma once

#include <engine/reflect/reflect.h>
#include <engine/scene/scene_manager.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;

class JsonSceneLoader : public SceneLoader {
  public:
    explicit JsonSceneLoader(std::filesystem::path assetsRoot) : mRoot(std::move(assetsRoot)) {}

    std::unique_ptr<SceneBuild> begin(World& world, const std::string& name, std::string& error) override;

    // Expands a {"generate": name, ...} node into one node or a list of nodes.
    using Generator = std::function<bool(const reflect::Json& node, reflect::Json& out, std::string& error)>;
    void addGenerator(const std::string& name, Generator generator) {
        mGenerators[name] = std::move(generator);
    }

    // Reads assets/scenes/build.json.
    bool loadBuildList(std::vector<std::string>& scenes, std::string& error) const;

    const std::filesystem::path& root() const { return mRoot; }
    // Another folder shaped like the assets folder (scenes/, prefabs/), searched after it for
    // scene and prefab files: the ones the build writes (build/assets), or a test's own. A
    // file of the assets folder wins; names in messages stay "scenes/..." and "prefabs/...".
    void addSearchRoot(std::filesystem::path root);

    // Builds nodes under `parent` (or as scene roots when null) right now, activating
    // them as they would be in a loaded scene. `source` names the data in messages.
    bool buildNow(World& world, const reflect::Json& nodes, GameObject* parent, const std::string& source,
                  std::string& error);

    // The template object for "prefab:Name", built on first use (inactive, never shown).
    GameObject* prefab(World& world, const std::string& name, std::string& error);

  private:
    friend class JsonSceneBuild;
    bool readPrefab(const std::string& name, reflect::Json& node, std::string& error);
    // The first of the roots holding `relative` (the assets folder's path when none does).
    std::filesystem::path find(const std::filesystem::path& relative) const;

    std::filesystem::path mRoot;
    std::vector<std::filesystem::path> mSearchRoots;
    std::map<std::string, Generator> mGenerators;
};

} // namespace engine
