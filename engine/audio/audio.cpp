/*
 * Plays clips through sources, which are handles with volume, position and bus, and leaves
 * decoding and sound output to a back-end. A source holds at most one main voice for its own clip,
 * plus a list of one-shots that run beside it. Starting a voice computes its gain, pan and loop
 * flag; later changes to a source, a bus or the listener recompute them and send only what
 * differs. The device keeps its own playback clock, so update() must be called regularly: it ends
 * voices that have run out and frees sources made for a single sound. Stale handles are rejected
 * by a generation check.
 */
#include <engine/audio/audio.h>

#include <engine/core/log.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace engine::audio {

namespace {
// A source that keeps starting one-shots (a wheel scraping every frame) loses its oldest
// ones past this many, so one object cannot take every voice of the mixer.
constexpr std::size_t kMaxOneShotsPerSource = 24;

// NaN and infinities become 0, so a bad number silences a sound instead of reaching the mix.
float clampVolume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
} // namespace

// ---- Clips and helpers -------------------------------------------------------------------

AudioClip::AudioClip(std::string name, ClipFormat format, std::uint32_t backendId,
                     std::shared_ptr<void> payload)
    : mName(std::move(name)), mFormat(format), mBackendId(backendId), mPayload(std::move(payload)) {}

// Multiplies an inverse-distance falloff by a linear fade that reaches 0 at maxDistance. With a
// range of 2 to 80 and a distance of 41, the fade is 1 - 39/78 = 0.5 and the gain 2/41 * 0.5,
// about 0.024.
float distanceGain(float distance, float minDistance, float maxDistance) {
    minDistance = std::max(minDistance, 0.01f);
    if (!(distance > minDistance)) return 1.0f; // also catches NaN
    // Returning here also keeps the division below away from zero: past this line maxDistance is
    // greater than distance, which is greater than minDistance.
    if (distance >= maxDistance) return 0.0f;
    float fade = 1.0f - (distance - minDistance) / (maxDistance - minDistance);
    return (minDistance / distance) * fade;
}

// Goes through an in-memory WAV, so a back-end that implements decode() gets PCM clips without
// further work. A back-end can override this to skip the encoding.
ClipResult AudioBackend::fromPcm(const std::string& name, const Pcm& pcm) {
    std::vector<std::uint8_t> wav = encodeWav(pcm);
    return decode(name, wav);
}

namespace {
// Makes no sound, but still rejects bytes whose format cannot be read, so loading errors show up
// without an audio output. Its clips carry a name and a format and no payload.
class NullBackend final : public AudioBackend {
  public:
    const char* name() const override { return "null"; }
    ClipResult decode(const std::string& name, std::span<const std::uint8_t> bytes) override {
        std::string error;
        std::optional<ClipFormat> format = probeClip(bytes, &error);
        if (!format) return {nullptr, error};
        return {std::make_shared<AudioClip>(name, *format), {}};
    }
    ClipResult fromPcm(const std::string& name, const Pcm& pcm) override {
        ClipFormat format{pcm.sampleRate, pcm.channels, pcm.frames()};
        return {std::make_shared<AudioClip>(name, format), {}};
    }
};
} // namespace

std::unique_ptr<AudioBackend> createNullBackend() {
    return std::make_unique<NullBackend>();
}

std::unique_ptr<AudioDevice> createNullAudioDevice() {
    return std::make_unique<AudioDevice>(createNullBackend());
}

// ---- Device state --------------------------------------------------------------------

struct AudioDevice::Voice {
    // 0 marks a voice that has ended: endVoice() sets it and update() removes one-shots by it.
    VoiceId id = 0;
    ClipPtr clip;
    float volume = 1.0f; // the one-shot's own volume; 1 for the source's clip
    bool loop = false;
    bool paused = false;
    // Counted by update() from the time it is given, not asked from the back-end.
    double position = 0; // seconds into the clip
    VoiceParams sent;    // what the back-end was last told
};

