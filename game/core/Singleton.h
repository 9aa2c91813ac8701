// Single instances of a component type, reachable from anywhere.
//
// Singleton<T>::Instance() returns the one T: the most recently constructed one (a T placed
// in a scene registers itself when its scene loads), or, when there is none or it was
// destroyed with its scene, a new T created on the host object "-SingletonManager", which
// survives scene loads and is made again if something destroys it.
#pragma once

#include <engine/core/ref.h>
#include <engine/scene/object.h>
#include <engine/scene/routine.h>
#include <engine/scene/world.h>

#include <functional>

class SingletonManager {
  public:
    // The host of lazily created single instances, created on first use.
    static engine::GameObject* gameobject();

  private:
    static engine::Ref<engine::GameObject> _gameobject;
};

template <typename T> class Singleton : public engine::Component {
  public:
    static T* Instance() {
        if (!instance) SingletonManager::gameobject()->addComponent<T>();
        return instance.get();
    }
    static void Instantiate() { instance = engine::Ref<T>(Instance()); }
    // The live instance without creating one (empty when there is none).
    static T* existing() { return instance.get(); }

    // Runs `routine` on this component and, once it has finished, calls `action`.
    void ExcecuteAfterCoroutine(engine::Routine routine, std::function<void()> action) {
        startRoutine(ExecuteAfterCoroutineActual(std::move(routine), std::move(action)));
    }
    engine::Routine ExecuteAfterCoroutineActual(engine::Routine routine, std::function<void()> action) {
        co_await std::move(routine);
        if (action) action();
    }

  protected:
    // Every construction takes the slot: the newest T is the instance.
    Singleton() { instance = engine::Ref<T>::fromId(handle()); }

  private:
    static inline engine::Ref<T> instance;
};
