/*
 * Keeps the object trees of one world and drives their components through creation, activation,
 * per-frame hooks and destruction. Activation puts a component on the hook lists and queues its
 * first start; step() then runs the lists, the scheduler, delayed calls and delayed destroys in a
 * fixed order. Destruction has two phases: marking stops the activity and releases the handles at
 * once, while onDestroy and the freeing of memory wait for flushDestroyed(). Callbacks may create,
 * deactivate or destroy objects in the middle of a walk, which is why handles, copied lists and
 * nulled slots are used throughout.
 */
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_manager.h>
#include <engine/scene/world.h>

#include <algorithm>
#include <unordered_map>

namespace engine {
namespace {
// The world constructed last; each world remembers its predecessor in mPrevious and puts it back
// when destroyed.
World* gCurrent = nullptr;
// Slack in seconds when game time is compared with a due time, so rounding in the summed deltas
// does not cost a frame: with a due time of 1.0, a clock at 0.9999995 counts as due.
constexpr double kTimeEpsilon = 1e-6;

// Handles instead of pointers, because a callback run during the walk may add or destroy
// components. A destroyed one then resolves to null, and the copied list is not disturbed by
// changes to the object's own.
std::vector<HandleId> componentHandles(const GameObject& o) {
    std::vector<HandleId> v;
    v.reserve(o.componentCount());
    for (size_t i = 0; i < o.componentCount(); ++i)
        v.push_back(o.component(i)->handle());
    return v;
}

std::vector<HandleId> childHandles(const GameObject& o) {
    std::vector<HandleId> v;
    v.reserve(o.childCount());
    for (size_t i = 0; i < o.childCount(); ++i)
        v.push_back(o.child(i)->handle());
    return v;
}

// The cast is unchecked: the id must be known to belong to a T.
template <typename T> T* resolveAs(HandleId id) {
    return static_cast<T*>(handles::resolve(id));
}
} // namespace

World::World()
    : mScenes(std::make_unique<SceneManager>(*this, static_cast<SceneStage&>(*this))),
      mAssets(std::make_unique<Assets>()) {
    mPrevious = gCurrent;
    gCurrent = this;
}

World::~World() {
    // Tear down everything: scene, surviving objects, staged and template objects.
    for (auto* list : {&mSceneRoots, &mPersistentRoots, &mStagedRoots}) {
        while (!list->empty())
            destroy(list->back().get());
    }
    if (mTemplateRoot) {
        // The template root is in none of the three lists above, so it is marked and buried by
        // hand.
        markDestroyed(mTemplateRoot.get());
        mGraveyard.push_back(std::move(mTemplateRoot));
    }
    // The onDestroy callbacks run here, while the members of the world still exist.
    flushDestroyed();
    if (gCurrent == this) gCurrent = mPrevious;
}

World* World::current() {
    return gCurrent;
}

// ---------------------------------------------------------------- activation

void World::activate(GameObject* o) {
    if (o->mActiveInHierarchy || o->mDestroyed) return;
    noteFindable();
    // Set before the components are visited, so callbacks see the object as active and a nested
    // activate() of it returns at once. The object's own flag and its parent's state are for the
    // caller to check.
    o->mActiveInHierarchy = true;
    for (HandleId id : componentHandles(*o)) {
        if (!o->mActiveInHierarchy) return; // a callback deactivated the object again
        if (auto* c = resolveAs<Component>(id)) activateComponent(c);
    }
    for (HandleId id : childHandles(*o)) {
        if (!o->mActiveInHierarchy) return;
        auto* ch = resolveAs<GameObject>(id);
        // An earlier callback may have moved the child to another parent or switched it off, so
        // both are checked again.
        if (ch && ch->mParent == o && ch->mActiveSelf) activate(ch);
    }
}

void World::activateComponent(Component* c) {
    if (c->mDestroyed) return;
    if (!c->mCreated) {
        // Set before the call, so that enabling the component from inside its own onCreate does
        // not run onCreate twice.
        c->mCreated = true;
        guarded(c, "onCreate", [c] { c->onCreate(); });
    }
    // onCreate may have disabled or destroyed the component, or deactivated its object, so the
    // conditions are read after it.
    if (c->mEnabled && !c->mDestroyed && c->mGameObject->mActiveInHierarchy) enableComponent(c);
}

void World::deactivate(GameObject* o) {
    if (!o->mActiveInHierarchy) return;
    o->mActiveInHierarchy = false;
    for (HandleId id : componentHandles(*o)) {
        auto* c = resolveAs<Component>(id);
        if (!c) continue;
        disableComponent(c);
        // Disabling a component leaves its routines and delayed calls alone; deactivating its
        // object ends them, also for components that were already disabled. Activating the object
        // again does not bring them back.
        mScheduler.stopAll(c);
        cancelInvokes(c);
    }
    for (HandleId id : childHandles(*o)) {
        auto* ch = resolveAs<GameObject>(id);
        if (ch && ch->mParent == o) deactivate(ch);
    }
}

void World::enableComponent(Component* c) {
    if (c->mLive || c->mDestroyed) return;
    // A component that has not been created goes through activateComponent(), which runs onCreate
    // and then comes back here with mCreated set.
    if (!c->mCreated) {
        activateComponent(c);
        return;
    }
    c->mLive = true;
    noteFindable();
    addToLists(c);
    if (!c->mStarted) mPendingStart.push_back(c->handle());
    guarded(c, "onEnable", [c] { c->onEnable(); });
}

void World::disableComponent(Component* c) {
    if (!c->mLive) return;
    c->mLive = false;
    removeFromLists(c);
    guarded(c, "onDisable", [c] { c->onDisable(); });
}

// Each index field holds the component's slot in that list, or -1 when it has none, so removal
// needs no search. New entries go to the end, which makes the hooks run in the order of enabling.
void World::addToLists(Component* c) {
    if (c->mHooks & kHookUpdate) {
        c->mUpdateIndex = int32_t(mUpdate.size());
        mUpdate.push_back(c);
    }
    if (c->mHooks & kHookFixedUpdate) {
        c->mFixedIndex = int32_t(mFixed.size());
        mFixed.push_back(c);
    }
    if (c->mHooks & kHookLateUpdate) {
        c->mLateIndex = int32_t(mLate.size());
        mLate.push_back(c);
    }
}

void World::removeFromLists(Component* c) {
    if (c->mUpdateIndex >= 0) {
        // The slot is nulled, not erased, since runList() may be walking this list; the indices of
        // the other components stay right until compact().
        mUpdate[size_t(c->mUpdateIndex)] = nullptr;
        c->mUpdateIndex = -1;
        mUpdateDirty = true;
    }
    if (c->mFixedIndex >= 0) {
        mFixed[size_t(c->mFixedIndex)] = nullptr;
        c->mFixedIndex = -1;
        mFixedDirty = true;
    }
    if (c->mLateIndex >= 0) {
        mLate[size_t(c->mLateIndex)] = nullptr;
        c->mLateIndex = -1;
        mLateDirty = true;
    }
}

// Closes the gaps while keeping the order, and rewrites the stored indices: [A, null, B] becomes
// [A, B], and B's index goes from 2 to 1.
void World::compact(std::vector<Component*>& list, bool& dirty, int32_t Component::*index) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
        if (!list[r]) continue;
        list[w] = list[r];
        list[w]->*index = int32_t(w);
        ++w;
    }
    list.resize(w);
    dirty = false;
}

