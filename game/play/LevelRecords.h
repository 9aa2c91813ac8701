// Best finishing times and stars, per mission and level, kept in the persistent store:
//   "Best_M<m>_L<l>"  float, seconds from the level's start to crossing the finish line
//   "Stars_M<m>_L<l>" int 0..3, the most stars earned there
// Stars come from the share of the countdown left at the finish: one for any win, two from
// the level's first threshold up, three from its second (typically 20 % and 40 %). They
// are a record only; unlocking never looks at them.
#pragma once

#include <engine/scene/world.h>
#include <engine/ui/ui.h>

#include <string>
#include <vector>

namespace records {

std::string bestTimeKey(int mission, int level);
std::string starsKey(int mission, int level);

// 0 when the level was never won.
float bestTime(int mission, int level);
int stars(int mission, int level);

// 1..3 for `left` of `countdown` seconds; thresholds are shares of the countdown in
// ascending order (missing ones earn nothing). A countdown of 0 or less earns 1.
int starsFor(float left, float countdown, const std::vector<float>& thresholds);

struct Result {
    int stars = 0;        // earned this time
    bool newBest = false; // faster than any earlier win (the first win included)
    float best = 0;       // the best time after this win
};
// Stores a win: the best time when beaten, the stars when more. A time that is not a
// positive finite number is not stored as a best.
Result recordWin(int mission, int level, float seconds, float left, float countdown,
                 const std::vector<float>& thresholds);

// "1:07.4"
std::string formatTime(float seconds);

} // namespace records

// On the completion panel: when a level is won, stores its result and shows the stars,
// the best time and "NEW BEST". The finish line marks the moment (markFinish) so the
// time excludes the pause before the panel.
class Level_Records : public engine::Component {
  public:
    std::vector<engine::Ref<engine::ui::Image>> starImages; // three, left to right
    std::string litStar = "star_full";
    std::string dimStar = "star_empty";
    engine::Ref<engine::GameObject> newBest; // shown when the best time was beaten
    engine::Ref<engine::ui::Text> bestText;  // "BEST 1:07.4"

    void onEnable() override;
    // Called as the player's car crosses the finish: remembers the stopwatch and the
    // countdown left, and stops the stopwatch there. Nothing when no level is running.
    static void markFinish();
    static void clearFinish();

    records::Result shown; // what the panel shows (for tests and scripts)
};
