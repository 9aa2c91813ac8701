// Sound in scenes: clips as named assets and the AudioSource component, over the audio
// device of audio.h. Headless runs use the silent null device with the same
// bookkeeping, so what plays and for how long is the same with and without a sound card.
//
//   ac->clip = clickClip;          // scene data names clips: "click" → <generated>/audio/click.wav
//   ac->play();                    // restarts the clip
//   ac->playOneShot(hit, 1.0f);    // overlapping, at full volume
#pragma once

#include <engine/audio/audio.h>
#include <engine/scene/world.h>

#include <filesystem>
#include <string>

namespace engine {

// A sound clip asset: a decoded clip shared by every source that plays it.
struct SoundClip {
    std::string name;
    audio::ClipPtr clip;
    double length() const { return clip ? clip->seconds() : 0; }
};

class AudioSource : public Component {
  public:
    SoundClip* clip = nullptr;
    float volume = 1; // 0..1; changes take effect at once
    bool loop = false;
    bool playOnAwake = false; // starts when enabled
    bool music = false;       // on the music bus (the music switch), else effects
    bool spatial = false;     // fades with distance from the listener

    // Starts the clip from the beginning (nothing without a clip).
    void play();
    void stop();
    void pause();
    bool isPlaying() const;
    // Plays a clip once, overlapping whatever this source plays.
    void playOneShot(SoundClip* oneShot, float volumeScale = 1);
    // One-shots of this source still sounding.
    int oneShotCount() const;

    void onEnable() override;
    void onDisable() override;
    void onLateUpdate() override;

  private:
    void ensureSource();
    audio::SourceId mSource;
    SoundClip* mAppliedClip = nullptr;
};

namespace sound {
// The device every AudioSource plays on: the one installed in the current engine context,
// else a silent one of that context.
audio::AudioDevice& device();
void setDevice(audio::AudioDevice* device);
// Registers SoundClip and AudioSource, and resolves clip names to files in `clipsDir`
// (<name>.wav, then .ogg).
void registerSoundTypes(Assets& assets, std::filesystem::path clipsDir);
} // namespace sound

// Advances the device once per frame in real time.
class SoundSystem : public WorldSystem {
  public:
    void lateUpdate(World& world) override;
};

} // namespace engine
