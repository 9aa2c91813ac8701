// The interstitial between levels: placed on the level-complete and level-failed panels, it
// shows the video interstitial a moment after its panel opens, at most once every
// `everyLevels` finished levels of the run (the first after the second level end), and
// only while its panel is still up (driving never sees it), and never in the first
// `buttonsGraceSeconds` after the panel's buttons appear (a tap meant for them stays theirs).
#pragma once

#include <engine/core/ref.h>
#include <engine/scene/component.h>
#include <engine/scene/object.h>
#include <engine/scene/routine.h>

class LevelEndInterstitial : public engine::Component {
  public:
    int everyLevels = 2;
    float delaySeconds = 0.6f; // real seconds after the panel opened
    // The panel's buttons when they show later than the panel (empty: they show with it).
    engine::Ref<engine::GameObject> buttons;
    float buttonsGraceSeconds = 0.5f; // real seconds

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
