// The engine context: the per-run services (the store behind prefs(), the input state, the
// scenario hooks, the sound device, analytics, the ad network, the game clock's offset...)
// live in one object owned by whoever runs the engine: the program's run, or a test.
//
//   engine::Context context;                  // becomes the current one
//   engine::prefs().setInt("Gold", 100);      // reaches the store of `context`
//   ...                                       // ~Context: its services go, newest first
//
// Modules keep their accessors (prefs(), input::global(), qa::hooks()...); each reaches its
// state through Context::current().get<State>(), created with its default constructor on
// first use. A lower module never needs to know the types a higher one keeps here.
//
// Lifetime: a context is current from its construction until its destruction (contexts nest:
// the one made last is current, and the one before it is current again after). Services are
// destroyed in the reverse order of their creation, before the context stops being current,
// so a service's destructor may still reach the services made before it. Without any context
// of its own the process uses a root one that is never torn down (start-up code before the
// run, tools, a unit test that sets up nothing). Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class Context {
  public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The innermost live context (the root one when none was made).
    static Context& current();

    // This context's `T`, default-constructed on first use.
    template <class T> T& get() {
        size_t slot = slotOf<T>();
        if (slot >= mSlots.size()) mSlots.resize(slot + 1);
        if (!mSlots[slot]) {
            mSlots[slot] = std::make_shared<T>();
            mOrder.push_back(slot);
        }
        return *static_cast<T*>(mSlots[slot].get());
    }
    // The context that was current when this one was made (nullptr for the root one).
    Context* outer() const { return mPrevious; }

    // This context's `T`, or nullptr when nothing has used it yet.
    template <class T> T* find() const {
        size_t slot = slotOf<T>();
        return slot < mSlots.size() ? static_cast<T*>(mSlots[slot].get()) : nullptr;
    }

  private:
    struct RootTag {};
    explicit Context(RootTag);
    static size_t nextSlot();
    template <class T> static size_t slotOf() {
        static const size_t slot = nextSlot();
        return slot;
    }

    std::vector<std::shared_ptr<void>> mSlots; // by slot number; shared_ptr<void> keeps the deleter
    std::vector<size_t> mOrder;                // slots in the order they were filled
    Context* mPrevious = nullptr;
};

} // namespace engine
