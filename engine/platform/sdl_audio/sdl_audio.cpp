#include <engine/platform/sdl_audio/sdl_audio.h>

#include <engine/core/log.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine::platform {
namespace {

using audio::AudioClip;
using audio::ClipResult;
using audio::VoiceId;
using audio::VoiceParams;

constexpr int kMaxVoices = 256;
constexpr double kLateStart =
    0.25; // a one-shot asked for longer ago than this when the device opens is dropped
constexpr double kKeepConverted = 5.0; // seconds a converted effect is kept after it last played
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

// A clip's payload. A WAV effect loaded from a file stays in its file until it plays; one
// made from samples keeps them (their own rate and channels, often mono). Either is
// converted to the mixer's format when it plays, and the converted copy is kept while it
// sounds and for a few seconds after: only the sounds in use take memory. Formats other than
// WAV are decoded by the mixer, in its format. A long clip is read from its file while it
// plays, on the mixer's single music stream; when that is taken, it is decoded whole into
// `whole`, shared by the voices that need it and released when the last of them ends.
struct MixerClip : std::enable_shared_from_this<MixerClip> {
    std::optional<audio::Pcm> pcm;
    ChunkPtr chunk;     // decoded by the mixer, in its format
    ChunkPtr converted; // pcm or the file in the mixer's format, while in use
    double lastUsed = 0;
    std::string path;           // the file: read when it plays, or streamed
    bool streamed = false;      // on the music stream
    Mix_Music* music = nullptr; // opened when it first plays
    bool streamFailed = false;
    std::weak_ptr<Mix_Chunk> whole;
    MixerClip() = default;
    MixerClip(const MixerClip&) = delete;
    MixerClip& operator=(const MixerClip&) = delete;
    ~MixerClip() {
        if (music) Mix_FreeMusic(music);
    }
};

// A chunk holding converted samples it owns.
ChunkPtr ownSamples(Uint8* samples, Uint32 bytes) {
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(samples, bytes);
    if (!chunk) {
        SDL_free(samples);
        return nullptr;
    }
    return ChunkPtr(chunk, [samples](Mix_Chunk* c) {
        Mix_FreeChunk(c);
        SDL_free(samples);
    });
}

std::optional<audio::Pcm> readWav(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::string("cannot open '") + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return audio::decodeWav(bytes, &error);
}

// The layout and length of a WAV file from its chunk headers, read without loading the
// samples; a data chunk claiming more than the file holds counts what is there.
std::optional<audio::ClipFormat> wavFileFormat(const std::string& path, std::uint64_t fileBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    auto u32 = [](const std::uint8_t* p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    };
    std::optional<audio::ClipFormat> out;
    std::uint8_t head[12];
    int channels = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    if (std::fread(head, 1, 12, file) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        std::uint64_t pos = 12;
        std::uint8_t chunk[8];
        while (pos + 8 <= fileBytes && std::fseek(file, long(pos), SEEK_SET) == 0 &&
               std::fread(chunk, 1, 8, file) == 8) {
            std::uint64_t size = u32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                std::uint8_t f[16];
                if (std::fread(f, 1, 16, file) != 16) break;
                int code = f[0] | f[1] << 8, bits = f[14] | f[15] << 8;
                // What decodeWav reads: integer PCM, float, or either in an extensible header.
                if ((code != 1 && code != 3 && code != 0xfffe) ||
                    (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                    break;
                channels = f[2] | f[3] << 8;
                rate = u32(f + 4);
                blockAlign = f[12] | f[13] << 8;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (channels <= 0 || rate == 0 || blockAlign <= 0) break;
                std::uint64_t bytes = std::min<std::uint64_t>(size, fileBytes - (pos + 8));
                out = audio::ClipFormat{int(rate), channels, bytes / std::uint64_t(blockAlign)};
                break;
            }
            pos += 8 + size + (size & 1);
        }
    }
    std::fclose(file);
    return out;
}

// Keeps what a sound library prints straight to stderr while probing for a device (the ALSA
// library's lines about a missing card) out of the output; the reason still comes back
// through SDL's error text. Only for an open on the main thread: stderr is the process's.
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

// Off the main thread stderr cannot be borrowed, so the ALSA library (which SDL has loaded
// by now, if it uses it) is given an error handler that says nothing.
#ifdef __EMSCRIPTEN__
void quietAlsa() {} // a browser has no ALSA (and no symbol lookup)
#else
void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
        set(alsaSaysNothing);
}
#endif

// How opening the device went.
struct Opened {
    enum class State { Open, Failed, NeedsMainThread } state = State::Failed;
    std::string fallbackWhy; // why the system's device did not open (mixing on the fallback)
    std::string error;       // why nothing opened
};

bool openMixer(const SdlAudioConfig& config, std::string& error) {
    if (Mix_OpenAudio(config.frequency, AUDIO_S16SYS, std::clamp(config.channels, 1, 2),
                      std::max(config.bufferFrames, 64)) == 0)
        return true;
    error = Mix_GetError();
    return false;
}

// Opens the system's device, or the fallback driver. Off the main thread (`mainThread`
// false) no SDL hint is set (hints are not safe to change while another thread reads them):
// the fallback driver is started directly, and when SDL's audio cannot start at all the
// caller finishes on the main thread.
Opened openDevice(const SdlAudioConfig& config, bool mainThread) {
    std::optional<QuietStderr> quiet;
    if (mainThread) quiet.emplace();
    Opened out;
    std::string error;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        if (config.fallbackDriver.empty()) {
            out.error = error;
            return out;
        }
        if (!mainThread) {
            out.state = Opened::State::NeedsMainThread;
            return out;
        }
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, config.fallbackDriver.c_str(), SDL_HINT_OVERRIDE);
        std::string second;
        bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!started) second = SDL_GetError();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!started || !openMixer(config, second)) {
            if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            out.error = error + "; the '" + config.fallbackDriver + "' driver: " + second;
            return out;
        }
        out.state = Opened::State::Open;
        out.fallbackWhy = error;
        return out;
    }
    if (!mainThread) quietAlsa();
    if (openMixer(config, error)) {
        out.state = Opened::State::Open;
        return out;
    }
    if (!config.fallbackDriver.empty()) {
        // The subsystem stays counted as started; only its driver changes.
        SDL_AudioQuit();
        std::string second;
        if (SDL_AudioInit(config.fallbackDriver.c_str()) != 0) {
            second = SDL_GetError();
        } else if (openMixer(config, second)) {
            out.state = Opened::State::Open;
            out.fallbackWhy = error;
            return out;
        }
        error += "; the '" + config.fallbackDriver + "' driver: " + second;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    out.error = error;
    return out;
}

