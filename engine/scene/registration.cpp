#include <engine/scene/object.h>
#include <engine/scene/registration.h>

namespace engine {

void registerEngineTypes() {
    // GameObject is reflected so that authored listeners can call it and scripts can read it.
    reflect::record<GameObject>("GameObject").method<&GameObject::reflectSetActive>("SetActive");
    reflect::setObjectType(&reflect::describe<GameObject>());
    reflect::setDynamicTypeResolver([](HandleOwner* h) -> std::pair<const reflect::TypeDesc*, void*> {
        if (auto* c = dynamic_cast<Component*>(h)) {
            if (!c->type()) return {nullptr, nullptr};
            return {c->type(), c->reflectAddress()};
        }
        if (auto* o = dynamic_cast<GameObject*>(h)) return {&reflect::describe<GameObject>(), o};
        return {nullptr, nullptr};
    });
}

} // namespace engine