void World::runList(std::vector<Component*>& list, bool& dirty, int32_t Component::*index,
                    void (Component::*hook)(), const char* hookName) {
    // The count is taken once, so components enabled by a hook wait for the next run of the list.
    // Slots are read by index because such an addition may reallocate the vector.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c) continue;
        // One throwing hook is logged and the next component still runs. Only exceptions derived
        // from std::exception are caught here.
        try {
            (c->*hook)();
        } catch (const std::exception& e) {
            logHookError(c, hookName, e.what());
        }
    }
    if (dirty) compact(list, dirty, index);
}

void World::runPendingStarts() {
    // An onStart may enable further components. They land in the emptied queue and are started by
    // the next pass of this same call.
    while (!mPendingStart.empty()) {
        std::vector<HandleId> batch;
        batch.swap(mPendingStart);
        for (HandleId id : batch) {
            auto* c = resolveAs<Component>(id);
            // A component switched off before its start is dropped here and queued again when it
            // is next enabled. One that was switched off and on is in the queue twice, and
            // mStarted stops the second entry.
            if (!c || c->mStarted || !c->mLive) continue;
            c->mStarted = true;
            guarded(c, "onStart", [c] { c->onStart(); });
        }
    }
}

void World::logHookError(Component* c, const char* hook, const char* what) {
    std::string where = c && c->mGameObject ? c->mGameObject->path() : std::string("?");
    std::string type = c && c->type() ? c->type()->name : std::string("component");
    log::error("{}.{} on {}: {}", type, hook, where, what);
}