// Each voice takes one SDL_mixer channel, picked by us (an idle channel we do not own) so
// that its volume and panning are set before it starts. The device decides when a voice
// ends; a channel that ran dry a little earlier stays ours until then. A streamed clip
// plays on the mixer's music stream instead (centred: the stream has no panning).
//
// The device opens in the background: on a worker thread started at the first update (by
// then the window is open, so no other SDL subsystem starts at the same time), or at once
// on this thread when something needs it (a format only the mixer decodes, the back-end's
// name). WAV clips are read without it; voices asked for before it is open wait, and start
// when it is (loops, music and one-shots asked for less than kLateStart ago).
class MixerBackend final : public audio::AudioBackend {
  public:
    explicit MixerBackend(const SdlAudioConfig& config)
        : mConfig(config), mId(sNextBackendId++), mStreamBytes(config.streamBytes) {
        sMixerOpen = true;
    }

    ~MixerBackend() override {
        if (mWorker.joinable()) mWorker.join();
        if (mState == State::Open) {
            Mix_HaltMusic();
            Mix_HaltChannel(-1);
            mVoices.clear();
            Mix_CloseAudio();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        sMixerOpen = false;
    }

    // Waits for the device: "sdl_mixer" once it opened, "null" when no device could be.
    const char* name() const override {
        const_cast<MixerBackend*>(this)->waitOpen();
        return mState == State::Open ? "sdl_mixer" : "null";
    }

    ClipResult decode(const std::string& name, std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) return {nullptr, "the file is empty"};
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
            std::string error;
            std::optional<audio::Pcm> pcm = audio::decodeWav(bytes, &error);
            if (!pcm) return {nullptr, error};
            return fromPcm(name, *pcm);
        }
        // Ogg, FLAC, MP3: the mixer's decoders, which need the device open.
        waitOpen();
        if (mState != State::Open) {
            std::string error;
            std::optional<audio::ClipFormat> format = audio::probeClip(bytes, &error);
            if (!format) return {nullptr, error};
            return {std::make_shared<AudioClip>(name, *format), {}}; // silent, as on the null device
        }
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

