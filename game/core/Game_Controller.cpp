#include "core/Game_Controller.h"

#include "core/LevelCatalogue.h"
#include "core/LevelPlayHost.h"

#include <engine/store/prefs.h>

#include <algorithm>

using engine::prefs;

std::string Game_Controller::missionLevelsKey(int mission) {
    return "Mission" + std::to_string(mission) + "Levels";
}

Game_Controller::Game_Controller() {
    if (levels::count() > 0) totalLevels = levels::count();
}

LevelPlayHost* Game_Controller::levelPlayHost() const {
    return ref_Scene_Organiser.as<LevelPlayHost>();
}

int Game_Controller::getAailableMissions() {
    return prefs().getInt("UnlockedMissions", 1);
}

int Game_Controller::getTotalMissions() {
    return totalMissions;
}

int Game_Controller::getAvailableLevels() {
    return std::min(prefs().getInt(missionLevelsKey(selected_Mission), 1), totalLevels);
}

bool Game_Controller::isLevelOpen(int mission, int level) {
    if (mission < 1 || mission > getAailableMissions()) return false;
    return level >= 1 && level <= std::min(prefs().getInt(missionLevelsKey(mission), 1), totalLevels);
}

int Game_Controller::getTotalLevels() {
    return totalLevels;
}

void Game_Controller::unlockNextMission() {
    int n = prefs().getInt("UnlockedMissions", 1) + 1;
    if (n >= totalMissions) n = totalMissions;
    prefs().setInt("UnlockedMissions", n);
}

void Game_Controller::unlockMissionNO(int index) {
    prefs().setInt("UnlockedMissions", index);
}

void Game_Controller::unlockNextLevel() {
    const int L = selected_Level, M = selected_Mission, T = totalLevels;
    auto mayOpenNextMission = [&] { return M == getAailableMissions() && M < totalMissions; };
    // The order of these tests matters: winning level 5 of the newest mission opens the
    // next mission before anything looks at the level count.
    if (L == 5 && mayOpenNextMission()) {
        unlockNextMission();
        return;
    }
    if (L != getAvailableLevels()) return; // replaying an older level unlocks nothing
    if (L == T && mayOpenNextMission()) {
        unlockNextMission();
        return;
    }
    if (L < T) {
        prefs().setInt(missionLevelsKey(M), L + 1);
        prefs().setInt("LevelArrow", L + 1);
    } else {
        prefs().setInt(missionLevelsKey(M), T);
        prefs().setInt("LevelArrow", T + 1);
    }
}

void Game_Controller::unlock_Level_Via_video() {
    // One more of the mission's level entries; past the last there is nothing to open (a
    // count above it, written by older builds, is left as it is).
    const int c = prefs().getInt(missionLevelsKey(selected_Mission), 1);
    if (c >= totalLevels) return;
    prefs().setInt(missionLevelsKey(selected_Mission), c + 1);
}
