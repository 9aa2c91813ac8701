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

using ChunkPtr = std::shared_ptr<Mix_Chunk>;

ChunkPtr ownChunk(Mix_Chunk* chunk) {
    return chunk ? ChunkPtr(chunk, Mix_FreeChunk) : nullptr;
}

// A clip's payload: its samples decoded whole, or for a long clip the file it is read from
// while it plays. The mixer has a single music stream; when it is taken, a long clip is
// decoded whole into `whole`, shared by the voices that need it and released when the last
// of them ends.
struct MixerClip {
    ChunkPtr chunk;
    std::string path;
    Mix_Music* music = nullptr;
    std::weak_ptr<Mix_Chunk> whole;
    MixerClip() = default;
    MixerClip(const MixerClip&) = delete;
    MixerClip& operator=(const MixerClip&) = delete;
    ~MixerClip() {
        if (music) Mix_FreeMusic(music);
    }
};

// Each voice takes one SDL_mixer channel, picked by us (an idle channel we do not own) so
// that its volume and panning are set before it starts. The device decides when a voice
// ends; a channel that ran dry a little earlier stays ours until then. A streamed clip
// plays on the mixer's music stream instead (centred: the stream has no panning).
class MixerBackend final : public audio::AudioBackend {
  public:
    MixerBackend(MixerFormat format, int voices, std::uint64_t streamBytes)
        : mFormat(format), mId(sNextBackendId++), mStreamBytes(streamBytes) {
        mOwner.assign(std::size_t(Mix_AllocateChannels(std::clamp(voices, 1, kMaxVoices))), 0);
    }

    ~MixerBackend() override {
        Mix_HaltMusic();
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
        auto payload = std::make_shared<MixerClip>();
        payload->chunk = ownChunk(chunk);
        double seconds = double(chunk->alen) / (double(mFormat.bytesPerFrame()) * mFormat.frequency);
        // Report the file's own layout where its header says it; the samples are the mixer's.
        audio::ClipFormat format{mFormat.frequency, mFormat.channels, 0};
        if (std::optional<audio::ClipFormat> probed = audio::probeClip(bytes)) format = *probed;
        format.frames = std::uint64_t(std::llround(seconds * format.sampleRate));
        return {std::make_shared<AudioClip>(name, format, mId, std::move(payload)), {}};
    }

    ClipResult openStream(const std::string& name, const std::string& path,
                          std::uint64_t fileBytes) override {
        if (mStreamBytes == 0 || fileBytes < mStreamBytes) return {};
        // Whatever the stream decoders cannot open, or whose length they cannot tell (the
        // device times every clip), is decoded whole as before; that path reports bad files.
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        if (!music) return {};
        double seconds = Mix_MusicDuration(music);
        if (!(seconds > 0)) {
            Mix_FreeMusic(music);
            return {};
        }
        auto stream = std::make_shared<MixerClip>();
        stream->path = path;
        stream->music = music;
        audio::ClipFormat format{mFormat.frequency, mFormat.channels, 0};
        if (std::optional<audio::ClipFormat> probed = probeHead(path)) format = *probed;
        format.frames = std::uint64_t(std::llround(seconds * format.sampleRate));
        return {std::make_shared<AudioClip>(name, format, mId, std::move(stream)), {}};
    }

    void startVoice(VoiceId id, const AudioClip& clip, const VoiceParams& params) override {
        if (clip.backendId() != mId || !clip.payload()) {
            log::warn("audio: clip '{}' was not loaded by this sound device; it plays silently", clip.name());
            return;
        }
        Voice v;
        v.params = params;
        v.seconds = clip.seconds();
        auto* payload = static_cast<MixerClip*>(clip.payload());
        if (payload->music) {
            MixerClip* stream = payload;
            if (mStreamVoice == 0 && std::fabs(params.pan) < 0.01f) {
                v.music = stream->music;
                if (!begin(v, params.loop)) return;
                mStreamVoice = id;
                mVoices[id] = v;
                return;
            }
            v.whole = stream->whole.lock();
            if (!v.whole) {
                v.whole = ownChunk(Mix_LoadWAV(stream->path.c_str()));
                if (!v.whole) {
                    log::warn("audio: cannot decode '{}' a second time: {}", clip.name(), Mix_GetError());
                    return;
                }
                stream->whole = v.whole;
                log::debug("audio: '{}' decoded whole while another long clip has the music stream",
                           clip.name());
            }
            v.chunk = v.whole.get();
        } else {
            v.chunk = payload->chunk.get();
        }
        int channel = freeChannel();
        if (channel < 0) {
            log::debug("audio: all {} mixer channels busy; '{}' plays silently", mOwner.size(), clip.name());
            return;
        }
        v.channel = channel;
        if (!begin(v, params.loop)) return;
        mOwner[std::size_t(channel)] = id;
        mVoices[id] = v;
    }

    void changeVoice(VoiceId id, const VoiceParams& params) override {
        Voice* v = find(id);
        if (!v) return;
        if (v->music) {
            changeStream(*v, params);
            return;
        }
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
        if (v->music) {
            if (paused)
                Mix_PauseMusic();
            else
                Mix_ResumeMusic();
        } else if (paused)
            Mix_Pause(v->channel);
        else
            Mix_Resume(v->channel);
    }

    void stopVoice(VoiceId id) override {
        auto it = mVoices.find(id);
        if (it == mVoices.end()) return;
        if (it->second.music) {
            Mix_HaltMusic();
            mStreamVoice = 0;
            mVoices.erase(it);
            return;
        }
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
            if (v.loopAfterPass && !(v.music ? Mix_PlayingMusic() : Mix_Playing(v.channel))) {
                v.loopAfterPass = false;
                v.params.loop = true;
                begin(v, true);
            }
        }
    }

  private:
    struct Voice {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr; // on the music stream instead of a channel
        ChunkPtr whole;             // a streamed clip decoded whole, held while this plays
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

    // The stream has one volume and cannot pan; a loop turned on mid-pass starts when the
    // pass runs out, one turned off is ended by the device at the end of the pass.
    void changeStream(Voice& v, const VoiceParams& params) {
        if (params.gain != v.params.gain) Mix_VolumeMusic(toVolume(params.gain));
        if (params.loop && !v.params.loop && !v.playingLooped) {
            if (v.fresh) {
                v.params = params;
                Mix_HaltMusic();
                begin(v, true);
            } else {
                v.loopAfterPass = true;
            }
        } else if (!params.loop) {
            v.loopAfterPass = false;
        }
        v.params = params;
    }

    // The channels and rate a file's header gives, read from its first bytes only.
    static std::optional<audio::ClipFormat> probeHead(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return std::nullopt;
        std::vector<std::uint8_t> head(4096);
        head.resize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
        return audio::probeClip(head);
    }

    bool begin(Voice& v, bool loop) {
        if (v.music) {
            Mix_VolumeMusic(toVolume(v.params.gain));
            if (Mix_PlayMusic(v.music, loop ? -1 : 1) < 0) {
                log::warn("audio: cannot start music: {}", Mix_GetError());
                return false;
            }
            v.playingLooped = loop;
            if (v.paused) Mix_PauseMusic();
            return true;
        }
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
    std::uint64_t mStreamBytes;
    VoiceId mStreamVoice = 0;    // the voice on the music stream (0: free)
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
    return std::make_unique<audio::AudioDevice>(
        std::make_unique<MixerBackend>(format, config.voices, config.streamBytes));
}

} // namespace engine::platform
