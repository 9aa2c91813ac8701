// The engine's sound player: clips, sources, one-shots, a music source and two mute
// switches, independent of scenes and of the sound library underneath.
//
//   auto device = engine::audio::createNullAudioDevice();   // or engine::platform::openSdlAudio()
//   engine::audio::ClipResult click = device->loadClip("assets/audio/click.wav");
//   if (!click) { /* click.error says which file and why; already logged */ }
//   engine::audio::SourceId ui = device->createSource();
//   device->playOneShot(ui, click.clip);               // overlapping, volume 1.0
//   device->setClip(device->musicSource(), menuMusic);
//   device->play(device->musicSource());
//   device->setMuted(engine::audio::Bus::Music, true);  // the settings' music switch
//   device->update(frameSeconds);                       // once per frame, real (unscaled) time
//
// Sections: clips; sources and ids; the device; back-ends.
//
// Bookkeeping is the same on every back-end: what plays, where in its clip it is and when
// it ends are decided here from the seconds passed to update(), so a headless run with the
// null back-end sees exactly the states a run with a sound card sees. A back-end only makes
// the noise. Everything is main-thread only; no call throws; a stale or null SourceId is
// ignored (setters return false, getters return defaults).
#pragma once

#include <engine/audio/pcm.h>
#include <engine/math/math.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

// ---- Clips -------------------------------------------------------------------------------

// A decoded sound, immutable and shared. Sources and playing one-shots keep their clip
// alive; the back-end's data (converted samples) is released with the last reference, and
// may outlive the device that made it (it then plays nowhere).
class AudioClip {
  public:
    // backendId: the back-end instance whose payload this is (0 for none).
    AudioClip(std::string name, ClipFormat format, std::uint32_t backendId = 0,
              std::shared_ptr<void> payload = {});

    // The file's stem ("click" for ".../click.wav") or the name given when creating it.
    const std::string& name() const { return mName; }
    double seconds() const { return mFormat.seconds(); }
    int sampleRate() const { return mFormat.sampleRate; }
    int channels() const { return mFormat.channels; }
    std::uint64_t frames() const { return mFormat.frames; }

    std::uint32_t backendId() const { return mBackendId; }
    void* payload() const { return mPayload.get(); }

  private:
    std::string mName;
    ClipFormat mFormat;
    std::uint32_t mBackendId = 0;
    std::shared_ptr<void> mPayload;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// A clip, or one line saying which file failed and why ("cannot open sound 'x.wav': No such
// file or directory"). Loading logs the same line as an error.
struct ClipResult {
    ClipPtr clip = nullptr;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

// ---- Sources and ids -----------------------------------------------------------------

// A source: an id with a generation; the all-zero id is null, and an id stays stale forever
// once its source is destroyed.
struct SourceId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool isNull() const { return generation == 0; }
    bool operator==(const SourceId&) const = default;
};

// The two groups the mute switches act on. Music holds the music source; everything else
// is Effects unless created on Music.
enum class Bus { Effects = 0, Music = 1 };

// How a new source starts out. Volumes are linear gains 0..1 (values outside are clamped).
struct SourceDef {
    ClipPtr clip = nullptr;
    float volume = 1.0f;
    bool loop = false;
    Bus bus = Bus::Effects;
    // Spatial sources fade with distance from the listener and pan left/right; others play
    // at their volume wherever they are.
    bool spatial = false;
    Vec3 position = {};
    float minDistance = 2.0f;  // metres; full volume closer than this
    float maxDistance = 80.0f; // metres; silent farther than this
};

// Distance gain of a spatial source: 1 within minDistance, minDistance/d beyond it, faded to
// 0 at maxDistance. Exposed for tests and for debug overlays.
float distanceGain(float distance, float minDistance, float maxDistance);

// ---- Back-ends -----------------------------------------------------------------------------

// One playing sound inside a back-end: a source's clip or one of its one-shots.
using VoiceId = std::uint64_t;

// What a voice should sound like now. gain 0..1 already includes the source volume, the
// one-shot volume, the bus's volume and mute, and the distance; pan -1 (left) .. 1 (right).
struct VoiceParams {
    float gain = 1.0f;
    float pan = 0.0f;
    bool loop = false;
    bool operator==(const VoiceParams&) const = default;
};

// What a sound library implements. The device calls these on the main thread only, never
// re-entrantly; a back-end must not call back into the device. The device decides when a
// voice ends (stopVoice is also sent when it ends on its own); a back-end whose sound ends
// earlier simply goes quiet.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // "null", "sdl_mixer", ...
    virtual const char* name() const = 0;
    // Decodes a whole encoded file (WAV, Ogg...). name is the clip's name for messages.
    virtual ClipResult decode(const std::string& name, std::span<const std::uint8_t> bytes) = 0;
    // Offered first for every clip loaded from a file of fileBytes bytes: a back-end that
    // plays long clips (music) from the file instead of decoding them whole returns the
    // clip here. An empty result with no error means "decode it whole instead".
    virtual ClipResult openStream(const std::string& /*name*/, const std::string& /*path*/,
                                  std::uint64_t /*fileBytes*/) {
        return {};
    }
    // A clip from samples; by default encodes a WAV and decodes it.
    virtual ClipResult fromPcm(const std::string& name, const Pcm& pcm);
    virtual void startVoice(VoiceId, const AudioClip&, const VoiceParams&) {}
    virtual void changeVoice(VoiceId, const VoiceParams&) {}
    virtual void pauseVoice(VoiceId, bool /*paused*/) {}
    virtual void stopVoice(VoiceId) {}
    // Once per device update, after the device's own bookkeeping.
    virtual void update(double /*seconds*/) {}
};