    ClipResult fromPcm(const std::string& name, const audio::Pcm& pcm) override {
        if (pcm.frames() == 0) return {nullptr, "the sound holds no samples"};
        auto payload = std::make_shared<MixerClip>();
        payload->pcm = pcm;
        audio::ClipFormat format{pcm.sampleRate, pcm.channels, pcm.frames()};
        return {std::make_shared<AudioClip>(name, format, mId, std::move(payload)), {}};
    }

    ClipResult openStream(const std::string& name, const std::string& path,
                          std::uint64_t fileBytes) override {
        if (mStreamBytes == 0 || fileBytes < mStreamBytes) {
            // An effect: its headers now (a bad file is reported at once, by the whole decode
            // when they do not read), its samples when it plays.
            std::optional<audio::ClipFormat> format = wavFileFormat(path, fileBytes);
            if (!format || format->frames == 0) return {};
            auto effect = std::make_shared<MixerClip>();
            effect->path = path;
            return {std::make_shared<AudioClip>(name, *format, mId, std::move(effect)), {}};
        }
        auto stream = std::make_shared<MixerClip>();
        stream->path = path;
        stream->streamed = true;
        // A WAV file's length is in its headers: the stream opens when it first plays. Other
        // formats are opened now for their length (the device times every clip); whatever
        // the stream decoders cannot open or time is decoded whole, which reports bad files.
        std::optional<audio::ClipFormat> format = wavFileFormat(path, fileBytes);
        if (!format || format->frames == 0 || format->sampleRate <= 0) {
            waitOpen();
            if (mState != State::Open) return {};
            stream->music = Mix_LoadMUS(path.c_str());
            if (!stream->music) return {};
            double seconds = Mix_MusicDuration(stream->music);
            if (!(seconds > 0)) return {};
            format = audio::ClipFormat{mFormat.frequency, mFormat.channels, 0};
            if (std::optional<audio::ClipFormat> probed = probeHead(path)) format = *probed;
            format->frames = std::uint64_t(std::llround(seconds * format->sampleRate));
        }
        return {std::make_shared<AudioClip>(name, *format, mId, std::move(stream)), {}};
    }

    void startVoice(VoiceId id, const AudioClip& clip, const VoiceParams& params) override {
        if (clip.backendId() != mId || !clip.payload()) {
            log::warn("audio: clip '{}' was not loaded by this sound device; it plays silently", clip.name());
            return;
        }
        if (!ready()) {
            if (mState != State::Failed) mPending.push_back({id, &clip, params, mClock, false});
            return;
        }
        start(id, clip, params, false);
    }

    void changeVoice(VoiceId id, const VoiceParams& params) override {
        if (Pending* p = pending(id)) {
            p->params = params;
            return;
        }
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
        if (Pending* p = pending(id)) {
            p->paused = paused;
            return;
        }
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
        std::erase_if(mPending, [id](const Pending& p) { return p.id == id; });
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
        mClock += seconds;
        if (mState == State::NotStarted) {
            mState = State::Opening;
#ifdef __EMSCRIPTEN__
            // A page has no threads to spare (and the browser opens its sound at once).
            mOpened = openDevice(mConfig, false);
            mDone = true;
#else
            mWorker = std::thread([this] {
                mOpened = openDevice(mConfig, false);
                // SDL keeps per-thread data (its error text) that it frees only for its own
                // threads: free it before this one ends.
                SDL_TLSCleanup();
                mDone = true;
            });
#endif
        }
        if (!ready()) return;
        for (auto& [id, v] : mVoices) {
            v.fresh = false;
            if (!v.paused) v.elapsed += seconds;
            if (v.loopAfterPass && !(v.music ? Mix_PlayingMusic() : Mix_Playing(v.channel))) {
                v.loopAfterPass = false;
                v.params.loop = true;
                begin(v, true);
            }
        }
        if (mClock - mLastSweep >= 1.0) sweepConverted();
    }

