// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Timer::ShowWinTime() {
//       for (int j = 0; j <= totalMinutes; ++j) {
//           co_await seconds(0.05f);          // game time: halted while the time scale is 0
//           ...
//       }
//       co_await realSeconds(2);              // real (unscaled) time
//       co_await nextFrame();                 // one frame
//       co_await nextFixedStep();             // until after the next physics step
//       co_await OtherRoutine();              // runs it as its own routine and waits for it
//   }
//   startRoutine(ShowWinTime());
//
// Rules: routines are member functions of components (or free functions) taking their
// arguments by value: never capturing lambdas, never reference parameters (the frame
// outlives the call). Starting a routine runs it to its first wait. A routine stops when
// its owner's object is deactivated or destroyed, or when stopped; a stopped routine's
// frame is destroyed at the scheduler's safe point, so a routine may deactivate or destroy
// its own object. Waits that end in the same frame resume in start order; routines
// started while the scheduler runs wait for the next tick. An exception escaping a
// routine is logged and ends it.
#pragma once

#include <engine/core/handle.h>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Scheduler;
struct RoutineEntry;

class Routine {
  public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept;
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : mHandle(h) {}
    Routine(Routine&& o) noexcept : mHandle(o.mHandle) { o.mHandle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return bool(mHandle); }
    // Gives the frame away (to the scheduler).
    Handle release() {
        Handle h = mHandle;
        mHandle = {};
        return h;
    }

    // co_await on a routine: start it on the same owner and wait until it finishes.
    struct ChildAwaiter {
        std::coroutine_handle<promise_type> child;
        uint64_t childId = 0;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{release()}; }

  private:
    Handle mHandle;
};

enum class WaitKind { None, ScaledSeconds, RealSeconds, Frame, FixedStep, Child };

struct WaitAwaiter {
    WaitKind kind;
    double amount;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Waits `s` seconds of game time (scaled; halted while the time scale is 0).
inline WaitAwaiter seconds(float s) {
    return {WaitKind::ScaledSeconds, s};
}
// Waits `s` seconds of real time (unscaled).
inline WaitAwaiter realSeconds(float s) {
    return {WaitKind::RealSeconds, s};
}
// Waits until the next frame.
inline WaitAwaiter nextFrame() {
    return {WaitKind::Frame, 0};
}
// Waits until after the next physics step.
inline WaitAwaiter nextFixedStep() {
    return {WaitKind::FixedStep, 0};
}

struct RoutineEntry {
    Scheduler* scheduler = nullptr;
    uint64_t id = 0;
    HandleId owner;
    Routine::Handle frame;
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;
    uint64_t wakeFrame = 0;
    uint64_t parent = 0; // entry waiting for this one
    uint64_t child = 0;  // entry this one waits for
    bool done = false;
    bool cancelled = false;
    bool running = false;
};

class Time;

// Runs the routines of one world. Main thread only.
class Scheduler {
  public:
    // Whether an owner's routines may run this tick (the world: its object is active in
    // the hierarchy); a routine whose owner says no, or is gone, is cancelled.
    using OwnerCheck = bool (*)(const HandleOwner& owner);

    explicit Scheduler(const Time& time, OwnerCheck ownerRuns = nullptr)
        : mTime(time), mOwnerRuns(ownerRuns) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Starts a routine owned by `owner` (may be null for engine-owned routines) and runs
    // it to its first wait. Returns its id (0 if it finished at once or could not start).
    uint64_t start(const HandleOwner* owner, Routine routine);
    void stop(uint64_t id);
    void stopAll(const HandleOwner* owner);
    bool isRunning(uint64_t id) const;

    // Resumes routines whose frame or time wait has ended. Called once per frame.
    void tickFrame();
    // Resumes routines waiting for the physics step. Called after each step.
    void tickFixed();
    size_t count() const { return mEntries.size(); }

  private:
    friend struct WaitAwaiter;
    friend struct Routine::ChildAwaiter;
    friend struct Routine::promise_type;
    uint64_t adopt(HandleId owner, Routine::Handle frame, uint64_t parent);
    void resume(RoutineEntry& e);
    void finish(RoutineEntry& e);
    void cancel(RoutineEntry& e);
    RoutineEntry* find(uint64_t id);
    void collect();

    const Time& mTime;
    OwnerCheck mOwnerRuns;
    std::vector<std::unique_ptr<RoutineEntry>> mEntries;
    uint64_t mNextId = 1;
    int mDepth = 0;           // nesting of resumes; frames are destroyed only at depth 0
    uint64_t mFixedTicks = 0; // physics steps seen
    bool mNeedsCollect = false;
};

} // namespace engine