// ---------------------------------------------------------------- objects

std::vector<std::unique_ptr<GameObject>>& World::rootListOf(GameObject* o) {
    for (auto* list : {&mSceneRoots, &mPersistentRoots, &mStagedRoots})
        for (auto& r : *list)
            if (r.get() == o) return *list;
    // Reached when no list holds the object; detach() then finds nothing in the scene roots and
    // returns null.
    return mSceneRoots;
}

std::unique_ptr<GameObject> World::detach(GameObject* o) {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (o->mParent)
        list = &o->mParent->mChildren;
    else if (o == mTemplateRoot.get())
        return std::move(mTemplateRoot);
    else
        list = &rootListOf(o);
    for (auto it = list->begin(); it != list->end(); ++it)
        if (it->get() == o) {
            std::unique_ptr<GameObject> p = std::move(*it);
            list->erase(it);
            return p;
        }
    return nullptr;
}

GameObject* World::createObject(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(static_cast<ObjectHost*>(this), std::move(name));
    GameObject* raw = o.get();
    if (parent) {
        raw->mParent = parent;
        parent->mChildren.push_back(std::move(o));
        if (parent->mActiveInHierarchy) activate(raw);
    } else {
        // A root has no parent to take its state from; activateIfLive() reads mLive in place of a
        // parent's active state.
        raw->mLive = true;
        mSceneRoots.push_back(std::move(o));
        activate(raw);
    }
    return raw;
}

// Neither sets mLive nor activates anything, so a tree can be put together without waking it;
// commitStaged() does both later.
GameObject* World::createStaged(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(static_cast<ObjectHost*>(this), std::move(name));
    GameObject* raw = o.get();
    if (parent) {
        raw->mParent = parent;
        parent->mChildren.push_back(std::move(o));
    } else {
        mStagedRoots.push_back(std::move(o));
    }
    return raw;
}

void World::commitStaged(std::vector<GameObject*> roots) {
    // Works in two passes: all roots are moved into the scene before the first one is activated,
    // so a callback in the first root already finds the later ones among the scene's roots.
    // Pointers that are not staged roots are skipped.
    noteFindable();
    std::vector<GameObject*> committed;
    for (GameObject* r : roots) {
        for (auto it = mStagedRoots.begin(); it != mStagedRoots.end(); ++it)
            if (it->get() == r) {
                r->mLive = true;
                mSceneRoots.push_back(std::move(*it));
                mStagedRoots.erase(it);
                committed.push_back(r);
                break;
            }
    }
    for (GameObject* r : committed)
        activateIfLive(r);
}

void World::activateIfLive(GameObject* o) {
    bool parentActive = o->mParent ? o->mParent->mActiveInHierarchy : o->mLive;
    if (o->mActiveSelf && parentActive && !o->mDestroyed) activate(o);
}

void World::discardStaged() {
    while (!mStagedRoots.empty())
        destroy(mStagedRoots.back().get());
    flushDestroyed();
}

void World::unloadSceneObjects() {
    for (WorldSystem* s : mSystems)
        s->beforeSceneUnload(*this);
    while (!mSceneRoots.empty())
        destroy(mSceneRoots.back().get());
    // Flushing now lets the old scene's onDestroy callbacks finish before the systems hear of the
    // switch and the new objects are activated.
    flushDestroyed();
}

void World::sceneSwitching(const std::string& scene) {
    // The loop uses a copy, since a system may add or remove systems when it is told.
    for (WorldSystem* s : std::vector<WorldSystem*>(mSystems))
        s->sceneSwitching(*this, scene);
}

GameObject* World::templateRoot() {
    if (!mTemplateRoot) {
        mTemplateRoot = std::make_unique<GameObject>(static_cast<ObjectHost*>(this), "(templates)");
        // Objects created below this root stay asleep because their parent is inactive. It is in
        // no root list, so queries and scene unloads do not reach it.
        mTemplateRoot->mActiveSelf = false;
    }
    return mTemplateRoot.get();
}

