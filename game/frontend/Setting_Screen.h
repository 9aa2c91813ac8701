// The settings dialog: sound and music on/off and their volumes, tilt-steering sensitivity,
// the desktop settings (fullscreen, vsync, render scale, dynamic resolution, the steering
// input mode), and the ghost car raced in levels.
#pragma once

#include <engine/scene/routine.h>
#include <engine/ui/ui.h>

#include <string>

class Setting_Screen : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Sound_btn; // its Image shows OnSprite / OffSprite
    engine::Ref<engine::GameObject> Music_btn;
    std::string OnSprite = "toggle_on";
    std::string OffSprite = "toggle_off";
    engine::Ref<engine::ui::Slider> sensitivity_Slider; // 0..4: 0 % .. 100 %
    engine::Ref<engine::ui::Text> sliderVal;

    // Volumes 0..100 beside the two switches (see volume:: in Sound_Controller.h).
    engine::Ref<engine::ui::Slider> musicVolume_Slider;
    engine::Ref<engine::ui::Text> musicVolumeVal;
    engine::Ref<engine::ui::Slider> soundVolume_Slider;
    engine::Ref<engine::ui::Text> soundVolumeVal;
    engine::Ref<engine::GameObject> Vsync_btn;

    engine::Ref<engine::GameObject> Fullscreen_btn;
    engine::Ref<engine::GameObject> DynamicResolution_btn;
    engine::Ref<engine::ui::Slider> renderScale_Slider; // 50..100 percent
    engine::Ref<engine::ui::Text> renderScaleVal;
    engine::Ref<engine::ui::Text> inputMode_Text;
    engine::Ref<engine::GameObject> Ghost_btn; // the ghost car in levels (store key "GhostCar")

    void onStart() override;
    void onEnable() override;
    void onUpdate() override;

    // "OK", "Sound", "Music", "Fullscreen", "Vsync", "DynamicResolution", "InputMode", "Ghost".
    void ButtonClicked(std::string name);
    // Bound to the volume sliders' value changes.
    void MusicVolumeChanged();
    void SoundVolumeChanged();
    // Bound to the sensitivity slider's value change.
    void GyroSensitivity();
    // Bound to the render-scale slider's value change.
    void RenderScaleChanged();
    // Refreshes the pictures of every on/off button and the mode label.
    void ChangeSprite();

    // Store keys the renderer and the window read.
    static constexpr const char* kRenderScaleKey = "RenderScale";             // 50..100 (70 / 100 until set)
    static constexpr const char* kDynamicResolutionKey = "DynamicResolution"; // 0/1, default 1
    static constexpr const char* kFullscreenKey = "Fullscreen";               // 0/1
    static constexpr const char* kVsyncKey = "Vsync";                         // 0/1, default 1

    // "N%" for a slider value (0..4 reads 0 % .. 100 %).
    static std::string percentText(float sliderValue);

  private:
    engine::Routine press(std::string name);
    void showPercent();
    void showVolumes();
    unsigned mLanguageVersion = 0;
    bool mShownFullscreen = false;
};
