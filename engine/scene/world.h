// The World: every scene object of the running program, the frame loop that calls
// their components, game time, timed routines, delayed calls and scene changes.
//
// Frame order (step()):
//   time → physics steps while the accumulator allows (pending starts → onFixedUpdate →
//   systems' fixedStep (physics steps the world and dispatches contacts) → fixed-step
//   routines) → pending starts → onUpdate → routines, delayed calls, delayed destroys →
//   onLateUpdate → systems' lateUpdate → destroy flush → scene change.
// Rendering is the application's business, after step().
//
// Iteration rules: during any hook, objects and components may be created, destroyed,
// activated, deactivated and re-parented. Per-frame lists are iterated over their size at
// the start of the pass; entries removed meanwhile are skipped, entries added run from the
// next pass. destroy() takes effect at once for handles (they stop resolving, the object is
// deactivated and detached); memory is freed and onDestroy runs at the end of the frame.
#pragma once

#include <engine/core/ref.h>
#include <engine/math/math.h>
#include <engine/scene/object.h>
#include <engine/scene/object_host.h>
#include <engine/scene/routine.h>
#include <engine/scene/scene_manager.h>
#include <engine/scene/time.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Assets;

// An engine service driven by the frame loop (physics, audio, rendering glue).
class WorldSystem {
  public:
    virtual ~WorldSystem() = default;
    // Once per physics step, after the components' onFixedUpdate.
    virtual void fixedStep(World&, float /*dt*/) {}
    // Once per frame, after onLateUpdate.
    virtual void lateUpdate(World&) {}
    // Before a scene's objects are destroyed by a scene change.
    virtual void beforeSceneUnload(World&) {}
    // During a scene change, once the old scene's objects are gone and before the new
    // scene's objects are created and activated (activeSceneName() is already `scene`).
    virtual void sceneSwitching(World&, const std::string& /*scene*/) {}
};

// Objects and components reach the world through ObjectHost (object_host.h) and the scene
// manager through SceneStage (scene_manager.h); the rest of the program uses the public
// members below.
class World final : private ObjectHost, private SceneStage {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of this program (the most recently created one still alive).
    static World* current();

    Time& time() { return mTime; }
    const Time& time() const { return mTime; }
    Scheduler& scheduler() override { return mScheduler; }
    SceneManager& scenes() { return *mScenes; }
    Assets& assets() { return *mAssets; }

    // ---- objects
    // Creates an active object at the root of the active scene, or under `parent`.
    GameObject* createObject(std::string name = "GameObject", GameObject* parent = nullptr);
    // Copies an object with its whole subtree and components (their registered fields);
    // references inside the copy that pointed into the original subtree point into the copy.
    GameObject* instantiate(GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    // Destroys now (delay 0) or after `delaySeconds` of game time. Idempotent.
    void destroy(GameObject* object, float delaySeconds = 0);
    void destroy(Component* component, float delaySeconds = 0);
    // Keeps a root object (and its subtree) alive across scene loads.
    void dontDestroyOnLoad(GameObject* object);

    // ---- queries
    // An active object by name (or by "/Root/Child" path).
    GameObject* find(std::string_view nameOrPath) const;
    // An object by absolute path "/Root/Child/Grandchild", active or not (scene roots and
    // objects that survive scene loads).
    GameObject* findByPath(std::string_view path) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    // An active and enabled component of type T (or any, with includeInactive). Cheap to call
    // every frame: the answer is remembered per type, a component found stands while it still
    // qualifies, and "none" stands until a component is added or enabled or an object
    // activates. Which one is returned when several qualify is not specified.
    template <typename T> T* findObjectOfType(bool includeInactive = false) const;
    template <typename T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    // Root objects of the active scene, then those that survive scene loads.
    std::vector<GameObject*> rootObjects() const;
    void forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = true) const;
    // The same, stopping at the first object for which `fn` returns true; returns whether it did.
    bool forEachObjectUntil(const std::function<bool(GameObject&)>& fn, bool includeInactive = true) const;

    // ---- frame
    // Runs one frame of `realDeltaSeconds` of real time.
    void step(float realDeltaSeconds);
    // Calls onApplicationQuit on every live component.
    void quit();
    void addSystem(WorldSystem* system);
    void removeSystem(WorldSystem* system);

    // ---- used by the scene module
    GameObject* createStaged(std::string name, GameObject* parent);
    void commitStaged(std::vector<GameObject*> roots) override;
    void discardStaged() override;
    void unloadSceneObjects() override;
    void sceneSwitching(const std::string& scene) override;
    // Activates an object whose parent is active (or that is a live root) if it is active itself.
    void activateIfLive(GameObject* object);
    void flushDestroyed();
    // The hidden, inactive holder of template objects (copied at run time, never shown).
    GameObject* templateRoot();
    void scheduleInvoke(Component* owner, const reflect::MethodDesc* method, void* address,
                        reflect::Value arg, float delay, float rate) override;
    void cancelInvokes(const Component* owner, std::string_view method = {}) override;
    bool isInvoking(const Component* owner, std::string_view method) const override;
    // Runs a hook of a component, logging (not propagating) any exception it throws.
    template <typename F> void guarded(Component* c, const char* hook, F&& fn);