void World::dontDestroyOnLoad(GameObject* o) {
    if (!o || o->mDestroyed) return;
    // Survival is a matter of whole trees, so the call on a child keeps its root and everything
    // below it. Only scene roots are searched: a staged or already persistent tree is left as it
    // is.
    while (o->mParent)
        o = o->mParent;
    for (auto it = mSceneRoots.begin(); it != mSceneRoots.end(); ++it)
        if (it->get() == o) {
            o->mPersistent = true;
            mPersistentRoots.push_back(std::move(*it));
            mSceneRoots.erase(it);
            return;
        }
}

GameObject* World::instantiate(GameObject& original, GameObject* parent) {
    // Maps the handle of each copied object and component to the handle of its copy.
    std::unordered_map<HandleId, HandleId> map;
    std::vector<Component*> clones;

    // Copies the tree detached (inactive), then remaps references and attaches it.
    auto copyTree = [&](auto& self, GameObject& src, GameObject* dstParent) -> std::unique_ptr<GameObject> {
        auto dst = std::make_unique<GameObject>(static_cast<ObjectHost*>(this), src.mName);
        dst->mTag = src.mTag;
        dst->mActiveSelf = src.mActiveSelf;
        dst->mParent = dstParent;
        dst->mTransform.mLocalPosition = src.mTransform.mLocalPosition;
        dst->mTransform.mLocalRotation = src.mTransform.mLocalRotation;
        dst->mTransform.mLocalScale = src.mTransform.mLocalScale;
        map[src.handle()] = dst->handle();
        for (auto& c : src.mComponents) {
            if (c->isReleased()) continue;
            const reflect::TypeDesc* t = c->type();
            if (!t || !t->construct) {
                log::error("cannot copy a component of {}: its type is not registered", src.path());
                continue;
            }
            // p is the address of the constructed object, which the field descriptors work from,
            // while nc is the same object seen as a Component.
            void* p = t->construct();
            auto* nc = static_cast<Component*>(t->asHandleOwner(p));
            // Copy every registered field from the source component (same type, same order).
            {
                // Both walks follow the same type descriptor, so entry i of either list is the
                // same field.
                std::vector<std::pair<const reflect::FieldDesc*, void*>> dstFields, srcFields;
                t->forEachField(p,
                                [&](const reflect::FieldDesc& f, void* o) { dstFields.emplace_back(&f, o); });
                t->forEachField(c->reflectAddress(),
                                [&](const reflect::FieldDesc& f, void* o) { srcFields.emplace_back(&f, o); });
                for (size_t i = 0; i < dstFields.size(); ++i) {
                    // A field whose type has no copy function keeps the value the constructor gave
                    // it.
                    const reflect::FieldDesc* f = dstFields[i].first;
                    if (f->type->copy)
                        f->type->copy(f->address(dstFields[i].second), f->address(srcFields[i].second));
                }
            }
            nc->mEnabled = c->mEnabled;
            Component* raw = dst->attach(std::unique_ptr<Component>(nc), t, t->hooks, p);
            map[c->handle()] = raw->handle();
            clones.push_back(raw);
        }
        for (auto& ch : src.mChildren) {
            if (ch->mDestroyed) continue;
            dst->mChildren.push_back(self(self, *ch, dst.get()));
        }
        return dst;
    };

    std::unique_ptr<GameObject> root = copyTree(copyTree, original, nullptr);
    root->mName += "(Clone)";
    // Remapping waits until the whole tree is copied, because a field may refer to an object
    // copied later. A reference to the source's own child becomes one to the copied child; a
    // reference to something outside the tree is not in the map and keeps its target.
    for (Component* c : clones)
        reflect::visitHandles(*c->type(), c->reflectAddress(), [&](HandleId& h) {
            auto it = map.find(h);
            if (it != map.end()) h = it->second;
        });

    // Attaching and activating come last, so callbacks in the copy find a complete tree with its
    // references already remapped.
    GameObject* raw = root.get();
    if (parent) {
        raw->mParent = parent;
        parent->mChildren.push_back(std::move(root));
        raw->mTransform.invalidate();
        if (parent->mActiveInHierarchy && raw->mActiveSelf) activate(raw);
    } else {
        raw->mLive = true;
        mSceneRoots.push_back(std::move(root));
        if (raw->mActiveSelf) activate(raw);
    }
    return raw;
}

