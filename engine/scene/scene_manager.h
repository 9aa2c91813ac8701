// Scenes: named, ordered by a build list, loaded from data files by a SceneLoader.
//
// Loading replaces the active scene: its objects are destroyed (those marked to survive
// scene loads stay) and the new scene's objects are created and activated. A load asked
// for during a frame happens at the end of that frame; an asynchronous load builds the
// new scene over several frames with a progress value from 0 to 1 and switches when done.
// A scene whose data has an error is not loaded: the error (file, object path, field)
// goes to the load-error handler, which by default logs it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;

// One scene being built. step() does a slice of the work and reports progress (0..1);
// it returns true when the scene's objects exist (staged, inactive) and `roots()` holds them.
class SceneBuild {
  public:
    virtual ~SceneBuild() = default;
    virtual bool step(World& world, float& progress, std::string& error) = 0;
    virtual std::vector<GameObject*> roots() const = 0;
};

class SceneLoader {
  public:
    virtual ~SceneLoader() = default;
    // Starts building scene `name`; nullptr with an error when it cannot.
    virtual std::unique_ptr<SceneBuild> begin(World& world, const std::string& name, std::string& error) = 0;
};

// Progress of an asynchronous load (kept alive by the scene manager until it completes).
struct AsyncLoad {
    std::string scene;
    float progress = 0;
    bool done = false;
    bool failed = false;
};

// What a scene change asks of the world it changes. The World implements it; the scene
// manager needs nothing else of it (builds and loaders are handed the world as it is).
class SceneStage {
  public:
    // Destroys the objects staged by a build that failed.
    virtual void discardStaged() = 0;
    // Destroys the active scene's objects (those that survive scene loads stay).
    virtual void unloadSceneObjects() = 0;
    // Between the two above: the old scene is gone, `scene` is about to be committed.
    virtual void sceneSwitching(const std::string& scene) = 0;
    // Makes staged roots the active scene's objects and activates them.
    virtual void commitStaged(std::vector<GameObject*> roots) = 0;

  protected:
    ~SceneStage() = default;
};

class SceneManager {
  public:
    SceneManager(World& world, SceneStage& stage) : mWorld(world), mStage(stage) {}

    void setLoader(SceneLoader* loader) { mLoader = loader; }
    void setBuildList(std::vector<std::string> scenes) { mBuildList = std::move(scenes); }
    const std::vector<std::string>& buildList() const { return mBuildList; }
    // Build index of a scene name, -1 when not listed.
    int buildIndex(const std::string& name) const;

    // Loads at the end of the current frame (replacing the active scene).
    void loadScene(const std::string& name);
    void loadScene(int buildIndex);
    // Loads over several frames; the handle stays valid for the life of the manager.
    std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
    // Loads now (start-up, tests). False with an error when the scene has an error.
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);

    const std::string& activeSceneName() const { return mActive; }
    int activeSceneIndex() const { return buildIndex(mActive); }

    // Called with the message of a scene that failed to load. Default: log it.
    void setLoadErrorHandler(std::function<void(const std::string&)> handler) {
        mOnError = std::move(handler);
    }
    // Called after a scene has been switched to (its objects created and activated).
    void setSceneLoadedHandler(std::function<void(const std::string&)> handler) {
        mOnLoaded = std::move(handler);
    }

    // Runs pending and asynchronous loads; the world calls it at the end of each frame.
    void processPending();

  private:
    bool switchTo(const std::string& name, SceneBuild& build, std::string& error);
    void fail(const std::string& message);

    World& mWorld;
    SceneStage& mStage;
    SceneLoader* mLoader = nullptr;
    std::vector<std::string> mBuildList;
    std::string mActive;
    std::string mPending;
    std::shared_ptr<AsyncLoad> mAsync;
    std::unique_ptr<SceneBuild> mAsyncBuild;
    std::function<void(const std::string&)> mOnError;
    std::function<void(const std::string&)> mOnLoaded;
};

} // namespace engine
