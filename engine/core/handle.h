// Generation-checked handles: the way anything that can be destroyed is referred to
// across frames. A handle with generation 0 is null; a handle whose object has been
// destroyed resolves to nothing, so "a destroyed object tests as empty" everywhere.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

struct HandleId {
    uint32_t index = 0;
    uint32_t generation = 0; // 0 means null
    constexpr bool isNull() const { return generation == 0; }
    constexpr bool operator==(const HandleId&) const = default;
};

// Base of everything reachable through a HandleId (scene objects and components).
// The handle is allocated at construction and released when the object is destroyed
// (which may be before its memory is freed: destruction is deferred to the end of a frame).
class HandleOwner {
  public:
    HandleOwner();
    virtual ~HandleOwner();
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;

    HandleId handle() const { return mHandle; }
    // True once released: handles to this object no longer resolve.
    bool isReleased() const { return mHandle.isNull(); }

  protected:
    // Makes every existing handle to this object resolve to nothing. Idempotent.
    void releaseHandle();

  private:
    HandleId mHandle;
};

// The process-wide table behind HandleId. Main thread only.
namespace handles {
HandleOwner* resolve(HandleId id);
// Number of live handles (diagnostics and tests).
size_t liveCount();
} // namespace handles

} // namespace engine

template <> struct std::hash<engine::HandleId> {
    size_t operator()(const engine::HandleId& h) const noexcept {
        uint64_t v = (uint64_t(h.index) << 32) ^ uint64_t(h.generation);
        if constexpr (sizeof(size_t) < sizeof(uint64_t)) v ^= v >> 32; // 32-bit size_t (the web build)
        return size_t(v);
    }
};
