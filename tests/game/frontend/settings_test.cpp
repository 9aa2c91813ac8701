// The settings dialog's volume sliders and vsync switch, through real taps on the menu
// scene: what is stored, what the sound device plays at, and what a new run brings back.
#include "common/Sound_Controller.h"
#include "frontend/Setting_Screen.h"
#include "game_setup.h"
#include "menu_world.h"

#include <engine/ads/ads.h>
#include <engine/audio/components.h>
#include <engine/core/log.h>
#include <engine/input/global.h>
#include <engine/scene/assets.h>
#include <engine/scene/scene_file.h>
#include <engine/scene/scene_manager.h>
#include <engine/store/prefs.h>
#include <engine/store/store.h>
#include <engine/ui/ui.h>

#include <gtest/gtest.h>

using namespace engine;
using engine::audio::Bus;

namespace {

class Settings : public tests::MenuWorld {
  protected:
    Settings() { prefs().setInt("ShowDailyReward", 1); }
    void tap(const char* path) {
        std::string error;
        GameObject* o = world.findByPath(path);
        ASSERT_TRUE(o) << path;
        ASSERT_TRUE(ui->tap(*o, error)) << error;
        frames(12);
    }
    template <typename T> T* get(const char* path) {
        GameObject* o = world.findByPath(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    static constexpr const char* kMusic = "/Canvas/Settings/Panel/Row 1/Volume/Slider";
    static constexpr const char* kSound = "/Canvas/Settings/Panel/Row 0/Volume/Slider";
};

TEST_F(Settings, VolumeSlidersSetTheDeviceAndAreKeptBesideTheSwitches) {
    load();
    tap("/Canvas/Screens/Main Menu/Settings");
    auto* music = get<ui::Slider>(kMusic);
    auto* sound = get<ui::Slider>(kSound);
    ASSERT_TRUE(music && sound);
    EXPECT_EQ(music->value, 100.0f) << "full volume until set";
    EXPECT_EQ(get<ui::Text>("/Canvas/Settings/Panel/Row 1/Volume/Value")->text, "100%");
    EXPECT_FALSE(prefs().hasKey(volume::kMusicKey)) << "showing the dialog stores nothing";

    music->setValue(40);
    sound->setValue(0);
    EXPECT_EQ(prefs().getInt(volume::kMusicKey), 40);
    EXPECT_EQ(prefs().getInt(volume::kSoundKey), 0);
    EXPECT_EQ(get<ui::Text>("/Canvas/Settings/Panel/Row 1/Volume/Value")->text, "40%");
    EXPECT_EQ(get<ui::Text>("/Canvas/Settings/Panel/Row 0/Volume/Value")->text, "0%");
    EXPECT_FLOAT_EQ(sound::device().busVolume(Bus::Music), 0.16f) << "40 % is (0.4)^2";
    EXPECT_EQ(sound::device().busVolume(Bus::Effects), 0.0f);
    // The on/off switches stay and keep their own keys.
    tap("/Canvas/Settings/Panel/Row 1/Music");
    EXPECT_EQ(prefs().getInt("MusicValue"), 1);
    EXPECT_EQ(prefs().getInt(volume::kMusicKey), 40);

    // A new run: the device starts at full volume, the menu's sound player sets it again and
    // the dialog shows what was stored.
    sound::device().setBusVolume(Bus::Music, 1);
    load();
    EXPECT_FLOAT_EQ(sound::device().busVolume(Bus::Music), 0.16f);
    tap("/Canvas/Screens/Main Menu/Settings");
    EXPECT_EQ(get<ui::Slider>(kMusic)->value, 40.0f);
    EXPECT_EQ(get<ui::Slider>(kSound)->value, 0.0f);
}

TEST_F(Settings, VsyncSwitchTogglesItsKeyBesideFullscreen) {
    load();
    tap("/Canvas/Screens/Main Menu/Settings");
    const char* vsync = "/Canvas/Settings/Panel/Row 4/Vsync";
    EXPECT_EQ(get<ui::Image>(vsync)->sprite, "toggle_on") << "on until set";
    tap(vsync);
    EXPECT_EQ(prefs().getInt(Setting_Screen::kVsyncKey, 1), 0);
    EXPECT_EQ(get<ui::Image>(vsync)->sprite, "toggle_off");
    EXPECT_EQ(get<ui::Image>("/Canvas/Settings/Panel/Row 4/Fullscreen")->sprite, "toggle_off");
    tap(vsync);
    EXPECT_EQ(prefs().getInt(Setting_Screen::kVsyncKey, 1), 1);
}

// F11 switches fullscreen (storing "Fullscreen") while the dialog is open: the switch turns
// with it, rather than showing what the dialog found when it opened.
TEST_F(Settings, FullscreenSwitchFollowsF11WhileTheDialogIsOpen) {
    load();
    tap("/Canvas/Screens/Main Menu/Settings");
    const char* fullscreen = "/Canvas/Settings/Panel/Row 4/Fullscreen";
    ASSERT_EQ(get<ui::Image>(fullscreen)->sprite, "toggle_off");
    for (int on : {1, 0}) {
        prefs().setInt(Setting_Screen::kFullscreenKey, on); // as the window does on F11
        frames(1);
        EXPECT_EQ(get<ui::Image>(fullscreen)->sprite, on ? "toggle_on" : "toggle_off");
    }
}

} // namespace
