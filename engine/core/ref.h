// Ref<T>: a handle to a scene object or component that tests as empty once its
// target is destroyed. This is how components point at each other across frames.
//
//   Ref<GameObject> panel;           // authored in scene data
//   if (panel) panel->setActive(true);
//
// Dereferencing an empty Ref throws engine::NullReference; the engine catches it
// around every component callback, logs it and carries on with the next callback.
#pragma once

#include <engine/core/handle.h>

#include <stdexcept>
#include <string>

namespace engine {

class NullReference : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void throwNullReference(const char* typeName);

template <typename T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : mId(target ? static_cast<const HandleOwner*>(target)->handle() : HandleId{}) {}
    template <typename U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : mId(other.id()) {}

    // The target, or nullptr when empty or destroyed.
    T* get() const { return static_cast<T*>(handles::resolve(mId)); }
    // The target seen as an interface `I` it also implements, or nullptr (empty, destroyed
    // or not an `I`). T may be incomplete here: a caller that knows only the interface needs
    // no header of the target's class.
    template <typename I> I* as() const { return dynamic_cast<I*>(handles::resolve(mId)); }
    T* operator->() const {
        T* p = get();
        if (!p) throwNullReference(typeid(T).name());
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return handles::resolve(mId) != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    HandleId id() const { return mId; }
    static Ref fromId(HandleId id) {
        Ref r;
        r.mId = id;
        return r;
    }
    void reset() { mId = {}; }

  private:
    HandleId mId;
};

} // namespace engine
