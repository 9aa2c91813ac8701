// Registering component and asset types (called once at start-up, before any scene
// loads: registerEngineTypes() for the engine's own, the game's registerGameTypes()).
//
//   engine::registerComponent<Scene_Organiser>("Scene_Organiser")
//       .field<&Scene_Organiser::data>("data")
//       .method<&Scene_Organiser::gameovercalled>("gameovercalled");
#pragma once

#include <engine/reflect/reflect.h>
#include <engine/scene/component.h>

namespace engine {

class GameObject;

template <typename T> reflect::RecordBuilder<T> registerComponent(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto b = reflect::record<T>(std::move(name));
    reflect::TypeDesc& d = b.desc();
    d.isComponent = true;
    d.hooks = hooksOf<T>();
    d.isInstance = [](const HandleOwner* h) { return dynamic_cast<const T*>(h) != nullptr; };
    d.asHandleOwner = [](void* p) -> HandleOwner* { return static_cast<Component*>(static_cast<T*>(p)); };
    d.fromHandleOwner = [](HandleOwner* h) -> void* { return static_cast<T*>(static_cast<Component*>(h)); };
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        d.construct = []() -> void* { return new T(); };
        d.destruct = [](void* p) { delete static_cast<T*>(p); };
    } else {
        d.construct = nullptr;
        d.destruct = nullptr;
    }
    return b;
}

// A data asset: one instance per name for the whole run, filled from its registered fields.
template <typename T> reflect::RecordBuilder<T> registerAsset(std::string name) {
    auto b = reflect::record<T>(std::move(name));
    b.desc().isAsset = true;
    return b;
}

// The engine's own types: GameObject (for references), curves, authored events.
void registerEngineTypes();

} // namespace engine
