// Recording what drives a run of the program, and playing it back exactly.
//
// Sections: frames · tapes · recording files · packing helpers · state hash · recorder and
// player.
//
// Model. With a fixed physics step and a seeded random stream, a run is decided by where it
// starts (the program's business: what it loaded, the store, the world's time and random
// state) and by what reaches it in each frame that steps the world:
//   - the real seconds the frame steps (Application::onBeforeStep),
//   - the input state at that moment (keys, pad, scripted holds, tilt, pointers),
//   - the pointer events routed to the UI since the previous step (window clicks, taps of
//     a script), each with the screen size it was routed at.
// A Tape holds that per frame, as changes from the frame before, so frames where nothing
// changes cost nothing; a recording file adds the program's own description of the start
// and of the outcome, compressed with a checksum. Playing a tape gives the world the same
// seconds, input and UI events in the same frames; the program checks the outcome.
//
// A driver that runs again on playback (the game's autopilot, which is deterministic code)
// owns part of the input: the scripted axes, the scripted nitro and the held, pressed and
// released flags of the driving actions (throttle, brake, left, right, nitro). With
// `driverOwned` the recorder leaves those out and the player leaves them as the driver sets
// them; everything else plays back as recorded.
//
// Main thread only. Errors in files come back as one line naming the file and the fault.
#pragma once

#include <engine/app/app.h>
#include <engine/input/input.h>
#include <engine/math/math.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {
class UiSystem;
}

namespace engine::replay {

// ---------------------------------------------------------------------------------------
// Frames

// A pointer event routed to the UI, with the screen size (pixels) it was routed at and
// whether the UI had been laid out anew since the event before (a script's tap lays out
// before its press; a window's events of one frame share the layout of the frame drawn).
struct UiEvent {
    input::PointerEvent event;
    Vec2 screen;
    bool layout = true;
    bool operator==(const UiEvent&) const = default;
};

// What reaches the world in one frame that steps it.
struct Frame {
    float dt = 0; // real seconds given to World::step
    input::InputState::Snapshot input;
    std::vector<UiEvent> ui; // routed before the step, in order
    bool operator==(const Frame&) const = default;
};

// Clears the parts of `input` a replayed driver owns (see the top).
void clearDriverOwned(input::InputState::Snapshot& input);
// Copies those parts from `live` into `recorded`.
void keepDriverOwned(const input::InputState::Snapshot& live, input::InputState::Snapshot& recorded);

// ---------------------------------------------------------------------------------------
// Tapes: frames as changes from the frame before.
//
// Encoding: a list of entries `repeat (varint) · mask (byte) · changed channels`, each entry
// meaning `repeat` frames equal to the one before, then one frame that differs in the
// channels of `mask` (dt, digital input, analogue input, pointers, UI events); a last entry
// with mask 0 ends the tape after its repeats.

class TapeWriter {
  public:
    void add(const Frame& frame);
    size_t frames() const { return mFrames; }
    // The encoded tape (the writer can go on adding after it).
    std::string finish() const;

  private:
    std::string mBytes;
    std::vector<std::string> mLast; // the previous frame's channels
    uint64_t mRepeat = 0;
    size_t mFrames = 0;
};

class TapeReader {
  public:
    // Checks the whole tape; false with an error (the reader is then empty).
    bool open(std::string bytes, std::string& error);
    size_t frames() const { return mTotal; }
    size_t played() const { return mPlayed; }
    bool done() const { return mPlayed >= mTotal; }
    // The next frame; false once done.
    bool next(Frame& out);

