// Tapes and recording files: what goes in comes back to the bit, idle frames cost nothing,
// and damaged bytes are refused with a reason instead of playing something else.
#include <engine/replay/replay.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace engine;
using namespace engine::replay;

namespace {

Frame frameWith(float dt) {
    Frame f;
    f.dt = dt;
    return f;
}

// A run's worth of frames touching every channel: clock ticks and 1/60 s, keys and pad
// buttons with their edges, analogue values (a -0 too), pointers and routed UI events.
std::vector<Frame> sampleRun() {
    // One frame object is changed step by step and copied into the run at each push_back, so a
    // field set here stays set in the later frames until a line resets it. The Up key, for
    // example, is down from frame 30 to the last of the 43.
    std::vector<Frame> run;
    Frame f = frameWith(1.0f / 60.0f);
    for (int i = 0; i < 30; ++i)
        run.push_back(f); // idle
    f.input.keys[size_t(input::Key::Up)] = true;
    // The press edge lasts a single frame: pressed is cleared right after the push, while held
    // stays true for the rest of the run.
    f.input.held[size_t(input::Action::Throttle)] = f.input.pressed[size_t(input::Action::Throttle)] = true;
    run.push_back(f);
    f.input.pressed.fill(false);
    for (int i = 0; i < 5; ++i)
        run.push_back(f);
    // Two frame times made of whole ticks, 17 and then 16, break up the 1/60 s before them and the
    // 0.1 s and 0 after, so the tape has to switch between kinds of frame time in mid-run.
    f.dt = float(17 * Application::kFrameTick);
    // -0.0f == 0.0f holds for floats, so a lost sign would slip past a plain comparison; the
    // round-trip test looks at it with sameBits.
    f.input.axes[size_t(input::GamepadAxis::LeftX)] = -0.0f;
    f.input.axes[size_t(input::GamepadAxis::TriggerRight)] = 0.73f;
    f.input.scriptAxes[0] = -1;
    f.input.tilt = 0.25f;
    f.input.buttons[size_t(input::GamepadButton::A)] = true;
    run.push_back(f);
    f.dt = float(16 * Application::kFrameTick);
    input::PointerEvent down{input::PointerPhase::Down, 3, {640.5f, 12}, true};
    input::PointerEvent up{input::PointerPhase::Up, 3, {641, 12.25f}, true};
    f.input.pointerEvents = {down, up};
    f.input.taps = {{3, {641, 12.25f}}};
    f.input.pointers = {{1, {10, 20}, {9, 19}, false}};
    f.ui = {{down, {1920, 1080}, true}, {up, {1920, 1080}, false}};
    run.push_back(f);
    // Events, taps and UI entries belong to the one frame they happened in. The pointers list is
    // left filled on purpose of the state it holds: a pointer that is down stays in the following
    // frames.
    f.input.pointerEvents.clear();
    f.input.taps.clear();
    f.ui.clear();
    f.dt = 0.1f;
    run.push_back(f);
    f.dt = 0;
    run.push_back(f);
    // The run ends on frames equal to the one before, so a writer that folds repeats has to write
    // out the last stretch when it finishes.
    for (int i = 0; i < 3; ++i)
        run.push_back(f);
    return run;
}

// Each call uses a writer of its own, so the result is one whole tape, and an empty list gives a
// valid tape of no frames.
std::string encode(const std::vector<Frame>& frames) {
    TapeWriter w;
    for (const Frame& f : frames)
        w.add(f);
    return w.finish();
}

// The sign is compared first because == takes 0 and -0 for equal. NaN is unequal even to itself,
// so two NaNs of the same sign are let through as the same.
bool sameBits(float a, float b) {
    return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

} // namespace

TEST(Tape, GivesBackEveryFrameToTheBit) {
    std::vector<Frame> run = sampleRun();
    std::vector<Frame> back;
    std::string error;
    ASSERT_TRUE(decodeTape(encode(run), back, error)) << error;
    // The loop below indexes both lists by the length of the run, so a wrong count has to end the
    // test here.
    ASSERT_EQ(back.size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i], run[i]);
        EXPECT_TRUE(sameBits(back[i].dt, run[i].dt));
        EXPECT_TRUE(sameBits(back[i].input.axes[0], run[i].input.axes[0])); // -0 stays -0
    }
    // The reader counts the frames before they are read, and stops after the last.
    TapeReader reader;
    ASSERT_TRUE(reader.open(encode(run), error)) << error;
    EXPECT_EQ(reader.frames(), run.size());
    Frame f;
    for (size_t i = 0; i < run.size(); ++i)
        ASSERT_TRUE(reader.next(f));
    EXPECT_TRUE(reader.done());
    EXPECT_FALSE(reader.next(f));
}

