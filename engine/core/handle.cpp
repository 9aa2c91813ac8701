/*
 * Maps index and generation pairs to live objects through one shared slot table. Construction
 * takes a freed slot or a new one, release clears it and raises its generation, and resolve
 * returns the owner only while both generations agree.
 */
#include <engine/core/handle.h>

#include <vector>

namespace engine {
namespace {

struct Slot {
    HandleOwner* owner = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots{Slot{}}; // slot 0 is never used, so index 0 stays null-ish
    std::vector<uint32_t> freeList;
    size_t live = 0;
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

HandleOwner::HandleOwner() {
    Table& t = table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].owner = this;
    mHandle = {index, t.slots[index].generation};
    ++t.live;
}

HandleOwner::~HandleOwner() {
    releaseHandle();
}

void HandleOwner::releaseHandle() {
    if (mHandle.isNull()) return;
    Table& t = table();
    Slot& s = t.slots[mHandle.index];
    s.owner = nullptr;
    // Raising the generation makes old handles stale: after {1, 1} is released, slot 1 goes out
    // again as {1, 2}, and resolve refuses {1, 1}.
    if (++s.generation == 0) s.generation = 1; // never hand out generation 0
    t.freeList.push_back(mHandle.index);
    --t.live;
    // A null handle makes a second release, such as the destructor's, return early.
    mHandle = {};
}

namespace handles {

HandleOwner* resolve(HandleId id) {
    if (id.isNull()) return nullptr;
    Table& t = table();
    if (id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.owner : nullptr;
}

size_t liveCount() {
    return table().live;
}

} // namespace handles
} // namespace engine
