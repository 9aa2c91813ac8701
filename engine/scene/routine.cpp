/*
 * Drives coroutines in slices: the scheduler resumes a frame, an awaiter inside it records what
 * must happen before the next resume, and the tick functions test those records. Both sides meet
 * in a RoutineEntry, reached from the frame through its promise and from the scheduler through an
 * id. Stopping or finishing just marks an entry; collect() later drops it and destroys its frame.
 * While a resume is on the stack collect() does nothing, so entry references stay valid through
 * nested calls.
 */
#include <engine/core/log.h>
#include <engine/scene/routine.h>
#include <engine/scene/time.h>

#include <algorithm>

namespace engine {
namespace {
// Slack for summed frame times that land just short of a deadline: with wakeTime 2.0 and a clock
// at 1.9999995, the sum 2.0000005 passes and no extra frame is lost.
constexpr double kTimeEpsilon = 1e-6;
}

// ---------------------------------------------------------------- Routine

std::suspend_always Routine::promise_type::final_suspend() noexcept {
    // Suspending here keeps the frame alive after the body ends, which resume() needs in order to
    // call done() on it.
    return {};
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight to learn its type. Once it is logged the coroutine
        // reaches its final suspend, so a waiting parent continues as after a normal end.
        throw;
    } catch (const std::exception& e) {
        log::error("routine ended by an error: {}", e.what());
    } catch (...) {
        log::error("routine ended by an unknown error");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (mHandle) mHandle.destroy();
        mHandle = o.mHandle;
        o.mHandle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (mHandle) mHandle.destroy();
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    RoutineEntry* pe = parent.promise().entry;
    Scheduler* s = pe->scheduler;
    Handle ch = child;
    child = {};
    if (!ch) return false;
    childId = s->adopt(pe->owner, ch, pe->id);
    // The link must be set before the child first runs: finish() looks for a parent waiting on
    // exactly this id, and the child may finish inside the resume below.
    pe->wait = WaitKind::Child;
    pe->child = childId;
    RoutineEntry* ce = s->find(childId);
    s->resume(*ce);
    if (ce->done) {
        pe->wait = WaitKind::None;
        pe->child = 0;
        return false; // finished at once: the parent goes on without suspending
    }
    return true;
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = h.promise().entry;
    const Time& t = e->scheduler->mTime;
    e->wait = kind;
    switch (kind) {
    case WaitKind::ScaledSeconds:
        e->wakeTime = t.time() + amount;
        // Stamping the current frame makes even a zero-second wait last until a later frame,
        // because tickFrame() wants frameCount above wakeFrame.
        e->wakeFrame = t.frameCount();
        break;
    case WaitKind::RealSeconds:
        e->wakeTime = t.unscaledTime() + amount;
        e->wakeFrame = t.frameCount();
        break;
    case WaitKind::Frame:
        e->wakeFrame = t.frameCount() + 1;
        break;
    case WaitKind::FixedStep:
        e->wakeFrame = e->scheduler->mFixedTicks + 1;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- Scheduler

Scheduler::~Scheduler() {
    for (auto& e : mEntries)
        if (e->frame) e->frame.destroy();
}

uint64_t Scheduler::adopt(HandleId owner, Routine::Handle frame, uint64_t parent) {
    auto e = std::make_unique<RoutineEntry>();
    e->scheduler = this;
    e->id = mNextId++;
    e->owner = owner;
    e->frame = frame;
    e->parent = parent;
    // Awaiters find their entry through this pointer, so it must be set before the first resume.
    // The entry is heap-allocated and keeps its address when mEntries grows.
    frame.promise().entry = e.get();
    uint64_t id = e->id;
    mEntries.push_back(std::move(e));
    return id;
}

uint64_t Scheduler::start(const HandleOwner* owner, Routine routine) {
    if (!routine.valid()) return 0;
    uint64_t id = adopt(owner ? owner->handle() : HandleId{}, routine.release(), 0);
    RoutineEntry* e = find(id);
    resume(*e);
    bool done = e->done;
    collect();
    return done ? 0 : id;
}

RoutineEntry* Scheduler::find(uint64_t id) {
    for (auto& e : mEntries)
        if (e->id == id) return e.get();
    return nullptr;
}

bool Scheduler::isRunning(uint64_t id) const {
    for (auto& e : mEntries)
        if (e->id == id) return !e->done && !e->cancelled;
    return false;
}

void Scheduler::resume(RoutineEntry& e) {
    e.wait = WaitKind::None;
    e.running = true;
    ++mDepth;
    e.frame.resume();
    --mDepth;
    e.running = false;
    if (e.frame.done()) finish(e);
}

void Scheduler::finish(RoutineEntry& e) {
    e.done = true;
    mNeedsCollect = true;
    if (!e.parent) return;
    RoutineEntry* p = find(e.parent);
    if (!p || p->cancelled || p->done || p->wait != WaitKind::Child || p->child != e.id) return;
    p->wait = WaitKind::None;
    p->child = 0;
    // A parent still inside its await (the child ended during its first segment) goes on by itself.
    if (!p->running) resume(*p);
}

void Scheduler::cancel(RoutineEntry& e) {
    if (e.cancelled || e.done) return;
    e.cancelled = true;
    mNeedsCollect = true;
    if (e.child)
        if (RoutineEntry* c = find(e.child)) cancel(*c);
}

void Scheduler::stop(uint64_t id) {
    if (RoutineEntry* e = find(id)) cancel(*e);
    collect();
}

void Scheduler::stopAll(const HandleOwner* owner) {
    if (!owner || mEntries.empty()) return;
    HandleId h = owner->handle();
    for (auto& e : mEntries)
        if (e->owner == h) cancel(*e);
    collect();
}

void Scheduler::collect() {
    if (mDepth > 0 || !mNeedsCollect) return;
    mNeedsCollect = false;
    std::vector<Routine::Handle> dead;
    std::erase_if(mEntries, [&](const std::unique_ptr<RoutineEntry>& e) {
        if (!e->done && !e->cancelled) return false;
        if (e->running) return false;
        dead.push_back(e->frame);
        return true;
    });
    // Destroying a frame runs destructors of its locals, which may stop other routines:
    // the entries are already out of the list.
    ++mDepth;
    // The raised depth makes a stop() called from one of these destructors mark its target and
    // return; mNeedsCollect is then set again for a later collect().
    for (auto h : dead)
        h.destroy();
    --mDepth;
}

void Scheduler::tickFrame() {
    // Resumed routines can append entries. The fixed count leaves those for the next tick, and
    // indexing survives a reallocation that would break an iterator.
    const size_t n = mEntries.size();
    for (size_t i = 0; i < n && i < mEntries.size(); ++i) {
        RoutineEntry& e = *mEntries[i];
        if (e.done || e.cancelled || e.running) continue;
        if (!e.owner.isNull()) {
            const HandleOwner* o = handles::resolve(e.owner);
            if (!o || (mOwnerRuns && !mOwnerRuns(*o))) {
                cancel(e);
                continue;
            }
        }
        switch (e.wait) {
        case WaitKind::ScaledSeconds:
            if (mTime.frameCount() > e.wakeFrame && mTime.time() + kTimeEpsilon >= e.wakeTime) resume(e);
            break;
        case WaitKind::RealSeconds:
            if (mTime.frameCount() > e.wakeFrame && mTime.unscaledTime() + kTimeEpsilon >= e.wakeTime)
                resume(e);
            break;
        case WaitKind::Frame:
            if (mTime.frameCount() >= e.wakeFrame) resume(e);
            break;
        // WaitKind::Child lands here: such an entry is resumed by finish(), though the owner check
        // above still applies to it.
        default:
            break;
        }
    }
    collect();
}

void Scheduler::tickFixed() {
    ++mFixedTicks;
    const size_t n = mEntries.size();
    for (size_t i = 0; i < n && i < mEntries.size(); ++i) {
        RoutineEntry& e = *mEntries[i];
        if (e.done || e.cancelled || e.running || e.wait != WaitKind::FixedStep) continue;
        if (mFixedTicks >= e.wakeFrame) resume(e);
    }
    collect();
}

} // namespace engine
