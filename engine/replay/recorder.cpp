// The tape recorder and player: what they take from and give to each frame.
#include <engine/input/global.h>
#include <engine/replay/replay.h>
#include <engine/ui/ui.h>

namespace engine::replay {

// ---------------------------------------------------------------------------------------
// Recorder

TapeRecorder::TapeRecorder(Application& app) : mApp(app) {
    app.onBeforeStep([this](Application&, float& dt) { beforeStep(dt); });
}

TapeRecorder::~TapeRecorder() {
    if (mUi) mUi->setPointerObserver(nullptr);
}

void TapeRecorder::attachUi(ui::UiSystem& ui) {
    mUi = &ui;
    ui.setPointerObserver([this](const input::PointerEvent& e, Vec2 screen) {
        // What the world routes while it steps (a focus ring pressing a button) happens again
        // on playback by itself; only what came from outside the step is the run's input.
        if (!mOn || mApp.stepping()) return;
        bool fresh = mUi->layoutCount() != mLastLayout;
        mLastLayout = mUi->layoutCount();
        mPendingUi.push_back({e, screen, fresh});
    });
}

void TapeRecorder::start(bool driverOwned) {
    mWriter = TapeWriter();
    mPendingUi.clear();
    mLastLayout = ~uint64_t(0);
    mDriverOwned = driverOwned;
    mOn = true;
}

void TapeRecorder::beforeStep(float dt) {
    if (!mOn) return;
    Frame f;
    f.dt = dt;
    f.input = input::global().snapshot();
    if (mDriverOwned) clearDriverOwned(f.input);
    f.ui.swap(mPendingUi);
    mWriter.add(f);
}

// ---------------------------------------------------------------------------------------
// Player

TapePlayer::TapePlayer(Application& app, TapeReader tape, bool driverOwned)
    : mApp(app), mTape(std::move(tape)), mDriverOwned(driverOwned) {
    app.onBeforeStep([this](Application&, float& dt) { beforeStep(dt); });
}

void TapePlayer::beforeStep(float& dt) {
    Frame f;
    if (!mTape.next(f)) {
        ++mOverrun;
        return;
    }
    dt = f.dt;
    input::InputState& in = input::global();
    if (mDriverOwned) keepDriverOwned(in.snapshot(), f.input);
    in.restore(f.input);
    if (!mUi || f.ui.empty()) return;
    const Vec2 window{mUi->screenWidth(), mUi->screenHeight()};
    Vec2 current = window;
    bool laidOut = false;
    for (const UiEvent& u : f.ui) {
        if (u.screen != current) {
            mUi->setScreenSize(u.screen.x, u.screen.y);
            current = u.screen;
            laidOut = false;
        }
        if (u.layout || !laidOut) {
            mUi->layout();
            laidOut = true;
        }
        mUi->handle(u.event);
    }
    // The window draws at its own size (a windowed replay may be sized otherwise).
    if (current != window) mUi->setScreenSize(window.x, window.y);
}

} // namespace engine::replay