GameObject* World::instantiate(GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    // Place the copy before it wakes, so its onCreate sees the final pose.
    bool wasActive = original.mActiveSelf;
    // The copy takes over this cleared flag, which keeps the other overload from activating it.
    // The source gets its flag back right after, and the copy gets the same value before the
    // activation check is made here.
    original.mActiveSelf = false;
    GameObject* o = instantiate(original, parent);
    original.mActiveSelf = wasActive;
    o->mActiveSelf = wasActive;
    o->mTransform.setRotation(rotation);
    o->mTransform.setPosition(position);
    if (wasActive && (parent ? parent->mActiveInHierarchy : true)) activate(o);
    return o;
}

void World::markDestroyed(Component* c) {
    if (c->mDestroyed) return;
    // onDisable runs first, while the component is not yet marked and its handle still resolves.
    disableComponent(c);
    c->mDestroyed = true;
    mScheduler.stopAll(c);
    // Delayed calls are matched by handle, so they are cancelled before the handle is released.
    cancelInvokes(c);
    c->releaseHandle();
}

void World::markDestroyed(GameObject* o) {
    if (o->mDestroyed) return;
    // The whole tree is deactivated before any part of it is marked, so an onDisable can still
    // resolve the other objects in the tree.
    deactivate(o);
    o->mDestroyed = true;
    for (auto& c : o->mComponents)
        markDestroyed(c.get());
    for (auto& ch : o->mChildren)
        markDestroyed(ch.get());
    o->releaseHandle();
}

void World::destroy(GameObject* o, float delay) {
    if (!o || o->mDestroyed) return;
    if (delay > 0) {
        // The due time is in game time, so it does not come nearer while the time scale is 0: a
        // delay of 2 asked for at time 5 is due at 7. A handle is kept because the object may be
        // gone by then.
        mDelayedDestroys.push_back({o->handle(), mTime.time() + delay});
        return;
    }
    markDestroyed(o);
    // The object leaves its parent or root list at once, but its memory stays until
    // flushDestroyed(), since one of its own methods may be what called destroy().
    if (auto p = detach(o)) mGraveyard.push_back(std::move(p));
}

void World::destroy(Component* c, float delay) {
    if (!c || c->mDestroyed) return;
    if (delay > 0) {
        mDelayedDestroys.push_back({c->handle(), mTime.time() + delay});
        return;
    }
    markDestroyed(c);
    auto& list = c->mGameObject->mComponents;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            mComponentGraveyard.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

void World::flushDestroyed() {
    // onDestroy may destroy more; loop until nothing is left. Children before parents.
    while (!mGraveyard.empty() || !mComponentGraveyard.empty()) {
        std::vector<std::unique_ptr<GameObject>> objects;
        // Swapping leaves both graveyards empty, so whatever a callback destroys is collected for
        // the next pass and does not alter the vectors being walked.
        objects.swap(mGraveyard);
        std::vector<std::unique_ptr<Component>> comps;
        comps.swap(mComponentGraveyard);
        auto callOnDestroy = [&](auto& self, GameObject& o) -> void {
            for (auto& ch : o.mChildren)
                self(self, *ch);
            // onDestroy is paired with onCreate: a component that was never created is freed
            // without it.
            for (auto& c : o.mComponents)
                if (c->mCreated) guarded(c.get(), "onDestroy", [&] { c->onDestroy(); });
        };
        for (auto& o : objects)
            callOnDestroy(callOnDestroy, *o);
        for (auto& c : comps)
            if (c->mCreated) guarded(c.get(), "onDestroy", [&] { c->onDestroy(); });
        // Nothing of this batch is freed until its onDestroy calls are over, so a callback may
        // still follow a plain pointer to another object in the batch.
        objects.clear();
        comps.clear();
    }
}

bool World::routineOwnerRuns(const HandleOwner& owner) {
    // The owner must be a Component. Only the object's state counts: routines of a disabled
    // component on an active object go on running.
    return static_cast<const Component&>(owner).gameObject().activeInHierarchy();
}

void World::adoptSceneRoot(std::unique_ptr<GameObject> object) {
    // Only ownership moves here; mLive and the active state are left as they are.
    mSceneRoots.push_back(std::move(object));
}

void World::runGuarded(Component* c, const char* hook, const std::function<void()>& fn) {
    guarded(c, hook, fn);
}

// ---------------------------------------------------------------- queries

std::vector<GameObject*> World::rootObjects() const {
    // Scene roots come first, then persistent ones. Staged and template trees are left out, which
    // hides them from the searches built on this list.
    std::vector<GameObject*> v;
    for (auto& r : mSceneRoots)
        if (!r->mDestroyed) v.push_back(r.get());
    for (auto& r : mPersistentRoots)
        if (!r->mDestroyed) v.push_back(r.get());
    return v;
}

bool World::forEachObjectUntil(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    auto walk = [&](auto& self, GameObject& o) -> bool {
        // Leaving here skips the children too: below an inactive object nothing is active.
        if (o.mDestroyed || (!includeInactive && !o.mActiveInHierarchy)) return false;
        if (fn(o)) return true;
        for (size_t i = 0; i < o.childCount(); ++i)
            if (self(self, *o.child(i))) return true;
        return false;
    };
    // By index: `fn` may add roots.
    for (auto* roots : {&mSceneRoots, &mPersistentRoots})
        for (size_t i = 0; i < roots->size(); ++i)
            if (walk(walk, *(*roots)[i])) return true;
    return false;
}

void World::forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) const {
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (o.mDestroyed || (!includeInactive && !o.mActiveInHierarchy)) return;
        fn(o);
        for (size_t i = 0; i < o.childCount(); ++i)
            self(self, *o.child(i));
    };
    // Walks a copy of the root list, so roots created by fn are not visited. A root destroyed by
    // fn stays allocated until the next flush and is passed over by the check on mDestroyed.
    for (GameObject* r : rootObjects())
        walk(walk, *r);
}