// A slot that is reused after its source is destroyed. The generation outlives the reset, so a
// handle to an earlier occupant no longer matches.
struct AudioDevice::Source {
    std::uint32_t generation = 0;
    bool alive = false;
    bool autoRelease = false; // playClipAt: freed once silent
    // Set by pause() while voices are held. A one-shot started afterwards runs at once, which is
    // why each voice has a paused flag of its own.
    bool paused = false;
    Bus bus = Bus::Effects;
    ClipPtr clip;
    float volume = 1.0f;
    bool loop = false;
    bool spatial = false;
    Vec3 position;
    float minDistance = 2.0f;
    float maxDistance = 80.0f;
    std::optional<Voice> main;
    std::vector<Voice> oneShots;
};

AudioDevice::AudioDevice(std::unique_ptr<AudioBackend> backend) : mBackend(std::move(backend)) {
    // A missing back-end is replaced by the silent one, so the rest of the device can use mBackend
    // without checking it.
    if (!mBackend) mBackend = createNullBackend();
    SourceDef music;
    music.bus = Bus::Music;
    music.loop = true;
    // The music source is an ordinary looping source on its own bus, made here so that its handle
    // is valid for the device's whole life; destroySource() refuses to remove it.
    mMusic = createSource(music);
}

AudioDevice::~AudioDevice() {
    for (Source& s : mSources) {
        if (s.main) endVoice(*s.main);
        for (Voice& v : s.oneShots)
            endVoice(v);
    }
}

const char* AudioDevice::backendName() const {
    return mBackend->name();
}

// Returns null for a null handle, an index out of range, a destroyed source or a slot since given
// to another source. The public calls on a source rely on this to turn a stale handle into a
// harmless false, zero or no-op.
AudioDevice::Source* AudioDevice::find(SourceId id) {
    if (id.isNull() || id.index >= mSources.size()) return nullptr;
    Source& s = mSources[id.index];
    return s.alive && s.generation == id.generation ? &s : nullptr;
}

const AudioDevice::Source* AudioDevice::find(SourceId id) const {
    return const_cast<AudioDevice*>(this)->find(id);
}

// Logs the message and returns it with a null clip, so a failure reaches both the log and the
// caller.
ClipResult AudioDevice::failed(std::string message) const {
    log::error("audio: {}", message);
    return {nullptr, std::move(message)};
}

// ---- Clips -------------------------------------------------------------------------------

ClipResult AudioDevice::loadClip(const std::string& path) {
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(path, ec);
    if (!ec) {
        // Streaming is tried first. A clip ends the load here, an error text makes it fail, and an
        // empty result without an error means the back-end declines, so the file is read whole and
        // decoded below.
        ClipResult streamed = mBackend->openStream(std::filesystem::path(path).stem().string(), path, size);
        if (streamed) return streamed;
        if (!streamed.error.empty()) return failed("cannot decode sound '" + path + "': " + streamed.error);
    }
    // Also reached when the file size could not be read, so a missing file is reported here with
    // the system's reason.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return failed("cannot open sound '" + path + "': " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before the file is closed.
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return failed("cannot read sound '" + path + "'");
    ClipResult result = mBackend->decode(std::filesystem::path(path).stem().string(), bytes);
    if (!result) return failed("cannot decode sound '" + path + "': " + result.error);
    return result;
}

ClipResult AudioDevice::loadClipFromMemory(const std::string& name, std::span<const std::uint8_t> bytes) {
    ClipResult result = mBackend->decode(name, bytes);
    if (!result) return failed("cannot decode sound '" + name + "': " + result.error);
    return result;
}

ClipResult AudioDevice::createClip(const std::string& name, const Pcm& pcm) {
    // The channel test comes first because the modulo below would divide by zero with no channels.
    // The samples must fill whole frames: 7 samples in 2 channels are refused, while an empty list
    // passes.
    if (pcm.channels < 1 || pcm.channels > 8 || pcm.sampleRate < 4000 || pcm.sampleRate > 384000 ||
        pcm.samples.size() % std::size_t(pcm.channels) != 0)
        return failed("cannot create sound '" + name + "': bad layout (" + std::to_string(pcm.channels) +
                      " channels, " + std::to_string(pcm.sampleRate) + " Hz, " +
                      std::to_string(pcm.samples.size()) + " samples)");
    ClipResult result = mBackend->fromPcm(name, pcm);
    if (!result) return failed("cannot create sound '" + name + "': " + result.error);
    return result;
}

// ---- Sources -------------------------------------------------------------------------

