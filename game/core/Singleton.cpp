/*
 * Keeps one host object for components that Singleton creates on demand, kept across scene loads
 * and rebuilt once its reference turns empty.
 */
#include "core/Singleton.h"

engine::Ref<engine::GameObject> SingletonManager::_gameobject;

engine::GameObject* SingletonManager::gameobject() {
    if (!_gameobject) {
        engine::World* world = engine::World::current();
        engine::GameObject* host = world->createObject("-SingletonManager");
        world->dontDestroyOnLoad(host);
        _gameobject = host;
    }
    return _gameobject.get();
}
