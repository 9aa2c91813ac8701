// Screen 2 until the mission and level selection is in the menu: one button that starts
// level 1 of mission 1 behind the loading overlay.
#pragma once

#include <engine/scene/routine.h>
#include <engine/scene/world.h>

class SelectorData;

class LevelStartPlaceholder : public engine::Component {
public:
    SelectorData* data = nullptr;
    engine::Ref<engine::GameObject> loadingPanel;
    // The return from a finished level has been served.
    void onEnable() override;
    void StartLevel(int level);

private:
    engine::Routine load();
};