// The back-end that plays nothing: clips are only probed for their length.
std::unique_ptr<AudioBackend> createNullBackend();

// ---- The device ----------------------------------------------------------------------

class AudioDevice {
  public:
    explicit AudioDevice(std::unique_ptr<AudioBackend> backend);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The back-end's name: "null" when nothing is heard.
    const char* backendName() const;

    // Clips. Failures return the reason and log it; nothing else changes.
    ClipResult loadClip(const std::string& path);
    ClipResult loadClipFromMemory(const std::string& name, std::span<const std::uint8_t> bytes);
    ClipResult createClip(const std::string& name, const Pcm& pcm);

    // Sources. A destroyed source stops at once; its id turns stale.
    SourceId createSource(const SourceDef& def = {});
    void destroySource(SourceId id);
    bool isValid(SourceId id) const;

    // Changing the clip stops the source's own clip (not its one-shots); play() starts the new one.
    bool setClip(SourceId id, ClipPtr clip);
    ClipPtr clip(SourceId id) const;
    bool setVolume(SourceId id, float volume);
    float volume(SourceId id) const;
    // Takes effect on a playing clip too: turned off, the clip ends at the end of this pass.
    bool setLoop(SourceId id, bool loop);
    bool loop(SourceId id) const;
    bool setSpatial(SourceId id, bool spatial);
    bool setPosition(SourceId id, Vec3 position);
    Vec3 position(SourceId id) const;

    // play: from a pause, resumes the clip and one-shots where they were; otherwise starts
    // the clip from the beginning (restarting it if it plays). False without a clip.
    bool play(SourceId id);
    // Ends the clip and every one-shot of the source.
    bool stop(SourceId id);
    // Holds the clip and the one-shots; play() resumes them. One-shots started while paused play.
    bool pause(SourceId id);
    // The source's own clip is running (not paused, not ended); one-shots do not count.
    bool isPlaying(SourceId id) const;
    bool isPaused(SourceId id) const;
    // Seconds into the clip (wraps when looping); 0 when not playing.
    double time(SourceId id) const;

    // Plays clip once on the source, overlapping whatever else it plays, at volume × the
    // source's volume. Typical for clicks and hits.
    bool playOneShot(SourceId id, ClipPtr clip, float volume = 1.0f);
    // One-shots of the source still sounding.
    int oneShotCount(SourceId id) const;
    // Plays clip once at a point in the world on a short-lived spatial effects source.
    void playClipAt(ClipPtr clip, Vec3 position, float volume = 1.0f);

    // The music source: created with the device, on Bus::Music, looping; cannot be
    // destroyed. Swap its clip with setClip and start it with play.
    SourceId musicSource() const { return mMusic; }

    // Master mute switches. A muted bus keeps its bookkeeping (times advance, clips end)
    // and is only silent; unmuting brings it back where it is now.
    void setMuted(Bus bus, bool muted);
    bool muted(Bus bus) const;
    // A bus's volume, a linear gain 0..1 (clamped; 1 to start with) on every voice of the bus,
    // playing ones too: the settings' volume sliders.
    void setBusVolume(Bus bus, float volume);
    float busVolume(Bus bus) const;

    // Where spatial sources are heard from; forward is the listener's facing (any length).
    void setListener(Vec3 position, Vec3 forward);

    // Advances every playing clip by seconds (real time; time scale does not apply), ends
    // the ones that ran out and frees finished playClipAt sources.
    void update(double seconds);

    // Voices sounding now: clips and one-shots of every source.
    std::size_t voiceCount() const;

  private:
    struct Voice;
    struct Source;
    Source* find(SourceId id);
    const Source* find(SourceId id) const;
    void endVoice(Voice& v);
    void refresh(Source& s);
    VoiceParams paramsFor(const Source& s, const Voice& v) const;
    ClipResult failed(std::string message) const;

    std::unique_ptr<AudioBackend> mBackend;
    std::vector<Source> mSources;
    std::vector<std::uint32_t> mFree;
    SourceId mMusic;
    VoiceId mNextVoice = 1;
    bool mMuted[2] = {false, false};
    float mBusVolume[2] = {1.0f, 1.0f};
    Vec3 mListenerPos;
    Vec3 mListenerForward = Vec3::forward();
};

// A device on the null back-end: silent, same bookkeeping. Used headless and whenever no
// sound device can be opened.
std::unique_ptr<AudioDevice> createNullAudioDevice();

} // namespace engine::audio