TEST(Tape, IdleFramesAndEmptyTapesCostAlmostNothing) {
    EXPECT_LE(encode({}).size(), 2u);
    std::vector<Frame> idle(100000, frameWith(1.0f / 60.0f));
    std::string bytes = encode(idle);
    // 16 bytes are 128 bits for 100000 frames, which leaves no room for even one bit a frame:
    // equal frames have to be stored as a count.
    EXPECT_LE(bytes.size(), 16u);
    std::vector<Frame> back;
    std::string error;
    // Decoding proves that the small size does not come from dropped frames.
    ASSERT_TRUE(decodeTape(bytes, back, error)) << error;
    EXPECT_EQ(back.size(), idle.size());
}

TEST(Tape, DamagedBytesAreRefusedWithAReason) {
    const std::string good = encode(sampleRun());
    std::vector<Frame> out;
    std::string error;
    // Every cut of the tape short of its end fails (none reads as a shorter run).
    for (size_t n = 0; n < good.size(); ++n) {
        // The string is reused, so it is emptied first; otherwise the reason given for an earlier
        // cut would satisfy the check for this one.
        error.clear();
        EXPECT_FALSE(decodeTape(good.substr(0, n), out, error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
    }
    // The hand-made bytes contain zeros, so their lengths are passed explicitly: without them the
    // string would end at the first zero and only the good tape would be left. The good tape
    // follows each bad start, so the refusal cannot come from running out of bytes.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"bytes after the end", good + "x"},
        {"an unknown channel", std::string("\x00\x80", 2) + good},
        {"a frame time that is neither", std::string("\x00\x01\x02\x07\x00", 5) + good},
        {"a list too long", std::string("\x00\x08\x05\xff\xff\x03\x00\x00", 8) + good},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(decodeTape(c.bytes, out, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(Tape, ADriverThatDrivesAgainKeepsItsOwnInput) {
    // The two snapshots disagree on the script axes and on the driving actions, so every value
    // checked below shows which side it came from.
    input::InputState::Snapshot live, recorded;
    live.scriptAxes = {0.5f, 1, 0};
    live.scripted[size_t(input::Action::Nitro)] = true;
    live.held[size_t(input::Action::Nitro)] = live.pressed[size_t(input::Action::Right)] = true;
    recorded.keys[size_t(input::Key::Escape)] = true;
    recorded.held[size_t(input::Action::Back)] = true;
    recorded.scriptAxes = {-1, 0, 1};
    recorded.held[size_t(input::Action::Brake)] = true;

    input::InputState::Snapshot taped = recorded;
    clearDriverOwned(taped);
    EXPECT_EQ(taped.scriptAxes, (std::array<float, 3>{0, 0, 0}));
    EXPECT_FALSE(taped.held[size_t(input::Action::Brake)]);
    EXPECT_TRUE(taped.held[size_t(input::Action::Back)]); // the pause is the player's

    // The taped axes went from {-1, 0, 1} to zeros above and now become the live {0.5, 1, 0}. What
    // the driver does not own, the Escape key and Back, has to come through both steps from the
    // recording.
    keepDriverOwned(live, taped);
    EXPECT_EQ(taped.scriptAxes, live.scriptAxes);
    EXPECT_TRUE(taped.scripted[size_t(input::Action::Nitro)]);
    EXPECT_TRUE(taped.held[size_t(input::Action::Nitro)]);
    EXPECT_TRUE(taped.pressed[size_t(input::Action::Right)]);
    EXPECT_TRUE(taped.keys[size_t(input::Key::Escape)]);
    EXPECT_TRUE(taped.held[size_t(input::Action::Back)]);
}

TEST(RecordingFile, PacksAndUnpacksItsThreeParts) {
    Recording r{R"({"level": 3})", encode(sampleRun()), R"({"end": "won"})"};
    Recording back;
    std::string error;
    ASSERT_TRUE(unpackRecording(packRecording(r), back, error)) << error;
    EXPECT_EQ(back.meta, r.meta);
    EXPECT_EQ(back.tape, r.tape);
    EXPECT_EQ(back.result, r.result);

    auto dir = std::filesystem::path(testing::TempDir()) / "replay_file_test";
    // An assertion that fails further down returns before the clean-up at the end, so a folder
    // left by such a run is removed first. It also means that writeRecording has to create both
    // missing folder levels.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(writeRecording(dir / "sub" / "a.replay", r, error)) << error;
    ASSERT_TRUE(readRecording(dir / "sub" / "a.replay", back, error)) << error;
    EXPECT_EQ(back.tape, r.tape);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1); // no temporary left
    std::filesystem::remove_all(dir);
}

TEST(RecordingFile, RefusesWhatIsNotAGoodRecording) {
    const std::string good = packRecording({"{}", encode(sampleRun()), "{}"});
    // Changes one byte of a copy and keeps the length, so the size checks still see a whole file.
    // The offsets used below depend on the packed layout: 16 holds the format number, 23 belongs
    // to a size and 40 lies in the data. They have to move with the layout.
    auto withByte = [&](size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    // A case passes only if the message contains its text, so being refused for some other reason
    // counts as a failure. The flipped byte uses an exclusive or, which changes it whatever its
    // value was.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"another file", "PNG and more bytes than a header", "not a replay"},
        {"cut in the header", good.substr(0, 20), "cut short"},
        {"cut in the data", good.substr(0, good.size() - 9), "cut short"},
        {"a longer file", good + "!", "bytes after its end"},
        {"another format", withByte(16, 9), "format 9"},
        {"a flipped data byte", withByte(40, char(good[40] ^ 0x20)), "checksum"},
        {"a size past the limit", withByte(23, 0x7f), "would unpack"},
    };
    for (const Case& c : cases) {
        Recording out;
        std::string error;
        EXPECT_FALSE(unpackRecording(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    Recording out;
    std::string error;
    EXPECT_FALSE(readRecording(std::filesystem::path(testing::TempDir()) / "no-such.replay", out, error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    // The folder exists, so it has to get a different message from the missing file above.
    EXPECT_FALSE(readRecording(testing::TempDir(), out, error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

TEST(StateHash, TellsBitPatternsApart) {
    // A new hash for every value, so that nothing added earlier affects the comparison.
    auto hashOf = [](float v) {
        StateHash h;
        h.add(v);
        return h.value();
    };
    EXPECT_EQ(hashOf(1.5f), hashOf(1.5f));
    EXPECT_NE(hashOf(0.0f), hashOf(-0.0f));
    // nextafter gives the closest float above 1, the smallest change that a state can show.
    EXPECT_NE(hashOf(1.0f), hashOf(std::nextafter(1.0f, 2.0f)));
    StateHash a, b;
    a.add(std::string_view("ab"));
    a.add(std::string_view("c"));
    b.add(std::string_view("a"));
    b.add(std::string_view("bc"));
    EXPECT_NE(a.value(), b.value()); // texts are told apart by their lengths too
    EXPECT_EQ(a.hex().size(), 16u);
}
