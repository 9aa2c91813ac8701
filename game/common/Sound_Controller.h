// The sound player of a scene (click, music, reward jingle, prop hits, barrel blast) and
// the music and sound preferences ("MusicValue", "SoundValue": 0 on, 1 off).
#pragma once

#include <engine/audio/components.h>
#include <engine/scene/world.h>

#include <string>
#include <vector>

// The volume sliders of the settings (beside the on/off switches): percent 0..100, 100 until
// set, one for the music and one for everything else. A percent p plays at gain (p/100)²,
// so the slider's middle sounds about half as loud as its end.
namespace volume {
constexpr const char* kMusicKey = "MusicVolume";
constexpr const char* kSoundKey = "SoundVolume";
// The stored percent of `key` (clamped to 0..100).
int stored(const char* key);
void store(const char* key, int percent);
float gain(int percent);
// Sets the sound device's music and effects volumes from the store.
void apply();
} // namespace volume

// The music and sound preferences; one instance survives scene loads.
class Constants : public engine::Component {
  public:
    static engine::Ref<Constants> _instance;

    void onCreate() override;

    bool _Get_Sound_Status();
    bool _Get_Music_Status();
    // Stores 1 for any positive value (off), else the value; a sound switched on confirms
    // itself with a click.
    void _Set_Sound_Status(int value);
    // Stores as above, then starts or stops the scene's music.
    void _Set_Music_Status(int value);
};

// One per scene; the newest live one is the game controller's ref_soundController.
class Sound_Controller : public engine::Component {
  public:
    engine::Ref<engine::AudioSource> ref_AudioSourceBG; // music
    engine::Ref<engine::AudioSource> ref_audio;         // short sounds, as overlapping one-shots
    engine::SoundClip* ButtonSound = nullptr;
    engine::SoundClip* dailyRewardSound = nullptr;
    engine::SoundClip* barrelsound = nullptr;
    std::vector<engine::SoundClip*> carMusic;
    int selected_Music = 0;
    // When the music source's clip ends (it does not loop), the next carMusic track starts.
    bool playlist = false;

    static engine::Ref<Sound_Controller> _instance;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

    void _BtnSound();
    void Play_backGroundMusic();
    void stop_Music();
    void PlayDailyRewardSound();
    void BarrelBlast();
    void PlayPropsHitSound(engine::SoundClip* clip);
    void ref_play_one_shot(engine::SoundClip* clip);
    // The same, naming the clip (for listeners authored in scene data).
    void ref_play_one_shot_named(std::string clipName);
    void Change_Car_Music();

  private:
    void oneShot(engine::SoundClip* clip);
    bool mMusicStopped = false; // stop_Music: no playlist until the music is started again
    float mSinceCheck = 0;
};
