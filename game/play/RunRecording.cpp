// Recordings of level attempts and their playback (see RunRecording.h).
//
// Sections: version and data · start state · outcome · recorder · playback.
#include "play/RunRecording.h"

#include "core/LevelAttempt.h"

#include "common/Language.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "play/EndOfLevel.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"
#include "services/LevelEndInterstitial.h"

#include <engine/core/clock.h>
#include <engine/core/log.h>
#include <engine/core/random.h>
#include <engine/physics/components.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/ui/ui.h>
#include <engine/vehicle/components.h>

#include <build_id.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>

using Json = nlohmann::json;

namespace {

constexpr const char* kGameplayScene = "NewGame";
// Ghost runs live in the store too, but a replay never shows one: they stay out of its copy.
constexpr const char* kLeftOutPrefix = "Ghost_";
// A windowed playback stays on its last frame this long before it closes.
constexpr double kWindowLinger = 2.0;

// Returns a reference to the pointer itself, so the constructor and destructor can assign through
// it while current() just reads it.
RunRecorder*& currentRecorder() {
    static RunRecorder* r = nullptr;
    return r;
}

// ---- exact numbers in JSON: bit patterns as hex

template <typename T> std::string bitsOf(T v) {
    // The hex string is zero-padded to two digits per byte, the exact length fromBits demands. A
    // float 1.0 becomes "3f800000", which reads back to the same bits, where a rounded decimal
    // might not.
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    U bits;
    std::memcpy(&bits, &v, sizeof bits);
    return fmt::format("{:0{}x}", bits, sizeof(T) * 2);
}

template <typename T> bool fromBits(const Json& j, T& out) {
    using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    // Only a string of the exact length passes, so a float's 8 digits cannot be read as a double's
    // 16. The out value is written after the last digit has been accepted and stays untouched on
    // failure.
    if (!j.is_string() || j.get_ref<const std::string&>().size() != sizeof(T) * 2) return false;
    const std::string& s = j.get_ref<const std::string&>();
    U bits = 0;
    for (char c : s) {
        // Accepts lower-case digits only, which is what bitsOf writes; 'A' to 'F' give -1 and fail
        // the whole value.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        bits = U(bits << 4) | U(d);
    }
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

Json timeToJson(const engine::Time::State& t) {
    // Every floating-point field goes out as bits, because the clock feeds the simulation and a
    // rounded step would make a playback drift. The frame count is an integer and is exact as
    // plain JSON.
    return {{"deltaTime", bitsOf(t.deltaTime)},           {"unscaledDeltaTime", bitsOf(t.unscaledDeltaTime)},
            {"timeScale", bitsOf(t.timeScale)},           {"time", bitsOf(t.time)},
            {"unscaledTime", bitsOf(t.unscaledTime)},     {"frameCount", t.frameCount},
            {"fixedDeltaTime", bitsOf(t.fixedDeltaTime)}, {"maxDeltaTime", bitsOf(t.maxDeltaTime)},
            {"accumulator", bitsOf(t.accumulator)},       {"fixedTime", bitsOf(t.fixedTime)}};
}

bool timeFromJson(const Json& j, engine::Time::State& t) {
    // The chain stops at the first bad field, so t may be partly filled when this returns false.
    // The comma expression around frameCount makes the assignment yield true; otherwise a frame
    // count of 0 would read as a failure.
    return j.is_object() && fromBits(j.value("deltaTime", Json()), t.deltaTime) &&
           fromBits(j.value("unscaledDeltaTime", Json()), t.unscaledDeltaTime) &&
           fromBits(j.value("timeScale", Json()), t.timeScale) && fromBits(j.value("time", Json()), t.time) &&
           fromBits(j.value("unscaledTime", Json()), t.unscaledTime) && j.contains("frameCount") &&
           j["frameCount"].is_number_unsigned() && (t.frameCount = j["frameCount"].get<uint64_t>(), true) &&
           fromBits(j.value("fixedDeltaTime", Json()), t.fixedDeltaTime) &&
           fromBits(j.value("maxDeltaTime", Json()), t.maxDeltaTime) &&
           fromBits(j.value("accumulator", Json()), t.accumulator) &&
           fromBits(j.value("fixedTime", Json()), t.fixedTime);
}

Json storeToJson(const engine::KeyValueStore& store) {
    Json entries = Json::array();
    for (const engine::StoreEntry& e : store.entries()) {
        // rfind with position 0 can match only at the start of the key, so this is a prefix test.
        if (e.key.rfind(kLeftOutPrefix, 0) == 0) continue;
        Json v;
        switch (e.type) {
        case engine::StoreType::Int:
            v = e.intValue;
            break;
        case engine::StoreType::Float:
            v = bitsOf(e.floatValue);
            break;
        case engine::StoreType::String:
            v = e.stringValue;
            break;
        }
        entries.push_back({{"key", e.key}, {"type", engine::storeTypeName(e.type)}, {"value", v}});
    }
    return entries;
}

bool storeFromJson(const Json& j, std::vector<engine::StoreEntry>& out) {
    // Entries are appended as they are read, so after a false return out may hold those that came
    // before the bad one.
    if (!j.is_array()) return false;
    for (const Json& e : j) {
        if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("type") ||
            !e.contains("value"))
            return false;
        engine::StoreEntry s;
        s.key = e["key"].get<std::string>();
        // A type that is not a string becomes empty, matches none of the branches below and so
        // rejects the whole store.
        const std::string type = e["type"].is_string() ? e["type"].get<std::string>() : "";
        const Json& v = e["value"];
        if (type == "int" && v.is_number_integer()) {
            s.type = engine::StoreType::Int;
            s.intValue = v.get<int32_t>();
        } else if (type == "float" && fromBits(v, s.floatValue)) {
            s.type = engine::StoreType::Float;
        } else if (type == "string" && v.is_string()) {
            s.type = engine::StoreType::String;
            s.stringValue = v.get<std::string>();
        } else {
            return false;
        }
        out.push_back(std::move(s));
    }
    return true;
}

// Callers treat a null result as "no save record" and fall back to the game controller's values or
// to zero.
SelectorData* saveRecord(engine::World& world) {
    return world.assets().find<SelectorData>("SelectorData");
}

std::string utcNow() {
    std::time_t t = std::chrono::system_clock::to_time_t(engine::clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // With a four-digit year this format takes 20 characters and the terminator, which fits the 32
    // of buf.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The numbers of an outcome's JSON; false when a field is missing or of the wrong kind.
bool outcomeFromJson(const Json& j, runs::Outcome& o) {
    if (!j.is_object()) return false;
    // at() throws on a missing key and get() on a wrong type; both exceptions derive from
    // Json::exception, so one handler turns either into false.
    try {
        o.end = j.at("end").get<std::string>();
        o.frames = j.at("frames").get<uint64_t>();
        // The exact bit fields are read, not the decimal "seconds" and "countdownLeft" next to
        // them, because the comparison after a playback is for equality.
        if (!fromBits(j.at("secondsBits"), o.seconds) || !fromBits(j.at("countdownBits"), o.countdownLeft))
            return false;
        o.coins = j.at("coins").get<int>();
        const Json& p = j.at("carPositionBits");
        if (!p.is_array() || p.size() != 3 || !fromBits(p[0], o.carPosition.x) ||
            !fromBits(p[1], o.carPosition.y) || !fromBits(p[2], o.carPosition.z))
            return false;
        o.hash = j.at("hash").get<std::string>();
    } catch (const Json::exception&) {
        return false;
    }
    return true;
}

Json outcomeToJson(const runs::Outcome& o) {
    // Seconds, countdown and position are written twice: as decimals for a person reading the
    // file, and as bits, the only form outcomeFromJson takes back.
    return {{"end", o.end},
            {"frames", o.frames},
            {"seconds", o.seconds},
            {"secondsBits", bitsOf(o.seconds)},
            {"coins", o.coins},
            {"countdownLeft", o.countdownLeft},
            {"countdownBits", bitsOf(o.countdownLeft)},
            {"carPosition", {o.carPosition.x, o.carPosition.y, o.carPosition.z}},
            {"carPositionBits", {bitsOf(o.carPosition.x), bitsOf(o.carPosition.y), bitsOf(o.carPosition.z)}},
            {"hash", o.hash}};
}

} // namespace

// ---------------------------------------------------------------------------------------
// Version and data

namespace runs {

std::string gameVersion() {
    // loadReplay compares this whole string, so a differing build id is enough to refuse a
    // recording even when the version number is the same.
    return fmt::format("{} (build {})", AEROLANE_VERSION, AEROLANE_BUILD_ID);
}

std::string contentFingerprint(const std::filesystem::path& assetsDir) {
    // Read once per folder and program: the data does not change while the game runs.
    static std::map<std::filesystem::path, std::string> known;
    if (auto it = known.find(assetsDir); it != known.end()) return it->second;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error-code overloads keep a missing folder from throwing: the loop then has nothing to
    // visit and the scan goes on with the next folder.
    for (const char* folder : {"levels", "scenes", "prefabs"})
        for (auto it = std::filesystem::recursive_directory_iterator(assetsDir / folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path());
    for (const char* file : {"data/cars.json", "data/particles.json", "data/selector_data.json"})
        if (std::filesystem::is_regular_file(assetsDir / file, ec)) files.push_back(assetsDir / file);
    // Directory iteration has no guaranteed order, and the hash depends on the order of its input.
    // Unsorted, the same data could give different fingerprints.
    std::sort(files.begin(), files.end());
    engine::replay::StateHash h;
    for (const auto& f : files) {
        // The path relative to the assets folder is hashed along with the bytes, so renaming or
        // moving a data file changes the fingerprint while installing the game elsewhere does not.
        h.add(std::filesystem::relative(f, assetsDir, ec).generic_string());
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        h.add(bytes);
    }
    return known[assetsDir] = h.hex();
}

std::string describeDifferences(const Outcome& r, const Outcome& p) {
    // Comparisons are exact although the text shows three decimals, so a phrase can show two equal
    // numbers: 12.3401 and 12.3404 differ but both print as 12.340.
    std::vector<std::string> d;
    if (p.end != r.end) d.push_back(fmt::format("it ended '{}', recorded '{}'", p.end, r.end));
    if (p.frames != r.frames) d.push_back(fmt::format("after {} frames, recorded {}", p.frames, r.frames));
    if (p.seconds != r.seconds)
        d.push_back(fmt::format("the stopwatch {:.3f} s, recorded {:.3f} s", p.seconds, r.seconds));
    if (p.coins != r.coins) d.push_back(fmt::format("{} coins, recorded {}", p.coins, r.coins));
    if (p.countdownLeft != r.countdownLeft)
        d.push_back(
            fmt::format("{:.3f} s of countdown left, recorded {:.3f} s", p.countdownLeft, r.countdownLeft));
    if (!(p.carPosition == r.carPosition))
        d.push_back(fmt::format("the car at ({:.3f}, {:.3f}, {:.3f}), recorded ({:.3f}, {:.3f}, {:.3f})",
                                p.carPosition.x, p.carPosition.y, p.carPosition.z, r.carPosition.x,
                                r.carPosition.y, r.carPosition.z));
    if (p.hash != r.hash) d.push_back(fmt::format("state hash {}, recorded {}", p.hash, r.hash));
    std::string out;
    for (const std::string& s : d)
        out += (out.empty() ? "" : "; ") + s;
    return out;
}

} // namespace runs

// ---------------------------------------------------------------------------------------
// Playback state

struct RunRecorder::Replay {
    std::filesystem::path file;
    engine::replay::Recording recording;
    Json meta;
    // The recorded end, decoded once by loadReplay; endAttempt compares the playback's own outcome
    // with it.
    runs::Outcome expected;
    std::unique_ptr<engine::replay::TapePlayer> player;
    bool started = false; // the gameplay scene switched in
    // Set by endAttempt. From then on afterFrame does nothing but wait to close the window.
    bool ended = false;
    double endedAt = 0; // loop seconds
    // Becomes 1 when the outcomes differ. A playback stopped early is not compared and keeps 0.
    int exitCode = 0;
};

RunRecorder::RunRecorder(engine::Application& app, Options options)
    : mApp(app), mOptions(std::move(options)) {
    // The two hooks below hold a bare pointer to this object, so it has to stay alive until the
    // application has run its last frame and its run-end hooks.
    currentRecorder() = this;
    app.onFrame([this](engine::Application&) { afterFrame(); });
    app.onRunEnd([this](engine::Application&) { runEnded(); });
}

RunRecorder::~RunRecorder() {
    if (mWorld) mWorld->removeSystem(this);
    // The check keeps the destruction of an older recorder from clearing the entry of a newer one.
    if (currentRecorder() == this) currentRecorder() = nullptr;
}

RunRecorder* RunRecorder::current() {
    return currentRecorder();
}

void RunRecorder::attachUi(engine::ui::UiSystem& ui) {
    mWorld = &mApp.world();
    mWorld->addSystem(this);
    // Whether this run plays or records is settled here, so loadReplay has to come earlier. A
    // playback gets no TapeRecorder, which is why other methods test mRecorder. The screen entries
    // can be indexed directly because loadReplay has checked that there are two numbers.
    if (mReplay) {
        const Json& screen = mReplay->meta["screen"];
        ui.setScreenSize(screen[0].get<float>(), screen[1].get<float>());
        mReplay->player->attachUi(ui);
        return;
    }
    mRecorder = std::make_unique<engine::replay::TapeRecorder>(mApp);
    mRecorder->attachUi(ui);
}

// ---------------------------------------------------------------------------------------
// Start state

void RunRecorder::sceneSwitching(engine::World& world, const std::string& scene) {
    if (scene != kGameplayScene) return;
    if (mReplay) {
        if (mReplay->started) return; // the recording ended as its scene was left
        mReplay->started = true;
        // The random state is set at the same point where beginAttempt captured it, so numbers
        // drawn during start-up, before this scene, have no effect on the playback. loadReplay has
        // already checked that all four words decode.
        engine::Random::State r{};
        const Json& rs = mReplay->meta["random"];
        for (size_t i = 0; i < 4; ++i)
            fromBits(rs[i], r[i]);
        engine::random().setState(r);
        mInAttempt = true;
        return;
    }
    beginAttempt(world);
}

void RunRecorder::beginAttempt(engine::World& world) {
    Game_Controller* gc = Game_Controller::Instance();
    SelectorData* data = saveRecord(world);
    // The car index is zero-based here and comes from the save record when there is one, otherwise
    // from the controller.
    const int level = gc->selected_Level, car = data ? data->Save.itemSelectedIndex : gc->active_Car_no;
    int paint = 0, checkpoint = 0;
    // The paint stays 0 when there is no record, no colour list or no entry for this car.
    if (data && data->Save.selectedColor_Index && car >= 0 &&
        size_t(car) < data->Save.selectedColor_Index->size())
        paint = (*data->Save.selectedColor_Index)[size_t(car)];
    // Levels count from 1 and the list from 0: level 3 reads entry 2, and in a list of 10 entries
    // level 11 is out of range and leaves the checkpoint at 0.
    if (data && data->Save.Pos_Save_Index && level >= 1 && size_t(level) <= data->Save.Pos_Save_Index->size())
        checkpoint = (*data->Save.Pos_Save_Index)[size_t(level - 1)];
    engine::ui::UiSystem* ui = engine::ui::UiSystem::current();
    Json meta = {
        {"game", "aerolane"},
        {"version", runs::gameVersion()},
        {"content", runs::contentFingerprint(mApp.assetsDir())},
        {"recorded", utcNow()},
        {"level", level},
        {"mission", gc->selected_Mission},
        {"car", car + 1}, // as the player counts them
        {"paint", paint},
        {"checkpoint", checkpoint},
        {"driver", mOptions.autopilot ? "autopilot" : "player"},
        {"seed", mApp.options().seed},
        {"controller",
         {{"selected_Mission", gc->selected_Mission},
          {"selected_Level", gc->selected_Level},
          {"player_selected_Car", gc->player_selected_Car},
          {"active_Car_no", gc->active_Car_no},
          {"isAvailableExtraChance", gc->isAvailableExtraChance},
          {"showLevelScreen", gc->showLevelScreen}}},
        // Hints already shown in this attempt (a restart) stay hidden in the replay too.
        {"hintsSeen", attempt::hintsSeen()},
        {"levelEnds", {LevelEndInterstitial::levelEnds(), LevelEndInterstitial::shownAt()}},
        {"screen", {ui ? ui->screenWidth() : 1280.0f, ui ? ui->screenHeight() : 720.0f}},
        {"time", timeToJson(world.time().state())},
        {"random", Json::array()},
        {"store", storeToJson(engine::prefs())},
        // The record as the game holds it, which may differ from the stored one (`--car`).
        {"save", data ? selectorSaveToXml(data->Save) : std::string()},
    };
    // The random words are appended as hex after the rest is built. loadReplay insists on exactly
    // four of them.
    for (uint64_t s : engine::random().state())
        meta["random"].push_back(bitsOf(s));
    // Serialised now because the coins, store, clock and random state change as the attempt runs;
    // endAttempt later pairs this text with the tape.
    mMeta = meta.dump();
    mInAttempt = true;
    // Starting the tape comes last, once the start state is fixed. Before attachUi there is no
    // recorder, and the attempt is then tracked without a tape.
    if (mRecorder) mRecorder->start(mOptions.autopilot);
}

// ---------------------------------------------------------------------------------------
// Outcome

runs::Outcome RunRecorder::outcome(const std::string& end) const {
    runs::Outcome o;
    o.end = end;
    // A playback reports the frames it has fed and a recording those it has taped, so
    // describeDifferences can compare the two directly.
    o.frames = mReplay ? mReplay->player->played() : mRecorder ? mRecorder->frames() : 0;
    Game_Controller* gc = Game_Controller::Instance();
    Scene_Organiser* so = gc->ref_Scene_Organiser.get();
    // Each part that is absent leaves its field at the default 0, on the recording side as well as
    // in a playback, so a missing object by itself is not an error.
    if (Timer* t = gc->ref_Timer.get()) o.seconds = t->timer;
    if (SelectorData* data = mWorld ? saveRecord(*mWorld) : nullptr) o.coins = data->Save.Coins;
    if (so && so->ref_selected_level_Meta)
        o.countdownLeft = so->ref_selected_level_Meta->ref_level_Info.ref_basic_Time;
    // The hash depends on which values are added and in what order. Both sides run this same
    // function, and the version check in loadReplay keeps recordings of another build from being
    // compared with it.
    engine::replay::StateHash h;
    if (so && so->activePlayer) {
        engine::GameObject& car = *so->activePlayer;
        o.carPosition = car.transform().position();
        if (auto* rb = car.getComponent<engine::Rigidbody>()) {
            // Motion and inputs go in as well as the position, since two cars can stand at the
            // same place for an instant and still be on different courses.
            h.add(rb->velocity());
            h.add(rb->angularVelocity());
        }
        if (auto* c = car.getComponent<engine::vehicle::CarController>()) {
            h.add(c->nitroReserve);
            h.add(c->throttleInput);
            h.add(c->steerInput);
        }
    }
    if (so) {
        h.add(so->is_game_completed);
        h.add(so->is_game_failed);
        h.add(so->finishReached);
        h.add(so->nosCounter);
    }
    h.add(o.seconds);
    h.add(o.coins);
    h.add(o.countdownLeft);
    // Including the random state exposes a playback that drew one number more or fewer, even where
    // nothing else has changed yet.
    for (uint64_t s : engine::random().state())
        h.add(s);
    if (mWorld) {
        h.add(mWorld->time().time());
        h.add(mWorld->time().fixedTime());
        // The predicate singles out objects tagged "Ghost": storeToJson leaves ghost runs out of
        // the recording, so the recorded scene may have held one that the playback lacks.
        engine::replay::hashScene(*mWorld, h,
                                  [](const engine::GameObject& g) { return g.compareTag("Ghost"); });
    }
    o.hash = h.hex();
    return o;
}

void RunRecorder::endAttempt(const std::string& end) {
    // Several paths can end one attempt, and the first wins. After a win, for example, leaving the
    // scene or quitting calls in again and changes nothing.
    if (!mInAttempt) return;
    mInAttempt = false;
    // The outcome is read before the recorder is stopped and while the scene still stands.
    runs::Outcome o = outcome(end);
    if (mReplay) {
        Replay& r = *mReplay;
        r.ended = true;
        r.endedAt = mApp.loopSeconds();
        // A quit with frames left proves neither a match nor a difference, so it is reported
        // without comparing. A quit after the last frame goes on to the comparison, because a
        // recording may itself have ended that way.
        if (end == "quit" && !r.player->done()) { // the window closed, a screenshot was taken
            std::printf("replay %s: stopped after %zu of its %zu frames, before the end it recorded\n",
                        r.file.string().c_str(), r.player->played(), r.player->frames());
            std::fflush(stdout);
            return;
        }
        std::string diff = runs::describeDifferences(r.expected, o);
        const Json& m = r.meta;
        if (diff.empty()) {
            std::printf("replay %s: matches the recording: level %d of mission %d, car %d, %s after %.1f s, "
                        "coins %d, state %s\n",
                        r.file.string().c_str(), m.value("level", 0), m.value("mission", 0),
                        m.value("car", 0), o.end.c_str(), double(o.seconds), o.coins, o.hash.c_str());
        } else {
            std::printf("replay %s: differs from the recording: %s\n", r.file.string().c_str(), diff.c_str());
            r.exitCode = 1;
        }
        std::fflush(stdout);
        // Without a window the program quits at once with the result as its exit code. With one,
        // afterFrame requests the quit after kWindowLinger.
        if (mApp.options().headless) mApp.requestQuit(r.exitCode);
        return;
    }
    if (!mRecorder) return;
    mRecorder->stop();
    // The three parts are the start state as JSON, the frames, and the outcome as JSON; loadReplay
    // parses them in that same order.
    engine::replay::Recording rec{mMeta, mRecorder->tape(), outcomeToJson(o).dump()};
    engine::log::info("level attempt recorded: {} after {} frames ({:.1f} s), {} bytes packed", o.end,
                      o.frames, double(o.seconds), engine::replay::packRecording(rec).size());
    // A failed write is only logged. The recording is still kept in mFinished below, so the end
    // panel's button can save it.
    if (!mOptions.recordTo.empty()) {
        std::string error;
        if (!engine::replay::writeRecording(mOptions.recordTo, rec, error))
            engine::log::error("replay not written: {}", error);
    }
    mFinished = std::move(rec);
}

void RunRecorder::afterFrame() {
    if (mReplay && mReplay->ended) {
        // With endedAt at 40.0 the window closes on the first frame at 42.0 or later. Headless
        // runs are left out because endAttempt has already asked for their quit.
        if (!mApp.options().headless && mApp.loopSeconds() >= mReplay->endedAt + kWindowLinger)
            mApp.requestQuit(mReplay->exitCode);
        return;
    }
    if (!mInAttempt) return;
    Game_Controller* gc = Game_Controller::Instance();
    Scene_Organiser* so = gc->ref_Scene_Organiser.get();
    std::string end;
    // Failure is tested first, so a level that has both flags set counts as lost.
    if (so && so->is_game_failed) {
        end = "lost";
    } else if (so && so->is_game_completed && mWorld) {
        auto* panel = mWorld->findObjectOfType<MissionComplete>(true);
        // Completion alone is not the end: until the buttons are active, end stays empty and the
        // attempt goes on, which lets the reward reach the recorded coins.
        if (panel && panel->buttons && panel->buttons->activeInHierarchy()) end = "won";
    }
    // The frames ran out with the level undecided. If the recording ended by quitting, that is the
    // expected end. Otherwise "unfinished" is used, a reason that recordings do not contain, so
    // the comparison is certain to report a difference.
    if (end.empty() && mReplay && mReplay->player->done())
        end = mReplay->expected.end == "quit" ? "quit" : "unfinished";
    if (!end.empty()) endAttempt(end);
}

void RunRecorder::beforeSceneUnload(engine::World& world) {
    // This has to happen before the unload, since outcome() reads the car, the timer and the
    // scene's objects. Unloading any other scene, such as a menu, does not end an attempt.
    if (mInAttempt && world.scenes().activeSceneName() == kGameplayScene) endAttempt("left");
}

void RunRecorder::runEnded() {
    // Does nothing when the attempt was already decided; endAttempt checks that.
    endAttempt("quit");
}

std::optional<std::filesystem::path> RunRecorder::saveFinished(std::string& error) const {
    // The recording is not consumed by a save, so the same attempt can be written again until the
    // next one that ends replaces it.
    if (!mFinished) {
        error = "no level attempt has ended yet";
        return std::nullopt;
    }
    if (mOptions.dataDir.empty()) {
        error = "there is no data folder";
        return std::nullopt;
    }
    Json meta = Json::parse(mFinished->meta, nullptr, false);
    std::time_t t = std::chrono::system_clock::to_time_t(engine::clock::now());
    std::tm tm{};
    // The file name carries local time, for the player to recognise, whereas the "recorded" field
    // inside is UTC. Mission 2, level 5 gives a name starting with "mission2-level5-".
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::filesystem::path file =
        mOptions.dataDir / "replays" /
        fmt::format("mission{}-level{}-{}.replay", meta.value("mission", 0), meta.value("level", 0), stamp);
    if (!engine::replay::writeRecording(file, *mFinished, error)) return std::nullopt;
    return file;
}

// ---------------------------------------------------------------------------------------
// Playback

bool RunRecorder::loadReplay(const std::filesystem::path& file, std::string& error) {
    // Everything is built in a local object and moved into mReplay at the very end, so a refused
    // file does not make replaying() true.
    auto r = std::make_unique<Replay>();
    r->file = file;
    if (!engine::replay::readRecording(file, r->recording, error)) return false;
    // Sets the message with the file's name in front and returns false, so each check can end with
    // "return bad(...)".
    auto bad = [&](const std::string& why) {
        error = fmt::format("{}: {}", file.string(), why);
        return false;
    };
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next check.
    r->meta = Json::parse(r->recording.meta, nullptr, false);
    const Json& m = r->meta;
    if (!m.is_object() || m.value("game", "") != "aerolane") return bad("not a replay of this game");
    const std::string version = m.value("version", "?");
    // Version and data are compared before the remaining fields, so a recording from another build
    // gets that reason and not a complaint about its format.
    if (version != runs::gameVersion())
        return bad(
            fmt::format("recorded by Aerolane {}; this is {}, and a replay plays back only in the version "
                        "that recorded it",
                        version, runs::gameVersion()));
    if (m.value("content", "") != runs::contentFingerprint(mApp.assetsDir()))
        return bad("recorded with other game data (levels, scenes, cars); it would not play back the same");
    engine::Time::State time;
    std::vector<engine::StoreEntry> store;
    // value() returns a copy here, and binding it to a const reference keeps that copy alive until
    // the function ends.
    const Json& screen = m.value("screen", Json());
    const Json& random = m.value("random", Json());
    bool randomOk = random.is_array() && random.size() == 4;
    for (size_t i = 0; randomOk && i < 4; ++i) {
        uint64_t v = 0;
        randomOk = fromBits(random[i], v);
    }
    // Time and store are decoded only to prove that they can be; the results are dropped.
    // attachUi, configure and the restore methods rely on this check and read the same fields
    // without testing them again.
    if (!timeFromJson(m.value("time", Json()), time) || !storeFromJson(m.value("store", Json()), store) ||
        !randomOk || !screen.is_array() || screen.size() != 2 || !screen[0].is_number() ||
        !screen[1].is_number() || !m.value("controller", Json()).is_object() || !m.contains("level"))
        return bad("its start state is incomplete");
    if (!outcomeFromJson(Json::parse(r->recording.result, nullptr, false), r->expected))
        return bad("its outcome is incomplete");
    engine::replay::TapeReader tape;
    std::string why;
    if (!tape.open(r->recording.tape, why)) return bad("its frames are damaged: " + why);
    // The driver flag is the counterpart of the one beginAttempt stores from the autopilot option.
    r->player = std::make_unique<engine::replay::TapePlayer>(mApp, std::move(tape),
                                                             m.value("driver", "") == "autopilot");
    mReplay = std::move(r);
    return true;
}

void RunRecorder::configure(engine::AppOptions& options, bool& autopilot) const {
    // Needs a successful loadReplay, because mReplay is used without a test; restoreStoreAndTime
    // and restoreSelections need the same.
    const Json& m = mReplay->meta;
    options.scene = kGameplayScene;
    options.seed = m.value("seed", uint64_t(1));
    options.platformInput = false;
    // The window takes whole pixels within limits: a recorded width of 1280.0 gives 1280 and one
    // of 200 is raised to 320. attachUi gives the UI the recorded size unclamped, so the layout
    // does not depend on this.
    options.windowWidth = std::clamp(int(m["screen"][0].get<float>()), 320, 16384);
    options.windowHeight = std::clamp(int(m["screen"][1].get<float>()), 240, 16384);
    autopilot = m.value("driver", "") == "autopilot";
}

void RunRecorder::restoreStoreAndTime(engine::World& world) const {
    const Json& m = mReplay->meta;
    std::vector<engine::StoreEntry> store;
    storeFromJson(m["store"], store);
    // Replaces all entries instead of merging, so nothing already in the store can influence the
    // playback.
    engine::prefs().replaceAll(store);
    engine::prefsChangedOutside();
    engine::Time::State time;
    timeFromJson(m["time"], time);
    world.time().setState(time);
}

void RunRecorder::restoreSelections(engine::World& world) const {
    const Json& m = mReplay->meta;
    const Json& c = m["controller"];
    Game_Controller* gc = Game_Controller::Instance();
    gc->selected_Mission = c.value("selected_Mission", 1);
    gc->selected_Level = c.value("selected_Level", 1);
    gc->player_selected_Car = c.value("player_selected_Car", 0);
    gc->active_Car_no = c.value("active_Car_no", 0);
    gc->isAvailableExtraChance = c.value("isAvailableExtraChance", true);
    gc->showLevelScreen = c.value("showLevelScreen", false);
    std::vector<std::string> hints;
    // A recording without this list gives an empty one, and an entry that is not a string is
    // skipped, not treated as an error.
    if (const Json& seen = m.value("hintsSeen", Json()); seen.is_array())
        for (const Json& id : seen)
            if (id.is_string()) hints.push_back(id.get<std::string>());
    attempt::setHintsSeen(hints);
    if (SelectorData* data = saveRecord(world)) {
        data->LoadDataVault();
        // Assigned after LoadDataVault so that the recorded record has the last word over what was
        // loaded. When the XML yields no record, the loaded one stays.
        if (auto save = selectorSaveFromXml(m.value("save", std::string()))) data->Save = *save;
    }
    const Json& ends = m.value("levelEnds", Json());
    // The counts are set only as a pair, in the order beginAttempt wrote them: level ends, then
    // the value of shownAt. Anything else leaves the current ones alone.
    if (ends.is_array() && ends.size() == 2 && ends[0].is_number_integer() && ends[1].is_number_integer())
        LevelEndInterstitial::setCounts(ends[0].get<int>(), ends[1].get<int>());
}

// ---------------------------------------------------------------------------------------
// The end panels' button

void SaveReplayButton::onEnable() {
    // Undoes what SaveReplay left behind, so the next time the panel opens the button can be
    // pressed and has its first label again.
    if (button) button->interactable = true;
    if (label) {
        label->key = "game.replay.save";
        label->apply();
    }
}

void SaveReplayButton::SaveReplay() {
    std::string error;
    RunRecorder* recorder = RunRecorder::current();
    // On failure saveFinished fills in the error; with no recorder it is not called, so the next
    // line supplies the reason.
    std::optional<std::filesystem::path> file = recorder ? recorder->saveFinished(error) : std::nullopt;
    if (!recorder) error = "nothing records this run";
    if (file) {
        savedTo = file->string();
        engine::log::info("replay saved to {}", savedTo);
        // Only a successful save disables the button, so after a failure the player can press it
        // again. savedTo also keeps its earlier value then.
        if (button) button->interactable = false;
    } else {
        engine::log::warn("replay not saved: {}", error);
    }
    if (label) {
        label->key = file ? "game.replay.saved" : "game.replay.failed";
        label->apply();
    }
}
