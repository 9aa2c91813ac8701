/*
 * Plays scene sounds through the current context's audio device. An AudioSource makes its
 * device-side source on the first play or one-shot, pushes its volume, loop and position to it in
 * late updates, and destroys it when disabled. Methods check the source id with the device before
 * they use it, so a source that never played is simply skipped. Clip names from scene data become
 * SoundClip assets through a resolver that loads with the same device.
 */
#include <engine/audio/components.h>

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/scene/assets.h>
#include <engine/scene/registration.h>

namespace engine {
namespace sound {
namespace {
// The context's device: the installed one, else a silent one made on first use.
struct DeviceState {
    audio::AudioDevice* installed = nullptr;
    std::unique_ptr<audio::AudioDevice> silent;
};
} // namespace

audio::AudioDevice& device() {
    DeviceState& s = Context::current().get<DeviceState>();
    if (s.installed) return *s.installed;
    if (!s.silent) s.silent = audio::createNullAudioDevice();
    return *s.silent;
}

// Keeps the raw pointer without owning it, so the device must outlive its time here. Null brings
// back the silent device.
void setDevice(audio::AudioDevice* d) {
    Context::current().get<DeviceState>().installed = d;
}

void registerSoundTypes(Assets& assets, std::filesystem::path clipsDir) {
    registerAsset<SoundClip>("AudioClip").field<&SoundClip::name>("name");
    registerComponent<AudioSource>("AudioSource")
        .field<&AudioSource::clip>("clip")
        .field<&AudioSource::volume>("volume")
        .field<&AudioSource::loop>("loop")
        .field<&AudioSource::playOnAwake>("playOnAwake")
        .field<&AudioSource::music>("music")
        .field<&AudioSource::spatial>("spatial")
        .method<&AudioSource::play>("Play")
        .method<&AudioSource::stop>("Stop");
    // The directory is captured by value because the resolver runs long after this call has
    // returned.
    assets.setResolver("AudioClip", [clipsDir](const std::string& name, std::string& error) -> void* {
        // A name is a bare file stem, so "ui/click" and "a..b" are both refused.
        if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
            error = "'" + name + "' is not a sound clip name";
            return nullptr;
        }
        // With both files present the .wav wins. A file that exists but fails to load ends the
        // search, so a broken .wav is reported and not hidden by an .ogg.
        for (const char* ext : {".wav", ".ogg"}) {
            std::filesystem::path file = clipsDir / (name + ext);
            // With an error code, exists() reports a file system error as "not there" and does not
            // throw.
            std::error_code ec;
            if (!std::filesystem::exists(file, ec)) continue;
            audio::ClipResult r = device().loadClip(file.string());
            if (!r) {
                error = r.error;
                return nullptr;
            }
            return new SoundClip{name, r.clip};
        }
        error = "no sound clip '" + name + "' in " + clipsDir.string();
        return nullptr;
    });
}
} // namespace sound

void AudioSource::ensureSource() {
    audio::AudioDevice& d = sound::device();
    // A live source is kept as it is. The bus is read only below, so a change of music shows after
    // the source has been destroyed and made again.
    if (d.isValid(mSource)) return;
    audio::SourceDef def;
    def.volume = volume;
    def.loop = loop;
    def.bus = music ? audio::Bus::Music : audio::Bus::Effects;
    def.spatial = spatial;
    def.position = transform().position();
    mSource = d.createSource(def);
    // The new source has no clip yet; forgetting the old one makes play() set it again.
    mAppliedClip = nullptr;
}

void AudioSource::play() {
    if (!clip || !clip->clip) return;
    ensureSource();
    audio::AudioDevice& d = sound::device();
    if (mAppliedClip != clip) {
        d.setClip(mSource, clip->clip);
        mAppliedClip = clip;
    }
    d.setVolume(mSource, volume);
    d.setLoop(mSource, loop);
    // Stopping first makes a playing or paused clip start over.
    d.stop(mSource);
    d.play(mSource);
}

void AudioSource::stop() {
    if (sound::device().isValid(mSource)) sound::device().stop(mSource);
}

void AudioSource::pause() {
    if (sound::device().isValid(mSource)) sound::device().pause(mSource);
}

bool AudioSource::isPlaying() const {
    return sound::device().isValid(mSource) && sound::device().isPlaying(mSource);
}

void AudioSource::playOneShot(SoundClip* oneShot, float volumeScale) {
    if (!oneShot || !oneShot->clip) {
        log::warn("PlayOneShot on {} without a clip", gameObject().path());
        return;
    }
    ensureSource();
    // An existing source may still hold the volume of an earlier frame.
    sound::device().setVolume(mSource, volume);
    sound::device().playOneShot(mSource, oneShot->clip, volumeScale);
}

int AudioSource::oneShotCount() const {
    return sound::device().isValid(mSource) ? sound::device().oneShotCount(mSource) : 0;
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    if (sound::device().isValid(mSource)) sound::device().destroySource(mSource);
    // Clearing both fields lets the next play start with a fresh source.
    mSource = {};
    mAppliedClip = nullptr;
}

void AudioSource::onLateUpdate() {
    audio::AudioDevice& d = sound::device();
    if (!d.isValid(mSource)) return;
    d.setVolume(mSource, volume);
    d.setLoop(mSource, loop);
    if (spatial) d.setPosition(mSource, transform().position());
}

void SoundSystem::lateUpdate(World& world) {
    sound::device().update(world.time().unscaledDeltaTime());
}

} // namespace engine