GameObject* World::findByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    path.remove_prefix(1);
    // "/Canvas/Panel/Title" splits into the root name "Canvas" and the rest "Panel/Title";
    // "/Canvas/" leaves an empty rest and gives the root itself.
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* r : rootObjects())
        if (r->name() == rootName) {
            // Roots may share a name, so when the rest is not found under one of them the search
            // goes on with the next.
            if (rest.empty()) return r;
            if (GameObject* f = r->findChild(rest)) return f;
        }
    return nullptr;
}

GameObject* World::find(std::string_view nameOrPath) const {
    // Any slash makes the argument a path from a root, so "Panel/Title" is looked up as
    // "/Panel/Title". The path search also returns inactive objects, hence the check on its
    // result.
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* o =
            findByPath(nameOrPath[0] == '/' ? nameOrPath : std::string("/") + std::string(nameOrPath));
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    GameObject* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            // The walk cannot be stopped early, so the test on found keeps the first match.
            if (!found && o.name() == nameOrPath) found = &o;
        },
        false);
    return found;
}

GameObject* World::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject(
        [&](GameObject& o) {
            if (!found && o.compareTag(tag)) found = &o;
        },
        false);
    return found;
}

std::vector<GameObject*> World::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> v;
    forEachObject(
        [&](GameObject& o) {
            if (o.compareTag(tag)) v.push_back(&o);
        },
        false);
    return v;
}

// ---------------------------------------------------------------- frame

void World::addSystem(WorldSystem* s) {
    // The world stores a plain pointer and does not own the system, so a system has to be removed
    // before it is destroyed.
    mSystems.push_back(s);
}
void World::removeSystem(WorldSystem* s) {
    std::erase(mSystems, s);
}

void World::step(float realDelta) {
    mTime.beginFrame(realDelta);
    // At time scale 1 with an empty accumulator and the default step of 1/120 s, a 1/60 s frame
    // runs two steps and a 0.004 s frame none.
    while (mTime.takeFixedStep()) {
        mTime.setInFixedStep(true);
        // Starts run right before the hooks, so a component has its onStart before its first
        // onFixedUpdate.
        runPendingStarts();
        runList(mFixed, mFixedDirty, &Component::mFixedIndex, &Component::onFixedUpdate, "onFixedUpdate");
        for (WorldSystem* s : std::vector<WorldSystem*>(mSystems))
            s->fixedStep(*this, mTime.fixedDeltaTime());
        mScheduler.tickFixed();
        mTime.setInFixedStep(false);
    }
    // Needed again here: the frame may have had no physics step, or the last step may have enabled
    // components.
    runPendingStarts();
    runList(mUpdate, mUpdateDirty, &Component::mUpdateIndex, &Component::onUpdate, "onUpdate");
    mScheduler.tickFrame();
    tickInvokes();
    tickDelayedDestroys();
    runList(mLate, mLateDirty, &Component::mLateIndex, &Component::onLateUpdate, "onLateUpdate");
    for (WorldSystem* s : std::vector<WorldSystem*>(mSystems))
        s->lateUpdate(*this);
    flushDestroyed();
    // Scene loads come last, when no hook list is being walked and this frame's destroyed objects
    // are gone.
    mScenes->processPending();
}

