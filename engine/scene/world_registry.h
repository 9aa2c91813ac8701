// Components of one kind across worlds, in registration (scene) order: a quick way for a
// module to reach, say, the cars of a world without walking the scene. Owners add an entry
// when the component comes to life and remove it before its memory goes, so every pointer
// held is live. Process-wide; use on the main thread only.
#pragma once

#include <engine/scene/object.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {

template <typename T> class WorldRegistry {
  public:
    void add(World* world, T* item) {
        for (auto& entry : mItems)
            if (entry.second == item) return;
        mItems.push_back({world, item});
    }
    void remove(T* item) {
        std::erase_if(mItems, [item](const auto& entry) { return entry.second == item; });
    }
    std::vector<T*> of(World& world) const {
        std::vector<T*> v;
        for (auto& [w, item] : mItems)
            if (w == &world) v.push_back(item);
        return v;
    }
    // The first one on an active object (disabled components count), or null.
    T* firstActive(World& world) const {
        for (auto& [w, item] : mItems)
            if (w == &world && !item->isReleased() && item->gameObject().activeInHierarchy()) return item;
        return nullptr;
    }

  private:
    std::vector<std::pair<World*, T*>> mItems;
};

} // namespace engine
