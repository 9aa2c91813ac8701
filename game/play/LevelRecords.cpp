/*
 * Turns a won level into stored records and fills in the completion panel. Crossing the finish
 * puts the stopwatch, the countdown left and the star thresholds into one Finish; when the panel
 * is enabled on a completed game it takes that Finish, clears it and passes it to recordWin, whose
 * result goes on to the ghost race, the log and the panel. A Finish carries the Scene_Organiser it
 * was made under, so one left by another run is not credited to this one.
 */
#include "play/LevelRecords.h"

#include "common/Strings.h"
#include "core/Game_Controller.h"
#include "play/Ghosts.h"
#include "play/Level_Organiser.h"
#include "play/Scene_Organiser.h"
#include "play/Timer.h"

#include <engine/core/context.h>
#include <engine/core/log.h>
#include <engine/store/prefs.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

using engine::prefs;

namespace records {

std::string bestTimeKey(int mission, int level) {
    return fmt::format("Best_M{}_L{}", mission, level);
}
std::string starsKey(int mission, int level) {
    return fmt::format("Stars_M{}_L{}", mission, level);
}

float bestTime(int mission, int level) {
    float t = prefs().getFloat(bestTimeKey(mission, level), 0.0f);
    // A stored value that is not finite or not positive reads as "never won", so the next valid
    // win replaces it.
    return std::isfinite(t) && t > 0 ? t : 0.0f;
}

int stars(int mission, int level) {
    return std::clamp(prefs().getInt(starsKey(mission, level), 0), 0, 3);
}

int starsFor(float left, float countdown, const std::vector<float>& thresholds) {
    // Written as a negation so that a NaN countdown also ends here.
    if (!(countdown > 0) || !std::isfinite(left)) return 1;
    const float share = std::max(left, 0.0f) / countdown;
    int s = 1;
    // The last threshold met decides, hence the ascending order: 30 s left of 100 is a share of
    // 0.3, which meets 0.2 but not 0.4 and gives 2 stars.
    for (size_t i = 0; i < thresholds.size() && i < 2; ++i)
        if (share >= thresholds[i]) s = int(i) + 2;
    return s;
}

Result recordWin(int mission, int level, float seconds, float left, float countdown,
                 const std::vector<float>& thresholds) {
    Result r;
    r.stars = starsFor(left, countdown, thresholds);
    if (r.stars > stars(mission, level)) prefs().setInt(starsKey(mission, level), r.stars);
    const float before = bestTime(mission, level);
    // A stored 0 means no earlier win; equalling the best time is not a new best. Stars are judged
    // apart, so a slower win can still raise them.
    if (std::isfinite(seconds) && seconds > 0 && (before == 0 || seconds < before)) {
        prefs().setFloat(bestTimeKey(mission, level), seconds);
        r.newBest = true;
    }
    r.best = bestTime(mission, level);
    return r;
}

std::string formatTime(float seconds) {
    const ClockReading r = clockReading(seconds);
    return fmt::format("{}:{:02}.{}", r.minutes, r.seconds, r.tenths);
}

} // namespace records

namespace {
struct Finish {
    engine::Ref<Scene_Organiser> level; // the run of the level it belongs to
    float seconds = 0, left = 0, countdown = 0;
    std::vector<float> thresholds;
};
// The run's latest finish line crossing.
std::optional<Finish>& finish() {
    // Held by the engine context, so the static markFinish can fill it without a panel at hand.
    return engine::Context::current().get<std::optional<Finish>>();
}
} // namespace

void Level_Records::markFinish() {
    Game_Controller* gc = Game_Controller::Instance();
    Scene_Organiser* so = gc->ref_Scene_Organiser.get();
    Level_Meta* meta = so ? so->ref_selected_level_Meta.get() : nullptr;
    if (!meta || (finish() && finish()->level == so)) return; // the first crossing counts
    Finish f;
    f.level = so;
    // Without a Timer the seconds stay 0, which recordWin refuses as a best time while still
    // counting the stars.
    if (Timer* t = gc->ref_Timer.get()) {
        f.seconds = t->timer;
        // The stopwatch shows the finishing time, not the coast to the completion panel.
        t->setTimeStop(true);
    }
    f.left = meta->ref_level_Info.ref_basic_Time;
    f.countdown = meta->countdownTotal;
    f.thresholds = meta->starThresholds;
    finish() = f;
}

void Level_Records::clearFinish() {
    finish().reset();
}

void Level_Records::onEnable() {
    Game_Controller* gc = Game_Controller::Instance();
    Scene_Organiser* so = gc->ref_Scene_Organiser.get();
    if (!so || !so->is_game_completed) return;
    if (!finish() || finish()->level != so) markFinish(); // a win without a finish line: the time now
    if (!finish() || finish()->level != so) return;
    // Copied, because clearing the slot destroys the original.
    const Finish f = *finish();
    clearFinish();
    shown = records::recordWin(gc->selected_Mission, gc->selected_Level, f.seconds, f.left, f.countdown,
                               f.thresholds);
    GhostRace::levelWon(shown.newBest); // the run is kept next to its best time
    engine::log::info("mission {} level {}: {} in {:.1f} s, {} star(s){}", gc->selected_Mission,
                      gc->selected_Level, "won", f.seconds, shown.stars, shown.newBest ? ", new best" : "");
    for (size_t i = 0; i < starImages.size(); ++i)
        if (starImages[i]) starImages[i]->sprite = int(i) < shown.stars ? litStar : dimStar;
    if (newBest) newBest->setActive(shown.newBest);
    const std::string best = records::formatTime(shown.best);
    if (bestText)
        bestText->text = strings::has("game.best") ? strings::format("game.best", {best}) : "BEST " + best;
}
