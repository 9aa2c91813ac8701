// Multicast events: handlers are added and removed by identity and raised in
// subscription order. Raising iterates over a snapshot, so a handler may add or
// remove handlers (itself included) while the event is being raised: added handlers
// run from the next raise on; removed ones are skipped if they have not run yet.
//
//   Event<int> changed;
//   changed.add(this, &Screens::setScreen);   // member handler, identity = (object, method)
//   changed.remove(this, &Screens::setScreen);
//   changed.raise(2);
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <typename... Args> class Event {
  public:
    using Fn = std::function<void(Args...)>;

    // Adds a member handler; adding the same (object, method) twice adds it twice,
    // as a multicast delegate does.
    template <typename T> void add(T* object, void (T::*method)(Args...)) {
        Key key = keyOf(object, method);
        push(key, [object, method](Args... a) { (object->*method)(a...); });
    }
    template <typename T> void remove(T* object, void (T::*method)(Args...)) {
        removeKey(keyOf(object, method));
    }
    // Adds a free handler; `owner` is the identity used to remove it.
    void add(const void* owner, Fn fn) { push(Key{owner, {}}, std::move(fn)); }
    void remove(const void* owner) { removeKey(Key{owner, {}}); }

    bool empty() const { return mHandlers.empty(); }
    size_t size() const { return mHandlers.size(); }
    void clear() { mHandlers.clear(); }

    void raise(Args... args) {
        if (mHandlers.empty()) return;
        auto snapshot = mHandlers; // shared_ptrs: cheap, and removal marks entries dead
        for (auto& h : snapshot)
            if (h->alive) h->fn(args...);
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
        bool alive = true;
    };

    template <typename T, typename M> static Key keyOf(T* object, M method) {
        Key k;
        k.object = object;
        static_assert(sizeof(M) <= sizeof(k.method));
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }
    void push(const Key& key, Fn fn) {
        auto h = std::make_shared<Handler>();
        h->key = key;
        h->fn = std::move(fn);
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
