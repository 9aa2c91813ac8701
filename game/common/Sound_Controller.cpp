/*
 * Turns the stored sound and music preferences into what the scene plays. The on/off switches in
 * Constants decide whether music and clicks start, while the volume percents go to the device's
 * music and effects buses. Both components register themselves with the game controller in
 * onCreate, and the setters reach the player through that registration. After that onStart starts
 * the music, and onUpdate moves through carMusic when playlist is set.
 */
#include "common/Sound_Controller.h"

#include "core/Game_Controller.h"

#include <engine/scene/assets.h>
#include <engine/store/prefs.h>

#include <algorithm>

using engine::prefs;

engine::Ref<Constants> Constants::_instance;
engine::Ref<Sound_Controller> Sound_Controller::_instance;

// ---------------------------------------------------------------- volumes

namespace volume {

int stored(const char* key) {
    return std::clamp(prefs().getInt(key, 100), 0, 100);
}

void store(const char* key, int percent) {
    percent = std::clamp(percent, 0, 100);
    // Storing 100 under a key that was never set writes nothing, since it already reads as 100.
    // apply() runs either way.
    if (stored(key) != percent) prefs().setInt(key, percent);
    apply();
}

float gain(int percent) {
    // Percent 50 gives 0.5 * 0.5 = 0.25, and the ends stay at 0 and 1.
    float p = float(std::clamp(percent, 0, 100)) / 100.0f;
    return p * p;
}

void apply() {
    engine::audio::AudioDevice& device = engine::sound::device();
    device.setBusVolume(engine::audio::Bus::Music, gain(stored(kMusicKey)));
    device.setBusVolume(engine::audio::Bus::Effects, gain(stored(kSoundKey)));
}

} // namespace volume

// ---------------------------------------------------------------- Constants

void Constants::onCreate() {
    // A second instance destroys its own game object and returns before it can replace the
    // registered one.
    if (_instance && _instance.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    _instance = this;
    Game_Controller::Instance()->ref_Constants = this;
    world().dontDestroyOnLoad(&gameObject());
}

bool Constants::_Get_Sound_Status() {
    return prefs().getInt("SoundValue", 0) == 0;
}
bool Constants::_Get_Music_Status() {
    return prefs().getInt("MusicValue", 0) == 0;
}

void Constants::_Set_Sound_Status(int value) {
    // Anything but 0 reads back as off: 5 is stored as 1, and -1 stays -1. The write comes first
    // because the test below and _BtnSound read the value back.
    prefs().setInt("SoundValue", value > 0 ? 1 : value);
    if (_Get_Sound_Status())
        if (Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get()) s->_BtnSound();
}

void Constants::_Set_Music_Status(int value) {
    prefs().setInt("MusicValue", value > 0 ? 1 : value);
    Sound_Controller* s = Game_Controller::Instance()->ref_soundController.get();
    // The preference is already stored by now, so the choice is kept even in a scene without a
    // music source.
    if (!s || !s->ref_AudioSourceBG) return;
    if (prefs().getInt("MusicValue", 0) == 0)
        s->ref_AudioSourceBG->play();
    else
        s->ref_AudioSourceBG->stop();
}

// ---------------------------------------------------------------- Sound_Controller

void Sound_Controller::onCreate() {
    if (_instance && _instance.get() != this) {
        world().destroy(&gameObject());
        return;
    }
    _instance = this;
    Game_Controller::Instance()->ref_soundController = this;
    volume::apply(); // a new run (or a new sound device) plays at the stored volumes
}

void Sound_Controller::onStart() {
    Play_backGroundMusic();
}

namespace {
bool soundOn() {
    return Constants::_instance && Constants::_instance->_Get_Sound_Status();
}
bool musicOn() {
    return Constants::_instance ? Constants::_instance->_Get_Music_Status()
                                : prefs().getInt("MusicValue", 0) == 0;
}
} // namespace

void Sound_Controller::oneShot(engine::SoundClip* clip) {
    if (ref_audio && clip) ref_audio->playOneShot(clip, 1.0f);
}

void Sound_Controller::_BtnSound() {
    if (soundOn()) oneShot(ButtonSound);
}

void Sound_Controller::Play_backGroundMusic() {
    if (!musicOn()) return;
    mMusicStopped = false;
    if (ref_AudioSourceBG && !ref_AudioSourceBG->isPlaying()) ref_AudioSourceBG->play();
}

void Sound_Controller::stop_Music() {
    mMusicStopped = true;
    if (ref_AudioSourceBG) ref_AudioSourceBG->stop();
}

void Sound_Controller::onUpdate() {
    if (!playlist || mMusicStopped || carMusic.empty() || !ref_AudioSourceBG ||
        ref_AudioSourceBG->isPlaying())
        return;
    // The preference is read from the store: twice a second is soon enough between tracks.
    mSinceCheck += world().time().unscaledDeltaTime();
    // Time adds up only while the source is idle, so an ended track is followed after at most
    // about half a second of waiting.
    if (mSinceCheck < 0.5f) return;
    mSinceCheck = 0;
    if (musicOn()) Change_Car_Music();
}

void Sound_Controller::PlayDailyRewardSound() {
    oneShot(dailyRewardSound);
}

void Sound_Controller::BarrelBlast() {
    if (soundOn()) oneShot(barrelsound);
}

void Sound_Controller::PlayPropsHitSound(engine::SoundClip* clip) {
    oneShot(clip);
}
void Sound_Controller::ref_play_one_shot(engine::SoundClip* clip) {
    oneShot(clip);
}

void Sound_Controller::ref_play_one_shot_named(std::string clipName) {
    oneShot(world().assets().find<engine::SoundClip>(clipName));
}

void Sound_Controller::Change_Car_Music() {
    if (!musicOn() || !ref_AudioSourceBG || carMusic.empty()) return;
    // selected_Music is the track to play next. With three tracks, 2 plays the last and then wraps
    // to 0; an index outside the list starts again at 0.
    if (selected_Music < 0 || size_t(selected_Music) >= carMusic.size()) selected_Music = 0;
    ref_AudioSourceBG->clip = carMusic[size_t(selected_Music)];
    ref_AudioSourceBG->play();
    selected_Music = (selected_Music + 1) % int(carMusic.size());
}