SourceId AudioDevice::createSource(const SourceDef& def) {
    std::uint32_t index;
    // Destroyed slots are reused before the list grows, the most recently freed one first.
    if (!mFree.empty()) {
        index = mFree.back();
        mFree.pop_back();
    } else {
        index = std::uint32_t(mSources.size());
        mSources.emplace_back();
    }
    Source& s = mSources[index];
    // Each reuse of a slot takes the next generation, which invalidates old handles to it. On
    // wrap-around 0 is skipped, so a live source has a generation of at least 1.
    std::uint32_t generation = s.generation + 1;
    s = Source{};
    s.generation = generation == 0 ? 1 : generation;
    s.alive = true;
    s.bus = def.bus;
    s.clip = def.clip;
    s.volume = clampVolume(def.volume);
    s.loop = def.loop;
    s.spatial = def.spatial;
    s.position = def.position;
    s.minDistance = std::max(def.minDistance, 0.01f);
    // Uses the minimum already clamped above, so the range is never inverted.
    s.maxDistance = std::max(def.maxDistance, s.minDistance);
    return {index, s.generation};
}

void AudioDevice::destroySource(SourceId id) {
    Source* s = find(id);
    if (!s) return;
    if (id == mMusic) {
        log::warn("audio: the music source lives as long as the device; stopping it instead");
        stop(id);
        return;
    }
    if (s->main) endVoice(*s->main);
    for (Voice& v : s->oneShots)
        endVoice(v);
    // Carried over the reset: starting again from 0 would let createSource() hand out a generation
    // that an old handle still holds.
    std::uint32_t generation = s->generation;
    *s = Source{};
    s->generation = generation;
    mFree.push_back(id.index);
}

bool AudioDevice::isValid(SourceId id) const {
    return find(id) != nullptr;
}

bool AudioDevice::setClip(SourceId id, ClipPtr clip) {
    Source* s = find(id);
    if (!s) return false;
    // Setting the same clip again leaves its voice playing. A different clip ends the main voice
    // and waits for play(), while one-shots carry on.
    if (s->clip == clip) return true;
    if (s->main) {
        endVoice(*s->main);
        s->main.reset();
    }
    s->clip = std::move(clip);
    // With no voices left there is nothing to resume, so the source stops counting as paused.
    if (s->oneShots.empty()) s->paused = false;
    return true;
}

ClipPtr AudioDevice::clip(SourceId id) const {
    const Source* s = find(id);
    return s ? s->clip : nullptr;
}

bool AudioDevice::setVolume(SourceId id, float volume) {
    Source* s = find(id);
    if (!s) return false;
    s->volume = clampVolume(volume);
    refresh(*s);
    return true;
}

float AudioDevice::volume(SourceId id) const {
    const Source* s = find(id);
    return s ? s->volume : 0.0f;
}

bool AudioDevice::setLoop(SourceId id, bool loop) {
    Source* s = find(id);
    if (!s) return false;
    s->loop = loop;
    // The running voice has its own loop flag, which both update() and paramsFor() read, so it has
    // to change along with the source's.
    if (s->main) s->main->loop = loop;
    refresh(*s);
    return true;
}

bool AudioDevice::loop(SourceId id) const {
    const Source* s = find(id);
    return s && s->loop;
}

bool AudioDevice::setSpatial(SourceId id, bool spatial) {
    Source* s = find(id);
    if (!s) return false;
    s->spatial = spatial;
    refresh(*s);
    return true;
}

bool AudioDevice::setPosition(SourceId id, Vec3 position) {
    Source* s = find(id);
    if (!s) return false;
    s->position = position;
    // The position of a non-spatial source does not enter its parameters; it is stored for when
    // setSpatial() turns placement on.
    if (s->spatial) refresh(*s);
    return true;
}

Vec3 AudioDevice::position(SourceId id) const {
    const Source* s = find(id);
    return s ? s->position : Vec3{};
}

// ---- Playback ------------------------------------------------------------------------

