#include <engine/platform/sdl_audio/sdl_audio.h>

#include <engine/core/log.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace engine::platform {
namespace {

using audio::AudioClip;
using audio::ClipResult;
using audio::VoiceId;
using audio::VoiceParams;

constexpr int kMaxVoices = 256;
bool sMixerOpen = false;
std::atomic<std::uint32_t> sNextBackendId{1};

struct MixerFormat {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    int bytesPerFrame() const { return int(SDL_AUDIO_BITSIZE(format) / 8) * channels; }
};

// Each voice takes one SDL_mixer channel, picked by us (an idle channel we do not own) so
// that its volume and panning are set before it starts. The device decides when a voice
// ends; a channel that ran dry a little earlier stays ours until then.
class MixerBackend final : public audio::AudioBackend {
  public:
    MixerBackend(MixerFormat format, int voices) : mFormat(format), mId(sNextBackendId++) {
        mOwner.assign(std::size_t(Mix_AllocateChannels(std::clamp(voices, 1, kMaxVoices))), 0);
    }

    ~MixerBackend() override {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sMixerOpen = false;
    }

    const char* name() const override { return "sdl_mixer"; }

    ClipResult decode(const std::string& name, std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) return {nullptr, "the file is empty"};
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) return {nullptr, Mix_GetError()};
        std::shared_ptr<void> payload(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
        double seconds = double(chunk->alen) / (double(mFormat.bytesPerFrame()) * mFormat.frequency);
        // Report the file's own layout where its header says it; the samples are the mixer's.
        audio::ClipFormat format{mFormat.frequency, mFormat.channels, 0};
        if (std::optional<audio::ClipFormat> probed = audio::probeClip(bytes)) format = *probed;
        format.frames = std::uint64_t(std::llround(seconds * format.sampleRate));
        return {std::make_shared<AudioClip>(name, format, mId, std::move(payload)), {}};
    }

    void startVoice(VoiceId id, const AudioClip& clip, const VoiceParams& params) override {
        if (clip.backendId() != mId || !clip.payload()) {
            log::warn("audio: clip '{}' was not loaded by this sound device; it plays silently", clip.name());
            return;
        }
        int channel = freeChannel();
        if (channel < 0) {
            log::debug("audio: all {} mixer channels busy; '{}' plays silently", mOwner.size(), clip.name());
            return;
        }
        Voice v;
        v.chunk = static_cast<Mix_Chunk*>(clip.payload());
        v.channel = channel;
        v.params = params;
        v.seconds = clip.seconds();
        if (!begin(v, params.loop)) return;
        mOwner[std::size_t(channel)] = id;
        mVoices[id] = v;
    }

    void changeVoice(VoiceId id, const VoiceParams& params) override {
        Voice* v = find(id);
        if (!v) return;
        if (params.gain != v->params.gain) Mix_Volume(v->channel, toVolume(params.gain));
        if (params.pan != v->params.pan) applyPan(v->channel, params.pan);
        if (params.loop != v->params.loop) {
            if (params.loop) {
                // The mixer cannot extend a running play: restart one started this frame,
                // otherwise continue looping from the moment the current pass runs out.
                if (v->playingLooped && Mix_Playing(v->channel)) {
                    Mix_ExpireChannel(v->channel, 0); // cancels an earlier loop-off
                } else if (v->fresh) {
                    v->params = params;
                    Mix_HaltChannel(v->channel);
                    begin(*v, true);
                } else {
                    v->loopAfterPass = true;
                }
            } else {
                v->loopAfterPass = false;
                double left = v->seconds - std::fmod(v->elapsed, std::max(v->seconds, 1e-6));
                Mix_ExpireChannel(v->channel, std::max(1, int(left * 1000)));
            }
        }
        v->params = params;
    }

    void pauseVoice(VoiceId id, bool paused) override {
        Voice* v = find(id);
        if (!v) return;
        v->paused = paused;
        if (paused)
            Mix_Pause(v->channel);
        else
            Mix_Resume(v->channel);
    }

    void stopVoice(VoiceId id) override {
        auto it = mVoices.find(id);
        if (it == mVoices.end()) return;
        int channel = it->second.channel;
        if (mOwner[std::size_t(channel)] == id) {
            Mix_HaltChannel(channel);
            mOwner[std::size_t(channel)] = 0;
        }
        mVoices.erase(it);
    }

    void update(double seconds) override {
        for (auto& [id, v] : mVoices) {
            v.fresh = false;
            if (!v.paused) v.elapsed += seconds;
            if (v.loopAfterPass && !Mix_Playing(v.channel)) {
                v.loopAfterPass = false;
                v.params.loop = true;
                begin(v, true);
            }
        }
    }