    // Pending destroys, for tests and diagnostics.
    size_t pendingDestroyCount() const { return mGraveyard.size(); }

  private:
    // ---- ObjectHost
    World& hostWorld() override { return *this; }
    void activate(GameObject* o) override;
    void deactivate(GameObject* o) override;
    void activateComponent(Component* c) override;
    void enableComponent(Component* c) override;
    void disableComponent(Component* c) override;
    std::unique_ptr<GameObject> detach(GameObject* o) override;
    void adoptSceneRoot(std::unique_ptr<GameObject> object) override;
    void runGuarded(Component* c, const char* hook, const std::function<void()>& fn) override;
    void noteFindable() override { ++mFindableRevision; }

    void addToLists(Component* c);
    void removeFromLists(Component* c);
    void runPendingStarts();
    void runList(std::vector<Component*>& list, bool& dirty, int32_t Component::*index,
                 void (Component::*hook)(), const char* hookName);
    void compact(std::vector<Component*>& list, bool& dirty, int32_t Component::*index);
    void markDestroyed(GameObject* o);
    void markDestroyed(Component* c);
    std::vector<std::unique_ptr<GameObject>>& rootListOf(GameObject* o);
    void tickInvokes();
    void tickDelayedDestroys();
    static void logHookError(Component* c, const char* hook, const char* what);
    // The scheduler's owner check: a component's routines run while its object is active.
    static bool routineOwnerRuns(const HandleOwner& owner);

    Time mTime;
    Scheduler mScheduler{mTime, &World::routineOwnerRuns};
    std::unique_ptr<SceneManager> mScenes;
    std::unique_ptr<Assets> mAssets;
    std::vector<std::unique_ptr<GameObject>> mSceneRoots;
    std::vector<std::unique_ptr<GameObject>> mPersistentRoots;
    std::vector<std::unique_ptr<GameObject>> mStagedRoots;
    std::unique_ptr<GameObject> mTemplateRoot;
    std::vector<Component*> mUpdate, mFixed, mLate;
    bool mUpdateDirty = false, mFixedDirty = false, mLateDirty = false;
    std::vector<HandleId> mPendingStart;
    std::vector<std::unique_ptr<GameObject>> mGraveyard;
    std::vector<std::unique_ptr<Component>> mComponentGraveyard;
    struct Invoke {
        HandleId owner;
        const reflect::MethodDesc* method;
        void* address;
        reflect::Value arg;
        double due;
        float rate;
        uint64_t scheduledFrame = 0; // calls run from the next frame on
        bool cancelled = false;
    };
    std::vector<Invoke> mInvokes;
    struct DelayedDestroy {
        HandleId target;
        double due;
    };
    std::vector<DelayedDestroy> mDelayedDestroys;
    std::vector<WorldSystem*> mSystems;
    World* mPrevious = nullptr;
    // findObjectOfType's answers per type, [includeInactive], each with the revision of what
    // could be found when it was worked out. The revision moves whenever something may become
    // findable (a component added or enabled, an object activated, re-parented or committed).
    struct FoundType {
        uint64_t revision = 0;
        Ref<Component> found;
    };
    mutable std::unordered_map<std::type_index, FoundType> mFound[2];
    uint64_t mFindableRevision = 1;
};

// ---------------------------------------------------------------- templates

template <typename F> void World::guarded(Component* c, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        logHookError(c, hook, e.what());
    }
}

template <typename T> T* World::findObjectOfType(bool includeInactive) const {
    FoundType& slot = mFound[includeInactive ? 1 : 0][std::type_index(typeid(T))];
    if (Component* c = slot.found.get()) {
        if (!c->isReleased() && !c->gameObject().isDestroyed() &&
            (includeInactive || c->isActiveAndEnabled()))
            if (T* t = dynamic_cast<T*>(c)) return t;
    } else if (slot.revision == mFindableRevision) {
        return nullptr;
    }
    T* found = nullptr;
    forEachObjectUntil(
        [&](GameObject& o) {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                Component* c = o.component(i);
                if (c->isReleased()) continue;
                if (T* t = dynamic_cast<T*>(c); t && (includeInactive || t->isActiveAndEnabled())) {
                    found = t;
                    return true;
                }
            }
            return false;
        },
        includeInactive);
    slot = {mFindableRevision, Ref<Component>(found)};
    return found;
}

template <typename T> std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    forEachObject(
        [&](GameObject& o) {
            for (size_t i = 0; i < o.componentCount(); ++i) {
                Component* c = o.component(i);
                if (c->isReleased()) continue;
                if (T* t = dynamic_cast<T*>(c); t && (includeInactive || t->isActiveAndEnabled()))
                    out.push_back(t);
            }
        },
        includeInactive);
    return out;
}

} // namespace engine