VoiceParams AudioDevice::paramsFor(const Source& s, const Voice& v) const {
    VoiceParams p;
    p.loop = v.loop;
    // The volumes multiply: a source at 0.5, a one-shot at 0.8 and a bus at 0.5 give 0.2. Muting
    // only zeroes the gain, so voices keep advancing and are heard further along once unmuted.
    p.gain = mMuted[int(s.bus)] ? 0.0f : s.volume * v.volume * mBusVolume[int(s.bus)];
    if (s.spatial) {
        Vec3 to = s.position - mListenerPos;
        p.gain *= distanceGain(to.length(), s.minDistance, s.maxDistance);
        Vec3 right = cross(Vec3::up(), mListenerForward).normalized();
        // The projection of the direction to the source on the listener's right: 1 fully right, -1
        // fully left, 0 straight ahead or behind. The clamp absorbs rounding just past 1.
        p.pan = std::clamp(dot(to.normalized(), right), -1.0f, 1.0f);
    }
    return p;
}

// Can be called twice on the same voice: the cleared id keeps the back-end from being told again.
// The caller removes the voice from its source.
void AudioDevice::endVoice(Voice& v) {
    if (v.id != 0) mBackend->stopVoice(v.id);
    v.id = 0;
}

// Called after any change that paramsFor() depends on. Comparing with the last sent values spares
// the back-end repeated calls, for instance when the listener moves every frame but a voice's
// result stays the same.
void AudioDevice::refresh(Source& s) {
    auto send = [&](Voice& v) {
        VoiceParams p = paramsFor(s, v);
        if (p == v.sent) return;
        v.sent = p;
        mBackend->changeVoice(v.id, p);
    };
    if (s.main) send(*s.main);
    for (Voice& v : s.oneShots)
        send(v);
}

// Resumes a paused source where it was held; on one that is already playing, starts the clip again
// from the beginning. Returns false for a stale handle or when there is no clip to start.
bool AudioDevice::play(SourceId id) {
    Source* s = find(id);
    if (!s) return false;
    if (s->paused) {
        s->paused = false;
        auto resume = [&](Voice& v) {
            if (!v.paused) return;
            v.paused = false;
            mBackend->pauseVoice(v.id, false);
        };
        if (s->main) resume(*s->main);
        for (Voice& v : s->oneShots)
            resume(v);
        // A held main voice has just been resumed. Without one, only one-shots were held, and the
        // source's clip is started below.
        if (s->main) return true;
    }
    if (!s->clip) {
        log::debug("audio: play on a source without a clip does nothing");
        return false;
    }
    if (s->main) {
        endVoice(*s->main);
        s->main.reset();
    }
    Voice v;
    v.id = mNextVoice++;
    v.clip = s->clip;
    v.loop = s->loop;
    // Stored before the start, so that refresh() compares later changes with what the back-end was
    // really given.
    v.sent = paramsFor(*s, v);
    log::debug("audio: plays '{}'{}", v.clip->name(), v.loop ? " (looped)" : "");
    mBackend->startVoice(v.id, *v.clip, v.sent);
    s->main = std::move(v);
    return true;
}

bool AudioDevice::stop(SourceId id) {
    Source* s = find(id);
    if (!s) return false;
    if (s->main) endVoice(*s->main);
    s->main.reset();
    for (Voice& v : s->oneShots)
        endVoice(v);
    s->oneShots.clear();
    s->paused = false;
    return true;
}

bool AudioDevice::pause(SourceId id) {
    Source* s = find(id);
    if (!s) return false;
    // A source without voices does not become paused, so a later play() simply starts its clip.
    if (s->paused || (!s->main && s->oneShots.empty())) return true;
    s->paused = true;
    auto hold = [&](Voice& v) {
        v.paused = true;
        mBackend->pauseVoice(v.id, true);
    };
    if (s->main) hold(*s->main);
    for (Voice& v : s->oneShots)
        hold(v);
    return true;
}

// Looks at the main voice alone; a source with nothing but one-shots running is not playing by
// this test.
bool AudioDevice::isPlaying(SourceId id) const {
    const Source* s = find(id);
    return s && s->main && !s->main->paused;
}

bool AudioDevice::isPaused(SourceId id) const {
    const Source* s = find(id);
    return s && s->paused;
}

double AudioDevice::time(SourceId id) const {
    const Source* s = find(id);
    return s && s->main ? s->main->position : 0.0;
}