  private:
    struct Voice {
        Mix_Chunk* chunk = nullptr;
        int channel = -1;
        VoiceParams params;
        double seconds = 0;
        double elapsed = 0;
        bool paused = false;
        bool fresh = true; // started since the last update
        bool loopAfterPass = false;
        bool playingLooped = false; // the channel was started to repeat forever
    };

    Voice* find(VoiceId id) {
        auto it = mVoices.find(id);
        return it == mVoices.end() ? nullptr : &it->second;
    }

    static int toVolume(float gain) {
        return int(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }

    // Constant-power panning, normalised so a centred voice plays at full level; a fully
    // panned voice keeps a little of the far side so it never vanishes from one ear.
    static void applyPan(int channel, float pan) {
        if (std::fabs(pan) < 0.01f) {
            Mix_SetPanning(channel, 255, 255); // removes the panning effect
            return;
        }
        float angle = (std::clamp(pan, -1.0f, 1.0f) * 0.8f + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        auto side = [](float g) {
            return Uint8(std::lround(std::min(1.0f, g * std::numbers::sqrt2_v<float>) * 255.0f));
        };
        Mix_SetPanning(channel, side(std::cos(angle)), side(std::sin(angle)));
    }

    bool begin(Voice& v, bool loop) {
        Mix_Volume(v.channel, toVolume(v.params.gain));
        applyPan(v.channel, v.params.pan);
        if (Mix_PlayChannel(v.channel, v.chunk, loop ? -1 : 0) < 0) {
            log::warn("audio: cannot start a sound: {}", Mix_GetError());
            return false;
        }
        v.playingLooped = loop;
        if (v.paused) Mix_Pause(v.channel);
        return true;
    }

    int freeChannel() {
        for (std::size_t i = 0; i < mOwner.size(); ++i)
            if (mOwner[i] == 0 && !Mix_Playing(int(i))) return int(i);
        if (mOwner.size() >= std::size_t(kMaxVoices)) return -1;
        std::size_t first = mOwner.size();
        int grown = Mix_AllocateChannels(int(std::min<std::size_t>(first * 2, kMaxVoices)));
        mOwner.resize(std::size_t(std::max(grown, int(first))), 0);
        return mOwner.size() > first ? int(first) : -1;
    }

    MixerFormat mFormat;
    std::uint32_t mId;
    std::vector<VoiceId> mOwner; // channel -> voice holding it (0: free)
    std::unordered_map<VoiceId, Voice> mVoices;
};

// Keeps what a sound library prints straight to stderr while probing for a device (the ALSA
// library's lines about a missing card) out of the output; the reason still comes back
// through SDL's error text.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        mSaved = dup(STDERR_FILENO);
        int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (mSaved >= 0 && devNull >= 0) dup2(devNull, STDERR_FILENO);
        if (devNull >= 0) close(devNull);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (mSaved >= 0) {
            dup2(mSaved, STDERR_FILENO);
            close(mSaved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int mSaved = -1;
};

bool tryOpen(const SdlAudioConfig& config, std::string& error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(config.frequency, AUDIO_S16SYS, std::clamp(config.channels, 1, 2),
                      std::max(config.bufferFrames, 64)) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<audio::AudioDevice> openSdlAudio(const SdlAudioConfig& config) {
    if (sMixerOpen) {
        log::warn("audio: a sound device is already open; this one is silent");
        return audio::createNullAudioDevice();
    }
    std::string error, fallback;
    if (!tryOpen(config, error)) {
        if (config.fallbackDriver.empty()) {
            log::warn("audio: cannot open the sound device ({}); playing silently", error);
            return audio::createNullAudioDevice();
        }
        const std::string why = error;
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, config.fallbackDriver.c_str(), SDL_HINT_OVERRIDE);
        bool opened = tryOpen(config, error);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!opened) {
            log::warn("audio: no sound device ({}; the '{}' driver: {}); playing silently", why,
                      config.fallbackDriver, error);
            return audio::createNullAudioDevice();
        }
        fallback = why;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3);
    MixerFormat format;
    Mix_QuerySpec(&format.frequency, &format.format, &format.channels);
    sMixerOpen = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!fallback.empty())
        log::info("audio: no sound device ({}); mixing on the '{}' driver", fallback, driver ? driver : "?");
    else
        log::info("audio: SDL_mixer on the '{}' driver, {} Hz, {} channels", driver ? driver : "?",
                  format.frequency, format.channels);
    return std::make_unique<audio::AudioDevice>(std::make_unique<MixerBackend>(format, config.voices));
}

} // namespace engine::platform
