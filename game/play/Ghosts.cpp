// Ghost runs: packing, the race against one, and keeping the best (see Ghosts.h).
//
// Sections: runs · packing · the race.
#include "play/Ghosts.h"

#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "core/SelectorData.h"
#include "play/Material_Change.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/render/components.h>
#include <engine/replay/bytes.h>
#include <engine/replay/replay.h>
#include <engine/scene/assets.h>
#include <engine/store/prefs.h>
#include <engine/vehicle/components.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ghosts {

// ---------------------------------------------------------------------------------------
// Runs

Pose interpolate(const Pose& a, const Pose& b, float u) {
    // q and -q are the same turn, so b is negated when the dot product is negative: the blend then
    // takes the short way round. Blending component by component shortens the quaternion, hence
    // the normalizing at the end.
    engine::Quat q = b.rotation;
    if (dot(a.rotation, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
    engine::Quat r{a.rotation.x + (q.x - a.rotation.x) * u, a.rotation.y + (q.y - a.rotation.y) * u,
                   a.rotation.z + (q.z - a.rotation.z) * u, a.rotation.w + (q.w - a.rotation.w) * u};
    return {engine::lerp(a.position, b.position, u), r.normalized()};
}

// Samples sit at multiples of the interval, so the time gives the index directly: with an interval
// of 0.1 s, t = 0.25 gives f = 2.5, halfway between samples 2 and 3. Times outside the run hold
// its first or last pose, and an empty run gives a default pose.
Pose Run::at(float t) const {
    if (samples.empty()) return {};
    // Written as !(t > 0) so that a NaN time also lands on the first sample instead of reaching
    // the index conversion.
    if (!(t > 0) || interval <= 0) return samples.front();
    float f = t / interval;
    // Must come before the index is taken: it keeps i + 1 inside the samples, also for a run of a
    // single sample.
    if (f >= float(samples.size() - 1)) return samples.back();
    auto i = size_t(f);
    return interpolate(samples[i], samples[i + 1], f - float(i));
}

// Empty when the run never passed that checkpoint. The race uses this both to look up the ghost's
// time and to see whether the current run has already counted a checkpoint.
std::optional<float> Run::split(int checkpoint) const {
    for (const Split& s : splits)
        if (s.checkpoint == checkpoint) return s.seconds;
    return std::nullopt;
}

std::string storeKey(int mission, int level) {
    return fmt::format("Ghost_M{}_L{}", mission, level);
}

std::string gapText(float seconds) {
    // Rounded to tenths before the sign is chosen, so sign and digits agree: -0.04 becomes 0 and
    // shows "0.0" without a sign, while -1.26 becomes -13 and shows as minus 1.3.
    const long tenths = std::lround(double(seconds) * 10);
    if (tenths == 0) return "0.0";
    // U+2212 MINUS SIGN: as wide as the plus, unlike a hyphen.
    return fmt::format("{}{}.{}", tenths > 0 ? "+" : "\u2212", std::labs(tenths) / 10,
                       std::labs(tenths) % 10);
}

bool enabled() {
    // Ghosts are on until the player turns them off: a missing setting reads as 1.
    return engine::prefs().getInt(kSettingKey, 1) != 0;
}
void setEnabled(bool on) {
    engine::prefs().setInt(kSettingKey, on ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Packing: "GHST", format 1, car, paint, flags, seconds, interval, the splits, then each
// sample's position (millimetres) and rotation (1/32767 units) as changes from the sample
// before; deflated, then base64.

namespace {

constexpr char kMagic[4] = {'G', 'H', 'S', 'T'};
// decode refuses any other number, so a change to the layout needs a new one here, and runs stored
// before it will no longer be raced.
constexpr uint8_t kFormat = 1;
// Together with the limit on each change in decode this keeps the running sums within 64 bits:
// 2^20 samples of at most 2^40 each stay within 2^60.
constexpr size_t kMaxSamples = 1u << 20;
constexpr size_t kMaxUnpacked = 64u << 20;

// Raw floats of a ghost must be numbers.
bool finiteF32(engine::replay::ByteReader& r, float& v) {
    return r.f32(v) && std::isfinite(v);
}

// The clamp to a million metres gives at most 1,000,000,000 mm, the same bound decode checks, so a
// position written here is not refused there for its size.
int64_t millimetres(float metres) {
    return std::llround(double(std::clamp(metres, -1e6f, 1e6f)) * 1000.0);
}
int64_t quantum(float component) {
    return std::lround(double(std::clamp(component, -1.0f, 1.0f)) * 32767.0);
}

} // namespace

// decode reads the fields in exactly this order and width. The first eight bytes are fixed (mark,
// format, car, paint, flags); the rest goes through the writer, so the two functions must change
// together.
std::string encode(const Run& run) {
    std::string b(kMagic, 4);
    b.push_back(char(kFormat));
    // Car and paint get one byte each, so values outside 0 to 255 are clamped: a car of -1 would
    // come back as 0.
    b.push_back(char(uint8_t(std::clamp(run.car, 0, 255))));
    b.push_back(char(uint8_t(std::clamp(run.paint, 0, 255))));
    b.push_back(char(run.pilot ? 1 : 0));
    engine::replay::ByteWriter w(b);
    w.f32(run.seconds);
    w.f32(run.interval);
    w.varint(run.splits.size());
    for (const Split& s : run.splits) {
        w.zigzag(s.checkpoint);
        w.f32(s.seconds);
    }
    w.varint(run.samples.size());
    // Starts at zero, as the sums in decode do, so the first sample is stored whole and later ones
    // as small steps: x at 12.345 m and then 12.400 m is written as 12345 and 55.
    int64_t last[7] = {};
    engine::Quat previous{0, 0, 0, 1};
    for (const Pose& p : run.samples) {
        engine::Quat q = p.rotation.normalized();
        // Without the flip, a rotation that merely changed sign would make w jump from 32767 to
        // -32767, a step of -65534 for no movement.
        if (dot(q, previous) < 0) q = {-q.x, -q.y, -q.z, -q.w}; // the same turn, nearer the last
        previous = q;
        int64_t now[7] = {millimetres(p.position.x),
                          millimetres(p.position.y),
                          millimetres(p.position.z),
                          quantum(q.x),
                          quantum(q.y),
                          quantum(q.z),
                          quantum(q.w)};
        for (int i = 0; i < 7; ++i) {
            // The difference is taken between rounded whole numbers, not between floats, so the
            // sums in decode meet the same values again and no rounding error builds up along the
            // run.
            w.zigzag(now[i] - last[i]);
            last[i] = now[i];
        }
    }
    return engine::replay::toBase64(engine::replay::deflateBytes(b));
}

// Returns either a complete run or nothing with the reason in error; a run that fails halfway is
// dropped whole. Counts and sizes are checked before they are used, since the text comes from the
// store or a file.
std::optional<Run> decode(const std::string& text, std::string& error) {
    std::string packed, b;
    if (!engine::replay::fromBase64(text, packed)) {
        error = "not base64 text";
        return std::nullopt;
    }
    if (!engine::replay::inflateBytes(packed, kMaxUnpacked, b)) {
        error = "its data does not unpack";
        return std::nullopt;
    }
    // The length check covers the fixed header, so the bytes at 4 to 7 can be read directly below.
    if (b.size() < 8 || std::memcmp(b.data(), kMagic, 4) != 0) {
        error = "not a ghost run";
        return std::nullopt;
    }
    if (uint8_t(b[4]) != kFormat) {
        error =
            fmt::format("ghost format {} (this program reads format {})", int(uint8_t(b[4])), int(kFormat));
        return std::nullopt;
    }
    Run run;
    run.car = uint8_t(b[5]);
    run.paint = uint8_t(b[6]);
    run.pilot = b[7] != 0;
    engine::replay::ByteReader r(b, 8);
    uint64_t n = 0;
    auto bad = [&](const char* what) {
        error = fmt::format("damaged ({})", what);
        return std::nullopt;
    };
    // The interval must be above zero because samples are placed by dividing the time by it. Zero
    // seconds is allowed.
    if (!finiteF32(r, run.seconds) || !finiteF32(r, run.interval) || run.seconds < 0 || !(run.interval > 0))
        return bad("its times");
    if (!r.varint(n) || n > 4096) return bad("its checkpoints");
    for (uint64_t i = 0; i < n; ++i) {
        int64_t checkpoint = 0;
        Split s;
        if (!r.zigzag(checkpoint) || checkpoint < 0 || checkpoint > 1000000 || !finiteF32(r, s.seconds))
            return bad("a checkpoint");
        s.checkpoint = int(checkpoint);
        run.splits.push_back(s);
    }
    if (!r.varint(n) || n > kMaxSamples) return bad("its samples");
    // Running sums of the stored changes: x, y, z in millimetres, then the rotation's x, y, z, w,
    // the order encode writes.
    int64_t v[7] = {};
    for (uint64_t i = 0; i < n; ++i) {
        for (int64_t& x : v) {
            int64_t d = 0;
            if (!r.zigzag(d) || d < -(int64_t(1) << 40) || d > (int64_t(1) << 40)) return bad("a sample");
            x += d;
        }
        if (std::llabs(v[0]) > 1000000000 || std::llabs(v[1]) > 1000000000 || std::llabs(v[2]) > 1000000000)
            return bad("a sample");
        engine::Quat q{float(v[3]) / 32767.0f, float(v[4]) / 32767.0f, float(v[5]) / 32767.0f,
                       float(v[6]) / 32767.0f};
        float len = std::sqrt(dot(q, q));
        // Rounding leaves the length very near 1, so a value far from it means damaged data. A
        // length near zero could not be normalized, and the negated form refuses NaN too.
        if (!(len > 0.5f && len < 1.5f)) return bad("a rotation");
        run.samples.push_back(
            {{float(v[0]) / 1000.0f, float(v[1]) / 1000.0f, float(v[2]) / 1000.0f}, q.normalized()});
    }
    // Leftover bytes mean the counts and the data disagree, so the run is refused even though each
    // sample read well.
    if (!r.atEnd()) return bad("bytes after its end");
    if (run.samples.empty()) return bad("no samples");
    return run;
}

} // namespace ghosts

// ---------------------------------------------------------------------------------------
// The race

engine::Ref<GhostRace> GhostRace::_instance;

namespace {

std::filesystem::path& pilotFolder() {
    // One folder for the whole process, unlike the shown flag, which belongs to the engine
    // context. While it is empty, setUp looks for no run files.
    static std::filesystem::path folder;
    return folder;
}

// The run's choice (a fresh context, a fresh run: races are shown).
struct RaceRules {
    bool shown = true;
};
RaceRules& rules() {
    return engine::Context::current().get<RaceRules>();
}

SelectorData* saveRecord(engine::World& world) {
    return world.assets().find<SelectorData>("SelectorData");
}

// The checkpoint this attempt started from (0: the level's start).
int startCheckpoint(engine::World& world) {
    // Levels count from 1 and the saved list from 0. No save record, no list or a level outside it
    // counts as the level's start.
    const int level = Game_Controller::Instance()->selected_Level;
    SelectorData* data = saveRecord(world);
    if (!data || !data->Save.Pos_Save_Index || level < 1 || size_t(level) > data->Save.Pos_Save_Index->size())
        return 0;
    return (*data->Save.Pos_Save_Index)[size_t(level - 1)];
}

// Whether the autopilot drives this run. The autopilot's folder builds on this one, so it
// is found by its registered type name.
bool autopilotDriving(const engine::World& world) {
    const engine::reflect::TypeDesc* pilot = engine::reflect::findType("Autopilot");
    if (!pilot) return false;
    return world.forEachObjectUntil(
        [pilot](engine::GameObject& o) {
            engine::Component* c = o.getComponent(*pilot);
            // An Autopilot that is present but switched off does not count as driving.
            return c && c->isActiveAndEnabled();
        },
        false);
}

std::optional<ghosts::Run> readGhost(const std::string& text, const std::string& where) {
    std::string error;
    std::optional<ghosts::Run> run = ghosts::decode(text, error);
    // A run that cannot be read is only logged; the caller then goes on as if there were none.
    if (!run) engine::log::warn("ghost: {} cannot be raced: {}", where, error);
    return run;
}

} // namespace

Scene_Organiser* GhostRace::organiser() const {
    return Game_Controller::Instance()->ref_Scene_Organiser.get();
}

void GhostRace::setPilotFolder(std::filesystem::path folder) {
    pilotFolder() = std::move(folder);
}

void GhostRace::setRacesShown(bool shown) {
    // setUp reads this once, at the first late update, so a change after that does not affect a
    // race already set up.
    rules().shown = shown;
}

float GhostRace::stopwatch() const {
    // Recording, ghost playback and gaps all use this one clock, which keeps them comparable.
    // Without a Timer it stays at 0.
    Timer* t = Game_Controller::Instance()->ref_Timer.get();
    return t ? t->timer : 0;
}

void GhostRace::onStart() {
    // The static checkpointPassed and levelWon reach the race through this; until it is set they
    // do nothing.
    _instance = this;
    if (gapBox) gapBox->setActive(false);
    if (labelBox) labelBox->setActive(false);
}

// At the first late update, once every component of the scene has started (the play
// controller has put the car in place).
void GhostRace::setUp() {
    // Set before the early returns, so an attempt that is not raced is not tried again each frame.
    mSetUp = true;
    Scene_Organiser* so = organiser();
    // mRecording is left as it was here, so a run that began partway takes no samples, shows no
    // gaps and is not kept.
    if (!so || !so->activePlayer || startCheckpoint(world()) != 0) return; // a restart from a checkpoint
    Game_Controller* gc = Game_Controller::Instance();
    mRecording = true;
    mRun = {};
    mRun.car = gc->active_Car_no;
    SelectorData* data = saveRecord(world());
    if (data && data->Save.selectedColor_Index && mRun.car >= 0 &&
        size_t(mRun.car) < data->Save.selectedColor_Index->size())
        mRun.paint = (*data->Save.selectedColor_Index)[size_t(mRun.car)];
    // Comes after the recording is set up: with ghosts off or hidden the run is still recorded and
    // can be kept.
    if (!ghosts::enabled() || !rules().shown) return;
    const std::string key = ghosts::storeKey(gc->selected_Mission, gc->selected_Level);
    std::optional<ghosts::Run> ghost;
    // The player's kept run goes first; the file from the pilot folder is used only when there is
    // none or it cannot be read.
    if (engine::prefs().hasKey(key)) ghost = readGhost(engine::prefs().getString(key), key);
    if (!ghost && !pilotFolder().empty()) {
        std::filesystem::path file = pilotFolder() / fmt::format("level{}.ghost", gc->selected_Level);
        std::ifstream in(file);
        if (in) {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Drops a line end or spaces after the text, so that only the base64 itself goes to
            // the decoder.
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
                text.pop_back();
            ghost = readGhost(text, file.string());
        }
    }
    if (!ghost) return;
    mGhost = std::move(ghost);
    racing = true;
    racingPilot = mGhost->pilot;
    ghostSeconds = mGhost->seconds;
    // May build nothing, for instance when the run's car is not among the scene's cars. The race
    // then goes on without a visible car, since the gaps need only mGhost.
    spawnGhost(*mGhost);
    if (label) label->text = strings::get(mGhost->pilot ? "game.ghost.pilot" : "game.ghost.best");
    if (labelBox) labelBox->setActive(true);
}

void GhostRace::spawnGhost(const ghosts::Run& run) {
    Scene_Organiser* so = organiser();
    if (!so || run.car < 0 || size_t(run.car) >= so->ref_selected_player.size() ||
        !so->ref_selected_player[size_t(run.car)])
        return;
    engine::GameObject& car = *so->ref_selected_player[size_t(run.car)];
    engine::GameObject* ghost = world().createObject("Ghost Car");
    ghost->setTag("Ghost"); // only shows: a replay's state leaves it out
    mGhostCar = ghost;
    // The paint it was driven with.
    engine::Material* paint = nullptr;
    if (auto* change = car.getComponentInChildren<Material_Change>(true))
        if (run.paint >= 0 && size_t(run.paint) < change->carMat.size())
            paint = change->carMat[size_t(run.paint)];
    // The model's wheel places, as the car puts its wheels at rest.
    engine::vehicle::CarTuning tuning;
    if (auto* controller = car.getComponent<engine::vehicle::CarController>()) {
        engine::vehicle::CarCatalogue cat =
            engine::vehicle::loadCarTunings((world().assets().root() / "data" / "cars.json").string());
        for (const engine::vehicle::CarTuning& t : cat.cars)
            if (t.name == controller->model) tuning = t;
    }
    // Copies only the look of the car's direct children that have a mesh; no physics or driving
    // components are added to the ghost.
    for (size_t i = 0; i < car.childCount(); ++i) {
        engine::GameObject& part = *car.child(i);
        auto* mesh = part.getComponent<engine::MeshRenderer>();
        if (!mesh) continue;
        engine::GameObject* copy = world().createObject(part.name(), ghost);
        copy->setTag("Ghost");
        engine::Vec3 local = part.transform().localPosition();
        if (auto* wheel = part.getComponent<engine::vehicle::WheelContact>()) {
            // The wheel hangs its suspension's rest length below its connection point: a
            // connection at height 0.5 with a rest length of 0.3 puts it at 0.2.
            local =
                tuning.wheelConnection(int(wheel->wheel)) - engine::Vec3{0, tuning.suspensionRestLength, 0};
        }
        copy->transform().setLocalPosition(local);
        copy->transform().setLocalRotation(part.transform().localRotation());
        auto* r = copy->addComponent<engine::MeshRenderer>();
        r->mesh = mesh->mesh;
        r->meshSize = mesh->meshSize;
        r->textureTiling = mesh->textureTiling;
        r->castShadows = false;
        // Only parts with a Material_Change of their own take the run's paint; the others, and all
        // parts when the paint index has no material, keep the car's material.
        r->sharedMaterial = part.getComponent<Material_Change>() && paint ? paint : mesh->sharedMaterial;
        if (!r->sharedMaterial) r->color = mesh->color;
        engine::Material& m = r->material();
        m.transparent = true;
        m.color.a *= opacity;
    }
    ghosts::Pose p = run.at(0);
    ghost->transform().setPositionAndRotation(p.position, p.rotation);
}

void GhostRace::onLateUpdate() {
    if (!mSetUp) setUp();
    Scene_Organiser* so = organiser();
    const float t = stopwatch();
    if (mGhostCar && mGhost) {
        ghosts::Pose p = mGhost->at(t);
        mGhostCar->transform().setPositionAndRotation(p.position, p.rotation);
    }
    if (mGapLeft > 0) {
        // Unscaled time, so the gap also goes away while a panel holds the game's time at 0.
        mGapLeft -= world().time().unscaledDeltaTime();
        if (mGapLeft <= 0 && gapBox) gapBox->setActive(false);
    }
    // The end panels cover the HUD: the race's marks go with it.
    if (so && (so->is_game_completed || so->is_game_failed)) {
        if (labelBox && labelBox->activeSelf()) labelBox->setActive(false);
        if (gapBox && gapBox->activeSelf()) gapBox->setActive(false);
        mGapLeft = 0;
    }
    if (!mRecording || !so || !so->activePlayer) return;
    const engine::Transform& car = so->activePlayer->transform();
    ghosts::Pose now{car.position(), car.rotation()};
    // A sample every interval of the stopwatch, placed between the frames around it.
    while (!mFinished && t >= float(mRun.samples.size()) * mRun.interval) {
        // The sample count tells when the next one is due. With an interval of 0.1 s and 5 samples
        // that is 0.5 s: frames at 0.48 and 0.53 give u = 0.4. A slow frame may add several
        // samples.
        const float at = float(mRun.samples.size()) * mRun.interval;
        // With no earlier frame, or a stopwatch that has not moved on, there is nothing to blend
        // between, and the division below would be by zero or less.
        if (mLastT < 0 || t <= mLastT) {
            mRun.samples.push_back(now);
        } else {
            float u = std::clamp((at - mLastT) / (t - mLastT), 0.0f, 1.0f);
            mRun.samples.push_back(ghosts::interpolate(mLastPose, now, u));
        }
    }
    mLastT = t;
    mLastPose = now;
    // The finish trigger sets finishReached at the line and ends the level five seconds later;
    // taking the time here keeps that wait out of the run.
    if (so->finishReached && !mFinished) {
        mFinished = true;
        mRun.seconds = t;
        mRun.samples.push_back(now); // the finish line
        if (mGhost) showGap(t - mGhost->seconds);
    }
}

void GhostRace::onDestroy() {
    // The ghost car is created without a parent, so it would not go away together with this
    // object.
    if (mGhostCar) world().destroy(mGhostCar.get());
}

void GhostRace::showGap(float gap) {
    // Recorded even when there is no box to show the gap in.
    lastGap = gap;
    ++gapsShown;
    if (!gapBox) return;
    gapBox->setActive(true);
    mGapLeft = gapSeconds;
    if (gapText) {
        gapText->text = strings::format("game.ghost.gap", {ghosts::gapText(gap)});
        // Rounded as gapText rounds, so colour and text agree: a gap of 0.04 s shows "0.0" in the
        // ahead colour.
        gapText->color = std::lround(double(gap) * 10) <= 0 ? aheadColor : behindColor;
    }
}

void GhostRace::checkpointPassed(int number) {
    GhostRace* self = _instance.get();
    if (!self || !self->mRecording || self->mFinished) return;
    const float t = self->stopwatch();
    // The first pass stands; driving through again changes neither the time nor the gap shown.
    if (self->mRun.split(number)) return; // a checkpoint counts once
    self->mRun.splits.push_back({number, t});
    if (self->mGhost)
        if (std::optional<float> ghostAt = self->mGhost->split(number)) self->showGap(t - *ghostAt);
}

void GhostRace::levelWon(bool newBest) {
    GhostRace* self = _instance.get();
    if (!self || !self->mRecording) return;
    if (!self->mFinished && self->organiser() && self->organiser()->activePlayer) {
        // Won without a finish line (parked in its bay): the run ends here.
        self->mFinished = true;
        self->mRun.seconds = self->stopwatch();
        const engine::Transform& car = self->organiser()->activePlayer->transform();
        self->mRun.samples.push_back({car.position(), car.rotation()});
    }
    // A single pose holds no movement to play back.
    if (self->mRun.samples.size() < 2) return;
    Game_Controller* gc = Game_Controller::Instance();
    const std::string key = ghosts::storeKey(gc->selected_Mission, gc->selected_Level);
    // A run that is no new best is still kept when the level has no stored ghost yet, so there is
    // something to race next time.
    if (!newBest && engine::prefs().hasKey(key)) return;
    // Asked at the win, not at the start, so the mark tells who was driving at the end.
    self->mRun.pilot = autopilotDriving(self->world());
    // Written next to the best time (the caller stored it just before).
    engine::prefs().setString(key, ghosts::encode(self->mRun));
    engine::log::info("ghost: mission {} level {}: a {} run of {:.1f} s kept ({} samples)",
                      gc->selected_Mission, gc->selected_Level, self->mRun.pilot ? "pilot's" : "player's",
                      double(self->mRun.seconds), self->mRun.samples.size());
}
