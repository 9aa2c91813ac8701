// The interstitial between levels: placed on the level-complete and level-failed panels, it
// shows the video interstitial a moment after its panel opens, at most once every
// `everyLevels` finished levels of the run (the first after the second level end), and
// only while its panel is still up (driving never sees it).
#pragma once

#include <engine/scene/component.h>
#include <engine/scene/routine.h>

class LevelEndInterstitial : public engine::Component {
  public:
    int everyLevels = 2;
    float delaySeconds = 0.6f; // real seconds after the panel opened

    void onEnable() override;

    // Level ends counted this run, and the count at the last interstitial shown.
    static int levelEnds();
    static int shownAt();
    // Both counts at once (a replay starts from the counts its recording started from).
    static void setCounts(int levelEnds, int shownAt);
    static void resetForTests();

  private:
    engine::Routine showAfterDelay();
};