bool AudioDevice::playOneShot(SourceId id, ClipPtr clip, float volume) {
    Source* s = find(id);
    if (!s || !clip) return false;
    // One-shots are appended, so the front is the oldest: with 24 running, the 25th cuts off the
    // first.
    if (s->oneShots.size() >= kMaxOneShotsPerSource) {
        endVoice(s->oneShots.front());
        s->oneShots.erase(s->oneShots.begin());
    }
    Voice v;
    v.id = mNextVoice++;
    v.clip = std::move(clip);
    v.volume = clampVolume(volume);
    v.sent = paramsFor(*s, v);
    log::debug("audio: plays '{}'", v.clip->name());
    mBackend->startVoice(v.id, *v.clip, v.sent);
    s->oneShots.push_back(std::move(v));
    return true;
}

int AudioDevice::oneShotCount(SourceId id) const {
    const Source* s = find(id);
    return s ? int(s->oneShots.size()) : 0;
}

void AudioDevice::playClipAt(ClipPtr clip, Vec3 position, float volume) {
    if (!clip) return;
    SourceDef def;
    def.spatial = true;
    def.position = position;
    SourceId id = createSource(def);
    // Nobody receives this handle, so update() destroys the source once its one-shot has run out.
    mSources[id.index].autoRelease = true;
    playOneShot(id, std::move(clip), volume);
}

void AudioDevice::setMuted(Bus bus, bool muted) {
    if (mMuted[int(bus)] == muted) return;
    mMuted[int(bus)] = muted;
    for (Source& s : mSources)
        if (s.alive && s.bus == bus) refresh(s);
}

bool AudioDevice::muted(Bus bus) const {
    return mMuted[int(bus)];
}

void AudioDevice::setBusVolume(Bus bus, float volume) {
    // Unlike a source's volume, a bus volume that is not finite falls back to full rather than to
    // silence.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    if (mBusVolume[int(bus)] == volume) return;
    mBusVolume[int(bus)] = volume;
    for (Source& s : mSources)
        if (s.alive && s.bus == bus) refresh(s);
}

float AudioDevice::busVolume(Bus bus) const {
    return mBusVolume[int(bus)];
}

void AudioDevice::setListener(Vec3 position, Vec3 forward) {
    mListenerPos = position;
    Vec3 flat = forward.normalized();
    // A direction without length, or with NaN in it, keeps the previous one, so panning still has
    // a direction to work from.
    if (flat.lengthSquared() > 0) mListenerForward = flat;
    for (Source& s : mSources)
        if (s.alive && s.spatial) refresh(s);
}

void AudioDevice::update(double seconds) {
    // The negated test also catches NaN. Such a step counts as 0: no voice moves, but the back-end
    // still gets its update.
    if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 0;
    // Advances a voice; false once it has run out.
    auto advance = [seconds](Voice& v) {
        if (v.paused) return true;
        double length = v.clip->seconds();
        v.position += seconds;
        if (v.position < length) return true;
        // Keeps the remainder so a loop stays in time: 1.9 s plus 0.3 s in a 2 s clip gives 0.2 s.
        // An empty clip ends even when looped, since fmod by 0 has no usable result.
        if (v.loop && length > 0) {
            v.position = std::fmod(v.position, length);
            return true;
        }
        return false;
    };
    for (std::uint32_t i = 0; i < mSources.size(); ++i) {
        Source& s = mSources[i];
        if (!s.alive) continue;
        if (s.main && !advance(*s.main)) {
            endVoice(*s.main);
            s.main.reset();
        }
        for (Voice& v : s.oneShots)
            if (!advance(v)) endVoice(v);
        // One-shots are ended first and erased afterwards, so the list does not change while it is
        // being walked.
        std::erase_if(s.oneShots, [](const Voice& v) { return v.id == 0; });
        if (!s.main && s.oneShots.empty()) {
            s.paused = false;
            // Destroying resets the slot in place and leaves the list's length alone, so the loop
            // over the indices can go on.
            if (s.autoRelease) destroySource({i, s.generation});
        }
    }
    mBackend->update(seconds);
}

// Paused voices count too, as they still belong to their source.
std::size_t AudioDevice::voiceCount() const {
    std::size_t n = 0;
    for (const Source& s : mSources)
        if (s.alive) n += (s.main ? 1 : 0) + s.oneShots.size();
    return n;
}

} // namespace engine::audio
