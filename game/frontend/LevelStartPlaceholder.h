// Screen 2 until the mission and level selection exists: one button that starts level 1
// of mission 1 behind a loading panel.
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
