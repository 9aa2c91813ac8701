// Multicast events: handlers are added and removed by identity and raised in
// subscription order. Raising iterates over a snapshot, so a handler may add or
// remove handlers (itself included) while the event is being raised: added handlers
// run from the next raise on; removed ones are skipped if they have not run yet.
//
//   Event<int> changed;
//   changed.add(this, &Screens::setScreen);   // member handler, identity = (object, method)
//   changed.remove(this, &Screens::setScreen);
//   changed.raise(2);
//
// The handlers of an object that has a handle (a scene object or component: a HandleOwner,
// engine/core/handle.h) are held by that handle, not by its address: once the object is
// destroyed they are skipped, never called, and dropped at the next raise, whether or not
// it removed them. Other objects (and free handlers with a plain owner) are held by address
// and must remove their handlers before they go.
#pragma once

#include <engine/core/handle.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

template <typename... Args> class Event {
  public:
    using Fn = std::function<void(Args...)>;

    // Adds a member handler; adding the same (object, method) twice adds it twice,
    // as a multicast delegate does.
    template <typename T> void add(T* object, void (T::*method)(Args...)) {
        Key key = keyOf(object, method);
        if constexpr (std::is_base_of_v<HandleOwner, T>) {
            const HandleId id = static_cast<const HandleOwner*>(object)->handle();
            push(key, id, [id, method](Args... a) {
                if (HandleOwner* o = handles::resolve(id)) (static_cast<T*>(o)->*method)(a...);
            });
        } else {
            push(key, HandleId{}, [object, method](Args... a) { (object->*method)(a...); });
        }
    }
    template <typename T> void remove(T* object, void (T::*method)(Args...)) {
        removeKey(keyOf(object, method));
    }
    // Adds a free handler; `owner` is the identity used to remove it. An owner with a handle
    // holds the handler by it (above): the handler is skipped once the owner is destroyed.
    template <typename T>
    requires std::is_base_of_v<HandleOwner, T>
    void add(const T* owner, Fn fn) {
        const HandleOwner* o = owner;
        push(Key{owner, {}}, o ? o->handle() : HandleId{}, std::move(fn));
    }
    void add(const void* owner, Fn fn) { push(Key{owner, {}}, HandleId{}, std::move(fn)); }
    void remove(const void* owner) { removeKey(Key{owner, {}}); }

    bool empty() const { return mHandlers.empty(); }
    size_t size() const { return mHandlers.size(); }
    void clear() { mHandlers.clear(); }

    void raise(Args... args) {
        if (mHandlers.empty()) return;
        auto snapshot = mHandlers; // shared_ptrs: cheap, and removal marks entries dead
        bool gone = false;
        for (auto& h : snapshot) {
            if (!h->alive) continue;
            if (!h->owner.isNull() && !handles::resolve(h->owner)) {
                gone = true; // its object was destroyed
                continue;
            }
            h->fn(args...);
        }
        if (gone)
            std::erase_if(mHandlers, [](const std::shared_ptr<Handler>& h) {
                return !h->owner.isNull() && !handles::resolve(h->owner);
            });
    }

  private:
    struct Key {
        const void* object = nullptr;
        unsigned char method[sizeof(void(Event::*)())] = {};
        bool operator==(const Key& o) const {
            return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
        }
    };
    struct Handler {
        Key key;
        Fn fn;
        HandleId owner; // null: held by address
        bool alive = true;
    };

    template <typename T, typename M> static Key keyOf(T* object, M method) {
        Key k;
        k.object = object;
        static_assert(sizeof(M) <= sizeof(k.method));
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }
    void push(const Key& key, HandleId owner, Fn fn) {
        auto h = std::make_shared<Handler>();
        h->key = key;
        h->fn = std::move(fn);
        h->owner = owner;
        mHandlers.push_back(std::move(h));
    }
    // Removes the most recently added handler with this identity, as delegate removal does.
    void removeKey(const Key& key) {
        for (auto it = mHandlers.rbegin(); it != mHandlers.rend(); ++it)
            if ((*it)->key == key) {
                (*it)->alive = false;
                mHandlers.erase(std::next(it).base());
                return;
            }
    }

    std::vector<std::shared_ptr<Handler>> mHandlers;
};

} // namespace engine