  private:
    bool readEntry(std::string& error);
    std::string mBytes;
    size_t mPos = 0;
    std::vector<std::string> mChannels; // the entry's changed channels
    uint64_t mRepeat = 0;               // frames left equal to the current one
    uint8_t mMask = 0;                  // channels the entry changes after its repeats
    bool mNeedEntry = false;
    size_t mTotal = 0, mPlayed = 0;
    Frame mCurrent;
};

// Decodes a whole tape (tests, tools).
bool decodeTape(std::string bytes, std::vector<Frame>& out, std::string& error);

// ---------------------------------------------------------------------------------------
// Recording files: `meta` and `result` are the program's own texts (JSON for the game), the
// tape is what TapeWriter::finish() gave. On disk: a 16-byte magic line, the format number,
// and the three parts compressed (zlib) with their CRC-32. Files over kMaxFileBytes, or
// whose parts would unpack past kMaxDataBytes, are refused.

struct Recording {
    std::string meta;
    std::string tape;
    std::string result;
};

inline constexpr uint32_t kFormat = 1;
inline constexpr uintmax_t kMaxFileBytes = 64u << 20;
inline constexpr size_t kMaxDataBytes = 256u << 20;

// Written to a temporary file beside `path` and renamed over it; the folder is created.
bool writeRecording(const std::filesystem::path& path, const Recording& recording, std::string& error);
bool readRecording(const std::filesystem::path& path, Recording& out, std::string& error);
// The same to and from memory.
std::string packRecording(const Recording& recording);
bool unpackRecording(std::string_view bytes, Recording& out, std::string& error);

// ---------------------------------------------------------------------------------------
// Packing helpers (ghost runs and other small binary texts kept in the store)

// zlib's deflate at its best compression.
std::string deflateBytes(std::string_view bytes);
// Its inverse; false for bytes that are not zlib data or unpack past `maxBytes`.
bool inflateBytes(std::string_view packed, size_t maxBytes, std::string& out);
// Standard base64 with padding; fromBase64 refuses any other character or length.
std::string toBase64(std::string_view bytes);
bool fromBase64(std::string_view text, std::string& out);

// ---------------------------------------------------------------------------------------
// State hash: 64-bit FNV-1a over exact bit patterns (floats by their bits, so -0 and 0
// differ): two runs hash alike only when they ended in the same state to the bit.

class StateHash {
  public:
    void add(const void* data, size_t bytes);
    void add(float v);
    void add(double v);
    void add(int64_t v);
    void add(uint64_t v);
    void add(bool v) { add(int64_t(v)); }
    void add(int v) { add(int64_t(v)); }
    void add(Vec3 v);
    void add(Quat q);
    void add(std::string_view text);
    uint64_t value() const { return mValue; }
    // 16 lower-case hex digits.
    std::string hex() const;

  private:
    uint64_t mValue = 1469598103934665603ull;
};

// Every object of the active scene (not those that survive scene loads) in tree order:
// name, active flag, world position and rotation. `skip` leaves an object and its subtree
// out (things that only show, such as a ghost car).
void hashScene(World& world, StateHash& hash, const std::function<bool(const GameObject&)>& skip = {});

// ---------------------------------------------------------------------------------------
// Recorder and player. Both hook into the application when made (they must outlive its
// frames) and into the UI once it exists (attachUi).

class TapeRecorder {
  public:
    explicit TapeRecorder(Application& app);
    ~TapeRecorder();
    TapeRecorder(const TapeRecorder&) = delete;
    TapeRecorder& operator=(const TapeRecorder&) = delete;

    // Sees the pointer events routed to `ui` (detached again by the destructor).
    void attachUi(ui::UiSystem& ui);
    // A fresh tape from the next frame that steps.
    void start(bool driverOwned);
    // The tape so far (recording goes on).
    std::string tape() const { return mWriter.finish(); }
    size_t frames() const { return mWriter.frames(); }
    void stop() { mOn = false; }
    bool recording() const { return mOn; }

  private:
    void beforeStep(float dt);
    Application& mApp;
    ui::UiSystem* mUi = nullptr;
    TapeWriter mWriter;
    std::vector<UiEvent> mPendingUi; // routed since the last step
    uint64_t mLastLayout = ~uint64_t(0);
    bool mOn = false;
    bool mDriverOwned = false;
};

class TapePlayer {
  public:
    TapePlayer(Application& app, TapeReader tape, bool driverOwned);
    TapePlayer(const TapePlayer&) = delete;
    TapePlayer& operator=(const TapePlayer&) = delete;

    // Routes the recorded UI events to `ui` (laid out at the recorded screen size).
    void attachUi(ui::UiSystem& ui) { mUi = &ui; }
    // Every frame played (true after the last recorded frame has stepped).
    bool done() const { return mTape.done(); }
    size_t played() const { return mTape.played(); }
    size_t frames() const { return mTape.frames(); }
    // Frames that wanted to step after the tape ended (the program should have stopped).
    size_t overrun() const { return mOverrun; }

  private:
    void beforeStep(float& dt);
    Application& mApp;
    ui::UiSystem* mUi = nullptr;
    TapeReader mTape;
    bool mDriverOwned = false;
    size_t mOverrun = 0;
};

} // namespace engine::replay