void World::quit() {
    forEachObject(
        [&](GameObject& o) {
            for (HandleId id : componentHandles(o))
                if (auto* c = resolveAs<Component>(id))
                    if (c->mCreated) guarded(c, "onApplicationQuit", [c] { c->onApplicationQuit(); });
        },
        true);
}

// ---------------------------------------------------------------- delayed calls

void World::scheduleInvoke(Component* owner, const reflect::MethodDesc* m, void* address, reflect::Value arg,
                           float delay, float rate) {
    if (!owner || owner->mDestroyed || !owner->mGameObject->activeInHierarchy()) {
        // The call is refused, not postponed, in keeping with deactivate(), which cancels the
        // calls an object already has.
        log::warn("delayed call {} not scheduled: its object is inactive", m->name);
        return;
    }
    Invoke inv{owner->handle(), m, address, std::move(arg), mTime.time() + std::max(0.0f, delay), rate};
    // Even a call with no delay waits a frame: scheduled in frame 10, it runs in frame 11 at the
    // earliest.
    inv.scheduledFrame = mTime.frameCount();
    mInvokes.push_back(std::move(inv));
}

void World::cancelInvokes(const Component* owner, std::string_view method) {
    // Entries are only flagged, because tickInvokes() may be walking the vector; it erases them at
    // its end. An empty method name matches all calls of the owner.
    for (Invoke& inv : mInvokes)
        if (inv.owner == owner->handle() && (method.empty() || inv.method->name == method))
            inv.cancelled = true;
}

bool World::isInvoking(const Component* owner, std::string_view method) const {
    for (const Invoke& inv : mInvokes)
        if (!inv.cancelled && inv.owner == owner->handle() && (method.empty() || inv.method->name == method))
            return true;
    return false;
}

void World::tickInvokes() {
    const size_t n = mInvokes.size();
    for (size_t i = 0; i < n && i < mInvokes.size(); ++i) {
        Invoke& inv = mInvokes[i];
        if (inv.cancelled || inv.scheduledFrame >= mTime.frameCount()) continue;
        if (mTime.time() + kTimeEpsilon < inv.due) continue;
        auto* c = resolveAs<Component>(inv.owner);
        if (!c) {
            inv.cancelled = true;
            continue;
        }
        // The invoked method may schedule another call and reallocate mInvokes, which would leave
        // inv dangling. What the call needs is therefore copied, and the entry is updated, before
        // invoking.
        const reflect::MethodDesc* m = inv.method;
        void* address = inv.address;
        reflect::Value arg = inv.arg;
        // The next due time counts from the last due time, not from now, so repeats do not drift:
        // due at 1.0 with a rate of 0.5 and run at 1.02, the call is next due at 1.5. A rate of 0
        // or less means a single call.
        if (inv.rate > 0)
            inv.due += inv.rate;
        else
            inv.cancelled = true;
        guarded(c, m->name.c_str(), [&] { m->invoke(address, arg); });
    }
    std::erase_if(mInvokes, [](const Invoke& inv) { return inv.cancelled; });
}

void World::tickDelayedDestroys() {
    if (mDelayedDestroys.empty()) return;
    // Due entries are taken out first, since the callbacks run by destroy() may add new delayed
    // destroys to the member list.
    std::vector<DelayedDestroy> due;
    for (auto it = mDelayedDestroys.begin(); it != mDelayedDestroys.end();) {
        if (mTime.time() + kTimeEpsilon >= it->due) {
            due.push_back(*it);
            it = mDelayedDestroys.erase(it);
        } else {
            ++it;
        }
    }
    for (const DelayedDestroy& d : due) {
        HandleOwner* h = handles::resolve(d.target);
        if (!h) continue;
        // Objects and components share one kind of handle, so the type of the target is found out
        // only here.
        if (auto* o = dynamic_cast<GameObject*>(h))
            destroy(o);
        else if (auto* c = dynamic_cast<Component*>(h))
            destroy(c);
    }
}

} // namespace engine