  private:
    enum class State { NotStarted, Opening, Open, Failed };

    struct Voice {
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr; // on the music stream instead of a channel
        ChunkPtr held;              // converted or decoded for this clip, held while this plays
        int channel = -1;
        VoiceParams params;
        double seconds = 0;
        double elapsed = 0;
        bool paused = false;
        bool fresh = true; // started since the last update
        bool loopAfterPass = false;
        bool playingLooped = false; // the channel was started to repeat forever
    };

    // A voice asked for before the device opened. The clip outlives it: the device holds
    // the clip until it sends stopVoice.
    struct Pending {
        VoiceId id;
        const AudioClip* clip;
        VoiceParams params;
        double askedAt;
        bool paused;
    };

    // True once the device is open; finishes the opening when the worker is done.
    bool ready() {
        if (mState == State::Opening && mDone.load()) finishOpening();
        return mState == State::Open;
    }

    void waitOpen() {
        if (mState == State::NotStarted) {
            mOpened = openDevice(mConfig, true);
            finishOpening();
        } else if (mState == State::Opening) {
            finishOpening();
        }
    }

    void finishOpening() {
        if (mWorker.joinable()) mWorker.join();
        if (mOpened.state == Opened::State::NeedsMainThread) mOpened = openDevice(mConfig, true);
        if (mOpened.state != Opened::State::Open) {
            log::warn("audio: no sound device ({}); playing silently", mOpened.error);
            mState = State::Failed;
            mPending.clear();
            return;
        }
        mState = State::Open;
        Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3);
        Mix_QuerySpec(&mFormat.frequency, &mFormat.format, &mFormat.channels);
        mOwner.assign(std::size_t(Mix_AllocateChannels(std::clamp(mConfig.voices, 1, kMaxVoices))), 0);
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!mOpened.fallbackWhy.empty())
            log::info("audio: no sound device ({}); mixing on the '{}' driver", mOpened.fallbackWhy,
                      driver ? driver : "?");
        else
            log::info("audio: SDL_mixer on the '{}' driver, {} Hz, {} channels", driver ? driver : "?",
                      mFormat.frequency, mFormat.channels);
        std::vector<Pending> waiting = std::move(mPending);
        mPending.clear();
        for (const Pending& p : waiting) {
            auto* payload = static_cast<MixerClip*>(p.clip->payload());
            bool lasting = p.params.loop || payload->streamed;
            if (!lasting && mClock - p.askedAt > kLateStart) continue; // mostly over by now
            start(p.id, *p.clip, p.params, p.paused);
        }
    }

    Pending* pending(VoiceId id) {
        for (Pending& p : mPending)
            if (p.id == id) return &p;
        return nullptr;
    }

    // The clip's samples in the mixer's format: read and converted on first use, then shared.
    ChunkPtr converted(MixerClip& clip, const std::string& name) {
        clip.lastUsed = mClock;
        if (clip.converted) return clip.converted;
        std::optional<audio::Pcm> read;
        if (!clip.pcm) {
            std::string error;
            read = readWav(clip.path, error);
            if (!read) {
                log::warn("audio: cannot play '{}': {}", name, error);
                return nullptr;
            }
        }
        const audio::Pcm& pcm = clip.pcm ? *clip.pcm : *read;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(std::clamp(pcm.channels, 1, 8)), pcm.sampleRate,
                              mFormat.format, Uint8(mFormat.channels), mFormat.frequency) < 0) {
            log::warn("audio: cannot convert a {} Hz, {}-channel sound: {}", pcm.sampleRate, pcm.channels,
                      SDL_GetError());
            return nullptr;
        }
        cvt.len = int(pcm.samples.size() * sizeof(std::int16_t));
        cvt.buf =
            static_cast<Uint8*>(SDL_malloc(std::size_t(cvt.len) * std::size_t(std::max(cvt.len_mult, 1))));
        if (!cvt.buf) return nullptr;
        std::memcpy(cvt.buf, pcm.samples.data(), std::size_t(cvt.len));
        if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
            SDL_free(cvt.buf);
            return nullptr;
        }
        clip.converted = ownSamples(cvt.buf, Uint32(cvt.needed ? cvt.len_cvt : cvt.len));
        mConverted.push_back(clip.weak_from_this());
        return clip.converted;
    }

    // Converted copies not played for a while are given back (a playing voice keeps its own).
    void sweepConverted() {
        mLastSweep = mClock;
        std::erase_if(mConverted, [this](const std::weak_ptr<MixerClip>& weak) {
            std::shared_ptr<MixerClip> clip = weak.lock();
            if (!clip || !clip->converted) return true;
            if (mClock - clip->lastUsed < kKeepConverted) return false;
            clip->converted.reset();
            return true;
        });
    }

    void start(VoiceId id, const AudioClip& clip, const VoiceParams& params, bool paused) {
        Voice v;
        v.params = params;
        v.paused = paused;
        v.seconds = clip.seconds();
        auto* payload = static_cast<MixerClip*>(clip.payload());
        if (payload->streamed) {
            MixerClip* stream = payload;
            if (!stream->music && !stream->streamFailed) {
                stream->music = Mix_LoadMUS(stream->path.c_str());
                if (!stream->music) {
                    stream->streamFailed = true;
                    log::warn("audio: cannot play '{}': {}", clip.name(), Mix_GetError());
                }
            }
            if (!stream->music) return;
            if (mStreamVoice == 0 && std::fabs(params.pan) < 0.01f) {
                v.music = stream->music;
                if (!begin(v, params.loop)) return;
                mStreamVoice = id;
                mVoices[id] = v;
                return;
            }
            v.held = stream->whole.lock();
            if (!v.held) {
                v.held = ownChunk(Mix_LoadWAV(stream->path.c_str()));
                if (!v.held) {
                    log::warn("audio: cannot decode '{}' a second time: {}", clip.name(), Mix_GetError());
                    return;
                }
                stream->whole = v.held;
                log::debug("audio: '{}' decoded whole while another long clip has the music stream",
                           clip.name());
            }
        } else if (payload->pcm || !payload->path.empty()) {
            v.held = converted(*payload, clip.name());
            if (!v.held) return;
        } else {
            v.held = payload->chunk;
        }
        v.chunk = v.held.get();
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
        int grown =
            Mix_AllocateChannels(int(std::min<std::size_t>(std::max<std::size_t>(first * 2, 1), kMaxVoices)));
        mOwner.resize(std::size_t(std::max(grown, int(first))), 0);
        return mOwner.size() > first ? int(first) : -1;
    }

    SdlAudioConfig mConfig;
    MixerFormat mFormat;
    std::uint32_t mId;
    std::uint64_t mStreamBytes;
    State mState = State::NotStarted;
    std::thread mWorker;
    Opened mOpened;                 // written by the worker before it sets mDone
    std::atomic<bool> mDone{false}; // the worker has finished
    double mClock = 0;              // seconds of updates so far
    double mLastSweep = 0;
    VoiceId mStreamVoice = 0;    // the voice on the music stream (0: free)
    std::vector<VoiceId> mOwner; // channel -> voice holding it (0: free)
    std::unordered_map<VoiceId, Voice> mVoices;
    std::vector<Pending> mPending;
    std::vector<std::weak_ptr<MixerClip>> mConverted; // clips holding a converted copy
};

} // namespace

std::unique_ptr<audio::AudioDevice> openSdlAudio(const SdlAudioConfig& config) {
    if (sMixerOpen) {
        log::warn("audio: a sound device is already open; this one is silent");
        return audio::createNullAudioDevice();
    }
    return std::make_unique<audio::AudioDevice>(std::make_unique<MixerBackend>(config));
}

} // namespace engine::platform
