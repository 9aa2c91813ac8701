/*
 * Decides when a scene is built and when it replaces the active one. A request by name or index
 * only records mPending, which processPending() turns into a complete build in one call, while an
 * asynchronous request keeps its build and advances it by one step per processPending(). Both
 * routes end in switchTo(), so the active scene is not unloaded until the new one has been built
 * without an error.
 */
#include <engine/core/log.h>
#include <engine/scene/scene_manager.h>

namespace engine {

int SceneManager::buildIndex(const std::string& name) const {
    for (size_t i = 0; i < mBuildList.size(); ++i)
        if (mBuildList[i] == name) return int(i);
    return -1;
}

void SceneManager::loadScene(const std::string& name) {
    mPending = name;
}

void SceneManager::loadScene(int index) {
    if (index < 0 || size_t(index) >= mBuildList.size()) {
        fail("no scene with build index " + std::to_string(index));
        return;
    }
    mPending = mBuildList[size_t(index)];
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(const std::string& name) {
    auto load = std::make_shared<AsyncLoad>();
    load->scene = name;
    // A refused request still gets a handle, already failed and done, so a caller that polls it
    // does not wait for ever.
    if (mAsync) {
        log::warn("scene {} asked to load while {} is still loading: ignored", name, mAsync->scene);
        load->failed = true;
        load->done = true;
        return load;
    }
    std::string error;
    mAsyncBuild = mLoader ? mLoader->begin(mWorld, name, error) : nullptr;
    if (!mAsyncBuild) {
        load->failed = true;
        load->done = true;
        fail(error.empty() ? "no scene loader" : error);
        return load;
    }
    mAsync = load;
    return load;
}

bool SceneManager::loadSceneNow(const std::string& name, std::string* errorOut) {
    std::string error;
    std::unique_ptr<SceneBuild> build = mLoader ? mLoader->begin(mWorld, name, error) : nullptr;
    if (!build) {
        if (error.empty()) error = "no scene loader";
    } else {
        float progress = 0;
        bool finished = false;
        while (!finished && error.empty())
            finished = build->step(mWorld, progress, error);
        if (error.empty() && switchTo(name, *build, error)) return true;
    }
    mStage.discardStaged();
    if (errorOut)
        *errorOut = error;
    else
        fail(error);
    return false;
}

bool SceneManager::switchTo(const std::string& name, SceneBuild& build, std::string& error) {
    (void)error;
    std::vector<GameObject*> roots = build.roots();
    mStage.unloadSceneObjects();
    mActive = name;
    mStage.sceneSwitching(name);
    mStage.commitStaged(roots);
    log::debug("scene {} loaded", name);
    if (mOnLoaded) mOnLoaded(name);
    return true;
}

void SceneManager::fail(const std::string& message) {
    if (mOnError)
        mOnError(message);
    else
        log::error("{}", message);
}

void SceneManager::processPending() {
    if (!mPending.empty()) {
        // Emptying mPending first lets a callback of the new scene call loadScene(): that request
        // then waits for the next processPending().
        std::string name;
        name.swap(mPending);
        loadSceneNow(name, nullptr);
    }
    if (mAsync) {
        std::string error;
        float progress = mAsync->progress;
        bool finished = mAsyncBuild->step(mWorld, progress, error);
        if (!error.empty()) {
            mStage.discardStaged();
            mAsync->failed = true;
            mAsync->done = true;
            mAsync.reset();
            mAsyncBuild.reset();
            fail(error);
            return;
        }
        // Progress stays at or below 0.9 until the switch has run, so 1 is reported only just
        // before done.
        mAsync->progress = finished ? 0.9f : std::min(progress, 0.9f);
        if (finished) {
            // The load and its build leave the members before the switch, so a callback run by it
            // can start another asynchronous load.
            auto load = mAsync;
            auto build = std::move(mAsyncBuild);
            mAsync.reset();
            switchTo(load->scene, *build, error);
            load->progress = 1.0f;
            load->done = true;
        }
    }
}

} // namespace engine
