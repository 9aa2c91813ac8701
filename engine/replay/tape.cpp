// Tapes: frames encoded as changes from the frame before (the format is at the top of
// replay.h), and the input a replayed driver owns.
#include <engine/replay/bytes.h>
#include <engine/replay/replay.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>

namespace engine::replay {

namespace {

using input::Action;
using input::InputState;

// The order is part of the encoding: a channel's value is its bit in an entry's mask and its index
// in mLast and mChannels, so renumbering changes what existing tapes mean. With five channels,
// masks run from 0 to 31.
enum Channel { kDt = 0, kDigital, kAnalogue, kPointers, kUi, kChannelCount };

// Lists in one frame longer than this mark a damaged tape (a frame has a handful).
constexpr uint64_t kMaxListLength = 4096;

using Bytes = ByteWriter;

// A reader of tapes: the byte reader, and ids (zigzag, within an int).
class Cursor : public ByteReader {
  public:
    using ByteReader::ByteReader;
    // Ids are ints but travel as 64-bit numbers, so a damaged tape can hold one that does not fit.
    // A failed read or range check leaves v alone.
    bool id(int& v) {
        int64_t w;
        if (!zigzag(w) || w < INT32_MIN || w > INT32_MAX) return false;
        v = int(w);
        return true;
    }
};

// ---- channels of a frame, as bytes

constexpr size_t kDigitalBits =
    size_t(input::kKeyCount) + size_t(input::kGamepadButtonCount) + 4 * size_t(input::kActionCount);
// Rounds up to whole bytes: 9 bits take 2 bytes, and so do 16. A new key, button or action shifts
// the bits of the arrays packed after it, so earlier tapes would no longer read the same.
constexpr size_t kDigitalBytes = (kDigitalBits + 7) / 8;

// Bits fill each byte from the lowest up, and `at` runs on across calls, so the arrays are packed
// without gaps: at = 10 is bit 2 of byte 1. Only ones are written, so the string must come in
// already sized and zeroed.
template <size_t N> void putBits(const std::array<bool, N>& a, std::string& bits, size_t& at) {
    for (bool b : a) {
        if (b) bits[at / 8] = char(uint8_t(bits[at / 8]) | (1u << (at % 8)));
        ++at;
    }
}
// Must be called for the same arrays in the same order as putBits. It does no bounds check;
// applyChannel compares the size with kDigitalBytes first.
template <size_t N> void getBits(std::array<bool, N>& a, const std::string& bits, size_t& at) {
    for (bool& b : a) {
        b = (uint8_t(bits[at / 8]) >> (at % 8)) & 1u;
        ++at;
    }
}

void putEvent(Bytes& b, const input::PointerEvent& e) {
    b.u8(uint8_t(e.phase));
    b.zigzag(e.id);
    b.f32(e.position.x);
    b.f32(e.position.y);
    b.u8(e.touch ? 1 : 0);
}
// Reads the fields in the order putEvent writes them. The phase is range-checked before its cast
// to the enum. On failure the event may be partly filled.
bool getEvent(Cursor& c, input::PointerEvent& e) {
    uint8_t phase = 0, touch = 0;
    if (!c.u8(phase) || phase > uint8_t(input::PointerPhase::Cancel) || !c.id(e.id) || !c.f32(e.position.x) ||
        !c.f32(e.position.y) || !c.u8(touch) || touch > 1)
        return false;
    e.phase = input::PointerPhase(phase);
    e.touch = touch != 0;
    return true;
}

// TapeWriter::add compares these bytes with the previous frame's to find changes, so equal frames
// must give equal bytes. applyChannel reads the same fields in the same order; a change to one
// needs its counterpart in the other.
std::string channel(const Frame& f, int which) {
    std::string out;
    Bytes b(out);
    const InputState::Snapshot& s = f.input;
    switch (which) {
    case kDt: {
        // A windowed frame's time is whole clock ticks (Application::kFrameTick): its count
        // is a byte or two; anything else (headless 1/60 s) goes as its bits.
        double ticks = std::round(double(f.dt) / Application::kFrameTick);
        // The tick form is used only if it gives back the very same float, and only below the
        // limit applyChannel accepts. Negative zero passes the comparisons but would lose its sign
        // in the integer count, so it goes as a float; a NaN fails them and does too.
        if (ticks >= 0 && ticks < 1e6 && float(ticks * Application::kFrameTick) == f.dt &&
            !std::signbit(f.dt)) {
            b.u8(0);
            b.varint(uint64_t(ticks));
        } else {
            b.u8(1);
            b.f32(f.dt);
        }
        break;
    }
    case kDigital: {
        // Sized and zeroed up front because putBits sets bits in place, while the byte writer
        // appends.
        out.assign(kDigitalBytes, '\0');
        size_t at = 0;
        putBits(s.keys, out, at);
        putBits(s.buttons, out, at);
        putBits(s.scripted, out, at);
        putBits(s.held, out, at);
        putBits(s.pressed, out, at);
        putBits(s.released, out, at);
        break;
    }
    case kAnalogue:
        for (float v : s.axes)
            b.f32(v);
        for (float v : s.scriptAxes)
            b.f32(v);
        b.f32(s.tilt);
        break;
    case kPointers:
        // Each list is its count and then its items, since the next list starts right behind it.
        // With nothing happening, the channel is five counts of zero.
        b.varint(s.pointerEvents.size());
        for (const input::PointerEvent& e : s.pointerEvents)
            putEvent(b, e);
        b.varint(s.taps.size());
        for (const input::Tap& t : s.taps) {
            b.zigzag(t.id);
            b.f32(t.position.x);
            b.f32(t.position.y);
        }
        b.varint(s.pointers.size());
        for (const input::Pointer& p : s.pointers) {
            b.zigzag(p.id);
            b.f32(p.position.x);
            b.f32(p.position.y);
            b.f32(p.downPosition.x);
            b.f32(p.downPosition.y);
            b.u8(p.touch ? 1 : 0);
        }
        // The keys and buttons that went down this frame (the menus' focus ring reads them).
        b.varint(s.keysDown.size());
        for (input::Key k : s.keysDown)
            b.u8(uint8_t(k));
        b.varint(s.buttonsDown.size());
        for (input::GamepadButton g : s.buttonsDown)
            b.u8(uint8_t(g));
        break;
    case kUi:
        b.varint(f.ui.size());
        for (const UiEvent& u : f.ui) {
            putEvent(b, u.event);
            b.f32(u.screen.x);
            b.f32(u.screen.y);
            b.u8(u.layout ? 1 : 0);
        }
        break;
    }
    return out;
}

// Reads channel `which` of `bytes` into the frame; false when the bytes are not one.
bool applyChannel(Frame& f, int which, const std::string& bytes) {
    // Fields are written into the frame as they are read, so a failure leaves it half changed.
    // That is why readEntry tries each change on a copy first.
    InputState::Snapshot& s = f.input;
    Cursor c(bytes);
    // The limit applies before a list is sized by the count, so a damaged number cannot demand a
    // huge allocation: 4096 passes, 4097 fails.
    auto count = [&](uint64_t& n) { return c.varint(n) && n <= kMaxListLength; };
    switch (which) {
    case kDt: {
        uint8_t kind = 0;
        uint64_t ticks = 0;
        if (!c.u8(kind)) return false;
        if (kind == 0) {
            if (!c.varint(ticks) || ticks >= 1000000) return false;
            // Has to stay the same calculation that channel() tested, in double and then narrowed
            // to float, or dt would not come back to the bit.
            f.dt = float(double(ticks) * Application::kFrameTick);
        } else if (kind != 1 || !c.f32(f.dt)) {
            return false;
        }
        break;
    }
    case kDigital: {
        if (bytes.size() != kDigitalBytes) return false;
        size_t at = 0;
        getBits(s.keys, bytes, at);
        getBits(s.buttons, bytes, at);
        getBits(s.scripted, bytes, at);
        getBits(s.held, bytes, at);
        getBits(s.pressed, bytes, at);
        getBits(s.released, bytes, at);
        // Returns without the check at the end: getBits reads the string itself, so the cursor has
        // not moved. The size test above already covers leftover bytes.
        return true;
    }
    case kAnalogue:
        for (float& v : s.axes)
            if (!c.f32(v)) return false;
        for (float& v : s.scriptAxes)
            if (!c.f32(v)) return false;
        if (!c.f32(s.tilt)) return false;
        break;
    case kPointers: {
        uint64_t n = 0;
        if (!count(n)) return false;
        s.pointerEvents.assign(n, {});
        for (input::PointerEvent& e : s.pointerEvents)
            if (!getEvent(c, e)) return false;
        if (!count(n)) return false;
        s.taps.assign(n, {});
        for (input::Tap& t : s.taps)
            if (!c.id(t.id) || !c.f32(t.position.x) || !c.f32(t.position.y)) return false;
        if (!count(n)) return false;
        s.pointers.assign(n, {});
        for (input::Pointer& p : s.pointers) {
            uint8_t touch = 0;
            if (!c.id(p.id) || !c.f32(p.position.x) || !c.f32(p.position.y) || !c.f32(p.downPosition.x) ||
                !c.f32(p.downPosition.y) || !c.u8(touch) || touch > 1)
                return false;
            p.touch = touch != 0;
        }
        if (!count(n)) return false;
        s.keysDown.assign(n, {});
        for (input::Key& k : s.keysDown) {
            uint8_t code = 0;
            if (!c.u8(code) || code >= input::kKeyCount) return false;
            k = input::Key(code);
        }
        if (!count(n)) return false;
        s.buttonsDown.assign(n, {});
        for (input::GamepadButton& g : s.buttonsDown) {
            uint8_t code = 0;
            if (!c.u8(code) || code >= input::kGamepadButtonCount) return false;
            g = input::GamepadButton(code);
        }
        break;
    }
    case kUi: {
        uint64_t n = 0;
        if (!count(n)) return false;
        f.ui.assign(n, {});
        for (UiEvent& u : f.ui) {
            uint8_t layout = 0;
            if (!getEvent(c, u.event) || !c.f32(u.screen.x) || !c.f32(u.screen.y) || !c.u8(layout) ||
                layout > 1)
                return false;
            u.layout = layout != 0;
        }
        break;
    }
    default:
        return false;
    }
    // Leftover bytes mean the data is not this channel, so it is refused even though every field
    // could be read.
    return c.atEnd();
}

// The driving actions whose flags a replayed driver owns.
constexpr Action kDriving[] = {Action::Throttle, Action::Brake, Action::Left, Action::Right, Action::Nitro};

} // namespace

// Zeroed fields never differ from one frame to the next, so the driver's own steering adds nothing
// to the tape. Of the scripted flags only Nitro's is cleared. Keep the list of fields equal to
// that in keepDriverOwned: one cleared only here would play back as zero.
void clearDriverOwned(InputState::Snapshot& s) {
    s.scriptAxes.fill(0);
    s.scripted[size_t(Action::Nitro)] = false;
    for (Action a : kDriving)
        s.held[size_t(a)] = s.pressed[size_t(a)] = s.released[size_t(a)] = false;
}

// TapePlayer::beforeStep calls this with a snapshot taken before it restores the recorded input,
// so what the driver has set for the frame survives the restore.
void keepDriverOwned(const InputState::Snapshot& live, InputState::Snapshot& recorded) {
    recorded.scriptAxes = live.scriptAxes;
    recorded.scripted[size_t(Action::Nitro)] = live.scripted[size_t(Action::Nitro)];
    for (Action a : kDriving) {
        auto i = size_t(a);
        recorded.held[i] = live.held[i];
        recorded.pressed[i] = live.pressed[i];
        recorded.released[i] = live.released[i];
    }
}

// ---------------------------------------------------------------------------------------
// Writer

void TapeWriter::add(const Frame& frame) {
    // The first frame is compared with a default Frame, which is also where a TapeReader starts. A
    // first frame equal to it is therefore just a repeat.
    if (mLast.empty()) {
        Frame none;
        for (int i = 0; i < kChannelCount; ++i)
            mLast.push_back(channel(none, i));
    }
    ++mFrames;
    uint8_t mask = 0;
    std::string changed;
    Bytes b(changed);
    // Changes are gathered in a separate string because the mask goes in front of them and is
    // complete only after the last channel. Each is a length and its bytes, in the order of the
    // mask bits, which is how readEntry walks them.
    for (int i = 0; i < kChannelCount; ++i) {
        std::string bytes = channel(frame, i);
        if (bytes == mLast[size_t(i)]) continue;
        mask = uint8_t(mask | (1u << i));
        b.varint(bytes.size());
        changed += bytes;
        mLast[size_t(i)] = std::move(bytes);
    }
    if (mask == 0) {
        ++mRepeat;
        return;
    }
    // For frames A, A, A, B, with A unlike the default, A is written with repeat 0, the next two
    // only raise mRepeat to 2, and B is written with repeat 2.
    Bytes out(mBytes);
    out.varint(mRepeat);
    out.u8(mask);
    mBytes += changed;
    mRepeat = 0;
}

// Closes a copy, so the pending repeats stay open in the writer. With no frames added the result
// is repeat 0 and mask 0, which open() accepts as a tape of zero frames.
std::string TapeWriter::finish() const {
    std::string out = mBytes;
    Bytes b(out);
    b.varint(mRepeat);
    b.u8(0);
    return out;
}

// ---------------------------------------------------------------------------------------
// Reader

bool TapeReader::readEntry(std::string& error) {
    // Loads the entry at mPos without playing it: mRepeat, mMask and mChannels receive it and mPos
    // moves behind it. On failure those first two and mPos keep their values, so the messages can
    // name the entry's start.
    Cursor c(mBytes, mPos);
    uint64_t repeat = 0;
    uint8_t mask = 0;
    if (!c.varint(repeat) || !c.u8(mask)) {
        error = "the tape ends inside an entry";
        return false;
    }
    // Masks up to 0x1f pass; 0x20 already names a sixth channel.
    if (mask >> kChannelCount) {
        error = fmt::format("unknown channels {:#x} at byte {}", unsigned(mask), mPos);
        return false;
    }
    // A few bytes can claim an enormous number of frames, so the count has a bound of its own,
    // 268435456.
    if (repeat > kMaxDataBytes) {
        error = "a repeat count past any run";
        return false;
    }
    Frame check = mCurrent; // the change must read; it applies once the repeats are played
    for (int i = 0; i < kChannelCount; ++i) {
        mChannels[size_t(i)].clear();
        if (!(mask & (1u << i))) continue;
        uint64_t n = 0;
        std::string bytes;
        if (!c.varint(n) || n > mBytes.size() || !c.bytes(size_t(n), bytes) ||
            !applyChannel(check, i, bytes)) {
            error = fmt::format("a damaged frame entry at byte {}", mPos);
            return false;
        }
        mChannels[size_t(i)] = std::move(bytes);
    }
    mPos = c.pos();
    mRepeat = repeat;
    mMask = mask;
    return true;
}

// Runs through the tape once to check the entries and count frames, then rewinds so that next()
// reads them again. `error` must come in empty, because its being empty is what signals success
// below.
bool TapeReader::open(std::string bytes, std::string& error) {
    *this = TapeReader();
    mBytes = std::move(bytes);
    mChannels.assign(kChannelCount, {});
    // First pass: every entry must read, and the last must end the tape.
    size_t total = 0;
    for (;;) {
        if (!readEntry(error)) break;
        // Repeat 2 with a mask stands for 3 frames; the closing entry with repeat 2 stands for 2.
        total += size_t(mRepeat) + (mMask ? 1 : 0);
        if (!mMask) {
            if (mPos != mBytes.size()) error = "bytes after the end of the tape";
            break;
        }
        for (int i = 0; i < kChannelCount; ++i)
            if (mMask & (1u << i)) applyChannel(mCurrent, i, mChannels[size_t(i)]);
        if (mPos >= mBytes.size()) {
            error = "the tape has no end";
            break;
        }
    }
    // The bytes are moved out before the reset wipes them. The reset returns the position and
    // current frame to the start, and after an error it is what leaves the reader empty.
    std::string keep = std::move(mBytes);
    *this = TapeReader();
    if (!error.empty()) return false;
    mBytes = std::move(keep);
    mChannels.assign(kChannelCount, {});
    mTotal = total;
    mNeedEntry = true;
    return true;
}

// An entry's repeats play before its change: with repeat 2 and a mask, two calls return the
// current frame again and the third applies the channels and returns the result. The count from
// open() stops the calls at the tape's end.
bool TapeReader::next(Frame& out) {
    if (done()) return false;
    for (;;) {
        if (mNeedEntry) {
            std::string error; // open() read every entry already
            if (!readEntry(error)) return false;
            mNeedEntry = false;
        }
        if (mRepeat > 0) {
            --mRepeat;
            break;
        }
        if (mMask) {
            for (int i = 0; i < kChannelCount; ++i)
                if (mMask & (1u << i)) applyChannel(mCurrent, i, mChannels[size_t(i)]);
            mMask = 0;
            mNeedEntry = true;
            break;
        }
        mNeedEntry = true; // an entry of repeats only
    }
    ++mPlayed;
    out = mCurrent;
    return true;
}

// `out` is cleared only after the tape has opened, so a refused tape leaves it as it was. Repeats
// become full frames, so memory follows the frame count and not the size of the tape.
bool decodeTape(std::string bytes, std::vector<Frame>& out, std::string& error) {
    TapeReader reader;
    if (!reader.open(std::move(bytes), error)) return false;
    out.clear();
    Frame f;
    while (reader.next(f))
        out.push_back(f);
    return true;
}

} // namespace engine::replay
